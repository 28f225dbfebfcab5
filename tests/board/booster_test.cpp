// Boosters acting on the board: start boosters when the board is built, in-play boosters on a touch.
#include <gtest/gtest.h>

#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "platform/world.h"
#include "progress/game_data.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

// Drives boosters through a real board and checks what they destroy, exchange or add, and what
// they cost. The in-play tests load kBoard, arm Board::booster by hand, touch cells and read the
// recorded destroy events or the items left; a used booster returns to NONE. The start-booster
// tests set flags in Configure and stock in GameData, then call BeginBooster, which needs both
// before it applies anything. Cells are (row, column) from zero, so the first row of kBoard, which
// has no cells, is row 0.
const char* const kBoard =
    "# # # # #\n"
    "b g o p r\n"
    "o p r y g\n"
    "r y b g o\n"
    "g m p r y";

// A drag with no offset stands for a touch: it picks a cell without asking for a swap.
void Touch(Scenario& s, int i, int j) {
    s.DragBy(i, j, 0.0f, 0.0f);
}

TEST(BoardBooster, RowBoosterClearsTheRowOneCellAtATime) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kBoard}));
    s.board().booster = BOOSTER_TYPE::ROW_BREAKER;
    // Loading may record events too, so the log is emptied to make the counts below belong to the
    // press alone.
    s.ClearEvents();
    const Vec3 at = s.board().NodeLocalPosition(2, 1);
    // The press is held rather than sent through Touch, so the test can look at the board while
    // the row is still being cleared.
    s.backend().Press(s.backend().ScreenPointOf(at));
    s.backend().Step(1.0f / 60.0f);
    s.backend().Step(1.0f / 60.0f);
    EXPECT_EQ(s.EventsNamed("destroy").size(), 1u) << "the first cell at once";
    EXPECT_TRUE(s.board().lockSwap);
    // Two frames and 0.45 s make about 0.48 s, past the fifth cell at 0.4 s.
    s.Run(0.45f);
    EXPECT_EQ(s.EventsNamed("destroy").size(), 5u) << "then one every 0.1 s";
    s.backend().Release();
    s.RunUntilQuiet();
    // Destroy events outside row 2 would mean that the pieces falling into the gap had made a
    // match.
    for (const RecordedEvent& e : s.EventsNamed("destroy")) EXPECT_EQ(e.fields["cell"][0], 2);
    EXPECT_EQ(s.board().booster, BOOSTER_TYPE::NONE);
    EXPECT_EQ(s.board().moveLeft, 20);
    EXPECT_FALSE(s.board().lockSwap);
}

TEST(BoardBooster, RainbowBoosterIgnoresAnythingButAPlainCookie) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kBoard}));
    s.board().booster = BOOSTER_TYPE::RAINBOW_BREAKER;
    s.ClearEvents();
    Touch(s, 4, 1);  // the marshmallow
    EXPECT_TRUE(s.EventsNamed("destroy").empty());
    EXPECT_EQ(s.board().booster, BOOSTER_TYPE::RAINBOW_BREAKER) << "still armed";
    Touch(s, 1, 0);  // a blue cookie: every blue piece goes
    // The two blue pieces of kBoard are at (1, 0) and (3, 2).
    EXPECT_EQ(s.EventsNamed("destroy").size(), 2u);
    EXPECT_EQ(s.board().booster, BOOSTER_TYPE::NONE);
}

TEST(BoardBooster, OvenExchangesTwoPiecesWithoutAMatchOrAMove) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kBoard}));
    Board& b = s.board();
    b.booster = BOOSTER_TYPE::OVEN_BREAKER;
    Touch(s, 1, 0);
    ASSERT_TRUE(b.GetNode(1, 0)->ovenActive);
    Touch(s, 1, 0);  // the same cell again undoes the choice
    // Undoing clears both the node's flag and the board's ovenTouchItem but keeps the booster
    // armed, so the next touch is a first choice again.
    EXPECT_FALSE(b.GetNode(1, 0)->ovenActive);
    EXPECT_FALSE(b.ovenTouchItem);
    EXPECT_EQ(b.booster, BOOSTER_TYPE::OVEN_BREAKER);
    Touch(s, 1, 0);
    Touch(s, 3, 4);  // far apart, no line made
    // The exchange puts orange at (1, 0) above the orange at (2, 0), with red below: two in a
    // line, so no match removes the pieces checked here.
    EXPECT_EQ(Token(s.ItemAt(1, 0)), "o");
    EXPECT_EQ(Token(s.ItemAt(3, 4)), "b");
    EXPECT_FALSE(b.GetNode(1, 0)->ovenActive);
    EXPECT_FALSE(b.GetNode(3, 4)->ovenActive);
    EXPECT_EQ(b.booster, BOOSTER_TYPE::NONE);
    EXPECT_EQ(b.moveLeft, 20);
}

TEST(BoardBooster, StartBoostersAreAppliedWhenTheBoardIsBuilt) {
    Scenario s;
    LevelFixture fixture{.items = "? ? ? ? ?\n? ? ? ? ?\n? ? ? ? ?\n? ? ? ? ?", .moves = 20};
    ASSERT_TRUE(s.Load(fixture));
    // The level popup sets these flags before the board starts; here they are applied to a built board.
    Configure::instance->beginFiveMoves = true;
    Configure::instance->beginRainbow = true;
    Configure::instance->beginBombBreaker = true;
    // A stock of 2 tells spending one apart from emptying the stock.
    GameData::instance->SaveBeginFiveMoves(2);
    GameData::instance->SaveBeginRainbow(2);
    GameData::instance->SaveBeginBombBreaker(2);
    s.board().BeginBooster();
    EXPECT_EQ(s.board().moveLeft, 20 + Configure::instance->plusMoves);
    EXPECT_EQ(GameData::instance->GetBeginFiveMoves(), 1);
    EXPECT_EQ(GameData::instance->GetBeginRainbow(), 1);
    EXPECT_EQ(GameData::instance->GetBeginBombBreaker(), 1);
    EXPECT_FALSE(Configure::instance->beginRainbow);
    EXPECT_FALSE(Configure::instance->beginBombBreaker);
    EXPECT_TRUE(Configure::instance->beginFiveMoves) << "cleared by the extra-moves popup later";
    int rainbows = 0, bombs = 0;
    for (Item* item : s.board().GetListItems()) {
        // The null test comes first so that an empty entry adds 0 instead of being dereferenced.
        rainbows += item && item->type == ITEM_TYPE::COOKIE_RAINBOW;
        bombs += item && Item::IsBombBreaker(item->type);
    }
    EXPECT_EQ(rainbows, 1);
    EXPECT_EQ(bombs, 1);
    // BeginBooster leaves this flag set, and Configure is reached through a static instance rather
    // than the Scenario, so the test resets it by hand.
    Configure::instance->beginFiveMoves = false;
}

TEST(BoardBooster, StartBoostersWithNoStockAreNotApplied) {
    Scenario s;
    LevelFixture fixture{.items = "? ? ? ? ?\n? ? ? ? ?\n? ? ? ? ?\n? ? ? ? ?", .moves = 20};
    ASSERT_TRUE(s.Load(fixture));
    Configure::instance->beginFiveMoves = true;
    Configure::instance->beginRainbow = true;
    Configure::instance->beginBombBreaker = true;
    // The flags are set but the stock is 0: the counts must stay at 0 rather than drop to -1.
    GameData::instance->SaveBeginFiveMoves(0);
    GameData::instance->SaveBeginRainbow(0);
    GameData::instance->SaveBeginBombBreaker(0);
    s.board().BeginBooster();
    EXPECT_EQ(s.board().moveLeft, 20);
    EXPECT_EQ(GameData::instance->GetBeginFiveMoves(), 0);
    EXPECT_EQ(GameData::instance->GetBeginRainbow(), 0);
    EXPECT_EQ(GameData::instance->GetBeginBombBreaker(), 0);
    EXPECT_FALSE(Configure::instance->beginFiveMoves) << "no extra moves to show or announce";
    for (Item* item : s.board().GetListItems()) {
        // ASSERT leaves the test on a null item, before the next lines read its type.
        ASSERT_TRUE(item);
        EXPECT_NE(item->type, ITEM_TYPE::COOKIE_RAINBOW);
        EXPECT_FALSE(Item::IsBombBreaker(item->type));
    }
}

}  // namespace
}  // namespace crumble::test
