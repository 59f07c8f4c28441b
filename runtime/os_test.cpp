/*
 * Tests the runtime's operating-system layer with GoogleTest: splitting file names, file and
 * folder operations, faults injected through SetFileFaults, system folders and the environment,
 * dynamic libraries, the tick clock and reserved address space. File tests derive from
 * OsFilesTest, which creates a fresh folder for each test and removes it whole in TearDown, so
 * names never collide between tests. Tests that set faults declare a local Restore whose
 * destructor clears them, and ScopedEnv puts variables back the same way, so an assertion that
 * ends a test early leaves nothing behind. Expectations that differ by platform branch on kWindows
 * or _WIN32.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/os/address_space.h"

#include "runtime/exceptions.h"
#include "runtime/os/clock.h"
#include "runtime/os/dynlib.h"
#include "runtime/os/environment.h"
#include "runtime/os/errors.h"
#include "runtime/os/file_faults.h"
#include "runtime/os/file_view.h"
#include "runtime/os/files.h"
#include "runtime/os/folders.h"
#include "runtime/os/paths.h"
#include "runtime/os/present_pages_testing.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "runtime/threads.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace runtime::os {
namespace {

namespace fs = std::filesystem;

// The platform's delimiter as a one-character string in both widths, so expected paths are built
// by plain concatenation.
const std::string D(1, PathDelim);
const std::u16string WD(1, PathDelim);

#ifdef _WIN32
// Lets shared test bodies choose platform expectations with an ordinary if, keeping both branches
// compiled.
constexpr bool kWindows = true;
constexpr int kInvalidNameError = 123;  // ERROR_INVALID_NAME
#else
// Natively the bad name is a 300-character component, longer than the file system takes, so the
// expected reason is ENAMETOOLONG.
constexpr bool kWindows = false;
constexpr int kInvalidNameError = ENAMETOOLONG;
#endif

// Sets (or with nullopt unsets) a variable for the scope, then puts back
// what was there.
class ScopedEnv {
  public:
    // Converts through AnsiToWide and delegates, so both forms share one save-and-restore path.
    ScopedEnv(std::string name, std::optional<std::string> value)
        : ScopedEnv(AnsiToWide(name),
                    value ? std::optional<std::u16string>(AnsiToWide(*value)) : std::nullopt) {}
    // saved_ reads the variable through name_, not the moved-from parameter; this works because
    // name_ is declared first and so is initialized first. An absent variable saves as nullopt, so
    // the destructor unsets it again instead of leaving an empty value.
    ScopedEnv(std::u16string name, std::optional<std::u16string> value)
        : name_(std::move(name)), saved_(WideGetEnv(name_)) {
        Set(value);
    }
    // Runs on scope exit, including when a fatal assertion returns from the test.
    ~ScopedEnv() { Set(saved_); }

  private:
    // nullopt unsets the variable. A failure becomes a non-fatal expectation naming the variable,
    // so the destructor can call this without throwing.
    void Set(const std::optional<std::u16string>& value) {
        const bool ok = value ? SetEnv(name_, *value) : UnsetEnv(name_);
        EXPECT_TRUE(ok) << WideToUtf8(name_);
    }
    std::u16string name_;
    std::optional<std::u16string> saved_;
};

// ---- file-name pieces -------------------------------------------------------

TEST(OsPaths, FileNamePieces) {
    // The expected path part keeps the trailing delimiter; the extension starts at the last dot of
    // the file part, dot included.
    struct Case {
        std::string name, path, file, ext;
    };
    // Worked cases: "c.tar.gz" gives only ".gz"; ".profile" is all extension; "file." gives ".";
    // "folder/" has an empty file part; a dot inside a folder name never counts.
    std::vector<Case> cases = {
        {"a" + D + "b" + D + "c.txt", "a" + D + "b" + D, "c.txt", ".txt"},
        {"c.tar.gz", "", "c.tar.gz", ".gz"},
        {"dir.d" + D + "file", "dir.d" + D, "file", ""},  // a dot in a folder is no extension
        {"file.", "", "file.", "."},
        {".profile", "", ".profile", ".profile"},
        {D + "x", D, "x", ""},
        {"folder" + D, "folder" + D, "", ""},
        {"", "", "", ""},
    };
    // A drive-relative name splits after the drive colon, so the path part is "C:". The case
    // exists only on Windows.
    if (kWindows) cases.push_back({"C:file.txt", "C:", "file.txt", ".txt"});
    for (const Case& c : cases) {
        // Labels each failure with the case's input name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
        // The wide forms cut at the same places.
        EXPECT_EQ(ExtractFilePath(AnsiToWide(c.name)), AnsiToWide(c.path));
        EXPECT_EQ(ExtractFileName(AnsiToWide(c.name)), AnsiToWide(c.file));
        EXPECT_EQ(ExtractFileExt(AnsiToWide(c.name)), AnsiToWide(c.ext));
    }
    // Characters outside the code page test the wide overloads on their own, without AnsiToWide.
    // ChangeFileExt swaps only what follows the last dot of the file part.
    const std::u16string wide = u"\u0416" + WD + u"\u65E5.\u017E";
    EXPECT_EQ(ExtractFilePath(wide), u"\u0416" + WD);
    EXPECT_EQ(ExtractFileName(wide), u"\u65E5.\u017E");
    EXPECT_EQ(ChangeFileExt(wide, u".bak"), u"\u0416" + WD + u"\u65E5.bak");
}

TEST(OsPaths, ChangeFileExt) {
    struct Case {
        std::string name, ext, expected;
    };
    // "a.b.c" with an empty extension loses only ".c". "project.spj" with ".spj.backup" drops
    // ".spj" and appends the whole new extension.
    const Case cases[] = {
        {"a.txt", ".ini", "a.ini"},
        {"a", ".ini", "a.ini"},
        {"a.b.c", "", "a.b"},
        {"dir.d" + D + "f", ".x", "dir.d" + D + "f.x"},
        {"project.spj", ".spj.backup", "project.spj.backup"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChangeFileExt(c.name, c.ext), c.expected) << c.name;
}

TEST(OsPaths, TrailingDelimiter) {
    struct Case {
        std::string path, included, excluded;
    };
    // Include adds a delimiter only when the last character is not one. Exclude strips exactly
    // one, so "a//" becomes "a/". The empty path becomes a lone delimiter.
    const Case cases[] = {
        {"a", "a" + D, "a"},
        {"a" + D, "a" + D, "a"},
        {"a" + D + D, "a" + D + D, "a" + D},  // one at a time
        {"", D, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IncludeTrailingPathDelimiter(c.path), c.included) << c.path;
        EXPECT_EQ(ExcludeTrailingPathDelimiter(c.path), c.excluded) << c.path;
        EXPECT_EQ(IncludeTrailingPathDelimiter(AnsiToWide(c.path)), AnsiToWide(c.included));
        EXPECT_EQ(ExcludeTrailingPathDelimiter(AnsiToWide(c.path)), AnsiToWide(c.excluded));
    }
}

// ---- files and folders in a folder of the test's own ---------------------

class OsFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        // A random number plus the tick count keeps folder names apart between runs and parallel
        // processes. TempFolder already ends in a delimiter, so the name is appended directly.
        dir_ = TempFolder() + "serplow-os-test-" + std::to_string(random()) + "-" +
               std::to_string(TickCount64());
        // ASSERT in SetUp skips the test body when the folder cannot be made.
        ASSERT_TRUE(CreateDir(dir_)) << dir_;
    }
    void TearDown() override {
        // The error_code overload keeps TearDown from throwing; leftovers are ignored. remove_all
        // also deletes the wide-named files and folders that tests create inside.
        std::error_code ignored;
        fs::remove_all(fs::path(AnsiToWide(dir_)), ignored);
    }

    // Path("") yields the folder with a trailing delimiter; the file-listing test relies on that.
    std::string Path(std::string_view name) const { return dir_ + D + std::string(name); }
    std::u16string WidePath(std::u16string_view name) const {
        return AnsiToWide(dir_ + D) + std::u16string(name);
    }
    // Writes through std::filesystem rather than the runtime's file layer, so test setup does not
    // depend on the code under test.
    static void Write(const std::string& name, const std::string& content) {
        Write(AnsiToWide(name), content);
    }
    // Binary mode writes the bytes unchanged, with no newline translation.
    static void Write(const std::u16string& name, const std::string& content) {
        std::ofstream out(fs::path(name), std::ios::binary);
        out << content;
    }
    // Read-only as the system keeps it: the attribute on Windows, a mode
    // that grants no one write permission natively.
    static constexpr fs::perms kWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    static void MakeReadOnly(const std::u16string& name) {
        fs::permissions(fs::path(name), kWrite, fs::perm_options::remove);
    }
    // True only when no write bit is left for owner, group or others.
    static bool IsReadOnly(const std::u16string& name) {
        return (fs::status(fs::path(name)).permissions() & kWrite) == fs::perms::none;
    }
    static std::string Read(const std::string& name) { return Read(AnsiToWide(name)); }
    // Returns the whole file as bytes; a missing file gives an empty string because the stream
    // never opens.
    static std::string Read(const std::u16string& name) {
        std::ifstream in(fs::path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The per-test folder, without a trailing delimiter.
    std::string dir_;
};

TEST_F(OsFilesTest, FilesAndFoldersAreToldApart) {
    Write(Path("file.txt"), "12345");
    ASSERT_TRUE(CreateDir(Path("sub")));
    struct Case {
        std::string name;
        bool file, folder;
        std::int64_t size;
    };
    const Case cases[] = {
        {Path("file.txt"), true, false, 5},
        {Path("sub"), false, true, -1},
        {Path("missing"), false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(c.name), c.file);
        EXPECT_EQ(FileExists(AnsiToWide(c.name)), c.file);
        EXPECT_EQ(DirectoryExists(c.name), c.folder);
        // FileSize reports -1 for a folder and for a missing name, not only for errors.
        EXPECT_EQ(FileSize(c.name), c.size);
    }
}

// A view shows an open file's bytes in memory, where the file's stream
// stands; an empty file gives no view, and its reader reads the stream.
TEST_F(OsFilesTest, FileViewShowsTheOpenFilesBytes) {
    std::string content = "SERPLOW";
    // 7 + 70000 = 70007 bytes, more than 65536. The letters cycle through the alphabet, so bytes
    // read from a wrong offset show up as a mismatch.
    for (int i = 0; i < 70000; ++i) content += char('a' + i % 26);
    Write(Path("viewed.bin"), content);
    Write(Path("empty.bin"), "");
    {
        // The inner scope destroys the view before the stream that owns the handle it maps.
        TFileStream file(Path("viewed.bin"), fmOpenRead | fmShareDenyWrite);
        const TFileView view(file.Handle());
        // A view is true only when it maps bytes.
        ASSERT_TRUE(view);
        ASSERT_EQ(view.Size(), content.size());
        EXPECT_EQ(std::string(view.Data(), view.Size()), content);
    }
    TFileStream empty(Path("empty.bin"), fmOpenRead);
    // A zero-length file gives a false view with Size 0.
    const TFileView none(empty.Handle());
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Size(), 0u);
}

TEST_F(OsFilesTest, CopyFileHonoursFailIfExists) {
    const std::string source = Path("source.txt"), target = Path("target.txt");
    Write(source, "new contents");
    Write(target, "old");
    // With failIfExists set, an existing target makes the copy fail, leave an error and keep the
    // old contents.
    EXPECT_FALSE(CopyFile(source, target, true));
    EXPECT_NE(LastOSError(), 0);
    EXPECT_EQ(Read(target), "old");
    EXPECT_TRUE(CopyFile(source, target, false));
    EXPECT_EQ(Read(target), "new contents");
    // failIfExists only matters when the target exists; a fresh name copies.
    EXPECT_TRUE(CopyFile(source, Path("fresh.txt"), true));
    EXPECT_EQ(Read(Path("fresh.txt")), "new contents");
}

TEST_F(OsFilesTest, CopyFileKeepsTheModificationTime) {
    const std::string source = Path("old.txt");
    Write(source, "x");
    const fs::path sourcePath(AnsiToWide(source));
    // Backdating the source by 48 hours means a copy stamped with the current time would miss the
    // tolerance by far.
    fs::last_write_time(sourcePath, fs::last_write_time(sourcePath) - std::chrono::hours(48));
    ASSERT_TRUE(CopyFile(source, Path("copy.txt"), false));
    TDateTime sourceAge = 0, copyAge = 0;
    ASSERT_TRUE(FileAge(source, sourceAge));
    ASSERT_TRUE(FileAge(Path("copy.txt"), copyAge));
    // The tolerance is two seconds expressed in TDateTime day units.
    EXPECT_NEAR(copyAge, sourceAge, 2.0 / SecsPerDay);
}

TEST_F(OsFilesTest, CopyFileNeverCopiesAFileOntoItself) {
    const std::string source = Path("self.txt");
    Write(source, "precious");
    // Names the same file through a "." component, so the check must compare files, not strings.
    const std::string sameFile = dir_ + D + "." + D + "self.txt";
    // Overwrite is allowed here. A copy that opened the target for writing first would empty the
    // source, so both spellings must fail and keep "precious".
    for (const std::string& target : {source, sameFile}) {
        EXPECT_FALSE(CopyFile(source, target, false)) << target;
        EXPECT_EQ(Read(source), "precious") << target;
    }
}

TEST_F(OsFilesTest, FailuresLeaveTheReasonBehind) {
    // ERROR_FILE_NOT_FOUND and ENOENT are both 2.
    EXPECT_FALSE(CopyFile(Path("missing"), Path("target"), false));
    EXPECT_EQ(LastOSError(), 2);
    // A failed copy leaves no target behind.
    EXPECT_FALSE(FileExists(Path("target")));
    // The message for code 2 must not be empty and must not end in a period or in whitespace such
    // as a newline: its last byte must be above a space.
    const std::string text = SysErrorMessage(2);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_GT(static_cast<unsigned char>(text.back()), ' ');
}

TEST_F(OsFilesTest, RenameAndDelete) {
    Write(Path("a"), "A");
    Write(Path("c"), "C");
    EXPECT_TRUE(RenameFile(Path("a"), Path("b")));
    EXPECT_FALSE(FileExists(Path("a")));
    EXPECT_EQ(Read(Path("b")), "A");
    // RenameFile never replaces an existing target; both files keep their contents.
    EXPECT_FALSE(RenameFile(Path("c"), Path("b")));  // never replaces
    EXPECT_EQ(Read(Path("b")), "A");
    EXPECT_EQ(Read(Path("c")), "C");
    // Written through, and never replacing either.
    EXPECT_FALSE(RenameFileWrittenThrough(Path("c"), Path("b")));
    EXPECT_EQ(Read(Path("b")), "A");
    // The wide overload is used for the rename that succeeds.
    EXPECT_TRUE(RenameFileWrittenThrough(AnsiToWide(Path("c")), AnsiToWide(Path("d"))));
    EXPECT_FALSE(FileExists(Path("c")));
    EXPECT_EQ(Read(Path("d")), "C");
    // FlushFile works on an existing file by name and fails for a missing one.
    EXPECT_TRUE(FlushFile(Path("d")));
    EXPECT_FALSE(FlushFile(Path("c")));

    ASSERT_TRUE(CreateDir(Path("folder")));
    // DeleteFile refuses a folder.
    EXPECT_FALSE(DeleteFile(Path("folder")));
    EXPECT_TRUE(DeleteFile(Path("b")));
    // A second delete of the same name fails.
    EXPECT_FALSE(DeleteFile(Path("b")));
    EXPECT_FALSE(FileExists(Path("b")));
}

// The stand-in for a failing disk fails the reads and the creates of its
// own files, every way the file layer reaches them, with the system's
// reason; other files, and its files once it stops, work as ever.
TEST_F(OsFilesTest, AFailingDiskStandInFailsItsFilesReadsAndCreates) {
    const std::u16string bad = WidePath(u"bad.bin"), good = WidePath(u"good.bin");
    Write(bad, "bad bytes");
    Write(good, "good bytes");
    const std::u16string full = WidePath(u"full.bin");
    // Positional fault sets: reads of bad fail with OSErrorReadFault, and creating full fails with
    // OSErrorDiskFull, as the checks below show.
    SetFileFaults({{bad}, {full}});
    // Clears the faults at scope exit, even after a fatal assertion, so no later test inherits
    // them.
    struct Restore {
        ~Restore() { SetFileFaults({}); }
    } restore;
    // The system's text for the read fault, expected at the end of the exception message.
    const std::string readReason = SysErrorMessage(OSErrorReadFault);
    ASSERT_FALSE(readReason.empty());

    {
        // Opening succeeds; only the read throws.
        TFileStream file(bad, fmOpenRead);  // it opens; its reads fail
        char buffer[4];
        try {
            (void)file.Read(buffer, 4);
            ADD_FAILURE() << "the read did not fail";
        } catch (const EFReadError& e) {
            // The message has the form "Cannot read file <8-bit name>: <system reason>".
            EXPECT_EQ(e.Message(), "Cannot read file " + WideToAnsi(bad) + ": " + readReason);
        }
    }
    {
        // A disk that fails under a file already open fails its next read.
        TFileStream file(good, fmOpenRead);
        char buffer[4];
        ASSERT_EQ(file.Read(buffer, 4), 4);
        // The first read succeeded, so faults are checked at each read, not only at open. Adding
        // good mid-stream fails its next read; the original set is then put back.
        SetFileFaults({{bad, good}, {full}});
        EXPECT_THROW((void)file.Read(buffer, 4), EFReadError);
        SetFileFaults({{bad}, {full}});
    }
    // ReadWholeFile throws instead of returning partial bytes.
    EXPECT_THROW((void)ReadWholeFile(bad), EFReadError);
    // A copy from a failing source reports OSErrorReadFault and leaves no partial copy.
    EXPECT_FALSE(CopyFile(bad, WidePath(u"copy.bin"), false));
    EXPECT_EQ(LastOSError(), OSErrorReadFault);
    EXPECT_FALSE(FileExists(WidePath(u"copy.bin")));

    // Every way of creating full fails: a stream with fmCreate, WriteWholeFile, a copy onto it
    // (OSErrorDiskFull) and CreateNewFile (Failed). No file is left behind.
    EXPECT_THROW((void)TFileStream(full, fmCreate), EFCreateError);
    EXPECT_THROW(WriteWholeFile(full, "x"), EFCreateError);
    EXPECT_FALSE(CopyFile(good, full, false));
    EXPECT_EQ(LastOSError(), OSErrorDiskFull);
    EXPECT_EQ(CreateNewFile(full), TCreateNewResult::Failed);
    EXPECT_FALSE(FileExists(full));

    // Files outside the fault set keep working while faults are active.
    EXPECT_EQ(ReadWholeFile(good), "good bytes");
    EXPECT_TRUE(CopyFile(good, WidePath(u"copy.bin"), false));
    // Once cleared, the same names read and write normally.
    SetFileFaults({});
    EXPECT_EQ(ReadWholeFile(bad), "bad bytes");
    WriteWholeFile(full, "x");
    EXPECT_EQ(Read(full), "x");
}

// A file another program holds open without delete sharing (a scanner, an
// indexer): every rename and delete that would move it, or move another
// file over it, fails with a sharing violation and leaves the files as they
// were; reading, copying and flushing it work.
TEST_F(OsFilesTest, AHeldFileIsNeitherRenamedNorReplacedNorDeleted) {
    const std::u16string held = WidePath(u"held.bin"), other = WidePath(u"other.bin");
    const std::u16string free = WidePath(u"free.bin");
    Write(held, "held");
    Write(other, "other");
    // Held names make any rename or delete that moves the file, or moves another file onto it,
    // fail with OSErrorSharingViolation.
    SetFileFaults({.Held = {held}});
    struct Restore {
        ~Restore() { SetFileFaults({}); }
    } restore;
    ASSERT_FALSE(SysErrorMessage(OSErrorSharingViolation).empty());
    // Each case pairs a label with a call returning success. std::function lets lambdas that
    // capture by reference sit in one array.
    const struct {
        const char* what;
        std::function<bool()> call;
    } cases[] = {
        {"delete", [&] { return DeleteFile(held); }},
        {"8-bit delete", [&] { return DeleteFile(WideToAnsi(held)); }},
        {"rename", [&] { return RenameFile(held, free); }},
        {"rename written through", [&] { return RenameFileWrittenThrough(held, free); }},
        {"rename replacing", [&] { return RenameFileReplacing(held, other); }},
        {"rename over it", [&] { return RenameFileReplacing(other, held); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Zeroing the error first proves the failing call itself set it.
        SetLastOSError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(LastOSError(), OSErrorSharingViolation);
        EXPECT_EQ(Read(held), "held");
        EXPECT_EQ(Read(other), "other");
        // free.bin never appears, so no rename partly happened.
        EXPECT_FALSE(FileExists(free));
    }
    EXPECT_EQ(ReadWholeFile(held), "held");
    EXPECT_TRUE(FlushFile(held));
    // Copying a held file and deleting the unheld copy both work.
    EXPECT_TRUE(CopyFile(held, free, true));
    EXPECT_TRUE(DeleteFile(free));
    SetFileFaults({});
    // Once the hold is gone, the replacement that failed above succeeds.
    EXPECT_TRUE(RenameFileReplacing(other, held));
    EXPECT_EQ(Read(held), "other");
    EXPECT_TRUE(DeleteFile(held));
}

// Nothing is there only when the system says so: a name it cannot look up
// is neither a file nor nothing, and says why.
TEST_F(OsFilesTest, PathKindTellsNothingThereFromCannotTell) {
    Write(Path("file.txt"), "x");
    ASSERT_TRUE(CreateDir(Path("sub")));
    struct Case {
        std::string name;
        TPathKind kind;
        // Checked only for Unknown cases.
        int error;  // after Unknown
    };
    // A name below a missing folder, or below a regular file, counts as None, not Unknown.
    std::vector<Case> cases = {
        {Path("file.txt"), TPathKind::File, 0},
        {Path("sub"), TPathKind::Folder, 0},
        {Path("missing"), TPathKind::None, 0},
        {Path("missing" + D + "below"), TPathKind::None, 0},
        {Path("file.txt" + D + "below"), TPathKind::None, 0},
        // A name the system cannot take: a wildcard on Windows, a name
        // longer than a file system allows natively.
        kWindows ? Case{Path("a<b"), TPathKind::Unknown, kInvalidNameError}
                 : Case{Path(std::string(300, 'x')), TPathKind::Unknown, kInvalidNameError},
    };
#ifndef _WIN32
    // A folder without search permission; root is never refused.
    const std::string locked = Path("locked");
    ASSERT_TRUE(CreateDir(locked));
    Write(locked + D + "inner", "x");
    // No permissions means no search, so looking up inner fails with EACCES.
    fs::permissions(locked, fs::perms::none);
    struct Unlock {
        std::string folder;
        // Restores owner rights so TearDown's remove_all can empty the folder.
        ~Unlock() { fs::permissions(folder, fs::perms::owner_all); }
    } unlock{locked};
    // Root passes permission checks, so the case is added only for other users.
    if (::geteuid() != 0) cases.push_back({locked + D + "inner", TPathKind::Unknown, EACCES});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case checks the wide and narrow forms against each other. FileExists is true only
        // for File, never for Unknown.
        SetLastOSError(0);
        EXPECT_EQ(PathKind(AnsiToWide(c.name)), c.kind);
        if (c.kind == TPathKind::Unknown) {
            EXPECT_EQ(LastOSError(), c.error);
        }
        EXPECT_EQ(PathKind(c.name), c.kind);
        EXPECT_EQ(FileExists(c.name), c.kind == TPathKind::File);
    }

    // The stand-in for names the system refuses to look up: whatever is
    // there, nothing can be told of it.
    SetFileFaults({.FailLookups = {WidePath(u"file.txt"), WidePath(u"sub"), WidePath(u"missing")}});
    struct Restore {
        ~Restore() { SetFileFaults({}); }
    } restore;
    for (const char* name : {"file.txt", "sub", "missing"}) {
        SCOPED_TRACE(name);
        SetLastOSError(0);
        EXPECT_EQ(PathKind(Path(name)), TPathKind::Unknown);
        EXPECT_EQ(LastOSError(), OSErrorAccessDenied);
        EXPECT_FALSE(FileExists(Path(name)));
        EXPECT_FALSE(DirectoryExists(Path(name)));
    }
    EXPECT_EQ(FileSize(Path("file.txt")), -1);
    SetFileFaults({});
    // After clearing, the real kind comes back.
    EXPECT_EQ(PathKind(Path("file.txt")), TPathKind::File);
}

// Windows refuses to write, flush, replace or delete a read-only file, and
// its CopyFileW gives the copy the source's attribute. The copy of a
// read-only file (from a CD, a read-only share) is writable all the same:
// it is flushed and renamed into place, or removed, as every copy the
// program makes. The stand-in for Windows refuses read-only files as
// Windows does, also natively and under Wine run as root.
TEST_F(OsFilesTest, ACopyOfAReadOnlyFileIsWritable) {
    // source is the read-only file, copy the working name and target the final name, as when a
    // save is built and then renamed into place.
    const std::u16string source = WidePath(u"cd.spj"), copy = WidePath(u"cd.spj.saving");
    const std::u16string target = WidePath(u"project.spj");
    Write(source, "from a CD");
    MakeReadOnly(source);
    // Makes native systems refuse to flush, replace or overwrite read-only files as Windows does,
    // with OSErrorAccessDenied.
    SetFileFaults({.ReadOnlyAsWindows = true});
    struct Restore {
        ~Restore() { SetFileFaults({}); }
    } restore;

    // Written through std::ofstream, so the faults set above do not affect the setup.
    Write(copy, "newer");
    EXPECT_FALSE(FlushFile(source));
    EXPECT_EQ(LastOSError(), OSErrorAccessDenied);
    EXPECT_FALSE(RenameFileReplacing(copy, source));
    EXPECT_EQ(LastOSError(), OSErrorAccessDenied);
    EXPECT_FALSE(CopyFile(copy, source, false));
    EXPECT_EQ(LastOSError(), OSErrorAccessDenied);
    // All three refusals left both files unchanged.
    EXPECT_EQ(Read(source), "from a CD");
    EXPECT_EQ(Read(copy), "newer");

    // The copy of a read-only file gets its write bits back; the source stays read-only.
    ASSERT_TRUE(CopyFile(source, copy, false));
    EXPECT_FALSE(IsReadOnly(copy));
    EXPECT_TRUE(IsReadOnly(source));
    EXPECT_TRUE(RenameFileReplacing(copy, target));
    EXPECT_EQ(Read(target), "from a CD");
    // Renaming into place keeps the copy writable.
    EXPECT_FALSE(IsReadOnly(target));
    // The narrow overload with failIfExists succeeds because the earlier copy was renamed away.
    ASSERT_TRUE(CopyFile(WideToAnsi(source), WideToAnsi(copy), true));
    EXPECT_FALSE(IsReadOnly(copy));
    EXPECT_TRUE(FlushFile(copy));
    EXPECT_TRUE(RenameFileWrittenThrough(copy, WidePath(u"kept")));
    // DeleteFile still removes the read-only source while the Windows-like refusal is active.
    EXPECT_TRUE(DeleteFile(source));
}

// DeleteFile removes a read-only file as unlink does, whether the system
// refuses it (Windows, and the stand-in for it) or not; a read-only file
// that cannot go for another reason keeps its attribute.
TEST_F(OsFilesTest, DeleteFileRemovesReadOnlyFiles) {
    const std::u16string name = WidePath(u"read-only.bin");
    struct Restore {
        ~Restore() { SetFileFaults({}); }
    } restore;
    // Runs the same steps without and with the Windows-like refusal. Restore is declared before
    // the loop and so outlives both passes.
    for (const bool asWindows : {false, true}) {
        SCOPED_TRACE(asWindows ? "as Windows" : "as the system");
        SetFileFaults({.ReadOnlyAsWindows = asWindows});
        Write(name, "x");
        MakeReadOnly(name);
        EXPECT_TRUE(DeleteFile(name));
        EXPECT_FALSE(fs::exists(fs::path(name)));
        EXPECT_FALSE(DeleteFile(name));
        // A second delete fails with code 2 on both platforms.
        EXPECT_EQ(LastOSError(), 2);  // ENOENT, ERROR_FILE_NOT_FOUND
    }
    if (kWindows) {
        Write(name, "x");
        MakeReadOnly(name);
        {
            const TFileStream open(name, fmOpenRead | fmShareDenyNone);  // no delete sharing
            // The open stream blocks the delete. The file must still be read-only afterwards, so
            // any attribute change DeleteFile made is undone on failure.
            EXPECT_FALSE(DeleteFile(name));
            EXPECT_TRUE(IsReadOnly(name));
        }
        // Once the stream closes at the end of the scope, the delete goes through.
        EXPECT_TRUE(DeleteFile(name));
    }
}

TEST_F(OsFilesTest, CreateForceAndRemoveFolders) {
    EXPECT_TRUE(CreateDir(Path("one")));
    // CreateDir fails on an existing folder.
    EXPECT_FALSE(CreateDir(Path("one")));

    const std::string deep = Path("x" + D + "y" + D + "z" + D);
    // ForceDirectories creates every missing level and accepts a trailing delimiter. It returns
    // true when all levels already exist and false for an empty path.
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(ForceDirectories(deep));  // already there
    EXPECT_FALSE(ForceDirectories(""));

    Write(Path("plain"), "");
    // Fails when a level on the way is a regular file.
    EXPECT_FALSE(ForceDirectories(Path("plain" + D + "below")));

    // RemoveDir removes only empty folders, so levels go deepest first.
    EXPECT_FALSE(RemoveDir(Path("x" + D + "y")));  // not empty
    EXPECT_TRUE(RemoveDir(Path("x" + D + "y" + D + "z")));
    EXPECT_TRUE(RemoveDir(Path("x" + D + "y")));
    EXPECT_FALSE(DirectoryExists(Path("x" + D + "y")));
}

TEST_F(OsFilesTest, FileAgeIsTheLocalModificationTime) {
    using namespace std::chrono;
    Write(Path("now.txt"), "x");
    TDateTime age = 0;
    ASSERT_TRUE(FileAge(Path("now.txt"), age));

    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);
    // The local calendar fields are used as if they were UTC, so no zone offset is applied,
    // matching a local-time FileAge.
    const sys_days today{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
    // Whole days since the code's day zero, plus the local time of day divided by SecsPerDay; six
    // hours, for example, add 21600 / SecsPerDay. If FileAge gave UTC, any zone offset over two
    // minutes would fail the check.
    const double expected = (today - sys_days{year{1899} / 12 / 30}).count() +
                            (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / SecsPerDay;
    EXPECT_NEAR(age, expected, 120 / SecsPerDay);
    EXPECT_FALSE(FileAge(Path("missing"), age));
}

// Set through std::filesystem, whose clock is UTC on both platforms.
TEST_F(OsFilesTest, ModificationTimesAreUnixSecondsAndFoldersListTheirFiles) {
    using namespace std::chrono;
    const struct {
        const char* name;
        // -86400 is one day before the Unix epoch, so negative times must come back unchanged.
        int64_t seconds;
    } cases[] = {{"before1970", -86400}, {"epoch", 0}, {"later", 1796239805}};
    for (const auto& c : cases) {
        Write(Path(c.name), "x");
        // from_sys converts the UTC time to the file clock.
        const auto when = file_clock::from_sys(sys_seconds{seconds{c.seconds}});
        fs::last_write_time(fs::path(AnsiToWide(Path(c.name))), when);
        // Starting at 1 means a call that succeeds without writing would fail the epoch case.
        int64_t got = 1;
        ASSERT_TRUE(FileModifiedUnixTime(AnsiToWide(Path(c.name)), got)) << c.name;
        EXPECT_EQ(got, c.seconds) << c.name;
    }
    int64_t none = 0;
    EXPECT_FALSE(FileModifiedUnixTime(AnsiToWide(Path("missing")), none));

    ASSERT_TRUE(CreateDir(Path("sub")));
    const std::u16string wide = WidePath(u"\u017E.tgz");
    Write(wide, "");
    // Path("") ends in a delimiter. The list holds only files, so "sub" must be missing. It is
    // sorted because listing order is not fixed.
    std::vector<std::u16string> names = FileNamesIn(AnsiToWide(Path("")));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::u16string>{u"before1970", u"epoch", u"later", u"\u017E.tgz"}));
    // A missing folder lists nothing.
    EXPECT_TRUE(FileNamesIn(AnsiToWide(Path("missing"))).empty());
}

TEST_F(OsFilesTest, WideNamesReachTheFileSystemWhole) {
    Write(Path("source.txt"), "data");
    const std::u16string source = AnsiToWide(Path("source.txt"));
    // The wide name must reach the file system unchanged: std::filesystem finds it, and a second
    // copy with failIfExists fails.
    const std::u16string name = WidePath(u"\u65E5\u672C-\u017E.txt");  // not in code page 1252
    ASSERT_TRUE(CopyFile(source, name, true));
    EXPECT_TRUE(fs::exists(fs::path(name)));
    EXPECT_TRUE(FileExists(name));
    EXPECT_FALSE(CopyFile(source, name, true));
    EXPECT_TRUE(DeleteFile(name));
    EXPECT_FALSE(FileExists(name));
}

// A user profile outside the code page: every file and folder function
// works on the wide name, where the 8-bit one would name other files.
TEST_F(OsFilesTest, EveryFunctionTakesAFolderOutsideTheCodePage) {
    const std::u16string folder = WidePath(u"\u0416\u0443\u043A");
    ASSERT_TRUE(CreateDir(folder));
    EXPECT_TRUE(fs::is_directory(fs::path(folder)));
    EXPECT_TRUE(DirectoryExists(folder));
    // Converting the name to 8 bits does not keep it, so the narrow form must not find this
    // folder.
    EXPECT_FALSE(DirectoryExists(WideToAnsi(folder)));

    const std::u16string deep = folder + WD + u"\u65E5" + WD + u"\u672C" + WD;
    ASSERT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(fs::is_directory(fs::path(deep)));

    const std::u16string file = folder + WD + u"\u017E.spj";
    Write(file, "12345");
    EXPECT_EQ(FileSize(file), 5);
    TDateTime age = 0;
    EXPECT_TRUE(FileAge(file, age));
    EXPECT_GT(age, 0);

    const std::u16string moved = folder + WD + u"\u017E2.spj";
    ASSERT_TRUE(RenameFile(file, moved));
    EXPECT_EQ(Read(moved), "12345");
    EXPECT_FALSE(FileExists(file));

    // CreateNewFile reports Created, then Exists. RenameFileReplacing then puts the moved contents
    // back over the new empty file.
    EXPECT_EQ(CreateNewFile(file), TCreateNewResult::Created);
    EXPECT_EQ(CreateNewFile(file), TCreateNewResult::Exists);
    ASSERT_TRUE(RenameFileReplacing(moved, file));
    EXPECT_EQ(Read(file), "12345");

    const std::string saved = GetCurrentDir();
    // The original folder is restored before the comparison, so a failing check does not leave the
    // process inside the test folder.
    ASSERT_TRUE(SetCurrentDir(folder));
    const std::u16string now = WideGetCurrentDir();
    EXPECT_TRUE(SetCurrentDir(saved));
    EXPECT_TRUE(fs::equivalent(fs::path(now), fs::path(folder)));

    EXPECT_TRUE(DeleteFile(file));
    // Only the deepest level is removed, given without its trailing delimiter; TearDown removes
    // the rest.
    EXPECT_TRUE(RemoveDir(ExcludeTrailingPathDelimiter(deep)));
    EXPECT_FALSE(DirectoryExists(deep));
}

TEST_F(OsFilesTest, RenameFileReplacingSwapsInTheNewFile) {
    struct Case {
        const char* what;
        bool targetExists;
    };
    // Covers both an existing and an absent target. The target is deleted at the end of each pass
    // so the next pass starts clean.
    for (const Case c : {Case{"over an old file", true}, Case{"to a new name", false}}) {
        SCOPED_TRACE(c.what);
        Write(Path("project.tmp"), "new contents");
        if (c.targetExists) Write(Path("project.spj"), "old");
        ASSERT_TRUE(RenameFileReplacing(Path("project.tmp"), Path("project.spj")));
        EXPECT_EQ(Read(Path("project.spj")), "new contents");
        EXPECT_FALSE(FileExists(Path("project.tmp")));
        ASSERT_TRUE(DeleteFile(Path("project.spj")));
    }

    // Failures leave both names as they were.
    Write(Path("project.spj"), "old");
    // A missing source fails and leaves the target untouched.
    EXPECT_FALSE(RenameFileReplacing(Path("missing.tmp"), Path("project.spj")));
    EXPECT_NE(LastOSError(), 0);
    EXPECT_EQ(Read(Path("project.spj")), "old");
    ASSERT_TRUE(CreateDir(Path("folder")));
    Write(Path("project.tmp"), "new");
    // A folder is never replaced by a file; the source keeps its name and contents.
    EXPECT_FALSE(RenameFileReplacing(Path("project.tmp"), Path("folder")));
    EXPECT_EQ(Read(Path("project.tmp")), "new");
    EXPECT_TRUE(DirectoryExists(Path("folder")));
}

TEST_F(OsFilesTest, CreateNewFileNeverOpensAnExistingFile) {
    Write(Path("taken"), "keep");
    // CreateNewFile never opens or truncates an existing file.
    EXPECT_EQ(CreateNewFile(Path("taken")), TCreateNewResult::Exists);
    EXPECT_EQ(Read(Path("taken")), "keep");
    EXPECT_EQ(CreateNewFile(Path("fresh")), TCreateNewResult::Created);
    EXPECT_EQ(FileSize(Path("fresh")), 0);
    // A missing parent folder gives Failed, not Exists.
    EXPECT_EQ(CreateNewFile(Path("missing" + D + "x")), TCreateNewResult::Failed);
}

TEST_F(OsFilesTest, CodePageNamesMeanTheSameFileAsWideOnes) {
    Write(Path("source.txt"), "data");
    // The file created through the 8-bit name must be found by the runtime and by std::filesystem
    // under the matching wide name.
    const std::string ansi = Path("caf\xE9.txt");  // e acute in code page 1252
    ASSERT_TRUE(CopyFile(Path("source.txt"), ansi, false));
    EXPECT_TRUE(FileExists(ansi));
    EXPECT_TRUE(FileExists(WidePath(u"caf\u00E9.txt")));
    EXPECT_TRUE(fs::exists(fs::path(WidePath(u"caf\u00E9.txt"))));
}

// ---- folders ------------------------------------------------------------------

TEST(OsFolders, ProgramFolderHoldsThisProgram) {
    // ProgramFolder ends in a delimiter and contains the test executable, whose name depends on
    // the platform.
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), PathDelim);
    EXPECT_TRUE(
        FileExists(folder + (kWindows ? "runtime_system_test.exe" : "runtime_system_test")));
}

TEST_F(OsFilesTest, TempFolderFollowsTheEnvironment) {
    {
        // TempFolder appends a delimiter to the variable's value. The real value returns when the
        // scope ends.
        ScopedEnv tmp(kWindows ? "TMP" : "TMPDIR", dir_);
        EXPECT_EQ(TempFolder(), dir_ + D);
    }
    const std::string folder = TempFolder();
    EXPECT_EQ(folder.back(), PathDelim);
    EXPECT_TRUE(DirectoryExists(folder));
    if (!kWindows) {
        // With TMPDIR unset, TempFolder falls back to "/tmp/".
        ScopedEnv tmp("TMPDIR", std::nullopt);
        EXPECT_EQ(TempFolder(), "/tmp/");
    }
}

TEST_F(OsFilesTest, WideTempFolderKeepsAFolderOutsideTheCodePage) {
    const std::u16string folder = WidePath(u"\u0416\u0443\u043A");
    ASSERT_TRUE(CreateDir(folder));
    ScopedEnv tmp(kWindows ? u"TMP" : u"TMPDIR", folder);
    // The wide form keeps the name outside the code page. WideGetEnv returns the exact value,
    // without the added delimiter.
    EXPECT_EQ(WideTempFolder(), folder + WD);
    EXPECT_TRUE(DirectoryExists(WideTempFolder()));
    EXPECT_EQ(WideGetEnv(kWindows ? u"TMP" : u"TMPDIR"), folder);
}

TEST(OsFolders, WideAndCodePageFormsAgree) {
    // Each wide folder must equal the converted narrow one for the folders of the machine running
    // the test.
    EXPECT_EQ(WideProgramFolder(), AnsiToWide(ProgramFolder()));
    EXPECT_EQ(WideAppDataFolder(), AnsiToWide(AppDataFolder()));
    EXPECT_EQ(WideWindowsFolder(), AnsiToWide(WindowsFolder()));
    EXPECT_EQ(WideGetCurrentDir(), AnsiToWide(GetCurrentDir()));
}

TEST(OsFolders, AppDataFolder) {
    if (kWindows) {
        EXPECT_TRUE(DirectoryExists(AppDataFolder())) << AppDataFolder();
        return;
    }
    struct Case {
        std::optional<std::string> xdg, home;
        std::string expected;
    };
    // XDG_CONFIG_HOME counts only when absolute; relative or empty values fall back to HOME plus
    // ".config" without doubling a trailing delimiter. With neither set the result is empty.
    const Case cases[] = {
        {"/x/config", "/home/u", "/x/config"},       {std::nullopt, "/home/u", "/home/u/.config"},
        {"relative", "/home/u/", "/home/u/.config"},  // only an absolute one counts
        {"", "/home/u", "/home/u/.config"},          {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // Both variables are scoped to one pass, so each case starts from the saved environment.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(AppDataFolder(), c.expected);
    }
}

TEST(OsFolders, WindowsFolder) {
    if (kWindows) {
        EXPECT_TRUE(DirectoryExists(WindowsFolder())) << WindowsFolder();
    } else {
        // There is no Windows folder natively, so the result is empty.
        EXPECT_EQ(WindowsFolder(), "");
    }
}

TEST_F(OsFilesTest, CurrentFolder) {
    const std::string saved = GetCurrentDir();
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(SetCurrentDir(dir_));
    const std::string now = GetCurrentDir();
    EXPECT_TRUE(SetCurrentDir(saved));
    EXPECT_TRUE(fs::equivalent(fs::path(AnsiToWide(now)), fs::path(AnsiToWide(dir_)))) << now;
    // A failed change leaves the current folder as it was.
    EXPECT_FALSE(SetCurrentDir(Path("missing")));
    EXPECT_EQ(GetCurrentDir(), saved);
}

// ---- environment ---------------------------------------------------------

TEST(OsEnvironment, SetGetUnset) {
    struct Case {
        std::string name, value;
    };
    // Values include an 8-bit byte, separators and an empty string. An empty value still counts as
    // set, an optional holding "", unlike an unset name.
    const Case cases[] = {
        {"SERPLOW_TEST_PLAIN", "plain"},
        {"SERPLOW_TEST_SIGNS", "caf\xE9 = 1; x"},
        {"SERPLOW_TEST_EMPTY", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetEnv(c.name, c.value));
        EXPECT_EQ(GetEnv(c.name), std::optional<std::string>(c.value));
        ASSERT_TRUE(UnsetEnv(c.name));
        EXPECT_EQ(GetEnv(c.name), std::nullopt);
    }
    EXPECT_EQ(GetEnv("SERPLOW_TEST_NEVER_SET"), std::nullopt);
}

// ---- dynamic libraries ----------------------------------------------------

#ifdef _WIN32
constexpr const char* kSystemLibrary = "kernel32.dll";
// The symbol's signature must match LengthFunction: lstrlenA returns int and strlen returns
// size_t.
constexpr const char* kSymbol = "lstrlenA";
using LengthFunction = int (*)(const char*);
constexpr const char* kMissingLibrary = "serplow-no-such-library.dll";
#else
constexpr const char* kSystemLibrary = "libc.so.6";
constexpr const char* kSymbol = "strlen";
using LengthFunction = std::size_t (*)(const char*);
constexpr const char* kMissingLibrary = "serplow-no-such-library.so";
#endif

TEST(OsDynamicLibrary, FindsAndCallsASymbolOfASystemLibrary) {
    DynamicLibrary library(kSystemLibrary);
    ASSERT_TRUE(library.Loaded()) << library.ErrorText();
    auto length = library.SymbolAs<LengthFunction>(kSymbol);
    ASSERT_NE(length, nullptr) << library.ErrorText();
    EXPECT_EQ(length("serplow"), 7u);
    // A successful lookup leaves ErrorText empty.
    EXPECT_EQ(library.ErrorText(), "");

    EXPECT_EQ(library.Symbol("SerplowNoSuchSymbol"), nullptr);
    // A failed lookup returns null and sets ErrorText.
    EXPECT_FALSE(library.ErrorText().empty());

    // Moving leaves the source unloaded and hands the loaded library to the new object, which
    // still finds symbols.
    DynamicLibrary moved(std::move(library));
    EXPECT_FALSE(library.Loaded());
    ASSERT_TRUE(moved.Loaded());
    EXPECT_NE(moved.Symbol(kSymbol), nullptr);
}

TEST(OsDynamicLibrary, LoadsByWideName) {
    DynamicLibrary library(AnsiToWide(kSystemLibrary));
    ASSERT_TRUE(library.Loaded()) << library.ErrorText();
    EXPECT_NE(library.Symbol(kSymbol), nullptr);
    // Load returns false for a missing wide name.
    EXPECT_FALSE(library.Load(u"\u0416-missing-library"));
}

TEST(OsDynamicLibrary, MissingLibraryTellsWhy) {
    DynamicLibrary library;
    EXPECT_FALSE(library.Load(kMissingLibrary));
    EXPECT_FALSE(library.Loaded());
    if (kWindows) {
        // On Windows the text is the system message for 126 and LastOSError is set. Elsewhere the
        // text only has to contain the library name.
        EXPECT_EQ(library.ErrorText(), SysErrorMessage(126));  // ERROR_MOD_NOT_FOUND
        EXPECT_EQ(LastOSError(), 126);
    } else {
        EXPECT_NE(library.ErrorText().find(kMissingLibrary), std::string::npos)
            << library.ErrorText();
    }
    // Symbol on an unloaded library returns null.
    EXPECT_EQ(library.Symbol(kSymbol), nullptr);
}

// ---- clock ------------------------------------------------------------------

TEST(OsClock, TickCountMovesForwardOnly) {
    std::uint64_t last = TickCount64();
    const std::uint64_t first = last;
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t now = TickCount64();
        // Each of 100000 readings must be at least the one before.
        ASSERT_GE(now, last);
        last = now;
    }
    Sleep(60);
    // Expects at least 40 after sleeping 60, leaving 20 of slack for a coarse tick.
    EXPECT_GE(TickCount64() - first, 40u);
}

}  // namespace
}  // namespace runtime::os

TEST(OsAddressSpace, GrowsInPlaceWithinItsReservation) {
    // 1 << 30 bytes (1 GiB). Reserved may be larger if rounded up; nothing is committed at first.
    constexpr size_t kReserve = size_t{1} << 30;
    runtime::os::TAddressSpace space(kReserve);
    ASSERT_NE(space.Data(), nullptr);
    EXPECT_GE(space.Reserved(), kReserve);
    EXPECT_EQ(space.Committed(), 0u);
    char* start = space.Data();
    // Committing one byte makes at least its page usable.
    ASSERT_TRUE(space.Commit(1));
    start[0] = 'a';
    ASSERT_TRUE(space.Commit(size_t{3} << 20));
    start[(size_t{3} << 20) - 1] = 'z';
    // Growing to 3 MiB keeps the same base address, and the byte written earlier survives.
    EXPECT_EQ(space.Data(), start);
    EXPECT_EQ(start[0], 'a');
    EXPECT_GE(space.Committed(), size_t{3} << 20);
    // Less than what is committed changes nothing; beyond the reservation
    // is refused.
    EXPECT_TRUE(space.Commit(10));
    EXPECT_GE(space.Committed(), size_t{3} << 20);
    EXPECT_FALSE(space.Commit(space.Reserved() + 1));
}

// Memory certain to be filled comes in with one call instead of a page
// fault for each page; the pages are usable and still zero.
TEST(OsAddressSpace, PrefaultBringsCommittedPagesInAtOnce) {
    constexpr size_t kPages = 64;
    runtime::os::TAddressSpace space(size_t{1} << 24);
    ASSERT_NE(space.Data(), nullptr);
    ASSERT_TRUE(space.Commit(2 * kPages * 4096));
    char* const block = space.Data();
    EXPECT_EQ(runtime::os::PresentPages(block, 2 * kPages), 0u);
    // The range runs from byte 100 to 100 + (64 * 4096 - 100) = 262144, the end of page 63. All 64
    // first pages become present and the next 64 stay absent, as checked below.
    runtime::os::Prefault(block + 100, kPages * 4096 - 100);
    EXPECT_EQ(runtime::os::PresentPages(block, kPages), kPages);
    EXPECT_EQ(runtime::os::PresentPages(block + kPages * 4096, kPages), 0u);
    // Prefaulted memory reads as zero and is writable.
    EXPECT_EQ(block[kPages * 4096 - 1], 0);
    block[kPages * 4096 - 1] = 'z';
    EXPECT_EQ(block[kPages * 4096 - 1], 'z');
}
