/*
 * Draws the picture items of a display list with the helpers from picture_gdi_win. A decoded frame
 * is stretched to the item's rectangle, either straight from its pixels or through its mask as
 * bitmaps. An item with no picture shows a stock bitmap resource at the resource's own size. The
 * stock bitmaps are loaded once, on the first request, and live for the rest of the program.
 */
#include "controls/html/picture_play_win.h"

#include "controls/html/picture_decoder.h"
#include "controls/html/picture_gdi_win.h"

namespace html {

namespace {

struct TStockPictures {
    gui::TBitmapHandle Delayed, Error, ErrorMask;
    // The bitmaps are loaded from the program's own executable module; a missing resource leaves
    // that handle null.
    TStockPictures() {
        const HINSTANCE module = GetModuleHandleW(nullptr);
        const auto load = [module](int id) {
            return gui::TBitmapHandle(static_cast<HBITMAP>(
                LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
        };
        Delayed = load(kDelayedImageResource);
        Error = load(kErrorImageResource);
        ErrorMask = load(kErrorImageMaskResource);
    }
};

const TStockPictures& Stock() {
    // The function-local static is built on the first call and shared by every later call.
    static const TStockPictures pictures;
    return pictures;
}

void DrawStock(HDC dc, const TDisplayItem& item) {
    // A Stock value of 2 picks the error picture, and any other value picks the delayed one.
    const bool error = item.Stock == 2;
    const HBITMAP picture = error ? ErrorImageBitmap() : DelayedImageBitmap();
    BITMAP bm{};
    if (!picture || GetObjectW(picture, sizeof(bm), &bm) == 0) return;
    if (error && ErrorImageMask()) {
        // Stock pictures are drawn at their own size; X2 and Y2 are not used.
        StretchDrawMasked(dc, picture, ErrorImageMask(), item.X, item.Y, bm.bmWidth, bm.bmHeight);
        return;
    }
    gui::TDCHandle source(CreateCompatibleDC(dc));
    if (!source) return;
    gui::TSelectObject select(source.Get(), picture);
    // The delayed picture, and the error picture when it has no mask, are copied without a mask.
    BitBlt(dc, item.X, item.Y, bm.bmWidth, bm.bmHeight, source.Get(), 0, 0, SRCCOPY);
}

}  // namespace

HBITMAP DelayedImageBitmap() {
    return Stock().Delayed.Get();
}

HBITMAP ErrorImageBitmap() {
    return Stock().Error.Get();
}

HBITMAP ErrorImageMask() {
    return Stock().ErrorMask.Get();
}

void DrawPictureItem(HDC dc, const TDisplayItem& item) {
    try {
        if (!item.Picture) {
            DrawStock(dc, item);
            return;
        }
        // Item.Frame is passed unchanged to FrameAt.
        const TPictureFrame frame = item.Picture->FrameAt(item.Frame);
        // A frame without pixels, such as a hidden GIF's, draws nothing and leaves the place
        // empty.
        if (!frame.Pixels) return;
        if (!item.Masked || !frame.Mask) {
            // Without a mask the pixels go straight from memory.
            DrawFramePixels(dc, frame, {item.X, item.Y, item.X2, item.Y2});
            return;
        }
        // If only the mask fails to build, Mask is null and StretchDrawStripPart falls back to an
        // unmasked stretch.
        const TFrameBitmaps bitmaps = FrameBitmaps(frame);
        if (!bitmaps.Picture) return;
        const RECT dest{item.X, item.Y, item.X2, item.Y2};
        const RECT source{0, 0, frame.Width, frame.Height};
        // The whole frame is the source rectangle, and no palette is passed.
        StretchDrawStripPart(dc, bitmaps.Picture.Get(), bitmaps.Mask.Get(), nullptr, dest, source);
    } catch (...) {
        // A picture that cannot be drawn leaves its place empty.
    }
}

}  // namespace html
