#pragma once

// Virtual-time backend: no window, a clock the caller drives, scripted pointer input, a renderer
// that hands out the draw list when asked and an audio device that records calls. Tests, the
// simulator and replays run on it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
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

  private:
    const World* source_ = nullptr;
    FrameInfo info_;
    DrawList current_;
    DrawList last_;
    std::int64_t frames_ = 0;
    std::vector<std::string> images_;
};

struct AudioCall {
    enum class Kind { OneShot, PlayMusic, StopMusic, MusicVolume, ListenerVolume };
    Kind kind;
    std::string clip;
    float value = 0.0f;  // volume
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

    const std::vector<AudioCall>& calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    // Names of the one-shot clips played, in order.
    std::vector<std::string> OneShots() const;

  private:
    std::vector<AudioCall> calls_;
};

enum class RunMode { Fixed, FastForward };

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
    // Screen point of a world point through the main camera (the screen centre without a camera).
    Vec2 ScreenPointOf(Vec3 world) const;

  private:
    double NextFastForwardStep(double endTime) const;

    // Declared before the world so objects torn down with it can still reach them.
    HeadlessRenderer renderer_;
    RecordingAudioDevice audio_;
    World world_;
    World::Scope scope_;
    Vec2 pointer_{};
    float cap_ = 0.25f;
};

}  // namespace crumble
