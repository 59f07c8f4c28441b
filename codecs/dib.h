#pragma once

// What every in-memory device-independent bitmap of the control libraries'
// picture code shares: rows of 1, 4, 8, 24 or 32 bits per pixel padded to
// 4 bytes, 1-, 4- and 8-bit pixels as indexes (the leftmost pixel in the
// high bits), 24- and 32-bit pixels as blue, green, red, and the cap on the
// pixels one bitmap may hold. Portable.
//
// The libraries keep their own bitmap types on these: the XC picture code
// holds a BMP's rows bottom-up with its colour table and raises the class
// library's EInvalidGraphic; the HTML viewer's palette code holds rows top
// down with a logical palette, may be empty and raises its GIFException;
// each library's callers see those.

#include <cstddef>
#include <cstdint>

#include "runtime/pixelformat.h"

namespace codecs {

// Pixels of one bitmap (8192 x 8192); sizes are checked in 64 bits first.
inline constexpr uint64_t kMaxBitmapPixels = uint64_t{1} << 26;

// 1, 4, 8, 24 or 32 for those formats; 0 for any other.
[[nodiscard]] int BitCountOf(runtime::TPixelFormat format);
// The format of a bit count; pfCustom for any other.
[[nodiscard]] runtime::TPixelFormat PixelFormatOfBits(int bitCount);

// Bytes of one row, padded to 4.
[[nodiscard]] constexpr size_t DibRowSize(int32_t width, int bitCount) {
    return ((size_t(width) * size_t(bitCount) + 31) / 32) * 4;
}

// The index of pixel x of a row of 1, 4 or 8 bits.
[[nodiscard]] constexpr uint32_t DibPixelIndex(const uint8_t* row, int32_t x, int bitCount) {
    switch (bitCount) {
        case 1:
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4:
            return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        default:
            return row[x];
    }
}

// True for a supported bit count and a size within kMaxBitmapPixels (sides
// of 0 allowed).
[[nodiscard]] bool DibSizeAllowed(int32_t width, int32_t height, int bitCount);

}  // namespace codecs
