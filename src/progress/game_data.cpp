/*
 * Keeps each level's bests in memory: saving creates a missing record at zero and raises each
 * value separately, while lookup never creates one.
 */
#include "progress/game_data.h"

#include <algorithm>

namespace crumble {

void GameData::SaveLevelStatistics(int level, int score, int star) {
    LevelRecord& record = levels_[level];
    record.score = std::max(record.score, score);
    record.star = std::max(record.star, star);
}

const GameData::LevelRecord* GameData::GetLevelStatistics(int level) const {
    auto it = levels_.find(level);
    return it == levels_.end() ? nullptr : &it->second;
}

}  // namespace crumble
