#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace crumble {

// Board events for the replay tool and the tests. One sink per thread, so every simulated world can
// record its own game; no sink means the events cost nothing but the call.
//
//   "swap"      {"from":[i,j],"to":[i,j],"result":"kept"|"undone"|"refused"}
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
//               {"escaped":[i,j]}                  one left the board at the top (a cookie now)
//               {"created":[i,j]}                  a cookie turned into a new one
//   "collect"   {"cell":[i,j],"number":N}          collectible N reached its exit (its destroy follows)
//   "recolour"  {"board":[[T|null,...],...]}       the item types row by row after a dead-board recolouring
//
// Fields that take work to build are built only when Wants(name) says someone listens for them.
class GameEvents {
  public:
    using Sink = std::function<void(std::string_view name, const nlohmann::ordered_json& fields, float time)>;

    // `only`: the names the sink takes (empty: every event); the others are not built at all, so a
    // play that keeps no log pays only for what it watches.
    static void SetSink(Sink sink, std::vector<std::string> only = {});
    static void ClearSink();
    static bool Wants(std::string_view name);
    static void Emit(std::string_view name, nlohmann::ordered_json fields);

  private:
    static thread_local Sink sink_;
    static thread_local std::vector<std::string> only_;
};

class Board;
class Node;

// One event as a line of the replay's event log: {"t":..,"ev":..,fields}, fields in their order.
std::string EventLine(std::string_view name, const nlohmann::ordered_json& fields, double time);

// A cell as the events write it, [i,j]; null without a cell.
nlohmann::ordered_json EventCell(const Node* node);
nlohmann::ordered_json EventCell(int i, int j);

// An event's fields in order, added one by one: nested brace lists copy every value on the way,
// which is most of what an event costs on the busiest paths.
class EventFields {
  public:
    // Room for the most fields an event has: a growing list would copy its keys, which cannot move.
    EventFields() : json_(nlohmann::ordered_json::object()) {
        json_.get_ref<nlohmann::ordered_json::object_t&>().reserve(4);
    }
    EventFields& Add(const char* key, nlohmann::ordered_json value) {
        json_.get_ref<nlohmann::ordered_json::object_t&>().emplace_back(key, std::move(value));
        return *this;
    }
    nlohmann::ordered_json Take() { return std::move(json_); }

  private:
    nlohmann::ordered_json json_;
};
// The board's item type numbers row by row, null where a cell holds no item (or has no cell).
nlohmann::ordered_json EventBoard(const Board& board);

}  // namespace crumble
