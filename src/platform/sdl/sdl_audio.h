#pragma once

// Sound through SDL2_mixer. Clips are files assets/sounds/<clip>.wav (music may also be .ogg); a
// clip that is missing is skipped with one log line. Without a sound device the game runs silent.

#include <filesystem>
#include <map>
#include <string>

#include "platform/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace crumble {

class SdlAudioDevice : public AudioDevice {
  public:
    explicit SdlAudioDevice(std::filesystem::path soundDir);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Opens the output; false (logged once) when there is none. Calls stay harmless either way.
    bool Open();
    bool isOpen() const { return open_; }

    void PlayOneShot(const std::string& clip, float volume) override;
    void PlayMusic(const std::string& clip, bool loop) override;
    void StopMusic() override;
    void SetMusicVolume(float volume) override;
    void SetListenerVolume(float volume) override;
    void SetMusicIgnoresListener(bool ignores) override;
    void SetPaused(bool paused) override;

  private:
    Mix_Chunk* Chunk(const std::string& clip);
    void ApplyMusicVolume();

    std::filesystem::path dir_;
    bool open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;  // null: known missing
    Mix_Music* music_ = nullptr;
    std::string musicName_;
    float musicVolume_ = 1.0f;
    float listener_ = 1.0f;
    bool musicIgnoresListener_ = false;
    bool paused_ = false;
};

}  // namespace crumble
