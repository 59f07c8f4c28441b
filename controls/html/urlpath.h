#pragma once

// String and URL routines of the HTML viewer.

#include <cstdint>
#include <string>
#include <string_view>

namespace html {

inline int32_t IntMin(int32_t a, int32_t b) {
    return a < b ? a : b;
}
inline int32_t IntMax(int32_t a, int32_t b) {
    return a > b ? a : b;
}

// The value of a hexadecimal digit, -1 for any other character.
int HexDigit(char c);

// s without its leading and trailing characters 0 to 32.
std::string TrimBlanks(std::string_view s);

// A file URL as a local path: percent escapes decoded (one pass, left to
// right; a "%" first in the text ends the decoding, so does an escape that
// is no hexadecimal number; an escape giving byte 0 ends the name), then,
// when the text has a "/", the "file:///" or "file://" removed, "|" made
// ":" and "/" made "\".
std::string UrlToLocalPath(std::string_view url);

// UrlToLocalPath, with root put in front of a result that begins with "\".
std::string UrlToServerPath(std::string_view url, std::string_view root);

// count bytes of buffer and CR LF, appended to the stream text.
void WriteLineToStream(std::string& stream, const char* buffer, size_t count);

}  // namespace html
