#pragma once

// The reporter's own failures on Windows: described from the exception that
// ended a step, kept as the last internal warning, written to the
// reporter's own log and told to a debugger (see internal_error.h).

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

#include "crashreport/pipeline/reporter_state_win.h"
#include "crashreport/sending/internal_error.h"

namespace crashreport {

TInternalError DescribeInternalError(const std::string& step, const std::exception_ptr& error,
                                     uintptr_t address);
// Writes the error to the reporter's own log; under a debugger (or the
// development environment) also tells the debugger and offers to mail the
// log to the reporter's maker. A silent abort is no failure.
void ReportInternalError(const TInternalError& error);
// Keeps the warning as the last one and writes its line to the reporter's
// own log and to a debugger.
void ReportInternalWarning(TProcessContext& context, TVuvuvuVozErrorCode code,
                           const std::string& message);
// Writes a note (a line that tells what a report lacks, and why) to the
// reporter's own log and to a debugger.
void ReportInternalNote(const std::string& line);
// A step that failed with `error` (a show, log or send step): its warning.
void ReportStepFailure(TProcessContext& context, TVuvuvuVozErrorCode code, std::string_view step,
                       const std::exception_ptr& error);

// The reporter's own log for the current options: the report log's name
// with ".log". Noted for the last resort, which cannot compose it.
std::u16string InternalLogFileName();
void NoteInternalLogFile(const std::u16string& file);
// Appends `line` to the noted log without allocating: for a reporter
// thread that failed itself.
void WriteLastResortLine(std::string_view line) noexcept;

// The last resort of a reporter thread that failed itself: one line to the
// standard error, the reporter's own log and the debugger, without
// allocating, then the process ends.
[[noreturn]] void ReporterThreadFailed(DWORD code);

}  // namespace crashreport
