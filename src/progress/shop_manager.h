// The coin shop: coins are earned by watching a rewarded video.
#pragma once

#include "board/board_host.h"
#include "platform/routine.h"
#include "platform/single_instance.h"

namespace crumble {

// A rewarded video the shop can offer. The ad services implement it (the scene hands it to the
// shop); its reward (coins, saved) is theirs to grant, after which they call
// ShopManager::UpdateCoinAmountLabel and close the shop.
class RewardedVideo : public Component {
  public:
    virtual bool IsRewardedVideoLoaded() const = 0;
    virtual void ShowRewardAdd() = 0;
};

class ShopManager : public SingleInstance<ShopManager, InstanceLife::Scene, PopupCloseHandler> {
  public:
    Ref<GameObject> watch;   // the watch-video button
    Ref<GameObject> status;  // a text under it: says when no video can be shown
    Ref<RewardedVideo> ads;
    bool clicking = false;   // a press less than 1 s ago

    static constexpr const char* kNoVideo = "No video is available";

    // Asks for the rewarded video; without one loaded, says that none is available. Gives whether the
    // video was asked for.
    bool WatchVideoForCoinButtonClick();
    // Opened by the play screen's shop command, closing gives the board back; over a purchase popup
    // it only closes itself.
    void CloseButtonClick() override;
    // The lose popup's coin text ("CoinText" under "LosePopup(Clone)") shows the balance.
    static void UpdateCoinAmountLabel();
    // A watched video paid its coins: the shop has done its work and closes.
    void RewardGranted();
    bool VideoAvailable() const { return ads && ads->IsRewardedVideoLoaded(); }

  protected:
    void Awake() override;
    // The watch button is touchable exactly while a video is loaded.
    void Update() override;

  private:
    Routine ClearClicking();
    void ShowAvailability();
};

}  // namespace crumble
