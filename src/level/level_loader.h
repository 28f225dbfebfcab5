// The loaded level, for the whole run: the map sets `level` and loads it, the play scene reads the
// fields. The reading itself is ParseLevel (level_parser.h); this component adds the resource lookup,
// the tile names kept across levels and the weighted random choices through the world's engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kinds/item_type.h"
#include "level/level_data.h"
#include "level/level_parser.h"
#include "platform/single_instance.h"

namespace crumble {

struct LevelLoadResult {
    enum class Status {
        kLoaded,
        kMissing,  // no resource levels/<n>: logged "Can not load level data", nothing changed
        kInvalid,  // the file is damaged, not a regular file or too large: logged, nothing changed
    };
    Status status = Status::kLoaded;
    std::string error;                  // e.g. levels/12: property "moves": "2x" is not an integer
    std::vector<std::string> warnings;  // looks-like-a-mistake notes of a loaded level

    bool ok() const { return status == Status::kLoaded; }
};

class LevelLoader : public SingleInstance<LevelLoader, InstanceLife::Persistent>, public LevelData {
  public:
    // The first loader object lives for the whole run (per thread, one world per thread).
    static constexpr int32_t kDebugLevel = 999;

    int32_t level = 0;    // set by the caller before LoadLevel; 999 after a debug load
    TileNameTable names;  // tile id -> tile name; grows over the run, never cleared
    // Read from a designer's level file rather than the game's own levels: the map cannot open it, so
    // leaving its play screen plays it again.
    bool designerFile = false;

    // Reads "levels/<level>" (or the debug level) into the fields, through ReadLevelText. A missing or
    // damaged file changes nothing (the previous level stays whole) and is logged; the result says
    // which it was.
    LevelLoadResult LoadLevel(bool debug);

    // The text of the game's level <number> (<assets>/data/levels/<number>.json, else .txt), read as
    // `crumble check` reads a designer's file: a regular file of at most Storage::kMaxReadBytes, never
    // waited on. nullopt with `why` "no such file" when there is none, else the reason it cannot be read.
    static std::optional<std::string> ReadLevelText(int32_t number, std::string& why);

    // Resets the per-level fields (lists emptied, targets and optional counts zeroed).
    void Clear() { ClearPerLevelFields(); }

    // One layer value through the tile names: nullopt when its tile id has no name.
    std::optional<TILE_TYPE> DataToTileType(int key) const { return crumble::DataToTileType(names, key); }
    std::optional<WAFFLE_TYPE> DataToWaffleType(int key) const {
        return crumble::DataToWaffleType(names, key);
    }
    std::optional<ITEM_TYPE> DataToItemType(int key) const { return crumble::DataToItemType(names, key); }
    std::optional<CAGE_TYPE> DataToCageType(int key) const { return crumble::DataToCageType(names, key); }
    static TARGET_TYPE DataToTargetType(int data) { return crumble::DataToTargetType(data); }

    // Weighted random choices with this world's engine. An empty pool logs and gives NONE (colour 0),
    // which the board treats as "create nothing".
    using LevelData::RandomColor;
    using LevelData::RandomCookie;
    using LevelData::RandomGingerbread;
    ITEM_TYPE RandomCookie() const;
    int32_t RandomColor() const;
    ITEM_TYPE RandomGingerbread() const;
};

}  // namespace crumble
