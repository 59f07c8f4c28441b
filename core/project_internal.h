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

// The same for the `units` UTF-16 units at `text` (at any alignment), a
// file of `fileSize` bytes viewed in memory.
TLoadedProject ReadTaggedProject(const char* text, size_t units, int64_t fileSize,
                                 std::u16string_view dumpFolder);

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
// deleted. Answers the name kept, empty when no copy could be made.
std::u16string KeepProjectAside(const std::u16string& path, std::u16string_view suffix,
                                const std::u16string& copy);
inline constexpr std::u16string_view DamagedSuffix = u".damaged";

// A file of the data folder by its name; empty without a data folder.
std::u16string DataFile(std::u16string_view name);

// What reading a project file as a load reads it found, telling no one and
// leaving no debug dump: Whole; Damaged (`problem` says why: of no known
// format, malformed, cut short, failing its checksum); Unread when it could
// not be opened, which says nothing of what it holds.
enum class FileCheck { Whole, Damaged, Unread };
FileCheck CheckProjectFile(const std::u16string& path, std::string& problem);

// Why the backup is held, for the person who finds the hold beside it.
enum class HoldReason { DamagedProject, MissingProject };

// Whether the backup is held. A hold whose backup is gone ends; one whose
// backup changed since it was found whole is read again, and when it no
// longer loads whole it is moved aside, the hold ends and `report` tells.
bool BackupHeld(TProjectLoadReport& report);

// Starts the hold on the backup after a load that makes the project descend
// from no whole one, when the backup loads whole; one that does not is
// moved aside as BackupHeld moves it. Answers whether the backup is held.
bool HoldBackup(HoldReason why, TProjectLoadReport& report);

// Ends the hold: a restored file that loaded whole is the project now.
void EndBackupHold();

// `name` is `prefix` followed by the decimal `index` (as IntToStr writes
// it: no sign, no leading zero).
[[nodiscard]] bool IndexedName(std::u16string_view name, std::u16string_view prefix, int& index);
std::u16string IndexedName(std::u16string_view prefix, int index);

}  // namespace core::project
