// The sprite manifest (assets/art/sprites.json): every sprite's art file and native size. One reader
// for the window's sprite store and for the board, which only needs the sizes, so the two never
// disagree about which entries exist.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crumble {

// Sizes outside 1..kMaxSpriteSide pixels (at 100 per world unit) are refused.
inline constexpr int kMaxSpriteSide = 4096;

struct SpriteManifestEntry {
    std::string file;  // relative to the manifest's folder, checked by Resources::IsSafeResourcePath
    int width = 0;
    int height = 0;
};
using SpriteManifest = std::map<std::string, SpriteManifestEntry, std::less<>>;

struct SpriteManifestRead {
    std::optional<SpriteManifest> sprites;  // nullopt when the document is unusable
    std::string error;                      // why, then
    std::vector<std::string> skipped;       // one line per entry left out, naming it and why
};

// Reads {"sprites": {name: {"file", "width", "height"}}}. A document that is not JSON, nests deeper
// than kMaxJsonDepth or has no sprite table gives no sprites; an entry with an empty name, a missing
// or unsafe file, or a size that is not a number from 1 to kMaxSpriteSide is skipped.
SpriteManifestRead ParseSpriteManifest(std::string_view text, std::string_view source);

// The file read through Storage::ReadText (a regular file of bounded size) and parsed; the error and
// every skipped entry are logged. nullopt when it cannot be read or used.
std::optional<SpriteManifest> ReadSpriteManifestFile(const std::filesystem::path& path);

}  // namespace crumble
