#pragma once

// TDIB32: a 32-bit image with alpha, top-down rows of 0xAARRGGBB pixels with
// no padding, and the software pixel arithmetic done on it: blending with an
// overall opacity, copying, resampling with filtering, the embossed
// disabled look and alpha recovery from two renderings. Rectangles are the
// class library's plain geometry (gui/geometry.h, portable).
//
// The pixels live in a surface the image asks for at each new size: memory
// of the process here. An image that a device context must draw into (the
// toolbar's, on Windows) keeps them in a DIB section instead, by making its
// own surfaces.

#include <cstdint>
#include <functional>
#include <memory>

#include "gui/geometry.h"
#include "runtime/exceptions.h"
#include "runtime/object.h"

namespace codecs {

class EDIB32Error : public runtime::Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EDIB32Error"; }
};

inline constexpr const char* SDIB32InvalidParameters = "Invalid parameters";
inline constexpr const char* SDIB32TooLarge = "Image too large";

using gui::TRect;

// Clips a transfer of `source` (a rectangle of an image with
// `sourceBounds`) to (x, y) of a target with `destBounds`: false when
// nothing of it lands; otherwise `source` becomes the part that does and
// (x, y) where it goes.
[[nodiscard]] bool ClipTransfer(const TRect& sourceBounds, const TRect& destBounds, int32_t& x,
                                int32_t& y, TRect& source);

// D with S drawn over it by S's alpha: alpha 0 leaves D, 0xFF gives S,
// otherwise each channel is (w S + (256 - w) D + 127) >> 8 with
// w = alpha + alpha >> 7, and the result's alpha byte is 0.
[[nodiscard]] uint32_t BlendPixel(uint32_t dest, uint32_t source);

// Blends `count` source pixels over the destination, each source alpha
// first scaled by `opacity` (255 keeps it; 0 draws nothing).
void BlendRow(const uint32_t* source, uint32_t* dest, int32_t count, uint8_t opacity);

// round(v * 255 / a) for v below a, else 255.
[[nodiscard]] uint8_t Unpremultiply(uint8_t alpha, uint8_t value);

// Pixels of an image drawn by the system once on opaque black and once on
// opaque white, back to colour and alpha: where both agree the pixel is
// opaque; blue 255 higher on white is fully transparent (0x007F7F7F);
// otherwise alpha = 255 - (white's blue - black's blue) and the colour is
// the black rendering unpremultiplied.
void RecoverImageListAlpha(const uint32_t* onBlack, const uint32_t* onWhite, uint32_t* out,
                           int32_t count);

// Where an image's pixels live.
class TDib32Surface {
  public:
    virtual ~TDib32Surface() = default;
    // Width x height pixels, the top row first.
    [[nodiscard]] virtual uint32_t* Pixels() = 0;
};

class TDIB32 : public runtime::TObject {
  public:
    // Resample modes.
    static constexpr uint32_t ModeBlend = 0x001;
    static constexpr uint32_t ModeSmooth = 0x100;

    TDIB32();
    TDIB32(int32_t width, int32_t height);
    ~TDIB32() override;

    [[nodiscard]] int32_t Width() const { return width_; }
    [[nodiscard]] int32_t Height() const { return height_; }
    [[nodiscard]] TRect Bounds() const { return {0, 0, width_, height_}; }
    [[nodiscard]] bool Empty() const { return pixels_ == nullptr; }
    // Null when empty.
    [[nodiscard]] uint32_t* Pixels() { return pixels_; }
    [[nodiscard]] const uint32_t* Pixels() const { return pixels_; }
    [[nodiscard]] uint32_t* ScanLine(int32_t y) { return pixels_ + size_t(y) * size_t(width_); }
    [[nodiscard]] const uint32_t* ScanLine(int32_t y) const {
        return pixels_ + size_t(y) * size_t(width_);
    }
    [[nodiscard]] uint32_t Pixel(int32_t x, int32_t y) const { return ScanLine(y)[x]; }

    // Negative sizes count as 0; with either 0 there are no pixels. A new
    // size makes a new image (all pixels 0, or left as the memory held them
    // for a caller that writes every pixel: `zeroed` false); with keepPixels
    // the old pixels go back at the top-left corner. More than
    // kMaxDib32Pixels raises "Image too large".
    void SetDimensions(int32_t width, int32_t height, bool keepPixels, bool zeroed = true);

    void Fill(uint32_t value);
    void FillRect(const TRect& rect, uint32_t value);

    // The same size and pixels as `other`; null makes this image empty.
    virtual void Assign(const TDIB32* other);
    // Takes `other`'s pixels, leaving it empty. Null or this image raises
    // "Invalid parameters".
    void TakeOver(TDIB32* other);
    // A new image with this one's pixels; this one becomes empty.
    [[nodiscard]] std::unique_ptr<TDIB32> Detach();

    // Copies the part of `sourceRect` inside this image to (x, y) of `dest`,
    // clipped to it; with `exchange` the two areas swap. Null raises
    // "Invalid parameters".
    void CopyRectTo(TDIB32* dest, int32_t x, int32_t y, const TRect& sourceRect, bool exchange);

    // Blends the part of `sourceRect` inside this image onto `dest` at
    // (x, y) with an overall opacity.
    void BlendTo(TDIB32& dest, int32_t x, int32_t y, const TRect& sourceRect,
                 uint8_t opacity) const;
    // Scales `sourceRect` (inside this image, not empty) into `destRect` of
    // `dest`: bilinear (ModeSmooth) or nearest when enlarging, area-weighted
    // when shrinking; ModeBlend blends the result instead of replacing.
    void ResampleTo(TDIB32& dest, const TRect& destRect, const TRect& sourceRect,
                    uint32_t mode) const;

    // The embossed disabled look of `sourceRect` drawn onto `dest` at
    // (x, y): the image's dark, opaque pixels as a mask, blended in the
    // highlight colour one pixel down and right, then in the shadow colour
    // in place (colours 0x00RRGGBB).
    void DrawDisabledTo(TDIB32& dest, int32_t x, int32_t y, const TRect& sourceRect,
                        uint32_t highlight, uint32_t shadow) const;

  protected:
    // A surface of width x height pixels (both above 0), all 0 when
    // `zeroed`.
    [[nodiscard]] virtual std::unique_ptr<TDib32Surface> NewSurface(int32_t width, int32_t height,
                                                                    bool zeroed) const;
    [[nodiscard]] TDib32Surface* Surface() const { return surface_.get(); }

    // The disabled look's mask of `sourceRect` (clipped to the image) in
    // each of the two colours, handed to `draw` with the offset of its
    // place: the highlight one pixel down and right, then the shadow.
    void DisabledMasks(
        const TRect& sourceRect, uint32_t highlight, uint32_t shadow,
        const std::function<void(const TDIB32& mask, int32_t dx, int32_t dy)>& draw) const;

  private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<TDib32Surface> surface_;
    uint32_t* pixels_ = nullptr;
};

}  // namespace codecs
