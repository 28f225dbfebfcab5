// The faces of the play screen's popups: the templates "Popups/<name>" that the board's and the
// screens' openers create.
#pragma once

#include <string_view>

namespace crumble {

// Registers the templates of the target, level completed, win, lose, extra moves, no more matches,
// encouragement, settings and lives popups in the current world (the booster, shop and package
// popups are the booster bar's).
void RegisterPlayPopupTemplates();

// Whether "Popups/<name>" is one of the play screen's popups (these and the booster bar's).
bool IsPlayPopup(std::string_view name);

}  // namespace crumble
