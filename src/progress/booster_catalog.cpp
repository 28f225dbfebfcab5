/*
 * Maps a booster kind to what the rest of the game needs to know about it: a constant table
 * answers for popup, icon, label, unlock level and tutorial place, while switches reach the
 * matching counter in GameData and the matching prices in Configure. The numeric value of the kind
 * is the key for the range checks and the table index, so both lean on the numbering 1 to 8. A
 * kind outside that range gets a neutral answer, such as a null pointer, a stock of 0 or an empty
 * optional.
 */
#include "progress/booster_catalog.h"

#include "level/configure.h"
#include "progress/game_data.h"

namespace crumble {

namespace {

// The rows stand in the order of the enum's values, because BoosterInfo takes row value - 1 and
// does not compare the `type` field. The start boosters leave out the last two members and so keep
// level 0 and tutorial place -1.
constexpr std::array<BoosterKindInfo, 8> kKinds = {{
    {BOOSTER_TYPE::SINGLE_BREAKER, "Popups/SingleBoosterPopup", "ui/booster_single", "Single Breaker", 7, 0},
    {BOOSTER_TYPE::COLUMN_BREAKER, "Popups/ColumnBoosterPopup", "ui/booster_column", "Column Breaker", 15, 2},
    {BOOSTER_TYPE::ROW_BREAKER, "Popups/RowBoosterPopup", "ui/booster_row", "Row Breaker", 12, 1},
    {BOOSTER_TYPE::RAINBOW_BREAKER, "Popups/RainbowBoosterPopup", "ui/booster_rainbow", "Rainbow Breaker", 18,
     3},
    {BOOSTER_TYPE::OVEN_BREAKER, "Popups/OvenBoosterPopup", "ui/booster_oven", "Oven", 25, 4},
    {BOOSTER_TYPE::BEGIN_FIVE_MOVES, "Popups/BeginBooster1Popup", "ui/booster_five_moves", "Five More Moves"},
    {BOOSTER_TYPE::BEGIN_RAINBOW_BREAKER, "Popups/BeginBooster2Popup", "ui/booster_rainbow", "Starting Rainbow"},
    {BOOSTER_TYPE::BEGIN_BOMB_BREAKER, "Popups/BeginBooster3Popup", "ui/booster_bomb", "Starting Bomb"},
}};

int Index(BOOSTER_TYPE type) {
    return static_cast<int>(type);
}

}  // namespace

bool IsStockedBooster(BOOSTER_TYPE type) {
    return Index(type) >= 1 && Index(type) <= 8;
}

bool IsBarBooster(BOOSTER_TYPE type) {
    return Index(type) >= 1 && Index(type) <= 5;
}

bool IsBeginBooster(BOOSTER_TYPE type) {
    return Index(type) >= 6 && Index(type) <= 8;
}

// The range check has to come before the subtraction: value 1 gives row 0 and value 8 gives row 7,
// but a 0 would become -1 and wrap to a huge size_t.
const BoosterKindInfo* BoosterInfo(BOOSTER_TYPE type) {
    return IsStockedBooster(type) ? &kKinds[static_cast<size_t>(Index(type) - 1)] : nullptr;
}

// Searches the bar's own order, which differs from the table's: ROW_BREAKER is at place 1 and
// COLUMN_BREAKER at place 2, though the column's row comes first in the table.
std::optional<int> BarSlot(BOOSTER_TYPE type) {
    for (size_t k = 0; k < kBarBoosters.size(); ++k)
        if (kBarBoosters[k] == type) return static_cast<int>(k);
    return std::nullopt;
}

int BoosterStock(const GameData& data, BOOSTER_TYPE type) {
    switch (type) {
        case BOOSTER_TYPE::SINGLE_BREAKER: return data.GetSingleBreaker();
        case BOOSTER_TYPE::COLUMN_BREAKER: return data.GetColumnBreaker();
        case BOOSTER_TYPE::ROW_BREAKER: return data.GetRowBreaker();
        case BOOSTER_TYPE::RAINBOW_BREAKER: return data.GetRainbowBreaker();
        case BOOSTER_TYPE::OVEN_BREAKER: return data.GetOvenBreaker();
        case BOOSTER_TYPE::BEGIN_FIVE_MOVES: return data.GetBeginFiveMoves();
        case BOOSTER_TYPE::BEGIN_RAINBOW_BREAKER: return data.GetBeginRainbow();
        case BOOSTER_TYPE::BEGIN_BOMB_BREAKER: return data.GetBeginBombBreaker();
        default: return 0;
    }
}

// Goes through GameData's setters, so a change is saved at once unless a SaveBatch is open. The
// amount is stored as given, without a clamp.
void SetBoosterStock(GameData& data, BOOSTER_TYPE type, int amount) {
    switch (type) {
        case BOOSTER_TYPE::SINGLE_BREAKER: data.SaveSingleBreaker(amount); break;
        case BOOSTER_TYPE::COLUMN_BREAKER: data.SaveColumnBreaker(amount); break;
        case BOOSTER_TYPE::ROW_BREAKER: data.SaveRowBreaker(amount); break;
        case BOOSTER_TYPE::RAINBOW_BREAKER: data.SaveRainbowBreaker(amount); break;
        case BOOSTER_TYPE::OVEN_BREAKER: data.SaveOvenBreaker(amount); break;
        case BOOSTER_TYPE::BEGIN_FIVE_MOVES: data.SaveBeginFiveMoves(amount); break;
        case BOOSTER_TYPE::BEGIN_RAINBOW_BREAKER: data.SaveBeginRainbow(amount); break;
        case BOOSTER_TYPE::BEGIN_BOMB_BREAKER: data.SaveBeginBombBreaker(amount); break;
        default: break;
    }
}

std::optional<BoosterPackage> BoosterPackageOf(const Configure& c, BOOSTER_TYPE type, int package) {
    if (package != 1 && package != 2) return std::nullopt;
    // Only 1 and 2 get this far, so a false `first` means package 2. Package 2 of ROW_BREAKER, for
    // example, is package2Amount pieces for rowBreakerCost2.
    const bool first = package == 1;
    int cost = 0;
    switch (type) {
        case BOOSTER_TYPE::SINGLE_BREAKER: cost = first ? c.singleBreakerCost1 : c.singleBreakerCost2; break;
        case BOOSTER_TYPE::COLUMN_BREAKER: cost = first ? c.columnBreakerCost1 : c.columnBreakerCost2; break;
        case BOOSTER_TYPE::ROW_BREAKER: cost = first ? c.rowBreakerCost1 : c.rowBreakerCost2; break;
        case BOOSTER_TYPE::RAINBOW_BREAKER: cost = first ? c.rainbowBreakerCost1 : c.rainbowBreakerCost2; break;
        case BOOSTER_TYPE::OVEN_BREAKER: cost = first ? c.ovenBreakerCost1 : c.ovenBreakerCost2; break;
        case BOOSTER_TYPE::BEGIN_FIVE_MOVES: cost = first ? c.beginFiveMovesCost1 : c.beginFiveMovesCost2; break;
        case BOOSTER_TYPE::BEGIN_RAINBOW_BREAKER:
            cost = first ? c.beginRainbowCost1 : c.beginRainbowCost2;
            break;
        case BOOSTER_TYPE::BEGIN_BOMB_BREAKER:
            cost = first ? c.beginBombBreakerCost1 : c.beginBombBreakerCost2;
            break;
        // Leaving here, rather than breaking out, keeps an unknown kind from being offered at the
        // initial cost of 0.
        default: return std::nullopt;
    }
    return BoosterPackage{first ? c.package1Amount : c.package2Amount, cost};
}

}  // namespace crumble
