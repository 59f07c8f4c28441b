#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "runtime/os/address_space.h"

namespace runtime::os {

namespace {

size_t RoundToPages(size_t size) {
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

}  // namespace

TAddressSpace::TAddressSpace(size_t size, bool largePages) {
    size = RoundToPages(size);
    if (size == 0) return;
    // Inaccessible and not counted against the system's commit limit until
    // committed.
    void* block =
        ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) return;
    data_ = static_cast<char*>(block);
    reserved_ = size;
    // Marked before anything is committed, so that the committed part and
    // the rest stay alike and grow as one. A refusal leaves small pages.
    if (largePages) (void)::madvise(block, size, MADV_HUGEPAGE);
}

TAddressSpace::~TAddressSpace() {
    if (data_) ::munmap(data_, reserved_);
}

bool TAddressSpace::Commit(size_t size) {
    if (size <= committed_) return true;
    if (size > reserved_) return false;
    size = RoundToPages(size);
    if (::mprotect(data_ + committed_, size - committed_, PROT_READ | PROT_WRITE) != 0)
        return false;
    committed_ = size;
    return true;
}

void Prefault(void* block, size_t size) noexcept {
    if (block == nullptr || size == 0) return;
    // Page-aligned, as the call demands.
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(block) / page * page;
    const uintptr_t end = reinterpret_cast<uintptr_t>(block) + size;
    (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

void* AllocateLargeBlock(size_t size) {
    size = (size + kLargePageSize - 1) / kLargePageSize * kLargePageSize;
    if (size == 0) return nullptr;
    // Mapped with a large page's room to spare, then trimmed to a block
    // that starts on a large page's boundary.
    void* mapped = ::mmap(nullptr, size + kLargePageSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    char* const start = static_cast<char*>(mapped);
    const size_t head =
        (kLargePageSize - reinterpret_cast<uintptr_t>(start) % kLargePageSize) % kLargePageSize;
    if (head > 0) ::munmap(start, head);
    ::munmap(start + head + size, kLargePageSize - head);
    (void)::madvise(start + head, size, MADV_HUGEPAGE);
    return start + head;
}

void FreeLargeBlock(void* block, size_t size) noexcept {
    if (block == nullptr) return;
    size = (size + kLargePageSize - 1) / kLargePageSize * kLargePageSize;
    ::munmap(block, size);
}

}  // namespace runtime::os
