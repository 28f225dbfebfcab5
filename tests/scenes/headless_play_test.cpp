// Headless plays on a reused world: the same seed and swaps give the same game as on a new world,
// whatever was played before, with scripted swaps or swaps chosen as the game goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/item.h"
#include "board/node.h"
#include "level/level_parser.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/storage.h"
#include "platform/world.h"
#include "scenes/headless_play.h"

namespace crumble {
namespace {

// The first sample level as it was before its tutorial (tests/support/plain_level.json), played under a
// level number without one, won with seed 7 in these 14 swaps (the level ends during the last one's
// cascade).
constexpr int kPlainLevelNumber = 2;
const std::vector<PlaySwap> kWinningSwaps = {
    {5, 7, 0, 1}, {7, 0, 1, 0}, {2, 4, 0, 1}, {7, 2, 1, 0}, {2, 6, 1, 0}, {2, 5, 0, 1}, {7, 5, 0, 1},
    {7, 2, 1, 0}, {6, 7, 1, 0}, {2, 3, 1, 0}, {3, 6, 0, 1}, {6, 6, 0, 1}, {8, 5, 0, 1}, {6, 0, 0, 1}};

class HeadlessPlays : public ::testing::Test {
  protected:
    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() / ("crumble-headless-play-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Storage::SetDataDir(dir);
        std::ifstream in(std::string(CRUMBLE_SOURCE_DATA) + "/tests/support/plain_level.json");
        ASSERT_TRUE(in);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        level = ParseLevel(text, "plain_level.json");
        ASSERT_TRUE(level.ok()) << level.error;
    }
    void TearDown() override {
        Storage::SetDataDir({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static void ExpectSameGame(const PlayResult& a, const PlayResult& b) {
        EXPECT_EQ(a.stop, b.stop);
        EXPECT_EQ(a.swapsMade, b.swapsMade);
        EXPECT_EQ(a.levelEnded, b.levelEnded);
        EXPECT_EQ(a.summary, b.summary);
        ASSERT_EQ(a.events.size(), b.events.size());
        for (std::size_t k = 0; k < a.events.size(); ++k)
            ASSERT_EQ(a.events[k], b.events[k]) << "event " << k;
    }

    std::filesystem::path dir;
    LogCapture quiet;
    LevelParseResult level;
};

TEST_F(HeadlessPlays, TheSameSeedTwiceOnOneWorldIsThePlayOfANewWorld) {
    HeadlessPlay reused(level, kPlainLevelNumber);
    const PlayResult first = reused.Play(7, kWinningSwaps);
    ASSERT_EQ(first.stop, PlayStop::Played);
    EXPECT_EQ(first.swapsMade, kWinningSwaps.size());
    EXPECT_TRUE(first.levelEnded);
    EXPECT_EQ(first.summary.value("state", ""), "OPENING_POPUP");
    EXPECT_EQ(std::count_if(
                  first.events.begin(), first.events.end(),
                  [](const std::string& e) { return e.find("\"result\":\"kept\"") != std::string::npos; }),
              14);
    // Another game in between, cut short with the board busy.
    const PlayResult other =
        reused.Play(42, std::vector<PlaySwap>(kWinningSwaps.begin(), kWinningSwaps.begin() + 3));
    EXPECT_NE(other.events, first.events);
    const PlayResult again = reused.Play(7, kWinningSwaps);
    EXPECT_EQ(reused.plays(), 3);

    HeadlessPlay fresh(level, kPlainLevelNumber);
    const PlayResult alone = fresh.Play(7, kWinningSwaps);
    ExpectSameGame(first, again);
    ExpectSameGame(first, alone);
}

TEST_F(HeadlessPlays, SwapsLeftWhenTheLevelEndsAreNotMade) {
    std::vector<PlaySwap> more = kWinningSwaps;
    more.push_back({0, 0, 0, 1});
    more.push_back({1, 1, 1, 0});
    HeadlessPlay play(level, kPlainLevelNumber);
    const PlayResult r = play.Play(7, more);
    EXPECT_EQ(r.stop, PlayStop::Played);
    EXPECT_TRUE(r.levelEnded);
    EXPECT_EQ(r.swapsMade, kWinningSwaps.size());
}

std::optional<PlaySwap> FirstLine(Board& b, std::size_t) {
    return FirstLineSwap(b);
}

TEST_F(HeadlessPlays, APlayerChoosingAsItGoesPlaysTheSameOnAReusedWorld) {
    HeadlessPlay reused(level, kPlainLevelNumber);
    HeadlessPlay fresh(level, kPlainLevelNumber);
    reused.Play(3, FirstLine, false);
    const PlayResult withoutLog = reused.Play(5, FirstLine, false);
    EXPECT_TRUE(withoutLog.events.empty());
    const PlayResult a = reused.Play(5, FirstLine);
    const PlayResult b = fresh.Play(5, FirstLine);
    EXPECT_GT(a.swapsMade, 5u);
    ExpectSameGame(a, b);
    EXPECT_EQ(withoutLog.summary, a.summary);
    // Asked for no summary, the play is the same game without it, and the next play has it again.
    reused.KeepSummary(false);
    const PlayResult noSummary = reused.Play(5, FirstLine);
    reused.KeepSummary(true);
    EXPECT_TRUE(noSummary.summary.is_null());
    EXPECT_FALSE(a.summary.is_null());
    EXPECT_EQ(noSummary.swapsMade, a.swapsMade);
    EXPECT_EQ(noSummary.events, a.events);
    EXPECT_EQ(reused.Play(5, FirstLine).summary, a.summary);
}

// The reference first-line search (FirstLineSwapIn) over the colours read cell by cell.
std::optional<PlaySwap> FirstLineByCells(Board& b) {
    return FirstLineSwapIn(b.Rows(), b.Columns(), [&b](int i, int j) {
        const Node* n = b.GetNode(i, j);
        const Item* it = n ? n->GetItem() : nullptr;
        return it ? it->color : 0;
    });
}

bool SameSwap(const std::optional<PlaySwap>& a, const std::optional<PlaySwap>& b) {
    if (!a || !b) return !a && !b;
    return a->i == b->i && a->j == b->j && a->di == b->di && a->dj == b->dj;
}

// Lines, now and then a drag that makes none (undone) or leaves the board (refused), for 20 moves;
// the quick search must pick the reference's swap on every board it sees.
std::optional<PlaySwap> MixedPlayer(Board& b, std::size_t made) {
    if (made >= 20) return std::nullopt;
    if (made % 7 == 4) return PlaySwap{static_cast<int>(made % 3), 0, 0, made % 2 ? 1 : -1};
    const std::optional<PlaySwap> quick = FirstLineSwap(b);
    if (!SameSwap(quick, FirstLineByCells(b))) ADD_FAILURE() << "the quick first-line search chose apart";
    return quick ? quick : std::optional<PlaySwap>(PlaySwap{0, 0, 1, 0});
}

// Every level of the game, on one play reused for seed after seed with plays of other kinds in
// between (one cut short with the board busy, one without its log, one from a copy): each full play
// is the play of a new HeadlessPlay, event for event, and so is its summary.
TEST_F(HeadlessPlays, AReusedPlayIsANewPlayOnEveryLevel) {
    for (const int number : {1, 2, 3, 4, 5, 999}) {
        const std::string name = "levels/" + std::to_string(number);
        const auto text = Resources::LoadText(name);
        ASSERT_TRUE(text) << name;
        const LevelParseResult parsed = ParseLevel(*text, name);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        HeadlessPlay reused(parsed, number);
        for (const std::uint64_t seed : {1u, 6u, 23u, 4242u}) {
            SCOPED_TRACE(name + ", seed " + std::to_string(seed));
            const PlayResult played = reused.Play(seed, MixedPlayer);
            PlayCopy copy;
            bool copied = false;
            reused.Play(seed + 1, [&](Board& b, std::size_t made) -> std::optional<PlaySwap> {
                if (made == 2) copied = reused.Copy(copy);
                return made < 3 ? MixedPlayer(b, made) : std::nullopt;
            });
            if (copied) reused.PlayFrom(seed + 1, copy, 2, MixedPlayer);
            reused.Play(seed + 2, std::vector<PlaySwap>{{4, 4, 0, 1}, {5, 5, 1, 0}});
            const PlayResult unlogged = reused.Play(seed, MixedPlayer, false);
            const PlayResult again = reused.Play(seed, MixedPlayer);

            HeadlessPlay fresh(parsed, number);
            const PlayResult alone = fresh.Play(seed, MixedPlayer);
            EXPECT_GT(alone.swapsMade, 0u);
            ExpectSameGame(alone, played);
            ExpectSameGame(alone, again);
            EXPECT_EQ(unlogged.summary, alone.summary);
        }
    }
}

// Plays on several threads at once, each on its own world, give the games one thread gives: nothing
// of a play is shared between threads (the simulator runs one play per core).
TEST_F(HeadlessPlays, PlaysOnSeveralThreadsAtOnceAreThePlaysOfOne) {
    constexpr int kThreads = 4;
    constexpr int kPlaysEach = 2;
    std::vector<PlayResult> alone;
    {
        HeadlessPlay play(level, kPlainLevelNumber);
        for (int k = 0; k < kThreads * kPlaysEach; ++k)
            alone.push_back(play.Play(static_cast<std::uint64_t>(11 + k), FirstLine));
    }
    std::vector<PlayResult> together(alone.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Storage::SetDataDir(dir / ("thread" + std::to_string(t)));
            LogCapture threadLog;
            HeadlessPlay play(level, kPlainLevelNumber);
            for (int k = t; k < kThreads * kPlaysEach; k += kThreads)
                together[static_cast<std::size_t>(k)] = play.Play(static_cast<std::uint64_t>(11 + k), FirstLine);
            Storage::SetDataDir({});
        });
    }
    for (std::thread& th : threads) th.join();
    for (std::size_t k = 0; k < alone.size(); ++k) {
        SCOPED_TRACE("seed " + std::to_string(11 + k));
        EXPECT_GT(alone[k].swapsMade, 3u);
        ExpectSameGame(alone[k], together[k]);
    }
}

// Deadlines that decide nothing (a look's timer, say) cut frames of their own in fast-forward; the
// moments a scripted player acts must not follow them, so the game stays the one it was.
TEST_F(HeadlessPlays, DeadlinesThatDecideNothingMoveNoSwap) {
    struct Ticker : Component {
        void Start() override { StartRoutine(Tick()); }
        Routine Tick() {
            for (;;) co_await Wait(0.037f);
        }
    };
    const auto withTicker = [](Board& b, std::size_t made) -> std::optional<PlaySwap> {
        if (made == 0) b.gameObject()->world().CreateObject("Ticker")->AddComponent<Ticker>();
        if (made >= kWinningSwaps.size()) return std::nullopt;
        return kWinningSwaps[made];
    };
    HeadlessPlay play(level, kPlainLevelNumber);
    const PlayResult plain = play.Play(7, kWinningSwaps);
    const PlayResult ticked = play.Play(7, withTicker);
    EXPECT_EQ(plain.swapsMade, kWinningSwaps.size());
    ExpectSameGame(plain, ticked);
}

}  // namespace
}  // namespace crumble
