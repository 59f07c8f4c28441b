#include "codecs/gif_lzw_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/gif_lzw_test_support.h"

namespace codecs {
namespace {

using Codes = testing::TCodes;

struct Decoded {
    std::vector<uint8_t> pixels;  // one byte each, top row first
    TGifLzwFault fault;
};

Decoded Decode(int minimum, const Codes& codes, int width, const TGifLzwRules& rules,
               bool untilFirstString = false) {
    const std::string data = testing::PackCodes(codes);
    Decoded d{std::vector<uint8_t>(size_t(width), 0), TGifLzwFault::lzwNone};
    TGifRows rows;
    rows.TopRow = d.pixels.data();
    rows.RowStep = width;
    rows.Width = width;
    rows.Height = 1;
    TGifLzwBytes input(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    d.fault = DecodeGifLzw(minimum, input, rows, rules, untilFirstString);
    return d;
}

constexpr TGifLzwRules kLenient{TLzwCodePastNextFree::lzwDefining,
                                TLzwCodeAfterClear::lzwAnyCodeIsPixel};
constexpr TGifLzwRules kStrict{TLzwCodePastNextFree::lzwDamage,
                               TLzwCodeAfterClear::lzwLiteralOrZero};

// Minimum code size 2: literals 0-3, clear 4, end 5, first free code 6;
// codes of 3 bits.
TEST(GifLzwDecoder, EachRuleDecidesItsCase) {
    const struct {
        const char* name;
        Codes codes;
        int width;
        std::vector<uint8_t> lenient, strict;
        TGifLzwFault lenientFault, strictFault;
    } cases[] = {
        {"the next free code is the string being defined",
         {{4, 3}, {3, 3}, {6, 3}, {5, 3}},
         3,
         {3, 3, 3},
         {3, 3, 3},
         TGifLzwFault::lzwNone,
         TGifLzwFault::lzwNone},
        {"a code beyond the next free one",
         {{4, 3}, {3, 3}, {7, 3}, {5, 3}},
         3,
         {3, 3, 3},
         {3, 0, 0},
         TGifLzwFault::lzwNone,
         TGifLzwFault::lzwData},
        {"an end code right after a clear code",
         {{4, 3}, {1, 3}, {4, 3}, {5, 3}},
         2,
         {1, 0},
         {1, 0},
         TGifLzwFault::lzwNone,
         TGifLzwFault::lzwData},
        {"a code beyond the literals right after a clear code",
         {{4, 3}, {7, 3}, {2, 3}, {5, 3}},
         2,
         {7, 2},
         {0, 2},
         TGifLzwFault::lzwNone,
         TGifLzwFault::lzwNone},
        {"repeated clear codes, no end code",
         {{4, 3}, {4, 3}, {4, 3}, {2, 3}, {1, 3}},
         2,
         {2, 1},
         {2, 1},
         TGifLzwFault::lzwNone,
         TGifLzwFault::lzwNone},
        {"no leading clear code",
         {{3, 3}, {1, 3}, {6, 3}},
         4,
         {3, 1, 3, 1},
         {3, 1, 3, 1},
         TGifLzwFault::lzwNone,
         TGifLzwFault::lzwNone},
        {"a string code before any string",
         {{6, 3}},
         1,
         {0},
         {0},
         TGifLzwFault::lzwData,
         TGifLzwFault::lzwData},
    };
    for (const auto& c : cases) {
        const Decoded lenient = Decode(2, c.codes, c.width, kLenient);
        EXPECT_EQ(lenient.pixels, c.lenient) << c.name;
        EXPECT_EQ(lenient.fault, c.lenientFault) << c.name;
        const Decoded strict = Decode(2, c.codes, c.width, kStrict);
        EXPECT_EQ(strict.pixels, c.strict) << c.name;
        EXPECT_EQ(strict.fault, c.strictFault) << c.name;
    }
}

TEST(GifLzwDecoder, CodeSizesAndDamagedData) {
    // Minimum 11: 12-bit codes from the start (clear 2048, end 2049), and
    // literals above a byte keep their low byte.
    Decoded d = Decode(11, {{2048, 12}, {0x1FF, 12}, {2049, 12}}, 1, kStrict);
    EXPECT_EQ(d.pixels, (std::vector<uint8_t>{0xFF}));
    EXPECT_EQ(d.fault, TGifLzwFault::lzwNone);
    // Minimum 12 would need 13-bit codes.
    EXPECT_EQ(Decode(12, {{4096, 13}, {1, 13}}, 1, kLenient).fault, TGifLzwFault::lzwCodeSize);
    // Data known damaged: the pixel after each clear code, then nothing.
    d = Decode(2, {{4, 3}, {2, 3}, {4, 3}, {3, 3}, {1, 3}, {5, 3}}, 3, kLenient, true);
    EXPECT_EQ(d.pixels, (std::vector<uint8_t>{2, 3, 0}));
    EXPECT_EQ(d.fault, TGifLzwFault::lzwNone);
    // A code that refers to itself (a code beyond the next free one, read
    // as the string being defined, becomes its own prefix) unwinds no
    // further than the table.
    d = Decode(2, {{4, 3}, {1, 3}, {7, 3}, {7, 3}, {7, 4}}, 8, kLenient);
    EXPECT_EQ(d.fault, TGifLzwFault::lzwData);
}

// Values go into rows of any depth in the file's order, plain or
// interlaced, top-down or bottom-up, masked; what follows the last pixel
// is dropped.
TEST(GifPixelWriter, PlacesValuesInRowsOfEachLayout) {
    const std::vector<uint8_t> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // 2 x 3, interlaced (rows 0, 2, 1), top-down bytes, whole.
    std::vector<uint8_t> bytes(6, 0xEE);
    TGifRows rows;
    rows.TopRow = bytes.data();
    rows.RowStep = 2;
    rows.Width = 2;
    rows.Height = 3;
    rows.Interlaced = true;
    TGifPixelWriter writer(rows);
    writer.Put(values.data(), 3);
    EXPECT_FALSE(writer.Done());
    writer.Put(values.data() + 3, values.size() - 3);
    EXPECT_TRUE(writer.Done());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 5, 6, 3, 4}));
    // 3 x 2 in 4-bit rows of 4 bytes from the bottom up, masked to 2 bits.
    std::vector<uint8_t> nibbles(8, 0);
    rows.TopRow = nibbles.data() + 4;
    rows.RowStep = -4;
    rows.Width = 3;
    rows.Height = 2;
    rows.BitsPerPixel = 4;
    rows.Interlaced = false;
    rows.ValueMask = 3;
    TGifPixelWriter packed(rows);
    packed.Put(values.data(), values.size());
    EXPECT_EQ(nibbles, (std::vector<uint8_t>{0x01, 0x20, 0, 0, 0x12, 0x30, 0, 0}));
    // 9 x 1 in 1-bit rows.
    std::vector<uint8_t> bits(4, 0);
    rows.TopRow = bits.data();
    rows.Width = 9;
    rows.Height = 1;
    rows.BitsPerPixel = 1;
    rows.ValueMask = 0xFF;
    TGifPixelWriter single(rows);
    single.Put(values.data(), values.size());
    EXPECT_EQ(bits, (std::vector<uint8_t>{0xAA, 0x80, 0, 0}));
    // Rows without width take nothing.
    rows.Width = 0;
    EXPECT_TRUE(TGifPixelWriter(rows).Done());
}

}  // namespace
}  // namespace codecs
