#pragma once

// Runs this benchmark's program again with arguments, its output going
// where this program's goes, and waits for it: a part measured in fresh
// memory, as at a real start.

#include <windows.h>

#include <cstdio>
#include <string>

#include "runtime/os/kernel_handles.h"

namespace bench {

// `arguments` follow the program's quoted name on its command line.
inline void RunSelf(const std::wstring& arguments) {
    std::fflush(stdout);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::printf("  (the child process did not start)\n");
        return;
    }
    const runtime::os::TProcessHandle child(process.hProcess);
    const runtime::os::TThreadHandle thread(process.hThread);
    WaitForSingleObject(child.Get(), INFINITE);
}

}  // namespace bench
