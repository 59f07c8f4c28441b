#pragma once

// The reporter's state, one instance made at its start and kept to the
// process's end (a thread still ending may look at it): the lock that one
// report at a time holds, the processing thread and the events it meets
// the failing thread by, the module list and the options, what the reports
// share, the program's handlers and the send threads.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "crashreport/capture/modules_win.h"
#include "crashreport/dialog/report_view_win.h"
#include "crashreport/options/options_ex_win.h"
#include "crashreport/pipeline/pipeline_types_win.h"
#include "crashreport/sending/internal_warning.h"
#include "crashreport/sending/mx_lookup.h"
#include "runtime/datetime.h"
#include "runtime/os/kernel_handles.h"

namespace crashreport {

// What the reports share: the reporter's start, the report being
// processed and what the last ones left.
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
    // The reporter's own log has said why the program's frames come
    // without lines: it says so once a run.
    bool MissingLinesTold = false;
};

// One failure handed to the processing thread, and its answer.
struct TReportRequest {
    TFailure Failure;
    TFailurePlace Place;
    THandlerKind HandlerKind = hkNone;
    TRaiserType RaiserType = rtHook;
    DWORD CallerId = 0;
    bool Result = true;
};

struct TReporterState {
    std::atomic<bool> Active{false};
    std::atomic<bool> Stopping{false};
    // The reporter holds a use of the socket interface.
    bool SocketsHeld = false;
    // Held by the failing thread for its whole report, and by a send thread
    // for its sending.
    CRITICAL_SECTION Main;
    runtime::os::TEventHandle RequestReady;
    runtime::os::TEventHandle RequestDone;
    runtime::os::TEventHandle CallbackReady;
    runtime::os::TEventHandle CallbackDone;
    runtime::os::TThreadHandle Processing;
    std::atomic<DWORD> ProcessingId{0};
    TReportRequest Pending;
    // The event call the processing thread wants run on the failing thread.
    const std::function<void()>* Callback = nullptr;
    std::unique_ptr<TVvModulesList> ModuleList;
    // The program's own options: its module record's, kept for the
    // library's life.
    TVvModuleOptionsEx* ProgramOptions = nullptr;
    std::unique_ptr<TVvModuleOptionsEx> Current;
    // Set while a report runs (the main lock is held).
    std::atomic<bool> Reporting{false};
    TProcessContext Context;
    std::mutex EventsLock;
    TReporterEvents Events;
    TReportPresenter Presenter;
    TReproduceRequest Reproduce;
    std::optional<TDnsServers> ExchangerServers;
    // Send threads that may still run.
    std::mutex SendersLock;
    std::vector<runtime::os::TThreadHandle> Senders;
};

// The state; none before the reporter's start. Made once, published when
// it is ready, never freed.
TReporterState* ReporterState();
void PublishReporterState(TReporterState* state);

// Whether a report is being processed (its failing thread holds the
// reporter's lock).
bool ReportInProgress();

// Address of the failure most recently reported (a second route to the
// same unhandled exception is not reported again).
uintptr_t LastProcessedAddress();
void NoteProcessedAddress(uintptr_t address);

TProcessContext& ProcessContext();

// The module list and the current options; the processing thread's own
// while a report runs.
TVvModulesList& Modules();
TVvModuleOptionsEx& CurrentOptions();

// The log file's name for the current options.
std::u16string CurrentLogFileName();

void SetReporterEvents(TReporterEvents events);
TReporterEvents CurrentEvents();
void SetReportPresenter(TReportPresenter presenter);
TReportPresenter CurrentPresenter();
void SetReproduceRequest(TReproduceRequest request);
TReproduceRequest CurrentReproduceRequest();

// Where mail exchangers are asked for: the machine's DNS servers, unless
// others are set here (tests set a responder of their own).
void SetMailExchangerServers(std::optional<TDnsServers> servers);
TDnsServers MailExchangerServers();

// Runs an event call on the failing thread (or here, when it cannot).
void RunInFaultingThread(const std::function<void()>& call, bool failingThreadCanRun);

// Runs `work` on a send thread of the reporter's own, which holds the
// reporter's lock for it: it starts when the report in progress has ended,
// and no other report runs meanwhile. The reporter's end waits for it, at
// most kBackgroundSendWaitMs.
void StartSendThread(std::function<void()> work);
inline constexpr DWORD kBackgroundSendWaitMs = 120000;
// Waits for the send threads; false when one still runs after `ms`.
bool WaitForSenders(DWORD ms);

}  // namespace crashreport
