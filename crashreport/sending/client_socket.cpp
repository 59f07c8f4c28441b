/*
 * Provides the reporter's client socket and its own hold on the socket interface.
 * StartReporterSockets loads the library and takes one start under a process-wide lock, and
 * StopReporterSockets gives it back. A TVvClientSocket resolves its host to IPv4, connects in
 * blocking mode, and then exchanges text through SendText and ReadReply; ReadReply appends every
 * reply to Log. Every failure goes through Raise, which throws EVvSocketError with the log
 * appended, so the caller sees the dialogue up to the failure. Connect must come first: until then
 * SendText returns 0 and WaitReadable returns false.
 */
#include "crashreport/sending/client_socket.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "net/socket_error.h"
#include "net/tick.h"

namespace crashreport {

namespace {

// SendText hands send pieces of this size and calls OnSent once per piece.
constexpr size_t kSendBlock = 1024;
constexpr std::string_view kLogHeading = "\r\nSocket log:\r\n";

// A function-local static is created on first use, whatever order globals start in. It keeps one
// Start or Stop from running during another.
std::mutex& ReporterSocketsLock() {
    static std::mutex lock;
    return lock;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string ErrorText(int code) {
    return net::GetErrorDesc(code);
}

// The host's IPv4 address in network order; false when it has none.
bool ResolveIPv4(net::TSocketLibrary& library, const std::string& host, uint32_t& address) {
    const net::TSocketApi& api = library.Api();
    address = api.inet_addr(host.c_str());
    if (address != net::kInAddrNone || host == "255.255.255.255") return true;
    // The library's lock is held across the lookup and the copy of the address, so the entry is
    // read before another lookup under that lock can run.
    std::lock_guard<std::mutex> guard(library.Lock());
    const net::THostEnt* entry = api.gethostbyname(host.c_str());
    // Only an IPv4 entry with a four-byte address is accepted, and only the first address in its
    // list is used.
    if (!entry || entry->h_addrtype != net::kAfInet || entry->h_length != 4 ||
        !entry->h_addr_list || !entry->h_addr_list[0])
        return false;
    std::memcpy(&address, entry->h_addr_list[0], 4);
    return true;
}

}  // namespace

bool StartReporterSockets() {
    std::lock_guard<std::mutex> guard(ReporterSocketsLock());
    net::TSocketLibrary& library = net::SocketLibrary();
    // When loading fails no start was taken, so there is nothing to give back.
    if (!library.Load("")) return false;
    // The interface counts its starts: without one of the reporter's own,
    // no socket opens before the program's network start or after its end.
    net::TWSAData data{};
    if (library.Api().WSAStartup(0x0202, &data) != 0) {
        // Unloading again here means a failed Start leaves nothing behind and needs no Stop.
        library.Unload();
        return false;
    }
    return true;
}

void StopReporterSockets() {
    std::lock_guard<std::mutex> guard(ReporterSocketsLock());
    net::TSocketLibrary& library = net::SocketLibrary();
    library.Api().WSACleanup();
    library.Unload();
}

// SocketType is 1 for a stream and 2 for a datagram. api_ is taken once, so every socket call of
// this object goes through the same table.
TVvClientSocket::TVvClientSocket(std::string host, uint16_t port, bool stream, uint32_t timeout,
                                 net::TSocketLibrary& library)
    : Host(std::move(host)),
      Port(port),
      SocketType(stream ? 1 : 2),
      Timeout(timeout),
      library_(library),
      api_(library.Api()) {}

TVvClientSocket::~TVvClientSocket() {
    Close();
}

// A message that already holds the log, such as a caught message raised again, is thrown
// unchanged, so the log never appears twice. With an empty log the heading is still appended.
void TVvClientSocket::Raise(const std::string& message) const {
    if (!Log.empty() && message.find(Log) != std::string::npos) throw EVvSocketError(message);
    throw EVvSocketError(message + std::string(kLogHeading) + Log);
}

// The socket is closed before the exception leaves. The message reads, for example, Error into
// "send": "<description>".
void TVvClientSocket::RaiseIoError(const char* what, int code) {
    Close();
    Raise("Error into " + Quoted(what) + ": " + Quoted(ErrorText(code)));
}

// Connecting an already connected socket does nothing. Each failure after the socket exists closes
// it before raising, so a failed Connect leaves socket_ invalid and connected_ false.
void TVvClientSocket::Connect() {
    if (connected_) return;
    if (!library_.Loaded())
        Raise("Invalid socket: " + Quoted(ErrorText(net::kWsaNotInitialised)) + ".");
    const bool stream = SocketType == 1;
    socket_ = api_.socket(net::kAfInet, stream ? net::kSockStream : net::kSockDgram,
                          stream ? net::kIpProtoTcp : net::kIpProtoUdp);
    if (socket_ == net::kInvalidSocket)
        Raise("Invalid socket: " + Quoted(ErrorText(api_.WSAGetLastError())) + ".");
    uint32_t address = 0;
    if (!ResolveIPv4(library_, Host, address)) {
        Close();
        Raise("Connection error: " + Quoted("host not found") + " (" + Host + ")");
    }
    net::TSockAddr to{};
    to.in4.sin_family = net::kAfInet;
    to.in4.sin_port = api_.htons(Port);
    to.in4.sin_addr.value = address;
    uint32_t blocking = 0;
    // A FIONBIO value of 0 puts the socket in blocking mode. SendText still bounds each send with
    // select.
    api_.ioctlsocket(socket_, net::kFionBio, &blocking);
    if (stream) {
        // The message goes in blocks of 1024 bytes: without this its last
        // piece waits for the server's delayed acknowledgement (40 ms).
        const int noDelay = 1;
        api_.setsockopt(socket_, net::kIpProtoTcp, net::kTcpNoDelay,
                        reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    }
    if (library_.Connect(socket_, to) != 0) {
        // The error code is read before Close, so the code reported is the one from the connect.
        const int code = api_.WSAGetLastError();
        Close();
        Raise("Connection error: " + Quoted(ErrorText(code)));
    }
    connected_ = true;
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    char line[64];
    std::snprintf(line, sizeof line, "Connected to %d.%d.%d.%d port %d\r\n", b[0], b[1], b[2], b[3],
                  Port);
    // The log restarts at each connection, so it holds only this connection's dialogue.
    Log = line;
}

// Unlike Disconnect, this ignores closesocket's result and keeps Log, so a Raise that follows can
// still append it.
void TVvClientSocket::Close() {
    if (socket_ != net::kInvalidSocket) api_.closesocket(socket_);
    socket_ = net::kInvalidSocket;
    connected_ = false;
}

void TVvClientSocket::Disconnect() {
    // The handle is taken out first, so the object counts as closed even when closesocket fails
    // and this raises. The log is cleared only after a successful close, so the error still
    // carries it.
    const net::TSocket s = std::exchange(socket_, net::kInvalidSocket);
    connected_ = false;
    if (s != net::kInvalidSocket && api_.closesocket(s) != 0) {
        Raise("Cannot close the socket: " + Quoted(ErrorText(api_.WSAGetLastError())));
    }
    Log.clear();
}

bool TVvClientSocket::WaitWritable(int ms) {
    net::TFDSet set{};
    net::FDSetAdd(set, socket_);
    // Milliseconds are split into seconds and microseconds: 2500 ms gives 2 s and 500000
    // microseconds.
    net::TTimeVal time{ms / 1000, ms % 1000 * 1000};
    // True only when the socket becomes writable before the time runs out; a select error also
    // gives false.
    return api_.select(static_cast<int>(socket_ + 1), nullptr, &set, nullptr, &time) > 0;
}

bool TVvClientSocket::WaitReadable(int ms) {
    if (!connected_) return false;
    net::TFDSet set{};
    net::FDSetAdd(set, socket_);
    net::TTimeVal time{ms / 1000, ms % 1000 * 1000};
    // A select error closes the socket and raises. A result of zero means the time ran out.
    const int n = api_.select(static_cast<int>(socket_ + 1), &set, nullptr, nullptr, &time);
    if (n < 0) RaiseIoError("recv", api_.WSAGetLastError());
    return n > 0;
}

size_t TVvClientSocket::Receive(char* buffer, size_t size) {
    // A result of 0 is the peer's close. A would-block error also returns 0, so the caller cannot
    // tell the two apart.
    const int n = api_.recv(socket_, buffer, static_cast<int>(size), 0);
    if (n < 0) {
        const int code = api_.WSAGetLastError();
        if (code == net::kWsaEWouldBlock) return 0;
        RaiseIoError("recv", code);
    }
    return static_cast<size_t>(n);
}

size_t TVvClientSocket::SendText(std::string_view text) {
    if (!connected_) return 0;
    // One deadline is made for the whole text, and each wait gets only what deadline.Left()
    // reports, not a fresh Timeout.
    const net::TDeadline deadline(static_cast<int>(Timeout));
    size_t sent = 0;
    while (sent < text.size()) {
        const size_t block = std::min(kSendBlock, text.size() - sent);
        size_t done = 0;
        // send may take fewer bytes than asked, so each block repeats until all of it is out.
        // OnSent sees only whole blocks: a 2500-byte text reports 1024, 2048 and 2500 of 2500.
        while (done < block) {
            // A peer that stops reading must not hold the report forever.
            if (!WaitWritable(deadline.Left())) RaiseIoError("send", net::kWsaETimedOut);
            const int n =
                api_.send(socket_, text.data() + sent + done, static_cast<int>(block - done), 0);
            if (n < 0) {
                const int code = api_.WSAGetLastError();
                // A send that would block goes back to waiting for writability instead of failing.
                if (code == net::kWsaEWouldBlock) continue;
                RaiseIoError("send", code);
            }
            done += static_cast<size_t>(n);
        }
        sent += block;
        if (OnSent) OnSent(sent, text.size());
    }
    return sent;
}

std::string TVvClientSocket::ReadReply() {
    if (!WaitReadable(static_cast<int>(Timeout))) return {};
    // The buffer is 16384 bytes for a stream and 65536 for a datagram. It is cut down to what a
    // single Receive returned.
    std::string reply(SocketType == 1 ? 16384 : 65536, '\0');
    reply.resize(Receive(reply.data(), reply.size()));
    Log += reply;
    return reply;
}

}  // namespace crashreport
