// The hold on the automatic backup: while the data folder's project
// descends from a damaged load or from none, the backup is the last project
// that loaded whole, and no later load replaces it. A backup that no longer
// loads whole is not worth holding: it is moved aside, so that the next
// whole load makes a new one.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/options.h"
#include "core/project_file.h"
#include "core/project_internal.h"
#include "core/state.h"
#include "runtime/exceptions.h"
#include "runtime/os/files.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace core::project {

namespace {

// What the hold tells the person who finds it, by why the backup is held.
constexpr std::string_view kHeldAfterDamage =
    "Serplow found its project file damaged when it loaded it: project.spj holds what was "
    "saved after that. project.spj.backup, the project as it last loaded whole, is kept as it "
    "is until it is restored (Project > Restore project).\r\n";
constexpr std::string_view kHeldAfterMissing =
    "Serplow found no project file when it started: project.spj holds what was saved after "
    "that. project.spj.backup, the project as it last loaded whole, is kept as it is until it "
    "is restored (Project > Restore project).\r\n";

// The hold's last line: the backup's size and time when it was last found
// whole. A backup that still has them has not been written since, and is
// not read again.
constexpr std::string_view kWholeMark = "Backup found whole: ";
constexpr std::string_view kBytesMark = " bytes, modified ";

struct TFingerprint {
    int64_t Size = 0;
    int64_t Modified = 0;
    bool operator==(const TFingerprint&) const = default;
};

std::optional<TFingerprint> FingerprintOf(const std::u16string& file) {
    TFingerprint print;
    print.Size = runtime::os::FileSize(file);
    if (print.Size < 0 || !runtime::os::FileModifiedUnixTime(file, print.Modified))
        return std::nullopt;
    return print;
}

// The hold's text for a person, without the record.
std::string_view Explanation(std::string_view hold) {
    const size_t mark = hold.find(kWholeMark);
    return mark == std::string_view::npos ? hold : hold.substr(0, mark);
}

std::optional<TFingerprint> Recorded(std::string_view hold) {
    const size_t mark = hold.find(kWholeMark);
    if (mark == std::string_view::npos) return std::nullopt;
    const char* at = hold.data() + mark + kWholeMark.size();
    const char* const end = hold.data() + hold.size();
    TFingerprint print;
    auto [afterSize, sizeError] = std::from_chars(at, end, print.Size);
    if (sizeError != std::errc() ||
        std::string_view(afterSize, size_t(end - afterSize)).substr(0, kBytesMark.size()) !=
            kBytesMark)
        return std::nullopt;
    if (std::from_chars(afterSize + kBytesMark.size(), end, print.Modified).ec != std::errc())
        return std::nullopt;
    return print;
}

std::string ReadHold(const std::u16string& hold) {
    try {
        return runtime::ReadWholeFile(hold);
    } catch (const runtime::Exception&) {
        // Held all the same: the backup is read again, as for a hold
        // without its record.
        return {};
    }
}

// A hold the program cannot write leaves the backup unheld: only a later
// whole load could then replace it.
void WriteHold(const std::u16string& hold, std::string_view explanation,
               const std::optional<TFingerprint>& print) {
    std::string text(explanation);
    if (print)
        text += std::string(kWholeMark) + std::to_string(print->Size) + std::string(kBytesMark) +
                std::to_string(print->Modified) + "\r\n";
    try {
        runtime::WriteWholeFile(hold, text);
    } catch (const runtime::Exception&) {
    }
}

// The backup does not load whole: moved aside, and the hold on it ended.
void DropBackup(const std::u16string& backup, std::string problem, TProjectLoadReport& report) {
    report.BackupDamaged = true;
    report.BackupProblem = std::move(problem);
    try {
        report.BackupCopy = KeepProjectAside(backup, DamagedSuffix, {});
    } catch (const std::exception&) {
        report.BackupCopy.clear();
    }
    // Left in place when it could not be kept: the next whole load
    // replaces it then, as it replaces any backup.
    if (!report.BackupCopy.empty()) (void)runtime::os::DeleteFile(backup);
    EndBackupHold();
}

}  // namespace

std::u16string DataFile(std::u16string_view name) {
    if (!Options || Options->DataDir.empty()) return {};
    return Options->DataDir + std::u16string(name);
}

bool BackupHeld(TProjectLoadReport& report) {
    const std::u16string hold = DataFile(ProjectBackupHoldName);
    if (hold.empty() || !runtime::os::FileExists(hold)) return false;
    const std::u16string backup = DataFile(ProjectBackupName);
    // Nothing left to keep: the next whole load makes a backup again.
    if (!runtime::os::FileExists(backup)) {
        EndBackupHold();
        return false;
    }
    const std::string text = ReadHold(hold);
    // Taken before the backup is read, so that a change while it is read
    // is read again next time.
    const std::optional<TFingerprint> now = FingerprintOf(backup);
    if (now && Recorded(text) == now) return true;
    std::string problem;
    switch (CheckProjectFile(backup, problem)) {
        case FileCheck::Whole:
            WriteHold(hold, Explanation(text), now);
            return true;
        case FileCheck::Unread:
            // Nothing is known of it: it stays as it is, and held.
            return true;
        case FileCheck::Damaged:
            break;
    }
    DropBackup(backup, std::move(problem), report);
    return false;
}

bool HoldBackup(HoldReason why, TProjectLoadReport& report) {
    // Moved aside by this very load.
    if (report.BackupDamaged) return false;
    const std::u16string hold = DataFile(ProjectBackupHoldName);
    const std::u16string backup = DataFile(ProjectBackupName);
    if (hold.empty() || !runtime::os::FileExists(backup)) return false;
    if (runtime::os::FileExists(hold)) return BackupHeld(report);
    const std::string_view explanation =
        why == HoldReason::MissingProject ? kHeldAfterMissing : kHeldAfterDamage;
    const std::optional<TFingerprint> now = FingerprintOf(backup);
    std::string problem;
    switch (CheckProjectFile(backup, problem)) {
        case FileCheck::Whole:
            WriteHold(hold, explanation, now);
            return true;
        case FileCheck::Unread:
            // Held as it is; the next start reads it.
            WriteHold(hold, explanation, std::nullopt);
            return true;
        case FileCheck::Damaged:
            break;
    }
    DropBackup(backup, std::move(problem), report);
    return false;
}

void EndBackupHold() {
    const std::u16string hold = DataFile(ProjectBackupHoldName);
    if (!hold.empty() && runtime::os::FileExists(hold)) (void)runtime::os::DeleteFile(hold);
}

}  // namespace core::project

namespace core {

bool HoldBackupOfMissingProject(TProjectLoadReport& report) {
    report = {};
    FinishProjectBackup();
    return project::HoldBackup(project::HoldReason::MissingProject, report) || report.BackupDamaged;
}

}  // namespace core
