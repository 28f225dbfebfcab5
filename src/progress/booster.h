// The booster bar of the play screen.
#pragma once

#include "board/board_host.h"
#include "platform/single_instance.h"

namespace crumble {

// placeholder: the booster bar completes this (buttons, stocks, purchase popups). BoosterComplete
// already disarms the board's booster as the bar will.
class Booster : public SingleInstance<Booster, InstanceLife::Scene, BoosterBar> {
  public:
    void BoosterComplete() override;
};

}  // namespace crumble
