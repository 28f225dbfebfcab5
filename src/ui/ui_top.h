// The play screen's top bar: moves, score and the star progress bar.
#pragma once

#include "platform/object.h"

namespace crumble {

// placeholder: the play-screen HUD completes this (texts, progress bar, move ring effect). It keeps
// the numbers it was told so that tests and the replay tool can read what the bar would show.
class UITop : public Component {
  public:
    Ref<GameObject> movesText;  // where move effects appear

    int shownMoves = 0;
    int shownScore = 0;
    int progressScore = 0;
    int decreaseCalls = 0;

    void Awake() override;
    void DecreaseMoves(bool effect = false);
    void UpdateProgressBar(int score);
    void UpdateScoreAmount(int score);
};

}  // namespace crumble
