#pragma once

// Where a GIF image's pixels go as they are decoded: rows in the file's
// order, plain or interlaced (four passes), into rows of 1, 4 or 8 bits per
// pixel that run from the top down or from the bottom up.

#include <cstddef>
#include <cstdint>

namespace codecs {

// The row after `row` in GIF interlaced order (passes 0 to 3); a value at
// or beyond `height` ends the image.
[[nodiscard]] int32_t NextInterlacedRow(int32_t row, int32_t height, int32_t& pass);

// The rows a decoder fills.
struct TGifRows {
    uint8_t* TopRow = nullptr;
    // Bytes from one row to the one below it: negative for a bottom-up
    // buffer, whose top row is its last.
    ptrdiff_t RowStep = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // 1, 4 or 8; in 1- and 4-bit rows the leftmost pixel takes the high bits.
    int32_t BitsPerPixel = 8;
    bool Interlaced = false;
    // Every value is masked with it before it is stored.
    uint8_t ValueMask = 0xFF;
};

// Stores values one after another in the order the file holds them; what
// comes after the last pixel is dropped.
class TGifPixelWriter {
  public:
    explicit TGifPixelWriter(const TGifRows& rows);

    [[nodiscard]] bool Done() const { return row_ >= rows_.Height; }

    void Put(const uint8_t* values, size_t count);

  private:
    void PutPacked(uint8_t value);
    void NextRow();

    TGifRows rows_;
    uint8_t mask_;
    uint8_t* line_ = nullptr;
    int32_t column_ = 0, row_ = 0, pass_ = 0;
};

}  // namespace codecs
