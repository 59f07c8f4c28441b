/*
 * Builds, checks and serializes in-memory DIBs. The constructor and Validate apply the size rules
 * of codecs::DibSizeAllowed, and PixelColor reads one pixel through Row's top-down indexing.
 * SaveDibAsBmp and LoadDibFromBmp write and read the BMP file form, with little-endian header
 * fields handled by the Put and Get helpers. Loading constructs the TDibBitmap before any pixel
 * bytes are read, so its size checks run first, and then flips top-down files into the stored
 * bottom-up order. Every rejection goes through Invalid as EInvalidGraphic with SInvalidBitmap.
 */
#include "controls/xc/bitmap.h"

#include <cstring>

#include "codecs/dib.h"
#include "runtime/exceptions.h"

namespace xc {

namespace {

[[noreturn]] void Invalid() {
    throw runtime::EInvalidGraphic(SInvalidBitmap);
}

// Little-endian stores, as BMP header fields need: Put32 writes the low half first, so 0x00012345
// becomes the bytes 45 23 01 00.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Little-endian reads, the inverse of Put16 and Put32.
uint32_t Get16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t Get32(const uint8_t* p) {
    return Get16(p) | Get16(p + 2) << 16;
}

}  // namespace

TDibBitmap::TDibBitmap(int32_t width, int32_t height, uint16_t bitCount)
    : Width(width), Height(height), BitCount(bitCount) {
    // Checked before Bits is sized, so an oversized or unsupported request raises instead of
    // allocating.
    if (width <= 0 || height <= 0 || !codecs::DibSizeAllowed(width, height, bitCount)) Invalid();
    Bits.assign(RowSize() * size_t(height), 0);
    // Indexed formats get a full table of default (black) quads, e.g. 16 entries for 4 bits; 24
    // and 32 bits get none.
    if (bitCount <= 8) Colors.resize(size_t(1) << bitCount);
}

TPixelFormat TDibBitmap::PixelFormat() const {
    return codecs::PixelFormatOfBits(BitCount);
}

void TDibBitmap::Validate() const {
    // Bits must hold exactly RowSize × Height bytes, so a bitmap whose fields and buffer disagree
    // fails before anything is written.
    if (Width <= 0 || Height <= 0 || !codecs::DibSizeAllowed(Width, Height, BitCount) ||
        Bits.size() != RowSize() * size_t(Height))
        Invalid();
}

TRGBQuad TDibBitmap::PixelColor(int32_t x, int32_t y) const {
    const uint8_t* row = Row(y);
    if (BitCount > 8) {
        // Direct formats use BitCount / 8 bytes per pixel (3 or 4), read as blue, green, red; the
        // fourth byte of a 32-bit pixel is not returned.
        const uint8_t* p = row + size_t(x) * (BitCount / 8);
        return {p[0], p[1], p[2], 0};
    }
    const size_t index = codecs::DibPixelIndex(row, x, BitCount);
    return index < Colors.size() ? Colors[index] : TRGBQuad{};
}

void SaveDibAsBmp(const TDibBitmap& bitmap, runtime::TStream& stream, uint32_t colorsUsed) {
    // Header offsets follow the BMP layout: 2 file size, 10 pixel offset, 14 info size, 18 width,
    // 22 height, 26 planes, 28 bit count, 34 image size, 46 colours used. The remaining fields
    // stay zero, which means no compression. For example, an 8-bit 10×2 image has a 1024-byte
    // table and 12-byte rows, so the file size is 54 + 1024 + 24 = 1102 and the pixel offset is
    // 1078.
    bitmap.Validate();
    const uint32_t table = uint32_t(bitmap.Colors.size()) * 4;
    const uint64_t pixels = bitmap.Bits.size();
    uint8_t header[54] = {'B', 'M'};
    Put32(header + 2, uint32_t(54 + table + pixels));
    Put32(header + 10, 54 + table);
    Put32(header + 14, 40);
    Put32(header + 18, uint32_t(bitmap.Width));
    Put32(header + 22, uint32_t(bitmap.Height));
    Put16(header + 26, 1);
    Put16(header + 28, bitmap.BitCount);
    Put32(header + 34, uint32_t(pixels));
    Put32(header + 46, colorsUsed);
    stream.WriteBuffer(header, 54);
    if (table > 0) stream.WriteBuffer(bitmap.Colors.data(), table);
    stream.WriteBuffer(bitmap.Bits.data(), int64_t(pixels));
}

TDibBitmap LoadDibFromBmp(runtime::TStream& stream) {
    // The pixel offset in the header counts from the file's start, which need not be the stream's
    // start.
    const int64_t start = stream.Position();
    uint8_t header[54];
    // The 14-byte file header comes first, then the info size alone, so that size is checked
    // before the rest of the header is read.
    stream.ReadBuffer(header, 14);
    if (header[0] != 'B' || header[1] != 'M') Invalid();
    stream.ReadBuffer(header + 14, 4);
    uint32_t infoSize = Get32(header + 14);
    // Info headers of 40 to 1024 bytes are accepted; the bytes beyond the 40 read here are skipped
    // by the Seek below.
    if (infoSize < 40 || infoSize > 1024) Invalid();
    stream.ReadBuffer(header + 18, 36);
    stream.Seek(infoSize - 40, runtime::soFromCurrent);
    auto width = int32_t(Get32(header + 18));
    auto height = int32_t(Get32(header + 22));
    uint32_t bits = Get16(header + 28), compression = Get32(header + 30);
    uint32_t used = Get32(header + 46);
    // Only uncompressed files are accepted. INT32_MIN is rejected because negating it for a
    // top-down file would not fit in int32_t.
    if (compression != 0 || height == INT32_MIN) Invalid();
    bool topDown = height < 0;
    // Construction applies the size and bit-count checks; a negative height marks a file whose
    // rows run top-down.
    TDibBitmap bitmap(width, topDown ? -height : height, uint16_t(bits));
    if (bits <= 8) {
        // A colours-used count of 0, or one larger than the format allows, means a full table. For
        // example, 8 bits with used = 16 reads 16 entries and shrinks the table to 16, so
        // PixelColor gives black for any higher index.
        size_t entries = used == 0 || used > bitmap.Colors.size() ? bitmap.Colors.size() : used;
        bitmap.Colors.resize(entries);
        stream.ReadBuffer(bitmap.Colors.data(), int64_t(entries * 4));
    }
    // Seeking to the header's pixel offset skips any gap after the colour table.
    stream.Seek(start + Get32(header + 10), runtime::soFromBeginning);
    stream.ReadBuffer(bitmap.Bits.data(), int64_t(bitmap.Bits.size()));
    // A top-down file is flipped by swapping row y with row Height-1-y; the middle row of an odd
    // height stays in place.
    if (topDown) {
        const size_t row = bitmap.RowSize();
        std::vector<uint8_t> swap(row);
        for (int32_t y = 0; y < bitmap.Height / 2; ++y) {
            uint8_t* a = &bitmap.Bits[size_t(y) * row];
            uint8_t* b = &bitmap.Bits[size_t(bitmap.Height - 1 - y) * row];
            std::memcpy(swap.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, swap.data(), row);
        }
    }
    return bitmap;
}

}  // namespace xc
