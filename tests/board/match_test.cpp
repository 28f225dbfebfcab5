// Matching shapes: lines found by the scan, and the specials that swaps and crossing lines make.
// The fixtures keep row 0 without cells, so nothing refills and the pictures are exact.
#include <gtest/gtest.h>

#include "board/item.h"
#include "board/node.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

// One swap and its outcome. A test case builds a fresh board, makes one drag and compares the
// settled board with a second picture, so a new shape needs only a new entry in the list below.
struct ShapeCase {
    const char* name;
    const char* board;
    // Row and column of the dragged piece, counted from zero at the top left. The row of # is row
    // 0, so the first row with pieces is 1.
    int i, j;
    SWAP_DIRECTION direction;
    // The board after the clearing and falling have ended, in the same tokens as the starting
    // picture. A dot is a cell left empty, which stays so because nothing refills.
    const char* expected;
    // Subtracted from the 20 moves each case starts with: 1 when the swap makes a line, 0 when the
    // pieces trade back.
    int movesUsed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShapeCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state. Each case builds its own Scenario in the test body, so no board carries over
// from one case to the next.
class MatchShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MatchShapes, SwapThenResolve) {
    const ShapeCase& c = GetParam();
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = c.board, .moves = 20}));
    // Guards the fixture itself: if building altered a piece, the expected picture would be
    // compared with the result of some other swap. ASSERT stops the case before the drag.
    ASSERT_EQ(s.Picture(), Pic(c.board)) << "fixture changed while the board was built";
    // The checks below follow with no wait of their own, so they count on Drag returning only once
    // the board has settled.
    s.Drag(c.i, c.j, c.direction);
    EXPECT_EQ(s.Picture(), Pic(c.expected));
    EXPECT_EQ(s.board().moveLeft, 20 - c.movesUsed);
    EXPECT_FALSE(s.board().lockSwap);
}

// In the first case the y at 2,2 goes up and trades with the p at 1,2. Row 1 becomes y y y and is
// cleared, and the p stays in row 2. In ColumnOfFour the y at 3,3 goes left and completes column
// 2. Its breaker ends at the bottom, in row 4, and the p and r of row 1 come in from the
// neighbouring columns to fill the two cells above it, which is why row 1 ends as g . . . b.
INSTANTIATE_TEST_SUITE_P(Board, MatchShapes,
                         ::testing::Values(ShapeCase{"RowOfThreeByVerticalSwap",
                                                     "# # # # #\n"
                                                     "y y p g b\n"
                                                     "b o y r p\n"
                                                     "g r b o y",
                                                     2, 2, SWAP_DIRECTION::TOP,
                                                     "# # # # #\n"
                                                     ". . . g b\n"
                                                     "b o p r p\n"
                                                     "g r b o y",
                                                     1},
                                           ShapeCase{"NoLineTradesBack",
                                                     "# # # # #\n"
                                                     "y y p g b\n"
                                                     "b o y r p\n"
                                                     "g r b o y",
                                                     3, 0, SWAP_DIRECTION::RIGHT,
                                                     "# # # # #\n"
                                                     "y y p g b\n"
                                                     "b o y r p\n"
                                                     "g r b o y",
                                                     0},
                                           ShapeCase{"RowOfFourByVerticalSwapGivesColumnBreaker",
                                                     "# # # # #\n"
                                                     "y y p y b\n"
                                                     "o b y r g\n"
                                                     "g r o b p",
                                                     2, 2, SWAP_DIRECTION::TOP,
                                                     "# # # # #\n"
                                                     ". . y| . b\n"
                                                     "o b p r g\n"
                                                     "g r o b p",
                                                     1},
                                           ShapeCase{"ColumnOfFourByHorizontalSwapGivesRowBreaker",
                                                     "# # # # #\n"
                                                     "g p y r b\n"
                                                     "p o y b r\n"
                                                     "o r g y p\n"
                                                     "b g y p o",
                                                     3, 3, SWAP_DIRECTION::LEFT,
                                                     "# # # # #\n"
                                                     "g . . . b\n"
                                                     "p o r b r\n"
                                                     "o r p g p\n"
                                                     "b g y- p o",
                                                     1},
                                           ShapeCase{"RowOfFiveGivesRainbowAtTheMover",
                                                     "# # # # # #\n"
                                                     "y y p y y b\n"
                                                     "o b y r g p\n"
                                                     "g r o b p o",
                                                     2, 2, SWAP_DIRECTION::TOP,
                                                     "# # # # # #\n"
                                                     ". . @ . . b\n"
                                                     "o b p r g p\n"
                                                     "g r o b p o",
                                                     1},
                                           ShapeCase{"LShapeGivesBombInTheCorner",
                                                     "# # # #\n"
                                                     "y b o r\n"
                                                     "y g r b\n"
                                                     "p y y o\n"
                                                     "y o b g",
                                                     4, 0, SWAP_DIRECTION::TOP,
                                                     "# # # #\n"
                                                     ". . . r\n"
                                                     ". b o b\n"
                                                     "y* g r o\n"
                                                     "p o b g",
                                                     1},
                                           ShapeCase{"TShapeGivesXBreakerInTheSharedCell",
                                                     "# # # #\n"
                                                     "b y o r\n"
                                                     "g y r b\n"
                                                     "y p y o\n"
                                                     "o y b g",
                                                     4, 1, SWAP_DIRECTION::TOP,
                                                     "# # # #\n"
                                                     ". . . r\n"
                                                     "b . o b\n"
                                                     "g yx r o\n"
                                                     "o p b g",
                                                     1}),
                         [](const ::testing::TestParamInfo<ShapeCase>& param) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the list and hold only letters, digits and underscores.
                             return std::string(param.param.name);
                         });

// Lines found by the scan, with their order; fixed pieces keep their line on the built board.
TEST(BoardMatches, EachLineIsReportedOncePerMemberCell) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # #\n"
                                             "b y y y g\n"
                                             "g o p o r"}));
    // The y's stand in columns 1 to 3 of row 1. The scan gives one list for each of the three
    // cells, not one for the line.
    const auto lists = s.board().GetMatches(FIND_DIRECTION::NONE, 3);
    // ASSERT, because the lists are indexed below.
    ASSERT_EQ(lists.size(), 3u);
    // Writes only the column numbers, which is enough as the whole line lies in one row. A list
    // begins with the cell it was searched from, then goes outwards to the left, then to the
    // right, so the middle cell gives 213.
    auto cells = [](const std::vector<Item*>& line) {
        std::string out;
        for (Item* item : line) out += std::to_string(item->node->j);
        return out;
    };
    EXPECT_EQ(cells(lists[0]), "123");
    EXPECT_EQ(cells(lists[1]), "213");
    EXPECT_EQ(cells(lists[2]), "321");
}

TEST(BoardMatches, KindsThatBreakOrJoinLines) {
    struct Case {
        const char* row;
        // Counts lists, not lines: a single line of three gives 3, one for each member.
        size_t lines;
    };
    const Case cases[] = {
        {"y m y y", 0},     // marshmallow breaks the line
        {"$2 $2 $2 b", 0},  // collectibles never match
        {"Kb Kb Kb y", 0},  // coloured rock candy never matches
        {"@ y y g", 0},     // nor does the rainbow
        {"Gy y y g", 3},    // gingerbread matches its colour
        {"y| y y* g", 3},   // breakers match plain cookies of their colour
        {"C1 C1 C1 g", 0},  // chocolate has colour 0 and is not matchable
    };
    for (const Case& c : cases) {
        Scenario s;
        // The row of # keeps new pieces from coming in. The std::string is needed because two
        // character pointers cannot be added.
        ASSERT_TRUE(s.Load(LevelFixture{.items = std::string("# # # #\n") + c.row}));
        EXPECT_EQ(s.board().GetMatches(FIND_DIRECTION::NONE, 3).size(), c.lines) << c.row;
    }
}

// The board scan gives, cell by cell, the line that cell's own search gives: for every direction and
// length, with pieces being destroyed, pieces that break lines and cells without a piece.
TEST(BoardMatches, TheScanAgreesWithEachCellsOwnSearch) {
    const char* boards[] = {
        "# # # # #\n"
        "r b r r r\n"
        "r r m r b\n"
        "r b r g r\n"
        "b r r r r",
        "# # # #\n"
        "y y . y\n"
        "y $2 y y\n"
        "y y y Kb",
        // The marked piece heads a row and a column of its colour.
        "# # # #\n"
        "b r r r\n"
        "g r g r\n"
        "g r b b"};
    for (const char* items : boards) {
        Scenario s;
        ASSERT_TRUE(s.Load(LevelFixture{.items = items}));
        Board& b = s.board();
        // Cell 1,1 is the piece whose destroying flag is switched below. The checks for null let a
        // board without a piece there still run its comparisons.
        Item* marked = b.GetNode(1, 1) ? b.GetNode(1, 1)->GetItem() : nullptr;
        for (bool destroying : {false, true}) {
            if (marked) marked->destroying = destroying;
            for (FIND_DIRECTION d : {FIND_DIRECTION::NONE, FIND_DIRECTION::ROW, FIND_DIRECTION::COLUMN}) {
                for (int length : {2, 3, 4}) {
                    // Rebuilt for each mix of flag, direction and length, 18 for each board.
                    std::vector<std::vector<Item*>> own;
                    // Rows outside, columns inside: the comparison below also covers the order of
                    // the lists, so this loop has to visit cells in the order of the scan.
                    for (int i = 0; i < b.Rows(); ++i)
                        for (int j = 0; j < b.Columns(); ++j)
                            if (Node* n = b.GetNode(i, j)) {
                                std::vector<Item*> line = n->FindMatches(d, length);
                                // A cell's own search may return a line shorter than asked for,
                                // and such a line must not count.
                                if (static_cast<int>(line.size()) >= length && !line.empty())
                                    own.push_back(line);
                            }
                    // Compares item pointers, so the same pieces must appear in the same order
                    // within each list, not just equal colours.
                    EXPECT_EQ(b.GetMatches(d, length), own)
                        << items << "\ndirection " << static_cast<int>(d) << ", length " << length
                        << (destroying ? ", one piece being destroyed" : "");
                }
            }
        }
        if (marked) marked->destroying = false;  // the scenario checks a board at rest
    }
}

// Column 0 has r in rows 1 to 3 and row 3 has r in columns 0 to 2. They share the corner at 3,0,
// which gives one list and not two, hence 3 + 3 - 1 = 5.
TEST(BoardMatches, LShapeFromTheScanGivesFiveListsAndABomb) {
    Scenario s;
    // An L of fixed pieces waits on the built board for the first resolve.
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # #\n"
                                             "r b o g\n"
                                             "r g b o\n"
                                             "r r r b\n"
                                             "b o g p"}));
    EXPECT_EQ(s.board().GetMatches(FIND_DIRECTION::NONE, 3).size(), 5u);
    // No drag starts this resolve, so the test sets these two fields itself before calling
    // FindMatches. The count above has to come first, since resolving removes the pieces it
    // counts.
    s.board().lockSwap = true;
    s.board().dropTime = 1;
    s.board().FindMatches();
    // Lets the falls end before the picture is taken. In column 1 the b and g drop one row each
    // into the gap left by the cleared r, and in column 2 the o and b do the same.
    s.RunUntilQuiet();
    // The corner cell becomes the bomb; the column above it is cleared, nothing refills.
    EXPECT_EQ(s.Picture(), Pic("# # # #\n"
                               ". . . g\n"
                               ". b o o\n"
                               "r* g b b\n"
                               "b o g p"));
}

}  // namespace
}  // namespace crumble::test
