#include "ui/ui_target.h"

namespace crumble {

void UITarget::UpdateTargetAmount(int slot) {
    if (slot >= 1 && slot <= 4) landed[static_cast<size_t>(slot)] += 1;
}

}  // namespace crumble
