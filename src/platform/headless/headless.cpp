#include "platform/headless/headless.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/input.h"
#include "platform/log.h"

namespace crumble {

// ---- HeadlessRenderer ----

void HeadlessRenderer::BeginFrame(const FrameInfo& frame) {
    info_ = frame;
    current_.clear();
}

void HeadlessRenderer::Draw(const DrawList& items) {
    current_.insert(current_.end(), items.begin(), items.end());
}

void HeadlessRenderer::EndFrame() {
    last_ = std::move(current_);
    current_.clear();
    ++frames_;
}

bool HeadlessRenderer::SaveScreenshot(const std::string& path) {
    std::ofstream out(path);
    if (!out) {
        Log("cannot write screenshot " + path);
        return false;
    }
    out << "frame " << info_.width << "x" << info_.height << "\n";
    for (const auto& d : lastFrame()) {
        const char* kind = d.kind == DrawItem::Kind::Sprite ? "sprite"
                           : d.kind == DrawItem::Kind::Text ? "text"
                                                            : "raw";
        out << kind << " '" << (d.kind == DrawItem::Kind::Text ? d.text : d.image) << "' at " << d.x << ","
            << d.y << " size " << d.width << "x" << d.height << " rot " << d.rotation << " alpha "
            << d.color.a << " [" << d.objectName << "]\n";
    }
    return static_cast<bool>(out);
}

bool HeadlessRenderer::LoadImage(const std::string& key, const std::vector<std::uint8_t>& bytes) {
    if (key.empty() || bytes.empty()) return false;
    if (!HasImage(key)) images_.push_back(key);
    return true;
}

bool HeadlessRenderer::HasImage(const std::string& key) const {
    return std::find(images_.begin(), images_.end(), key) != images_.end();
}

// ---- RecordingAudioDevice ----

namespace {
double Now() {
    World* w = World::TryCurrent();
    return w ? w->clock().time : 0.0;
}
}  // namespace

void RecordingAudioDevice::PlayOneShot(const std::string& clip, float volume) {
    calls_.push_back({AudioCall::Kind::OneShot, clip, volume, false, Now()});
}
void RecordingAudioDevice::PlayMusic(const std::string& clip, bool loop) {
    calls_.push_back({AudioCall::Kind::PlayMusic, clip, 1.0f, loop, Now()});
}
void RecordingAudioDevice::StopMusic() {
    calls_.push_back({AudioCall::Kind::StopMusic, "", 0.0f, false, Now()});
}
void RecordingAudioDevice::SetMusicVolume(float volume) {
    calls_.push_back({AudioCall::Kind::MusicVolume, "", volume, false, Now()});
}
void RecordingAudioDevice::SetListenerVolume(float volume) {
    calls_.push_back({AudioCall::Kind::ListenerVolume, "", volume, false, Now()});
}

std::vector<std::string> RecordingAudioDevice::OneShots() const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.kind == AudioCall::Kind::OneShot) out.push_back(c.clip);
    return out;
}

// ---- HeadlessBackend ----

HeadlessBackend::HeadlessBackend(std::uint64_t seed) : world_(seed), scope_(world_) {
    renderer_.DrawOnDemand(&world_);
    world_.SetRenderer(&renderer_);
    world_.SetAudio(&audio_);
}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::SetScreenSize(int width, int height) {
    world_.app().screenWidth = std::max(1, width);
    world_.app().screenHeight = std::max(1, height);
}

void HeadlessBackend::Step(float dt) {
    World::Scope scope(world_);
    world_.TickSeconds(static_cast<double>(std::max(0.0f, dt)));
}

void HeadlessBackend::RunFixed(float seconds, float step) {
    if (!(step > 0.0f)) step = 1.0f / 60.0f;
    World::Scope scope(world_);
    double end = world_.clock().unscaledTime + static_cast<double>(std::max(0.0f, seconds));
    // Within a hair of the end counts as there, so float steps do not leave a sliver frame.
    while (world_.clock().unscaledTime < end - 1e-9) {
        double left = end - world_.clock().unscaledTime;
        world_.TickSeconds(std::min(static_cast<double>(step), left));
    }
}

double HeadlessBackend::NextFastForwardStep(double endTime) const {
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

void HeadlessBackend::RunFastForward(float seconds) {
    World::Scope scope(world_);
    double end = world_.clock().unscaledTime + static_cast<double>(std::max(0.0f, seconds));
    while (world_.clock().unscaledTime < end - 1e-9) world_.TickSeconds(NextFastForwardStep(end));
}

void HeadlessBackend::RunFastForwardTo(double time) {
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

bool HeadlessBackend::RunUntil(const std::function<bool()>& pred, float maxSeconds, RunMode mode,
                               float step) {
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

void HeadlessBackend::Press(Vec2 screen) {
    pointer_ = screen;
    world_.input().QueuePointerDown(screen);
}

void HeadlessBackend::MoveTo(Vec2 screen) {
    pointer_ = screen;
    world_.input().QueuePointerMove(screen);
}

void HeadlessBackend::Release() {
    world_.input().QueuePointerUp(pointer_);
}

void HeadlessBackend::BackKey() {
    world_.input().QueueBackKey();
}

Vec2 HeadlessBackend::ScreenPointOf(Vec3 world) const {
    World::Scope scope(const_cast<World&>(world_));
    if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint(world).xy();
    return {static_cast<float>(world_.app().screenWidth) * 0.5f,
            static_cast<float>(world_.app().screenHeight) * 0.5f};
}

}  // namespace crumble
