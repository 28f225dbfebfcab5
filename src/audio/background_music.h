// The looping music and its fades.
#pragma once

#include <string>

#include "platform/audio.h"
#include "platform/object.h"

namespace crumble {

// Lives on the scene object "BackgroundMusic" beside its MusicSource (added when missing).
class BackgroundMusic : public Component {
  public:
    enum class Fade { In = 0, Out = 1 };

    static constexpr float MAX_VOLUME = 0.5f;  // the music's volume while it is on
    static constexpr const char* kObjectName = "BackgroundMusic";
    static thread_local BackgroundMusic* Instance;  // the latest one made

    std::string clip = "backgroundMusic";
    MusicSource* m_audioSource = nullptr;

    // Fades for scene changes, a second unless the change gives its own time; nothing happens while
    // the music is switched off.
    void FadeIn(float time = 1.0f);
    void FadeOut(float time = 1.0f);
    // From the current fade's start volume to its end in `time` seconds of game time; a new fade
    // replaces one that runs.
    void StartFade(float time, Fade fadeType);
    // Leaves the volume where it is (the music switch sets it).
    void StopFade();
    bool fading() const { return IsRoutineRunning(fade_); }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    Routine FadeRoutine(float time, Fade fadeType);

    RoutineHandle fade_{};
};

// Makes the music object, playing at the volume the "music_on" switch gives; it outlives the scenes.
BackgroundMusic* AddBackgroundMusic(World& world);

}  // namespace crumble
