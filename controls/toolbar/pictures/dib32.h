#pragma once

// The toolbar's 32-bit image: the codec library's TDIB32 with the colour
// effects and, on Windows, its pixels in a DIB section selected into a
// memory device context (the class library's TBitmap) and the drawing onto
// device contexts, done in software on pixels read back from the device
// (dib32_win.cpp).

#include <cstdint>

#include "codecs/dib32.h"

#ifdef _WIN32
#include "gui/win.h"
#endif

namespace toolbar {

class TColorEffects;

using codecs::BlendPixel;
using codecs::BlendRow;
using codecs::ClipTransfer;
using codecs::EDIB32Error;
using codecs::RecoverImageListAlpha;
using codecs::SDIB32InvalidParameters;
using codecs::SDIB32TooLarge;
using codecs::Unpremultiply;
using gui::TRect;

class TDIB32 : public codecs::TDIB32 {
  public:
    TDIB32() = default;
    TDIB32(int32_t width, int32_t height);

    // Like BlendTo, each pixel first going through the effects against
    // the destination pixel.
    void EffectsTo(codecs::TDIB32& dest, int32_t x, int32_t y, const TRect& sourceRect,
                   const TColorEffects& effects) const;

#ifdef _WIN32
    // ---- onto device contexts (Windows) --------------------------------------------------
    // The memory device context with the image's DIB section selected, and
    // the section; null when the image is empty. Pixels drawn there by GDI
    // are seen through Pixels() once GdiFlush() has run.
    [[nodiscard]] HDC DC() const;
    [[nodiscard]] HBITMAP Handle() const;

    // Plain copies (alpha ignored), stretched by the system: the image from its
    // top-left into `rect`, clipped to it; the part of `sourceRect` inside
    // the image to (x, y); `sourceRect` stretched into `destRect`.
    void CopyToDC(HDC dc, const TRect& rect) const;
    void CopyToDC(HDC dc, int32_t x, int32_t y, const TRect& sourceRect) const;
    void StretchToDC(HDC dc, const TRect& destRect, const TRect& sourceRect) const;

    // Blends the part of `sourceRect` inside the image onto the device at
    // (x, y), within its clip box, with an overall opacity. The device's
    // pixels are read back and written again: in one block up to 64 x 64
    // pixels, row by row for larger areas.
    void BlendToDC(HDC dc, int32_t x, int32_t y, const TRect& sourceRect, uint8_t opacity) const;
    // Like BlendToDC, each pixel first going through the effects against
    // the device's pixel.
    void EffectsToDC(HDC dc, int32_t x, int32_t y, const TRect& sourceRect,
                     const TColorEffects& effects) const;

    // `sourceRect` into `destRect` of the device; nothing when `destRect` is
    // not visible. Equal sizes blend (mode's low byte ModeBlend) or copy;
    // other sizes are resampled (with ModeBlend or ModeSmooth) into a
    // scratch image of the visible part and blended or copied, else
    // stretched by the system.
    void DrawTo(HDC dc, const TRect& destRect, uint32_t mode, const TRect& sourceRect) const;

    // Draws image `index` of a system image list into this image at (x, y),
    // `width` x `height` of it (0: the list's image size), clipped to the
    // image. With recoverAlpha the image is drawn on opaque black here and on
    // opaque white in a scratch image, and the two give colour and alpha
    // (RecoverImageListAlpha); without, it is drawn once as the system draws it.
    void DrawImageListImage(HIMAGELIST list, int32_t index, int32_t x, int32_t y, int32_t width = 0,
                            int32_t height = 0, bool recoverAlpha = false);

    // The embossed disabled look of `sourceRect` onto the device at (x, y),
    // in the system's button highlight and shadow colours.
    void DrawDisabled(HDC dc, int32_t x, int32_t y, const TRect& sourceRect) const;

  protected:
    // In a DIB section with its memory device context.
    [[nodiscard]] std::unique_ptr<codecs::TDib32Surface> NewSurface(int32_t width, int32_t height,
                                                                    bool zeroed) const override;
#endif
};

}  // namespace toolbar
