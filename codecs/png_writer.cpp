/*
 * Encodes 32-bit 0xAARRGGBB pixels as PNG. The constructor copies the pixels into a dense buffer.
 * WritePNG then runs ChooseFormat, which sets colors_, layout_, depth_, transparent_ and
 * keyColor_. The later steps only read those fields, so ChooseFormat must run first on each write.
 * Chunks go out in the order PNG requires: IHDR, PLTE for a palette, tRNS, the IDATs, IEND.
 * WritePngChunk, WritePngHeader and WritePngImageData work from a caller's TPngFormat and row
 * callback, so they also serve images whose format is chosen elsewhere; TPNGWriter feeds them rows
 * through PackRow.
 */
#include "codecs/png_writer.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "codecs/crc32.h"
#include "codecs/limits.h"
#include "codecs/zstream.h"
#include "runtime/exceptions.h"

namespace codecs {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// PNG stores integers most significant byte first, so 13 becomes 00 00 00 0D.
void PutBigEndian32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t Alpha(uint32_t c) {
    return c >> 24;
}
uint32_t Red(uint32_t c) {
    return (c >> 16) & 0xFF;
}
uint32_t Green(uint32_t c) {
    return (c >> 8) & 0xFF;
}
uint32_t Blue(uint32_t c) {
    return c & 0xFF;
}
bool IsGray(uint32_t c) {
    return Red(c) == Green(c) && Green(c) == Blue(c);
}
bool IsPartial(uint32_t c) {
    return Alpha(c) != 0 && Alpha(c) != 0xFF;
}

// Maps each layout to its PNG colour type: palette 3, gray 0, gray with alpha 4, RGB 2, RGBA 6.
uint8_t ColorType(TPngLayout layout) {
    constexpr uint8_t kTypes[] = {3, 0, 4, 2, 6};  // in TPngLayout order
    return kTypes[static_cast<int>(layout)];
}

uint8_t Channels(TPngLayout layout) {
    constexpr uint8_t kChannels[] = {1, 1, 2, 3, 4};
    return kChannels[static_cast<int>(layout)];
}

}  // namespace

// The CRC covers the type and data but not the length, which is why it starts at header + 4. A
// zero length, as for IEND with null data, writes no data and leaves the CRC over the type alone.
void WritePngChunk(runtime::TStream& stream, const char* type, uint32_t length, const void* data) {
    uint8_t header[8];
    PutBigEndian32(header, length);
    std::copy(type, type + 4, header + 4);
    stream.WriteBuffer(header, 8);
    uint32_t crc = BarXCrc32Update(0, header + 4, 4);
    if (length > 0) {
        stream.WriteBuffer(data, length);
        crc = BarXCrc32Update(crc, data, length);
    }
    uint8_t tail[4];
    PutBigEndian32(tail, crc);
    stream.WriteBuffer(tail, 4);
}

// The size is multiplied in size_t so large dimensions cannot overflow int32_t. rowStep may differ
// from width, so each row is copied on its own, and the copies sit exactly width pixels apart.
TPNGWriter::TPNGWriter(int32_t width, const uint32_t* pixels, int32_t rowStep, int32_t height)
    : width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw runtime::Exception(SPngInvalidDimensions);
    pixels_.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(pixels + ptrdiff_t(y) * rowStep, width, &pixels_[size_t(y) * width]);
}

// Called only when every distinct colour is gray and the depth is 1 or 8. Gray without alpha can
// show transparency only as one fully transparent level named in tRNS, so partial alpha or a
// second transparent colour refuses it. The level is read from blue because red, green and blue
// are equal.
bool TPNGWriter::TryGray(bool anyPartial) {
    if (anyPartial) return false;
    int transparentCount = 0;
    uint32_t key = 0;
    // Counts the distinct fully transparent colours; key ends as the gray level of the last one
    // found.
    for (uint32_t c : colors_)
        if (Alpha(c) == 0) {
            ++transparentCount;
            key = Blue(c);
        }
    if (transparentCount > 1) return false;
    for (uint32_t c : colors_) {
        if (Alpha(c) == 0) continue;
        // An opaque pixel of the key's level would read back transparent.
        if (transparentCount == 1 && Blue(c) == key) return false;
        // One bit per sample reads back as black or white only.
        if (depth_ == 1 && Blue(c) != 0 && Blue(c) != 0xFF) return false;
    }
    // At depth 1 the tRNS sample is a single bit too, so the key level must be black or white.
    if (depth_ == 1 && transparentCount == 1 && key != 0 && key != 0xFF) return false;
    layout_ = TPngLayout::Gray;
    transparent_ = transparentCount == 1;
    // At depth 1 the level becomes a bit: 0xFF / 0xFF gives 1 and 0 gives 0.
    keyColor_ = depth_ == 1 ? key / 0xFF : key;
    return true;
}

// Resetting transparent_ and keyColor_ keeps a later WritePNG from reusing the previous image's
// key. colors_ holds distinct colours in first-seen order, which becomes the palette order.
void TPNGWriter::ChooseFormat() {
    colors_.clear();
    transparent_ = false;
    keyColor_ = 0;
    std::unordered_set<uint32_t> seen;
    bool first = true;
    uint32_t previous = 0;
    for (uint32_t p : pixels_) {
        // A pixel equal to the one before is already in seen, so runs of one colour skip the hash
        // lookup.
        if (!first && p == previous) continue;
        first = false;
        previous = p;
        if (seen.insert(p).second) {
            colors_.push_back(p);
            // 257 colours rule out a palette, so the scan stops. In the palette case it therefore
            // saw every pixel.
            if (colors_.size() == 257) break;
        }
    }

    if (colors_.size() <= 256) {
        size_t n = colors_.size();
        // The smallest depth whose index range holds n colours: 3 colours give 2 bits, 17 give 8.
        depth_ = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
        bool allGray = std::all_of(colors_.begin(), colors_.end(), IsGray);
        bool anyPartial = std::any_of(colors_.begin(), colors_.end(), IsPartial);
        // Gray is tried only where its samples can hold the levels: 8 bits hold any level, 1 bit
        // only black and white, which TryGray checks. If TryGray refuses, the palette still fits.
        if ((depth_ == 1 || depth_ == 8) && allGray && TryGray(anyPartial)) return;
        layout_ = TPngLayout::Palette;
        // Palette entries carry their own alpha in tRNS, so any colour that is not fully opaque
        // only sets the flag.
        transparent_ = std::any_of(colors_.begin(), colors_.end(),
                                   [](uint32_t c) { return Alpha(c) != 0xFF; });
        return;
    }

    depth_ = 8;
    bool anyPartial = false, gray = true, twoTransparent = false, haveKey = false;
    uint32_t key = 0;
    for (uint32_t p : pixels_) {
        if (IsPartial(p)) anyPartial = true;
        if (!IsGray(p)) gray = false;
        // Fully transparent pixels that differ in colour cannot share one tRNS key.
        if (Alpha(p) == 0) {
            if (!haveKey) {
                haveKey = true;
                key = p;
            } else if (p != key) {
                twoTransparent = true;
            }
        }
    }
    bool alpha = anyPartial || twoTransparent;
    // A single transparent colour becomes the key unless an opaque pixel shares its colour. In
    // RGB, 0x00102030 together with an opaque 0xFF102030 forces an alpha channel.
    if (!alpha && haveKey) {
        // The key must not name the colour of an opaque pixel.
        uint32_t keyColour = gray ? Blue(key) : key & 0xFFFFFF;
        for (uint32_t p : pixels_)
            if (Alpha(p) != 0 && (gray ? Blue(p) : p & 0xFFFFFF) == keyColour) {
                alpha = true;
                break;
            }
    }
    // With an alpha channel no tRNS is written, so transparent_ stays false.
    if (alpha) {
        layout_ = gray ? TPngLayout::GrayAlpha : TPngLayout::RGBA;
        return;
    }
    layout_ = gray ? TPngLayout::Gray : TPngLayout::RGB;
    transparent_ = haveKey;
    // Without a key this stores 0, which is never written because transparent_ is false.
    keyColor_ = gray ? Blue(key) : key & 0xFFFFFF;
}

// index.at finds every pixel: the palette scan reached the last pixel, and each pixel it skipped
// equalled one already recorded.
std::vector<uint32_t> TPNGWriter::MapToPalette() const {
    std::unordered_map<uint32_t, uint32_t> index;
    for (size_t i = 0; i < colors_.size(); ++i) index.emplace(colors_[i], uint32_t(i));
    std::vector<uint32_t> mapped(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); ++i) mapped[i] = index.at(pixels_[i]);
    return mapped;
}

// Writes nothing unless ChooseFormat found transparency. The alpha-channel layouts never set
// transparent_, so they fall to the default case.
void TPNGWriter::WriteTransparency(runtime::TStream& stream) {
    if (!transparent_) return;
    switch (layout_) {
        case TPngLayout::Palette: {
            std::vector<uint8_t> alphas;
            // Alphas follow palette order. Trailing 0xFF entries are dropped because PNG treats
            // entries past the end of tRNS as opaque.
            for (uint32_t c : colors_) alphas.push_back(static_cast<uint8_t>(Alpha(c)));
            while (!alphas.empty() && alphas.back() == 0xFF) alphas.pop_back();
            if (!alphas.empty())
                WritePngChunk(stream, "tRNS", uint32_t(alphas.size()), alphas.data());
            break;
        }
        case TPngLayout::Gray: {
            // The gray key is a 16-bit big-endian sample. At depth 1 keyColor_ is already 0 or 1.
            uint8_t d[2] = {static_cast<uint8_t>(keyColor_ >> 8), static_cast<uint8_t>(keyColor_)};
            WritePngChunk(stream, "tRNS", 2, d);
            break;
        }
        case TPngLayout::RGB: {
            // Each RGB key sample is 16 bits wide with a zero high byte, since the depth is 8.
            uint8_t d[6] = {0, static_cast<uint8_t>(Red(keyColor_)),
                            0, static_cast<uint8_t>(Green(keyColor_)),
                            0, static_cast<uint8_t>(Blue(keyColor_))};
            WritePngChunk(stream, "tRNS", 6, d);
            break;
        }
        default:
            break;
    }
}

// Fills PngRowBytes bytes for one row. For a palette, row holds indices from MapToPalette; for
// every other layout it holds the original pixels.
void TPNGWriter::PackRow(const uint32_t* row, uint8_t* out) const {
    const size_t w = size_t(width_);
    switch (layout_) {
        case TPngLayout::Palette:
        case TPngLayout::Gray:
            if (depth_ == 8) {
                for (size_t x = 0; x < w; ++x)
                    out[x] = static_cast<uint8_t>(row[x]);  // index or blue
            } else {
                // Samples are OR-ed in, so the row's bytes must be cleared first.
                std::fill_n(out, (w * depth_ + 7) / 8, 0);
                for (size_t x = 0; x < w; ++x) {
                    // Gray below 8 bits occurs only at depth 1, where blue / 0xFF maps 0 and 0xFF
                    // to 0 and 1.
                    uint32_t v = layout_ == TPngLayout::Gray ? Blue(row[x]) / 0xFF : row[x];
                    size_t bit = x * depth_;
                    // Samples fill each byte from its most significant bit. At depth 2, x = 1
                    // gives bit 2 and a shift of 8 - 2 - 2 = 4, so it lands in bits 5 and 4 of
                    // byte 0.
                    out[bit / 8] |= static_cast<uint8_t>(v << (8 - depth_ - bit % 8));
                }
            }
            break;
        case TPngLayout::GrayAlpha:
            for (size_t x = 0; x < w; ++x) {
                out[2 * x] = static_cast<uint8_t>(Blue(row[x]));
                out[2 * x + 1] = static_cast<uint8_t>(Alpha(row[x]));
            }
            break;
        case TPngLayout::RGB:
            for (size_t x = 0; x < w; ++x) {
                out[3 * x] = static_cast<uint8_t>(Red(row[x]));
                out[3 * x + 1] = static_cast<uint8_t>(Green(row[x]));
                out[3 * x + 2] = static_cast<uint8_t>(Blue(row[x]));
            }
            break;
        case TPngLayout::RGBA:
            for (size_t x = 0; x < w; ++x) {
                out[4 * x] = static_cast<uint8_t>(Red(row[x]));
                out[4 * x + 1] = static_cast<uint8_t>(Green(row[x]));
                out[4 * x + 2] = static_cast<uint8_t>(Blue(row[x]));
                out[4 * x + 3] = static_cast<uint8_t>(Alpha(row[x]));
            }
            break;
    }
}

// Rounds up to whole bytes: width 5 at 2 bits with one channel gives (10 + 7) / 8 = 2.
size_t PngRowBytes(const TPngFormat& format) {
    return (size_t(format.Width) * format.Depth * Channels(format.Layout) + 7) / 8;
}

void WritePngHeader(runtime::TStream& stream, const TPngFormat& format) {
    stream.WriteBuffer(kSignature, 8);
    uint8_t header[13];
    PutBigEndian32(header, format.Width);
    PutBigEndian32(header + 4, format.Height);
    header[8] = format.Depth;
    header[9] = ColorType(format.Layout);
    // Compression, filter method and interlace are all 0: deflate, the standard filter set, and no
    // interlacing.
    header[10] = header[11] = header[12] = 0;
    WritePngChunk(stream, "IHDR", 13, header);
}

void WritePngImageData(runtime::TStream& stream, const TPngFormat& format,
                       const TPngRowPacker& packRow) {
    const size_t rowBytes = PngRowBytes(format);
    // The filters compare each byte with the matching byte of the previous pixel. This distance is
    // at least 1 below 8 bits: RGB at 8 bits gives 3, 1-bit gray gives 1.
    const size_t bpp = std::max<size_t>(1, size_t(Channels(format.Layout)) * format.Depth / 8);

    // previous starts as zeros, which is how PNG treats the row above the first.
    std::vector<uint8_t> raw(rowBytes), previous(rowBytes, 0);
    // One buffer per filter; each starts with its filter byte.
    std::array<std::vector<uint8_t>, 5> filtered;
    for (size_t f = 0; f < 5; ++f) {
        filtered[f].assign(rowBytes + 1, 0);
        filtered[f][0] = static_cast<uint8_t>(f);
    }

    // The whole stream is deflated into memory first so its size is known when it is split into
    // chunks. z must finish before the block ends.
    runtime::TMemoryStream compressed;
    {
        TZCompressionStream z(compressed, format.CompressionLevel);
        for (uint32_t y = 0; y < format.Height; ++y) {
            packRow(y, raw.data());
            size_t best = 0;
            if (!format.AdaptiveFilters) {
                std::copy(raw.begin(), raw.end(), filtered[0].begin() + 1);
            } else {
                // Each of the five filters is tried on the whole row. The smallest sum of the
                // filtered bytes, taken as unsigned, wins, and on a tie the lower filter number is
                // kept.
                uint64_t bestSum = UINT64_MAX;
                for (size_t f = 0; f < 5; ++f) {
                    uint8_t* out = filtered[f].data() + 1;
                    uint64_t sum = 0;
                    for (size_t i = 0; i < rowBytes; ++i) {
                        int a = i >= bpp ? raw[i - bpp] : 0;
                        int b = previous[i];
                        int c = i >= bpp ? previous[i - bpp] : 0;
                        int predictor = 0;
                        switch (f) {
                            case 1:
                                predictor = a;
                                break;
                            case 2:
                                predictor = b;
                                break;
                            case 3:
                                predictor = (a + b) >> 1;
                                break;
                            case 4: {
                                int p = a + b - c;
                                int pa = std::abs(p - a), pb = std::abs(p - b),
                                    pc = std::abs(p - c);
                                // Paeth picks the neighbour nearest to a + b - c, preferring a,
                                // then b, then c on ties.
                                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                                break;
                            }
                            default:
                                break;
                        }
                        // The subtraction wraps modulo 256: raw 10 with predictor 250 stores 16.
                        out[i] = static_cast<uint8_t>(raw[i] - predictor);
                        sum += out[i];
                    }
                    if (sum < bestSum) {
                        bestSum = sum;
                        best = f;
                    }
                }
            }
            z.Write(filtered[best].data(), int64_t(rowBytes + 1));
            // The row just written becomes the previous row. raw needs no clearing because the
            // next packRow call refills it whole.
            raw.swap(previous);
        }
        z.Finish();
    }

    // As few IDAT chunks as the largest chunk allows.
    const auto* data = static_cast<const uint8_t*>(compressed.Memory());
    int64_t left = compressed.Size();
    // At least one IDAT is always written. 10 bytes with MaxDataChunk 4 become chunks of 4, 4 and
    // 2.
    do {
        uint32_t piece = uint32_t(std::min<int64_t>(left, format.MaxDataChunk));
        WritePngChunk(stream, "IDAT", piece, data);
        data += piece;
        left -= piece;
    } while (left > 0);
}

void TPNGWriter::WritePNG(runtime::TStream& stream) {
    ChooseFormat();
    TPngFormat format;
    format.Width = uint32_t(width_);
    format.Height = uint32_t(height_);
    format.Layout = layout_;
    format.Depth = depth_;
    // depth_ can only be 1, 2, 4 or 8 here, so only 8-bit images without a palette get adaptive
    // filters.
    format.AdaptiveFilters = layout_ != TPngLayout::Palette && depth_ >= 5;
    WritePngHeader(stream, format);
    std::vector<uint32_t> indices;
    if (layout_ == TPngLayout::Palette) {
        indices = MapToPalette();
        std::vector<uint8_t> entries;
        // PLTE lists colours in colors_ order, so entry i matches index i from MapToPalette.
        for (uint32_t c : colors_) {
            entries.push_back(static_cast<uint8_t>(Red(c)));
            entries.push_back(static_cast<uint8_t>(Green(c)));
            entries.push_back(static_cast<uint8_t>(Blue(c)));
        }
        WritePngChunk(stream, "PLTE", uint32_t(entries.size()), entries.data());
    }
    WriteTransparency(stream);
    // The callback reads source by reference, which is fine because indices lives until
    // WritePngImageData returns.
    const std::vector<uint32_t>& source = layout_ == TPngLayout::Palette ? indices : pixels_;
    WritePngImageData(stream, format, [&](uint32_t y, uint8_t* row) {
        PackRow(&source[size_t(y) * size_t(width_)], row);
    });
    WritePngChunk(stream, "IEND", 0, nullptr);
}

}  // namespace codecs
