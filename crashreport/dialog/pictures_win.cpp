/*
 * Turns pixel tables and existing bitmaps into GDI bitmaps. Named pictures are found in
 * ReporterPictures() and copied into 32-bit top-down DIB sections. TTransparentPicture treats a
 * bitmap's top-left colour as transparent and splits the bitmap into a colour bitmap and a
 * monochrome mask. Draw combines the two with two raster operations.
 */
#include "crashreport/dialog/pictures_win.h"

#include <cstring>
#include <vector>

namespace crashreport {

namespace {

// 32-bit pixels, rows from the top.
BITMAPINFO topDownInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so the first row of pixels is the top row.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A device-independent bitmap of the pixels (0xRRGGBB, the DIB's byte
// order B, G, R, 0 already).
gui::TBitmapHandle bitmapOf(const uint32_t* pixels, int width, int height) {
    const BITMAPINFO info = topDownInfo(width, height);
    void* bits = nullptr;
    gui::TBitmapHandle bitmap(
        ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) return {};
    // Exactly width × height pixels are copied from the table.
    std::memcpy(bits, pixels, sizeof(uint32_t) * width * height);
    return bitmap;
}

}  // namespace

// Returns an empty handle when no picture has the name or the bitmap can't be made.
gui::TBitmapHandle LoadReporterPicture(std::string_view name) {
    for (const TPictureData& p : ReporterPictures()) {
        if (name == p.Name) return bitmapOf(p.Pixels, p.Width, p.Height);
    }
    return {};
}

TTransparentPicture::TTransparentPicture(HBITMAP bitmap) {
    BITMAP b{};
    if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof b, &b) == 0) return;
    BITMAPINFO info = topDownInfo(b.bmWidth, b.bmHeight);
    std::vector<uint32_t> pixels(static_cast<size_t>(b.bmWidth) * b.bmHeight);
    const gui::TDCHandle dc(::CreateCompatibleDC(nullptr));
    if (pixels.empty() || ::GetDIBits(dc.Get(), bitmap, 0, static_cast<UINT>(b.bmHeight),
                                      pixels.data(), &info, DIB_RGB_COLORS) == 0)
        return;
    // The top-left pixel's colour, without its high byte, is the transparent key.
    const uint32_t key = pixels[0] & 0xFFFFFF;
    // The mask's bits, rows padded to 16 bits: set where transparent.
    const int rowBytes = (b.bmWidth + 15) / 16 * 2;
    std::vector<uint8_t> mask(static_cast<size_t>(rowBytes) * b.bmHeight);
    for (int y = 0; y < b.bmHeight; ++y) {
        for (int x = 0; x < b.bmWidth; ++x) {
            uint32_t& pixel = pixels[static_cast<size_t>(y) * b.bmWidth + x];
            if ((pixel & 0xFFFFFF) != key) continue;
            // A zeroed pixel adds nothing in Draw's SRCPAINT pass, so the background shows there.
            pixel = 0;
            // Bits run from the most significant one: x = 9 sets 0x40 in byte 1 of its row.
            mask[static_cast<size_t>(y) * rowBytes + x / 8] |=
                static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    colour_ = bitmapOf(pixels.data(), b.bmWidth, b.bmHeight);
    if (!colour_) return;
    mask_.Reset(::CreateBitmap(b.bmWidth, b.bmHeight, 1, 1, mask.data()));
    if (!mask_) return;
    // The size is set only when both bitmaps exist, so any failure leaves a picture that Draw
    // ignores.
    width_ = b.bmWidth;
    height_ = b.bmHeight;
}

void TTransparentPicture::Draw(HDC dc, int x, int y) const {
    if (width_ == 0) return;
    const gui::TDCHandle source(::CreateCompatibleDC(dc));
    // A monochrome source copies its set bits as the background colour and
    // the others as the text colour: white keeps the background, black
    // clears it for the picture.
    const COLORREF text = ::SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF back = ::SetBkColor(dc, RGB(255, 255, 255));
    {
        // SRCAND keeps the background under transparent pixels and blackens it under the rest. The
        // colours are then restored, and SRCPAINT ORs the colour bitmap in.
        const gui::TSelectObject selected(source.Get(), mask_.Get());
        ::BitBlt(dc, x, y, width_, height_, source.Get(), 0, 0, SRCAND);
    }
    ::SetTextColor(dc, text);
    ::SetBkColor(dc, back);
    const gui::TSelectObject selected(source.Get(), colour_.Get());
    ::BitBlt(dc, x, y, width_, height_, source.Get(), 0, 0, SRCPAINT);
}

// The colour bitmap and the mask are built anew on every call.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
    TTransparentPicture(bitmap).Draw(dc, x, y);
}

}  // namespace crashreport
