#pragma once

// The reporter's own socket: small and blocking, with a text log of its
// whole dialogue, which every failure's message carries.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

}  // namespace crashreport
