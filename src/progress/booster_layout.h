// The booster bar and the purchase, shop and stock-list popups as plain laid-out UI objects.
#pragma once

#include <functional>
#include <string_view>

namespace crumble {

class Board;
class Booster;
class GameObject;
class PopupLauncher;
class World;

// Makes an opener of the popup template "Popups/<name>" (the scene owns the popup framework).
using PopupOpenerFactory = std::function<PopupLauncher*(std::string_view name)>;

// Builds the bar under the canvas: five buttons with their stock badges, armed marks and lock
// covers, kept clear of the board (below it on an upright screen, beside it on a wide one). Wires
// the bar into the board as its booster bar. Locks and stocks are set when the scene starts.
Booster* BuildBoosterBar(World& world, GameObject* canvas, Board& board, const PopupOpenerFactory& openers);

// The templates of the eight purchase popups, the play screen's shop ("Popups/ShopPopupPlay") and the
// stock list ("Popups/PackagePopup"), in the current world.
void RegisterBoosterPopupTemplates();

}  // namespace crumble
