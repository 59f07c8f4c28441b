// The kit's drawing routines, checked by their pixels in 32-bit bitmaps,
// and the wide-text drawing beside the system's DrawTextW.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/common/drawing.h"
#include "controls/common/flatborder.h"
#include "controls/common/textdraw.h"
#include "gui/geometry_win.h"
#include "gui/graphic.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "runtime/strings.h"

namespace controls::common {
namespace {

using gui::testing::PixelAt;

// A colour as PixelAt reports it (0xRRGGBB).
uint32_t Px(gui::TColor c) {
    // Goes through ColorToRgb first, so system colours such as clBtnShadow can be compared with
    // the pixels read back.
    return DibPixelOf(ColorToRgb(c));
}

// A w x h bitmap filled with `fill`. With the white default, any pixel still reading 0xFFFFFF
// shows the routine under test left it alone.
std::unique_ptr<gui::TBitmap> Blank(int w, int h, gui::TColor fill = gui::clWhite) {
    auto b = std::make_unique<gui::TBitmap>(w, h);
    b->Canvas().Brush().SetColor(fill);
    b->Canvas().FillRect({0, 0, w, h});
    return b;
}

class Drawing : public ::testing::Test {
  protected:
    // Runs once before the suite's first test, so the GUI is ready before any bitmap or canvas is
    // made.
    static void SetUpTestSuite() { gui::testing::EnsureGui(); }
};

TEST_F(Drawing, FillsAndFrames) {
    auto b = Blank(20, 20);
    HDC dc = b->Canvas().Handle();
    // A distinctive background colour, so the last check can tell whether FillSolid leaves the
    // context's own background as it was.
    SetBkColor(dc, RGB(1, 2, 3));
    // FillSolid takes the height before the width. Height -3 and width -4 from (10, 10) cover x
    // 6..9 and y 7..9, so (6, 7) and (9, 9) turn red while (10, 9) and (5, 7) stay white.
    FillSolid(dc, 10, 10, gui::clRed, -3, -4);  // reaches left and up
    EXPECT_EQ(PixelAt(*b, 6, 7), 0xFF0000u);
    EXPECT_EQ(PixelAt(*b, 9, 9), 0xFF0000u);
    EXPECT_EQ(PixelAt(*b, 10, 9), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(*b, 5, 7), 0xFFFFFFu);
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3)) << "the background colour is kept";

    b = Blank(20, 20);
    dc = b->Canvas().Handle();
    // Height 5 and width 6 give a frame over x 2..7 and y 2..6. The red top row and left column
    // stop one pixel short of the far corners, which the blue right column and bottom row take.
    Draw3DRect(dc, 2, 2, gui::clBlue, gui::clRed, 5, 6);
    EXPECT_EQ(PixelAt(*b, 2, 2), 0xFF0000u);
    EXPECT_EQ(PixelAt(*b, 6, 2), 0xFF0000u);
    EXPECT_EQ(PixelAt(*b, 7, 2), 0x0000FFu) << "right column";
    EXPECT_EQ(PixelAt(*b, 2, 5), 0xFF0000u);
    EXPECT_EQ(PixelAt(*b, 2, 6), 0x0000FFu) << "bottom row, full width";
    EXPECT_EQ(PixelAt(*b, 4, 4), 0xFFFFFFu);

    // Button frames: two rings from the four shades.
    struct Row {
        bool raised, thin, pressed;
        gui::TColor outerTL, outerBR, innerTL, innerBR;
    };
    // The outer ring is read at (0, 0) and (11, 11), the inner ring at (1, 1) and (10, 10). The
    // thin row expects white inside, the blank's own colour, so a thin frame draws no inner ring.
    const Row rows[] = {
        {true, false, false, gui::clBtnHighlight, gui::cl3DDkShadow, gui::clBtnFace,
         gui::clBtnShadow},
        {false, false, false, gui::clBtnHighlight, gui::clBtnShadow, gui::clBtnFace,
         gui::clBtnFace},
        {true, false, true, gui::cl3DDkShadow, gui::clBtnHighlight, gui::clBtnShadow,
         gui::clBtnFace},
        {false, true, true, gui::clBtnShadow, gui::clBtnHighlight, gui::clWhite, gui::clWhite},
    };
    for (const Row& r : rows) {
        b = Blank(12, 12);
        DrawButtonFrame(b->Canvas().Handle(), {0, 0, 12, 12}, r.raised, r.thin, gui::clBtnFace,
                        r.pressed);
        // The streamed flags name the failing row.
        EXPECT_EQ(PixelAt(*b, 0, 0), Px(r.outerTL)) << r.raised << r.thin << r.pressed;
        EXPECT_EQ(PixelAt(*b, 11, 11), Px(r.outerBR)) << r.raised << r.thin << r.pressed;
        EXPECT_EQ(PixelAt(*b, 1, 1), Px(r.innerTL)) << r.raised << r.thin << r.pressed;
        EXPECT_EQ(PixelAt(*b, 10, 10), Px(r.innerBR)) << r.raised << r.thin << r.pressed;
    }
    // Another colour: its own shades.
    b = Blank(12, 12);
    // A face colour that is not a system colour. The expected shades come from FrameShadesOf for
    // the same pure blue, and the assertion stops the test if it gives none.
    DrawButtonFrame(b->Canvas().Handle(), {0, 0, 12, 12}, true, false, gui::clBlue, false);
    TFrameShades shades;
    ASSERT_TRUE(FrameShadesOf(MakeRGB(0, 0, 255), shades));
    EXPECT_EQ(PixelAt(*b, 0, 0), Px(RgbToColor(shades.Highlight)));
    EXPECT_EQ(PixelAt(*b, 11, 11), Px(RgbToColor(shades.Dark)));
    EXPECT_EQ(PixelAt(*b, 10, 10), Px(RgbToColor(shades.Shadow)));
}

TEST_F(Drawing, ArrowsTintsAndTransparentBlits) {
    auto b = Blank(10, 11);
    // A left arrow in 10 x 11: the 4 x 7 box at (3, 2), apex at (3, 5).
    DrawArrow(b->Canvas(), adLeft, {0, 0, 10, 11}, gui::clRed, true);
    // The apex is a single pixel, so (3, 4) stays white. The wide column x = 6 runs over all seven
    // rows of the box, y 2..8, and nothing reaches x = 7.
    EXPECT_EQ(PixelAt(*b, 3, 5), 0xFF0000u);
    EXPECT_EQ(PixelAt(*b, 3, 4), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(*b, 6, 2), 0xFF0000u);
    EXPECT_EQ(PixelAt(*b, 6, 8), 0xFF0000u);
    EXPECT_EQ(PixelAt(*b, 7, 5), 0xFFFFFFu);

    b = Blank(10, 11);
    DrawArrow(b->Canvas(), adDown, {0, 0, 10, 11}, gui::clRed, true);
    // The 7 x 4 box at (2, 3): the widest line on top, the apex below.
    EXPECT_EQ(PixelAt(*b, 2, 3), 0xFF0000u);
    EXPECT_EQ(PixelAt(*b, 8, 3), 0xFF0000u);
    // Three rows below the top, the apex is the single pixel (5, 6), and its left neighbour stays
    // white.
    EXPECT_EQ(PixelAt(*b, 5, 6), 0xFF0000u);
    EXPECT_EQ(PixelAt(*b, 4, 6), 0xFFFFFFu);

    b = Blank(10, 11);
    // Disabled (false): the arrow's own pixels take clBtnShadow, and (7, 3), one right of and one
    // below the wide column's top, takes the highlight.
    DrawArrow(b->Canvas(), adLeft, {0, 0, 10, 11}, gui::clRed, false);
    EXPECT_EQ(PixelAt(*b, 3, 5), Px(gui::clBtnShadow)) << "embossed";
    EXPECT_EQ(PixelAt(*b, 7, 3), Px(gui::clBtnHighlight));

    b = Blank(10, 11);
    // A rectangle two pixels wide cannot hold the four-pixel box, so every pixel of the bitmap is
    // checked to be untouched.
    DrawArrow(b->Canvas(), adLeft, {0, 0, 2, 11}, gui::clRed, true);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(PixelAt(*b, x, y), 0xFFFFFFu) << "nothing drawn";

    b = Blank(4, 4);
    // Black over white at alpha 128 leaves 0x7F in each channel, about half of 255. The tint
    // covers only x and y 1..2.
    AlphaTint(b->Canvas(), {1, 1, 3, 3}, gui::clBlack, 128);
    EXPECT_EQ(PixelAt(*b, 1, 1), 0x7F7F7Fu);
    EXPECT_EQ(PixelAt(*b, 3, 3), 0xFFFFFFu) << "right and bottom exclusive";

    // A source bitmap of its own (a bitmap is selected into one context at
    // a time): magenta, red, magenta.
    BITMAPINFO bi{};
    // A 3 x 1, 32-bit DIB section. The negative height makes it top-down, and its bits take the
    // 0x00RRGGBB values written directly below.
    bi.bmiHeader = {sizeof bi.bmiHeader, 3, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    gui::TBitmapHandle source(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(source);
    auto* pixels = static_cast<uint32_t*>(bits);
    pixels[0] = pixels[2] = 0xFF00FF;
    pixels[1] = 0xFF0000;
    b = Blank(5, 2, gui::clLime);
    // Fuchsia is the transparent colour, so the magenta ends leave the lime showing and only the
    // red middle pixel lands, at (2, 1).
    DrawTransparentBitmap(b->Canvas().Handle(), source.Get(), 1, 1, {0, 0, 3, 1}, gui::clFuchsia);
    EXPECT_EQ(PixelAt(*b, 1, 1), 0x00FF00u);
    EXPECT_EQ(PixelAt(*b, 2, 1), 0xFF0000u);
    EXPECT_EQ(PixelAt(*b, 3, 1), 0x00FF00u);

    // InvertColor resolves a system colour before inverting, so it matches InvertRGB of what
    // GetSysColor reports.
    EXPECT_EQ(ColorToRgb(InvertColor(gui::clBtnFace)), InvertRGB(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(Drawing, FlatBordersDrawOnlyTheirSides) {
    // Bottom only: the three other sides stay untouched.
    auto b = Blank(20, 20);
    // fbtFlat on the bottom alone fills the bottom two rows across the full width, so the column
    // and row checks stop at 18 to skip them.
    DrawFlatBorder(b->Canvas().Handle(), {0, 0, 20, 20}, gui::clRed, fbtFlat, {ebsBottom},
                   gui::clLime);
    for (int i = 0; i < 18; ++i) {
        ASSERT_EQ(PixelAt(*b, 0, i), 0xFFFFFFu) << i;
        ASSERT_EQ(PixelAt(*b, 19, i), 0xFFFFFFu) << i;
        ASSERT_EQ(PixelAt(*b, i, 0), 0xFFFFFFu) << i;
    }
    // The outer bottom row takes the flat ring's highlight, and the row above it is the background
    // ring.
    EXPECT_EQ(PixelAt(*b, 5, 19), Px(gui::clBtnHighlight));
    EXPECT_EQ(PixelAt(*b, 5, 18), 0x00FF00u);

    // The left column at x and the one inside it.
    struct Row {
        TGtFlatBorderType type;
        int x;
        gui::TColor outer, inner;
    };
    // Each row gives the colour of the outer column at x and, at x + 1, of the ring inside it.
    // fbtSunken reads the system edge's two shadows, and the other kinds read their ring over the
    // lime background.
    const Row rows[] = {
        {fbtFlat, 0, gui::clBtnShadow, gui::clLime},
        {fbtColorLineBorder, 0, gui::clRed, gui::clLime},
        {fbtLineBorder, 0, gui::clWindowFrame, gui::clLime},
        {fbtSunken, 0, gui::clBtnShadow, gui::cl3DDkShadow},
        // Inside the system's raised edge: the flat ring over the background.
        {fbtRaised, 2, gui::clBtnShadow, gui::clLime},
    };
    for (const Row& r : rows) {
        b = Blank(20, 20);
        DrawFlatBorder(b->Canvas().Handle(), {0, 0, 20, 20}, gui::clRed, r.type, kAllBorderSides,
                       gui::clLime);
        EXPECT_EQ(PixelAt(*b, r.x, 5), Px(r.outer)) << r.type;
        EXPECT_EQ(PixelAt(*b, r.x + 1, 5), Px(r.inner)) << r.type;
        EXPECT_EQ(PixelAt(*b, 10, 10), 0xFFFFFFu) << r.type << ": the inside is left alone";
    }
    b = Blank(20, 20);
    // fbtLine with every side listed still draws only its bottom line, and the left side gets just
    // the background ring.
    DrawFlatBorder(b->Canvas().Handle(), {0, 0, 20, 20}, gui::clRed, fbtLine, kAllBorderSides,
                   gui::clLime);
    EXPECT_EQ(PixelAt(*b, 5, 19), Px(gui::clWindowFrame)) << "only the bottom line";
    EXPECT_EQ(PixelAt(*b, 0, 5), 0x00FF00u);
}

// ---- wide text -------------------------------------------------------------------------------

class WideText : public Drawing {
  protected:
    void SetUp() override {
        font_.SetName("Tahoma");
        // A negative height asks GDI for an 11-pixel character height rather than a cell height.
        font_.SetHeight(-11);
    }
    // A white bitmap with the font selected, black text on a clear background.
    std::unique_ptr<gui::TBitmap> Surface(int w, int h) {
        auto b = Blank(w, h);
        HDC dc = b->Canvas().Handle();
        // The font must stay selected and alive while text is drawn, and font_ lives as long as
        // the fixture.
        SelectObject(dc, font_.Handle());
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        return b;
    }
    gui::TFont font_;
};

// Walks the size of `a` only, so `b` must be at least as large. Returns true when every such pixel
// matches.
bool SamePixels(const gui::TBitmap& a, const gui::TBitmap& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
    return true;
}

TEST_F(WideText, MeasuresAndDrawsAsTheSystemDoes) {
    // Tabs are left out: the family expands a tab into the spaces that fit
    // before the next stop (textlayout_test.cpp), the system to the stop.
    struct Row {
        const char16_t* text;
        UINT flags;
        gui::TRect rect;
        bool samePixels;  // the system draws its prefix line a pixel shorter
    };
    const Row rows[] = {
        {u"Keyword position", DT_SINGLELINE | DT_NOPREFIX, {2, 3, 200, 30}, true},
        {u"a\r\nbb\r\nccc", DT_NOPREFIX, {0, 0, 200, 80}, true},
        {u"&File and &&more", DT_SINGLELINE, {0, 0, 200, 30}, false},
        {u"Centred", DT_SINGLELINE | DT_CENTER | DT_VCENTER, {0, 0, 200, 30}, true},
        {u"Right", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, {0, 0, 200, 30}, true},
        {u"\u041F\u0440\u0438\u0432\u0435\u0442 \u00E9t\u00E9",
         DT_SINGLELINE,
         {0, 0, 200, 30},
         true},
    };
    for (const Row& row : rows) {
        const std::u16string text = row.text;
        auto system = Surface(200, 80);
        auto ours = Surface(200, 80);
        RECT sr = {row.rect.Left, row.rect.Top, row.rect.Right, row.rect.Bottom};
        gui::TRect orr = row.rect;
        // The system call gets an explicit length and ours gets -1, so counting up to the
        // terminator is exercised too. Both must agree on the height and the rectangle.
        const int systemHeight =
            DrawTextW(system->Canvas().Handle(), reinterpret_cast<const wchar_t*>(text.c_str()),
                      static_cast<int>(text.size()), &sr, row.flags | DT_CALCRECT);
        const int ourHeight =
            DrawTextWide(ours->Canvas().Handle(), text.c_str(), -1, row.flags | DT_CALCRECT, orr);
        EXPECT_EQ(ourHeight, systemHeight) << runtime::WideToUtf8(text);
        EXPECT_EQ(orr, gui::ToTRect(sr)) << runtime::WideToUtf8(text);

        // DT_CALCRECT rewrote both rectangles, so they are reset before the real drawing.
        sr = {row.rect.Left, row.rect.Top, row.rect.Right, row.rect.Bottom};
        orr = row.rect;
        DrawTextW(system->Canvas().Handle(), reinterpret_cast<const wchar_t*>(text.c_str()),
                  static_cast<int>(text.size()), &sr, row.flags);
        // This time with the explicit length, the same one the system call gets.
        DrawTextWide(ours->Canvas().Handle(), text.c_str(), static_cast<int>(text.size()),
                     row.flags, orr);
        if (row.samePixels) {
            EXPECT_TRUE(SamePixels(*system, *ours)) << runtime::WideToUtf8(text);
        }
    }
}

TEST_F(WideText, EllipsisKeepsTheLongestHeadThatFits) {
    const std::u16string text = u"A rather long keyword text";
    auto b = Surface(200, 30);
    HDC dc = b->Canvas().Handle();
    // Three widths, so the cut falls at different characters.
    for (int width : {40, 60, 90}) {
        gui::TRect r{0, 0, width, 20};
        std::u16string shortened;
        TDrawTextParams params;
        DrawTextWideEx(dc, text, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_MODIFYSTRING, r,
                       &params, &shortened);
        ASSERT_TRUE(shortened.ends_with(u"...")) << width;
        // Everything before the trailing ellipsis is the head that was kept.
        const std::u16string head = shortened.substr(0, shortened.size() - 3);
        SIZE size{};
        GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(shortened.c_str()),
                              static_cast<int>(shortened.size()), &size);
        EXPECT_LE(size.cx, width) << runtime::WideToUtf8(shortened);
        // The kept head plus one more source character, with the ellipsis, must overflow, which
        // shows the head is the longest that fits.
        const std::u16string longer = text.substr(0, head.size() + 1) + u"...";
        GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(longer.c_str()),
                              static_cast<int>(longer.size()), &size);
        EXPECT_GT(size.cx, width) << "one more character would not fit";
    }
    // The path form keeps the last part whole.
    gui::TRect r{0, 0, 90, 20};
    std::u16string shortened;
    // Path ellipsis keeps the segment from the last backslash on, separator included, after the
    // ellipsis.
    DrawTextWideEx(dc, u"C:\\Program Files\\Serplow\\serplow.ini",
                   DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING, r, nullptr, &shortened);
    EXPECT_TRUE(shortened.ends_with(u"...\\serplow.ini")) << runtime::WideToUtf8(shortened);
}

TEST_F(WideText, PrefixesUnderlineTheirCharacter) {
    auto b = Surface(60, 20);
    HDC dc = b->Canvas().Handle();
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    gui::TRect r{0, 0, 60, 20};
    DrawTextWide(dc, u"&W", -1, DT_SINGLELINE, r);
    SIZE w{};
    GetTextExtentPoint32W(dc, L"W", 1, &w);
    // DrawTextWideEx puts the underline one pixel below the ascent, counted from the line's top,
    // which is 0 here.
    const int underline = tm.tmAscent + 1;
    EXPECT_EQ(PixelAt(*b, 1, underline), 0u) << "under the W";
    // Two pixels past the W's width, the underline has ended.
    EXPECT_EQ(PixelAt(*b, w.cx + 2, underline), 0xFFFFFFu);
    // Hidden prefixes and doubled ampersands draw no line.
    for (const char16_t* text : {u"&W", u"&&W"}) {
        b = Surface(60, 20);
        r = {0, 0, 60, 20};
        // Only "&&W" has '&' second. It is drawn without DT_HIDEPREFIX and must show a literal
        // ampersand with no line, while "&W" is drawn with its prefix hidden.
        const UINT hide = text[1] == u'&' ? 0 : DT_HIDEPREFIX;
        DrawTextWide(b->Canvas().Handle(), text, -1, DT_SINGLELINE | hide, r);
        bool line = true;
        // An underline would blacken x 0..5 on the underline row, so any white pixel there means
        // no line was drawn.
        for (int x = 0; x < 6; ++x) line = line && PixelAt(*b, x, underline) == 0u;
        EXPECT_FALSE(line) << runtime::WideToUtf8(text);
    }
}

}  // namespace
}  // namespace controls::common
