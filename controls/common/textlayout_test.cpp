/*
 * Tests LayoutTextWide against a fake measurer with fixed widths per character, so every expected
 * line position, ellipsis cut and height can be worked out by hand. Each case renders the laid-out
 * lines with Describe and compares them, together with the returned height. Separate tests cover
 * DT_CALCRECT, the extra parameters with their accumulated LengthDrawn, DT_MODIFYSTRING, and how
 * many MeasureRun calls long texts take.
 */
#include "controls/common/textlayout.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/strings.h"

namespace controls::common {
namespace {

// Every character 5 pixels wide but '.' (2) and 'W' (9); lines 10 high.
class FakeMeasurer : public TTextMeasurer {
  public:
    // Height 10, Ascent 8, ExternalLeading 2, AveCharWidth 4 and Overhang 0, in field order. The
    // expectations rest on these: lines step by 10 (12 with DT_EXTERNALLEADING), and a margin of 2
    // average widths is 8 pixels.
    TTextMetrics Metrics() override { return {10, 8, 2, 4, 0}; }
    // ends holds running totals, so "W.W" gives 9, 11, 20; the layout reads the width of any
    // prefix from one call.
    void MeasureRun(std::u16string_view text, int* ends) override {
        ++calls;
        int x = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            x += text[i] == u'.' ? 2 : text[i] == u'W' ? 9 : 5;
            ends[i] = x;
        }
    }
    // Counts MeasureRun calls, so the long-text test can show each line is measured in one call
    // rather than per character.
    int calls = 0;
};

// "x,y:text" per line, prefix as "[x+w]".
std::string Describe(const TTextLayout& layout) {
    std::string out;
    for (const TTextLine& l : layout.Lines) {
        // Lines index layout.Text, not the input, so a line shows as laid out: with its ellipsis,
        // with expanded tabs and without its prefix ampersand.
        out += std::to_string(l.X) + "," + std::to_string(l.Y) + ":" +
               runtime::WideToUtf8(std::u16string_view(layout.Text).substr(l.Start, l.Length));
        // A negative PrefixX means no underline; "F&ile" gives [5+5] because the underlined 'i'
        // starts after the 5-pixel 'F' and is 5 wide.
        if (l.PrefixX >= 0)
            out += "[" + std::to_string(l.PrefixX) + "+" + std::to_string(l.PrefixWidth) + "]";
        out += "|";
    }
    return out;
}

// One layout case: its label, input text, DT_ flags, rectangle, the expected Describe output and
// the expected returned height.
struct Case {
    const char* name;
    std::u16string text;
    unsigned format;
    gui::TRect rect;
    std::string lines;
    int height;
};

// "abc" is 15 wide. Centred in 100 it starts at (100-15)/2 = 42, the half pixel dropped;
// right-aligned it starts at 85. A 10-pixel-high line centred in a 20-pixel rectangle sits at Y 5
// and the height returned is 15; at the bottom it sits at Y 10 and the height is 20. Text wider
// than the rectangle is not centred: "abcdefghij" (50) stays at the left edge 10.
TEST(TextLayout, LinesAsTheFormattedTextDrawingPlacesThem) {
    // "..." is 6 wide, so an ellipsis in 30 leaves 24 for text: "abcd" (20) fits and "abcde" (25)
    // does not. With a width of 3 one character is still kept. A tab expands to the next stop of 8
    // widths of 'o' (40 pixels, eight 5-pixel spaces); after "abc" (15) that takes 25 pixels, five
    // spaces. A tab length of 2 in bits 8-15 gives 10 pixels, two spaces. In a word break at 40,
    // "aaa bbb" (35) fits.
    const unsigned single = kDtSingleLine;
    // clang-format off
    const Case cases[] = {
        {"left", u"abc", single, {0, 0, 100, 20}, "0,0:abc|", 10},
        {"centred", u"abc", single | kDtCenter, {0, 0, 100, 20}, "42,0:abc|", 10},
        {"right", u"abc", single | kDtRight, {0, 0, 100, 20}, "85,0:abc|", 10},
        {"too wide to centre", u"abcdefghij", single | kDtCenter, {10, 0, 30, 20},
         "10,0:abcdefghij|", 10},
        {"vertically centred", u"abc", single | kDtVCenter, {0, 0, 100, 20}, "0,5:abc|", 15},
        {"bottom", u"abc", single | kDtBottom, {0, 0, 100, 20}, "0,10:abc|", 20},
        {"end ellipsis", u"abcdefghij", single | kDtEndEllipsis, {0, 0, 30, 20},
         "0,0:abcd...|", 10},
        {"word ellipsis on one line", u"abcdefghij", single | kDtWordEllipsis, {0, 0, 30, 20},
         "0,0:abcd...|", 10},
        {"one character stays", u"abcdefghij", single | kDtEndEllipsis, {0, 0, 3, 20},
         "0,0:a...|", 10},
        {"fits: no ellipsis", u"abcdef", single | kDtEndEllipsis, {0, 0, 30, 20}, "0,0:abcdef|", 10},
        {"path ellipsis", u"c:\\dir\\file", single | kDtPathEllipsis, {0, 0, 45, 20},
         "0,0:c:...\\file|", 10},
        {"path keeps a head", u"c:\\dir\\file", single | kDtPathEllipsis, {0, 0, 20, 20},
         "0,0:c...\\file|", 10},
        {"path without separator", u"abcdefghij", single | kDtPathEllipsis, {0, 0, 30, 20},
         "0,0:abcd...|", 10},
        {"word break at the last space", u"aaa bbb ccc", kDtWordBreak, {0, 0, 40, 100},
         "0,0:aaa bbb|0,10:ccc|", 20},
        {"a long word breaks after the overflowing character", u"abcdefghij", kDtWordBreak,
         {0, 0, 12, 100}, "0,0:abc|0,10:def|0,20:ghi|0,30:j|", 40},
        {"line breaks", u"a\r\nb\nc\rd", 0, {0, 0, 100, 100}, "0,0:a|0,10:b|0,20:c|0,30:d|", 40},
        {"one line keeps breaks as text", u"a\nb", single, {0, 0, 100, 100}, "0,0:a\nb|", 10},
        {"prefix underlined", u"F&ile", single, {0, 0, 100, 20}, "0,0:File[5+5]|", 10},
        {"doubled ampersand", u"a&&b", single, {0, 0, 100, 20}, "0,0:a&b|", 10},
        {"no prefix processing", u"a&b", single | kDtNoPrefix, {0, 0, 100, 20}, "0,0:a&b|", 10},
        {"tab to eight widths of o", u"\tx", single | kDtExpandTabs, {0, 0, 100, 20},
         "0,0:        x|", 10},
        {"tab to the next stop", u"abc\tx", single | kDtExpandTabs, {0, 0, 100, 20},
         "0,0:abc     x|", 10},
        {"tab length in the high byte", u"\tx", single | kDtExpandTabs | kDtTabStop | (2u << 8),
         {0, 0, 100, 20}, "0,0:  x|", 10},
        {"unexpanded tab is a character", u"\tx", single, {0, 0, 100, 20}, "0,0:\tx|", 10},
        {"lines stop at the bottom", u"a\nb\nc", 0, {0, 0, 100, 25}, "0,0:a|0,10:b|", 20},
        {"no clip: every line", u"a\nb\nc", kDtNoClip, {0, 0, 100, 25},
         "0,0:a|0,10:b|0,20:c|", 30},
        {"the first line always", u"a\nb", 0, {0, 0, 100, 4}, "0,0:a|", 10},
        {"end ellipsis on the last line only", u"aaaaaaaaaa\nbbbbbbbbbb", kDtEndEllipsis,
         {0, 0, 30, 100}, "0,0:aaaaaaaaaa|0,10:bbbb...|", 20},
        {"end ellipsis where the lines stop", u"aaaaaaaaaa\nbbbbbbbbbb", kDtEndEllipsis,
         {0, 0, 30, 15}, "0,0:aaaa...|", 10},
        {"word ellipsis on every line", u"aaaaaaaaaa\nbbbbbbbbbb", kDtWordEllipsis,
         {0, 0, 30, 100}, "0,0:aaaa...|0,10:bbbb...|", 20},
        {"prefix cut off by the ellipsis", u"abcdefg&h", single | kDtEndEllipsis, {0, 0, 30, 20},
         "0,0:abcd...|", 10},
        {"external leading", u"a\nb", kDtExternalLeading, {0, 0, 100, 100}, "0,0:a|0,12:b|", 24},
        {"narrow characters", u"W.W", single, {0, 0, 100, 20}, "0,0:W.W|", 10},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A fresh measurer and layout for each case, so no case sees buffers or counts left by
        // another.
        FakeMeasurer measurer;
        TTextLayout layout;
        gui::TRect r = c.rect;
        // Passing null for the extra parameters means no margins, default tabs and no LengthDrawn
        // to accumulate.
        const int height = LayoutTextWide(c.text, c.format, r, nullptr, measurer, layout);
        EXPECT_EQ(Describe(layout), c.lines) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        // Without DT_CALCRECT the rectangle is read, never written.
        EXPECT_EQ(r, c.rect) << c.name << ": only DT_CALCRECT changes the rectangle";
    }
}

// "aaa bbb" is 35 wide with a single line; DT_END_ELLIPSIS is ignored while measuring, so the full
// width is reported.
TEST(TextLayout, CalcRectMeasuresWithoutEllipsis) {
    FakeMeasurer measurer;
    TTextLayout layout;
    gui::TRect r{10, 5, 0, 0};  // open edges
    EXPECT_EQ(LayoutTextWide(u"aaa bbb", kDtCalcRect | kDtEndEllipsis | kDtSingleLine, r, nullptr,
                             measurer, layout),
              10);
    // Right = 10 + 35 and Bottom = 5 + 10: the rectangle grows from its top-left corner.
    EXPECT_EQ(r, (gui::TRect{10, 5, 45, 15}));

    r = {0, 0, 20, 0};
    LayoutTextWide(u"aaa bbb", kDtCalcRect | kDtWordBreak, r, nullptr, measurer, layout);
    // Broken at the space in 20 pixels, each line is "aaa" or "bbb" (15 wide), giving two lines of
    // 10.
    EXPECT_EQ(r, (gui::TRect{0, 0, 15, 20}));

    r = {3, 4, 50, 60};
    EXPECT_EQ(LayoutTextWide(u"", kDtCalcRect, r, nullptr, measurer, layout), 0);
    // Empty text gives no lines, height 0, and a rectangle collapsed to its top-left corner.
    EXPECT_EQ(r, (gui::TRect{3, 4, 3, 4}));
    EXPECT_TRUE(layout.Lines.empty());
}

// The left margin of 2 average widths (8 pixels) moves the line to X 8. A tab length of 1 gives
// 5-pixel stops, so after "a" (5) the tab runs to 10: one space. LengthDrawn counts the 3 input
// characters of "a\tb".
TEST(TextLayout, ExtraParametersAndModifiedText) {
    FakeMeasurer measurer;
    TTextLayout layout;
    TDrawTextParams params;
    params.LeftMargin = 2;  // average character widths (4 pixels)
    params.RightMargin = 1;
    params.TabLength = 1;
    gui::TRect r{0, 0, 100, 20};
    LayoutTextWide(u"a\tb", kDtSingleLine | kDtExpandTabs | kDtTabStop, r, &params, measurer,
                   layout);
    EXPECT_EQ(Describe(layout), "8,0:a b|");  // one 5-pixel tab stop
    EXPECT_EQ(params.LengthDrawn, 3);

    r = {0, 0, 0, 0};
    LayoutTextWide(u"ab", kDtCalcRect | kDtSingleLine, r, &params, measurer, layout);
    // 10 for "ab", plus the 8-pixel left margin and the 4-pixel right margin.
    EXPECT_EQ(r.Right, 10 + 8 + 4);
    EXPECT_EQ(params.LengthDrawn, 5);  // accumulated

    r = {0, 0, 30, 20};
    LayoutTextWide(u"abcdefghij", kDtSingleLine | kDtEndEllipsis | kDtModifyString, r, nullptr,
                   measurer, layout);
    // With DT_MODIFYSTRING the shortened line is kept as text; ModifiedText is checked only once
    // Modified is set.
    ASSERT_TRUE(layout.Modified);
    EXPECT_EQ(layout.ModifiedText, u"abcd...");
}

// 100 lines must take at most 101 MeasureRun calls, at most one per line plus one more.
TEST(TextLayout, LongTextsLayOutWithOneMeasurePerLine) {
    // Far beyond any fixed buffer: 100 lines of 200 characters.
    std::u16string text;
    for (int i = 0; i < 100; ++i) text += std::u16string(200, u'x') + u"\n";
    FakeMeasurer measurer;
    TTextLayout layout;
    gui::TRect r{0, 0, 2000, 2000};
    LayoutTextWide(text, kDtEndEllipsis, r, nullptr, measurer, layout);
    ASSERT_EQ(layout.Lines.size(), 100u);
    EXPECT_EQ(layout.Lines[99].Length, 200u);
    EXPECT_LE(measurer.calls, 101);

    // One long single line with an ellipsis: two measurements.
    measurer.calls = 0;
    r = {0, 0, 100, 20};
    LayoutTextWide(std::u16string(30000, u'y'), kDtSingleLine | kDtEndEllipsis, r, nullptr,
                   measurer, layout);
    // The width of 100 less 6 for "..." leaves 94: 18 'y' (90) fit and 19 (95) do not.
    EXPECT_EQ(Describe(layout), "0,0:" + std::string(18, 'y') + "...|");
    EXPECT_EQ(measurer.calls, 2);
}

}  // namespace
}  // namespace controls::common
