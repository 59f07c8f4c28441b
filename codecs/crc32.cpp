/*
 * Runs zlib's crc32 over a buffer in pieces that fit zlib's uInt length, so any size_t length
 * works.
 */
#include "codecs/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace codecs {

uint32_t BarXCrc32Update(uint32_t crc, const void* buffer, size_t length) {
    if (buffer == nullptr) return 0;
    const auto* bytes = static_cast<const Bytef*>(buffer);
    // zlib takes at most 4 GB a call.
    while (length > 0) {
        // With a 32-bit uInt, a 5 GB buffer takes two calls.
        const size_t part = std::min<size_t>(length, std::numeric_limits<uInt>::max());
        crc = static_cast<uint32_t>(crc32(crc, bytes, static_cast<uInt>(part)));
        bytes += part;
        length -= part;
    }
    return crc;
}

}  // namespace codecs
