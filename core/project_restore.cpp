// A restore's replacement of the project file: what it replaces is kept
// first, under names of its own, and the restored file takes the
// project's name in one step.

#include <algorithm>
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

using TWhat = TReplacedCopy::TWhat;

[[noreturn]] void NotKept(const std::string& why) {
    throw runtime::Exception("Serplow could not keep the project it would replace: " + why);
}

[[noreturn]] void NotReplaced(const std::u16string& project, const std::string& why) {
    throw runtime::Exception("Unable to replace the project file " + runtime::WideToAnsi(project) +
                             ": " + why);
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

// The backup the start could not keep, kept now: the restored file's next
// whole load would replace it. Nothing to do when the restored file holds
// its bytes (that load makes the same backup again).
void KeepUnkeptBackup(const std::u16string& source, std::vector<TReplacedCopy>& kept) {
    TProjectRisks& risks = project::Risks();
    if (!risks.BackupNotKept) return;
    const std::u16string backup = project::DataFile(ProjectBackupName);
    if (backup.empty() || !runtime::os::FileExists(backup) ||
        project::SameContents(source, backup)) {
        risks.BackupNotKept = false;
        return;
    }
    TProjectLoadReport report;
    project::KeepBackup(report);
    if (!report.BackupNotKept.empty())
        NotKept("the automatic backup could not be kept aside: " + report.BackupNotKept);
    risks.BackupNotKept = false;
    const std::u16string& name =
        report.KeptBackup.empty() ? report.DamagedBackup : report.KeptBackup;
    if (!name.empty()) kept.push_back({TWhat::Backup, name});
}

}  // namespace

std::vector<TReplacedCopy> ReplaceProjectFile(const std::u16string& project,
                                              const std::u16string& source) {
    FinishProjectBackup();
    TProjectRisks& risks = project::Risks();
    std::vector<TReplacedCopy> kept;
    KeepUnkeptBackup(source, kept);

    // A name the system cannot tell about may be the file: it is kept too.
    const bool fileThere = runtime::os::PathKind(project) != runtime::os::TPathKind::None;
    const bool sites = Sites && Sites->Count() > 0;
    // What the program holds descends from the file (or from none): it is
    // the project as the user sees it, saved or not. After a load that
    // failed, what was added since.
    if (ProjectMaySave ? fileThere || sites : sites)
        kept.push_back({ProjectMaySave ? TWhat::Project : TWhat::AddedSince, SaveAside(project)});
    // The file's own bytes, where they are nowhere else: it did not load,
    // was loaded in part and not kept aside, or could not be read.
    const bool fileItself = fileThere && (!ProjectMaySave || risks.FileNotKept || risks.FileUnread);

    // The restored file beside the project first: a project file that
    // loaded whole is whole at every moment, also when the file chosen is
    // the project file itself.
    const std::u16string incoming = project + std::u16string(ProjectRestoringSuffix);
    auto dropIncoming = [&] {
        const int error = runtime::os::LastOSError();
        (void)runtime::os::DeleteFile(incoming);
        runtime::os::SetLastOSError(error);
    };
    if (!runtime::os::CopyFile(source, incoming, false) || !runtime::os::FlushFile(incoming)) {
        dropIncoming();
        NotReplaced(project, runtime::os::LastOSErrorMessage());
    }
    std::u16string moved;
    if (fileItself) {
        // Moved, not copied: a rename reads nothing of a file that may not
        // read, and frees the name for the restored file.
        moved = project::MoveAside(project, project::ReplacedSuffix, project::TMove::Rename);
        if (moved.empty()) {
            const std::string why = project::AsideFailure(project, project::ReplacedSuffix);
            dropIncoming();
            NotKept(why);
        }
        kept.push_back({TWhat::File, moved});
    }
    if (!runtime::os::RenameFileReplacing(incoming, project)) {
        const std::string why = runtime::os::LastOSErrorMessage();
        // The project file goes back where it was.
        if (!moved.empty()) (void)runtime::os::RenameFileWrittenThrough(moved, project);
        dropIncoming();
        NotReplaced(project, why);
    }
    risks.FileNotKept = false;
    risks.FileUnread = false;
    std::stable_sort(kept.begin(), kept.end(), [](const TReplacedCopy& a, const TReplacedCopy& b) {
        return a.What < b.What;
    });
    return kept;
}

}  // namespace core
