/*
 * Turns file-open modes into access and share flags and locates strings inside string-table
 * resource blocks, with no system calls involved.
 */
#include "controls/unicode/syscalls.h"

#include <algorithm>

namespace controls::unicode {

std::optional<TFileOpenFlags> FileOpenFlags(uint16_t mode) {
    static constexpr uint32_t kAccess[] = {kGenericRead, kGenericWrite,
                                           kGenericRead | kGenericWrite};
    static constexpr uint32_t kShare[] = {0, 0, kFileShareRead, kFileShareWrite,
                                          kFileShareRead | kFileShareWrite};
    const size_t access = mode & 3;
    const size_t share = (mode >> 4) & 15;
    // Nothing else in the mode: the bits between and above name nothing.
    if ((mode & ~0xF3u) != 0 || access >= std::size(kAccess) || share >= std::size(kShare))
        return std::nullopt;
    return TFileOpenFlags{kAccess[access], kShare[share]};
}

uint32_t StringTableBlockName(uint32_t id) {
    // Negated: 0xFFFFFFF0 becomes 16, which lands in block 2.
    if ((id & 0xFFFF0000u) == 0xFFFF0000u) id = 0u - id;
    // Sixteen strings a block, numbered from 1: id 16 gives 1 + 1 = 2.
    return ((id >> 4) & 0xFFFF) + 1;
}

int StringTableEntry(std::span<const uint8_t> block, uint32_t id, char16_t* buffer,
                     int bufferSize) {
    // The low four bits pick the entry within the block: id 18 is entry 2.
    if ((id & 0xFFFF0000u) == 0xFFFF0000u) id = 0u - id;
    size_t at = 0;
    size_t length = 0;
    for (uint32_t entry = 0;; ++entry) {
        // `at` never passes block.size(), so the unsigned subtraction cannot wrap.
        if (block.size() - at < 2) return 0;
        length = block[at] | (size_t{block[at + 1]} << 8);
        at += 2;
        if (entry == (id & 15)) break;
        if (block.size() - at < 2 * length) return 0;
        at += 2 * length;
    }
    if (block.size() - at < 2 * length) return 0;
    if (buffer == nullptr || bufferSize <= 0) return static_cast<int>(length);
    // One unit is kept back for the NUL: a buffer size of 3 copies 2 units.
    const size_t copied = std::min(static_cast<size_t>(bufferSize) - 1, length);
    for (size_t i = 0; i < copied; ++i)
        buffer[i] = static_cast<char16_t>(block[at + 2 * i] | (block[at + 2 * i + 1] << 8));
    buffer[copied] = 0;
    return static_cast<int>(copied);
}

}  // namespace controls::unicode
