#pragma once

// The transparent colour a GIF or PNG file names, read without decoding
// the picture. Colours have red in the low byte, green in the second and
// blue in the third.

#include <cstdint>
#include <string>

#include "runtime/streams.h"

namespace html {

// A GIF89a whose first block after the global colour table is a graphic
// control with its transparency flag set: the table's entry at its index.
// The stream's position is kept.
bool GifTransparentColorOfStream(runtime::TStream& stream, uint32_t& color);

// A PNG of colour type 2 or 3 with a tRNS chunk before its image data; for
// type 3 the colour is the palette entry before the tRNS length, and only
// when that entry was read. The stream's position is kept.
bool PngTransparentColorOfStream(runtime::TStream& stream, uint32_t& color);

// The file forms: false on any error.
bool GifTransparentColorOfFile(const std::string& fileName, uint32_t& color);
bool PngTransparentColorOfFile(const std::string& fileName, uint32_t& color);

}  // namespace html
