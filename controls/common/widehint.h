#pragma once

// Wide hints through the class library's 8-bit hint strings, the one way
// the control libraries' hint windows carry them: the short part of a wide
// hint, a wide hint encoded in a hint string, and the text a hint window
// shows for a string, encoded or plain. Portable.

#include <string>
#include <string_view>

namespace controls::common {

// The text before the first "|", or the whole hint when it has none.
std::u16string ShortHintWide(std::u16string_view hint);

// A wide hint carried in an 8-bit hint string: the text in the system code
// page, a zero byte, the UTF-16 units (little-endian), then the units 0 and
// 0xFFFE; empty for an empty text. A window that shows the string as 8-bit
// text shows the 8-bit form.
std::string EncodeWideHint(std::u16string_view text);
// The wide text of an encoded hint; false for a plain 8-bit hint.
bool DecodeWideHint(std::string_view hint, std::u16string& text);
// The hint string's text as a hint window shows it: the wide hint it
// carries, else its 8-bit text (in the system code page) up to the first
// zero.
std::u16string HintStringText(const std::string& hint);

}  // namespace controls::common
