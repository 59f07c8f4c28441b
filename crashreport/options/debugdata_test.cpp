/*
 * Tests the debug-format pieces and the types built on them. The first tests check MD5 digests,
 * the block cipher, line records and names one at a time. The lookup tests build debug information
 * with BuildDebugInformation and read it back through TDebugInformation. The library-data tests
 * build whole data with BuildLibraryData and take it apart with ParseLibraryData,
 * LibraryDataHeadSize, FindAppendedData and UnpackDebugInformation. The last test gives
 * UnpackDebugInformation a buffer maker that records each length asked for, and it checks for
 * leaks after every case.
 */
#include "crashreport/options/debugdata.h"

#include <gtest/gtest.h>

#include <new>

#include "crashreport/options/debugformat.h"
#include "crashreport/options/limits.h"
#include "crashreport/options/options_stream.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace crashreport {
namespace {

// Lowercase hex with the high nibble first: the byte 0xd4 gives "d4", so each byte adds two
// characters.
std::string hex(const TMD5Digest& d) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

TEST(DebugFormat, MD5MatchesTheReferenceDigests) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Each input is hashed whole and compared in hex with its expected digest.
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(hex(MD5Digest(text.data(), text.size())), digest);
}

TEST(DebugFormat, CipherRoundTripsEveryLengthAndChainsItsBlocks) {
    const TCipherKey key = CipherKeyOf("secret");
    const TCipherKey other = CipherKeyOf("other");
    for (size_t length = 0; length <= 20; ++length) {
        std::string plain;
        for (size_t i = 0; i < length; ++i) plain += static_cast<char>('a' + i);
        std::string data = plain;
        EncryptBlocks(key, reinterpret_cast<uint8_t*>(data.data()), data.size());
        // An empty text stays empty, so the changed-bytes checks apply only from length 1.
        if (length > 0) {
            EXPECT_NE(data, plain) << length;
        }
        std::string wrong = data;
        // Deciphering with another key must not give the plain text back.
        DecryptBlocks(other, reinterpret_cast<uint8_t*>(wrong.data()), wrong.size());
        if (length > 0) {
            EXPECT_NE(wrong, plain) << length;
        }
        DecryptBlocks(key, reinterpret_cast<uint8_t*>(data.data()), data.size());
        EXPECT_EQ(data, plain) << length;
    }
    // Equal plain blocks encipher differently: each block is chained to the
    // one before it.
    std::string twice(16, 'x');
    EncryptBlocks(key, reinterpret_cast<uint8_t*>(twice.data()), twice.size());
    EXPECT_NE(twice.substr(0, 8), twice.substr(8, 8));
}

TEST(DebugFormat, LineRecordsTakeTheirShortestFormAndReadBack) {
    struct Case {
        TLineRecord record;
        size_t bytes;
    } cases[] = {
        {{1, 1, false}, 1},        {{4, 32, false}, 1},    {{5, 1, false}, 2},
        {{1, 2, true}, 1},         {{8, 8, true}, 1},      {{8, 9, true}, 2},
        {{32, 128, false}, 2},     {{33, 1, false}, 4},    {{1, 129, true}, 4},
        {{65536, 4095, false}, 4}, {{1, 0, true}, 4},      {{7, 0, false}, 4},
        {{65535, 4095, false}, 8}, {{1, 65536, false}, 8}, {{65536, 65536, true}, 8},
    };
    // Each case gives the size that the shortest form must take. The record is written, read back
    // whole with pos ending at its end, and then cut by one byte to check that a partial record is
    // refused.
    for (const Case& c : cases) {
        std::string table;
        WriteLineRecord(table, c.record);
        EXPECT_EQ(table.size(), c.bytes) << c.record.LineStep << "/" << c.record.CodeStep;
        size_t pos = 0;
        const auto read = ReadLineRecord(table, pos, LibraryDataVersion);
        ASSERT_TRUE(read);
        EXPECT_EQ(pos, table.size());
        EXPECT_EQ(read->LineStep, c.record.LineStep);
        EXPECT_EQ(read->CodeStep, c.record.CodeStep);
        EXPECT_EQ(read->HasName, c.record.HasName);
        // A table cut inside the record reads nothing.
        size_t cut = 0;
        EXPECT_FALSE(ReadLineRecord(table.substr(0, table.size() - 1), cut, LibraryDataVersion));
    }
    std::string none;
    // A line step of 0 and a code step of 65537 cannot be written at all, while a code step of
    // 65536 still fits the 8-byte form.
    EXPECT_THROW(WriteLineRecord(none, {0, 1, false}), EDebugDataError);
    EXPECT_THROW(WriteLineRecord(none, {1, 65537, false}), EDebugDataError);

    // The documented one-byte record 0x05: one line, two bytes, a name follows.
    size_t pos = 0;
    const auto r = ReadLineRecord("\x05", pos, LibraryDataVersion);
    EXPECT_EQ(r->LineStep, 1u);
    EXPECT_EQ(r->CodeStep, 2u);
    EXPECT_TRUE(r->HasName);
    // Before 423 the long-form marker is an ordinary four-byte record.
    std::string marker;
    WriteLineRecord(marker, {65535, 4095, false});
    pos = 0;
    // Read as version 422, the first four bytes of the 8-byte form are a record on their own, and
    // pos stops after them.
    const auto old = ReadLineRecord(marker, pos, 422);
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(old->LineStep, 65535u);
    EXPECT_EQ(old->CodeStep, 4095u);
}

TEST(DebugFormat, NamesSplitAtPointsAndStayUnreadableWithoutTheKey) {
    const TCipherKey key = CipherKeyOf("");
    const std::string longClass(100, 'C');
    const std::string longProc(100, 'p');
    const std::string tooLong(200, 'x');
    // Long names pass whole when they split at a point or a path; a 200-character name with no
    // break comes back as its first 126 characters and '~'.
    const std::pair<std::string, std::string> cases[] = {
        {"short", "short"},
        {"", ""},
        {longClass + "." + longProc, longClass + "." + longProc},
        {"../../core/" + std::string(120, 'f') + ".cpp",
         "../../core/" + std::string(120, 'f') + ".cpp"},
        {tooLong, std::string(126, 'x') + "~"},
    };
    // Each name is read back twice. With the key it gives the expected text. Without a key the
    // text is empty, but pos still ends after the name, and this is what lets TDebugInformation
    // step over names while indexing.
    for (const auto& [name, read] : cases) {
        std::string out;
        WriteName(out, name, key);
        size_t pos = 0;
        const auto back = ReadName(out, pos, LibraryDataVersion, &key);
        ASSERT_TRUE(back);
        EXPECT_EQ(pos, out.size());
        EXPECT_EQ(back->Text, read);
        pos = 0;
        const auto raw = ReadName(out, pos, LibraryDataVersion, nullptr);
        EXPECT_EQ(raw->Text, "");
        EXPECT_EQ(pos, out.size());
    }
    // Before version 500 names were only scrambled.
    std::string old = "\x03";
    // Old names are a length byte followed by each byte XORed with the constant shown, and they
    // are read without a key.
    for (char c : std::string("abc")) old += static_cast<char>(c ^ 0xA7);
    size_t pos = 0;
    EXPECT_EQ(ReadName(old, pos, 499, nullptr)->Text, "abc");
}

// Shorthand for one source unit: its name, its rows of line, offset and procedure name, and the
// offset one past its end.
TUnitRows unit(std::string name, std::vector<TLineRow> rows, uint32_t end) {
    return TUnitRows{std::move(name), std::move(rows), end};
}

TEST(DebugInformation, LookupsFindTheLineProcedureAndClassOfEveryByte) {
    const TCipherKey key = CipherKeyOf("");
    // main.cpp: two procedures of one class, a loop whose line goes back, a
    // long gap between rows; util.h: a free function.
    const std::vector<TUnitRows> units = {
        unit("main.cpp",
             {{10, 0x100, "App.Run(int)"},
              {11, 0x104, ""},
              {14, 0x110, ""},
              {12, 0x120, ""},  // back to the loop's head
              {15, 0x128, ""},
              {20, 0x130, "App.Stop()"},
              {21, 0x20000, ""}},  // further than one record can step
             0x20010),
        unit("util.h", {{5, 0x30000, "helper(char const*)"}, {6, 0x30008, ""}}, 0x30020),
    };
    const TDebugInformation info(BuildDebugInformation(units, key), LibraryDataVersion, key);
    // Two source units come back as at least four stored units, yet each offset must still get
    // exactly one answer.
    EXPECT_GE(info.UnitCount(), 4u);
    struct Case {
        uint32_t offset;
        std::string unit, cls, proc;
        int32_t line, lineOffset;
    } cases[] = {
        {0x100, "main.cpp", "App", "Run(int)", 10, 0},
        {0x103, "main.cpp", "App", "Run(int)", 10, 0},
        {0x104, "main.cpp", "App", "Run(int)", 11, 1},
        {0x11F, "main.cpp", "App", "Run(int)", 14, 4},
        {0x120, "main.cpp", "App", "Run(int)", 12, 0},
        {0x12F, "main.cpp", "App", "Run(int)", 15, 3},
        {0x130, "main.cpp", "App", "Stop()", 20, 0},
        {0x1FFFF, "main.cpp", "App", "Stop()", 20, 0},
        {0x20000, "main.cpp", "App", "Stop()", 21, 0},
        {0x2000F, "main.cpp", "App", "Stop()", 21, 0},
        {0x30007, "util.h", "", "helper(char const*)", 5, 0},
        {0x3001F, "util.h", "", "helper(char const*)", 6, 1},
    };
    for (const Case& c : cases) {
        TSourcePosition p;
        ASSERT_TRUE(info.Lookup(c.offset, p)) << std::hex << c.offset;
        EXPECT_EQ(p.UnitName, c.unit) << std::hex << c.offset;
        EXPECT_EQ(p.ClassName, c.cls) << std::hex << c.offset;
        EXPECT_EQ(p.ProcedureName, c.proc) << std::hex << c.offset;
        EXPECT_EQ(p.Line, c.line) << std::hex << c.offset;
        EXPECT_EQ(p.LineOffset, c.lineOffset) << std::hex << c.offset;
    }
    TSourcePosition p;
    // 0 and 0xFF lie before the first row, 0x20010 and 0x30020 are the exclusive ends of the two
    // units, and 0x2FFFF lies in the gap between them.
    for (uint32_t outside : {0u, 0xFFu, 0x20010u, 0x2FFFFu, 0x30020u}) {
        EXPECT_FALSE(info.Lookup(outside, p)) << std::hex << outside;
    }
}

TEST(DebugInformation, UnreadableNamesShowTheirBytes) {
    const TCipherKey key = CipherKeyOf("password");
    // Built with one key but read with none, so the names cannot be deciphered.
    const TDebugInformation info(BuildDebugInformation({unit("a.cpp", {{1, 0, "f"}}, 4)}, key),
                                 LibraryDataVersion, std::nullopt);
    TSourcePosition p;
    // The line is still found; only the names fall back to '?' and their bytes.
    ASSERT_TRUE(info.Lookup(2, p));
    EXPECT_EQ(p.UnitName[0], '?');
    EXPECT_EQ(p.ProcedureName[0], '?');
    EXPECT_EQ(p.Line, 1);
}

TEST(LibraryData, RoundTripsAndRecognisesTheKey) {
    const TCipherKey key = CipherKeyOf("");
    const std::string debug = BuildDebugInformation({unit("a.cpp", {{3, 0x10, "f"}}, 0x20)}, key);
    const std::string data =
        BuildLibraryData(45000.5, {{4, 0x1234}, {5, 0x42}}, "options bytes", debug, key);
    EXPECT_EQ(LibraryDataVersionOf(data), LibraryDataVersion);

    TLibraryDataParts parts = ParseLibraryData(data, key, true);
    EXPECT_EQ(parts.Version, LibraryDataVersion);
    EXPECT_EQ(parts.CompileDate, 45000.5);
    ASSERT_EQ(parts.Symbols.size(), 2u);
    EXPECT_EQ(parts.Symbols[1].Id, 5);
    EXPECT_EQ(parts.Symbols[0].Offset, 0x1234u);
    EXPECT_EQ(parts.Options, "options bytes");
    EXPECT_EQ(parts.DebugInformation, debug);
    EXPECT_TRUE(parts.NamesReadable);

    // With a key the data does not match, the names are marked unreadable and no debug information
    // comes back, yet the options still do.
    parts = ParseLibraryData(data, CipherKeyOf("wrong"), false);
    EXPECT_FALSE(parts.NamesReadable);
    EXPECT_EQ(parts.Options, "options bytes");
    EXPECT_TRUE(parts.DebugInformation.empty());

    // Data cut after 3 bytes, after 20 bytes or five bytes short of the end is refused, and so is
    // data with one byte flipped near its end.
    for (size_t cut : {size_t{3}, size_t{20}, data.size() - 5}) {
        EXPECT_THROW(ParseLibraryData(data.substr(0, cut), key, true), EDebugDataError) << cut;
    }
    std::string damaged = data;
    damaged[damaged.size() - 10] ^= 0x55;
    EXPECT_THROW(ParseLibraryData(damaged, key, true), EDebugDataError);

    // The data is found again behind the program bytes in its appended form. Without that form, or
    // with its last byte missing, nothing is found.
    const std::string file = "MZ program bytes" + AppendedForm(data);
    EXPECT_EQ(FindAppendedData(file), data);
    EXPECT_FALSE(FindAppendedData("MZ program bytes"));
    EXPECT_FALSE(FindAppendedData(file.substr(0, file.size() - 1)));
}

// The options are read from the data's first bytes: its head tells its own
// size as it is read, and the debug information is unpacked from the rest
// when it is needed.
TEST(LibraryData, TheHeadTellsItsSizeAndHoldsAllButTheDebugInformation) {
    const TCipherKey key = CipherKeyOf("");
    const std::string debug = BuildDebugInformation({unit("a.cpp", {{3, 0x10, "f"}}, 0x20)}, key);
    const std::string data =
        BuildLibraryData(45000.5, {{4, 0x1234}, {5, 0x42}}, "options bytes", debug, key);
    // magic, version, date, symbol bytes; the symbols, then the options' size
    const size_t optionsSizeAt = 18 + 2 * 9;
    const size_t head = LibraryDataHeadSize(data);
    ASSERT_GT(head, optionsSizeAt + 4);
    ASSERT_LT(head, data.size());
    // Each prefix maps to the size known from it. Below 18 bytes only the fixed 18 are asked for;
    // up to byte 39, the 40 bytes through the options' size; from byte 40, the whole head. So a
    // prefix of 17 gives 18, 39 gives 40, and any prefix at or past the head gives the head.
    const std::pair<size_t, size_t> asked[] = {
        {0, 18},
        {17, 18},
        {18, optionsSizeAt + 4},
        {optionsSizeAt + 3, optionsSizeAt + 4},
        {optionsSizeAt + 4, head},
        {head - 1, head},
        {head, head},
        {data.size(), head},
    };
    for (const auto& [prefix, size] : asked) {
        EXPECT_EQ(LibraryDataHeadSize(std::string_view(data).substr(0, prefix)), size) << prefix;
    }

    // The head alone gives everything except the debug information.
    const TLibraryDataParts parts = ParseLibraryData(data.substr(0, head), key, false);
    EXPECT_EQ(parts.Options, "options bytes");
    EXPECT_EQ(parts.CompileDate, 45000.5);
    EXPECT_EQ(parts.Symbols.size(), 2u);
    EXPECT_TRUE(parts.NamesReadable);
    // The head ends with a four-byte value that matches only the key the data was built with.
    const std::string check = data.substr(head - 4, 4);
    EXPECT_TRUE(CheckValueMatches(check, key));
    EXPECT_FALSE(CheckValueMatches(check, CipherKeyOf("wrong")));
    // The bytes after the head unpack to the debug information.
    EXPECT_EQ(UnpackDebugInformation(std::string_view(data).substr(head)), debug);

    std::string damaged = data;
    damaged[damaged.size() - 10] ^= 0x55;
    EXPECT_THROW(UnpackDebugInformation(std::string_view(damaged).substr(head)), EDebugDataError);
    // Data of the versions that keep options and debug information in one
    // stream has no head of its own.
    std::string unsplit = data;
    constexpr uint16_t unsplitVersion = SplitDataVersion - 1;
    // The version is stored little-endian in bytes 4 and 5. A version below SplitDataVersion has
    // no separate head, and neither has data that does not start at its own first byte.
    unsplit[4] = static_cast<char>(unsplitVersion & 0xFF);
    unsplit[5] = static_cast<char>(unsplitVersion >> 8);
    for (const std::string& other : {unsplit, "MZ" + data}) {
        EXPECT_THROW(LibraryDataHeadSize(other), EDebugDataError);
    }
}

// Whether memory has leaked so far (LeakSanitizer prints what); false
// where no sanitizer watches.
bool leaked() {
#if defined(__SANITIZE_ADDRESS__)
    // Recoverable, so a leak marks the case as failed while the remaining cases still run.
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

// The compressed part as library data carries it: a length, then bytes.
std::string packed(uint32_t announced, std::string_view bytes) {
    std::string plain;
    // The announced length goes first, little-endian, and is compressed together with the bytes.
    for (int shift = 0; shift < 32; shift += 8) plain += static_cast<char>(announced >> shift);
    return Compress(plain + std::string(bytes));
}

// Debug information is inflated into one buffer, of the length it
// announces, made only once that length is checked; whatever ends the
// inflate, the inflate state goes with it.
TEST(LibraryData, DebugInformationInflatesIntoOneBufferOfTheLengthItAnnounces) {
    // Bytes that do not pack to a few: a cut or a damaged byte falls after
    // the length.
    std::string debug;
    // The top bytes of a linear congruential sequence hardly compress, so the stream is long
    // enough for a cut or a flipped byte to land after the length.
    for (uint32_t i = 0, x = 1; i < 100000; ++i, x = x * 1103515245 + 12345)
        debug += static_cast<char>(x >> 24);
    const auto size = static_cast<uint32_t>(debug.size());
    const std::string whole = packed(size, debug);
    std::string damaged = whole;
    // A zlib stream ends with its check value.
    damaged.back() ^= 0x55;  // the check value
    const auto cap = static_cast<uint32_t>(kMaxDebugInformationSize);

    struct Case {
        const char* What;
        std::string Packed;
        bool FailBuffer;
        std::string Error;  // a part of its message; empty: it inflates
        std::vector<size_t> Buffers;
    };
    // Buffers lists the lengths asked for. It is empty when the length cannot be read, or is
    // refused as over the cap or more than the compressed bytes can hold, because those checks
    // come before any buffer is made. Otherwise it holds the announced length, even when the
    // inflate then fails.
    const Case cases[] = {
        {"whole", whole, false, "", {size}},
        {"empty", packed(0, ""), false, "", {0}},
        {"cut in its length", whole.substr(0, 3), false, "cut short", {}},
        {"cut in its bytes", whole.substr(0, whole.size() / 2), false, "cut short", {size}},
        {"cut before its check value",
         whole.substr(0, whole.size() - 4),
         false,
         "cut short",
         {size}},
        {"ending before its length", packed(size + 1, debug), false, "cut short", {size + 1}},
        {"going on after its length",
         packed(size - 1, debug),
         false,
         "longer than it announces",
         {size - 1}},
        {"damaged", damaged, false, "damaged", {size}},
        {"over the cap", packed(cap + 1, debug), false, "allowed", {}},
        {"more than its bytes hold", packed(cap, "x"), false, "compressed bytes can hold", {}},
        {"without memory", whole, true, "", {size}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<size_t> buffers;
        // Records each length and makes the buffer, or throws bad_alloc in the out-of-memory case.
        const auto buffer = [&](size_t length) {
            buffers.push_back(length);
            if (c.FailBuffer) throw std::bad_alloc();
            return std::string(length, '\0');
        };
        if (c.FailBuffer) {
            // bad_alloc passes through as it is rather than becoming EDebugDataError.
            EXPECT_THROW((void)UnpackDebugInformation(c.Packed, buffer), std::bad_alloc);
        } else if (c.Error.empty()) {
            const std::string inflated = UnpackDebugInformation(c.Packed, buffer);
            // The result is the announced number of leading bytes of debug, which here is all of
            // it.
            EXPECT_EQ(inflated, debug.substr(0, c.Buffers.at(0)));
        } else {
            try {
                (void)UnpackDebugInformation(c.Packed, buffer);
                ADD_FAILURE() << "inflated";
            } catch (const EDebugDataError& e) {
                EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(buffers, c.Buffers);
        // Checked after every case, including those that end in an error, so no failure path may
        // leave the inflate state behind.
        EXPECT_FALSE(leaked());
    }
}

}  // namespace
}  // namespace crashreport
