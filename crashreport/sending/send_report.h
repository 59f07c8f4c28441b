#pragma once

// Sending one report: its files written and gathered (and packed into one
// archive when the options say), the report sent by mail and by upload
// with the program's events and retries, the outcome told, a packed copy
// kept beside the log when sending failed, and the temporary files removed
// whatever happened.
//
// The channels and what the user sees (message boxes, the clipboard, the
// progress window) are reached through interfaces: the reporter hands in
// the real ones, tests recording ones.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crashreport/report/attachments.h"
#include "crashreport/sending/box_flags.h"
#include "crashreport/sending/internal_warning.h"
#include "crashreport/sending/mx_lookup.h"
#include "crashreport/sending/send_parts.h"
// The jobs of the mail program and of uploads are plain data; only their
// senders need Windows.
#include "crashreport/sending/mail_client_win.h"
#include "crashreport/sending/smtp_client.h"
#include "crashreport/sending/upload_win.h"

namespace crashreport {

// The ways a report goes out.
class TSendChannels {
  public:
    virtual ~TSendChannels() = default;
    virtual bool SendBySMTP(const TSmtpJob& job, bool exchangerMode, const std::string& server,
                            const std::string& recipients) = 0;
    virtual TMapiResult SendByMAPI(const TMailClientJob& job) = 0;
    virtual bool SendByShellMailto(const TMailClientJob& job) = 0;
    virtual bool UploadByHTTP(const TUploadJob& job, bool secure) = 0;
    virtual bool UploadByFTP(const TUploadJob& job) = 0;
};

// What sending shows the user.
class TSendDesktop {
  public:
    virtual ~TSendDesktop() = default;
    // Opens the progress window; none when it cannot be shown here. It
    // stays the desktop's until its Close.
    virtual TSendProgress* ShowSendProgress() = 0;
    // A message box; the button the user chose (kAnswerYes, ...).
    virtual int ShowMessage(const std::string& caption, const std::string& text,
                            uint32_t flags) = 0;
    virtual void CopyToClipboard(const std::string& text) = 0;
};

// The program's events while sending; each is called only when set.
struct TSendEvents {
    // Action 4 before mailing, 5 after, 6 before uploading, 7 after;
    // clearing `success` before a channel skips it.
    std::function<void(int action, bool& success)> OnAction;
    // Action 5 after a failed mail, 7 after a failed upload; `retry`
    // repeats the channel.
    std::function<void(int action, bool& retry)> OnError;
    // May change the files sent.
    std::function<void(std::vector<std::u16string>& files)> OnAttachedFiles;
    // Fills the fields posted with an HTTP upload, paired by index.
    std::function<void(std::vector<std::string>& names, std::vector<std::string>& values)>
        OnWebFields;
};

struct TSendRequest {
    // The options, folders, time and choices of the report; MailLogCopy
    // is the mail's copy of the report (the report, or the whole log).
    TAttachmentContext Files;
    // The report text, for the clipboard.
    std::string ReportText;
    // The last page a web program sent, written for the report when kept
    // (a CGI program keeps its own file).
    std::string LastHtmlPage;
    bool CgiProgram = false;
    // Where mail exchangers are asked for.
    TDnsServers Dns;
    // Each failure of a channel, as an internal warning.
    std::function<void(TVuvuvuVozErrorCode code, const std::string& message)> OnWarning;
};

// The whole sending step; true when every configured channel sent the
// report. A channel that raises ends it early, the temporary files
// removed all the same.
bool SendReportNow(const TSendRequest& request, TSendChannels& channels, TSendDesktop& desktop,
                   const TSendEvents& events);

// The mail's text: MailBody, followed by the report when the options put
// it in the body.
std::string MailBodyOf(const TVvModuleOptions& options, const std::string& logCopy);

}  // namespace crashreport
