#include "board/game_events.h"

#include "platform/time.h"
#include "platform/world.h"

namespace crumble {

thread_local GameEvents::Sink GameEvents::sink_;

void GameEvents::SetSink(Sink sink) {
    sink_ = std::move(sink);
}

void GameEvents::ClearSink() {
    sink_ = nullptr;
}

bool GameEvents::HasSink() {
    return static_cast<bool>(sink_);
}

void GameEvents::Emit(std::string_view name, nlohmann::ordered_json fields) {
    if (!sink_) return;
    float time = 0.0f;
    if (World::TryCurrent()) time = Time::time();
    sink_(name, fields, time);
}

}  // namespace crumble
