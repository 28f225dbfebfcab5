// `crumble sim`'s throughput: whole plays of a 30-move 9 x 9 six-colour level (the plain level with
// its moves cut to 30 and a score target out of reach, so every play makes all 30 swaps) by each bot,
// through the path the sim takes (PlayWithBot on a reused HeadlessPlay, no event log). Plays a second
// a core from thread CPU time; the thread family gives the scaling over 1, 2, 4, 8 and every core;
// mcts reports its rollouts a second. BM_BotChoice is a bot's own search for one swap, set against
// what a turn of play costs.
#include <benchmark/benchmark.h>

#include <optional>
#include <thread>

#include "board/board.h"
#include "play_driver.h"
#include "tools/sim.h"
#include "tools/sim_bots.h"

namespace crumble::bench {
namespace {

// The plain level with 30 moves, or none after skipping the benchmark.
std::optional<LevelParseResult> ThirtyMoveLevel(benchmark::State& state) {
    std::optional<LevelParseResult> level = PlainLevel();
    if (level)
        level->level.moves = kSwaps;
    else
        state.SkipWithError("level 1 did not load as a plain 9 x 9 level");
    return level;
}

void RunSimPlays(benchmark::State& state, SimBot bot, int rollouts) {
    PlayThread thread;
    const std::optional<LevelParseResult> level = ThirtyMoveLevel(state);
    if (!level) return;
    SimBotOptions options;
    options.bot = bot;
    options.rollouts = rollouts;
    HeadlessPlay play(*level, 1);
    PlayWithBot(play, level->level, 1, 1, options);  // the first play on a world registers templates
    std::uint64_t k = static_cast<std::uint64_t>(state.thread_index()) << 32;
    std::uint64_t rolled = 0;
    std::size_t fewest = SIZE_MAX;
    const std::int64_t c0 = ThreadCpuNanos();
    for (auto _ : state) {
        const std::uint64_t seed = SimPlaySeed(1, 1, k++);
        const SimPlayResult r = PlayWithBot(play, level->level, seed, seed, options);
        rolled += r.rollouts;
        fewest = std::min(fewest, r.swaps.size());
        if (r.stop != PlayStop::Played) {
            state.SkipWithError("a play did not settle");
            break;
        }
    }
    const double cpu = static_cast<double>(ThreadCpuNanos() - c0) / 1e9;
    if (fewest < static_cast<std::size_t>(kSwaps)) state.SkipWithError("a play made fewer than 30 swaps");
    using C = benchmark::Counter;
    state.SetItemsProcessed(state.iterations());
    // Per core: plays over this thread's CPU time, averaged over the threads.
    state.counters["plays_per_core_second"] = C(cpu > 0 ? static_cast<double>(state.iterations()) / cpu : 0.0, C::kAvgThreads);
    if (bot == SimBot::Mcts) {
        state.counters["rollouts_per_core_second"] = C(cpu > 0 ? static_cast<double>(rolled) / cpu : 0.0, C::kAvgThreads);
        state.counters["rollouts_per_play"] = C(static_cast<double>(rolled), C::kAvgIterations);
    }
}

BENCHMARK_CAPTURE(RunSimPlays, random, SimBot::Random, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunSimPlays, greedy, SimBot::Greedy, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunSimPlays, targets, SimBot::Targets, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunSimPlays, mcts, SimBot::Mcts, 32)->Unit(benchmark::kMillisecond)->Iterations(20);

// One world a thread, as the sim runs them; items_per_second is plays a second over all threads.
void SimThreadCounts(benchmark::internal::Benchmark* b) {
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    for (int n : {1, 2, 4, 8})
        if (all == 0 || n <= all) b->Threads(n);
    if (all > 0 && all != 1 && all != 2 && all != 4 && all != 8) b->Threads(all);
}
BENCHMARK_CAPTURE(RunSimPlays, random_threads, SimBot::Random, 0)
    ->Apply(SimThreadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A bot's search for one swap on a board of the plain level after a few swaps: every legal swap
// found, and for greedy each one's effect read.
void BM_BotChoice(benchmark::State& state, bool effects) {
    PlayThread thread;
    const std::optional<LevelParseResult> level = ThirtyMoveLevel(state);
    if (!level) return;
    HeadlessPlay play(*level, 1);
    std::optional<SimGrid> grid;
    std::optional<SimTargets> targets;
    double readMicros = 0.0;
    play.Play(3, [&](Board& b, std::size_t made) -> std::optional<PlaySwap> {
        if (made < 5) return FirstLineSwap(b);
        // Reading the board into a grid happens inside a play only: timed here, by hand.
        constexpr int kReads = 2000;
        const std::int64_t t0 = ThreadCpuNanos();
        for (int r = 0; r < kReads; ++r) benchmark::DoNotOptimize(SimGrid::Of(b));
        readMicros = static_cast<double>(ThreadCpuNanos() - t0) / 1e3 / kReads;
        grid = SimGrid::Of(b);
        targets = SimTargets::Of(level->level, b);
        return std::nullopt;
    }, false);
    if (!grid) {
        state.SkipWithError("the play ended before its fifth swap");
        return;
    }
    std::size_t legal = 0;
    for (auto _ : state) {
        const std::vector<PlaySwap> swaps = LegalSwaps(*grid);
        legal = swaps.size();
        if (effects)
            for (const PlaySwap& s : swaps) benchmark::DoNotOptimize(EffectOf(*grid, *targets, s));
        benchmark::DoNotOptimize(swaps.data());
    }
    state.counters["legal_swaps"] = static_cast<double>(legal);
    state.counters["grid_read_us"] = readMicros;
}
BENCHMARK_CAPTURE(BM_BotChoice, random, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BotChoice, greedy, true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace crumble::bench

namespace crumble::bench {
namespace {

// What a rollout pays before its first swap: a PlayFrom of a copy taken after 15 swaps that makes
// no swap (the level started, the clock run to the copy's moment, the copy put in, torn down).
void BM_PlayFromCopy(benchmark::State& state) {
    PlayThread thread;
    const std::optional<LevelParseResult> level = ThirtyMoveLevel(state);
    if (!level) return;
    HeadlessPlay play(*level, 1);
    PlayCopy copy;
    bool copied = false;
    play.Play(3, [&](Board& b, std::size_t made) -> std::optional<PlaySwap> {
        if (made < 15) return FirstLineSwap(b);
        copied = play.Copy(copy);
        return std::nullopt;
    }, false);
    if (!copied) {
        state.SkipWithError("no copy after 15 swaps");
        return;
    }
    const HeadlessPlay::Chooser none = [](Board&, std::size_t) { return std::optional<PlaySwap>(); };
    for (auto _ : state) {
        const PlayResult r = play.PlayFrom(3, copy, 15, none, false);
        if (r.stop != PlayStop::Played) {
            state.SkipWithError("the copy did not go in");
            break;
        }
    }
    state.counters["copy_clock_s"] = copy.rules.clock.time;
}
BENCHMARK(BM_PlayFromCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace crumble::bench
