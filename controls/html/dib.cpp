/*
 * Keeps bitmaps as padded rows of bytes and hands out those rows in a required pixel format.
 * TPixelBitmap sizes and zero-fills its rows through the codec helpers, and ColorAt gives any
 * pixel's red, green and blue. TDIBReader reads its own copy, converted when the formats differ.
 * TDIBWriter needs a matching format and hands out the bitmap's own rows, so the bitmap must
 * outlive it.
 */
#include "controls/html/dib.h"

#include "codecs/dib.h"

namespace html {

int BitsOf(TPixelFormat format) {
    return codecs::BitCountOf(format);
}

TPixelBitmap::TPixelBitmap(int32_t width, int32_t height, TPixelFormat format)
    : width_(width), height_(height), format_(format) {
    const int bits = BitsOf(format);
    // Zero bits means an unsupported format; the size is checked before any row size or allocation
    // is computed.
    if (bits == 0) throw GIFException(SInvalidPixelFormat);
    if (!codecs::DibSizeAllowed(width, height, bits)) throw GIFException(SBitmapNotValid);
    rowSize_ = codecs::DibRowSize(width, bits);
    bits_.assign(rowSize_ * size_t(height), 0);
}

void TPixelBitmap::ColorAt(int32_t x, int32_t y, uint8_t& red, uint8_t& green,
                           uint8_t& blue) const {
    const uint8_t* row = Row(y);
    const int bits = BitsOf(format_);
    if (bits > 8) {
        // Pixels are 3 bytes apart at 24 bits and 4 bytes apart at 32, blue first; a fourth byte
        // is not read.
        const uint8_t* p = row + size_t(x) * size_t(bits / 8);
        blue = p[0];
        green = p[1];
        red = p[2];
        return;
    }
    const size_t index = codecs::DibPixelIndex(row, x, bits);
    TPaletteEntry e = index < Palette.size() ? Palette[index] : TPaletteEntry{};
    red = e.Red;
    green = e.Green;
    blue = e.Blue;
}

TDIB::TDIB(TPixelFormat format) : format_(format) {
    if (BitsOf(format) == 0) throw GIFException(SInvalidPixelFormat);
}

TDIBReader::TDIBReader(const TPixelBitmap& bitmap, TPixelFormat format) : TDIB(format) {
    if (bitmap.Empty()) throw GIFException(SBitmapNotValid);
    if (bitmap.PixelFormat() == format) {
        copy_ = bitmap;
        return;
    }
    // Conversion goes only to direct formats; the copy is zero-filled, so a 32-bit pixel's fourth
    // byte stays 0.
    if (format != pf24bit && format != pf32bit) throw GIFException(SInvalidPixelFormat);
    copy_ = TPixelBitmap(bitmap.Width(), bitmap.Height(), format);
    const int step = BitsOf(format) / 8;
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint8_t* out = copy_.Row(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            uint8_t r, g, b;
            bitmap.ColorAt(x, y, r, g, b);
            out[x * step] = b;
            out[x * step + 1] = g;
            out[x * step + 2] = r;
        }
    }
}

uint8_t* TDIBReader::RowPointer(int32_t row) {
    // Row itself does no bounds check.
    if (row < 0 || row >= copy_.Height())
        throw runtime::EInvalidGraphicOperation(SScanLineOutOfRange);
    return copy_.Row(row);
}

TDIBWriter::TDIBWriter(TPixelBitmap& bitmap, TPixelFormat format) : TDIB(format), bitmap_(bitmap) {
    if (bitmap.Empty()) throw GIFException(SNoDib);
    if (bitmap.PixelFormat() != format) throw GIFException(SInvalidPixelFormat);
}

uint8_t* TDIBWriter::RowPointer(int32_t row) {
    if (row < 0 || row >= bitmap_.Height())
        throw runtime::EInvalidGraphicOperation(SScanLineOutOfRange);
    return bitmap_.Row(row);
}

}  // namespace html
