/*
 * Checks TTGZWriter and the kept-copy helpers by reading the written files back with the test
 * reader `ReadTgz`. The checks cover member names, data, modes and times, the block layout, the
 * gzip name, and the empty archive. PackAttachments is checked for attachment naming and for
 * leaving no file when the list is empty or a file is missing. KeptCopyName and TrimKeptCopies are
 * checked against a folder of eleven copies and two unrelated files.
 */
#include "crashreport/report/tgzwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "crashreport/report/tgz_test_files.h"
#include "crashreport/testing/file_readers.h"
#include "runtime/os/files.h"

namespace crashreport {
namespace {

namespace fs = std::filesystem;

TEST_F(ArchiveTest, FilesComeBackWholeUnderTheirNames) {
    const auto files = WriteSampleFiles();
    TTGZWriter writer(Path(u"CompressFiles.tgz"));
    for (const TSampleFile& f : files) writer.AddFile(Path(f.Name));
    writer.Save();
    const testing::TTgzContents tgz = testing::ReadTgz(ReadFile(Path(u"CompressFiles.tgz")));
    ASSERT_EQ(tgz.Error, "");
    EXPECT_EQ(tgz.GzipName, "CompressFiles.tar");
    ASSERT_EQ(tgz.Members.size(), files.size());
    // Starts at the two zero blocks that end every archive.
    size_t blocks = 2;
    for (size_t i = 0; i < files.size(); ++i) {
        const testing::TTarMember& m = tgz.Members[i];
        const std::string name = runtime::WideToAnsi(files[i].Name);
        // The 120-character name comes back cut to its first 100 bytes.
        EXPECT_EQ(m.Name, name.substr(0, 100));
        EXPECT_EQ(m.Data, files[i].Data) << name;
        EXPECT_EQ(m.Mode, 0644u);
        // The sample file dated before 1970 is expected with time 0.
        EXPECT_EQ(m.Modified, static_cast<uint64_t>(std::max<int64_t>(files[i].Modified, 0)));
        // One header block plus the data rounded up: 0 bytes → 1 block, 511 → 2, 513 → 3.
        blocks += 1 + (files[i].Data.size() + 511) / 512;
    }
    // A file of 512 bytes takes one block, one of 513 two.
    EXPECT_EQ(tgz.Tar.size(), blocks * 512);
}

TEST_F(ArchiveTest, AnEmptyArchiveIsComplete) {
    TTGZWriter writer(Path(u"empty.tgz"));
    writer.Save();
    const testing::TTgzContents tgz = testing::ReadTgz(ReadFile(Path(u"empty.tgz")));
    EXPECT_EQ(tgz.Error, "");
    EXPECT_EQ(tgz.GzipName, "empty.tar");
    EXPECT_TRUE(tgz.Members.empty());
    // Only the two closing zero blocks remain.
    EXPECT_EQ(tgz.Tar, std::string(1024, '\0'));
}

TEST_F(ArchiveTest, AttachmentsArePackedUnderTheirAttachmentNames) {
    WriteFile(Path(u"Screenshot.png"), "picture");
    WriteFile(Path(u"log.elf"), "log");
    TVvModuleOptions options("prog.exe", false);
    // The date flag makes the attachment names carry the report time, as the expected names show.
    options.SetSendFlags(options.SendFlags() | sfDateInFileNames);
    TAttachmentContext c;
    c.Options = &options;
    c.ExceptionTime = runtime::EncodeDate(2026, 12, 8) + runtime::EncodeTime(19, 30, 5, 0);
    PackAttachments(c, Path(u"CompressFiles.tgz"), {Path(u"Screenshot.png"), Path(u"log.elf")});
    const testing::TTgzContents tgz = testing::ReadTgz(ReadFile(Path(u"CompressFiles.tgz")));
    ASSERT_EQ(tgz.Error, "");
    ASSERT_EQ(tgz.Members.size(), 2u);
    EXPECT_EQ(tgz.Members[0].Name, "Screenshot_20261208193005.png");
    EXPECT_EQ(tgz.Members[0].Data, "picture");
    EXPECT_EQ(tgz.Members[1].Name, "log_20261208193005.elf");

    PackAttachments(c, Path(u"none.tgz"), {});
    EXPECT_FALSE(runtime::os::FileExists(Path(u"none.tgz")));
    // The missing file throws from AddFile before Save, so the second check finds no "x.tgz".
    EXPECT_THROW(PackAttachments(c, Path(u"x.tgz"), {Path(u"missing.txt")}), runtime::EFOpenError);
    EXPECT_FALSE(runtime::os::FileExists(Path(u"x.tgz")));
}

TEST_F(ArchiveTest, OnlyTheTenNewestKeptCopiesStay) {
    TVvModuleOptions options("prog.exe", false);
    TAttachmentContext c;
    c.Options = &options;
    c.LogFileName = Path(u"prog.elf");
    std::vector<std::u16string> made;
    for (int i = 0; i < 11; ++i) {
        // Days out of order: the names, not the making, tell the age.
        c.ExceptionTime = runtime::EncodeDate(2026, 1, 1 + (i * 7) % 11);
        made.push_back(KeptCopyName(c));
        WriteFile(made.back(), "copy");
    }
    // Copies of one second still get names of their own.
    const std::u16string again = KeptCopyName(c);
    // Day 5's plain name already exists, so the counter starts at "_2".
    EXPECT_EQ(again, Path(u"CompressFiles_20260105000000_2.tgz"));
    // These names do not match both the prefix and the extension, so trimming must leave them.
    WriteFile(Path(u"backup.tgz"), "mine");
    WriteFile(Path(u"CompressFiles.txt"), "mine");

    TrimKeptCopies(Folder());
    std::vector<std::u16string> left = runtime::os::FileNamesIn(Folder());
    std::sort(left.begin(), left.end());
    std::vector<std::u16string> expected = {u"CompressFiles.txt", u"backup.tgz"};
    // Day 1, the oldest by name, is the one copy deleted.
    for (int day = 2; day <= 11; ++day) {
        expected.push_back(u"CompressFiles_202601" + std::u16string(day < 10 ? u"0" : u"") +
                           runtime::AnsiToWide(std::to_string(day)) + u"000000.tgz");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    // A second trim over exactly ten copies deletes nothing.
    TrimKeptCopies(Folder());
    EXPECT_EQ(runtime::os::FileNamesIn(Folder()).size(), expected.size());
}

}  // namespace
}  // namespace crashreport
