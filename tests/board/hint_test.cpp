// Hints while idle and the dead-board sequence.
#include <gtest/gtest.h>

#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "platform/world.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

std::string HintTokens(Board& b) {
    std::string out;
    for (const Ref<Item>& item : b.hintItems) out += (out.empty() ? "" : " ") + Token(item.get());
    return out;
}

TEST(BoardHint, SearchesInOrderRainbowBreakerColour) {
    struct Case {
        const char* board;
        const char* hint;
    };
    const Case cases[] = {
        // The only move is the rainbow's: it wiggles alone (a marshmallow beside it is enough).
        {"# # # #\n"
         "b g C1 Kr\n"
         "C2 @ m C3",
         "@"},
        // Two neighbouring breakers: the neighbour first.
        {"# # # #\n"
         "b g- o p\n"
         "o b| p g",
         "b| g-"},
        // A colour move: the mover, then the two cells of the line.
        {"# # # #\n"
         "b g b b\n"
         "o b p g",
         "b b b"},
    };
    for (const Case& c : cases) {
        Scenario s(ScenarioOptions{.showHint = true});
        ASSERT_TRUE(
            s.Load(LevelFixture{.items = c.board, .cookies = "1,1,1,1,0,0", .cookiesWeight = "1,1,1,1,0,0"}));
        s.Run(Configure::instance->hintDelay + 0.5f);
        EXPECT_EQ(HintTokens(s.board()), c.hint) << c.board;
        EXPECT_EQ(s.board().checkHintCall + s.board().showHintCall, 1)
            << "one routine of the cycle at a time";
    }
}

TEST(BoardHint, DeadBoardIsRecolouredWithoutCostingAMove) {
    Scenario s(ScenarioOptions{.showHint = true});
    // Plain cookies among chocolate, no two of them in touch: no swap makes a line.
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b C1 g C1 b\n"
                                             "C1 g C1 b C1\n"
                                             "g C1 b C1 g",
                                    .moves = 10,
                                    .cookies = "1,1,0,0,0,0",
                                    .cookiesWeight = "1,1,0,0,0,0"}));
    Board& b = s.board();
    // No two cookies touch: no recolouring can help; the sequence ends once and play goes on.
    EXPECT_TRUE(s.RunUntilQuiet(20.0f));
    s.Run(10.0f);
    int sequences = 0;
    for (const RecordedEvent& e : s.EventsNamed("state"))
        sequences += e.fields["state"] == "NO_MATCHES_REGENERATING";
    EXPECT_EQ(sequences, 1);
    EXPECT_EQ(b.state, GAME_STATE::WAITING_USER_SWAP);
    EXPECT_FALSE(b.lockSwap);
    bool regenerated = false;
    for (const RecordedEvent& e : s.EventsNamed("state"))
        regenerated |= e.fields["state"] == "NO_MATCHES_REGENERATING";
    EXPECT_TRUE(regenerated);
    EXPECT_EQ(b.moveLeft, 10);
    EXPECT_EQ(b.gameObject()->position().x, 0.0f) << "the board is back in place";
    EXPECT_EQ(World::Find("NoMatchesdPopup(Clone)"), nullptr);
}

TEST(BoardHint, DeadBoardGetsAMoveBackByRecolouring) {
    Scenario s(ScenarioOptions{.showHint = true});
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b g o b\n"
                                             "g o b g\n"
                                             "o b g o\n"
                                             "b g o b",
                                    .moves = 10,
                                    .cookies = "1,1,1,0,0,0",
                                    .cookiesWeight = "1,1,1,0,0,0"}));
    // The fixture has no move (no swap of it makes a line), so the sequence ran right after the target
    // popup, before the board first waited for a swap.
    Board& b = s.board();
    bool regenerated = false;
    for (const RecordedEvent& e : s.EventsNamed("state"))
        regenerated |= e.fields["state"] == "NO_MATCHES_REGENERATING";
    EXPECT_TRUE(regenerated);
    EXPECT_NE(s.Picture(), Pic("b g o b\ng o b g\no b g o\nb g o b"));
    EXPECT_TRUE(b.GetHintByColor()) << s.Picture();
    EXPECT_EQ(b.moveLeft, 10);
    EXPECT_FALSE(b.lockSwap);
    for (Item* item : b.GetListItems()) {
        if (item) {
            EXPECT_EQ(ItemKind::ColorOf(item->type), item->color) << "kind and colour number agree";
        }
    }
}

}  // namespace
}  // namespace crumble::test
