#include "audio/background_music.h"

#include <algorithm>

#include "platform/storage.h"
#include "platform/time.h"
#include "platform/world.h"

namespace crumble {

thread_local BackgroundMusic* BackgroundMusic::Instance = nullptr;

void BackgroundMusic::Awake() {
    Instance = this;
    m_audioSource = gameObject()->GetComponent<MusicSource>();
    if (!m_audioSource) m_audioSource = gameObject()->AddComponent<MusicSource>();
    if (m_audioSource->clip.empty()) m_audioSource->clip = clip;
    // Switching the effects off lowers the listener volume; the music must not go with it.
    m_audioSource->SetIgnoreListenerVolume(true);
    // Never full volume: "music_on" is 0 or 1, and on means MAX_VOLUME.
    float volume = static_cast<float>(Prefs::GetInt("music_on", 1));
    if (volume == 1.0f) volume = MAX_VOLUME;
    m_audioSource->SetVolume(volume);
    m_audioSource->Play();
}

void BackgroundMusic::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void BackgroundMusic::FadeIn(float time) {
    if (Prefs::GetInt("music_on", 1) == 1) StartFade(time, Fade::In);
}

void BackgroundMusic::FadeOut(float time) {
    if (Prefs::GetInt("music_on", 1) == 1) StartFade(time, Fade::Out);
}

void BackgroundMusic::StartFade(float time, Fade fadeType) {
    if (!m_audioSource) return;
    StopFade();
    fade_ = StartRoutine(FadeRoutine(time, fadeType));
}

void BackgroundMusic::StopFade() {
    if (IsRoutineRunning(fade_)) StopRoutine(fade_);
}

// The fraction runs over the whole duration, so the fade ends at its end volume: a fade-in reaches
// MAX_VOLUME and a fade-out silence, not a point half-way.
Routine BackgroundMusic::FadeRoutine(float time, Fade fadeType) {
    const float start = fadeType == Fade::In ? 0.0f : MAX_VOLUME;
    const float end = fadeType == Fade::In ? MAX_VOLUME : 0.0f;
    m_audioSource->SetVolume(start);
    float elapsed = 0.0f;
    while (elapsed < time) {
        co_await NextFrame();
        elapsed += Time::deltaTime();
        const float f = time > 0.0f ? std::min(elapsed / time, 1.0f) : 1.0f;
        m_audioSource->SetVolume(start + (end - start) * f);
    }
    m_audioSource->SetVolume(end);
}

BackgroundMusic* AddBackgroundMusic(World& world) {
    GameObject* obj = world.CreateObject(BackgroundMusic::kObjectName);
    // One track across the screens: a scene change fades it, never stops it.
    DontDestroyOnLoad(obj);
    obj->AddComponent<MusicSource>();
    return obj->AddComponent<BackgroundMusic>();
}

}  // namespace crumble
