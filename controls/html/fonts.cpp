/*
 * Scales font sizes by the document's base size, maps character sets to code pages, and decodes a
 * run's bytes to UTF-16 through either UTF-8 or a code page. It also implements the fixed-advance
 * measurer. RunText, CharacterCount and ShowNonBreakingBlanks all step through UTF-8 with
 * Utf8Character, so they agree on where each character begins, and each treats a byte that starts
 * no valid character as one byte on its own. TFakeMeasure takes its widths from CharacterCount and
 * its cut points from RunText's start indexes, so FitCount never splits a UTF-8 character.
 */
#include "controls/html/fonts.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "controls/html/document.h"
#include "runtime/strings.h"

namespace html {

namespace {

constexpr unsigned kUtf8CodePage = 65001;

}  // namespace

// Rounds half away from zero and clamps to the int32 range; a zero divisor gives -1. MulDiv(10, 7,
// 4) computes (70 + 2) / 4 = 18, and MulDiv(-10, 7, 4) gives -18.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t p = int64_t{a} * b;
    const bool negative = (p < 0) != (c < 0);
    const int64_t ap = p < 0 ? -p : p;
    const int64_t ac = c < 0 ? -int64_t{c} : c;
    const int64_t q = (ap + ac / 2) / ac;
    return static_cast<int32_t>(std::clamp<int64_t>(negative ? -q : q, INT32_MIN, INT32_MAX));
}

void TMyFont::SetNormalSize(const TSectionList& list, int32_t size) {
    NormalSize = size;
    // With a document FontSize of 10, size 12 gives 10 and size 18 gives MulDiv(10, 18, 12) = 15.
    Size = MulDiv(list.FontSize, size, 12);
}

void TMyFont::UpdateFont(const TSectionList& list, TColor color) {
    Name = Fixed ? list.PreFontName : list.FontName;
    CharSet = list.CharSet;
    Size = MulDiv(list.FontSize, NormalSize, 12);
    Color = color;
}

unsigned CodePageOfCharSet(uint8_t charSet) {
    switch (charSet) {
        case 0:
            return 1252;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 238:
            return 1250;
        case kUtf8CharSet:
            return kUtf8CodePage;
        default:
            return runtime::SystemCodePage();
    }
}

uint8_t PlatformCharSet(uint8_t charSet) {
    return charSet == kUtf8CharSet ? kDefaultCharSet : charSet;
}

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The length of the whole UTF-8 character at bytes[i] and its code point,
// or 0 when none begins there.
size_t Utf8Character(std::string_view bytes, size_t i, char32_t& code) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    const uint8_t lead = b(i);
    size_t n = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // Lead bytes C0 and C1, which only start overlong forms, and F5 and above are refused here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A character cut off by the end of the bytes is refused.
    if (i + n > bytes.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (b(i + k) & 0x3F);
    }
    // Refuses overlong encodings (E0 80 80 decodes to 0, below the 0x800 minimum), values past
    // U+10FFFF and surrogate code points.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::u16string RunText(const TMyFont& font, std::string_view bytes, std::vector<int32_t>* starts) {
    std::u16string wide;
    if (starts) starts->clear();
    if (!IsUtf8(font)) {
        wide = runtime::CodePageToWide(bytes, CodePageOfCharSet(font.CharSet));
        std::replace(wide.begin(), wide.end(), u'\u00A0', u' ');
        // In a code page each UTF-16 unit is given its own index as its byte index.
        if (starts)
            for (size_t i = 0; i < wide.size(); ++i) starts->push_back(static_cast<int32_t>(i));
        return wide;
    }
    wide.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        size_t n = Utf8Character(bytes, i, code);
        // The refused byte is consumed alone, so the loop always moves forward.
        if (n == 0) {
            n = 1;
            code = bytes[i] == kNbsp ? U' ' : kReplacement;
        } else if (code == 0xA0) {
            code = U' ';
        }
        const auto at = static_cast<int32_t>(i);
        // A character above U+FFFF becomes a surrogate pair. U+1F600 gives 0xF600 after
        // subtracting, so the high unit is 0xD83D and the low unit is 0xDE00. Both units record
        // the same start byte.
        if (code > 0xFFFF) {
            code -= 0x10000;
            wide.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
            if (starts) starts->insert(starts->end(), {at, at});
        } else {
            wide.push_back(static_cast<char16_t>(code));
            if (starts) starts->push_back(at);
        }
        i += n;
    }
    return wide;
}

int32_t CharacterCount(const TMyFont& font, std::string_view bytes) {
    if (!IsUtf8(font)) return static_cast<int32_t>(bytes.size());
    int32_t count = 0;
    for (size_t i = 0; i < bytes.size(); ++count) {
        char32_t code = 0;
        // A byte that begins no character still counts as one character, matching RunText's single
        // U+FFFD for it.
        i += std::max<size_t>(1, Utf8Character(bytes, i, code));
    }
    return count;
}

void ShowNonBreakingBlanks(const TMyFont& font, std::string& bytes) {
    if (!IsUtf8(font)) {
        std::replace(bytes.begin(), bytes.end(), kNbsp, ' ');
        return;
    }
    for (size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        const size_t n = Utf8Character(bytes, i, code);
        // Only a lone 0xA0 byte is replaced; an 0xA0 continuation byte inside a whole character is
        // skipped with that character.
        if (n == 0 && bytes[i] == kNbsp) bytes[i] = ' ';
        i += std::max<size_t>(1, n);
    }
}

namespace {

int32_t Scaled(int32_t v, const TMyFont& font) {
    // The size is clamped to 1 to 1000 and the result is at least 1. At size 24 an advance of 7
    // becomes 14.
    return std::max<int32_t>(1, MulDiv(v, std::clamp<int32_t>(font.Size, 1, 1000), 12));
}

}  // namespace

int32_t TFakeMeasure::Advance(const TMyFont& font) {
    return Scaled(font.Style & fsBold ? 8 : 7, font);
}

TFontMetrics TFakeMeasure::Metrics(const TMyFont& font) {
    // At size 12 this gives Height 15 and Descent 3, an ascent of 12, with no leading and no
    // overhang.
    return {Scaled(15, font), 0, Scaled(3, font), 0};
}

int32_t TFakeMeasure::Extent(const TMyFont& font, std::string_view bytes) {
    return Advance(font) * CharacterCount(font, bytes);
}

int32_t TFakeMeasure::FitCount(const TMyFont& font, std::string_view bytes, int32_t width) {
    if (width <= 0) return 0;
    // The number of whole characters that fit: 20 pixels at 7 per character gives 2.
    const int32_t fit = width / Advance(font);
    if (!IsUtf8(font)) return std::min<int32_t>(static_cast<int32_t>(bytes.size()), fit);
    // Whole characters only.
    std::vector<int32_t> starts;
    (void)RunText(font, bytes, &starts);
    // Removes the repeated index of a surrogate pair's second unit, leaving one entry per
    // character. starts[fit] is then the byte where the first character that does not fit begins.
    // For "aé b" the starts are {0, 1, 3, 4}, so fit 2 gives 3 bytes. When fit reaches the
    // character count, the whole run fits.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return fit < static_cast<int32_t>(starts.size()) ? starts[static_cast<size_t>(fit)]
                                                     : static_cast<int32_t>(bytes.size());
}

}  // namespace html
