/*
 * Inflates deflate data handed over in pieces of any size into the caller's buffer. Each stream's
 * first two bytes wait in head_ until both arrive. Begin uses them to choose gzip, zlib or raw
 * deflate and to open zlib, and Inflate then gives those held bytes to zlib before the caller's
 * input. A gzip body may hold several members: when one ends, the next two bytes decide whether
 * another begins or the rest is ignored. On failure, zlib's text goes to error_ and Inflate
 * returns false.
 */
#include "codecs/zinflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace codecs {

namespace {

// zlib's window bits for each format: the gzip wrapper only, the zlib
// wrapper only, no wrapper.
constexpr int kGzipWindow = 16 + MAX_WBITS;
constexpr int kZlibWindow = MAX_WBITS;
constexpr int kRawWindow = -MAX_WBITS;

// Bytes that start the data or a gzip member and tell its format.
constexpr size_t kHeadSize = 2;
// zlib counts its input and output in 32 bits.
constexpr size_t kMostPerCall = size_t{1} << 30;

// Per RFC 1950: method 8 (deflate), a window of at most 2^15, and CMF * 256 + FLG a multiple of
// 31. For example, 0x78 0xDA gives 30938 = 31 * 998.
bool IsZlibHeader(unsigned char cmf, unsigned char flags) {
    return (cmf & 0x0F) == Z_DEFLATED && (cmf >> 4) + 8 <= MAX_WBITS &&
           (cmf * 256 + flags) % 31 == 0;
}

bool IsGzipMagic(unsigned char first, unsigned char second) {
    return first == 0x1F && second == 0x8B;
}

// zlib may leave msg null, so these codes get a fallback text.
std::string ZlibReason(const z_stream& z, int code) {
    if (z.msg) return z.msg;
    switch (code) {
        case Z_NEED_DICT:
            return "a preset dictionary is needed";
        case Z_MEM_ERROR:
            return "out of memory";
        default:
            return "zlib error " + std::to_string(code);
    }
}

}  // namespace

// open is set only when inflateInit2 succeeded, so inflateEnd runs only on a state zlib made.
// Copying is deleted so that it runs at most once.
struct TZInflater::TZlib {
    z_stream z{};
    bool open = false;
    TZlib() = default;
    ~TZlib() {
        if (open) inflateEnd(&z);
    }
    TZlib(const TZlib&) = delete;
    TZlib& operator=(const TZlib&) = delete;
};

TZInflater::TZInflater(TInflateFormat format) : format_(format), zlib_(std::make_unique<TZlib>()) {}

// Defaulted here, where TZlib is a complete type, because unique_ptr must be able to destroy it.
TZInflater::~TZInflater() = default;

// Returns true once two bytes are held. If the input comes one byte at a time, the first call
// holds one byte and returns false.
bool TZInflater::GatherHead(std::string_view& input) {
    const size_t take = std::min(kHeadSize - head_.size(), input.size());
    head_.append(input.substr(0, take));
    input.remove_prefix(take);
    return head_.size() == kHeadSize;
}

bool TZInflater::Begin() {
    const auto first = static_cast<unsigned char>(head_[0]);
    const auto second = static_cast<unsigned char>(head_[1]);
    z_stream& z = zlib_->z;
    int result = Z_OK;
    // After a gzip member, bytes that are not gzip magic end the work. Otherwise inflateReset
    // reuses the state that is already open.
    if (state_ == TState::Between) {
        if (!IsGzipMagic(first, second)) {
            state_ = TState::Done;
            return true;
        }
        result = inflateReset(&z);
    } else {
        const int window = format_ == TInflateFormat::Gzip ? kGzipWindow
                           : IsZlibHeader(first, second)   ? kZlibWindow
                                                           : kRawWindow;
        result = inflateInit2(&z, window);
        zlib_->open = result == Z_OK;
    }
    if (result != Z_OK) {
        error_ = ZlibReason(z, result);
        return false;
    }
    // The head bytes were only inspected so far; zlib still has to read them.
    headGiven_ = 0;
    state_ = TState::Inside;
    return true;
}

bool TZInflater::Inflate(std::string_view& input, char* output, size_t room, size_t& written) {
    written = 0;
    z_stream& z = zlib_->z;
    while (true) {
        if (state_ == TState::Done) {
            // The rest of the input is marked as consumed so the caller does not offer it again.
            input = {};
            return true;
        }
        if (state_ != TState::Inside) {
            if (!GatherHead(input)) return true;
            if (!Begin()) return false;
            continue;
        }
        // The head's bytes go to zlib before the input's.
        const bool fromHead = headGiven_ < head_.size();
        const std::string_view source =
            fromHead ? std::string_view(head_).substr(headGiven_) : input;
        // Both counts are capped so the casts to zlib's 32-bit uInt cannot truncate.
        const size_t given = std::min(source.size(), kMostPerCall);
        const size_t space = std::min(room - written, kMostPerCall);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
        z.avail_in = static_cast<uInt>(given);
        z.next_out = reinterpret_cast<Bytef*>(output + written);
        z.avail_out = static_cast<uInt>(space);
        const int result = inflate(&z, Z_NO_FLUSH);
        const size_t taken = given - z.avail_in;
        if (fromHead)
            headGiven_ += taken;
        else
            input.remove_prefix(taken);
        written += space - z.avail_out;
        // head_ is cleared so the next member's first two bytes are gathered afresh. Gzip may go
        // on to another member; the other formats stop here.
        if (result == Z_STREAM_END) {
            // A gzip body may go on with another member.
            head_.clear();
            state_ = format_ == TInflateFormat::Gzip ? TState::Between : TState::Done;
            continue;
        }
        // Z_BUF_ERROR only means no progress was possible, so it is not treated as fatal.
        if (result != Z_OK && result != Z_BUF_ERROR) {
            error_ = ZlibReason(z, result);
            return false;
        }
        // The output is full: return now and leave any remaining input for the next call.
        if (written == room) return true;
        // Room is left, so zlib took all it was given: the head's bytes,
        // then the input's.
        if (!fromHead || input.empty()) return true;
    }
}

}  // namespace codecs
