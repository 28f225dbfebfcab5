#include "board/game_events.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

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

void GameEvents::SetEventSink(EventSink sink, std::vector<std::string> only) {
    sink_ = std::move(sink);
    only_ = std::move(only);
}

void GameEvents::ClearSink() {
    sink_ = nullptr;
    only_.clear();
}

bool GameEvents::Wants(std::string_view name) {
    return sink_ && (only_.empty() || std::find(only_.begin(), only_.end(), name) != only_.end());
}

namespace {

float Now() {
    return World::TryCurrent() ? Time::time() : 0.0f;
}

}  // namespace

void GameEvents::Emit(std::string_view name, nlohmann::ordered_json fields) {
    if (!Wants(name)) return;
    sink_(Event(name, Now(), fields));
}

void GameEvents::Emit(std::string_view name, const EventFields& fields) {
    if (!Wants(name)) return;
    sink_(Event(name, Now(), fields));
}

namespace {

using json = nlohmann::ordered_json;

// A string that dumps as itself between quotes: printable ASCII without a quote or a backslash.
bool Plain(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

void AppendString(std::string& out, std::string_view s) {
    if (!Plain(s)) {
        out += json(s).dump();
        return;
    }
    out += '"';
    out += s;
    out += '"';
}

template <typename Number>
void AppendNumber(std::string& out, Number n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

void AppendCell(std::string& out, int i, int j) {
    out += '[';
    AppendNumber(out, i);
    out += ',';
    AppendNumber(out, j);
    out += ']';
}

// dump()'s text for a double: its own shortest-digits writer, without the serializer around it.
void AppendDouble(std::string& out, double x) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    char digits[64];
    out.append(digits, nlohmann::detail::to_chars(digits, digits + sizeof digits, x));
}

// An event's time, the same for all the events of a frame: the last one's text is kept per thread.
void AppendTime(std::string& out, double time) {
    thread_local std::uint64_t lastBits = 0;
    thread_local std::string lastText;
    const auto bits = std::bit_cast<std::uint64_t>(time);
    if (lastText.empty() || bits != lastBits) {
        lastText.clear();
        AppendDouble(lastText, time);
        lastBits = bits;
    }
    out += lastText;
}

void AppendLineStart(std::string& out, std::string_view name, double time) {
    out += "{\"t\":";
    AppendTime(out, time);
    out += ",\"ev\":";
    AppendString(out, name);
}

// What dump() writes for a value, without its per-call buffers.
void AppendValue(std::string& out, const json& v);

// An object's members as `,"key":value` each.
void AppendMembers(std::string& out, const json& object) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        out += ',';
        AppendString(out, it.key());
        out += ':';
        AppendValue(out, it.value());
    }
}

void AppendValue(std::string& out, const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            out += "null";
            return;
        case json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            return;
        case json::value_t::number_integer:
            AppendNumber(out, v.get<std::int64_t>());
            return;
        case json::value_t::number_unsigned:
            AppendNumber(out, v.get<std::uint64_t>());
            return;
        case json::value_t::number_float:
            AppendDouble(out, v.get<double>());
            return;
        case json::value_t::string:
            AppendString(out, v.get_ref<const std::string&>());
            return;
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const json& e : v) {
                if (!first) out += ',';
                first = false;
                AppendValue(out, e);
            }
            out += ']';
            return;
        }
        case json::value_t::object: {
            const std::size_t at = out.size();
            AppendMembers(out, v);
            if (out.size() > at) {
                out[at] = '{';  // the first member's comma opens the object
            } else {
                out += '{';
            }
            out += '}';
            return;
        }
        default:
            out += v.dump();
    }
}

bool OwnKey(std::string_view key) {
    return key == "t" || key == "ev";
}

// The general way, for a field of the line's own name (it takes that place) or fields that are no
// object: the whole line built as json and dumped.
std::string DumpedLine(std::string_view name, const json& fields, double time) {
    json line = {{"t", time}, {"ev", name}};
    if (fields.is_object())
        for (const auto& [key, value] : fields.items()) line[key] = value;
    return line.dump();
}

// One line buffer per thread: a line is written into it and copied out once, at its size.
std::string& LineBuffer() {
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

}  // namespace

std::string EventLine(std::string_view name, const nlohmann::ordered_json& fields, double time) {
    const auto named = [&](const char* key) { return fields.is_object() && fields.contains(key); };
    if (!fields.is_object() || named("t") || named("ev")) return DumpedLine(name, fields, time);
    // Written as dumping the whole line would write it, without copying the fields into it.
    std::string& out = LineBuffer();
    AppendLineStart(out, name, time);
    AppendMembers(out, fields);
    out += '}';
    return out;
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

EventFields& EventFields::Push(const char* key, Kind kind, std::int64_t number, std::uint16_t textAt,
                               std::uint16_t textSize) {
    const Field field{key, kind, textAt, textSize, number};
    if (count_ < kInlineFields) {
        fields_[count_] = field;
    } else {
        more_.push_back(field);
    }
    ++count_;
    return *this;
}

EventFields& EventFields::Add(const char* key, EventCellValue cell) {
    if (!cell.present) return Push(key, Kind::Null, 0);
    const auto packed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.i)) << 32) |
                        static_cast<std::uint32_t>(cell.j);
    return Push(key, Kind::Cell, static_cast<std::int64_t>(packed));
}

EventFields& EventFields::Add(const char* key, std::string_view text) {
    // Copied, so the fields never point into a caller's temporary; a long one is kept as json.
    if (text.size() > text_.size() - textUsed_) return Add(key, json(text));
    const auto at = static_cast<std::uint16_t>(textUsed_);
    std::copy(text.begin(), text.end(), text_.begin() + static_cast<std::ptrdiff_t>(textUsed_));
    textUsed_ += text.size();
    return Push(key, Kind::Text, 0, at, static_cast<std::uint16_t>(text.size()));
}

EventFields& EventFields::Add(const char* key, std::nullptr_t) {
    return Push(key, Kind::Null, 0);
}

EventFields& EventFields::Add(const char* key, nlohmann::ordered_json value) {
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
    for (std::size_t k = 0; k < count_; ++k) members.emplace_back(At(k).key, ValueJson(At(k)));
    return object;
}

bool EventFields::AppendMembers(std::string& out) const {
    for (std::size_t k = 0; k < count_; ++k)
        if (OwnKey(At(k).key)) return false;
    for (std::size_t k = 0; k < count_; ++k) {
        const Field& field = At(k);
        out += ',';
        AppendString(out, field.key);
        out += ':';
        switch (field.kind) {
            case Kind::Null:
                out += "null";
                break;
            case Kind::Bool:
                out += field.number != 0 ? "true" : "false";
                break;
            case Kind::Int:
                AppendNumber(out, field.number);
                break;
            case Kind::Unsigned:
                AppendNumber(out, static_cast<std::uint64_t>(field.number));
                break;
            case Kind::Text:
                AppendString(out, std::string_view(text_.data() + field.textAt, field.textSize));
                break;
            case Kind::Cell:
                AppendCell(out, CellI(field.number), CellJ(field.number));
                break;
            case Kind::Json:
                AppendValue(out, json_[field.textAt]);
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

void Event::AppendLine(std::string& out) const {
    if (json_) {
        out += EventLine(name_, *json_, time_);
        return;
    }
    const std::size_t at = out.size();
    AppendLineStart(out, name_, time_);
    if (!typed_->AppendMembers(out)) {
        out.resize(at);
        out += DumpedLine(name_, fields(), time_);
        return;
    }
    out += '}';
}

std::string Event::Line() const {
    if (json_) return EventLine(name_, *json_, time_);
    std::string& out = LineBuffer();
    AppendLine(out);
    return out;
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
