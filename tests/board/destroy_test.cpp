// Destruction: the cells each explosion covers, cages, layers, obstacles hit by their neighbours, score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <sstream>

#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

using Cells = std::set<std::pair<int, int>>;

// A 5 x 5 board under a row without cells; no three equal in a line.
const char* const kArea =
    "# # # # #\n"
    "b g o p r\n"
    "o p r y g\n"
    "r y b g o\n"
    "g o p r y\n"
    "p r y b g";

struct AreaCase {
    const char* name;
    int i, j;
    const char* token;  // the special put into (i, j)
    BREAKER_EFFECT effect;
    Cells expected;
};

void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << c.name;
}

std::string WithToken(const char* board, int i, int j, const std::string& token) {
    std::istringstream lines(board);
    std::string out, line;
    int row = 0;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string cell;
        int col = 0;
        std::string rowText;
        while (cells >> cell) {
            rowText += (col ? " " : "") + (row == i && col == j ? token : cell);
            ++col;
        }
        out += (row ? "\n" : "") + rowText;
        ++row;
    }
    return out;
}

// The cells whose destruction started, read before anything falls.
Cells FirstWave(Scenario& s, int i, int j) {
    s.ClearEvents();
    s.board().lockSwap = true;
    s.ItemAt(i, j)->Destroy(false);
    s.Run(0.1f);
    Cells cells;
    for (const RecordedEvent& e : s.EventsNamed("destroy"))
        cells.insert({e.fields["cell"][0].get<int>(), e.fields["cell"][1].get<int>()});
    return cells;
}

class Areas : public ::testing::TestWithParam<AreaCase> {};

TEST_P(Areas, CellsCovered) {
    const AreaCase& c = GetParam();
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = WithToken(kArea, c.i, c.j, c.token)}));
    s.ItemAt(c.i, c.j)->effect = c.effect;
    EXPECT_EQ(FirstWave(s, c.i, c.j), c.expected);
    s.board().FindMatches();
    s.RunUntilQuiet();
}

INSTANTIATE_TEST_SUITE_P(
    Board, Areas,
    ::testing::Values(
        AreaCase{
            "ColumnBreaker", 3, 2, "b|", BREAKER_EFFECT::NORMAL, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        AreaCase{"RowBreaker", 3, 2, "b-", BREAKER_EFFECT::NORMAL, {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        AreaCase{"BombInACorner", 5, 0, "p*", BREAKER_EFFECT::NORMAL, {{4, 0}, {4, 1}, {5, 0}, {5, 1}}},
        AreaCase{"BombInTheMiddle",
                 3,
                 2,
                 "b*",
                 BREAKER_EFFECT::NORMAL,
                 {{2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 3}}},
        AreaCase{"XBreakerSweepsBothDiagonals",
                 3,
                 2,
                 "bx",
                 BREAKER_EFFECT::NORMAL,
                 {{1, 0}, {1, 4}, {2, 1}, {2, 3}, {3, 2}, {4, 1}, {4, 3}, {5, 0}, {5, 4}}},
        AreaCase{"BigColumnInColumnZeroClearsTwoColumns",
                 3,
                 0,
                 "r|",
                 BREAKER_EFFECT::BIG_COLUMN_BREAKER,
                 {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        AreaCase{"BigRowInTheLastRowClearsTwoRows",
                 5,
                 2,
                 "y-",
                 BREAKER_EFFECT::BIG_ROW_BREAKER,
                 {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}}},
        AreaCase{"CrossClearsRowAndColumn",
                 2,
                 1,
                 "p-",
                 BREAKER_EFFECT::CROSS,
                 {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {2, 0}, {2, 2}, {2, 3}, {2, 4}}},
        AreaCase{"NoEffectDestroysOnlyItself", 2, 1, "p-", BREAKER_EFFECT::NONE, {{2, 1}}}),
    [](const ::testing::TestParamInfo<AreaCase>& param) { return std::string(param.param.name); });

TEST(BoardDestroy, BlastsChainAndSkipCollectiblesAndCages) {
    Scenario s;
    // A column breaker whose column holds a row breaker, a collectible and a caged cookie.
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# #   # #\n"
                                             "b $3  o p\n"
                                             "o g|  y g\n"
                                             "r y-  b o\n"
                                             "g [p] r y",
                                    .target1 = "5,1,3"}));
    s.ClearEvents();
    s.board().lockSwap = true;
    s.ItemAt(2, 1)->Destroy(false);
    s.Run(0.15f);
    Cells cells;
    for (const RecordedEvent& e : s.EventsNamed("destroy"))
        cells.insert({e.fields["cell"][0].get<int>(), e.fields["cell"][1].get<int>()});
    // The row breaker caught in the column sweeps its own row on the next frame.
    EXPECT_EQ(cells, (Cells{{2, 1}, {3, 1}, {3, 0}, {3, 2}, {3, 3}}));
    EXPECT_FALSE(s.ItemAt(1, 1)->destroying) << "collectibles refuse destruction";
    EXPECT_FALSE(s.board().GetNode(4, 1)->cage) << "the caged cookie loses its cage";
    EXPECT_TRUE(s.ItemAt(4, 1)->destroying) << "and is protected for a moment";
    s.Run(0.3f);
    EXPECT_FALSE(s.ItemAt(4, 1)->destroying);
    EXPECT_EQ(Token(s.ItemAt(4, 1)), "p");
    s.board().FindMatches();
    s.RunUntilQuiet();
}

TEST(BoardDestroy, ChocolateLosesOneLayerPerHit) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # #\nb C6 g\no p r"}));
    for (const char* expected : {"C5", "C4", "C3", "C2", "C1", "."}) {
        s.ItemAt(1, 1)->Destroy(false);
        s.Run(0.3f);
        EXPECT_EQ(Token(s.ItemAt(1, 1)), expected);
    }
}

TEST(BoardDestroy, NeighbourDamageAndWaffles) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "#   #   #  #\n"
                                             "m_3 b_2 Kr Kb\n"
                                             "r   C2  g  o\n"
                                             "o   m_1 p  Gb_1"}));
    Board& b = s.board();
    b.lockSwap = true;
    // A blue cookie hits the marshmallow left of it and the chocolate below; the rock candy right of it
    // is red, and rock candy is hit only by its own colour.
    s.ItemAt(1, 1)->Destroy(false);
    s.Run(0.05f);
    EXPECT_TRUE(s.ItemAt(1, 0)->destroying);   // marshmallow
    EXPECT_TRUE(s.ItemAt(2, 1)->destroying);   // chocolate
    EXPECT_FALSE(s.ItemAt(1, 2)->destroying);  // red rock candy
    s.Run(0.3f);
    // The cookie's waffle lost a layer, the marshmallow's did not; the chocolate lost one.
    ASSERT_EQ(s.Picture(), Pic("#   #   #  #\n"
                               "._3 ._1 Kr Kb\n"
                               "r   C1  g  o\n"
                               "o   m_1 p  Gb_1"));
    // A marshmallow's destruction damages no obstacle around it, nor the waffle under it.
    s.ItemAt(3, 1)->Destroy(false);
    s.Run(0.05f);
    EXPECT_FALSE(s.ItemAt(2, 1)->destroying);
    s.Run(0.3f);
    EXPECT_EQ(s.Picture(), Pic("#   #   #  #\n"
                               "._3 ._1 Kr Kb\n"
                               "r   C1  g  o\n"
                               "o   ._1 p  Gb_1"));
    // A gingerbread on a one-layer waffle leaves it too.
    s.ItemAt(3, 3)->Destroy(false);
    s.Run(0.3f);
    EXPECT_EQ(s.Picture(), Pic("#   #   #  #\n"
                               "._3 ._1 Kr Kb\n"
                               "r   C1  g  o\n"
                               "o   ._1 p  ._1"));
    // A blue breaker next to the blue rock candy destroys it.
    b.GetNode(2, 3)->GetItem()->type = ITEM_TYPE::COOKIE_1_BOMB_BREAKER;
    b.GetNode(2, 3)->GetItem()->color = 1;
    b.GetNode(2, 3)->GetItem()->effect = BREAKER_EFFECT::NONE;
    s.ItemAt(2, 3)->Destroy(false);
    s.Run(0.05f);
    EXPECT_TRUE(s.ItemAt(1, 3)->destroying);
    b.FindMatches();
    s.RunUntilQuiet();
}

TEST(BoardDestroy, ScoreFollowsTheCascadeNumber) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # #\nb g o\no p r"}));
    Board& b = s.board();
    b.lockSwap = true;
    b.dropTime = 3;
    s.ItemAt(1, 0)->Destroy(false);
    s.Run(0.3f);
    EXPECT_EQ(b.score, 60);
    b.state = GAME_STATE::PRE_WIN_AUTO_PLAYING;
    b.dropTime = 2;
    s.ItemAt(1, 1)->Destroy(false);
    s.Run(0.3f);
    EXPECT_EQ(b.score, 60 + 100);
    b.state = GAME_STATE::WAITING_USER_SWAP;
    // A destroyed item makes no second destruction.
    Item* item = s.ItemAt(1, 2);
    item->Destroy(false);
    item->Destroy(false);
    EXPECT_EQ(b.destroyingItems, 1);
    s.Run(0.3f);
    EXPECT_EQ(b.destroyingItems, 0);
}

// Near the 32-bit limit the score stops there rather than wrapping below zero (the save keeps 32 bits).
TEST(BoardDestroy, ScoreStopsAtTheThirtyTwoBitLimit) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # #\nb g o\no p r"}));
    Board& b = s.board();
    b.lockSwap = true;
    b.dropTime = 1000;
    b.score = std::numeric_limits<std::int32_t>::max() - 5;
    s.ItemAt(1, 0)->Destroy(false);
    s.ItemAt(1, 1)->Destroy(false);
    s.Run(0.3f);
    EXPECT_EQ(b.score, std::numeric_limits<std::int32_t>::max());
    const auto scores = s.EventsNamed("score");
    ASSERT_EQ(scores.size(), 1u) << "the second piece earns nothing once the score is full";
    EXPECT_EQ(scores[0].fields["points"], 5);
}

TEST(BoardDestroy, RainbowInABlastClearsADrawnColour) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # #\n"
                                             "b g o p r\n"
                                             "y @ b- y g\n"
                                             "r y b g o",
                                    .cookies = "1,1,1,0,0,1",
                                    .cookiesWeight = "1,1,1,0,0,1"}));
    auto count = [&s](int color) {
        int n = 0;
        for (Item* item : s.board().GetListItems()) n += item && item->color == color;
        return n;
    };
    s.board().lockSwap = true;
    s.ItemAt(2, 2)->Destroy(false);
    s.board().FindMatches();
    s.RunUntilQuiet();
    // One of the level's colours (blue, green, orange or yellow) is gone from the board.
    EXPECT_TRUE(count(1) == 0 || count(2) == 0 || count(3) == 0 || count(6) == 0) << s.Picture();
}

// A piece that left lends its memory to the next one made. Nothing of the old piece may read the
// new one: its references read empty, its number finds nothing, and the new piece has a number of
// its own.
TEST(BoardDestroy, APieceMadeInAFreedOnesMemoryIsANewPiece) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b g o\no p r\nr y b"}));
    struct Gone {
        Item* address;
        Ref<Item> ref;
        std::uint64_t id;
    };
    std::vector<Gone> gone;
    for (int j = 0; j < 3; ++j) {
        Item* it = s.ItemAt(0, j);
        ASSERT_NE(it, nullptr);
        gone.push_back({it, Ref<Item>(it), it->Id()});
        it->Destroy(false);
    }
    s.Run(0.4f);
    s.board().Drop();
    ASSERT_TRUE(s.RunUntilQuiet());
    int reused = 0;
    for (const Gone& g : gone) {
        EXPECT_EQ(g.ref.get(), nullptr);
        EXPECT_EQ(s.board().PieceById(g.id), nullptr);
        for (Item* piece : s.board().Pieces()) {
            if (piece != g.address) continue;
            ++reused;
            EXPECT_NE(piece->Id(), g.id);
            EXPECT_EQ(s.board().PieceById(piece->Id()), piece);
            EXPECT_FALSE(piece->destroying) << "a new piece starts with nothing of the old one";
        }
    }
    EXPECT_GT(reused, 0) << "the refill is made in the freed pieces' memory";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NE(s.ItemAt(i, j), nullptr) << i << "," << j;
}

}  // namespace
}  // namespace crumble::test
