#pragma once

#include <cstdint>

namespace crumble {

// Seedable, platform-independent random numbers (xoshiro256** seeded through splitmix64; the
// distributions are our own, so a seed gives the same draws with every compiler and library).
class Random {
  public:
    Random();  // seeded from the clock
    explicit Random(std::uint64_t seed);

    void Seed(std::uint64_t seed);
    void seed(std::uint64_t s) { Seed(s); }
    std::uint64_t initialSeed() const { return seed_; }

    // Uniform integer in [a, b). a == b returns a; a > b gives a value in (b, a].
    int Range(int a, int b);
    // Uniform float in [a, b) (a when a == b).
    float Range(float a, float b);
    // Uniform float in [0, 1).
    float Value();
    // Uniform integer in [0, n) for n > 0, else 0; unbiased.
    std::uint64_t Below(std::uint64_t n);
    std::uint64_t NextU64();

    // A generator of its own for `key`, seeded from this one's seed without drawing from it: for
    // looks (a flight's bend, which hint or cheer shows), so that they never move the rules' draws
    // however their moments fall. The same seed and key give the same stream.
    Random Stream(std::uint64_t key) const;

    // The current world's generator.
    static Random& Current();

  private:
    std::uint64_t s_[4] = {};
    std::uint64_t seed_ = 0;
};

}  // namespace crumble
