/*
 * Tests the inflating and deflating zlib streams against zlib's own one-call compress2 and
 * uncompress. The decompression tests read compressed data placed between a header and a tail in a
 * string stream, in many chunk sizes, and check the output, the progress calls, the seek rules,
 * restarts, a source moved by someone else and the codes raised for damaged input. The compression
 * tests write in varied piece sizes and levels, then inflate the target with both zlib and the
 * reading stream, and check the refused operations and a target that stops taking bytes.
 */
#include "codecs/zstream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/streams.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"

namespace codecs {
namespace {

using runtime::soFromBeginning;
using runtime::soFromCurrent;
using runtime::soFromEnd;

// Partly compressible bytes: runs of text among pseudo-random ones, so the
// compressed form spans several input buffers.
std::string sampleData(size_t size) {
    std::string data;
    uint32_t state = 12345;
    while (data.size() < size) {
        // A fixed seed and linear congruential step make every call with the same size return the
        // same bytes, so two PackedFile objects hold identical data.
        state = state * 1103515245 + 12345;
        // The top four bits are below 4 on about a quarter of the steps; those add the 44-byte
        // phrase and the rest add one byte taken from bits 16 to 23.
        if ((state >> 28) < 4) {
            data += "the quick brown fox jumps over the lazy dog ";
        } else {
            data += static_cast<char>(state >> 16);
        }
    }
    // The last phrase may run past `size`, so the string is cut back to exactly `size` bytes.
    data.resize(size);
    return data;
}

std::string compress(const std::string& data) {
    // compressBound is the most compress2 can ever need, so the single call fits; `size` then
    // holds the real length and the string is trimmed to it.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), Z_BEST_COMPRESSION),
              Z_OK);
    out.resize(size);
    return out;
}

// A project-like file: a header, the compressed data, something after it.
struct PackedFile {
    // A nonzero start makes the tests tell the stream's creation position apart from the start of
    // the source.
    static constexpr int64_t Start = 29;
    std::string data = sampleData(300000);
    std::string packed = compress(data);
    // The "TAIL" after the packed data shows where the inflating stream leaves the source once it
    // reaches the end.
    runtime::TStringStream source{std::string(Start, 'H') + packed + "TAIL"};

    PackedFile() { source.SetPosition(Start); }
    // Where the source must stand once the compressed data has been read to its end.
    [[nodiscard]] int64_t End() const { return Start + static_cast<int64_t>(packed.size()); }
};

std::string readAll(TZDecompressionStream& z, int64_t chunk) {
    std::string out;
    std::string buffer(static_cast<size_t>(chunk), '\0');
    for (;;) {
        const int64_t got = z.Read(buffer.data(), chunk);
        // Read answers 0 only at the end of the compressed data; damaged data raises from inside
        // Read instead.
        if (got == 0) return out;
        out.append(buffer, 0, static_cast<size_t>(got));
    }
}

TEST(ZDecompressionStreamTest, InflatesInAnyChunkSize) {
    // The sizes sit on both sides of the 65536-byte input buffer (65536 and 65537), below it (7,
    // 8192) and far above it (1000000).
    for (const int64_t chunk : {7, 8192, 65536, 65537, 1000000}) {
        PackedFile file;
        TZDecompressionStream z(file.source);
        int refills = 0;
        z.OnProgress = [&](runtime::TObject* sender) {
            EXPECT_EQ(sender, &z);
            ++refills;
        };
        EXPECT_EQ(readAll(z, chunk), file.data) << chunk;
        // One refill per input buffer of packed bytes, rounded up: 100000 packed bytes would give
        // (100000 + 65535) / 65536 = 2.
        const int64_t blocks =
            (static_cast<int64_t>(file.packed.size()) + TCustomZStream::InputBufferSize - 1) /
            TCustomZStream::InputBufferSize;
        EXPECT_EQ(refills, blocks) << chunk;
        // A zero seek from the current position skips nothing and answers the bytes delivered,
        // here the whole inflated size.
        EXPECT_EQ(z.Seek(0, soFromCurrent), static_cast<int64_t>(file.data.size()));
        // The source stands right after the compressed data.
        EXPECT_EQ(file.source.Position(), file.End()) << chunk;
        // Reading "TAIL" next confirms that the stream seeked the source back over the input it
        // had buffered but not used.
        EXPECT_EQ(file.source.ReadString(4), "TAIL");
    }
}

TEST(ZDecompressionStreamTest, ByteByByteReads) {
    const std::string data = sampleData(5000);
    runtime::TStringStream source(compress(data) + "after");
    TZDecompressionStream z(source);
    // One byte of room per Read makes inflate stop after every output byte, yet the source must
    // still end just after the compressed data.
    EXPECT_EQ(readAll(z, 1), data);
    EXPECT_EQ(source.ReadString(5), "after");
}

TEST(ZDecompressionStreamTest, RestartsWhereItWasCreated) {
    PackedFile file;
    TZDecompressionStream z(file.source);
    std::string head(1000, '\0');
    z.ReadBuffer(head.data(), 1000);
    // The restart resets zlib and puts the source back at 29, where the stream was created, not at
    // 0.
    EXPECT_EQ(z.Seek(0, soFromBeginning), 0);
    EXPECT_EQ(file.source.Position(), PackedFile::Start);
    EXPECT_EQ(readAll(z, 65536), file.data);
    // Again after the end.
    EXPECT_EQ(z.Seek(0, soFromBeginning), 0);
    // The restart also clears the end flag, so a stream that had reached its end delivers
    // everything again.
    EXPECT_EQ(readAll(z, 4096), file.data);
    EXPECT_EQ(file.source.Position(), file.End());
}

TEST(ZDecompressionStreamTest, PutsAMovedSourceBack) {
    PackedFile file;
    TZDecompressionStream z(file.source);
    std::string first(70000, '\0');
    z.ReadBuffer(first.data(), 70000);
    file.source.SetPosition(3);  // someone else reads the source
    // Read sees the source away from where it left it and moves it back before refilling, so the
    // rest follows the first 70000 bytes.
    std::string rest = readAll(z, 50000);
    EXPECT_EQ(first + rest, file.data);
}

TEST(ZDecompressionStreamTest, SeekRules) {
    const std::string data = sampleData(100000);
    struct Row {
        int64_t offset;
        uint16_t origin;
        // -1 marks a row the stream refuses.
        int64_t expected;  // -1: "Invalid ZStream operation!"
    };
    // Each from 1000 bytes delivered.
    const Row rows[] = {
        {0, soFromCurrent, 1000},      {10, soFromCurrent, 1010},
        {-1, soFromCurrent, -1},       {500, soFromBeginning, -1},
        {1000, soFromBeginning, 1000}, {5000, soFromBeginning, 5000},
        {0, soFromEnd, 100000},        {5, soFromEnd, -1},
        {-5, soFromEnd, -1},           {0, soFromBeginning, 0},
    };
    // Each row builds a fresh stream and reads 1000 bytes first, so 500 from the beginning lies
    // behind what was delivered and is refused, while 5000 skips 4000 bytes.
    for (const Row& row : rows) {
        runtime::TStringStream source(compress(data));
        TZDecompressionStream z(source);
        std::string head(1000, '\0');
        z.ReadBuffer(head.data(), 1000);
        SCOPED_TRACE(std::to_string(row.offset) + "/" + std::to_string(row.origin));
        if (row.expected < 0) {
            try {
                z.Seek(row.offset, row.origin);
                ADD_FAILURE() << "no error";
            } catch (const EZDecompressionError& e) {
                EXPECT_EQ(e.Message(), "Invalid ZStream operation!");
            }
            continue;
        }
        EXPECT_EQ(z.Seek(row.offset, row.origin), row.expected);
        // Reading goes on from there.
        char next = 0;
        // After an allowed seek the next byte read must be data[expected]; at 100000, the end,
        // Read answers 0.
        if (row.expected < static_cast<int64_t>(data.size())) {
            ASSERT_EQ(z.Read(&next, 1), 1);
            EXPECT_EQ(next, data[static_cast<size_t>(row.expected)]);
        } else {
            EXPECT_EQ(z.Read(&next, 1), 0);
        }
    }
}

TEST(ZDecompressionStreamTest, SizeAndCopyFromWorkOnAFreshStream) {
    const std::string data = sampleData(20000);
    runtime::TStringStream source(compress(data));
    TZDecompressionStream z(source);
    EXPECT_EQ(z.Size(), 20000);
    runtime::TStringStream copy;
    // With a count of 0, CopyFrom is expected to copy all 20000 inflated bytes from where the
    // stream stands.
    EXPECT_EQ(copy.CopyFrom(z, 0), 20000);
    EXPECT_EQ(copy.DataString(), data);
}

// Text lists load from the inflating stream wherever it stands, without
// asking for a size it can only tell by inflating everything.
TEST(ZDecompressionStreamTest, TextListsLoadFromItMidStream) {
    std::string text = "header\r\n";
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\r\n";
    const std::string packed = compress(text);
    runtime::TStringStream source("head" + packed + "TAIL");
    source.SetPosition(4);
    // Created at position 4, the stream takes that as its start, past the "head" prefix.
    TZDecompressionStream z(source);
    char header[8];
    z.ReadBuffer(header, sizeof header);
    runtime::TStringList lines;
    lines.LoadFromStream(z);
    ASSERT_EQ(lines.Count(), 20000);
    EXPECT_EQ(lines.Strings(0), "line 0");
    EXPECT_EQ(lines.Strings(19999), "line 19999");
    // The source stands after the packed data, so the list read the inflated text to its end.
    EXPECT_EQ(source.Position(), 4 + static_cast<int64_t>(packed.size()));

    runtime::TStringStream again(compress(text));
    TZDecompressionStream fresh(again);
    lines.LoadFromStream(fresh);
    // 20001 rather than 20000 + 20001 shows the second load replaces the list, this time with the
    // header line too.
    EXPECT_EQ(lines.Count(), 20001);
}

TEST(ZDecompressionStreamTest, SeekingPastTheEndIsAReadError) {
    runtime::TStringStream source(compress(sampleData(1000)));
    TZDecompressionStream z(source);
    // Only 1000 inflated bytes exist, so skipping 1001 runs out and the skip's read raises
    // EReadError.
    EXPECT_THROW(z.Seek(1001, soFromCurrent), runtime::EReadError);
}

TEST(ZDecompressionStreamTest, WritingAlwaysFails) {
    runtime::TStringStream source(compress("abc"));
    TZDecompressionStream z(source);
    try {
        // Write refuses whatever it is given and raises as the decompression class, not the base
        // EZLibError.
        z.Write("x", 1);
        ADD_FAILURE() << "no error";
    } catch (const EZDecompressionError& e) {
        EXPECT_EQ(e.Message(), "Invalid ZStream operation!");
        EXPECT_STREQ(e.ClassName(), "EZDecompressionError");
    }
}

// A stream that wants a preset dictionary, which the reader never has.
std::string compressWithDictionary(const std::string& data) {
    z_stream zs{};
    // With a preset dictionary set, the zlib header records that one is needed, and inflate
    // answers Z_NEED_DICT, which the stream cannot satisfy.
    EXPECT_EQ(deflateInit(&zs, Z_DEFAULT_COMPRESSION), Z_OK);
    const std::string dictionary = "dictionary words";
    deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dictionary.data()),
                         static_cast<uInt>(dictionary.size()));
    // 1000 bytes of room are ample for 23 input bytes, so one Z_FINISH call ends the stream and
    // total_out gives its length.
    std::string out(1000, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

TEST(ZDecompressionStreamTest, BadInputIsAnError) {
    const std::string data = sampleData(200000);
    const std::string good = compress(data);
    std::string corrupt = good;
    // Flipping 100 bytes from offset 1000 damages the deflate data well past the two-byte zlib
    // header.
    for (size_t i = 1000; i < 1100; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    struct Row {
        const char* what;
        std::string input;
        int code;
    };
    // With empty input, and with a lone header, inflate ends up with no input and answers
    // Z_BUF_ERROR, which Read raises as Z_DATA_ERROR, the same as truncated data.
    const Row rows[] = {
        {"corrupt", corrupt, Z_DATA_ERROR},
        {"no zlib header", "this is not compressed at all", Z_DATA_ERROR},
        {"empty", "", Z_DATA_ERROR},
        // The source ends inside the compressed data.
        {"truncated", good.substr(0, good.size() - 10), Z_DATA_ERROR},
        {"truncated early", good.substr(0, 5000), Z_DATA_ERROR},
        {"header only", good.substr(0, 2), Z_DATA_ERROR},
        {"needs a dictionary", compressWithDictionary("dictionary words, words"), Z_NEED_DICT},
    };
    for (const Row& row : rows) {
        runtime::TStringStream source(row.input);
        TZDecompressionStream z(source);
        try {
            readAll(z, 65536);
            ADD_FAILURE() << row.what << ": no error";
        } catch (const EZDecompressionError& e) {
            EXPECT_EQ(e.ErrorCode(), row.code) << row.what;
            // Built from a code alone, the exception's message is that code's text.
            EXPECT_EQ(e.Message(), ZLibErrorText(row.code)) << row.what;
        }
        // What was delivered before the failure is counted.
        if (std::string(row.what) == "truncated early") {
            // Read counts each output before raising, so the bytes inflated from the first 5000
            // packed bytes show in the answer.
            EXPECT_GT(z.Seek(0, soFromCurrent), 0);
        }
    }
}

TEST(ZDecompressionStreamTest, ErrorTexts) {
    // Every code from 2 down to -6 in zlib's order, each with its text and as an exception built
    // from the code.
    const std::pair<int, const char*> rows[] = {
        {2, "need dictionary"},      {1, "stream end"},    {0, "ok"},
        {-1, "file error"},          {-2, "stream error"}, {-3, "data error"},
        {-4, "insufficient memory"}, {-5, "buffer error"}, {-6, "incompatible version"},
    };
    for (const auto& [code, text] : rows) {
        EXPECT_EQ(ZLibErrorText(code), text);
        const EZDecompressionError error(code);
        EXPECT_EQ(error.ErrorCode(), code);
        EXPECT_EQ(error.Message(), text);
    }
}

// ---- compression ------------------------------------------------------------

// zlib's own one-call inflate: the oracle for what the stream writes.
std::string uncompressWithZlib(const std::string& packed, size_t size) {
    // One byte more than expected means any extra output appears in the result and fails the
    // comparison instead of going unseen.
    std::string out(size + 1, '\0');
    uLongf outSize = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                         reinterpret_cast<const Bytef*>(packed.data()),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    out.resize(outSize);
    return out;
}

// Bytes that do not compress, so the output outgrows the block size.
std::string noise(size_t size) {
    std::string data(size, '\0');
    uint32_t state = 99;
    for (char& c : data) {
        // The top byte of a linear congruential state is close to random, so deflate cannot shrink
        // it and stored output is a little larger than the input.
        state = state * 1664525 + 1013904223;
        c = static_cast<char>(state >> 24);
    }
    return data;
}

TEST(ZCompressionStreamTest, WritesWhatZlibAndTheReaderInflate) {
    struct Row {
        const char* what;
        std::string data;
        int level;
        size_t chunk;
    };
    // "nothing" never calls Write, so Finish alone must write a whole zlib stream; 65537 is not a
    // multiple of the output block.
    const Row rows[] = {
        {"nothing", "", Z_DEFAULT_COMPRESSION, 1},
        {"one byte", "x", 9, 1},
        {"text in small writes", sampleData(300000), Z_DEFAULT_COMPRESSION, 7},
        {"text in one write", sampleData(300000), 9, 300000},
        {"noise stored", noise(200000), 0, 65536},
        {"noise in odd writes", noise(200000), 6, 65537},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        constexpr int64_t Start = 29;
        // The target is filled with 29 bytes and stands at their end, so output must follow them
        // and leave them unchanged.
        runtime::TStringStream target(std::string(Start, 'H'));
        target.SetPosition(Start);
        TZCompressionStream z(target, row.level);
        int blocks = 0;
        z.OnProgress = [&](runtime::TObject* sender) {
            EXPECT_EQ(sender, &z);
            ++blocks;
        };
        for (size_t at = 0; at < row.data.size(); at += row.chunk) {
            const std::string piece = row.data.substr(at, row.chunk);
            ASSERT_EQ(z.Write(piece.data(), static_cast<int64_t>(piece.size())),
                      static_cast<int64_t>(piece.size()));
        }
        // The stream's position and size count the bytes written to it, not the compressed bytes.
        EXPECT_EQ(z.Position(), static_cast<int64_t>(row.data.size()));
        EXPECT_EQ(z.Size(), static_cast<int64_t>(row.data.size()));
        z.Finish();
        // Once finished, Finish returns at once, so the second call adds no output.
        z.Finish();  // a second call adds nothing

        const std::string& written = target.DataString();
        EXPECT_EQ(written.substr(0, Start), std::string(Start, 'H'));
        EXPECT_EQ(target.Position(), static_cast<int64_t>(written.size()));
        const std::string packed = written.substr(Start);
        // Progress fires once per block written: every full 65536-byte block and the last partial
        // one, so 131073 packed bytes would give 3.
        EXPECT_EQ(blocks,
                  static_cast<int>((packed.size() + TZCompressionStream::OutputBufferSize - 1) /
                                   TZCompressionStream::OutputBufferSize));
        EXPECT_EQ(uncompressWithZlib(packed, row.data.size()), row.data);

        target.SetPosition(Start);
        // The reader is created at 29, so it inflates only what the compression stream wrote.
        TZDecompressionStream reader(target);
        EXPECT_EQ(readAll(reader, 65536), row.data);
    }
}

TEST(ZCompressionStreamTest, DestroyingFinishesAndMovedTargetsArePutBack) {
    const std::string data = noise(150000);
    runtime::TStringStream target;
    {
        // No Finish is called; leaving the scope finishes the stream through the destructor.
        TZCompressionStream z(target, 0);
        z.WriteBuffer(data.data(), 100000);
        // With level 0, blocks are already written by now; the next block goes back after the
        // output so far instead of at 0.
        target.SetPosition(0);  // someone else reads the target meanwhile
        z.WriteBuffer(data.data() + 100000, 50000);
    }
    // zlib inflating the whole target proves both that the moved target was put back and that the
    // destructor wrote the end.
    EXPECT_EQ(uncompressWithZlib(target.DataString(), data.size()), data);
}

TEST(ZCompressionStreamTest, OnlyWritesForward) {
    runtime::TStringStream target;
    TZCompressionStream z(target);
    z.WriteBuffer("abc", 3);
    // The three seeks that do not move answer the 3 bytes written.
    EXPECT_EQ(z.Seek(0, soFromCurrent), 3);
    EXPECT_EQ(z.Seek(0, soFromEnd), 3);
    EXPECT_EQ(z.Seek(3, soFromBeginning), 3);
    char buffer[4];
    const std::function<void()> refused[] = {
        [&] { z.Read(buffer, 1); },
        [&] { z.Seek(0, soFromBeginning); },
        [&] { z.Seek(-1, soFromCurrent); },
        [&] { z.Seek(1, soFromCurrent); },
        [&] {
            // Finish succeeds here and completes the stream; only the write after it is refused,
            // so the target still inflates to "abc".
            z.Finish();
            z.Write("x", 1);
        },
    };
    for (const auto& call : refused) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const EZCompressionError& e) {
            EXPECT_EQ(e.Message(), "Invalid ZStream operation!");
            EXPECT_STREQ(e.ClassName(), "EZCompressionError");
        }
    }
    EXPECT_EQ(uncompressWithZlib(target.DataString(), 3), "abc");
}

TEST(ZCompressionStreamTest, ZlibAndTargetFailuresAreErrors) {
    runtime::TStringStream target;
    try {
        // Level 10 is out of range: deflateInit answers Z_STREAM_ERROR, the constructor raises,
        // and no destructor runs.
        TZCompressionStream z(target, 10);
        ADD_FAILURE() << "level 10 accepted";
    } catch (const EZCompressionError& e) {
        EXPECT_EQ(e.ErrorCode(), Z_STREAM_ERROR);
        EXPECT_EQ(e.Message(), "stream error");
    }

    // A target that takes 100 bytes and no more.
    class SmallTarget : public runtime::TStringStream {
      public:
        int64_t Write(const void* buffer, int64_t count) override {
            // Passes on at most what keeps the target at 100 bytes; once it holds 100, it takes
            // nothing.
            return TStringStream::Write(buffer, std::min<int64_t>(count, 100 - Size()));
        }
    };
    SmallTarget small;
    // Level 0 on noise fills a 65536-byte block early, so the short write to the target happens
    // inside the first Write.
    TZCompressionStream z(small, 0);
    const std::string data = noise(200000);
    EXPECT_THROW(z.Write(data.data(), static_cast<int64_t>(data.size())), runtime::EWriteError);
    // The lost block cannot be made good: later writes and the finish fail.
    EXPECT_THROW(z.Write("x", 1), EZCompressionError);
    EXPECT_THROW(z.Finish(), EZCompressionError);
    // Only the 100 bytes the target took remain; nothing was written after the failure.
    EXPECT_EQ(small.Size(), 100);
}

TEST(CompressionStream, WritesAtItsOwnPositionAndInflatesBack) {
    runtime::TMemoryStream target;
    target.WriteBuffer("head", 4);
    std::string input;
    // (i * 7919) % 26 repeats every 26 bytes, so the input compresses well at the best level.
    for (int i = 0; i < 200000; ++i) input += char('a' + (i * 7919) % 26);
    {
        TZCompressionStream z(target, Z_BEST_COMPRESSION);
        // 200000 bytes go in as two writes of 70001 and a last one of 59998.
        for (size_t at = 0; at < input.size(); at += 70001) {
            // Each write and the finish must put the output back after "head" whatever the
            // target's position.
            target.SetPosition(0);  // somebody else moves the target
            EXPECT_EQ(
                z.Write(input.data() + at, int64_t(std::min<size_t>(70001, input.size() - at))),
                int64_t(std::min<size_t>(70001, input.size() - at)));
        }
        z.Finish();
    }
    const auto* bytes = static_cast<const Bytef*>(target.Memory());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "head");
    std::string back(input.size(), '\0');
    uLongf size = uLongf(back.size());
    // The four-byte prefix is skipped; the rest of the memory must be one whole zlib stream that
    // inflates to the input.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size, bytes + 4,
                         uLong(target.Size() - 4)),
              Z_OK);
    EXPECT_EQ(back, input);
}

}  // namespace
}  // namespace codecs
