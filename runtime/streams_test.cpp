/*
 * Exercises the streams through their public calls and checks the bytes that reach the disk once
 * each stream closes. Cases cover ReadBuffer and WriteBuffer raising on short transfers, and the
 * exception class and message for each failed open or create. They also cover 8-bit and UTF-16
 * names, seeking and resizing past the end and past 32 bits, and the flush-ahead wrapper. The rest
 * cover share modes per platform, CopyFrom, the whole-file helpers and the string stream. Files
 * live in a testing::TempFolder.
 */
#include "runtime/streams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "runtime/container_test_support.h"
#include "runtime/exceptions.h"
#include "runtime/flush_ahead_stream.h"
#include "runtime/strings.h"

namespace runtime {
namespace {

std::string contents(TCustomMemoryStream& stream) {
    return std::string(static_cast<const char*>(stream.Memory()),
                       static_cast<size_t>(stream.Size()));
}

// Uses WriteBuffer so that a short write raises instead of returning a count.
void writeText(TStream& stream, std::string_view text) {
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

TEST(StreamsTest, ShortReadsAndWritesRaise) {
    TMemoryStream memory;
    writeText(memory, "abc");
    memory.SetPosition(0);
    char buffer[8] = {};
    memory.ReadBuffer(buffer, 0);  // nothing asked, nothing raised
    memory.ReadBuffer(buffer, 2);
    try {
        // Only one of the three bytes is left after the 2-byte read, so this request comes back
        // short and raises.
        memory.ReadBuffer(buffer, 2);
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
        EXPECT_STREQ(e.ClassName(), "EReadError");
    }

    testing::TempFolder folder;
    const std::string name = folder.File("read-only.bin");
    testing::WriteBytes(name, "data");
    {
        TFileStream file(name, fmOpenRead);
        try {
            // The descriptor is read-only, so Write moves 0 bytes and WriteBuffer raises; the file
            // keeps its four bytes.
            writeText(file, "x");
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Stream write error");
        }
    }
    EXPECT_EQ(testing::ReadBytes(name), "data");
}

#ifndef _WIN32
// A read the system fails is no end of file: it raises, naming the file and
// the system's reason. Reading a process's memory at address 0 fails so.
TEST(StreamsTest, AFailedReadRaisesRatherThanEndingTheFile) {
    TFileStream memory(std::string("/proc/self/mem"), fmOpenRead);
    char buffer[16];
    try {
        (void)memory.Read(buffer, sizeof buffer);
        ADD_FAILURE() << "no error";
    } catch (const EFReadError& e) {
        EXPECT_EQ(e.Message().rfind("Cannot read file /proc/self/mem: ", 0), 0u) << e.Message();
        EXPECT_STREQ(e.ClassName(), "EFReadError");
    }
}
#endif

TEST(StreamsTest, FileStreamOpenAndCreateErrorsNameTheFile) {
    testing::TempFolder folder;
    const std::string existing = folder.File("existing.bin");
    testing::WriteBytes(existing, "x");
    struct Case {
        std::string name;
        uint16_t mode;
        bool create;  // EFCreateError rather than EFOpenError
    };
    // Each case expects one exception class and a message naming the file exactly as given. The
    // cases are a missing file opened two ways, a create inside a folder that does not exist, a
    // folder, and two invalid modes.
    const Case cases[] = {
        {folder.File("missing.bin"), fmOpenRead, false},
        {folder.File("missing.bin"), fmOpenReadWrite | fmShareDenyNone, false},
        {folder.File("no-folder") + "/x.bin", fmCreate, true},
        {folder.Path().string(), fmOpenRead, false},  // a folder
        {existing, 3, false},                         // no such access mode
        {existing, fmOpenRead | 0x50, false},         // no such share mode
    };
    for (const Case& c : cases) {
        const std::string expected =
            (c.create ? "Cannot create file " : "Cannot open file ") + c.name;
        try {
            TFileStream stream(c.name, c.mode);
            ADD_FAILURE() << c.name << " opened";
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(c.create) << c.name;
            EXPECT_EQ(e.Message(), expected);
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(c.create) << c.name;
            EXPECT_EQ(e.Message(), expected);
            EXPECT_STREQ(e.ClassName(), "EFOpenError");
        }
    }
    // The failed read-write open must not have created the file.
    EXPECT_FALSE(testing::Exists(folder.File("missing.bin")));
}

TEST(StreamsTest, EightBitAndWideNamesReachTheSameFile) {
    testing::TempFolder folder;
    const std::string ansiName = folder.File("caf\xE9.bin");
    {
        TFileStream created(ansiName, fmCreate);
        writeText(created, "hello");
        EXPECT_EQ(created.FileName(), ansiName);
    }
    const std::u16string wideName = AnsiToWide(folder.File("")) + u"caf\u00E9.bin";
    TFileStream opened(wideName, fmOpenRead);
    // FileName reports the 8-bit form whichever encoding opened the file.
    EXPECT_EQ(opened.FileName(), ansiName);
    EXPECT_EQ(opened.Size(), 5);
}

TEST(StreamsTest, FileStreamSeeksWritesAndResizes) {
    testing::TempFolder folder;
    const std::string name = folder.File("data.bin");
    {
        TFileStream stream(name, fmCreate);
        writeText(stream, "abc");
        // Seeking past the end does not extend the file; the write at 6 does, and the skipped
        // bytes read back as zeros.
        EXPECT_EQ(stream.Seek(6, soFromBeginning), 6);  // beyond the end
        writeText(stream, "z");
        EXPECT_EQ(stream.Size(), 7);
        EXPECT_EQ(stream.Position(), 7);
        EXPECT_EQ(stream.Seek(-2, soFromEnd), 5);
        // From position 5, -10 would give -5, which lseek refuses.
        EXPECT_EQ(stream.Seek(-10, soFromCurrent), -1);  // before the start
        EXPECT_EQ(stream.Seek(0, 7), -1);                // no such origin
        const int64_t far = int64_t{1} << 33;
        EXPECT_EQ(stream.Seek(far, soFromBeginning), far);
        EXPECT_EQ(stream.Position(), far);
        stream.SetSize(5);
        EXPECT_EQ(stream.Size(), 5);
        EXPECT_EQ(stream.Position(), 5);
    }
    // The file was truncated to 5 bytes, keeping "abc" and two of the gap's zeros.
    EXPECT_EQ(testing::ReadBytes(name), std::string("abc\0\0", 5));

    // fmCreate empties an existing file.
    { TFileStream again(name, fmCreate); }
    EXPECT_EQ(testing::ReadBytes(name), "");

    TFileStream reader(name, fmOpenReadWrite);
    char c = 0;
    // The file was emptied by fmCreate, so Read hits the end at once and returns 0 without
    // raising.
    EXPECT_EQ(reader.Read(&c, 1), 0);
}

// The bytes reach the file as written, seeks included, while the file is
// flushed to the disk beside the writing, once an interval has been written.
TEST(StreamsTest, FlushAheadStreamFlushesBesideTheWriting) {
    testing::TempFolder folder;
    const std::string name = folder.File("ahead.bin");
    constexpr int64_t Interval = 4096;
    std::string expected;
    int flushes = -1;
    {
        TFileStream file(name, fmCreate);
        TFlushAheadStream ahead(file, Interval);
        const std::string below(Interval - 1, 'a');
        ahead.WriteBuffer(below.data(), int64_t(below.size()));
        expected += below;
        EXPECT_EQ(ahead.Flushes(), 0) << "not yet an interval";
        // These 2 bytes bring the total to 4097, past one interval. The seek back and the
        // overwrite at offset 1 add no second interval, so exactly one flush is expected.
        ahead.WriteBuffer("bc", 2);
        expected += "bc";
        EXPECT_EQ(ahead.Seek(1, soFromBeginning), 1);
        ahead.WriteBuffer("XY", 2);
        expected.replace(1, 2, "XY");
        // The flush goes on at its own pace.
        for (int i = 0; i < 10000 && ahead.Flushes() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The loop above waits up to about ten seconds for that flush before the count is taken.
        flushes = ahead.Flushes();
    }
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(testing::ReadBytes(name), expected);
}

TEST(StreamsTest, ShareModes) {
    testing::TempFolder folder;
    const std::string name = folder.File("shared.bin");
    testing::WriteBytes(name, "x");
    // Only EFOpenError counts as refused; any other exception escapes the lambda.
    const auto opens = [&](uint16_t mode) {
        try {
            TFileStream second(name, mode);
            return true;
        } catch (const EFOpenError&) {
            return false;
        }
    };
    TFileStream denyWrite(name, fmOpenRead | fmShareDenyWrite);
#ifdef _WIN32
    EXPECT_TRUE(opens(fmOpenRead | fmShareDenyNone));
    EXPECT_FALSE(opens(fmOpenReadWrite | fmShareDenyNone));
    TFileStream exclusive(folder.File("exclusive.bin"), fmCreate);
    EXPECT_THROW(TFileStream(folder.File("exclusive.bin"), fmOpenRead | fmShareDenyNone),
                 EFOpenError);
#else
    // Natively the share part of the mode has no effect.
    EXPECT_TRUE(opens(fmOpenReadWrite | fmShareDenyNone));
#endif
}

TEST(StreamsTest, CopyFromCopiesTheWholeSourceForCountZero) {
    std::string data(200000, '\0');
    // A varying byte pattern, so that a misplaced chunk would show in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    TStringStream source(data);
    source.SetPosition(12345);

    TMemoryStream target;
    EXPECT_EQ(target.CopyFrom(source, 0), static_cast<int64_t>(data.size()));
    EXPECT_EQ(contents(target), data);
    // Count 0 ignored the position 12345 and left the source at its end.
    EXPECT_EQ(source.Position(), static_cast<int64_t>(data.size()));

    // A count copies from the source's position.
    source.SetPosition(10);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(source, 5), 5);
    EXPECT_EQ(contents(part), data.substr(10, 5));

    source.SetPosition(static_cast<int64_t>(data.size()) - 3);
    // Three bytes remain and four are asked for, so the chunk read raises. A negative count raises
    // before any reading.
    EXPECT_THROW(part.CopyFrom(source, 4), EReadError);
    EXPECT_THROW(part.CopyFrom(source, -1), EReadError);

    TMemoryStream empty;
    EXPECT_EQ(part.CopyFrom(empty, 0), 0);
}

TEST(StreamsTest, MemoryStreamPositionsBeyondTheEndAndBeyond32Bits) {
    TMemoryStream stream;
    writeText(stream, "abc");
    EXPECT_EQ(stream.Seek(6, soFromBeginning), 6);
    char buffer[4] = {};
    // At position 6 of a 3-byte stream, the read gives nothing and the size is unchanged.
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    EXPECT_EQ(stream.Size(), 3);
    writeText(stream, "z");
    EXPECT_EQ(contents(stream), std::string("abc\0\0\0z", 7));  // the gap is zeros

    const int64_t far = int64_t{5} << 32;
    EXPECT_EQ(stream.Seek(far, soFromBeginning), far);
    // Positions far beyond 32 bits are only stored; no memory is allocated, since the size stays
    // 7.
    EXPECT_EQ(stream.Seek(far, soFromCurrent), 2 * far);
    EXPECT_EQ(stream.Position(), 2 * far);
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    EXPECT_EQ(stream.Size(), 7);
    // Adding INT64_MAX to 10 << 32 overflows.
    EXPECT_EQ(stream.Seek(std::numeric_limits<int64_t>::max(), soFromCurrent), -1);
    EXPECT_EQ(stream.Position(), 2 * far);  // a failed seek stays put
    EXPECT_EQ(stream.Seek(-1, soFromEnd), 6);
    EXPECT_EQ(stream.Read(buffer, 4), 1);
    EXPECT_EQ(buffer[0], 'z');

    // A negative position reads and writes nothing.
    stream.SetPosition(-4);
    EXPECT_EQ(stream.Read(buffer, 1), 0);
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_EQ(stream.Size(), 7);
}

TEST(StreamsTest, MemoryStreamSizeClearAndFiles) {
    TMemoryStream stream;
    // Ten thousand 10-byte writes run the growth path many times.
    for (int i = 0; i < 10000; ++i) writeText(stream, "0123456789");
    EXPECT_EQ(stream.Size(), 100000);
    EXPECT_EQ(contents(stream).substr(99990), "0123456789");

    stream.SetPosition(2);
    writeText(stream, "ab");  // overwrites
    EXPECT_EQ(contents(stream).substr(0, 6), "01ab45");
    EXPECT_EQ(stream.Position(), 4);

    stream.SetSize(3);
    // Position 4 was past the new size 3.
    EXPECT_EQ(stream.Position(), 3);  // moved to the new end
    stream.SetSize(5);
    EXPECT_EQ(contents(stream), std::string("01a\0\0", 5));
    EXPECT_THROW(stream.SetSize(-1), EWriteError);

    testing::TempFolder folder;
    const std::string name = folder.File("memory.bin");
    stream.SaveToFile(name);
    EXPECT_EQ(testing::ReadBytes(name), std::string("01a\0\0", 5));

    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Memory(), nullptr);

    testing::WriteBytes(name, "from file");
    stream.LoadFromFile(AnsiToWide(name));
    EXPECT_EQ(contents(stream), "from file");

    // LoadFromStream takes the whole source, wherever its position is.
    TStringStream source("whole text");
    source.SetPosition(6);
    stream.LoadFromStream(source);
    EXPECT_EQ(contents(stream), "whole text");

    // Loading a stream from itself keeps its content.
    stream.LoadFromStream(stream);
    EXPECT_EQ(contents(stream), "whole text");

    // Writing a stream's own bytes into it, past its end.
    stream.Seek(0, soFromEnd);
    // The source lies inside the block that this write must grow, so Write copies it before
    // Reserve.
    stream.WriteBuffer(stream.Memory(), stream.Size());
    EXPECT_EQ(contents(stream), "whole textwhole text");

    EXPECT_THROW(stream.LoadFromFile(folder.File("missing.bin")), EFOpenError);
}

TEST(StreamsTest, WholeFilesKeepEveryByteAndReplaceWhatWasThere) {
    testing::TempFolder folder;
    const std::string name = folder.File("whole.bin");
    // NUL, CR LF and 0xFF bytes check that nothing is translated. The first 100-byte write checks
    // that the second write replaces it.
    const std::string bytes("a\0b\r\n\xff", 6);
    WriteWholeFile(name, std::string(100, 'x'));
    WriteWholeFile(AnsiToWide(name), bytes);
    EXPECT_EQ(ReadWholeFile(name), bytes);
    EXPECT_EQ(ReadWholeFile(AnsiToWide(name), fmShareDenyNone), bytes);
    WriteWholeFile(name, "");
    EXPECT_EQ(ReadWholeFile(name), "");
    EXPECT_THROW((void)ReadWholeFile(folder.File("missing.bin")), EFOpenError);
    EXPECT_THROW(WriteWholeFile(folder.File("no/such/folder.bin"), bytes), EFCreateError);
}

TEST(StreamsTest, StringStream) {
    TStringStream stream("hello world");
    EXPECT_EQ(stream.ReadString(5), "hello");
    EXPECT_EQ(stream.ReadString(100), " world");
    // At the end, ReadString returns an empty string.
    EXPECT_EQ(stream.ReadString(1), "");

    // Writing inside the string overwrites; the rest stays.
    stream.SetPosition(0);
    stream.WriteString("J");
    EXPECT_EQ(stream.DataString(), "Jello world");
    stream.Seek(0, soFromEnd);
    stream.WriteString("!");
    EXPECT_EQ(stream.DataString(), "Jello world!");

    // Seeks are kept within the string; soFromEnd counts like the others.
    EXPECT_EQ(stream.Seek(-6, soFromEnd), 6);
    // Clamped to the 12-byte length instead of failing.
    EXPECT_EQ(stream.Seek(100, soFromBeginning), 12);
    EXPECT_EQ(stream.Seek(-100, soFromCurrent), 0);

    stream.SetPosition(8);
    // Shrinking below position 8 pulls the position back to the new end.
    stream.SetSize(4);
    EXPECT_EQ(stream.DataString(), "Jell");
    EXPECT_EQ(stream.Position(), 4);
}

}  // namespace
}  // namespace runtime
