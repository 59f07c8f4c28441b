#pragma once

// A failing disk, stood in for: reads of one file fail as a bad sector
// makes them fail, and creating one file fails as a full disk makes it
// fail. Tests and the developer tools set it, to walk what the program
// does then without a real failing disk; the program itself never does.
// The file layer asks at each open, create, read and copy.

#include <string>
#include <string_view>
#include <vector>

namespace runtime::os {

struct TFileFaults {
    // Full names as the program spells them.
    std::vector<std::u16string> FailReads;
    std::vector<std::u16string> FailCreates;
};

// Replaces the faults in force; TFileFaults{} ends them.
void SetFileFaults(TFileFaults faults);

// True when reads of `fileName` are to fail, with LastOSError set to
// OSErrorReadFault.
[[nodiscard]] bool ReadsFail(std::u16string_view fileName);
// True when creating `fileName` is to fail, with LastOSError set to
// OSErrorDiskFull.
[[nodiscard]] bool CreatesFail(std::u16string_view fileName);

}  // namespace runtime::os
