/*
 * Ends the process with exit code 1. When restart is set, it first starts a new copy with the same
 * command line, the start-up information this process got, and the folder that was current at the
 * reporter's start; a failed start is not reported, and the process ends all the same.
 */
#include "crashreport/pipeline/restart_win.h"

#include <windows.h>

#include <string>

#include "runtime/os/kernel_handles.h"
#include "runtime/strings.h"

namespace crashreport {

void RestartOrTerminate(const TProcessContext& context, bool restart) {
    if (restart) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ::GetStartupInfoW(&startup);
        PROCESS_INFORMATION process{};
        const std::u16string folder = runtime::AnsiToWide(context.StartFolder);
        // Copied into a buffer of its own because CreateProcessW may write into the command line
        // it is given.
        std::wstring commandLine = ::GetCommandLineW();
        if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                             CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr,
                             reinterpret_cast<const wchar_t*>(folder.c_str()), &startup,
                             &process)) {
            // The new copy runs on by itself: its handles close here.
            const runtime::os::TProcessHandle started(process.hProcess);
            const runtime::os::TThreadHandle thread(process.hThread);
        }
    }
    ::TerminateProcess(::GetCurrentProcess(), 1);
    // Keeps control from ever leaving the function, as its [[noreturn]] declaration requires, even
    // if TerminateProcess returns.
    for (;;) ::Sleep(INFINITE);
}

}  // namespace crashreport
