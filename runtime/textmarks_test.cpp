/*
 * Checks mark detection on whole, cut-short and look-alike starts, and UTF-16 packing in both byte
 * orders, including a surrogate pair and a trailing odd byte.
 */
#include "runtime/textmarks.h"

#include <gtest/gtest.h>

namespace runtime {
namespace {

using namespace std::literals;

TEST(TextMarksTest, MarksAreToldApartOnlyWhole) {
    struct Case {
        std::string_view bytes;
        TTextMark mark;
    };
    // Inputs with zero bytes inside use the sv literal, so the view keeps its full length instead
    // of ending at the first zero.
    for (const Case& c :
         {Case{"\xEF\xBB\xBFtext", TTextMark::Utf8}, Case{"\xFF\xFEt\0"sv, TTextMark::Utf16LE},
          Case{"\xFE\xFF\0t"sv, TTextMark::Utf16BE}, Case{"\xFF\xFE", TTextMark::Utf16LE},
          // Marks cut short, or bytes that only look alike.
          Case{"\xEF\xBB", TTextMark::None}, Case{"\xFF", TTextMark::None},
          Case{"\xFE", TTextMark::None}, Case{"\xBB\xBF", TTextMark::None},
          Case{"", TTextMark::None}, Case{"plain", TTextMark::None}}) {
        EXPECT_EQ(DetectTextMark(c.bytes), c.mark) << testing::PrintToString(std::string(c.bytes));
        if (c.mark != TTextMark::None) {
            // Each detected mark must be exactly the start that TextMarkBytes gives back, so
            // detecting and writing agree.
            EXPECT_TRUE(c.bytes.starts_with(TextMarkBytes(c.mark)));
        }
    }
    EXPECT_TRUE(TextMarkBytes(TTextMark::None).empty());
}

TEST(TextMarksTest, Utf16PacksInEitherOrderAndDropsAHalfUnit) {
    const std::u16string text = u"A\u00e9\u4e2d\U0001F600";
    // U+1F600 packs as the surrogates D83D and DE00, so each byte order shows four bytes for it.
    const std::string little = "A\0\xE9\0\x2D\x4E\x3D\xD8\x00\xDE"s;
    const std::string big = "\0A\0\xE9\x4E\x2D\xD8\x3D\xDE\x00"s;
    EXPECT_EQ(Utf16Bytes(text), little);
    EXPECT_EQ(Utf16Bytes(text, true), big);
    EXPECT_EQ(Utf16FromBytes(little), text);
    EXPECT_EQ(Utf16FromBytes(big, true), text);
    EXPECT_EQ(Utf16FromBytes(little + "\x41"), text) << "an odd last byte is no unit";
    EXPECT_EQ(Utf16FromBytes(""), u"");
}

}  // namespace
}  // namespace runtime
