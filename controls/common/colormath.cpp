/*
 * Converts packed RGB colours to and from a 0..252 hue/lightness/saturation model, using integer
 * arithmetic that rounds most divisions to nearest, and re-shades colours by replacing only their
 * lightness. FrameShadesOf, LighterShade and DarkerShade each make an RGB-to-HLS-to-RGB round trip
 * through WithLightness. FrameRingsFor is a plain lookup of frame colour slots.
 */
#include "controls/common/colormath.h"

#include <algorithm>

namespace controls::common {

THls RGBToHLS(TRgb rgb) {
    const int r = RedOf(rgb), g = GreenOf(rgb), b = BlueOf(rgb);
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    // The rounded midpoint of max and min on the 252 scale: pure red gives (255*252+255)/510 =
    // 126.
    const int l = ((max + min) * kHlsMax + 255) / 510;
    // Greys take kHueUndefined and saturation 0, which also keeps d = 0 out of the divisions
    // below.
    if (max == min) return MakeHLS(kHueUndefined, l, 0);
    const int d = max - min;
    // The spread is divided by max+min in the darker half and by 510-max-min in the lighter half,
    // so (192,192,255) at l 221 still reaches s 252.
    const int s = l <= kHlsMax / 2 ? (d * kHlsMax + (max + min) / 2) / (max + min)
                                   : (d * kHlsMax + (510 - max - min) / 2) / (510 - max - min);
    const int rd = ((max - r) * (kHlsMax / 6) + d / 2) / d;
    const int gd = ((max - g) * (kHlsMax / 6) + d / 2) / d;
    const int bd = ((max - b) * (kHlsMax / 6) + d / 2) / d;
    int h;
    // The max component picks the sector, and red wins ties. Pure blue gives 168 + 42 - 42 = 168,
    // and magenta's -42 wraps to 210.
    if (r == max)
        h = bd - gd;
    else if (g == max)
        h = kHlsMax / 3 + rd - bd;
    else
        h = 2 * kHlsMax / 3 + gd - rd;
    if (h < 0) h += kHlsMax;
    if (h > kHlsMax) h -= kHlsMax;
    return MakeHLS(h, l, s);
}

namespace {

int HueToRGB(int m1, int m2, int h) {
    if (h < 0) h += kHlsMax;
    if (h > kHlsMax) h -= kHlsMax;
    if (h < kHlsMax / 6) return m1 + ((m2 - m1) * h + kHlsMax / 12) / (kHlsMax / 6);
    if (h < kHlsMax / 2) return m2;
    if (h < 2 * kHlsMax / 3)
        return m1 + ((m2 - m1) * (2 * kHlsMax / 3 - h) + kHlsMax / 12) / (kHlsMax / 6);
    return m1;
}

int Component(int m1, int m2, int h) {
    // Rounds the 0..252 ramp onto 0..255, so 252 becomes 255.
    return std::clamp((HueToRGB(m1, m2, h) * 255 + kHlsMax / 2) / kHlsMax, 0, 255);
}

}  // namespace

TRgb HLSToRGB(THls hls) {
    const int h = HueOf(hls), l = LightnessOf(hls), s = SaturationOf(hls);
    if (s == 0) {
        const int v = std::min(255, l * 255 / kHlsMax);
        return MakeRGB(v, v, v);
    }
    // For red (l 126, s 252), m2 = 252 and m1 = 0, so the red channel, sampled at hue 84, is 255.
    const int m2 = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax
                                    : l + s - (l * s + kHlsMax / 2) / kHlsMax;
    const int m1 = 2 * l - m2;
    return MakeRGB(Component(m1, m2, h + kHlsMax / 3), Component(m1, m2, h),
                   Component(m1, m2, h - kHlsMax / 3));
}

TRgb WithLightness(TRgb rgb, int lightness) {
    const THls hls = RGBToHLS(rgb);
    return HLSToRGB(MakeHLS(HueOf(hls), std::clamp(lightness, 0, 255), SaturationOf(hls)));
}

bool FrameShadesOf(TRgb rgb, TFrameShades& shades) {
    const int l = LightnessOf(RGBToHLS(rgb));
    if (l == 0) return false;
    // Blue at l 126 gets the lightnesses 168, 63 and 84.
    shades.Highlight = WithLightness(rgb, std::min(239, l + l / 3));
    shades.Dark = WithLightness(rgb, std::min(239, l - l / 2));
    shades.Shadow = WithLightness(rgb, std::min(239, l - l / 3));
    return true;
}

TRgb LighterShade(TRgb rgb) {
    const int l = LightnessOf(RGBToHLS(rgb));
    // Grey 128 has l 126; adding 31 gives 157, which converts to 158 per channel.
    return WithLightness(rgb, std::min(255, l + l / 4));
}

TRgb DarkerShade(TRgb rgb) {
    const int l = LightnessOf(RGBToHLS(rgb));
    return WithLightness(rgb, std::min(255, l - l / 4));
}

TFrameRings FrameRingsFor(bool raised, bool pressed) {
    if (!pressed)
        return raised ? TFrameRings{fcHighlight, fcDark, fcFace, fcShadow}
                      : TFrameRings{fcHighlight, fcShadow, fcFace, fcFace};
    return raised ? TFrameRings{fcDark, fcHighlight, fcShadow, fcFace}
                  : TFrameRings{fcShadow, fcHighlight, fcFace, fcFace};
}

}  // namespace controls::common
