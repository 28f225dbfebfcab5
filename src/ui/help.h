// The tutorial controller of the play and map scenes.
#pragma once

#include "platform/object.h"

namespace crumble {

// placeholder: tutorial help completes this (cards, arrows, steps). The board already reads `help` and
// `step` and calls Show, Hide and HideOnSwapBack.
class Help : public Component {
  public:
    static thread_local Help* instance;

    bool help = false;
    int step = 0;

    void Awake() override;
    void OnDestroy() override;
    void Show();
    void Hide();
    void HideOnSwapBack();
};

}  // namespace crumble
