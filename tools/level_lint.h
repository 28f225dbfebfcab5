// A level designer's mistakes: levels that load but cannot be played as meant.
#pragma once

#include <string>
#include <vector>

#include "level/level_data.h"

namespace crumble {

// One entry per problem, each "member: what is wrong" (the caller puts the file in front).
// `levelNumber` is the number the file is played as (0 when it has none): the tutorial's swaps
// are checked on the levels that have them.
std::vector<std::string> LevelMistakes(const LevelData& level, int levelNumber);

}  // namespace crumble
