/*
 * Passes sound calls to the device of whichever world is current at that moment; the device is
 * looked up on each call and not kept. Volumes are clamped on the way. MusicSource keeps its own
 * settings and playing flag and sends them through the same static calls.
 */
#include "platform/audio.h"

#include "platform/math.h"
#include "platform/world.h"

namespace crumble {

namespace {
AudioDevice* Device() {
    World* w = World::TryCurrent();
    return w ? w->audio() : nullptr;
}
}  // namespace

bool Audio::HasOutput() {
    return Device() != nullptr;
}
void Audio::PlayOneShot(const std::string& clip, float volume) {
    if (auto* d = Device()) d->PlayOneShot(clip, Mathf::Clamp01(volume));
}
void Audio::PlayMusic(const std::string& clip, bool loop) {
    if (auto* d = Device()) d->PlayMusic(clip, loop);
}
void Audio::StopMusic() {
    if (auto* d = Device()) d->StopMusic();
}
void Audio::SetMusicVolume(float volume) {
    if (auto* d = Device()) d->SetMusicVolume(Mathf::Clamp01(volume));
}
void Audio::SetListenerVolume(float volume) {
    if (auto* d = Device()) d->SetListenerVolume(Mathf::Clamp01(volume));
}
void Audio::SetMusicIgnoresListener(bool ignores) {
    if (auto* d = Device()) d->SetMusicIgnoresListener(ignores);
}
void Audio::SetPaused(bool paused) {
    if (auto* d = Device()) d->SetPaused(paused);
}

void MusicSource::SetVolume(float volume) {
    volume_ = Mathf::Clamp01(volume);
    Audio::SetMusicVolume(volume_);
}

void MusicSource::SetIgnoreListenerVolume(bool ignores) {
    ignoreListenerVolume = ignores;
    Audio::SetMusicIgnoresListener(ignores);
}

// The listener flag and volume go out before the clip, so the music starts at this source's
// settings. A flag written straight to the public field also reaches the device here.
void MusicSource::Play() {
    Audio::SetMusicIgnoresListener(ignoreListenerVolume);
    Audio::SetMusicVolume(volume_);
    Audio::PlayMusic(clip, loop);
    playing_ = true;
}

void MusicSource::Stop() {
    // A source that is not playing sends no stop, so destroying it leaves another source's music
    // running.
    if (!playing_) return;
    playing_ = false;
    Audio::StopMusic();
}

void MusicSource::OnDestroy() {
    Stop();
}

}  // namespace crumble
