// The save file's bytes: a binary record stream (header, one string, end) around a compact JSON
// document of the player's progress. Kept byte for byte as the game has always written it, so any
// save it ever wrote still loads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace crumble {

// The ten counters of the document, in its member order.
enum class SaveCounter : std::uint8_t {
    PlayerCoin,
    OpenedLevel,
    SingleBreaker,
    RowBreaker,
    ColumnBreaker,
    RainbowBreaker,
    OvenBreaker,
    BeginFiveMoves,
    BeginRainbow,
    BeginBombBreaker,
};
inline constexpr std::size_t kSaveCounterCount = 10;
// The document key of each counter, in member order.
const std::array<std::string_view, kSaveCounterCount>& SaveCounterKeys();
std::optional<SaveCounter> SaveCounterByKey(std::string_view key);

struct LevelRecord {
    int level = 0;
    int score = 0;
    int star = 0;
};

// One "level_statistics" entry: its values, and its members as they are written back (an entry read
// from a file keeps the order and any extra members of the file).
struct LevelEntry {
    LevelRecord record;
    nlohmann::ordered_json members;
};

struct SaveDocument {
    std::array<std::int32_t, kSaveCounterCount> counters{};
    std::vector<LevelEntry> levelStatistics;
};

// The record stream around `text`.
std::vector<std::uint8_t> EncodeSaveStream(std::string_view text);
// The string inside a record stream, or nullopt with the reason in `why`.
std::optional<std::string> DecodeSaveStream(std::span<const std::uint8_t> bytes, std::string& why);

// The compact document, members in their fixed order. Writes counters as they are.
std::string EncodeSaveDocument(const SaveDocument& doc);
// Every member present and an integer of 32 bits, the statistics an array of entries with their three
// keys; otherwise nullopt with the reason. Nothing is taken from a document that fails.
std::optional<SaveDocument> DecodeSaveDocument(std::string_view text, std::string& why);

}  // namespace crumble
