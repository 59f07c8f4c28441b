#pragma once

// Memory for links and their texts. A project holds a million links, each
// an object and a block of text: taken one by one from the C library's
// heap they cost a page fault for every few links while a project loads,
// which on some machines takes longer than reading the file. Here they
// come from one reserved block, committed in large steps that the system
// brings in whole, in one call per step, and a freed block waits in a list
// of its size for the next link. The memory is never handed back to the
// system; links of a project that closed serve the next one.
//
// The steps are not asked for as large pages: a large page is zeroed whole
// when it is first touched and, where the system's memory is taken by its
// file cache, first made by moving pages about (compaction); on a machine
// so used, the two took a third of a large project's load, against a few
// per cent for small pages brought in a step at a time.

#include <cstddef>

namespace core::linkmemory {

// Blocks above this size come from the C library's heap.
inline constexpr size_t MaxPooledSize = 1024;

// `size` bytes aligned for any object; never null (std::bad_alloc).
void* Allocate(size_t size);
// A block that Allocate gave for the same `size`; null is ignored.
void Free(void* block, size_t size) noexcept;

struct TStats {
    size_t Committed = 0;  // bytes taken from the system for pooled blocks
    size_t InUse = 0;      // bytes of pooled blocks allocated and not freed
    size_t Commits = 0;    // times the pool grew
};
TStats Stats();

}  // namespace core::linkmemory
