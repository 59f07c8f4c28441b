#pragma once

// Fonts of the viewer's document and the one interface its layout measures
// text through. The layout never sees a device context: the viewer control
// hands it a measurer over GDI, tests a measurer with fixed advances.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The character set of text kept as UTF-8: a page that says it is, or
// whose bytes are UTF-8 and that names no other. No font of the platform
// has it: its fonts are made for the default character set and its runs
// decoded as UTF-8, so every script a page holds shows at once.
inline constexpr uint8_t kUtf8CharSet = 0xFD;
// The default character set of the platform's fonts.
inline constexpr uint8_t kDefaultCharSet = 1;

// The code page a run's bytes are measured and drawn in, from its
// character set (0 Western, 161 Greek, 162 Turkish, 186 Baltic, 204
// Cyrillic, 238 Central European, kUtf8CharSet UTF-8; any other: the
// system code page).
unsigned CodePageOfCharSet(uint8_t charSet);
// The character set a font is made with on the platform.
uint8_t PlatformCharSet(uint8_t charSet);

inline bool IsUtf8(const TMyFont& font) {
    return font.CharSet == kUtf8CharSet;
}

// A run's text as UTF-16, a non-breaking blank (byte 160) as a blank. In
// UTF-8, byte 160 standing alone (where the document put a non-breaking
// blank) is a blank too and any other byte that begins no whole character
// U+FFFD. starts, when given, gets for each UTF-16 unit the index of the
// byte its character begins at.
std::u16string RunText(const TMyFont& font, std::string_view bytes,
                       std::vector<int32_t>* starts = nullptr);
// The number of characters the bytes hold.
int32_t CharacterCount(const TMyFont& font, std::string_view bytes);
// The bytes as they are shown: a non-breaking blank as a blank, UTF-8
// characters left whole.
void ShowNonBreakingBlanks(const TMyFont& font, std::string& bytes);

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

// Fixed advances for tests and tools: 7 pixels a character, 8 bold,
// ascent 12 and descent 3, all scaled by the real size over 12.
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
