#pragma once

// PNG encoder: picks the smallest fitting colour type for 32-bit
// 0xAARRGGBB pixels (1-8 bit palette, 1 or 8 bit gray, gray with alpha,
// RGB, RGBA, with a tRNS key where one suffices), filters each row with
// the filter that gives the smallest byte sum, and deflates the rows into
// one IDAT chunk. Reading the file back gives the same pixels. Beneath it,
// the writing of a file whose format the caller has chosen, for images
// that come as rows of samples already (a screen's palette picture).

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "codecs/png_reader.h"
#include "runtime/object.h"
#include "runtime/streams.h"

namespace codecs {

inline constexpr const char* SPngInvalidDimensions = "Invalid dimensions";

// Writes one chunk: length, type, data, CRC of type and data.
void WritePngChunk(runtime::TStream& stream, const char* type, uint32_t length, const void* data);

// What a file's header and image data say of the image.
struct TPngFormat {
    uint32_t Width = 0;
    uint32_t Height = 0;
    TPngLayout Layout = TPngLayout::RGBA;
    uint8_t Depth = 8;
    // Each row takes the filter with the smallest byte sum (used for depths
    // of 8 and 16 outside a palette); otherwise every row goes unfiltered.
    bool AdaptiveFilters = false;
    // The image data are split into IDAT chunks of at most this many bytes.
    uint32_t MaxDataChunk = kMaxPngChunkLength;
    // zlib's level, from Z_BEST_SPEED to Z_BEST_COMPRESSION.
    int CompressionLevel = Z_BEST_COMPRESSION;
};

// Bytes of one row of samples, without its filter byte.
[[nodiscard]] size_t PngRowBytes(const TPngFormat& format);

// The signature and the IHDR chunk.
void WritePngHeader(runtime::TStream& stream, const TPngFormat& format);

// Fills `row` (PngRowBytes bytes) with the samples of row `y`.
using TPngRowPacker = std::function<void(uint32_t y, uint8_t* row)>;

// The rows, filtered and deflated at the format's level, as IDAT chunks.
void WritePngImageData(runtime::TStream& stream, const TPngFormat& format,
                       const TPngRowPacker& packRow);

class TPNGWriter : public runtime::TObject {
  public:
    // Copies `height` rows of `width` pixels, rows `rowStep` pixels apart in
    // `pixels`. A width or height not above 0 raises "Invalid dimensions".
    TPNGWriter(int32_t width, const uint32_t* pixels, int32_t rowStep, int32_t height);

    void WritePNG(runtime::TStream& stream);

    // The choice made by the last WritePNG.
    [[nodiscard]] TPngLayout Layout() const { return layout_; }
    [[nodiscard]] uint8_t BitDepth() const { return depth_; }

  private:
    void ChooseFormat();
    [[nodiscard]] bool TryGray(bool anyPartial);
    // Every pixel as its index in the palette.
    [[nodiscard]] std::vector<uint32_t> MapToPalette() const;
    void WriteTransparency(runtime::TStream& stream);
    void PackRow(const uint32_t* row, uint8_t* out) const;

    int32_t width_;
    int32_t height_;
    std::vector<uint32_t> pixels_;

    TPngLayout layout_ = TPngLayout::RGBA;
    uint8_t depth_ = 8;
    bool transparent_ = false;
    uint32_t keyColor_ = 0;  // gray: the sample value; RGB: the colour
    std::vector<uint32_t> colors_;
};

}  // namespace codecs
