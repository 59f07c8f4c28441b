#pragma once

// The screenshot's own PNG form: 8 bits per pixel with a 256-colour
// palette, the image data in IDAT chunks of at most 0x3FFFF bytes, written
// by the codec library's PNG writer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/streams.h"

namespace crashreport {

struct TPaletteColor {
    uint8_t Red = 0, Green = 0, Blue = 0;
};

// A picture as an 8-bit device-independent bitmap holds it: rows of
// palette indexes from the bottom up, each `Stride` bytes long.
struct TPalettePicture {
    int Width = 0;
    int Height = 0;
    size_t Stride = 0;
    std::string_view BottomUpRows;
    std::array<TPaletteColor, 256> Palette{};
};

// The largest IDAT chunk written.
inline constexpr size_t PngChunkBytes = 0x3FFFF;

// Writes the picture as PNG, rows from the top down. EConvertError when the
// rows are fewer than the picture needs.
void WritePalettePng(runtime::TStream& stream, const TPalettePicture& picture);

}  // namespace crashreport
