// The player's saved progress.
#pragma once

#include <map>

#include "board/board_host.h"
#include "platform/single_instance.h"

namespace crumble {

// placeholder: saved progress completes this (the save file, its records and stocks). Until then the
// progress lives in memory for the run, with the operations the board already calls.
class GameData : public SingleInstance<GameData, InstanceLife::Persistent, ProgressStore> {
  public:
    struct LevelRecord {
        int score = 0;
        int star = 0;
    };

    // Keeps the better score and the better star count of a level.
    void SaveLevelStatistics(int level, int score, int star) override;
    const LevelRecord* GetLevelStatistics(int level) const;
    int GetOpendedLevel() const override { return openedLevel_; }
    void SaveOpendedLevel(int level) override { openedLevel_ = level; }
    int GetPlayerCoin() const override { return coin_; }
    void SavePlayerCoin(int coin) override { coin_ = coin; }
    int GetBeginFiveMoves() const override { return beginFiveMoves_; }
    void SaveBeginFiveMoves(int amount) override { beginFiveMoves_ = amount; }
    int GetBeginRainbow() const override { return beginRainbow_; }
    void SaveBeginRainbow(int amount) override { beginRainbow_ = amount; }
    int GetBeginBombBreaker() const override { return beginBombBreaker_; }
    void SaveBeginBombBreaker(int amount) override { beginBombBreaker_ = amount; }

  private:
    std::map<int, LevelRecord> levels_;
    int openedLevel_ = 1;
    int coin_ = 0;
    int beginFiveMoves_ = 0;
    int beginRainbow_ = 0;
    int beginBombBreaker_ = 0;
};

}  // namespace crumble
