// The palette code with the screen and the class library's bitmaps.

#include <cstring>

#include "controls/html/dither.h"
#include "gui/graphic.h"
#include "gui/handles.h"

namespace html {

int32_t ScreenColorBits() {
    gui::TWindowDC screen(nullptr);
    // Bits per pixel times planes, e.g. 8 x 1 gives 8.
    return GetDeviceCaps(screen.Get(), BITSPIXEL) * GetDeviceCaps(screen.Get(), PLANES);
}

TPalette SystemPalette() {
    PALETTEENTRY entries[256]{};
    TPalette palette(256);
    gui::TWindowDC screen(nullptr);
    // Only a full read of 256 entries is used; otherwise the palette is built from the stock one.
    if (GetSystemPaletteEntries(screen.Get(), 0, 256, entries) == 256) {
        for (size_t i = 0; i < 256; ++i)
            palette[i] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue, 0};
        return palette;
    }
    // A screen without a palette: the static colours are the stock ones.
    const UINT count =
        GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 20, entries);
    // Stock colours 0-9 land in entries 0-9, and 10-19 land in 246-255 (i + 236); the entries
    // between stay black.
    for (UINT i = 0; i < count && i < 20; ++i)
        palette[i < 10 ? i : 236 + i] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue,
                                         0};
    return palette;
}

void InitDisplayPalette() {
    InitDisplayPalette(ScreenColorBits());
}

void InitDisplayPalette(int32_t displayColorBits) {
    SetDisplayColorBits(displayColorBits);
    // Reads the class set above, so any screen of 5 to 8 bits gets a palette.
    if (DisplayColorBits() == 8)
        SetDisplayPalette(CreateDisplayPalette(SystemPalette()));
    else
        SetDisplayPalette(std::nullopt);
}

TPixelBitmap PixelBitmapFromBitmap(const gui::TBitmap& bitmap) {
    if (bitmap.Empty()) throw GIFException(SBitmapNotValid);
    // 0xAARRGGBB words hold the bytes blue, green, red of a 32-bit row.
    TPixelBitmap out(bitmap.Width(), bitmap.Height(), pf32bit);
    for (int32_t y = 0; y < out.Height(); ++y)
        std::memcpy(out.Row(y), bitmap.ScanLine(y), size_t(out.Width()) * 4);
    return out;
}

void BitmapFromPixelBitmap(const TPixelBitmap& source, gui::TBitmap& bitmap) {
    // Resized first, so every row written below exists.
    bitmap.SetSize(source.Width(), source.Height());
    for (int32_t y = 0; y < source.Height(); ++y) {
        uint32_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < source.Width(); ++x) {
            uint8_t r, g, b;
            source.ColorAt(x, y, r, g, b);
            // Any source format works through ColorAt; each word is 0x00RRGGBB, with its top byte
            // zero.
            row[x] = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        }
    }
}

}  // namespace html
