/*
 * Runs the settings switches for music and effects, from building the button to storing the
 * choice. A click reaches Toggle, which sets the matching volume and then calls Switch to flip the
 * state, store it and show its sprite. Toggle reads m_on before that flip, so true there means the
 * click is turning things off.
 */
#include "audio/sound_buttons.h"

#include "audio/audio_manager.h"
#include "audio/background_music.h"
#include "platform/audio.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace crumble {

void SpriteSwapper::Awake() {
    if (!m_image) m_image = gameObject()->GetComponent<UIImage>();
}

void SpriteSwapper::SwapSprite() {
    if (!m_swapped) {
        // The flag below changes even without an image, so later Show calls still compare against
        // the right state.
        if (m_image) m_image->sprite = disabledSprite;
        m_swapped = true;
    } else {
        if (m_image) m_image->sprite = enabledSprite;
        m_swapped = false;
    }
}

void SpriteSwapper::Show(bool enabled) {
    // The two flags have opposite senses, so equal values mean the wrong sprite shows: m_swapped
    // true with enabled true swaps back to enabledSprite.
    if (m_swapped == enabled) SwapSprite();
}

void SwitchButton::Awake() {
    m_spriteSwapper = gameObject()->GetComponent<SpriteSwapper>();
    // A preference not stored yet reads as 1, so the switch starts on; a value other than 1 counts
    // as off.
    m_on = Prefs::GetInt(key_, 1) == 1;
    if (!m_on && m_spriteSwapper) m_spriteSwapper->SwapSprite();
}

void SwitchButton::Switch() {
    m_on = !m_on;
    Prefs::SetInt(key_, m_on ? 1 : 0);
    ToggleSprite();
}

void SwitchButton::ToggleSprite() {
    if (m_spriteSwapper) m_spriteSwapper->Show(m_on);
}

void MusicButton::Toggle() {
    AudioManager::Current().ButtonClickAudio();
    if (GameObject* music = World::Find(BackgroundMusic::kObjectName)) {
        // A fade under way would carry the volume on past the switch.
        if (auto* fades = music->GetComponent<BackgroundMusic>()) fades->StopFade();
        // Must come before Switch: m_on true gives 0, false gives MAX_VOLUME.
        if (auto* source = music->GetComponent<MusicSource>())
            source->SetVolume(m_on ? 0.0f : BackgroundMusic::MAX_VOLUME);
    }
    Switch();
}

void SoundButton::Toggle() {
    Audio::SetListenerVolume(m_on ? 0.0f : 1.0f);
    Switch();
    // After the change: heard when the effects come back, silent when they go.
    AudioManager::Current().ButtonClickAudio();
}

namespace {

template <class Switch>
Switch* AttachSwitch(GameObject& button, const Sprite& on, const Sprite& off) {
    auto* image = button.GetComponent<UIImage>();
    if (!image) image = button.AddComponent<UIImage>();
    image->sprite = on;
    auto* swapper = button.GetComponent<SpriteSwapper>();
    if (!swapper) swapper = button.AddComponent<SpriteSwapper>();
    swapper->enabledSprite = on;
    swapper->disabledSprite = off;
    swapper->m_image = image;
    // SwitchButton::Awake swaps once when the stored state is off, so image and flag must start at
    // the enabled sprite.
    swapper->m_swapped = false;
    auto* toggle = button.AddComponent<Switch>();
    auto* clicks = button.GetComponent<UIButton>();
    if (!clicks) clicks = button.AddComponent<UIButton>();
    // The listener holds a Ref, so a click after the switch is gone does nothing.
    clicks->AddListener([ref = Ref<Switch>(toggle)] {
        if (ref) ref->Toggle();
    });
    return toggle;
}

}  // namespace

MusicButton* AttachMusicSwitch(GameObject& button, const Sprite& on, const Sprite& off) {
    return AttachSwitch<MusicButton>(button, on, off);
}

SoundButton* AttachSoundSwitch(GameObject& button, const Sprite& on, const Sprite& off) {
    return AttachSwitch<SoundButton>(button, on, off);
}

}  // namespace crumble
