#pragma once

// Hints of the tree family's controls: the short part of a wide hint, and
// a wide hint carried in the class library's 8-bit hint string. Portable.

#include <string>
#include <string_view>

namespace controls::tree {

// The text before the first "|", or the whole hint when it has none.
std::u16string ShortHintWide(std::u16string_view hint);

// A wide hint carried in an 8-bit hint string: the text in the system code
// page, a zero byte, the UTF-16 units (little-endian), then the units 0 and
// 0xFFFE; empty for an empty text. A window that shows the string as 8-bit
// text shows the 8-bit form.
std::string EncodeWideHint(std::u16string_view text);
// The wide text of an encoded hint; false for a plain 8-bit hint.
bool DecodeWideHint(std::string_view hint, std::u16string& text);

}  // namespace controls::tree
