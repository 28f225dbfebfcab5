#pragma once

#include <string>

#include "platform/object.h"

namespace crumble {

// Sound output a backend implements. Clip names are catalogue names; the backend maps them to
// sound data.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    virtual void PlayOneShot(const std::string& clip, float volume) = 0;
    virtual void PlayMusic(const std::string& clip, bool loop) = 0;
    virtual void StopMusic() = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void SetListenerVolume(float volume) = 0;  // master volume, 0..1
    // Music at its own volume only, whatever the listener volume (so muting effects keeps it).
    virtual void SetMusicIgnoresListener(bool ignores) = 0;
    // Holds every sound where it is (the application went to the background) or lets it go on.
    virtual void SetPaused(bool paused) = 0;
};

// Static view of the current world's device; calls are dropped when there is none. Volumes are
// clamped to 0..1.
class Audio {
  public:
    // A device takes the calls: without one, nothing is worth preparing for it.
    static bool HasOutput();
    static void PlayOneShot(const std::string& clip, float volume = 1.0f);
    static void PlayMusic(const std::string& clip, bool loop = true);
    static void StopMusic();
    static void SetMusicVolume(float volume);
    static void SetListenerVolume(float volume);
    static void SetMusicIgnoresListener(bool ignores);
    static void SetPaused(bool paused);
};

// The one music source of a scene object: its clip, looping, and its volume, which goes to the device
// whenever it changes.
class MusicSource : public Component {
  public:
    std::string clip;
    bool loop = true;
    bool ignoreListenerVolume = false;

    float volume() const { return volume_; }
    void SetVolume(float volume);
    void SetIgnoreListenerVolume(bool ignores);
    // Starts the clip (again from its start when another one played).
    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }

  protected:
    void OnDestroy() override;

  private:
    float volume_ = 1.0f;
    bool playing_ = false;
};

}  // namespace crumble
