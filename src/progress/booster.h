// The booster bar of the play screen.
#pragma once

#include "platform/object.h"

namespace crumble {

// placeholder: the booster bar completes this (buttons, stocks, purchase popups). BoosterComplete
// already disarms the board's booster as the bar will.
class Booster : public Component {
  public:
    static thread_local Booster* instance;

    void Awake() override;
    void OnDestroy() override;
    void BoosterComplete();
};

}  // namespace crumble
