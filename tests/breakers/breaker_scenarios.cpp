/*
 * Turns the events recorded by a scenario into plain strings, times and cell sets that a test can
 * compare directly. One half filters the event log by name, cause or time; the other computes the
 * cells a blast should reach, clipped to the board. Both halves use the same set type, so a
 * measured blast can be held against a union of expected shapes.
 */
#include "breaker_scenarios.h"

#include <sstream>

namespace crumble::test {

namespace {

std::string CellText(const nlohmann::ordered_json& cell) {
    return std::to_string(cell[0].get<int>()) + "," + std::to_string(cell[1].get<int>());
}

}  // namespace

ITEM_TYPE EventType(const nlohmann::ordered_json& fields) {
    return static_cast<ITEM_TYPE>(fields["type"].get<int>());
}

// Uses the "next" field, the type an item is due to become, and keeps the order of the events.
std::vector<std::string> Scheduled(const Scenario& s) {
    std::vector<std::string> out;
    for (const RecordedEvent& e : s.EventsNamed("schedule")) {
        out.push_back(CellText(e.fields["cell"]) + " " +
                      TypeToken(static_cast<ITEM_TYPE>(e.fields["next"].get<int>())));
    }
    return out;
}

std::vector<std::string> SpecialsCreated(const Scenario& s) {
    std::vector<std::string> out;
    for (const RecordedEvent& e : s.EventsNamed("create")) {
        if (e.fields["cause"] != "special") continue;
        out.push_back(CellText(e.fields["cell"]) + " " + TypeToken(EventType(e.fields)));
    }
    return out;
}

// Event times are compared nowhere here; -1 stands for an event that never happened.
float FirstTime(const Scenario& s, const std::string& name) {
    for (const RecordedEvent& e : s.events()) {
        if (e.name == name) return e.time;
    }
    return -1.0f;
}

// The window includes its start but not its end, so adjoining windows do not share an event. A
// cell destroyed twice appears once.
CellSet DestroyedBetween(const Scenario& s, float from, float window) {
    CellSet cells;
    for (const RecordedEvent& e : s.EventsNamed("destroy")) {
        if (e.time >= from && e.time < from + window)
            cells.insert({e.fields["cell"][0].get<int>(), e.fields["cell"][1].get<int>()});
    }
    return cells;
}

// The lower limit lets a caller skip an earlier item that was destroyed in the same cell.
float DestroyTime(const Scenario& s, int i, int j, float after) {
    for (const RecordedEvent& e : s.EventsNamed("destroy")) {
        if (e.time >= after && e.fields["cell"][0] == i && e.fields["cell"][1] == j) return e.time;
    }
    return -1.0f;
}

CellSet RowCells(int row, int columns) {
    CellSet cells;
    for (int j = 0; j < columns; ++j) cells.insert({row, j});
    return cells;
}

// rows is the end index, not a length: firstRow 1 and rows 4 give rows 1 to 3.
CellSet ColumnCells(int column, int firstRow, int rows) {
    CellSet cells;
    for (int i = firstRow; i < rows; ++i) cells.insert({i, column});
    return cells;
}

// Cells past an edge are left out, so a centre in column 0 gives at most six cells.
CellSet Block(int i, int j, int firstRow, int rows, int columns) {
    CellSet cells;
    for (int r = i - 1; r <= i + 1; ++r) {
        for (int c = j - 1; c <= j + 1; ++c) {
            if (r >= firstRow && r < rows && c >= 0 && c < columns) cells.insert({r, c});
        }
    }
    return cells;
}

CellSet Diagonals(int i, int j, int firstRow, int rows, int columns) {
    CellSet cells;
    for (int r = firstRow; r < rows; ++r) {
        // The distance in rows is also the distance in columns: one row from the centre gives j -
        // 1 and j + 1. In the centre row both are j, and the set keeps one.
        const int d = r > i ? r - i : i - r;
        for (int c : {j - d, j + d}) {
            if (c >= 0 && c < columns) cells.insert({r, c});
        }
    }
    return cells;
}

CellSet Union(std::initializer_list<CellSet> sets) {
    CellSet out;
    for (const CellSet& set : sets) out.insert(set.begin(), set.end());
    return out;
}

int CountToken(const std::string& picture, const std::string& token) {
    int n = 0;
    std::istringstream cells(picture);
    std::string cell;
    while (cells >> cell) n += cell == token;
    return n;
}

}  // namespace crumble::test
