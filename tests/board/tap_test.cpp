// Tap-then-tap: a tap selects a piece, a tap on its neighbour swaps them through the drag's path.
#include <gtest/gtest.h>

#include "board/item.h"
#include "board/node.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

// Presses and releases at the same point, with a frame after each so that the frame update sees
// them as two separate changes. Without movement in between, the gesture cannot turn into a drag.
void Tap(Scenario& s, int i, int j) {
    HeadlessBackend& backend = s.backend();
    const Vec2 at = backend.ScreenPointOf(s.board().NodeLocalPosition(i, j));
    backend.Press(at);
    backend.Step(1.0f / 60.0f);
    backend.Release();
    backend.Step(1.0f / 60.0f);
}

// Trading (1,1) with (2,1) fills row 1 with four b, while trading (2,0) with (2,1) leaves only two
// b together in column 0. The board thus offers one swap that is kept and one that is undone.
const char* const kBoard =
    "# # # #\n"
    "b g b b\n"
    "o b p g";

TEST(BoardTap, TapThenTapOnANeighbourSwapsLikeADrag) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kBoard}));
    Board& b = s.board();
    const int moves = b.moveLeft;
    Tap(s, 1, 1);
    // The highlight gets a moment to grow before the scale is read.
    s.Run(0.2f);
    EXPECT_EQ(b.selectedItem.get(), s.ItemAt(1, 1));
    EXPECT_GT(s.ItemAt(1, 1)->view()->localScale().x, 1.0f) << "the selected piece stands out";
    Tap(s, 2, 1);
    s.RunUntilQuiet();
    const auto swaps = s.EventsNamed("swap");
    ASSERT_EQ(swaps.size(), 1u);
    // The swap runs from the first tapped piece to the second, in tap order.
    EXPECT_EQ(swaps[0].fields["from"], nlohmann::ordered_json::array({1, 1}));
    EXPECT_EQ(swaps[0].fields["to"], nlohmann::ordered_json::array({2, 1}));
    EXPECT_EQ(swaps[0].fields["result"], "kept");
    EXPECT_EQ(b.moveLeft, moves - 1);
    // The selection must be dropped with the swap, or the next tap would be taken as a second one.
    EXPECT_EQ(b.selectedItem.get(), nullptr);
}

TEST(BoardTap, SelectionMovesOrClearsWithoutASwap) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> taps;
        std::pair<int, int> selected;  // {-1, -1}: none
    };
    const Case cases[] = {
        {"a tap on a piece that is not a neighbour selects that one", {{1, 0}, {1, 3}}, {1, 3}},
        {"a second tap on the selected piece clears it", {{1, 0}, {1, 0}}, {-1, -1}},
    };
    for (const Case& c : cases) {
        Scenario s;
        ASSERT_TRUE(s.Load(LevelFixture{.items = kBoard}));
        // The taps follow each other directly, so the second may arrive while the first highlight
        // is still growing.
        for (auto [i, j] : c.taps) Tap(s, i, j);
        s.RunUntilQuiet();
        EXPECT_TRUE(s.EventsNamed("swap").empty()) << c.name;
        Item* want = c.selected.first < 0 ? nullptr : s.ItemAt(c.selected.first, c.selected.second);
        EXPECT_EQ(s.board().selectedItem.get(), want) << c.name;
        // Both cases tap (1,0) first and end with it unselected, so its scale must be back at
        // exactly 1.
        EXPECT_FLOAT_EQ(s.ItemAt(1, 0)->view()->localScale().x, 1.0f) << c.name << ": highlight undone";
    }
}

TEST(BoardTap, ATapSwapWithoutALineIsUndoneAsADragWouldBe) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kBoard}));
    Tap(s, 2, 0);
    Tap(s, 2, 1);
    s.RunUntilQuiet();
    const auto swaps = s.EventsNamed("swap");
    ASSERT_EQ(swaps.size(), 1u);
    // The second tap sends the pair through the same line check as a drag, so a swap without a
    // line costs none of the 20 moves.
    EXPECT_EQ(swaps[0].fields["result"], "undone");
    EXPECT_EQ(s.board().moveLeft, 20);
}

}  // namespace
}  // namespace crumble::test
