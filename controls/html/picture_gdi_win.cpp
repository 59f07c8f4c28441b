/*
 * Wraps the GDI steps for drawing decoded pictures: making one-bit transparency masks from a key
 * colour, stretching a picture through such a mask, reading a bitmap into a device-independent
 * copy and back under a palette, and turning a frame's 32-bit pixels into a DIB section plus a
 * one-bit mask. TSelectPalette and TStretchMode are scope guards that set palette and stretch-mode
 * state on a device context and restore it when they go out of scope. Every device context and
 * selection is held in a handle or selector declared after the objects it selects, so each
 * selection is undone before the objects are freed.
 */
#include "controls/html/picture_gdi_win.h"

#include <algorithm>
#include <cstring>

#include "runtime/exceptions.h"

namespace html {

namespace {

constexpr DWORD kPaletteRelative = 0x02000000;

// All three fields stay 0 when the bitmap is null or cannot be queried, so callers test Width or
// Height against 0 to reject it.
struct TBitmapSize {
    int Width = 0, Height = 0, Bits = 0;
};

// Bits is planes times bits per plane, which gives the same figure for planar and packed bitmaps.
TBitmapSize SizeOf(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || GetObjectW(bitmap, sizeof(bm), &bm) == 0) return {};
    return {bm.bmWidth, bm.bmHeight, bm.bmPlanes * bm.bmBitsPixel};
}

// Selects a palette (when there is one) as a background palette and
// realises it; selects the old one back.
class TSelectPalette {
  public:
    // The palette is selected as a background palette (TRUE), so realising it does not take over
    // the system palette from the foreground window.
    TSelectPalette(HDC dc, HPALETTE palette) : dc_(dc) {
        if (!palette) return;
        old_ = SelectPalette(dc, palette, TRUE);
        RealizePalette(dc);
    }
    // old_ stays null when no palette was given or the selection failed, and then nothing is put
    // back.
    ~TSelectPalette() {
        if (old_) SelectPalette(dc_, old_, TRUE);
    }
    TSelectPalette(const TSelectPalette&) = delete;
    TSelectPalette& operator=(const TSelectPalette&) = delete;

  private:
    HDC dc_;
    HPALETTE old_ = nullptr;
};

// The screen's device context for the time of a call.
class TScreenDC : public gui::TWindowDC {
  public:
    TScreenDC() : TWindowDC(nullptr) {}
};

// The header of a frame's pixels as a top-down 32-bit DIB.
BITMAPINFO FrameInfo(const TPictureFrame& frame) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = frame.Width;
    info.bmiHeader.biHeight = -frame.Height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Bits a pixel of what a device context draws on: a memory context's
// bitmap (its device capabilities are the screen's), else the device's.
int DeviceBits(HDC dc) {
    // A memory context reports the screen's capabilities, so the depth of its selected bitmap is
    // used instead; if that bitmap reports 0 bits, the device capabilities are used after all.
    if (GetObjectType(dc) == OBJ_MEMDC)
        if (const int bits = SizeOf(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP))).Bits)
            return bits;
    return GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
}

// Halftone onto devices of 8 bits or fewer, colour-on-colour otherwise;
// puts the old mode back.
class TStretchMode {
  public:
    // old_ is read before any change so the destructor can restore it whichever branch runs.
    TStretchMode(HDC dc, int sourceBits) : dc_(dc), old_(GetStretchBltMode(dc)) {
        // Halftone is used only when a deep source (15 bits or more) goes onto a palette device; a
        // 1-bit source leaves the current mode untouched on any device.
        if (DeviceBits(dc) <= 8 && sourceBits >= 15) {
            SetStretchBltMode(dc, HALFTONE);
            // Halftone wants the brush origin set again.
            SetBrushOrgEx(dc, 0, 0, nullptr);
        } else if (sourceBits > 1) {
            SetStretchBltMode(dc, COLORONCOLOR);
        }
    }
    ~TStretchMode() { SetStretchBltMode(dc_, old_); }
    TStretchMode(const TStretchMode&) = delete;
    TStretchMode& operator=(const TStretchMode&) = delete;

  private:
    HDC dc_;
    int old_;
};

}  // namespace

// The source bitmap is selected into its own memory context, so it must not be selected into
// another context while this runs.
gui::TBitmapHandle MakeTransparencyMask(HBITMAP bitmap, bool useColor, COLORREF color) {
    const TBitmapSize size = SizeOf(bitmap);
    // A null bitmap, or one that cannot be queried, reports size 0 and yields a null mask.
    if (size.Width <= 0 || size.Height <= 0) return {};
    TScreenDC screen;
    gui::TDCHandle source(CreateCompatibleDC(screen.Get()));
    gui::TDCHandle target(CreateCompatibleDC(screen.Get()));
    gui::TBitmapHandle mask(CreateBitmap(size.Width, size.Height, 1, 1, nullptr));
    if (!source || !target || !mask) return {};
    // The source context takes the screen's mapping mode so that pixel (0, Height - 1) and the
    // copy's coordinates are device pixels.
    SetMapMode(source.Get(), GetMapMode(screen.Get()));
    gui::TSelectObject selectSource(source.Get(), bitmap);
    gui::TSelectObject selectMask(target.Get(), mask.Get());
    // In a memory context row 0 is the top, so Height - 1 picks the lower-left pixel as the
    // default key.
    const COLORREF key = useColor ? color : GetPixel(source.Get(), 0, size.Height - 1);
    // A copy into one bit gives 1 where the source has the background colour.
    const COLORREF old = SetBkColor(source.Get(), key | kPaletteRelative);
    // The copy from colour to one bit sets each mask bit to 1 where the source matches its
    // background colour and to 0 elsewhere, so this BitBlt is the step that builds the mask.
    const bool done =
        BitBlt(target.Get(), 0, 0, size.Width, size.Height, source.Get(), 0, 0, SRCCOPY) != FALSE;
    // The background colour is restored before the failure test, so the source context is left as
    // it was found on both paths.
    SetBkColor(source.Get(), old);
    if (!done) return {};
    return mask;
}

// The mask must be a one-bit bitmap of the picture's size; the picture is stretched from its full
// size to width by height.
void StretchDrawMasked(HDC dc, HBITMAP picture, HBITMAP mask, int x, int y, int width, int height) {
    const TBitmapSize size = SizeOf(picture);
    // Nothing is drawn when the target size is zero or negative, for example width 0.
    if (size.Width <= 0 || size.Height <= 0 || !mask || width <= 0 || height <= 0) return;
    // A bitmap compatible with the destination tells its format (a memory
    // context's device capabilities are the screen's).
    gui::TBitmapHandle probe(CreateCompatibleBitmap(dc, 1, 1));
    // On a one-bit destination the mask and colour steps below cannot produce the effect, so the
    // draw is skipped.
    if (!probe || SizeOf(probe.Get()).Bits == 1) return;
    gui::TDCHandle inverted(CreateCompatibleDC(dc));
    gui::TDCHandle maskDC(CreateCompatibleDC(dc));
    gui::TDCHandle copyDC(CreateCompatibleDC(dc));
    gui::TDCHandle pictureDC(CreateCompatibleDC(dc));
    // The inverted mask is monochrome like the mask; the copy matches the destination's format so
    // that SRCAND and SRCPAINT combine like with like.
    gui::TBitmapHandle invertedBits(CreateBitmap(size.Width, size.Height, 1, 1, nullptr));
    gui::TBitmapHandle copyBits(CreateCompatibleBitmap(dc, size.Width, size.Height));
    if (!inverted || !maskDC || !copyDC || !pictureDC || !invertedBits || !copyBits) return;
    // The selectors are declared after the handles, so they are destroyed first and each bitmap is
    // deselected before it or its context is freed.
    gui::TSelectObject s1(inverted.Get(), invertedBits.Get());
    gui::TSelectObject s2(maskDC.Get(), mask);
    gui::TSelectObject s3(copyDC.Get(), copyBits.Get());
    gui::TSelectObject s4(pictureDC.Get(), picture);
    // The inverted mask: 1 (white) where the picture shows.
    BitBlt(inverted.Get(), 0, 0, size.Width, size.Height, maskDC.Get(), 0, 0, NOTSRCCOPY);
    // The picture, black where it is transparent.
    BitBlt(copyDC.Get(), 0, 0, size.Width, size.Height, pictureDC.Get(), 0, 0, SRCCOPY);
    BitBlt(copyDC.Get(), 0, 0, size.Width, size.Height, inverted.Get(), 0, 0, SRCAND);
    // When a monochrome source is drawn onto colour, 1 bits take the background colour and 0 bits
    // take the text colour, so the mask draws as white where it is set and black elsewhere.
    const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    // When shrinking, WHITEONBLACK ORs dropped pixels together, so transparent (white) mask pixels
    // win over opaque ones.
    const int oldMode = SetStretchBltMode(dc, WHITEONBLACK);
    // Black where the picture shows, the destination kept elsewhere ...
    StretchBlt(dc, x, y, width, height, maskDC.Get(), 0, 0, size.Width, size.Height, SRCAND);
    // The colour copy is stretched with COLORONCOLOR, which drops pixels instead of mixing them
    // into the black cut-out.
    SetStretchBltMode(dc, COLORONCOLOR);
    // ... and the picture ORed into that black.
    StretchBlt(dc, x, y, width, height, copyDC.Get(), 0, 0, size.Width, size.Height, SRCPAINT);
    // The stretch mode and colours are restored in the reverse order they were changed.
    SetStretchBltMode(dc, oldMode);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
}

// When dc is null, the screen's context is used to read the bits.
TDib::TDib(HDC dc, HBITMAP bitmap, HPALETTE palette) {
    const TBitmapSize size = SizeOf(bitmap);
    // 16- and 32-bit bitmaps are read as 24-bit; a size of 0 bits (unreadable bitmap) becomes 1 so
    // the header stays valid.
    const int bits = size.Bits == 16 || size.Bits == 32 ? 24 : std::max(size.Bits, 1);
    // Formats of 8 bits or fewer need a colour table of 2^bits four-byte entries: for 8 bits that
    // is 4 << 8 = 1024 bytes, and for 1 bit it is 8 bytes.
    info_.assign(sizeof(BITMAPINFOHEADER) + (bits < 9 ? size_t{4} << bits : 0), 0);
    auto& h = *reinterpret_cast<BITMAPINFOHEADER*>(info_.data());
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = size.Width;
    h.biHeight = size.Height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biCompression = BI_RGB;
    // For example, 24 bits at width 3 gives 72 bits, which pads to (72 + 31) / 32 * 4 = 12 bytes a
    // row; with height 2 that is 24 bytes. The positive height makes the rows bottom-up.
    h.biSizeImage = DibRowBytes(uint32_t(bits) * uint32_t(std::max(size.Width, 0))) *
                    uint32_t(std::max(size.Height, 0));
    bits_.assign(h.biSizeImage, 0);
    TScreenDC screen;
    // The TSelectPalette guard must be destroyed before the exception below is thrown, which is
    // why it sits in its own block.
    HDC use = dc ? dc : screen.Get();
    int rows = 0;
    {
        TSelectPalette select(use, palette);
        // A zero-sized bitmap leaves bits_ empty, so no read is made and rows stays 0.
        if (!bits_.empty())
            rows = GetDIBits(use, bitmap, 0, UINT(size.Height), bits_.data(),
                             reinterpret_cast<BITMAPINFO*>(info_.data()), DIB_RGB_COLORS);
    }
    // No rows read, which includes a bitmap of zero size, is reported as out of memory.
    if (rows == 0) {
        // Unused cached images are dropped only on the screen-context path.
        if (!dc) ImageCache().DropUnused();
        throw runtime::EOutOfMemory("Out of memory");
    }
}

gui::TBitmapHandle TDib::CreateDeviceBitmap(HPALETTE palette) const {
    TScreenDC screen;
    // The palette stays selected on the screen context until the new bitmap has been made, so its
    // colours are matched under that palette.
    TSelectPalette select(screen.Get(), palette);
    return gui::TBitmapHandle(CreateDIBitmap(screen.Get(), &Header(), CBM_INIT, bits_.data(),
                                             reinterpret_cast<const BITMAPINFO*>(info_.data()),
                                             DIB_RGB_COLORS));
}

gui::TBitmapHandle RemapToDisplayPalette(HBITMAP bitmap, HPALETTE palette) {
    TScreenDC screen;
    gui::TDCHandle memory(CreateCompatibleDC(screen.Get()));
    if (!memory) return {};
    // The palette is selected on the memory context here, and TDib selects it again while it
    // reads; the two guards unwind in reverse order.
    TSelectPalette select(memory.Get(), palette);
    // The memory context is passed in, so a failed read skips the cache drop, and the EOutOfMemory
    // thrown by TDib reaches the caller.
    const TDib dib(memory.Get(), bitmap, palette);
    return dib.CreateDeviceBitmap(palette);
}

// source is a rectangle in strip coordinates and dest is one in device coordinates; both are taken
// as left, top, right, bottom.
void StretchDrawStripPart(HDC dc, HBITMAP strip, HBITMAP mask, HPALETTE palette, const RECT& dest,
                          const RECT& source) {
    const TBitmapSize size = SizeOf(strip);
    if (size.Width <= 0) return;
    // The guards restore the palette and stretch mode when the function returns, including after
    // the masked draw, which sets and restores its own mode inside theirs.
    TSelectPalette select(dc, palette);
    // The stretch mode follows the strip's depth, so a 1-bit strip keeps the context's current
    // mode.
    TStretchMode mode(dc, size.Bits);
    const int w = source.right - source.left, h = source.bottom - source.top;
    const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    gui::TDCHandle stripDC(CreateCompatibleDC(dc));
    // If the mask handle is null, the plain stretched copy in the else branch is used.
    if (stripDC && mask) {
        // Only the source cell: the masked draw works on whole bitmaps.
        gui::TDCHandle cellDC(CreateCompatibleDC(dc));
        gui::TDCHandle cellMaskDC(CreateCompatibleDC(dc));
        gui::TDCHandle maskDC(CreateCompatibleDC(dc));
        // For example, a source of {32, 0, 64, 32} gives cell bitmaps of 32 by 32.
        gui::TBitmapHandle cell(CreateCompatibleBitmap(dc, w, h));
        gui::TBitmapHandle cellMask(CreateBitmap(w, h, 1, 1, nullptr));
        if (cellDC && cellMaskDC && maskDC && cell && cellMask) {
            {
                // The inner block deselects the cell and its mask before StretchDrawMasked selects
                // them into contexts of its own; a GDI bitmap can be selected into only one
                // context at a time.
                gui::TSelectObject a(stripDC.Get(), strip), b(cellDC.Get(), cell.Get());
                gui::TSelectObject c(maskDC.Get(), mask), d(cellMaskDC.Get(), cellMask.Get());
                BitBlt(cellDC.Get(), 0, 0, w, h, stripDC.Get(), source.left, source.top, SRCCOPY);
                BitBlt(cellMaskDC.Get(), 0, 0, w, h, maskDC.Get(), source.left, source.top,
                       SRCCOPY);
            }
            // The cell is now a whole bitmap whose size is w by h, which is the form
            // StretchDrawMasked stretches.
            StretchDrawMasked(dc, cell.Get(), cellMask.Get(), dest.left, dest.top, dw, dh);
        }
    } else if (stripDC) {
        // Here the strip is stretched directly from its source rectangle, with no cell copy.
        gui::TSelectObject a(stripDC.Get(), strip);
        StretchBlt(dc, dest.left, dest.top, dw, dh, stripDC.Get(), source.left, source.top, w, h,
                   SRCCOPY);
    }
}

void DrawFramePixels(HDC dc, const TPictureFrame& frame, const RECT& dest) {
    if (!frame.Pixels || frame.Width <= 0 || frame.Height <= 0) return;
    const BITMAPINFO info = FrameInfo(frame);
    // The source counts as 32 bits, so a palette device gets halftone.
    TStretchMode mode(dc, 32);
    // The bitmap info must live until this call returns; it is a local copy built from the frame.
    StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0,
                  frame.Width, frame.Height, frame.Pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}

TFrameBitmaps FrameBitmaps(const TPictureFrame& frame) {
    TFrameBitmaps out;
    if (!frame.Pixels || frame.Width <= 0 || frame.Height <= 0) return out;
    const BITMAPINFO info = FrameInfo(frame);
    void* bits = nullptr;
    // With a null context and DIB_RGB_COLORS, the section is a 32-bit top-down DIB whose bits
    // pointer can be written directly.
    out.Picture =
        gui::TBitmapHandle(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // If either the handle or the bits pointer is missing, both bitmaps are returned null.
    if (!out.Picture || !bits) return {};
    // 0x00RRGGBB is the DIB's blue, green, red, 0 in memory.
    std::memcpy(bits, frame.Pixels, size_t(frame.Width) * size_t(frame.Height) * 4);
    if (frame.Mask) {
        // The mask is 1 bit a pixel: width 10 gives (10 + 31) / 32 * 4 = 4 bytes a row.
        const size_t row = TDib::DibRowBytes(uint32_t(frame.Width));
        std::vector<uint8_t> rows(row * size_t(frame.Height), 0);
        // One-bit bitmaps keep their rows bottom up, padded to 16 bits by
        // CreateBitmap: go through SetDIBits with a top-down header.
        for (int32_t y = 0; y < frame.Height; ++y)
            for (int32_t x = 0; x < frame.Width; ++x)
                if (frame.Mask[size_t(y) * size_t(frame.Width) + size_t(x)])
                    rows[size_t(y) * row + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        out.Mask = gui::TBitmapHandle(CreateBitmap(frame.Width, frame.Height, 1, 1, nullptr));
        // A header followed by two colour entries has the layout of a BITMAPINFO with a two-entry
        // colour table.
        struct {
            BITMAPINFOHEADER Header;
            RGBQUAD Colors[2];
        } mono{};
        // The top-down header is copied, with its negative height, so row 0 of rows is the frame's
        // top row.
        mono.Header = info.bmiHeader;
        mono.Header.biBitCount = 1;
        // Entry 0 stays zeroed (black) and entry 1 is white, so a set bit becomes a white,
        // transparent mask pixel.
        mono.Colors[1] = {255, 255, 255, 0};
        TScreenDC screen;
        // If the mask bitmap or its fill fails, only the mask is dropped and the picture is kept.
        if (!out.Mask || SetDIBits(screen.Get(), out.Mask.Get(), 0, UINT(frame.Height), rows.data(),
                                   reinterpret_cast<BITMAPINFO*>(&mono), DIB_RGB_COLORS) == 0)
            out.Mask = {};
    }
    return out;
}

}  // namespace html
