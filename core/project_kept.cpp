// Project files kept aside under names no load, save or backup replaces:
// a damaged project file, the automatic backup once the project file is
// lost, a project file that could not be read, and what a restore
// replaces. Each is on the disk under its kept name before what it keeps
// may go.

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "core/options.h"
#include "core/project_file.h"
#include "core/project_internal.h"
#include "core/state.h"
#include "runtime/datetime.h"
#include "runtime/exceptions.h"
#include "runtime/os/errors.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace core::project {

namespace {

// Names tried before giving up: far more than kept files ever pile up.
constexpr int kMaxAsideCopies = 1000;
constexpr int64_t kCompareChunk = 64 * 1024;

// Beside the backup while an earlier release held it.
constexpr std::u16string_view kLegacyHoldName = u"project.spj.backup.hold";

TProjectRisks risks;
std::atomic<TBackupState> backupState{TBackupState::Own};

// A backup failure not told yet, from the backup copy's thread or this one.
std::mutex failureLock;
std::string untoldFailure;

bool Taken(const std::u16string& name) {
    return runtime::os::PathKind(name) != runtime::os::TPathKind::None;
}

std::u16string AsideName(const std::u16string& path, std::u16string_view suffix, int n) {
    std::u16string name = path + std::u16string(suffix);
    if (n > 1) name += u"." + runtime::AnsiToWide(runtime::IntToStr(n));
    return name;
}

// The earlier copy of `path` + `suffix` that holds the bytes of `file`;
// empty when there is none. A folder or a name the system cannot tell
// about is passed over.
std::u16string SameCopy(const std::u16string& path, std::u16string_view suffix,
                        const std::u16string& file) {
    for (int n = 1; n <= kMaxAsideCopies; ++n) {
        const std::u16string name = AsideName(path, suffix, n);
        switch (runtime::os::PathKind(name)) {
            case runtime::os::TPathKind::None:
                return {};
            case runtime::os::TPathKind::File:
                if (SameContents(file, name)) return name;
                break;
            default:
                break;
        }
    }
    return {};
}

// Puts `file`, on the disk first, under `name`, which must not exist.
bool RenameOnDisk(const std::u16string& file, const std::u16string& name) {
    return runtime::os::FlushFile(file) && runtime::os::RenameFileWrittenThrough(file, name);
}

// Puts something under the first free name of `path` + `suffix` with
// `put`; a name taken meanwhile is passed over. The name put, or empty with
// the reason `put` failed for in LastOSError (AsideFailure).
std::u16string PutAside(const std::u16string& path, std::u16string_view suffix,
                        const std::function<bool(const std::u16string& name)>& put) {
    for (int tries = 0; tries < kMaxAsideCopies; ++tries) {
        const std::u16string name = FreeAsideName(path, suffix);
        if (name.empty()) break;
        if (put(name)) return name;
        const int error = runtime::os::LastOSError();
        if (!Taken(name)) {
            // The failure is the put's own, not the look that followed it.
            runtime::os::SetLastOSError(error);
            return {};
        }
    }
    return {};
}

}  // namespace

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
        if (!Taken(name)) return name;
    }
    return {};
}

std::u16string KeepProjectAside(const std::u16string& path, std::u16string_view suffix,
                                const std::u16string& copy) {
    const std::u16string& bytes = copy.empty() ? path : copy;
    std::u16string kept = SameCopy(path, suffix, bytes);
    if (kept.empty())
        kept = PutAside(path, suffix, [&](const std::u16string& name) {
            return copy.empty() ? CopyOnDisk(path, name) : RenameOnDisk(copy, name);
        });
    const int error = runtime::os::LastOSError();
    if (!copy.empty() && runtime::os::FileExists(copy)) (void)runtime::os::DeleteFile(copy);
    runtime::os::SetLastOSError(error);
    return kept;
}

std::u16string MoveAside(const std::u16string& path, std::u16string_view suffix, TMove how) {
    return PutAside(path, suffix, [&](const std::u16string& name) {
        // A rename moves no bytes: they were on the disk when the file was
        // made.
        if (runtime::os::RenameFileWrittenThrough(path, name)) return true;
        return how == TMove::RenameElseCopy && CopyOnDisk(path, name);
    });
}

std::string AsideFailure(const std::u16string& path, std::u16string_view suffix) {
    const std::string reason = runtime::os::LastOSErrorMessage();
    return FreeAsideName(path, suffix).empty() ? "Too many kept copies of it are there already."
                                               : reason;
}

std::string CopyFailure(const std::u16string& from, const std::u16string& to) {
    return "Cannot copy " + runtime::WideToAnsi(from) + " to " + runtime::WideToAnsi(to) + ": " +
           runtime::os::LastOSErrorMessage();
}

std::u16string DataFile(std::u16string_view name) {
    if (!Options || Options->DataDir.empty()) return {};
    return Options->DataDir + std::u16string(name);
}

void KeepBackup(TProjectLoadReport& report) {
    const std::u16string backup = DataFile(ProjectBackupName);
    if (backup.empty()) return;
    switch (runtime::os::PathKind(backup)) {
        case runtime::os::TPathKind::File:
            break;
        case runtime::os::TPathKind::Unknown:
            report.BackupNotKept = runtime::os::LastOSErrorMessage();
            return;
        default:
            // No backup now: an earlier start may have kept the last one.
            report.EarlierKeptBackup = NewestKeptBackup();
            return;
    }
    // Only a whole project is kept as the last whole project; a backup
    // damaged since it was made is kept as damaged files are. Read at the
    // rare start that keeps it, before anything replaces it.
    std::string why;
    switch (CheckLoad(backup, why)) {
        case TLoadCheck::Unread:
            report.BackupNotKept = "It could not be read: " + why;
            return;
        case TLoadCheck::NotWhole:
            report.BackupDamage = why;
            report.DamagedBackup = MoveAside(backup, DamagedSuffix, TMove::RenameElseCopy);
            if (report.DamagedBackup.empty()) {
                report.BackupNotKept = AsideFailure(backup, DamagedSuffix);
                return;
            }
            report.EarlierKeptBackup = NewestKeptBackup();
            SetBackupState(TBackupState::Superseded);
            return;
        case TLoadCheck::Whole:
            break;
    }
    report.KeptBackup = SameCopy(backup, KeptBackupSuffix, backup);
    if (report.KeptBackup.empty())
        report.KeptBackup = MoveAside(backup, KeptBackupSuffix, TMove::RenameElseCopy);
    if (report.KeptBackup.empty()) {
        report.BackupNotKept = AsideFailure(backup, KeptBackupSuffix);
        return;
    }
    // Found kept, or copied: the backup may still be there, and is the
    // project's no longer.
    SetBackupState(TBackupState::Superseded);
}

void CarryOverHeldBackup(TProjectLoadReport& report) {
    const std::u16string hold = DataFile(kLegacyHoldName);
    if (hold.empty() || !runtime::os::FileExists(hold)) return;
    KeepBackup(report);
    // A hold whose backup could not be kept stays, and the next start
    // tries again.
    if (report.BackupNotKept.empty()) (void)runtime::os::DeleteFile(hold);
}

TProjectRisks& Risks() {
    return risks;
}

TBackupState BackupState() {
    return backupState.load();
}

void SetBackupState(TBackupState state) {
    backupState.store(state);
}

void BackupFailed(std::string reason) {
    std::lock_guard lock(failureLock);
    // The first failure is the one told; later ones say no more.
    if (untoldFailure.empty()) untoldFailure = std::move(reason);
}

void TellBackupFailure() {
    std::string reason;
    {
        std::lock_guard lock(failureLock);
        reason.swap(untoldFailure);
    }
    if (!reason.empty() && Callbacks.BackupFailed) Callbacks.BackupFailed(reason);
}

}  // namespace core::project

namespace core {

void KeepBackupOfMissingProject(TProjectLoadReport& report) {
    report = {};
    // The copy the last load may still be making.
    FinishProjectBackup();
    project::SetBackupState(project::TBackupState::Own);
    project::CarryOverHeldBackup(report);
    if (report.KeptBackup.empty() && report.BackupNotKept.empty() && report.DamagedBackup.empty())
        project::KeepBackup(report);
    // What is saved descends from no whole load: a backup not kept would
    // be replaced by the next start's whole load of it.
    project::Risks() = {.BackupNotKept = !report.BackupNotKept.empty()};
}

std::u16string NewestKeptBackup() {
    const std::u16string backup = project::DataFile(ProjectBackupName);
    if (backup.empty()) return {};
    const std::u16string folder = runtime::os::ExtractFilePath(backup);
    const std::u16string kept =
        runtime::os::ExtractFileName(backup) + std::u16string(KeptBackupSuffix);
    std::u16string newest;
    runtime::TDateTime newestAge = 0;
    int newestIndex = 0;
    for (const std::u16string& name : runtime::os::FileNamesIn(folder)) {
        int index = 1;
        if (name != kept && !(project::IndexedName(name, kept + u".", index) && index > 1))
            continue;
        runtime::TDateTime age = 0;
        if (!runtime::os::FileAge(folder + name, age)) continue;
        if (newest.empty() || age > newestAge || (age == newestAge && index > newestIndex)) {
            newest = folder + name;
            newestAge = age;
            newestIndex = index;
        }
    }
    return newest;
}

TProjectRisks ProjectRisks() {
    return project::Risks();
}

bool ProjectSavesUnasked() {
    if (project::Risks().Any()) return false;
    if (ProjectMaySave) return true;
    // After a failed load: what the user added is saved, the damaged file
    // having been kept aside.
    return Sites != nullptr && Sites->Count() > 0;
}

}  // namespace core
