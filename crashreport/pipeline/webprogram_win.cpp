/*
 * Works out whether the running program is a CGI program (a console program with REQUEST_METHOD
 * set) or a WinCGI program (a windowed program whose parameters name an output file), and sends
 * the reporter's error page through standard output or through that file. For CGI programs it can
 * also install a capture that hooks the WriteFile imports of the program image and msvcrt.dll.
 * Through that hook, each successful synchronous write to the standard output handle, made by a
 * thread other than the reporter's, is also appended to a page file in the temporary folder. This
 * happens only while the options ask for it, and only up to kLastHtmlPageCap bytes. The hook and
 * keepPage share one capture record, which InstallCgiPageCapture sets up once and which an SRW
 * lock guards while the page file is written.
 */
#include "crashreport/pipeline/webprogram_win.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <new>
#include <vector>

#include "crashreport/capture/hook_win.h"
#include "crashreport/capture/threadstate_win.h"
#include "crashreport/pipeline/reporter.h"
#include "crashreport/report/attachments.h"
#include "crashreport/report/sysinfo_win.h"
#include "crashreport/report/webpage.h"
#include "runtime/exceptions.h"
#include "runtime/os/environment.h"
#include "runtime/os/files.h"
#include "runtime/os/folders.h"
#include "runtime/os/kernel_handles.h"

namespace crashreport {

namespace {

// The command line's parameters, the program's name left out.
std::vector<std::u16string> parameters() {
    std::vector<std::u16string> result;
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) return result;
    // Index 0 is the program's name, so copying starts at 1: `a.exe x "y z"` gives {x, y z}.
    for (int i = 1; i < count; ++i) {
        // wchar_t is 16 bits on Windows, so the cast reads the same UTF-16 units without
        // converting them.
        result.emplace_back(reinterpret_cast<const char16_t*>(arguments[i]));
    }
    ::LocalFree(arguments);
    return result;
}

// A console program is never taken as WinCGI, so its parameters are not parsed; an empty result
// means no output file.
std::u16string winCgiOutputFile() {
    return IsConsoleProgram() ? std::u16string() : WinCgiOutputFile(parameters());
}

using TWriteFile = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);

// What the standard output's capture keeps. It lies outside the program's
// image: a variable of the image that holds WriteFile's address and is
// called through would read as an import slot to the hooks' search.
struct TPageCapture {
    // kernel32's, and the one the system's own libraries import.
    uintptr_t RealWriteFile;
    uintptr_t RealBaseWriteFile;
    // The standard output handle taken at install; writes to any other handle pass through and are
    // not kept.
    HANDLE Output;
    SRWLOCK Lock;
    // The page file, made at the program's first write.
    runtime::os::TFileHandle Page;
    // Bytes kept so far; each append is clamped to the room left, so this never passes
    // kLastHtmlPageCap.
    size_t Kept;
};
// Null until InstallCgiPageCapture succeeds; once set it is never replaced.
TPageCapture* capture = nullptr;

// Read at each write, so a change of SendFlags takes effect at once; options that throw count as
// keeping no page.
bool keepsPages() {
    try {
        return (CurrentVuvuvuVozOptions().SendFlags() & sfLastHtmlPage) != 0;
    } catch (const runtime::Exception&) {
        return false;
    }
}

// Appends what the program wrote to the page file.
void keepPage(const void* bytes, DWORD count) {
    // The page file is written through the real WriteFile, so its own writes do not re-enter the
    // hook.
    const auto write = reinterpret_cast<TWriteFile>(capture->RealWriteFile);
    ::AcquireSRWLockExclusive(&capture->Lock);
    // The file is created under the lock, so concurrent writers create it once; if creation fails,
    // the next write tries again.
    if (!capture->Page) {
        const std::u16string name =
            runtime::os::WideTempFolder() + std::u16string(LastHtmlPageName);
        capture->Page.Reset(::CreateFileW(reinterpret_cast<const wchar_t*>(name.c_str()),
                                          GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    // With Kept at 1048000, a 1000-byte write keeps 576 bytes and reaches the cap; after that take
    // is 0 and nothing more is written.
    const auto take = static_cast<DWORD>(std::min<size_t>(count, kLastHtmlPageCap - capture->Kept));
    DWORD written = 0;
    if (capture->Page && take > 0 && write(capture->Page.Get(), bytes, take, &written, nullptr)) {
        capture->Kept += written;
    }
    ::ReleaseSRWLockExclusive(&capture->Lock);
}

// Runs the real write first, so the caller sees its result and byte count unchanged.
BOOL WINAPI writeFileHook(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
                          LPOVERLAPPED overlapped) {
    const BOOL ok = reinterpret_cast<TWriteFile>(capture->RealWriteFile)(file, bytes, count,
                                                                         written, overlapped);
    // Overlapped writes and the reporter's own writes, such as its error page, are not kept.
    if (ok && file == capture->Output && overlapped == nullptr && !IsReporterThread() &&
        keepsPages()) {
        // keepPage calls other APIs that may change the last error, so the caller's value is saved
        // and restored.
        const DWORD error = ::GetLastError();
        // With no count pointer, the whole request is taken as written.
        keepPage(bytes, written != nullptr ? *written : count);
        ::SetLastError(error);
    }
    return ok;
}

// WriteFile may write only part of the text, so it loops; a zero-byte write counts as failure so
// the loop cannot spin.
bool writeAll(HANDLE out, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

}  // namespace

bool IsCgiProgram() {
    return IsConsoleProgram() && runtime::os::GetEnv("REQUEST_METHOD").has_value();
}

bool IsWinCgiProgram() {
    return !winCgiOutputFile().empty();
}

bool IsIsapiProgram() {
    return false;
}

bool IsFrameworkProgram() {
    return false;
}

bool IsWebProgram() {
    return IsCgiProgram() || IsWinCgiProgram() || IsIsapiProgram() || IsFrameworkProgram();
}

bool IsWindowedProgram() {
    return !IsWebProgram() && !IsConsoleProgram();
}

bool WriteErrorPage(std::string_view page, std::string& warning) {
    if (IsCgiProgram()) {
        // A missing or failed standard output handle is reported the same way as a failed write.
        HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        if (out == nullptr || out == INVALID_HANDLE_VALUE ||
            !writeAll(out, CgiErrorResponse(page))) {
            warning = "CGI: Cannot write in the ouput file.";
            return false;
        }
        return true;
    }
    // A console program without REQUEST_METHOD also ends up here and gets the "no web server"
    // warning.
    const std::u16string output = winCgiOutputFile();
    if (output.empty()) {
        warning = "No web server waits for the page.";
        return false;
    }
    try {
        WriteWinCgiResponse(output, page);
        return true;
    } catch (const runtime::Exception& e) {
        warning = "[WinCGI] " + e.Message();
        return false;
    }
}

void InstallCgiPageCapture() {
    // Later calls and non-CGI programs return at once.
    if (capture != nullptr || !IsCgiProgram()) return;
    void* memory =
        ::VirtualAlloc(nullptr, sizeof(TPageCapture), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) return;
    // Value-initialised, so Kept starts at 0 and Page starts empty.
    auto* made = new (memory) TPageCapture{};
    ::InitializeSRWLock(&made->Lock);
    made->Output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // Published before hooking, because the hook dereferences it as soon as it is installed.
    capture = made;
    // A page another run left is not this run's.
    (void)runtime::os::DeleteFile(runtime::os::WideTempFolder() + std::u16string(LastHtmlPageName));
    // The program's own writes, and its C runtime's (std::cout, printf),
    // which the runtime library makes itself.
    const auto program = reinterpret_cast<uintptr_t>(::GetModuleHandleW(nullptr));
    const auto runtimeLibrary = reinterpret_cast<uintptr_t>(::GetModuleHandleW(L"msvcrt.dll"));
    try {
        // Redirects the kernel32.dll WriteFile imports of the program and of msvcrt.dll, saving
        // the original address in RealWriteFile for the hook to call.
        HookImport({program, runtimeLibrary}, "kernel32.dll", true, made->RealWriteFile,
                   reinterpret_cast<uintptr_t>(&writeFileHook), "WriteFile");
        // msvcrt.dll's kernelbase.dll import is redirected too, with its original address kept in
        // RealBaseWriteFile.
        HookImport({runtimeLibrary}, "kernelbase.dll", true, made->RealBaseWriteFile,
                   reinterpret_cast<uintptr_t>(&writeFileHook), "WriteFile");
    } catch (const EHookError&) {
        // Unhooked, no page is kept for the report's files; the error page
        // is still written.
    }
}

}  // namespace crashreport
