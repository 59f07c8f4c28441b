/*
 * Encodes a bitmap as an 8-bit RGB PNG held in memory: the header goes out first, then the image
 * data row by row through a callback that unpacks each 32-bit pixel, then the closing IEND chunk,
 * and the stream's bytes come back as one string.
 */
#include <zlib.h>

#include "codecs/png_writer.h"
#include "gui/testing.h"
#include "runtime/streams.h"

namespace gui::testing {

std::string EncodePng(const TBitmap& bitmap) {
    codecs::TPngFormat format;
    format.Width = static_cast<uint32_t>(bitmap.Width());
    format.Height = static_cast<uint32_t>(bitmap.Height());
    format.Layout = codecs::TPngLayout::RGB;
    format.Depth = 8;
    // Written once and looked at: a screen's snapshot at the best level
    // takes half a second.
    format.CompressionLevel = Z_BEST_SPEED;
    runtime::TStringStream png;
    codecs::WritePngHeader(png, format);
    codecs::WritePngImageData(png, format, [&](uint32_t y, uint8_t* row) {
        const uint32_t* pixels = bitmap.ScanLine(static_cast<int>(y));
        // Each pixel word gives red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7,
        // and its top byte is dropped, so a row 4 pixels wide fills 12 bytes.
        for (uint32_t x = 0; x < format.Width; ++x) {
            *row++ = static_cast<uint8_t>(pixels[x] >> 16);
            *row++ = static_cast<uint8_t>(pixels[x] >> 8);
            *row++ = static_cast<uint8_t>(pixels[x]);
        }
    });
    codecs::WritePngChunk(png, "IEND", 0, nullptr);
    return png.DataString();
}

}  // namespace gui::testing
