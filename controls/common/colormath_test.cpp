/*
 * Pins the colour model to worked values. It checks exact HLS triples for primaries, greys and a
 * tint, each of which must convert back to the same RGB. It checks a sampled grid of 1728 colours
 * that may drift at most 3 per channel on a round trip. It also covers the packing, inversion and
 * shade helpers, every raised/pressed ring combination, and the DIB red/blue swap.
 */
#include "controls/common/colormath.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace controls::common {
namespace {

TEST(ColorMath, HueLightnessSaturationOfKnownColours) {
    struct Row {
        TRgb rgb;
        int h, l, s;
    };
    // Saturated primaries sit at l 126 and s 252. Pure blue's hue equals kHueUndefined, so hue
    // alone does not tell blue from grey.
    const Row rows[] = {
        {MakeRGB(255, 255, 255), 168, 252, 0},  // white: achromatic
        {MakeRGB(0, 0, 0), 168, 0, 0},           {MakeRGB(127, 127, 127), 168, 126, 0},
        {MakeRGB(255, 0, 0), 0, 126, 252},       {MakeRGB(0, 255, 0), 84, 126, 252},
        {MakeRGB(0, 0, 255), 168, 126, 252},     {MakeRGB(255, 255, 0), 42, 126, 252},
        {MakeRGB(192, 192, 255), 168, 221, 252},
    };
    for (const Row& r : rows) {
        const THls hls = RGBToHLS(r.rgb);
        EXPECT_EQ(HueOf(hls), r.h) << std::hex << r.rgb;
        EXPECT_EQ(LightnessOf(hls), r.l) << std::hex << r.rgb;
        EXPECT_EQ(SaturationOf(hls), r.s) << std::hex << r.rgb;
        // These rows must come back unchanged, not merely within the round-trip tolerance.
        EXPECT_EQ(HLSToRGB(hls), r.rgb) << std::hex << r.rgb;
    }
}

TEST(ColorMath, ConversionsRoundTripClosely) {
    // The 252 scale loses a little; no component may drift further.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 51) {
                const TRgb back = HLSToRGB(RGBToHLS(MakeRGB(r, g, b)));
                EXPECT_LE(std::abs(RedOf(back) - r), 3) << r << "," << g << "," << b;
                EXPECT_LE(std::abs(GreenOf(back) - g), 3) << r << "," << g << "," << b;
                EXPECT_LE(std::abs(BlueOf(back) - b), 3) << r << "," << g << "," << b;
            }
}

TEST(ColorMath, ComponentsShadesAndRings) {
    EXPECT_EQ(MakeRGB(1, 2, 3), 0x030201u);
    EXPECT_EQ(InvertRGB(MakeRGB(0, 128, 255)), MakeRGB(255, 127, 0));
    // Grey 128 has lightness 126; moving it up or down by 126/4 = 31 lands on 158 and 96.
    EXPECT_EQ(LighterShade(MakeRGB(128, 128, 128)), MakeRGB(158, 158, 158));
    EXPECT_EQ(DarkerShade(MakeRGB(128, 128, 128)), MakeRGB(96, 96, 96));

    TFrameShades shades;
    // Black has no shades, so the call returns false. Blue yields the +1/3, -1/2 and -1/3
    // lightness moves.
    EXPECT_FALSE(FrameShadesOf(MakeRGB(0, 0, 0), shades));
    ASSERT_TRUE(FrameShadesOf(MakeRGB(0, 0, 255), shades));
    EXPECT_EQ(LightnessOf(RGBToHLS(shades.Highlight)), 168);  // 126 + 42
    EXPECT_EQ(LightnessOf(RGBToHLS(shades.Dark)), 63);
    EXPECT_EQ(LightnessOf(RGBToHLS(shades.Shadow)), 84);

    struct Row {
        bool raised, pressed;
        TFrameRings rings;
    };
    // Covers all four raised/pressed combinations; non-raised frames keep both inner sides at
    // fcFace.
    const Row rows[] = {
        {true, false, {fcHighlight, fcDark, fcFace, fcShadow}},
        {false, false, {fcHighlight, fcShadow, fcFace, fcFace}},
        {true, true, {fcDark, fcHighlight, fcShadow, fcFace}},
        {false, true, {fcShadow, fcHighlight, fcFace, fcFace}},
    };
    for (const Row& r : rows) {
        const TFrameRings got = FrameRingsFor(r.raised, r.pressed);
        EXPECT_EQ(got.OuterTopLeft, r.rings.OuterTopLeft);
        EXPECT_EQ(got.OuterBottomRight, r.rings.OuterBottomRight);
        EXPECT_EQ(got.InnerTopLeft, r.rings.InnerTopLeft);
        EXPECT_EQ(got.InnerBottomRight, r.rings.InnerBottomRight);
    }
}

TEST(Dib, DibPixelsSwapRedAndBlue) {
    EXPECT_EQ(DibPixelOf(0x00112233u), 0x00332211u);
    EXPECT_EQ(RgbOfDibPixel(0xFF332211u), 0x00112233u) << "the alpha byte is dropped";
}

}  // namespace
}  // namespace controls::common
