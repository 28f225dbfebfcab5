// The map's level popup: the level's stars and goal, three start-booster slots, and Play, which spends
// a life and opens the level (or offers lives when none is left).
#pragma once

#include <array>

#include "board/board_host.h"
#include "platform/object.h"

namespace crumble {

class MapProgress;

class UILevelPopup : public Component {
  public:
    struct Slot {
        Ref<GameObject> tick;     // selected mark
        Ref<GameObject> add;      // plus mark: no stock
        Ref<GameObject> number;   // stock text; its parent is the badge
        Ref<PopupLauncher> popup; // the slot's purchase popup
        bool avaialbe = false;    // unlocked at this level
        Ref<GameObject> booster;  // the slot's picture
        Ref<GameObject> locked;
        Ref<GameObject> lockedText;
    };
    Ref<GameObject> levelText, targetText;
    Ref<GameObject> star1, star2, star3;
    std::array<Slot, 3> slots;
    Ref<MapProgress> progress;
    Ref<InterstitialAds> ads;

    // Texts, stars and slots from the level loaded now (run at Start).
    void SetUp();
    // Slot 1..3: selects or deselects it, or offers its purchase when there is no stock.
    void BeginBoosterClick(int booster);
    void PlayButtonClick();
    void ButtonClickAudio();

  protected:
    void Start() override { SetUp(); }
};

// Registers "Popups/LevelPopup"; `progress` and `ads` are what the popups it makes are wired to.
void RegisterLevelPopupTemplate(Ref<MapProgress> progress, Ref<InterstitialAds> ads);

}  // namespace crumble
