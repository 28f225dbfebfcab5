// The booster bar of the play screen: five in-play boosters, each unlocked at its level, showing its
// stock, arming itself for the next touch on the board or, with an empty stock, offering a purchase.
#pragma once

#include <array>

#include "board/board_host.h"
#include "kinds/board_types.h"
#include "platform/single_instance.h"

namespace crumble {

class Board;
class RewardedVideo;

class Booster : public SingleInstance<Booster, InstanceLife::Scene, BoosterBar> {
  public:
    // The widgets of one booster on the bar. The armed mark is a child of the button.
    struct Slot {
        Ref<GameObject> button;  // carries a UIButton
        Ref<GameObject> active;  // the armed mark
        Ref<GameObject> lock;    // the cover of a booster not unlocked yet
        Ref<GameObject> amount;  // the stock's text
        Ref<PopupLauncher> popup;  // opens its purchase popup
    };

    Ref<Board> board;
    // Single, row, column, rainbow, oven: the order of kBarBoosters.
    std::array<Slot, 5> slots;
    // Handed to the purchase popups it opens: where too few coins lead, and the video that earns some.
    Ref<PopupLauncher> shopPopup;
    Ref<RewardedVideo> rewardedVideo;

    Slot* SlotOf(BOOSTER_TYPE type);

    // Locks and stocks by the loaded level; moves the tutorial onto the bar on a level that unlocks a
    // booster. Runs when the play screen starts.
    void SetUp();

    // The bar's buttons.
    void SingleBoosterClick() { BoosterClick(BOOSTER_TYPE::SINGLE_BREAKER); }
    void RowBoosterClick() { BoosterClick(BOOSTER_TYPE::ROW_BREAKER); }
    void ColumnBoosterClick() { BoosterClick(BOOSTER_TYPE::COLUMN_BREAKER); }
    void RainbowBoosterClick() { BoosterClick(BOOSTER_TYPE::RAINBOW_BREAKER); }
    void OvenBoosterClick() { BoosterClick(BOOSTER_TYPE::OVEN_BREAKER); }
    // Only on an idle board: arms the booster, disarms the armed one, or offers the purchase of an
    // empty one.
    void BoosterClick(BOOSTER_TYPE type);

    // Asks the board to arm `type`; on success shows its mark and makes the other buttons untouchable.
    bool ActiveBooster(BOOSTER_TYPE type);
    // Puts the armed booster back (whatever `type` is) and makes every button touchable again.
    void CancelBooster(BOOSTER_TYPE type);
    // Opens the purchase popup of `type`; false when the board is busy or there is no popup to show.
    bool ShowPopup(BOOSTER_TYPE type);
    // The board used the armed booster: disarm it and take one from its stock.
    void BoosterComplete() override;
    // Shows the saved stock of `type` on its button.
    void ShowStock(BOOSTER_TYPE type);

  protected:
    void Start() override { SetUp(); }
    // The board may disarm on its own (or refuse); the marks follow what it holds.
    void Update() override;

  private:
    Board* TheBoard() const;
    void ShowArmed(BOOSTER_TYPE type);
    BOOSTER_TYPE shownArmed_ = BOOSTER_TYPE::NONE;
};

}  // namespace crumble
