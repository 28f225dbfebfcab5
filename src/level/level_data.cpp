/*
 * Answers target queries by slot, resets the per-level fields and draws random cookies, colours
 * and gingerbreads by the level's weights. The draws share one picker that walks two parallel
 * lists, pairing a type with the weight at the same index. ClearPerLevelFields empties those
 * lists, so until they are filled again a cookie or gingerbread draw logs and returns NONE.
 */
#include "level/level_data.h"

#include <limits>
#include <string>

#include "platform/log.h"
#include "platform/random.h"

namespace crumble {

namespace {

// Weighted draw over parallel type and weight lists, keeping only types `keep` accepts. The same as
// drawing uniformly from a pool that repeats each type `weight` times, without building the pool.
template <typename Keep>
ITEM_TYPE WeightedChoice(const std::vector<ITEM_TYPE>& types, const std::vector<int32_t>& weights, Keep keep,
                         Random& random) {
    // 64 bits wide, so summing many large int32 weights does not overflow. Types beyond the end of
    // the shorter list have no weight and are ignored.
    int64_t total = 0;
    for (size_t k = 0; k < types.size() && k < weights.size(); ++k) {
        if (keep(types[k]) && weights[k] > 0) total += weights[k];
    }
    if (total == 0) return ITEM_TYPE::NONE;
    // A total too large for the int arguments of Range is drawn through the 64-bit Below instead.
    int64_t r = total <= std::numeric_limits<int>::max()
                    ? random.Range(0, static_cast<int>(total))
                    : static_cast<int64_t>(random.Below(static_cast<uint64_t>(total)));
    for (size_t k = 0; k < types.size() && k < weights.size(); ++k) {
        // Must skip exactly the entries left out of the total, or the odds shift.
        if (!keep(types[k]) || weights[k] <= 0) continue;
        // With weights 10, 0, 30 the total is 40; r = 15 is not below 10, becomes 5, passes the
        // zero and picks the third type.
        if (r < weights[k]) return types[k];
        r -= weights[k];
    }
    return ITEM_TYPE::NONE;  // not reached: r < total
}

}  // namespace

// Slots count from 1; any other number reads as an empty target.
TARGET_TYPE LevelData::TargetType(int slot) const {
    switch (slot) {
        case 1:
            return target1Type;
        case 2:
            return target2Type;
        case 3:
            return target3Type;
        case 4:
            return target4Type;
        default:
            return TARGET_TYPE::NONE;
    }
}

int32_t LevelData::TargetAmount(int slot) const {
    switch (slot) {
        case 1:
            return target1Amount;
        case 2:
            return target2Amount;
        case 3:
            return target3Amount;
        case 4:
            return target4Amount;
        default:
            return 0;
    }
}

int32_t LevelData::TargetColor(int slot) const {
    switch (slot) {
        case 1:
            return target1Color;
        case 2:
            return target2Color;
        case 3:
            return target3Color;
        case 4:
            return target4Color;
        default:
            return 0;
    }
}

// A new per-level field must be reset here too, or it keeps the previous level's value.
void LevelData::ClearPerLevelFields() {
    tileLayerData.clear();
    waffleLayerData.clear();
    itemLayerData.clear();
    cageLayerData.clear();
    usingCookies.clear();
    usingColors.clear();
    cookieWeight.clear();
    usingGingerbreads.clear();
    gingerbreadWeight.clear();
    gingerbreadMarkers.clear();
    maxGingerbread = 0;
    target1Type = target2Type = target3Type = target4Type = TARGET_TYPE::NONE;
    target1Amount = target2Amount = target3Amount = target4Amount = 0;
    target1Color = target2Color = target3Color = target4Color = 0;
    collectibleCollectColumnMarkers.clear();
    collectibleCollectNodeMarkers.clear();
    collectibleGenerateMarkers.clear();
    collectibleMaxOnBoard = 0;
    marshmallowMoreThanTarget = 0;
}

ITEM_TYPE LevelData::RandomCookie(Random& random) const {
    const ITEM_TYPE t = WeightedChoice(usingCookies, cookieWeight, ItemKind::IsCookie, random);
    if (t == ITEM_TYPE::NONE) Log("RandomCookie: the level enables no cookie colour with a positive weight");
    return t;
}

int32_t LevelData::RandomColor(Random& random) const {
    // Colours follow the cookie weights; a failed draw passes NONE to ColorOf.
    return ItemKind::ColorOf(RandomCookie(random));
}

ITEM_TYPE LevelData::RandomGingerbread(Random& random) const {
    const ITEM_TYPE t = WeightedChoice(usingGingerbreads, gingerbreadWeight, ItemKind::IsGingerbread, random);
    if (t == ITEM_TYPE::NONE)
        Log("RandomGingerbread: the level enables no gingerbread colour with a positive weight");
    return t;
}

}  // namespace crumble
