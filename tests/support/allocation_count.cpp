/*
 * Replaces the global operator new and delete so that, while a TAllocationCount is alive on a
 * thread, each allocation there adds its requested bytes and one block to that thread's counts and
 * the heap's size of the block to the held balance, and each free subtracts that heap size. The
 * array, sized and nothrow forms all forward to the plain operators, so each form is counted
 * exactly once.
 */
#include "tests/support/allocation_count.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace serplow::testing {

namespace {
// Thread-local, so each thread counts only its own allocations; a second counter on one thread
// resets these, and either destructor stops counting for both.
thread_local bool counting = false;
thread_local size_t counted = 0;
thread_local size_t blocks = 0;
thread_local int64_t held = 0;

// The size the heap gave the block, which can be more than was asked for; held uses it on both
// sides, so a free subtracts exactly what its allocation added.
size_t BlockSize(void* block) {
#ifdef _WIN32
    return _msize(block);
#else
    return malloc_usable_size(block);
#endif
}
}  // namespace

TAllocationCount::TAllocationCount() {
    counted = 0;
    blocks = 0;
    held = 0;
    counting = true;
}

TAllocationCount::~TAllocationCount() {
    counting = false;
}

size_t TAllocationCount::Bytes() const {
    return counted;
}

size_t TAllocationCount::Blocks() const {
    return blocks;
}

int64_t TAllocationCount::Held() const {
    return held;
}

}  // namespace serplow::testing

void* operator new(size_t size) {
    // A request for zero bytes still gets a distinct block.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    if (serplow::testing::counting) {
        serplow::testing::counted += size;
        ++serplow::testing::blocks;
        serplow::testing::held += static_cast<int64_t>(serplow::testing::BlockSize(block));
    }
    return block;
}

void* operator new[](size_t size) {
    return operator new(size);
}

void operator delete(void* block) noexcept {
    if (serplow::testing::counting && block != nullptr)
        serplow::testing::held -= static_cast<int64_t>(serplow::testing::BlockSize(block));
    std::free(block);
}

void operator delete[](void* block) noexcept {
    operator delete(block);
}

void operator delete(void* block, size_t) noexcept {
    operator delete(block);
}

void operator delete[](void* block, size_t) noexcept {
    operator delete(block);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    // Turns the throwing form's bad_alloc into the null result the nothrow form promises.
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    operator delete(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    operator delete(block);
}
