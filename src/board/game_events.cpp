#include "board/game_events.h"

#include <algorithm>
#include <cstdint>

#include "board/board.h"
#include "board/item.h"
#include "board/node.h"

#include "platform/time.h"
#include "platform/world.h"

namespace crumble {

thread_local GameEvents::Sink GameEvents::sink_;
thread_local std::vector<std::string> GameEvents::only_;

void GameEvents::SetSink(Sink sink, std::vector<std::string> only) {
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

void GameEvents::Emit(std::string_view name, nlohmann::ordered_json fields) {
    if (!Wants(name)) return;
    float time = 0.0f;
    if (World::TryCurrent()) time = Time::time();
    sink_(name, fields, time);
}

namespace {

using json = nlohmann::ordered_json;

// A string that dumps as itself between quotes: printable ASCII without a quote or a backslash.
bool Plain(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

void AppendString(std::string& out, const std::string& s) {
    if (!Plain(s)) {
        out += json(s).dump();
        return;
    }
    out += '"';
    out += s;
    out += '"';
}

// What dump() writes for a value, without its per-call buffers; floats and anything unusual go
// through dump() itself.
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
            out += std::to_string(v.get<std::int64_t>());
            return;
        case json::value_t::number_unsigned:
            out += std::to_string(v.get<std::uint64_t>());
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
            std::string members;
            AppendMembers(members, v);
            out += '{';
            if (!members.empty()) out.append(members, 1);  // without the first comma
            out += '}';
            return;
        }
        default:
            out += v.dump();
    }
}

}  // namespace

std::string EventLine(std::string_view name, const nlohmann::ordered_json& fields, double time) {
    const auto named = [&](const char* key) { return fields.is_object() && fields.contains(key); };
    if (!fields.is_object() || named("t") || named("ev")) {
        // A field of the line's own name takes that place: the general way.
        json line = {{"t", time}, {"ev", name}};
        if (fields.is_object())
            for (const auto& [key, value] : fields.items()) line[key] = value;
        return line.dump();
    }
    // Written as dumping the whole line would write it, without copying the fields into it.
    std::string out = "{\"t\":" + json(time).dump() + ",\"ev\":";
    out.reserve(96);
    AppendString(out, std::string(name));
    AppendMembers(out, fields);
    out += '}';
    return out;
}

nlohmann::ordered_json EventCell(const Node* node) {
    if (!node) return nullptr;
    return EventCell(node->i, node->j);
}

nlohmann::ordered_json EventCell(int i, int j) {
    json cell = json::array();
    auto& v = cell.get_ref<json::array_t&>();
    v.reserve(2);
    v.emplace_back(i);
    v.emplace_back(j);
    return cell;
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
