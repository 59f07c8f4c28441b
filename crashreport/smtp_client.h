#pragma once

// The reporter's own mail: a small blocking socket with a text log of its
// whole dialogue, its SMTP form, and the sending of a report to each
// recipient through a server or straight to the recipient's mail exchanger.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "crashreport/mx_lookup.h"
#include "crashreport/send_parts.h"
#include "net/socket_api.h"
#include "runtime/exceptions.h"

namespace crashreport {

// Every failure of the reporter's sockets; the message ends with the
// socket's log.
class EVvSocketError : public runtime::Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EVvSocketError"; }
};

// The reporter holds its own use of the socket interface from its start to
// its end, so it can mail before and after the program's network start.
// Each call of Start takes one use, each Stop gives one back.
[[nodiscard]] bool StartReporterSockets();
void StopReporterSockets();

class TVvClientSocket {
  public:
    // Not connected, empty log. The socket calls go through `library`.
    TVvClientSocket(std::string host, uint16_t port, bool stream, uint32_t timeout,
                    net::TSocketLibrary& library = net::SocketLibrary());
    virtual ~TVvClientSocket();
    TVvClientSocket(const TVvClientSocket&) = delete;
    TVvClientSocket& operator=(const TVvClientSocket&) = delete;

    // Opens and connects the socket; EVvSocketError when it cannot.
    virtual void Connect();
    // Closes the socket and clears the log; EVvSocketError "Cannot close
    // the socket: ..." (with the log) when the system cannot close it.
    virtual void Disconnect();

    // Sends in blocks of 1024 bytes, calling OnSent after each; returns the
    // bytes sent (0 when not connected).
    size_t SendText(std::string_view text);
    // What arrives first within Timeout: a datagram, or the bytes a stream
    // has then; empty after Timeout.
    std::string ReadReply();

    // The dialogue so far: "Connected to a.b.c.d port n", every command and
    // every reply.
    std::string Log;
    std::string Host;
    uint16_t Port = 0;
    // 1 stream, 2 datagram.
    int SocketType = 1;
    uint32_t Timeout = 0;
    bool Connected() const { return connected_; }
    // (bytes sent so far, total bytes)
    std::function<void(size_t, size_t)> OnSent;

  protected:
    // Raises EVvSocketError with the log appended.
    [[noreturn]] void Raise(const std::string& message) const;
    // Closes the socket and raises "Error into "what": ...".
    [[noreturn]] void RaiseIoError(const char* what, int code);
    // Waits up to `ms` for bytes (or the end) to read; false when none came.
    bool WaitReadable(int ms);
    // Receives what is waiting (at most `size` bytes); 0 when the peer
    // closed. Raises on errors.
    size_t Receive(char* buffer, size_t size);

    // Closes the socket, keeping the log for the error that follows.
    void Close();

  private:
    bool WaitWritable(int ms);

    net::TSocketLibrary& library_;
    const net::TSocketApi& api_;
    net::TSocket socket_ = net::kInvalidSocket;
    bool connected_ = false;
};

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
