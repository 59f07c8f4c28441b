#pragma once

// A report's sending in the program: the sending sequence over the real
// channels and the desktop (send_desktop_win.h), run in place or on a send
// thread of the reporter's own, and the repeated-crash rule that follows
// it.

#include <windows.h>

#include <memory>
#include <string>

#include "crashreport/capture/exception_info.h"
#include "crashreport/pipeline/pipeline_types_win.h"
#include "crashreport/pipeline/reporter_state_win.h"
#include "crashreport/sending/send_report.h"

namespace crashreport {

// One report's sending, with copies of all it needs, so that it can
// outlive the report's processing.
struct TSendJob {
    explicit TSendJob(const TVvModuleOptions& options);
    std::unique_ptr<TVvModuleOptions> Options;
    TSendRequest Request;
    // What the program's events are handed.
    TExceptionDescription Exception;
    uintptr_t Address = 0;
    DWORD ThreadId = 0;
    std::string EventReportText;
    TReporterEvents Events;
    bool FailingThreadRuns = false;
    THandlerKind HandlerKind = hkNone;
};

// Sends the report: in place, or with SendFlags 0x80 on a send thread that
// starts when the report in progress has ended and then applies the
// repeated-crash rule and a requested end or restart.
void SendReport(TProcessContext& context, std::unique_ptr<TSendJob> job);

// Deletes the screenshot file and asks for the program's end when the
// last reports came too close together.
void CheckRepeatedCrash(TProcessContext& context, TVvModuleOptions& options,
                        const std::u16string& screenshotFile);

}  // namespace crashreport
