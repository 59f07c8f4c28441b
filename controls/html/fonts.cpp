#include "controls/html/fonts.h"

#include <algorithm>
#include <cstdint>

#include "controls/html/document.h"
#include "runtime/strings.h"

namespace html {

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
        default:
            return runtime::SystemCodePage();
    }
}

namespace {

int32_t Scaled(int32_t v, const TMyFont& font) {
    return std::max<int32_t>(1, MulDiv(v, std::clamp<int32_t>(font.Size, 1, 1000), 12));
}

}  // namespace

int32_t TFakeMeasure::Advance(const TMyFont& font) {
    return Scaled(font.Style & fsBold ? 8 : 7, font);
}

TFontMetrics TFakeMeasure::Metrics(const TMyFont& font) {
    return {Scaled(15, font), 0, Scaled(3, font), 0};
}

int32_t TFakeMeasure::Extent(const TMyFont& font, std::string_view bytes) {
    return Advance(font) * static_cast<int32_t>(bytes.size());
}

int32_t TFakeMeasure::FitCount(const TMyFont& font, std::string_view bytes, int32_t width) {
    if (width <= 0) return 0;
    return std::min<int32_t>(static_cast<int32_t>(bytes.size()), width / Advance(font));
}

}  // namespace html
