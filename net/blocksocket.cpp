/*
 * Wraps a socket handle that is kept non-blocking underneath and makes blocking calls out of it
 * with select waits taken in short slices, so that a set StopFlag ends any wait within one slice.
 * Each call leaves its outcome in lastError_. ReportError turns that value into an HR_Error status
 * event and, when RaiseExcept is set, into an ESocketError. Options given before a handle exists
 * are queued and applied once CreateSocketHandle makes one. Line, packet, block and buffer
 * receives share one read-ahead buffer (buffer_ between bufferStart_ and bufferEnd_) and the
 * lastWasCR_/lastWasLF_ flags, so bytes one of them reads ahead are seen by the next.
 */
#include "net/blocksocket.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "net/limits.h"
#include "net/socket_error.h"
#include "net/tick.h"

namespace net {

namespace {

// The largest single receive into the read-ahead buffer or a packet.
constexpr int kPacketSize = 65536;

}  // namespace

// The library is held by reference and every socket call goes through it, so it must outlive this
// object.
TBlockSocket::TBlockSocket(TSocketLibrary& library) : library_(library) {}

// Closes the handle directly rather than through AbortSocket, so no HR_SocketClose event is raised
// and the queued options are not touched.
TBlockSocket::~TBlockSocket() {
    // No events and no exceptions out of a dying object.
    OnStatus = nullptr;
    OnMonitor = nullptr;
    OnReadFilter = nullptr;
    RaiseExcept = false;
    if (handle_ != kInvalidSocket) library_.Api().closesocket(handle_);
}

// familySave_ is the value AbortSocket puts back into family_, so a family set here survives each
// close.
void TBlockSocket::SetFamily(TSocketFamily family) {
    family_ = family;
    familySave_ = family;
}

// The view points into buffer_ and goes stale once FillReadAhead resizes it or ClearReadAhead
// releases it.
std::string_view TBlockSocket::ReadAheadBuffer() const {
    return std::string_view(buffer_.data() + bufferStart_, bufferEnd_ - bufferStart_);
}

// ---- errors and events ------------------------------------------------------

void TBlockSocket::DoStatus(THookSocketReason reason, const std::string& value) {
    if (OnStatus) OnStatus(this, reason, value);
}

// Clears the description on success too, so a stale text never goes with a zero code. Returns the
// new lastError_ so callers can test it inline.
int TBlockSocket::CheckResult(int result) {
    lastErrorDesc_.clear();
    if (result == kSocketError) {
        lastError_ = library_.Api().WSAGetLastError();
        lastErrorDesc_ = GetErrorDesc(lastError_);
    } else {
        lastError_ = 0;
    }
    return lastError_;
}

// Would-block and in-progress are the normal replies of a non-blocking handle, so they are neither
// announced nor thrown, even when a caller leaves them in lastError_.
void TBlockSocket::ReportError() {
    lastErrorDesc_ = GetErrorDesc(lastError_);
    if (lastError_ == 0 || lastError_ == kWsaEWouldBlock || lastError_ == kWsaEInProgress) return;
    DoStatus(THookSocketReason::HR_Error, std::to_string(lastError_) + "," + lastErrorDesc_);
    if (RaiseExcept)
        throw ESocketError(
            "TCP/IP Socket error " + std::to_string(lastError_) + ": " + lastErrorDesc_, lastError_,
            lastErrorDesc_);
}

std::string TBlockSocket::GetErrorDesc(int code) {
    return net::GetErrorDesc(code);
}

// exchange(false) both tests and clears the flag, so one stop request aborts exactly one call.
// Later calls go ahead until StopFlag is set again.
bool TBlockSocket::CheckStopFlag() {
    if (!StopFlag.exchange(false)) return false;
    lastError_ = kWsaEConnAborted;
    ReportError();
    return true;
}

// The pause comes from the previous call's nextTick, and this call then sets the next one. For
// example, 1000 bytes at a limit of 500 puts nextTick 2000 ms ahead. The cast to a signed
// difference keeps the wait right across tick wraparound, and a nextTick already passed gives no
// wait at all.
void TBlockSocket::ThrottleBandwidth(int length, int limit, uint32_t& nextTick) {
    if (limit <= 0) return;
    uint32_t now = CurrentTick();
    auto wait = static_cast<int32_t>(nextTick - now);
    if (wait > 0) {
        DoStatus(THookSocketReason::HR_Wait, std::to_string(wait));
        // In slices, so that a stop request is not held up by the limit.
        uint32_t start = now;
        while (!StopFlag && static_cast<int32_t>(TickDifference(start, CurrentTick())) < wait) {
            int left = wait - static_cast<int32_t>(TickDifference(start, CurrentTick()));
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min(left, kStopCheckInterval)));
        }
    }
    // The product is formed in 64 bits so that a large length times 1000 cannot overflow int
    // before the division.
    nextTick = CurrentTick() + static_cast<uint32_t>(int64_t{length} * 1000 / limit);
}

// ---- handle and options -----------------------------------------------------

void TBlockSocket::CreateSocketHandle(const TSockAddr& address) {
    // A stop asked for while the socket had no handle is of no request.
    StopFlag = false;
    // Leaves lastError_ at 0 when a handle already exists, so Bind, Connect and SetRemoteSin go on
    // using that handle.
    lastError_ = 0;
    if (handle_ != kInvalidSocket) return;
    if (LibraryMissing()) {
        ReportError();
        return;
    }
    const TSocketApi& api = library_.Api();
    ClearReadAhead();
    bound_ = false;
    // ip6Used_ decides which IP level and option names ApplyOption uses for TTL and multicast
    // settings.
    ip6Used_ = net::Family(address) == kAfInet6;
    handle_ = api.socket(net::Family(address), SocketType(), SocketProtocol());
    if (handle_ == kInvalidSocket) {
        lastError_ = api.WSAGetLastError();
    } else {
        // Non-blocking underneath: every blocking call is a bounded wait.
        uint32_t on = 1;
        api.ioctlsocket(handle_, kFionBio, &on);
    }
    // Reports a socket() failure. HR_SocketCreate is raised next even when the handle could not be
    // made.
    ReportError();
    DoStatus(THookSocketReason::HR_SocketCreate, ip6Used_ ? "IPv6" : "IPv4");
    if (handle_ != kInvalidSocket) {
        // Swapping empties pending_ before the options run, so each queued option is applied once.
        // An option that fails leaves its error in lastError_, which Bind and Connect test next.
        std::vector<TSynaOption> pending;
        pending.swap(pending_);
        for (const TSynaOption& option : pending) ApplyOption(option);
    }
    if (OnCreateSocket) OnCreateSocket(this);
}

// Errors go into lastError_ through CheckResult but are not reported here. QueueOption reports
// them, and CreateSocketHandle leaves them for its caller.
void TBlockSocket::ApplyOption(const TSynaOption& option) {
    const TSocketApi& api = library_.Api();
    auto setInt = [&](int level, int name, int value) {
        CheckResult(api.setsockopt(handle_, level, name, reinterpret_cast<const char*>(&value),
                                   sizeof value));
    };
    int ipLevel = ip6Used_ ? kIpProtoIpv6 : kIpProtoIp;
    switch (option.Option) {
        case TSynaOptionType::SOT_Linger: {
            // Enabled goes in the first field and Value / 1000 in the second, with integer
            // division: a Value of 2500 gives 2.
            TLinger linger{static_cast<uint16_t>(option.Enabled),
                           static_cast<uint16_t>(option.Value / 1000)};
            CheckResult(api.setsockopt(handle_, kSolSocket, kSoLinger,
                                       reinterpret_cast<const char*>(&linger), sizeof linger));
            break;
        }
        case TSynaOptionType::SOT_RecvBuff:
            setInt(kSolSocket, kSoRcvBuf, option.Value);
            break;
        case TSynaOptionType::SOT_SendBuff:
            setInt(kSolSocket, kSoSndBuf, option.Value);
            break;
        case TSynaOptionType::SOT_NonBlock:
            // The handle stays non-blocking underneath; the flag decides
            // whether calls wait.
            nonBlock_ = option.Enabled;
            break;
        case TSynaOptionType::SOT_RecvTimeout:
            setInt(kSolSocket, kSoRcvTimeo, option.Value);
            // The handle never blocks, so the socket keeps the value for
            // the waits it makes itself (a TLS plug's, ReadWait).
            recvTimeout_ = option.Value > 0 ? option.Value : -1;
            break;
        case TSynaOptionType::SOT_SendTimeout:
            setInt(kSolSocket, kSoSndTimeo, option.Value);
            break;
        case TSynaOptionType::SOT_Reuse:
            setInt(kSolSocket, kSoReuseAddr, option.Enabled);
            break;
        case TSynaOptionType::SOT_TTL:
            setInt(ipLevel, ip6Used_ ? kIpv6UnicastHops : kIpTtl, option.Value);
            break;
        case TSynaOptionType::SOT_Broadcast:
            setInt(kSolSocket, kSoBroadcast, option.Enabled);
            break;
        case TSynaOptionType::SOT_MulticastTTL:
            setInt(ipLevel, ip6Used_ ? kIpv6MulticastHops : kIpMulticastTtl, option.Value);
            break;
        case TSynaOptionType::SOT_MulticastLoop:
            setInt(ipLevel, ip6Used_ ? kIpv6MulticastLoop : kIpMulticastLoop, option.Enabled);
            break;
    }
}

// Before a handle exists the option is only stored, and CreateSocketHandle applies it in the order
// given. After that it takes effect at once.
void TBlockSocket::QueueOption(const TSynaOption& option) {
    if (handle_ == kInvalidSocket) {
        pending_.push_back(option);
    } else {
        ApplyOption(option);
        ReportError();
    }
}

void TBlockSocket::SetRecvBufferSize(int bytes) {
    QueueOption(TSynaOption{TSynaOptionType::SOT_RecvBuff, true, bytes});
}

void TBlockSocket::SetSendBufferSize(int bytes) {
    QueueOption(TSynaOption{TSynaOptionType::SOT_SendBuff, true, bytes});
}

void TBlockSocket::ReadLocalAddress() {
    library_.GetSockName(handle_, localSin_);
}

void TBlockSocket::ReadRemoteAddress() {
    library_.GetPeerName(handle_, remoteSin_);
}

// Resets only the positions, so the usual capacity is reused. Above 4 × 65536 = 262144 bytes the
// storage itself is released.
void TBlockSocket::ClearReadAhead() {
    bufferStart_ = 0;
    bufferEnd_ = 0;
    // A buffer that a long line made large is not kept.
    if (buffer_.size() > 4 * kPacketSize) std::string().swap(buffer_);
}

// ---- connection -------------------------------------------------------------

void TBlockSocket::AttachHandle(TSocket handle) {
    // Takes over an existing handle. The peer's address family sets ip6Used_, and non-blocking
    // mode is switched on only while the library is loaded.
    handle_ = handle;
    ReadLocalAddress();
    ReadRemoteAddress();
    ip6Used_ = net::Family(remoteSin_) == kAfInet6;
    uint32_t on = 1;
    if (library_.Loaded()) library_.Api().ioctlsocket(handle_, kFionBio, &on);
}

// Closing and aborting are the same here: any unread bytes are simply lost with the handle.
void TBlockSocket::CloseSocket() {
    AbortSocket();
}

// Also drops queued options and the error state, so the next handle starts clean.
void TBlockSocket::AbortSocket() {
    // A handle that outlived the socket layer's end is gone with it.
    if (handle_ != kInvalidSocket && library_.Loaded()) library_.Api().closesocket(handle_);
    handle_ = kInvalidSocket;
    pending_.clear();
    family_ = familySave_;
    lastError_ = 0;
    lastErrorDesc_.clear();
    DoStatus(THookSocketReason::HR_SocketClose, "");
}

void TBlockSocket::Bind(const std::string& host, const std::string& port) {
    lastError_ = 0;
    // With no handle, an any-family wildcard bind to port 0 creates nothing. Socket creation is
    // left to a later Connect or SetRemoteSin.
    if (handle_ == kInvalidSocket && family_ == TSocketFamily::SF_Any && host == "0.0.0.0" &&
        port == "0")
        return;
    TSockAddr address = ResolveAddress(host, port);
    if (lastError_ == 0) {
        CreateSocketHandle(address);
        if (lastError_ == 0) {
            CheckResult(library_.Bind(handle_, address));
            ReadLocalAddress();
            ClearReadAhead();
            // bound_ is true only after a successful bind. CreateSocketHandle resets it for each
            // new handle.
            bound_ = lastError_ == 0;
        }
    }
    ReportError();
    DoStatus(THookSocketReason::HR_Bind, host + ":" + port);
}

// The connect starts non-blocking. Unless nonBlock_ is set, it then waits for writability or an
// exception and reads the result from SO_ERROR. With nonBlock_ set, a would-block or in-progress
// result is left in lastError_ for the caller to finish.
void TBlockSocket::Connect(const std::string& host, const std::string& port) {
    TSockAddr address = ResolveAddress(host, port);
    if (lastError_ == 0) {
        CreateSocketHandle(address);
        if (lastError_ == 0) {
            CheckResult(library_.Connect(handle_, address));
            bool underway = lastError_ == kWsaEWouldBlock || lastError_ == kWsaEInProgress;
            if (underway && !nonBlock_) {
                // The exception set is watched too, so a refused connection ends the wait at once
                // rather than at ConnectTimeout.
                if (WaitFor(true, ConnectTimeout, true)) {
                    int error = 0;
                    int size = sizeof error;
                    if (library_.Api().getsockopt(handle_, kSolSocket, kSoError,
                                                  reinterpret_cast<char*>(&error), &size) != 0)
                        error = library_.Api().WSAGetLastError();
                    lastError_ = error;
                } else if (StopFlag.exchange(false)) {
                    lastError_ = kWsaEConnAborted;
                } else if (lastError_ == 0 || lastError_ == kWsaEWouldBlock ||
                           lastError_ == kWsaEInProgress) {
                    lastError_ = kWsaETimedOut;
                }
            }
            if (lastError_ == 0) {
                ReadLocalAddress();
                ReadRemoteAddress();
            }
        }
    }
    // Runs on failure too, so a new connection never sees bytes or CR/LF state left from the
    // previous one.
    ClearReadAhead();
    lastWasCR_ = false;
    lastWasLF_ = false;
    ReportError();
    DoStatus(THookSocketReason::HR_Connect, host + ":" + port);
}

// Only prepares the handle and destination for SendBufferTo. Nothing is sent, and no status event
// is raised.
void TBlockSocket::SetRemoteSin(const std::string& host, const std::string& port) {
    TSockAddr address = ResolveAddress(host, port);
    if (lastError_ == 0) {
        CreateSocketHandle(address);
        if (lastError_ == 0) remoteSin_ = address;
    }
    ReportError();
}

// ---- sending ----------------------------------------------------------------

int TBlockSocket::SendPiece(const char* data, int length) {
    const TSocketApi& api = library_.Api();
    int done = 0;
    uint32_t start = CurrentTick();
    while (done < length) {
        int result = api.send(handle_, data + done, length - done, 0);
        if (result > 0) {
            done += result;
            // The time-out bounds each wait for room, not the whole piece.
            start = CurrentTick();
            continue;
        }
        if (result == 0)
            lastError_ = kWsaEConnReset;
        else
            CheckResult(result);
        // In non-blocking mode a full buffer returns at once, leaving kWsaEWouldBlock for the
        // caller.
        if (lastError_ != kWsaEWouldBlock || nonBlock_) return done;
        if (!WaitFor(true, TimeLeft(SendTimeout, start))) {
            if (StopFlag.exchange(false))
                lastError_ = kWsaEConnAborted;
            else if (lastError_ == 0 || lastError_ == kWsaEWouldBlock)
                lastError_ = kWsaETimedOut;
            return done;
        }
    }
    // Cleared because an earlier round may have left kWsaEWouldBlock after a successful wait.
    lastError_ = 0;
    return done;
}

// The monitor sees the whole buffer once, before any chunking. Chunks of SendMaxChunk bytes are
// throttled and sent one at a time, with an HR_WriteCount event after each full chunk.
int TBlockSocket::SendBuffer(const void* buffer, int length) {
    if (CheckStopFlag()) return 0;
    if (LibraryMissing()) {
        ReportError();
        return 0;
    }
    if (OnMonitor) OnMonitor(this, true, buffer, length);
    lastError_ = 0;
    const char* data = static_cast<const char*>(buffer);
    int sent = 0;
    while (sent < length) {
        int piece = std::min(SendMaxChunk, length - sent);
        // A SendMaxChunk of zero or less would never make progress, so it ends the loop with
        // nothing sent.
        if (piece <= 0) break;
        ThrottleBandwidth(piece, MaxSendBandwidth, nextSendTick_);
        int count = SendPiece(data + sent, piece);
        sent += count;
        if (lastError_ != 0) break;
        DoStatus(THookSocketReason::HR_WriteCount, std::to_string(count));
    }
    ReportError();
    return sent;
}

void TBlockSocket::SendByte(uint8_t value) {
    SendBuffer(&value, 1);
}

void TBlockSocket::SendString(std::string_view bytes) {
    SendBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

// Little-endian on the wire: 0x01020304 is sent as bytes 04 03 02 01, the order RecvInteger reads
// back.
void TBlockSocket::SendInteger(int32_t value) {
    auto v = static_cast<uint32_t>(value);
    char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
    SendBuffer(bytes, 4);
}

// A 4-byte length prefix and then the bytes, as RecvBlock expects.
void TBlockSocket::SendBlock(std::string_view bytes) {
    SendInteger(static_cast<int32_t>(bytes.size()));
    SendString(bytes);
}

// ---- receiving --------------------------------------------------------------

int TBlockSocket::AfterRead(void* buffer, int count) {
    DoStatus(THookSocketReason::HR_ReadCount, std::to_string(count));
    if (OnMonitor) OnMonitor(this, false, buffer, count);
    if (OnReadFilter) {
        std::string block(static_cast<const char*>(buffer), static_cast<size_t>(count));
        OnReadFilter(this, block);
        if (block.size() > static_cast<size_t>(count)) block.resize(static_cast<size_t>(count));
        std::memcpy(buffer, block.data(), block.size());
        count = static_cast<int>(block.size());
    }
    return count;
}

// A zero from recv means the peer closed, so it is turned into kWsaEConnReset. Throttling is
// charged for the length asked for, not the length received.
int TBlockSocket::RecvBuffer(void* buffer, int length) {
    if (CheckStopFlag()) return 0;
    if (LibraryMissing()) {
        ReportError();
        return 0;
    }
    if (length <= 0) {
        lastError_ = 0;
        return 0;
    }
    ThrottleBandwidth(length, MaxRecvBandwidth, nextRecvTick_);
    int result = library_.Api().recv(handle_, static_cast<char*>(buffer), length, 0);
    if (result == 0)
        lastError_ = kWsaEConnReset;
    else
        CheckResult(result);
    ReportError();
    if (result > 0) result = AfterRead(buffer, result);
    return result;
}

// Returns true as soon as the handle is ready. A failure or a set StopFlag returns false, and so
// does the end of the time-out. The StopFlag is not cleared here, which lets the caller tell a
// stop from a time-out.
bool TBlockSocket::WaitFor(bool write, int timeout, bool alsoExcept) {
    const TSocketApi& api = library_.Api();
    if (LibraryMissing()) return false;
    if (handle_ == kInvalidSocket) {
        lastError_ = kWsaENotSock;
        return false;
    }
    uint32_t start = CurrentTick();
    timeout = deadline_.Bound(timeout);
    while (true) {
        if (StopFlag) return false;
        int left = TimeLeft(timeout, start);
        // A negative left is taken as no limit. The loop then ends only on readiness, an error or
        // a stop, while each select still lasts at most kStopCheckInterval.
        int slice = left < 0 ? kStopCheckInterval : std::min(left, kStopCheckInterval);
        TFDSet set{};
        FDSetAdd(set, handle_);
        TFDSet except{};
        FDSetAdd(except, handle_);
        // Milliseconds split into seconds and microseconds: a slice of 250 gives {0, 250000}.
        TTimeVal time{slice / 1000, slice % 1000 * 1000};
        // The first argument of select is one more than the handle, as the call requires.
        int nfds = static_cast<int>(handle_ + 1);
        int result = api.select(nfds, write ? nullptr : &set, write ? &set : nullptr,
                                alsoExcept ? &except : nullptr, &time);
        if (result == kSocketError) {
            CheckResult(result);
            return false;
        }
        if (result > 0) return true;
        if (left >= 0 && TimeLeft(timeout, start) == 0) return false;
    }
}

// Turns a failed wait into an error: aborted when a stop was asked for, timed out when no other
// error was recorded.
void TBlockSocket::WaitFailed() {
    if (CheckStopFlag()) return;
    if (lastError_ == 0 || lastError_ == kWsaEWouldBlock) lastError_ = kWsaETimedOut;
    ReportError();
}

// A deadline with no time left fails the call with a time-out before any wait or receive starts.
bool TBlockSocket::DeadlinePassed() {
    if (deadline_.Left() != 0) return false;
    lastError_ = kWsaETimedOut;
    ReportError();
    return true;
}

// Gets at least one byte, or 0 with lastError_ set. It waits before each receive so that the
// time-out covers the whole call, and retries within the time-out when a readable handle yields
// would-block.
int TBlockSocket::ReceiveSome(char* buffer, int length, int timeout) {
    uint32_t start = CurrentTick();
    bool waited = false;
    while (true) {
        if (DeadlinePassed()) return 0;
        // Wait first unless bytes are known to be there, so that a read
        // (a TLS plug's included) never blocks past the time-out. A wait
        // ends at once when the handle has bytes: asking how many first
        // would cost one more call for each receive.
        if (!nonBlock_ && !HeldAboveHandle()) {
            // After one wait has already been made, a spent time-out ends the call. Without this
            // check, WaitFor(…, 0) could go on looping.
            if (waited && timeout >= 0 && TimeLeft(timeout, start) == 0) {
                WaitFailed();
                return 0;
            }
            if (!WaitFor(false, TimeLeft(timeout, start))) {
                WaitFailed();
                return 0;
            }
            waited = true;
        }
        // readWait_ holds the time left only while RecvBuffer runs, and is reset on every way out,
        // including an exception.
        readWait_ = nonBlock_ ? 0 : TimeLeft(timeout, start);
        int count = 0;
        try {
            count = RecvBuffer(buffer, length);
        } catch (...) {
            readWait_.reset();
            throw;
        }
        readWait_.reset();
        if (count > 0) return count;
        if (lastError_ == 0) {
            // Nothing although the socket was readable: the peer has closed.
            lastError_ = kWsaEConnReset;
            ReportError();
            return 0;
        }
        if (lastError_ != kWsaEWouldBlock || nonBlock_) return 0;
        // Readable, yet nothing to read: wait again within the time-out.
        waited = true;
    }
}

// Moves unread bytes to the front, then appends one receive of at most piece bytes. The piece is
// clamped to 1..65536, so 0 becomes 1 and 100000 becomes 65536.
bool TBlockSocket::FillReadAhead(int timeout, int piece) {
    if (bufferStart_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + bufferStart_, bufferEnd_ - bufferStart_);
        bufferEnd_ -= bufferStart_;
        bufferStart_ = 0;
    }
    piece = std::clamp(piece, 1, kPacketSize);
    if (buffer_.size() < bufferEnd_ + static_cast<size_t>(piece))
        buffer_.resize(bufferEnd_ + static_cast<size_t>(piece));
    int count = ReceiveSome(buffer_.data() + bufferEnd_, piece, timeout);
    bufferEnd_ += static_cast<size_t>(count);
    return count > 0;
}

// Bytes the stack holds for this handle, capped at 65536. A failed query or a missing library
// gives 0.
int TBlockSocket::WaitingData() {
    uint32_t count = 0;
    if (LibraryMissing()) return 0;
    if (library_.Api().ioctlsocket(handle_, kFionRead, &count) != 0) return 0;
    return static_cast<int>(std::min<uint32_t>(count, 65536));
}

std::string TBlockSocket::RecvPacket(int timeout) {
    lastError_ = 0;
    while (true) {
        // Bytes already held are returned without a receive. Otherwise one receive of up to 65536
        // bytes is made, and an empty string means failure.
        if (HasReadAhead() ? DeadlinePassed() : !FillReadAhead(timeout, kPacketSize)) return {};
        std::string packet(ReadAheadBuffer());
        ClearReadAhead();
        if (lastWasCR_ && packet.front() == '\n') {
            // The LF completing a line's CR LF that arrived after the line.
            lastWasCR_ = false;
            packet.erase(0, 1);
            // A packet made only of that LF is dropped, and the loop reads the next one.
            if (packet.empty()) continue;
        }
        lastWasCR_ = false;
        lastWasLF_ = false;
        return packet;
    }
}

bool TBlockSocket::RecvAhead(int timeout) {
    lastError_ = 0;
    // Fills the read-ahead only when it is empty. It never receives on top of held bytes.
    return HasReadAhead() || FillReadAhead(timeout, kPacketSize);
}

// Read-ahead bytes are used before the socket. Unless InterPacketTimeout is set, each pass's
// elapsed time comes off one shared budget: with a timeout of 1000, a first pass of 300 ms leaves
// 700 for the rest. Returns the count copied, which can be short on error.
int TBlockSocket::RecvBufferEx(void* buffer, int length, int timeout) {
    lastError_ = 0;
    if (length <= 0) return 0;
    char* out = static_cast<char*>(buffer);
    int copied = 0;
    int left = timeout;
    while (copied < length) {
        uint32_t tick = CurrentTick();
        int want = length - copied;
        int count;
        if (HasReadAhead()) {
            if (DeadlinePassed()) break;
            count = static_cast<int>(std::min<size_t>(want, bufferEnd_ - bufferStart_));
            std::memcpy(out + copied, buffer_.data() + bufferStart_, static_cast<size_t>(count));
            bufferStart_ += static_cast<size_t>(count);
            if (bufferStart_ == bufferEnd_) ClearReadAhead();
        } else {
            count = ReceiveSome(out + copied, want, left);
            if (count == 0) break;
        }
        // Only the first byte of the newly copied piece is checked, because the flags describe the
        // byte just before it.
        if (lastWasCR_ && out[copied] == '\n') {
            // The LF completing a line's CR LF that arrived after the line.
            std::memmove(out + copied, out + copied + 1, static_cast<size_t>(count - 1));
            --count;
        }
        lastWasCR_ = false;
        lastWasLF_ = false;
        copied += count;
        if (copied < length && !InterPacketTimeout && timeout >= 0) {
            left -= static_cast<int>(TickDifference(tick, CurrentTick()));
            if (left <= 0) {
                lastError_ = kWsaETimedOut;
                ReportError();
                break;
            }
        }
    }
    return copied;
}

// Any error returns an empty string, so bytes already received are lost. A length of 0 or less
// returns empty at once.
std::string TBlockSocket::RecvBufferStr(int length, int timeout) {
    if (length < 1) return {};
    // Grows with what arrives, so that a length a peer announced is not
    // allocated before the bytes are there.
    std::string result;
    uint32_t start = CurrentTick();
    while (static_cast<int>(result.size()) < length) {
        // Capped at 16 × 65536 = 1048576 bytes per round.
        int piece = std::min(length - static_cast<int>(result.size()), kPacketSize * 16);
        size_t old = result.size();
        result.resize(old + static_cast<size_t>(piece));
        // With InterPacketTimeout each round gets the full timeout, otherwise only what remains
        // since start.
        int wait = InterPacketTimeout ? timeout : TimeLeft(timeout, start);
        int count = RecvBufferEx(result.data() + old, piece, wait);
        result.resize(old + static_cast<size_t>(count));
        if (lastError_ != 0) return {};
    }
    return result;
}

uint8_t TBlockSocket::RecvByte(int timeout) {
    uint8_t value = 0;
    if (RecvBufferEx(&value, 1, timeout) != 1) return 0;
    return value;
}

int32_t TBlockSocket::RecvInteger(int timeout) {
    std::string bytes = RecvBufferStr(4, timeout);
    if (lastError_ != 0 || bytes.size() != 4) return 0;
    uint32_t v = 0;
    // Built from the last byte down: bytes 04 03 02 01 give 0x01020304.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

std::string TBlockSocket::RecvBlock(int timeout) {
    // A negative length ends in an empty string, because RecvBufferStr rejects lengths below 1.
    int32_t length = RecvInteger(timeout);
    if (lastError_ != 0) return {};
    return RecvBufferStr(length, timeout);
}

std::string TBlockSocket::RecvString(int timeout) {
    std::string line = RecvTerminated(timeout, "\r\n");
    if (lastError_ != 0) line.clear();
    return line;
}

// Returns the text before the terminator and consumes both. With ConvertLineEnd and a CR LF
// terminator, any of CR, LF, CR LF or LF CR ends the line. On a time-out or an over-long line, the
// buffered bytes stay for the next read.
std::string TBlockSocket::RecvTerminated(int timeout, std::string_view terminator) {
    lastError_ = 0;
    if (terminator.empty()) return {};
    const bool lineEndMode = ConvertLineEnd && terminator == "\r\n";
    // Bytes of the read-ahead buffer already searched in vain: each pass
    // searches only what is new, so a long line costs linear time.
    size_t searched = 0;
    size_t found = std::string_view::npos;
    size_t terminatorLength = 0;
    int left = timeout;
    bool useBuffered = HasReadAhead();
    // The first receive asks for LineReadAhead bytes, the ones after it
    // (a long line) for whole packets.
    int piece = LineReadAhead;
    while (true) {
        uint32_t tick = CurrentTick();
        if (useBuffered) {
            if (DeadlinePassed()) return {};
        } else {
            if (!FillReadAhead(left, piece)) return {};
            piece = kPacketSize;
        }
        useBuffered = false;

        // The flags are set only just before a break, so they can hold here only on a call's first
        // pass, while searched is still 0 and moving bufferStart_ is harmless.
        if (lineEndMode && (lastWasCR_ || lastWasLF_)) {
            char first = buffer_[bufferStart_];
            if ((lastWasCR_ && first == '\n') || (lastWasLF_ && first == '\r')) ++bufferStart_;
            lastWasCR_ = false;
            lastWasLF_ = false;
        }
        // Positions below are within the read-ahead buffer.
        std::string_view pending = ReadAheadBuffer();
        if (lineEndMode) {
            found = pending.find_first_of("\r\n", searched);
            if (found != std::string_view::npos) {
                char c = pending[found];
                char next = found + 1 < pending.size() ? pending[found + 1] : '\0';
                // A lone CR or LF at the end of the buffered bytes counts as a terminator of 1,
                // and its flag drops the partner byte if that arrives first next time.
                if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r')) {
                    terminatorLength = 2;
                } else {
                    terminatorLength = 1;
                    (c == '\r' ? lastWasCR_ : lastWasLF_) = true;
                }
            }
        } else {
            // Steps back terminator size − 1 bytes so that a terminator split across two receives
            // is found. For "\r\n\r\n" with searched at 10, the search starts at 7.
            size_t back = std::min(searched, terminator.size() - 1);
            found = pending.find(terminator, searched - back);
            terminatorLength = terminator.size();
        }
        if (found == std::string_view::npos) searched = pending.size();

        size_t lineLength = found != std::string_view::npos ? found : pending.size();
        // The limit also applies while no terminator has been found yet, which keeps a peer from
        // growing the buffer without end.
        if (MaxLineLength > 0 && lineLength > static_cast<size_t>(MaxLineLength)) {
            lastError_ = kWsaENoBufs;
            break;
        }
        if (found != std::string_view::npos) break;
        if (!InterPacketTimeout && timeout >= 0) {
            left -= static_cast<int>(TickDifference(tick, CurrentTick()));
            if (left <= 0) {
                lastError_ = kWsaETimedOut;
                break;
            }
        }
    }
    std::string line;
    if (found != std::string_view::npos) {
        line.assign(buffer_.data() + bufferStart_, found);
        bufferStart_ += found + terminatorLength;
        if (bufferStart_ >= bufferEnd_) ClearReadAhead();
    }
    // Raises the error event only after the line has been consumed.
    ReportError();
    return line;
}

// MSG_PEEK leaves the bytes queued on the handle. The read-ahead buffer is neither consulted nor
// changed.
int TBlockSocket::PeekBuffer(void* buffer, int length) {
    if (LibraryMissing()) {
        ReportError();
        return 0;
    }
    int result = library_.Api().recv(handle_, static_cast<char*>(buffer), length, kMsgPeek);
    CheckResult(result);
    ReportError();
    return result;
}

uint8_t TBlockSocket::PeekByte(int timeout) {
    lastError_ = 0;
    // A byte already read ahead is the next one to come, so it is returned without touching the
    // socket.
    if (HasReadAhead()) return static_cast<uint8_t>(buffer_[bufferStart_]);
    if (!CanRead(timeout)) {
        if (lastError_ == 0) {
            lastError_ = kWsaETimedOut;
            ReportError();
        }
        return 0;
    }
    uint8_t value = 0;
    if (PeekBuffer(&value, 1) != 1) return 0;
    return value;
}

void TBlockSocket::DrainInput() {
    // Only what has already arrived: waiting here for more would hold up
    // every close (a page fetch closes its connection each time), and what
    // a peer sends after our close is its own to lose.
    int64_t drained = 0;
    try {
        // kMaxDrainBytes bounds the loop even when the peer keeps sending. The time-out of 0 keeps
        // each RecvPacket from waiting beyond what is there.
        while ((HasReadAhead() || WaitingData() >= 1) && drained < kMaxDrainBytes) {
            std::string packet = RecvPacket(0);
            if (lastError_ != 0) break;
            drained += static_cast<int64_t>(packet.size());
        }
    } catch (...) {
        // Draining is best effort on the way to closing.
    }
    // Drain errors are discarded so that the close which follows starts clean.
    lastError_ = 0;
}

// ---- readiness --------------------------------------------------------------

bool TBlockSocket::CanRead(int timeout) {
    lastError_ = 0;
    bool ready = WaitFor(false, timeout);
    ReportError();
    if (ready) DoStatus(THookSocketReason::HR_CanRead, "");
    return ready;
}

// Bytes already read ahead count as readable with no wait, because a plain CanRead looks only at
// the handle.
bool TBlockSocket::CanReadBuffered(int timeout) {
    return HasReadAhead() || CanRead(timeout);
}

// Like CanRead, this starts from a cleared lastError_ and raises a status event only when the
// handle is ready.
bool TBlockSocket::CanWrite(int timeout) {
    lastError_ = 0;
    bool ready = WaitFor(true, timeout);
    ReportError();
    if (ready) DoStatus(THookSocketReason::HR_CanWrite, "");
    return ready;
}

// ---- addresses --------------------------------------------------------------

std::string TBlockSocket::LocalAddress() {
    return AddressText(localSin_);
}

std::string TBlockSocket::RemoteAddress() {
    return AddressText(remoteSin_);
}

int TBlockSocket::LocalPort() {
    return AddressPort(localSin_);
}

int TBlockSocket::RemotePort() {
    return AddressPort(remoteSin_);
}

// ---- datagrams --------------------------------------------------------------

int TBlockSocket::SendBufferTo(const void* buffer, int length) {
    if (CheckStopFlag()) return 0;
    if (LibraryMissing()) {
        ReportError();
        return 0;
    }
    ThrottleBandwidth(length, MaxSendBandwidth, nextSendTick_);
    int result = library_.SendTo(handle_, buffer, length, 0, remoteSin_);
    CheckResult(result);
    ReportError();
    return result;
}

// remoteSin_ is handed to RecvFrom, the same field SendBufferTo sends to.
int TBlockSocket::RecvBufferFrom(void* buffer, int length) {
    if (CheckStopFlag()) return 0;
    if (LibraryMissing()) {
        ReportError();
        return 0;
    }
    ThrottleBandwidth(length, MaxRecvBandwidth, nextRecvTick_);
    int result = library_.RecvFrom(handle_, buffer, length, 0, remoteSin_);
    CheckResult(result);
    ReportError();
    return result;
}

}  // namespace net
