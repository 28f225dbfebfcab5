// The tutorial controller of the play and map scenes.
#pragma once

#include "board/board_host.h"
#include "platform/single_instance.h"

namespace crumble {

// placeholder: tutorial help completes this (cards, arrows, steps). The board already reads `help` and
// `step` and calls Show, Hide and HideOnSwapBack.
class Help : public SingleInstance<Help, InstanceLife::Scene, TutorialGate> {
  public:
    void Show() override;
    void Hide() override;
    void HideOnSwapBack() override;
};

}  // namespace crumble
