#pragma once

// Virtual-time backend: no window, a clock the caller drives, scripted pointer input, a renderer
// that hands out the draw list when asked and an audio device that records calls. Tests, the
// simulator and replays run on it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/frame_driver.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/world.h"

namespace crumble {

class HeadlessRenderer : public Renderer {
  public:
    // With a source world no list is handed over per frame: lastFrame() has the world collect its
    // list when asked (once a frame). Without one, it keeps what each frame hands it.
    void DrawOnDemand(const World* source) { source_ = source; }
    bool drawsEveryFrame() const override { return source_ == nullptr; }

    void BeginFrame(const FrameInfo& frame) override;
    void Draw(const DrawList& items) override;
    void EndFrame() override;
    // Writes the last frame's draw list as text, one item a line.
    bool SaveScreenshot(const std::string& path) override;
    bool LoadImage(const std::string& key, const std::vector<std::uint8_t>& bytes) override;

    const DrawList& lastFrame() const { return source_ ? source_->lastDrawList() : last_; }
    const FrameInfo& lastFrameInfo() const { return info_; }
    std::int64_t framesDrawn() const { return frames_; }
    bool HasImage(const std::string& key) const;
    // Forgets the frames and loaded images (a backend reset for another run).
    void Clear();

  private:
    const World* source_ = nullptr;
    FrameInfo info_;
    DrawList current_;
    DrawList last_;
    std::int64_t frames_ = 0;
    std::vector<std::string> images_;
};

struct AudioCall {
    enum class Kind { OneShot, PlayMusic, StopMusic, MusicVolume, ListenerVolume, MusicIgnoresListener, Paused };
    Kind kind;
    std::string clip;
    float value = 0.0f;  // volume; 1 or 0 for the on/off calls
    bool loop = false;
    double time = 0.0;  // game time of the call (0 without a current world)
};

class RecordingAudioDevice : public AudioDevice {
  public:
    void PlayOneShot(const std::string& clip, float volume) override;
    void PlayMusic(const std::string& clip, bool loop) override;
    void StopMusic() override;
    void SetMusicVolume(float volume) override;
    void SetListenerVolume(float volume) override;
    void SetMusicIgnoresListener(bool ignores) override;
    void SetPaused(bool paused) override;

    const std::vector<AudioCall>& calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    // Names of the one-shot clips played, in order.
    std::vector<std::string> OneShots() const;

  private:
    std::vector<AudioCall> calls_;
};

class HeadlessBackend {
  public:
    explicit HeadlessBackend(std::uint64_t seed = 1);
    ~HeadlessBackend();
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    World& world() { return world_; }
    HeadlessRenderer& renderer() { return renderer_; }
    RecordingAudioDevice& audio() { return audio_; }

    void SetScreenSize(int width, int height);
    // The world as a new backend's with this seed (World::Reset), with the renderer's frames, the
    // recorded audio and the pointer cleared; the screen size and the fast-forward cap stay.
    void Reset(std::uint64_t seed);

    // The virtual clock and the scripted pointer (see FrameDriver).
    void Step(float dt) { driver_.Step(dt); }
    void RunFixed(float seconds, float step = 1.0f / 60.0f) { driver_.RunFixed(seconds, step); }
    void RunFastForward(float seconds) { driver_.RunFastForward(seconds); }
    void RunFastForwardTo(double time) { driver_.RunFastForwardTo(time); }
    bool RunUntil(const std::function<bool()>& pred, float maxSeconds, RunMode mode = RunMode::Fixed,
                  float step = 1.0f / 60.0f) {
        return driver_.RunUntil(pred, maxSeconds, mode, step);
    }
    void SetFastForwardCap(float seconds) { driver_.SetFastForwardCap(seconds); }
    float fastForwardCap() const { return driver_.fastForwardCap(); }
    void Press(Vec2 screen) { driver_.Press(screen); }
    void MoveTo(Vec2 screen) { driver_.MoveTo(screen); }
    void Release() { driver_.Release(); }
    void BackKey() { driver_.BackKey(); }
    Vec2 ScreenPointOf(Vec3 world) const { return driver_.ScreenPointOf(world); }
    FrameDriver& driver() { return driver_; }

  private:
    // Declared before the world so objects torn down with it can still reach them.
    HeadlessRenderer renderer_;
    RecordingAudioDevice audio_;
    World world_;
    World::Scope scope_;
    FrameDriver driver_{world_};
};

}  // namespace crumble
