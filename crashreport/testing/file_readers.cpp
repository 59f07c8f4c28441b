/*
 * Test readers that check and unpack a PNG file and a gzip-compressed tar archive held in memory.
 * Both put the first problem they find into an Error text and return whatever they had read up to
 * that point. ReadPng walks the chunks, checking each CRC, and keeps the header fields, the
 * palette and the joined image data. It inflates that data with zlib and splits it into rows of
 * Width + 1 bytes. ReadTgz checks a fixed gzip header and its name, inflates the whole member, and
 * walks 512-byte tar headers checking sums and octal fields. Last, it compares the gzip trailer
 * with the tar bytes.
 */
#include "crashreport/testing/file_readers.h"

#include <zlib.h>

namespace crashreport::testing {

namespace {

// Four bytes read most significant first; for example, 00 00 01 02 gives 258. The caller must keep
// at + 4 inside `bytes`.
uint32_t bigEndian32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

uint32_t littleEndian32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    // Counts from byte 3 down to byte 0, so the last byte is the most significant, as in the gzip
    // trailer.
    for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

uint32_t crcOf(std::string_view bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// windowBits: 15 for a zlib stream, 31 for a gzip member. False when the
// stream is damaged or does not end where the data ends.
bool inflateAll(std::string_view data, int windowBits, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int code = Z_OK;
    char buffer[65536];
    // Goes on while inflate returns Z_OK; it stops at the stream's end, at an error, or when input
    // runs out before the end, and the last two make the result false.
    while (code == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        code = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    // Bytes left over after a complete stream count as damage too.
    const bool whole = code == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

// An octal header field: blanks, digits, then a blank or zero byte.
bool octalField(std::string_view field, uint64_t& value) {
    value = 0;
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    const size_t first = i;
    while (i < field.size() && field[i] >= '0' && field[i] <= '7')
        value = value * 8 + (field[i++] - '0');
    // Needs at least one digit, with the digits filling the field or stopped by a blank or zero
    // byte; for example, "0000644\0" gives 6 * 64 + 4 * 8 + 4 = 420.
    return i > first && (i == field.size() || field[i] == ' ' || field[i] == '\0');
}

}  // namespace

TPngContents ReadPng(std::string_view file) {
    TPngContents png;
    if (file.substr(0, 8) != std::string_view("\x89PNG\r\n\x1A\n", 8)) {
        png.Error = "no PNG signature";
        return png;
    }
    std::string idat;
    bool ended = false;
    // The walk stops at IEND, so bytes after it go unchecked.
    for (size_t at = 8; at < file.size() && !ended;) {
        // Every chunk has 12 bytes besides its data: length, type and CRC.
        if (file.size() - at < 12) {
            png.Error = "a chunk runs past the end";
            return png;
        }
        const uint32_t length = bigEndian32(file, at);
        // Subtracting from the room left, instead of adding to `at`, keeps a huge length from
        // overflowing the sum.
        if (file.size() - at - 12 < length) {
            png.Error = "a chunk runs past the end";
            return png;
        }
        const std::string_view type = file.substr(at + 4, 4);
        const std::string_view data = file.substr(at + 8, length);
        // The CRC covers the type and the data, not the length field.
        if (crcOf(file.substr(at + 4, 4 + length)) != bigEndian32(file, at + 8 + length)) {
            png.Error = "bad CRC in " + std::string(type);
            return png;
        }
        // An IHDR whose length is not 13 is ignored.
        if (type == "IHDR" && length == 13) {
            png.Width = static_cast<int>(bigEndian32(data, 0));
            png.Height = static_cast<int>(bigEndian32(data, 4));
            png.BitDepth = static_cast<uint8_t>(data[8]);
            png.ColorType = static_cast<uint8_t>(data[9]);
        } else if (type == "PLTE") {
            // A last, incomplete triple is dropped.
            for (size_t i = 0; i + 3 <= data.size(); i += 3) {
                png.Palette.push_back({static_cast<uint8_t>(data[i]),
                                       static_cast<uint8_t>(data[i + 1]),
                                       static_cast<uint8_t>(data[i + 2])});
            }
        } else if (type == "IDAT") {
            idat += data;
            // Each IDAT's length is kept in order, showing how the image data was split across
            // chunks.
            png.IdatSizes.push_back(length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    std::string rows;
    if (!ended) {
        png.Error = "no IEND";
    } else if (!inflateAll(idat, 15, rows)) {
        png.Error = "the image data does not inflate";
    } else if (png.Width <= 0 || png.Height <= 0 ||
               rows.size() != static_cast<size_t>(png.Width + 1) * png.Height) {
        png.Error = "the rows do not match the size";
    } else {
        for (int y = 0; y < png.Height; ++y) {
            png.Rows.push_back(
                rows.substr(static_cast<size_t>(y) * (png.Width + 1), png.Width + 1));
        }
    }
    return png;
}

TTgzContents ReadTgz(std::string_view file) {
    TTgzContents tgz;
    // Signature, deflate, a name and nothing else, no time, no extra flags.
    if (file.size() < 18 ||
        file.substr(0, 10) != std::string_view("\x1F\x8B\x08\x08\0\0\0\0\0\0", 10)) {
        tgz.Error = "unexpected gzip header";
        return tgz;
    }
    // The name starts right after the 10-byte header and ends at the first zero byte.
    const size_t nameEnd = file.find('\0', 10);
    if (nameEnd == std::string_view::npos) {
        tgz.Error = "the gzip name has no end";
        return tgz;
    }
    tgz.GzipName = std::string(file.substr(10, nameEnd - 10));
    // Inflates from the file's first byte: windowBits 31 has zlib read the gzip header and trailer
    // itself.
    if (!inflateAll(file, 31, tgz.Tar)) {
        tgz.Error = "the gzip member is damaged";
        return tgz;
    }
    const std::string& tar = tgz.Tar;
    // The tar must be whole 512-byte blocks and end in two zero blocks.
    if (tar.size() % 512 != 0 || tar.size() < 1024 ||
        tar.substr(tar.size() - 1024) != std::string(1024, '\0')) {
        tgz.Error = "the archive does not end with two zero blocks";
        return tgz;
    }
    // Members are read until only the two closing zero blocks are left.
    for (size_t at = 0; at + 1024 < tar.size();) {
        const std::string_view header = std::string_view(tar).substr(at, 512);
        std::string blanked(header);
        // The stored sum counts the header's own 8-byte sum field as blanks, adding 8 * 32 = 256
        // for that field.
        blanked.replace(148, 8, 8, ' ');
        uint64_t sum = 0, stored = 0;
        for (const char c : blanked) sum += static_cast<unsigned char>(c);
        TTarMember m;
        if (!octalField(header.substr(148, 8), stored) || stored != sum ||
            !octalField(header.substr(100, 8), m.Mode) ||
            !octalField(header.substr(124, 12), m.Size) ||
            !octalField(header.substr(136, 12), m.Modified) || header[156] != '0') {
            tgz.Error = "bad header at " + std::to_string(at);
            return tgz;
        }
        const std::string_view name = header.substr(0, 100);
        m.Name = std::string(name.substr(0, name.find('\0')));
        // Data is padded to whole blocks; for example, a 513-byte member takes 2 blocks, 1024
        // bytes.
        const size_t blocks = (m.Size + 511) / 512;
        if (tar.size() - at - 512 < blocks * 512) {
            tgz.Error = "a member runs past the end";
            return tgz;
        }
        m.Data = tar.substr(at + 512, m.Size);
        at += 512 + blocks * 512;
        tgz.Members.push_back(std::move(m));
    }
    // The file's last eight bytes hold the tar's CRC and size, both little-endian; a mismatch sets
    // Error but keeps the members read.
    if (littleEndian32(file, file.size() - 8) != crcOf(tar) ||
        littleEndian32(file, file.size() - 4) != static_cast<uint32_t>(tar.size())) {
        tgz.Error = "the gzip trailer does not match";
    }
    return tgz;
}

}  // namespace crashreport::testing
