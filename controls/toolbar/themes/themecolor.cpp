/*
 * Colour helpers for toolbar themes: they blend two colours by a percent or byte weight, shift or
 * weigh channels, measure distance in a channel-weighted space, and push a colour far enough from
 * a background. Most take TColor and first turn it into TRgb with ResolveColor. GradientRamp
 * builds evenly stepped colour runs, and TGradientRampCache keeps a few of them in a round-robin
 * store reached through GradientRamps(). FilterImagePixels applies threshold, gray, tint and
 * opacity to 0xRRGGBB pixels in that order.
 */
#include "controls/toolbar/themes/themecolor.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace toolbar {

namespace {

using controls::common::BlueOf;
using controls::common::GreenOf;
using controls::common::MakeRGB;
using controls::common::RedOf;

// The contrast space's channel weights; single precision as the scale was
// first defined.
constexpr float kWeightRed = 195.0f / 255.0f;
constexpr float kWeightGreen = 390.0f / 255.0f;
constexpr float kWeightBlue = 65.0f / 255.0f;

struct TVec {
    double R, G, B;
};

TVec Scaled(TRgb c) {
    return {RedOf(c) * double{kWeightRed}, GreenOf(c) * double{kWeightGreen},
            BlueOf(c) * double{kWeightBlue}};
}

double Length(TVec v) {
    return std::sqrt(v.R * v.R + v.G * v.G + v.B * v.B);
}

// Clamps a weighted channel to [0, limit], divides the weight back out and rounds; limit is 255
// times the weight, so the result stays in 0..255.
int ToChannel(double scaled, float weight, double limit) {
    const double clamped = std::clamp(scaled, 0.0, limit);
    return std::clamp(static_cast<int>(std::lround(clamped / double{weight})), 0, 255);
}

}  // namespace

TRgb MixColorsPercent(TColor c1, TColor c2, int w) {
    const TRgb a = ResolveColor(c1), b = ResolveColor(c2);
    // A weight below 100 is read as a percent and any larger one on a 0..1000 scale. The added s /
    // 2 rounds to nearest: w=50 on 255 and 0 gives (12750 + 50) / 100 = 128.
    const int s = w < 100 ? 100 : 1000;
    const auto mix = [&](int x, int y) { return (x * w + y * (s - w) + s / 2) / s; };
    return MakeRGB(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)), mix(BlueOf(a), BlueOf(b)));
}

TRgb MixColorsByte(TColor c1, TColor c2, int w) {
    assert(w >= 0 && w < 256);
    const TRgb a = ResolveColor(c1), b = ResolveColor(c2);
    // Divides by 256 rather than 255, so w=255 mixing 255 with 0 gives 65025 >> 8 = 254.
    const auto mix = [&](int x, int y) { return (x * w + y * (255 - w)) >> 8; };
    return MakeRGB(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)), mix(BlueOf(a), BlueOf(b)));
}

TRgb MixColorsNearest(TColor c1, TColor c2, int w) {
    return NearestColor(MixColorsByte(c1, c2, w));
}

TRgb ShiftColorChannels(TColor c, int d) {
    const TRgb v = ResolveColor(c);
    const auto shift = [d](int x) { return std::clamp(x + d, 0, 255); };
    return MakeRGB(shift(RedOf(v)), shift(GreenOf(v)), shift(BlueOf(v)));
}

int ColorLightness(TColor c) {
    const TRgb v = ResolveColor(c);
    // The weights sum to 256, so white gives 256 * 255 >> 8 = 255 and the result stays in 0..255.
    return (76 * RedOf(v) + 150 * GreenOf(v) + 30 * BlueOf(v)) >> 8;
}

namespace {
double RgbDistance(TRgb a, TRgb b) {
    const TVec x = Scaled(a), y = Scaled(b);
    return Length({x.R - y.R, x.G - y.G, x.B - y.B});
}
}  // namespace

double ColorDistance(TColor a, TColor b) {
    return RgbDistance(ResolveColor(a), ResolveColor(b));
}

void EnsureContrast(TColor& c, TColor background, int threshold) {
    const TRgb colour = ResolveColor(c), back = ResolveColor(background);
    const TVec cv = Scaled(colour), bv = Scaled(back);
    const double backFromBlack = Length(bv);
    // Needed distance is threshold on backgrounds at least 220 from black and grows toward twice
    // threshold on darker ones: at 110 it is 1.5 * threshold, at black 2 * threshold.
    const double needed = backFromBlack >= 220 ? threshold : threshold * (2 - backFromBlack / 220);
    if (RgbDistance(colour, back) > needed) return;

    // White in the weighted space; its length is about 441, which the 442 below stands for.
    const TVec white{195, 390, 65};
    const bool fartherFromBlack = Length(cv) > backFromBlack;
    // Move toward white when the colour is lighter than the background, unless the background lies
    // within needed of white; otherwise move toward black, unless the background lies within
    // needed of black.
    const bool toWhite = fartherFromBlack ? backFromBlack < 442 - needed : backFromBlack < needed;
    const TVec corner = toWhite ? white : TVec{0, 0, 0};

    // The line runs from the corner through the colour; of its two points
    // at the needed distance from the background, take the one nearer the
    // corner.
    TVec d{cv.R - corner.R, cv.G - corner.G, cv.B - corner.B};
    // The 0.01 floor keeps the division finite when the colour sits on the corner itself.
    const double length = std::max(Length(d), 0.01);
    d = {d.R / length, d.G / length, d.B / length};
    const TVec toBack{bv.R - corner.R, bv.G - corner.G, bv.B - corner.B};
    const double along = d.R * toBack.R + d.G * toBack.G + d.B * toBack.B;
    // Solves |corner + s*d - back| = needed for s. A negative discriminant, where the line misses
    // that sphere, is floored to 0, which takes the point on the line nearest the background.
    const double discriminant =
        std::max(0.0, along * along - (Length(toBack) * Length(toBack) - needed * needed));
    const double root = std::sqrt(discriminant);
    const double s1 = along - root, s2 = along + root;
    const double s = std::abs(s1) <= std::abs(s2) ? s1 : s2;
    const TVec p{corner.R + s * d.R, corner.G + s * d.G, corner.B + s * d.B};
    // ToChannel clamps the point back into the colour cube, so the result may fall short of the
    // needed distance.
    c = gui::MakeColor(MakeRGB(ToChannel(p.R, kWeightRed, 195), ToChannel(p.G, kWeightGreen, 390),
                               ToChannel(p.B, kWeightBlue, 65)));
}

TColor Contrasted(TColor c, TColor background, int threshold) {
    EnsureContrast(c, background, threshold);
    return c;
}

std::vector<TRgb> GradientRamp(int n, TRgb c1, TRgb c2) {
    if (n <= 0) return {};
    if (n == 1) {
        return {MakeRGB((RedOf(c1) + RedOf(c2)) / 2, (GreenOf(c1) + GreenOf(c2)) / 2,
                        (BlueOf(c1) + BlueOf(c2)) / 2)};
    }
    std::vector<TRgb> ramp(static_cast<size_t>(n));
    // Rounded to nearest on both sides of zero, so a falling channel ends on
    // its last colour as a rising one does.
    const auto step = [n](int i, int a, int b) {
        // Worked case with n=3 from 255 to 0: i=1 gives delta -255, (-255 - 1) / 2 = -128, channel
        // 127. At i = n-1 the division is exact, so the last entry equals c2.
        const int delta = i * (b - a);
        const int half = (n - 1) / 2;
        return a + (delta >= 0 ? delta + half : delta - half) / (n - 1);
    };
    for (int i = 0; i < n; ++i) {
        ramp[static_cast<size_t>(i)] =
            MakeRGB(step(i, RedOf(c1), RedOf(c2)), step(i, GreenOf(c1), GreenOf(c2)),
                    step(i, BlueOf(c1), BlueOf(c2)));
    }
    return ramp;
}

const std::vector<TRgb>& TGradientRampCache::Get(int n, TRgb c1, TRgb c2) {
    for (const Entry& e : entries_) {
        // Entries with an empty ramp never match, so n <= 0 requests and cleared slots are rebuilt
        // on each call.
        if (e.N == n && e.C1 == c1 && e.C2 == c2 && !e.Ramp.empty()) return e.Ramp;
    }
    // A miss overwrites the oldest slot. A returned reference stays valid only until kEntries more
    // misses or Clear.
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    e = {n, c1, c2, GradientRamp(n, c1, c2)};
    ++computed_;
    return e.Ramp;
}

void TGradientRampCache::Clear() {
    // computed_ keeps its count across Clear.
    for (Entry& e : entries_) e = Entry{};
    next_ = 0;
}

TGradientRampCache& GradientRamps() {
    // A single cache, shared by every caller and built on first use.
    static TGradientRampCache cache;
    return cache;
}

namespace {

// Mixes b into a by amount (0..255), the weight spread to 0..256.
uint32_t MixPixel(uint32_t a, uint32_t b, int amount) {
    // Maps 0..255 onto 0..256, so amount 255 yields b exactly and 0 yields a; only the low three
    // bytes are mixed and the top byte comes out zero.
    const uint32_t w = static_cast<uint32_t>(amount + (amount >> 7));
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t x = a >> shift & 0xFF, y = b >> shift & 0xFF;
        out |= ((y * w + x * (256 - w)) >> 8) << shift;
    }
    return out;
}

}  // namespace

void FilterImagePixels(const uint32_t* image, uint32_t* device, int count,
                       const TImageFilter& filter) {
    const uint32_t tint = SwapRedBlue(filter.Tint);
    for (int i = 0; i < count; ++i) {
        uint32_t p = image[i] & 0xFFFFFF;
        // Key pixels leave the device pixel as it was.
        if (p == kFilterKeyPixel) continue;
        if (filter.Threshold || filter.Gray != 0) {
            // Luminance is (R + 2G + B) / 4 from the source pixel, and gray uses it even after
            // threshold has replaced p.
            const uint32_t l = ((p >> 16 & 0xFF) + 2 * (p >> 8 & 0xFF) + (p & 0xFF)) / 4;
            if (filter.Threshold) p = l > 253 ? 0 : 0xFFFFFF;
            if (filter.Gray != 0) {
                const uint32_t gray = l << 16 | l << 8 | l;
                p = filter.Gray >= 255 ? gray : MixPixel(p, gray, filter.Gray);
            }
        }
        if (filter.TintAmount != 0) p = MixPixel(p, tint, filter.TintAmount);
        // Opacity mixes the filtered pixel over what the device already holds; 255 writes it
        // outright.
        if (filter.Opacity < 255) p = MixPixel(device[i] & 0xFFFFFF, p, filter.Opacity);
        device[i] = p;
    }
}

}  // namespace toolbar
