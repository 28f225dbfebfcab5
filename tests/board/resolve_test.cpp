// The resolve routine's single end-of-turn decision, the level end with its popups, the back key and
// the touch rules of the frame update, and whole levels played through the pointer.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/booster.h"
#include "progress/game_data.h"
#include "progress/ui_booster_popup.h"
#include "scenes/play_scene.h"
#include "services/admob_manager.h"
#include "support/scenario.h"
#include "ui/popup.h"
#include "ui/ui_settings.h"
#include "ui/ui_target.h"

namespace crumble::test {
namespace {

// A blue line of three is one swap away: (2,2) dragged up.
const char* const kOneMoveToBlue =
    "# # # # #\n"
    "b b p g o\n"
    "o g b r p\n"
    "g r o b y";

// The state read at the moment the level ends. The three counts start at -1, so a test that
// expects 0 fails if the event never came, instead of passing on untouched zeros.
struct Counters {
    int destroying = -1, dropping = -1, flying = -1, calls = 0;
};

// Reads the board's running counts inside the level_end event itself. A look after the drag would
// come too late, because by then the counts could have settled even if the event had fired early.
// The sink keeps references to both arguments, so they must outlive the events it is to see.
void WatchLevelEnd(Scenario& s, Counters& at) {
    GameEvents::SetSink([&s, &at](std::string_view name, const nlohmann::ordered_json&, float) {
        if (name != "level_end") return;
        at.destroying = s.board().destroyingItems;
        at.dropping = s.board().droppingItems;
        at.flying = s.board().flyingItems;
        at.calls += 1;
    });
}

// The one move is spent and the target met in the same turn: three blue pieces against an amount
// of 3. Running out of moves must not count as a loss here, so the test asks for the win popup and
// for the absence of the lose popup.
TEST(BoardResolve, LastMoveThatCompletesTheTargetsWins) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 1, .target1 = "2,3,1", .score1 = 50}));
    // A known starting point: the opened level is 1 before the win, so the 2 expected below shows
    // that the win moved it on.
    GameData::instance->SaveOpendedLevel(1);
    const int coins = GameData::instance->GetPlayerCoin();
    Counters at;
    WatchLevelEnd(s, at);
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    EXPECT_EQ(at.calls, 1);
    EXPECT_EQ(at.destroying, 0);
    EXPECT_EQ(at.dropping, 0);
    EXPECT_EQ(at.flying, 0) << "the popup waits for the last flight";
    Board& b = s.board();
    EXPECT_EQ(b.moveLeft, 0);
    EXPECT_EQ(b.target1Left, 0);
    EXPECT_EQ(b.state, GAME_STATE::OPENING_POPUP);
    EXPECT_NE(World::Find("WinPopup(Clone)"), nullptr);
    EXPECT_EQ(World::Find("LosePopup(Clone)"), nullptr);
    EXPECT_EQ(World::Find("WinPopup(Clone)")->parent(), World::Find("Canvas"));
    // Three pieces at 20 points make 60, which passes the first star's 50, hence one star and the
    // one-star coin bonus.
    EXPECT_EQ(b.score, 60);
    EXPECT_EQ(b.star, 1);
    ASSERT_NE(GameData::instance->GetLevelStatistics(1), nullptr);
    EXPECT_EQ(GameData::instance->GetLevelStatistics(1)->star, 1);
    EXPECT_EQ(GameData::instance->GetOpendedLevel(), 2);
    EXPECT_EQ(GameData::instance->GetPlayerCoin(), coins + Configure::instance->bonus1Star);
    EXPECT_EQ(UITarget::instance->target1Amount->GetComponent<UIText>()->text, "0")
        << "three flights landed on slot 1";
}

// The same move as in the winning test, but the target asks for 10 blue pieces: three are
// collected, 7 stay open, and with no move left the level is lost.
TEST(BoardResolve, LastMoveWithoutTheTargetsLosesAndAsksForAnAdvert) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 1, .target1 = "2,10,1"}));
    // The manager is reached through a shared instance, so the test compares against the count
    // before the move and not against zero.
    const int requests = AdmobManager1::Instance()->showRequests;
    Counters at;
    WatchLevelEnd(s, at);
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    EXPECT_EQ(at.calls, 1);
    EXPECT_EQ(at.flying, 0);
    EXPECT_NE(World::Find("LosePopup(Clone)"), nullptr);
    EXPECT_EQ(World::Find("WinPopup(Clone)"), nullptr);
    EXPECT_EQ(s.board().target1Left, 7);
    // The advert request and the end of the resolve routine are looked for after this extra time,
    // not straight after the popup.
    s.Run(1.5f);
    EXPECT_EQ(AdmobManager1::Instance()->showRequests, requests + 1);
    EXPECT_EQ(s.board().matching, 0);
}

// One level setup with its expected end. A target beginning with 1 is a score amount, as in
// "1,60"; one beginning with 2 is an amount of a cookie colour, as "2,3,1" is three blue. The left
// values are what each slot still lacks: with 60 points, "1,100" leaves 40, while "1,10" leaves 0
// and not a negative number.
struct ScoreCase {
    const char* name;
    std::string target1, target2;
    bool wins;
    int left1, left2;
};

// A score target is met when the score reaches its amount; its slot counts what the score lacks.
TEST(BoardScoreTarget, MetWhenTheScoreReachesItsAmount) {
    // The one blue line scores 3 x 20 = 60.
    const ScoreCase cases[] = {
        {"exactly the amount", "1,60", "", true, 0, 0},
        {"one point short", "1,61", "", false, 1, 0},
        {"beside a cookie target, both met", "1,50", "2,3,1", true, 0, 0},
        {"beside a met cookie target, score short", "1,100", "2,3,1", false, 40, 0},
        {"score met, cookie target short", "2,5,1", "1,10", false, 2, 0},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scenario for each case, so score, moves and slots start afresh.
        Scenario s;
        ASSERT_TRUE(s.Load(
            LevelFixture{.items = kOneMoveToBlue, .moves = 1, .target1 = c.target1, .target2 = c.target2}));
        s.Drag(2, 2, SWAP_DIRECTION::TOP);
        s.Run(0.5f);
        const Board& b = s.board();
        EXPECT_EQ(b.score, 60);
        EXPECT_EQ(b.target1Left, c.left1);
        EXPECT_EQ(b.target2Left, c.left2);
        EXPECT_EQ(World::Find("WinPopup(Clone)") != nullptr, c.wins);
        // Checked along with the win popup, so that a case showing both popups or neither fails.
        EXPECT_EQ(World::Find("LosePopup(Clone)") != nullptr, !c.wins);
    }
}

// Two moves are given so that the turn does not end the level and the slot can be read while play
// goes on. The score of 60 against 100 leaves 40, reported once for the whole resolve and without
// a cell.
TEST(BoardScoreTarget, TheLogShowsTheSlotCountingDown) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 2, .target1 = "1,100"}));
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    s.Run(0.5f);
    const auto events = s.EventsNamed("target");
    ASSERT_EQ(events.size(), 1u) << "one count after the resolve, not one a piece";
    EXPECT_EQ(events[0].fields["slot"], 1);
    EXPECT_EQ(events[0].fields["left"], 40);
    EXPECT_TRUE(events[0].fields["cell"].is_null());
    EXPECT_EQ(s.board().target1Left, 40);
    EXPECT_EQ(World::Find("LosePopup(Clone)"), nullptr) << "a move is left";
}

// No swap is made here: the line of blues is there from the start and the test sets by hand what a
// last swap would leave behind, with no moves and input locked. Both routines reach the end of the
// turn with the target unmet, yet one level_end may be sent, and the lock must be open afterwards.
TEST(BoardResolve, TwoResolveRoutinesMakeOneDecision) {
    Scenario s;
    // A fixed line waits on the board; two routines start on it at once with no move left.
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # #\n"
                                             "b b b g o\n"
                                             "o g p r p\n"
                                             "g r o b y",
                                    .moves = 1,
                                    .target1 = "2,10,1"}));
    Board& b = s.board();
    b.moveLeft = 0;
    b.lockSwap = true;
    b.dropTime = 1;
    b.FindMatches();
    // Short enough that the first routine is still at work when the second starts, which the count
    // of 2 below confirms.
    s.Run(0.05f);
    b.FindMatches();
    EXPECT_EQ(b.matching, 2);
    s.RunUntilQuiet();
    // Time for a second decision to show itself, should one come late.
    s.Run(1.5f);
    EXPECT_EQ(s.EventsNamed("level_end").size(), 1u);
    EXPECT_EQ(b.matching, 0);
    EXPECT_FALSE(b.lockSwap);
}

// The dragged blue completes row 2 and meets the target with 3 of the 4 moves unspent. The board
// must use those up by itself before the popup, so no moves and no special pieces may remain.
TEST(BoardResolve, TargetsMetWithMovesLeftPlayTheRestAutomatically) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "? ? ? ? ?\n"
                                             "? ? ? ? ?\n"
                                             "b b p g o\n"
                                             "o g b r p\n"
                                             "g r o b y",
                                    .moves = 4,
                                    .target1 = "2,3,1"}));
    s.Drag(3, 2, SWAP_DIRECTION::TOP);
    Board& b = s.board();
    EXPECT_EQ(b.moveLeft, 0);
    EXPECT_EQ(b.state, GAME_STATE::OPENING_POPUP);
    EXPECT_NE(World::Find("WinPopup(Clone)"), nullptr);
    EXPECT_EQ(World::Find("LosePopup(Clone)"), nullptr);
    // The board has already gone on to the popup state by now, so the automatic play can be seen
    // in the recorded state events but not in the board's current state.
    bool autoPlayed = false;
    for (const RecordedEvent& e : s.EventsNamed("state"))
        autoPlayed |= e.fields["state"] == "PRE_WIN_AUTO_PLAYING";
    EXPECT_TRUE(autoPlayed);
    EXPECT_TRUE(b.GetAllSpecialItems().empty()) << "every special was detonated";
    const auto ends = s.EventsNamed("level_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].fields["result"], "win");
    // The reported score equals the final one, so the points of the automatic play are in before
    // the event is sent.
    EXPECT_EQ(ends[0].fields["score"], b.score);
}

// A board won with more moves left than the finish turns into specials: at most 100 become specials,
// so the finish of any board ends within a bounded time, and the level still ends as a win.
TEST(BoardResolve, TheAutomaticFinishIsBounded) {
    // The drag spends one of 150 moves, leaving 149. With 100 turned into specials, 49 remain on
    // the counter, unlike on a small surplus, where it runs down to 0.
    Scenario s(ScenarioOptions{.fastForward = true});
    ASSERT_TRUE(s.Load(LevelFixture{.items = "? ? ? ? ? ? ? ? ? ? ? ?\n? ? ? ? ? ? ? ? ? ? ? ?\n? ? ? ? ? ? ? ? ? ? ? ?\n? ? ? ? ? ? ? ? ? ? ? ?\n? ? ? ? ? ? ? ? ? ? ? ?\n? ? ? ? ? ? ? ? ? ? ? ?\n? ? ? ? ? ? ? ? ? ? ? ?\n? ? ? ? ? ? ? ? ? ? ? ?\n? ? ? ? ? ? ? ? ? ? ? ?\nb b p g o r y g p o r y\no g b r p y g o r y b g\ng r o b y p o g y r p o",
                                    .moves = 150,
                                    .target1 = "2,3,1"}));
    s.Drag(10, 2, SWAP_DIRECTION::TOP);
    Board& b = s.board();
    ASSERT_EQ(s.EventsNamed("level_end").size(), 1u);
    EXPECT_EQ(s.EventsNamed("level_end")[0].fields["result"], "win");
    EXPECT_EQ(b.moveLeft, 149 - 100) << "100 of the moves left became specials";
}

// The game as it is built, nothing added by the test: the back key closes the purchase popup the bar
// opened, through that popup's own close handler, and gives the board back; with nothing open it opens
// the settings, and a third press closes them and gives the board back again.
TEST(BoardLoop, BackKeyClosesAnOpenPopupFirst) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue}));
    Board& b = s.board();
    ASSERT_NE(Booster::instance, nullptr);
    ASSERT_TRUE(Booster::instance->ShowPopup(BOOSTER_TYPE::ROW_BREAKER));
    s.Run(0.1f);
    ASSERT_NE(World::Find("RowBoosterPopup(Clone)"), nullptr);
    EXPECT_EQ(b.state, GAME_STATE::OPENING_POPUP);
    s.backend().BackKey();
    // The popup is checked after this time, as it need not be gone in the frame of the key press.
    s.Run(0.7f);
    EXPECT_EQ(World::Find("RowBoosterPopup(Clone)"), nullptr);
    EXPECT_EQ(b.state, GAME_STATE::WAITING_USER_SWAP);
    EXPECT_EQ(World::Find("SettingsPopup(Clone)"), nullptr) << "one key, one popup";
    s.backend().BackKey();
    s.Run(0.7f);
    EXPECT_NE(World::Find("SettingsPopup(Clone)"), nullptr);
    EXPECT_EQ(b.state, GAME_STATE::OPENING_POPUP);
    s.backend().BackKey();
    s.Run(0.7f);
    EXPECT_EQ(World::Find("SettingsPopup(Clone)"), nullptr);
    EXPECT_EQ(b.state, GAME_STATE::WAITING_USER_SWAP);
    EXPECT_TRUE(b.IsIdle());
}

// The swallow flag is raised after loading and before any input, so both the drag and the back key
// meet it. The move count must stay at the fixture's default of 20.
TEST(BoardLoop, TouchesIgnoredWhileTheTutorialHoldsThem) {
    Scenario s(ScenarioOptions{.tutorial = true});
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue}));
    Configure::instance->touchIsSwallowed = true;
    // Drops the events of loading, so the list checked below holds what the drag caused.
    s.ClearEvents();
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    EXPECT_TRUE(s.EventsNamed("swap").empty());
    EXPECT_EQ(s.board().moveLeft, 20);
    // The back key is skipped in those frames too.
    s.backend().BackKey();
    s.Run(0.1f);
    EXPECT_EQ(World::Find("SettingsPopup(Clone)"), nullptr);
    // Lowered again before the test ends, as the flag sits on the shared configuration.
    Configure::instance->touchIsSwallowed = false;
}

// The full drag would make a blue line, but with a booster armed the press already takes the
// piece. That leaves one destroy event, at the pressed cell, and no swap. The booster is used up
// by it and input is open again.
TEST(BoardLoop, ArmedBoosterActsOnThePressedItem) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue}));
    Board& b = s.board();
    b.booster = BOOSTER_TYPE::SINGLE_BREAKER;
    s.ClearEvents();
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    EXPECT_TRUE(s.EventsNamed("swap").empty());
    const auto destroyed = s.EventsNamed("destroy");
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].fields["cell"], nlohmann::ordered_json::array({2, 2}));
    EXPECT_EQ(b.booster, BOOSTER_TYPE::NONE);
    EXPECT_EQ(b.moveLeft, 20) << "boosters spend no move";
    EXPECT_FALSE(b.lockSwap);
}

// A move that makes a line, found by trying each neighbour swap on the items' colours.
bool FindMove(Scenario& s, int& i, int& j, SWAP_DIRECTION& direction) {
    Board& b = s.board();
    for (int r = 0; r < b.Rows(); ++r) {
        for (int c = 0; c < b.Columns(); ++c) {
            // Right and down are enough: the pair to the left of a cell or above it was already
            // tried from that other cell.
            for (auto [dr, dc, dir] :
                 {std::tuple{0, 1, SWAP_DIRECTION::RIGHT}, std::tuple{1, 0, SWAP_DIRECTION::BOTTOM}}) {
                Item* a = s.ItemAt(r, c);
                Item* o = s.ItemAt(r + dr, c + dc);
                if (!a || !o || !a->Movable() || !o->Movable()) continue;
                // A trial on the data alone: colour and type change hands while both items keep
                // their cells, so no swap is played or recorded.
                std::swap(a->color, o->color);
                std::swap(a->type, o->type);
                // Either piece may complete a line in its new place, so both cells are searched,
                // and before the values are traded back.
                const bool line = b.GetNode(r, c)->FindMatches(FIND_DIRECTION::NONE, 3).size() >= 3 ||
                                  b.GetNode(r + dr, c + dc)->FindMatches(FIND_DIRECTION::NONE, 3).size() >= 3;
                // Undone whether or not a line was found. The caller makes the move by a real
                // drag, which must start from the untouched board.
                std::swap(a->color, o->color);
                std::swap(a->type, o->type);
                if (line) {
                    i = r, j = c, direction = dir;
                    return true;
                }
            }
        }
    }
    return false;
}

// Plays the first move found, again and again, until the level ends, and returns the recorded
// events for comparison. The seed is fixed, so two runs differ in their clock mode alone. An empty
// result means the level did not load.
std::vector<std::string> PlayWholeLevel(bool fastForward) {
    Scenario s(ScenarioOptions{.seed = 2024, .fastForward = fastForward});
    LevelFixture fixture{.items =
                             "? ? ? ? ? ?\n"
                             "? ? ? ? ? ?\n"
                             "? ? # # ? ?\n"
                             "? ? ? ? ? ?\n"
                             "? ? ? ? ? ?\n"
                             "? ? ? ? ? ?",
                         .moves = 6,
                         .cookies = "1,1,1,1,0,0",
                         .cookiesWeight = "1,1,1,1,0,0",
                         .target1 = "2,12,1",
                         .target2 = "2,12,2"};
    if (!s.Load(fixture)) return {};
    int played = 0;
    // The level has 6 moves, so the bound of 10 matters when moves are not being spent; it keeps
    // such a failure from looping forever.
    while (s.board().state == GAME_STATE::WAITING_USER_SWAP && played < 10) {
        int i = 0, j = 0;
        SWAP_DIRECTION direction = SWAP_DIRECTION::NONE;
        if (!FindMove(s, i, j, direction)) {
            ADD_FAILURE() << "no move on the board:\n" << s.Picture();
            break;
        }
        s.Drag(i, j, direction);
        ++played;
        s.ExpectInvariantsHold();
    }
    const auto ends = s.EventsNamed("level_end");
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_EQ(s.board().state, GAME_STATE::OPENING_POPUP);
    EXPECT_TRUE(World::Find("WinPopup(Clone)") || World::Find("LosePopup(Clone)"));
    // Every drag must have been taken as exactly one swap.
    EXPECT_EQ(s.EventsNamed("swap").size(), static_cast<size_t>(played));
    return s.EventLines();
}

TEST(BoardLevel, WholeLevelPlaysToItsPopupTheSameInBothClockModes) {
    const std::vector<std::string> fixed = PlayWholeLevel(false);
    const std::vector<std::string> fast = PlayWholeLevel(true);
    // Two runs that failed to load would compare equal, so an empty list is ruled out first.
    ASSERT_FALSE(fixed.empty());
    EXPECT_EQ(fixed, fast);
}

}  // namespace
}  // namespace crumble::test
