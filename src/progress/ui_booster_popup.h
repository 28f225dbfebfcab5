// The purchase popup of a booster: two package sizes bought with coins.
#pragma once

#include "board/board_host.h"
#include "kinds/board_types.h"
#include "platform/routine.h"

namespace crumble {

class RewardedVideo;

class UIBoosterPopup : public PopupCloseHandler {
  public:
    BOOSTER_TYPE booster = BOOSTER_TYPE::NONE;
    Ref<GameObject> cost1;  // texts of the two packages' prices
    Ref<GameObject> cost2;
    // Set for 1 s after a purchase press: a second press meanwhile is ignored.
    bool clicking = false;
    // Where too few coins lead; the shop it opens is given the rewarded video.
    Ref<PopupLauncher> shopPopup;
    Ref<RewardedVideo> rewardedVideo;

    // Fills the price texts (nothing for a kind that has no packages).
    void ShowPrices();
    // Package 1 or 2: pays, adds the package to the stock and, on the play screen, arms the booster.
    // With too few coins the shop opens and nothing is spent. Gives whether the purchase was made.
    bool BuyButtonClick(int package);
    // Off the map scene, closing returns the board to waiting for a swap.
    void CloseButtonClick() override;
    void ButtonClickAudio();

  protected:
    void Start() override { ShowPrices(); }

  private:
    Routine ClearClicking();
    void CloseSelf();
};

// The level popup of the map, as a bought start booster reaches it: under the object
// "LevelPopup(Clone)", slot N (1..3) of the start boosters has a text "Number<N>", a plus picture
// "Add<N>" and a button "BeginBooster<N>" that selects it for the coming level.
void ShowBoughtBeginBooster(int slot, int amount);

}  // namespace crumble
