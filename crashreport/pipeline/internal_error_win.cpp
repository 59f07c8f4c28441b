/*
 * Handles the reporter's own failures. It describes the exception that ended a step, writes
 * errors, warnings and notes to the reporter's own log and to a debugger, and keeps a last-resort
 * path that writes without allocating. WriteLastResortLine writes nothing until
 * NoteInternalLogFile has stored a name, because `current` starts at -1.
 */
#include "crashreport/pipeline/internal_error_win.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "crashreport/capture/exception_info.h"
#include "crashreport/capture/memory_win.h"
#include "crashreport/capture/modules_win.h"
#include "crashreport/capture/threadstate_win.h"
#include "crashreport/pipeline/reporter_state_win.h"
#include "crashreport/pipeline/send_desktop_win.h"
#include "crashreport/report/report_text.h"
#include "crashreport/report/sysinfo_win.h"
#include "runtime/datetime.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/os/paths.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// The count of code bytes copied from the raise address into Dump, each as "$XX ": 32 bytes give
// 128 characters.
constexpr size_t dumpBytes = 32;

// The noted log's name, for the last resort: two buffers, the one in use
// named by `current`, so a note never changes the name being read.
constexpr size_t nameCapacity = 1024;
std::array<std::array<wchar_t, nameCapacity>, 2> noted{};
std::atomic<int> current{-1};

bool debuggerWatches() {
    return ::IsDebuggerPresent() || InsideDevelopmentEnvironment();
}

std::string now() {
    return FormatReportDate(runtime::Now(), UtcOffsetMinutes());
}

}  // namespace

TInternalError DescribeInternalError(const std::string& step, const std::exception_ptr& error,
                                     uintptr_t address) {
    TInternalError e;
    e.Step = step;
    e.Address = address;
    const TExceptionDescription d = DescribeLanguageException(error, nullptr);
    // An EAbort, or any class that descends from it, marks the error as silent, and
    // ReportInternalError then returns at once.
    e.Abort = d.Valid && d.InheritsFrom("EAbort");
    e.Message =
        d.Valid && d.HasMessage && !d.Message.empty() ? d.Message : "General internal error.";
    uint8_t bytes[dumpBytes];
    // SafeRead guards the copy: an address of 0, or one that cannot be read, leaves Dump empty.
    if (address != 0 && SafeRead(address, bytes, sizeof bytes)) {
        for (const uint8_t b : bytes) e.Dump += "$" + runtime::IntToHex(b, 2) + " ";
    }
    return e;
}

std::u16string InternalLogFileName() {
    return runtime::os::ChangeFileExt(CurrentLogFileName(), u".log");
}

void NoteInternalLogFile(const std::u16string& file) {
    // A name of 1024 or more characters leaves no room for its terminator, so it is dropped and
    // the previous note stays in use.
    if (file.size() >= nameCapacity) return;
    // A `current` of -1 or 1 picks buffer 0, and 0 picks buffer 1. `current` is stored only after
    // the copy and its terminator are in place.
    const int next = current.load() == 0 ? 1 : 0;
    std::copy(file.begin(), file.end(), noted[static_cast<size_t>(next)].begin());
    noted[static_cast<size_t>(next)][file.size()] = L'\0';
    current = next;
}

void WriteLastResortLine(std::string_view line) noexcept {
    const int in = current.load();
    // No log has been noted yet, so there is nowhere to write.
    if (in < 0) return;
    // OPEN_ALWAYS creates the log if it is missing, and FILE_APPEND_DATA puts the line at its end.
    const runtime::os::TFileHandle file(::CreateFileW(noted[static_cast<size_t>(in)].data(),
                                                      FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void ReportInternalError(const TInternalError& e) {
    if (e.Abort) return;
    const std::u16string logFile = InternalLogFileName();
    AppendInternalLog(logFile, InternalErrorText(e, now(), OperatingSystemName()) + "\r\n");
    // Without a debugger or the development environment, the log entry is the whole report.
    if (!debuggerWatches()) return;
    ::OutputDebugStringA(InternalErrorLine(e).c_str());
    TWinSendChannels channels;
    TWinSendDesktop desktop(CurrentOptions());
    OfferInternalBugMail(logFile, e.Message, channels, desktop);
}

// Only the latest warning is kept: each call overwrites both fields of the context.
void ReportInternalWarning(TProcessContext& context, TVuvuvuVozErrorCode code,
                           const std::string& message) {
    context.LastWarningCode = code;
    context.LastWarning = message;
    const std::string line = InternalWarningLine(code, CurrentRaiseAddress(), message);
    ::OutputDebugStringA(line.c_str());
    AppendInternalLog(InternalLogFileName(), now() + " " + line);
}

void ReportInternalNote(const std::string& line) {
    ::OutputDebugStringA(line.c_str());
    AppendInternalLog(InternalLogFileName(), now() + " " + line);
}

void ReportStepFailure(TProcessContext& context, TVuvuvuVozErrorCode code, std::string_view step,
                       const std::exception_ptr& error) {
    ReportInternalWarning(context, code, StepFailureMessage(step, error));
}

void ReporterThreadFailed(DWORD code) {
    // No allocation, no formatting library: the digits by hand.
    char line[] = "Serplow: the exception reporter failed itself (code 00000000); ending.\r\n";
    // `digits` points at the eight zeros after "(code ". The - 1 drops the literal's terminator.
    char* digits = line + sizeof("Serplow: the exception reporter failed itself (code ") - 1;
    // Fills the digits from the last one backwards, four bits each, so code 0xC0000005 gives
    // "C0000005".
    for (int i = 7; i >= 0; --i) {
        digits[i] = "0123456789ABCDEF"[code & 15];
        code >>= 4;
    }
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, sizeof line - 1, &written, nullptr);
    WriteLastResortLine(std::string_view(line, sizeof line - 1));
    ::OutputDebugStringA(line);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    // If the call ever came back, the endless sleep would still keep the function from returning,
    // as [[noreturn]] requires.
    for (;;) ::Sleep(INFINITE);
}

}  // namespace crashreport
