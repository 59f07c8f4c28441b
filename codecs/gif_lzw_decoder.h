#pragma once

// The LZW decoder of GIF image data, shared by the GIF containers: codes
// packed least significant bit first in the bytes of an image's data
// sub-blocks, decoded into that image's rows (codecs/gif_rows.h).
//
// The containers read damaged and odd data differently, and their callers
// see the difference; each container names its choice:
// - what a code beyond the next free one is, and what may follow a clear
//   code: TGifLzwRules;
// - whether pixel values are masked to the frame's colour bits:
//   TGifRows::ValueMask;
// - what damage does (a flag on the frame, or an error with the
//   container's own text): the caller's, from the TGifLzwFault returned.
// Both read data that lack the leading clear code or the end code, take a
// code equal to the next free one as the string being defined, decode
// every code the data hold whole and stop at the end of the data, leaving
// the pixels not reached as they were.

#include <cstddef>
#include <cstdint>

#include "codecs/gif_rows.h"

namespace codecs {

// A code beyond the next free one.
enum class TLzwCodePastNextFree : uint8_t {
    // The string being defined, as the next free code is.
    lzwDefining,
    // Damage.
    lzwDamage,
};

// The code after a clear code (and any further clear codes).
enum class TLzwCodeAfterClear : uint8_t {
    // Any code is a pixel of its own value; an end code ends the image.
    lzwAnyCodeIsPixel,
    // A code beyond the literals stands for literal 0; an end code is damage.
    lzwLiteralOrZero,
};

struct TGifLzwRules {
    TLzwCodePastNextFree CodePastNextFree;
    TLzwCodeAfterClear CodeAfterClear;
};

enum class TGifLzwFault : uint8_t {
    lzwNone,
    // A minimum code size whose codes would pass 12 bits.
    lzwCodeSize,
    // Codes that make no string: a code the rules refuse, an end code the
    // rules refuse after a clear code, or a string longer than the table.
    lzwData,
};

// The bytes of an image's data sub-blocks (without their length bytes),
// one run at a time.
class TGifLzwInput {
  public:
    virtual ~TGifLzwInput() = default;
    // The next run of at least one byte; false once the data are exhausted.
    virtual bool NextRun(const uint8_t*& bytes, size_t& count) = 0;
};

// Data gathered in one buffer.
class TGifLzwBytes final : public TGifLzwInput {
  public:
    TGifLzwBytes(const uint8_t* bytes, size_t count) : bytes_(bytes), count_(count) {}
    bool NextRun(const uint8_t*& bytes, size_t& count) override;

  private:
    const uint8_t* bytes_;
    size_t count_;
};

// Decodes codes of `minimumCodeSize` + 1 bits upwards into `rows` until the
// end code, the end of the data, the last pixel or a fault. With
// `untilFirstString` (data already known damaged) only the pixel after each
// clear code is written and decoding ends at the first other code.
[[nodiscard]] TGifLzwFault DecodeGifLzw(int minimumCodeSize, TGifLzwInput& input,
                                        const TGifRows& rows, const TGifLzwRules& rules,
                                        bool untilFirstString = false);

}  // namespace codecs
