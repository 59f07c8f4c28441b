// Restores of read-only files (a backup on a CD, a read-only share) as
// Windows treats read-only files: it copies the attribute to the copy and
// refuses to flush, replace or delete a read-only file. The stand-in for
// Windows (runtime/os/file_faults.h) makes native runs and Wine run as root
// refuse them too.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/core_test_support.h"
#include "core/options.h"
#include "core/project_file.h"
#include "core/project_test_support.h"
#include "core/site.h"
#include "core/state.h"
#include "runtime/container_test_support.h"
#include "runtime/os/file_faults.h"
#include "runtime/strings.h"

namespace core {
namespace {

namespace fs = std::filesystem;

using runtime::testing::Exists;
using runtime::testing::ReadBytes;
using runtime::testing::TempFolder;

constexpr fs::perms kWrite =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

bool IsReadOnly(const std::string& name) {
    return (fs::status(name).permissions() & kWrite) == fs::perms::none;
}

class ProjectReadOnlyTest : public testing::DataFolderTest {
  protected:
    ProjectReadOnlyTest() : DataFolderTest(CoreCallbacks{}) {
        runtime::os::SetFileFaults({.ReadOnlyAsWindows = true});
    }
    ~ProjectReadOnlyTest() override {
        runtime::os::SetFileFaults({});
        // Windows removes no read-only file with its folder.
        for (const auto& entry : fs::directory_iterator(folder_.Path()))
            fs::permissions(entry.path(), kWrite, fs::perm_options::add);
    }

    std::u16string File(const std::string& name) const {
        return runtime::AnsiToWide(folder_.File(name));
    }
    // A project of the one site `url`, saved as `name`.
    void SaveSite(const std::string& url, const std::string& name) {
        Sites = std::make_unique<TSiteList>();
        Sites->Add(std::make_unique<TSite>(url));
        SaveProject(File(name));
    }
};

// The restored file is a writable copy, which later saves replace; the
// chosen file is left read-only.
TEST_F(ProjectReadOnlyTest, ARestoreOfAReadOnlyFilePutsAWritableCopyInPlace) {
    SaveSite("chosen.example", "chosen.spj");
    fs::permissions(folder_.File("chosen.spj"), kWrite, fs::perm_options::remove);
    const std::string chosen = ReadBytes(folder_.File("chosen.spj"));
    SaveSite("current.example", "project.spj");
    ASSERT_TRUE(LoadProject(File("project.spj")));

    EXPECT_EQ(ReplaceProjectFile(File("project.spj"), File("chosen.spj")),
              (std::vector<TReplacedCopy>{
                  {TReplacedCopy::TWhat::Project, File("project.spj.replaced")}}));
    EXPECT_EQ(ReadBytes(folder_.File("project.spj")), chosen);
    EXPECT_FALSE(IsReadOnly(folder_.File("project.spj")));
    EXPECT_TRUE(IsReadOnly(folder_.File("chosen.spj")));
    EXPECT_FALSE(Exists(folder_.File("project.spj.restoring")));

    ASSERT_TRUE(LoadProject(File("project.spj")));
    Sites->Add(std::make_unique<TSite>("added.example"));
    SaveProject(File("project.spj"), ProjectBackup::Make);
    ASSERT_TRUE(LoadProject(File("project.spj"), ProjectBackup::None));
    EXPECT_EQ(Sites->Count(), 2);
}

// What a restore killed before its rename left, read-only, is removed at
// the next start: no later restore finds it in the way.
TEST_F(ProjectReadOnlyTest, AReadOnlyRestoringCopyIsRemovedAtStart) {
    SaveSite("chosen.example", "chosen.spj");
    fs::copy_file(folder_.File("chosen.spj"), folder_.File("project.spj.restoring"));
    fs::permissions(folder_.File("project.spj.restoring"), kWrite, fs::perm_options::remove);
    RemoveInterruptedSaves(File("project.spj"));
    EXPECT_FALSE(Exists(folder_.File("project.spj.restoring")));

    SaveSite("current.example", "project.spj");
    ASSERT_TRUE(LoadProject(File("project.spj")));
    (void)ReplaceProjectFile(File("project.spj"), File("chosen.spj"));
    EXPECT_EQ(ReadBytes(folder_.File("project.spj")), ReadBytes(folder_.File("chosen.spj")));
}

}  // namespace
}  // namespace core
