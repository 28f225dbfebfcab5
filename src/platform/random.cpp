/*
 * Produces repeatable random numbers from one 64-bit seed. Seed() spreads the seed over four state
 * words, NextU64() advances them, and the integer and float draws are built on it, so one extra
 * draw shifts those that follow. Stream() starts from the stored seed, not the moving state, so
 * its result does not depend on how many draws came before.
 */
#include "platform/random.h"

#include <chrono>
#include <random>

#include "platform/world.h"

namespace crumble {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) {
    // k must lie between 1 and 63, since a shift by 64 is undefined.
    return (x << k) | (x >> (64 - k));
}

std::uint64_t ClockSeed() {
    auto t = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::random_device rd;
    return t ^ (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}
}  // namespace

Random::Random() {
    Seed(ClockSeed());
}

Random::Random(std::uint64_t seed) {
    Seed(seed);
}

void Random::Seed(std::uint64_t seed) {
    seed_ = seed;
    std::uint64_t x = seed;
    // SplitMix() moves x on at each call, so the four words differ and cannot all be zero, a state
    // NextU64() could never leave.
    for (auto& s : s_) s = SplitMix(x);
}

std::uint64_t Random::NextU64() {
    // xoshiro256**
    std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

std::uint64_t Random::Below(std::uint64_t n) {
    if (n == 0) return 0;
    // Rejection of the short top band keeps every value equally likely.
    std::uint64_t threshold = (0 - n) % n;
    // The threshold is 2^64 mod n. For n = 10 it is 6: draws 0 to 5 are thrown away, and the count
    // of those left divides evenly by ten.
    for (;;) {
        std::uint64_t x = NextU64();
        if (x >= threshold) return x % n;
    }
}

int Random::Range(int a, int b) {
    if (a == b) return a;
    if (a < b) {
        // Widened first because b - a can overflow an int.
        auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
        return static_cast<int>(a + static_cast<std::int64_t>(Below(span)));
    }
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(a) - b);
    // Range(5, 2) has a span of 3 and gives 3, 4 or 5.
    return static_cast<int>(b + 1 + static_cast<std::int64_t>(Below(span)));
}

float Random::Value() {
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216, still below
    // 1.
    return static_cast<float>(NextU64() >> 40) * (1.0f / 16777216.0f);
}

float Random::Range(float a, float b) {
    if (a == b) return a;
    float r = a + (b - a) * Value();
    // Rounding can land on b for wide ranges; keep the upper end open.
    if ((a < b && r >= b) || (a > b && r <= b)) r = a;
    return r;
}

Random Random::Stream(std::uint64_t key) const {
    // An odd multiplier spreads nearby keys apart before the seed is mixed in.
    std::uint64_t x = seed_ ^ (key * 0xd1b54a32d192ed03ULL);
    return Random(SplitMix(x));
}

Random& Random::Current() {
    return World::Current().random();
}

}  // namespace crumble
