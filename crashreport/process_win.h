#pragma once

// The steps of one report, run on the processing thread.

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "crashreport/internal_warning.h"
#include "crashreport/pipeline_win.h"
#include "runtime/datetime.h"

namespace crashreport {

// The reporter's state across reports.
struct TProcessContext {
    std::u16string DataFolder;
    runtime::TDateTime StartTime = 0;
    std::string StartFolder;
    DWORD MainThreadId = 0;
    uintptr_t MainStackTop = 0;
    int ErrorCount = 0;
    runtime::TDateTime ExceptionTime = 0;
    // Times of the last reports, oldest first (the repeated-crash rule).
    std::vector<runtime::TDateTime> RepeatCrashTimes;
    int Step = 0;
    bool TerminateRequest = false;
    // The last failure of a show, log or send step.
    TVuvuvuVozErrorCode LastWarningCode = eeNone;
    std::string LastWarning;
    // The report of the failure being processed.
    std::string ReportText;
    std::string HeaderText;
    std::string CpuText;
    std::string LastExceptMessage;
    bool Duplicate = false;
    // The last page a CGI program sent, kept for the report's files.
    std::string LastHtmlPage;
};

TProcessContext& ProcessContext();

// One report: true only when an event cancelled the reporter's handling.
bool ProcessException(TProcessContext& context, const TFailure& failure, const TFailurePlace& place,
                      THandlerKind handlerKind, TRaiserType raiserType);

// Starts the program again (when asked) and ends this process with code 1.
[[noreturn]] void RestartOrTerminate(const TProcessContext& context, bool restart);

// Runs an event call on the failing thread (or here, when it cannot).
void RunInFaultingThread(const std::function<void()>& call, bool failingThreadCanRun);
TReporterEvents CurrentEvents();
TReportPresenter CurrentPresenter();
TReproduceRequest CurrentReproduceRequest();

// A call-stack entry as the report's tables show it.
TCallStackRow CallStackRowOf(const TVvDebugInfo& entry);
// The modules as the report's tables show them.
std::vector<TModuleRow> ModuleRowsOf(TVvModulesList& modules);
void NoteProcessedAddress(uintptr_t address);

}  // namespace crashreport
