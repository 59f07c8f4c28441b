#pragma once

// What the project file's readers and writer share.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/project_file.h"
#include "core/site.h"
#include "runtime/streams.h"

namespace core::project {

// A project read from a file and not in use yet.
struct TLoadedProject {
    std::unique_ptr<TSiteList> Sites = std::make_unique<TSiteList>();
    // The file's "Sites" element has children: the sites replace the
    // program's (possibly with none, when no child was a valid site).
    bool ReplacesSites = false;
    // The text was cut short: Sites holds the sites complete in it.
    bool Incomplete = false;
    // Why the text reads as cut short, for an incomplete one.
    std::string Problem;
    // Incomplete because the compressed text, read whole, fails its check.
    bool ChecksumFailed = false;
};

// A file that holds no list of sites is no project, though it may be a
// well-formed text: loading it as an empty project would save that over it.
inline constexpr const char* SNoSitesInProject = "The file holds no list of sites.";

// Reads the tagged text of `stream` from its position on, at most
// `maxUnits` UTF-16 units (-1: to the end); `totalUnits` is the text's
// length for progress. A malformed text, one without a list of sites and
// one cut short before its first complete site raise runtime::Exception
// with the load error's message, after leaving "debug.xml" in
// `dumpFolder`; a text cut short after complete sites loads them and is
// marked Incomplete.
TLoadedProject ReadTaggedProject(runtime::TStream& stream, int64_t maxUnits, int64_t totalUnits,
                                 int64_t streamSize, std::u16string_view dumpFolder);

// Reads the XML document of the oldest format from `file`, which stands just
// after the magic text.
TLoadedProject ReadXmlProject2004(runtime::TStream& file);

// The length field after the magic text; runtime::Exception when the file
// ends before it.
uint32_t ReadLengthField(runtime::TStream& file);

// Renames `temp` over `target` once `temp` is on the disk. On a failure
// `temp` is deleted and runtime::Exception raised; `target` is as before.
void ReplaceFile(const std::u16string& temp, const std::u16string& target);

// Keeps the project file `path` aside under a name that says why: `path` +
// `suffix` (".damaged", ".replaced"), else that + ".2", ".3", ... An
// earlier copy is never overwritten; one that holds the same bytes is named
// instead of making another. `copy`, when not empty, is a copy of the file
// made beforehand: it is renamed into place rather than copied again, or
// deleted. The copy is on the disk before its name is (the original may be
// replaced next). Answers the name kept; empty when no copy could be made,
// with the system's reason for the last try in LastOSError.
std::u16string KeepProjectAside(const std::u16string& path, std::u16string_view suffix,
                                const std::u16string& copy);
inline constexpr std::u16string_view DamagedSuffix = u".damaged";
inline constexpr std::u16string_view ReplacedSuffix = u".replaced";

// How a file moves to a name of its own.
enum class TMove {
    // A rename, written through; a copy on the disk when the rename is
    // refused (on Windows, another program holding the file open).
    RenameElseCopy,
    // A rename only: the file may not be readable, or its name must be
    // free afterwards.
    Rename,
};
// Moves the file `path` to the first free name of `path` + `suffix`,
// numbered as KeepProjectAside numbers them. Answers the name; empty when
// it could not be moved, with the system's reason in LastOSError.
std::u16string MoveAside(const std::u16string& path, std::u16string_view suffix, TMove how);
// Why keeping `path` aside under `suffix` just failed: the system's reason
// in LastOSError, or that every name is taken.
std::string AsideFailure(const std::u16string& path, std::u16string_view suffix);

// A copy of `file` under `name`, which must not exist, on the disk before
// it has the name (copied beside it, flushed, renamed written through).
// False, with the system's reason in LastOSError, when it cannot be made.
[[nodiscard]] bool CopyOnDisk(const std::u16string& file, const std::u16string& name);

// The first free name of `path` + `suffix`, numbered as KeepProjectAside
// numbers them; empty when there is none. A name is taken by whatever
// stands there, a folder or what the system cannot tell included.
std::u16string FreeAsideName(const std::u16string& path, std::u16string_view suffix);

// Whether the files `a` and `b` hold the same bytes; false when either
// cannot be read.
[[nodiscard]] bool SameContents(const std::u16string& a, const std::u16string& b);

// Why copying `from` to `to` just failed, with the system's reason.
std::string CopyFailure(const std::u16string& from, const std::u16string& to);

// A file of the data folder by its name; empty without a data folder.
std::u16string DataFile(std::u16string_view name);

// Whether `path` loads whole as a project, read without a word to the user
// (no message, no debug dump) and changing nothing of the program's state;
// `why` says what keeps it from loading whole.
enum class TLoadCheck { Whole, NotWhole, Unread };
TLoadCheck CheckLoad(const std::u16string& path, std::string& why);

// Moves the data folder's automatic backup to its kept name (see
// KeptBackupSuffix) by a rename, or names the kept copy that already holds
// its bytes; copies it there when it cannot be renamed. A backup that does
// not load whole goes to the damaged copies' name instead. Sets
// report.KeptBackup (else report.DamagedBackup and report.EarlierKeptBackup,
// or report.BackupNotKept when it could not be kept; with no backup,
// report.EarlierKeptBackup). Once the backup's bytes are under another
// name, the backup left in place, if any, is the project's no longer: the
// next save makes a new one (TBackupState::Superseded).
void KeepBackup(TProjectLoadReport& report);

// The first start of a data folder that an earlier release left holding
// its backup (a "project.spj.backup.hold" beside it): the held backup is
// moved to its kept name (KeepBackup) and the hold removed.
void CarryOverHeldBackup(TProjectLoadReport& report);

// What this session's start found at risk, for the loads, saves and
// restores that set and settle it.
TProjectRisks& Risks();

// What the automatic backup in the data folder is to this session, and what
// the next save with ProjectBackup::Make does about it.
enum class TBackupState {
    // The project's own: made by this start's whole load or by a save (or
    // none yet, which the save makes). Nothing to do.
    Own,
    // Its bytes are kept under another name since this start (renamed,
    // copied, or found kept): the save makes a new one from what it writes.
    Superseded,
    // This start loaded the project file whole and could not copy it to the
    // backup (a full disk): the save moves that file itself to the backup's
    // name, which costs no room, before it writes the project in its place.
    Unmade,
};
[[nodiscard]] TBackupState BackupState();
void SetBackupState(TBackupState state);

// A backup that could not be made, from any thread: recorded, and told
// through CoreCallbacks::BackupFailed by the next TellBackupFailure (the
// end of the load that started it, a call the copy's thread queued for the
// main thread, the wait for the copy, the save that made it).
void BackupFailed(std::string reason);
// Tells the failure BackupFailed recorded, if it has not been told yet.
// Main thread.
void TellBackupFailure();

// `name` is `prefix` followed by the decimal `index` (as IntToStr writes
// it: no sign, no leading zero).
[[nodiscard]] bool IndexedName(std::u16string_view name, std::u16string_view prefix, int& index);
std::u16string IndexedName(std::u16string_view prefix, int index);

}  // namespace core::project
