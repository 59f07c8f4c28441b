#pragma once

// Scaling tests that count work: the bytes the program allocates while a
// piece of work runs. Work that copies its input again for each part of it
// allocates the square of what linear work does, and the count, unlike a
// clock, does not care how busy the machine is. Tests of what memory costs
// count what the work still holds at the end: its allocations less its
// frees.
//
// A test program that counts links tests/support/allocation_count.cpp,
// which replaces the global operator new and delete.

#include <cstddef>
#include <cstdint>

namespace serplow::testing {

// Counts the bytes operator new hands out on this thread from construction
// on; counts do not nest.
class TAllocationCount {
  public:
    TAllocationCount();
    ~TAllocationCount();
    TAllocationCount(const TAllocationCount&) = delete;
    TAllocationCount& operator=(const TAllocationCount&) = delete;

    [[nodiscard]] size_t Bytes() const;
    // The blocks operator new handed out on this thread since construction.
    [[nodiscard]] size_t Blocks() const;
    // The bytes of the blocks allocated less those of the blocks freed on
    // this thread since construction, as the heap sizes them (a block freed
    // here that was allocated before counts against it).
    [[nodiscard]] int64_t Held() const;
};

}  // namespace serplow::testing
