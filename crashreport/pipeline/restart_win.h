#pragma once

// The end of the program that a report asks for.

#include "crashreport/pipeline/reporter_state_win.h"

namespace crashreport {

// Starts the program again (when asked) and ends this process with code 1.
[[noreturn]] void RestartOrTerminate(const TProcessContext& context, bool restart);

}  // namespace crashreport
