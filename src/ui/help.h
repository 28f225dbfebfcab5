// The tutorial of the first level: three cards, Next and Skip, and what the board asks of it (whether
// it runs, its step, hide the card on a swap, end on a bounced swap on levels 2 and 3).
#pragma once

#include "board/board_host.h"
#include "platform/single_instance.h"

namespace crumble {

class Help : public SingleInstance<Help, InstanceLife::Scene, TutorialGate> {
  public:
    Ref<GameObject> current;  // the card shown now
    bool onMap = false;       // the map's controller: it shows no cards
    // The highest opened level comes from here; without it the tutorial takes level 1 as unpassed.
    Ref<ProgressStore> progress;

    void Show() override;
    void Hide() override;
    void HideOnSwapBack() override;
    // Ends the tutorial and asks the board of this scene for its hint timer.
    void SelfDisactive();
    void ShowOnMap() {}
    // Set-up: whether the tutorial runs on this level (run at Start, again by a caller that rewired it).
    void SetUp();

  protected:
    void Start() override { SetUp(); }

  private:
    // Ends the tutorial; the hint timer is asked for only where the board would not start it itself.
    void End(bool askForHints);
    GameObject* CreateCard(int step);
};

// The component of one card: its arrow, and its Next, Skip and mask buttons.
class HelpPopup : public Component {
  public:
    Ref<GameObject> arrow;

    void NextButtonDown();
    void NextButtonUp();
    void SkipButtonDown();
    void SkipButtonUp();
    void MaskDown();
    void MaskUp();

  protected:
    void Start() override;
};

// The card templates of the level-1 tutorial (Configure::Level1Step1 ... Level1Step3).
void RegisterHelpTemplates();

}  // namespace crumble
