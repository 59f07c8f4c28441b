// A restore's replacement of the project file: what it replaces is kept
// first, under a name of its own, and the restored file takes the
// project's name in one step.

#include <string>
#include <vector>

#include "core/project_file.h"
#include "core/project_internal.h"
#include "core/site.h"
#include "core/state.h"
#include "runtime/exceptions.h"
#include "runtime/os/errors.h"
#include "runtime/os/files.h"
#include "runtime/strings.h"

namespace core {

namespace {

[[noreturn]] void NotKept(const std::string& why) {
    throw runtime::Exception("Serplow could not keep the project it would replace: " + why);
}

// The program's project saved whole under the next free ".replaced" name.
std::u16string SaveAside(const std::u16string& project) {
    const std::u16string name = project::FreeAsideName(project, project::ReplacedSuffix);
    if (name.empty()) NotKept("too many copies of it are kept already.");
    try {
        SaveProject(name);
    } catch (const runtime::Exception& e) {
        NotKept(e.Message());
    }
    return name;
}

}  // namespace

std::vector<std::u16string> ReplaceProjectFile(const std::u16string& project,
                                               const std::u16string& source) {
    FinishProjectBackup();
    std::vector<std::u16string> kept;
    const bool fileThere = runtime::os::FileExists(project);
    if (ProjectMaySave) {
        // What the program holds descends from the file (or from none): it
        // is the project as the user sees it, saved or not.
        if (fileThere || (Sites && Sites->Count() > 0)) kept.push_back(SaveAside(project));
    } else {
        // The file did not load: it is kept as it is, and what was added
        // since is kept beside it.
        if (fileThere) {
            std::u16string copy = project::KeepProjectAside(project, project::ReplacedSuffix, {});
            if (copy.empty()) NotKept(runtime::os::LastOSErrorMessage());
            kept.push_back(std::move(copy));
        }
        if (Sites && Sites->Count() > 0) kept.push_back(SaveAside(project));
    }

    // The restored file beside the project first: the project file is whole
    // at every moment, also when the file chosen is the project file itself.
    const std::u16string incoming = project + std::u16string(ProjectRestoringSuffix);
    if (!runtime::os::CopyFile(source, incoming, false) ||
        !runtime::os::RenameFileReplacing(incoming, project)) {
        const std::string reason = runtime::os::LastOSErrorMessage();
        (void)runtime::os::DeleteFile(incoming);
        throw runtime::Exception("Unable to replace the project file " +
                                 runtime::WideToAnsi(project) + ": " + reason);
    }
    return kept;
}

}  // namespace core
