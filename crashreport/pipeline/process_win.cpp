#include "crashreport/pipeline/process_win.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "crashreport/capture/memory_win.h"
#include "crashreport/capture/stackwalk_win.h"
#include "crashreport/capture/threadstate_win.h"
#include "crashreport/options/texthelpers.h"
#include "crashreport/pipeline/internal_error_win.h"
#include "crashreport/pipeline/restart_win.h"
#include "crashreport/pipeline/send_desktop_win.h"
#include "crashreport/pipeline/send_win.h"
#include "crashreport/pipeline/webprogram_win.h"
#include "crashreport/report/logfile.h"
#include "crashreport/report/logitem.h"
#include "crashreport/report/report_tables_win.h"
#include "crashreport/report/screenshot_win.h"
#include "crashreport/report/sysinfo_win.h"
#include "crashreport/report/webpage.h"
#include "runtime/exceptions.h"
#include "runtime/os/errors.h"
#include "runtime/os/files.h"
#include "runtime/os/folders.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/os/paths.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// Frames kept per thread that is not the failing one.
constexpr size_t otherThreadFrames = 256;
// The report's stack dump: 16 slots of 8 bytes, and 256 bytes of code.
constexpr size_t dumpSlots = 16;
constexpr size_t dumpBytes = 256;

const std::vector<std::string> duplicateIds = {"2.2", "2.3", "2.4", "2.5"};

// Names the code at `address` from its module's debug data, else from the
// module's exports.
TVvDebugInfo lookupDebugInfo(TVvModulesList& modules, uintptr_t address, bool exact, DWORD threadId,
                             bool running) {
    TVvDebugInfo e;
    e.ThreadId = threadId;
    e.Running = running;
    e.Address = exact ? address : CallSiteOf(address);
    TVvModuleInfo* module = modules.FindModuleInfoByAddress(e.Address);
    e.ModuleInfo = module;
    if (module == nullptr) return e;
    e.Kind = dkModule;
    TSourcePosition position;
    const uintptr_t codeBase = module->Handle + CodeBaseOffset;
    if (module->DebugData && e.Address >= codeBase &&
        module->DebugData->Lookup(static_cast<uint32_t>(e.Address - codeBase), position)) {
        e.Kind = dkLine;
        e.UnitName = position.UnitName;
        e.ClassName = position.ClassName;
        e.ProcedureName = position.ProcedureName;
        e.Line = position.Line;
        e.LineOffset = position.LineOffset;
        return e;
    }
    const auto& functions = module->Functions;
    auto it = std::upper_bound(functions.begin(), functions.end(), e.Address,
                               [](uintptr_t a, const TVvFunctionInfo& f) { return a < f.Address; });
    if (it != functions.begin() && e.Address < std::prev(it)->Address + std::prev(it)->Size) {
        ParseExportName(std::prev(it)->Name, "", e);
    }
    return e;
}

// Appends one stack's frames, named, and hides what repeats within it.
void appendFrames(TVvStackList& list, TVvModulesList& modules, const uintptr_t* frames,
                  size_t count, bool firstExact, DWORD threadId, bool running) {
    const size_t first = list.size();
    for (size_t i = 0; i < count; ++i) {
        list.push_back(
            lookupDebugInfo(modules, frames[i], i == 0 && firstExact, threadId, running));
    }
    FilterCallStack(list, first);
}

// A thread of the list as a report sees it, copied while the list is read.
struct ListedThread {
    DWORD Id;
    HANDLE Handle;
    uintptr_t StackTop;
    bool ThreadObject;
    std::string Class;
    int32_t Priority;
    std::vector<uintptr_t> ResumerTrace;
    DWORD ResumerId;
};

std::vector<ListedThread> listThreads() {
    std::vector<ListedThread> threads;
    ForEachThreadState([&](TThreadState& s) {
        threads.push_back(
            {s.ThreadId.load(), s.Handle.Get(), s.StackTop, s.ThreadObject, s.ThreadClass,
             s.Priority,
             std::vector<uintptr_t>(s.ResumerTrace, s.ResumerTrace + s.ResumerTraceCount),
             s.ResumerId});
    });
    return threads;
}

const ListedThread* findListed(const std::vector<ListedThread>& threads, DWORD id) {
    for (const ListedThread& t : threads) {
        if (t.Id == id) return &t;
    }
    return nullptr;
}

// The threads as their captions name them: a priority not read yet is
// read now.
std::vector<TReportThread> reportThreads(const std::vector<ListedThread>& threads) {
    std::vector<TReportThread> result;
    for (const ListedThread& t : threads) {
        int32_t priority = t.Priority;
        if (priority == NoPriority && t.Handle != nullptr) priority = ::GetThreadPriority(t.Handle);
        TReportThread thread{t.Id, {true, "", t.Class}};
        if (priority != static_cast<int32_t>(THREAD_PRIORITY_ERROR_RETURN))
            thread.Facts.Priority = std::to_string(priority);
        result.push_back(thread);
    }
    return result;
}

TThreadFacts factsOf(const std::vector<TReportThread>& threads, DWORD id) {
    for (const TReportThread& t : threads) {
        if (t.Id == id) return t.Facts;
    }
    return {};
}

TCpuState cpuState(const CONTEXT* c, uintptr_t address) {
    TCpuState cpu;
    if (c == nullptr || c->ContextFlags == 0) return cpu;
    cpu.Registers = std::array<uint64_t, RegisterCount>{
        c->Rax, c->Rdi, c->Rbx, c->Rsi, c->Rcx, c->Rsp, c->Rdx, c->Rip, c->R8,
        c->R12, c->R9,  c->R13, c->R10, c->R14, c->R11, c->R15, c->Rbp, c->EFlags};
    cpu.StackPoint = c->Rsp;
    cpu.DumpAddress = address;
    std::vector<uint64_t> stack(dumpSlots);
    std::vector<uint8_t> dump(dumpBytes);
    if (SafeRead(c->Rsp, stack.data(), stack.size() * sizeof stack[0]) &&
        SafeRead(address, dump.data(), dump.size())) {
        cpu.Stack = std::move(stack);
        cpu.Dump = std::move(dump);
    }
    return cpu;
}

std::string messageWithPoint(const TExceptionDescription& d) {
    if (!d.HasMessage) return "Unknown error message.";
    if (d.Message.empty() || d.Message.back() == '.') return d.Message;
    return d.Message + ".";
}

// Everything one report gathers and writes.
struct Report {
    TExceptionDescription Exception;
    TVvStackList Stack;
    std::vector<TReportThread> Threads;
    std::string AddressText;
    std::string ModuleName;
    std::vector<std::string> DuplicateKeys;
    std::string MailCopy;
};

// Writes the report to the standard output of a console program;
// EInOutError with the system's reason when it cannot.
void writeConsole(const TVvModuleOptions& o, const std::string& report) {
    const std::string text = o.GetText(3) + "\r\n\r\n" + report + "\r\n";
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    std::string_view rest = text;
    while (!rest.empty()) {
        DWORD written = 0;
        if (!::WriteFile(out, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) {
            throw runtime::EInOutError(
                runtime::os::SysErrorMessage(static_cast<int>(::GetLastError())));
        }
        if (written == 0) throw runtime::EInOutError("The report was not written.");
        rest.remove_prefix(written);
    }
}

bool duplicateInLog(const std::u16string& logName, const std::vector<std::string>& keys) {
    try {
        return TLogFile(logName).FindDuplicate(duplicateIds, keys);
    } catch (...) {
        return false;
    }
}

// The report's text: header, call stacks, modules, registers.
void buildReport(TProcessContext& context, Report& r, const TFailure& failure,
                 const CONTEXT* registers) {
    TVvModuleOptionsEx& o = CurrentOptions();
    TVvModulesList& modules = Modules();
    const int offset = UtcOffsetMinutes();
    TReportHeader h;
    h.Windowed = IsWindowedProgram();
    h.StartDate = FormatReportDate(context.StartTime, offset);
    TVvModuleInfo* program =
        modules.FindModuleInfo(reinterpret_cast<uintptr_t>(::GetModuleHandleW(nullptr)));
    if (program != nullptr) {
        h.Name = program->Description.size() > 1 ? program->Description
                                                 : runtime::os::ExtractFileName(program->FileName);
        h.Version = program->Version;
        if (program->CompileDate != 0) {
            h.CompilationDate = FormatReportDate(program->CompileDate + offset / 1440.0, offset);
        }
    }
    h.Parameters = CommandLineParameters();
    h.ExceptionDate = FormatReportDate(context.ExceptionTime, offset);
    h.Address = r.AddressText;
    h.Module = r.ModuleName;
    h.Type = r.Exception.Valid ? r.Exception.ClassName() : "Unknown exception type.";
    h.Message = messageWithPoint(r.Exception);
    if (h.Windowed) FillActiveControls(h, context.MainThreadId);
    FillSystemValues(h);
    r.DuplicateKeys = {h.Address, h.Module, h.Type, h.Message};
    context.HeaderText = BuildReportItems(o, h);

    std::vector<TCallStackRow> rows;
    for (const TVvDebugInfo& e : r.Stack) {
        if (ShownInCallStack(o, e.Kind)) rows.push_back(CallStackRowOf(e));
    }
    std::string stacks = BuildCallStackSection(o, rows, [&](const TCallStackRow& row, bool first) {
        return ThreadCaption(o,
                             first         ? tgException
                             : row.Running ? tgRunning
                                           : tgCalling,
                             row.ThreadId, factsOf(r.Threads, row.ThreadId),
                             row.ThreadId == context.MainThreadId, true);
    });
    stacks += BuildModulesSection(o, ModuleRowsOf(modules));
    context.CpuText = BuildCpuSection(o, cpuState(registers, failure.Address));
    context.ReportText = JoinReport(context.HeaderText, stacks, context.CpuText);
    r.MailCopy = context.ReportText;
}

// How a report is shown: a web program answers with an error page, a
// console program writes it out, a windowed one shows the dialog.
enum class TPresentation { Dialog, Console, ErrorPage };

TPresentation presentationOf(TRaiserType raiserType) {
    if (raiserType == rtWeb || (raiserType == rtHook && IsWebProgram())) {
        return TPresentation::ErrorPage;
    }
    if ((raiserType == rtHook || raiserType == rtFramework) && IsConsoleProgram()) {
        return TPresentation::Console;
    }
    return TPresentation::Dialog;
}

bool sendErrorPage(TProcessContext& context, const std::string& page) {
    std::string warning;
    if (WriteErrorPage(page, warning)) return true;
    ReportInternalWarning(context, eeShowError, warning);
    return false;
}

// The screen as the failure left it, taken before the report shows when a
// picture may be sent, and let go at the end of the report, sent or not.
class TScreenshotScope {
  public:
    TScreenshotScope(const TVvModuleOptions& options, DWORD focusThread) {
        if (options.SendFlags() & sfScreenshot) (void)CaptureScreen(options, focusThread);
    }
    ~TScreenshotScope() { ReleaseScreenshot(); }
    TScreenshotScope(const TScreenshotScope&) = delete;
    TScreenshotScope& operator=(const TScreenshotScope&) = delete;
};

// The log step: append the report (unless it repeats a logged one), keeping
// the newest entries.
bool saveLogFile(TProcessContext& context, Report& r, const TReportEvent& event,
                 const TReporterEvents& events, bool failingThreadRuns) {
    TVvModuleOptionsEx& o = CurrentOptions();
    bool success = true;
    context.LastWarningCode = eeNone;
    if (events.OnAction)
        RunInFaultingThread([&] { events.OnAction(event, 2, success); }, failingThreadRuns);
    bool retry = false;
    do {
        retry = false;
        try {
            TLogFile log(CurrentLogFileName());
            if (!context.Duplicate) {
                log.AddEntry(context.ReportText, o.LogEntriesKept());
                if (o.SendFlags() & sfWholeLog) r.MailCopy = log.Text();
                if (success) log.Save();
            }
        } catch (...) {
            ReportStepFailure(context, eeLogError, "Log", std::current_exception());
            success = false;
        }
        if (!success && events.OnError) {
            RunInFaultingThread([&] { events.OnError(event, 3, retry); }, failingThreadRuns);
            if (retry) success = true;
        }
    } while (retry);
    if (events.OnAction)
        RunInFaultingThread([&] { events.OnAction(event, 3, success); }, failingThreadRuns);
    return success;
}

}  // namespace

bool ProcessException(TProcessContext& context, const TFailure& failure, const TFailurePlace& place,
                      THandlerKind handlerKind, TRaiserType raiserType) {
    TVvModulesList& modules = Modules();
    TVvModuleOptionsEx& o = CurrentOptions();
    const DWORD failingThread = place.ThreadId;
    context.Step = 1;
    context.ExceptionTime = runtime::Now();
    const std::vector<ListedThread> threads = listThreads();
    if (failure.Address != 0) NoteProcessedAddress(failure.Address);

    context.Step = 2;
    modules.DropChangedModules();

    // The options and debug data of the module where it happened, else the
    // program's.
    context.Step = 101;
    const auto program = reinterpret_cast<uintptr_t>(::GetModuleHandleW(nullptr));
    TVvModuleInfo* module = modules.FindModuleInfoByAddress(failure.Address);
    TVvModuleInfo* own = modules.FindModuleInfo(program);
    if (module == nullptr || !module->DebugData) module = own;
    if ((module == nullptr || (o.BehaviourFlags() & bfMainModuleData)) && own != nullptr &&
        own->DebugData) {
        module = own;
    }
    context.Step = 104;
    if (module != nullptr) {
        o.Assign(module->Options.get());
        o.SetModuleName(module->FileName);
    }
    NoteInternalLogFile(InternalLogFileName());

    // The program's main window comes to the front for its report.
    if (raiserType == rtFramework || (raiserType == rtHook && IsWindowedProgram())) {
        if (HWND main = FindMainWindow(::GetCurrentProcessId())) {
            if (::IsIconic(main)) {
                ::PostMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
                ::ShowWindowAsync(main, SW_SHOW);
            } else {
                ::SetForegroundWindow(::GetLastActivePopup(main));
            }
        }
    }

    Report r;
    TVvModuleInfo* where = modules.FindModuleInfoByAddress(failure.Address);
    r.ModuleName = where != nullptr ? runtime::os::ExtractFileName(where->FileName) : std::string();
    r.AddressText = failure.Address != 0
                        ? runtime::IntToHex(static_cast<int64_t>(failure.Address), 16)
                        : std::string();
    if (failure.Hang) {
        r.Exception = DescribeHang(o.FrozenText());
    } else if (failure.Code != 0) {
        r.Exception = DescribeFault(failure.Code, failure.Address, r.ModuleName, failure.AccessKind,
                                    failure.AccessAddress);
    } else {
        r.Exception = DescribeLanguageException(failure.Exception, failure.ThrownType);
    }
    // Nothing to report: no exception at all, a silent abort, or a module
    // whose reporting is off; whoever handles it goes on as without us.
    if (!r.Exception.Valid || r.Exception.InheritsFrom("EAbort") ||
        (module != nullptr && module->Options && module->Options->Active() == 0)) {
        return true;
    }

    context.Step = 201;
    if (handlerKind != hkThreadClass && o.FilterActive()) {
        const auto& classes = o.FilterClasses();
        for (size_t i = 0; i < classes.size(); ++i) {
            if (!r.Exception.InheritsFrom(classes[i])) continue;
            const std::string message = i < o.FilterMessages().size() ? o.FilterMessages()[i] : "";
            if (!message.empty()) {
                ::MessageBoxA(
                    nullptr, message.c_str(), o.GetText(0).c_str(),
                    MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION);
            }
            if (context.TerminateRequest) RestartOrTerminate(context, o.TerminateAction() == 1);
            return false;
        }
    }

    // Call stacks: the failing thread (from the raise, else its live stack),
    // the thread that started it, then every other thread the options ask
    // for, all stopped together.
    context.Step = 4;
    TThreadState* failingState = FindThreadState(failingThread);
    const CONTEXT* registers = place.Context;
    if (registers == nullptr && failingState != nullptr &&
        failingState->Raise.Context.ContextFlags != 0) {
        registers = &failingState->Raise.Context;
    }
    TUnwindModules snapshot;
    snapshot.Refresh();
    // A damaged stack makes a walk fault: this thread's guard ends it.
    TThreadState* self = CurrentThreadState();
    TWalkGuard* guard = self != nullptr ? &self->Guard : nullptr;
    if (place.Frames != nullptr) {
        appendFrames(r.Stack, modules, place.Frames, place.FrameCount, place.FirstFrameExact,
                     failingThread, true);
    } else if (registers != nullptr) {
        std::vector<uintptr_t> frames(otherThreadFrames);
        const size_t count = WalkStack(guard, *registers, place.StackTop, snapshot,
                                       TWalk::OtherStack, frames.data(), frames.size())
                                 .Count;
        appendFrames(r.Stack, modules, frames.data(), count, true, failingThread, true);
    }
    if (const ListedThread* t = findListed(threads, failingThread);
        t != nullptr && !t->ResumerTrace.empty()) {
        appendFrames(r.Stack, modules, t->ResumerTrace.data(), t->ResumerTrace.size(), false,
                     failingThread, false);
    }
    std::vector<TThreadCapture> wanted;
    for (const ListedThread& t : threads) {
        if (t.Id == failingThread || t.Id == ::GetCurrentThreadId()) continue;
        const bool classThread = t.Id == context.MainThreadId || t.ThreadObject;
        const uint8_t flag = classThread ? csClassThreads : csOtherThreads;
        if ((o.CallStackFlags() & flag) == 0) continue;
        TThreadCapture capture;
        capture.ThreadId = t.Id;
        capture.Handle = t.Handle;
        capture.StackTop = t.StackTop;
        wanted.push_back(capture);
    }
    {
        TThreadCaptures captures(wanted, otherThreadFrames);
        captures.Capture(snapshot, guard);
        for (const TThreadCapture& c : captures.Threads()) {
            appendFrames(r.Stack, modules, c.Frames, c.Count, true, c.ThreadId, true);
            if (const ListedThread* t = findListed(threads, c.ThreadId);
                t != nullptr && !t->ResumerTrace.empty()) {
                appendFrames(r.Stack, modules, t->ResumerTrace.data(), t->ResumerTrace.size(),
                             false, c.ThreadId, false);
            }
        }
    }

    // Threads the options ask to pause while the report is shown; resumed
    // however the report ends.
    struct Paused {
        std::vector<HANDLE> handles;
        ~Paused() {
            for (HANDLE h : handles) ::ResumeThread(h);
        }
    } paused;
    std::vector<HANDLE>& suspended = paused.handles;
    if (handlerKind != hkThreadClass) {
        const uint8_t b = o.BehaviourFlags();
        for (const ListedThread& t : threads) {
            if (t.Id == failingThread || t.Id == ::GetCurrentThreadId() || t.Handle == nullptr) {
                continue;
            }
            bool pause;
            if (t.Id == context.MainThreadId) {
                pause = (b & bfSuspendClassThreads) != 0 && (b & bfNotMainThread) == 0;
            } else if (t.ThreadObject) {
                pause = (b & bfSuspendClassThreads) != 0;
            } else {
                pause = (b & bfSuspendOtherThreads) != 0;
            }
            if (pause && SuspendOutsideLocks(t.Handle)) suspended.push_back(t.Handle);
        }
    }

    context.Step = 6;
    bool handle = true;
    if (o.LogFlags() & lfModulesSection) modules.RefreshModules();

    context.Step = 7;
    r.Threads = reportThreads(threads);
    buildReport(context, r, failure, registers);
    const TReporterEvents events = CurrentEvents();
    const TReportEvent event{&r.Exception, failure.Address, failingThread, &context.ReportText};
    // Events run on the failing thread, unless its stack ran out.
    const bool failingThreadRuns = failure.Code != EXCEPTION_STACK_OVERFLOW &&
                                   failingThread == place.ThreadId && !failure.Hang;
    const auto duplicateTest = [&] {
        context.Duplicate = (o.LogFlags() & lfSuppressDuplicates) != 0 &&
                            duplicateInLog(CurrentLogFileName(), r.DuplicateKeys);
    };
    duplicateTest();

    context.Step = 705;
    context.LastWarningCode = eeNone;
    const TScreenshotScope screenshot(o, context.MainThreadId);
    context.Step = 706;
    context.LastHtmlPage =
        IsCgiProgram() ? ReadLastHtmlPage(runtime::os::WideTempFolder()) : std::string();
    if (events.OnExceptionNotify) {
        RunInFaultingThread([&] { events.OnExceptionNotify(event, handle); }, failingThreadRuns);
        duplicateTest();
    }

    if (handle) {
        context.Step = 8;
        if (o.BehaviourFlags() & bfRepeatCrashRule) {
            context.RepeatCrashTimes.push_back(context.ExceptionTime);
            const size_t keep = static_cast<size_t>(std::max(o.RepeatCrashCount(), 0));
            while (context.RepeatCrashTimes.size() > keep) {
                context.RepeatCrashTimes.erase(context.RepeatCrashTimes.begin());
            }
        }
        std::string custom;
        if (events.OnCustomData) {
            RunInFaultingThread([&] { events.OnCustomData(event, custom); }, failingThreadRuns);
            duplicateTest();
        }
        context.Step = 9;
        ++context.ErrorCount;
        context.Step = 10;
        std::string last = messageWithPoint(r.Exception);
        for (char& c : last) {
            if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') c = ' ';
        }
        context.LastExceptMessage = last;

        context.Step = 11;
        TDialogChoices choices;
        choices.Send = o.MailMode() != 0 || o.UploadMode() != 0;
        choices.Screenshot = (o.SendFlags() & sfScreenshot) != 0;
        TReportView view{};
        view.Exception = &r.Exception;
        view.ReportText = &context.ReportText;
        view.Message = &context.LastExceptMessage;
        view.Choices = &choices;
        view.Options = &o;
        view.HeaderText = &context.HeaderText;
        view.CpuText = &context.CpuText;
        view.CustomData = &custom;
        view.CallStack = &r.Stack;
        view.ModuleList = &modules;
        view.Threads = &r.Threads;
        view.MainThreadId = context.MainThreadId;
        view.ReportCount = context.ErrorCount;
        view.Duplicate = context.Duplicate;
        view.TerminateRequest = &context.TerminateRequest;
        if (events.OnAction) {
            view.OnAction = [&](int action, bool& success) {
                RunInFaultingThread([&] { events.OnAction(event, action, success); },
                                    failingThreadRuns);
            };
        }
        view.DataFolder = context.DataFolder;
        if (o.DialogFlags() & dfShowReport) {
            context.Step = 12;
            bool success = true;
            if (events.OnAction)
                RunInFaultingThread([&] { events.OnAction(event, 0, success); }, failingThreadRuns);
            if (success) {
                context.Step = 13;
                const TPresentation presentation = presentationOf(raiserType);
                if (presentation == TPresentation::ErrorPage) {
                    success =
                        sendErrorPage(context, ReportErrorPage(o, context.ReportText, NewPageId()));
                } else if (presentation == TPresentation::Console) {
                    try {
                        writeConsole(o, context.ReportText);
                    } catch (...) {
                        ReportStepFailure(context, eeShowError, "Console",
                                          std::current_exception());
                        success = false;
                    }
                } else if (const TReportPresenter presenter = CurrentPresenter()) {
                    try {
                        if (!presenter(view)) {
                            ReportInternalWarning(context, eeShowError,
                                                  "Cannot show the DialogBox window.");
                            success = false;
                        }
                    } catch (...) {
                        ReportStepFailure(context, eeShowError, "GUI", std::current_exception());
                        success = false;
                    }
                } else {
                    ::MessageBoxA(
                        nullptr, context.LastExceptMessage.c_str(), o.GetText(2).c_str(),
                        MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION);
                }
            }
            context.Step = 14;
            if (events.OnAction)
                RunInFaultingThread([&] { events.OnAction(event, 1, success); }, failingThreadRuns);
        } else if (IsWebProgram()) {
            // The browser still gets an answer: the message alone.
            sendErrorPage(context,
                          BuildHtmlErrorText(o, context.LastExceptMessage, true, NewPageId()));
        }
        // Sections added after the header: what the program and the user
        // tell, through the section builder, so no text of theirs can end
        // a log entry early.
        const auto addSection = [&](int firstHeader, const std::string& title,
                                    const std::string& text) {
            TLogItem item(firstHeader);
            item.AddHeader(title);
            item.AddItem("", text);
            const std::string section = item.GetText() + "\r\n";
            const size_t at = context.HeaderText.size() + 2;
            context.ReportText.insert(std::min(at, context.ReportText.size()), section);
            context.HeaderText += "\r\n" + item.GetText();
            r.MailCopy = context.ReportText;
        };
        if (!custom.empty()) addSection(6, o.GetText(13), custom);
        if ((o.LogFlags() & lfAskReproduceSteps) && !IsConsoleProgram() && !context.Duplicate &&
            (o.MailMode() != 0 || o.UploadMode() != 0 || o.SaveLogFile())) {
            if (const TReproduceRequest request = CurrentReproduceRequest()) {
                const std::string steps = runtime::Trim(request(view));
                if (!steps.empty()) addSection(7, o.GetText(81), steps);
            }
        }

        const bool toBeSent = (o.MailMode() != 0 || o.UploadMode() != 0) && !context.Duplicate &&
                              (choices.Send || (o.DialogFlags() & dfShowReport) == 0);
        TAttachmentContext sendFiles;
        sendFiles.Options = &o;
        sendFiles.TempFolder =
            runtime::os::IncludeTrailingPathDelimiter(runtime::os::WideTempFolder());
        sendFiles.LogFileName = CurrentLogFileName();
        sendFiles.ExceptionTime = context.ExceptionTime;
        sendFiles.ScreenshotChosen = choices.Screenshot;
        sendFiles.HtmlPageKept = !context.LastHtmlPage.empty();
        const std::u16string screenshotFile = ScreenshotFile(sendFiles);
        // The screen goes with the report as a file.
        if (toBeSent && ScreenshotTaken()) (void)SaveScreenshotPNG(screenshotFile);

        context.Step = 15;
        if (o.LogFlags() & lfDeleteOnNewVersion) {
            try {
                const std::u16string logName = CurrentLogFileName();
                const TLogFile log(logName);
                const std::string logged = log.ItemValue("1.3", log.Count() - 1);
                const std::string running = own != nullptr ? own->Version : std::string();
                if (!logged.empty() && logged != running) (void)runtime::os::DeleteFile(logName);
            } catch (...) {
            }
        }
        if (o.SaveLogFile()) saveLogFile(context, r, event, events, failingThreadRuns);
        if (choices.CopyToClipboard) CopyReportToClipboard(context.ReportText);

        context.Step = 16;
        if (toBeSent) {
            auto job = std::make_unique<TSendJob>(o);
            job->Request.Files = sendFiles;
            job->Request.Files.Options = job->Options.get();
            job->Request.Files.MailLogCopy = r.MailCopy;
            job->Request.ReportText = context.ReportText;
            job->Request.LastHtmlPage = context.LastHtmlPage;
            job->Request.CgiProgram = IsCgiProgram();
            job->Request.Dns = MailExchangerServers();
            job->Exception = r.Exception;
            job->Address = failure.Address;
            job->ThreadId = failingThread;
            job->EventReportText = context.ReportText;
            job->Events = events;
            job->FailingThreadRuns = failingThreadRuns;
            job->HandlerKind = handlerKind;
            SendReport(context, std::move(job));
        }
        // A background send applies the rule itself once it is done.
        if ((o.SendFlags() & sfBackground) == 0) CheckRepeatedCrash(context, o, screenshotFile);
    }

    for (HANDLE h : suspended) ::ResumeThread(h);
    suspended.clear();

    context.Step = 18;
    if (handlerKind != hkThreadClass && (o.SendFlags() & sfBackground) == 0 &&
        context.TerminateRequest) {
        RestartOrTerminate(context, o.TerminateAction() == 1);
    }
    return !handle;
}

}  // namespace crashreport
