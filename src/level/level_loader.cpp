/*
 * Finds the text of a numbered level under the assets folder, has ParseLevel turn it into a
 * result, and moves that result into the loader's own fields. LoadLevel takes the number from
 * `level`, so the caller sets that field first unless it asks for the debug level. The level data
 * and tile names are replaced only after a successful parse. The random draws without arguments
 * pass the world's engine on to the LevelData versions.
 */
#include "level/level_loader.h"

#include <filesystem>
#include <string>
#include <utility>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "platform/world.h"

namespace crumble {

std::optional<std::string> LevelLoader::ReadLevelText(int32_t number, std::string& why) {
    const std::string resource = "levels/" + std::to_string(number);
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::absolute(Resources::AssetsDir() / "data" / resource, ec);
    if (ec) {
        why = ec.message();
        return std::nullopt;
    }
    // A .json file that exists but cannot be read ends the search with its own reason; .txt is
    // tried only when .json is absent. Falling out of the loop leaves "no such file" in `why`,
    // which LoadLevel compares against.
    for (const char* ext : {".json", ".txt"}) {
        std::filesystem::path file = base;
        file += ext;
        std::optional<std::string> text = Storage::ReadText(file, why);
        if (text || why != "no such file") return text;
    }
    return std::nullopt;
}

LevelLoadResult LevelLoader::LoadLevel(bool debug) {
    if (debug) level = kDebugLevel;
    const std::string resource = "levels/" + std::to_string(level);
    LevelLoadResult result;
    std::string why;
    const std::optional<std::string> text = ReadLevelText(level, why);
    if (!text && why == "no such file") {
        Log("Can not load level data");
        result.status = LevelLoadResult::Status::kMissing;
        result.error = resource + ": no such level";
        return result;
    }
    if (!text) {
        result.status = LevelLoadResult::Status::kInvalid;
        result.error = resource + ": cannot be read: " + why;
        Log(result.error);
        return result;
    }
    LevelParseResult parsed = ParseLevel(*text, resource, names);
    if (!parsed.ok()) {
        // Keep the previous level whole rather than half of each: the board must never see layers
        // of one size with a board of another.
        Log(parsed.error);
        result.status = LevelLoadResult::Status::kInvalid;
        result.error = std::move(parsed.error);
        return result;
    }
    Clear();
    // The cast assigns the LevelData part alone, so `level` keeps its number. The parser started
    // from a copy of `names`, so replacing the table next loses no earlier entry.
    static_cast<LevelData&>(*this) = std::move(parsed.level);
    names = std::move(parsed.names);
    designerFile = false;
    for (const std::string& w : parsed.warnings) Log(w);
    result.warnings = std::move(parsed.warnings);
    return result;
}

ITEM_TYPE LevelLoader::RandomCookie() const {
    return RandomCookie(world().random());
}

int32_t LevelLoader::RandomColor() const {
    return RandomColor(world().random());
}

ITEM_TYPE LevelLoader::RandomGingerbread() const {
    return RandomGingerbread(world().random());
}

}  // namespace crumble
