/*
 * Serves the static clock getters by reading the current world's TimeState, and passes the two
 * setters on to that world. With no current world the getters read a default TimeState (time 0,
 * scale 1, fixed step 0.02) and the setters do nothing.
 */
#include "platform/time.h"

#include "platform/world.h"

namespace crumble {

namespace {
const TimeState& Clock() {
    static const TimeState kNone{};
    World* w = World::TryCurrent();
    return w ? w->clock() : kNone;
}
}  // namespace

float Time::time() {
    return static_cast<float>(Clock().time);
}
double Time::timeAsDouble() {
    return Clock().time;
}
float Time::deltaTime() {
    return Clock().deltaTime;
}
float Time::unscaledTime() {
    return static_cast<float>(Clock().unscaledTime);
}
float Time::unscaledDeltaTime() {
    return Clock().unscaledDeltaTime;
}
float Time::timeScale() {
    return Clock().timeScale;
}
float Time::fixedDeltaTime() {
    return Clock().fixedDeltaTime;
}
std::int64_t Time::frameCount() {
    return Clock().frameCount;
}

void Time::SetTimeScale(float scale) {
    if (World* w = World::TryCurrent()) w->SetTimeScale(scale);
}

void Time::SetFixedDeltaTime(float seconds) {
    if (World* w = World::TryCurrent()) w->SetFixedDeltaTime(seconds);
}

}  // namespace crumble
