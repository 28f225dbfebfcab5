#include "board/game_events.h"

#include "board/board.h"
#include "board/item.h"
#include "board/node.h"

#include "platform/time.h"
#include "platform/world.h"

namespace crumble {

thread_local GameEvents::Sink GameEvents::sink_;

void GameEvents::SetSink(Sink sink) {
    sink_ = std::move(sink);
}

void GameEvents::ClearSink() {
    sink_ = nullptr;
}

bool GameEvents::HasSink() {
    return static_cast<bool>(sink_);
}

void GameEvents::Emit(std::string_view name, nlohmann::ordered_json fields) {
    if (!sink_) return;
    float time = 0.0f;
    if (World::TryCurrent()) time = Time::time();
    sink_(name, fields, time);
}

std::string EventLine(std::string_view name, const nlohmann::ordered_json& fields, double time) {
    using json = nlohmann::ordered_json;
    const auto named = [&](const char* key) { return fields.is_object() && fields.contains(key); };
    if (!fields.is_object() || named("t") || named("ev")) {
        // A field of the line's own name takes that place: the general way.
        json line = {{"t", time}, {"ev", name}};
        if (fields.is_object())
            for (const auto& [key, value] : fields.items()) line[key] = value;
        return line.dump();
    }
    // Written piece by piece, as dumping the whole object would write it, without copying the fields.
    std::string out = "{\"t\":" + json(time).dump() + ",\"ev\":" + json(name).dump();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        out += ',';
        out += json(it.key()).dump();
        out += ':';
        out += it.value().dump();
    }
    out += '}';
    return out;
}

nlohmann::ordered_json EventCell(const Node* node) {
    if (!node) return nullptr;
    return nlohmann::ordered_json::array({node->i, node->j});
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
