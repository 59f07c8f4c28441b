#pragma once

// What the sending sequence (send_report.h) works with in the program: the
// real channels, message boxes through the desktop services, the clipboard
// and the progress window.

#include <memory>
#include <string>

#include "crashreport/options/options.h"
#include "crashreport/sending/send_report.h"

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

}  // namespace crashreport
