// The target display of the top bar.
#pragma once

#include <array>

#include "platform/object.h"

namespace crumble {

// placeholder: the play-screen HUD completes this (icons and amounts of the four slots). It counts
// the landed flights per slot so that the display's amounts can be checked.
class UITarget : public Component {
  public:
    std::array<int, 5> landed{};  // index = slot 1..4

    void UpdateTargetAmount(int slot);
};

}  // namespace crumble
