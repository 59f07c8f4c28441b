#pragma once

// A module's record as the reporter keeps it: its file, version
// information, exports, options and debug data.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crashreport/options/debugdata.h"
#include "crashreport/options/options_ex_win.h"
#include "runtime/datetime.h"

namespace crashreport {

// One export of a module: its name, entry and code length.
struct TVvFunctionInfo {
    std::string Name;
    uintptr_t Address = 0;
    uint32_t Size = 0;
};

enum TVvModuleKind : uint8_t {
    mkUnknown = 0,  // made in the quick enumeration mode
    mkProgram = 1,
    mkPackage = 2,  // a DLL with the resources PACKAGEINFO and PACKAGEOPTIONS
    mkLibrary = 3,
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
    // None when the module carries no debug information.
    std::unique_ptr<TDebugInformation> DebugData;
    runtime::TDateTime FileDate = 0;
    std::string Password;
    bool NamesReadable = true;
};

// The module's file name; "" when it is not loaded.
std::string ModuleFileName(uintptr_t handle);

}  // namespace crashreport
