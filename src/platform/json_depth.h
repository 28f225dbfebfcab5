// A guard for JSON from outside (level files, preferences, saves): the JSON library recurses once per
// nesting level while reading, copying and writing, so a hostile file of a few hundred kilobytes of
// brackets would overflow the stack. Readers refuse such text before parsing it.
#pragma once

#include <string_view>

namespace crumble {

// Far deeper than any file the game writes or reads (levels nest 4 deep, preferences 1).
inline constexpr int kMaxJsonDepth = 64;

// True when arrays and objects nest deeper than `limit` anywhere in `text` (brackets inside strings
// do not count).
constexpr bool JsonNestsDeeperThan(std::string_view text, int limit = kMaxJsonDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        }
    }
    return false;
}

}  // namespace crumble
