#pragma once

#include <functional>
#include <string>
#include <string_view>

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
class GameEvents {
  public:
    using Sink = std::function<void(std::string_view name, const nlohmann::ordered_json& fields, float time)>;

    static void SetSink(Sink sink);
    static void ClearSink();
    static bool HasSink();
    static void Emit(std::string_view name, nlohmann::ordered_json fields);

  private:
    static thread_local Sink sink_;
};

}  // namespace crumble
