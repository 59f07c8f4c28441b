#pragma once

// A module's record as the reporter keeps it: its file, version
// information, exports, options and debug data.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crashreport/capture/callstack.h"
#include "crashreport/options/debugdata.h"
#include "crashreport/options/options_ex_win.h"
#include "runtime/datetime.h"
#include "runtime/os/kernel_handles.h"

namespace crashreport {

// One export of a module: its name, entry and code length.
struct TVvFunctionInfo {
    std::string Name;
    uintptr_t Address = 0;
    uint32_t Size = 0;
};

// Where a module's library data lies: its "VVDATA" resource, in the
// module's memory (no file), or the block of Size bytes at Start of its
// file, held open so that a later read finds the very data read first.
struct TLibraryDataPlace {
    runtime::os::TFileHandle File;
    uint64_t Start = 0;
    uint64_t Size = 0;
};

// The debug information of a module, not read until a report needs it: it
// follows the check value at CheckAt of the library data.
struct TPendingDebugData {
    TLibraryDataPlace Place;
    uint64_t CheckAt = 0;
};

struct TVvModuleInfo {
    uintptr_t Handle = 0;
    std::string FileName;
    std::string Description;
    std::string Version;
    int32_t Size = 0;
    // Sorted by Address.
    std::vector<TVvFunctionInfo> Functions;
    uint8_t Kind = mkUnknown;
    uint16_t DataVersion = LibraryDataVersion;
    runtime::TDateTime CompileDate = 0;
    std::unique_ptr<TVvModuleOptionsEx> Options;
    // None when the module carries no debug information or it is still
    // pending (ModuleDebugData reads it on first need).
    std::unique_ptr<TDebugInformation> DebugData;
    std::optional<TPendingDebugData> PendingDebugData;
    // Why the module has no debug information ("the debug information is
    // cut short"); empty while it has it or may still read it.
    std::string DebugDataProblem;
    runtime::TDateTime FileDate = 0;
    std::string Password;
    bool NamesReadable = true;
};

// The module's file name; "" when it is not loaded.
std::string ModuleFileName(uintptr_t handle);

}  // namespace crashreport
