/*
 * Supplies the scalar helpers, vectors and colour that the platform code computes with. All are
 * small value types without shared state, and most operations are constexpr. The vector and colour
 * Lerps build on Mathf::Clamp01, so the plain Lerp forms stop at the end values while the
 * Unclamped ones extrapolate. Vector equality has a tolerance; colour equality is exact.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace crumble {

struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    static constexpr float Epsilon = 1e-6f;

    // The lower bound is tested first, so it wins for a value below it even if the bounds are
    // swapped. A NaN fails both comparisons and comes back unchanged.
    static constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    // Lerp(10, 20, 1.5) gives 20, where LerpUnclamped gives 25.
    static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Equal ends return 0 instead of dividing by zero. Descending ranges work too: InverseLerp(10,
    // 0, 2.5) is -7.5 / -10 = 0.75.
    static float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
    // Equal within a small relative tolerance (absolute near zero).
    static bool Approximately(float a, float b) {
        // The tolerance is 8e-6 until the larger magnitude passes 8, then grows with it: around
        // 1000 it is about 0.001.
        return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8.0f);
    }
    static float MoveTowards(float current, float target, float maxDelta) {
        // Returning the target itself prevents overshoot, so repeated calls settle exactly: from 0
        // to 10 by 3 goes 3, 6, 9, 10. maxDelta is expected to be non-negative.
        if (std::fabs(target - current) <= maxDelta) return target;
        return current + (target > current ? maxDelta : -maxDelta);
    }
    // Zero counts as positive, so the result is never 0.
    static constexpr float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
    // Floor, unlike truncation, wraps negative values upwards: Repeat(-30, 360) is -30 + 360 =
    // 330. The clamp catches rounding that would land just outside the range. The length must be
    // greater than zero.
    static float Repeat(float t, float length) {
        return Clamp(t - std::floor(t / length) * length, 0.0f, length);
    }
    // Folds a sawtooth of twice the length into a triangle: with length 3, t = 4 gives 3 - |4 - 3|
    // = 2, already on the way back.
    static float PingPong(float t, float length) {
        t = Repeat(t, length * 2.0f);
        return length - std::fabs(t - length);
    }
    // Shortest signed difference between two angles in degrees, in (-180, 180].
    static float DeltaAngle(float current, float target) {
        // Wraps into 0..360 first, then takes the short way round: 350 to 10 gives 20, and 10 to
        // 350 gives 340, which becomes -20.
        float d = Repeat(target - current, 360.0f);
        if (d > 180.0f) d -= 360.0f;
        return d;
    }
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The result of this and the next
    // two must fit an int.
    static int RoundToInt(float v) { return static_cast<int>(std::lround(v)); }
    static int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
    static int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
};

// A 2D point or direction, zero by default. Because == has a tolerance it is not transitive: x
// values 0, 8e-6 and 1.6e-5 are equal to their neighbours, but the first and last differ. Do not
// group or hash by it.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vec2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vec2 one() { return {1.0f, 1.0f}; }

    float Magnitude() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when only comparing lengths; compare it with a squared limit.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    Vec2 Normalized() const {
        float m = Magnitude();
        // A vector too short to have a reliable direction gives zero, which also avoids dividing
        // by zero. Callers must expect a result that is not of unit length.
        return m > 1e-5f ? Vec2{x / m, y / m} : Vec2{};
    }
    static float Distance(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}.Magnitude(); }
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Equal when closer than 1e-5 (the usual engine rule, so positions that went through a
    // transform still compare equal). Use Exactly() for bit equality.
    constexpr bool operator==(Vec2 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
    constexpr bool Exactly(Vec2 o) const { return x == o.x && y == o.y; }
};
// Lets the scalar stand on the left as well.
constexpr Vec2 operator*(float s, Vec2 v) {
    return v * s;
}

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // A Vec2 passes silently wherever a Vec3 is expected, and z becomes 0, so assigning one to a
    // position with depth loses that depth.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0.0f) {}  // NOLINT: implicit like the usual engine

    static constexpr Vec3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vec3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vec3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vec3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 right() { return {1.0f, 0.0f, 0.0f}; }

    constexpr Vec2 xy() const { return {x, y}; }
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    Vec3 Normalized() const {
        float m = Magnitude();
        return m > 1e-5f ? Vec3{x / m, y / m, z / m} : Vec3{};
    }
    static float Distance(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}.Magnitude(); }
    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments matters: right cross up is (0, 0, 1), and swapping them flips the
    // sign.
    static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Multiplies component by component; operator* takes only a scalar.
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static constexpr Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
        Vec3 d{target.x - current.x, target.y - current.y, target.z - current.z};
        float m = d.Magnitude();
        // The zero test matters when maxDistance is negative: the first test then fails even at
        // the target, and the division below would be 0 / 0. Otherwise the step follows the unit
        // direction: from the origin to (3, 4, 0) by 1 gives (0.6, 0.8, 0).
        if (m <= maxDistance || m == 0.0f) return target;
        return {current.x + d.x / m * maxDistance, current.y + d.y / m * maxDistance,
                current.z + d.z / m * maxDistance};
    }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Equal when closer than 1e-5 (see Vec2). Exactly() compares bits.
    constexpr bool operator==(Vec3 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
    constexpr bool Exactly(Vec3 o) const { return x == o.x && y == o.y && z == o.z; }
};
constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}

// Channels are floats, nominally 0..1, and opaque white by default. Nothing here clamps them, so
// values outside that range pass through.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // From 0xRRGGBB and an alpha in 0..1.
    static constexpr Color Hex(std::uint32_t rgb, float alpha = 1.0f) {
        // Each byte is shifted down, masked and scaled: 0xFF8000 gives r = 1, g = 128 / 255, about
        // 0.502, and b = 0. Bits above the lowest 24 are ignored.
        return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                static_cast<float>((rgb >> 8) & 0xff) / 255.0f, static_cast<float>(rgb & 0xff) / 255.0f,
                alpha};
    }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr Color Lerp(Color x, Color y, float t) {
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // Tints channel by channel: white changes nothing, and alphas multiply too, so 0.5 times 0.5
    // gives 0.25.
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color& o) const = default;

    // Only declared here, because Color is still incomplete inside its own body; the constexpr
    // definitions follow the class.
    static const Color white;
    static const Color black;
    static const Color clear;
    static const Color red;
    static const Color green;
    static const Color blue;
    static const Color yellow;
    static const Color cyan;
    static const Color magenta;
    static const Color gray;
};

// Being inline lets every source file that includes this header share one definition without a
// link error.
inline constexpr Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Color::red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::blue{0.0f, 0.0f, 1.0f, 1.0f};
// Not pure yellow, so it does not compare equal to Hex(0xFFFF00).
inline constexpr Color Color::yellow{1.0f, 0.92f, 0.016f, 1.0f};
inline constexpr Color Color::cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1.0f};

// Free Lerp helpers so game code can write Lerp(a, b, t) for any of the types.
constexpr float Lerp(float a, float b, float t) {
    return Mathf::Lerp(a, b, t);
}
constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) {
    return Vec2::Lerp(a, b, t);
}
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return Vec3::Lerp(a, b, t);
}
// Blends alpha with the other channels, so fading to Color::clear also darkens: white halfway
// there is 0.5 in all four. Fade to WithAlpha(0) of the same colour to keep its tone.
constexpr Color Lerp(Color a, Color b, float t) {
    return Color::Lerp(a, b, t);
}

}  // namespace crumble
