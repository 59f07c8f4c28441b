// The data folder's copies as the rare paths meet them: a backup kept by a
// copy or found kept already, a backup damaged on the disk, a second start
// on a lost project, a project file that cannot be read or whose existence
// cannot be told, names taken by folders, backups that cannot be made, and
// restores after a start that could not keep everything safe.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core_test_support.h"
#include "core/options.h"
#include "core/project_file.h"
#include "core/project_test_support.h"
#include "core/site.h"
#include "core/state.h"
#include "runtime/container_test_support.h"
#include "runtime/exceptions.h"
#include "runtime/os/errors.h"
#include "runtime/os/file_faults.h"
#include "runtime/os/files.h"
#include "runtime/strings.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using runtime::testing::Exists;
using runtime::testing::ReadBytes;
using runtime::testing::TempFolder;
using runtime::testing::WriteBytes;
using testing::StartAndClose;
using TWhat = TReplacedCopy::TWhat;

std::u16string Wide(std::string_view s) {
    return runtime::AnsiToWide(s);
}

// Whether `file` loads whole and holds the site `url`.
bool HoldsWhole(const std::string& file, const std::string& url) {
    try {
        std::optional<TReadProject> read = ReadProject(Wide(file));
        if (!read || read->Report().Incomplete) return false;
        UseProject(std::move(*read));
        const bool found = Sites->FindURL(url) >= 0;
        Sites = std::make_unique<TSiteList>();
        return found;
    } catch (const runtime::Exception&) {
        return false;
    }
}

class ProjectKeptTest : public testing::DataFolderTest {
  protected:
    ProjectKeptTest() : DataFolderTest(Recording()) {}
    ~ProjectKeptTest() override {
        for (const auto& entry : fs::directory_iterator(folder_.Path()))
            if (entry.is_directory()) fs::remove_all(entry.path());
    }

    CoreCallbacks Recording() {
        CoreCallbacks c;
        c.BackupFailed = [this](const std::string& reason) { failures_.push_back(reason); };
        return c;
    }

    std::string File(const std::string& name) const { return folder_.File(name); }
    std::u16string Name(const std::string& name) const { return Wide(folder_.File(name)); }
    std::u16string Project() const { return Name("project.spj"); }
    std::string ProjectBytes() const { return ReadBytes(File("project.spj")); }
    std::string BackupBytes() const { return ReadBytes(File("project.spj.backup")); }

    // A project of the sites `urls` saved as the project file, and loaded
    // whole by a start: the backup holds it too.
    std::string Whole(std::initializer_list<const char*> urls) {
        Sites = std::make_unique<TSiteList>();
        for (const char* url : urls) Sites->Add(std::make_unique<TSite>(url));
        SaveProject(Project());
        Sites = std::make_unique<TSiteList>();
        StartAndClose(Project());
        EXPECT_EQ(BackupBytes(), ProjectBytes());
        return ProjectBytes();
    }

    void CutProject(size_t bytes) {
        WriteBytes(File("project.spj"), ProjectBytes().substr(0, bytes));
    }

    std::vector<std::string> failures_;
};

// Once a start has the backup's bytes under a kept name (found there
// already, or copied because the backup could not be renamed), the backup
// is the project's no longer: the save after that start makes a new one
// from what it wrote, so that a second damage loses nothing.
TEST_F(ProjectKeptTest, ABackupKeptByACopyOrFoundKeptIsMadeAnewByTheNextSave) {
    struct Row {
        const char* what;
        // Keeps the backup's bytes at the damaged start without renaming it.
        bool heldAtStart;
    } rows[] = {{"found kept already", false}, {"copied: another program holds it", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder folder;
        Options = std::make_unique<TOptions>(Wide(folder.File("")));
        const std::u16string project = Wide(folder.File("project.spj"));
        const std::string file = folder.File("project.spj");
        const std::string backup = folder.File("project.spj.backup");
        Sites->Add(std::make_unique<TSite>("a.example"));
        SaveProject(project);
        Sites = std::make_unique<TSiteList>();
        StartAndClose(project);
        if (!row.heldAtStart) {
            // Lost, and put back by hand from its kept copy: the kept copy and
            // the next whole load's backup hold the same bytes.
            ASSERT_TRUE(runtime::os::DeleteFile(project));
            StartAndClose(project);
            WriteBytes(file, ReadBytes(folder.File("project.spj.backup.kept")));
            StartAndClose(project);
            ASSERT_EQ(ReadBytes(backup), ReadBytes(folder.File("project.spj.backup.kept")));
        }
        WriteBytes(file, ReadBytes(file).substr(0, 100));
        if (row.heldAtStart) runtime::os::SetFileFaults({.Held = {Wide(backup)}});
        TProjectLoadReport report;
        try {
            (void)LoadProject(project, ProjectBackup::Make, &report);
        } catch (const runtime::Exception&) {
        }
        runtime::os::SetFileFaults({});
        ASSERT_FALSE(report.KeptBackup.empty());
        ASSERT_TRUE(Exists(backup)) << "its bytes kept, the backup stayed";
        Sites->Add(std::make_unique<TSite>("x.example"));
        ASSERT_TRUE(ProjectSavesUnasked());
        SaveProject(project, ProjectBackup::Make);
        WaitForReleasedProjects();
        Sites = std::make_unique<TSiteList>();
        EXPECT_EQ(ReadBytes(backup), ReadBytes(file)) << "the save backed up what it wrote";

        WriteBytes(file, ReadBytes(file).substr(0, 100));
        StartAndClose(project);
        bool kept = false;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            kept = kept || HoldsWhole(entry.path().string(), "x.example");
        EXPECT_TRUE(kept) << "x is in a file that loads whole";
    }
    EXPECT_TRUE(failures_.empty());
}

// A backup that is still held when the save would make it anew cannot be:
// the save stands, and the failure is told once.
TEST_F(ProjectKeptTest, ABackupThatCannotBeMadeIsToldOnce) {
    Whole({"a.example"});
    ASSERT_TRUE(runtime::os::DeleteFile(Project()));
    runtime::os::SetFileFaults({.Held = {Name("project.spj.backup")}});
    StartAndClose(Project(), {"b.example", "c.example"});
    runtime::os::SetFileFaults({});
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_NE(failures_[0].find(runtime::os::SysErrorMessage(runtime::os::OSErrorSharingViolation)),
              std::string::npos)
        << failures_[0];
    EXPECT_TRUE(HoldsWhole(File("project.spj"), "c.example")) << "the save stands";

    // A whole start whose backup copy cannot be created (a full disk).
    failures_.clear();
    runtime::os::SetFileFaults({.FailCreates = {Name("project.spj.backup.saving")}});
    StartAndClose(Project());
    runtime::os::SetFileFaults({});
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_NE(failures_[0].find(runtime::os::SysErrorMessage(runtime::os::OSErrorDiskFull)),
              std::string::npos)
        << failures_[0];
    failures_.clear();
    StartAndClose(Project());
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(BackupBytes(), ProjectBytes());
}

// Only a backup that loads whole is kept as the last whole project: one
// damaged on the disk is kept as a damaged copy, the start names the newest
// whole backup kept earlier, and the save makes a new backup. One that
// cannot be read is not kept at all, and stays.
TEST_F(ProjectKeptTest, OnlyAWholeBackupIsKeptAsTheLastWholeProject) {
    const std::string first = Whole({"first.example"});
    ASSERT_TRUE(runtime::os::DeleteFile(Project()));
    ASSERT_EQ(StartAndClose(Project(), {"second.example"}).KeptBackup,
              Name("project.spj.backup.kept"));
    StartAndClose(Project());
    const std::string backup = BackupBytes();

    struct Row {
        const char* what;
        std::string bytes;
    } rows[] = {{"cut short", backup.substr(0, backup.size() - 20)},
                {"zeroed", std::string(64, '\0')},
                {"empty", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        (void)runtime::os::DeleteFile(Name("project.spj.backup.damaged"));
        WriteBytes(File("project.spj.backup"), row.bytes);
        ASSERT_TRUE(runtime::os::DeleteFile(Project()));
        const TProjectLoadReport report = StartAndClose(Project(), {"third.example"});
        EXPECT_TRUE(report.KeptBackup.empty());
        EXPECT_EQ(report.DamagedBackup, Name("project.spj.backup.damaged"));
        EXPECT_FALSE(report.BackupDamage.empty());
        EXPECT_EQ(ReadBytes(File("project.spj.backup.damaged")), row.bytes);
        EXPECT_EQ(report.EarlierKeptBackup, Name("project.spj.backup.kept"));
        EXPECT_FALSE(Exists(File("project.spj.backup.kept.2")));
        EXPECT_EQ(ReadBytes(File("project.spj.backup.kept")), first);
        EXPECT_EQ(BackupBytes(), ProjectBytes()) << "the save made a new backup";
    }

    WriteBytes(File("project.spj"), std::string(64, '\0'));
    runtime::os::SetFileFaults({.FailReads = {Name("project.spj.backup")}});
    const std::string unread = BackupBytes();
    const TProjectLoadReport report = StartAndClose(Project(), {"fourth.example"});
    runtime::os::SetFileFaults({});
    EXPECT_EQ(report.BackupNotKept.rfind("It could not be read: ", 0), 0u) << report.BackupNotKept;
    EXPECT_TRUE(report.DamagedBackup.empty());
    EXPECT_EQ(BackupBytes(), unread) << "neither kept nor replaced";
    EXPECT_EQ(ProjectBytes(), std::string(64, '\0')) << "the close asks first";
}

// A start that keeps no whole backup (there is none now, or it is
// damaged) names the newest one an earlier start kept: the one modified
// last, of equal ones the highest number.
TEST_F(ProjectKeptTest, AStartWithoutABackupNamesTheNewestKeptOne) {
    Whole({"a.example"});
    // Damaged, and nothing saved between two starts.
    WriteBytes(File("project.spj"), std::string(64, '\0'));
    EXPECT_EQ(StartAndClose(Project()).KeptBackup, Name("project.spj.backup.kept"));
    const TProjectLoadReport second = StartAndClose(Project());
    EXPECT_TRUE(second.KeptBackup.empty());
    EXPECT_EQ(second.EarlierKeptBackup, Name("project.spj.backup.kept"));
    EXPECT_EQ(NewestKeptBackup(), Name("project.spj.backup.kept"));

    const auto now = fs::file_time_type::clock::now();
    struct Row {
        const char* what;
        std::vector<std::pair<const char*, int>> ages;  // name, hours ago
        const char* newest;
    } rows[] = {
        {"by date", {{"kept", 1}, {"kept.2", 3}, {"kept.3", 2}}, "kept"},
        {"the same date", {{"kept", 2}, {"kept.2", 2}, {"kept.10", 2}}, "kept.10"},
        {"other names pass", {{"kept", 5}, {"kept.02", 1}, {"kept.x", 1}, {"damaged", 1}}, "kept"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& entry : fs::directory_iterator(folder_.Path()))
            if (entry.path().filename().string().starts_with("project.spj.backup."))
                fs::remove(entry.path());
        for (const auto& [suffix, hours] : row.ages) {
            const std::string name = File(std::string("project.spj.backup.") + suffix);
            WriteBytes(name, suffix);
            fs::last_write_time(name, now - std::chrono::hours(hours));
        }
        EXPECT_EQ(NewestKeptBackup(), Name(std::string("project.spj.backup.") + row.newest));
    }
}

// A folder standing at a kept name takes that name: the copy goes to the
// next number instead of failing.
TEST_F(ProjectKeptTest, AFolderAtAKeptNameIsPassedOver) {
    const std::string good = Whole({"a.example"});
    for (const char* name : {"project.spj.backup.kept", "project.spj.damaged"})
        fs::create_directory(File(name));
    WriteBytes(File("project.spj"), std::string(64, '\0'));
    const TProjectLoadReport report = StartAndClose(Project());
    EXPECT_EQ(report.KeptBackup, Name("project.spj.backup.kept.2"));
    EXPECT_EQ(report.DamagedCopy, Name("project.spj.damaged.2"));
    EXPECT_EQ(ReadBytes(File("project.spj.backup.kept.2")), good);

    // A restore's copy too.
    Whole({"b.example"});
    fs::create_directory(File("project.spj.replaced"));
    ASSERT_TRUE(LoadProject(Project()));
    WriteBytes(File("chosen.spj"), good);
    EXPECT_EQ(ReplaceProjectFile(Project(), Name("chosen.spj")),
              (std::vector<TReplacedCopy>{{TWhat::Project, Name("project.spj.replaced.2")}}));
}

// A project file that could not be read is saved over only once the user
// agrees, and then moved aside first, by a rename that reads nothing: it
// is lost whichever way the user answers. A name whose existence the
// system cannot tell is such a file, never a missing one.
TEST_F(ProjectKeptTest, AFileThatCouldNotBeReadIsMovedAsideBeforeASaveReplacesIt) {
    const std::string good = Whole({"a.example"});
    struct Row {
        const char* what;
        runtime::os::TFileFaults faults;
    } rows[] = {
        {"reads fail", {.FailReads = {Project()}}},
        {"its existence cannot be told either",
         {.FailReads = {Project()}, .FailLookups = {Project()}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* name : {"project.spj.unread", "project.spj.backup.kept"})
            (void)runtime::os::DeleteFile(Name(name));
        runtime::os::SetFileFaults(row.faults);
        TProjectLoadReport report = StartAndClose(Project(), {"added.example"});
        runtime::os::SetFileFaults({});
        EXPECT_TRUE(report.Unread);
        EXPECT_EQ(ProjectBytes(), good) << "asked, and the answer was No";

        runtime::os::SetFileFaults(row.faults);
        report = StartAndClose(Project(), {"added.example"}, true);
        runtime::os::SetFileFaults({});
        EXPECT_TRUE(report.Unread);
        EXPECT_EQ(ReadBytes(File("project.spj.unread")), good) << "moved aside";
        EXPECT_TRUE(HoldsWhole(File("project.spj"), "added.example"));
        WriteBytes(File("project.spj"), good);
    }

    // A file that cannot be moved aside is not replaced: the save fails.
    (void)runtime::os::DeleteFile(Name("project.spj.unread"));
    runtime::os::SetFileFaults({.FailReads = {Project()}});
    try {
        (void)LoadProject(Project());
    } catch (const runtime::EFReadError&) {
    }
    runtime::os::SetFileFaults({.Held = {Project()}});
    Sites->Add(std::make_unique<TSite>("added.example"));
    EXPECT_THROW(SaveProject(Project(), ProjectBackup::Make), runtime::Exception);
    runtime::os::SetFileFaults({});
    EXPECT_EQ(ProjectBytes(), good);
    EXPECT_FALSE(Exists(File("project.spj.saving")));
}

// What the start found at risk, as the close and the tools see it.
TEST_F(ProjectKeptTest, RisksAreWhatTheStartCouldNotKeepSafe) {
    const std::string good = Whole({"a.example"});
    const auto backupNotKept = [&] {
        // Neither renamed nor copied.
        return runtime::os::TFileFaults{.FailCreates = {Name("project.spj.backup.kept.saving")},
                                        .Held = {Name("project.spj.backup")}};
    };
    struct Row {
        const char* what;
        std::optional<std::string> file;  // none: missing
        runtime::os::TFileFaults faults;
        TProjectRisks risks;
    } rows[] = {
        {"whole", good, {}, {}},
        {"missing", std::nullopt, {}, {}},
        {"missing, the backup not kept", std::nullopt, backupNotKept(), {.BackupNotKept = true}},
        {"damaged, kept aside", std::string(64, '\0'), {}, {}},
        {"damaged, not kept aside",
         std::string(64, '\0'),
         {.FailCreates = {Name("project.spj.backup.saving"), Name("project.spj.damaged.saving")}},
         {.FileNotKept = true}},
        {"unread, the backup not kept",
         good,
         [&] {
             runtime::os::TFileFaults f = backupNotKept();
             f.FailReads = {Project()};
             return f;
         }(),
         {.FileUnread = true, .BackupNotKept = true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* name : {"project.spj.damaged", "project.spj.backup.kept"})
            (void)runtime::os::DeleteFile(Name(name));
        WriteBytes(File("project.spj.backup"), good);
        if (row.file)
            WriteBytes(File("project.spj"), *row.file);
        else
            (void)runtime::os::DeleteFile(Project());
        runtime::os::SetFileFaults(row.faults);
        TProjectLoadReport report;
        if (row.file) {
            try {
                (void)LoadProject(Project(), ProjectBackup::Make, &report);
            } catch (const runtime::Exception&) {
            }
        } else {
            KeepBackupOfMissingProject(report);
        }
        runtime::os::SetFileFaults({});
        const TProjectRisks risks = ProjectRisks();
        EXPECT_EQ(risks.FileNotKept, row.risks.FileNotKept);
        EXPECT_EQ(risks.FileUnread, row.risks.FileUnread);
        EXPECT_EQ(risks.BackupNotKept, row.risks.BackupNotKept);
        Sites->Add(std::make_unique<TSite>("added.example"));
        EXPECT_EQ(ProjectSavesUnasked(), !row.risks.Any());
        WaitForReleasedProjects();
        Sites = std::make_unique<TSiteList>();
        ProjectMaySave = true;
    }
}

// A restore after a start that could not keep everything safe keeps what
// the restored file would cost: the backup the start could not keep (the
// restored file's next whole load replaces it), and the bytes of a file
// loaded in part that could not be kept aside.
TEST_F(ProjectKeptTest, ARestoreKeepsWhatTheStartCouldNotKeep) {
    const std::string good = Whole({"a.example", "b.example"});
    const std::string chosen = File("chosen.spj");
    Sites->Add(std::make_unique<TSite>("chosen.example"));
    SaveProject(Wide(chosen));
    Sites = std::make_unique<TSiteList>();

    // The project file lost, the backup neither renamed nor copied.
    ASSERT_TRUE(runtime::os::DeleteFile(Project()));
    runtime::os::SetFileFaults({.FailCreates = {Name("project.spj.backup.kept.saving")},
                                .Held = {Name("project.spj.backup")}});
    TProjectLoadReport report;
    KeepBackupOfMissingProject(report);
    ASSERT_FALSE(report.BackupNotKept.empty());
    // Still not: the restore replaces nothing.
    EXPECT_THROW((void)ReplaceProjectFile(Project(), Wide(chosen)), runtime::Exception);
    runtime::os::SetFileFaults({});
    EXPECT_FALSE(Exists(File("project.spj")));
    EXPECT_TRUE(ProjectRisks().BackupNotKept);
    // Kept now.
    EXPECT_EQ(ReplaceProjectFile(Project(), Wide(chosen)),
              (std::vector<TReplacedCopy>{{TWhat::Backup, Name("project.spj.backup.kept")}}));
    EXPECT_EQ(ReadBytes(File("project.spj.backup.kept")), good);
    EXPECT_FALSE(ProjectRisks().Any());

    // A file cut short, loaded in part and not kept aside: its own bytes
    // are kept beside the project the window showed.
    const std::string whole = Whole({"a.example", "b.example", "c.example"});
    const std::string cut = whole.substr(0, whole.size() - 60);
    WriteBytes(File("project.spj"), cut);
    runtime::os::SetFileFaults(
        {.FailCreates = {Name("project.spj.backup.saving"), Name("project.spj.damaged.saving")}});
    ASSERT_TRUE(LoadProject(Project(), ProjectBackup::Make, &report));
    runtime::os::SetFileFaults({});
    ASSERT_TRUE(report.Incomplete);
    ASSERT_TRUE(report.DamagedCopy.empty());
    const std::vector<TReplacedCopy> kept = ReplaceProjectFile(Project(), Wide(chosen));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].What, TWhat::Project);
    EXPECT_EQ(kept[1], (TReplacedCopy{TWhat::File, kept[1].Name}));
    EXPECT_EQ(ReadBytes(runtime::WideToAnsi(kept[1].Name)), cut);
    EXPECT_TRUE(HoldsWhole(File("project.spj"), "chosen.example"));
}

// A restore refused because the file it would move aside cannot be moved
// says the move's own reason.
TEST_F(ProjectKeptTest, ARefusedRestoreSaysWhyInItsOwnWords) {
    Whole({"a.example"});
    WriteBytes(File("chosen.spj"), ProjectBytes());
    WriteBytes(File("project.spj"), std::string(64, '\0'));
    EXPECT_FALSE(LoadProject(Project()));
    runtime::os::SetFileFaults({.Held = {Project()}});
    try {
        (void)ReplaceProjectFile(Project(), Name("chosen.spj"));
        ADD_FAILURE() << "restored";
    } catch (const runtime::Exception& e) {
        EXPECT_NE(
            e.Message().find(runtime::os::SysErrorMessage(runtime::os::OSErrorSharingViolation)),
            std::string::npos)
            << e.Message();
    }
    runtime::os::SetFileFaults({});
    EXPECT_EQ(ProjectBytes(), std::string(64, '\0'));
    EXPECT_FALSE(Exists(File("project.spj.restoring")));
}

}  // namespace
}  // namespace core
