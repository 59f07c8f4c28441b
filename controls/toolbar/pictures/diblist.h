#pragma once

// TDIBList32: images of one size with full alpha, kept one below the other
// in a single TDIB32 strip, with an overlay table; and the "PngDIB" form
// in which a strip is stored: the image count, then (when there are images)
// one PNG of the whole strip.
//
// Drawing is planned here as plain data (what to fill, which rectangle to
// blend at which opacity or through which effects) and carried out onto a
// TDIB32 natively or onto a device context on Windows (diblist_win.cpp).

#include <array>
#include <cstdint>
#include <functional>

#include "controls/toolbar/pictures/dib32.h"
#include "runtime/streams.h"

#ifdef _WIN32
#include "gui/win.h"
#endif

namespace toolbar {

// Colour values as the library passes them: 0x00BBGGRR.
inline constexpr uint32_t kDrawNoColor = 0xFFFFFFFF;       // -1: nothing
inline constexpr uint32_t kDrawDefaultColor = 0xFF000000;  // the default colour

// Draw styles: bit 0 draws over what is there; the low 4 bits also choose
// the look.
inline constexpr uint32_t kDrawTransparent = 1;
inline constexpr uint32_t kDrawBlend25 = 2;
inline constexpr uint32_t kDrawBlend50 = 4;

inline constexpr int kOverlayCount = 15;

// What one Draw does, in order.
struct TDIBListDrawPlan {
    TRect Target;  // (X, Y, Width, Height) on the device
    bool Fill = false;
    uint32_t FillColor = 0;  // 0x00RRGGBB
    bool Image = false;
    TRect Source;               // in the strip
    uint8_t Opacity = 255;      // when not through effects
    bool Effects = false;       // tint, then add, in EffectColor
    uint32_t EffectColor = 0;   // 0x00RRGGBB
    uint32_t TintStrength = 0;  // alpha byte of the tint
    bool Overlay = false;
    TRect OverlaySource;
};

// The image and overlay steps of a plan (the fill is the target's own):
// blends of a strip rectangle at an opacity, or through colour effects.
using TBlendStep = std::function<void(const TRect& source, uint8_t opacity)>;
using TEffectsStep = std::function<void(const TRect& source, const TColorEffects& effects)>;
void RunDrawPlanImages(const TDIBListDrawPlan& plan, const TBlendStep& blend,
                       const TEffectsStep& effects);

class TDIBList32 : public runtime::TObject {
  public:
    // Width or Height not above 0 raises EDIB32Error "Invalid parameters".
    TDIBList32(int32_t width, int32_t allocBy, int32_t height);

    [[nodiscard]] int32_t Width() const { return width_; }
    [[nodiscard]] int32_t Height() const { return height_; }
    [[nodiscard]] int32_t Count() const { return count_; }
    [[nodiscard]] int32_t Capacity() const { return capacity_; }
    [[nodiscard]] int32_t AllocBy() const { return allocBy_; }
    // Width x (Capacity x Height); empty while the capacity is 0.
    [[nodiscard]] const TDIB32& Strip() const { return strip_; }
    [[nodiscard]] TDIB32& Strip() { return strip_; }

    // Empties the list for images of a new size; the same rules as the
    // constructor.
    void Reset(int32_t width, int32_t height, int32_t allocBy);

    // Room for n transparent images before index (index == Count appends).
    // On failure the list is as it was.
    void Insert(int32_t index, int32_t n);
    // Appends a copy of a Width x Height rectangle of source; another size,
    // null or the strip itself raises "Invalid parameters".
    void AddFromDIB(const TDIB32* source, const TRect& sourceRect);

    // The image's rectangle in the strip; empty outside 0..Count-1.
    [[nodiscard]] TRect ImageRect(int32_t index) const;

    // Overlay numbers 1..15 name images drawn over others.
    void SetOverlay(int32_t overlay, int32_t index);
    [[nodiscard]] int32_t Overlay(int32_t overlay) const;

    // Width and Height of 0 mean the image's; larger ones are cut to it.
    // `visible` is the part of the device that can be drawn on; highlight
    // (0x00BBGGRR) stands in for a blend colour of kDrawDefaultColor.
    [[nodiscard]] TDIBListDrawPlan PlanDraw(int32_t index, int32_t overlay, const TRect& visible,
                                            int32_t x, int32_t y, int32_t width, int32_t height,
                                            uint32_t bkColor, uint32_t blendColor, uint32_t style,
                                            uint32_t highlight) const;
    // Carries a plan out onto an image.
    void DrawPlanTo(const TDIBListDrawPlan& plan, TDIB32& dest) const;
#ifdef _WIN32
    // The image and the overlay onto a device context, the default blend
    // colour being the system's highlight.
    void Draw(int32_t index, int32_t overlay, HDC dc, int32_t x, int32_t y, int32_t width,
              int32_t height, uint32_t bkColor, uint32_t blendColor, uint32_t style) const;
    void DrawBlended(int32_t index, HDC dc, int32_t x, int32_t y, uint8_t opacity) const;
    void DrawWithEffects(int32_t index, HDC dc, int32_t x, int32_t y,
                         const TColorEffects& effects) const;
    // Appends image `index` of a system image list, its alpha recovered.
    void AddFromImageList(HIMAGELIST list, int32_t index);
#endif

    // The same count, size and pixels of the images.
    [[nodiscard]] bool SameContent(const TDIBList32& other) const;
    // Count, size, capacity, overlays and strip of other; null empties.
    void Assign(const TDIBList32* other);

  private:
    void SetSize(int32_t width, int32_t height, int32_t allocBy);

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t allocBy_ = 1;
    std::array<int32_t, kOverlayCount> overlays_{};
    TDIB32 strip_;
};

// AllocBy for images of width x height asked as `requested`: a sensible
// number of images per 16 KiB for 0 or less, and no more than 1 MiB at a
// time.
[[nodiscard]] int32_t DIBListAllocBy(int32_t width, int32_t height, int32_t requested);

// ---- "PngDIB" -------------------------------------------------------------------------

// Reads a strip: N, then for N above 0 a PNG of Width x (N x Height) whose
// images are appended; a PNG of any other size adds nothing. Answers the
// number of images added. PNG errors pass through.
int32_t ReadPngStrip(runtime::TStream& stream, TDIBList32& list);
// Writes Count, then the first Count images as one PNG.
void WritePngStrip(runtime::TStream& stream, const TDIBList32& list);

// A PNG into an image sized to it, and an image out as a PNG; an image of
// zero width or height raises EStreamError "Invalid image dimensions".
void PNGBitmapLoad(runtime::TStream& stream, TDIB32& image);
void PNGBitmapSave(runtime::TStream& stream, const TDIB32& image);
inline constexpr const char* SPngInvalidImageDimensions = "Invalid image dimensions";

}  // namespace toolbar
