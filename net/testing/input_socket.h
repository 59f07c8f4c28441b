#pragma once

// A TTCPBlockSocket whose peers are byte strings, for fuzz targets: each
// connection it makes (to a target, a SOCKS server or a proxy) takes the
// next string; what it reads comes from that string in packets of a given
// size; what it sends is dropped. A "\xFE\xFD" in a connection's string
// ends one answer: as a server answers each request when it comes, the
// bytes of the next answer arrive only once the socket has sent again after
// reading the last one (a string without the mark is one answer, sent on
// the first send). Reading past the answers given is the peer closing. A
// connection that gave all its answers looks idle until the socket sends
// on it again, and closed after that: a kept connection that the server
// closed meanwhile. Nothing waits, so a target runs at memory speed.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/socket_api.h"
#include "net/tcpblocksocket.h"

namespace net::testing {

// A fuzz target's input: a mode byte, a packet-size byte, then the
// connections' bytes.
struct TFuzzInput {
    uint8_t mode = 0;
    size_t packet = 1;
    std::vector<std::string> connections;
};

class TInputSocket : public TTCPBlockSocket {
  public:
    TInputSocket(std::vector<std::string> connections, size_t packet)
        : packet_(std::max<size_t>(packet, 1)) {
        for (const std::string& bytes : connections) connections_.push_back(Answers(bytes));
    }

    // Loads the socket interface once: without it every socket fails at
    // once and a target tests nothing.
    static void EnsureSocketInterface() {
        static const bool ready = (InitSocketInterface(), true);
        (void)ready;
    }

    // Splits a fuzz target's input (false when it is too short) and makes
    // sure the socket interface is loaded.
    static bool ReadFuzzInput(const uint8_t* data, size_t size, TFuzzInput& input) {
        EnsureSocketInterface();
        if (size < 2) return false;
        input.mode = data[0];
        input.packet = data[1] % 64 + 1;
        input.connections =
            Split(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
        return true;
    }

    // The connections split out of `input` at each "\xFE\xFF".
    static std::vector<std::string> Split(std::string_view input) {
        return SplitAt(input, "\xFE\xFF");
    }

    int SendBuffer(const void*, int length) override {
        SetLastError(0);
        if (open_ && at_ >= given_) {
            const TConnection& connection = Current();
            if (answer_ < connection.ends.size())
                given_ = connection.ends[answer_++];
            else
                sentAfterEnd_ = true;
        }
        return length;
    }
    int RecvBuffer(void* buffer, int length) override {
        SetLastError(0);
        if (!open_) return 0;
        size_t count = std::min({static_cast<size_t>(std::max(length, 0)), packet_, given_ - at_});
        Current().bytes.copy(static_cast<char*>(buffer), count, at_);
        at_ += count;
        return static_cast<int>(count);  // 0 past what was given: the peer closed
    }
    // What the next read gives, a packet at most; never 0, so that no read
    // waits on the handle (past what was given, a read finds the close).
    int WaitingData() override {
        return static_cast<int>(std::clamp<size_t>(given_ - at_, 1, packet_));
    }
    bool CanRead(int) override { return open_ && (at_ < given_ || sentAfterEnd_); }
    void CloseSocket() override {
        TTCPBlockSocket::CloseSocket();
        open_ = false;
    }

  protected:
    // The bytes are all here, above the handle: a read takes them without
    // a wait on the handle, which is never connected (a wait on it would
    // end at once on some systems and not at all on others).
    bool HeldAboveHandle() override { return open_; }

    void ConnectDirect(const std::string&, const std::string&) override {
        if (next_ >= connections_.size()) {
            SetLastError(kWsaEConnRefused);
            ReportError();
            return;
        }
        // A handle of the system's, never used for traffic, so that the
        // socket counts as connected.
        if (Socket() == kInvalidSocket) {
            TSockAddr any{};
            any.in4.sin_family = kAfInet;
            CreateSocketHandle(any);
        }
        open_ = true;
        at_ = 0;
        given_ = 0;
        answer_ = 0;
        sentAfterEnd_ = false;
        ++next_;
        SetLastError(0);
    }

  private:
    // A connection's bytes and where each of its answers ends.
    struct TConnection {
        std::string bytes;
        std::vector<size_t> ends;
    };

    static std::vector<std::string> SplitAt(std::string_view input, std::string_view mark) {
        std::vector<std::string> parts;
        for (size_t at; (at = input.find(mark)) != std::string_view::npos;) {
            parts.emplace_back(input.substr(0, at));
            input.remove_prefix(at + mark.size());
        }
        parts.emplace_back(input);
        return parts;
    }

    static TConnection Answers(std::string_view bytes) {
        TConnection connection;
        for (const std::string& answer : SplitAt(bytes, "\xFE\xFD")) {
            connection.bytes += answer;
            connection.ends.push_back(connection.bytes.size());
        }
        return connection;
    }

    const TConnection& Current() const { return connections_[next_ - 1]; }

    std::vector<TConnection> connections_;
    size_t packet_;
    size_t next_ = 0;
    size_t at_ = 0;
    size_t given_ = 0;
    size_t answer_ = 0;
    bool open_ = false;
    bool sentAfterEnd_ = false;
};

}  // namespace net::testing
