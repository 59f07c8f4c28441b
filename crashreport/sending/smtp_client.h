#pragma once

// The reporter's own mail: the SMTP form of its socket, and the sending of a report to each
// recipient through a server or straight to the recipient's mail exchanger.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "crashreport/sending/client_socket.h"
#include "crashreport/sending/mx_lookup.h"
#include "crashreport/sending/send_parts.h"

namespace crashreport {

// The SMTP dialogue over the socket: the greeting on connecting, then
// commands whose replies must carry an accepted code.
class TVvClientSMTP : public TVvClientSocket {
  public:
    TVvClientSMTP(std::string host, uint16_t port, uint32_t timeout)
        : TVvClientSocket(std::move(host), port, true, timeout) {}

    // Connects and reads the greeting, which must be 220.
    void Connect() override;
    // Sends one command (CR LF added) and reads its reply, which must carry
    // one of `accepted`; false for an empty command. `hidden` logs the
    // command as "<hidden>".
    bool Command(std::string_view text, std::initializer_list<int> accepted, bool hidden = false);
    // Sends a message (already ended by its "." line), logged by its size,
    // and reads the reply.
    bool SendData(std::string_view message, std::initializer_list<int> accepted);

    // The last reply's code and lines.
    int ReplyCode() const { return replyCode_; }

  private:
    // Reads one whole reply within Timeout; EVvSocketError "Socket timeout."
    // when none, a protocol error when it is none.
    void ReadSmtpReply();
    void Expect(std::initializer_list<int> accepted);

    std::string pending_;
    int replyCode_ = 0;
};

// One report's mail and how it goes.
struct TSmtpJob {
    std::string Sender;
    uint16_t Port = 25;
    std::string User;
    std::string Password;
    std::string Subject;
    std::string Body;
    std::vector<TMailAttachment> Attachments;
    uint32_t Timeout = 30000;
    // Where mail exchangers are asked for (exchanger mode).
    TDnsServers Dns;
    TSendProgress* Progress = nullptr;
    TSendTexts Texts;
    // Each failure's message (the internal warning of the step "SMTP").
    std::function<void(const std::string&)> OnFailure;
};

// Sends the report to one recipient through `host`; true when the server
// accepted the message. `counter` of `total` numbers the progress labels.
bool SMTPSendMessage(const TSmtpJob& job, const std::string& host, const std::string& recipient,
                     int counter = 1, int total = 1);

// One message per recipient of the "," or ";" separated list, through
// `server` or (exchanger mode) each recipient's mail exchanger. True when
// any message was accepted. Closes the progress window at the end.
bool SendBySMTP(const TSmtpJob& job, bool exchangerMode, const std::string& server,
                const std::string& recipients);

}  // namespace crashreport
