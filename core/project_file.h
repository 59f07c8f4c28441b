#pragma once

// The project file: every site with its keywords, notes and last results in
// one file. Bytes 0..24 are a magic text naming the format, bytes 25..28 an
// unsigned 32-bit little-endian length, the rest the payload:
//
//   "SERPLOW PROJECT FILE 2008"  tagged text (UTF-16); length = its bytes
//   "SERPLOW PROJECT FILE 2007"  zlib of the tagged text; length = inflated bytes
//   "SERPLOW PROJECT FILE 2004"  zlib of an XML document (text or binary
//                                form); length = inflated bytes
//
// The newest format is written, all three are read. The tagged text holds
//
//   DocumentRoot / Sites / Site<i> / URL, Notes, Keywords / Keyword<j> /
//     Name, Position, LastPosition, Best, Active, Date, Links / Link<k> /
//       Name, Title, Position, Page, Cost
//
// with children in the locale's order of their names, and is streamed in
// both directions, never held whole. A link's Description is not stored.
//
// Both run on the main thread, report through Callbacks and work on the
// program-wide Sites.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core {

namespace project {
struct TLoadedProject;
}

inline constexpr std::string_view ProjectMagic2008 = "SERPLOW PROJECT FILE 2008";
inline constexpr std::string_view ProjectMagic2007 = "SERPLOW PROJECT FILE 2007";
inline constexpr std::string_view ProjectMagic2004 = "SERPLOW PROJECT FILE 2004";
inline constexpr size_t ProjectMagicSize = 25;
static_assert(ProjectMagic2008.size() == ProjectMagicSize &&
              ProjectMagic2007.size() == ProjectMagicSize &&
              ProjectMagic2004.size() == ProjectMagicSize);

inline constexpr const char* SProjectWrongFormat =
    "Unable to read the file. The specified file has wrong format.";
inline constexpr const char* SProjectChecksumFailed =
    "The compressed project text fails its checksum: the file is damaged.";

// Writes Sites in the newest format. The text goes to a temporary file
// beside `path`, which is flushed to the disk and then renamed over `path`:
// a failure (a full disk, a crash) leaves the old file as it was and passes
// the error on.
void SaveProject(const std::u16string& path);

enum class ProjectBackup {
    // The data folder's own project. A file that loads cleanly is copied to
    // the data folder's "project.spj.backup", unless the backup is held
    // (see ProjectBackupHoldName). A damaged one (of no known format,
    // malformed, holding no list of sites, cut short, or whose compressed
    // text fails its check) leaves the backup alone, holds it, and is kept
    // aside as the file's name + ".damaged" (see TProjectLoadReport), so
    // that saving the project later loses nothing.
    Make,
    None,
};

// The data folder's automatic backup of the project.
inline constexpr std::u16string_view ProjectBackupName = u"project.spj.backup";

// Beside the backup while it is held: the data folder's project descends
// from a damaged load or from none (what was saved after it), so the backup
// is the last project that loaded whole, and no later load replaces it. A
// damaged load of the data folder's project, a start that finds no project
// file, and a restored file cut short start the hold when there is a whole
// backup to keep; it ends when the user restores a file that loads whole
// (see ProjectRestored), when the backup is gone, or when the backup no
// longer loads whole. However the program is started and closed in
// between, the backup stays what it was. The hold records the backup's
// size and time when it was last found whole, so that a start reads it
// again only when it has changed since.
inline constexpr std::u16string_view ProjectBackupHoldName = u"project.spj.backup.hold";

// The temporary files that saving the project and making its backup write
// beside their targets before renaming them into place.
inline constexpr std::u16string_view ProjectSavingSuffix = u".saving";

// What a load found beyond the sites it read.
struct TProjectLoadReport {
    // The file was cut short after complete sites: those were loaded, and
    // what followed them in the file is lost from it. Also set for a
    // compressed text that read whole but fails its check (ChecksumFailed).
    bool Incomplete = false;
    // The compressed text read to its end and fails its checksum: every
    // site was read, but what they hold may be altered.
    bool ChecksumFailed = false;
    int CompleteSites = 0;
    // Where an incomplete file's text ends, in the reader's words.
    std::string Problem;
    // Where the damaged file was kept aside (its name + ".damaged", or
    // ".damaged.2", ... when an earlier, different copy has that name;
    // the earlier copy of the same bytes when there is one); empty when the
    // file was not kept aside (a clean load, ProjectBackup::None, or no copy
    // could be made).
    std::u16string DamagedCopy;
    // The backup, held or to be held, does not load whole (BackupProblem
    // says why): it is held no longer, and moved aside as its name +
    // ".damaged" (BackupCopy; empty when no copy could be made, and the
    // backup is then left where it is), so that the next whole load makes
    // a new one.
    bool BackupDamaged = false;
    std::string BackupProblem;
    std::u16string BackupCopy;
};

// Reads a project in any of the three formats into new objects and, when
// the file holds sites, replaces Sites with them (CurrentSite becomes the
// first site, CurrentKeyword none). Only a whole document whose root holds
// a list of sites is a project: one with an empty list (as an empty
// project is written) loads and leaves Sites as they are.
//
// Answers false, after the wrong-format message, for a file that is none
// of the three formats. A malformed file, one without a list of sites
// (empty, or cut to its header), and one cut short before its first
// complete site raise runtime::Exception (for the tagged text with
// "debug.xml" left in the data folder). After either failure Sites and the
// backup are as before, the selection is none and ProjectMaySave is false.
//
// A file of the tagged text cut short after complete sites (also a 2007
// file whose compressed data breaks off or fails its checksum) loads those
// sites: the load succeeds, marked Incomplete in `report`. A load that
// succeeds sets ProjectMaySave. Not while a check runs (the workers hold
// keywords): raises then, changing nothing.
bool LoadProject(const std::u16string& path, ProjectBackup backup = ProjectBackup::Make,
                 TProjectLoadReport* report = nullptr);

// A project file read into new objects and not in use yet: a load in two
// steps, for a caller that decides between them (a restore asks the user
// once it knows whether the file loads whole).
class TReadProject {
  public:
    TReadProject(TReadProject&&) noexcept;
    TReadProject& operator=(TReadProject&&) noexcept;
    // A project never used is freed on a thread of its own.
    ~TReadProject();
    // As LoadProject reports it (nothing is kept aside: the file is the
    // caller's).
    const TProjectLoadReport& Report() const { return report_; }

  private:
    friend std::optional<TReadProject> ReadProject(const std::u16string& path);
    friend void UseProject(TReadProject project);
    TReadProject(std::unique_ptr<project::TLoadedProject> loaded, TProjectLoadReport report);

    std::unique_ptr<project::TLoadedProject> loaded_;
    TProjectLoadReport report_;
};

// Reads `path` as LoadProject(path, ProjectBackup::None) does, changing
// nothing of the program's state: none after the wrong-format message; a
// malformed file raises runtime::Exception. Not while a check runs.
std::optional<TReadProject> ReadProject(const std::u16string& path);

// Puts a project read by ReadProject in place of Sites, as LoadProject
// does, and sets ProjectMaySave. Not while a check runs.
void UseProject(TReadProject project);

// The file `report` tells of has been restored over the data folder's
// project: one that loaded whole ends the hold on the backup, one cut
// short starts it when the backup is whole (`report` tells of one that is
// not).
void ProjectRestored(TProjectLoadReport& report);

// A start that finds no project file in the data folder: what it saves
// descends from no whole load, so a backup there is held as after a
// damaged load, when it is whole. Answers whether there is a backup to
// tell the user of: held, or found damaged and moved aside (`report`).
bool HoldBackupOfMissingProject(TProjectLoadReport& report);

// Keeps the data folder's project file `project` aside before a restore
// replaces it with a file that did not load whole: as `project` +
// ".replaced", else ".replaced.2", ... (the earlier copy of the same bytes
// when there is one). Answers the name kept; empty when there is no file
// to keep. Raises runtime::Exception when no copy could be made.
std::u16string KeepReplacedProject(const std::u16string& project);

// Deletes what an interrupted save of `project` (a kill, a crash) left
// beside it and beside its backup. Only at start, before anything saves.
void RemoveInterruptedSaves(const std::u16string& project);

// Lets the program's sites go (Sites becomes empty, the selection none);
// they are freed on a thread of its own, as the sites a load replaces are.
void ReleaseProject();

// Waits for the backup copy of the last load (which goes on after the load
// returns) to be in place. Loading and saving a project wait for it first.
void FinishProjectBackup();

// Waits until the sites replaced by earlier loads or let go are freed (that
// happens on a thread of its own, since freeing a large project takes long),
// and for the backup copy of the last load.
void WaitForReleasedProjects();

}  // namespace core
