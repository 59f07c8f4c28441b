#pragma once

// The byte codings a report's files travel in: zlib blocks, the CRC-32 of
// the gzip and PNG formats, and Base64 text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/exceptions.h"

namespace crashreport {

// A zlib failure, with zlib's own text for its code ("data error", ...).
class EZLibError : public runtime::Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EZLibError"; }
};

// The zlib stream (RFC 1950) of data at compression level 9.
std::string CompressBlock(std::string_view data);
// The bytes of one zlib stream. EZLibError when the stream is damaged or
// cut short, or when it would inflate to more than `limit` bytes.
std::string DecompressBlock(std::string_view data, size_t limit);

// CRC-32 as gzip and PNG use it (0 for no bytes); `crc` continues an
// earlier value.
uint32_t Crc32(std::string_view data, uint32_t crc = 0);

// Base64 (RFC 4648, standard alphabet, "=" padding, no line breaks).
std::string ToBase64(std::string_view bytes);

}  // namespace crashreport
