/*
 * Sets the shared OldWindows flag when the Windows version is unknown or its major number is below
 * 5.
 */
#include <windows.h>

#include "core/old_windows.h"
#include "core/state.h"
#include "runtime/os/windows_version_win.h"

namespace core {

bool CheckOldWindows() {
    const runtime::os::TWindowsVersion& version = runtime::os::WindowsVersion();
    OldWindows = !version.Known || version.Major < 5;
    return OldWindows;
}

}  // namespace core
