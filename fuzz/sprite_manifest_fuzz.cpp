// Fuzz harness of the sprite manifest reader: any bytes go to ParseSpriteManifest, which must not crash
// or throw, must keep only entries the sprite store and the board can use, and must account for every
// entry of a readable table: kept, or skipped with a line naming it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_harness.h"
#include "platform/json_depth.h"
#include "platform/sprite_manifest.h"

namespace crumble::fuzz {

inline std::string RunSpriteManifestReader(std::span<const std::uint8_t> input) {
    Findings f;
    const std::string_view text = AsText(input);
    SpriteManifestRead read;
    try {
        read = ParseSpriteManifest(text, "sprites/fuzz");
    } catch (const std::exception& e) {
        return std::string("the reader threw: ") + e.what();
    }
    if (!read.sprites) {
        f.Expect(!read.error.empty(), "an unusable manifest gave no reason");
        return f.Take();
    }
    f.Expect(read.error.empty(), "a usable manifest came with an error");
    for (const auto& [name, entry] : *read.sprites) {
        const std::string at = "sprite \"" + name + "\": ";
        f.Expect(!name.empty(), "a sprite with an empty name was kept");
        f.Expect(!entry.file.empty(), at + "kept without a file");
        f.Expect(entry.width >= 1 && entry.width <= kMaxSpriteSide, at + "kept with a width out of range");
        f.Expect(entry.height >= 1 && entry.height <= kMaxSpriteSide, at + "kept with a height out of range");
    }
    // The table read on its own, where that is shallow enough to do here: every member is kept or said.
    if (JsonNesting(text) <= static_cast<size_t>(kMaxJsonDepth)) {
        const auto doc = nlohmann::json::parse(text, nullptr, false);
        if (!doc.is_discarded() && doc.is_object() && doc.contains("sprites") && doc["sprites"].is_object()) {
            const size_t members = doc["sprites"].size();
            f.Expect(read.sprites->size() + read.skipped.size() == members,
                     "entries of the table were neither kept nor reported as skipped");
        }
    }
    return f.Take();
}

CRUMBLE_FUZZ_HARNESS("sprite_manifest", RunSpriteManifestReader)

}  // namespace crumble::fuzz
