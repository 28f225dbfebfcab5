/*
 * Fetches the text of the numbered level, has ParseLevel read it into a separate result, and takes
 * that result over only when it parsed. A failure returns early with the old level data and tile
 * names still in place. The random choices hand the world's engine to the LevelData overloads.
 */
#include "level/level_loader.h"

#include <string>
#include <utility>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/world.h"

namespace crumble {

LevelLoadResult LevelLoader::LoadLevel(bool debug) {
    if (debug) level = kDebugLevel;
    const std::string resource = "levels/" + std::to_string(level);
    LevelLoadResult result;
    const std::optional<std::string> text = Resources::LoadText(resource);
    if (!text) {
        Log("Can not load level data");
        result.status = LevelLoadResult::Status::kMissing;
        result.error = resource + ": no such level";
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
    // The cast limits the assignment to the LevelData part, so `level` is untouched. The tile
    // names follow on their own: parsed.names is the old table plus the ids new in this file.
    static_cast<LevelData&>(*this) = std::move(parsed.level);
    names = std::move(parsed.names);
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
