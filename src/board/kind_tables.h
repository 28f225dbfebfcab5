// Item kinds asked of every cell by the board's scans, answered from tables made once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kinds/item_type.h"

namespace crumble::kind_tables {

template <bool (*Is)(ITEM_TYPE)>
inline const std::array<bool, kItemTypeCount> kTable = [] {
    std::array<bool, kItemTypeCount> kinds{};
    for (int t = 0; t < kItemTypeCount; ++t) kinds[static_cast<std::size_t>(t)] = Is(static_cast<ITEM_TYPE>(t));
    return kinds;
}();

// Is(type), from the table for the known types.
template <bool (*Is)(ITEM_TYPE)>
inline bool Ask(ITEM_TYPE type) {
    const int32_t t = static_cast<int32_t>(type);
    return t >= 0 && t < kItemTypeCount ? kTable<Is>[static_cast<std::size_t>(t)] : Is(type);
}

inline bool IsBreaker(ITEM_TYPE type) {
    return Ask<&ItemKind::IsBreaker>(type);
}
inline bool Matchable(ITEM_TYPE type) {
    return Ask<&ItemKind::Matchable>(type);
}
inline bool MovableType(ITEM_TYPE type) {
    return Ask<&ItemKind::MovableType>(type);
}

}  // namespace crumble::kind_tables
