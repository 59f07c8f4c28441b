/*
 * Moves GIF LZW image data between a stream and a bottom-up DIB pixel buffer. DecodeGIFImageData
 * checks the depth and brackets the work with progress events. Decode then reads the minimum code
 * size, describes the buffer as rows starting from the buffer's last row, and feeds the shared
 * decoder sub-blocks through TSubBlockStream. In the other direction, Encode walks the rows in
 * file order, grows strings through a hashed table and hands codes to CodeWriter, which packs them
 * into sub-blocks. Both public functions report a raised exception's message as the ending event
 * and raise it again.
 */
#include "codecs/gif_lzw.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codecs/dib.h"
#include "codecs/limits.h"
#include "runtime/exceptions.h"

namespace codecs {

namespace {

// The minimum code sizes a frame may have.
constexpr uint8_t kLowestMinimumCodeSize = 2;
constexpr uint8_t kHighestMinimumCodeSize = 9;

// A sub-block's length is one byte.
constexpr size_t kMaxSubBlock = 255;

// The encoder's string hash: a string's hash is made from its last pixel,
// its length and the hash of the string without that pixel, and placed in
// a table of kHashSize slots, probed linearly.
constexpr uint32_t kHashSize = 17777;
// Added to the pixel and the string length at each hashing step.
constexpr uint64_t kHashLengthOffset = 4;
// The hash of a one-pixel string. For example, pixel 2 gives 2 × 301 + 903 = 1505.
constexpr uint64_t FirstHash(uint32_t pixel) {
    return uint64_t(pixel) * 301 + 903;
}
// The encoder starts a new table when its next code reaches this, two
// codes short of a full one.
constexpr uint32_t kClearAtCode = kGifLzwTableSize - 2;

// The data sub-blocks of a stream, one at a time; the stream's position
// says how far decoding has come.
class TSubBlockStream final : public TGifLzwInput {
  public:
    // The stream's size is taken once; ReportProgress divides the position by it.
    TSubBlockStream(runtime::TStream& stream, const TProgressEvent& progress)
        : stream_(stream), progress_(progress), size_(stream.Size()) {}

    // Reads one sub-block, its length byte and then that many bytes. A missing length byte, a 0
    // length or an earlier short read marks the data ended, so later calls return false without
    // reading. A short block still yields the bytes it got.
    bool NextRun(const uint8_t*& bytes, size_t& count) override {
        uint8_t n = 0;
        if (ended_ || stream_.Read(&n, 1) != 1 || n == 0) {
            ended_ = true;
            return false;
        }
        const size_t got = size_t(stream_.Read(block_.data(), n));
        if (got < n) ended_ = true;
        if (got == 0) return false;
        ReportProgress();
        bytes = block_.data();
        count = got;
        return true;
    }

  private:
    // The percent is the position over the size, capped at 100; position 250 of 1000 gives 25. An
    // event fires only when that whole percent changes, and never for a stream of size 0.
    void ReportProgress() {
        if (!progress_ || size_ <= 0) return;
        const int percent = int(std::min<int64_t>(100, stream_.Position() * 100 / size_));
        if (percent == lastPercent_) return;
        lastPercent_ = percent;
        progress_(TProgressStage::psRunning, uint8_t(percent), {});
    }

    runtime::TStream& stream_;
    const TProgressEvent& progress_;
    const int64_t size_;
    // Holds 255 bytes, the most one length byte can announce.
    std::array<uint8_t, kMaxSubBlock> block_{};
    bool ended_ = false;
    int lastPercent_ = -1;
};

void Decode(runtime::TStream& lzw, int32_t width, int32_t height, int32_t bitsPerPixel,
            bool interlaced, const TProgressEvent& progress, bool& damaged, uint8_t* pixels,
            int32_t colorBits, bool tolerant, const TGifLzwRules& rules) {
    // When not tolerant, damage raises at once. Otherwise it only sets the flag, and the code
    // after each call decides whether to go on.
    const auto damage = [&](const char* text) {
        if (!tolerant) throw runtime::EInvalidGraphicOperation(text);
        damaged = true;
    };
    uint8_t minimum = 0;
    if (lzw.Read(&minimum, 1) != 1) {
        damage(SGifCorrupt);
        return;
    }
    if (minimum < kLowestMinimumCodeSize || minimum > kHighestMinimumCodeSize) {
        damage(SGifCodeSize);
        // For example, 12 becomes 9 and 1 becomes 2. The flag is now set, which changes how the
        // call below decodes.
        minimum = std::clamp(minimum, kLowestMinimumCodeSize, kHighestMinimumCodeSize);
    }
    const size_t rowBytes = DibRowSize(width, bitsPerPixel);
    TGifRows rows;
    // The picture's top row is the buffer's last row and RowStep walks backwards. With height 3
    // and 8-byte rows, TopRow is at offset 16.
    rows.TopRow = pixels + rowBytes * size_t(height - 1);
    rows.RowStep = -ptrdiff_t(rowBytes);
    rows.Width = width;
    rows.Height = height;
    rows.BitsPerPixel = bitsPerPixel;
    rows.Interlaced = interlaced;
    // colorBits is first brought into 1 to 8, so 3 gives mask 7 and 0 gives mask 1.
    rows.ValueMask = uint8_t((1u << std::clamp(colorBits, 1, 8)) - 1);
    TSubBlockStream input(lzw, progress);
    // damaged goes in as untilFirstString, so after a tolerated code size only the pixel after
    // each clear code is written. Any fault the decoder returns is reported as corrupt data.
    if (DecodeGifLzw(minimum, input, rows, rules, damaged) != TGifLzwFault::lzwNone)
        damage(SGifCorrupt);
}

// Packs codes least significant bit first into full sub-blocks.
class CodeWriter {
  public:
    explicit CodeWriter(runtime::TStream& out) : out_(out) {}

    // New bits go above the pending ones, and each full byte moves into the block. For example,
    // code 4 then code 5 at 3 bits leave 0b101100 with 6 bits and no byte yet. A block that
    // reaches 255 bytes is written at once.
    void Emit(uint32_t code, int size) {
        bits_ |= uint64_t(code) << count_;
        count_ += size;
        while (count_ >= 8) {
            block_[length_++] = uint8_t(bits_);
            bits_ >>= 8;
            count_ -= 8;
            if (length_ == kMaxSubBlock) WriteBlock();
        }
    }

    // The pending bits as a last sub-block, then the 0 terminator.
    void Flush() {
        if (count_ > 0) {
            block_[length_++] = uint8_t(bits_);
            bits_ = 0;
            count_ = 0;
            if (length_ == kMaxSubBlock) WriteBlock();
        }
        if (length_ > 0) WriteBlock();
        uint8_t zero = 0;
        out_.WriteBuffer(&zero, 1);
    }

  private:
    // Writes the length byte, then the bytes. length_ never passes 255, so it fits the byte.
    void WriteBlock() {
        uint8_t n = uint8_t(length_);
        out_.WriteBuffer(&n, 1);
        out_.WriteBuffer(block_.data(), int64_t(length_));
        length_ = 0;
    }

    runtime::TStream& out_;
    std::array<uint8_t, kMaxSubBlock> block_{};
    size_t length_ = 0;
    uint64_t bits_ = 0;
    int count_ = 0;
};

void Encode(runtime::TStream& out, int32_t width, int32_t height, int32_t bitsPerPixel,
            bool interlaced, const TProgressEvent& progress, const uint8_t* pixels) {
    // Depth 1 gets 3-bit codes, since the decoder takes no minimum below 2; depths 4 and 8 get 5
    // and 9 bits.
    const int initialSize = bitsPerPixel == 1 ? 3 : bitsPerPixel + 1;
    const uint8_t minimum = uint8_t(initialSize - 1);
    out.WriteBuffer(&minimum, 1);
    // At depth 8 the clear code is 256 and the end code 257. nextCode is raised before each entry,
    // so the first entry gets 258.
    const uint32_t clear = 1u << minimum, end = clear + 1;
    uint32_t nextCode = end, limit = 1u << initialSize;
    int codeSize = initialSize;

    // An entry maps (prefix code, suffix pixel) to its code. slots holds an index into entries, or
    // -1 for an empty slot.
    struct Entry {
        uint16_t prefix, code;
        uint8_t suffix;
    };
    std::vector<Entry> entries(kGifLzwTableSize);
    std::vector<int16_t> slots(kHashSize, -1);
    size_t used = 0;
    CodeWriter writer(out);
    writer.Emit(clear, codeSize);

    // stringCode is the current string's code, counter its length in pixels (0 before a table's
    // first pixel), and hash its hash.
    uint32_t stringCode = 0;
    uint64_t hash = 0, counter = 0;
    const size_t rowBytes = DibRowSize(width, bitsPerPixel);
    int32_t pass = 0;
    int32_t done = 0;
    for (int32_t row = 0; row < height;
         row = interlaced ? NextInterlacedRow(row, height, pass) : row + 1) {
        // Row 0 in file order is the buffer's last row.
        const uint8_t* line = pixels + rowBytes * size_t(height - 1 - row);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = DibPixelIndex(line, x, bitsPerPixel);
            if (++counter == 1) {
                stringCode = p;
                hash = FirstHash(p);
                continue;
            }
            // The hash of the string extended by p, from the old hash, p and the new length.
            hash = ((p + counter + kHashLengthOffset) * hash) % kHashSize;
            uint32_t slot = uint32_t(hash);
            // Probes from the hashed slot to the entry for (stringCode, p) or to an empty slot,
            // wrapping at the end of the table.
            while (slots[slot] >= 0) {
                const Entry& e = entries[size_t(slots[slot])];
                if (e.prefix == stringCode && e.suffix == p) break;
                slot = slot + 1 == kHashSize ? 0 : slot + 1;
            }
            if (slots[slot] >= 0) {
                stringCode = entries[size_t(slots[slot])].code;
                continue;
            }
            // With no entry found, the current string's code is written and string plus p takes
            // the next code in the empty slot just found. The new string then starts at p.
            writer.Emit(stringCode, codeSize);
            ++nextCode;
            entries[used] = {uint16_t(stringCode), uint16_t(nextCode), uint8_t(p)};
            slots[slot] = int16_t(used++);
            stringCode = p;
            hash = FirstHash(p);
            counter = 1;
            // Codes widen when nextCode reaches the limit; at depth 8 they start at 9 bits and
            // move to 10 when nextCode reaches 512.
            if (nextCode >= limit) {
                limit <<= 1;
                ++codeSize;
            } else if (nextCode >= kClearAtCode) {
                writer.Emit(stringCode, codeSize);
                writer.Emit(clear, codeSize);
                counter = 0;
                nextCode = end;
                codeSize = initialSize;
                limit = 1u << initialSize;
                std::fill(slots.begin(), slots.end(), -1);
                used = 0;
            }
        }
        // Progress comes after each row; row 2 of 4 gives 50.
        ++done;
        if (progress)
            progress(TProgressStage::psRunning, uint8_t(int64_t(done) * 100 / height), {});
    }
    // With no pixels, only the clear and end codes are written.
    if (counter > 0) writer.Emit(stringCode, codeSize);
    writer.Emit(end, codeSize);
    writer.Flush();
}

}  // namespace

void DecodeGIFImageData(runtime::TStream& lzw, int32_t width, int32_t height, int32_t bitsPerPixel,
                        bool interlaced, const TProgressEvent& progress, bool& damaged,
                        uint8_t* pixels, int32_t colorBits, bool tolerant,
                        const TGifLzwRules& rules) {
    // An empty picture decodes nothing yet still gets its starting and ending events.
    damaged = false;
    if (progress) progress(TProgressStage::psStarting, 0, {});
    try {
        if (width > 0 && height > 0) {
            if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8)
                throw runtime::EInvalidGraphicOperation(SGifCorrupt);
            Decode(lzw, width, height, bitsPerPixel, interlaced, progress, damaged, pixels,
                   colorBits, tolerant, rules);
        }
    } catch (const runtime::Exception& e) {
        if (progress) progress(TProgressStage::psEnding, 100, e.Message());
        throw;
    }
    if (progress) progress(TProgressStage::psEnding, 100, {});
}

void EncodeGIFImageData(runtime::TStream& out, int32_t width, int32_t height, int32_t bitsPerPixel,
                        bool interlaced, const TProgressEvent& progress, const uint8_t* pixels) {
    if (progress) progress(TProgressStage::psStarting, 0, {});
    try {
        if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8)
            throw runtime::EInvalidGraphicOperation("GIF image encoding error");
        // Negative sizes are taken as 0, which yields just the clear and end codes.
        Encode(out, std::max(width, 0), std::max(height, 0), bitsPerPixel, interlaced, progress,
               pixels);
    } catch (const runtime::Exception& e) {
        if (progress) progress(TProgressStage::psEnding, 100, e.Message());
        throw;
    }
    if (progress) progress(TProgressStage::psEnding, 100, {});
}

}  // namespace codecs
