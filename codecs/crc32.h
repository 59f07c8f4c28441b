#pragma once

// CRC-32 of PNG chunks, gzip members and zlib (reflected polynomial
// 0xEDB88320, register preset to all ones, result complemented): zlib's own.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace codecs {

// Continues `crc` over `length` bytes. A null buffer returns 0, which is
// how a CRC is started; a length of 0 returns `crc` unchanged.
[[nodiscard]] uint32_t BarXCrc32Update(uint32_t crc, const void* buffer, size_t length);

// The CRC of `data` (0 for no bytes), continuing `crc`.
[[nodiscard]] inline uint32_t Crc32(std::string_view data, uint32_t crc = 0) {
    return data.empty() ? crc : BarXCrc32Update(crc, data.data(), data.size());
}

}  // namespace codecs
