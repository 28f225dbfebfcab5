// The plain record of one loaded level: what the level file says, turned into layer values, colour
// lists, targets and markers. LevelLoader holds one of these for the level being played; the level
// checker and the simulator read files into it without a scene.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kinds/item_type.h"

namespace crumble {

class Random;

// Tile id (decimal text) -> tile name. Grows over a run and is never emptied: the first level file that
// names a tile id fixes its name.
using TileNameTable = std::map<std::string, std::string, std::less<>>;

struct LevelData {
    int32_t column = 0;
    int32_t row = 0;
    int32_t moves = 0;

    // One entry per cell, indexed by the cell order number row * column + column index.
    std::vector<TILE_TYPE> tileLayerData;
    std::vector<WAFFLE_TYPE> waffleLayerData;
    std::vector<ITEM_TYPE> itemLayerData;
    std::vector<CAGE_TYPE> cageLayerData;

    // Parallel lists: entry k describes the k-th enabled colour, in colour order.
    std::vector<ITEM_TYPE> usingCookies;
    std::vector<int32_t> usingColors;
    std::vector<int32_t> cookieWeight;

    std::vector<ITEM_TYPE> usingGingerbreads;
    std::vector<int32_t> gingerbreadWeight;
    std::vector<int32_t> gingerbreadMarkers;
    int32_t maxGingerbread = 0;

    TARGET_TYPE target1Type = TARGET_TYPE::NONE;
    TARGET_TYPE target2Type = TARGET_TYPE::NONE;
    TARGET_TYPE target3Type = TARGET_TYPE::NONE;
    TARGET_TYPE target4Type = TARGET_TYPE::NONE;
    int32_t target1Amount = 0;
    int32_t target2Amount = 0;
    int32_t target3Amount = 0;
    int32_t target4Amount = 0;
    int32_t target1Color = 0;
    int32_t target2Color = 0;
    int32_t target3Color = 0;
    int32_t target4Color = 0;

    int32_t score1Star = 0;
    int32_t score2Star = 0;
    int32_t score3Star = 0;
    std::string targetText;

    std::vector<int32_t> collectibleCollectColumnMarkers;
    std::vector<int32_t> collectibleCollectNodeMarkers;
    std::vector<int32_t> collectibleGenerateMarkers;
    int32_t collectibleMaxOnBoard = 0;
    int32_t marshmallowMoreThanTarget = 0;
    int32_t cake = 0;

    // Target slot k = 1..4 (other numbers read as an empty slot), for code that walks the four slots.
    TARGET_TYPE TargetType(int slot) const;
    int32_t TargetAmount(int slot) const;
    int32_t TargetColor(int slot) const;

    // Resets the per-level fields the way a new load starts: lists emptied, targets and optional values
    // zeroed. Size, moves, star scores, cake and target text stay; every successful load sets them.
    void ClearPerLevelFields();

    // Weighted random choices with the given engine. An empty pool (no enabled colour with a positive
    // weight) logs an error and gives NONE, or 0 for the colour.
    ITEM_TYPE RandomCookie(Random& random) const;
    int32_t RandomColor(Random& random) const;
    ITEM_TYPE RandomGingerbread(Random& random) const;
};

}  // namespace crumble
