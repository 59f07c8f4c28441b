/*
 * Recognises and produces the byte-order marks of UTF-8 and both UTF-16 orders, and packs UTF-16
 * code units into bytes and back in either order; a surrogate pair travels as two separate units.
 */
#include "runtime/textmarks.h"

namespace runtime {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

}  // namespace

// The three marks differ in their first byte, so the order of the tests never changes the result;
// a mark cut short, such as FF alone, gives None.
TTextMark DetectTextMark(std::string_view bytes) {
    if (bytes.starts_with(kUtf16LEMark)) return TTextMark::Utf16LE;
    if (bytes.starts_with(kUtf16BEMark)) return TTextMark::Utf16BE;
    if (bytes.starts_with(kUtf8Mark)) return TTextMark::Utf8;
    return TTextMark::None;
}

std::string_view TextMarkBytes(TTextMark mark) {
    switch (mark) {
        case TTextMark::Utf8:
            return kUtf8Mark;
        case TTextMark::Utf16LE:
            return kUtf16LEMark;
        case TTextMark::Utf16BE:
            return kUtf16BEMark;
        case TTextMark::None:
            break;
    }
    return {};
}

std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes(text.size() * 2, '\0');
    // low is where each unit's low byte sits in its pair, so U+4E2D packs as 2D 4E little-endian
    // and as 4E 2D big-endian.
    const size_t low = bigEndian ? 1 : 0;
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i + low] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1 - low] = static_cast<char>(text[i] >> 8);
    }
    return bytes;
}

std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian) {
    // Halving by integer division drops an odd last byte, so five bytes give two units.
    std::u16string text(bytes.size() / 2, u'\0');
    const size_t low = bigEndian ? 1 : 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i + low]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1 - low]);
        text[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    return text;
}

}  // namespace runtime
