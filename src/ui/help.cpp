#include "ui/help.h"

namespace crumble {

thread_local Help* Help::instance = nullptr;

void Help::Awake() {
    instance = this;
}

void Help::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Help::Show() {}

void Help::Hide() {}

void Help::HideOnSwapBack() {}

}  // namespace crumble
