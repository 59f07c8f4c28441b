/*
 * Builds the TCP socket on TSocksBlockSocket: it routes data through its TLS plug whenever the
 * plug is enabled, and opens the connection directly, through a SOCKS server or through an HTTP
 * proxy's CONNECT tunnel. Each connecting path ends in ConnectDirect, and the SOCKS and tunnel
 * paths keep the true target's address and port so that RemoteAddress and RemotePort report it
 * rather than the proxy's. Plug failures reach the socket's LastError through PlugError or
 * SSLConnect, which keep time-outs, stops and resets and turn any other failure into
 * kWsaSysNotReady.
 */
#include "net/tcpblocksocket.h"

#include <algorithm>

#include "net/base64.h"
#include "net/limits.h"
#include "net/textutil.h"
#include "net/tick.h"
#include "runtime/strings.h"

namespace net {

TTCPBlockSocket::TTCPBlockSocket(TSocketLibrary& library)
    : TTCPBlockSocket(DefaultSSLClass(), library) {}

TTCPBlockSocket::TTCPBlockSocket(TSSLClass plugClass, TSocketLibrary& library)
    : TSocksBlockSocket(library) {
    // A null plug class falls back to CreateSSLNone, so ssl_ is never empty.
    ssl_ = (plugClass ? plugClass : &CreateSSLNone)(this);
}

TTCPBlockSocket::~TTCPBlockSocket() {
    // Clearing the hooks and exceptions keeps closing from calling back into an owner that is
    // being destroyed, or from throwing.
    OnStatus = nullptr;
    OnMonitor = nullptr;
    OnReadFilter = nullptr;
    RaiseExcept = false;
    if (Socket() != kInvalidSocket) {
        try {
            CloseSocket();
        } catch (...) {
            // A plug failing on the way out must not escape a destructor.
        }
    }
    // The plug is released only after CloseSocket, which still uses it to shut the session down.
    ssl_.reset();
}

void TTCPBlockSocket::CloseSocket() {
    // The TLS shutdown goes first, while the handle can still carry it; then the send half is shut
    // and pending input drained before the base closes.
    if (ssl_->SSLEnabled()) ssl_->Shutdown();
    if (Socket() != kInvalidSocket) {
        Library().Api().shutdown(Socket(), kSdSend);
        DrainInput();
    }
    TSocksBlockSocket::CloseSocket();
    tunnelOpen_ = false;
    usingSocks_ = false;
}

void TTCPBlockSocket::Connect(const std::string& host, const std::string& port) {
    if (!SocksIP.empty())
        ConnectThroughSocks(host, port);
    else if (!HTTPTunnelIP.empty())
        ConnectThroughHTTPTunnel(host, port);
    else
        ConnectDirect(host, port);
}

void TTCPBlockSocket::ConnectThroughSocks(const std::string& host, const std::string& port) {
    ConnectDirect(SocksIP, SocksPort);
    if (LastError() == 0) {
        bool ok = SocksGreeting() && SocksRequest(1, host, port) && SocksReply();
        // A failed dialogue that set no socket error still reports kWsaSysNotReady.
        if (!ok && LastError() == 0) SetLastError(kWsaSysNotReady);
        socksLocalIP_ = socksReplyIP_;
        socksLocalPort_ = socksReplyPort_;
        socksRemoteIP_ = host;
        socksRemotePort_ = port;
    }
    ReportError();
    DoStatus(THookSocketReason::HR_Connect, host + ":" + port);
}

void TTCPBlockSocket::ConnectThroughHTTPTunnel(const std::string& host, const std::string& port) {
    // The port is sent as a number, so a service name is resolved first.
    std::string portText = std::to_string(ResolvePort(port));
    ConnectDirect(HTTPTunnelIP, HTTPTunnelPort);
    if (LastError() != 0) return;
    tunnelOpen_ = false;
    // IPv6 literals are bracketed so their colons are not taken for the port separator.
    std::string target = IsIPv6Address(host) ? "[" + host + "]" : host;
    std::string request = "CONNECT " + target + ":" + portText + " HTTP/1.0\r\n";
    if (!HTTPTunnelUser.empty())
        request += "Proxy-Authorization: Basic " +
                   EncodeToBase64(HTTPTunnelUser + ":" + HTTPTunnelPass) + "\r\n";
    request += "\r\n";
    SendString(request);

    if (LastError() == 0) {
        // The answer is read up to its empty line and no further: what
        // follows belongs to the TLS handshake. Its lines and its whole
        // time are bounded.
        int savedMaxLine = MaxLineLength;
        bool savedInterPacket = InterPacketTimeout;
        MaxLineLength = kMaxHeaderLineLength;
        InterPacketTimeout = false;
        uint32_t start = CurrentTick();
        int64_t total = 0;
        bool first = true;
        while (true) {
            // Milliseconds left of the whole answer's budget, floored at 0; with a time-out of
            // 30000 and 29500 already spent, the next line gets 500. A negative HTTPTunnelTimeout
            // passes -1.
            int64_t left = HTTPTunnelTimeout < 0
                               ? -1
                               : std::max<int64_t>(0, int64_t{HTTPTunnelTimeout} -
                                                          TickDifference(start, CurrentTick()));
            std::string line = RecvTerminated(static_cast<int>(left), "\n");
            if (LastError() != 0) break;
            if (line.empty() || line == "\r") break;
            total += static_cast<int64_t>(line.size());
            // Bounds the whole header block, not just each line, against a proxy that never sends
            // its empty line.
            if (total > kMaxHeaderBlockSize) {
                SetLastError(kWsaENoBufs);
                break;
            }
            // In "HTTP/1.1 200 ..." index 9 is the first digit of the status, so only a 2xx answer
            // opens the tunnel.
            if (first && line.starts_with("HTTP/") && line.size() > 11)
                tunnelOpen_ = line[9] == '2';
            first = false;
        }
        // Restored on every path out of the loop, including errors.
        MaxLineLength = savedMaxLine;
        InterPacketTimeout = savedInterPacket;
    }
    // A non-2xx answer read without error still fails the connect.
    if (LastError() == 0 && !tunnelOpen_) SetLastError(kWsaSysNotReady);
    if (LastError() != 0) tunnelOpen_ = false;
    tunnelTargetHost_ = target;
    tunnelTargetPort_ = portText;
    ReportError();
}

void TTCPBlockSocket::SSLConnect() {
    SetLastError(0);
    if (!ssl_->Connect()) {
        // A handshake that a wait ended failed as any wait does; any other
        // failure is the TLS layer's, with its reason kept by the plug.
        const int plug = ssl_->LastError();
        // Time-outs and stops keep their own codes so callers can tell them from a broken TLS
        // layer.
        SetLastError(plug == kWsaETimedOut || plug == kWsaEConnAborted ? plug : kWsaSysNotReady);
    }
    ReportError();
}

void TTCPBlockSocket::Listen() {
    if (SocksIP.empty()) {
        CheckResult(Library().Api().listen(Socket(), kSoMaxConn));
        ReadLocalAddress();
        ReadRemoteAddress();
        ReportError();
        DoStatus(THookSocketReason::HR_Listen, "");
        return;
    }
    std::string address = TBlockSocket::LocalAddress();
    // A wildcard address is replaced by the host's name, which the SOCKS server can reach.
    if (address == "0.0.0.0") address = LocalHostName();
    std::string port = std::to_string(TBlockSocket::LocalPort());
    ConnectDirect(SocksIP, SocksPort);
    bool ok = SocksGreeting() && SocksRequest(2, address, port) && SocksReply();
    if (!ok && LastError() == 0) SetLastError(kWsaNoRecovery);
    socksLocalIP_ = socksReplyIP_ == "0.0.0.0" ? SocksIP : socksReplyIP_;
    socksLocalPort_ = socksReplyPort_;
    socksRemoteIP_.clear();
    socksRemotePort_.clear();
    ReportError();
    DoStatus(THookSocketReason::HR_Listen, "");
}

TSocket TTCPBlockSocket::Accept() {
    const TSocketApi& api = Library().Api();
    while (true) {
        TSockAddr address{};
        int size = sizeof address;
        TSocket s = api.accept(Socket(), &address, &size);
        if (s != kInvalidSocket) {
            SetLastError(0);
            return s;
        }
        CheckResult(kSocketError);
        // Only a would-block on a blocking socket is waited out; any other error, or a
        // non-blocking socket, ends the loop.
        if (LastError() != kWsaEWouldBlock || NonBlockMode()) break;
        // A failed wait, which covers a stop request, is reported by WaitFailed and returns no
        // handle.
        if (!WaitFor(false, -1)) {
            WaitFailed();
            return kInvalidSocket;
        }
    }
    ReportError();
    return kInvalidSocket;
}

// Time-out, stop and reset pass through unchanged; any other plug error becomes kWsaSysNotReady.
int TTCPBlockSocket::PlugError() const {
    // A wait of the plug that ended says so as a wait of the socket would.
    switch (ssl_->LastError()) {
        case kWsaETimedOut:
        case kWsaEConnAborted:
        case kWsaEConnReset:
            return ssl_->LastError();
        default:
            return kWsaSysNotReady;
    }
}

int TTCPBlockSocket::SendPiece(const char* data, int length) {
    if (!ssl_->SSLEnabled()) return TSocksBlockSocket::SendPiece(data, length);
    const int count = ssl_->SendBuffer(data, length);
    if (ssl_->LastError() != 0) {
        SetLastError(PlugError());
        return 0;
    }
    // A zero count without a plug error means the peer has closed its side of the TLS connection.
    if (count <= 0) {
        // The peer closed its side of the TLS connection.
        SetLastError(kWsaEConnReset);
        return 0;
    }
    return count;
}

int TTCPBlockSocket::RecvBuffer(void* buffer, int length) {
    if (!ssl_->SSLEnabled()) return TSocksBlockSocket::RecvBuffer(buffer, length);
    // A pending stop request ends the read before the plug is asked.
    if (CheckStopFlag()) return 0;
    SetLastError(0);
    int count = ssl_->RecvBuffer(buffer, length);
    if (ssl_->LastError() != 0) SetLastError(PlugError());
    ReportError();
    // Only real data passes through AfterRead.
    if (count > 0) count = AfterRead(buffer, count);
    return count;
}

int TTCPBlockSocket::WaitingData() {
    if (ssl_->SSLEnabled() && Socket() != kInvalidSocket) {
        // Decrypted bytes the plug holds come first; the handle's count only shows encrypted
        // bytes.
        int count = ssl_->WaitingData();
        if (count > 0) return count;
    }
    return TSocksBlockSocket::WaitingData();
}

bool TTCPBlockSocket::HeldAboveHandle() {
    // Data the plug has already decrypted leaves the handle unreadable, so readiness checks must
    // look here too.
    return ssl_->SSLEnabled() && Socket() != kInvalidSocket && ssl_->WaitingData() > 0;
}

std::string TTCPBlockSocket::LocalAddress() {
    return usingSocks_ ? socksLocalIP_ : TSocksBlockSocket::LocalAddress();
}

std::string TTCPBlockSocket::RemoteAddress() {
    if (usingSocks_) return socksRemoteIP_;
    // With a tunnel open the connected peer is the proxy, so the tunnel's target is reported
    // instead.
    if (tunnelOpen_) return tunnelTargetHost_;
    return TSocksBlockSocket::RemoteAddress();
}

int TTCPBlockSocket::LocalPort() {
    return usingSocks_ ? runtime::StrToIntDef(socksLocalPort_, 0) : TSocksBlockSocket::LocalPort();
}

int TTCPBlockSocket::RemotePort() {
    if (usingSocks_) return runtime::StrToIntDef(socksRemotePort_, 0);
    if (tunnelOpen_) return runtime::StrToIntDef(tunnelTargetPort_, 0);
    return TSocksBlockSocket::RemotePort();
}

}  // namespace net
