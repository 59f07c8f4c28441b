#pragma once

// The call stacks and the module list as the report's tables, and the
// report dialog's pages, show them.

#include <vector>

#include "crashreport/capture/callstack.h"
#include "crashreport/capture/modules_win.h"
#include "crashreport/report/report_text.h"

namespace crashreport {

TCallStackRow CallStackRowOf(const TVvDebugInfo& entry);
std::vector<TModuleRow> ModuleRowsOf(TVvModulesList& modules);

}  // namespace crashreport
