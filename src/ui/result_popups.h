// The popups that end a level: the win popup with its star sequence and the lose popup that sells
// more moves or a skip of the level. And the way out of the play screen their buttons take.
#pragma once

#include <string_view>

#include "board/board_host.h"
#include "platform/routine.h"

namespace crumble {

// The scene a play screen is built as; its buttons that leave play load it again.
inline constexpr std::string_view kPlayScene = "Play";

// Leaves the play screen through a popup's button (`button` names it in the log). There is no level
// map yet, so every way out starts this level again, and the log says so.
void LeavePlay(std::string_view button);

class UIWinPopup : public Component, public OpensWithPopup {
  public:
    Ref<GameObject> levelText, scoreText, bonusText;
    Ref<GameObject> cake;
    Ref<GameObject> star1, star2, star3;
    Ref<GameObject> buttonText;  // its parent is the continue button

    // The continue button: the map is asked to open the next level's popup.
    void MapAutoPopup();

  protected:
    void Start() override;
    void OnPopupOpened() override;

  private:
    Routine ShowStars();
    Routine CountScore(int score);
    void ShowStar(int n);
    bool begun_ = false;
};

class UILosePopup : public Component {
  public:
    Ref<GameObject> keepCost, coinText, skipCost;
    Ref<PopupLauncher> shopPopup;  // where too few coins lead

    // Each plays the click sound first. Keep and skip pay with coins; too few open the shop.
    void KeepButtonClick();
    void SkipButtonClick();
    void ReplayButtonClick();
    void ExitButtonClick();

  protected:
    void Start() override;

  private:
    bool Pay(int cost);
};

}  // namespace crumble
