// The purchase popup of a booster.
#pragma once

#include "board/board_host.h"

namespace crumble {

// placeholder: the booster bar and shop complete this (prices, buy buttons).
class UIBoosterPopup : public PopupCloseHandler {
  public:
    // Off the map scene, closing returns the board to waiting for a swap.
    void CloseButtonClick() override;
};

}  // namespace crumble
