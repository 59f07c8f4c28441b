#include "runtime/os/windows_version_win.h"

#include <windows.h>

namespace runtime::os {

namespace {

TWindowsVersion ReadVersion() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // The version the program is told, as its manifest allows: what the old
    // checks were written against.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(&info)) return {};
#pragma GCC diagnostic pop
    return {true, info.dwPlatformId == VER_PLATFORM_WIN32_NT, info.dwMajorVersion,
            info.dwMinorVersion};
}

}  // namespace

const TWindowsVersion& WindowsVersion() {
    static const TWindowsVersion version = ReadVersion();
    return version;
}

}  // namespace runtime::os
