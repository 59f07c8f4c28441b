/*
 * Runs a report's sending either on the calling thread or, when the options' background flag is
 * set, on a reporter send thread that holds the job. TSendJob copies the options, so the request's
 * files point at an options object that the job owns. sendNow wraps each program event that is set
 * so that it goes through RunInFaultingThread, routes warnings to the process context, clears the
 * last warning and calls SendReportNow, whose result is dropped. After a background send, the
 * repeated-crash rule and any requested end or restart run on the send thread.
 */
#include "crashreport/pipeline/send_win.h"

#include "crashreport/capture/threadstate_win.h"
#include "crashreport/pipeline/internal_error_win.h"
#include "crashreport/pipeline/report_steps.h"
#include "crashreport/pipeline/restart_win.h"
#include "crashreport/pipeline/send_desktop_win.h"
#include "crashreport/report/attachments.h"
#include "runtime/os/files.h"

namespace crashreport {

// Options is a new object filled by Assign, not the caller's, and Request.Files.Options points
// into it. The job therefore stays valid after the caller's options are gone, and moving the job
// keeps that pointer, since the options live on the heap.
TSendJob::TSendJob(const TVvModuleOptions& options)
    : Options(std::make_unique<TVvModuleOptions>(options.ModuleName(), false)) {
    Options->Assign(&options);
    Request.Files.Options = Options.get();
}

namespace {

// The sending step with the program's events run where the report's
// events run.
void sendNow(TProcessContext& context, TSendJob& job) {
    // The lambdas below capture event, e and failing by reference. They are used only inside
    // SendReportNow at the end of this function, while these locals are alive.
    const TReportEvent event{&job.Exception, job.Address, job.ThreadId, &job.EventReportText};
    const TReporterEvents& e = job.Events;
    const bool failing = job.FailingThreadRuns;
    TSendEvents events;
    if (e.OnAction) {
        events.OnAction = [&](int action, bool& success) {
            RunInFaultingThread([&] { e.OnAction(event, action, success); }, failing);
        };
    }
    if (e.OnError) {
        events.OnError = [&](int action, bool& retry) {
            RunInFaultingThread([&] { e.OnError(event, action, retry); }, failing);
        };
    }
    if (e.OnAttachedFiles) {
        events.OnAttachedFiles = [&](std::vector<std::u16string>& files) {
            RunInFaultingThread([&] { e.OnAttachedFiles(event, files); }, failing);
        };
    }
    if (e.OnWebFields) {
        events.OnWebFields = [&](std::vector<std::string>& names,
                                 std::vector<std::string>& values) {
            RunInFaultingThread([&] { e.OnWebFields(event, names, values); }, failing);
        };
    }
    job.Request.OnWarning = [&context](TVuvuvuVozErrorCode code, const std::string& message) {
        ReportInternalWarning(context, code, message);
    };
    TWinSendChannels channels;
    TWinSendDesktop desktop(*job.Options);
    context.LastWarningCode = eeNone;
    context.LastWarning.clear();
    (void)SendReportNow(job.Request, channels, desktop, events);
}

}  // namespace

void SendReport(TProcessContext& context, std::unique_ptr<TSendJob> job) {
    // In place, an exception from the sending deletes the screenshot file and passes on. On
    // success nothing is deleted here.
    if ((job->Options->SendFlags() & sfBackground) == 0) {
        try {
            sendNow(context, *job);
        } catch (...) {
            // The report ends here: the rule that removes the screen's file
            // does not run after it.
            (void)runtime::os::DeleteFile(ScreenshotFile(job->Request.Files));
            throw;
        }
        return;
    }
    // Made shared because std::function needs a copyable callable, and the job itself can only be
    // moved.
    std::shared_ptr<TSendJob> shared(std::move(job));
    StartSendThread([&context, shared] {
        try {
            sendNow(context, *shared);
        } catch (...) {
            ReportInternalError(
                DescribeInternalError(std::to_string(ReportStepNumber(TReportStep::Send)),
                                      std::current_exception(), CurrentRaiseAddress()));
        }
        CheckRepeatedCrash(context, *shared->Options, ScreenshotFile(shared->Request.Files));
        // A thread-class handler's report never ends the program from here, even when an end was
        // asked for.
        if (shared->HandlerKind != hkThreadClass && context.TerminateRequest) {
            RestartOrTerminate(context, shared->Options->TerminateAction() == 1);
        }
    });
}

void CheckRepeatedCrash(TProcessContext& context, TVvModuleOptions& options,
                        const std::u16string& screenshotFile) {
    if (!screenshotFile.empty()) (void)runtime::os::DeleteFile(screenshotFile);
    const auto& times = context.RepeatCrashTimes;
    // The rule applies only when the list holds exactly RepeatCrashCount times and the span from
    // oldest to newest, in days, is at most the minute limit over 1440. With a count of 3 and 5
    // minutes, times of 10:00, 10:02 and 10:04 span 4/1440 and trigger it; 10:00, 10:03 and 10:06
    // do not.
    if ((options.BehaviourFlags() & bfRepeatCrashRule) && !times.empty() &&
        times.size() == static_cast<size_t>(options.RepeatCrashCount()) &&
        times.back() - times.front() <= options.RepeatCrashMinutes() / 1440.0) {
        // These two values are what the background path in SendReport reads to end or restart the
        // program.
        context.TerminateRequest = true;
        options.SetTerminateAction(options.RepeatCrashAction());
    }
}

}  // namespace crashreport
