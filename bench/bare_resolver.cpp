// The yardstick for BM_ReplayPlay: the same kind of play (level 1's cells, six colours, 30 swaps by
// the first-line player, seeds 1..8 in turn) resolved on a plain array, with no scene, no objects
// and no clock. Lines of three or more in rows and columns go, pieces fall within their column over
// the playable cells, the top is refilled at random, until nothing matches; no specials, no targets.
// The gap between the two figures is what the engine spends beyond the rules themselves.
#include "bare_resolver.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "play_driver.h"

#include "kinds/item_type.h"
#include "level/level_parser.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "scenes/headless_play.h"

namespace crumble::bench {
namespace {

constexpr int kSize = kBareSize;
constexpr int kCells = kSize * kSize;
constexpr int kColours = 6;
constexpr int kPointsPerCookie = 60;

using Mask = BareCells;
using Stats = BareStats;

}  // namespace

std::optional<BareCells> LevelOneCells() {
    auto text = Resources::LoadText("levels/1");
    if (!text) return std::nullopt;
    const LevelParseResult parsed = ParseLevel(*text, "levels/1");
    if (!parsed.ok() || parsed.level.row != kSize || parsed.level.column != kSize ||
        parsed.level.tileLayerData.size() != static_cast<std::size_t>(kCells))
        return std::nullopt;
    Mask live{};
    for (int o = 0; o < kCells; ++o) {
        const TILE_TYPE t = parsed.level.tileLayerData[o];
        live[o] = t == TILE_TYPE::LIGHT_TILE || t == TILE_TYPE::DARD_TILE;
    }
    return live;
}

namespace {

// splitmix64: cheap and good enough to draw colours.
struct SplitMix {
    std::uint64_t s;
    std::uint64_t Next() {
        std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::uint8_t Colour() { return static_cast<std::uint8_t>(1 + (((Next() >> 32) * kColours) >> 32)); }
};

struct Swap {
    int i, j, di, dj;
};

class BareBoard {
  public:
    BareBoard(const Mask& live, std::uint64_t seed) : live_(live), rng_{seed} { Fill(); }

    std::uint8_t At(int i, int j) const {
        if (i < 0 || j < 0 || i >= kSize || j >= kSize) return 0;
        return c_[i * kSize + j];
    }

    // A fill with no line in it, drawn again until some swap makes one.
    void Fill() {
        do {
            for (int o = 0; o < kCells; ++o) {
                c_[o] = 0;
                if (!live_[o]) continue;
                const int i = o / kSize, j = o % kSize;
                std::uint8_t v;
                do v = rng_.Colour();
                while ((At(i, j - 1) == v && At(i, j - 2) == v) || (At(i - 1, j) == v && At(i - 2, j) == v));
                c_[o] = v;
            }
        } while (!FirstLineSwap());
    }

    // The engine's player on this array.
    std::optional<Swap> FirstLineSwap() const {
        const auto colour = [this](int i, int j) { return static_cast<int>(At(i, j)); };
        const std::optional<PlaySwap> s = FirstLineSwapIn(kSize, kSize, colour);
        if (!s) return std::nullopt;
        return Swap{s->i, s->j, s->di, s->dj};
    }

    // Swaps and resolves. False if the swap made no line (the player is wrong, not the board).
    bool Play(const Swap& s, Stats& st) {
        std::swap(c_[s.i * kSize + s.j], c_[(s.i + s.di) * kSize + s.j + s.dj]);
        ++st.swaps;
        if (!Resolve(st)) return false;
        if (!FirstLineSwap()) {
            ++st.reshuffles;
            Fill();
        }
        return true;
    }

    // Destroys lines, drops, refills, again until nothing matches. False if nothing matched at all.
    bool Resolve(Stats& st) {
        bool any = false;
        while (int n = DestroyLines()) {
            any = true;
            ++st.cascades;
            st.destroyed += n;
            st.points += static_cast<long>(n) * kPointsPerCookie;
            Drop();
        }
        return any;
    }

    // What a resolved board must be, checked another way than the resolver works: no playable cell
    // empty, no unplayable one filled, and no cell with two of its colour beside it in a row or a
    // column. Empty when it holds.
    std::string Fault() const {
        for (int i = 0; i < kSize; ++i)
            for (int j = 0; j < kSize; ++j) {
                const int v = At(i, j);
                if (live_[i * kSize + j] != (v != 0)) return "a hole or a piece off the board";
                if (v == 0) continue;
                if ((At(i, j - 1) == v && At(i, j + 1) == v) || (At(i - 1, j) == v && At(i + 1, j) == v))
                    return "a line left after resolving";
            }
        if (!FirstLineSwap()) return "no swap left and no reshuffle";
        return {};
    }

  private:
    // Marks every run of 3+ in rows and columns, then clears the marked cells; gives how many.
    int DestroyLines() {
        std::array<bool, kCells> hit{};
        bool found = false;
        for (int a = 0; a < kSize; ++a)
            for (int step : {1, kSize}) {
                // Row a when step is 1, column a when step is kSize.
                const int first = step == 1 ? a * kSize : a;
                int run = 1;
                for (int k = 1; k <= kSize; ++k) {
                    const int o = first + k * step;
                    if (k < kSize && c_[o] != 0 && c_[o] == c_[o - step]) {
                        ++run;
                        continue;
                    }
                    if (run >= 3 && c_[o - step] != 0) {
                        found = true;
                        for (int b = 1; b <= run; ++b) hit[o - b * step] = true;
                    }
                    run = 1;
                }
            }
        if (!found) return 0;
        int n = 0;
        for (int o = 0; o < kCells; ++o)
            if (hit[o]) {
                c_[o] = 0;
                ++n;
            }
        return n;
    }

    // Pieces fall to the lowest free playable cell of their column; the top is drawn afresh.
    void Drop() {
        for (int j = 0; j < kSize; ++j) {
            int to = kSize - 1;
            for (int i = kSize - 1; i >= 0; --i) {
                if (!live_[i * kSize + j]) continue;
                const std::uint8_t v = c_[i * kSize + j];
                if (v == 0) continue;
                while (!live_[to * kSize + j]) --to;
                c_[i * kSize + j] = 0;
                c_[to * kSize + j] = v;
                --to;
            }
            for (; to >= 0; --to)
                if (live_[to * kSize + j]) c_[to * kSize + j] = rng_.Colour();
        }
    }

    const Mask& live_;
    SplitMix rng_;
    std::array<std::uint8_t, kCells> c_{};
};

}  // namespace

std::string BarePlay(const BareCells& live, std::uint64_t seed, BareStats& st, bool check) {
    BareBoard b(live, seed);
    if (check) {
        if (std::string f = b.Fault(); !f.empty()) return "fill: " + f;
    }
    for (int k = 0; k < kBareSwaps; ++k) {
        const std::optional<Swap> s = b.FirstLineSwap();
        if (!s) return "no swap found";  // Fill and Play leave one
        if (!b.Play(*s, st)) return "the chosen swap made no line";
        if (check) {
            if (std::string f = b.Fault(); !f.empty()) return f;
        }
    }
    return {};
}

namespace {

void BM_BareResolver(benchmark::State& state) {
    SetLogSink([](std::string_view) {});
    const std::optional<Mask> live = LevelOneCells();
    SetLogSink({});
    if (!live) {
        state.SkipWithError("level 1 did not load as a 9 x 9 level");
        return;
    }
    // The checked pass over all eight seeds, untimed, before the timed plays.
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        Stats st;
        if (std::string f = BarePlay(*live, seed, st, true); !f.empty()) {
            state.SkipWithError(("seed " + std::to_string(seed) + ": " + f).c_str());
            return;
        }
    }
    Stats total;
    std::uint64_t seed = 0;
    AllocCount allocs;
    std::vector<double> cpuUs;
    for (auto _ : state) {
        Stats st;
        const AllocCount a0 = ThreadAllocs();
        const std::int64_t c0 = ThreadCpuNanos();
        std::string f = BarePlay(*live, 1 + seed++ % 8, st, false);
        const std::int64_t c1 = ThreadCpuNanos();
        allocs += ThreadAllocs() - a0;
        cpuUs.push_back(static_cast<double>(c1 - c0) / 1e3);
        if (!f.empty()) {
            state.SkipWithError(f.c_str());
            break;
        }
        benchmark::DoNotOptimize(st.points);
        total.swaps += st.swaps;
        total.cascades += st.cascades;
        total.destroyed += st.destroyed;
        total.reshuffles += st.reshuffles;
        total.points += st.points;
    }
    using C = benchmark::Counter;
    // The array resolver allocates nothing: a figure above 0 means the yardstick or the counter is wrong.
    state.counters["median_play_us"] = Median(cpuUs);
    state.counters["allocs_per_play"] = C(static_cast<double>(allocs.news), C::kAvgIterations);
    state.counters["swaps"] = C(total.swaps, C::kAvgIterations);
    state.counters["cascades"] = C(total.cascades, C::kAvgIterations);
    state.counters["destroyed"] = C(total.destroyed, C::kAvgIterations);
    state.counters["reshuffles"] = C(total.reshuffles, C::kAvgIterations);
    state.counters["points"] = C(static_cast<double>(total.points), C::kAvgIterations);
}
BENCHMARK(BM_BareResolver)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace crumble::bench
