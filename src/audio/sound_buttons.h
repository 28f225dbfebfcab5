// The music and sound switches of the settings, kept in the preferences "music_on" and "sound_on".
#pragma once

#include "platform/object.h"
#include "platform/render.h"

namespace crumble {

class UIImage;

// Shows one of two sprites on a button's image.
class SpriteSwapper : public Component {
  public:
    Sprite enabledSprite;
    Sprite disabledSprite;
    bool m_swapped = false;  // the disabled sprite shows
    UIImage* m_image = nullptr;

    void SwapSprite();
    // The sprite of that state, swapping only when the other one shows.
    void Show(bool enabled);

  protected:
    void Awake() override;
};

// A switch kept in an integer preference (1 = on). One click switches exactly once: Toggle changes
// the state and the sprite together, and ToggleSprite only shows the stored state, so a button wired
// to both stays right.
class SwitchButton : public Component {
  public:
    SpriteSwapper* m_spriteSwapper = nullptr;
    bool m_on = true;

    virtual void Toggle() = 0;
    void ToggleSprite();

  protected:
    explicit SwitchButton(const char* key) : key_(key) {}
    void Awake() override;
    // Inverts m_on and stores it.
    void Switch();

  private:
    const char* key_;
};

class MusicButton : public SwitchButton {
  public:
    MusicButton() : SwitchButton("music_on") {}
    // Music on or off: the "BackgroundMusic" object's source at MAX_VOLUME or silent, and "music_on".
    void Toggle() override;
};

class SoundButton : public SwitchButton {
  public:
    SoundButton() : SwitchButton("sound_on") {}
    // Effects on or off: the listener volume and "sound_on" (the music ignores the listener).
    void Toggle() override;
};

// Turns a settings button object into the switch: its image shows `on` or `off` by the stored state,
// and a click toggles. The object gets an image and a button when it has none.
MusicButton* AttachMusicSwitch(GameObject& button, const Sprite& on, const Sprite& off);
SoundButton* AttachSoundSwitch(GameObject& button, const Sprite& on, const Sprite& off);

}  // namespace crumble
