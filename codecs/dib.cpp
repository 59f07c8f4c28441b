/*
 * Converts between bit counts and the runtime's pixel formats, each unsupported value mapping to 0
 * or pfCustom, and checks a bitmap size against kMaxBitmapPixels.
 */
#include "codecs/dib.h"

namespace codecs {

int BitCountOf(runtime::TPixelFormat format) {
    switch (format) {
        case runtime::pf1bit:
            return 1;
        case runtime::pf4bit:
            return 4;
        case runtime::pf8bit:
            return 8;
        case runtime::pf24bit:
            return 24;
        case runtime::pf32bit:
            return 32;
        default:
            return 0;
    }
}

runtime::TPixelFormat PixelFormatOfBits(int bitCount) {
    switch (bitCount) {
        case 1:
            return runtime::pf1bit;
        case 4:
            return runtime::pf4bit;
        case 8:
            return runtime::pf8bit;
        case 24:
            return runtime::pf24bit;
        case 32:
            return runtime::pf32bit;
        default:
            return runtime::pfCustom;
    }
}

// The product is taken in 64 bits, so 65536 x 65536 cannot wrap to 0 and pass; a count like 16
// fails the format test first.
bool DibSizeAllowed(int32_t width, int32_t height, int bitCount) {
    return PixelFormatOfBits(bitCount) != runtime::pfCustom && width >= 0 && height >= 0 &&
           uint64_t(width) * uint64_t(height) <= kMaxBitmapPixels;
}

}  // namespace codecs
