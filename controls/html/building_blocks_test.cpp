/*
 * Unit tests for the HTML control's building blocks: the token buffer, attribute lookup, the
 * indent manager's floats and list levels, URL-to-path conversion, character sets and UTF-8 runs,
 * and blank trimming. Each test builds its object directly and checks values that can be traced by
 * hand from the calls.
 */
#include <gtest/gtest.h>

#include "controls/html/attributes.h"
#include "controls/html/fonts.h"
#include "controls/html/indentmgr.h"
#include "controls/html/urlpath.h"
#include "runtime/strings.h"

namespace html {
namespace {

TEST(HtmlTokenObj, GrowsAndKeepsEveryPosition) {
    TokenObj t;
    EXPECT_EQ(t.Capacity(), 300);
    // 301 characters go past the starting capacity of 300, so the buffer must grow while keeping
    // every character's position at 1000 plus its index.
    for (int i = 0; i < 301; ++i) t.AddChar(static_cast<char>('a' + i % 26), 1000 + i);
    EXPECT_GE(t.Capacity(), 301);
    EXPECT_EQ(t.Length(), 301);
    EXPECT_EQ(t.Position(300), 1300);
    EXPECT_EQ(t.Position(0), 1000);

    TokenObj big;
    for (int round = 0; round < 200; ++round) big.AddToken(t);
    EXPECT_EQ(big.Length(), 301 * 200);
    // Index 301*199+5 falls in the last copy at offset 5, so its position of 1005 shows that
    // AddToken carries positions over unchanged.
    EXPECT_EQ(big.Position(301 * 199 + 5), 1005);
    EXPECT_GE(big.Capacity(), big.Length());

    t.Clear();
    EXPECT_EQ(t.Length(), 0);
    // Clearing empties the token but keeps the grown capacity.
    EXPECT_GE(t.Capacity(), 301);
}

TEST(HtmlAttributeList, FindsTheFirstOfASymbol) {
    TAttributeList list;
    list.Add(std::make_unique<TAttribute>(3, "a", 1));
    list.Add(std::make_unique<TAttribute>(5, "b", 2));
    list.Add(std::make_unique<TAttribute>(3, "c", 3));
    const TAttribute* a = nullptr;
    // Symbol 3 appears twice, and Find returns the first one added ("a"). A miss also sets the out
    // pointer to null.
    ASSERT_TRUE(list.Find(3, a));
    EXPECT_EQ(a->Text, "a");
    EXPECT_FALSE(list.Find(7, a));
    EXPECT_EQ(a, nullptr);
}

TEST(HtmlIndentManager, LimitsFloatsAndClearance) {
    IndentManagerBasic m;
    m.Reset(0, 600);
    EXPECT_EQ(m.LeftLimitAt(0), 0);
    EXPECT_EQ(m.RightLimitAt(0), 600);
    int32_t l = -5, r = -5;
    // With no floats, both sides clear to row 0.
    m.ClearBelowFloats(l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(m.FloatsBottom(), 0);
    EXPECT_EQ(m.BelowWiderLeft(), 1);

    m.AddFloat(10, 100, 1, 10);  // covers 10..19
    m.AddFloat(10, 50, 2, 10);   // centre: nothing
    // A right float 80 wide leaves 600-80 = 520 as the right limit.
    m.AddFloat(5, 80, 3, 30);
    EXPECT_EQ(m.LeftFloats.size(), 1u);
    EXPECT_EQ(m.RightFloats.size(), 1u);
    EXPECT_EQ(m.LeftLimitAt(9), 0);
    EXPECT_EQ(m.LeftLimitAt(10), 100);
    EXPECT_EQ(m.LeftLimitAt(19), 100);
    EXPECT_EQ(m.LeftLimitAt(20), 0);
    EXPECT_EQ(m.RightLimitAt(5), 520);
    // A second left float beside the first stacks to its right.
    m.AddFloat(12, 30, 1, 4);
    EXPECT_EQ(m.LeftLimitAt(12), 130);
    EXPECT_EQ(m.FloatsBottom(), 35);
    // Clearance lands one row past the lowest float on each side: left 10+10+1 = 21, right 5+30+1
    // = 36.
    m.ClearBelowFloats(l, r);
    EXPECT_EQ(l, 21);
    EXPECT_EQ(r, 36);
}

TEST(HtmlIndentManager, ListLevelsOpenAndClose) {
    IndentManagerBasic m;
    m.Reset(10, 600);
    // Three levels at 35 pixels each give offsets 35, 70 and 105. On top of the reset's 10, that
    // makes a left limit of 115.
    m.SetLevel(0, 3);
    ASSERT_EQ(m.LeftFloats.size(), 3u);
    EXPECT_EQ(m.LeftFloats[0].Offset, 35);
    EXPECT_EQ(m.LeftFloats[1].Offset, 70);
    EXPECT_EQ(m.LeftFloats[2].Offset, 105);
    EXPECT_EQ(m.LeftLimitAt(50), 115);
    EXPECT_EQ(m.CurrentLevel, 3);
    EXPECT_EQ(m.FloatsBottom(), 0);  // open levels are no floats
    // Dropping to level 1 at row 100 ends levels 2 and 3 at row 99. From row 100 on, only 10+35 =
    // 45 remains.
    m.SetLevel(100, 1);
    EXPECT_EQ(m.LeftFloats[1].Level, 0);
    EXPECT_EQ(m.LeftFloats[1].Bottom, 99);
    EXPECT_EQ(m.LeftFloats[2].Bottom, 99);
    EXPECT_EQ(m.LeftFloats[0].Bottom, kOpenLevelBottom);
    EXPECT_EQ(m.LeftLimitAt(98), 115);  // rows above keep their indent
    EXPECT_EQ(m.LeftLimitAt(100), 45);
    EXPECT_EQ(m.BelowWiderLeft(), 100);

    IndentManagerBasic s;
    s.Reset(0, 600);
    // After two steps the left limit is 30, less than the 70 that SetLevel gives for the same
    // depth.
    s.StepLevel(0, 1);
    s.StepLevel(0, 2);
    EXPECT_EQ(s.LeftLimitAt(0), 30);
    // A jump of two levels at once is ignored, and level 2 stays open.
    s.StepLevel(10, 0);  // two steps at once: nothing
    EXPECT_EQ(s.CurrentLevel, 2);
    EXPECT_EQ(s.LeftFloats[1].Bottom, kOpenLevelBottom);
    s.StepLevel(10, 1);
    EXPECT_EQ(s.CurrentLevel, 1);
    EXPECT_EQ(s.LeftFloats[1].Bottom, 9);
}

TEST(HtmlUrls, LocalPaths) {
    struct Row {
        const char* url;
        const char* path;
    } rows[] = {
        {"file:///C|/web/a%20b.htm", "C:\\web\\a b.htm"},
        {"FILE://C|/x/y.htm", "C:\\x\\y.htm"},
        {"%41bc", "%41bc"},
        {"a%4Gb", "a%4Gb"},
        {"a%2", "a%2"},
        {"a%41%42", "aAB"},
        // One pass: an escaped "%" is not decoded again.
        {"x%2541", "x%41"},
        // An escape that gives byte 0 ends the name.
        {"abc%00def/x", "abc"},
        {"a%41b%zz%41", "aAb%zz%41"},
        {"dir/sub/f.htm", "dir\\sub\\f.htm"},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(UrlToLocalPath(r.url), r.path) << r.url;
    // A leading slash joins the path to the root; a relative URL only has its slashes turned.
    EXPECT_EQ(UrlToServerPath("/a/b.htm", "C:\\root"), "C:\\root\\a\\b.htm");
    EXPECT_EQ(UrlToServerPath("a/b.htm", "C:\\root"), "a\\b.htm");
}

TEST(HtmlUrls, LongEscapedNameDecodesInLinearWork) {
    std::string url = "x";
    for (int i = 0; i < 200000; ++i) url += "%41";
    const std::string path = UrlToLocalPath(url);
    // Each "%41" decodes to one byte, so the result is 1 + 200000 bytes.
    EXPECT_EQ(path.size(), 200001u);
    EXPECT_EQ(path.back(), 'A');
}

TEST(HtmlFonts, CharacterSetsNameCodePages) {
    const struct {
        uint8_t charSet;
        unsigned codePage;
    } rows[] = {{0, 1252}, {161, 1253}, {162, 1254}, {186, 1257}, {204, 1251}, {238, 1250}};
    for (const auto& r : rows)
        EXPECT_EQ(CodePageOfCharSet(r.charSet), r.codePage) << int(r.charSet);
    // Character set 1 takes the system's code page.
    EXPECT_EQ(CodePageOfCharSet(1), runtime::SystemCodePage());
    EXPECT_EQ(MulDiv(12, 18, 12), 18);
    // MulDiv rounds halves away from zero: 7*9/12 = 5.25 gives 5, and -7*18/12 = -10.5 gives -11.
    EXPECT_EQ(MulDiv(7, 9, 12), 5);      // 5.25
    EXPECT_EQ(MulDiv(-7, 18, 12), -11);  // -10.5 rounds away from zero
}

TEST(HtmlFonts, Utf8RunsAreMeasuredAndShownByWholeCharacters) {
    TMyFont utf8;
    utf8.CharSet = kUtf8CharSet;
    EXPECT_EQ(PlatformCharSet(kUtf8CharSet), kDefaultCharSet);
    EXPECT_EQ(PlatformCharSet(204), 204);
    // "Ра" (whose first character ends in byte 160), a non-breaking blank
    // standing alone, "€" and a byte that begins nothing.
    const std::string run = "\xD0\xA0\xD0\xB0\xA0\xE2\x82\xAC\xFF!";
    std::vector<int32_t> starts;
    EXPECT_EQ(RunText(utf8, run, &starts), u"\u0420\u0430 \u20AC\uFFFD!");
    // Each start is the byte offset of a character: 0 and 2 for the two-byte letters, 4 for the
    // lone A0, 5 for the three-byte euro, 8 for FF (shown as U+FFFD) and 9 for "!".
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 2, 4, 5, 8, 9}));
    EXPECT_EQ(RunText(utf8, "\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(CharacterCount(utf8, run), 6);
    std::string shown = run;
    // Only the lone A0 becomes a blank; the A0 byte inside the first letter is left alone.
    ShowNonBreakingBlanks(utf8, shown);
    EXPECT_EQ(shown, "\xD0\xA0\xD0\xB0 \xE2\x82\xAC\xFF!");
    // A Western run keeps one character a byte.
    TMyFont western;
    // A Western run maps byte by byte: D0 gives U+00D0, and A0 shows as a blank.
    EXPECT_EQ(RunText(western, "\xD0\xA0"), u"\u00D0 ");
    EXPECT_EQ(CharacterCount(western, run), 10);
    // Fitting never ends inside a character: 7 pixels a character.
    TFakeMeasure measure;
    const struct {
        int32_t Width;
        int32_t Bytes;
    } rows[] = {{6, 0}, {7, 2}, {13, 2}, {14, 4}, {21, 5}, {28, 8}, {35, 9}, {42, 10}, {99, 10}};
    for (const auto& r : rows) EXPECT_EQ(measure.FitCount(utf8, run, r.Width), r.Bytes) << r.Width;
    EXPECT_EQ(measure.Extent(utf8, run), 42);
}

TEST(HtmlUrls, TrimBlanksAndWriteLine) {
    EXPECT_EQ(TrimBlanks(" \t \r\n "), "");
    // Control characters below the blank are trimmed like blanks.
    EXPECT_EQ(TrimBlanks("\x01 a b\x1f"), "a b");
    std::string out;
    // Only the first 3 characters are written, followed by CR LF.
    WriteLineToStream(out, "abcdef", 3);
    EXPECT_EQ(out, "abc\r\n");
}

}  // namespace
}  // namespace html
