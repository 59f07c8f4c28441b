/*
 * Checks the DIB helpers: row sizes rounded up to whole 4-byte words, the pixel value at an index
 * for packed depths, the mapping between bit counts and pixel formats, and the size cap.
 */
#include "codecs/dib.h"

#include <gtest/gtest.h>

namespace codecs {
namespace {

TEST(Dib, RowsPixelsFormatsAndTheCap) {
    struct Row {
        int32_t width;
        int bits;
        size_t rowSize;
    };
    // A row is padded to whole 4-byte words. For example, 33 pixels at 1 bit are 33 bits, or 5
    // bytes, giving 8. Three pixels at 24 bits are 9 bytes, giving 12.
    const Row rows[] = {{1, 1, 4},   {33, 1, 8}, {9, 4, 8}, {5, 8, 8},
                        {3, 24, 12}, {2, 32, 8}, {0, 24, 0}};
    for (const Row& r : rows) EXPECT_EQ(DibRowSize(r.width, r.bits), r.rowSize) << r.width;

    // The leftmost pixel in the high bits.
    const uint8_t mono[] = {0b10100000, 0b00000001};
    EXPECT_EQ(DibPixelIndex(mono, 0, 1), 1u);
    EXPECT_EQ(DibPixelIndex(mono, 1, 1), 0u);
    EXPECT_EQ(DibPixelIndex(mono, 2, 1), 1u);
    EXPECT_EQ(DibPixelIndex(mono, 15, 1), 1u);
    const uint8_t nibbles[] = {0x4A, 0x0F};
    EXPECT_EQ(DibPixelIndex(nibbles, 0, 4), 4u);
    EXPECT_EQ(DibPixelIndex(nibbles, 1, 4), 10u);
    EXPECT_EQ(DibPixelIndex(nibbles, 3, 4), 15u);
    // At 8 bits, index 1 is the whole second byte.
    EXPECT_EQ(DibPixelIndex(nibbles, 1, 8), 0x0Fu);

    // Each supported depth round-trips through its format. A format with no plain depth reports 0.
    for (int bits : {1, 4, 8, 24, 32}) EXPECT_EQ(BitCountOf(PixelFormatOfBits(bits)), bits);
    EXPECT_EQ(PixelFormatOfBits(16), runtime::pfCustom);
    EXPECT_EQ(BitCountOf(runtime::pf15bit), 0);

    EXPECT_TRUE(DibSizeAllowed(8192, 8192, 32));
    EXPECT_TRUE(DibSizeAllowed(0, 0, 8));
    // A 1-bit picture of 8192 × 8193 is refused although it has far fewer bytes than the 32-bit
    // 8192 × 8192 that passes. The cap therefore does not rest on bytes alone.
    EXPECT_FALSE(DibSizeAllowed(8192, 8193, 1));
    EXPECT_FALSE(DibSizeAllowed(0x7FFFFFFF, 0x7FFFFFFF, 8)) << "no overflow in the product";
    EXPECT_FALSE(DibSizeAllowed(-1, 4, 8));
    EXPECT_FALSE(DibSizeAllowed(4, 4, 16));
}

}  // namespace
}  // namespace codecs
