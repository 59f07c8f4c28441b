#pragma once

// The parts of the wide system-call wrappers (syscalls_win.h) that need no
// system: how a file-open mode becomes access rights and a share mode, what
// an integer resource identifier is, and the reading of one string out of a
// string-table block.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace controls::unicode {

// The system's values of the access rights and share flags.
inline constexpr uint32_t kGenericRead = 0x80000000;
inline constexpr uint32_t kGenericWrite = 0x40000000;
inline constexpr uint32_t kFileShareRead = 0x00000001;
inline constexpr uint32_t kFileShareWrite = 0x00000002;

struct TFileOpenFlags {
    uint32_t access;
    uint32_t share;
};

// A file stream's open mode (runtime/streams.h: an fmOpen access mode or'ed
// with an fmShare mode) as access rights and share flags: access from the
// low two bits (0 read, 1 write, 2 both), sharing from bits 4 to 7 (0 and 1
// none, 2 others may read, 3 others may write, 4 both). None for any other
// value.
[[nodiscard]] std::optional<TFileOpenFlags> FileOpenFlags(uint16_t mode);

// Whether a resource identifier is a number rather than the address of a
// name: its high 16 bits are zero.
[[nodiscard]] constexpr bool IsIntResource(uintptr_t id) {
    return (id >> 16) == 0;
}

// The string-table block that holds string `id`, as a resource name: each
// block holds 16 strings. An identifier whose high 16 bits are all ones is
// taken negated first.
[[nodiscard]] uint32_t StringTableBlockName(uint32_t id);

// String `id` of its string-table block (`block`: the block's bytes: 16
// entries of a 16-bit little-endian length and that many UTF-16 units).
// With no buffer or a size of 0 or less, the entry's length; otherwise up
// to size - 1 units copied with a NUL after them, and the number copied.
// 0 for a block too short to hold the entry.
int StringTableEntry(std::span<const uint8_t> block, uint32_t id, char16_t* buffer, int bufferSize);

}  // namespace controls::unicode
