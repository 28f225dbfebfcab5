/*
 * Keeps the player's coins, boosters and level results in memory and mirrors them to a save file
 * with a backup beside it. Awake loads the main save, falls back to the backup and otherwise
 * writes a first save, while files that do not decode are renamed aside. After that a setter
 * changes its field and calls Changed, which saves at once or, inside a SaveBatch, leaves one
 * write to the outermost batch. onDisk_ holds the bytes known to be in the main save, which become
 * the backup when other bytes replace them. Two flags stop the writing: memoryOnly_ for programs
 * that do not own a save, and blocked_ when a damaged file could not be moved away.
 */
#include "progress/game_data.h"

#include <algorithm>
#include <cstdio>

#include "level/configure.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace crumble {

namespace fs = std::filesystem;

namespace {

// Off unless a program that owns the player's data turns it on: tests, benchmarks and simulated plays
// that build a play scene never touch a save, wherever their data folder is.
thread_local bool g_writesSave = false;

// A save's bytes with the reason they do not decode.
struct ReadSave {
    // Also true for a file that is there but cannot be read; only a missing file counts as absent.
    bool exists = false;
    // Stays filled when decoding fails, so `doc` is the member that tells whether the save is
    // usable.
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<SaveDocument> doc;
    std::string text;
    std::string problem;
};

ReadSave Read(const fs::path& file) {
    ReadSave r;
    std::string why;
    r.bytes = Storage::ReadFile(file, why);
    if (!r.bytes) {
        // Compares the exact wording of Storage::ReadFile. If that text changed, a first start
        // would pass for an unreadable save, the rename of the missing file would fail and
        // blocked_ would stop all saving for the run.
        r.exists = why != "no such file";
        r.problem = "cannot be read: " + why;
        return r;
    }
    r.exists = true;
    auto text = DecodeSaveStream(*r.bytes, why);
    if (!text) {
        r.problem = "is damaged: " + why;
        return r;
    }
    r.doc = DecodeSaveDocument(*text, why);
    if (!r.doc) {
        r.problem = "is damaged: " + why;
        return r;
    }
    r.text = std::move(*text);
    return r;
}

LevelEntry* Find(std::vector<LevelEntry>& list, int level) {
    for (LevelEntry& e : list)
        if (e.record.level == level) return &e;
    return nullptr;
}

}  // namespace

// The flag is kept per thread and read in Awake, so it has to be turned on earlier and on the same
// thread that wakes the GameData.
void GameData::SetWritesSave(bool writes) {
    g_writesSave = writes;
    // Only ever turned off for a living instance: one that never read the save must not write it.
    if (!writes && instance) instance->memoryOnly_ = true;
}

bool GameData::WritesSave() {
    return g_writesSave;
}

fs::path GameData::SavePath() {
    return Storage::DataDir() / Configure::game_data;
}

fs::path GameData::BackupPath() {
    fs::path p = SavePath();
    // += extends the file name itself, where / would make ".bak" an entry inside a folder of that
    // name.
    p += ".bak";
    return p;
}

void GameData::Awake() {
    if (!ClaimInstance()) return;
    memoryOnly_ = !g_writesSave;
    if (memoryOnly_) return;
    // No save (or none that decodes): the starting values are the first save.
    if (!LoadGameData()) Save();
}

bool GameData::KeepDamaged(const fs::path& file, std::string& keptAs) {
    // Never over an earlier damaged copy: each one may be the only trace of some progress.
    fs::path target = file;
    target += ".damaged";
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as a taken name too. With
    // ".damaged" taken, the next tries are ".damaged.2" and ".damaged.3".
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)) && n < 1000; ++n) {
        target = file;
        target += ".damaged." + std::to_string(n);
    }
    if (std::rename(file.c_str(), target.c_str()) != 0) {
        Log("saved progress: cannot keep " + file.string() + " as " + target.string());
        return false;
    }
    keptAs = target.string();
    return true;
}

// Returns the text of the save that was applied, or nothing when the starting values stand, which
// makes Awake write a first save. The backup is read only when the main save does not decode.
std::optional<std::string> GameData::LoadGameData() {
    const fs::path main = SavePath();
    const fs::path backup = BackupPath();
    ReadSave first = Read(main);
    if (first.doc) {
        Apply(*first.doc);
        // Keeps the bytes as they were read, so the first save that differs can turn them into the
        // backup.
        onDisk_ = std::move(first.bytes);
        return first.text;
    }
    ReadSave second = Read(backup);
    std::string report;
    if (first.exists) {
        std::string keptAs;
        report = main.string() + " " + first.problem + "; ";
        if (KeepDamaged(main, keptAs)) {
            report += "kept as " + keptAs + "; ";
        } else {
            // The damaged file still sits at the main path, where the next save would replace it,
            // so saving stops for this run.
            blocked_ = true;
            report += "left in place; ";
        }
    } else if (!second.exists) {
        // Neither file exists, so there is nothing to report and nothing is logged.
        return std::nullopt;  // the first start
    } else {
        report = main.string() + " is missing; ";
    }
    if (second.doc) {
        Apply(*second.doc);
        report += "progress restored from " + backup.string();
        if (blocked_) {
            report += " for this run only: nothing is saved until the damaged file is moved away";
        } else if (Storage::WriteFileAtomic(main, *second.bytes)) {
            // Set only once the main save really holds these bytes. If the write failed, onDisk_
            // stays empty, and the next save then leaves the good backup alone.
            onDisk_ = std::move(second.bytes);
        } else {
            report += ", which could not be written back (the next save tries again)";
        }
        Log("saved progress: " + report);
        return second.text;
    }
    if (second.exists) {
        std::string keptAs;
        report += "its backup " + backup.string() + " " + second.problem + "; ";
        if (KeepDamaged(backup, keptAs)) {
            report += "kept as " + keptAs + "; ";
        } else {
            // A damaged backup blocks saving as well, since a later save would write over it when
            // it renews the backup.
            blocked_ = true;
            report += "left in place; ";
        }
    } else {
        report += "there is no backup; ";
    }
    report += blocked_ ? "starting from a new save that is not written this run" : "starting from a new save";
    Log("saved progress: " + report);
    return std::nullopt;
}

SaveDocument GameData::Document() const {
    SaveDocument doc;
    for (std::size_t k = 0; k < kSaveCounterCount; ++k)
        doc.counters[k] = Counter(static_cast<SaveCounter>(k));
    doc.levelStatistics = levelStatistics_;
    return doc;
}

// Assigns the fields directly instead of through the setters, so that loading does not trigger a
// save. The positions have to agree with the numeric values of SaveCounter, by which Document
// fills the same array.
void GameData::Apply(const SaveDocument& doc) {
    playerCoin = doc.counters[0];
    // A stored 0 or negative level becomes 1, so at least the first level is open.
    openedLevel = std::max(doc.counters[1], 1);
    singleBreaker = doc.counters[2];
    rowBreaker = doc.counters[3];
    columnBreaker = doc.counters[4];
    rainbowBreaker = doc.counters[5];
    ovenBreaker = doc.counters[6];
    beginFiveMoves = doc.counters[7];
    beginRainbow = doc.counters[8];
    beginBombBreaker = doc.counters[9];
    levelStatistics_ = doc.levelStatistics;
}

std::string GameData::PrepareGameData() {
    if (openedLevel == 0) openedLevel = 1;
    return EncodeSaveDocument(Document());
}

bool GameData::SaveGameData(const std::string& json) {
    // Having nothing to write counts as success, so callers behave as they would after a real
    // save.
    if (memoryOnly_) return true;
    if (blocked_) {
        Log("saved progress: not saved, so that the damaged save is not lost");
        return false;
    }
    std::vector<std::uint8_t> bytes = EncodeSaveStream(json);
    const fs::path main = SavePath();
    // The save being replaced becomes the backup first; the same bytes again leave the older backup.
    if (onDisk_ && *onDisk_ != bytes && !Storage::WriteFileAtomic(BackupPath(), *onDisk_))
        Log("saved progress: the backup " + BackupPath().string() + " was not updated");
    // A failed backup is only logged and the save goes on; a failure here leaves onDisk_ as it
    // was, in step with the file.
    if (!Storage::WriteFileAtomic(main, bytes)) {
        Log("saved progress: not saved; " + main.string() + " holds the save before");
        return false;
    }
    // Updated last, so it describes what the file holds. After saving A, B and C in turn, the main
    // save is C and the backup B.
    onDisk_ = std::move(bytes);
    return true;
}

void GameData::Changed() {
    // Inside a batch the change is only noted; the field already has its new value, so the write
    // at the end covers it.
    if (batchDepth_ > 0) {
        batchChanged_ = true;
        return;
    }
    Save();
}

std::int32_t GameData::Counter(SaveCounter counter) const {
    switch (counter) {
        case SaveCounter::PlayerCoin:
            return playerCoin;
        case SaveCounter::OpenedLevel:
            return openedLevel;
        case SaveCounter::SingleBreaker:
            return singleBreaker;
        case SaveCounter::RowBreaker:
            return rowBreaker;
        case SaveCounter::ColumnBreaker:
            return columnBreaker;
        case SaveCounter::RainbowBreaker:
            return rainbowBreaker;
        case SaveCounter::OvenBreaker:
            return ovenBreaker;
        case SaveCounter::BeginFiveMoves:
            return beginFiveMoves;
        case SaveCounter::BeginRainbow:
            return beginRainbow;
        case SaveCounter::BeginBombBreaker:
            return beginBombBreaker;
    }
    return 0;
}

// Uses the setters, so setting a counter by its enum also saves or joins the open batch.
void GameData::SetCounter(SaveCounter counter, int value) {
    switch (counter) {
        case SaveCounter::PlayerCoin:
            return SavePlayerCoin(value);
        case SaveCounter::OpenedLevel:
            return SaveOpendedLevel(value);
        case SaveCounter::SingleBreaker:
            return SaveSingleBreaker(value);
        case SaveCounter::RowBreaker:
            return SaveRowBreaker(value);
        case SaveCounter::ColumnBreaker:
            return SaveColumnBreaker(value);
        case SaveCounter::RainbowBreaker:
            return SaveRainbowBreaker(value);
        case SaveCounter::OvenBreaker:
            return SaveOvenBreaker(value);
        case SaveCounter::BeginFiveMoves:
            return SaveBeginFiveMoves(value);
        case SaveCounter::BeginRainbow:
            return SaveBeginRainbow(value);
        case SaveCounter::BeginBombBreaker:
            return SaveBeginBombBreaker(value);
    }
}

void GameData::SaveOpendedLevel(int level) {
    openedLevel = level;
    Changed();
}
void GameData::SavePlayerCoin(int coin) {
    playerCoin = coin;
    Changed();
}
void GameData::SaveBeginFiveMoves(int number) {
    beginFiveMoves = number;
    Changed();
}
void GameData::SaveBeginRainbow(int number) {
    beginRainbow = number;
    Changed();
}
void GameData::SaveBeginBombBreaker(int number) {
    beginBombBreaker = number;
    Changed();
}
void GameData::SaveSingleBreaker(int number) {
    singleBreaker = number;
    Changed();
}
void GameData::SaveRowBreaker(int number) {
    rowBreaker = number;
    Changed();
}
void GameData::SaveColumnBreaker(int number) {
    columnBreaker = number;
    Changed();
}
void GameData::SaveRainbowBreaker(int number) {
    rainbowBreaker = number;
    Changed();
}
void GameData::SaveOvenBreaker(int number) {
    ovenBreaker = number;
    Changed();
}

// Keeps the best score and the best star apart: with 500 and 2 stars stored, a play of 700 and 1
// star leaves 700 and 2. `record` and the JSON `members` hold the same values and have to change
// together. Changed runs even if nothing improved.
void GameData::SaveLevelStatistics(int level, int score, int star) {
    if (LevelEntry* e = Find(levelStatistics_, level)) {
        // Written in place, so the entry keeps the order of its members.
        if (e->record.score < score) {
            e->record.score = score;
            e->members[std::string(Configure::level_score)] = score;
        }
        if (e->record.star < star) {
            e->record.star = star;
            e->members[std::string(Configure::level_star)] = star;
        }
    } else {
        LevelEntry entry;
        entry.record = {level, score, star};
        // ordered_json keeps the order of insertion, so a new entry is written as number, score,
        // star.
        entry.members = nlohmann::ordered_json::object();
        entry.members[std::string(Configure::level_number)] = level;
        entry.members[std::string(Configure::level_score)] = score;
        entry.members[std::string(Configure::level_star)] = star;
        levelStatistics_.push_back(std::move(entry));
    }
    Changed();
}

// A level without an entry gives 0, the same as one recorded with a score of 0.
int GameData::GetLevelScore(int level) const {
    const LevelRecord* r = GetLevelStatistics(level);
    return r ? r->score : 0;
}

int GameData::GetLevelStar(int level) const {
    const LevelRecord* r = GetLevelStatistics(level);
    return r ? r->star : 0;
}

// Null for a level without an entry. The pointer leads into the vector, so recording a new level
// or loading a save can leave it dangling; use it at once.
const LevelRecord* GameData::GetLevelStatistics(int level) const {
    for (const LevelEntry& e : levelStatistics_)
        if (e.record.level == level) return &e.record;
    return nullptr;
}

GameData::SaveBatch::SaveBatch(GameData& data) : data_(&data) {
    // Counts instead of setting a flag, so batches can be nested.
    ++data_->batchDepth_;
}

GameData::SaveBatch::~SaveBatch() {
    Commit();
}

// The destructor drops this result, so a caller who needs to know whether the save worked has to
// call Commit. True can also mean that nothing was written: with two nested batches the inner one
// only lowers the depth to 1, and the outer one saves.
bool GameData::SaveBatch::Commit() {
    if (!data_) return true;
    GameData& data = *data_;
    // Cleared first, so a second Commit or the destructor does not lower the depth again.
    data_ = nullptr;
    if (--data.batchDepth_ > 0 || !data.batchChanged_) return true;
    data.batchChanged_ = false;
    return data.Save();
}

void InitialPlayerPrefs::Awake() {
    // Only a missing key is set to 1, so a player who turned the sound or music off keeps that
    // choice at the next start.
    if (!Prefs::HasKey("music_on")) Prefs::SetInt("music_on", 1);
    if (!Prefs::HasKey("sound_on")) Prefs::SetInt("sound_on", 1);
}

}  // namespace crumble
