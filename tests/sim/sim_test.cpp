// The simulator's statistics, its seeds, the bots' reading of a grid, and whole plays by each bot
// against the same plays made as `crumble replay` makes them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "level/level_parser.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "scenes/headless_play.h"
#include "tools/sim.h"
#include "tools/sim_bots.h"

namespace crumble {

// Test names and failures say the bot by name.
void PrintTo(SimBot bot, std::ostream* os) {
    *os << SimBotName(bot);
}

namespace {

TEST(SimStatistics, WilsonIntervalsMatchTheTextbook) {
    struct Case {
        std::uint64_t wins, n;
        double lo, hi;
    };
    // Values from the closed form at z = 1.96, to four places.
    for (const Case& c : {Case{5, 10, 0.2366, 0.7634}, Case{0, 10, 0.0, 0.2775}, Case{10, 10, 0.7225, 1.0},
                          Case{81, 263, 0.2553, 0.3662}, Case{0, 0, 0.0, 1.0}}) {
        const auto [lo, hi] = WilsonInterval(c.wins, c.n);
        EXPECT_NEAR(lo, c.lo, 5e-5) << c.wins << "/" << c.n;
        EXPECT_NEAR(hi, c.hi, 5e-5) << c.wins << "/" << c.n;
    }
}

TEST(SimStatistics, TheTwoProportionTestSeesAChangeOnlyBeyondChance) {
    const auto [same, zSame] = TwoProportionTest(50, 100, 50, 100);
    EXPECT_DOUBLE_EQ(same, 1.0);
    EXPECT_DOUBLE_EQ(zSame, 0.0);
    // 30% against 50% of 100 each: z = 0.2 / sqrt(0.4 * 0.6 * 0.02) = 2.887, p = 0.0039.
    const auto [p, z] = TwoProportionTest(30, 100, 50, 100);
    EXPECT_NEAR(z, 2.8868, 1e-4);
    EXPECT_NEAR(p, 0.00389, 1e-5);
    EXPECT_NEAR(TwoProportionTest(50, 100, 30, 100).second, -z, 1e-12);  // the sign says which way
    EXPECT_GT(TwoProportionTest(48, 100, 52, 100).first, 0.5);
    // All won or all lost on both sides: nothing to tell apart, and no division by zero.
    EXPECT_DOUBLE_EQ(TwoProportionTest(10, 10, 20, 20).first, 1.0);
    EXPECT_DOUBLE_EQ(TwoProportionTest(0, 0, 3, 10).first, 1.0);
}

TEST(SimSeeds, APlaysSeedComesFromTheRunLevelAndPlayAlone) {
    EXPECT_EQ(SimPlaySeed(1, 3, 17), SimPlaySeed(1, 3, 17));
    std::set<std::uint64_t> seen;
    for (std::uint64_t s : {0u, 1u, 2u})
        for (std::uint64_t l : {1u, 2u, 3u})
            for (std::uint64_t k : {0u, 1u, 2u, 3u}) seen.insert(SimPlaySeed(s, l, k));
    EXPECT_EQ(seen.size(), 36u);  // swapping any two of them gives another seed
    EXPECT_EQ(SimLevelKey("7"), 7u);
    EXPECT_EQ(SimLevelKey("+7"), 7u);
    // A level file is known by its name, wherever it lies, and never as a level number.
    EXPECT_EQ(SimLevelKey("a/b/hard.json"), SimLevelKey("/tmp/hard.json"));
    EXPECT_NE(SimLevelKey("hard.json"), SimLevelKey("easy.json"));
    EXPECT_GE(SimLevelKey("7.json"), 1ull << 63);
}

// A grid from text: a digit is a cookie of that colour, R a rainbow, S a striped (row breaker) of
// colour 1, B a bomb of colour 2, C a collectible, M a marshmallow, # no cell; lower case a caged
// cookie, W in `waffles` a waffle under the piece.
SimGrid GridOf(const std::vector<std::string>& rows, const std::vector<std::string>& waffles = {}) {
    SimGrid g;
    g.rows = static_cast<int>(rows.size());
    g.columns = static_cast<int>(rows[0].size());
    for (int i = 0; i < g.rows; ++i)
        for (int j = 0; j < g.columns; ++j) {
            const char ch = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            SimCell c;
            c.exists = ch != '#';
            c.movable = c.exists;
            if (ch >= '1' && ch <= '6') {
                c.colour = ch - '0';
                c.type = ItemKind::CookieOfColor(c.colour);
            } else if (ch >= 'a' && ch <= 'f') {
                c.colour = ch - 'a' + 1;
                c.type = ItemKind::CookieOfColor(c.colour);
                c.cage = true;
                c.movable = false;
            } else if (ch == 'R') {
                c.type = ITEM_TYPE::COOKIE_RAINBOW;
            } else if (ch == 'S') {
                c.type = ITEM_TYPE::COOKIE_1_ROW_BREAKER;
                c.colour = 1;
            } else if (ch == 'B') {
                c.type = ITEM_TYPE::COOKIE_2_BOMB_BREAKER;
                c.colour = 2;
            } else if (ch == 'C') {
                c.type = ITEM_TYPE::COLLECTIBLE_1;
            } else if (ch == 'M') {
                c.type = ITEM_TYPE::MARSHMALLOW;
            }
            if (!waffles.empty() && waffles[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] == 'W')
                c.waffle = 1;
            g.cells.push_back(c);
        }
    return g;
}

std::string Text(const std::vector<PlaySwap>& swaps) {
    std::string s;
    for (const PlaySwap& w : swaps)
        s += std::to_string(w.i) + "," + std::to_string(w.j) + (w.di ? "v " : "> ");
    return s;
}

TEST(SimLegalSwaps, LinesRainbowsAndSpecialPairsAreMovesAndNothingElse) {
    struct Case {
        const char* what;
        std::vector<std::string> grid;
        std::string legal;
    };
    const Case cases[] = {
        {"a line of three by a swap across", {"1121", "3456"}, "0,2> "},
        {"a column by a swap from the side", {"1234", "2156", "1563"}, "1,0> "},
        {"no line anywhere", {"1234", "3412"}, ""},
        {"a caged piece does not move", {"11a1", "3456"}, ""},
        {"pieces without a colour make no line and never hang the search", {"CC1C", "MM2M"}, ""},
        {"a rainbow moves with any piece beside it", {"#R3", "#45"}, "0,1> 0,1v "},
        {"two specials side by side", {"SB3", "456"}, "0,0> "},
        {"no cell, no swap", {"11#1", "3456"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(LegalSwaps(GridOf(c.grid))), c.legal) << c.what;
}

SimTargets TargetsOf(TARGET_TYPE type, int amount, int colour = 0) {
    SimTargets t;
    t.type[0] = type;
    t.amount[0] = t.left[0] = amount;
    t.colour[0] = colour;
    return t;
}

TEST(SimSwapEffects, WhatASwapTakesIsReadFromTheGrid) {
    // A line of four in colour 1 makes a striped piece and clears four cookies of the target colour,
    // the one swapped in among them.
    const SimGrid four = GridOf({"11213", "34156", "23456"});
    const PlaySwap down{0, 2, 1, 0};
    const SwapEffect made = EffectOf(four, TargetsOf(TARGET_TYPE::COOKIE, 10, 1), down);
    EXPECT_EQ(made.cleared, 4);
    EXPECT_EQ(made.specialsMade, 1);
    EXPECT_EQ(made.targetHits, 4);
    // The same swap against another colour's target, or a met target, hits nothing.
    EXPECT_EQ(EffectOf(four, TargetsOf(TARGET_TYPE::COOKIE, 10, 2), down).targetHits, 0);
    SimTargets met = TargetsOf(TARGET_TYPE::COOKIE, 10, 1);
    met.left[0] = 0;
    EXPECT_EQ(EffectOf(four, met, down).targetHits, 0);

    // Waffles under the line, and a marshmallow beside it.
    const SimGrid waffles = GridOf({"1121", "M456"}, {"WW..", "...."});
    EXPECT_EQ(EffectOf(waffles, TargetsOf(TARGET_TYPE::WAFFLE, 30), PlaySwap{0, 2, 0, 1}).targetHits, 2);
    const SwapEffect beside = EffectOf(waffles, TargetsOf(TARGET_TYPE::MARSHMALLOW, 3), PlaySwap{0, 2, 0, 1});
    EXPECT_EQ(beside.obstacleHits, 1);
    EXPECT_EQ(beside.targetHits, 1);

    // A striped piece caught in the line clears its row too.
    const SimGrid striped = GridOf({"3456", "S121", "2345"});
    const SwapEffect used = EffectOf(striped, TargetsOf(TARGET_TYPE::SCORE, 1000), PlaySwap{1, 2, 0, 1});
    EXPECT_EQ(used.specialsUsed, 1);
    EXPECT_EQ(used.cleared, 4);

    // Two specials swapped together are a combination.
    EXPECT_TRUE(EffectOf(GridOf({"SB3", "456"}), TargetsOf(TARGET_TYPE::SCORE, 1000), PlaySwap{0, 0, 0, 1}).combination);
}

class SimPlays : public ::testing::TestWithParam<SimBot> {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("crumble-sim-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Storage::SetDataDir(dir);
    }
    void TearDown() override {
        Storage::SetDataDir({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    LogCapture quiet;
};

int LevelEndWins(const PlayResult& r) {
    for (const std::string& e : r.events)
        if (e.find("\"ev\":\"level_end\"") != std::string::npos) return e.find("\"result\":\"win\"") != std::string::npos;
    return -1;
}

// Each bot's play is the play of its own swaps made as replay makes them, it is the same play again
// from the same seeds, and what it counts as a win is what the board said.
TEST_P(SimPlays, ABotsPlayIsTheReplayOfItsSwaps) {
    SimBotOptions options;
    options.bot = GetParam();
    options.rollouts = 4;
    options.candidates = 3;
    options.depth = 2;
    const int plays = GetParam() == SimBot::Mcts ? 1 : 3;
    int wins = 0, losses = 0;
    // mcts plays slowly under the sanitizers: two levels tell as much.
    const std::vector<const char*> levels =
        GetParam() == SimBot::Mcts ? std::vector<const char*>{"1", "3"} : std::vector<const char*>{"1", "2", "3", "4", "5"};
    for (const char* name : levels) {
        const auto text = Resources::LoadText(std::string("levels/") + name);
        ASSERT_TRUE(text);
        const LevelParseResult level = ParseLevel(*text, name);
        ASSERT_TRUE(level.ok()) << level.error;
        HeadlessPlay play(level, std::stoi(name));
        for (int k = 0; k < plays; ++k) {
            const std::string where = std::string("level ") + name + ", play " + std::to_string(k);
            const std::uint64_t seed = SimPlaySeed(1, static_cast<std::uint64_t>(std::stoi(name)), static_cast<std::uint64_t>(k));
            const SimPlayResult r = PlayWithBot(play, level.level, seed, seed ^ 5, options);
            ASSERT_EQ(r.stop, PlayStop::Played) << where;
            ASSERT_FALSE(r.swaps.empty()) << where;
            const SimPlayResult again = PlayWithBot(play, level.level, seed, seed ^ 5, options);
            EXPECT_EQ(Text(again.swaps), Text(r.swaps)) << where;

            const PlayResult replayed = play.Play(seed, r.swaps, true);
            ASSERT_EQ(replayed.stop, PlayStop::Played) << where;
            EXPECT_EQ(replayed.summary.value("score", -1), r.score) << where;
            EXPECT_EQ(replayed.summary.value("stars", -1), r.stars) << where;
            EXPECT_EQ(LevelEndWins(replayed), r.won ? 1 : 0) << where << " (-1: the level did not end)";
            (r.won ? wins : losses) += 1;
            if (!r.won) {
                EXPECT_EQ(replayed.summary.value("moves_left", -1), r.movesLeft) << where;
            }
            if (GetParam() == SimBot::Mcts) {
                EXPECT_GE(r.rollouts, 4u) << where;
            }
        }
    }
    EXPECT_GT(wins, 0);
}

// A tutorial level refuses every drag but its tutorial's until that one is made, so each bot starts
// there, as a player must.
TEST_P(SimPlays, ATutorialLevelsFirstSwapIsTheTutorials) {
    SimBotOptions options;
    options.bot = GetParam();
    options.rollouts = 2;
    options.candidates = 2;
    options.depth = 1;
    struct Case {
        int level;
        PlaySwap first;  // the cell the tutorial points at and its drag (help_swaps.h)
    };
    // mcts plays slowly under the sanitizers: the rainbow of level 5 tells as much.
    std::vector<Case> cases = {{5, {4, 6, 0, 1}}};
    if (GetParam() != SimBot::Mcts)
        cases.insert(cases.end(), {{2, {1, 3, 1, 0}}, {3, {1, 6, 1, 0}}, {4, {4, 0, 0, 1}}, {6, {5, 0, 0, 1}}});
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.level);
        const auto text = Resources::LoadText("levels/" + name);
        ASSERT_TRUE(text);
        const LevelParseResult level = ParseLevel(*text, name);
        ASSERT_TRUE(level.ok()) << level.error;
        HeadlessPlay play(level, c.level);
        const SimPlayResult r = PlayWithBot(play, level.level, 11, 12, options);
        ASSERT_FALSE(r.swaps.empty()) << "level " << name;
        EXPECT_EQ(Text({r.swaps[0]}), Text({c.first})) << "level " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Bots, SimPlays, ::testing::Values(SimBot::Random, SimBot::Greedy, SimBot::Targets, SimBot::Mcts),
                         [](const ::testing::TestParamInfo<SimBot>& bot) { return std::string(SimBotName(bot.param)); });

}  // namespace
}  // namespace crumble
