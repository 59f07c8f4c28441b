#pragma once

// The byte codings a report's files travel in beside the codec library's
// zlib blocks and CRC-32 (codecs/zblock.h, codecs/crc32.h): Base64 text.

#include <string>
#include <string_view>

namespace crashreport {

// Base64 (RFC 4648, standard alphabet, "=" padding, no line breaks).
std::string ToBase64(std::string_view bytes);

}  // namespace crashreport
