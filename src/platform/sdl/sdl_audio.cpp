/*
 * Plays sound effects and one music track through SDL2_mixer, reading files from one folder when
 * they are first needed. Volumes and the pause state are kept in fields even while the device is
 * closed, and reach the mixer in Open, PlayMusic or the next setter call. Effects stay loaded
 * until destruction, whereas music is freed whenever the track changes.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/log.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/resources.h"

namespace crumble {

namespace fs = std::filesystem;

namespace {

// Rounds to the nearest mixer step after clamping: 0.3 gives 38.4 + 0.5, cut to 38 of 128.
int MixVolume(float v) {
    return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

SdlAudioDevice::SdlAudioDevice(fs::path soundDir) : dir_(std::move(soundDir)) {}

SdlAudioDevice::~SdlAudioDevice() {
    if (!open_) return;
    // Playback stops before anything is freed, and all loaded sound is freed before the mixer
    // closes.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [name, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    if (music_) Mix_FreeMusic(music_);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::Open() {
    if (open_) return true;
    std::string failure;
    {
        QuietStderr quiet;  // what the game says about it is logged after, where it shows
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = SDL_GetError();
        } else {
            Mix_Init(MIX_INIT_OGG);
            if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
                failure = Mix_GetError();
                // Undone here because open_ stays false, so the destructor would skip it; a later
                // Open can then start afresh.
                Mix_Quit();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    }
    if (!failure.empty()) {
        Log("No sound output (" + failure + "); the game runs silent");
        return false;
    }
    // At most 24 effects sound at once; a further one gets no channel and is dropped.
    Mix_AllocateChannels(24);
    open_ = true;
    Mix_MasterVolume(MixVolume(listener_));
    return true;
}

Mix_Chunk* SdlAudioDevice::Chunk(const std::string& clip) {
    auto it = chunks_.find(clip);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    if (!Resources::IsSafeResourcePath(clip)) {
        Log("Sound clip name refused: \"" + clip + "\"");
    } else {
        const fs::path file = dir_ / (clip + ".wav");
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            Log("Sound clip missing, skipped: " + file.string());
        } else {
            chunk = Mix_LoadWAV(file.string().c_str());
            if (!chunk) Log("Sound clip unreadable, skipped: " + file.string() + " (" + Mix_GetError() + ")");
        }
    }
    // Failures are stored as null too, so a bad clip is checked and logged once, and a file added
    // later goes unnoticed.
    chunks_[clip] = chunk;
    return chunk;
}

void SdlAudioDevice::PlayOneShot(const std::string& clip, float volume) {
    if (!open_) return;
    Mix_Chunk* chunk = Chunk(clip);
    if (!chunk) return;
    // While the application is away nothing new sounds: the effect would be heard out of its moment.
    if (paused_) return;
    // Volume belongs to the channel and outlasts the effect, so it is set on every play; one chunk
    // can overlap itself at different volumes.
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel >= 0) Mix_Volume(channel, MixVolume(volume));
}

void SdlAudioDevice::PlayMusic(const std::string& clip, bool loop) {
    if (!open_) return;
    // A track that has ended no longer counts as playing, so asking for it again restarts it.
    if (music_ && musicName_ == clip && Mix_PlayingMusic()) return;
    // The old track ends before the new name is checked, so a refused or missing clip leaves
    // silence.
    StopMusic();
    if (!Resources::IsSafeResourcePath(clip)) {
        Log("Music name refused: \"" + clip + "\"");
        return;
    }
    // An .ogg that is absent or fails to load falls through to the .wav.
    for (const char* ext : {".ogg", ".wav"}) {
        const fs::path file = dir_ / (clip + ext);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        music_ = Mix_LoadMUS(file.string().c_str());
        if (music_) break;
        Log("Music unreadable, skipped: " + file.string() + " (" + Mix_GetError() + ")");
    }
    if (!music_) {
        Log("Music missing, skipped: " + (dir_ / clip).string());
        return;
    }
    musicName_ = clip;
    ApplyMusicVolume();
    Mix_PlayMusic(music_, loop ? -1 : 1);
    // Started, then held at once, so SetPaused(false) lets it be heard.
    if (paused_) Mix_PauseMusic();
}

void SdlAudioDevice::StopMusic() {
    if (!open_) return;
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
    musicName_.clear();
}

void SdlAudioDevice::SetMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    ApplyMusicVolume();
}

void SdlAudioDevice::SetListenerVolume(float volume) {
    listener_ = std::clamp(volume, 0.0f, 1.0f);
    if (!open_) return;
    Mix_MasterVolume(MixVolume(listener_));
    ApplyMusicVolume();
}

void SdlAudioDevice::SetMusicIgnoresListener(bool ignores) {
    musicIgnoresListener_ = ignores;
    ApplyMusicVolume();
}

void SdlAudioDevice::SetPaused(bool paused) {
    paused_ = paused;
    if (!open_) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

// The mixer's master volume leaves music alone, so the listener volume is applied here as well
// unless the music is to ignore it.
void SdlAudioDevice::ApplyMusicVolume() {
    // With music and listener both at 0.5 the mixer gets 32 of 128, or 64 when the listener is
    // ignored.
    if (open_) Mix_VolumeMusic(MixVolume(musicIgnoresListener_ ? musicVolume_ : musicVolume_ * listener_));
}

}  // namespace crumble
