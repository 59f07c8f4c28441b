// Project files kept aside under names no load, save or backup replaces:
// a damaged project file, the automatic backup once the project file is
// lost, and what a restore replaces. Each is on the disk under its kept
// name before what it keeps may go.

#include <algorithm>
#include <memory>

#include "core/options.h"
#include "core/project_file.h"
#include "core/project_internal.h"
#include "core/state.h"
#include "runtime/exceptions.h"
#include "runtime/os/errors.h"
#include "runtime/os/files.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace core::project {

namespace {

// Names tried before giving up: far more than kept files ever pile up.
constexpr int kMaxAsideCopies = 1000;
constexpr int64_t kCompareChunk = 64 * 1024;

// Beside the backup while an earlier release held it.
constexpr std::u16string_view kLegacyHoldName = u"project.spj.backup.hold";

bool SameContents(const std::u16string& a, const std::u16string& b) {
    try {
        runtime::TFileStream first(a, runtime::fmOpenRead | runtime::fmShareDenyWrite);
        runtime::TFileStream second(b, runtime::fmOpenRead | runtime::fmShareDenyWrite);
        if (first.Size() != second.Size()) return false;
        auto one = std::make_unique<char[]>(size_t(kCompareChunk));
        auto two = std::make_unique<char[]>(size_t(kCompareChunk));
        for (int64_t left = first.Size(); left > 0;) {
            const int64_t n = std::min(left, kCompareChunk);
            first.ReadBuffer(one.get(), n);
            second.ReadBuffer(two.get(), n);
            if (!std::equal(one.get(), one.get() + n, two.get())) return false;
            left -= n;
        }
        return true;
    } catch (const runtime::Exception&) {
        // Unread is not the same: another copy is kept.
        return false;
    }
}

std::u16string AsideName(const std::u16string& path, std::u16string_view suffix, int n) {
    std::u16string name = path + std::u16string(suffix);
    if (n > 1) name += u"." + runtime::AnsiToWide(runtime::IntToStr(n));
    return name;
}

// The earlier copy of `path` + `suffix` that holds the bytes of `file`;
// empty when there is none.
std::u16string SameCopy(const std::u16string& path, std::u16string_view suffix,
                        const std::u16string& file) {
    for (int n = 1; n <= kMaxAsideCopies; ++n) {
        const std::u16string name = AsideName(path, suffix, n);
        if (!runtime::os::FileExists(name)) return {};
        if (SameContents(file, name)) return name;
    }
    return {};
}

// Puts `file`, on the disk first, under `name`, which must not exist.
bool RenameOnDisk(const std::u16string& file, const std::u16string& name) {
    return runtime::os::FlushFile(file) && runtime::os::RenameFileWrittenThrough(file, name);
}

}  // namespace

bool CopyOnDisk(const std::u16string& file, const std::u16string& name) {
    const std::u16string temp = name + std::u16string(ProjectSavingSuffix);
    if (runtime::os::CopyFile(file, temp, false) && RenameOnDisk(temp, name)) return true;
    const int error = runtime::os::LastOSError();
    (void)runtime::os::DeleteFile(temp);
    runtime::os::SetLastOSError(error);
    return false;
}

std::u16string FreeAsideName(const std::u16string& path, std::u16string_view suffix) {
    for (int n = 1; n <= kMaxAsideCopies; ++n) {
        std::u16string name = AsideName(path, suffix, n);
        if (!runtime::os::FileExists(name)) return name;
    }
    return {};
}

std::u16string KeepProjectAside(const std::u16string& path, std::u16string_view suffix,
                                const std::u16string& copy) {
    const std::u16string& bytes = copy.empty() ? path : copy;
    std::u16string kept = SameCopy(path, suffix, bytes);
    // A name taken meanwhile is passed over: the next one is tried.
    for (int tries = 0; kept.empty() && tries < kMaxAsideCopies; ++tries) {
        const std::u16string name = FreeAsideName(path, suffix);
        if (name.empty()) break;
        if (copy.empty() ? CopyOnDisk(path, name) : RenameOnDisk(copy, name))
            kept = name;
        else if (!runtime::os::FileExists(name))
            break;
    }
    if (!copy.empty() && runtime::os::FileExists(copy)) (void)runtime::os::DeleteFile(copy);
    return kept;
}

std::u16string DataFile(std::u16string_view name) {
    if (!Options || Options->DataDir.empty()) return {};
    return Options->DataDir + std::u16string(name);
}

void KeepBackup(TProjectLoadReport& report) {
    const std::u16string backup = DataFile(ProjectBackupName);
    if (backup.empty() || !runtime::os::FileExists(backup)) return;
    // Left where it is when its bytes are kept already: the next whole load
    // replaces it, as it replaces any backup.
    report.KeptBackup = SameCopy(backup, KeptBackupSuffix, backup);
    if (!report.KeptBackup.empty()) return;
    const std::u16string name = FreeAsideName(backup, KeptBackupSuffix);
    if (name.empty()) {
        report.BackupNotKept = "Too many kept copies of it are there already.";
        return;
    }
    // A rename moves no bytes: the backup was on the disk when it was made.
    // Another program holding it open may refuse that; a copy is made then.
    if (runtime::os::RenameFileWrittenThrough(backup, name) || CopyOnDisk(backup, name))
        report.KeptBackup = name;
    else
        report.BackupNotKept = runtime::os::LastOSErrorMessage();
}

void CarryOverHeldBackup(TProjectLoadReport& report) {
    const std::u16string hold = DataFile(kLegacyHoldName);
    if (hold.empty() || !runtime::os::FileExists(hold)) return;
    KeepBackup(report);
    // A hold whose backup could not be kept stays, and the next start
    // tries again.
    if (report.BackupNotKept.empty()) (void)runtime::os::DeleteFile(hold);
}

}  // namespace core::project

namespace core {

void KeepBackupOfMissingProject(TProjectLoadReport& report) {
    report = {};
    // The copy the last load may still be making.
    FinishProjectBackup();
    project::CarryOverHeldBackup(report);
    if (report.KeptBackup.empty() && report.BackupNotKept.empty()) project::KeepBackup(report);
}

}  // namespace core
