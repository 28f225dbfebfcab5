#pragma once

#include <cstdint>

namespace crumble {

// The clock of one world. Game time (`time`) advances by frame time x timeScale; waits, tweens,
// invokes and delayed destruction run on game time.
struct TimeState {
    double time = 0.0;          // game time, seconds
    double unscaledTime = 0.0;  // real (virtual, in headless) seconds since the world started
    float deltaTime = 0.0f;     // game seconds of the current frame
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    std::int64_t frameCount = 0;
};

// Static view of the current world's clock, for game code (Time::deltaTime() ...).
// While a due routine, tween callback or invoke runs, time() reads that event's deadline.
class Time {
  public:
    static float time();
    static double timeAsDouble();
    static float deltaTime();
    static float unscaledTime();
    static float unscaledDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values are clamped to 0
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);  // must be > 0; others are ignored and logged
    static std::int64_t frameCount();
};

}  // namespace crumble
