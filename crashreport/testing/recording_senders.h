/*
 * Test doubles for sending. TRecordingChannels stands in for every delivery channel: it copies
 * each job it gets, logs the channel's name in Calls, and notes for each attachment whether its
 * file existed when it was sent. It then returns the scripted result, or throws when Raise is set.
 * TRecordingDesktop acts as both the desktop and the progress window. ShowSendProgress returns the
 * object itself, so labels set through a job's progress land in Labels, and each message box is
 * kept in Boxes and answered with Answer.
 */
#pragma once

// Sending's channels and desktop for tests: each records what it was given
// and answers as the test sets.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "crashreport/sending/send_report.h"
#include "runtime/strings.h"

namespace crashreport::testing {

// Records what each channel was given and answers as scripted.
struct TRecordingChannels : TSendChannels {
    // Scripted outcomes per channel; UploadResult answers HTTP, HTTPS and FTP alike.
    bool SmtpResult = true;
    TMapiResult MapiResult = TMapiResult::Sent;
    bool MailtoResult = true;
    bool UploadResult = true;
    // When set, Answer throws after recording, so a test sees a channel that breaks rather than
    // one that refuses.
    bool Raise = false;
    // The failure a failing channel reports.
    std::string FailureText = "refused";

    // Channel names in call order: "SMTP" or "MX" by exchanger mode, then "MAPI", "mailto", "HTTP"
    // or "HTTPS", and "FTP".
    std::vector<std::string> Calls;
    TSmtpJob Smtp;
    TMailClientJob Mail;
    TUploadJob Upload;
    // The attachment names and whether each file was there when sent.
    std::vector<std::string> Names;
    std::vector<bool> Present;
    TSendProgress* Progress = nullptr;

    // Names and Present are cleared on each call, so they describe only the latest send. The
    // failure callback runs only for a false result with a callback set, and after the Raise
    // check, so a raising call never reports a failure.
    bool Answer(const char* call, bool result, const std::function<void(const std::string&)>& fail,
                const std::vector<TMailAttachment>& attachments) {
        Calls.push_back(call);
        Names.clear();
        Present.clear();
        for (const TMailAttachment& a : attachments) {
            Names.push_back(runtime::WideToAnsi(a.Name));
            Present.push_back(std::filesystem::exists(std::filesystem::path(a.File)));
        }
        if (Raise) throw std::runtime_error("channel broke");
        if (!result && fail) fail(FailureText);
        return result;
    }
    bool SendBySMTP(const TSmtpJob& job, bool exchangerMode, const std::string&,
                    const std::string&) override {
        Smtp = job;
        Progress = job.Progress;
        // Sets a label through the job's progress; with TRecordingDesktop as the progress it lands
        // in Labels, where a test can look for it.
        if (job.Progress) job.Progress->SetLabel("Message 1/2: Sending message...");
        return Answer(exchangerMode ? "MX" : "SMTP", SmtpResult, job.OnFailure, job.Attachments);
    }
    TMapiResult SendByMAPI(const TMailClientJob& job) override {
        Mail = job;
        // Answer gets no callback here: any result other than Sent counts as false for it, but
        // only Failed calls OnFailure, with its own text.
        Answer("MAPI", MapiResult == TMapiResult::Sent, nullptr, job.Attachments);
        if (MapiResult == TMapiResult::Failed && job.OnFailure) job.OnFailure("no MAPI");
        return MapiResult;
    }
    bool SendByShellMailto(const TMailClientJob& job) override {
        Mail = job;
        return Answer("mailto", MailtoResult, job.OnFailure, job.Attachments);
    }
    bool UploadByHTTP(const TUploadJob& job, bool secure) override {
        Upload = job;
        return Answer(secure ? "HTTPS" : "HTTP", UploadResult, job.OnFailure, job.Attachments);
    }
    bool UploadByFTP(const TUploadJob& job) override {
        Upload = job;
        return Answer("FTP", UploadResult, job.OnFailure, job.Attachments);
    }
};

struct TRecordingDesktop : TSendDesktop, TSendProgress {
    bool CanShowProgress = true;
    int ProgressShown = 0;
    int ProgressClosed = 0;
    std::vector<std::string> Labels;
    struct Box {
        std::string Caption;
        std::string Text;
        uint32_t Flags;
    };
    std::vector<Box> Boxes;
    // What every message box answers.
    int Answer = kAnswerYes;
    std::vector<std::string> Clipboard;

    // Returns null when CanShowProgress is false, so the sender goes on without a progress window;
    // otherwise each call adds one to ProgressShown.
    TSendProgress* ShowSendProgress() override {
        if (!CanShowProgress) return nullptr;
        ++ProgressShown;
        return this;
    }
    int ShowMessage(const std::string& caption, const std::string& text, uint32_t flags) override {
        Boxes.push_back({caption, text, flags});
        return Answer;
    }
    void CopyToClipboard(const std::string& text) override { Clipboard.push_back(text); }
    void SetLabel(const std::string& text) override { Labels.push_back(text); }
    void SetPosition(int) override {}
    void Close() override { ++ProgressClosed; }
};

}  // namespace crashreport::testing
