// Lives: starting a level costs one; they come back one at a time on a countdown that also runs
// while the game is paused or closed (credited from the wall clock), up to the maximum. The values
// live in Configure; the life bar (Life, on the map's "LifeBar") runs the countdown, LifePopup sells
// a full refill.
#pragma once

#include <string>

#include "board/board_host.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace crumble {

class Life : public Component {
  public:
    float oneLifeRecoveryTime = 0.0f;  // seconds to win back one life
    bool runTimer = false;             // the countdown runs in this bar
    Ref<UIText> lifeText;              // the number of lives
    Ref<UIText> timerText;             // the countdown, or "5/5" when full

    // Credits the time since Configure.exitDateTime; true when a countdown must run. A clock set
    // back counts as no time away.
    bool CheckRecoveryTime();
    // Advances the countdown by `duration` seconds, giving the lives it completes.
    void CalculateTimer(float duration);
    void AddLife(int count);     // capped at maxLife
    void ReduceLife(int count);  // one life, not below 0; stamps the time
    // One frame of `frameTime` seconds: what Update does with the frame's time.
    void Tick(float frameTime);

    // "04:07", or "00:59:59" when a life takes an hour or more.
    static std::string TimerText(float seconds, bool withHours);

  protected:
    void Awake() override;
    void Update() override;
    // The countdown stops with the bar: the time from here on is credited by the next one.
    void OnDestroy() override;

  private:
    void ShowLife();
    int reloadsSeen_ = 0;
};

// The lives popup: the lives left and the price of a full refill, which it sells only to a balance
// strictly greater than the price (a balance equal to it opens the shop).
// Its face is the template "Popups/LifePopup" (src/scenes/play_popups.cpp); the map opens it.
class LifePopup : public Component {
  public:
    Ref<UIText> lifeRemain;
    Ref<UIText> recoveryCost;
    Ref<GameObject> recoveryButton;
    int cost = 0;
    Ref<PopupLauncher> shopPopup;  // the coin shop

    // Texts and price from the lives now; run at Start, again by a caller that rewired it.
    void SetUp();
    void RecoveryButtonClick();
    void ButtonClickAudio();

  protected:
    void Start() override { SetUp(); }
};

}  // namespace crumble
