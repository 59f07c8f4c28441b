#include <windows.h>

#include "runtime/os/address_space.h"

namespace runtime::os {

namespace {

size_t RoundToPages(size_t size) {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    return (size + page - 1) / page * page;
}

}  // namespace

// Large pages need a privilege that a program of users does not hold.
TAddressSpace::TAddressSpace(size_t size, bool) {
    size = RoundToPages(size);
    if (size == 0) return;
    void* block = ::VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
    if (!block) return;
    data_ = static_cast<char*>(block);
    reserved_ = size;
}

TAddressSpace::~TAddressSpace() {
    if (data_) ::VirtualFree(data_, 0, MEM_RELEASE);
}

bool TAddressSpace::Commit(size_t size) {
    if (size <= committed_) return true;
    if (size > reserved_) return false;
    size = RoundToPages(size);
    if (!::VirtualAlloc(data_ + committed_, size - committed_, MEM_COMMIT, PAGE_READWRITE))
        return false;
    committed_ = size;
    return true;
}

// Locking a range brings its pages in, and unlocking it at once leaves them
// there: under Wine the lock is the system's mlock, which fills the range
// in one call. Windows refuses a range above the process's working-set
// quota, and then nothing changes.
void Prefault(void* block, size_t size) noexcept {
    if (block == nullptr || size == 0) return;
    if (::VirtualLock(block, size)) ::VirtualUnlock(block, size);
}

// Large pages need a privilege that a program of users does not hold: the
// block is committed memory as any other.
void* AllocateLargeBlock(size_t size) {
    if (size == 0) return nullptr;
    return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLargeBlock(void* block, size_t) noexcept {
    if (block != nullptr) ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace runtime::os
