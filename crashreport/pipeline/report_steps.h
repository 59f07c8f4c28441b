#pragma once

// The steps of one report, in the order they run. A step's number is what
// the reporter's own log names when a report ends in that step (an
// internal error's "Section"), so the numbers stay as they are.

#include <array>
#include <cstddef>
#include <string_view>

namespace crashreport {

enum class TReportStep {
    Start,               // the report's time, the thread list, the address noted
    DropChangedModules,  // module records whose file changed go
    ChooseModule,        // the module whose options and debug data apply
    CopyOptions,         // the current options from that module
    Filter,              // filtered exception classes end here
    CallStacks,          // the failing thread's and the others' stacks
    ListModules,         // every loaded module, when the report lists them
    BuildReport,         // the report's text, and the duplicate test
    CaptureScreen,       // the last warning cleared, the screen taken
    NotifyException,     // a CGI program's last page; the notify event
    RepeatCrashTimes,    // the time kept for the repeated-crash rule
    CountReport,         // one report more
    LastMessage,         // the message as the dialog shows it
    PrepareShow,         // the dialog's choices and what it shows
    BeforeShow,          // the action event before showing
    Show,                // the dialog, the console or the error page
    AfterShow,           // the action event after showing
    Log,                 // the log file
    Send,                // sending, and the repeated-crash rule
    Terminate,           // the end or restart asked for
};

struct TReportStepInfo {
    TReportStep Step;
    int Number;
    std::string_view Name;
};

inline constexpr std::array<TReportStepInfo, 20> kReportSteps{{
    {TReportStep::Start, 1, "Start"},
    {TReportStep::DropChangedModules, 2, "DropChangedModules"},
    {TReportStep::ChooseModule, 101, "ChooseModule"},
    {TReportStep::CopyOptions, 104, "CopyOptions"},
    {TReportStep::Filter, 201, "Filter"},
    {TReportStep::CallStacks, 4, "CallStacks"},
    {TReportStep::ListModules, 6, "ListModules"},
    {TReportStep::BuildReport, 7, "BuildReport"},
    {TReportStep::CaptureScreen, 705, "CaptureScreen"},
    {TReportStep::NotifyException, 706, "NotifyException"},
    {TReportStep::RepeatCrashTimes, 8, "RepeatCrashTimes"},
    {TReportStep::CountReport, 9, "CountReport"},
    {TReportStep::LastMessage, 10, "LastMessage"},
    {TReportStep::PrepareShow, 11, "PrepareShow"},
    {TReportStep::BeforeShow, 12, "BeforeShow"},
    {TReportStep::Show, 13, "Show"},
    {TReportStep::AfterShow, 14, "AfterShow"},
    {TReportStep::Log, 15, "Log"},
    {TReportStep::Send, 16, "Send"},
    {TReportStep::Terminate, 18, "Terminate"},
}};

namespace detail {
constexpr bool reportStepsInOrder() {
    for (size_t i = 0; i < kReportSteps.size(); ++i) {
        if (static_cast<size_t>(kReportSteps[i].Step) != i) return false;
        for (size_t j = 0; j < i; ++j) {
            if (kReportSteps[j].Number == kReportSteps[i].Number) return false;
        }
    }
    return true;
}
}  // namespace detail
static_assert(kReportSteps.size() == static_cast<size_t>(TReportStep::Terminate) + 1,
              "one entry per step");
static_assert(detail::reportStepsInOrder(), "entries in step order, numbers distinct");

constexpr int ReportStepNumber(TReportStep step) {
    return kReportSteps[static_cast<size_t>(step)].Number;
}

}  // namespace crashreport
