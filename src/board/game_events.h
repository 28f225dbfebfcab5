#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace crumble {

// Board events for the replay tool and the tests. One sink per thread, so every simulated world can
// record its own game; no sink means the events cost nothing but the call.
//
//   "swap"      {"from":[i,j],"to":[i,j],"result":"kept"|"undone"|"refused"}
//               a refusal has "reason"; "busy" (a press the board cannot take now) has "to":null
//   "destroy"   {"cell":[i,j],"type":T}            a destruction starts (T the ITEM_TYPE number)
//   "create"    {"cell":[i,j],"type":T,"cause":"board"|"refill"|"special"|"layer"}
//   "schedule"  {"cell":[i,j],"next":T}            an item is given the special its cell turns into
//   "combo"     {"kind":NAME,"cells":[[i,j],[i,j]]}
//               a combination starts; NAME its operation ("RainbowDestroy", ...), the moved item first
//   "state"     {"state":NAME}
//   "level_end" {"result":"win"|"lose","score":S,"stars":N}
//   "hint"      {"cells":[[i,j],...]}              a hint starts to wiggle these items
//   "score"     {"points":P,"total":T,"cascade":K} a destruction added P points (T the score after it,
//               K the cascade number `dropTime` at the time)
//   "target"    {"slot":N,"left":L,"cell":[i,j]}   target slot N (1..4) lowered to L by the piece there
//   "waffle"    {"cell":[i,j],"left":L}            a waffle lost a layer (L left, 0 when gone)
//   "cage"      {"cell":[i,j]}                     a cage broke
//   "chocolate" {"cell":[i,j],"left":L}            a chocolate lost a layer (L left, 0 when gone)
//   "gingerbread" {"from":[i,j],"to":[i,j]}        one climbed
//               {"escaped":[i,j],"type":T}         one left the board at the top (a cookie T now)
//               {"created":[i,j],"type":T}         a cookie turned into a new one (T)
//   "move"      {"from":[i,j],"to":[i,j]}          a piece went to an empty cell
//               {"from":[i,j],"to":[i,j],"swap":true} two cells traded their pieces
//   "change"    {"cell":[i,j],"type":T}            the piece of a cell became another type
//   "collect"   {"cell":[i,j],"number":N}          collectible N reached its exit (its destroy follows)
//   "recolour"  {"board":[[T|null,...],...]}       the item types row by row after a dead-board recolouring
//   "sound"     {"clip":NAME}                      an effect plays (after its throttle, whatever "sound_on" says)
//
// Fields that take work to build are built only when Wants(name) says someone listens for them.
class Event;
class EventFields;
class EventLineWriter;

// Printable ASCII but a quote and a backslash: text that dump() writes as it stands.
constexpr bool PlainJsonText(std::string_view text) {
    for (const char c : text)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
    return true;
}

// An event's name and its place among the names the game emits. For a name written as a literal the
// place is found by the compiler, so asking whether a sink listens is one bit test, not a string
// comparison at every emit. A name outside the table (kOther) is compared as text.
class EventName {
  public:
    static constexpr std::string_view kNames[] = {
        "state",  "swap",     "destroy", "create",   "move",    "change",  "schedule",    "combo",
        "hint",   "score",    "target",  "waffle",   "cage",    "chocolate", "gingerbread", "collect",
        "recolour", "sound",  "level_end", "booster", "command", "popup",  "restart",     "session",
        "screen", "scene",    "frame",   "input",    "session_end"};
    static constexpr std::uint8_t kOther = std::size(kNames);
    static_assert(kOther < 64, "one bit a name in GameEvents' mask");

    static constexpr std::uint8_t KindOf(std::string_view text) {
        for (std::uint8_t k = 0; k < kOther; ++k)
            if (kNames[k] == text) return k;
        return kOther;
    }

    template <std::size_t N>
    consteval EventName(const char (&text)[N]) : EventName(std::string_view(text, N - 1), Measured{}) {}
    EventName(std::string_view text) : EventName(text, Measured{}) {}
    EventName(const std::string& text) : EventName(std::string_view(text)) {}

    std::string_view text() const { return text_; }
    std::uint8_t kind() const { return kind_; }
    // Written as it stands in a line (PlainJsonText); every name of the table is.
    bool plain() const { return plain_; }

  private:
    struct Measured {};
    constexpr EventName(std::string_view text, Measured)
        : text_(text), kind_(KindOf(text)), plain_(kind_ != kOther || PlainJsonText(text)) {}

    std::string_view text_;
    std::uint8_t kind_;
    bool plain_;
};

class GameEvents {
  public:
    // A sink that looks at the fields as json.
    using Sink = std::function<void(std::string_view name, const nlohmann::ordered_json& fields, float time)>;
    // A sink that takes the event as it comes: its log line is written straight from the fields, and
    // their json is built only if the sink asks for it.
    using EventSink = std::function<void(const Event& event)>;

    // `only`: the names the sink takes (empty: every event); the others are not built at all, so a
    // play that keeps no log pays only for what it watches. What the sink takes is decided here, once.
    static void SetSink(Sink sink, std::vector<std::string> only = {});
    static void SetEventSink(EventSink sink, std::vector<std::string> only = {});
    static void ClearSink();
    static bool Wants(EventName name) {
        if (!((wanted_ >> name.kind()) & 1u)) return false;
        return name.kind() != EventName::kOther || WantsOther(name.text());
    }
    static void Emit(EventName name, nlohmann::ordered_json fields) {
        if (Wants(name)) DeliverJson(name, fields);
    }
    static void Emit(EventName name, const EventFields& fields) {
        if (Wants(name)) DeliverFields(name, fields);
    }

  private:
    static bool WantsOther(std::string_view name);
    static void DeliverJson(EventName name, const nlohmann::ordered_json& fields);
    static void DeliverFields(EventName name, const EventFields& fields);

    static thread_local EventSink sink_;
    static thread_local std::vector<std::string> only_;
    // Bit k: the sink takes EventName::kNames[k]; bit kOther: it may take a name outside the table.
    // Zero without a sink.
    static inline constinit thread_local std::uint64_t wanted_ = 0;
};

class Board;
class Node;

// One event as a line of the replay's event log: {"t":..,"ev":..,fields}, fields in their order.
std::string EventLine(std::string_view name, const nlohmann::ordered_json& fields, double time);

// A cell as the events write it, [i,j]; null without a cell. Kept as two numbers until someone asks
// for its json.
struct EventCellValue {
    int i = 0;
    int j = 0;
    bool present = false;
};
void to_json(nlohmann::ordered_json& json, const EventCellValue& cell);

EventCellValue EventCell(const Node* node);
EventCellValue EventCell(int i, int j);

// A field's key, measured and checked where it is a literal: one that dump() writes as it stands
// (printable ASCII but a quote or a backslash) is copied into a line with no look at its characters.
class FieldKey {
  public:
    template <std::size_t N>
    consteval FieldKey(const char (&text)[N]) : FieldKey(std::string_view(text, N - 1), Measured{}) {}
    FieldKey(std::string_view text) : FieldKey(text, Measured{}) {}

    std::string_view text() const { return {data_, size_}; }
    bool plain() const { return plain_; }
    // "t" or "ev", the line's own keys, which only the general way places.
    bool own() const { return own_; }

  private:
    struct Measured {};
    // Longer keys are cut here; none comes near.
    static constexpr std::size_t kMaxSize = 0xffff;
    constexpr FieldKey(std::string_view text, Measured)
        : data_(text.data()),
          size_(static_cast<std::uint16_t>(std::min(text.size(), kMaxSize))),
          plain_(PlainJsonText(text.substr(0, size_))),
          own_(text == "t" || text == "ev") {}

    // Two words, so that it travels in registers.
    const char* data_;
    std::uint16_t size_;
    bool plain_;
    bool own_;
};

// An event's fields in order, added one by one and kept as they are given (numbers, short strings,
// cells), so the log line is written from them directly and json is made only for a sink that reads
// it. Anything else is kept as json.
class EventFields {
  public:
    // The key's characters are not copied: it must outlive the fields (a literal does).
    EventFields& Add(FieldKey key, EventCellValue cell);
    EventFields& Add(FieldKey key, std::string_view text);
    EventFields& Add(FieldKey key, const char* text) { return Add(key, std::string_view(text)); }
    EventFields& Add(FieldKey key, const std::string& text) { return Add(key, std::string_view(text)); }
    EventFields& Add(FieldKey key, std::nullptr_t);
    template <std::integral T>
    EventFields& Add(FieldKey key, T value) {
        if constexpr (std::same_as<T, bool>) {
            return Push(key, Kind::Bool, value ? 1 : 0);
        } else if constexpr (std::is_signed_v<T>) {
            return Push(key, Kind::Int, static_cast<std::int64_t>(value));
        } else {
            return Push(key, Kind::Unsigned, static_cast<std::int64_t>(static_cast<std::uint64_t>(value)));
        }
    }
    EventFields& Add(FieldKey key, nlohmann::ordered_json value);
    EventFields&& Take() { return std::move(*this); }

  private:
    friend class Event;
    enum class Kind : std::uint8_t { Null, Bool, Int, Unsigned, Text, Cell, Json };
    struct Field {
        const char* key;
        std::uint16_t keySize;
        bool keyPlain;
        Kind kind;
        std::uint16_t textAt;  // Text: where its characters start in text_; Json: its index in json_
        std::uint16_t textSize;
        std::int64_t number;  // Bool, Int, Unsigned (its bits); Cell: i in the high half, j in the low
    };
    static constexpr std::size_t kInlineFields = 6;

    EventFields& Push(FieldKey key, Kind kind, std::int64_t number, std::uint16_t textAt = 0,
                      std::uint16_t textSize = 0);
    const Field& At(std::size_t k) const { return k < kInlineFields ? fields_[k] : more_[k - kInlineFields]; }
    nlohmann::ordered_json ValueJson(const Field& field) const;
    // The fields as the json object they stand for.
    nlohmann::ordered_json Json() const;
    // `,"key":value` for each field, as dump() writes them; false (for ownKey_) with nothing written.
    bool WriteMembers(EventLineWriter& out) const;

    std::array<Field, kInlineFields> fields_{};
    std::vector<Field> more_;  // past the inline ones: no event has that many yet
    std::size_t count_ = 0;
    bool ownKey_ = false;  // a key is "t" or "ev", which only the general way places
    std::array<char, 96> text_{};
    std::size_t textUsed_ = 0;
    std::vector<nlohmann::ordered_json> json_;
};

// An event as a sink of GameEvents::SetEventSink gets it.
class Event {
  public:
    Event(EventName name, float time, const EventFields& fields) : name_(name), time_(time), typed_(&fields) {}
    Event(EventName name, float time, const nlohmann::ordered_json& fields)
        : name_(name), time_(time), json_(&fields) {}

    std::string_view name() const { return name_.text(); }
    float time() const { return time_; }
    // The fields as json: built on the first call for fields added one by one.
    const nlohmann::ordered_json& fields() const;
    // The event's log line, as EventLine writes it.
    std::string Line() const;

  private:
    EventName name_;
    float time_;
    const EventFields* typed_ = nullptr;
    const nlohmann::ordered_json* json_ = nullptr;
    mutable std::optional<nlohmann::ordered_json> built_;
};

// The pieces' story, so that a reader rebuilds the board from the log alone: a piece that changes
// cell or type without a destroy says so. A piece whose destroy has been logged is gone for the log,
// so its last moves and changes are not written (Item::ReportMove and ReportChange check that).
void EmitMove(const Node* from, const Node* to, bool swap = false);
void EmitChange(const Node* cell, int type);

// The board's item type numbers row by row, null where a cell holds no item (or has no cell).
nlohmann::ordered_json EventBoard(const Board& board);

}  // namespace crumble
