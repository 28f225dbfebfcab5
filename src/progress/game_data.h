// The player's saved progress.
#pragma once

#include <map>

#include "platform/object.h"

namespace crumble {

// placeholder: saved progress completes this (the save file, its records and stocks). Until then the
// progress lives in memory for the run, with the operations the board already calls.
class GameData : public Component {
  public:
    static thread_local GameData* instance;

    struct LevelRecord {
        int score = 0;
        int star = 0;
    };

    void Awake() override;
    void OnDestroy() override;

    // Keeps the better score and the better star count of a level.
    void SaveLevelStatistics(int level, int score, int star);
    const LevelRecord* GetLevelStatistics(int level) const;
    int GetOpendedLevel() const { return openedLevel_; }
    void SaveOpendedLevel(int level) { openedLevel_ = level; }
    int GetPlayerCoin() const { return coin_; }
    void SavePlayerCoin(int coin) { coin_ = coin; }
    int GetBeginFiveMoves() const { return beginFiveMoves_; }
    void SaveBeginFiveMoves(int amount) { beginFiveMoves_ = amount; }
    int GetBeginRainbow() const { return beginRainbow_; }
    void SaveBeginRainbow(int amount) { beginRainbow_ = amount; }
    int GetBeginBombBreaker() const { return beginBombBreaker_; }
    void SaveBeginBombBreaker(int amount) { beginBombBreaker_ = amount; }

  private:
    std::map<int, LevelRecord> levels_;
    int openedLevel_ = 1;
    int coin_ = 0;
    int beginFiveMoves_ = 0;
    int beginRainbow_ = 0;
    int beginBombBreaker_ = 0;
};

}  // namespace crumble
