#pragma once

// For the project file's tests: a data folder of a test's own, a
// compressed project whose data still inflates whole but fails its
// checksum, and a start and close of the program on a data folder.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_test_support.h"
#include "core/options.h"
#include "core/project_file.h"
#include "core/site.h"
#include "core/state.h"
#include "runtime/container_test_support.h"
#include "runtime/os/file_faults.h"
#include "runtime/os/files.h"
#include "runtime/strings.h"

namespace core::testing {

// A test on a data folder of its own: the program's state points at it,
// with `callbacks` as the window's; the state, the callbacks and the file
// faults are as before once the test ends.
class DataFolderTest : public ::testing::Test {
  protected:
    explicit DataFolderTest(CoreCallbacks callbacks) : callbacks_(std::move(callbacks)) {
        Options = std::make_unique<TOptions>(runtime::AnsiToWide(folder_.File("")));
        Sites = std::make_unique<TSiteList>();
        CurrentSite = nullptr;
        CurrentKeyword = nullptr;
        ProjectMaySave = true;
    }
    ~DataFolderTest() override {
        runtime::os::SetFileFaults({});
        WaitForReleasedProjects();
        CurrentSite = nullptr;
        CurrentKeyword = nullptr;
        ProjectMaySave = true;
        Sites.reset();
        Options.reset();
    }

    runtime::testing::TempFolder folder_;

  private:
    ScopedCallbacks callbacks_;
};

// The 2007 file of `text` (a project's tagged text), its data in stored
// (uncompressed) zlib blocks, with one bit flipped that turns the first
// ASCII letter of a string value into the same letter in the other case:
// the text inflates whole to the same length, and only the checksum in the
// zlib trailer tells. Empty when the text has no such letter.
inline std::string FlippedProject2007(std::string_view text) {
    // A string value's marker: ">" then U+0000.
    const std::string_view marker(">\0\0\0", 4);
    size_t letter = std::string_view::npos;
    for (size_t at = text.find(marker);
         at != std::string_view::npos && letter == std::string_view::npos;
         at = text.find(marker, at + 1)) {
        const size_t first = at + marker.size();
        if (at % 2 != 0 || first + 1 >= text.size() || text[first + 1] != 0) continue;
        if (const char c = char(text[first] | 0x20); c >= 'a' && c <= 'z') letter = first;
    }
    if (letter == std::string_view::npos) return {};
    uLongf size = compressBound(uLong(text.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()),
                  Z_NO_COMPRESSION) != Z_OK)
        return {};
    packed.resize(size);
    // Stored blocks hold the text as it is: the letter with what precedes
    // it is found in them.
    const size_t context = std::min<size_t>(letter, 16);
    const size_t in = packed.find(text.substr(letter - context, context + 1));
    if (in == std::string::npos) return {};
    packed[in + context] = char(packed[in + context] ^ 0x20);
    const size_t length = text.size();
    std::string file(ProjectMagic2007);
    for (int i = 0; i < 4; ++i) file += char((length >> (8 * i)) & 0xFF);
    return file + packed;
}

// A start and a close of the program on the data folder of `project`, as
// the window makes them: the project loads with its backup (without a
// project file, the backup is kept), `urls` are added as sites, and the
// close saves as the window decides (core::ProjectSavesUnasked); where it
// would ask first, `yes` answers. Answers what the start found.
inline TProjectLoadReport StartAndClose(const std::u16string& project,
                                        const std::vector<std::string>& urls = {},
                                        bool yes = false) {
    RemoveInterruptedSaves(project);
    TProjectLoadReport report;
    if (runtime::os::PathKind(project) != runtime::os::TPathKind::None) {
        try {
            (void)LoadProject(project, ProjectBackup::Make, &report);
        } catch (const std::exception&) {
        }
    } else {
        KeepBackupOfMissingProject(report);
    }
    for (const std::string& url : urls) Sites->Add(std::make_unique<TSite>(url));
    if (ProjectSavesUnasked() || (yes && Sites->Count() > 0))
        SaveProject(project, ProjectBackup::Make);
    WaitForReleasedProjects();
    Sites = std::make_unique<TSiteList>();
    return report;
}

}  // namespace core::testing
