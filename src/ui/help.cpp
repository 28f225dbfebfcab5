/*
 * Gives the tutorial calls empty bodies, so calling them changes nothing.
 */
#include "ui/help.h"

namespace crumble {

void Help::Show() {}

void Help::Hide() {}

void Help::HideOnSwapBack() {}

}  // namespace crumble
