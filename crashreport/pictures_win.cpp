/*
 * Builds a 32-bit bitmap of a built-in picture by name, and draws a bitmap with its top-left
 * pixel's colour as the transparent key.
 */
#include "crashreport/pictures_win.h"

#include <cstring>

namespace crashreport {

gui::TBitmapHandle LoadReporterPicture(std::string_view name) {
    // The first picture with that name is used; an unknown name falls through to an empty handle.
    for (const TPictureData& p : ReporterPictures()) {
        if (name != p.Name) continue;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = p.Width;
        // A negative height makes row 0 the top, matching the order of Pixels.
        info.bmiHeader.biHeight = -p.Height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        gui::TBitmapHandle bitmap(
            ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bitmap || bits == nullptr) return {};
        // 0xRRGGBB is the DIB's byte order B, G, R, 0 already.
        std::memcpy(bits, p.Pixels, sizeof(uint32_t) * p.Width * p.Height);
        return bitmap;
    }
    return {};
}

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
    if (bitmap == nullptr) return;
    BITMAP b{};
    if (::GetObjectW(bitmap, sizeof b, &b) == 0) return;
    gui::TDCHandle source(::CreateCompatibleDC(dc));
    gui::TSelectObject selected(source.Get(), bitmap);
    // The key colour comes from the selected bitmap itself, so TransparentBlt skips every pixel of
    // that colour.
    const COLORREF key = ::GetPixel(source.Get(), 0, 0);
    ::TransparentBlt(dc, x, y, b.bmWidth, b.bmHeight, source.Get(), 0, 0, b.bmWidth, b.bmHeight,
                     key);
}

}  // namespace crashreport
