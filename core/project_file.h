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

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

enum class ProjectBackup {
    // The data folder's own project.
    //
    // Loading: a file that loads cleanly is copied to the data folder's
    // "project.spj.backup" (ProjectBackupName). A damaged one (of no known
    // format, malformed, holding no list of sites, cut short, or whose
    // compressed text fails its check) is kept aside as the file's name +
    // ".damaged" (see TProjectLoadReport), and one that could not be read
    // stays as it is; after either, as at a start that finds no project
    // file (KeepBackupOfMissingProject), the backup, the last project that
    // loaded whole, is moved to a name no load or backup replaces
    // (KeptBackupSuffix), so that saving the project later loses nothing.
    //
    // Saving: when the data folder has no backup (a first session), or
    // the start kept its bytes under another name (renamed, copied, or
    // found kept already), the file just written whole becomes the backup;
    // a backup that cannot be made is told (CoreCallbacks::BackupFailed).
    // A project file the start could not read is moved aside first
    // (UnreadSuffix): the user agreed to replace it.
    Make,
    None,
};

// Writes Sites in the newest format. The text goes to a temporary file
// beside `path`, which is flushed to the disk and then renamed over `path`:
// a failure (a full disk, a crash) leaves the old file as it was and passes
// the error on. With ProjectBackup::Make, `path` is the data folder's
// project (see there).
void SaveProject(const std::u16string& path, ProjectBackup backup = ProjectBackup::None);

// The data folder's automatic backup of the project.
inline constexpr std::u16string_view ProjectBackupName = u"project.spj.backup";

// Where the automatic backup is moved when the project file is found
// missing, damaged or unreadable: the backup's name + ".kept", else that +
// ".2", ".3", ... Only a backup that loads whole is kept so; no load or
// backup ever replaces such a file.
inline constexpr std::u16string_view KeptBackupSuffix = u".kept";

// Where a project file that could not be read is moved (by a rename, which
// reads nothing) before a save the user agreed to replaces it: its name +
// ".unread", numbered as the kept copies are.
inline constexpr std::u16string_view UnreadSuffix = u".unread";

// The temporary files that saving the project, making its backup and
// keeping copies write beside their targets before renaming them into
// place, and the copy a restore puts beside the project file before it
// renames it over the file. What a kill leaves of them is removed at the
// next start (RemoveInterruptedSaves).
inline constexpr std::u16string_view ProjectSavingSuffix = u".saving";
inline constexpr std::u16string_view ProjectRestoringSuffix = u".restoring";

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
    // Where an incomplete file's text ends, in the reader's words; why an
    // unread file could not be read.
    std::string Problem;
    // The file could not be read (the system failed a read, or the memory
    // to hold what it holds could not be had): nothing is known of what it
    // holds, so it is neither called damaged nor kept aside, and stays as
    // it is. The load raised the error; Problem says why, in words for the user.
    bool Unread = false;
    // Where the damaged file was kept aside (its name + ".damaged", or
    // ".damaged.2", ... when an earlier, different copy has that name;
    // the earlier copy of the same bytes when there is one); empty when the
    // file was not kept aside (a clean load, ProjectBackup::None, or no copy
    // could be made).
    std::u16string DamagedCopy;
    // The automatic backup kept at this start under its kept name (see
    // KeptBackupSuffix; the earlier copy of the same bytes when there is
    // one): after the project file was found missing, damaged or
    // unreadable, and at the first start of a data folder whose backup an
    // earlier release held. Empty when there was no whole backup to keep.
    std::u16string KeptBackup;
    // There was a backup to keep, and it could not be kept (nor read): why.
    // It stays the automatic backup, which the next whole load replaces.
    std::string BackupNotKept;
    // The backup did not load whole: it is no whole project, and was kept
    // aside under this name (the backup's name + DamagedSuffix, numbered)
    // instead of its kept name. BackupDamage says why, in the reader's
    // words.
    std::u16string DamagedBackup;
    std::string BackupDamage;
    // No whole backup was kept at this start (there was none, or it was
    // damaged): the newest backup an earlier start kept (NewestKeptBackup),
    // empty when there is none.
    std::u16string EarlierKeptBackup;
};

// What the start of this session (LoadProject with ProjectBackup::Make,
// KeepBackupOfMissingProject) found unsafe in the data folder: saving the
// project over its file loses something nowhere else, unless the user
// agrees. A restore that puts another file in place settles it.
struct TProjectRisks {
    // The project file did not load whole and no copy of it could be kept
    // aside: saving over it replaces what it holds beyond the loaded sites.
    bool FileNotKept = false;
    // The project file could not be read: nothing is known of what it
    // holds. A save moves it aside first (UnreadSuffix).
    bool FileUnread = false;
    // The automatic backup, the last whole project, was to be kept and
    // could not be: the next whole load of what is saved replaces it.
    bool BackupNotKept = false;

    [[nodiscard]] bool Any() const { return FileNotKept || FileUnread || BackupNotKept; }
};
[[nodiscard]] TProjectRisks ProjectRisks();

// Whether the data folder's project may be saved over its file without
// asking the user: nothing is at risk (ProjectRisks), and the program's
// project descends from the file (ProjectMaySave) or, after a load that
// failed with the file kept aside, holds sites to save.
[[nodiscard]] bool ProjectSavesUnasked();

// Whether a load that raised `error` could not read the file (a read the
// system failed, a file that cannot be opened, too little memory), as
// opposed to finding it damaged.
[[nodiscard]] bool IsReadFailure(const std::exception& error);
// Why a load raised `error`, in words for the user (the allocator's own
// name of a failure is none).
[[nodiscard]] std::string LoadFailureText(const std::exception& error);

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
// "debug.xml" left in the data folder); a file that cannot be read raises
// what reading it raised (IsReadFailure; `report` tells Unread), and
// leaves no "debug.xml". After any failure Sites are as before, the
// selection is none and ProjectMaySave is false; `report` tells what was
// kept where.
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
// malformed file raises runtime::Exception, one that cannot be read what
// reading it raised (IsReadFailure). Not while a check runs.
std::optional<TReadProject> ReadProject(const std::u16string& path);

// Puts a project read by ReadProject in place of Sites, as LoadProject
// does, and sets ProjectMaySave. Not while a check runs.
void UseProject(TReadProject project);

// A copy a restore kept of what it replaced.
struct TReplacedCopy {
    enum class TWhat {
        // The project as the program held it, unsaved changes included.
        Project,
        // The project file as it was, which did not load whole or could not
        // be read.
        File,
        // The sites added since the project file did not load.
        AddedSince,
        // The automatic backup, which the start could not keep, kept now.
        Backup,
    };
    TWhat What;
    std::u16string Name;

    bool operator==(const TReplacedCopy&) const = default;
};

// Puts the file `source` in place of the data folder's project file
// `project` for a restore, keeping first what it replaces, each under the
// next free name of `project` + ".replaced", ".replaced.2", ...: the
// program's project as it holds it (Sites, when ProjectMaySave: it
// descends from the file or from none); the file itself when it did not
// load whole and was not kept aside, or could not be read (moved aside by
// a rename, which reads nothing); and after a load that failed, what was
// added since. A backup the start could not keep is kept now (the restored
// file's next whole load would replace it), unless `source` holds its
// bytes. The source is copied beside `project` (ProjectRestoringSuffix),
// flushed, and renamed over it, written through: a project file that
// loaded whole is whole at every moment. Answers what was kept, in that
// order. Raises runtime::Exception, having replaced nothing, when what it
// replaces cannot be kept (with the system's reason) or the source cannot
// be put in place.
std::vector<TReplacedCopy> ReplaceProjectFile(const std::u16string& project,
                                              const std::u16string& source);

// A start that finds no project file in the data folder: what it saves
// descends from no whole load, so a backup there is moved to its kept
// name (see ProjectBackup::Make). `report` tells where, or why it could
// not be kept.
void KeepBackupOfMissingProject(TProjectLoadReport& report);

// The newest backup kept by name in the data folder ("project.spj.backup.
// kept", ".kept.2", ...: the one last modified, of equal ones the highest
// number); empty when there is none.
[[nodiscard]] std::u16string NewestKeptBackup();

// Deletes what an interrupted save of `project` (a kill, a crash) left
// beside it, beside its backup and its kept copies, and the copy of an
// interrupted restore. Only at start, before anything saves.
void RemoveInterruptedSaves(const std::u16string& project);

// Lets the program's sites go (Sites becomes empty, the selection none);
// they are freed on a thread of its own, as the sites a load replaces are.
void ReleaseProject();

// Waits for the backup copy of the last load (which goes on after the load
// returns) to be in place. Loading and saving a project wait for it first.
// A copy that failed is told then (CoreCallbacks::BackupFailed), unless
// it was told already.
void FinishProjectBackup();

// Waits until the sites replaced by earlier loads or let go are freed (that
// happens on a thread of its own, since freeing a large project takes long),
// and for the backup copy of the last load.
void WaitForReleasedProjects();

}  // namespace core
