/*
 * Builds GIF files from TCorpusFile descriptions: Build writes the header, screen, global table
 * and optional loop, private and plain-text blocks, then each frame's comment, control block,
 * descriptor, local table and LZW data from codecs::EncodeGIFImageData, then trailing comments and
 * ';'. Table and Pattern derive colours and pixels from a seed, and Corpus holds the named files,
 * made once.
 */
#pragma once

// The GIF files the container's tests read: made here, byte by byte, from
// a description (screen, tables, frames with their extensions, comments,
// loop blocks), with the LZW data of the codec library's encoder.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "codecs/gif_lzw.h"
#include "codecs/gif_lzw_test_support.h"
#include "runtime/streams.h"

namespace xc::testing {

struct TCorpusFrame {
    int Left = 0, Top = 0, Width = 1, Height = 1;
    bool Interlaced = false;
    int LocalBits = 0;  // 0: the global table
    std::vector<uint8_t> Pixels;
    int Delay = -1;  // hundredths; -1 with Transparent -1: no control block
    int Transparent = -1;
    int Disposal = 0;
    std::vector<std::string> Comment;  // a comment extension before the frame
};

struct TCorpusFile {
    int Width = 1, Height = 1;
    int GlobalBits = 0;  // 0: no global table
    bool Version89 = true;
    int LoopCount = -1;
    bool AnimExts = false;
    bool PrivateExtension = false;
    bool ControlBeforePlainText = false;
    // Entry 3 of the global table repeats entry 1.
    bool DuplicateColor = false;
    std::vector<TCorpusFrame> Frames;
    std::vector<std::vector<std::string>> TrailingComments;
};

inline std::string Le16(int v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)};
}

// Each entry is three bytes from its index k and the seed; with duplicate, entry 3 uses k = 1, so
// with seed 0 it is (7, 13, 29) like entry 1.
inline std::string Table(int bits, int seed, bool duplicate = false) {
    std::string t;
    for (int i = 0; i < (1 << bits); ++i) {
        const int k = duplicate && i == 3 ? 1 : i;
        t += char((k * 7 + seed) & 0xFF);
        t += char((k * 13 + 2 * seed) & 0xFF);
        t += char((k * 29 + 3 * seed) & 0xFF);
    }
    return t;
}

// Each block is written as a length byte and its bytes, then a 0 ends the list, so a block must be
// at most 255 bytes.
inline std::string SubBlocks(const std::vector<std::string>& blocks) {
    std::string s;
    for (const std::string& b : blocks) s += char(b.size()) + b;
    return s + '\0';
}

inline std::string Build(const TCorpusFile& file) {
    std::string gif = file.Version89 ? "GIF89a" : "GIF87a";
    gif += Le16(file.Width) + Le16(file.Height);
    const int gb = file.GlobalBits;
    // Packed field: 0x80 for a table, gb - 1 in bits 4 to 6 and in bits 0 to 2; gb 4 gives 0xB3.
    gif += char(gb > 0 ? 0x80 | ((gb - 1) << 4) | (gb - 1) : 0);
    gif += '\0';
    gif += '\0';
    if (gb > 0) gif += Table(gb, 0, file.DuplicateColor);
    if (file.LoopCount >= 0) {
        // Application extension: label, block size 11 and the id, then one 3-byte sub-block of 1
        // and the 16-bit loop count, then a 0.
        gif += std::string("!\xFF\x0B", 3) + (file.AnimExts ? "ANIMEXTS1.0" : "NETSCAPE2.0");
        gif += std::string("\x03\x01", 2) + Le16(file.LoopCount) + '\0';
    }
    // An extension whose label the container does not know, with a 3-byte header and one
    // sub-block; the length 10 is given because the bytes hold a 0.
    if (file.PrivateExtension)
        gif += std::string(
            "!\x99\x03"
            "abc\x02xy\x00",
            10);
    if (file.ControlBeforePlainText) {
        // A control block with the transparency flag, delay 77 and index 1, followed by a plain
        // text extension, so the block belongs to the text.
        gif += std::string("!\xF9\x04\x01", 4) + Le16(77) + '\x01' + '\0';
        gif += std::string("!\x01\x0C", 3) + std::string(12, '\x01') + SubBlocks({"text"});
    }
    // Local tables start at seed 1 and each takes the next, so none repeats the global table's
    // seed 0.
    int seed = 1;
    for (const TCorpusFrame& f : file.Frames) {
        if (!f.Comment.empty()) gif += std::string("!\xFE", 2) + SubBlocks(f.Comment);
        if (f.Delay >= 0 || f.Transparent >= 0) {
            // Disposal in bits 2 to 4, transparency flag in bit 0: disposal 2 with a transparent
            // index gives 0x09.
            const int packed = (f.Disposal << 2) | (f.Transparent >= 0 ? 1 : 0);
            gif += std::string("!\xF9\x04", 3) + char(packed) + Le16(std::max(f.Delay, 0)) +
                   char(std::max(f.Transparent, 0)) + '\0';
        }
        gif += ',' + Le16(f.Left) + Le16(f.Top) + Le16(f.Width) + Le16(f.Height);
        int flags = f.Interlaced ? 0x40 : 0;
        if (f.LocalBits > 0) flags |= 0x80 | (f.LocalBits - 1);
        gif += char(flags);
        if (f.LocalBits > 0) gif += Table(f.LocalBits, seed++);
        const int tableBits = f.LocalBits > 0 ? f.LocalBits : gb;
        // Buffer depth from the table: 1 bit stays 1, 2 to 4 bits (or no table at all) become 4,
        // more become 8.
        const int bits = tableBits == 1 ? 1 : tableBits <= 4 ? 4 : 8;
        std::vector<uint8_t> buffer = codecs::testing::ToBuffer(f.Pixels, f.Width, f.Height, bits);
        runtime::TStringStream lzw;
        codecs::EncodeGIFImageData(lzw, f.Width, f.Height, bits, f.Interlaced, nullptr,
                                   buffer.data());
        gif += lzw.DataString();
    }
    for (const auto& c : file.TrailingComments) gif += std::string("!\xFE", 2) + SubBlocks(c);
    return gif + ';';
}

inline std::vector<uint8_t> Pattern(int w, int h, int bits, int seed) {
    std::vector<uint8_t> v(size_t(w) * size_t(h));
    // Each value is (i * 7 + row * 3 + seed) / 3 masked to bits: with w 20, bits 4, seed 3, index
    // 0 gives 1 and index 1 gives 3.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint8_t(((i * 7 + i / size_t(w) * 3 + size_t(seed)) / 3) & ((1u << bits) - 1));
    return v;
}

inline TCorpusFrame Frame(int left, int top, int w, int h, int bits, int seed) {
    TCorpusFrame f;
    f.Left = left;
    f.Top = top;
    f.Width = w;
    f.Height = h;
    f.Pixels = Pattern(w, h, bits, seed);
    return f;
}

// The corpus by name.
inline const std::map<std::string, TCorpusFile>& Corpus() {
    // Built once on first call; tests copy an entry with at() before changing it.
    static const std::map<std::string, TCorpusFile> corpus = [] {
        std::map<std::string, TCorpusFile> c;
        TCorpusFile plain;
        plain.Version89 = false;
        plain.Width = 9;
        plain.Height = 7;
        plain.GlobalBits = 1;
        plain.Frames = {Frame(0, 0, 9, 7, 1, 0)};
        c["plain87"] = plain;

        TCorpusFile single;
        single.Width = 20;
        single.Height = 15;
        single.GlobalBits = 4;
        single.Frames = {Frame(0, 0, 20, 15, 4, 3)};
        single.Frames[0].Delay = 5;
        single.Frames[0].Transparent = 2;
        c["single"] = single;

        TCorpusFile animated;
        animated.Width = 64;
        animated.Height = 48;
        animated.GlobalBits = 8;
        animated.LoopCount = 0;
        // The second frame has a 3-bit local table, transparent index 6, disposal 1 and a comment;
        // the third is interlaced, and its Delay 0 still writes a control block.
        animated.Frames = {Frame(0, 0, 64, 48, 8, 1), Frame(5, 7, 30, 20, 3, 2),
                           Frame(10, 3, 41, 29, 8, 5)};
        animated.Frames[0].Delay = 10;
        animated.Frames[0].Disposal = 2;
        animated.Frames[1].LocalBits = 3;
        animated.Frames[1].Delay = 20;
        animated.Frames[1].Transparent = 6;
        animated.Frames[1].Disposal = 1;
        animated.Frames[1].Comment = {"frame two", "says hello"};
        animated.Frames[2].Interlaced = true;
        animated.Frames[2].Delay = 0;
        animated.TrailingComments = {{"made for the tests"}};
        c["animated"] = animated;

        TCorpusFile local;
        local.Width = 33;
        local.Height = 17;
        local.Frames = {Frame(0, 0, 33, 17, 2, 4)};
        local.Frames[0].LocalBits = 2;
        local.Frames[0].Interlaced = true;
        c["local only"] = local;

        TCorpusFile duplicates;
        duplicates.Width = 8;
        duplicates.Height = 8;
        duplicates.GlobalBits = 2;
        duplicates.DuplicateColor = true;
        duplicates.Frames = {Frame(0, 0, 8, 8, 2, 6)};
        duplicates.Frames[0].Transparent = 3;
        c["duplicates"] = duplicates;
        return c;
    }();
    return corpus;
}

}  // namespace xc::testing
