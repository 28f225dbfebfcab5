/*
 * Turns sprite manifest JSON into a map of names to files and whole-pixel sizes. Parsing itself
 * logs nothing: a fault in the document ends it with an error, while a fault in one entry only
 * adds a line to the skipped list. The file reader passes the path in as the source, so these
 * messages name it, and then logs them.
 */
#include "platform/sprite_manifest.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/json_depth.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"

namespace crumble {

namespace {

// The range is tested before rounding, so 0.6 and 4096.4 are both refused although they would
// round to 1 and 4096.
bool IsSide(const nlohmann::json& v) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return d >= 1 && d <= kMaxSpriteSide;
}

}  // namespace

SpriteManifestRead ParseSpriteManifest(std::string_view text, std::string_view source) {
    SpriteManifestRead read;
    const std::string where(source);
    if (JsonNestsDeeperThan(text)) {
        read.error = "sprite manifest " + where + " nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return read;
    }
    // With exceptions off, bad JSON comes back as a discarded value. The document is const, so a
    // key must be known to exist before [] reads it.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_object()) {
        read.error = "sprite manifest " + where + " is not a sprite table ({\"sprites\": {name: {...}}})";
        return read;
    }
    SpriteManifest sprites;
    for (const auto& [name, e] : doc["sprites"].items()) {
        auto skip = [&, &name = name](const std::string& why) {
            read.skipped.push_back("sprite manifest " + where + ": entry \"" + name + "\" skipped (" + why + ")");
        };
        if (name.empty()) {
            skip("no name");
        } else if (!e.is_object() || !e.contains("file") || !e["file"].is_string()) {
            skip("needs a file, a width and a height");
        } else if (!Resources::IsSafeResourcePath(e["file"].get_ref<const std::string&>())) {
            skip("the file must be a path inside the art folder");
        } else if (!e.contains("width") || !IsSide(e["width"]) || !e.contains("height") || !IsSide(e["height"])) {
            skip("width and height must be numbers from 1 to " + std::to_string(kMaxSpriteSide));
        } else {
            // Fractional sizes round to the nearest pixel, halves upwards: 63.5 becomes 64.
            sprites[name] = SpriteManifestEntry{e["file"].get<std::string>(),
                                                static_cast<int>(std::lround(e["width"].get<double>())),
                                                static_cast<int>(std::lround(e["height"].get<double>()))};
        }
    }
    // Set even when no entry was kept, so an empty table gives an empty map, not nullopt.
    read.sprites = std::move(sprites);
    return read;
}

std::optional<SpriteManifest> ReadSpriteManifestFile(const std::filesystem::path& path) {
    std::string why;
    const std::optional<std::string> text = Storage::ReadText(path, why);
    if (!text) {
        Log("Can not read the sprite manifest " + path.string() + ": " + why);
        return std::nullopt;
    }
    SpriteManifestRead read = ParseSpriteManifest(*text, path.string());
    for (const std::string& line : read.skipped) Log(line);
    if (!read.sprites) Log(read.error);
    // A member is not moved implicitly on return; without the move the whole map would be copied.
    return std::move(read.sprites);
}

}  // namespace crumble
