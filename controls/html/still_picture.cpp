/*
 * Turns BMP file bytes into a one-frame picture of 0x00RRGGBB pixels with an optional
 * one-byte-a-pixel transparency mask. LoadBmp checks the signature, then ReadHeader parses either
 * the 12-byte core header or an info header of 40 bytes or more, accepts only the depth and
 * compression pairs listed in its switch, and collects the palette and channel masks. ReadHeader
 * also checks the size against the pixel budget, which happens before the pixels are allocated.
 * Run-length data goes through DecodeRle into palette indices; all other data is read row by row
 * straight into the picture. TReader yields 0 past the end, so a stray offset reads zeros instead
 * of faulting, and size checks reject data cut short.
 */
#include "controls/html/still_picture.h"

#include <algorithm>
#include <array>
#include <bit>

namespace html {

TStillPicture::TStillPicture(int32_t width, int32_t height, bool zeroed)
    : width_(width), height_(height) {
    // The picture keeps its own width and height beside the codec image; PixelCount, Width and
    // Height read these fields.
    pixels_.SetDimensions(width, height, false, zeroed);
}

TStillPicture::TStillPicture(const TStillPicture& other)
    : THtmlPicture(other),
      Mask(other.Mask),
      BitsPerPixel(other.BitsPerPixel),
      width_(other.width_),
      height_(other.height_) {
    // pixels_ starts default-constructed in the initializer list and takes the other picture's
    // pixels through the codec image's Assign.
    pixels_.Assign(&other.pixels_);
}

bool TStillPicture::MakeTransparencyMask() {
    // An empty picture returns before Row(height_ - 1) could be asked for row -1.
    if (PixelCount() == 0) return false;
    // Rows run top row first, so row height_ - 1, entry 0 is the lower-left pixel.
    return MakeTransparencyMask(Row(height_ - 1)[0]);
}

bool TStillPicture::MakeTransparencyMask(uint32_t key) {
    if (PixelCount() == 0) return false;
    // Resizing to one byte a pixel and then writing every entry replaces any earlier mask
    // completely.
    Mask.resize(PixelCount());
    std::transform(Pixels(), Pixels() + PixelCount(), Mask.begin(),
                   [key](uint32_t p) { return uint8_t(p == key); });
    return true;
}

TPictureFrame TStillPicture::FrameAt(int frame) const {
    // A still picture has only frame 0; any other index gets an empty frame.
    if (frame != 0) return {};
    return {width_, height_, Pixels(), Mask.empty() ? nullptr : Mask.data()};
}

bool WithinPixelBudget(int64_t width, int64_t height, uint64_t budget) {
    // Each side is capped at the budget and at INT32_MAX, so LoadBmp can narrow the sides to
    // int32_t. The 64-bit product of two such sides cannot overflow. With the default budget of
    // 2^24, 4096 x 4096 passes, 4097 x 4096 fails, and a side of 0 or less always fails.
    const auto most = int64_t(std::min<uint64_t>(budget, INT32_MAX));
    return width >= 1 && height >= 1 && width <= most && height <= most &&
           uint64_t(width) * uint64_t(height) <= budget;
}

namespace {

// Values of the header's compression field.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// Little-endian reads within the data (0 beyond it).
struct TReader {
    std::string_view Bytes;
    // Each byte is read on its own, so a value that straddles the end keeps its bytes inside the
    // data and takes zeros for the rest.
    uint32_t U8(uint64_t at) const { return at < Bytes.size() ? uint8_t(Bytes[at]) : 0; }
    uint32_t U16(uint64_t at) const { return U8(at) | U8(at + 1) << 8; }
    uint32_t U32(uint64_t at) const { return U16(at) | U16(at + 2) << 16; }
};

// One channel of a bit-field pixel, scaled to 8 bits.
struct TField {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;
    explicit TField(uint32_t mask) : Mask(mask) {
        if (mask == 0) return;
        // Example for mask 0x7C00: Shift is 10 and Max is 31, so the channel value 31 scales to
        // 255 and 1 scales to 1 * 255 / 31 = 8.
        Shift = std::countr_zero(mask);
        Max = mask >> Shift;
    }
    uint32_t Of(uint32_t pixel) const {
        // A zero mask leaves Max at 0, and the channel then reads as 0 instead of dividing by
        // zero.
        if (Max == 0) return 0;
        // The product is taken in 64 bits because a channel as wide as 32 bits, times 255, does
        // not fit in 32.
        return uint32_t(uint64_t((pixel & Mask) >> Shift) * 255 / Max);
    }
};

struct THeader {
    // The sides are 64-bit, so negating a height of INT32_MIN cannot overflow.
    int64_t Width = 0, Height = 0;
    bool TopDown = false;
    uint32_t Bits = 0, Compression = kRgb;
    std::array<uint32_t, 3> Masks{};
    std::vector<uint32_t> Palette;  // 0x00RRGGBB
};

bool ReadHeader(const TReader& r, THeader& h, uint64_t& palette) {
    // The header's size is stored right after the 14-byte file header.
    const uint64_t size = r.U32(14);
    // The header bytes must be present, up to its size or 40, whichever is smaller: a core header
    // needs 26 bytes, and any info header needs 54.
    if (r.Bytes.size() < 14 + 4 + std::min<uint64_t>(size, 40) || size < 12) return false;
    uint64_t paletteEntries = 0, entrySize = 4;
    // Core header: unsigned 16-bit sides, 3-byte palette entries and no compression field, so
    // Compression stays kRgb.
    if (size == 12) {
        h.Width = r.U16(18);
        h.Height = r.U16(20);
        h.Bits = r.U16(24);
        entrySize = 3;
    } else {
        // Sizes from 13 to 39 bytes match neither layout and are refused.
        if (size < 40) return false;
        // The sides are read as signed values: a negative height marks a top-down picture, and a
        // negative width fails the budget check.
        h.Width = int32_t(r.U32(18));
        h.Height = int32_t(r.U32(22));
        h.Bits = r.U16(28);
        h.Compression = r.U32(30);
        // The header's colours-used field; 0 means a full palette for the depth.
        paletteEntries = r.U32(46);
    }
    if (h.Height < 0) {
        h.TopDown = true;
        h.Height = -h.Height;
    }
    palette = 14 + size;
    switch (h.Bits) {
        case 1:
        case 4:
        case 8:
            if (h.Compression != kRgb && !(h.Compression == kRle8 && h.Bits == 8) &&
                !(h.Compression == kRle4 && h.Bits == 4))
                return false;
            break;
        case 16:
        case 24:
        case 32:
            // Bit fields are accepted for 16 and 32 bits only; 24-bit data must be plain RGB.
            if (h.Compression != kRgb && !(h.Compression == kBitFields && h.Bits != 24))
                return false;
            break;
        default:
            return false;
    }
    // Run-length pictures are stored bottom up.
    if (h.TopDown && (h.Compression == kRle8 || h.Compression == kRle4)) return false;
    if (h.Compression == kBitFields) {
        // The three masks are read at offsets 54, 58 and 62. For a 40-byte header they follow the
        // header; a longer header holds them at these same offsets inside itself.
        for (int i = 0; i < 3; ++i) h.Masks[size_t(i)] = r.U32(14 + 40 + 4 * uint64_t(i));
        // After a 40-byte header, the 12 mask bytes sit between the header and the palette.
        if (size == 40) palette += 12;
    } else if (h.Bits == 16) {
        // Without bit fields, 16-bit pixels use 5 bits for each channel, and 32-bit pixels ignore
        // the top byte.
        h.Masks = {0x7C00, 0x03E0, 0x001F};
    } else if (h.Bits == 32) {
        h.Masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    if (h.Bits <= 8) {
        const uint64_t most = uint64_t{1} << h.Bits;
        // The count is cut to 2^Bits entries, and the whole palette must lie inside the data.
        if (paletteEntries == 0 || paletteEntries > most) paletteEntries = most;
        if (palette + paletteEntries * entrySize > r.Bytes.size()) return false;
        for (uint64_t i = 0; i < paletteEntries; ++i) {
            const uint64_t at = palette + i * entrySize;
            // Entries are stored blue, green, red; they are packed as 0x00RRGGBB.
            h.Palette.push_back(r.U8(at + 2) << 16 | r.U8(at + 1) << 8 | r.U8(at));
        }
    }
    return WithinPixelBudget(h.Width, h.Height);
}

// Run-length data into one palette index a pixel (bottom row first);
// false when the data ends before the end-of-picture mark.
bool DecodeRle(const TReader& r, uint64_t at, const THeader& h, std::vector<uint8_t>& indices) {
    const int64_t w = h.Width, rows = h.Height;
    int64_t x = 0, y = 0;
    const auto put = [&](uint32_t index) {
        // Pixels past the row's end or below the last row are dropped, but x still advances, so an
        // overlong run never wraps onto the next row.
        if (x < w && y < rows) indices[size_t(y * w + x)] = uint8_t(index);
        ++x;
    };
    const bool four = h.Compression == kRle4;
    const uint64_t end = r.Bytes.size();
    while (at + 2 <= end) {
        const uint32_t count = r.U8(at), value = r.U8(at + 1);
        at += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i)
                put(four ? (i & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of picture
                return true;
            case 2:  // delta
                if (at + 2 > end) return false;
                // Delta moves right by one byte and down by the next; rows count from the bottom,
                // as in the run data.
                x += r.U8(at);
                y += r.U8(at + 1);
                at += 2;
                break;
            default: {  // absolute run, padded to a 16-bit boundary
                // An RLE8 run of n pixels takes n bytes, an RLE4 run (n + 1) / 2. The step is
                // rounded up to even, so an RLE4 run of 5 takes 3 bytes and moves on by 4.
                const uint64_t bytes = four ? (value + 1) / 2 : value;
                if (at + bytes > end) return false;
                for (uint32_t i = 0; i < value; ++i)
                    put(four ? (i & 1 ? r.U8(at + i / 2) & 15 : r.U8(at + i / 2) >> 4)
                             : r.U8(at + i));
                at += (bytes + 1) & ~uint64_t{1};
            }
        }
        // Once every row is filled, the picture counts as complete even without an end-of-picture
        // mark.
        if (y >= rows) return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<TStillPicture> LoadBmp(std::string_view bytes) {
    // 26 bytes are the file header plus the smallest (core) header.
    if (bytes.size() < 26 || bytes.substr(0, 2) != "BM") return nullptr;
    const TReader r{bytes};
    THeader h;
    uint64_t palette = 0;
    if (!ReadHeader(r, h, palette)) return nullptr;
    // The offset of the pixel data, read from the file header.
    const uint64_t data = r.U32(10);
    const int32_t w = int32_t(h.Width), height = int32_t(h.Height);
    const auto color = [&](uint32_t index) {
        // An index beyond the palette paints black.
        return index < h.Palette.size() ? h.Palette[index] : 0;
    };
    if (h.Compression == kRle8 || h.Compression == kRle4) {
        // The indices start as zero, so pixels the run data skip, by delta or by an early end of
        // line, take palette entry 0.
        std::vector<uint8_t> indices(size_t(w) * size_t(height));
        if (!DecodeRle(r, data, h, indices)) return nullptr;
        auto pic = std::make_unique<TStillPicture>(w, height);
        pic->BitsPerPixel = int(h.Bits);
        for (int32_t y = 0; y < height; ++y) {
            // Decoded indices are bottom row first; row y goes to picture row height - 1 - y.
            uint32_t* row = pic->Row(height - 1 - y);
            for (int32_t x = 0; x < w; ++x)
                row[x] = color(indices[size_t(y) * size_t(w) + size_t(x)]);
        }
        return pic;
    }
    // Rows are padded to 4 bytes. A 24-bit row of 3 pixels gives (72 + 31) / 32 * 4 = 12 bytes; a
    // 1-bit row of 10 pixels gives 4 bytes.
    const uint64_t rowBytes = (uint64_t(h.Bits) * uint64_t(w) + 31) / 32 * 4;
    // The offset is checked first, so bytes.size() - data cannot wrap below zero.
    if (data > bytes.size() || rowBytes * uint64_t(height) > bytes.size() - data) return nullptr;
    auto pic = std::make_unique<TStillPicture>(w, height);
    pic->BitsPerPixel = int(h.Bits);
    const TField red(h.Masks[0]), green(h.Masks[1]), blue(h.Masks[2]);
    for (int32_t y = 0; y < height; ++y) {
        // Bottom-up files store the picture's last row first.
        const uint64_t src = data + rowBytes * uint64_t(h.TopDown ? y : height - 1 - y);
        uint32_t* row = pic->Row(y);
        for (int32_t x = 0; x < w; ++x) {
            switch (h.Bits) {
                case 1:
                case 4:
                case 8: {
                    const uint64_t bit = uint64_t(x) * h.Bits;
                    const uint32_t byte = r.U8(src + bit / 8);
                    // Sub-byte pixels are packed from the high bit down. For 4 bits at x = 3: bit
                    // offset 12, byte src + 1, shift 8 - 4 - 4 = 0, which gives the low nibble.
                    const uint32_t shift = 8 - h.Bits - uint32_t(bit % 8);
                    row[x] = color(byte >> shift & ((1u << h.Bits) - 1));
                    break;
                }
                case 24: {
                    const uint64_t at = src + uint64_t(x) * 3;
                    row[x] = r.U8(at + 2) << 16 | r.U8(at + 1) << 8 | r.U8(at);
                    break;
                }
                default: {
                    const uint32_t p =
                        h.Bits == 16 ? r.U16(src + uint64_t(x) * 2) : r.U32(src + uint64_t(x) * 4);
                    // 16- and 32-bit pixels go through the channel masks, each channel scaled to 8
                    // bits.
                    row[x] = red.Of(p) << 16 | green.Of(p) << 8 | blue.Of(p);
                }
            }
        }
    }
    return pic;
}

}  // namespace html
