/*
 * Checks TDIB32 and its free helpers against hand-worked pixel values: blend rounding, opacity,
 * sizing and ownership moves, clipped and overlapping copies, resampling both ways, the disabled
 * emboss and alpha recovery. Set and PixelsOf treat the pixels as one flat row-order list.
 */
#include "codecs/dib32.h"

#include <gtest/gtest.h>

#include <random>

namespace codecs {
namespace {

// Writes from the first pixel on; the image must hold at least that many.
void Set(TDIB32& image, std::initializer_list<uint32_t> pixels) {
    std::copy(pixels.begin(), pixels.end(), image.Pixels());
}

std::vector<uint32_t> PixelsOf(const TDIB32& image) {
    return {image.Pixels(), image.Pixels() + size_t(image.Width()) * image.Height()};
}

TEST(Blend, PixelWeightsAlphaPlusItsTopBitAndPacksChannels) {
    EXPECT_EQ(BlendPixel(0xFF123456, 0x00ABCDEF), 0xFF123456u);
    EXPECT_EQ(BlendPixel(0xFF123456, 0xFFABCDEF), 0xFFABCDEFu);
    // Alpha 128 weighs 129 of 256.
    EXPECT_EQ(BlendPixel(0xFF0000FF, 0x80FF0000), 0x0080007Fu);
    // A fixed seed keeps the 10000 pairs the same on every run; the reference computes each
    // channel alone, checking the packed red-blue arithmetic.
    std::mt19937 rng(1);
    for (int i = 0; i < 10000; ++i) {
        uint32_t d = rng(), s = rng();
        uint32_t a = s >> 24;
        if (a == 0 || a == 255) continue;
        uint32_t w = a + (a >> 7), expected = 0;
        for (int shift : {16, 8, 0})
            expected |= ((w * ((s >> shift) & 0xFF) + (256 - w) * ((d >> shift) & 0xFF) + 127) >> 8)
                        << shift;
        ASSERT_EQ(BlendPixel(d, s), expected) << std::hex << d << " " << s;
    }
}

TEST(Blend, RowScalesAlphaByOpacity) {
    uint32_t source[3] = {0xFFFF0000, 0xFFFF0000, 0x80FF0000};
    uint32_t dest[3] = {0xFF000000, 0xFF000000, 0xFF000000};
    // The first two pairs are identical, so dest[1] comes from BlendRow's cache.
    BlendRow(source, dest, 3, 128);
    // 255 -> 128 (weight 129); 128 -> 64.
    EXPECT_EQ(dest[0], 0x00800000u);
    EXPECT_EQ(dest[1], 0x00800000u);
    EXPECT_EQ(dest[2], 0x00400000u);
    uint32_t untouched[1] = {0xFF000000};
    BlendRow(source, untouched, 1, 0);
    EXPECT_EQ(untouched[0], 0xFF000000u);
}

TEST(Dib32, SizesKeepPixelsAndRefuseHugeImages) {
    TDIB32 image(2, 2);
    Set(image, {1, 2, 3, 4});
    // The 2 x 1 top-left overlap keeps 1 and 2; the new third pixel is 0.
    image.SetDimensions(3, 1, true);
    EXPECT_EQ(PixelsOf(image), (std::vector<uint32_t>{1, 2, 0}));
    image.SetDimensions(-5, 4, false);
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Pixels(), nullptr);
    try {
        image.SetDimensions(100000, 100000, false);
        ADD_FAILURE();
    } catch (const EDIB32Error& e) {
        EXPECT_EQ(e.Message(), "Image too large");
    }
}

TEST(Dib32, TakeOverDetachAndCopies) {
    TDIB32 a(2, 1);
    Set(a, {7, 8});
    TDIB32 b;
    b.TakeOver(&a);
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(PixelsOf(b), (std::vector<uint32_t>{7, 8}));
    for (TDIB32* bad : {static_cast<TDIB32*>(nullptr), &b}) {
        try {
            b.TakeOver(bad);
            ADD_FAILURE();
        } catch (const EDIB32Error& e) {
            EXPECT_EQ(e.Message(), "Invalid parameters");
        }
    }
    auto detached = b.Detach();
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(detached->Width(), 2);

    // Copies clip to both images; an exchange swaps the areas.
    TDIB32 src(3, 2);
    Set(src, {1, 2, 3, 4, 5, 6});
    TDIB32 dst(2, 2);
    Set(dst, {0, 0, 0, 0});
    // ClipTransfer trims to {1, 0, 3, 1} at (0, 1): pixels 2 and 3 land in dst's second row.
    src.CopyRectTo(&dst, -1, 1, {0, 0, 3, 2}, false);
    EXPECT_EQ(PixelsOf(dst), (std::vector<uint32_t>{0, 0, 2, 3}));
    // dst's 0, 0 at (0, 0) go into src's second row and src's 5, 6 come to dst's first.
    src.CopyRectTo(&dst, 0, 0, {1, 1, 3, 2}, true);
    EXPECT_EQ(PixelsOf(dst), (std::vector<uint32_t>{5, 6, 2, 3}));
    EXPECT_EQ(PixelsOf(src), (std::vector<uint32_t>{1, 2, 3, 4, 0, 0}));
    // Overlapping copy within one image.
    TDIB32 row(4, 1);
    Set(row, {1, 2, 3, 4});
    // The block is read whole before writing; copying pixel by pixel left to right would give 1,
    // 1, 1, 1.
    row.CopyRectTo(&row, 1, 0, {0, 0, 3, 1}, false);
    EXPECT_EQ(PixelsOf(row), (std::vector<uint32_t>{1, 1, 2, 3}));
    EXPECT_THROW(row.CopyRectTo(nullptr, 0, 0, {0, 0, 1, 1}, false), EDIB32Error);
}

TEST(Dib32, BlendToClipsAndBlends) {
    TDIB32 src(2, 1);
    Set(src, {0xFFFFFFFF, 0x80FF0000});
    TDIB32 dst(3, 1);
    Set(dst, {0xFF000000, 0xFF000000, 0xFF000000});
    // The opaque white pixel is copied; 0x80FF0000 over black gives red 128 with alpha byte 0.
    src.BlendTo(dst, 1, 0, src.Bounds(), 255);
    EXPECT_EQ(PixelsOf(dst), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF, 0x00800000}));
    src.BlendTo(dst, -1, 0, src.Bounds(), 255);  // only the second pixel lands
    EXPECT_EQ(dst.Pixel(0, 0), 0x00800000u);
}

TEST(Dib32, ResampleEnlargesShrinksAndKeepsUniformColours) {
    TDIB32 one(1, 1);
    Set(one, {0xFF112233});
    TDIB32 three(3, 1);
    one.ResampleTo(three, {0, 0, 3, 1}, one.Bounds(), 0);
    EXPECT_EQ(PixelsOf(three), (std::vector<uint32_t>{0xFF112233, 0xFF112233, 0xFF112233}));

    TDIB32 four(4, 1);
    Set(four, {0xFF000000, 0xFF640000, 0xFFC80000, 0xFF280000});
    TDIB32 single(1, 1);
    four.ResampleTo(single, {0, 0, 1, 1}, four.Bounds(), 0);
    EXPECT_EQ(single.Pixel(0, 0), 0xFF550000u);  // (0 + 100 + 200 + 40) / 4

    // Smooth enlargement 2 -> 4: edges take the edge pixel whole, the
    // middle mixes 3:1.
    TDIB32 two(2, 1);
    Set(two, {0xFF000000, 0xFF0000FF});
    TDIB32 wide(4, 1);
    // For d = 1 the centre falls at 0.25: weights 192 and 64 give blue 63.75, rounded to 0x40; d =
    // 2 mirrors it as 191.25, 0xBF.
    two.ResampleTo(wide, {0, 0, 4, 1}, two.Bounds(), TDIB32::ModeSmooth);
    EXPECT_EQ(PixelsOf(wide),
              (std::vector<uint32_t>{0xFF000000, 0xFF000040, 0xFF0000BF, 0xFF0000FF}));
    // A destination row above the first source row takes the first row.
    TDIB32 column(1, 2);
    Set(column, {0xFF000001, 0xFF000002});
    TDIB32 tall(1, 4);
    column.ResampleTo(tall, {0, 0, 1, 4}, column.Bounds(), TDIB32::ModeSmooth);
    // Row 0's centre maps to -0.25, before the first source row.
    EXPECT_EQ(tall.Pixel(0, 0), 0xFF000001u);

    // Whatever the ratio, the weights add up: a uniform image stays uniform.
    for (auto [sw, sh, dw, dh] :
         {std::array{7, 5, 3, 2}, {5, 9, 11, 4}, {13, 13, 5, 6}, {3, 3, 7, 2}, {100, 1, 33, 1}}) {
        TDIB32 src(sw, sh), dst(dw, dh);
        src.Fill(0xC8649632);
        src.ResampleTo(dst, dst.Bounds(), src.Bounds(), TDIB32::ModeSmooth);
        for (uint32_t p : PixelsOf(dst))
            ASSERT_EQ(p, 0xC8649632u) << sw << "x" << sh << "->" << dw << "x" << dh;
    }
    // A source outside the image does nothing.
    TDIB32 dst(1, 1);
    Set(dst, {5});
    one.ResampleTo(dst, dst.Bounds(), {0, 0, 2, 1}, 0);
    EXPECT_EQ(dst.Pixel(0, 0), 5u);
}

TEST(Dib32, DisabledLookEmbossesDarkOpaquePixels) {
    TDIB32 glyph(2, 1);
    Set(glyph, {0xFF000000, 0xFFFFFFFF});
    TDIB32 dst(3, 2);
    dst.Fill(0xFF808080);
    // The black pixel (luminance 0) keeps alpha 255 and the white one gets 0; full-alpha masks
    // replace the grey outright.
    glyph.DrawDisabledTo(dst, 0, 0, glyph.Bounds(), 0xFFFFFF, 0x404040);
    EXPECT_EQ(dst.Pixel(0, 0), 0xFF404040u);  // shadow in place
    EXPECT_EQ(dst.Pixel(1, 1), 0xFFFFFFFFu);  // highlight one down and right
    EXPECT_EQ(dst.Pixel(1, 0), 0xFF808080u);  // the white pixel leaves no mark
    EXPECT_EQ(dst.Pixel(2, 1), 0xFF808080u);
    // A source rectangle reaching past the image's left: its pixels stay
    // where the rectangle puts them.
    TDIB32 moved(3, 2);
    moved.Fill(0xFF808080);
    // The rectangle clips to {0, 0, 2, 1}, and the cut-off column shifts the mask right by 1, so
    // the black pixel's shadow lands at x = 1.
    glyph.DrawDisabledTo(moved, 0, 0, {-1, 0, 2, 1}, 0xFFFFFF, 0x404040);
    EXPECT_EQ(moved.Pixel(1, 0), 0xFF404040u);
    EXPECT_EQ(moved.Pixel(0, 0), 0xFF808080u);
}

TEST(Dib32, RecoversAlphaFromBlackAndWhiteRenderings) {
    // A pixel of colour (200, 100, 50) at alpha 128 on black and on white.
    auto over = [](uint32_t bg, uint32_t c) {
        // Composites c at alpha 0x80 over bg and forces the result opaque.
        return 0xFF000000 | (BlendPixel(bg, 0x80000000 | c) & 0xFFFFFF);
    };
    // Third pixel, blue: 25 on black, 152 on white, difference 127, alpha 128, and
    // Unpremultiply(128, 25) = 50.
    uint32_t black[3] = {0xFF123456, 0xFF000000, over(0xFF000000, 0xC86432)};
    uint32_t white[3] = {0xFF123456, 0xFFFFFFFF, over(0xFFFFFFFF, 0xC86432)};
    uint32_t out[3];
    RecoverImageListAlpha(black, white, out, 3);
    EXPECT_EQ(out[0], 0xFF123456u);
    EXPECT_EQ(out[1], 0x007F7F7Fu);
    EXPECT_EQ(out[2] >> 24, 0x80u);
    EXPECT_NEAR(int((out[2] >> 16) & 0xFF), 200, 2);
    EXPECT_NEAR(int((out[2] >> 8) & 0xFF), 100, 2);
    EXPECT_NEAR(int(out[2] & 0xFF), 50, 2);
    // Alpha 0 gives 255 for any value; (64 x 510 + 128) / 256 = 128.
    EXPECT_EQ(Unpremultiply(0, 0), 255);
    EXPECT_EQ(Unpremultiply(128, 64), 128);
}

}  // namespace
}  // namespace codecs
