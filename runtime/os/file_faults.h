#pragma once

// A failing disk, and what Windows and other programs do to files, stood
// in for: reads of one file fail as a bad sector makes them fail, creating
// one fails as a full disk makes it fail, looking a name up fails as a
// name the system will not let the program at fails, a file held open by
// another program cannot be renamed or deleted, and read-only files are
// refused as Windows refuses them. Tests and the developer tools set it,
// to walk what the program does then without a real failing disk, another
// program or Windows itself; the program itself never does. The file layer
// asks at each open, create, read, copy, lookup, rename and delete.

#include <string>
#include <string_view>
#include <vector>

namespace runtime::os {

struct TFileFaults {
    // Full names as the program spells them.
    std::vector<std::u16string> FailReads = {};
    std::vector<std::u16string> FailCreates = {};
    // Files another program (a scanner, an indexer) holds open without
    // letting them be deleted: renaming them, renaming a file over them
    // and deleting them fail, while reading and copying them work.
    std::vector<std::u16string> Held = {};
    // Names the system cannot look up (access denied, a share that does
    // not answer): whether anything is there cannot be told.
    std::vector<std::u16string> FailLookups = {};
    // Every file whose attribute says read-only (natively: whose mode
    // grants no one write permission) is refused opening for writing,
    // flushing, deleting and being replaced, as Windows refuses it whoever
    // runs the program (Wine run as root allows all but the delete).
    bool ReadOnlyAsWindows = false;
};

// Replaces the faults in force; TFileFaults{} ends them.
void SetFileFaults(TFileFaults faults);

// True when reads of `fileName` are to fail, with LastOSError set to
// OSErrorReadFault.
[[nodiscard]] bool ReadsFail(std::u16string_view fileName);
// True when creating `fileName` is to fail, with LastOSError set to
// OSErrorDiskFull.
[[nodiscard]] bool CreatesFail(std::u16string_view fileName);
// True when `fileName` is held open by another program, with LastOSError
// set to OSErrorSharingViolation.
[[nodiscard]] bool IsHeld(std::u16string_view fileName);
// True when looking `fileName` up (whether it is there, what it is, its
// size and times) is to fail, with LastOSError set to OSErrorAccessDenied.
[[nodiscard]] bool LookupsFail(std::u16string_view fileName);
// Whether read-only files are refused as Windows refuses them; the file
// layer's platform half tells which files are read-only, and refuses them
// with OSErrorAccessDenied.
[[nodiscard]] bool ReadOnlyAsWindows();

}  // namespace runtime::os
