/*
 * Replaces the global new and delete so that any request above a shared byte cap throws
 * std::bad_alloc, and TAllocationCap sets that cap for its own lifetime. Every form allocates with
 * malloc and frees with free, so blocks from any form can be freed by any other.
 */
#include "codecs/allocation_cap_test_support.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// SIZE_MAX means no cap until a TAllocationCap is made.
std::atomic<size_t> gCap{SIZE_MAX};

void* Allocate(size_t bytes) {
    if (bytes > gCap.load(std::memory_order_relaxed)) throw std::bad_alloc();
    // A zero-byte request takes one byte, so a non-null block is still returned.
    if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t bytes) {
    return Allocate(bytes);
}
void* operator new[](size_t bytes) {
    return Allocate(bytes);
}
// The library's temporary buffers (stable_sort) ask without exceptions;
// they must come from the same heap as the blocks the forms above free.
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return Allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t bytes, const std::nothrow_t& tag) noexcept {
    return operator new(bytes, tag);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace codecs::testing {

// Caps nest: with a cap of 1024, a 1025-byte request throws, and the destructor restores whatever
// cap came before.
TAllocationCap::TAllocationCap(size_t bytes) : previous_(gCap.exchange(bytes)) {}

TAllocationCap::~TAllocationCap() {
    gCap.store(previous_);
}

}  // namespace codecs::testing
