// Heap calls of this thread, counted by the bench program's own global operator new and delete
// (alloc_count.cpp). Only operator new is seen: a library that calls malloc itself is not counted.
#pragma once

#include <cstdint>

namespace crumble::bench {

struct AllocCount {
    std::uint64_t news = 0;     // calls of any operator new
    std::uint64_t bytes = 0;    // bytes they asked for
    std::uint64_t deletes = 0;  // calls of any operator delete on a non-null pointer

    AllocCount operator-(const AllocCount& o) const {
        return {news - o.news, bytes - o.bytes, deletes - o.deletes};
    }
    AllocCount& operator+=(const AllocCount& o) {
        news += o.news;
        bytes += o.bytes;
        deletes += o.deletes;
        return *this;
    }
};

// What this thread has allocated since it started.
AllocCount ThreadAllocs();

// Whether the counting operators are the ones in use: one explicit operator new and delete must
// show up as exactly one of each.
bool AllocCountInEffect();

}  // namespace crumble::bench
