// Helpers shared by the special-item tests: reading specials and destructions back from the event log.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kinds/item_type.h"
#include "support/scenario.h"

namespace crumble::test {

using CellSet = std::set<std::pair<int, int>>;

// The "type" field of a "destroy" or "create" event.
ITEM_TYPE EventType(const nlohmann::ordered_json& fields);

// "i,j token" for every "schedule" event, in order.
std::vector<std::string> Scheduled(const Scenario& s);
// "i,j token" for every item created from a scheduled special, in order.
std::vector<std::string> SpecialsCreated(const Scenario& s);

// Game time of the first event with this name, or -1.
float FirstTime(const Scenario& s, const std::string& name);
// Cells whose destruction started in [from, from + window).
CellSet DestroyedBetween(const Scenario& s, float from, float window);
// Game time of the destruction start in cell (i, j) at or after `after`, or -1.
float DestroyTime(const Scenario& s, int i, int j, float after = 0.0f);

// Every cell of a row or a column of an R x C board, the 3 x 3 block and both diagonals of a cell.
CellSet RowCells(int row, int columns);
CellSet ColumnCells(int column, int firstRow, int rows);
CellSet Block(int i, int j, int firstRow, int rows, int columns);
CellSet Diagonals(int i, int j, int firstRow, int rows, int columns);
CellSet Union(std::initializer_list<CellSet> sets);

// Number of cells of the board showing this token.
int CountToken(const std::string& picture, const std::string& token);

}  // namespace crumble::test
