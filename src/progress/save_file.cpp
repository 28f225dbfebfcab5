/*
 * Converts the saved progress between its fields and the bytes on disk, in two layers.
 * EncodeSaveDocument turns a SaveDocument into JSON text and EncodeSaveStream wraps that text in a
 * binary record stream; the two decoders undo this in the opposite order. The decoders are strict:
 * the first thing that does not fit ends them with nullopt and a reason in `why`, so a caller gets
 * a whole document or none. SaveCounterKeys ties the counters to their JSON keys for both
 * directions.
 */
#include "progress/save_file.h"

#include <limits>

#include "level/configure.h"
#include "platform/json_depth.h"

namespace crumble {

namespace {

using Json = nlohmann::ordered_json;

// Stream header: record kind 0, root id 1, header id -1, format version 1.0; then record kind 6 (a
// string) with object id 1.
constexpr std::array<std::uint8_t, 22> kHead = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0x00, 0x06, 0x01, 0x00, 0x00, 0x00};
// The decoder wants this byte directly after the text and as the last of the file.
constexpr std::uint8_t kEnd = 0x0B;

// Gives the value only when it is an integer that fits 32 bits; 5.0, "5" and 2147483648 all give
// nullopt. Unsigned is tested first because is_number_integer is true for unsigned values too, and
// a huge one read as int64 could turn negative and be misjudged.
std::optional<std::int32_t> Int32(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
        return static_cast<std::int32_t>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return static_cast<std::int32_t>(i);
    }
    return std::nullopt;
}

}  // namespace

// The order must match the SaveCounter values: SaveCounterByKey casts an index of this array to
// one, and both document functions use the same index into the counters. It is also the order in
// which the keys are written.
const std::array<std::string_view, kSaveCounterCount>& SaveCounterKeys() {
    static constexpr std::array<std::string_view, kSaveCounterCount> keys = {
        Configure::player_coin,       Configure::opened_level,     Configure::single_breaker,
        Configure::row_breaker,       Configure::column_breaker,   Configure::rainbow_breaker,
        Configure::oven_breaker,      Configure::begin_five_moves, Configure::begin_rainbow,
        Configure::begin_bomb_breaker};
    return keys;
}

std::optional<SaveCounter> SaveCounterByKey(std::string_view key) {
    const auto& keys = SaveCounterKeys();
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (keys[k] == key) return static_cast<SaveCounter>(k);
    return std::nullopt;
}

std::vector<std::uint8_t> EncodeSaveStream(std::string_view text) {
    std::vector<std::uint8_t> out(kHead.begin(), kHead.end());
    // Length in 7-bit groups, least significant first; bit 7 says another byte follows.
    auto n = static_cast<std::uint32_t>(text.size());
    do {
        // A length of 300 gives 0xAC (its low 7 bits, 44, with bit 7 set) and then 0x02. The test
        // comes after the loop body, so an empty text still gets its one length byte, 0.
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        if (n) b |= 0x80;
        out.push_back(b);
    } while (n);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(kEnd);
    return out;
}

std::optional<std::string> DecodeSaveStream(std::span<const std::uint8_t> bytes, std::string& why) {
    if (bytes.empty()) {
        why = "the file is empty";
        return std::nullopt;
    }
    for (std::size_t k = 0; k < kHead.size(); ++k) {
        // The size is checked before each byte is read, so a short file with a wrong byte is
        // reported for that byte, and one that matches as far as it goes for its early end.
        if (k >= bytes.size()) {
            why = "the file ends inside its header (" + std::to_string(bytes.size()) + " bytes)";
            return std::nullopt;
        }
        if (bytes[k] != kHead[k]) {
            why = "byte " + std::to_string(k) + " of the header is not what a save holds";
            return std::nullopt;
        }
    }
    std::size_t at = kHead.size();
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        if (at >= bytes.size()) {
            why = "the file ends inside the length of its text";
            return std::nullopt;
        }
        const std::uint8_t b = bytes[at++];
        // Widened to 64 bits before the shift, as the fifth group is shifted by 28 and its 7 bits
        // reach bit 34.
        length |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
        // At shift 28 this was the fifth byte, and it still announces another; a 32-bit length
        // never needs more than five.
        if (shift >= 28) {
            why = "the length of its text is longer than five bytes";
            return std::nullopt;
        }
    }
    if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        why = "the length of its text is out of range";
        return std::nullopt;
    }
    // Compared with what is left rather than by adding to `at`, so the sum cannot wrap; `at` is
    // never past the end here. This must pass before the text is copied out below.
    if (length > bytes.size() - at) {
        why = "the file ends inside its text (" + std::to_string(bytes.size() - at) + " of " +
              std::to_string(length) + " bytes)";
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    if (at >= bytes.size()) {
        why = "the file ends before its end record";
        return std::nullopt;
    }
    if (bytes[at] != kEnd) {
        why = "the record after its text is not the end record";
        return std::nullopt;
    }
    // A longer file written over without being cut would leave its tail here.
    if (at + 1 != bytes.size()) {
        why = std::to_string(bytes.size() - at - 1) + " bytes follow the end record";
        return std::nullopt;
    }
    return text;
}

std::string EncodeSaveDocument(const SaveDocument& doc) {
    Json out = Json::object();
    const auto& keys = SaveCounterKeys();
    // The ordered JSON type keeps insertion order, so the counters come out in key order with the
    // level list last.
    for (std::size_t k = 0; k < keys.size(); ++k) out[std::string(keys[k])] = doc.counters[k];
    Json stats = Json::array();
    // Writes the entry's JSON members, not its record: a changed score or star reaches the file
    // only if it is put into the members as well. Other keys found in an entry at loading are
    // written back with it.
    for (const LevelEntry& e : doc.levelStatistics) stats.push_back(e.members);
    out[std::string(Configure::level_statistics)] = std::move(stats);
    return out.dump();
}

std::optional<SaveDocument> DecodeSaveDocument(std::string_view text, std::string& why) {
    // Checked on the raw text, before a tree is built from it.
    if (JsonNestsDeeperThan(text)) {
        why = "its document nests deeper than a save can";
        return std::nullopt;
    }
    // With exceptions turned off here, a syntax error comes back as a discarded value, tested
    // next.
    const Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        why = "its document is not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        why = std::string("its document is ") + doc.type_name() + ", not an object";
        return std::nullopt;
    }
    // Reads one required integer, and writes `into` only once the value has passed. A missing key
    // and a value of the wrong kind get separate reasons, each opened by `where`. The range of 32
    // bits is the only limit: negative numbers pass.
    auto integer = [&](const Json& object, std::string_view key, const std::string& where,
                       std::int32_t& into) {
        const auto it = object.find(std::string(key));
        if (it == object.end()) {
            why = where + "has no \"" + std::string(key) + "\"";
            return false;
        }
        const auto v = Int32(*it);
        if (!v) {
            why = where + "\"" + std::string(key) + "\" is " + it->dump() + ", not a whole number of 32 bits";
            return false;
        }
        into = *v;
        return true;
    };
    SaveDocument out;
    const auto& keys = SaveCounterKeys();
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (!integer(doc, keys[k], "its document ", out.counters[k])) return std::nullopt;
    const auto stats = doc.find(std::string(Configure::level_statistics));
    if (stats == doc.end()) {
        why = "its document has no \"" + std::string(Configure::level_statistics) + "\"";
        return std::nullopt;
    }
    if (!stats->is_array()) {
        why = "its \"" + std::string(Configure::level_statistics) + "\" is not an array";
        return std::nullopt;
    }
    for (std::size_t n = 0; n < stats->size(); ++n) {
        const Json& entry = (*stats)[n];
        // Entries are counted from 1 in the messages, so index 0 is reported as entry 1.
        const std::string where = "its level entry " + std::to_string(n + 1) + " ";
        if (!entry.is_object()) {
            why = where + "is not an object";
            return std::nullopt;
        }
        LevelEntry e;
        // The whole object is kept beside the three numbers read from it, since EncodeSaveDocument
        // writes the members back.
        e.members = entry;
        if (!integer(entry, Configure::level_number, where, e.record.level) ||
            !integer(entry, Configure::level_score, where, e.record.score) ||
            !integer(entry, Configure::level_star, where, e.record.star))
            return std::nullopt;
        out.levelStatistics.push_back(std::move(e));
    }
    return out;
}

}  // namespace crumble
