/*
 * Writes a palette picture as a PNG stream: the signature, an IHDR chunk with the size, 8-bit
 * depth and palette colour type, a PLTE chunk of RGB triples, the compressed rows split into IDAT
 * chunks, and an empty IEND. writeChunk frames each chunk with its big-endian length, its type,
 * its data and a CRC, and writes it in one call. Rows stored bottom-up are written top-down, each
 * after a zero filter byte.
 */
#include "crashreport/pngwriter.h"

#include <string>

#include "crashreport/encodings.h"
#include "runtime/exceptions.h"

namespace crashreport {

namespace {

constexpr std::string_view signature("\x89PNG\r\n\x1A\n", 8);
constexpr uint8_t bitDepth = 8;
constexpr uint8_t paletteColorType = 3;
constexpr uint8_t noFilter = 0;

void putBigEndian32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void writeChunk(runtime::TStream& stream, std::string_view type, std::string_view data) {
    std::string chunk;
    putBigEndian32(chunk, static_cast<uint32_t>(data.size()));
    chunk += type;
    chunk += data;
    // The CRC covers the type and the data, so the first 4 bytes, which hold the length, are
    // skipped.
    putBigEndian32(chunk, Crc32(std::string_view(chunk).substr(4)));
    stream.WriteBuffer(chunk.data(), static_cast<int64_t>(chunk.size()));
}

}  // namespace

void WritePalettePng(runtime::TStream& stream, const TPalettePicture& p) {
    const size_t width = static_cast<size_t>(p.Width), height = static_cast<size_t>(p.Height);
    // Stride is compared with width before it is used as a divisor, so a zero stride throws
    // instead of dividing by zero; e.g. width 3, height 2 and stride 4 need at least 8 bytes.
    if (p.Width <= 0 || p.Height <= 0 || p.Stride < width ||
        p.BottomUpRows.size() / p.Stride < height) {
        throw runtime::EConvertError("The picture's rows do not fit its size");
    }
    stream.WriteBuffer(signature.data(), static_cast<int64_t>(signature.size()));

    std::string header;
    putBigEndian32(header, static_cast<uint32_t>(width));
    putBigEndian32(header, static_cast<uint32_t>(height));
    header += {static_cast<char>(bitDepth), static_cast<char>(paletteColorType), 0, 0, 0};
    writeChunk(stream, "IHDR", header);

    std::string palette;
    for (const TPaletteColor& c : p.Palette) {
        palette +=
            {static_cast<char>(c.Red), static_cast<char>(c.Green), static_cast<char>(c.Blue)};
    }
    writeChunk(stream, "PLTE", palette);

    std::string rows;
    rows.reserve((width + 1) * height);
    for (size_t y = 0; y < height; ++y) {
        rows.push_back(static_cast<char>(noFilter));
        // PNG row y comes from source row height-1-y, and only width bytes are taken, which drops
        // any padding the stride adds.
        rows += p.BottomUpRows.substr((height - 1 - y) * p.Stride, width);
    }
    const std::string data = CompressBlock(rows);
    for (size_t at = 0; at < data.size(); at += PngChunkBytes) {
        writeChunk(stream, "IDAT", std::string_view(data).substr(at, PngChunkBytes));
    }
    writeChunk(stream, "IEND", {});
}

}  // namespace crashreport
