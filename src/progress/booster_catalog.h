// What the game knows about each booster kind: where its stock is saved, what its two packages cost,
// when an in-play booster unlocks and which popup sells it. One table, so the bar, the purchase
// popup and the stock list cannot disagree.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "kinds/board_types.h"

namespace crumble {

class Configure;
class GameData;

struct BoosterKindInfo {
    BOOSTER_TYPE type = BOOSTER_TYPE::NONE;
    std::string_view popupTemplate;  // "Popups/<name>", its instance "<name>(Clone)"
    std::string_view picture;        // the booster's icon
    std::string_view label;          // what the purchase popup calls it
    int firstLevel = 0;              // in-play boosters: the level that unlocks it on the bar
    int tutorialSlot = -1;           // in-play boosters: the tutorial's place among the bar's children
};

// The five in-play boosters in the order the bar shows them.
inline constexpr std::array<BOOSTER_TYPE, 5> kBarBoosters = {
    BOOSTER_TYPE::SINGLE_BREAKER, BOOSTER_TYPE::ROW_BREAKER, BOOSTER_TYPE::COLUMN_BREAKER,
    BOOSTER_TYPE::RAINBOW_BREAKER, BOOSTER_TYPE::OVEN_BREAKER};

// Every kind a stock is kept for (in-play 1..5, then the start boosters 6..8).
bool IsStockedBooster(BOOSTER_TYPE type);
bool IsBarBooster(BOOSTER_TYPE type);
bool IsBeginBooster(BOOSTER_TYPE type);
// Null for NONE and values outside 1..8.
const BoosterKindInfo* BoosterInfo(BOOSTER_TYPE type);
// The bar's place of an in-play booster, 0..4.
std::optional<int> BarSlot(BOOSTER_TYPE type);

// The saved stock of a kind (0 for a kind that has none) and its setter (which saves).
int BoosterStock(const GameData& data, BOOSTER_TYPE type);
void SetBoosterStock(GameData& data, BOOSTER_TYPE type, int amount);

struct BoosterPackage {
    int amount = 0;
    int cost = 0;
};
// Package 1 or 2 of a kind; nothing for any other package number or kind.
std::optional<BoosterPackage> BoosterPackageOf(const Configure& config, BOOSTER_TYPE type, int package);

}  // namespace crumble
