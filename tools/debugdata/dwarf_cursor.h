/*
 * Reads values from a byte view at a movable position: fixed-size numbers copied in the host's
 * byte order, LEB128 numbers and null-terminated strings, each read advancing the position past
 * what it took. Every read of a known size first checks it against the end and throws a
 * runtime_error when the data runs out. Seek moves the position without any check, and the next
 * read catches a bad position.
 */
#pragma once

// Reads the fixed-size numbers, LEB128 numbers and strings of DWARF data.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace debugdata {

class Cursor {
  public:
    Cursor(std::string_view data, size_t pos) : data_(data), pos_(pos) {}

    void Need(size_t count) const {
        // Written as a subtraction so pos + count cannot overflow; a position already past the end
        // fails for any count.
        if (pos_ > data_.size() || data_.size() - pos_ < count) {
            throw std::runtime_error("DWARF data ends early");
        }
    }
    template <class T>
    T Fixed() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, data_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return v;
    }
    uint64_t Sized(size_t bytes) {
        Need(bytes);
        uint64_t v = 0;
        // The bytes fill the low end of a zeroed 64-bit value, e.g. 01 02 03 give 0x030201 on a
        // little-endian host.
        std::memcpy(&v, data_.data() + pos_, bytes);
        pos_ += bytes;
        return v;
    }
    uint64_t Uleb() {
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t b = Fixed<uint8_t>();
            // Bits past 64 are dropped, but every byte is still consumed, so the cursor ends after
            // the number; e.g. E5 8E 26 gives 624485.
            if (shift < 64) v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return v;
        }
    }
    int64_t Sleb() {
        int64_t v = 0;
        int shift = 0;
        uint8_t b;
        do {
            b = Fixed<uint8_t>();
            if (shift < 64) v |= static_cast<int64_t>(b & 0x7F) << shift;
            shift += 7;
        } while (b & 0x80);
        // Sign-extends from bit 6 of the last byte, e.g. the single byte 7F gives -1.
        if (shift < 64 && (b & 0x40)) v |= -(int64_t{1} << shift);
        return v;
    }
    std::string CString() {
        // A string with no terminator before the end of the data throws; on success the position
        // moves past the terminator.
        const size_t end = data_.find('\0', pos_);
        if (end == std::string_view::npos) throw std::runtime_error("unterminated string");
        std::string s(data_.substr(pos_, end - pos_));
        pos_ = end + 1;
        return s;
    }
    void Skip(size_t count) {
        Need(count);
        pos_ += count;
    }
    [[nodiscard]] size_t Pos() const { return pos_; }
    void Seek(size_t pos) { pos_ = pos; }

  private:
    std::string_view data_;
    size_t pos_;
};

}  // namespace debugdata
