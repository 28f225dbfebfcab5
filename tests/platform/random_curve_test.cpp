#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/curve.h"
#include "platform/random.h"

namespace crumble {
namespace {

TEST(Random, SequenceIsFixedForASeed) {
    // Reference values of xoshiro256** seeded by splitmix64, computed independently, so a change of
    // compiler or library cannot change what a seed plays.
    Random r(12345);
    EXPECT_EQ(r.NextU64(), 0xbe6a36374160d49bULL);
    EXPECT_EQ(r.NextU64(), 0x214aaa0637a688c6ULL);
    EXPECT_EQ(r.NextU64(), 0xf69d16de9954d388ULL);
    Random dice(42);
    std::vector<int> rolls;
    for (int i = 0; i < 10; ++i) rolls.push_back(dice.Range(0, 6));
    EXPECT_EQ(rolls, (std::vector<int>{0, 0, 5, 5, 4, 0, 4, 3, 4, 5}));
}

TEST(Random, ReseedingRepeatsAndSeedsDiffer) {
    Random a(7), b(8);
    std::vector<std::uint64_t> first, again, other;
    for (int i = 0; i < 8; ++i) first.push_back(a.NextU64());
    for (int i = 0; i < 8; ++i) other.push_back(b.NextU64());
    a.Seed(7);
    for (int i = 0; i < 8; ++i) again.push_back(a.NextU64());
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

TEST(Random, RangeEdges) {
    Random r(1);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(r.Range(3, 3), 3);
        EXPECT_EQ(r.Range(0, 1), 0);
        int v = r.Range(-2, 2);
        EXPECT_TRUE(v >= -2 && v < 2);
        int w = r.Range(5, 2);  // reversed: (2, 5]
        EXPECT_TRUE(w > 2 && w <= 5);
        int big = r.Range(INT_MIN, INT_MAX);
        EXPECT_LT(big, INT_MAX);
        float f = r.Range(-2.0f, 2.0f);
        EXPECT_TRUE(f >= -2.0f && f < 2.0f);
        float u = r.Value();
        EXPECT_TRUE(u >= 0.0f && u < 1.0f);
    }
    EXPECT_EQ(r.Range(1.5f, 1.5f), 1.5f);
    EXPECT_EQ(r.Below(0), 0u);
}

TEST(Random, RangeIsRoughlyUniform) {
    Random r(99);
    int counts[6] = {};
    const int n = 60000;
    for (int i = 0; i < n; ++i) counts[r.Range(0, 6)]++;
    for (int c : counts) EXPECT_NEAR(c, n / 6, n / 6 / 20);  // within 5 %
}

TEST(Curve, FlatEndsAndASmoothMiddleKey) {
    // A flight curve: flat keys at the ends, then a key added in the middle gets a smooth slope.
    AnimationCurve c{{0.0f, 1.0f}, {0.4f, 5.0f}};
    EXPECT_FLOAT_EQ(c.Evaluate(0.2f), 3.0f);  // cubic with flat ends passes the midpoint
    int i = c.AddKey(0.2f, 0.0f);
    EXPECT_EQ(i, 1);
    EXPECT_FLOAT_EQ(c.keys()[1].inTangent, 10.0f);  // (5 - 1) / 0.4
    EXPECT_FLOAT_EQ(c.Evaluate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.2f), 0.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.4f), 5.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(-1.0f), 1.0f);  // clamped outside
    EXPECT_FLOAT_EQ(c.Evaluate(0.9f), 5.0f);
    // Smooth: values just either side of the middle key are close to it.
    EXPECT_NEAR(c.Evaluate(0.199f), c.Evaluate(0.201f), 0.05f);
}

TEST(Curve, LinearAndDegenerate) {
    auto line = AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 4.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(1.5f), 3.0f);
    AnimationCurve empty;
    EXPECT_FLOAT_EQ(empty.Evaluate(1.0f), 0.0f);
    AnimationCurve one{{1.0f, 7.0f}};
    EXPECT_FLOAT_EQ(one.Evaluate(0.0f), 7.0f);
    AnimationCurve unsorted{{1.0f, 2.0f}, {0.0f, 0.0f}, {1.0f, 3.0f}};  // sorted; the last key at a time wins
    ASSERT_EQ(unsorted.length(), 2);
    EXPECT_FLOAT_EQ(unsorted.Evaluate(1.0f), 3.0f);
}

}  // namespace
}  // namespace crumble
