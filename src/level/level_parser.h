// The level file reader: text in, a level record or a designer-readable error out. No scene, no
// resources, no randomness, so the level checker, the simulator and the tests share it with the game.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/item_type.h"
#include "level/level_data.h"

namespace crumble {

struct LevelParseResult {
    // Empty on success. Otherwise one line naming the level, the member or property and what is wrong,
    // e.g. levels/12: property "moves": "2x" is not an integer
    std::string error;
    LevelData level;      // valid only on success
    TileNameTable names;  // the known names plus the ones this file added; valid only on success
    // Things that load but look like mistakes (scores not ascending, a colour flag past the sixth
    // colour, ...), each starting with the source like the error. Never set on failure.
    std::vector<std::string> warnings;

    bool ok() const { return error.empty(); }
};

// Reads one level document. `source` names it in messages (the resource name, e.g. "levels/12", or a
// file path). `known` holds the tile names of earlier loads; ids already known keep their names.
// Never throws; any defect gives an error and leaves `level` and `names` unspecified.
LevelParseResult ParseLevel(std::string_view text, std::string_view source, const TileNameTable& known = {});

// The integer reading rule of level files applied to one text: blanks around, an optional sign, decimal
// digits, within 32 bits. Gives nullopt for anything else (fraction, exponent, empty, out of range).
std::optional<int32_t> ParseLevelInteger(std::string_view text);

// Splits at every comma, dropping nothing: "" gives one empty element and "1,,2" three elements.
std::vector<std::string> SplitCommaList(std::string_view text);

// The tile name of a picture path: the text after the last "/", cut before its first ".".
std::string TileNameFromImagePath(std::string_view path);

// Layer value -> layer type through a name table: 0 is NONE, v names tile id v - 1, and a name that layer
// does not know is NONE. nullopt when tile id v - 1 has no name.
std::optional<TILE_TYPE> DataToTileType(const TileNameTable& names, int64_t key);
std::optional<WAFFLE_TYPE> DataToWaffleType(const TileNameTable& names, int64_t key);
std::optional<ITEM_TYPE> DataToItemType(const TileNameTable& names, int64_t key);
std::optional<CAGE_TYPE> DataToCageType(const TileNameTable& names, int64_t key);

// 1..13 stay as they are, anything else is NONE.
constexpr TARGET_TYPE DataToTargetType(int32_t data) {
    return data >= 1 && data <= 13 ? static_cast<TARGET_TYPE>(data) : TARGET_TYPE::NONE;
}

}  // namespace crumble
