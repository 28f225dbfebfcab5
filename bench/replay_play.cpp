// CPU cost of one whole headless play: a plain 9 x 9 board in six colours, 30 swaps, played through
// HeadlessPlay as `crumble replay` plays (the fast-forward clock between swaps, a dragged finger for
// each swap, the event log). Nothing draws, so this is what rules cost, with and without a world
// reused across plays.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "level/level_parser.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "scenes/headless_play.h"

namespace crumble {
namespace {

constexpr int kSwaps = 30;

// Level 1's grid with all six colours, more moves than the play needs and a score target out of
// reach, so the level never ends before the last swap.
std::optional<LevelParseResult> PlainLevel() {
    auto text = Resources::LoadText("levels/1");
    if (!text) return std::nullopt;
    auto map = nlohmann::json::parse(*text, nullptr, false);
    if (map.is_discarded()) return std::nullopt;
    auto& p = map["properties"];
    p["cookies"] = "1,1,1,1,1,1";
    p["cookies_weight"] = "10,10,10,10,10,10";
    p["moves"] = kSwaps + 10;
    p["target_1"] = "1,100000000";
    p["target_2"] = "";
    LevelParseResult parsed = ParseLevel(map.dump(), "bench plain level");
    if (!parsed.ok() || parsed.level.row != 9 || parsed.level.column != 9) return std::nullopt;
    return parsed;
}

// A player that makes the first line it finds, for kSwaps swaps.
std::optional<PlaySwap> Player(Board& b, std::size_t made) {
    if (made >= static_cast<std::size_t>(kSwaps)) return std::nullopt;
    return FirstLineSwap(b);
}

int KeptSwaps(const PlayResult& r) {
    int kept = 0;
    for (const std::string& e : r.events)
        kept += e.find("\"ev\":\"swap\"") != std::string::npos &&
                e.find("\"result\":\"kept\"") != std::string::npos;
    return kept;
}

// Plays per iteration, seeds 1..8 in turn, by `player`: on a new world each time (`reuse` false:
// the templates registered and the sprite list read for every play, as a fresh backend does), or
// on one world reset between plays.
void RunPlays(benchmark::State& state, bool reuse, const HeadlessPlay::Chooser& player, int wantKept,
              bool log = true) {
    const auto dir = std::filesystem::temp_directory_path() / "crumble-replay-bench";
    std::filesystem::create_directories(dir);
    Storage::SetDataDir(dir);
    SetLogSink([](std::string_view) {});
    auto level = PlainLevel();
    if (!level) {
        state.SkipWithError("level 1 did not load as a plain 9 x 9 level");
        SetLogSink({});
        return;
    }
    std::optional<HeadlessPlay> play;
    int fewest = wantKept;
    std::uint64_t seed = 0;
    for (auto _ : state) {
        if (!reuse || !play) play.emplace(*level, 1);
        const PlayResult r = play->Play(1 + seed++ % 8, player, log);
        // Without a log the drags made stand in for the swaps kept (the same plays keep all 30).
        fewest = std::min(fewest, log ? KeptSwaps(r) : static_cast<int>(r.swapsMade));
        if (r.stop != PlayStop::Played) state.SkipWithError("a play did not settle");
    }
    play.reset();
    state.SetItemsProcessed(state.iterations());  // plays
    SetLogSink({});
    Storage::SetDataDir({});
    if (fewest < wantKept) state.SkipWithError("a play kept fewer swaps than it should");
    state.counters["swaps"] = benchmark::Counter(fewest, benchmark::Counter::kAvgThreads);
}

void BM_ReplayPlay(benchmark::State& state, bool reuse) {
    RunPlays(state, reuse, Player, kSwaps);
}
BENCHMARK_CAPTURE(BM_ReplayPlay, fresh, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReplayPlay, reused, true)->Unit(benchmark::kMillisecond);

// The same plays keeping no event log, as a simulator that only wants the outcome plays them: only
// the events the scripted player watches are built.
void BM_ReplayPlayWithoutLog(benchmark::State& state) {
    RunPlays(state, true, Player, kSwaps, false);
}
BENCHMARK(BM_ReplayPlayWithoutLog)->Unit(benchmark::kMillisecond);
// The same on several threads at once, one world each, as a simulator runs them on every core:
// items_per_second is plays a second over all threads.
BENCHMARK(BM_ReplayPlayWithoutLog)
    ->Name("BM_ReplayPlayWithoutLog/threads")
    ->ThreadRange(1, 8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// What every play costs before its first swap: the scene built, the board filled and settled, and
// everything torn down again.
void BM_PlayWithoutSwaps(benchmark::State& state, bool reuse) {
    RunPlays(
        state, reuse, [](Board&, std::size_t) { return std::optional<PlaySwap>(); }, 0);
}
BENCHMARK_CAPTURE(BM_PlayWithoutSwaps, fresh, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayWithoutSwaps, reused, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace crumble
