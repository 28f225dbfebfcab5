// Small enumerations of the play board that are not item kinds.
#pragma once

#include <cstdint>
#include <string_view>

namespace crumble {

// Gives the boosters fixed numbers from 0 to 8 and turns a number back into its enumerator name,
// in constant expressions as well as at run time.
enum class BOOSTER_TYPE : int32_t {
    NONE = 0,
    SINGLE_BREAKER = 1,
    COLUMN_BREAKER = 2,
    ROW_BREAKER = 3,
    RAINBOW_BREAKER = 4,
    OVEN_BREAKER = 5,
    BEGIN_FIVE_MOVES = 6,
    BEGIN_RAINBOW_BREAKER = 7,
    BEGIN_BOMB_BREAKER = 8,
};

constexpr std::string_view ToString(BOOSTER_TYPE t) {
    switch (t) {
        case BOOSTER_TYPE::NONE:
            return "NONE";
        case BOOSTER_TYPE::SINGLE_BREAKER:
            return "SINGLE_BREAKER";
        case BOOSTER_TYPE::COLUMN_BREAKER:
            return "COLUMN_BREAKER";
        case BOOSTER_TYPE::ROW_BREAKER:
            return "ROW_BREAKER";
        case BOOSTER_TYPE::RAINBOW_BREAKER:
            return "RAINBOW_BREAKER";
        case BOOSTER_TYPE::OVEN_BREAKER:
            return "OVEN_BREAKER";
        case BOOSTER_TYPE::BEGIN_FIVE_MOVES:
            return "BEGIN_FIVE_MOVES";
        case BOOSTER_TYPE::BEGIN_RAINBOW_BREAKER:
            return "BEGIN_RAINBOW_BREAKER";
        case BOOSTER_TYPE::BEGIN_BOMB_BREAKER:
            return "BEGIN_BOMB_BREAKER";
    }
    // Reached only by a value cast from outside 0..8. The switch has no default case, so a
    // compiler can warn when a new enumerator is not named here.
    return "?";
}

}  // namespace crumble
