#pragma once

// A report's sending in the program: the real channels, message boxes, the
// clipboard and the progress window under the sending sequence, run in
// place or on a send thread of the reporter's own, and the repeated-crash
// rule that follows it.

#include <windows.h>

#include <memory>
#include <string>

#include "crashreport/exception_info.h"
#include "crashreport/pipeline_win.h"
#include "crashreport/process_win.h"
#include "crashreport/send_report.h"

namespace crashreport {

// The channels themselves.
class TWinSendChannels final : public TSendChannels {
  public:
    bool SendBySMTP(const TSmtpJob& job, bool exchangerMode, const std::string& server,
                    const std::string& recipients) override;
    TMapiResult SendByMAPI(const TMailClientJob& job) override;
    bool SendByShellMailto(const TMailClientJob& job) override;
    bool UploadByHTTP(const TUploadJob& job, bool secure) override;
    bool UploadByFTP(const TUploadJob& job) override;
};

// Message boxes through the desktop services, the clipboard, and the
// progress window in a windowed program.
class TWinSendDesktop final : public TSendDesktop {
  public:
    explicit TWinSendDesktop(const TVvModuleOptions& options);
    ~TWinSendDesktop() override;
    TWinSendDesktop(const TWinSendDesktop&) = delete;
    TWinSendDesktop& operator=(const TWinSendDesktop&) = delete;

    TSendProgress* ShowSendProgress() override;
    int ShowMessage(const std::string& caption, const std::string& text, uint32_t flags) override;
    void CopyToClipboard(const std::string& text) override;

  private:
    const TVvModuleOptions& options_;
    std::unique_ptr<TSendProgress> window_;
};

// Puts the text on the clipboard as CF_TEXT, opened for the program's main
// window.
void CopyReportToClipboard(const std::string& text);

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
