/*
 * Passes the static Audio calls to the current world's device, found anew on each call. Volumes
 * are clamped on the way, so 1.5 reaches the device as 1.
 */
#include "platform/audio.h"

#include "platform/math.h"
#include "platform/world.h"

namespace crumble {

namespace {
// Null both without a current world and for a world without a device, so callers need just one
// test.
AudioDevice* Device() {
    World* w = World::TryCurrent();
    return w ? w->audio() : nullptr;
}
}  // namespace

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

}  // namespace crumble
