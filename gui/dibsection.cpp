/*
 * Makes the 32-bit top-down DIB sections the library draws on. Dib32Info builds the shared header.
 * NewDibSection creates an unselected bitmap and hands back its pixel pointer. TDibSection also
 * keeps the bitmap selected into its own memory DC and undoes that selection in Release before
 * freeing either handle.
 */
#include "gui/dibsection.h"

#include <utility>

namespace gui {

BITMAPINFO Dib32Info(int width, int height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height makes the rows top-down, so pixel (x, y) is at bits[y * width + x].
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

TBitmapHandle NewDibSection(int width, int height, uint32_t*& bits) {
    // bits is cleared before any return, so a caller sees nullptr on every failure path.
    bits = nullptr;
    if (width <= 0 || height <= 0) return {};
    const BITMAPINFO bi = Dib32Info(width, height);
    void* pixels = nullptr;
    // Colours given as RGB need no device context's palette, so none is
    // taken from the system (under Wine a trip to the server).
    TBitmapHandle bitmap(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0));
    if (bitmap) bits = static_cast<uint32_t*>(pixels);
    return bitmap;
}

TDibSection::TDibSection(int width, int height) {
    uint32_t* bits = nullptr;
    TBitmapHandle bitmap = NewDibSection(width, height, bits);
    // If either the bitmap or the DC cannot be made, every member stays empty and operator bool is
    // false.
    if (!bitmap) return;
    TDCHandle dc(CreateCompatibleDC(nullptr));
    if (!dc) return;
    bitmap_ = std::move(bitmap);
    dc_ = std::move(dc);
    // The DC's previous bitmap is kept so Release can select it back before the DC is deleted.
    old_ = SelectObject(dc_.Get(), bitmap_.Get());
    bits_ = bits;
}

TDibSection::~TDibSection() {
    Release();
}

// old_ and bits_ are nulled in the source, so it reads as empty and its own Release selects
// nothing back.
TDibSection::TDibSection(TDibSection&& other) noexcept
    : bitmap_(std::move(other.bitmap_)),
      dc_(std::move(other.dc_)),
      old_(std::exchange(other.old_, nullptr)),
      bits_(std::exchange(other.bits_, nullptr)) {}

TDibSection& TDibSection::operator=(TDibSection&& other) noexcept {
    if (this != &other) {
        // This object's current resources go first, so they are never leaked when it takes over
        // the other's.
        Release();
        bitmap_ = std::move(other.bitmap_);
        dc_ = std::move(other.dc_);
        old_ = std::exchange(other.old_, nullptr);
        bits_ = std::exchange(other.bits_, nullptr);
    }
    return *this;
}

void TDibSection::Release() noexcept {
    // The bitmap leaves its context before either goes.
    if (dc_ && old_ != nullptr) SelectObject(dc_.Get(), old_);
    old_ = nullptr;
    dc_.Reset();
    bitmap_.Reset();
    bits_ = nullptr;
}

}  // namespace gui
