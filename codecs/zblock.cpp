#include "codecs/zblock.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace codecs {

namespace {

// Inflating grows its output by this much at a time.
constexpr size_t inflateStep = 64 * 1024;

[[noreturn]] void raise(int code) {
    throw EZLibError(code);
}

Bytef* bytesOf(std::string_view data) {
    return reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
}

// A zlib stream whose state is ended however the work on it ends: a
// buffer that cannot be had must not leave zlib's own memory behind.
template <int (*End)(z_streamp)>
class TZlibStream {
  public:
    // `code`, what zlib's init answered: the state is ended only once it
    // was made.
    void Opened(int code) {
        if (code != Z_OK) raise(code);
        open_ = true;
    }
    ~TZlibStream() {
        if (open_) End(&z);
    }
    z_stream z{};

  private:
    bool open_ = false;
};

// zlib counts in 32-bit units: a larger block is refused as zlib would.
void checkSize(size_t size) {
    if (size > std::numeric_limits<uInt>::max()) raise(Z_BUF_ERROR);
}

}  // namespace

std::string CompressBlock(std::string_view data) {
    checkSize(data.size());
    TZlibStream<deflateEnd> stream;
    z_stream& z = stream.z;
    // deflateInit hands zlib the version and record size we were built with.
    stream.Opened(deflateInit(&z, Z_BEST_COMPRESSION));
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = bytesOf(data);
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // The bound holds the whole stream, so one call finishes it.
    const int code = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    if (code != Z_STREAM_END) raise(code < 0 ? code : Z_BUF_ERROR);
    return out;
}

std::string DecompressBlock(std::string_view data, size_t limit) {
    checkSize(data.size());
    TZlibStream<inflateEnd> stream;
    z_stream& z = stream.z;
    stream.Opened(inflateInit(&z));
    z.next_in = bytesOf(data);
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    int code = Z_OK;
    // One byte of room beyond the limit tells a stream that is too long.
    while (code == Z_OK && out.size() <= limit) {
        const size_t at = out.size();
        const size_t chunk = std::min(inflateStep, limit + 1 - at);
        out.resize(at + chunk);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
        z.avail_out = static_cast<uInt>(chunk);
        code = inflate(&z, Z_NO_FLUSH);
        out.resize(at + chunk - z.avail_out);
    }
    if (out.size() > limit) code = Z_BUF_ERROR;
    // A stream that ends early leaves inflate without progress: a buffer
    // error, as zlib names it.
    if (code != Z_STREAM_END) raise(code < 0 ? code : Z_BUF_ERROR);
    return out;
}

}  // namespace codecs
