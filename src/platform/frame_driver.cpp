#include "platform/frame_driver.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace crumble {

// A negative step counts as 0 and still runs a frame.
void FrameDriver::Step(float dt) {
    World::Scope scope(world_);
    Frame(static_cast<double>(std::max(0.0f, dt)));
}

double FrameDriver::StepTowards(double time) const {
    const double now = world_.clock().unscaledTime;
    double dt = time - now;
    // now + (time - now) can round past time; back off to the largest step that does not.
    while (dt > 0.0 && now + dt > time) dt = std::nextafter(dt, 0.0);
    return std::max(dt, 0.0);
}

// Inserting after equal times keeps the order of the calls, so a press and a release set for the
// same moment stay in that order.
void FrameDriver::AddTimed(double time, PointerKind kind, Vec2 screen) {
    auto at = std::upper_bound(timed_.begin(), timed_.end(), time,
                               [](double t, const TimedPointer& p) { return t < p.time; });
    timed_.insert(at, TimedPointer{time, kind, screen});
}

double FrameDriver::GameMomentOf(double time) const {
    const TimeState& clock = world_.clock();
    // The two clocks agree to the bit while the scale is 1 (World::TickSeconds keeps them so).
    if (clock.timeScale == 1.0f && clock.time == clock.unscaledTime) return time;
    return clock.time + (time - clock.unscaledTime) * static_cast<double>(clock.timeScale);
}

void FrameDriver::Frame(double dt) {
    // The world takes each event at its moment in a frame of its own (World::TickSeconds), so the
    // frame is not cut here; what falls due by its end goes to the world with its moment.
    const double end = world_.clock().unscaledTime + dt;
    std::size_t due = 0;
    for (; due < timed_.size() && timed_[due].time <= end; ++due) {
        const TimedPointer& p = timed_[due];
        const double moment = GameMomentOf(p.time);
        InputState& input = world_.input();
        switch (p.kind) {
            case PointerKind::Down:
                pointer_ = p.screen;
                input.QueuePointerDown(p.screen, moment);
                break;
            case PointerKind::Move:
                pointer_ = p.screen;
                input.QueuePointerMove(p.screen, moment);
                break;
            case PointerKind::Up:
                input.QueuePointerUp(pointer_, moment);
                break;
        }
    }
    timed_.erase(timed_.begin(), timed_.begin() + static_cast<std::ptrdiff_t>(due));
    world_.TickSeconds(dt);
}

void FrameDriver::RunFixed(float seconds, float step) {
    // Written as a negation so that NaN also falls back to 1/60.
    if (!(step > 0.0f)) step = 1.0f / 60.0f;
    World::Scope scope(world_);
    double end = world_.clock().unscaledTime + static_cast<double>(std::max(0.0f, seconds));
    // Within a hair of the end counts as there, so float steps do not leave a sliver frame.
    while (world_.clock().unscaledTime < end - 1e-9) {
        double left = end - world_.clock().unscaledTime;
        // The last frame shrinks to what is left: 0.1 s in steps of 0.04 runs 0.04, 0.04 and 0.02.
        Frame(std::min(static_cast<double>(step), left));
    }
}

// Steps at 1/60 s while the world wants frames, otherwise jumps to its next deadline, limited by
// cap_ and the time left. Timed pointer events are not considered here, because Frame shortens the
// step for them.
double FrameDriver::NextFastForwardStep(double endTime) const {
    double left = endTime - world_.clock().unscaledTime;
    double step;
    if (world_.WantsFrame()) {
        step = 1.0 / 60.0;
    } else {
        step = world_.SecondsUntilNextDeadline();
        // A deadline already due still needs a frame; keep the clock moving a little.
        if (step < 1e-4) step = 1e-4;
    }
    return std::max(0.0, std::min({step, static_cast<double>(cap_), left}));
}

void FrameDriver::RunFastForward(float seconds) {
    World::Scope scope(world_);
    double end = world_.clock().unscaledTime + static_cast<double>(std::max(0.0f, seconds));
    while (world_.clock().unscaledTime < end - 1e-9) Frame(NextFastForwardStep(end));
}

void FrameDriver::RunFastForwardTo(double time) {
    RunTo(time, RunMode::FastForward);
}

void FrameDriver::RunTo(double time, RunMode mode, float step) {
    RunTo(time, {}, mode, step);
}

// Unlike the runs by duration, this one has no tolerance at the end: the last step comes from
// StepTowards, so it aims at the given time without rounding past it. False means stopEarly ended
// the run; a time already reached gives true without a frame or a call to stopEarly.
bool FrameDriver::RunTo(double time, const std::function<bool()>& stopEarly, RunMode mode, float step) {
    if (!(step > 0.0f)) step = 1.0f / 60.0f;
    World::Scope scope(world_);
    while (world_.clock().unscaledTime < time) {
        const double left = time - world_.clock().unscaledTime;
        double dt = mode == RunMode::FastForward ? NextFastForwardStep(time) : static_cast<double>(step);
        if (dt >= left) dt = StepTowards(time);
        // A zero step would leave the clock in place and the loop would never end.
        if (!(dt > 0.0)) break;
        Frame(dt);
        if (stopEarly && stopEarly()) return false;
    }
    return true;
}

// The predicate is tested after each frame, not before the first. It is asked once more when time
// runs out, so with maxSeconds 0 it still decides the result; an empty one runs the full time and
// gives false.
bool FrameDriver::RunUntil(const std::function<bool()>& pred, float maxSeconds, RunMode mode, float step) {
    if (!(step > 0.0f)) step = 1.0f / 60.0f;
    World::Scope scope(world_);
    double end = world_.clock().unscaledTime + static_cast<double>(std::max(0.0f, maxSeconds));
    while (world_.clock().unscaledTime < end - 1e-9) {
        double left = end - world_.clock().unscaledTime;
        double dt = mode == RunMode::FastForward ? NextFastForwardStep(end)
                                                 : std::min(static_cast<double>(step), left);
        Frame(dt);
        if (pred && pred()) return true;
    }
    return pred && pred();
}

bool FrameDriver::RunMoments(double time, const std::function<bool()>& stop) {
    return world_.RunMoments(time, stop);
}

bool FrameDriver::TakeWithoutFrame(PointerKind kind, Vec2 screen, const std::function<void()>& take) {
    World::Scope scope(world_);
    // The UI's pointer acts only on what a press landed on: a gesture pressed clear of it stays clear.
    if (world_.WantsFrame() || !timed_.empty() || (kind == PointerKind::Down && UI::RaycastTop(screen)))
        return false;
    InputState& input = world_.input();
    const double now = world_.clock().time;
    switch (kind) {
        case PointerKind::Down:
            input.QueuePointerDown(screen, now);
            break;
        case PointerKind::Move:
            input.QueuePointerMove(screen, now);
            break;
        case PointerKind::Up:
            input.QueuePointerUp(screen, now);
            break;
    }
    pointer_ = screen;
    input.BeginFrame(true);
    take();
    // The moment's press or release is over, as the next frame would say.
    input.BeginFrame(false);
    world_.RunMoments(now);
    return true;
}

void FrameDriver::Press(Vec2 screen) {
    pointer_ = screen;
    world_.input().QueuePointerDown(screen);
}

void FrameDriver::MoveTo(Vec2 screen) {
    pointer_ = screen;
    world_.input().QueuePointerMove(screen);
}

// Lifts at the last pressed or moved position, so the point ReleaseAt stores is not used.
void FrameDriver::Release() {
    world_.input().QueuePointerUp(pointer_);
}

void FrameDriver::BackKey() {
    world_.input().QueueBackKey();
}

bool FrameDriver::HasTimedInput() const {
    return !timed_.empty() || world_.input().HasQueued();
}

void FrameDriver::PressAt(double time, Vec2 screen) {
    AddTimed(time, PointerKind::Down, screen);
}

void FrameDriver::MoveToAt(double time, Vec2 screen) {
    AddTimed(time, PointerKind::Move, screen);
}

void FrameDriver::ReleaseAt(double time) {
    AddTimed(time, PointerKind::Up, Vec2{});
}

Vec2 FrameDriver::ScreenPointOf(Vec3 world) const {
    World::Scope scope(world_);
    if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint(world).xy();
    // Without a main camera the answer is the screen centre, (360, 640) on a 720 by 1280 screen.
    return {static_cast<float>(world_.app().screenWidth) * 0.5f,
            static_cast<float>(world_.app().screenHeight) * 0.5f};
}

}  // namespace crumble
