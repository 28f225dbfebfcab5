// Tile names of the level files and the one shared tileset numbering. A tile's name is the base name of
// its picture; the name, not the tile id, decides what a cell holds, so these texts are the level format.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "kinds/item_type.h"

namespace crumble {

// Item tile name of every ITEM_TYPE value 1..73; index 0 (NONE) has no tile.
inline constexpr std::array<std::string_view, kItemTypeCount> kItemTileNames = {
    "",
    "random_item",
    "rainbow",
    "blue",
    "blue_column_breaker",
    "blue_row_breaker",
    "blue_bomb_breaker",
    "green",
    "green_column_breaker",
    "green_row_breaker",
    "green_bomb_breaker",
    "orange",
    "orange_column_breaker",
    "orange_row_breaker",
    "orange_bomb_breaker",
    "purple",
    "purple_column_breaker",
    "purple_row_breaker",
    "purple_bomb_breaker",
    "red",
    "red_column_breaker",
    "red_row_breaker",
    "red_bomb_breaker",
    "yellow",
    "yellow_column_breaker",
    "yellow_row_breaker",
    "yellow_bomb_breaker",
    "marshmallow",
    "generic_gingerbread",
    "blue_gingerbread",
    "green_gingerbread",
    "orange_gingerbread",
    "purple_gingerbread",
    "red_gingerbread",
    "yellow_gingerbread",
    "chocolate_1",
    "chocolate_2",
    "chocolate_3",
    "chocolate_4",
    "chocolate_5",
    "chocolate_6",
    "generic_rock_candy",
    "blue_rock_candy",
    "green_rock_candy",
    "orange_rock_candy",
    "purple_rock_candy",
    "red_rock_candy",
    "yellow_rock_candy",
    "blue_x_breaker",
    "green_x_breaker",
    "orange_x_breaker",
    "purple_x_breaker",
    "red_x_breaker",
    "yellow_x_breaker",
    "collectible_1",
    "collectible_2",
    "collectible_3",
    "collectible_4",
    "collectible_5",
    "collectible_6",
    "collectible_7",
    "collectible_8",
    "collectible_9",
    "collectible_10",
    "collectible_11",
    "collectible_12",
    "collectible_13",
    "collectible_14",
    "collectible_15",
    "collectible_16",
    "collectible_17",
    "collectible_18",
    "collectible_19",
    "collectible_20",
};

// Tile names of the other three layers, indexed by the enumeration value. "none_tile" is a real tile
// (drawn by designers for holes) that still reads as TILE_TYPE::NONE.
inline constexpr std::array<std::string_view, 4> kTileLayerTileNames = {"none_tile", "pass_through_tile",
                                                                        "light_tile", "dark_tile"};
inline constexpr std::array<std::string_view, 4> kWaffleTileNames = {"", "waffle_1", "waffle_2", "waffle_3"};
inline constexpr std::array<std::string_view, 2> kCageTileNames = {"", "cage_1"};

// Name lookups of the four layers; a name that layer does not know gives NONE. Names compare exactly.
constexpr ITEM_TYPE ItemTypeFromTileName(std::string_view name) {
    for (size_t i = 1; i < kItemTileNames.size(); ++i) {
        if (kItemTileNames[i] == name) return static_cast<ITEM_TYPE>(i);
    }
    return ITEM_TYPE::NONE;
}
constexpr TILE_TYPE TileTypeFromTileName(std::string_view name) {
    for (size_t i = 1; i < kTileLayerTileNames.size(); ++i) {
        if (kTileLayerTileNames[i] == name) return static_cast<TILE_TYPE>(i);
    }
    return TILE_TYPE::NONE;
}
constexpr WAFFLE_TYPE WaffleTypeFromTileName(std::string_view name) {
    for (size_t i = 1; i < kWaffleTileNames.size(); ++i) {
        if (kWaffleTileNames[i] == name) return static_cast<WAFFLE_TYPE>(i);
    }
    return WAFFLE_TYPE::NONE;
}
constexpr CAGE_TYPE CageTypeFromTileName(std::string_view name) {
    return name == kCageTileNames[1] ? CAGE_TYPE::CAGE_1 : CAGE_TYPE::NONE;
}

// The shared tileset of every level file (data/levels/tileset.json and each map's embedded copy):
// tile id k < 73 is the item of ITEM_TYPE k + 1, so an item layer's data value equals its ITEM_TYPE;
// then the four tile-layer tiles, the three waffles and the cage.
inline constexpr size_t kTilesetTileCount = 81;
inline constexpr int kTilesetFirstTileLayerId = 73;
inline constexpr int kTilesetFirstWaffleId = 77;
inline constexpr int kTilesetCageId = 80;

constexpr std::string_view TilesetTileName(size_t id) {
    if (id < 73) return kItemTileNames[id + 1];
    if (id < 77) return kTileLayerTileNames[id - 73];
    if (id < 80) return kWaffleTileNames[id - 76];
    if (id == 80) return kCageTileNames[1];
    return {};
}

}  // namespace crumble
