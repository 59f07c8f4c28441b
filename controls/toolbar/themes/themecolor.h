#pragma once

// Colour arithmetic of the themes (mixing, lightness, contrast), the
// gradient ramps with their cache, and the per-pixel filter that item
// images of ordinary image lists are drawn through. Colour arguments may be
// system colours; they are resolved through the theme environment. Portable.

#include <cstdint>
#include <vector>

#include "controls/toolbar/themes/themeenv.h"

namespace toolbar {

// Per channel (c1 w + c2 (s - w) + s / 2) div s, s = 100 for w below 100
// and 1000 otherwise (w of 100 or more is per mille).
TRgb MixColorsPercent(TColor c1, TColor c2, int w);
// Per channel (c1 w + c2 (255 - w)) shr 8; w must be below 256.
TRgb MixColorsByte(TColor c1, TColor c2, int w);
// MixColorsByte, then the nearest colour the screen shows.
TRgb MixColorsNearest(TColor c1, TColor c2, int w);
// d added to each channel, clamped to 0..255.
TRgb ShiftColorChannels(TColor c, int d);
// (76 R + 150 G + 30 B) shr 8.
int ColorLightness(TColor c);
inline bool IsDarkColor(TColor c, int threshold) {
    return ColorLightness(c) < threshold;
}
// Euclidean distance in the space that weighs red by 195/255, green by
// 390/255 and blue by 65/255.
double ColorDistance(TColor a, TColor b);
// Moves c away from the background until their distance reaches the
// threshold (less for dark backgrounds), towards white or black.
void EnsureContrast(TColor& c, TColor background, int threshold);
// The same, returning the new colour.
TColor Contrasted(TColor c, TColor background, int threshold);

// 0x00BBGGRR to 0x00RRGGBB, and to an opaque 32-bit pixel 0xFFRRGGBB.
constexpr uint32_t SwapRedBlue(uint32_t c) {
    return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
}
constexpr uint32_t ColorRefToPixel(uint32_t c) {
    return 0xFF000000u | SwapRedBlue(c & 0xFFFFFF);
}

// The n colours of a linear gradient from c1 to c2 (RGB values); one colour,
// the midpoint, for n = 1.
std::vector<TRgb> GradientRamp(int n, TRgb c1, TRgb c2);

// The last 16 ramps, replaced round-robin.
class TGradientRampCache {
  public:
    static constexpr int kEntries = 16;
    const std::vector<TRgb>& Get(int n, TRgb c1, TRgb c2);
    // How many ramps were computed (a cache miss each).
    [[nodiscard]] int Computed() const { return computed_; }
    void Clear();

  private:
    struct Entry {
        int N = 0;
        TRgb C1 = 0, C2 = 0;
        std::vector<TRgb> Ramp;
    };
    Entry entries_[kEntries];
    int next_ = 0;
    int computed_ = 0;
};
TGradientRampCache& GradientRamps();

// What DrawImageListFiltered does to every image pixel (0x00RRGGBB).
struct TImageFilter {
    bool Threshold = false;  // light pixels black, all others white
    int Gray = 0;            // 0 none; 255 fully gray; else mixed by the amount
    TRgb Tint = 0;           // RGB tint colour
    int TintAmount = 0;      // 0 none
    int Opacity = 255;       // below 255 mixed with the device's pixel
    [[nodiscard]] bool Any() const {
        return Threshold || Gray != 0 || TintAmount != 0 || Opacity < 255;
    }
};
// The key colour the image is drawn over; pixels left at it are skipped.
inline constexpr uint32_t kFilterKeyPixel = 0x203241;
// Filters the image pixels over the device pixels (both 0x00RRGGBB rows of
// count pixels); the device row receives the result.
void FilterImagePixels(const uint32_t* image, uint32_t* device, int count,
                       const TImageFilter& filter);

}  // namespace toolbar
