#pragma once

#include <string>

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
};

// Static view of the current world's device; calls are dropped when there is none. Volumes are
// clamped to 0..1.
class Audio {
  public:
    static void PlayOneShot(const std::string& clip, float volume = 1.0f);
    static void PlayMusic(const std::string& clip, bool loop = true);
    static void StopMusic();
    static void SetMusicVolume(float volume);
    static void SetListenerVolume(float volume);
};

}  // namespace crumble
