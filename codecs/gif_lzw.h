#pragma once

// The LZW codec of GIF image data between the bytes of a GIF file (the
// minimum code size, then data sub-blocks, then a 0 byte; codes packed
// least significant bit first) and a bottom-up DIB pixel buffer of 1, 4 or
// 8 bits per pixel (codecs/dib.h's rows), with GIF interlacing and
// progress. Decoding goes through the shared decoder
// (codecs/gif_lzw_decoder.h) with the rules its caller names.

#include <cstdint>
#include <functional>
#include <string>

#include "codecs/gif_lzw_decoder.h"
#include "runtime/streams.h"

namespace codecs {

inline constexpr const char* SGifCodeSize = "GIF code size not in range 2 to 9";
inline constexpr const char* SGifCorrupt = "GIF encoded data is corrupt";

enum class TProgressStage : uint8_t { psStarting, psRunning, psEnding };

// Progress of a picture operation: the stage, a percentage, and at the end
// of a failed operation the text of the error. May raise (runtime::EAbort)
// to cancel an encoding.
using TProgressEvent =
    std::function<void(TProgressStage stage, uint8_t percent, const std::string& message)>;

// Decodes LZW data from the stream's position into `pixels` (zero-filled by
// the caller: ((width x bitsPerPixel + 31) / 32) x 4 bytes per row, the
// picture's top row last) by `rules`. Values are masked to `colorBits`
// (1-8). A minimum code size outside 2 to 9 or data that make no string
// are damage: tolerated and flagged in `damaged` when `tolerant` (a code
// size is then taken into that range, and decoding ends at the first code
// after the pixels of clear codes), otherwise raised as
// runtime::EInvalidGraphicOperation. Data that end early leave the rest of
// the pixels 0.
void DecodeGIFImageData(runtime::TStream& lzw, int32_t width, int32_t height, int32_t bitsPerPixel,
                        bool interlaced, const TProgressEvent& progress, bool& damaged,
                        uint8_t* pixels, int32_t colorBits, bool tolerant,
                        const TGifLzwRules& rules);

// Encodes the pixel buffer (same layout) as LZW data with the minimum code
// size 2, 4 or 8 for 1, 4 or 8 bits per pixel.
void EncodeGIFImageData(runtime::TStream& out, int32_t width, int32_t height, int32_t bitsPerPixel,
                        bool interlaced, const TProgressEvent& progress, const uint8_t* pixels);

}  // namespace codecs
