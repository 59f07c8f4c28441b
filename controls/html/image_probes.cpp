/*
 * Reads the transparent colour a GIF89a or PNG names straight from its bytes, without decoding the
 * picture. Each stream probe marks the stream's position with a TKeepPosition, reads from offset 0
 * and returns false on the first thing it does not expect; the mark's destructor then restores the
 * position. The file forms open the file through ProbeFile, which turns any runtime exception into
 * false.
 */
#include "controls/html/image_probes.h"

#include <array>
#include <vector>

#include "runtime/exceptions.h"

namespace html {

namespace {

// The bytes the GIF probe reads: header, screen, the largest table and
// the graphic control after it.
constexpr size_t kGifProbeBytes = 790;

// Puts the stream back where it was, however the probe ends.
class TKeepPosition {
  public:
    // The position is taken here and restored in the destructor, so every early return of a probe
    // leaves the stream where the caller had it.
    explicit TKeepPosition(runtime::TStream& s) : stream_(s), at_(s.Position()) {}
    ~TKeepPosition() { stream_.SetPosition(at_); }
    TKeepPosition(const TKeepPosition&) = delete;
    TKeepPosition& operator=(const TKeepPosition&) = delete;

  private:
    runtime::TStream& stream_;
    int64_t at_;
};

uint32_t BigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

template <typename Probe>
bool ProbeFile(const std::string& fileName, uint32_t& color, Probe probe) {
    try {
        runtime::TFileStream file(fileName, runtime::fmOpenRead | runtime::fmShareDenyWrite);
        return probe(file, color);
    } catch (const runtime::Exception&) {
        return false;
    }
}

}  // namespace

bool GifTransparentColorOfStream(runtime::TStream& stream, uint32_t& color) {
    TKeepPosition keep(stream);
    std::array<uint8_t, kGifProbeBytes> b{};
    stream.SetPosition(0);
    // Only a failed read is rejected; a shorter stream leaves the rest of the zero-filled buffer,
    // so the checks below see zeros there.
    if (stream.Read(b.data(), int64_t(b.size())) < 0) return false;
    if (std::string_view(reinterpret_cast<const char*>(b.data()), 6) != "GIF89a") return false;
    // The low three bits of the screen's packed byte size the global table at 2 << n entries of
    // three bytes: n = 2 gives 8 entries, ending at 13 + 24 = 37; n = 7 gives 781, and at + 6 =
    // 787 stays inside the 790-byte buffer.
    const size_t entries = size_t{2} << (b[10] & 7);
    const size_t at = 13 + 3 * entries;  // the first byte after the table
    // 33 and 249 open a graphic control extension; at + 3 is its packed field, whose low bit is
    // the transparency flag, and at + 6 is the transparent colour index.
    if (b[at] != 33 || b[at + 1] != 249 || (b[at + 3] & 1) == 0) return false;
    const size_t entry = 13 + 3 * size_t(b[at + 6]);
    color = uint32_t(b[entry]) | uint32_t(b[entry + 1]) << 8 | uint32_t(b[entry + 2]) << 16;
    return true;
}

bool PngTransparentColorOfStream(runtime::TStream& stream, uint32_t& color) {
    TKeepPosition keep(stream);
    uint8_t signature[8];
    stream.SetPosition(0);
    if (stream.Read(signature, 8) != 8 ||
        std::string_view(reinterpret_cast<const char*>(signature), 8) != "\x89PNG\r\n\x1a\n")
        return false;
    // left counts unread bytes, so a length beyond the stream is rejected before any read or skip;
    // each chunk costs 12 bytes of length, type and CRC besides its data.
    int64_t left = stream.Size() - stream.Position();
    int colorType = -1;
    std::vector<uint32_t> palette;
    for (;;) {
        uint8_t head[8];
        if (left < 12 || stream.Read(head, 8) != 8) return false;
        const uint32_t length = BigEndian(head);
        const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
        left -= 12;
        if (length > left) return false;
        left -= length;
        if (type == "IDAT") return false;
        if (type == "tRNS") {
            if (colorType != 3) return true;
            // The entry before the tRNS length, when the palette has it.
            if (length == 0 || length > palette.size()) return false;
            color = palette[length - 1];
            return true;
        }
        std::vector<uint8_t> data;
        if (type == "IHDR" || type == "PLTE") {
            data.resize(length);
            if (stream.Read(data.data(), length) != int64_t(length)) return false;
        } else {
            stream.Seek(length, runtime::soFromCurrent);
        }
        if (type == "IHDR") {
            if (length < 13) return false;
            // Byte 9 of IHDR is the colour type; only truecolour (2) and palette (3) go on.
            colorType = data[9];
            if (colorType != 2 && colorType != 3) return false;
        } else if (type == "PLTE") {
            palette.clear();
            for (size_t i = 0; i + 3 <= data.size() && palette.size() < 256; i += 3)
                palette.push_back(data[i] | uint32_t(data[i + 1]) << 8 |
                                  uint32_t(data[i + 2]) << 16);
        }
        stream.Seek(4, runtime::soFromCurrent);  // the CRC
    }
}

bool GifTransparentColorOfFile(const std::string& fileName, uint32_t& color) {
    return ProbeFile(fileName, color, GifTransparentColorOfStream);
}

bool PngTransparentColorOfFile(const std::string& fileName, uint32_t& color) {
    return ProbeFile(fileName, color, PngTransparentColorOfStream);
}

}  // namespace html
