/*
 * Encodes a bottom-up 8-bit palette picture as PNG through the codec library. It checks that the
 * rows fit the size, then writes the header with the palette layout and IDAT limit and a PLTE
 * chunk of the 256 colours as RGB triples. Next come the image data, row by row through a callback
 * that flips the rows top-down, and finally IEND.
 */
#include "crashreport/report/pngwriter.h"

#include <algorithm>
#include <vector>

#include "codecs/png_writer.h"
#include "runtime/exceptions.h"

namespace crashreport {

namespace {

constexpr uint8_t bitDepth = 8;

}  // namespace

void WritePalettePng(runtime::TStream& stream, const TPalettePicture& p) {
    const size_t width = static_cast<size_t>(p.Width), height = static_cast<size_t>(p.Height);
    // Dividing avoids overflowing Stride * height and never divides by zero, since Stride is at
    // least the width, which is at least 1; 15 bytes at stride 4 give 3 rows, fewer than 4.
    if (p.Width <= 0 || p.Height <= 0 || p.Stride < width ||
        p.BottomUpRows.size() / p.Stride < height) {
        throw runtime::EConvertError("The picture's rows do not fit its size");
    }
    codecs::TPngFormat format;
    format.Width = static_cast<uint32_t>(width);
    format.Height = static_cast<uint32_t>(height);
    format.Layout = codecs::TPngLayout::Palette;
    format.Depth = bitDepth;
    format.MaxDataChunk = PngChunkBytes;
    codecs::WritePngHeader(stream, format);

    std::vector<uint8_t> palette;
    palette.reserve(p.Palette.size() * 3);
    for (const TPaletteColor& c : p.Palette)
        palette.insert(palette.end(), {c.Red, c.Green, c.Blue});
    codecs::WritePngChunk(stream, "PLTE", static_cast<uint32_t>(palette.size()), palette.data());

    codecs::WritePngImageData(stream, format, [&](uint32_t y, uint8_t* row) {
        // Output row y reads stored row height - 1 - y, taking only its first width bytes.
        const std::string_view source = p.BottomUpRows.substr((height - 1 - y) * p.Stride, width);
        std::copy(source.begin(), source.end(), row);
    });
    codecs::WritePngChunk(stream, "IEND", 0, nullptr);
}

}  // namespace crashreport
