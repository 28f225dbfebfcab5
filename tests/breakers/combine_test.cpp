// Special-with-special swaps: which pairs combine, what each combination destroys at once, and the timed
// routines of the rainbow combinations (colour clear, breaker detonation, whole-board clear).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "breaker_scenarios.h"

namespace crumble::test {
namespace {

// 5 x 5 playable cells under a row without cells, no three equal in a line.
const char* const kArea =
    "# # # # #\n"
    "b g o p r\n"
    "o p r y g\n"
    "r y b g o\n"
    "g o p r y\n"
    "p r y b g";
constexpr int kFirst = 1, kRows = 6, kCols = 5;

struct Put {
    int i, j;
    std::string token;
};

std::string WithTokens(const char* board, const std::vector<Put>& puts) {
    std::istringstream lines(board);
    std::string out, line;
    for (int row = 0; std::getline(lines, line); ++row) {
        std::istringstream cells(line);
        std::string cell, text;
        for (int col = 0; cells >> cell; ++col) {
            for (const Put& p : puts) {
                if (p.i == row && p.j == col) cell = p.token;
            }
            text += (col ? " " : "") + cell;
        }
        out += (row ? "\n" : "") + text;
    }
    return out;
}

// The game time at which the swap finished (its "swap" event).
float SwapTime(const Scenario& s) {
    const auto swaps = s.EventsNamed("swap");
    return swaps.empty() ? -1.0f : swaps.back().time;
}

struct PairCase {
    const char* name;
    int i, j;  // the dragged item
    SWAP_DIRECTION direction;
    const char* mover;
    const char* other;
    const char* kind;              // the combination reported, "" for an ordinary swap
    CellSet firstWave;             // cells whose destruction starts together with the first one
    const char* otherDestroyedAs;  // the partner's type when it is destroyed, null when not checked
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

std::pair<int, int> Target(int i, int j, SWAP_DIRECTION d) {
    switch (d) {
        case SWAP_DIRECTION::TOP:
            return {i - 1, j};
        case SWAP_DIRECTION::BOTTOM:
            return {i + 1, j};
        case SWAP_DIRECTION::LEFT:
            return {i, j - 1};
        case SWAP_DIRECTION::RIGHT:
            return {i, j + 1};
        case SWAP_DIRECTION::NONE:
            break;
    }
    return {i, j};
}

class Combinations : public ::testing::TestWithParam<PairCase> {};

TEST_P(Combinations, PairDecidesTheCombination) {
    const PairCase& c = GetParam();
    const auto [ti, tj] = Target(c.i, c.j, c.direction);
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = WithTokens(kArea, {{c.i, c.j, c.mover}, {ti, tj, c.other}}),
                                    .target1 = "2,500,1"}));
    s.ClearEvents();
    s.Drag(c.i, c.j, c.direction);
    const auto combos = s.EventsNamed("combo");
    if (std::string(c.kind).empty()) {
        EXPECT_TRUE(combos.empty()) << combos.front().fields.dump();
        EXPECT_EQ(s.EventsNamed("swap").back().fields["result"], "undone");
        EXPECT_EQ(s.board().moveLeft, 20);
        return;
    }
    ASSERT_EQ(combos.size(), 1u) << "exactly one of the seven operations acts";
    EXPECT_EQ(combos[0].fields["kind"], c.kind);
    // The moved item's cell first; both are the cells after the exchange.
    EXPECT_EQ(combos[0].fields["cells"].dump(), nlohmann::ordered_json::array({{ti, tj}, {c.i, c.j}}).dump());
    EXPECT_EQ(s.board().moveLeft, 19) << "a combination costs a move";
    const float first = FirstTime(s, "destroy");
    ASSERT_GE(first, SwapTime(s));
    EXPECT_EQ(DestroyedBetween(s, first, 0.05f), c.firstWave);
    if (c.otherDestroyedAs) {
        bool found = false;
        for (const RecordedEvent& e : s.EventsNamed("destroy")) {
            if (e.fields["cell"][0] == c.i && e.fields["cell"][1] == c.j) {
                EXPECT_EQ(TypeToken(EventType(e.fields)), c.otherDestroyedAs);
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << "the partner was destroyed";
    }
    EXPECT_EQ(s.board().state, GAME_STATE::WAITING_USER_SWAP);
    EXPECT_TRUE(s.board().sameColorList.empty());
    EXPECT_TRUE(s.board().changingList.empty());
}

const auto R = SWAP_DIRECTION::RIGHT;
const auto L = SWAP_DIRECTION::LEFT;

INSTANTIATE_TEST_SUITE_P(
    Specials, Combinations,
    ::testing::Values(
        // The rainbow goes at once; the routines it starts destroy the rest later.
        PairCase{"RainbowWithCookie", 3, 1, R, "@", "b", "RainbowDestroy", {{3, 2}}, nullptr},
        PairCase{"CookieWithRainbow", 3, 1, R, "b", "@", "RainbowDestroy", {{3, 1}}, nullptr},
        PairCase{"RainbowWithRowBreaker", 3, 1, R, "@", "r-", "RainbowDestroy", {{3, 2}}, nullptr},
        PairCase{"RainbowWithColumnBreaker", 3, 1, R, "@", "r|", "RainbowDestroy", {{3, 2}}, nullptr},
        PairCase{"RainbowWithBomb", 3, 1, R, "@", "r*", "RainbowDestroy", {{3, 2}}, nullptr},
        PairCase{"RainbowWithXBreaker", 3, 1, R, "@", "rx", "RainbowDestroy", {{3, 2}}, nullptr},
        PairCase{"BombWithRainbow", 3, 1, R, "g*", "@", "RainbowDestroy", {{3, 1}}, nullptr},
        PairCase{"TwoRainbows", 3, 1, R, "@", "@", "RainbowDestroy",
                 Union({ColumnCells(0, kFirst, kRows), {{3, 1}, {3, 2}}}), nullptr},
        // Two row or column breakers: the moved one clears its row and column, the other stays quiet.
        PairCase{"RowWithRow", 3, 1, R, "y-", "o-", "TwoColRowBreakerDestroy",
                 Union({ColumnCells(2, kFirst, kRows), RowCells(3, kCols)}), "o-"},
        PairCase{"ColumnWithRow", 3, 1, R, "y|", "o-", "TwoColRowBreakerDestroy",
                 Union({ColumnCells(2, kFirst, kRows), RowCells(3, kCols)}), "o-"},
        PairCase{"ColumnWithColumnMovedLeft", 3, 2, L, "y|", "o|", "TwoColRowBreakerDestroy",
                 Union({ColumnCells(1, kFirst, kRows), RowCells(3, kCols)}), "o|"},
        PairCase{"BombWithBomb", 3, 1, R, "y*", "o*", "TwoBombBreakerDestroy",
                 Union({Block(3, 2, kFirst, kRows, kCols), Block(3, 1, kFirst, kRows, kCols)}), "o*"},
        PairCase{"XWithX", 3, 1, R, "yx", "ox", "TwoXBreakerDestory",
                 Union({Diagonals(3, 2, kFirst, kRows, kCols), Diagonals(3, 1, kFirst, kRows, kCols)}), "ox"},
        // The row or column breaker grows, then sweeps three lines; the bomb is a plain cookie by then.
        PairCase{"ColumnWithBomb", 3, 1, R, "y|", "o*", "ColRowBreakerAndBombBreakerDestroy",
                 Union({ColumnCells(1, kFirst, kRows), ColumnCells(2, kFirst, kRows),
                        ColumnCells(3, kFirst, kRows)}),
                 "o"},
        PairCase{"RowWithBomb", 3, 1, R, "y-", "o*", "ColRowBreakerAndBombBreakerDestroy",
                 Union({RowCells(2, kCols), RowCells(3, kCols), RowCells(4, kCols)}), "o"},
        // Moved bomb: the partner breaker grows in its own cell.
        PairCase{"BombWithRow", 1, 1, SWAP_DIRECTION::BOTTOM, "y*", "o-",
                 "ColRowBreakerAndBombBreakerDestroy", Union({RowCells(1, kCols), RowCells(2, kCols)}), "o-"},
        // The moved item's cell is the centre of row, column and diagonals, whichever of the two moved.
        PairCase{
            "RowWithX", 3, 1, R, "y-", "ox", "ColRowBreakerAndXBreakerDestroy",
            Union({ColumnCells(2, kFirst, kRows), RowCells(3, kCols), Diagonals(3, 2, kFirst, kRows, kCols)}),
            "o"},
        PairCase{
            "XWithColumnMovedLeft", 3, 2, L, "yx", "o|", "ColRowBreakerAndXBreakerDestroy",
            Union({ColumnCells(1, kFirst, kRows), RowCells(3, kCols), Diagonals(3, 1, kFirst, kRows, kCols)}),
            "o"},
        PairCase{"BombWithX", 3, 1, R, "y*", "ox", "BombBreakerAndXBreakerDestroy",
                 Union({Block(3, 2, kFirst, kRows, kCols), Diagonals(3, 2, kFirst, kRows, kCols)}), "o"},
        PairCase{"XWithBomb", 3, 1, R, "yx", "o*", "BombBreakerAndXBreakerDestroy",
                 Union({Block(3, 2, kFirst, kRows, kCols), Diagonals(3, 2, kFirst, kRows, kCols)}), "o"},
        // Not combinations: ordinary swap rules, so without a line they trade back.
        PairCase{"RainbowWithMarshmallow", 3, 1, R, "@", "m", "", {}, nullptr},
        PairCase{"RainbowWithGingerbread", 3, 1, R, "@", "Gb", "", {}, nullptr},
        PairCase{"RainbowWithCollectible", 3, 1, R, "@", "$2", "", {}, nullptr},
        PairCase{"BreakerWithCookie", 3, 1, R, "y|", "b", "", {}, nullptr}),
    [](const ::testing::TestParamInfo<PairCase>& param) { return std::string(param.param.name); });

// The routines wait on game time and on the busy counters only, so a refilling board plays the same
// rainbow-and-breaker swap frame by frame and fast-forwarded.
TEST(Combinations, SameGameInBothClockModes) {
    std::vector<std::vector<std::string>> runs;
    for (bool fastForward : {false, true}) {
        Scenario s(ScenarioOptions{.fastForward = fastForward});
        ASSERT_TRUE(s.Load(LevelFixture{.items = "g o b y p\n"
                                                 "r b o g r\n"
                                                 "o y r b g\n"
                                                 "b g y o p\n"
                                                 "y r o g b\n"
                                                 "o b @ r- y",
                                        .target1 = "2,500,1"}));
        s.ClearEvents();
        s.Drag(5, 2, SWAP_DIRECTION::RIGHT);
        EXPECT_EQ(s.EventsNamed("combo").size(), 1u);
        int refills = 0;
        for (const RecordedEvent& e : s.EventsNamed("create")) refills += e.fields["cause"] == "refill";
        EXPECT_GT(refills, 0);
        runs.push_back(s.EventLines());
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// ---- The colour clear ----

// Blue items go one every 0.1 s after a 0.1 s start; one already caught by a blast is skipped without a
// wait, a collectible that refuses destruction still takes its turn.
TEST(ColourClear, OneItemEveryTenthOfASecond) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # #\n"
                                             "b g o b| r\n"
                                             "o p $1 y g\n"
                                             "r y p b o\n"
                                             "g b y r y\n"
                                             "@ b r g o",
                                    .target1 = "2,500,1"}));
    s.ClearEvents();
    s.Drag(5, 0, SWAP_DIRECTION::RIGHT);
    const float t0 = SwapTime(s);
    ASSERT_GT(t0, 0.0f);
    EXPECT_NEAR(DestroyTime(s, 5, 1), t0, 0.02f) << "the rainbow goes at once";
    // The list in cell order: (1,0) (1,3) (2,2)$ (3,3) (4,1) (5,0), the last being the swapped cookie.
    EXPECT_NEAR(DestroyTime(s, 1, 0), t0 + 0.1f, 0.02f);
    EXPECT_NEAR(DestroyTime(s, 1, 3), t0 + 0.2f, 0.02f);
    // (3,3) is in the column breaker's blast: its turn costs no wait.
    EXPECT_NEAR(DestroyTime(s, 3, 3), t0 + 0.2f, 0.05f);
    EXPECT_NEAR(DestroyTime(s, 4, 1), t0 + 0.4f, 0.02f);
    EXPECT_NEAR(DestroyTime(s, 5, 0), t0 + 0.5f, 0.02f);
    EXPECT_EQ(CountToken(s.Picture(), "$1"), 1) << "the collectible stays";
    for (Item* item : s.board().GetListItems()) {
        if (item && !item->IsCollectible()) {
            EXPECT_NE(item->color, 1) << "every blue item is gone";
        }
    }
    EXPECT_TRUE(s.board().sameColorList.empty());
}

// The clear holds the board in DESTROYING_ITEMS and puts the previous state back when it ends.
TEST(ColourClear, HoldsTheBoardWhileItRuns) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # #\n"
                                             "b g o b\n"
                                             "o p r y\n"
                                             "@ b g o",
                                    .target1 = "2,500,1"}));
    s.ClearEvents();
    s.Drag(3, 0, SWAP_DIRECTION::RIGHT);
    const auto states = s.EventsNamed("state");
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0].fields["state"], "DESTROYING_ITEMS");
    EXPECT_NEAR(states[0].time, SwapTime(s), 0.02f);
    EXPECT_EQ(states[1].fields["state"], "WAITING_USER_SWAP");
    // Three blue items: 0.1 s start, then three turns of 0.1 s.
    EXPECT_NEAR(states[1].time - states[0].time, 0.4f, 0.03f);
}

// Two clears started one after the other walk the one shared list: both colours go and the list is
// empty afterwards. The first run ends first and puts the play state back; the second, which found the
// board already held, must not hold it again, or the end of the turn would skip its decision and the
// last move would never reach its popup.
TEST(ColourClear, TwoRunsShareTheListAndTheTurnStillEnds) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # #\n"
                                             "b g o b r\n"
                                             "o p g y g\n"
                                             "r y b p o\n"
                                             "g b y r y",
                                    .target1 = "2,500,1"}));
    Board& b = s.board();
    // As after the last move of the level.
    b.moveLeft = 0;
    b.lockSwap = true;
    b.dropTime = 1;
    s.ItemAt(1, 2)->DestroyItemsSameColor(1);
    s.Run(0.05f);
    s.ItemAt(1, 2)->DestroyItemsSameColor(2);
    EXPECT_EQ(b.state, GAME_STATE::DESTROYING_ITEMS);
    ASSERT_TRUE(s.backend().RunUntil([&] { return b.IsQuiet() && b.matching == 0; }, 10.0f));
    for (Item* item : b.GetListItems()) {
        if (item) {
            EXPECT_TRUE(item->color != 1 && item->color != 2) << s.Picture();
        }
    }
    EXPECT_TRUE(b.sameColorList.empty());
    EXPECT_EQ(b.state, GAME_STATE::OPENING_POPUP);
    ASSERT_EQ(s.EventsNamed("level_end").size(), 1u);
    EXPECT_EQ(s.EventsNamed("level_end")[0].fields["result"], "lose");
}

// ---- The breaker detonation ----

struct Tapped {
    std::string name;
    nlohmann::ordered_json fields;
    float time;
    int destroying;
    int dropping;
};

// Records events with the board's busy counters at the moment of each event.
class CounterTap {
  public:
    explicit CounterTap(Board& board) {
        GameEvents::SetSink(
            [this, &board](std::string_view name, const nlohmann::ordered_json& fields, float t) {
                events.push_back(
                    Tapped{std::string(name), fields, t, board.destroyingItems, board.droppingItems});
            });
    }
    std::vector<Tapped> events;
};

// A rainbow swapped with a red row breaker turns every red plain cookie into a red row or column breaker
// at once; 0.5 s later they go off one at a time, each only when the board has settled from the last.
TEST(BreakerDetonation, ConvertsThenDetonatesOneAtATime) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # # #\n"
                                             "r g o b y p\n"
                                             "o p b y g b\n"
                                             "g y p r o y\n"
                                             "b o y g p g\n"
                                             "p b g o r o\n"
                                             "o g @ r- b y",
                                    .target1 = "2,500,1"}));
    Board& b = s.board();
    const std::vector<std::pair<int, int>> reds = {{1, 0}, {3, 3}, {5, 4}};
    std::vector<Ref<Item>> converted;
    for (auto [i, j] : reds) converted.emplace_back(s.ItemAt(i, j));
    Ref<Item> swapped(s.ItemAt(6, 3));
    CounterTap tap(b);
    s.DragBy(6, 2, 0.6f, 0.0f);
    // DragBy ran to the end; read what happened at the swap from the tap.
    float t0 = -1;
    for (const Tapped& e : tap.events) {
        if (e.name == "swap") t0 = e.time;
    }
    ASSERT_GT(t0, 0.0f);
    // The three converted cookies go off one by one, each alone on a board with nothing shrinking or
    // falling, the first 0.5 s after the swap.
    std::vector<float> detonations;
    for (const Tapped& e : tap.events) {
        if (e.name != "destroy") continue;
        const ITEM_TYPE t = EventType(e.fields);
        if (!(Item::IsColumnBreaker(t) || Item::IsRowBreaker(t)) || ItemKind::ColorOf(t) != 5) continue;
        if (e.fields["cell"] == nlohmann::ordered_json::array({6, 2})) continue;  // the swapped breaker
        EXPECT_EQ(e.destroying, 1) << e.fields.dump();
        EXPECT_EQ(e.dropping, 0) << e.fields.dump();
        detonations.push_back(e.time);
    }
    ASSERT_EQ(detonations.size(), 3u);
    EXPECT_NEAR(detonations[0], t0 + 0.5f, 0.03f);
    // Between two of them: the shrink (0.2 s) and the falls, polled every 0.1 s.
    EXPECT_GT(detonations[1] - detonations[0], 0.3f);
    EXPECT_GT(detonations[2] - detonations[1], 0.3f);
    bool earlyRed = false;
    for (const Tapped& e : tap.events) {
        if (e.name == "destroy" && e.time < t0 + 0.45f && EventType(e.fields) != ITEM_TYPE::COOKIE_RAINBOW)
            earlyRed = true;
    }
    EXPECT_FALSE(earlyRed) << "only the rainbow goes at once";
    EXPECT_TRUE(b.changingList.empty());
    EXPECT_EQ(b.state, GAME_STATE::WAITING_USER_SWAP);
}

// Right after the swap: the cookies are breakers of their colour, the swapped breaker is untouched and
// the board is held in DESTROYING_ITEMS.
TEST(BreakerDetonation, ConversionHappensAtTheSwap) {
    struct Case {
        const char* breaker;
        bool (*isKind)(ITEM_TYPE);
    };
    const Case cases[] = {
        {"r-", nullptr}, {"r|", nullptr}, {"r*", &Item::IsBombBreaker}, {"rx", &Item::IsXBreaker}};
    for (const Case& c : cases) {
        Scenario s;
        ASSERT_TRUE(s.Load(LevelFixture{.items = std::string("# # # # #\n"
                                                             "r g o b y\n"
                                                             "o p b r g\n"
                                                             "g y p o r\n"
                                                             "b o @ ") +
                                                 c.breaker + " g",
                                        .target1 = "2,500,1"}));
        const std::vector<Ref<Item>> reds = {s.ItemAt(1, 0), s.ItemAt(2, 3), s.ItemAt(3, 4)};
        Item* swapped = s.ItemAt(4, 3);
        const ITEM_TYPE swappedType = swapped->type;
        Board& b = s.board();
        // Press, drag and release by hand so the board can be read before anything goes off.
        const Vec3 start = b.NodeLocalPosition(4, 2);
        s.backend().Press(s.backend().ScreenPointOf(start));
        s.Run(1.0f / 60);
        s.backend().MoveTo(s.backend().ScreenPointOf(start + Vec3{0.6f, 0, 0}));
        s.Run(1.0f / 60);
        s.backend().Release();
        s.Run(0.3f);  // the swap is over, the 0.5 s start wait is not
        ASSERT_EQ(b.state, GAME_STATE::DESTROYING_ITEMS) << c.breaker;
        for (const Ref<Item>& red : reds) {
            ASSERT_TRUE(red) << c.breaker;
            EXPECT_EQ(red->color, 5);
            if (c.isKind) {
                EXPECT_TRUE(c.isKind(red->type)) << c.breaker << " " << ToString(red->type);
            } else {
                EXPECT_TRUE(Item::IsColumnBreaker(red->type) || Item::IsRowBreaker(red->type))
                    << c.breaker << " " << ToString(red->type);
            }
            EXPECT_FALSE(red->destroying);
        }
        EXPECT_EQ(b.changingList.size(), 3u);
        EXPECT_EQ(swapped->type, swappedType);
        EXPECT_FALSE(swapped->destroying) << "the swapped breaker stays";
        s.RunUntilQuiet();
        EXPECT_TRUE(b.changingList.empty());
    }
}

// The second converted X breaker stands over a cell the first one clears, so it falls one row before its
// turn comes and sweeps its diagonals from the lower cell.
TEST(BreakerDetonation, EachBreakerGoesOffWhereTheFallsLeftIt) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # #\n"
                                             "g o b y p\n"
                                             "r b o g r\n"
                                             "o y p b g\n"
                                             "b g y o p\n"
                                             "y p o g b\n"
                                             "o b @ rx y",
                                    .target1 = "2,500,1"}));
    s.ClearEvents();
    s.Drag(6, 2, SWAP_DIRECTION::RIGHT);
    const float t0 = SwapTime(s);
    // The red cookie of (2,0) goes first, from its own cell.
    const float first = DestroyTime(s, 2, 0, t0 + 0.4f);
    EXPECT_NEAR(first, t0 + 0.5f, 0.05f);
    // Its diagonal clears (6,4) below the other red cookie, which falls from (2,4) to (3,4) first.
    const float second = DestroyTime(s, 3, 4, first + 0.05f);
    ASSERT_GT(second, first);
    bool secondFromItsOldCell = false;
    for (const RecordedEvent& e : s.EventsNamed("destroy")) {
        if (e.time > first + 0.05f && e.time < second + 0.05f && e.fields["cell"][0] == 2 &&
            e.fields["cell"][1] == 4 && EventType(e.fields) == ITEM_TYPE::COOKIE_5_X_BREAKER) {
            secondFromItsOldCell = true;
        }
    }
    EXPECT_FALSE(secondFromItsOldCell);
    // The diagonals of (3,4); (1,2) and (2,3) were emptied by the falls and hold nothing to destroy.
    EXPECT_EQ(DestroyedBetween(s, second, 0.05f), (CellSet{{3, 4}, {4, 3}, {5, 2}, {6, 1}}));
}

// No plain cookie of the breaker's colour: the routine still waits 0.5 s, restores the state and starts
// match resolution, which lets the column above the rainbow's cell fall.
TEST(BreakerDetonation, EmptyListStillWaitsAndResolves) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # #\n"
                                             "b g o p\n"
                                             "o p y b\n"
                                             "g @ r- o",
                                    .target1 = "2,500,1"}));
    s.ClearEvents();
    s.Drag(3, 1, SWAP_DIRECTION::RIGHT);
    const auto states = s.EventsNamed("state");
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0].fields["state"], "DESTROYING_ITEMS");
    EXPECT_EQ(states[1].fields["state"], "WAITING_USER_SWAP");
    EXPECT_NEAR(states[1].time - states[0].time, 0.5f, 0.03f);
    // The rainbow went from (3,2); the column above it fell into the hole.
    EXPECT_EQ(s.Picture(), Pic("# # # #\n"
                               "b g . p\n"
                               "o p o b\n"
                               "g r- y o"));
}

// ---- The whole-board clear ----

TEST(WholeBoardClear, ColumnByColumnFromTheLeftAndCollectiblesStay) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # #\n"
                                             "b g o p r\n"
                                             "o $3 r y g\n"
                                             "r y b g o\n"
                                             "g o @ @ y",
                                    .target1 = "2,500,1"}));
    s.ClearEvents();
    s.Drag(4, 2, SWAP_DIRECTION::RIGHT);
    const float t0 = SwapTime(s);
    EXPECT_NEAR(DestroyTime(s, 4, 2), t0, 0.02f);
    EXPECT_NEAR(DestroyTime(s, 4, 3), t0, 0.02f);
    for (int j = 0; j < 5; ++j) {
        for (int i = 1; i <= 4; ++i) {
            if ((i == 2 && j == 1) || (i == 4 && (j == 2 || j == 3))) continue;
            EXPECT_NEAR(DestroyTime(s, i, j), t0 + 0.2f * static_cast<float>(j), 0.02f) << i << "," << j;
        }
    }
    EXPECT_LT(DestroyTime(s, 2, 1), 0.0f) << "the collectible is not destroyed";
    EXPECT_EQ(s.Picture(), Pic("# # # # #\n"
                               ". . . . .\n"
                               ". . . . .\n"
                               ". . . . .\n"
                               ". $3 . . ."));
}

// A breaker cleared in the first column blasts the two rainbows of the swap, which starts colour clears
// inside the whole-board clear; they find nothing left to do and start match resolution at once. The
// column without cells leaves a pause in which nothing is being destroyed. On the last move the turn
// must still end only once the whole board is cleared, so the board is held while the clear runs, as
// the list routines hold it.
TEST(WholeBoardClear, TheLastMoveEndsOnlyAfterTheWholeBoard) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # #\n"
                                             "b o # p r\n"
                                             "g p # y o\n"
                                             "b r # o p\n"
                                             "g- y # @ @",
                                    .moves = 1,
                                    .cookies = "1,1,0,0,0,0",
                                    .cookiesWeight = "1,1,0,0,0,0",
                                    .target1 = "1,99999"}));
    s.ClearEvents();
    s.Drag(4, 3, SWAP_DIRECTION::RIGHT);
    const float t0 = SwapTime(s);
    ASSERT_EQ(s.EventsNamed("level_end").size(), 1u);
    EXPECT_GT(s.EventsNamed("level_end")[0].time, t0 + 0.8f) << "after the last column";
    // Every destroyed item counted before the result was taken.
    EXPECT_EQ(s.EventsNamed("level_end")[0].fields["score"], s.board().score);
    EXPECT_EQ(s.board().state, GAME_STATE::OPENING_POPUP);
    for (Item* item : s.board().GetListItems()) EXPECT_EQ(item, nullptr) << s.Picture();
}

// ---- The growing breaker ----

TEST(GrowingBreaker, GrowsThenSweepsAndTheBombIsAPlainCookieMeanwhile) {
    Scenario s;
    ASSERT_TRUE(
        s.Load(LevelFixture{.items = WithTokens(kArea, {{3, 1, "y|"}, {3, 2, "o*"}}), .target1 = "2,500,1"}));
    Board& b = s.board();
    Item* breaker = s.ItemAt(3, 1);
    Item* bomb = s.ItemAt(3, 2);
    const std::string bombSprite = bomb->view()->GetComponent<SpriteRenderer>()->sprite.name;
    s.ClearEvents();
    const Vec3 start = b.NodeLocalPosition(3, 1);
    s.backend().Press(s.backend().ScreenPointOf(start));
    s.Run(1.0f / 60);
    s.backend().MoveTo(s.backend().ScreenPointOf(start + Vec3{0.6f, 0, 0}));
    s.Run(1.0f / 60);
    s.backend().Release();
    ASSERT_TRUE(s.backend().RunUntil([&] { return !s.EventsNamed("swap").empty(); }, 1.0f));
    EXPECT_EQ(bomb->type, ITEM_TYPE::COOKIE_3) << "the bomb's type is its plain cookie";
    EXPECT_EQ(bomb->view()->GetComponent<SpriteRenderer>()->sprite.name, bombSprite) << "its picture stays";
    EXPECT_TRUE(breaker->changing);
    EXPECT_EQ(breaker->effect, BREAKER_EFFECT::BIG_COLUMN_BREAKER);
    EXPECT_EQ(breaker->view()->GetComponent<SpriteRenderer>()->sortingLayerName(), "Effect");
    s.Run(0.25f);
    EXPECT_GT(breaker->view()->localScale().x, 1.5f);
    EXPECT_TRUE(s.EventsNamed("destroy").empty()) << "nothing goes while it grows";
    s.Run(0.3f);
    EXPECT_FALSE(s.EventsNamed("destroy").empty());
    EXPECT_NEAR(FirstTime(s, "destroy") - SwapTime(s), 0.5f, 0.03f) << "changingTime";
    s.RunUntilQuiet();
}

}  // namespace
}  // namespace crumble::test
