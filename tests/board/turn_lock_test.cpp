// Input stays locked while any resolve routine of the move still runs, also the one started after a
// gingerbread climbed into a line.
#include <gtest/gtest.h>

#include "board/item.h"
#include "board/node.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

TEST(BoardTurn, InputStaysLockedUntilTheResolveAfterAGingerbreadClimbEnds) {
    Scenario s;
    // (2,5) dragged up makes a blue row at the top; the climbing gingerbread then completes b Gb b.
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # # #\n"
                                             "y p r b b o\n"
                                             "b o b g r b\n"
                                             "g Gb p y o r",
                                    .target1 = "11,5,0"}));
    Board& b = s.board();
    HeadlessBackend& backend = s.backend();
    const Vec3 start = b.NodeLocalPosition(2, 5);
    backend.Press(backend.ScreenPointOf(start));
    backend.Step(1.0f / 60.0f);
    backend.MoveTo(backend.ScreenPointOf(start + Vec3{0, 0.6f, 0}));
    backend.Step(1.0f / 60.0f);
    backend.Release();
    backend.Step(1.0f / 60.0f);
    ASSERT_TRUE(b.lockSwap);

    bool climbed = false;
    bool openWhileBusy = false;
    const bool settled = backend.RunUntil(
        [&] {
            if (Item* g = s.ItemAt(2, 1); g && g->IsGingerbread()) climbed = true;
            const bool busy = b.matching > 0 || b.destroyingItems > 0 || b.droppingItems > 0;
            if (!b.lockSwap && busy && b.state == GAME_STATE::WAITING_USER_SWAP) openWhileBusy = true;
            return climbed && b.IsQuiet();
        },
        20.0f);
    ASSERT_TRUE(settled);
    EXPECT_FALSE(openWhileBusy) << "a swap was possible while the climb's resolve still ran";
    EXPECT_EQ(b.target1Left, 4) << "the gingerbread was destroyed in the line it climbed into";
    EXPECT_EQ(b.moveLeft, 19);
    EXPECT_EQ(b.matching, 0);
}

}  // namespace
}  // namespace crumble::test
