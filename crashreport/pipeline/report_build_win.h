#pragma once

// What one report gathers on the processing thread: the threads as the
// list holds them, the call stacks named from debug data or exports, and
// the report's text with the duplicate test on it.

#include <windows.h>

#include <string>
#include <vector>

#include "crashreport/capture/callstack.h"
#include "crashreport/capture/exception_info.h"
#include "crashreport/capture/modules_win.h"
#include "crashreport/dialog/report_view_win.h"
#include "crashreport/pipeline/pipeline_types_win.h"
#include "crashreport/pipeline/reporter_state_win.h"

namespace crashreport {

// A thread of the list as a report sees it, copied while the list is read.
struct TListedThread {
    DWORD Id;
    HANDLE Handle;
    uintptr_t StackTop;
    bool ThreadObject;
    std::string Class;
    int32_t Priority;
    std::vector<uintptr_t> ResumerTrace;
    DWORD ResumerId;
};

// The threads of the list at one moment.
std::vector<TListedThread> ListThreads();
const TListedThread* FindListed(const std::vector<TListedThread>& threads, DWORD id);
// The threads as their captions name them: a priority not read yet is
// read now.
std::vector<TReportThread> ReportThreads(const std::vector<TListedThread>& threads);

// Appends one stack's frames, named, and hides what repeats within it.
void AppendFrames(TVvStackList& list, TVvModulesList& modules, const uintptr_t* frames,
                  size_t count, bool firstExact, DWORD threadId, bool running);

// The program's module record when the stack lists frames of it without
// lines because its debug information cannot be had (its DebugDataProblem
// says why); none else.
const TVvModuleInfo* ModuleListedWithoutLines(const TVvStackList& stack);

// The exception's message ended by a full stop, as the report shows it.
std::string MessageWithPoint(const TExceptionDescription& d);

// Everything one report gathers and writes.
struct TReportParts {
    TExceptionDescription Exception;
    TVvStackList Stack;
    std::vector<TReportThread> Threads;
    std::string AddressText;
    std::string ModuleName;
    std::vector<std::string> DuplicateKeys;
    std::string MailCopy;
};

// The report's text: header, call stacks, modules, registers.
void BuildReport(TProcessContext& context, TReportParts& r, const TFailure& failure,
                 const CONTEXT* registers);

// Whether the log holds a report with the same keys.
bool DuplicateInLog(const std::u16string& logName, const std::vector<std::string>& keys);

}  // namespace crashreport
