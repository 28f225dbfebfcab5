#pragma once

// Runs a world's frames on a virtual clock that the caller moves: fixed steps, or jumps from one
// deadline to the next, and a scripted pointer. The headless backend and headless plays drive their
// worlds with it, so both step a game the same way.

#include <functional>
#include <vector>

#include "platform/math.h"

namespace crumble {

class World;

enum class RunMode { Fixed, FastForward };

class FrameDriver {
  public:
    explicit FrameDriver(World& world) : world_(world) {}

    // One frame of dt seconds (real time; game time moves by dt x timeScale); the world cuts it where
    // timed input (PressAt) falls.
    void Step(float dt);
    // Frames of `step` seconds until `seconds` have passed (the last one shorter if needed).
    void RunFixed(float seconds, float step = 1.0f / 60.0f);
    // Frames that jump to the next deadline, at least one frame per deadline, never longer than the
    // cap (so per-frame polling still runs) and 1/60 s while something waits for a frame.
    void RunFastForward(float seconds);
    // Fast-forward frames until the clock reads exactly `time` (seconds since the start), the last
    // one landing on it rather than a rounding beside it; nothing when the clock is there already.
    void RunFastForwardTo(double time);
    // Frames until the clock reads exactly `time`: fixed steps of `step` with the last one cut short to
    // land on it, or fast-forward frames (RunFastForwardTo). Nothing when the clock is there already.
    void RunTo(double time, RunMode mode = RunMode::Fixed, float step = 1.0f / 60.0f);
    // The same, stopping after the first frame at whose end stopEarly() holds: true when the clock
    // reached `time` with it false after every frame (and at once when it is there already).
    bool RunTo(double time, const std::function<bool()>& stopEarly, RunMode mode = RunMode::Fixed,
               float step = 1.0f / 60.0f);
    // Runs until pred() is true after a frame (true) or maxSeconds have passed (false).
    bool RunUntil(const std::function<bool()>& pred, float maxSeconds, RunMode mode = RunMode::Fixed,
                  float step = 1.0f / 60.0f);
    // Moments without frames up to `time` (World::RunMoments): every deadline by then runs, no input
    // is taken. True when it stopped early, after a moment at whose end stop() held.
    bool RunMoments(double time, const std::function<bool()>& stop = {});
    // A pointer event at the present moment taken with no frame, for a player nobody watches whose
    // input goes straight to what decides it: the world's input takes the event as a frame would (so
    // the pointer stands and is held as after that frame), take() runs with the world current and
    // reads it, then every deadline take() made due at this moment runs, as the rest of a frame of no
    // length would run them. False, with nothing run, when the moment needs a real frame: the world
    // wants one (a component to start, a routine waiting for a frame, something to tear down or load,
    // input queued) or, for a press, a UI element under `screen` would take it (what the UI's pointer
    // does later in a gesture depends only on what the press landed on). The deadlines up to the
    // moment are the caller's to run first (RunMoments).
    enum class PointerKind { Down, Move, Up };
    bool TakeWithoutFrame(PointerKind kind, Vec2 screen, const std::function<void()>& take);
    void SetFastForwardCap(float seconds) { cap_ = seconds > 0.0f ? seconds : cap_; }
    float fastForwardCap() const { return cap_; }

    // Scripted pointer in screen pixels (origin bottom-left, y up). Events come with the next frame,
    // at its end, each in a frame of its own there (World::TickSeconds).
    void Press(Vec2 screen);
    void MoveTo(Vec2 screen);
    void Release();
    void BackKey();
    // The same at a moment of the clock (seconds since the start): the world takes the event at that
    // moment, after every deadline up to it, whatever the frames that run there. Events of one moment
    // are taken one after the other, in the order given; a moment already passed is taken at once.
    void PressAt(double time, Vec2 screen);
    void MoveToAt(double time, Vec2 screen);
    void ReleaseAt(double time);  // where the pointer is by then
    // Timed input not taken yet (still here, or handed to the world for a moment to come).
    bool HasTimedInput() const;
    // Forgets where the pointer was and the input still to come (a reset world).
    void ResetPointer() {
        pointer_ = {};
        timed_.clear();
    }
    // Screen point of a world point through the main camera (the screen centre without a camera).
    Vec2 ScreenPointOf(Vec3 world) const;
    World& world() const { return world_; }

  private:
    struct TimedPointer {
        double time;
        PointerKind kind;
        Vec2 screen;
    };

    double NextFastForwardStep(double endTime) const;
    // The longest step not past `time` (the whole way when that lands on it exactly).
    double StepTowards(double time) const;
    void AddTimed(double time, PointerKind kind, Vec2 screen);
    // The game time of a moment of the clock (they differ once the time scale is not 1).
    double GameMomentOf(double time) const;
    // One frame of dt seconds, handing the world the timed input due by its end.
    void Frame(double dt);

    World& world_;
    Vec2 pointer_{};
    float cap_ = 0.25f;
    std::vector<TimedPointer> timed_;  // by time, then in the order given
};

}  // namespace crumble
