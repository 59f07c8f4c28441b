/*
 * Checks the short-hint split and a round trip of a two-unit string, whose 11 bytes are the 2-byte
 * 8-bit form, a zero, 4 bytes of units and a 4-byte trailer.
 */
#include "controls/common/widehint.h"

#include <gtest/gtest.h>

namespace controls::common {
namespace {

TEST(WideHint, ShortPartAndEncoding) {
    EXPECT_EQ(ShortHintWide(u"short|long"), u"short");
    EXPECT_EQ(ShortHintWide(u"only"), u"only");

    // 8-bit text, zero, UTF-16 units, zero unit, 0xFFFE.
    const std::string encoded = EncodeWideHint(u"A\u0416");
    EXPECT_EQ(encoded, std::string("A?\0A\0\x16\x04\0\0\xFE\xFF", 11));
    EXPECT_EQ(encoded.size(), 2 + 2 * 2 + 5u);
    std::u16string back;
    ASSERT_TRUE(DecodeWideHint(encoded, back));
    EXPECT_EQ(back, u"A\u0416");
    EXPECT_EQ(EncodeWideHint(u""), "");
    EXPECT_FALSE(DecodeWideHint("plain hint", back));
    // After the zero there is one byte, which is an odd length and so not an encoded hint.
    EXPECT_FALSE(DecodeWideHint(std::string("a\0b", 3), back));
}

}  // namespace
}  // namespace controls::common
