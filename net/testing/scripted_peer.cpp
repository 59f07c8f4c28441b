#include "net/testing/scripted_peer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>

namespace net::testing {

namespace {

// Longest a read step or WaitClose waits, in milliseconds; after it the step gives up and the
// script goes on with its next step.
constexpr int kStepTimeoutMs = 10000;

// Whether `s` has something to read (data, a close or an error) within `ms`; 1500 ms becomes 1 s
// and 500000 µs, and select takes the highest handle plus one.
bool Readable(const TSocketApi& api, TSocket s, int ms) {
    TFDSet set{};
    FDSetAdd(set, s);
    TTimeVal time{ms / 1000, ms % 1000 * 1000};
    return api.select(static_cast<int>(s + 1), &set, nullptr, nullptr, &time) > 0;
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// call_once runs InitSocketInterface at most once, even when peers are built on several threads at
// the same time.
void EnsureSocketInterface() {
    static std::once_flag once;
    std::call_once(once, [] { InitSocketInterface(); });
}

// Each builder appends one step and returns the script so calls chain; count and ms stay 0 where a
// kind does not use them.
TPeerScript& TPeerScript::ReadRequest() {
    steps_.push_back({Kind::ReadRequest, {}});
    return *this;
}

TPeerScript& TPeerScript::ReadBytes(size_t count) {
    steps_.push_back({Kind::ReadBytes, {}, count});
    return *this;
}

TPeerScript& TPeerScript::ReadUntil(std::string marker) {
    steps_.push_back({Kind::ReadUntil, std::move(marker)});
    return *this;
}

TPeerScript& TPeerScript::Send(std::string bytes) {
    steps_.push_back({Kind::Send, std::move(bytes)});
    return *this;
}

TPeerScript& TPeerScript::SendSlowly(std::string bytes, size_t piece, int pauseMs) {
    steps_.push_back({Kind::SendSlowly, std::move(bytes), piece, pauseMs});
    return *this;
}

TPeerScript& TPeerScript::Pause(int ms) {
    steps_.push_back({Kind::Pause, {}, 0, ms});
    return *this;
}

TPeerScript& TPeerScript::Shutdown() {
    steps_.push_back({Kind::Shutdown, {}});
    return *this;
}

TPeerScript& TPeerScript::Reset() {
    steps_.push_back({Kind::Reset, {}});
    return *this;
}

TPeerScript& TPeerScript::WaitClose() {
    steps_.push_back({Kind::WaitClose, {}});
    return *this;
}

TPeerScript& TPeerScript::Call(std::function<void()> action) {
    steps_.push_back({Kind::Call, {}, 0, 0, std::move(action)});
    return *this;
}

// api_ is bound in the initializer list, so the comma expression must load the socket interface
// before SocketLibrary() is asked for it. The zeroed address has port 0, so the system picks a
// free port, read back with GetSockName and turned from network order into port_.
TScriptedPeer::TScriptedPeer() : api_((EnsureSocketInterface(), SocketLibrary().Api())) {
    listener_ = api_.socket(kAfInet, kSockStream, kIpProtoTcp);
    TSockAddr address{};
    address.in4.sin_family = kAfInet;
    address.in4.sin_addr.value = api_.inet_addr("127.0.0.1");
    SocketLibrary().Bind(listener_, address);
    api_.listen(listener_, 16);
    TSockAddr bound{};
    SocketLibrary().GetSockName(listener_, bound);
    port_ = api_.ntohs(bound.in4.sin_port);
}

// stop_ ends the accept loop and the scripts' waits and pauses at their next poll, so the joins
// can return; the kept handles are closed only after that, once no script thread can still add to
// finished_.
TScriptedPeer::~TScriptedPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (TSocket s : finished_) api_.closesocket(s);
    api_.closesocket(listener_);
}

// The reference stays valid only until the next Connection call, which may move the scripts.
TPeerScript& TScriptedPeer::Connection() {
    scripts_.emplace_back();
    return scripts_.back();
}

// One slot per script is made before the thread starts, so RunScript and Received index received_
// without ever growing it.
void TScriptedPeer::Start() {
    received_.assign(scripts_.size(), std::string());
    thread_ = std::thread([this] { Run(); });
}

// Polls every 10 ms, at most 1000 times; done_ also ends it once Run has joined every connection
// thread.
void TScriptedPeer::Wait() {
    for (int i = 0; i < 1000 && finished_count_ < scripts_.size() && !done_; ++i) SleepMs(10);
}

// Polls like Wait; after about 10 s the result can be below `count`.
size_t TScriptedPeer::WaitAccepted(size_t count) const {
    for (int i = 0; i < 1000 && accepted_ < count; ++i) SleepMs(10);
    return accepted_;
}

// Copies under mutex_, as a connection's thread may be appending; an index past the scripts gives
// an empty string.
std::string TScriptedPeer::Received(size_t index) const {
    std::lock_guard guard(mutex_);
    return index < received_.size() ? received_[index] : std::string();
}

void TScriptedPeer::Run() {
    // Each connection runs on a thread of its own, so that a script that
    // holds its connection open does not keep the next one waiting.
    std::vector<std::thread> connections;
    for (size_t index = 0; index < scripts_.size() && !stop_; ++index) {
        TSocket s = kInvalidSocket;
        // accept is called only once select reports the listener readable, and the 50 ms polls let
        // stop_ end the wait.
        while (!stop_ && s == kInvalidSocket) {
            if (!Readable(api_, listener_, 50)) continue;
            TSockAddr from{};
            int size = sizeof from;
            s = api_.accept(listener_, &from, &size);
        }
        // Only stop_ leaves s invalid here; the scripts not yet reached are never run.
        if (s == kInvalidSocket) break;
        ++accepted_;
        connections.emplace_back([this, s, index] {
            RunScript(s, index, scripts_[index]);
            ++finished_count_;
        });
    }
    // Joining before done_ is set makes done_ mean that every script thread has ended.
    for (std::thread& t : connections) t.join();
    done_ = true;
}

bool TScriptedPeer::ReadSome(TSocket s, size_t index, int ms) {
    // Nothing within `ms` counts as success: only recv giving 0 (the client closed) or below 0 (an
    // error) ends a wait.
    if (!Readable(api_, s, ms)) return true;
    char buffer[65536];
    int count = api_.recv(s, buffer, sizeof buffer, 0);
    if (count <= 0) return false;
    std::lock_guard guard(mutex_);
    received_[index].append(buffer, static_cast<size_t>(count));
    return true;
}

// Long: one case per kind of script step, each waiting for or sending its own bytes.
void TScriptedPeer::RunScript(TSocket s, size_t index, const TPeerScript& script) {
    // Set false after Reset closed the handle, so neither later steps nor the FIN at the end touch
    // it.
    bool open = true;
    size_t consumed = 0;  // bytes of received_[index] that read steps used up
    auto bytesSeen = [&] {
        std::lock_guard guard(mutex_);
        return received_[index].size();
    };
    // Reads in slices of up to 20 ms and tests `condition` after each, until it holds, stop_ is
    // set, the deadline passes or the client closes; a close gives false at once, otherwise the
    // last test decides.
    auto waitFor = [&](auto condition) {
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepTimeoutMs);
        while (!stop_ && !condition() && std::chrono::steady_clock::now() < deadline) {
            if (!ReadSome(s, index, 20)) return false;
        }
        return condition();
    };
    for (const TPeerScript::Step& step : script.steps_) {
        if (stop_) break;
        switch (step.kind) {
            case TPeerScript::Kind::ReadRequest: {
                size_t end = std::string::npos;
                auto headComplete = [&] {
                    std::lock_guard guard(mutex_);
                    end = received_[index].find("\r\n\r\n", consumed);
                    return end != std::string::npos;
                };
                if (!waitFor(headComplete)) break;
                size_t bodyLength = 0;
                {
                    std::lock_guard guard(mutex_);
                    std::string head = received_[index].substr(consumed, end - consumed);
                    for (char& c : head)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    // The search starts with "\r\n" so the request line cannot match, and the head
                    // was lowered so case does not matter; "content-length:" ends 17 bytes after
                    // p, and stoul skips the space and stops at the CR, so ": 5\r\n" gives 5.
                    size_t p = head.find("\r\ncontent-length:");
                    // A client that expects 100-continue sends its body later.
                    bool expectsContinue =
                        head.find("\r\nexpect: 100-continue") != std::string::npos;
                    if (p != std::string::npos && !expectsContinue)
                        bodyLength = std::stoul(head.substr(p + 17));
                }
                // Just past the empty line plus the body: a head whose "\r\n\r\n" starts at 40
                // with a 5-byte body gives 49; consumed moves there even when the wait ran out
                // first.
                size_t want = end + 4 + bodyLength;
                waitFor([&] { return bytesSeen() >= want; });
                consumed = want;
                break;
            }
            case TPeerScript::Kind::ReadBytes: {
                // Counted from consumed, not from what came so far: with consumed 10, 30 bytes
                // received and count 5, want is 15 and the step ends at once.
                size_t want = consumed + step.count;
                waitFor([&] { return bytesSeen() >= want; });
                consumed = want;
                break;
            }
            case TPeerScript::Kind::ReadUntil: {
                size_t end = std::string::npos;
                auto found = [&] {
                    std::lock_guard guard(mutex_);
                    end = received_[index].find(step.bytes, consumed);
                    return end != std::string::npos;
                };
                if (!waitFor(found)) break;
                // Moving just past the marker lets the next ReadUntil with the same marker find
                // its next occurrence.
                consumed = end + step.bytes.size();
                break;
            }
            case TPeerScript::Kind::Send:
                api_.send(s, step.bytes.data(), static_cast<int>(step.bytes.size()), 0);
                break;
            case TPeerScript::Kind::SendSlowly:
                // 10 bytes in pieces of 4 go as 4, 4 and 2, each followed by the pause; a failed
                // send ends the step.
                for (size_t at = 0; at < step.bytes.size() && !stop_; at += step.count) {
                    size_t n = std::min(step.count, step.bytes.size() - at);
                    if (api_.send(s, step.bytes.data() + at, static_cast<int>(n), 0) <= 0) break;
                    SleepMs(step.ms);
                }
                break;
            case TPeerScript::Kind::Pause: {
                auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(step.ms);
                while (!stop_ && std::chrono::steady_clock::now() < until) SleepMs(5);
                break;
            }
            case TPeerScript::Kind::Shutdown:
                // Only the sending side ends; the handle stays open, so later read steps still get
                // the client's bytes.
                api_.shutdown(s, kSdSend);
                break;
            case TPeerScript::Kind::Reset: {
                // Linger on with a time of 0 makes closesocket drop the connection with an RST
                // instead of a FIN.
                TLinger linger{1, 0};
                api_.setsockopt(s, kSolSocket, kSoLinger, reinterpret_cast<const char*>(&linger),
                                sizeof linger);
                api_.closesocket(s);
                open = false;
                break;
            }
            case TPeerScript::Kind::Call:
                // The script goes on only when `action` returns.
                step.action();
                break;
            case TPeerScript::Kind::WaitClose: {
                auto deadline =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepTimeoutMs);
                // Records whatever still arrives until ReadSome reports the close or an error, the
                // deadline passes or stop_ is set.
                while (!stop_ && std::chrono::steady_clock::now() < deadline &&
                       ReadSome(s, index, 20)) {
                }
                break;
            }
        }
        if (!open) break;
    }
    if (open) {
        // FIN, and the handle stays until the peer goes, so that closing
        // with unread bytes cannot turn into a reset the client would see.
        api_.shutdown(s, kSdSend);
        // finished_ is shared by every connection's thread, so it is changed only under mutex_.
        std::lock_guard guard(mutex_);
        finished_.push_back(s);
    }
}

}  // namespace net::testing
