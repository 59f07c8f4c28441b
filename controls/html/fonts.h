#pragma once

// Fonts of the viewer's document and the one interface its layout measures
// text through. The layout never sees a device context: the viewer control
// hands it a measurer over GDI, tests a measurer with fixed advances.

#include <cstdint>
#include <string>
#include <string_view>

#include "controls/html/symbols.h"

namespace html {

// Font style bits, as the parser's FontStyleBits holds them.
inline constexpr uint8_t fsBold = 1;
inline constexpr uint8_t fsItalic = 2;
inline constexpr uint8_t fsUnderline = 4;
inline constexpr uint8_t fsStrikeOut = 8;

class TSectionList;

// A font descriptor: what text is measured and drawn with.
class TMyFont {
  public:
    // NormalSize := size; the real size := the document's FontSize x size / 12.
    void SetNormalSize(const TSectionList& list, int32_t size);
    // Face, character set and real size from the document; the colour given.
    void UpdateFont(const TSectionList& list, TColor color);

    std::string Name;
    bool Fixed = false;
    int32_t NormalSize = 12;
    int32_t Size = 12;  // points
    uint8_t Style = 0;
    uint8_t CharSet = 0;
    TColor Color = 0;

    friend bool operator==(const TMyFont&, const TMyFont&) = default;
};

// The code page a run's bytes are measured and drawn in, from its
// character set (0 Western, 161 Greek, 162 Turkish, 186 Baltic, 204
// Cyrillic, 238 Central European; any other: the system code page).
unsigned CodePageOfCharSet(uint8_t charSet);

// What the layout reads of a font.
struct TFontMetrics {
    int32_t Height = 0;
    int32_t ExternalLeading = 0;
    int32_t Descent = 0;
    int32_t Overhang = 0;
};

class TTextMeasure {
  public:
    virtual ~TTextMeasure() = default;
    virtual TFontMetrics Metrics(const TMyFont& font) = 0;
    // Width of the bytes (in the font's character set).
    virtual int32_t Extent(const TMyFont& font, std::string_view bytes) = 0;
    // How many leading bytes have an extent of at most width (0 when the
    // first does not fit). Costs at most what fits, never the whole run.
    virtual int32_t FitCount(const TMyFont& font, std::string_view bytes, int32_t width) = 0;
};

// Fixed advances for tests and tools: 7 pixels a byte, 8 bold, ascent 12
// and descent 3, all scaled by the real size over 12.
class TFakeMeasure : public TTextMeasure {
  public:
    TFontMetrics Metrics(const TMyFont& font) override;
    int32_t Extent(const TMyFont& font, std::string_view bytes) override;
    int32_t FitCount(const TMyFont& font, std::string_view bytes, int32_t width) override;
    static int32_t Advance(const TMyFont& font);
};

// round(a x b / c), as the platform's MulDiv.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

}  // namespace html
