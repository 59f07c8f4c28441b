#pragma once

// Pictures on GDI: transparency masks, masked stretched drawing, the
// device-independent copy of a bitmap and its remapping to the display
// palette, the strip drawing of animated pictures, and a decoded frame as
// bitmaps. Every device context and bitmap made here is owned by a handle
// type and freed on every path.

#include <cstdint>
#include <vector>

#include "controls/html/images.h"
#include "gui/handles.h"
#include "gui/win.h"

namespace html {

// A one-bit bitmap of the bitmap's size: 1 (white) where a pixel has the
// key colour, 0 elsewhere; the key is the lower-left pixel's colour unless
// useColor. Null on error.
gui::TBitmapHandle MakeTransparencyMask(HBITMAP bitmap, bool useColor = false, COLORREF color = 0);

// Draws the picture stretched into (x, y, width, height) so that pixels
// white in the mask leave the destination unchanged. On a monochrome
// destination nothing is drawn.
void StretchDrawMasked(HDC dc, HBITMAP picture, HBITMAP mask, int x, int y, int width, int height);

// A device-independent copy of a bitmap's pixels (16 and 32 bits a pixel
// are read as 24), read under a palette.
class TDib {
  public:
    // Raises runtime::EOutOfMemory when no row could be read.
    TDib(HDC dc, HBITMAP bitmap, HPALETTE palette);
    // A device bitmap of the copy on the screen, under the palette.
    gui::TBitmapHandle CreateDeviceBitmap(HPALETTE palette) const;
    const BITMAPINFOHEADER& Header() const {
        return *reinterpret_cast<const BITMAPINFOHEADER*>(info_.data());
    }
    const std::vector<uint8_t>& Bits() const { return bits_; }

    // Bytes of a row of n bits, padded to 32 bits.
    static uint32_t DibRowBytes(uint32_t bits) { return (bits + 31) / 32 * 4; }

  private:
    std::vector<uint8_t> info_;  // the header and its colour table
    std::vector<uint8_t> bits_;
};

// The bitmap in the palette's colours as a new device bitmap (a copy when
// there is no palette).
gui::TBitmapHandle RemapToDisplayPalette(HBITMAP bitmap, HPALETTE palette);

// Draws the source rectangle of a strip (a bitmap and its optional mask)
// stretched into the destination, mask-white pixels left alone: halftone
// onto a device of 8 bits or fewer, colour-on-colour otherwise.
void StretchDrawStripPart(HDC dc, HBITMAP strip, HBITMAP mask, HPALETTE palette, const RECT& dest,
                          const RECT& source);

// A decoded frame as a 32-bit bitmap and, when it has one, its one-bit
// mask (white = transparent).
struct TFrameBitmaps {
    gui::TBitmapHandle Picture;
    gui::TBitmapHandle Mask;
};
TFrameBitmaps FrameBitmaps(const TPictureFrame& frame);

// Draws a frame's pixels (its mask left aside) stretched into the
// destination: halftone onto a device of 8 bits or fewer, colour-on-colour
// otherwise.
void DrawFramePixels(HDC dc, const TPictureFrame& frame, const RECT& dest);

}  // namespace html
