// Swap rules: which drags become swaps, which swaps trade back, specials made by swaps, the tutorial
// restriction.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "support/scenario.h"
#include "ui/help.h"

namespace crumble::test {
namespace {

// Each kind of obstacle lies next to a movable piece: chocolate at (1,2), a caged piece at (2,0),
// rock candy at (3,1) and missing cells along the top. Swapping (2,2) with (2,3) makes no line.
const char* const kSwapBoard =
    "#   #  #  #\n"
    "b   g  C1 o\n"
    "[y] r  b  p\n"
    "g   Ky o  y";

// One drag from cell (i, j) by an offset in board units, where positive y points up, against the
// row order.
struct DragCase {
    const char* name;
    int i, j;
    float dx, dy;
    const char* result;  // the swap event, or nullptr for none
    // The cell aimed at, compared when an event is expected. It may lie outside the board, as {1,
    // -1} does for a drag to the left from column 0.
    std::vector<int> to;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class SwapRules : public ::testing::TestWithParam<DragCase> {};

TEST_P(SwapRules, DragOutcome) {
    const DragCase& c = GetParam();
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kSwapBoard, .moves = 20}));
    // Events recorded while loading are dropped, so the swap count below belongs to the drag.
    s.ClearEvents();
    s.DragBy(c.i, c.j, c.dx, c.dy);
    const auto swaps = s.EventsNamed("swap");
    if (!c.result) {
        EXPECT_TRUE(swaps.empty());
    } else {
        ASSERT_EQ(swaps.size(), 1u);
        EXPECT_EQ(swaps[0].fields["result"], c.result);
        EXPECT_EQ(swaps[0].fields["from"], nlohmann::ordered_json::array({c.i, c.j}));
        EXPECT_EQ(swaps[0].fields["to"], nlohmann::ordered_json(c.to));
    }
    // None of these drags changes the board or costs a move, and input is open again.
    EXPECT_EQ(s.Picture(), Pic(kSwapBoard));
    EXPECT_EQ(s.board().moveLeft, 20);
    EXPECT_FALSE(s.board().lockSwap);
    EXPECT_FALSE(s.ItemAt(c.i, c.j)->drag);
}

// The short drag of 0.08 stays under the 0.1 threshold and leaves no event at all, while the drags
// of 0.6 pass it and are answered. The names become parts of the test names, so they must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Board, SwapRules,
    ::testing::Values(DragCase{"TooShort", 2, 2, 0.08f, 0.0f, nullptr, {}},
                      DragCase{"TowardsChocolate", 1, 1, 0.6f, 0.0f, "refused", {1, 2}},
                      DragCase{"TowardsRockCandy", 3, 0, 0.6f, 0.0f, "refused", {3, 1}},
                      DragCase{"TowardsCagedItem", 1, 0, 0.0f, -0.6f, "refused", {2, 0}},
                      DragCase{"TowardsMissingCell", 1, 0, 0.0f, 0.6f, "refused", {0, 0}},
                      DragCase{"OffTheBoard", 1, 0, -0.6f, 0.0f, "refused", {1, -1}},
                      DragCase{"NoLineTradesBack", 2, 2, 0.6f, 0.0f, "undone", {2, 3}}),
    [](const ::testing::TestParamInfo<DragCase>& param) { return std::string(param.param.name); });

// The direction rule itself, without the pointer's rounding: 0.1 units or less waits for more movement,
// an exact diagonal cancels the drag.
TEST(BoardSwap, DirectionOfADrag) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kSwapBoard}));
    s.ClearEvents();
    Item* item = s.ItemAt(2, 2);
    // Stands in for the press, since the rule is called here directly. The vector passed in is the
    // start of the drag minus the current point.
    item->drag = true;
    item->SwapDirection(Vec3{0.1f, 0.0f, 0.0f});
    EXPECT_TRUE(item->drag);
    EXPECT_TRUE(item->swapDirection == Vec3{});
    // Both axes measure 0.4, so neither wins: the drag ends without a direction and without an
    // event.
    item->SwapDirection(Vec3{0.4f, -0.4f, 0.0f});
    EXPECT_FALSE(item->drag);
    EXPECT_TRUE(item->swapDirection == Vec3{});
    EXPECT_TRUE(s.EventsNamed("swap").empty());
    // Start minus current pointing left means the finger moved right.
    item->drag = true;
    item->SwapDirection(Vec3{-0.4f, 0.1f, 0.0f});
    ASSERT_EQ(s.EventsNamed("swap").size(), 0u) << "the swap is decided when its animation ends";
    // The longer axis decides: 0.4 across beats 0.1 upright, and the result is cut to a unit step
    // that keeps the sign of start minus current.
    EXPECT_TRUE(item->swapDirection == (Vec3{-1, 0, 0}));
    EXPECT_EQ(item->neighborNode.get(), s.board().GetNode(2, 3));
    s.RunUntilQuiet();
    ASSERT_EQ(s.EventsNamed("swap").size(), 1u);
    EXPECT_EQ(s.EventsNamed("swap")[0].fields["result"], "undone");
}

// With the check off, the same swap that is traded back elsewhere stays on the board, and the move
// count goes from 20 to 19.
TEST(BoardSwap, WithoutSwapCheckANoLineSwapStaysAndCostsAMove) {
    Scenario s(ScenarioOptions{.checkSwap = false});
    ASSERT_TRUE(s.Load(LevelFixture{.items = kSwapBoard, .moves = 20}));
    s.Drag(2, 2, SWAP_DIRECTION::RIGHT);
    EXPECT_EQ(s.Picture(), Pic("#   #  #  #\n"
                               "b   g  C1 o\n"
                               "[y] r  p  b\n"
                               "g   Ky o  y"));
    EXPECT_EQ(s.board().moveLeft, 19);
    ASSERT_EQ(s.EventsNamed("swap").back().fields["result"], "kept");
}

// A press on a piece while a swap still runs is refused as busy, at the press (no direction yet), and
// the board plays on as if it had not come.
TEST(BoardSwap, APressOnABusyBoardIsRefusedAsBusy) {
    // The check is off so that the running swap is kept and costs its move, which shows that the
    // refused press did not disturb it.
    Scenario s(ScenarioOptions{.checkSwap = false});
    ASSERT_TRUE(s.Load(LevelFixture{.items = kSwapBoard, .moves = 20}));
    HeadlessBackend& backend = s.backend();
    // The screen point of a cell, shifted sideways by dx board units.
    const auto at = [&](int i, int j, float dx = 0.0f) {
        return backend.ScreenPointOf(s.board().NodeLocalPosition(i, j) + Vec3{dx, 0, 0});
    };
    const auto frame = [&] { backend.Step(1.0f / 60.0f); };
    // The finger moves in steps with a frame after each, so the board's update sees every
    // position. The first step of 0.3 is already past the drag threshold.
    backend.Press(at(2, 2));
    frame();
    backend.MoveTo(at(2, 2, 0.3f));
    frame();
    backend.MoveTo(at(2, 2, 0.6f));
    frame();
    backend.Release();
    frame();
    // Without this the second press might meet an idle board and the test would prove nothing.
    ASSERT_TRUE(s.board().lockSwap) << "the swap runs";
    backend.Press(at(1, 0));
    frame();
    backend.Release();
    frame();
    ASSERT_TRUE(s.RunUntilQuiet());
    const auto swaps = s.EventsNamed("swap");
    // The refusal comes first in the list: it is recorded at the press, while the running swap is
    // recorded when its animation ends.
    ASSERT_EQ(swaps.size(), 2u);
    EXPECT_EQ(swaps[0].fields, (nlohmann::ordered_json{
                                   {"from", {1, 0}}, {"to", nullptr}, {"result", "refused"}, {"reason", "busy"}}));
    EXPECT_EQ(swaps[1].fields["result"], "kept");
    EXPECT_EQ(s.board().moveLeft, 19);
    EXPECT_EQ(Token(s.ItemAt(1, 0)), "b");
}

// Counts whole cells, not letters: "b-" or "[b]" does not count as "b".
int Count(const std::string& picture, const std::string& token) {
    int n = 0;
    std::istringstream cells(picture);
    std::string cell;
    while (cells >> cell) n += cell == token;
    return n;
}

TEST(BoardSwap, RainbowWithACookieClearsThatColour) {
    // The missing top row lets no new pieces in, so a refill cannot bring blue back and spoil the
    // count of 0.
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # #\n"
                                             "@ b g o\n"
                                             "g o b r\n"
                                             "b r o b"}));
    s.Drag(1, 0, SWAP_DIRECTION::RIGHT);
    const std::string picture = s.Picture();
    EXPECT_EQ(Count(picture, "b"), 0) << picture;
    EXPECT_EQ(Count(picture, "@"), 0) << picture;
    EXPECT_EQ(s.board().moveLeft, 19);
    EXPECT_EQ(s.board().state, GAME_STATE::WAITING_USER_SWAP);
}

// The gingerbread has a colour too, but the rainbow does not take it as a partner: the swap is
// traded back and costs nothing.
TEST(BoardSwap, RainbowWithGingerbreadIsNoCombination) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # #\n"
                                             "@ Gb g o\n"
                                             "g o b r"}));
    s.Drag(1, 0, SWAP_DIRECTION::RIGHT);
    EXPECT_EQ(s.EventsNamed("swap").back().fields["result"], "undone");
    EXPECT_EQ(s.board().moveLeft, 20);
}

TEST(BoardSwap, TwoRowBreakersClearARowAndAColumn) {
    Scenario s;
    // Row 2 and column 1 lose 7 of the 16 pieces. The g and p of row 1 then end up in column 1, at
    // (4,1) and (3,1). The cleared pieces there had the same letters, so the two lowest rows look
    // untouched in the expected picture although they were refilled.
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # #\n"
                                             "g o p y\n"
                                             "b- r- o g\n"
                                             "o p b r\n"
                                             "y g r b"}));
    // The mover lands in (2,1): its row and column go, the partner makes no blast of its own.
    s.Drag(2, 0, SWAP_DIRECTION::RIGHT);
    // The emptied column then fills diagonally from its neighbours.
    EXPECT_EQ(s.Picture(), Pic("# # # #\n"
                               ". . . .\n"
                               ". . . y\n"
                               "o p b r\n"
                               "y g r b"));
}

TEST(BoardSwap, TutorialStepAllowsOnlyItsSwap) {
    // With nine columns, cell 5 is (0,5) and cell 14 is (1,5), right below it.
    const char* board =
        "b g o p r y b g o\n"
        "g o p r y b g b p\n"
        "o p r y b g o p r";
    // Level 1 at help step 2 allows cell 5 dragged down or cell 14 dragged up.
    Scenario s(ScenarioOptions{.levelNumber = 1});
    ASSERT_TRUE(s.Load(LevelFixture{.items = board}));
    ASSERT_NE(Help::instance, nullptr);
    Help::instance->step = 2;
    s.ClearEvents();
    // The first drag enters cell 14 from the side and the second leaves cell 5 sideways; both
    // touch an allowed cell but in the wrong direction.
    s.Drag(1, 4, SWAP_DIRECTION::RIGHT);
    s.Drag(0, 5, SWAP_DIRECTION::RIGHT);
    s.Drag(0, 5, SWAP_DIRECTION::BOTTOM);
    const auto swaps = s.EventsNamed("swap");
    ASSERT_EQ(swaps.size(), 3u);
    EXPECT_EQ(swaps[0].fields["result"], "refused");
    EXPECT_EQ(swaps[1].fields["result"], "refused");
    // The allowed swap makes no line, only pairs such as y y at columns 4 and 5 of row 1, so the
    // test asks merely that it was not refused.
    EXPECT_NE(swaps[2].fields["result"], "refused");
    // Takes the shared help object out of the step before the scenario ends.
    Help::instance->step = 0;
}

}  // namespace
}  // namespace crumble::test
