#pragma once

// The report pipeline: one report at a time, built on a processing thread
// that is started with the reporter and waits for work, while the thread
// that failed waits (the main thread keeps its windows painted).

#include <windows.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crashreport/callstack.h"
#include "crashreport/dialog_rows.h"
#include "crashreport/exception_info.h"
#include "crashreport/modules_win.h"
#include "crashreport/mx_lookup.h"
#include "crashreport/reporter.h"
#include "crashreport/threadstate_win.h"

namespace crashreport {

// How the exception was handled where it was raised.
enum THandlerKind : uint8_t {
    hkNone = 0,
    hkInterface = 1,    // an interface call's automatic handler
    hkThreadClass = 2,  // the thread class's own wrapper: reported when it leaves the thread
};

// What failed.
struct TFailure {
    // A language exception; empty for a fault or a hang.
    std::exception_ptr Exception;
    const std::type_info* ThrownType = nullptr;
    // A processor fault's code (0: none).
    DWORD Code = 0;
    ULONG_PTR AccessKind = 0;
    ULONG_PTR AccessAddress = 0;
    // A main thread that stopped answering.
    bool Hang = false;
    // Where it was raised (the throw's call) or faulted.
    uintptr_t Address = 0;
};

// Where the failure's stack comes from.
struct TFailurePlace {
    // The thread shown as the exception thread.
    DWORD ThreadId = 0;
    // Its registers (none: the thread's raise record, when it has one).
    const CONTEXT* Context = nullptr;
    uintptr_t StackTop = 0;
    // Frames already taken (the raise record's, or the hung thread's);
    // none: walk the thread's live stack from Context.
    const uintptr_t* Frames = nullptr;
    size_t FrameCount = 0;
    bool FirstFrameExact = true;
};

// Hands the failure to the processing thread and waits. True when nothing
// was reported (inactive, a report already running on this thread, options
// inactive) or an event cancelled the handling.
bool DispatchException(const TFailure& failure, const TFailurePlace& place,
                       THandlerKind handlerKind, TRaiserType raiserType);

// The last resort of a reporter thread that failed itself: one line to the
// standard error and the debugger, without allocating, then the process
// ends.
[[noreturn]] void ReporterThreadFailed(DWORD code);

// Runs `work` on a send thread of the reporter's own, which holds the
// reporter's lock for it: it starts when the report in progress has ended,
// and no other report runs meanwhile. The reporter's end waits for it, at
// most kBackgroundSendWaitMs.
void StartSendThread(std::function<void()> work);
inline constexpr DWORD kBackgroundSendWaitMs = 120000;

// Whether the calling thread is one of the reporter's own.
bool IsReporterThread();
// Whether a report is being processed (its failing thread holds the
// reporter's lock).
bool ReportInProgress();

// Address of the failure most recently reported (a second route to the
// same unhandled exception is not reported again).
uintptr_t LastProcessedAddress();

// Event handlers (none in this program); each is called on the failing
// thread while its report is processed.
struct TReportEvent {
    const TExceptionDescription* Exception;
    uintptr_t Address;
    DWORD ThreadId;
    const std::string* ReportText;
};
struct TReporterEvents {
    // After the report is built; clearing `handle` cancels the handling.
    std::function<void(const TReportEvent&, bool& handle)> OnExceptionNotify;
    // 0/1 around showing, 2/3 around saving; `success` may be cleared.
    std::function<void(const TReportEvent&, int action, bool& success)> OnAction;
    // After a failed save (action 3); `retry` repeats it.
    std::function<void(const TReportEvent&, int action, bool& retry)> OnError;
    // Before showing: text for the "Other Information" section.
    std::function<void(const TReportEvent&, std::string& text)> OnCustomData;
    // While sending: the files sent with the report, to change.
    std::function<void(const TReportEvent&, std::vector<std::u16string>& files)> OnAttachedFiles;
    // Before an HTTP upload: the form's fields, paired by index.
    std::function<void(const TReportEvent&, std::vector<std::string>& names,
                       std::vector<std::string>& values)>
        OnWebFields;
};
void SetReporterEvents(TReporterEvents events);

// What the user chose in the report dialog; it starts from the options.
struct TDialogChoices {
    bool Send = false;
    bool Screenshot = false;
    bool CopyToClipboard = false;
};

// A thread of the report, as its captions name it.
struct TReportThread {
    DWORD Id = 0;
    TThreadFacts Facts;
};

// Presents a report to the user; the report dialog installs itself here.
// Without one, a windowed program shows the message in a message box.
struct TReportView {
    const TExceptionDescription* Exception;
    const std::string* ReportText;
    const std::string* Message;
    TDialogChoices* Choices;
    // What the dialog's pages show: the options of the report, the report's
    // header and CPU parts, the custom data, the call stacks, the modules
    // and the threads.
    const TVvModuleOptions* Options = nullptr;
    const std::string* HeaderText = nullptr;
    const std::string* CpuText = nullptr;
    const std::string* CustomData = nullptr;
    const TVvStackList* CallStack = nullptr;
    TVvModulesList* ModuleList = nullptr;
    const std::vector<TReportThread>* Threads = nullptr;
    DWORD MainThreadId = 0;
    // Reports so far, this one included; whether this one repeats a logged
    // report (it is then neither logged nor sent).
    int ReportCount = 0;
    bool Duplicate = false;
    // Set when the user asks for the program to end (or start again).
    bool* TerminateRequest = nullptr;
    // The program's action event, none without a handler. Action 8 asks
    // before the program ends; clearing `success` keeps it running.
    std::function<void(int action, bool& success)> OnAction;
    // The folder of the dialog's profile; empty: nothing is kept.
    std::u16string DataFolder;
};
// False when the report could not be shown.
using TReportPresenter = std::function<bool(const TReportView&)>;
void SetReportPresenter(TReportPresenter presenter);

// Asks the user for the steps that led to the failure, when the options
// want them; the answer becomes a section of the logged report.
using TReproduceRequest = std::function<std::string(const TReportView&)>;
void SetReproduceRequest(TReproduceRequest request);

// Where mail exchangers are asked for: the machine's DNS servers, unless
// others are set here (tests set a responder of their own).
void SetMailExchangerServers(std::optional<TDnsServers> servers);
TDnsServers MailExchangerServers();

// The module list and the current options; the processing thread's own
// while a report runs.
TVvModulesList& Modules();
TVvModuleOptionsEx& CurrentOptions();

// The log file's name for the current options.
std::u16string CurrentLogFileName();

}  // namespace crashreport
