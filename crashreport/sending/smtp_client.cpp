/*
 * Drives an SMTP dialogue over the reporter's client socket and sends a report mail through it.
 * TVvClientSMTP reads each reply through TSmtpReplyReader, keeping leftover bytes in pending_ and
 * the dialogue in Log. Command and SendData write a line or a whole message and raise unless the
 * reply code is accepted. SMTPSendMessage checks the header fields, connects, greets with HELO, or
 * EHLO plus AUTH LOGIN, builds the message with BuildMailMessage and sends it; any exception
 * becomes one OnFailure call and false. SendBySMTP opens one such connection per recipient, first
 * resolving the recipient's mail exchanger in exchanger mode, and closes the progress window once
 * at the end.
 */
#include "crashreport/sending/smtp_client.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "crashreport/report/encodings.h"
#include "crashreport/sending/mail_message.h"
#include "crashreport/sending/smtp_reply.h"
#include "net/tick.h"
#include "runtime/os/clock.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

constexpr size_t kMaxHostNameInHello = 250;
// The domain part of the Message-ID.
constexpr std::string_view kMessageIdDomain = "crashreport.serplow";

// The name sent with HELO or EHLO: an empty name, or one FitsOneLine rejects, becomes "localhost",
// and anything over 250 characters is cut, so the greeting is one bounded line.
std::string LocalHostName() {
    std::string name = net::SocketLibrary().GetHostName();
    if (name.empty() || !FitsOneLine(name)) name = "localhost";
    if (name.size() > kMaxHostNameInHello) name.resize(kMaxHostNameInHello);
    return name;
}

// For example, Message "Message" with counter 1 and total 2 gives "Message 1/2: ", as the progress
// labels show.
std::string CounterPrefix(const TSendTexts& texts, int counter, int total) {
    return texts.Message + " " + std::to_string(counter) + "/" + std::to_string(total) + ": ";
}

void ShowLabel(const TSmtpJob& job, int counter, int total, const std::string& text) {
    if (job.Progress) job.Progress->SetLabel(CounterPrefix(job.Texts, counter, total) + text);
}

void Failed(const TSmtpJob& job, const std::string& message) {
    if (job.OnFailure) job.OnFailure(message);
}

// Attachments with a blank name or an unreadable file are dropped without any failure, so a
// missing file only shortens the mail; names are converted to ANSI.
std::vector<TMailFile> MailFiles(const std::vector<TMailAttachment>& attachments) {
    std::vector<TMailFile> files;
    for (const auto& a : attachments) {
        if (runtime::WideTrim(a.Name).empty()) continue;
        auto bytes = ReadFileBytes(a.File);
        if (!bytes) continue;
        files.push_back({runtime::WideToAnsi(a.Name), std::move(*bytes)});
    }
    return files;
}

}  // namespace

// ---- TVvClientSMTP --------------------------------------------------------------

void TVvClientSMTP::Connect() {
    // The greeting must be read before any command, and only 220 lets the dialogue go on.
    TVvClientSocket::Connect();
    ReadSmtpReply();
    Expect({220});
}

void TVvClientSMTP::ReadSmtpReply() {
    TSmtpReplyReader reader;
    // One deadline covers the whole reply, so a server that trickles bytes still times out even
    // though each single wait is short. At 900 ms per byte, a 2000 ms timeout expires before an
    // 11-byte greeting is complete.
    const net::TDeadline deadline(static_cast<int>(Timeout));
    char buffer[4096];
    while (true) {
        // Bytes left from the previous read are fed first. The reader takes bytes only up to the
        // end of its reply, and the rest stays in pending_ for the next reply.
        const size_t taken = reader.Feed(pending_);
        // Only consumed bytes go to Log, so Log shows the replies as the dialogue formed them.
        Log.append(pending_, 0, taken);
        pending_.erase(0, taken);
        if (reader.State() == TSmtpReplyReader::TState::Done) break;
        if (reader.State() == TSmtpReplyReader::TState::Failed) {
            // The connection is closed before raising, because the stream can no longer be parsed.
            Close();
            Raise("Protocol error: " + reader.Error());
        }
        if (!WaitReadable(deadline.Left())) Raise("Socket timeout.");
        const size_t n = Receive(buffer, sizeof buffer);
        // Zero bytes received means the server closed the connection.
        if (n == 0) Raise("Connection closed by the server.");
        pending_.assign(buffer, n);
    }
    // Reached only on Done; this is the code that Expect checks.
    replyCode_ = reader.Code();
}

void TVvClientSMTP::Expect(std::initializer_list<int> accepted) {
    // The whole Log becomes the message, so the failure shows the dialogue up to the refusing
    // reply.
    if (std::find(accepted.begin(), accepted.end(), replyCode_) == accepted.end()) Raise(Log);
}

bool TVvClientSMTP::Command(std::string_view text, std::initializer_list<int> accepted,
                            bool hidden) {
    // An empty command sends nothing and reads no reply.
    if (text.empty()) return false;
    std::string line(text);
    if (!line.ends_with("\r\n")) line += "\r\n";
    // The line is logged only when fully sent. Hidden commands log "<hidden>", so credentials
    // never reach Log or a failure message.
    if (SendText(line) == line.size()) Log += hidden ? std::string("<hidden>\r\n") : line;
    ReadSmtpReply();
    Expect(accepted);
    return true;
}

bool TVvClientSMTP::SendData(std::string_view message, std::initializer_list<int> accepted) {
    // The message itself is logged only by its size.
    if (SendText(message) == message.size())
        Log += "<message of " + std::to_string(message.size()) + " bytes>\r\n";
    ReadSmtpReply();
    Expect(accepted);
    return true;
}

// ---- sending ----------------------------------------------------------------------

bool SMTPSendMessage(const TSmtpJob& job, const std::string& host, const std::string& recipient,
                     int counter, int total) {
    try {
        // A line break here would end the header or the command early and
        // let the rest pass as commands of its own.
        for (const auto& [what, text] :
             {std::pair{"sender", &job.Sender}, std::pair{"recipient", &recipient},
              std::pair{"subject", &job.Subject}}) {
            // Runs before connecting, so a bad field fails without contacting any server.
            if (!FitsOneLine(*text))
                throw EVvSocketError(std::string("The ") + what + " holds a line break.");
        }
        ShowLabel(job, counter, total, job.Texts.Connecting);
        TVvClientSMTP smtp(host, job.Port, job.Timeout);
        smtp.Connect();
        ShowLabel(job, counter, total, job.Texts.Connected);
        const std::string hello = LocalHostName();
        // With either credential set, EHLO and AUTH LOGIN are used, and the user and password are
        // sent in Base64 with hidden logging; otherwise plain HELO is used.
        if (!job.User.empty() || !job.Password.empty()) {
            smtp.Command("EHLO " + hello, {250});
            smtp.Command("RSET", {250});
            smtp.Command("AUTH LOGIN", {334});
            smtp.Command(ToBase64(job.User), {334}, true);
            smtp.Command(ToBase64(job.Password), {235}, true);
        } else {
            smtp.Command("HELO " + hello, {250});
            smtp.Command("RSET", {250});
        }
        smtp.Command("MAIL FROM:<" + job.Sender + ">", {250});
        ShowLabel(job, counter, total, job.Texts.Sending);
        // 251 is accepted as well as 250 for the recipient.
        smtp.Command("RCPT TO:<" + recipient + ">", {250, 251});
        smtp.Command("DATA", {354});
        TMailMessage message;
        message.Date = CurrentMailDate();
        message.Sender = job.Sender;
        message.Recipient = recipient;
        message.Subject = job.Subject;
        message.Body = job.Body;
        message.MessageId =
            std::to_string(runtime::os::TickCount64()) + "@" + std::string(kMessageIdDomain);
        message.Charset = CharsetOfCodePage(runtime::SystemCodePage());
        message.Files = MailFiles(job.Attachments);
        const std::string data = BuildMailMessage(message);
        if (job.Progress) {
            job.Progress->SetPosition(0);
            // Gives the percent of the message handed over so far: 2048 of 8192 bytes gives 25,
            // and an empty message counts as 100.
            smtp.OnSent = [&job](size_t sent, size_t all) {
                job.Progress->SetPosition(static_cast<int>(all ? sent * 100 / all : 100));
            };
        }
        smtp.SendData(data, {250});
        // Cleared once the message is in, so only the message drives the bar.
        smtp.OnSent = nullptr;
        // The message is in; a server that drops QUIT changes nothing.
        try {
            smtp.Command("QUIT", {221});
        } catch (const EVvSocketError&) {
        }
        return true;
    } catch (const std::exception& e) {
        Failed(job, e.what());
        return false;
    }
}

bool SendBySMTP(const TSmtpJob& job, bool exchangerMode, const std::string& server,
                const std::string& recipients) {
    const std::vector<std::string> list = SplitRecipients(recipients);
    // total numbers the progress labels; an empty list sends nothing and returns false, but still
    // closes the progress.
    const int total = static_cast<int>(list.size());
    bool sent = false;
    for (int j = 0; j < total; ++j) {
        // Each recipient's bar starts again from 0.
        if (job.Progress) job.Progress->SetPosition(0);
        std::string host = server;
        if (exchangerMode) {
            ShowLabel(job, j + 1, total, job.Texts.ResolvingDns);
            try {
                host = ResolveMXHost(list[j], job.Timeout, job.Dns);
            } catch (const std::exception& e) {
                // The other recipients may still be reached.
                Failed(job, e.what());
                continue;
            }
        }
        // A failing recipient does not stop the others, and sent turns true with the first
        // accepted message.
        if (SMTPSendMessage(job, host, list[j], j + 1, total)) sent = true;
    }
    if (job.Progress) job.Progress->Close();
    return sent;
}

}  // namespace crashreport
