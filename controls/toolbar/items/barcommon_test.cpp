/*
 * Checks the shared routines of barcommon.h table by table: accelerator and ampersand handling in
 * wide and 8-bit forms, hint splitting and trims, rounding division, lazy lists, registry parsing,
 * frame geometry, the ellipsis cut, wide string stream values and the resource table. Registry
 * parsing is fed through an IBarRegistry that answers from a map. Frame geometry is checked by
 * inverting pixels in a grid. Each table-driven test runs every row through the same expectations,
 * so a new case is one more row.
 */
#include "controls/toolbar/items/barcommon.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/objectstream.h"
#include "runtime/streams.h"

namespace toolbar {
namespace {

TEST(BarStrings, AcceleratorsAndStripping) {
    // A row gives a caption, its accelerator (0 for none), the caption with ampersands stripped
    // and the accelerator's index in that stripped text.
    struct Case {
        std::u16string_view caption;
        char16_t accelerator;
        std::u16string_view stripped;
        int index;
    } cases[] = {
        {u"&&&x", u'x', u"&x", 1},  // the pair reads from the left, as drawn
        {u"a&b&c", u'c', u"abc", 2}, {u"ab&", 0, u"ab", -1},
        {u"&&x", 0, u"&x", -1},      {u"&File", u'F', u"File", 0},
        {u"", 0, u"", -1},           {u"Save &as && close", u'a', u"Save as & close", 5},
        {u"&&", 0, u"&", -1},
    };
    // Worked row: in "Save &as && close" the single '&' marks 'a', which lands at index 5 after
    // "Save ", while the later "&&" becomes one literal '&' and marks nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption.begin(), c.caption.end()));
        EXPECT_EQ(AcceleratorChar(c.caption), c.accelerator);
        EXPECT_EQ(StripAmpersands(c.caption), c.stripped);
        EXPECT_EQ(AcceleratorIndexInStripped(c.caption), c.index);
        // Narrowing each UTF-16 unit to a char is exact only because every caption in the table is
        // ASCII; an accelerator of 0 narrows to '\0'.
        const std::string ansi(c.caption.begin(), c.caption.end());
        EXPECT_EQ(AnsiAcceleratorChar(ansi), static_cast<char>(c.accelerator));
        EXPECT_EQ(StripAmpersandsAnsi(ansi), std::string(c.stripped.begin(), c.stripped.end()));
    }
    // In a double-byte code page a trail byte with the value of '&' stays
    // with its lead byte and marks nothing.
    const auto leadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
    // With the lead-byte rule above, in "a&\x81&&b" the '&' before \x81 is dropped and the pair
    // \x81& is copied whole; the next "&b" is a single ampersand, so only 'b' is kept, giving
    // "a\x81&b". A lone lead byte at the end is kept as it is.
    struct {
        std::string_view caption, stripped;
    } dbcs[] = {{"\x81&x", "\x81&x"},  {"&\x81&", "\x81&"}, {"a&\x81&&b", "a\x81&b"},
                {"&\x81&x", "\x81&x"}, {"\x81", "\x81"},    {"&&\x82", "&\x82"}};
    for (const auto& c : dbcs) EXPECT_EQ(StripAmpersandsAnsi(c.caption, leadByte), c.stripped);
    EXPECT_EQ(EscapeAmpersands(u"a&b&&"), u"a&&b&&&&");
    // Escaping and then stripping gives the original text back.
    EXPECT_EQ(StripAmpersands(EscapeAmpersands(u"R&D")), u"R&D");
    EXPECT_TRUE(SameAcceleratorChar(u'x', u'X'));
    // Case folding also covers letters outside ASCII, here a lower and upper case Cyrillic pair.
    EXPECT_TRUE(SameAcceleratorChar(u'\u0436', u'\u0416'));
    EXPECT_FALSE(SameAcceleratorChar(u'x', u'y'));
}

// ShortHintPart cuts at the first '|' only, so a second '|' stays in the long part.
TEST(BarStrings, HintsColonsAndEllipses) {
    EXPECT_EQ(ShortHintPart(u"Open"), u"Open");
    EXPECT_EQ(LongHintPart(u"Open"), u"");
    EXPECT_EQ(ShortHintPart(u"Open|Opens a project|x"), u"Open");
    EXPECT_EQ(LongHintPart(u"Open|Opens a project|x"), u"Opens a project|x");
    EXPECT_EQ(ShortHintPart(u"|long"), u"");
    struct {
        std::u16string_view in, out;
    } trims[] = {{u"Find:", u"Find"}, {u":", u":"},    {u"Open...", u"Open"},
                 {u"...", u"..."},    {u"a...", u"a"}, {u"Go", u"Go"}};
    // The length limits show in the rows: ":" (length 1) and "..." (length 3) stay, while "a..."
    // (length 4) loses its dots.
    for (const auto& t : trims) EXPECT_EQ(StripTrailingColonOrEllipsis(t.in), t.out);
}

TEST(BarIntegers, DivRoundAwayMovesAwayFromZero) {
    struct {
        int a, b, q;
    } cases[] = {{7, 2, 4}, {-7, 2, -4}, {7, -2, -4}, {-7, -2, 4}, {6, 2, 3}, {0, 5, 0}, {1, 3, 1}};
    for (const auto& c : cases) EXPECT_EQ(DivRoundAway(c.a, c.b), c.q) << c.a << "/" << c.b;
    EXPECT_EQ(MinInt(3, -2), -2);
}

TEST(BarLists, LazyListsAreMadeAndFreed) {
    TLazyList<int> list;
    EXPECT_TRUE(ListAddUnique(list, 1));
    EXPECT_FALSE(ListAddUnique(list, 1));
    // Front insertion puts 2 before the 1 already present, as the next line checks.
    EXPECT_TRUE(ListAddUniqueFront(list, 2));
    EXPECT_EQ(*list, (std::vector<int>{2, 1}));
    ListRemoveAndFree(list, 2);
    ASSERT_TRUE(list);
    // Removing the last element frees the list, so the pointer is null afterwards.
    ListRemoveAndFree(list, 1);
    EXPECT_FALSE(list);
    // A list that is already null is left alone.
    ListRemoveAndFree(list, 1);  // nothing to do
    std::vector<int> v{5, 1, 4, 2, 3};
    // SortList takes a three-way compare (negative, zero, positive), not a less-than predicate.
    SortList(v, [](int a, int b) { return a - b; });
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 5}));
}

// Answers from a map keyed "key|valueName": no entry is KeyMissing, and an Ok value longer than
// maxBytes comes back as MoreData cut to maxBytes. Every request is recorded in asked.
class FakeRegistry : public IBarRegistry {
  public:
    std::map<std::string, TRegistryValue> values;
    TRegistryValue ReadValue(std::string_view key, std::string_view valueName,
                             size_t maxBytes) override {
        asked.push_back(std::string(key) + "|" + std::string(valueName));
        auto it = values.find(std::string(key) + "|" + std::string(valueName));
        if (it == values.end()) return {TRegistryResult::KeyMissing, 0, {}};
        TRegistryValue v = it->second;
        if (v.Result == TRegistryResult::Ok && v.Data.size() > maxBytes)
            return {TRegistryResult::MoreData, v.Type, v.Data.substr(0, maxBytes)};
        return v;
    }
    std::vector<std::string> asked;
};

// Only a missing key or value yields the 400 default; text that is not a non-negative number,
// another type, a value over the byte limit and other errors all give 0. The "number" row stores
// its terminating NUL.
TEST(BarRegistry, MenuShowDelayValues) {
    const std::string key = "Control Panel\\Desktop|MenuShowDelay";
    struct Case {
        const char* name;
        TRegistryValue value;
        bool present;
        int delay;
    } cases[] = {
        {"number", {TRegistryResult::Ok, kRegSz, std::string("250\0", 4)}, true, 250},
        {"abc", {TRegistryResult::Ok, kRegSz, "abc"}, true, 0},
        {"missing key", {}, false, 400},
        {"missing value", {TRegistryResult::ValueMissing, 0, {}}, true, 400},
        {"negative", {TRegistryResult::Ok, kRegSz, "-20"}, true, 0},
        {"dword", {TRegistryResult::Ok, 4, std::string("\x10\0\0\0", 4)}, true, 0},
        {"too long", {TRegistryResult::Ok, kRegSz, std::string(40, '1')}, true, 0},
        {"denied", {TRegistryResult::OtherError, 0, {}}, true, 0},
        {"empty", {TRegistryResult::Ok, kRegSz, ""}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRegistry registry;
        if (c.present) registry.values[key] = c.value;
        EXPECT_EQ(MenuShowDelayFromRegistry(registry), c.delay);
        // Each case must cause exactly one read, of MenuShowDelay under Control Panel\Desktop.
        EXPECT_EQ(registry.asked, std::vector<std::string>{key});
    }
}

TEST(BarRegistry, SoundEventValues) {
    // The trailing '|' with nothing after it is the empty value name, i.e. the key's default
    // value.
    const std::string key = "AppEvents\\Schemes\\Apps\\.Default\\MenuPopup\\.Current|";
    struct Case {
        const char* name;
        TRegistryValue value;
        bool present;
        bool enabled;
    } cases[] = {
        {"long file name", {TRegistryResult::Ok, kRegSz, "C:\\Windows\\Media\\x.wav"}, true, true},
        {"short", {TRegistryResult::Ok, kRegSz, "a.wav"}, true, true},
        {"empty string", {TRegistryResult::Ok, kRegSz, std::string("\0", 1)}, true, false},
        {"no key", {}, false, false},
        {"error", {TRegistryResult::OtherError, 0, {}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRegistry registry;
        if (c.present) registry.values[key] = c.value;
        EXPECT_EQ(SoundEventEnabledFromRegistry(registry, "MenuPopup"), c.enabled);
    }
}

// Paints frames into a grid by inverting, as PATINVERT does.
struct Grid {
    // Every rectangle in the frame tests must lie within 0..40 on both axes, since Invert indexes
    // the array directly.
    static constexpr int kSize = 40;
    bool pixels[kSize][kSize] = {};
    // Inverting the same pixel twice restores it, which is how overlaps between rectangles would
    // show up as errors.
    void Invert(const std::vector<gui::TRect>& rects) {
        for (const gui::TRect& r : rects)
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x) pixels[y][x] = !pixels[y][x];
    }
    bool operator==(const Grid& o) const {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (pixels[y][x] != o.pixels[y][x]) return false;
        return true;
    }
};

// Painting the old frame and then the difference must equal painting the new frame on a clear
// grid. That holds only if the difference is exactly the symmetric difference and its rectangles
// are disjoint.
TEST(BarFrames, MovingAFrameLeavesNoStrayPixels) {
    struct Case {
        gui::TRect from, to;
        gui::TSize fromThick, toThick;
    } cases[] = {
        {{5, 5, 25, 20}, {7, 6, 27, 21}, {3, 3}, {3, 3}},
        {{5, 5, 25, 20}, {5, 5, 25, 20}, {3, 3}, {3, 3}},
        {{5, 5, 25, 20}, {2, 9, 35, 30}, {1, 2}, {4, 1}},
        {{10, 10, 14, 14}, {11, 11, 30, 30}, {3, 3}, {2, 2}},  // a frame wider than its middle
        {{5, 5, 25, 20}, {30, 30, 38, 38}, {2, 2}, {2, 2}},    // apart
    };
    for (const Case& c : cases) {
        Grid drawn, expected;
        drawn.Invert(FrameRects(c.from, c.fromThick));
        // When both frames are equal, as in the second row, the difference is empty and the old
        // frame stays as drawn.
        drawn.Invert(FrameDifferenceRects(c.from, c.fromThick, c.to, c.toThick));
        expected.Invert(FrameRects(c.to, c.toThick));
        EXPECT_TRUE(drawn == expected) << c.to.Left << "," << c.to.Top;
    }
    // A thickness that fills the rectangle inverts all of it once.
    Grid solid, all;
    // Thickness 3 in a 4 by 3 rectangle leaves an empty inset, so the frame covers the whole
    // rectangle and each pixel is inverted exactly once.
    solid.Invert(FrameRects({1, 1, 5, 4}, {3, 3}));
    all.Invert({{1, 1, 5, 4}});
    EXPECT_TRUE(solid == all);
}

TEST(BarText, EllipsisCutByWidth) {
    // Each character measures 10 pixels, so a text of n characters needs 10n pixels of room.
    const auto width = [](std::u16string_view s) { return static_cast<int>(s.size()) * 10; };
    struct Case {
        std::u16string_view text;
        int accel, room;
        std::u16string_view out;
        int outAccel;
    } cases[] = {
        {u"Options", 0, 70, u"Options", 0},  // fits
        {u"Options", 0, 60, u"Opt...", 0},
        {u"Options", 4, 60, u"Opt...", -1},  // the accelerator fell off
        {u"Options", 1, 2, u"O", -1},        // below three pixels: the first character
        {u"Options", 0, 2, u"O", 0},
        {u"Options", -1, 20, u"...", -1},
        {u"X", 0, 0, u"X", 0},  // one character is never cut
    };
    for (const Case& c : cases) {
        const TEllipsisCut cut = CutWithEllipsis(c.text, c.accel, c.room, width);
        EXPECT_EQ(cut.Text, c.out);
        EXPECT_EQ(cut.Accelerator, c.outAccel);
    }
}

// Writes one wide value and three 8-bit forms (short, a 300-character string and UTF-8), then
// reads every one back as UTF-16 in order.
TEST(BarStreams, WideValuesReadFromEveryStringType) {
    runtime::TMemoryStream stream;
    {
        runtime::TWriter writer(stream);
        WriteWideStringValue(writer, u"\u0416x");
        writer.WriteString("abc");
        writer.WriteString(std::string(300, 'q'));
        writer.WriteUTF8String("\xD0\x96");
    }
    const std::string bytes(static_cast<const char*>(stream.Memory()), 9);
    // The first value's layout: one marker byte, a 32-bit little-endian count of 2 UTF-16 units,
    // then both units little-endian.
    EXPECT_EQ(bytes, std::string("\x12\x02\0\0\0\x16\x04x\0", 9));
    stream.SetPosition(0);
    runtime::TReader reader(stream);
    EXPECT_EQ(ReadStringValueAsWide(reader), u"\u0416x");
    EXPECT_EQ(ReadStringValueAsWide(reader), u"abc");
    EXPECT_EQ(ReadStringValueAsWide(reader), std::u16string(300, u'q'));
    EXPECT_EQ(ReadStringValueAsWide(reader), u"\u0416");
}

TEST(BarStrings, ResourceTable) {
    EXPECT_EQ(BarResourceString(SBarItemIndexOutOfRange), "Toolbar item index out of range");
    EXPECT_EQ(BarResourceString(SBarChevronHint), "More Buttons|");
    // An id outside the table gives an empty string, not an error.
    EXPECT_EQ(BarResourceString(1), "");
    try {
        RaiseBarItemError(SBarItemAlreadyInserted);
        FAIL();
    } catch (const EBarItemError& e) {
        EXPECT_EQ(e.Message(), "Toolbar item already inserted");
        // The exception carries the table text as its message and reports its own class name.
        EXPECT_STREQ(e.ClassName(), "EBarItemError");
    }
}

}  // namespace
}  // namespace toolbar
