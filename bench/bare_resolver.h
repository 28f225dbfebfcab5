// The yardstick the headless play is held to: the same kind of play resolved on a plain array
// (bare_resolver.cpp says what it does and leaves out).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace crumble::bench {

inline constexpr int kBareSize = 9;
inline constexpr int kBareSwaps = 30;

// Which cells of the 9 x 9 grid are playable.
using BareCells = std::array<bool, kBareSize * kBareSize>;

struct BareStats {
    int swaps = 0;
    int cascades = 0;  // rounds of the resolve loop that destroyed something
    int destroyed = 0;
    int reshuffles = 0;
    long points = 0;
};

// Level 1's playable cells, read from its tile layer through the level parser.
std::optional<BareCells> LevelOneCells();

// One play of kBareSwaps swaps from a fresh fill with this seed. With `check`, the board is checked
// after every swap (another way than the resolver works). Empty when the play went as it should,
// else what went wrong. Never inlined, so an instruction count can be taken around it.
[[gnu::noinline]] std::string BarePlay(const BareCells& live, std::uint64_t seed, BareStats& stats,
                                       bool check);

}  // namespace crumble::bench
