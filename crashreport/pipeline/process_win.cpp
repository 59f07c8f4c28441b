#include "crashreport/pipeline/process_win.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "crashreport/capture/libdata_win.h"
#include "crashreport/capture/modules_win.h"
#include "crashreport/capture/stackwalk_win.h"
#include "crashreport/capture/threadstate_win.h"
#include "crashreport/pipeline/internal_error_win.h"
#include "crashreport/pipeline/report_build_win.h"
#include "crashreport/pipeline/report_steps.h"
#include "crashreport/pipeline/restart_win.h"
#include "crashreport/pipeline/send_desktop_win.h"
#include "crashreport/pipeline/send_win.h"
#include "crashreport/pipeline/webprogram_win.h"
#include "crashreport/report/logfile.h"
#include "crashreport/report/logitem.h"
#include "crashreport/report/screenshot_win.h"
#include "crashreport/report/sysinfo_win.h"
#include "crashreport/report/webpage.h"
#include "crashreport/sending/box_flags.h"
#include "runtime/exceptions.h"
#include "runtime/os/errors.h"
#include "runtime/os/files.h"
#include "runtime/os/folders.h"
#include "runtime/os/paths.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// Frames kept per thread that is not the failing one.
constexpr size_t otherThreadFrames = 256;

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
bool saveLogFile(TProcessContext& context, TReportParts& r, const TReportEvent& event,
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

// The threads the options ask to pause while the report is shown; resumed
// however the report ends.
class TPausedThreads {
  public:
    TPausedThreads() = default;
    ~TPausedThreads() { Resume(); }
    TPausedThreads(const TPausedThreads&) = delete;
    TPausedThreads& operator=(const TPausedThreads&) = delete;

    void Pause(HANDLE thread) {
        if (SuspendOutsideLocks(thread)) handles_.push_back(thread);
    }
    void Resume() {
        for (HANDLE h : handles_) ::ResumeThread(h);
        handles_.clear();
    }

  private:
    std::vector<HANDLE> handles_;
};

// One report, step by step, on the processing thread: what the steps
// share is the session's state, and each step names itself in the
// context, so that a failure inside it is told with its number.
class TReportSession {
  public:
    TReportSession(TProcessContext& context, const TFailure& failure, const TFailurePlace& place,
                   THandlerKind handlerKind, TRaiserType raiserType)
        : context_(context),
          failure_(failure),
          place_(place),
          handlerKind_(handlerKind),
          raiserType_(raiserType),
          modules_(Modules()),
          o_(CurrentOptions()),
          failingThread_(place.ThreadId) {}

    // True only when an event cancelled the reporter's handling.
    bool Run() {
        start();
        enter(TReportStep::DropChangedModules);
        modules_.DropChangedModules();
        chooseModule();
        bringMainWindowToFront();
        describeException();
        // Nothing to report: no exception at all, a silent abort, or a
        // module whose reporting is off; whoever handles it goes on as
        // without us.
        if (!r_.Exception.Valid || r_.Exception.InheritsFrom("EAbort") ||
            (module_ != nullptr && module_->Options && module_->Options->Active() == 0)) {
            return true;
        }
        if (filtered()) return false;
        takeCallStacks();
        tellMissingLines();
        if (handlerKind_ != hkThreadClass) pauseThreads();
        enter(TReportStep::ListModules);
        if (o_.LogFlags() & lfModulesSection) modules_.RefreshModules();
        buildReportText();
        captureScreen();
        notifyException();
        if (handle_) handleReport();
        paused_.Resume();
        terminateWhenAsked();
        return !handle_;
    }

  private:
    void enter(TReportStep step) { context_.Step = ReportStepNumber(step); }

    void start() {
        enter(TReportStep::Start);
        context_.ExceptionTime = runtime::Now();
        threads_ = ListThreads();
        if (failure_.Address != 0) NoteProcessedAddress(failure_.Address);
    }

    // The options and debug data of the module where it happened, else the
    // program's.
    void chooseModule() {
        enter(TReportStep::ChooseModule);
        const auto program = reinterpret_cast<uintptr_t>(::GetModuleHandleW(nullptr));
        module_ = modules_.FindModuleInfoByAddress(failure_.Address);
        own_ = modules_.FindModuleInfo(program);
        if (module_ == nullptr || ModuleDebugData(*module_) == nullptr) module_ = own_;
        if ((module_ == nullptr || (o_.BehaviourFlags() & bfMainModuleData)) && own_ != nullptr &&
            ModuleDebugData(*own_) != nullptr) {
            module_ = own_;
        }
        enter(TReportStep::CopyOptions);
        if (module_ != nullptr) {
            o_.Assign(module_->Options.get());
            o_.SetModuleName(module_->FileName);
        }
        NoteInternalLogFile(InternalLogFileName());
    }

    // The program's main window comes to the front for its report.
    void bringMainWindowToFront() const {
        if (raiserType_ != rtFramework && (raiserType_ != rtHook || !IsWindowedProgram())) return;
        const HWND main = FindMainWindow(::GetCurrentProcessId());
        if (main == nullptr) return;
        if (::IsIconic(main)) {
            ::PostMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
            ::ShowWindowAsync(main, SW_SHOW);
        } else {
            ::SetForegroundWindow(::GetLastActivePopup(main));
        }
    }

    void describeException() {
        const TVvModuleInfo* where = modules_.FindModuleInfoByAddress(failure_.Address);
        r_.ModuleName =
            where != nullptr ? runtime::os::ExtractFileName(where->FileName) : std::string();
        r_.AddressText = failure_.Address != 0
                             ? runtime::IntToHex(static_cast<int64_t>(failure_.Address), 16)
                             : std::string();
        if (failure_.Hang) {
            r_.Exception = DescribeHang(o_.FrozenText());
        } else if (failure_.Code != 0) {
            r_.Exception = DescribeFault(failure_.Code, failure_.Address, r_.ModuleName,
                                         failure_.AccessKind, failure_.AccessAddress);
        } else {
            r_.Exception = DescribeLanguageException(failure_.Exception, failure_.ThrownType);
        }
    }

    // A class the options filter out ends the report here, its message (when
    // it has one) shown instead.
    bool filtered() {
        enter(TReportStep::Filter);
        if (handlerKind_ == hkThreadClass || !o_.FilterActive()) return false;
        const auto& classes = o_.FilterClasses();
        for (size_t i = 0; i < classes.size(); ++i) {
            if (!r_.Exception.InheritsFrom(classes[i])) continue;
            const std::string message =
                i < o_.FilterMessages().size() ? o_.FilterMessages()[i] : "";
            if (!message.empty()) {
                ::MessageBoxA(nullptr, message.c_str(), o_.GetText(0).c_str(),
                              kInformationBoxFlags);
            }
            if (context_.TerminateRequest) RestartOrTerminate(context_, o_.TerminateAction() == 1);
            return true;
        }
        return false;
    }

    // Call stacks: the failing thread (from the raise, else its live stack),
    // the thread that started it, then every other thread the options ask
    // for, all stopped together.
    void takeCallStacks() {
        enter(TReportStep::CallStacks);
        const TThreadState* failingState = FindThreadState(failingThread_);
        registers_ = place_.Context;
        if (registers_ == nullptr && failingState != nullptr &&
            failingState->Raise.Context.ContextFlags != 0) {
            registers_ = &failingState->Raise.Context;
        }
        TUnwindModules snapshot;
        snapshot.Refresh();
        // A damaged stack makes a walk fault: this thread's guard ends it.
        TThreadState* self = CurrentThreadState();
        TWalkGuard* guard = self != nullptr ? &self->Guard : nullptr;
        if (place_.Frames != nullptr) {
            AppendFrames(r_.Stack, modules_, place_.Frames, place_.FrameCount,
                         place_.FirstFrameExact, failingThread_, true);
        } else if (registers_ != nullptr) {
            std::vector<uintptr_t> frames(otherThreadFrames);
            const size_t count = WalkStack(guard, *registers_, place_.StackTop, snapshot,
                                           TWalk::OtherStack, frames.data(), frames.size())
                                     .Count;
            AppendFrames(r_.Stack, modules_, frames.data(), count, true, failingThread_, true);
        }
        appendResumer(failingThread_);
        TThreadCaptures captures(otherThreadsWanted(), otherThreadFrames);
        captures.Capture(snapshot, guard);
        for (const TThreadCapture& c : captures.Threads()) {
            AppendFrames(r_.Stack, modules_, c.Frames, c.Count, true, c.ThreadId, true);
            appendResumer(c.ThreadId);
        }
    }

    // The reporter's own log says once a run why the program's frames come
    // without lines.
    void tellMissingLines() {
        if (context_.MissingLinesTold) return;
        const TVvModuleInfo* program = ModuleListedWithoutLines(r_.Stack);
        if (program == nullptr) return;
        context_.MissingLinesTold = true;
        try {
            ReportInternalNote(MissingLinesNote(runtime::os::ExtractFileName(program->FileName),
                                                program->DebugDataProblem));
        } catch (...) {
            // A report made short of memory comes out without the note.
        }
    }

    // The stack of the thread that let `threadId` run, when it was kept.
    void appendResumer(DWORD threadId) {
        const TListedThread* t = FindListed(threads_, threadId);
        if (t == nullptr || t->ResumerTrace.empty()) return;
        AppendFrames(r_.Stack, modules_, t->ResumerTrace.data(), t->ResumerTrace.size(), false,
                     threadId, false);
    }

    std::vector<TThreadCapture> otherThreadsWanted() const {
        std::vector<TThreadCapture> wanted;
        for (const TListedThread& t : threads_) {
            if (t.Id == failingThread_ || t.Id == ::GetCurrentThreadId()) continue;
            const bool classThread = t.Id == context_.MainThreadId || t.ThreadObject;
            const uint8_t flag = classThread ? csClassThreads : csOtherThreads;
            if ((o_.CallStackFlags() & flag) == 0) continue;
            TThreadCapture capture;
            capture.ThreadId = t.Id;
            capture.Handle = t.Handle;
            capture.StackTop = t.StackTop;
            wanted.push_back(capture);
        }
        return wanted;
    }

    void pauseThreads() {
        const uint8_t b = o_.BehaviourFlags();
        for (const TListedThread& t : threads_) {
            if (t.Id == failingThread_ || t.Id == ::GetCurrentThreadId() || t.Handle == nullptr) {
                continue;
            }
            bool pause;
            if (t.Id == context_.MainThreadId) {
                pause = (b & bfSuspendClassThreads) != 0 && (b & bfNotMainThread) == 0;
            } else if (t.ThreadObject) {
                pause = (b & bfSuspendClassThreads) != 0;
            } else {
                pause = (b & bfSuspendOtherThreads) != 0;
            }
            if (pause) paused_.Pause(t.Handle);
        }
    }

    void buildReportText() {
        enter(TReportStep::BuildReport);
        r_.Threads = ReportThreads(threads_);
        BuildReport(context_, r_, failure_, registers_);
        events_ = CurrentEvents();
        event_ = {&r_.Exception, failure_.Address, failingThread_, &context_.ReportText};
        // Events run on the failing thread, unless its stack ran out.
        failingThreadRuns_ = failure_.Code != EXCEPTION_STACK_OVERFLOW &&
                             failingThread_ == place_.ThreadId && !failure_.Hang;
        testDuplicate();
    }

    // Whether the report repeats a logged one (then neither logged nor
    // sent); asked again after each event, which may change the report.
    void testDuplicate() {
        context_.Duplicate = (o_.LogFlags() & lfSuppressDuplicates) != 0 &&
                             DuplicateInLog(CurrentLogFileName(), r_.DuplicateKeys);
    }

    // Runs an event handler on the failing thread, then the duplicate test.
    void runEvent(const std::function<void()>& call) {
        RunInFaultingThread(call, failingThreadRuns_);
        testDuplicate();
    }

    void captureScreen() {
        enter(TReportStep::CaptureScreen);
        context_.LastWarningCode = eeNone;
        screenshot_.emplace(o_, context_.MainThreadId);
    }

    void notifyException() {
        enter(TReportStep::NotifyException);
        context_.LastHtmlPage =
            IsCgiProgram() ? ReadLastHtmlPage(runtime::os::WideTempFolder()) : std::string();
        if (events_.OnExceptionNotify) {
            runEvent([&] { events_.OnExceptionNotify(event_, handle_); });
        }
    }

    // The report proper: shown, logged and sent as the options say.
    void handleReport() {
        enter(TReportStep::RepeatCrashTimes);
        keepRepeatCrashTime();
        if (events_.OnCustomData) runEvent([&] { events_.OnCustomData(event_, custom_); });
        enter(TReportStep::CountReport);
        ++context_.ErrorCount;
        enter(TReportStep::LastMessage);
        std::string last = MessageWithPoint(r_.Exception);
        for (char& c : last) {
            if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') c = ' ';
        }
        context_.LastExceptMessage = last;
        enter(TReportStep::PrepareShow);
        prepareView();
        if (o_.DialogFlags() & dfShowReport) {
            showReport();
        } else if (IsWebProgram()) {
            // The browser still gets an answer: the message alone.
            sendErrorPage(context_,
                          BuildHtmlErrorText(o_, context_.LastExceptMessage, true, NewPageId()));
        }
        addTellingSections();
        prepareSending();
        enter(TReportStep::Log);
        logReport();
        enter(TReportStep::Send);
        sendReport();
    }

    void keepRepeatCrashTime() {
        if ((o_.BehaviourFlags() & bfRepeatCrashRule) == 0) return;
        auto& times = context_.RepeatCrashTimes;
        times.push_back(context_.ExceptionTime);
        const size_t keep = static_cast<size_t>(std::max(o_.RepeatCrashCount(), 0));
        while (times.size() > keep) times.erase(times.begin());
    }

    // What the dialog starts from and shows.
    void prepareView() {
        choices_.Send = o_.MailMode() != 0 || o_.UploadMode() != 0;
        choices_.Screenshot = (o_.SendFlags() & sfScreenshot) != 0;
        view_.Exception = &r_.Exception;
        view_.ReportText = &context_.ReportText;
        view_.Message = &context_.LastExceptMessage;
        view_.Choices = &choices_;
        view_.Options = &o_;
        view_.HeaderText = &context_.HeaderText;
        view_.CpuText = &context_.CpuText;
        view_.CustomData = &custom_;
        view_.CallStack = &r_.Stack;
        view_.ModuleList = &modules_;
        view_.Threads = &r_.Threads;
        view_.MainThreadId = context_.MainThreadId;
        view_.ReportCount = context_.ErrorCount;
        view_.Duplicate = context_.Duplicate;
        view_.TerminateRequest = &context_.TerminateRequest;
        if (events_.OnAction) {
            view_.OnAction = [this](int action, bool& success) {
                RunInFaultingThread([&] { events_.OnAction(event_, action, success); },
                                    failingThreadRuns_);
            };
        }
        view_.DataFolder = context_.DataFolder;
    }

    // The show step between the action events 0 and 1; a failure to show
    // is a warning, and the report goes on.
    void showReport() {
        enter(TReportStep::BeforeShow);
        bool success = true;
        if (events_.OnAction) {
            RunInFaultingThread([&] { events_.OnAction(event_, 0, success); }, failingThreadRuns_);
        }
        if (success) {
            enter(TReportStep::Show);
            success = present();
        }
        enter(TReportStep::AfterShow);
        if (events_.OnAction) {
            RunInFaultingThread([&] { events_.OnAction(event_, 1, success); }, failingThreadRuns_);
        }
    }

    bool present() {
        const TPresentation presentation = presentationOf(raiserType_);
        if (presentation == TPresentation::ErrorPage) {
            return sendErrorPage(context_, ReportErrorPage(o_, context_.ReportText, NewPageId()));
        }
        if (presentation == TPresentation::Console) {
            try {
                writeConsole(o_, context_.ReportText);
                return true;
            } catch (...) {
                ReportStepFailure(context_, eeShowError, "Console", std::current_exception());
                return false;
            }
        }
        const TReportPresenter presenter = CurrentPresenter();
        if (!presenter) {
            ::MessageBoxA(nullptr, context_.LastExceptMessage.c_str(), o_.GetText(2).c_str(),
                          kErrorBoxFlags);
            return true;
        }
        try {
            if (presenter(view_)) return true;
            ReportInternalWarning(context_, eeShowError, "Cannot show the DialogBox window.");
        } catch (...) {
            ReportStepFailure(context_, eeShowError, "GUI", std::current_exception());
        }
        return false;
    }

    // Sections added after the header: what the program and the user tell,
    // through the section builder, so no text of theirs can end a log entry
    // early.
    void addTellingSections() {
        if (!custom_.empty()) addSection(6, o_.GetText(13), custom_);
        if ((o_.LogFlags() & lfAskReproduceSteps) && !IsConsoleProgram() && !context_.Duplicate &&
            (o_.MailMode() != 0 || o_.UploadMode() != 0 || o_.SaveLogFile())) {
            if (const TReproduceRequest request = CurrentReproduceRequest()) {
                const std::string steps = runtime::Trim(request(view_));
                if (!steps.empty()) addSection(7, o_.GetText(81), steps);
            }
        }
    }

    void addSection(int firstHeader, const std::string& title, const std::string& text) {
        TLogItem item(firstHeader);
        item.AddHeader(title);
        item.AddItem("", text);
        const std::string section = item.GetText() + "\r\n";
        const size_t at = context_.HeaderText.size() + 2;
        context_.ReportText.insert(std::min(at, context_.ReportText.size()), section);
        context_.HeaderText += "\r\n" + item.GetText();
        r_.MailCopy = context_.ReportText;
    }

    // Whether the report goes out, and its files; the screen goes with it
    // as a file.
    void prepareSending() {
        toBeSent_ = (o_.MailMode() != 0 || o_.UploadMode() != 0) && !context_.Duplicate &&
                    (choices_.Send || (o_.DialogFlags() & dfShowReport) == 0);
        sendFiles_.Options = &o_;
        sendFiles_.TempFolder =
            runtime::os::IncludeTrailingPathDelimiter(runtime::os::WideTempFolder());
        sendFiles_.LogFileName = CurrentLogFileName();
        sendFiles_.ExceptionTime = context_.ExceptionTime;
        sendFiles_.ScreenshotChosen = choices_.Screenshot;
        sendFiles_.HtmlPageKept = !context_.LastHtmlPage.empty();
        screenshotFile_ = ScreenshotFile(sendFiles_);
        if (toBeSent_ && ScreenshotTaken()) (void)SaveScreenshotPNG(screenshotFile_);
    }

    // A log written by another version of the program starts afresh, when
    // the options ask; then the report is appended and copied as chosen.
    void logReport() {
        if (o_.LogFlags() & lfDeleteOnNewVersion) deleteOlderVersionsLog();
        if (o_.SaveLogFile()) saveLogFile(context_, r_, event_, events_, failingThreadRuns_);
        if (choices_.CopyToClipboard) CopyReportToClipboard(context_.ReportText);
    }

    void deleteOlderVersionsLog() const {
        try {
            const std::u16string logName = CurrentLogFileName();
            const TLogFile log(logName);
            const std::string logged = log.ItemValue("1.3", log.Count() - 1);
            const std::string running = own_ != nullptr ? own_->Version : std::string();
            if (!logged.empty() && logged != running) (void)runtime::os::DeleteFile(logName);
        } catch (...) {
            // An unreadable log tells no version: it is kept, and the log
            // step reports what is wrong with it.
        }
    }

    void sendReport() {
        if (toBeSent_) {
            auto job = std::make_unique<TSendJob>(o_);
            job->Request.Files = sendFiles_;
            job->Request.Files.Options = job->Options.get();
            job->Request.Files.MailLogCopy = r_.MailCopy;
            job->Request.ReportText = context_.ReportText;
            job->Request.LastHtmlPage = context_.LastHtmlPage;
            job->Request.CgiProgram = IsCgiProgram();
            job->Request.Dns = MailExchangerServers();
            job->Exception = r_.Exception;
            job->Address = failure_.Address;
            job->ThreadId = failingThread_;
            job->EventReportText = context_.ReportText;
            job->Events = events_;
            job->FailingThreadRuns = failingThreadRuns_;
            job->HandlerKind = handlerKind_;
            SendReport(context_, std::move(job));
        }
        // A background send applies the rule itself once it is done.
        if ((o_.SendFlags() & sfBackground) == 0) {
            CheckRepeatedCrash(context_, o_, screenshotFile_);
        }
    }

    void terminateWhenAsked() {
        enter(TReportStep::Terminate);
        if (handlerKind_ != hkThreadClass && (o_.SendFlags() & sfBackground) == 0 &&
            context_.TerminateRequest) {
            RestartOrTerminate(context_, o_.TerminateAction() == 1);
        }
    }

    TProcessContext& context_;
    const TFailure& failure_;
    const TFailurePlace& place_;
    const THandlerKind handlerKind_;
    const TRaiserType raiserType_;
    TVvModulesList& modules_;
    TVvModuleOptionsEx& o_;
    const DWORD failingThread_;
    std::vector<TListedThread> threads_;
    TVvModuleInfo* module_ = nullptr;
    TVvModuleInfo* own_ = nullptr;
    TReportParts r_;
    const CONTEXT* registers_ = nullptr;
    TReporterEvents events_;
    TReportEvent event_{};
    bool failingThreadRuns_ = false;
    bool handle_ = true;
    std::string custom_;
    TDialogChoices choices_;
    TReportView view_{};
    bool toBeSent_ = false;
    TAttachmentContext sendFiles_;
    std::u16string screenshotFile_;
    TPausedThreads paused_;
    // After the paused threads: the picture goes first however the report
    // ends.
    std::optional<TScreenshotScope> screenshot_;
};

}  // namespace

bool ProcessException(TProcessContext& context, const TFailure& failure, const TFailurePlace& place,
                      THandlerKind handlerKind, TRaiserType raiserType) {
    return TReportSession(context, failure, place, handlerKind, raiserType).Run();
}

}  // namespace crashreport
