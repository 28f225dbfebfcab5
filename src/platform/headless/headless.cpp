/*
 * Runs a world without a window by keeping what the world hands out instead of showing or playing
 * it. The backend creates the world, makes it current through its scope, and plugs in a renderer
 * and an audio device. Given a source world, the renderer reads that world's draw list on request;
 * otherwise Draw gathers items between BeginFrame and EndFrame, which publishes them. Audio calls
 * go into a single log in call order, each stamped with game time.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/image_header.h"
#include "platform/log.h"
#include "platform/storage.h"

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
    // The finished list moves out without a copy. A moved-from vector has no guaranteed content,
    // so the clear is what makes current_ known to be empty.
    last_ = std::move(current_);
    current_.clear();
    ++frames_;
}

bool HeadlessRenderer::SaveScreenshot(const std::string& path) {
    std::ostringstream out;
    out << "frame " << info_.width << "x" << info_.height << "\n";
    // Goes through lastFrame(), not last_, because last_ stays empty when a source world supplies
    // the list on demand.
    for (const auto& d : lastFrame()) {
        const char* kind = d.kind == DrawItem::Kind::Sprite ? "sprite"
                           : d.kind == DrawItem::Kind::Text ? "text"
                                                            : "raw";
        out << kind << " '" << (d.kind == DrawItem::Kind::Text ? d.text : d.image.str()) << "' at " << d.x
            << "," << d.y << " size " << d.width << "x" << d.height << " rot " << d.rotation << " alpha "
            << d.color.a << " [" << d.objectName << "]\n";
    }
    // The same safe write as every other output: never through a link, never over a device.
    return Storage::WriteFileAtomic(std::filesystem::absolute(path), out.str(), LinkAtTarget::Refuse);
}

bool HeadlessRenderer::LoadImage(const std::string& key, const std::vector<std::uint8_t>& bytes) {
    // No decoding here, but what the window would refuse for its header is refused too.
    int w = 0, h = 0;
    // The size test is needed on top of the header test, since ImageHeaderSize accepts a header
    // that states a width or height of 0.
    if (key.empty() || bytes.empty() || !ImageHeaderSize(bytes, w, h) || w <= 0 || h <= 0) return false;
    // Loading a key again still succeeds but lists it only once.
    if (!HasImage(key)) images_.push_back(key);
    return true;
}

bool HeadlessRenderer::HasImage(const std::string& key) const {
    return std::find(images_.begin(), images_.end(), key) != images_.end();
}

void HeadlessRenderer::Clear() {
    // source_ is left alone, so a renderer that draws on demand keeps doing so after a reset.
    info_ = FrameInfo{};
    current_.clear();
    last_.clear();
    frames_ = 0;
    images_.clear();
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
    // The 1.0 only fills the value field; music volume is logged by SetMusicVolume as a call of
    // its own.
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
void RecordingAudioDevice::SetMusicIgnoresListener(bool ignores) {
    calls_.push_back({AudioCall::Kind::MusicIgnoresListener, "", ignores ? 1.0f : 0.0f, false, Now()});
}
void RecordingAudioDevice::SetPaused(bool paused) {
    calls_.push_back({AudioCall::Kind::Paused, "", paused ? 1.0f : 0.0f, false, Now()});
}

std::vector<std::string> RecordingAudioDevice::OneShots() const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.kind == AudioCall::Kind::OneShot) out.push_back(c.clip);
    return out;
}

// ---- HeadlessBackend ----

HeadlessBackend::HeadlessBackend(std::uint64_t seed) : world_(seed), scope_(world_) {
    // The source is set before the world gets the renderer, so drawsEveryFrame() already answers
    // false when the world first sees it.
    renderer_.DrawOnDemand(&world_);
    world_.SetRenderer(&renderer_);
    world_.SetAudio(&audio_);
}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::SetScreenSize(int width, int height) {
    // At least one pixel each way, so 0 by -5 becomes 1 by 1. Camera divides by a scale taken from
    // the height, which must not be 0.
    world_.app().screenWidth = std::max(1, width);
    world_.app().screenHeight = std::max(1, height);
}

void HeadlessBackend::Reset(std::uint64_t seed) {
    // The world goes first, so that any audio call made while it resets is wiped with the rest of
    // the log.
    world_.Reset(seed);
    renderer_.Clear();
    audio_.Clear();
    driver_.ResetPointer();
}

}  // namespace crumble
