// Feeds arbitrary bytes to the LZW decoder: the first three bytes choose
// the size, depth, interlacing, tolerance and rules, the rest is the LZW
// data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/gif_lzw.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"
#include "tests/support/fuzz_end.h"

// The first byte gives a width of 1 to 64 and the second a height of 1 to 64. In the third byte,
// bit 0 picks 1-bit pixels and otherwise bit 1 picks 4-bit, leaving 8-bit. Bits 2 to 4 give
// colorBits 1 to 8, bit 5 the strict rules, bit 6 tolerance and bit 7 interlacing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int32_t width = 1 + data[0] % 64, height = 1 + data[1] % 64;
    const int32_t bits = data[2] & 1 ? 1 : data[2] & 2 ? 4 : 8;
    const int32_t colorBits = 1 + (data[2] >> 2) % 8;
    const bool strict = data[2] & 0x20;
    const bool interlaced = data[2] & 0x80;
    const bool tolerant = data[2] & 0x40;
    const codecs::TGifLzwRules rules =
        strict ? codecs::TGifLzwRules{codecs::TLzwCodePastNextFree::lzwDamage,
                                      codecs::TLzwCodeAfterClear::lzwLiteralOrZero}
               : codecs::TGifLzwRules{codecs::TLzwCodePastNextFree::lzwDefining,
                                      codecs::TLzwCodeAfterClear::lzwAnyCodeIsPixel};
    runtime::TStringStream lzw(std::string(reinterpret_cast<const char*>(data) + 3, size - 3));
    // Rows are sized to whole 4-byte words and zero-filled, as the decoder expects; width 33 at 1
    // bit and height 2 gives 16 bytes.
    std::vector<uint8_t> pixels(((size_t(width) * bits + 31) / 32) * 4 * height, 0);
    bool damaged = false;
    // A raised library exception is an accepted outcome for bad data. ReachedEnd runs only when
    // decoding returns normally.
    try {
        codecs::DecodeGIFImageData(lzw, width, height, bits, interlaced, nullptr, damaged,
                                   pixels.data(), colorBits, tolerant, rules);
        serplow::fuzz::ReachedEnd();
    } catch (const runtime::Exception&) {
    }
    return 0;
}
