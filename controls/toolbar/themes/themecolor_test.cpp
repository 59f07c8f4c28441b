/*
 * Checks the colour arithmetic, the contrast step, the gradient ramps and their cache, the image
 * pixel filter and rotated text layout against worked values. Most expectations are fixed numbers,
 * traced by hand through the formulas in themecolor.h. The contrast test instead recomputes each
 * expected colour with ReferenceContrast, an independent line-and-quadratic solution in the
 * weighted colour space, and adds direction checks that do not depend on it. The gradient test
 * drives one TGradientRampCache through fills, hits and round-robin evictions while counting
 * misses through Computed().
 */
#include "controls/toolbar/themes/themecolor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "controls/toolbar/themes/themetext.h"

namespace toolbar {
namespace {

using controls::common::MakeRGB;
using gui::MakeColor;

// Wraps a plain RGB value as a TColor, since the colour functions under test take TColor
// arguments.
TColor C(TRgb rgb) {
    return MakeColor(rgb);
}

TEST(ThemeColor, MixingShiftingAndLightness) {
    // 50 is below 100, so the weight is a percentage: (255 * 50 + 0 * 50 + 50) / 100 = 128 = 0x80
    // per channel.
    EXPECT_EQ(MixColorsPercent(gui::clWhite, gui::clBlack, 50), 0x808080u);
    // 165 is per mille: 16.5 % of the first colour, 255 * 0.165 = 42.08.
    EXPECT_EQ(MixColorsPercent(gui::clWhite, gui::clBlack, 165), 0x2A2A2Au);
    // At 25 %, red is (200 * 25 + 0 * 75 + 50) / 100 = 50, green stays 100, and blue is (0 * 25 +
    // 200 * 75 + 50) / 100 = 150.
    EXPECT_EQ(MixColorsPercent(C(MakeRGB(200, 100, 0)), C(MakeRGB(0, 100, 200)), 25),
              MakeRGB(50, 100, 150));
    // Even the largest byte weight falls short of the first colour: 255 * 255 shr 8 = 254 = 0xFE.
    EXPECT_EQ(MixColorsByte(gui::clWhite, gui::clBlack, 255), 0xFEFEFEu);
    // 255 * 128 = 32640, and 32640 shr 8 = 127 = 0x7F.
    EXPECT_EQ(MixColorsByte(gui::clWhite, gui::clBlack, 128), 0x7F7F7Fu);
    // 250 + 24 = 274 is clamped to 255, while the other channels simply rise by 24.
    EXPECT_EQ(ShiftColorChannels(C(MakeRGB(250, 10, 128)), 24), MakeRGB(255, 34, 152));
    // 10 - 32 would go negative and is clamped to 0.
    EXPECT_EQ(ShiftColorChannels(C(MakeRGB(250, 10, 128)), -32), MakeRGB(218, 0, 96));
    EXPECT_EQ(ColorLightness(gui::clWhite), 255);
    // Only blue contributes: 30 * 255 = 7650, and 7650 shr 8 = 29.
    EXPECT_EQ(ColorLightness(C(MakeRGB(0, 0, 255))), 29);
    EXPECT_TRUE(IsDarkColor(gui::clNavy, 100));
    // The green byte stays in place while the red and blue bytes trade positions.
    EXPECT_EQ(SwapRedBlue(0x00112233u), 0x00332211u);
    EXPECT_EQ(ColorRefToPixel(0x00112233u), 0xFF332211u);
    // System colours resolve through the environment's table.
    EXPECT_EQ(MixColorsPercent(SysColor(sciWindow), SysColor(sciWindow), 30),
              ThemeEnv().SysColors[sciWindow]);
}

TEST(ThemeColor, LargestDistanceIsBlackToWhite) {
    const double largest = ColorDistance(gui::clBlack, gui::clWhite);
    // Black to white spans 255 on each channel, which becomes (195, 390, 65) in the weighted
    // space, a distance of about 440.9.
    EXPECT_NEAR(largest, std::sqrt(195.0 * 195 + 390.0 * 390 + 65.0 * 65), 0.01);
    // Each of these colours must lie strictly nearer to white than black does.
    for (TRgb c : {MakeRGB(255, 0, 0), MakeRGB(0, 255, 255), MakeRGB(128, 128, 128)}) {
        EXPECT_LT(ColorDistance(C(c), gui::clWhite), largest);
    }
}

// A second computation of the contrast step: the line is walked by t from
// the corner (t = 0) to the colour (t = 1), and the quadratic in t solved.
TRgb ReferenceContrast(TRgb colour, TRgb back, int threshold) {
    // The weights are formed in single precision and then widened, so each scaled channel at 255
    // lands on top[i].
    const double w[3] = {double{195.0f / 255.0f}, double{390.0f / 255.0f}, double{65.0f / 255.0f}};
    // The scaled channels of white, i.e. the far corner of the weighted cube, with black at the
    // origin.
    const double top[3] = {195, 390, 65};
    // Reads red from the low byte, then green and blue, of a 0x00BBGGRR value, each multiplied by
    // its weight.
    auto scaled = [&](TRgb c, double out[3]) {
        out[0] = (c & 0xFF) * w[0];
        out[1] = (c >> 8 & 0xFF) * w[1];
        out[2] = (c >> 16 & 0xFF) * w[2];
    };
    double cv[3], bv[3];
    scaled(colour, cv);
    scaled(back, bv);
    auto norm = [](const double v[3]) {
        return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    };
    // The background's distance from black; 220 and 442 below are measured in the same weighted
    // space.
    const double fromBlack = norm(bv);
    // Backgrounds at least 220 from black use the threshold as given; darker ones need up to twice
    // as much, linearly. With threshold 100, a background at 110 needs 150 and black itself needs
    // 200.
    const double needed = fromBlack >= 220 ? threshold : threshold * (2 - fromBlack / 220);
    double diff[3] = {cv[0] - bv[0], cv[1] - bv[1], cv[2] - bv[2]};
    // A colour strictly farther than needed is returned unchanged, as in the "far enough: kept"
    // row.
    if (norm(diff) > needed) return colour;
    // A colour lighter than the background moves to white only if there is room beyond the
    // background (fromBlack below 442 - needed), else to black. A darker colour moves to black
    // unless the background is too near black for black to reach the needed distance.
    const bool white = norm(cv) > fromBlack ? fromBlack < 442 - needed : fromBlack < needed;
    double k[3] = {0, 0, 0};
    if (white) std::copy(top, top + 3, k);
    // Points on the walk are k + t d, where t = 0 is the chosen corner and t = 1 is the colour
    // itself.
    double d[3] = {cv[0] - k[0], cv[1] - k[1], cv[2] - k[2]};
    double p[3] = {k[0], k[1], k[2]};
    // A colour sitting at the corner gives a = 0; skipping the solve keeps p at the corner instead
    // of dividing by zero.
    if (norm(d) >= 0.01) {
        double kb[3] = {k[0] - bv[0], k[1] - bv[1], k[2] - bv[2]};
        // Solves |k + t d - back|^2 = needed^2 as a t^2 + b t + c = 0.
        const double a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const double b = 2 * (d[0] * kb[0] + d[1] * kb[1] + d[2] * kb[2]);
        const double c = norm(kb) * norm(kb) - needed * needed;
        // A negative discriminant is clamped to zero, which gives t = -b / 2a, the point on the
        // line nearest the background.
        const double root = std::sqrt(std::max(0.0, b * b - 4 * a * c));
        const double t1 = (-b - root) / (2 * a), t2 = (-b + root) / (2 * a);
        // Of the two crossings, the root nearer the corner (smaller |t|) is taken.
        const double t = std::abs(t1) <= std::abs(t2) ? t1 : t2;
        for (int i = 0; i < 3; ++i) p[i] = k[i] + t * d[i];
    }
    int ch[3];
    for (int i = 0; i < 3; ++i) {
        // Clamps into the cube, divides by the weight to return to 0..255, rounds, and clamps
        // again against rounding past 255.
        const double v = std::clamp(p[i], 0.0, top[i]) / w[i];
        ch[i] = std::clamp(static_cast<int>(std::lround(v)), 0, 255);
    }
    return MakeRGB(ch[0], ch[1], ch[2]);
}

TEST(ThemeColor, EnsureContrastMatchesTheReference) {
    struct Row {
        TRgb colour, back;
        int threshold;
        const char* what;
    };
    const Row rows[] = {
        {MakeRGB(40, 40, 40), MakeRGB(20, 20, 30), 180, "dark on dark: towards white"},
        {MakeRGB(0, 0, 0), MakeRGB(10, 0, 0), 50, "black on near black: towards white"},
        {MakeRGB(230, 230, 230), MakeRGB(240, 240, 240), 100, "light on light: towards black"},
        {MakeRGB(51, 153, 255), MakeRGB(246, 246, 246), 100, "highlight on toolbar"},
        {MakeRGB(255, 255, 0), MakeRGB(255, 255, 255), 180, "clamped on the way to black"},
        {MakeRGB(0, 0, 255), MakeRGB(0, 0, 128), 200, "blue channel clamped at its top"},
        {MakeRGB(255, 255, 255), MakeRGB(195, 195, 195), 100, "already at the corner"},
        {MakeRGB(0, 0, 0), MakeRGB(255, 255, 255), 100, "far enough: kept"},
    };
    for (const Row& r : rows) {
        TColor c = C(r.colour);
        EnsureContrast(c, C(r.back), r.threshold);
        // The implementation must match the reference exactly on every channel; the row's
        // description is printed on failure.
        EXPECT_EQ(gui::ColorValue(c), ReferenceContrast(r.colour, r.back, r.threshold)) << r.what;
    }
    // Direction checks that do not lean on the reference.
    TColor up = C(MakeRGB(40, 40, 40));
    // Dark on dark must end lighter than it started.
    EnsureContrast(up, C(MakeRGB(20, 20, 30)), 180);
    EXPECT_GT(ColorLightness(up), 40);
    TColor down = C(MakeRGB(230, 230, 230));
    EnsureContrast(down, C(MakeRGB(240, 240, 240)), 100);
    EXPECT_LT(ColorLightness(down), 230);
    // One less than the threshold, which allows for channels being rounded to whole values after
    // the solve.
    EXPECT_GE(ColorDistance(down, C(MakeRGB(240, 240, 240))), 99.0);
    // The corner itself cannot move further: it stays white, no NaN.
    TColor corner = gui::clWhite;
    EnsureContrast(corner, C(MakeRGB(195, 195, 195)), 100);
    EXPECT_EQ(gui::ColorValue(corner), 0xFFFFFFu);
}

TEST(ThemeColor, GradientRamps) {
    // A single colour is the midpoint: (0 + 100) / 2 = 50, (100 + 0) / 2 = 50, (200 + 50) / 2 =
    // 125.
    EXPECT_EQ(GradientRamp(1, MakeRGB(0, 100, 200), MakeRGB(100, 0, 50)),
              std::vector<TRgb>{MakeRGB(50, 50, 125)});
    // With two colours the ramp is exactly the two ends.
    EXPECT_EQ(GradientRamp(2, MakeRGB(0, 100, 200), MakeRGB(100, 0, 50)),
              (std::vector<TRgb>{MakeRGB(0, 100, 200), MakeRGB(100, 0, 50)}));
    // Falling channels round as rising ones do and end on the last colour.
    const auto ramp = GradientRamp(5, MakeRGB(255, 0, 10), MakeRGB(0, 255, 0));
    // The falling red channel mirrors the rising green one (191/64, 127/128, 64/191), and blue
    // falls 10, 7, 5, 2, 0.
    const std::vector<TRgb> expected = {MakeRGB(255, 0, 10), MakeRGB(191, 64, 7),
                                        MakeRGB(127, 128, 5), MakeRGB(64, 191, 2),
                                        MakeRGB(0, 255, 0)};
    EXPECT_EQ(ramp, expected);

    TGradientRampCache cache;
    // Sixteen distinct n values fill every entry, and each one is a miss.
    for (int n = 1; n <= TGradientRampCache::kEntries; ++n) cache.Get(n, 0, 0xFFFFFF);
    EXPECT_EQ(cache.Computed(), 16);
    // A stored (n, c1, c2) key is a hit and leaves the counter unchanged.
    cache.Get(3, 0, 0xFFFFFF);  // cached
    EXPECT_EQ(cache.Computed(), 16);
    // The seventeenth distinct key reuses the slot written first.
    cache.Get(100, 0, 0xFFFFFF);  // evicts the oldest, n = 1
    EXPECT_EQ(cache.Computed(), 17);
    // n = 2 still sits in its slot, so this is a hit.
    cache.Get(2, 0, 0xFFFFFF);
    EXPECT_EQ(cache.Computed(), 17);
    // n = 1 was evicted and is computed again; its midpoint of black and white is 255 / 2 = 127 =
    // 0x7F per channel.
    EXPECT_EQ(cache.Get(1, 0, 0xFFFFFF), std::vector<TRgb>{0x7F7F7F});
    EXPECT_EQ(cache.Computed(), 18);
    // A different colour pair is a different ramp.
    cache.Get(100, 0, 0xFFFFFE);
    // Only the second colour differs from the earlier n = 100 request, yet it is counted as a
    // fresh miss.
    EXPECT_EQ(cache.Computed(), 19);
}

TEST(ThemeColor, ImageFilterPixels) {
    struct Row {
        TImageFilter filter;
        uint32_t image, device, expected;
        const char* what;
    };
    // The gray row follows its label: (0 + 2 * 255 + 0) / 4 = 127 = 0x7F on each channel.
    const Row rows[] = {
        {{}, kFilterKeyPixel, 0x123456, 0x123456, "key colour left alone"},
        {{.Threshold = true}, 0xFFFFFF, 0x123456, 0x000000, "white turns black on dark"},
        {{.Threshold = true}, 0x808080, 0x123456, 0xFFFFFF, "anything else white"},
        {{.Gray = 255}, 0x00FF00, 0, 0x7F7F7F, "gray: (R + 2G + B) / 4"},
        {{.Gray = 128}, 0x00FF00, 0, 0x3FBE3F, "half gray"},
        {{.Tint = 0x0000FF, .TintAmount = 255}, 0x00FF00, 0, 0xFF0000, "full tint (red)"},
        {{.Opacity = 0}, 0x00FF00, 0x0000FF, 0x0000FF, "transparent keeps the device"},
        {{.Opacity = 128}, 0xFF0000, 0x000000, 0x800000, "half opacity"},
    };
    for (const Row& r : rows) {
        uint32_t device = r.device;
        // One pixel per call; the local device copy receives the filtered result.
        FilterImagePixels(&r.image, &device, 1, r.filter);
        EXPECT_EQ(device, r.expected) << r.what;
    }
}

TEST(ThemeText, RotatedLayoutAcceleratorEllipsisAndPosition) {
    // Seven pixels per character, so the 100-pixel height of r holds 14 characters.
    const auto width = [](std::u16string_view s) { return static_cast<int>(s.size()) * 7; };
    // 20 pixels wide (10..30) and 100 tall (20..120); rotated text runs along the height.
    const gui::TRect r{10, 20, 30, 120};
    const uint32_t up = WithRotation(0, trUp), down = WithRotation(0, trDown);

    // Upward text starts at the bottom edge, 120, and its underline spans the first character's 7
    // pixels, from 120 to 113.
    TRotatedTextLayout l = LayoutRotatedText(u"&File", r, up, 16, 3, width);
    EXPECT_EQ(l.Text, u"File");
    EXPECT_TRUE(l.Underline);
    EXPECT_EQ(l.X, 10 + 16 - 1);
    EXPECT_EQ(l.Y, 120);
    EXPECT_EQ(l.UnderlineX, l.X - 3 + 1);
    EXPECT_EQ(l.UnderlineFrom, 120);
    EXPECT_EQ(l.UnderlineTo, 113);
    EXPECT_FALSE(LayoutRotatedText(u"&File", r, up | tfHidePrefix, 16, 3, width).Underline);
    l = LayoutRotatedText(u"&File", r, up | tfNoPrefix, 16, 3, width);
    EXPECT_EQ(l.Text, u"&File");
    EXPECT_FALSE(l.Underline);
    // "&&" leaves a literal '&', and the "&" before c marks c while being dropped from the text.
    EXPECT_EQ(LayoutRotatedText(u"a&&b&c", r, up, 16, 3, width).Text, u"a&bc");

    l = LayoutRotatedText(u"Sa&ve", r, down | tfCenter | tfVCenter, 16, 3, width);
    // The drawn text "Save" is 4 * 7 = 28 pixels long, which is where 28 in the Y centring comes
    // from.
    EXPECT_EQ(l.X, (10 + 30 - 16 + 1) / 2);
    EXPECT_EQ(l.Y, (20 + 120 - 28) / 2);
    EXPECT_EQ(l.UnderlineX, l.X + 3 - 2);
    // The underlined 'v' is the third character, so the underline starts 2 * 7 = 14 pixels into
    // downward text.
    EXPECT_EQ(l.UnderlineFrom, l.Y + 14);
    EXPECT_EQ(l.UnderlineTo, l.Y + 21);

    // 100 pixels hold 14 characters: 11 and the ellipsis; the accelerator
    // at the end falls off.
    l = LayoutRotatedText(u"abcdefghijklmnop&q", r, up | tfEndEllipsis, 16, 3, width);
    // Eleven characters plus "..." make 14 * 7 = 98 pixels, which fits in 100.
    EXPECT_EQ(l.Text, u"abcdefghijk...");
    EXPECT_FALSE(l.Underline);
    // An accelerator on the first character survives the truncation.
    l = LayoutRotatedText(u"&abcdefghijklmnopq", r, up | tfEndEllipsis, 16, 3, width);
    EXPECT_TRUE(l.Underline);
    // With a rectangle far too small for the text, only the first character is left.
    EXPECT_EQ(LayoutRotatedText(u"abc", {0, 0, 10, 2}, up | tfEndEllipsis, 16, 3, width).Text,
              u"a");
}

}  // namespace
}  // namespace toolbar
