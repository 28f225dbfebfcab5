// The play screen's top bar: level number, score counting up, moves left, and the score progress bar
// with three star marks that turn gold as the star scores are passed. Display only: the board keeps
// the real score and moves and calls in as play goes on.
#pragma once

#include "board/board_host.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/single_instance.h"

namespace crumble {

class UITop : public SingleInstance<UITop, InstanceLife::Scene, TopBarView> {
  public:
    // Widgets, set up with the play scene: objects carrying a UIText or a UIImage.
    Ref<GameObject> levelText;
    Ref<GameObject> scoreText;
    Ref<GameObject> movesText;  // its place is also where move effects appear
    Ref<GameObject> progess;    // the bar, a filled image (the name is spelled so)
    Ref<GameObject> progressStar1;
    Ref<GameObject> progressStar2;
    Ref<GameObject> progressStar3;

    float progress = 0.0f;  // last computed fill target
    float progress1 = 0.33f;
    float progress2 = 0.66f;
    float progress3 = 1.0f;
    int star1 = 0;
    int star2 = 0;
    int star3 = 0;
    bool greeting1 = false;
    bool greeting2 = false;
    bool greeting3 = false;
    float duration = 0.5f;  // score and bar animations, and the delay before a star turns gold
    int start = 0;          // the score the count-up runs from
    int moves = 0;          // the displayed moves

    // Called by the board with the new total after each destruction's score.
    void UpdateScoreAmount(int score) override;
    void UpdateProgressBar(int score) override;
    // One move spent; with `effect` the ring shows at the moves label.
    void DecreaseMoves(bool effect = false) override;
    // The lose popup's keep-playing: the ring, then 5 moves.
    void Set5Moves();
    // A lost level earns no stars: its marks show grey until play goes on (keep playing), when the
    // ones the score passed are gold again.
    void ShowStarsLost(bool lost);

    // Timed routines behind the calls above. A new call never stops a running one.
    Routine StartUpdateScore(int target);
    Routine StartUpdateProgress(float target);
    Routine Star2Gold(Ref<GameObject> progressStar);

    // The world point under the moves label (through the main camera), where move effects start.
    Vec3 MovesWorldPosition() const override;

  protected:
    void Start() override;

  private:
    void ShowMovesRing();
};

}  // namespace crumble
