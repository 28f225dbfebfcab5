// CPU cost of one whole headless play: a plain 9 x 9 board in six colours, 30 swaps, played through
// HeadlessPlay as `crumble replay` plays (the fast-forward clock between swaps, a dragged finger for
// each swap, the event log or none). Nothing draws, so this is what rules cost, with and without a
// world reused across plays, on one thread or on many. Every play's heap calls are counted
// (alloc_count.h): per play, and per steady turn of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "alloc_count.h"
#include "play_driver.h"

namespace crumble::bench {
namespace {

struct PlaysOptions {
    bool reuse = true;  // one world reset between plays, else a new one for every play
    bool log = true;
    int swaps = kSwaps;
    bool scaling = false;  // a run of the thread scaling family: its efficiency is reported
};

// The scaling family's bookkeeping. Plays a second are reckoned as the library reckons
// items_per_second with real time: all the run's plays over the mean of its threads' times, each
// thread's from its first play's start to its last play's end.
std::mutex g_scalingMutex;
// The one-thread runs so far (plays, plays a second). The runs that only tell the library how many
// plays to time are short, so only those with at least half as many plays as the longest one count.
std::vector<std::pair<double, double>> g_oneThreadRuns;
// The threads of the run under way that have finished, with their plays and seconds.
struct ScalingRun {
    int threads = 0;
    int done = 0;
    double plays = 0.0;
    double seconds = 0.0;
} g_scalingRun;

double OneThreadRate() {
    double most = 0.0;
    for (const auto& [plays, rate] : g_oneThreadRuns) most = std::max(most, plays);
    std::vector<double> rates;
    for (const auto& [plays, rate] : g_oneThreadRuns)
        if (plays * 2 >= most) rates.push_back(rate);
    return Median(rates);
}

// Plays per iteration, seeds 1..kSeeds in turn. A new world (`reuse` false) registers the templates
// and reads the sprite list for every play, as a fresh backend does; making it and tearing the last
// one down is part of its play.
void RunPlays(benchmark::State& state, PlaysOptions o) {
    if (!AllocCountInEffect()) {
        state.SkipWithError("the counting operator new is not the one in use");
        return;
    }
    PlayThread thread;
    const std::optional<LevelParseResult> level = PlainLevel();
    if (!level) {
        state.SkipWithError("level 1 did not load as a plain 9 x 9 level");
        return;
    }
    CountingPlayer player(o.swaps);
    std::optional<HeadlessPlay> play;
    play.emplace(*level, kPlainLevelNumber);
    // Checked and warmed up before the clock runs: a reused world's first play registers templates.
    if (o.swaps == kSwaps) {
        if (const std::string fault = CheckPlays(*play, player.chooser()); !fault.empty()) {
            state.SkipWithError(fault.c_str());
            return;
        }
    } else if (play->Play(1, player.chooser(), o.log).stop != PlayStop::Played) {
        state.SkipWithError("a play did not settle");
        return;
    }
    const TurnAllocs turnsBefore = player.steady();

    std::vector<double> cpuMs;
    AllocCount allocs;
    std::size_t fewest = static_cast<std::size_t>(o.swaps);
    std::uint64_t seed = 0;
    std::chrono::steady_clock::time_point begin, end;
    for (auto _ : state) {
        if (cpuMs.empty()) begin = std::chrono::steady_clock::now();
        const AllocCount a0 = ThreadAllocs();
        const std::int64_t c0 = ThreadCpuNanos();
        if (!o.reuse) play.emplace(*level, kPlainLevelNumber);
        const PlayOutcome r = TimedPlay(*play, 1 + seed++ % kSeeds, player.chooser(), o.log);
        const std::int64_t c1 = ThreadCpuNanos();
        allocs += ThreadAllocs() - a0;
        if (o.scaling) end = std::chrono::steady_clock::now();
        cpuMs.push_back(static_cast<double>(c1 - c0) / 1e6);
        fewest = std::min(fewest, r.swapsMade);
        if (r.stop != PlayStop::Played) {
            state.SkipWithError("a play did not settle");
            break;
        }
    }
    play.reset();
    if (fewest < static_cast<std::size_t>(o.swaps))
        state.SkipWithError("a play made fewer swaps than it should");

    using C = benchmark::Counter;
    state.SetItemsProcessed(state.iterations());  // plays
    state.counters["swaps"] = C(static_cast<double>(fewest), C::kAvgThreads);
    state.counters["median_play_ms"] = C(Median(cpuMs), C::kAvgThreads);
    state.counters["allocs_per_play"] = C(static_cast<double>(allocs.news), C::kAvgIterations);
    state.counters["bytes_per_play"] = C(static_cast<double>(allocs.bytes), C::kAvgIterations);
    const TurnAllocs turns{player.steady().total - turnsBefore.total,
                           player.steady().turns - turnsBefore.turns};
    if (turns.turns > 0) {
        state.counters["allocs_per_turn"] =
            C(static_cast<double>(turns.total.news) / static_cast<double>(turns.turns), C::kAvgThreads);
        state.counters["bytes_per_turn"] =
            C(static_cast<double>(turns.total.bytes) / static_cast<double>(turns.turns), C::kAvgThreads);
    }

    // Scaling: the last thread of a run to finish gives the efficiency, plays a second over n times
    // those of one thread (the counter of the others is 0, and threads' counters are summed).
    if (!o.scaling || cpuMs.empty()) return;
    const double plays = static_cast<double>(cpuMs.size());
    const double seconds = std::chrono::duration<double>(end - begin).count();
    std::lock_guard<std::mutex> lock(g_scalingMutex);
    if (state.threads() == 1) {
        if (seconds > 0.0) g_oneThreadRuns.emplace_back(plays, plays / seconds);
        return;
    }
    if (g_scalingRun.threads != state.threads()) g_scalingRun = {.threads = state.threads()};
    g_scalingRun.plays += plays;
    g_scalingRun.seconds += seconds;
    double efficiency = 0.0;
    if (++g_scalingRun.done == state.threads()) {
        const double rate = g_scalingRun.plays / (g_scalingRun.seconds / state.threads());
        if (!g_oneThreadRuns.empty()) efficiency = rate / (state.threads() * OneThreadRate());
        g_scalingRun = {};
    }
    if (!g_oneThreadRuns.empty()) state.counters["efficiency"] = efficiency;
}

void BM_ReplayPlay(benchmark::State& state, bool reuse) {
    RunPlays(state, {.reuse = reuse, .log = true});
}
BENCHMARK_CAPTURE(BM_ReplayPlay, fresh, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReplayPlay, reused, true)->Unit(benchmark::kMillisecond);

// The same plays keeping no event log, as a simulator that only wants the outcome plays them: only
// the events the scripted player watches are built.
void BM_ReplayPlayWithoutLog(benchmark::State& state) {
    RunPlays(state, {.reuse = true, .log = false});
}
BENCHMARK(BM_ReplayPlayWithoutLog)->Unit(benchmark::kMillisecond);

// The same on 1, 2, 4, 8 and every hardware thread at once (counts above the machine's left out),
// one world each, as a simulator runs them on every core. items_per_second is plays a second over
// all threads; efficiency is that over n times the one-thread figure of this run (so the one-thread
// run must come first: not with random interleaving).
void ThreadCounts(benchmark::internal::Benchmark* b) {
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    for (int n : {1, 2, 4, 8})
        if (all == 0 || n <= all) b->Threads(n);
    if (all > 0 && all != 1 && all != 2 && all != 4 && all != 8) b->Threads(all);
}
void BM_ReplayPlayThreads(benchmark::State& state) {
    RunPlays(state, {.reuse = true, .log = false, .scaling = true});
}
BENCHMARK(BM_ReplayPlayThreads)
    ->Name("BM_ReplayPlayWithoutLog/threads")
    ->Apply(ThreadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// What every play costs before its first swap: the scene built, the board filled and settled, and
// everything torn down again.
void BM_PlayWithoutSwaps(benchmark::State& state, bool reuse) {
    RunPlays(state, {.reuse = reuse, .log = true, .swaps = 0});
}
BENCHMARK_CAPTURE(BM_PlayWithoutSwaps, fresh, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayWithoutSwaps, reused, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace crumble::bench
