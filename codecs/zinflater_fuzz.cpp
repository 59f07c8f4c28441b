// Feeds any data to the piecewise inflater as the network client feeds it a
// coded body: input in pieces of random sizes, output into rooms of random
// sizes, a byte of room of its own once the output holds its cap. Every
// call must return having taken its piece or filled its room, within the
// room it was given; the output must be zlib's own one-shot inflate of the
// data (gzip members one after the other, or a zlib stream or raw deflate
// data as the first two bytes tell), both sides reaching the cap together.
//
// The input starts with a header, then the data:
//   byte 0     the format: odd for gzip members, even for zlib or raw data
//   byte 1     the largest input piece, as a power of two (modulo 21)
//   byte 2     the largest room, the same
//   bytes 3-5  the cap on the output, little-endian (its low 20 bits)
//   bytes 6-9  the seed of the piece and room sizes

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/zinflater.h"
#include "tests/support/fuzz_end.h"

namespace {

constexpr size_t kHeaderSize = 10;
// Pieces and rooms of up to a MiB, as the client's reads and rooms are.
constexpr unsigned kSizeScales = 21;
constexpr size_t kLargestRoom = size_t{1} << (kSizeScales - 1);
// Keeps each run small: a MiB inflated at most.
constexpr uint32_t kCapMask = (uint32_t{1} << 20) - 1;
// zlib's window bits for a zlib stream, gzip members and raw data.
constexpr int kZlibWindow = MAX_WBITS;
constexpr int kGzipWindow = 16 + MAX_WBITS;
constexpr int kRawWindow = -MAX_WBITS;

void Check(bool condition) {
    if (!condition) std::abort();
}

uint32_t ReadLittleEndian(const uint8_t* bytes, size_t count) {
    uint32_t value = 0;
    for (size_t i = count; i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

// Sizes from 1 to 2^scale, each power of two as likely as the next, so
// that single bytes come as often as large blocks.
class TSizes {
  public:
    TSizes(uint32_t seed, unsigned scale) : random_(seed), scale_(scale % kSizeScales) {}
    size_t Next() {
        const size_t span = size_t{1} << (random_() % (scale_ + 1));
        return 1 + random_() % span;
    }

  private:
    std::minstd_rand random_;
    const unsigned scale_;
};

// zlib's state for the oracle, ended however the oracle returns.
class TZStream {
  public:
    explicit TZStream(int window) { Check(inflateInit2(&z_, window) == Z_OK); }
    ~TZStream() { inflateEnd(&z_); }
    TZStream(const TZStream&) = delete;
    TZStream& operator=(const TZStream&) = delete;
    z_stream* operator->() { return &z_; }
    z_stream* get() { return &z_; }

  private:
    z_stream z_{};
};

// One stream from the start of `data` in a single inflate call, into
// `out`'s `room`; takes its bytes off `data` and tells the bytes written.
int InflateOnce(int window, std::string_view& data, char* out, size_t room, size_t& written) {
    TZStream z(window);
    z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z->avail_in = static_cast<uInt>(data.size());
    z->next_out = reinterpret_cast<Bytef*>(out);
    z->avail_out = static_cast<uInt>(room);
    const int result = inflate(z.get(), Z_FINISH);
    data.remove_prefix(data.size() - z->avail_in);
    written = room - z->avail_out;
    return result;
}

// Whether zlib takes the first two bytes for a zlib stream's header.
bool IsZlibHeader(std::string_view data) {
    if (data.size() < 2) return false;
    TZStream z(kZlibWindow);
    z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z->avail_in = 2;
    char out = 0;
    z->next_out = reinterpret_cast<Bytef*>(&out);
    z->avail_out = 1;
    return inflate(z.get(), Z_NO_FLUSH) != Z_DATA_ERROR;
}

bool IsGzipMagic(std::string_view data) {
    return data.size() >= 2 && data[0] == '\x1F' && data[1] == '\x8B';
}

// zlib's verdict on the data and its output, up to the oracle's limit.
struct TOracle {
    bool whole = false;  // the data ended undamaged
    std::string_view output;
};

// zlib's own inflate of the whole data, `limit` bytes at most (up to a
// byte beyond the cap).
TOracle InflateWhole(bool gzip, std::string_view data, size_t limit) {
    static std::vector<char> out(size_t{kCapMask} + 1);
    size_t filled = 0;
    const int window = gzip ? kGzipWindow : IsZlibHeader(data) ? kZlibWindow : kRawWindow;
    bool whole = false;
    for (bool next = true; next;) {
        size_t written = 0;
        whole =
            InflateOnce(window, data, out.data() + filled, limit - filled, written) == Z_STREAM_END;
        filled += written;
        next = whole && gzip && IsGzipMagic(data);
    }
    return {whole, std::string_view(out.data(), filled)};
}

// How the inflater's feeding ended.
struct TFed {
    bool failed = false;
    // It gave output beyond the cap (the last byte of output).
    bool beyondCap = false;
};

// Feeds `data` to the inflater, its output into `output`.
TFed Feed(codecs::TZInflater& inflater, std::string_view data, size_t cap, TSizes& pieces,
          TSizes& rooms, std::string& output) {
    TFed fed;
    // Each room ends where the buffer does, so a write past it is out of
    // bounds. The buffers are kept from run to run: a MiB allocated and
    // freed at each run took most of the fuzzer's time.
    static std::vector<char> buffer(kLargestRoom);
    char* const bufferEnd = buffer.data() + buffer.size();
    char beyond = 0;
    std::string_view piece;
    bool roomFilled = false;
    // Each call takes input, fills its room or ends a piece.
    const size_t mostCalls = 2 * data.size() + cap + 4;
    for (size_t calls = 0;; ++calls) {
        Check(calls <= mostCalls);
        if (piece.empty() && !roomFilled) {
            if (data.empty()) return fed;
            piece = data.substr(0, pieces.Next());
            data.remove_prefix(piece.size());
        }
        const bool atCap = output.size() == cap;
        const size_t room = atCap ? 1 : std::min(rooms.Next(), cap - output.size());
        char* const out = atCap ? &beyond : bufferEnd - room;
        const std::string_view given = piece;
        size_t written = 0;
        fed.failed = !inflater.Inflate(piece, out, room, written);
        Check(written <= room);
        // What is left of the piece is its end (or nothing once the data
        // ended).
        Check(piece.empty() || (piece.size() <= given.size() &&
                                piece.data() + piece.size() == given.data() + given.size()));
        output.append(out, written);
        if (atCap && written > 0) fed.beyondCap = true;
        if (fed.failed || fed.beyondCap) return fed;
        // What the client relies on to call again: a piece left over means
        // the room is full.
        Check(piece.empty() || written == room);
        roomFilled = written == room;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < kHeaderSize) return 0;
    const bool gzip = bytes[0] & 1;
    const uint32_t seed = ReadLittleEndian(bytes + 6, 4);
    TSizes pieces(seed, bytes[1]);
    TSizes rooms(~seed, bytes[2]);
    const size_t cap = ReadLittleEndian(bytes + 3, 3) & kCapMask;
    const std::string_view data(reinterpret_cast<const char*>(bytes) + kHeaderSize,
                                size - kHeaderSize);

    static std::string output;
    output.clear();
    codecs::TZInflater inflater(gzip ? codecs::TInflateFormat::Gzip
                                     : codecs::TInflateFormat::ZlibOrRaw);
    const TFed fed = Feed(inflater, data, cap, pieces, rooms, output);
    Check(inflater.Started() == !data.empty());
    Check(fed.failed == !inflater.Error().empty());

    // zlib's output of one byte beyond the cap tells whether it reaches it.
    const TOracle oracle = InflateWhole(gzip, data, cap + 1);
    Check(output == oracle.output);
    Check(fed.beyondCap == (oracle.output.size() > cap));
    if (fed.beyondCap) return 0;
    const bool whole = !fed.failed && inflater.Ended();
    Check(whole == oracle.whole);
    if (whole) serplow::fuzz::ReachedEnd();
    return 0;
}
