#include "controls/xc/keyed_draw.h"

#include <memory>

#include "gui/handles.h"

namespace xc {

namespace {

std::unique_ptr<gui::TBitmap> drawBitmap;

// A memory device context holding a bitmap of its own, both released
// (the bitmap selected out first) whatever happens in between.
class TMemoryImage {
  public:
    enum TKind { kCompatible, kMonochrome, kRgb };
    // A bitmap compatible with `like`, monochrome, or 24-bit RGB.
    TMemoryImage(HDC like, int width, int height, TKind kind)
        : dc_(CreateCompatibleDC(like)),
          bitmap_(MakeBitmap(like, width, height, kind)),
          select_(dc_.Get(), bitmap_.Get()) {}
    HDC DC() const { return dc_.Get(); }

  private:
    static HBITMAP MakeBitmap(HDC like, int width, int height, TKind kind) {
        if (kind == kMonochrome) return CreateBitmap(width, height, 1, 1, nullptr);
        if (kind == kCompatible) return CreateCompatibleBitmap(like, width, height);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        return CreateDIBSection(like, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    }

    gui::TDCHandle dc_;
    gui::TBitmapHandle bitmap_;
    gui::TSelectObject select_;
};

// Selects a palette into a device context (and realises it) for the scope.
class TPaletteIn {
  public:
    TPaletteIn(HDC dc, HPALETTE palette, bool background) : dc_(dc) {
        if (palette == nullptr) return;
        old_ = SelectPalette(dc, palette, background);
        RealizePalette(dc);
    }
    ~TPaletteIn() {
        if (old_ != nullptr) SelectPalette(dc_, old_, TRUE);
    }
    TPaletteIn(const TPaletteIn&) = delete;
    TPaletteIn& operator=(const TPaletteIn&) = delete;

  private:
    HDC dc_;
    HPALETTE old_ = nullptr;
};

}  // namespace

COLORREF PaletteRGBOf(gui::TColor color) {
    return gui::ColorToRGB(color) | 0x02000000;
}

void BlitKeyed(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
               int sourceY, int sourceWidth, int sourceHeight, gui::TColor key, HPALETTE palette) {
    // The source's copy holds no alpha bytes: a 32-bit pixel with alpha
    // would never equal the key when the mask is made.
    TMemoryImage image(destination, sourceWidth, sourceHeight,
                       palette != nullptr ? TMemoryImage::kCompatible : TMemoryImage::kRgb);
    TMemoryImage mask(destination, sourceWidth, sourceHeight, TMemoryImage::kMonochrome);
    TMemoryImage inverse(destination, sourceWidth, sourceHeight, TMemoryImage::kMonochrome);
    TMemoryImage composite(destination, width, height, TMemoryImage::kCompatible);
    TPaletteIn destinationPalette(destination, palette, true);
    TPaletteIn imagePalette(image.DC(), palette, false);
    TPaletteIn maskPalette(mask.DC(), palette, false);
    TPaletteIn compositePalette(composite.DC(), palette, true);
    SetMapMode(source, GetMapMode(destination));
    SetMapMode(image.DC(), GetMapMode(destination));

    BitBlt(image.DC(), 0, 0, sourceWidth, sourceHeight, source, sourceX, sourceY, SRCCOPY);
    // Key-coloured pixels become white in the mask.
    // Palette-relative only with a palette: without one the flag keeps the
    // colour from matching any pixel.
    const COLORREF keyColor = palette != nullptr ? PaletteRGBOf(key) : gui::ColorToRGB(key);
    const COLORREF background = SetBkColor(image.DC(), keyColor);
    BitBlt(mask.DC(), 0, 0, sourceWidth, sourceHeight, image.DC(), 0, 0, SRCCOPY);
    SetBkColor(image.DC(), background);
    BitBlt(inverse.DC(), 0, 0, sourceWidth, sourceHeight, mask.DC(), 0, 0, NOTSRCCOPY);

    // The background stays where the key was, the image goes everywhere else.
    BitBlt(composite.DC(), 0, 0, width, height, destination, x, y, SRCCOPY);
    StretchBlt(composite.DC(), 0, 0, width, height, mask.DC(), 0, 0, sourceWidth, sourceHeight,
               SRCAND);
    BitBlt(image.DC(), 0, 0, sourceWidth, sourceHeight, inverse.DC(), 0, 0, SRCAND);
    StretchBlt(composite.DC(), 0, 0, width, height, image.DC(), 0, 0, sourceWidth, sourceHeight,
               SRCPAINT);
    BitBlt(destination, x, y, width, height, composite.DC(), 0, 0, SRCCOPY);
}

void PaintBitmapKeyed(gui::TCanvas& canvas, int x, int y, int width, int height,
                      gui::TBitmap& bitmap, int sourceX, int sourceY, int sourceWidth,
                      int sourceHeight, gui::TColor key) {
    if (bitmap.Empty()) return;
    if (width < 1) width = bitmap.Width();
    if (height < 1) height = bitmap.Height();
    if (sourceWidth < 1 || sourceHeight < 1) {
        sourceX = 0;
        sourceY = 0;
        sourceWidth = bitmap.Width();
        sourceHeight = bitmap.Height();
    }
    HDC target = canvas.Handle();
    // The class library's bitmaps are never monochrome.
    SetStretchBltMode(target, STRETCH_DELETESCANS);
    HDC source = bitmap.Canvas().Handle();
    GdiFlush();
    if (key == gui::clNone) {
        StretchBlt(target, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight,
                   canvas.CopyMode());
        return;
    }
    if (key == gui::clDefault) key = bitmap.PixelColor(0, bitmap.Height() - 1);
    BlitKeyed(target, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight,
              key);
}

void PaintBitmapRectKeyed(gui::TCanvas& canvas, int x, int y, int width, int height,
                          gui::TBitmap& bitmap, const gui::TRect& source, gui::TColor key) {
    PaintBitmapKeyed(canvas, x, y, width, height, bitmap, source.Left, source.Top, source.Width(),
                     source.Height(), key);
}

gui::TBitmap& SharedDrawBitmap() {
    if (!drawBitmap) drawBitmap = std::make_unique<gui::TBitmap>();
    return *drawBitmap;
}

void ReleaseDrawBitmap() {
    drawBitmap.reset();
}

}  // namespace xc
