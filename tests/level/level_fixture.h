// Small level documents for the reader tests: a valid 3 x 2 board (wider than tall, so rows and columns
// cannot be mixed up) using the shared tileset, which each test then edits.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "level/tile_names.h"

namespace crumble::test {

using Json = nlohmann::ordered_json;

// Layer value of a tile name in the shared tileset (tile id + 1).
inline int Gid(std::string_view name) {
    for (size_t id = 0; id < kTilesetTileCount; ++id) {
        if (TilesetTileName(id) == name) return static_cast<int>(id) + 1;
    }
    return -1000000;  // makes the fixture fail loudly
}

inline Json SharedTileset() {
    Json tiles = Json::object();
    for (size_t id = 0; id < kTilesetTileCount; ++id)
        tiles[std::to_string(id)] = {{"image", "../tiles/" + std::string(TilesetTileName(id)) + ".png"}};
    return Json{{"firstgid", 1}, {"name", "crumble"}, {"tiles", tiles}};
}

inline Json Layer(const char* name, Json data) {
    return Json{{"data", std::move(data)}, {"name", name}};
}

inline Json BaseLevel() {
    Json doc;
    doc["width"] = 3;
    doc["height"] = 2;
    doc["tilesets"] = Json::array({SharedTileset()});
    doc["layers"] = Json::array({
        Layer("tile_layer", {Gid("light_tile"), Gid("dark_tile"), Gid("pass_through_tile"), Gid("dark_tile"),
                             Gid("light_tile"), 0}),
        Layer("waffle_layer", {Gid("waffle_1"), 0, 0, 0, 0, Gid("waffle_3")}),
        Layer("item_layer",
              {Gid("blue"), Gid("red_x_breaker"), Gid("random_item"), Gid("rainbow"), Gid("marshmallow"), 0}),
        Layer("cage_layer", {0, Gid("cage_1"), 0, 0, 0, 0}),
    });
    doc["properties"] = {
        {"cookies", "1,1,1,0,0,0"},
        {"cookies_weight", "2,1,1,0,0,0"},
        {"moves", "20"},
        {"target_1", "2,30,4"},
        {"target_2", "4,12"},
        {"target_3", ""},
        {"target_4", ""},
        {"score_1_star", 100},
        {"score_2_star", 200},
        {"score_3_star", 300},
        {"cake", 2},
        {"target_text", "Collect 30 purple cookies"},
    };
    return doc;
}

// The base level with only the tiles it uses, for tests that read it thousands of times.
inline Json CompactLevel() {
    Json doc = BaseLevel();
    Json used = Json::object();
    for (const Json& layer : doc["layers"]) {
        for (const Json& v : layer["data"]) {
            if (v.get<int>() > 0) {
                const std::string id = std::to_string(v.get<int>() - 1);
                used[id] = doc["tilesets"][0]["tiles"][id];
            }
        }
    }
    doc["tilesets"][0]["tiles"] = used;
    return doc;
}

inline std::string Text(const Json& doc) {
    return doc.dump();
}

}  // namespace crumble::test
