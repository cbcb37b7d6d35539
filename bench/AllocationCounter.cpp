/*
 * Replaces global operator new and delete: the forms of new defined here reach allocate, which
 * bumps one counter and calls malloc, and allocationCount reads that counter.
 */
#include "bench/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
// Never reset, so a caller measures a stretch of code by subtracting two readings.
std::uint64_t allocations = 0;

void* allocate(std::size_t size) {
    // Counted before malloc runs, so a failed request counts too.
    ++allocations;
    // malloc(0) may return null; a successful operator new never does.
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

std::uint64_t trel::bench::allocationCount() {
    return allocations;
}

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Counts once, inside the single-object form.
    return operator new(size);
}
// std::stable_sort takes its buffer through this one.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}

void operator delete(void* p) noexcept {
    // Memory comes from malloc, so every delete form must release it with free.
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
