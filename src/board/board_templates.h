// Builders for every template the board creates: nodes, tiles and their borders, the mask, items of
// every kind, waffles, cages, the collectible box and the effects of destruction.
#pragma once

#include <string>
#include <string_view>

#include "kinds/item_type.h"

namespace crumble {

// Sorting of the board's sprites: tiles under waffles under items under cages; effects above.
namespace board_sorting {
inline constexpr const char* kBoardLayer = "Board";
inline constexpr const char* kEffectLayer = "Effect";
inline constexpr const char* kOnTopLayer = "On Top UI";
inline constexpr int kTileOrder = 0;
inline constexpr int kBorderOrder = 1;
inline constexpr int kWaffleOrder = 2;
inline constexpr int kMaskOrder = 3;
inline constexpr int kItemBaseOrder = 10;  // items draw at this + their own order (0, 1 or 3)
inline constexpr int kCageOrder = 20;
inline constexpr int kBoxOrder = 21;
}  // namespace board_sorting

// Registers the builders with the world's resources. Idempotent per world.
void RegisterBoardTemplates();

// The template of an item type, through the catalogue; empty for types without a template.
std::string ItemTemplatePath(ITEM_TYPE type);
// The same path as a view of the catalogue's constant (no copy, for the spawns of every refill).
std::string_view ItemTemplateKey(ITEM_TYPE type);

// Coloured effects of destruction, by colour number 1..6; empty for any other colour.
enum class BoardEffect { CookieBurst, BreakerBurst, StripeBurst, StripeAnimation, BigStripeAnimation };
// A view of the catalogue's constant, so a destroy that shows nothing copies nothing.
std::string_view EffectPath(BoardEffect effect, int color);

}  // namespace crumble
