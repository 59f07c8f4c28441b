#pragma once

// Scaling tests that count work: the bytes the program allocates while a
// piece of work runs. Work that copies its input again for each part of it
// allocates the square of what linear work does, and the count, unlike a
// clock, does not care how busy the machine is.
//
// A test program that counts links tests/support/allocation_count.cpp,
// which replaces the global operator new and delete.

#include <cstddef>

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
};

}  // namespace serplow::testing
