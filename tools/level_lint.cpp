/*
 * Collects the mistakes of a parsed level as lines of text. LevelMistakes runs one Lint over the
 * level, whose passes check targets, markers, lines already drawn, tutorial swaps and refill in
 * that order. They share one output list, so entries come out in pass order, and they only read
 * the level. Cells are numbered row by row, so cell k lies in row k / column, and the tile and
 * colour helpers answer "none" or 0 outside the board, which lets the passes look past an edge.
 */
#include "tools/level_lint.h"

#include <string>
#include <vector>

#include "board/help_swaps.h"

namespace crumble {

namespace {

// Indexed by colour - 1: colour 1 is blue and colour 6 is yellow. A colour must be known to lie in
// 1 to 6 before it is looked up here.
const char* const kColourWords[] = {"blue", "green", "orange", "purple", "red", "yellow"};

// Keeps a reference to the level, so the level must outlive the object.
class Lint {
  public:
    Lint(const LevelData& level, int number) : l_(level), number_(number) {}

    // Moves the list out at the end, so a Lint is good for one run.
    std::vector<std::string> Run() {
        Targets();
        Markers();
        FixedLines();
        Tutorial();
        Refill();
        return std::move(out_);
    }

  private:
    int Cells() const { return l_.column * l_.row; }
    // Any index outside the tile layer reads as NONE, so callers may pass a cell number they have
    // not checked.
    TILE_TYPE Tile(int k) const {
        return k >= 0 && k < static_cast<int>(l_.tileLayerData.size()) ? l_.tileLayerData[k]
                                                                       : TILE_TYPE::NONE;
    }
    bool Playable(int k) const { return Tile(k) == TILE_TYPE::LIGHT_TILE || Tile(k) == TILE_TYPE::DARD_TILE; }
    // Tests i and j separately because a column past the edge would otherwise give the number of a
    // cell in the next row.
    bool Passable(int i, int j) const {
        if (i < 0 || j < 0 || i >= l_.row || j >= l_.column) return false;
        const int k = i * l_.column + j;
        return Playable(k) || Tile(k) == TILE_TYPE::PASS_THROUGH;
    }
    // The colour of a plain cookie drawn on the board, 0 for anything else (random cells included).
    int FixedColour(int i, int j) const {
        if (i < 0 || j < 0 || i >= l_.row || j >= l_.column) return 0;
        const int k = i * l_.column + j;
        if (!Playable(k)) return 0;
        // This layer is read without a bounds check of its own, so it must cover every playable
        // cell of the board.
        const ITEM_TYPE t = l_.itemLayerData[static_cast<size_t>(k)];
        return ItemKind::IsCookie(t) ? ItemKind::ColorOf(t) : 0;
    }
    std::string CellName(const char* layer, int k) const {
        return std::string("layer \"") + layer + "\" cell " + std::to_string(k) + " (x " +
               std::to_string(k % l_.column) + ", y " + std::to_string(k / l_.column) + ")";
    }
    void Add(const std::string& member, const std::string& what) { out_.push_back(member + ": " + what); }

    // Counts playable cells only: an item stored under a cell that is not playable is left out.
    int Count(bool (*is)(ITEM_TYPE)) const {
        int n = 0;
        for (int k = 0; k < Cells(); ++k)
            if (Playable(k) && is(l_.itemLayerData[static_cast<size_t>(k)])) ++n;
        return n;
    }

    // The two lists are paired by index and may differ in length; entries past the shorter one are
    // ignored. A colour with weight 0 counts as never drawn.
    bool Drawn(int colour) const {
        for (size_t k = 0; k < l_.usingColors.size() && k < l_.cookieWeight.size(); ++k)
            if (l_.usingColors[k] == colour && l_.cookieWeight[k] > 0) return true;
        return false;
    }

    // A column marker counts only if the bottom cell of that column is playable: on a 9 x 9 board,
    // column 4 stands for cell 8 * 9 + 4 = 76. Markers outside the board are skipped here, since
    // Markers() reports them.
    bool HasExit() const {
        for (int j : l_.collectibleCollectColumnMarkers)
            if (j >= 0 && j < l_.column && Playable((l_.row - 1) * l_.column + j)) return true;
        for (int k : l_.collectibleCollectNodeMarkers)
            if (k >= 0 && k < Cells() && Playable(k)) return true;
        return false;
    }

    // Needs all three at once: a listed kind with a positive weight, a maximum above 0 and at
    // least one marker to generate from.
    bool MakesGingerbread() const {
        bool weighted = false;
        for (size_t k = 0; k < l_.usingGingerbreads.size() && k < l_.gingerbreadWeight.size(); ++k)
            weighted = weighted || l_.gingerbreadWeight[k] > 0;
        return weighted && l_.maxGingerbread > 0 && !l_.gingerbreadMarkers.empty();
    }

    // Compares each target with what the level can supply. Waffles and cages are counted on the
    // board as drawn, while the other kinds checked may be supplied during play, so their sources
    // are checked instead.
    void Targets() {
        int waffles = 0, cages = 0;
        for (int k = 0; k < Cells(); ++k) {
            if (!Playable(k)) continue;
            // The layer's enum value is added as a number of waffle layers, so a cell with value 2
            // supplies two towards the target.
            waffles += static_cast<int>(l_.waffleLayerData[static_cast<size_t>(k)]);
            cages += l_.cageLayerData[static_cast<size_t>(k)] == CAGE_TYPE::CAGE_1;
        }
        for (int slot = 1; slot <= 4; ++slot) {
            const TARGET_TYPE type = l_.TargetType(slot);
            const int amount = l_.TargetAmount(slot);
            const int colour = l_.TargetColor(slot);
            const std::string member = "property \"target_" + std::to_string(slot) + "\"";
            // A slot without a type or with an amount of 0 or less asks for nothing.
            if (type == TARGET_TYPE::NONE || amount <= 0) continue;
            switch (type) {
                case TARGET_TYPE::WAFFLE:
                    if (amount > waffles)
                        Add(member, "asks for " + std::to_string(amount) +
                                        " waffle layers, but the board has " + std::to_string(waffles));
                    break;
                case TARGET_TYPE::CAGE:
                    if (amount > cages)
                        Add(member, "asks for " + std::to_string(amount) + " cages, but the board has " +
                                        std::to_string(cages));
                    break;
                case TARGET_TYPE::COOKIE:
                    // This range test must come before the lookup in kColourWords below, which
                    // would otherwise read outside the table.
                    if (colour < 1 || colour > 6)
                        Add(member, "a cookie target needs a colour 1 to 6 (type,amount,colour)");
                    else if (!Drawn(colour))
                        Add(member, std::string("asks for ") + kColourWords[colour - 1] +
                                        " cookies, a colour the level never draws (\"cookies\", "
                                        "\"cookies_weight\")");
                    break;
                case TARGET_TYPE::COLLECTIBLE:
                    if (!HasExit())
                        Add(member,
                            "asks for collectibles, but no exit is on the board "
                            "(\"collectible_collect_marker\", \"collectible_collect_node_marker\")");
                    break;
                case TARGET_TYPE::GINGERBREAD:
                    // If the level makes gingerbread, any amount passes. If not, the pieces
                    // already drawn must cover the target: 3 drawn are enough for a target of 3
                    // but not of 4.
                    if (!MakesGingerbread() && Count(ItemKind::IsGingerbread) < amount)
                        Add(member, "asks for " + std::to_string(amount) +
                                        " gingerbread, but the level makes none: set \"gingerbread\", "
                                        "\"gingerbread_weight\", \"gingerbread_max_on_board\" and "
                                        "\"gingerbread_generate_marker\"");
                    break;
                default:
                    break;
            }
        }
    }

    void Markers() {
        // Shared by the three lists that hold column numbers; the node markers below hold cell
        // numbers and have a different limit.
        const auto columns = [&](const char* name, const std::vector<int32_t>& markers) {
            for (int j : markers)
                if (j < 0 || j >= l_.column)
                    Add(std::string("property \"") + name + "\"", "column " + std::to_string(j) +
                                                                      " is outside the board (0 to " +
                                                                      std::to_string(l_.column - 1) + ")");
        };
        columns("gingerbread_generate_marker", l_.gingerbreadMarkers);
        columns("collectible_collect_marker", l_.collectibleCollectColumnMarkers);
        columns("collectible_generate_marker", l_.collectibleGenerateMarkers);
        for (int k : l_.collectibleCollectNodeMarkers)
            if (k < 0 || k >= Cells())
                Add("property \"collectible_collect_node_marker\"", "cell " + std::to_string(k) +
                                                                        " is outside the board (0 to " +
                                                                        std::to_string(Cells() - 1) + ")");
    }

    // Looks only right and down from each cell, so a line is not found again from its other end. A
    // run of four gives two entries, one from its first cell and one from its second.
    void FixedLines() {
        for (int i = 0; i < l_.row; ++i)
            for (int j = 0; j < l_.column; ++j) {
                const int c = FixedColour(i, j);
                // Without this, three neighbouring cells with no fixed colour would all read 0 and
                // pass as a line.
                if (c == 0) continue;
                for (auto [di, dj] : {std::pair{0, 1}, std::pair{1, 0}})
                    if (FixedColour(i + di, j + dj) == c && FixedColour(i + 2 * di, j + 2 * dj) == c)
                        Add(CellName("item_layer", i * l_.column + j),
                            std::string("a line of three ") + kColourWords[c - 1] + " cookies is drawn " +
                                (di ? "down" : "to the right") +
                                " from here; it would go off before the first move");
            }
    }

    // Whether (i, j) stands in a line of three once it holds colour c, (skipI, skipJ) not counting.
    bool LineAt(int i, int j, int c, int skipI, int skipJ) const {
        // Colour 0 must stop here: cells outside the board also read 0, so the walk below would
        // never end.
        if (c == 0) return false;
        for (auto [di, dj] : {std::pair{0, 1}, std::pair{1, 0}}) {
            // Starts at 1 for the cell itself and adds the matching neighbours on both sides, so
            // one to the left and one to the right make 3.
            int n = 1;
            for (int s : {1, -1})
                for (int k = 1;; ++k) {
                    const int r = i + s * di * k, q = j + s * dj * k;
                    // The level data is not changed by the swap, so the cell the cookie came from
                    // still shows its old colour c and must end the run.
                    if ((r == skipI && q == skipJ) || FixedColour(r, q) != c) break;
                    ++n;
                }
            if (n >= 3) return true;
        }
        return false;
    }

    // Checks each tutorial swap for this level in three stages: the two cells are neighbours, both
    // hold fixed cookies of different colours, and the swap makes a line. The first failure ends
    // the check of that step.
    void Tutorial() {
        for (const HelpSwap& rule : kHelpSwaps) {
            // Number 0 means the file has no level number, so no rule may match it.
            if (rule.level != number_ || number_ == 0) continue;
            const int k = rule.cellA;
            const int i = k / l_.column, j = k % l_.column;
            int ni = i, nj = j;
            switch (rule.dirA) {
                case SWAP_DIRECTION::TOP:
                    --ni;
                    break;
                case SWAP_DIRECTION::BOTTOM:
                    ++ni;
                    break;
                case SWAP_DIRECTION::LEFT:
                    --nj;
                    break;
                case SWAP_DIRECTION::RIGHT:
                    ++nj;
                    break;
                default:
                    break;
            }
            const std::string member = CellName("item_layer", k);
            const std::string step = "tutorial step " + std::to_string(rule.step) +
                                     " swaps this cell with cell " + std::to_string(rule.cellB);
            // The edge tests are needed beside the comparison: on a board 9 wide, a step right
            // from cell 8 gives row 0, column 9, which works out as cell 9, though that cell
            // starts the next row.
            if (k >= Cells() || ni < 0 || nj < 0 || ni >= l_.row || nj >= l_.column ||
                ni * l_.column + nj != rule.cellB) {
                Add(member, step + ", which is not its neighbour on a board " + std::to_string(l_.column) +
                                " cells wide");
                continue;
            }
            const int a = FixedColour(i, j), b = FixedColour(ni, nj);
            // Random cells read as 0 here, so they fail too: their colour is not known beforehand
            // and the step could not be relied on.
            if (a == 0 || b == 0 || a == b) {
                Add(member, step + ", but both must be drawn as cookies of two colours");
                continue;
            }
            // Either cookie may make the line, so each is tried in the other's place.
            if (!LineAt(ni, nj, a, i, j) && !LineAt(i, j, b, ni, nj))
                Add(member, step + ", but that swap makes no line on the board as drawn");
        }
    }

    void Refill() {
        // A cell is refilled when pieces can reach it from above: straight down, or across from a
        // cell up and to the side, through cells and pass-through cells only.
        std::vector<char> reach(static_cast<size_t>(Cells()), 0);
        // Rows must go from top to bottom, because each cell reads the finished results of the row
        // above.
        for (int i = 0; i < l_.row; ++i)
            for (int j = 0; j < l_.column; ++j) {
                if (!Passable(i, j)) continue;
                // Pieces enter at the top row, so a passable cell there is reached without further
                // test.
                bool r = i == 0;
                for (int dj = -1; dj <= 1 && !r; ++dj)
                    r = Passable(i - 1, j + dj) && reach[static_cast<size_t>((i - 1) * l_.column + j + dj)];
                reach[static_cast<size_t>(i * l_.column + j)] = r;
                // Pass-through cells carry the result downwards but are not reported themselves.
                if (!r && Playable(i * l_.column + j))
                    Add(CellName("tile_layer", i * l_.column + j),
                        "no refill can reach this cell (nothing above it or beside above it lets pieces "
                        "through)");
            }
    }

    const LevelData& l_;
    int number_;
    std::vector<std::string> out_;
};

}  // namespace

std::vector<std::string> LevelMistakes(const LevelData& level, int levelNumber) {
    return Lint(level, levelNumber).Run();
}

}  // namespace crumble
