#pragma once

// Whole zlib streams (RFC 1950) made from and turned back into byte
// strings in one call, for data that is in memory whole.

#include <cstddef>
#include <string>
#include <string_view>

#include "codecs/zlib_error.h"

namespace codecs {

// The zlib stream of data at compression level 9.
[[nodiscard]] std::string CompressBlock(std::string_view data);
// The bytes of one zlib stream. EZLibError when the stream is damaged or
// cut short, or when it would inflate to more than `limit` bytes.
[[nodiscard]] std::string DecompressBlock(std::string_view data, size_t limit);

}  // namespace codecs
