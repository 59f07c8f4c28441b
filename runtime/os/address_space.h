#pragma once

// A block of address space reserved whole and made usable (committed) from
// its start as it is needed: what grows in it never moves, and the system
// charges memory only for what is committed (pages only once written).

#include <cstddef>

namespace runtime::os {

class TAddressSpace {
  public:
    // Reserves `size` bytes (rounded up to whole pages); nothing is reserved
    // when the system refuses. `largePages`: the system may back what is
    // committed with large pages where it does so on request (a page fault
    // then serves far more than a page); elsewhere nothing changes.
    explicit TAddressSpace(size_t size, bool largePages = false);
    ~TAddressSpace();
    TAddressSpace(const TAddressSpace&) = delete;
    TAddressSpace& operator=(const TAddressSpace&) = delete;

    // The block's start; null when nothing is reserved.
    char* Data() const { return data_; }
    size_t Reserved() const { return reserved_; }
    size_t Committed() const { return committed_; }
    // Makes at least the first `size` bytes usable (rounded up to whole
    // pages, never beyond the reservation); false when `size` exceeds the
    // reservation or the system refuses.
    [[nodiscard]] bool Commit(size_t size);

  private:
    char* data_ = nullptr;
    size_t reserved_ = 0;
    size_t committed_ = 0;
};

// Makes the pages of [block, block + size), committed and not written yet,
// present at once: one call to the system rather than a page fault for
// every page, which on a virtual machine costs more than filling the page.
// For memory that is certain to be filled soon. Where the system does not
// do it (or refuses, as beyond a quota), the pages come as they are
// written, as without the call.
void Prefault(void* block, size_t size) noexcept;

// The size of a large page, to which large blocks are aligned.
inline constexpr size_t kLargePageSize = size_t(2) << 20;

// A block of `size` bytes, usable at once, that the system may back with
// large pages (as TAddressSpace's with `largePages`): for data of many
// megabytes made in one go, whose page faults would cost more than filling
// it. Null when the system refuses. Freed by FreeLargeBlock with the same
// size.
void* AllocateLargeBlock(size_t size);
void FreeLargeBlock(void* block, size_t size) noexcept;

}  // namespace runtime::os
