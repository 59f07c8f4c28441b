/*
 * Tells which kind of program is running (CGI, WinCGI or windowed) and writes an error page back
 * to the web server that started it. A CGI program is a console program with REQUEST_METHOD set,
 * and it answers through standard output. A WinCGI program is a program that is not a console
 * program and whose command line gives WinCgiOutputFile an output file; WriteWinCgiResponse fills
 * that file. The ISAPI and framework checks always answer false here.
 */
#include "crashreport/webprogram_win.h"

#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "crashreport/sysinfo_win.h"
#include "crashreport/webpage.h"
#include "runtime/exceptions.h"
#include "runtime/os/environment.h"

namespace crashreport {

namespace {

// The command line's parameters, the program's name left out.
std::vector<std::u16string> parameters() {
    std::vector<std::u16string> result;
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) return result;
    for (int i = 1; i < count; ++i) {
        result.emplace_back(reinterpret_cast<const char16_t*>(arguments[i]));
    }
    ::LocalFree(arguments);
    return result;
}

std::u16string winCgiOutputFile() {
    // A console program never counts as WinCGI; otherwise an empty result from WinCgiOutputFile
    // means it is not one.
    return IsConsoleProgram() ? std::u16string() : WinCgiOutputFile(parameters());
}

bool writeAll(HANDLE out, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        // WriteFile may write less than asked, so the loop goes on with the rest; a call that
        // writes nothing stops it rather than spinning forever.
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
        HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        if (out == nullptr || out == INVALID_HANDLE_VALUE ||
            !writeAll(out, CgiErrorResponse(page))) {
            warning = "CGI: Cannot write in the ouput file.";
            return false;
        }
        return true;
    }
    // Not CGI, so the page goes to the WinCGI output file if there is one.
    const std::u16string output = winCgiOutputFile();
    if (output.empty()) {
        warning = "No web server waits for the page.";
        return false;
    }
    try {
        WriteWinCgiResponse(output, page);
        return true;
    } catch (const runtime::Exception& e) {
        // A runtime::Exception from the WinCGI writer becomes the warning instead of escaping the
        // caller.
        warning = "[WinCGI] " + e.Message();
        return false;
    }
}

}  // namespace crashreport
