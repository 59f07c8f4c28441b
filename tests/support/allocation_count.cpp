#include "tests/support/allocation_count.h"

#include <cstdlib>
#include <new>

namespace serplow::testing {

namespace {
thread_local bool counting = false;
thread_local size_t counted = 0;
}  // namespace

TAllocationCount::TAllocationCount() {
    counted = 0;
    counting = true;
}

TAllocationCount::~TAllocationCount() {
    counting = false;
}

size_t TAllocationCount::Bytes() const {
    return counted;
}

}  // namespace serplow::testing

void* operator new(size_t size) {
    if (serplow::testing::counting) serplow::testing::counted += size;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void* operator new[](size_t size) {
    return operator new(size);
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
