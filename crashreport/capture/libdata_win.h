#pragma once

// Reading a module's library data: its options and, unless only names are
// wanted, its debug information, from the "VVDATA" resource or from the
// block appended to the module's file. The debug information, most of the
// data, is read when a report first needs it: a module's record, made at
// the reporter's start for the program itself, reads its options only.

#include <functional>
#include <string>

#include "crashreport/capture/module_info_win.h"

namespace crashreport {

// Reads the data's options into the record (DataVersion, CompileDate,
// Options) and, unless namesOnly, notes where its debug information lies
// (PendingDebugData). False when the module has no library data or it is
// damaged; the record then has neither options of its own nor debug data.
bool LoadModuleDebugData(TVvModuleInfo& info, bool namesOnly);

// The module's debug information, read on the first call (with Password
// and NamesReadable); none when the module has none or it is damaged, when
// the module is used without (its exports name its code).
const TDebugInformation* ModuleDebugData(TVvModuleInfo& info);

// The work reading library data has done in this process so far: the bytes
// read from module files and the debug informations unpacked.
struct TLibraryDataWork {
    uint64_t BytesRead = 0;
    int DebugUnpacked = 0;
};
TLibraryDataWork LibraryDataWork();

// Asked for the password of a module's protected debug data (the module's
// own answer, from its export, comes first); may change it. Set by the
// reporter when a handler exists.
using TPasswordRequest = std::function<void(const TVvModuleInfo& module, std::string& password)>;
void SetPasswordRequest(TPasswordRequest request);

// The code address of symbol `id` in the program's library data, or 0.
uintptr_t FindDebugSymbol(uint8_t id);

}  // namespace crashreport
