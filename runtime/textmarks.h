#pragma once

// Byte-order marks and UTF-16 as bytes: the one rule by which every text
// file the program writes or reads as UTF-16 (keyword lists, CSV exports,
// Unicode string lists, ini files, XML documents) is packed and told apart.

#include <cstddef>
#include <string>
#include <string_view>

namespace runtime {

enum class TTextMark { None, Utf8, Utf16LE, Utf16BE };

// The mark that `bytes` start with: EF BB BF (UTF-8), FF FE (UTF-16
// little-endian), FE FF (UTF-16 big-endian); None for any other start.
[[nodiscard]] TTextMark DetectTextMark(std::string_view bytes);
// The mark's bytes (empty for None).
[[nodiscard]] std::string_view TextMarkBytes(TTextMark mark);

// UTF-16 units as bytes, low byte first unless `bigEndian`.
[[nodiscard]] std::string Utf16Bytes(std::u16string_view text, bool bigEndian = false);
// The units of UTF-16 bytes; an odd last byte is half a unit and dropped.
[[nodiscard]] std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian = false);

}  // namespace runtime
