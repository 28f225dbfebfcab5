// The player's saved progress: opened level, best results, coins and booster stocks, in
// DataDir()/cookie.dat, rewritten after every change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/board_host.h"
#include "platform/single_instance.h"
#include "progress/save_file.h"

namespace crumble {

// Saving never replaces the only copy: each save is written to a temporary file, flushed and renamed
// over cookie.dat, after the save it replaces has been kept as cookie.dat.bak. A save that cannot be
// decoded is moved aside as cookie.dat.damaged (never overwritten) and the backup is used when it
// decodes; each step is logged.
class GameData : public SingleInstance<GameData, InstanceLife::Persistent, ProgressStore> {
  public:
    // The counters, public as callers that change several at once write them and then save
    // (SaveGameData(PrepareGameData())). Without a save these are the starting values.
    std::int32_t playerCoin = 0;
    std::int32_t openedLevel = 1;  // never below 1 after loading
    std::int32_t singleBreaker = 0;
    std::int32_t rowBreaker = 0;
    std::int32_t columnBreaker = 0;
    std::int32_t rainbowBreaker = 0;
    std::int32_t ovenBreaker = 0;
    std::int32_t beginFiveMoves = 0;
    std::int32_t beginRainbow = 0;
    std::int32_t beginBombBreaker = 0;

    // Whether GameData objects created on this thread from now on read and write the save. Off (the
    // default), progress lives in memory only, starting from the starting values: what tests and a
    // simulator's plays want, thousands per second and never the player's. The programs that keep a
    // player's progress (the window, replay, `crumble progress`) turn it on before the first scene.
    // Turning it off also stops the instance living now; turning it on never starts one that did not
    // read the save.
    static void SetWritesSave(bool writes);
    static bool WritesSave();

    static std::filesystem::path SavePath();    // DataDir()/cookie.dat
    static std::filesystem::path BackupPath();  // DataDir()/cookie.dat.bak

    // Reads the save into the fields, all or nothing: the JSON text taken, or nullopt when there is
    // no save (the first start) or none could be decoded. A missing or damaged save is replaced by a
    // backup that decodes (see above).
    std::optional<std::string> LoadGameData();
    // The document of the fields; first raises an opened level of exactly 0 to 1.
    std::string PrepareGameData();
    // Writes the record stream around `json` as the save (memory only: keeps nothing). False when it
    // could not be written (logged); the save on disk is then the one before.
    bool SaveGameData(const std::string& json);
    bool Save() { return SaveGameData(PrepareGameData()); }

    // Setters store what they are given, unchecked, then save, unless a SaveBatch is open.
    int GetOpendedLevel() const override { return openedLevel; }
    void SaveOpendedLevel(int level) override;
    int GetPlayerCoin() const override { return playerCoin; }
    void SavePlayerCoin(int coin) override;
    int GetBeginFiveMoves() const override { return beginFiveMoves; }
    void SaveBeginFiveMoves(int number) override;
    int GetBeginRainbow() const override { return beginRainbow; }
    void SaveBeginRainbow(int number) override;
    int GetBeginBombBreaker() const override { return beginBombBreaker; }
    void SaveBeginBombBreaker(int number) override;
    int GetSingleBreaker() const { return singleBreaker; }
    void SaveSingleBreaker(int number);
    int GetRowBreaker() const { return rowBreaker; }
    void SaveRowBreaker(int number);
    int GetColumnBreaker() const { return columnBreaker; }
    void SaveColumnBreaker(int number);
    int GetRainbowBreaker() const { return rainbowBreaker; }
    void SaveRainbowBreaker(int number);
    int GetOvenBreaker() const { return ovenBreaker; }
    void SaveOvenBreaker(int number);
    // The setter of a counter by its document key.
    void SetCounter(SaveCounter counter, int value);
    std::int32_t Counter(SaveCounter counter) const;

    // Best score and best stars of a level are kept apart: a lower score with more stars raises only
    // the stars. Saves even when nothing changed.
    void SaveLevelStatistics(int level, int score, int star) override;
    int GetLevelScore(int level) const;  // 0 for a level never recorded
    int GetLevelStar(int level) const;
    const LevelRecord* GetLevelStatistics(int level) const;  // null for a level never recorded
    const std::vector<LevelEntry>& levelStatistics() const { return levelStatistics_; }

    // Several changes as one save: the setters called while it lives save once, when it ends, so the
    // file holds all of them or none.
    class SaveBatch {
      public:
        explicit SaveBatch(GameData& data);
        ~SaveBatch();
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;
        // Ends the batch now; gives whether its save was written (true when nothing changed).
        bool Commit();

      private:
        GameData* data_;
    };

    // False once a damaged save could not be moved aside: nothing is written this run then.
    bool savingAllowed() const { return !blocked_; }

  protected:
    void Awake() override;

  private:
    SaveDocument Document() const;
    void Apply(const SaveDocument& doc);
    void Changed();  // a setter's save, or the batch's later
    // Moves a file that cannot be decoded aside under a name saying so; false when it is still there.
    bool KeepDamaged(const std::filesystem::path& file, std::string& keptAs);

    std::vector<LevelEntry> levelStatistics_;
    bool memoryOnly_ = false;
    bool blocked_ = false;
    std::optional<std::vector<std::uint8_t>> onDisk_;  // the bytes of cookie.dat, known good
    int batchDepth_ = 0;
    bool batchChanged_ = false;
};

// Seeds the sound switches in the preferences on a first start; existing values stay.
class InitialPlayerPrefs : public Component {
  protected:
    void Awake() override;
};

}  // namespace crumble
