/*
 * Converts hints between UTF-16 text and 8-bit hint strings that hold an 8-bit form, a zero byte,
 * and then the UTF-16 units with a trailer. Decoding checks only the even length and the trailer
 * of what follows the first zero. HintStringText falls back to the 8-bit text.
 */
#include "controls/common/widehint.h"

#include "runtime/strings.h"

namespace controls::common {

std::u16string ShortHintWide(std::u16string_view hint) {
    return std::u16string(hint.substr(0, hint.find(u'|')));
}

std::string EncodeWideHint(std::u16string_view text) {
    if (text.empty()) return {};
    std::string out = runtime::WideToAnsi(text);
    // DecodeWideHint starts the wide part after the first zero, so this byte divides the two
    // forms.
    out += '\0';
    out.reserve(out.size() + 2 * text.size() + 4);
    for (char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    out.append("\0\0\xFE\xFF", 4);
    return out;
}

bool DecodeWideHint(std::string_view hint, std::u16string& text) {
    const size_t zero = hint.find('\0');
    if (zero == std::string_view::npos) return false;
    const std::string_view wide = hint.substr(zero + 1);
    // For example, an 8-bit form of 2 bytes and a zero, followed by 8 bytes, leaves 4 bytes after
    // the trailer, which gives 2 units.
    if (wide.size() < 4 || wide.size() % 2 != 0 ||
        !wide.ends_with(std::string_view("\0\0\xFE\xFF", 4)))
        return false;
    text.resize((wide.size() - 4) / 2);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(wide[2 * i]) |
                                        static_cast<unsigned char>(wide[2 * i + 1]) << 8);
    return true;
}

std::u16string HintStringText(const std::string& hint) {
    std::u16string wide;
    if (DecodeWideHint(hint, wide)) return wide;
    return runtime::AnsiToWide(std::string_view(hint).substr(0, hint.find('\0')));
}

}  // namespace controls::common
