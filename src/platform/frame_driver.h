#pragma once

// Runs a world's frames on a virtual clock that the caller moves: fixed steps, or jumps from one
// deadline to the next, and a scripted pointer. The headless backend and headless plays drive their
// worlds with it, so both step a game the same way.

#include <functional>

#include "platform/math.h"

namespace crumble {

class World;

enum class RunMode { Fixed, FastForward };

class FrameDriver {
  public:
    explicit FrameDriver(World& world) : world_(world) {}

    // One frame of dt seconds (real time; game time moves by dt x timeScale).
    void Step(float dt);
    // Frames of `step` seconds until `seconds` have passed (the last one shorter if needed).
    void RunFixed(float seconds, float step = 1.0f / 60.0f);
    // Frames that jump to the next deadline, at least one frame per deadline, never longer than the
    // cap (so per-frame polling still runs) and 1/60 s while something waits for a frame.
    void RunFastForward(float seconds);
    // Fast-forward frames until the clock reads exactly `time` (seconds since the start), the last
    // one landing on it rather than a rounding beside it; nothing when the clock is there already.
    void RunFastForwardTo(double time);
    // Runs until pred() is true after a frame (true) or maxSeconds have passed (false).
    bool RunUntil(const std::function<bool()>& pred, float maxSeconds, RunMode mode = RunMode::Fixed,
                  float step = 1.0f / 60.0f);
    void SetFastForwardCap(float seconds) { cap_ = seconds > 0.0f ? seconds : cap_; }
    float fastForwardCap() const { return cap_; }

    // Scripted pointer in screen pixels (origin bottom-left, y up). Events apply on the next frame.
    void Press(Vec2 screen);
    void MoveTo(Vec2 screen);
    void Release();
    void BackKey();
    // Forgets where the pointer was (a reset world).
    void ResetPointer() { pointer_ = {}; }
    // Screen point of a world point through the main camera (the screen centre without a camera).
    Vec2 ScreenPointOf(Vec3 world) const;
    World& world() const { return world_; }

  private:
    double NextFastForwardStep(double endTime) const;

    World& world_;
    Vec2 pointer_{};
    float cap_ = 0.25f;
};

}  // namespace crumble
