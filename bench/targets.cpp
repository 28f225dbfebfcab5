// The headless play against its targets, measured side by side in one benchmark so the machine's
// load of the moment weighs on every figure alike. Each seed is played three ways: the headless
// play without a log, the same play with the event log, and the bare resolver
// (bare_resolver.h). An iteration is seeds 1..8 each way (the bare ones several times over), each
// way after untimed plays of its own, each play timed on its own in this thread's CPU time; the
// counters give the medians and their ratios:
//   play_ms, plays_per_s   median CPU of a play without a log, and plays a second at that median
//   log_play_ms, log_ratio the play with the log, and its median over the play's
//   bare_us, bare_ratio    the bare resolver, and the play's median over its
//   allocs_per_play, bytes_per_play, allocs_per_turn, bytes_per_turn   heap calls of the play
//                          without a log, and of its steady turns (play_driver.h); the _log
//                          ones of the play with the log
// The iteration's own time is the sum of all those plays and means nothing alone.
//
// With CRUMBLE_COUNTED_PLAYS=n in the environment, BM_CountedPlays/{headless,log,bare} are there as
// well: n plays each, nothing else in their measured calls, for tools/measure/instructions.sh to
// count instructions in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "bare_resolver.h"
#include "play_driver.h"

namespace crumble::bench {
namespace {

// Both kinds of play loaded and checked, or why not.
struct Plays {
    PlayThread thread;
    std::optional<LevelParseResult> level = PlainLevel();
    std::optional<BareCells> cells = LevelOneCells();
    std::optional<HeadlessPlay> play;
    CountingPlayer player;      // of the plays without a log
    CountingPlayer logPlayer;   // of those with it
    CountingPlayer warmPlayer;  // of the untimed ones, so their turns are not counted
    std::string fault;

    Plays() {
        if (!AllocCountInEffect())
            fault = "the counting operator new is not the one in use";
        else if (!level)
            fault = "level 1 did not load as a plain 9 x 9 level";
        else if (!cells)
            fault = "level 1 did not load as a 9 x 9 level";
        if (!fault.empty()) return;
        play.emplace(*level, kPlainLevelNumber);
        // Also the warm-up: the first play on the world registers the templates.
        fault = CheckPlays(*play, player.chooser());
    }
    // The bare resolver's checked pass; not in the counted runs, which count every call of BarePlay.
    void CheckBare() {
        for (std::uint64_t seed = 1; seed <= kSeeds && fault.empty(); ++seed) {
            BareStats st;
            if (std::string f = BarePlay(*cells, seed, st, true); !f.empty())
                fault = "bare seed " + std::to_string(seed) + ": " + f;
        }
    }
};

static_assert(kBareSwaps == kSwaps, "the yardstick plays as many swaps as the play");

// Rounds of bare plays over the seeds per iteration, the first ones untimed. Behind the headless
// plays the bare resolver's first round runs a third slower, and it takes some 60 plays to come
// back to its figure alone (BM_BareResolver, warm): the ratio is to the warm figure.
constexpr int kBareWarmRounds = 12;
constexpr int kBareRounds = 28;

double Nanos(std::int64_t from, std::int64_t to) {
    return static_cast<double>(to - from);
}

void BM_HeadlessTargets(benchmark::State& state) {
    Plays p;
    p.CheckBare();
    if (!p.fault.empty()) {
        state.SkipWithError(p.fault.c_str());
        return;
    }
    const TurnAllocs quietBefore = p.player.steady(), loggedBefore = p.logPlayer.steady();
    std::vector<double> quiet, logged, bare;  // ns a play
    AllocCount quietAllocs, loggedAllocs;
    std::uint64_t plays = 0;
    const auto full = static_cast<std::size_t>(kSwaps);
    for (auto _ : state) {
        // Runs of each kind, so that each plays on caches and predictors of its own, each run after
        // an untimed play of its kind (the bare resolver needs more: kBareWarmRounds).
        (void)TimedPlay(*p.play, kSeeds, p.warmPlayer.chooser(), false);
        for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
            const AllocCount a0 = ThreadAllocs();
            const std::int64_t c0 = ThreadCpuNanos();
            const PlayOutcome r = TimedPlay(*p.play, seed, p.player.chooser(), false);
            const std::int64_t c1 = ThreadCpuNanos();
            quietAllocs += ThreadAllocs() - a0;
            quiet.push_back(Nanos(c0, c1));
            if (r.stop != PlayStop::Played || r.swapsMade != full)
                p.fault = "a play without the log fell short";
        }
        (void)TimedPlay(*p.play, kSeeds, p.warmPlayer.chooser(), true);
        for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
            const AllocCount a0 = ThreadAllocs();
            const std::int64_t c0 = ThreadCpuNanos();
            const PlayOutcome r = TimedPlay(*p.play, seed, p.logPlayer.chooser(), true);
            const std::int64_t c1 = ThreadCpuNanos();
            loggedAllocs += ThreadAllocs() - a0;
            logged.push_back(Nanos(c0, c1));
            if (r.stop != PlayStop::Played || r.swapsMade != full) p.fault = "a play with the log fell short";
        }
        for (int round = 0; round < kBareRounds; ++round)
            for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
                BareStats st;
                const std::int64_t c0 = ThreadCpuNanos();
                std::string f = BarePlay(*p.cells, seed, st, false);
                const std::int64_t c1 = ThreadCpuNanos();
                if (round >= kBareWarmRounds) bare.push_back(Nanos(c0, c1));
                benchmark::DoNotOptimize(st.points);
                if (!f.empty()) p.fault = "bare: " + f;
            }
        plays += kSeeds;
        if (!p.fault.empty()) {
            state.SkipWithError(p.fault.c_str());
            break;
        }
    }
    const double q = Median(quiet) / 1e6, l = Median(logged) / 1e6, b = Median(bare) / 1e6;
    auto& c = state.counters;
    c["play_ms"] = q;
    c["plays_per_s"] = q > 0 ? 1000.0 / q : 0.0;
    c["log_play_ms"] = l;
    c["log_ratio"] = q > 0 ? l / q : 0.0;
    c["bare_us"] = b * 1000.0;
    c["bare_ratio"] = b > 0 ? q / b : 0.0;
    const double n = static_cast<double>(std::max<std::uint64_t>(plays, 1));
    c["allocs_per_play"] = static_cast<double>(quietAllocs.news) / n;
    c["bytes_per_play"] = static_cast<double>(quietAllocs.bytes) / n;
    c["allocs_per_play_log"] = static_cast<double>(loggedAllocs.news) / n;
    const auto perTurn = [&c](const char* news, const char* bytes, const TurnAllocs& before,
                              const TurnAllocs& after) {
        const double turns = static_cast<double>(after.turns - before.turns);
        if (turns <= 0) return;
        const AllocCount d = after.total - before.total;
        c[news] = static_cast<double>(d.news) / turns;
        if (bytes) c[bytes] = static_cast<double>(d.bytes) / turns;
    };
    perTurn("allocs_per_turn", "bytes_per_turn", quietBefore, p.player.steady());
    perTurn("allocs_per_turn_log", nullptr, loggedBefore, p.logPlayer.steady());
}
BENCHMARK(BM_HeadlessTargets)->Unit(benchmark::kMillisecond);

// n plays with nothing else inside TimedPlay or BarePlay (the checks and the warm-up call
// HeadlessPlay::Play directly), for a count of instructions in those two functions alone.
void CountedHeadless(benchmark::State& state, bool log) {
    Plays p;
    if (!p.fault.empty()) {
        state.SkipWithError(p.fault.c_str());
        return;
    }
    std::uint64_t k = 0;
    for (auto _ : state) {
        const PlayOutcome r = TimedPlay(*p.play, 1 + k++ % kSeeds, p.player.chooser(), log);
        if (r.stop != PlayStop::Played || r.swapsMade != static_cast<std::size_t>(kSwaps)) {
            state.SkipWithError("a headless play did not make all its swaps");
            break;
        }
    }
    state.counters["plays"] = static_cast<double>(k);
}

void CountedBare(benchmark::State& state) {
    Plays p;
    if (!p.fault.empty()) {
        state.SkipWithError(p.fault.c_str());
        return;
    }
    std::uint64_t k = 0;
    for (auto _ : state) {
        BareStats st;
        if (std::string f = BarePlay(*p.cells, 1 + k++ % kSeeds, st, false); !f.empty()) {
            state.SkipWithError(f.c_str());
            break;
        }
        benchmark::DoNotOptimize(st.points);
    }
    state.counters["plays"] = static_cast<double>(k);
}

[[maybe_unused]] const bool kCountedPlays = [] {
    const char* env = std::getenv("CRUMBLE_COUNTED_PLAYS");
    const long n = env ? std::strtol(env, nullptr, 10) : 0;
    if (n <= 0) return false;
    benchmark::RegisterBenchmark("BM_CountedPlays/headless", CountedHeadless, false)->Iterations(n);
    benchmark::RegisterBenchmark("BM_CountedPlays/log", CountedHeadless, true)->Iterations(n);
    benchmark::RegisterBenchmark("BM_CountedPlays/bare", CountedBare)->Iterations(n);
    return true;
}();

}  // namespace
}  // namespace crumble::bench
