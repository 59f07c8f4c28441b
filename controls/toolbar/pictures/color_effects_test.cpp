/*
 * Checks each built-in effect on one pixel through Apply, then the registry: unknown numbers,
 * taken numbers, a callback registered here chained after invert, and EffectsTo on one-pixel
 * images.
 */
#include "controls/toolbar/pictures/color_effects.h"

#include <gtest/gtest.h>

#include "controls/toolbar/pictures/dib32.h"

namespace toolbar {
namespace {

// Copies the listed pixels starting at the image's first pixel; the list must fit in the image.
void Set(TDIB32& image, std::initializer_list<uint32_t> pixels) {
    std::copy(pixels.begin(), pixels.end(), image.Pixels());
}

TEST(ColorEffects, EachEffectOnAPixel) {
    const struct {
        int32_t number;
        uint32_t parameter, pixel, expected;
    } cases[] = {
        {1, 0, 0x80123456, 0x80EDCBA9},
        {2, 255, 0xFF402010, 0xFF242424},  // (0x40 + 2 * 0x20 + 0x10) / 4
        {2, 0, 0xFF402010, 0xFF402010},
        {3, 0xFF808080, 0xFFFF8000, 0xFF804000},
        {3, 0x00808080, 0xFFFF8000, 0xFFFF8000},  // no strength: unchanged
        {4, 0xFF101010, 0xFFF08000, 0xFFFF9010},
        {4, 0x00101010, 0xFFF08000, 0xFFF08000},
        {5, 128, 0xFF123456, 0x80123456},
        {6, 0xFFFFFFFF, 0x7F000000, 0x7FFFFFFF},
        {6, 0x80FFFFFF, 0xFF000000, 0xFF808080},
        {7, 0x00ABCDEF, 0xFF000000, 0xFFABCDEF},
        {7, 0x00ABCDEF, 0xFFFFFFFF, 0x00ABCDEF},
        {7, 0x00ABCDEF, 0x00FFFFFF, 0x00FFFFFF},
    };
    for (const auto& c : cases) {
        TColorEffects effects;
        ASSERT_TRUE(effects.Add(c.number, c.parameter));
        // Apply over a transparent-black destination: opaque results
        // replace it, so read the effect through an opaque pixel's path.
        uint32_t source = c.pixel, dest = 0x01020304;
        effects.Apply(&source, &dest, 1);
        // The expected pixel goes through the same alpha rule that Apply uses, so partly
        // transparent results are compared after blending onto the destination.
        uint32_t a = c.expected >> 24;
        uint32_t shown = a == 0      ? 0x01020304
                         : a == 0xFF ? c.expected
                                     : BlendPixel(0x01020304, c.expected);
        EXPECT_EQ(dest, shown) << "effect " << c.number << " on " << std::hex << c.pixel;
    }
}

TEST(ColorEffects, RegistryAndChains) {
    TColorEffects effects;
    EXPECT_FALSE(effects.Add(99, 0));
    EXPECT_EQ(effects.Count(), 0u);
    try {
        // Number 3 is built in, so this must throw and leave the built-in tint in place.
        RegisterColorEffect(3, [](uint32_t p, uint32_t, uint32_t) { return p; });
        ADD_FAILURE();
    } catch (const runtime::Exception& e) {
        EXPECT_EQ(e.Message(), "color effect 3 already registered");
    }
    // Stays registered for the rest of the process, because the registry is process-wide.
    RegisterColorEffect(
        42, [](uint32_t p, uint32_t d, uint32_t) { return (p & 0xFF000000) | (d & 0xFFFFFF); });
    ASSERT_TRUE(effects.Add(1, 0));
    ASSERT_TRUE(effects.Add(42, 0));  // takes the destination's colour
    // Invert turns black into 0xFFFFFFFF, then 42 keeps that alpha with the destination's
    // 0x0000AA; the second pixel repeats the same pair and takes the cached result.
    uint32_t source[2] = {0xFF000000, 0xFF000000}, dest[2] = {0xFF0000AA, 0xFF0000AA};
    effects.Apply(source, dest, 2);
    EXPECT_EQ(dest[0], 0xFF0000AAu);
    EXPECT_EQ(dest[1], 0xFF0000AAu);
    TDIB32 src(1, 1);
    Set(src, {0xFF000000});
    TDIB32 dst(1, 1);
    Set(dst, {0xFF00FF00});
    TColorEffects invert;
    invert.Add(1, 0);
    // Inverted black is opaque white, which replaces the green.
    src.EffectsTo(dst, 0, 0, src.Bounds(), invert);
    EXPECT_EQ(dst.Pixel(0, 0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace toolbar
