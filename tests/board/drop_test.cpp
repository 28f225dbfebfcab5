// Gravity and refill: straight falls, blocked columns, pass-through cells, diagonal filling, the start
// positions of new items and the fall counter.
#include <gtest/gtest.h>

#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

// Drives gravity in two ways and compares where the pieces end up. The table cases load a board,
// destroy the listed cells, let it settle and compare the whole picture; their row 0 has no cells
// and the vacated top cells stay empty, which keeps the expected pictures fixed. The refill cases
// destroy pieces directly, run time until those are gone, call Drop themselves and then inspect
// start positions, counters and landing times. Their waits are chosen around two durations, that
// of a destruction and the 0.1 s a piece needs per row, so changing either means reworking the
// waits.
struct FallCase {
    const char* name;
    const char* board;
    std::vector<std::pair<int, int>> destroy;
    const char* expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failures instead of the raw bytes of the struct.
void PrintTo(const FallCase& c, std::ostream* os) {
    *os << c.name;
}

// Carries no state of its own; it exists so that TEST_P can receive a FallCase through GetParam.
class Falls : public ::testing::TestWithParam<FallCase> {};

TEST_P(Falls, DestroyThenSettle) {
    const FallCase& c = GetParam();
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = c.board}));
    // An empty list is valid: those cases start with a hole already in the board, and this call is
    // still what lets it settle.
    s.DestroyCells(c.destroy);
    EXPECT_EQ(s.Picture(), Pic(c.expected));
}

// In the diagonal case g falls from (1, 1) to (3, 1) first, then b slides from (1, 0) into (2, 1);
// o at (1, 2) could fill the same gap but stays, which fixes left before right. With the missing
// cell, p slides from (2, 0) into (3, 1) and b drops into the place p left. The chocolate loses
// its layer because the piece destroyed at (3, 1) is its neighbour, while the cage in the same
// position is unharmed. In the last case g and b lie beside the hole, yet pieces never move
// sideways within a row.
INSTANTIATE_TEST_SUITE_P(Board, Falls,
                         ::testing::Values(FallCase{"StraightDownInOneColumn",
                                                    "#\n"
                                                    "b\n"
                                                    "g\n"
                                                    "o\n"
                                                    "r",
                                                    {{3, 0}},
                                                    "#\n"
                                                    ".\n"
                                                    "b\n"
                                                    "g\n"
                                                    "r"},
                                           FallCase{"GapFilledDiagonallyFromTheLeftFirst",
                                                    "# # #\n"
                                                    "b g o\n"
                                                    "p r y\n"
                                                    "g o b\n"
                                                    "r y p",
                                                    {{2, 1}, {3, 1}},
                                                    "# # #\n"
                                                    ". . o\n"
                                                    "p b y\n"
                                                    "g g b\n"
                                                    "r y p"},
                                           FallCase{"MissingCellStopsTheFallAndTheCellBelowFillsFromTheSide",
                                                    "# # #\n"
                                                    "b g o\n"
                                                    "p # y\n"
                                                    "g . b\n"
                                                    "r y p",
                                                    {},
                                                    "# # #\n"
                                                    ". g o\n"
                                                    "b # y\n"
                                                    "g p b\n"
                                                    "r y p"},
                                           FallCase{"PassThroughCellIsFallenThrough",
                                                    "# # #\n"
                                                    "b g o\n"
                                                    "p ~ y\n"
                                                    "g r b\n"
                                                    "r y p",
                                                    {{3, 1}},
                                                    "# # #\n"
                                                    "b . o\n"
                                                    "p ~ y\n"
                                                    "g g b\n"
                                                    "r y p"},
                                           FallCase{"ChocolateBlocksItsColumnAndLosesALayer",
                                                    "# # #\n"
                                                    "b g o\n"
                                                    "p C2 y\n"
                                                    "g r b\n"
                                                    "r y p",
                                                    {{3, 1}},
                                                    "# # #\n"
                                                    ". g o\n"
                                                    "b C1 y\n"
                                                    "g p b\n"
                                                    "r y p"},
                                           FallCase{"CagedItemBlocksItsColumn",
                                                    "# #   #\n"
                                                    "b g   o\n"
                                                    "p [r] y\n"
                                                    "g o   b\n"
                                                    "r y   p",
                                                    {{3, 1}},
                                                    "# #   #\n"
                                                    ". g   o\n"
                                                    "b [r] y\n"
                                                    "g p   b\n"
                                                    "r y   p"},
                                           FallCase{"UnreachableCellStaysEmpty",
                                                    "# # #\n"
                                                    "C1 C1 C1\n"
                                                    "g . b",
                                                    {},
                                                    "# # #\n"
                                                    "C1 C1 C1\n"
                                                    "g . b"}),
                         [](const ::testing::TestParamInfo<FallCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so each case name must keep to that.
                             return std::string(param.param.name);
                         });

// New items of a column enter as a stack above the board (or inside its pass-through top) and every
// item falls (rows fallen) x dropTime; items already at their cell are not animated.
TEST(BoardRefill, StartPositionsAndFallCounter) {
    // passThrough is the number of ~ cells at the top of column 0. It must match the board text,
    // since the expected start height is computed from it.
    struct Case {
        const char* board;
        int passThrough;
    };
    // Both boards have five ordinary cells in column 0, so destroying the bottom three leaves two
    // old pieces and makes three new ones either way.
    for (const Case& c : {Case{"b y\ng o\np b\no y\ny p", 0}, Case{"~ g\n~ o\nb b\ng y\np o\no g\ny p", 2}}) {
        Scenario s;
        ASSERT_TRUE(s.Load(LevelFixture{.items = c.board}));
        Board& b = s.board();
        const int rows = b.Rows();
        // Clear the three bottom cells of column 0 and let the destruction finish.
        for (int i = rows - 3; i < rows; ++i) s.ItemAt(i, 0)->Destroy(false);
        // Long enough for the destructions to end; the holes must still be open here, because the
        // Drop below is the one being measured.
        s.Run(0.4f);
        ASSERT_EQ(b.destroyingItems, 0);
        s.ClearEvents();
        b.Drop();
        const int lowest = rows - 1;
        int created = 0;
        for (const RecordedEvent& e : s.EventsNamed("create")) {
            EXPECT_EQ(e.fields["cause"], "refill");
            const int i = e.fields["cell"][0];
            EXPECT_EQ(e.fields["cell"][1], 0);
            // Read before any time is run, so this is still the entry position although the piece
            // already belongs to cell (i, 0).
            const Vec3 start = s.ItemAt(i, 0)->Position();
            // The lowest new piece belongs to row lowest - 2, as the two old ones take the rows
            // below, and it enters at row passThrough - 1. That is 4 - 2 + 1 - 0 = 3 cells on the
            // first board and 6 - 2 + 1 - 2 = 3 on the second, 2.85 units at 0.95 per cell. The
            // offset is the same for each new piece, so the stack keeps its spacing.
            const Vec3 expected = b.NodeLocalPosition(i, 0) +
                                  Vec3{0, 0.95f * static_cast<float>(lowest - 2 + 1 - c.passThrough), 0};
            EXPECT_NEAR(start.y, expected.y, 1e-4f) << "row " << i;
            ++created;
        }
        EXPECT_EQ(created, 3);
        // The two old items and three new ones move; column 1 stays where it is.
        EXPECT_EQ(b.droppingItems, 5);
        // Three rows take 0.3 s: at 0.25 s all five are still falling, at 0.35 s all have landed.
        s.Run(0.25f);
        EXPECT_EQ(b.droppingItems, 5) << "every fall lasts three cells of 0.1 s";
        s.Run(0.1f);
        EXPECT_EQ(b.droppingItems, 0);
        // Starts below the pass-through cells, which are not expected to hold a piece at rest.
        for (int i = c.passThrough; i < rows; ++i) {
            ASSERT_NE(s.ItemAt(i, 0), nullptr);
            EXPECT_NEAR(s.ItemAt(i, 0)->Position().y, b.NodeLocalPosition(i, 0).y, 1e-3f);
        }
    }
}

TEST(BoardRefill, ItemDestroyedWhileFallingKeepsTheCountersRight) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "#\nb\ng\no\nr\ny"}));
    Board& b = s.board();
    b.lockSwap = true;
    s.ItemAt(4, 0)->Destroy(false);
    s.ItemAt(5, 0)->Destroy(false);
    s.Run(0.4f);
    b.Drop();
    ASSERT_EQ(b.droppingItems, 3);
    // Drop assigns cells at once, so o is already found at (5, 0) while it is still drawn higher
    // up. Destroying it now means one piece counts as falling and as being destroyed, and both
    // counters must still return to 0.
    Item* falling = s.ItemAt(5, 0);
    ASSERT_TRUE(falling->dropping);
    falling->Destroy(false);
    s.Run(1.0f);
    EXPECT_EQ(b.droppingItems, 0);
    EXPECT_EQ(b.destroyingItems, 0);
    b.lockSwap = false;
}

}  // namespace
}  // namespace crumble::test

namespace crumble::test {
namespace {

// A cell under an immovable piece takes the item up-right; the source column then refills from one row
// above its top-most item, and the diagonal step lasts one dropTime.
TEST(BoardRefill, DiagonalFillRefillsTheSourceColumnAboveItsTopItem) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b g\n"
                                             "C1 y\n"
                                             ". o"}));
    Board& b = s.board();
    b.lockSwap = true;
    // Pointers are kept from before the Drop so that the checks follow the pieces themselves: y
    // goes from (1, 1) to (2, 0), and g from (0, 1) to (1, 1).
    Item* slider = s.ItemAt(1, 1);
    Item* top = s.ItemAt(0, 1);
    // Taken before the Drop because the new piece must enter one cell, 0.95, above where g stood,
    // not above where it is going.
    const Vec3 topAt = top->Position();
    s.ClearEvents();
    b.Drop();
    EXPECT_EQ(s.ItemAt(2, 0), slider);
    EXPECT_EQ(s.ItemAt(1, 1), top);
    const auto created = s.EventsNamed("create");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].fields["cell"], nlohmann::ordered_json::array({0, 1}));
    const Vec3 start = s.ItemAt(0, 1)->Position();
    EXPECT_NEAR(start.x, topAt.x, 1e-4f);
    EXPECT_NEAR(start.y, topAt.y + 0.95f, 1e-4f);
    EXPECT_TRUE(slider->dropPath.empty()) << "a single diagonal step moves in one straight line";
    // y, g and the new piece; b rests on the chocolate and does not move.
    EXPECT_EQ(b.droppingItems, 3);
    // 0.08 s falls just short of the 0.1 s step and the next 0.04 s passes it, which pins the
    // duration from both sides.
    s.Run(0.08f);
    EXPECT_TRUE(slider->dropping);
    s.Run(0.04f);
    EXPECT_FALSE(slider->dropping) << "one row lost, one dropTime (0.1 s)";
    s.Run(0.2f);
    EXPECT_EQ(b.droppingItems, 0);
    b.lockSwap = false;
}

}  // namespace
}  // namespace crumble::test

namespace crumble::test {
namespace {

// Two routines' gravity can overlap: an item still falling to its cell is given a lower one by a second
// Drop. It must end drawn in the cell it belongs to, with the fall counted once.
TEST(BoardRefill, FallIsReaimedWhenTheCellChangesOnTheWay) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "#\nb\ng\no\nr\ny\np"}));
    Board& b = s.board();
    b.lockSwap = true;
    s.ItemAt(3, 0)->Destroy(false);
    s.ItemAt(4, 0)->Destroy(false);
    s.Run(0.4f);
    // y is destroyed later than the other two so that it still fills row 5 at the first Drop: b
    // and g are then sent to rows 3 and 4, not lower.
    s.ItemAt(5, 0)->Destroy(false);
    s.Run(0.1f);
    b.Drop();
    ASSERT_EQ(b.droppingItems, 2) << "b and g fall two rows";
    // The two-row falls last 0.2 s, so at 0.15 s they are unfinished while y, hit 0.25 s ago, has
    // gone. A longer wait would let them land and the second Drop would start new falls instead of
    // changing running ones.
    s.Run(0.15f);
    ASSERT_EQ(s.ItemAt(5, 0), nullptr) << "y has gone while they fall";
    b.Drop();
    EXPECT_EQ(b.droppingItems, 2) << "the re-aimed falls are not counted twice";
    s.Run(1.0f);
    EXPECT_EQ(b.droppingItems, 0);
    EXPECT_EQ(s.Picture(), Pic("#\n.\n.\n.\nb\ng\np"));
    // The picture shows which cell owns a piece; this checks that b, g and p are also drawn there,
    // which a fall still aimed at the old cell would fail.
    for (int i = 4; i < 7; ++i) {
        EXPECT_NEAR(s.ItemAt(i, 0)->Position().y, b.NodeLocalPosition(i, 0).y, 1e-3f) << "row " << i;
    }
    b.lockSwap = false;
}

}  // namespace
}  // namespace crumble::test
