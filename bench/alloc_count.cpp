// The bench program's global operator new and delete: malloc and free, counted per thread, so a
// benchmark can tell how many heap calls a play or a turn makes on its own thread.
#include "alloc_count.h"

#include <cstdlib>
#include <new>

namespace crumble::bench {
namespace {

// Plain integers, so touching them from operator new needs no constructor to have run.
thread_local std::uint64_t t_news = 0;
thread_local std::uint64_t t_bytes = 0;
thread_local std::uint64_t t_deletes = 0;

void* Allocate(std::size_t n) {
    ++t_news;
    t_bytes += n;
    return std::malloc(n ? n : 1);
}

void* AllocateAligned(std::size_t n, std::align_val_t a) {
    ++t_news;
    t_bytes += n;
    const std::size_t align = static_cast<std::size_t>(a);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (n + align - 1) / align * align;
    return std::aligned_alloc(align, rounded ? rounded : align);
}

void Release(void* p) noexcept {
    if (!p) return;
    ++t_deletes;
    std::free(p);
}

}  // namespace

AllocCount ThreadAllocs() {
    return {t_news, t_bytes, t_deletes};
}

bool AllocCountInEffect() {
    const AllocCount before = ThreadAllocs();
    void* volatile p = ::operator new(24);
    ::operator delete(p);
    const AllocCount d = ThreadAllocs() - before;
    return d.news == 1 && d.bytes == 24 && d.deletes == 1;
}

}  // namespace crumble::bench

using crumble::bench::Allocate;
using crumble::bench::AllocateAligned;
using crumble::bench::Release;

void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = AllocateAligned(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = AllocateAligned(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(n, a);
}

void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}
