#include "platform/frame_driver.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/world.h"

namespace crumble {

void FrameDriver::Step(float dt) {
    World::Scope scope(world_);
    world_.TickSeconds(static_cast<double>(std::max(0.0f, dt)));
}

void FrameDriver::RunFixed(float seconds, float step) {
    if (!(step > 0.0f)) step = 1.0f / 60.0f;
    World::Scope scope(world_);
    double end = world_.clock().unscaledTime + static_cast<double>(std::max(0.0f, seconds));
    // Within a hair of the end counts as there, so float steps do not leave a sliver frame.
    while (world_.clock().unscaledTime < end - 1e-9) {
        double left = end - world_.clock().unscaledTime;
        world_.TickSeconds(std::min(static_cast<double>(step), left));
    }
}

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
    while (world_.clock().unscaledTime < end - 1e-9) world_.TickSeconds(NextFastForwardStep(end));
}

void FrameDriver::RunFastForwardTo(double time) {
    World::Scope scope(world_);
    while (world_.clock().unscaledTime < time) {
        const double now = world_.clock().unscaledTime;
        double dt = std::max(NextFastForwardStep(time), 0.0);
        // now + (time - now) can round past time; back off to the largest step that does not.
        while (dt > 0.0 && now + dt > time) dt = std::nextafter(dt, 0.0);
        if (!(dt > 0.0)) break;
        world_.TickSeconds(dt);
    }
}

bool FrameDriver::RunUntil(const std::function<bool()>& pred, float maxSeconds, RunMode mode, float step) {
    if (!(step > 0.0f)) step = 1.0f / 60.0f;
    World::Scope scope(world_);
    double end = world_.clock().unscaledTime + static_cast<double>(std::max(0.0f, maxSeconds));
    while (world_.clock().unscaledTime < end - 1e-9) {
        double left = end - world_.clock().unscaledTime;
        double dt = mode == RunMode::FastForward ? NextFastForwardStep(end)
                                                 : std::min(static_cast<double>(step), left);
        world_.TickSeconds(dt);
        if (pred && pred()) return true;
    }
    return pred && pred();
}

void FrameDriver::Press(Vec2 screen) {
    pointer_ = screen;
    world_.input().QueuePointerDown(screen);
}

void FrameDriver::MoveTo(Vec2 screen) {
    pointer_ = screen;
    world_.input().QueuePointerMove(screen);
}

void FrameDriver::Release() {
    world_.input().QueuePointerUp(pointer_);
}

void FrameDriver::BackKey() {
    world_.input().QueueBackKey();
}

Vec2 FrameDriver::ScreenPointOf(Vec3 world) const {
    World::Scope scope(world_);
    if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint(world).xy();
    return {static_cast<float>(world_.app().screenWidth) * 0.5f,
            static_cast<float>(world_.app().screenHeight) * 0.5f};
}

}  // namespace crumble
