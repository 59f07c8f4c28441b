/*
 * Runs one sending step: a TSender writes the temporary copies a report needs, gathers the
 * attachment list (optionally packed into one archive), then sends by mail and by upload as
 * configured, each channel wrapped in OnAction and repeated while OnError asks. Afterwards it may
 * copy the report to the clipboard, show the outcome and keep a packed copy on failure.
 * TTemporaryFiles removes every file the step registered when Run returns or throws, and
 * TProgressWindow hands each attempt a progress window that is opened lazily and closed once.
 */
#include "crashreport/sending/send_report.h"

#include <algorithm>
#include <utility>

#include "crashreport/report/tgzwriter.h"
#include "crashreport/sending/upload_url.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// Separates the mail body from the report copy.
constexpr std::string_view kThreeBreaks = "\r\n\r\n\r\n";

// The texts of the result message.
constexpr int kInformationCaption = 0;
// Indexes passed to GetText for the result message.
constexpr int kSentText = 94;
constexpr int kNotSentText = 95;

// The progress window as the channels see it: opened for each attempt,
// closed by the channel or at the latest when the attempt ends.
class TProgressWindow final : public TSendProgress {
  public:
    TProgressWindow(TSendDesktop& desktop, bool wanted) : desktop_(desktop), wanted_(wanted) {}
    // Closes a window still open, so an exception inside a channel leaves none behind.
    ~TProgressWindow() override { Close(); }
    TProgressWindow(const TProgressWindow&) = delete;
    TProgressWindow& operator=(const TProgressWindow&) = delete;

    // The window for a channel, none when it is not shown.
    TSendProgress* Open() {
        // The desktop window is asked for only once per attempt; the wrapper itself is returned so
        // a Close by the channel goes through Close below and clears window_.
        if (wanted_ && window_ == nullptr) window_ = desktop_.ShowSendProgress();
        return window_ != nullptr ? this : nullptr;
    }
    [[nodiscard]] bool IsOpen() const { return window_ != nullptr; }

    void SetLabel(const std::string& text) override {
        if (window_) window_->SetLabel(text);
    }
    void SetPosition(int percent) override {
        if (window_) window_->SetPosition(percent);
    }
    void Close() override {
        // The pointer is cleared before Close is called, so the channel, the sender and the
        // destructor together reach the desktop window's Close at most once.
        if (window_) std::exchange(window_, nullptr)->Close();
    }

  private:
    TSendDesktop& desktop_;
    bool wanted_;
    TSendProgress* window_ = nullptr;
};

// The files this step wrote to the temporary folder, removed when it ends
// however it ends. Nothing else is touched: a file of the same name that
// was there before stays.
class TTemporaryFiles {
  public:
    TTemporaryFiles() = default;
    ~TTemporaryFiles() {
        // Failures to delete are ignored; this also runs while an exception unwinds Run.
        for (const std::u16string& file : files_) (void)runtime::os::DeleteFile(file);
    }
    TTemporaryFiles(const TTemporaryFiles&) = delete;
    TTemporaryFiles& operator=(const TTemporaryFiles&) = delete;

    void Add(const std::u16string& file) {
        // An empty name means no such file is used here and is skipped.
        if (!file.empty()) files_.push_back(file);
    }
    // The file is gone elsewhere (moved): it is no longer removed.
    void Forget(const std::u16string& file) { std::erase(files_, file); }

  private:
    std::vector<std::u16string> files_;
};

// Any std::exception from opening or writing becomes false; with empty text the file is only
// opened with fmCreate.
bool writeTextFile(const std::u16string& fileName, std::string_view text) {
    try {
        runtime::TFileStream file(fileName, runtime::fmCreate);
        if (!text.empty()) file.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

class TSender {
  public:
    TSender(const TSendRequest& request, TSendChannels& channels, TSendDesktop& desktop,
            const TSendEvents& events)
        : r_(request),
          o_(*request.Files.Options),
          channels_(channels),
          desktop_(desktop),
          events_(events),
          progress_(desktop, (o_.SendFlags() & sfShowProgress) != 0) {}

    bool Run() {
        const TAttachmentContext& c = r_.Files;
        // Declared before any file is written, so every file registered below is removed however
        // Run ends.
        TTemporaryFiles temporary;
        std::string logCopy = c.MailLogCopy;
        // The copy on disk always ends with the three breaks, added once when missing.
        if (!logCopy.ends_with(kThreeBreaks)) logCopy += kThreeBreaks;
        // A log that lies in the temporary folder is its own copy: it is
        // neither overwritten nor removed.
        if (const std::u16string copy = LogCopyFile(c);
            !copy.empty() && !runtime::WideSameText(copy, c.LogFileName) &&
            writeTextFile(copy, logCopy)) {
            temporary.Add(copy);
        }
        // Registered before writing so a partly written page is removed too; a CGI program writes
        // no page here.
        if (const std::u16string page = KeptHtmlPageFile(c); !page.empty() && !r_.CgiProgram) {
            temporary.Add(page);
            (void)writeTextFile(page, r_.LastHtmlPage);
        }
        if (const std::u16string xml = XmlLogFile(c); !xml.empty()) {
            temporary.Add(xml);
            // An exception is swallowed: the missing file is dropped by the FileExists filter
            // below.
            try {
                SaveXmlLog(c);
            } catch (const std::exception&) {
                // The file is left out below when it was not written.
            }
        }
        std::vector<std::u16string> files = BuildAttachmentList(c);
        // The event sees the list before missing files are filtered, so files it adds are also
        // dropped when absent.
        if (events_.OnAttachedFiles) events_.OnAttachedFiles(files);
        std::erase_if(files, [](const std::u16string& f) { return !runtime::os::FileExists(f); });

        const bool packed = (o_.SendFlags() & sfPackFiles) != 0;
        const std::u16string archive = PackedFile(c);
        if (packed) {
            temporary.Add(archive);
            // The archive replaces the list; when packing left no archive, nothing is attached.
            PackAttachments(c, archive, files);
            files.clear();
            if (runtime::os::FileExists(archive)) files.push_back(archive);
        }
        for (const std::u16string& f : files) attachments_.push_back({f, AttachmentName(c, f)});
        // The body uses MailLogCopy as given, not the copy with added breaks.
        mailBody_ = MailBodyOf(o_, c.MailLogCopy);

        bool success = true;
        if (o_.MailMode() != 0) success = SendByMail();
        // Upload is called first in the expression so it runs even after a failed mail.
        if (o_.UploadMode() != 0) success = SendByUpload() && success;

        if (!success && (o_.BehaviourFlags() & bfClipboardOnSendFailure)) {
            desktop_.CopyToClipboard(r_.ReportText);
        }
        if (o_.SendFlags() & sfShowResult) {
            desktop_.ShowMessage(o_.GetText(kInformationCaption),
                                 o_.GetText(success ? kSentText : kNotSentText),
                                 success ? kInformationBoxFlags : kErrorBoxFlags);
        }
        if (!success && (o_.BehaviourFlags() & bfKeepPackedFiles)) {
            const std::u16string kept = KeptCopyName(c);
            if (packed && runtime::os::FileExists(archive)) {
                // A renamed archive is forgotten so the destructor leaves it; when the rename
                // fails it stays registered and is removed.
                if (runtime::os::RenameFile(archive, kept)) temporary.Forget(archive);
            } else if (!packed) {
                // Without packing the kept copy is packed now from the attachment list; with
                // packing but no archive nothing is kept.
                PackAttachments(c, kept, files);
            }
            TrimKeptCopies(runtime::os::ExtractFilePath(c.LogFileName));
        }
        return success;
    }

  private:
    void Warn(TVuvuvuVozErrorCode code, const std::string& message) {
        if (r_.OnWarning) r_.OnWarning(code, message);
        // The user sees why the window he watches did not get through.
        if (progress_.IsOpen() && code >= eeEmailSMTPError) {
            desktop_.ShowMessage("Error.", message, kErrorBoxFlags);
        }
    }
    std::function<void(const std::string&)> WarnAs(TVuvuvuVozErrorCode code,
                                                   std::string step = {}) {
        return [this, code, step](const std::string& message) {
            // With a step, messages read like "[SMTP] message"; the lambda captures this and must
            // not outlive the sender.
            Warn(code, step.empty() ? message : "[" + step + "] " + message);
        };
    }
    void Action(int action, bool& success) {
        if (events_.OnAction) events_.OnAction(action, success);
    }
    bool Retry(int action) {
        // Without an OnError handler no attempt is repeated.
        bool retry = false;
        if (events_.OnError) events_.OnError(action, retry);
        return retry;
    }

    bool SendByMail() {
        bool success = true;
        Action(4, success);
        // A cancelled mail step skips Action 5 as well.
        if (!success) return false;
        const uint8_t mode = o_.MailMode();
        do {
            // Modes 2 and 3 use SMTP, 3 with exchangerMode; any other nonzero mode uses the mail
            // program.
            if (mode == 2 || mode == 3) {
                TSmtpJob job;
                job.Sender = o_.SmtpSender();
                job.Port = o_.SmtpServerPort();
                job.User = o_.SmtpLogin();
                job.Password = o_.SmtpLoginPassword();
                job.Subject = o_.MailSubject();
                job.Body = mailBody_;
                job.Attachments = attachments_;
                job.Dns = r_.Dns;
                // Opened inside the loop so each retry gets its window again.
                job.Progress = progress_.Open();
                job.Texts = SendTextsOf(o_);
                job.OnFailure = WarnAs(eeEmailSMTPError, "SMTP");
                success =
                    channels_.SendBySMTP(job, mode == 3, o_.SmtpServer(), o_.MailRecipients());
                progress_.Close();
            } else {
                TMailClientJob job;
                job.Recipients = o_.MailRecipients();
                job.Subject = o_.MailSubject();
                job.Body = mailBody_;
                job.Attachments = attachments_;
                job.ShowDialog = (o_.SendFlags() & sfShowProgress) != 0;
                job.Report = r_.Files.MailLogCopy;
                job.OnFailure = WarnAs(eeEmailMAPIError);
                const TMapiResult result = channels_.SendByMAPI(job);
                success = result == TMapiResult::Sent;
                if (result == TMapiResult::Failed) {
                    // Only a Failed result falls back to a mailto link; its body is MailBody
                    // alone, while Report still holds MailLogCopy.
                    job.Body = o_.MailBody();
                    job.OnFailure = WarnAs(eeEmailShellError);
                    success = channels_.SendByShellMailto(job);
                }
            }
        } while (!success && Retry(5));
        Action(5, success);
        return success;
    }

    bool SendByUpload() {
        bool success = true;
        Action(6, success);
        if (!success) return false;
        const uint8_t mode = o_.UploadMode();
        // Mode 1 reports HTTP errors, 2 HTTPS, any other FTP.
        const TVuvuvuVozErrorCode code = mode == 1   ? eeWebHTTPError
                                         : mode == 2 ? eeWebHTTPSError
                                                     : eeWebFTPError;
        do {
            TSendProgress* progress = progress_.Open();
            TURLParts parts;
            if (!SplitURL(o_.UploadURL(), parts)) {
                // The URL may hold a password: it is not repeated.
                Warn(code, "[Upload] The upload URL cannot be read.");
                success = false;
            } else {
                TUploadJob job;
                job.Target.Host = parts.Host;
                // An upload port of 0 in the options means the URL's port is used, which is itself
                // 0 when the URL names none.
                job.Target.Port = o_.UploadPort() != 0 ? o_.UploadPort() : parts.Port;
                job.Target.User = o_.UploadLogin();
                job.Target.Password = o_.UploadPassword();
                job.Target.Path = parts.Document;
                job.Attachments = attachments_;
                job.Progress = progress;
                job.Texts = SendTextsOf(o_);
                job.OnFailure = WarnAs(code);
                if (mode == 1 || mode == 2) {
                    // The job is new on each attempt, so the event fills the fields again for
                    // every retry.
                    if (events_.OnWebFields) events_.OnWebFields(job.FieldNames, job.FieldValues);
                    success = channels_.UploadByHTTP(job, mode == 2);
                } else {
                    success = channels_.UploadByFTP(job);
                }
            }
            // Closed after each attempt even when the channel did not close it.
            progress_.Close();
        } while (!success && Retry(7));
        Action(7, success);
        return success;
    }

    const TSendRequest& r_;
    const TVvModuleOptions& o_;
    TSendChannels& channels_;
    TSendDesktop& desktop_;
    const TSendEvents& events_;
    TProgressWindow progress_;
    std::vector<TMailAttachment> attachments_;
    std::string mailBody_;
};

}  // namespace

std::string MailBodyOf(const TVvModuleOptions& options, const std::string& logCopy) {
    // For example, body "Hi" and log "L" give "Hi\r\n\r\n\r\nL" when the log goes in the body.
    if (!options.LogInMailBody()) return options.MailBody();
    return options.MailBody() + std::string(kThreeBreaks) + logCopy;
}

bool SendReportNow(const TSendRequest& request, TSendChannels& channels, TSendDesktop& desktop,
                   const TSendEvents& events) {
    // An exception from Run reaches the caller after the temporary files and the progress window
    // are cleaned up.
    return TSender(request, channels, desktop, events).Run();
}

}  // namespace crashreport
