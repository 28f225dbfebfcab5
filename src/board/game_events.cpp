#include "board/game_events.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/item.h"
#include "board/node.h"

#include "platform/time.h"
#include "platform/world.h"

namespace crumble {

thread_local GameEvents::EventSink GameEvents::sink_;
thread_local std::vector<std::string> GameEvents::only_;

void GameEvents::SetSink(Sink sink, std::vector<std::string> only) {
    if (!sink) {
        ClearSink();
        return;
    }
    SetEventSink([sink = std::move(sink)](const Event& e) { sink(e.name(), e.fields(), e.time()); },
                 std::move(only));
}

namespace {

void EmitSound(std::string_view clip) {
    GameEvents::Emit("sound", EventFields().Add("clip", clip));
}

}  // namespace

void GameEvents::SetEventSink(EventSink sink, std::vector<std::string> only) {
    sink_ = std::move(sink);
    only_ = std::move(only);
    wanted_ = 0;
    if (sink_) {
        if (only_.empty()) {
            wanted_ = ~std::uint64_t{0};
        } else {
            for (const std::string& name : only_) wanted_ |= std::uint64_t{1} << EventName::KindOf(name);
        }
    }
    // Effects are heard of only by a sink that takes them: other plays pay nothing per effect.
    AudioManager::SetPlayListener(Wants("sound") ? &EmitSound : nullptr);
}

void GameEvents::ClearSink() {
    sink_ = nullptr;
    only_.clear();
    wanted_ = 0;
    AudioManager::SetPlayListener(nullptr);
}

bool GameEvents::WantsOther(std::string_view name) {
    return only_.empty() || std::find(only_.begin(), only_.end(), name) != only_.end();
}

namespace {

float Now() {
    return World::TryCurrent() ? Time::time() : 0.0f;
}

}  // namespace

void GameEvents::DeliverJson(EventName name, const nlohmann::ordered_json& fields) {
    sink_(Event(name, Now(), fields));
}

void GameEvents::DeliverFields(EventName name, const EventFields& fields) {
    sink_(Event(name, Now(), fields));
}

using json = nlohmann::ordered_json;

// Writes a line into a string through a pointer, room made for each piece before it is written: the
// pieces are short and many, and string appends would check and call for each of them.
class EventLineWriter {
  public:
    explicit EventLineWriter(std::string& out) : out_(out), at_(out.size()) {
        out_.resize(std::max(out_.capacity(), at_ + 128));
    }
    // Writes from the start of `out` over what it held, its size kept as room: a buffer used again
    // and again is neither cleared nor filled for each line. Written() is the text.
    struct Over {};
    EventLineWriter(std::string& out, Over) : out_(out), at_(0) {
        if (out_.size() < 128) out_.resize(std::max<std::size_t>(out_.capacity(), 128));
    }
    std::string_view Written() const { return {out_.data(), at_}; }

    void Put(char c) {
        *Room(1) = c;
        ++at_;
    }
    void Put(std::string_view s) {
        std::memcpy(Room(s.size()), s.data(), s.size());
        at_ += s.size();
    }

    // A string as dump() writes it: a plain one (printable ASCII without a quote or a backslash) as
    // itself between quotes, any other through dump().
    void String(std::string_view s) { Quoted(s); }

    template <typename Number>
    void Integer(Number n) {
        char* p = Room(24);
        at_ += static_cast<std::size_t>(std::to_chars(p, p + 24, n).ptr - p);
    }

    void Cell(int i, int j) {
        Put('[');
        Integer(i);
        Put(',');
        Integer(j);
        Put(']');
    }

    // dump()'s text for a double: its own shortest-digits writer, without the serializer around it.
    void Double(double x) {
        if (!std::isfinite(x)) {
            Put("null");
            return;
        }
        char* p = Room(64);
        at_ += static_cast<std::size_t>(nlohmann::detail::to_chars(p, p + 64, x) - p);
    }

    // `{"t":time,"ev":name`, the line's own fields; a plain name (PlainJsonText) goes in unlooked at.
    void Start(std::string_view name, double time, bool plainName = false) {
        Put(R"({"t":)");
        Time(time);
        Put(R"(,"ev":)");
        if (plainName) {
            PlainQuoted(name, 0, 0);
        } else {
            String(name);
        }
    }

    void Key(std::string_view key) { Quoted(key, ',', ':'); }
    // `,"key":` for a key known to be plain.
    void PlainKey(std::string_view key) { PlainQuoted(key, ',', ':'); }

    // What dump() writes for a value.
    void Value(const json& v) {
        switch (v.type()) {
            case json::value_t::null:
                Put("null");
                return;
            case json::value_t::boolean:
                Put(v.get<bool>() ? "true" : "false");
                return;
            case json::value_t::number_integer:
                Integer(v.get<std::int64_t>());
                return;
            case json::value_t::number_unsigned:
                Integer(v.get<std::uint64_t>());
                return;
            case json::value_t::number_float:
                Double(v.get<double>());
                return;
            case json::value_t::string:
                String(v.get_ref<const std::string&>());
                return;
            case json::value_t::array: {
                Put('[');
                bool first = true;
                for (const json& e : v) {
                    if (!first) Put(',');
                    first = false;
                    Value(e);
                }
                Put(']');
                return;
            }
            case json::value_t::object: {
                const std::size_t open = at_;
                Members(v);
                if (at_ > open) {
                    out_[open] = '{';  // the first member's comma opens the object
                } else {
                    Put('{');
                }
                Put('}');
                return;
            }
            default:
                Put(v.dump());
        }
    }

    // An object's members as `,"key":value` each.
    void Members(const json& object) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            Key(it.key());
            Value(it.value());
        }
    }

    // The string cut to what was written.
    void Done() { out_.resize(at_); }

  private:
    char* Room(std::size_t n) {
        if (out_.size() - at_ < n) [[unlikely]]
            Grow(n);
        return out_.data() + at_;
    }
    [[gnu::noinline]] void Grow(std::size_t n) { out_.resize(std::max(out_.size() * 2, at_ + n)); }

    // Printable ASCII but a quote and a backslash: what dump() writes as it is.
    static constexpr std::array<bool, 256> kPlain = [] {
        std::array<bool, 256> plain{};
        for (int c = 0x20; c < 0x7f; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
        return plain;
    }();
    static bool Plain(char c) { return kPlain[static_cast<unsigned char>(c)]; }

    // String(s) with the characters `before` and `after` around it (none where 0), in one go.
    void Quoted(std::string_view s, char before = 0, char after = 0) {
        if (!std::all_of(s.begin(), s.end(), Plain)) {
            if (before) Put(before);
            Put(json(s).dump());
            if (after) Put(after);
            return;
        }
        PlainQuoted(s, before, after);
    }

    // Quoted for text that is plain.
    void PlainQuoted(std::string_view s, char before, char after) {
        char* p = Room(s.size() + 4);
        if (before) *p++ = before;
        *p++ = '"';
        std::memcpy(p, s.data(), s.size());
        p += s.size();
        *p++ = '"';
        if (after) *p++ = after;
        at_ = static_cast<std::size_t>(p - out_.data());
    }

    // An event's time, the same for all the events of a frame: the last one's text is kept per thread.
    void Time(double time) {
        thread_local std::uint64_t lastBits = 0;
        thread_local std::string lastText;
        const auto bits = std::bit_cast<std::uint64_t>(time);
        if (lastText.empty() || bits != lastBits) {
            lastText.clear();
            EventLineWriter text(lastText);
            text.Double(time);
            text.Done();
            lastBits = bits;
        }
        Put(lastText);
    }

    std::string& out_;
    std::size_t at_;
};

namespace {

// The general way, for a field of the line's own name (it takes that place) or fields that are no
// object: the whole line built as json and dumped.
std::string DumpedLine(std::string_view name, const json& fields, double time) {
    json line = {{"t", time}, {"ev", name}};
    if (fields.is_object())
        for (const auto& [key, value] : fields.items()) line[key] = value;
    return line.dump();
}

// One line buffer per thread: a line is written over it (EventLineWriter::Over) and copied out
// once, at its size.
std::string& LineBuffer() {
    thread_local std::string buffer;
    return buffer;
}

}  // namespace

std::string EventLine(std::string_view name, const nlohmann::ordered_json& fields, double time) {
    const auto named = [&](const char* key) { return fields.is_object() && fields.contains(key); };
    if (!fields.is_object() || named("t") || named("ev")) return DumpedLine(name, fields, time);
    // Written as dumping the whole line would write it, without copying the fields into it.
    EventLineWriter out(LineBuffer(), EventLineWriter::Over{});
    out.Start(name, time);
    out.Members(fields);
    out.Put('}');
    return std::string(out.Written());
}

void to_json(nlohmann::ordered_json& out, const EventCellValue& cell) {
    if (!cell.present) {
        out = nullptr;
        return;
    }
    out = json::array();
    auto& v = out.get_ref<json::array_t&>();
    v.reserve(2);
    v.emplace_back(cell.i);
    v.emplace_back(cell.j);
}

EventCellValue EventCell(const Node* node) {
    if (!node) return {};
    return EventCell(node->i, node->j);
}

EventCellValue EventCell(int i, int j) {
    return {i, j, true};
}

EventFields& EventFields::Push(FieldKey key, Kind kind, std::int64_t number, std::uint16_t textAt,
                               std::uint16_t textSize) {
    const Field field{key.text().data(), static_cast<std::uint16_t>(key.text().size()), key.plain(), kind,
                      textAt, textSize, number};
    ownKey_ = ownKey_ || key.own();
    if (count_ < kInlineFields) {
        fields_[count_] = field;
    } else {
        more_.push_back(field);
    }
    ++count_;
    return *this;
}

EventFields& EventFields::Add(FieldKey key, EventCellValue cell) {
    if (!cell.present) return Push(key, Kind::Null, 0);
    const auto packed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.i)) << 32) |
                        static_cast<std::uint32_t>(cell.j);
    return Push(key, Kind::Cell, static_cast<std::int64_t>(packed));
}

EventFields& EventFields::Add(FieldKey key, std::string_view text) {
    // Copied, so the fields never point into a caller's temporary; a long one is kept as json.
    if (text.size() > text_.size() - textUsed_) return Add(key, json(text));
    const auto at = static_cast<std::uint16_t>(textUsed_);
    std::copy(text.begin(), text.end(), text_.begin() + static_cast<std::ptrdiff_t>(textUsed_));
    textUsed_ += text.size();
    return Push(key, Kind::Text, 0, at, static_cast<std::uint16_t>(text.size()));
}

EventFields& EventFields::Add(FieldKey key, std::nullptr_t) {
    return Push(key, Kind::Null, 0);
}

EventFields& EventFields::Add(FieldKey key, nlohmann::ordered_json value) {
    json_.push_back(std::move(value));
    return Push(key, Kind::Json, 0, static_cast<std::uint16_t>(json_.size() - 1));
}

namespace {

int CellI(std::int64_t packed) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(packed) >> 32));
}

int CellJ(std::int64_t packed) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(packed)));
}

}  // namespace

nlohmann::ordered_json EventFields::ValueJson(const Field& field) const {
    switch (field.kind) {
        case Kind::Null:
            return nullptr;
        case Kind::Bool:
            return field.number != 0;
        case Kind::Int:
            return field.number;
        case Kind::Unsigned:
            return static_cast<std::uint64_t>(field.number);
        case Kind::Text:
            return std::string_view(text_.data() + field.textAt, field.textSize);
        case Kind::Cell:
            return EventCell(CellI(field.number), CellJ(field.number));
        case Kind::Json:
            return json_[field.textAt];
    }
    return nullptr;
}

nlohmann::ordered_json EventFields::Json() const {
    json object = json::object();
    auto& members = object.get_ref<json::object_t&>();
    // Room for all of them first: a growing list would copy its keys, which cannot move.
    members.reserve(count_);
    for (std::size_t k = 0; k < count_; ++k)
        members.emplace_back(std::string(At(k).key, At(k).keySize), ValueJson(At(k)));
    return object;
}

bool EventFields::WriteMembers(EventLineWriter& out) const {
    if (ownKey_) return false;
    for (std::size_t k = 0; k < count_; ++k) {
        const Field& field = At(k);
        const std::string_view key(field.key, field.keySize);
        if (field.keyPlain) {
            out.PlainKey(key);
        } else {
            out.Key(key);
        }
        switch (field.kind) {
            case Kind::Null:
                out.Put("null");
                break;
            case Kind::Bool:
                out.Put(field.number != 0 ? "true" : "false");
                break;
            case Kind::Int:
                out.Integer(field.number);
                break;
            case Kind::Unsigned:
                out.Integer(static_cast<std::uint64_t>(field.number));
                break;
            case Kind::Text:
                out.String(std::string_view(text_.data() + field.textAt, field.textSize));
                break;
            case Kind::Cell:
                out.Cell(CellI(field.number), CellJ(field.number));
                break;
            case Kind::Json:
                out.Value(json_[field.textAt]);
                break;
        }
    }
    return true;
}

const nlohmann::ordered_json& Event::fields() const {
    if (json_) return *json_;
    if (!built_) built_ = typed_->Json();
    return *built_;
}

std::string Event::Line() const {
    if (json_) return EventLine(name_.text(), *json_, time_);
    EventLineWriter out(LineBuffer(), EventLineWriter::Over{});
    out.Start(name_.text(), time_, name_.plain());
    if (!typed_->WriteMembers(out)) return DumpedLine(name_.text(), fields(), time_);
    out.Put('}');
    return std::string(out.Written());
}

void EmitMove(const Node* from, const Node* to, bool swap) {
    if (!from || !to || from == to || !GameEvents::Wants("move")) return;
    EventFields fields;
    fields.Add("from", EventCell(from)).Add("to", EventCell(to));
    if (swap) fields.Add("swap", true);
    GameEvents::Emit("move", fields);
}

void EmitChange(const Node* cell, int type) {
    if (!cell || !GameEvents::Wants("change")) return;
    GameEvents::Emit("change", EventFields().Add("cell", EventCell(cell)).Add("type", type).Take());
}

nlohmann::ordered_json EventBoard(const Board& board) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (int i = 0; i < board.Rows(); ++i) {
        nlohmann::ordered_json row = nlohmann::ordered_json::array();
        for (int j = 0; j < board.Columns(); ++j) {
            const Node* node = board.GetNode(i, j);
            const Item* item = node ? node->GetItem() : nullptr;
            if (item) {
                row.push_back(static_cast<int>(item->type));
            } else {
                row.push_back(nullptr);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace crumble
