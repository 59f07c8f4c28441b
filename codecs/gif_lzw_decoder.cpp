#include "codecs/gif_lzw_decoder.h"

#include <array>

#include "codecs/limits.h"

namespace codecs {

namespace {

// Reads codes least significant bit first across the input's runs.
class TCodeReader {
  public:
    explicit TCodeReader(TGifLzwInput& input) : input_(input) {}

    // False once the data end before the code is complete.
    bool Fetch(int size, uint32_t& code) {
        while (held_ < size) {
            if (at_ == end_ && !Refill()) return false;
            bits_ |= uint64_t(*at_++) << held_;
            held_ += 8;
        }
        code = uint32_t(bits_) & ((1u << size) - 1);
        bits_ >>= size;
        held_ -= size;
        return true;
    }

  private:
    bool Refill() {
        size_t count = 0;
        if (ended_ || !input_.NextRun(at_, count) || count == 0) {
            ended_ = true;
            at_ = end_ = nullptr;
            return false;
        }
        end_ = at_ + count;
        return true;
    }

    TGifLzwInput& input_;
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
    bool ended_ = false;
    uint64_t bits_ = 0;
    int held_ = 0;
};

// The string table, and the stack on which a string is unwound from its
// last byte to its first (with room for the byte a code being defined adds).
struct TStringTable {
    std::array<uint16_t, kGifLzwTableSize> Prefix{};
    std::array<uint8_t, kGifLzwTableSize> Suffix{};
    std::array<uint8_t, kGifLzwTableSize + 1> Stack;
};

}  // namespace

bool TGifLzwBytes::NextRun(const uint8_t*& bytes, size_t& count) {
    if (count_ == 0) return false;
    bytes = bytes_;
    count = count_;
    count_ = 0;
    return true;
}

TGifLzwFault DecodeGifLzw(int minimumCodeSize, TGifLzwInput& input, const TGifRows& rows,
                          const TGifLzwRules& rules, bool untilFirstString) {
    TGifPixelWriter out(rows);
    if (out.Done()) return TGifLzwFault::lzwNone;
    if (minimumCodeSize < 0 || minimumCodeSize + 1 > kGifMaxCodeSize)
        return TGifLzwFault::lzwCodeSize;
    const uint32_t clear = 1u << minimumCodeSize, end = clear + 1, firstFree = clear + 2;
    TStringTable table;
    uint8_t* const stackEnd = table.Stack.data() + table.Stack.size();
    TCodeReader reader(input);
    int codeSize = minimumCodeSize + 1;
    uint32_t limit = 1u << codeSize, nextFree = firstFree;
    int64_t previous = -1;  // none until the first string
    uint8_t firstByte = 0;  // of the last string

    uint32_t code = 0;
    if (!reader.Fetch(codeSize, code)) return TGifLzwFault::lzwNone;
    while (code != end && !out.Done()) {
        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            limit = 1u << codeSize;
            nextFree = firstFree;
            do {
                if (!reader.Fetch(codeSize, code)) return TGifLzwFault::lzwNone;
            } while (code == clear);
            const bool literalsOnly = rules.CodeAfterClear == TLzwCodeAfterClear::lzwLiteralOrZero;
            if (code == end) return literalsOnly ? TGifLzwFault::lzwData : TGifLzwFault::lzwNone;
            if (literalsOnly && code >= firstFree) code = 0;
            firstByte = uint8_t(code);
            out.Put(&firstByte, 1);
            previous = code;
        } else {
            if (untilFirstString) break;
            uint8_t* string = stackEnd;
            uint32_t walk = code;
            if (code >= nextFree) {
                // The string being defined: the previous one and its own
                // first byte.
                if (previous < 0) return TGifLzwFault::lzwData;
                if (code > nextFree && rules.CodePastNextFree == TLzwCodePastNextFree::lzwDamage)
                    return TGifLzwFault::lzwData;
                *--string = firstByte;
                walk = uint32_t(previous);
            }
            // Literals are the codes below the clear code, whatever the
            // colour table's size.
            while (walk >= firstFree) {
                if (stackEnd - string >= ptrdiff_t(kGifLzwTableSize)) return TGifLzwFault::lzwData;
                *--string = table.Suffix[walk];
                walk = table.Prefix[walk];
            }
            firstByte = uint8_t(walk);
            *--string = firstByte;
            out.Put(string, size_t(stackEnd - string));
            if (previous >= 0) {
                // Once the table is full, nothing is added until a clear code.
                if (nextFree < kGifLzwTableSize && nextFree <= limit) {
                    table.Prefix[nextFree] = uint16_t(previous);
                    table.Suffix[nextFree] = firstByte;
                    ++nextFree;
                }
                if (nextFree >= limit && codeSize < kGifMaxCodeSize) {
                    ++codeSize;
                    limit <<= 1;
                }
            }
            previous = code;
        }
        if (!reader.Fetch(codeSize, code)) break;
    }
    return TGifLzwFault::lzwNone;
}

}  // namespace codecs
