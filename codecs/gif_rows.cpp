/*
 * Puts decoded GIF pixel values into a caller's rows in the order the file holds them.
 * NextInterlacedRow steps through the four interlaced passes, clamping to the image height.
 * TGifPixelWriter keeps a cursor (current line, column, row and pass): Put copies or packs values
 * into the current row, and at the end of each row NextRow moves to the next row, plain or
 * interlaced. Done turns true once the row reaches Height, and from then on Put drops its input.
 */
#include "codecs/gif_rows.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace codecs {

namespace {

// Interlaced passes: the first row and the step of each.
constexpr int32_t kPassStart[] = {0, 4, 2, 1};
// With kPassStart, the rows of each pass: pass 0 takes rows 0, 8, 16 and so on, pass 3 the odd
// rows.
constexpr int32_t kPassStep[] = {8, 8, 4, 2};
constexpr int32_t kPasses = 4;
static_assert(std::size(kPassStart) == kPasses && std::size(kPassStep) == kPasses);

}  // namespace

// A pass out of range ends the image. Otherwise the row steps within its pass, or else moves to
// the first later pass that starts inside the image: at height 3 after row 0, pass 1 starts at 4
// and is skipped, so pass becomes 2 and row 2 is returned.
int32_t NextInterlacedRow(int32_t row, int32_t height, int32_t& pass) {
    if (pass < 0 || pass >= kPasses) return height;
    if (row + kPassStep[pass] < height) return row + kPassStep[pass];
    while (++pass < kPasses)
        if (kPassStart[pass] < height) return kPassStart[pass];
    return height;
}

TGifPixelWriter::TGifPixelWriter(const TGifRows& rows)
    : rows_(rows), mask_(uint8_t(rows.ValueMask & ((1u << rows.BitsPerPixel) - 1))) {
    // A width of 0 or less puts the writer straight into Done, so Put writes nothing; line_ then
    // stays null.
    if (rows_.Width <= 0) row_ = std::max(rows_.Height, 0);
    if (!Done()) line_ = rows_.TopRow;
}

void TGifPixelWriter::Put(const uint8_t* values, size_t count) {
    while (count > 0 && !Done()) {
        // At most the rest of the current row, so a row end is never crossed inside one step.
        const size_t n = std::min(count, size_t(rows_.Width - column_));
        if (rows_.BitsPerPixel == 8) {
            uint8_t* out = line_ + column_;
            if (mask_ == 0xFF) {
                std::memcpy(out, values, n);
            } else {
                for (size_t i = 0; i < n; ++i) out[i] = values[i] & mask_;
            }
            column_ += int32_t(n);
        } else {
            for (size_t i = 0; i < n; ++i) PutPacked(values[i]);
        }
        values += n;
        count -= n;
        if (column_ == rows_.Width) NextRow();
    }
}

// The first pixel of a byte overwrites it, clearing whatever the buffer held, and later pixels OR
// into it: at 4 bits, column 1 with value 5 sets the low nibble to 5.
void TGifPixelWriter::PutPacked(uint8_t value) {
    value &= mask_;
    if (rows_.BitsPerPixel == 1) {
        if (column_ % 8 == 0)
            line_[column_ / 8] = uint8_t(value << 7);
        else
            line_[column_ / 8] |= uint8_t(value << (7 - column_ % 8));
    } else if (column_ % 2 == 0) {
        line_[column_ / 2] = uint8_t(value << 4);
    } else {
        line_[column_ / 2] |= value;
    }
    ++column_;
}

void TGifPixelWriter::NextRow() {
    column_ = 0;
    row_ = rows_.Interlaced ? NextInterlacedRow(row_, rows_.Height, pass_) : row_ + 1;
    // RowStep may be negative for bottom-up rows; the offset is from TopRow by the row number.
    if (!Done()) line_ = rows_.TopRow + rows_.RowStep * ptrdiff_t(row_);
}

}  // namespace codecs
