// The purchase popup of a booster.
#pragma once

#include "platform/object.h"

namespace crumble {

// placeholder: the booster bar and shop complete this (prices, buy buttons).
class UIBoosterPopup : public Component {
  public:
    // Off the map scene, closing returns the board to waiting for a swap.
    void CloseButtonClick();
};

}  // namespace crumble
