// Faults found in review, each played as it was seen.
#include <gtest/gtest.h>

#include "board/item.h"
#include "level/configure.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

// After an undone swap the next hint waits on the dragged piece; when that piece is destroyed during
// the wait the routine is dropped, and the hint cycle must not stay blocked for the rest of the level.
TEST(BoardFaults, HintsComeBackAfterTheDraggedPieceIsDestroyedMidWait) {
    Scenario s(ScenarioOptions{.showHint = true});
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # #\n"
                                             "b g b b\n"
                                             "o b p g",
                                    .cookies = "1,1,1,1,0,0",
                                    .cookiesWeight = "1,1,1,1,0,0"}));
    // The first hint shakes for 1.5 s; a swap undone as it ends starts the next wait on the piece.
    for (int frame = 0; frame < 60 * 10 && s.EventsNamed("hint").empty(); ++frame) s.Run(1.0f / 60.0f);
    ASSERT_FALSE(s.EventsNamed("hint").empty());
    s.Run(1.3f);
    s.Drag(2, 0, SWAP_DIRECTION::RIGHT);  // o with b: no line, swapped back
    ASSERT_EQ(s.EventsNamed("swap").back().fields["result"], "undone");
    ASSERT_EQ(Token(s.ItemAt(2, 0)), "o");
    s.DestroyCells({{2, 0}});  // the dragged piece goes while its hint waits
    s.ClearEvents();
    s.Run(Configure::instance->hintDelay * 3);
    EXPECT_FALSE(s.EventsNamed("hint").empty()) << s.Picture();
    EXPECT_LE(s.board().showHintCall, 1);
}

}  // namespace
}  // namespace crumble::test

namespace crumble::test {
namespace {

// The automatic finish fires a rainbow whose colour clear walks collectibles of that colour number:
// they refuse to go, but each still takes its 0.1 s, and in those waits nothing is busy. The level
// must still end exactly once, at the end of the finish.
TEST(BoardFaults, TheAutomaticFinishEndsTheLevelOnce) {
    // Seeds whose finish ended the level twice.
    for (std::uint64_t seed : {2, 3, 10, 11}) {
        Scenario s(ScenarioOptions{.seed = seed, .fastForward = true});
        ASSERT_TRUE(s.Load(LevelFixture{.items = "? ? ? ? ? ? ?\n"
                                                 "? ? @ ? ? @ ?\n"
                                                 "b b p g o r y\n"
                                                 "o g b r p y g\n"
                                                 "$1 $2 $3 $4 $5 $6 $1\n"
                                                 "$2 $3 $4 $5 $6 $1 $2",
                                        .moves = 8,
                                        .target1 = "2,3,1"}));
        s.Drag(3, 2, SWAP_DIRECTION::TOP);
        s.Run(5.0f);
        const auto ends = s.EventsNamed("level_end");
        EXPECT_EQ(ends.size(), 1u) << "seed " << seed;
        if (ends.empty()) continue;
        EXPECT_EQ(ends[0].fields["score"], s.board().score) << "seed " << seed;
    }
}

}  // namespace
}  // namespace crumble::test

namespace crumble::test {
namespace {

// A blow that only breaks a gingerbread's cage (a booster, a breaker's end) ends the turn at once,
// while the freed gingerbread still carries the brief mark of the blow; it is still there, so it
// climbs as every gingerbread does after a move.
TEST(BoardFaults, AGingerbreadFreedFromItsCageClimbsTheSameTurn) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # # #\n"
                                             "y p r o g o\n"
                                             "o y b g r y\n"
                                             "b [Gb] p y o r",
                                    .target1 = "11,5,0"}));
    s.DestroyCells({{3, 1}});
    EXPECT_FALSE(s.board().GetNode(3, 1)->cage) << s.Picture();
    ASSERT_NE(s.ItemAt(2, 1), nullptr);
    EXPECT_TRUE(s.ItemAt(2, 1)->IsGingerbread()) << s.Picture();
}

}  // namespace
}  // namespace crumble::test

namespace crumble::test {
namespace {

// A refused swap says why, so a designer reading a replay need not guess.
TEST(BoardSwapRefusal, SaysWhy) {
    struct Case {
        int i, j;
        SWAP_DIRECTION direction;
        const char* reason;
    };
    const Case cases[] = {
        {1, 0, SWAP_DIRECTION::RIGHT, "not_movable"},  // towards chocolate
        {1, 2, SWAP_DIRECTION::RIGHT, "no_item"},      // towards an empty cell
        {2, 3, SWAP_DIRECTION::BOTTOM, "no_cell"},     // off the board
        {1, 0, SWAP_DIRECTION::TOP, "no_cell"},        // towards a cell that is not there
    };
    for (const Case& c : cases) {
        Scenario s;
        ASSERT_TRUE(s.Load(LevelFixture{.items = "# o p r\n"
                                                 "b C1 g .\n"
                                                 "o g y b"}));
        s.ClearEvents();
        s.Drag(c.i, c.j, c.direction);
        const auto swaps = s.EventsNamed("swap");
        ASSERT_EQ(swaps.size(), 1u) << c.reason;
        EXPECT_EQ(swaps[0].fields["result"], "refused") << c.reason;
        EXPECT_EQ(swaps[0].fields["reason"], c.reason);
    }
}

}  // namespace
}  // namespace crumble::test

namespace crumble::test {
namespace {

// The collectibles still to come are counted, not listed: a huge amount left costs no memory.
TEST(BoardFaults, CollectiblesToComeAreCountedNotListed) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b g o p\n"
                                             "g o p b\n"
                                             "o p b $1",
                                    .target1 = "5,3,1",
                                    .extraProperties = {{"collectible_max_on_board", 2}}}));
    Board& b = s.board();
    b.target1Left = 2'000'000'000;
    const Board::CollectibleSupply supply = b.CheckGenerateCollectible();
    ASSERT_EQ(supply.runs.size(), 1u);
    EXPECT_EQ(supply.total, 2'000'000'000 - 1) << "one is on the board already";
    EXPECT_EQ(supply.At(0), ITEM_TYPE::COLLECTIBLE_1);
    EXPECT_EQ(supply.At(supply.total - 1), ITEM_TYPE::COLLECTIBLE_1);
    EXPECT_EQ(supply.At(supply.total), ITEM_TYPE::NONE);
}

}  // namespace
}  // namespace crumble::test
