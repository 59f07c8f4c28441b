#include "net/blocksocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "net/socket_error.h"
#include "net/tcpblocksocket.h"
#include "net/testing/counting_library.h"
#include "net/testing/scripted_peer.h"
#include "net/testing/sleeps.h"
#include "net/testing/stopper.h"
#include "net/testing/tick_source.h"
#include "net/tick.h"

namespace net {
namespace {

using testing::StillTick;
using testing::TScopedTickSource;
using testing::TScriptedPeer;
// The most bytes one read of the socket asks for.
constexpr int kMostReadAtOnce = 65536;

class BlockSocketTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::EnsureSocketInterface(); }

    std::unique_ptr<TTCPBlockSocket> ConnectTo(TScriptedPeer& peer, bool convertLineEnd = false) {
        peer.Start();
        auto socket = std::make_unique<TTCPBlockSocket>();
        socket->ConvertLineEnd = convertLineEnd;
        socket->Connect("127.0.0.1", peer.Port());
        EXPECT_EQ(socket->LastError(), 0) << socket->LastErrorDesc();
        return socket;
    }

    // A port of 127.0.0.1 where nothing listens.
    static std::string ClosedPort() {
        TTCPBlockSocket probe;
        probe.Bind("127.0.0.1", "0");
        std::string port = std::to_string(probe.LocalPort());
        probe.CloseSocket();
        return port;
    }
};

TEST_F(BlockSocketTest, LineEndSplitAcrossPacketsIsOneLineEnd) {
    TScriptedPeer peer;
    peer.Connection().Send("a\r").Pause(150).Send("\nb\n").Pause(500);
    auto socket = ConnectTo(peer, true);
    EXPECT_EQ(socket->RecvString(10000), "a");
    EXPECT_EQ(socket->RecvString(10000), "b");
    EXPECT_EQ(socket->LastError(), 0);
}

TEST_F(BlockSocketTest, StrictLineEndsWaitForCrLfAndKeepTheBytes) {
    TScriptedPeer peer;
    peer.Connection().Send("a\nb").Pause(60000);
    auto socket = ConnectTo(peer, false);
    ASSERT_TRUE(socket->CanRead(10000));
    EXPECT_EQ(socket->RecvString(300), "");
    EXPECT_EQ(socket->LastError(), kWsaETimedOut);
    EXPECT_EQ(socket->ReadAheadBuffer(), "a\nb");
}

TEST_F(BlockSocketTest, LineLengthLimitCountsTheLineNotThePacket) {
    TScriptedPeer peer;
    // One packet: two short lines, then a long one.
    peer.Connection().Send("ab\r\ncd\r\n" + std::string(100, 'x') + "\r\n").Pause(500);
    auto socket = ConnectTo(peer, true);
    socket->MaxLineLength = 10;
    EXPECT_EQ(socket->RecvString(10000), "ab");
    EXPECT_EQ(socket->RecvString(10000), "cd");
    EXPECT_EQ(socket->RecvString(10000), "");
    EXPECT_EQ(socket->LastError(), kWsaENoBufs);
}

TEST_F(BlockSocketTest, LineLongerThanTheLimitWithoutLineEnd) {
    TScriptedPeer peer;
    // The peer stays silent longer than the test may run and the clock
    // stands still: only the limit can end the read.
    peer.Connection().Send("01234567890").Pause(600000);
    auto socket = ConnectTo(peer);
    socket->MaxLineLength = 10;
    TScopedTickSource stillClock(&StillTick);
    EXPECT_EQ(socket->RecvString(30000), "");
    EXPECT_EQ(socket->LastError(), kWsaENoBufs);
}

TEST_F(BlockSocketTest, HugeLineSentSlowlyIsRefusedEarly) {
    TScriptedPeer peer;
    // 1 MiB in 4 KiB pieces: refused once the limit is passed, not when the
    // line ends or the read times out.
    peer.Connection().SendSlowly(std::string(1 << 20, 'h'), 4096, 50).Pause(60000);
    auto socket = ConnectTo(peer);
    socket->MaxLineLength = 32 * 1024;
    int64_t read = 0;
    socket->OnStatus = [&](TBlockSocket*, THookSocketReason reason, const std::string& value) {
        if (reason == THookSocketReason::HR_ReadCount) read += std::stoll(value);
    };
    EXPECT_EQ(socket->RecvString(60000), "");
    EXPECT_EQ(socket->LastError(), kWsaENoBufs);
    // The limit and at most one more packet's read.
    EXPECT_LE(read, socket->MaxLineLength + kMostReadAtOnce);
}

TEST_F(BlockSocketTest, BufferedReadsKeepWhatDoesNotFit) {
    TScriptedPeer peer;
    peer.Connection().Send("0123456789abcde").Pause(1000);
    auto socket = ConnectTo(peer);
    char buffer[10];
    EXPECT_EQ(socket->RecvBufferEx(buffer, 10, 10000), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(socket->RecvPacket(10000), "abcde");
}

TEST_F(BlockSocketTest, LineEndSplitBeforeBinaryDataIsNotData) {
    TScriptedPeer peer;
    peer.Connection()
        .Send("HEAD\r")
        .Pause(150)
        .Send("\nBODY")
        .Send("line\r")
        .Pause(150)
        .Send("\n\nrest")
        .Pause(500);
    auto socket = ConnectTo(peer, true);
    char buffer[4];
    EXPECT_EQ(socket->RecvString(10000), "HEAD");
    EXPECT_EQ(socket->RecvBufferEx(buffer, 4, 10000), 4);
    EXPECT_EQ(std::string(buffer, 4), "BODY");
    EXPECT_EQ(socket->RecvString(10000), "line");
    EXPECT_EQ(socket->RecvPacket(10000), "\nrest");  // only the LF of the CR LF goes
}

TEST_F(BlockSocketTest, PeerClosingIsResetNotTimeOut) {
    for (bool reset : {false, true}) {
        TScriptedPeer peer;
        if (reset)
            peer.Connection().Pause(100).Reset();
        else
            peer.Connection().Shutdown().Pause(600000);
        auto socket = ConnectTo(peer);
        // The clock stands still and the closing peer stays longer than the
        // test may run: only the close or the reset can end the read.
        TScopedTickSource stillClock(&StillTick);
        EXPECT_EQ(socket->RecvPacket(60000), "");
        EXPECT_EQ(socket->LastError(), kWsaEConnReset) << (reset ? "reset" : "close");
    }
}

TEST_F(BlockSocketTest, ReadTimeOut) {
    TScriptedPeer peer;
    peer.Connection().Pause(60000);
    auto socket = ConnectTo(peer);
    // Measured on the clock the time-outs read.
    const uint32_t start = CurrentTick();
    EXPECT_EQ(socket->RecvPacket(500), "");
    EXPECT_EQ(socket->LastError(), kWsaETimedOut);
    EXPECT_GE(TickDifference(start, CurrentTick()), 500u);
}

// A deadline that passed ends every read before it takes anything, when
// its bytes are in the read-ahead buffer and when they wait on the handle:
// neither makes a read wait, where the deadline bounds it otherwise.
TEST_F(BlockSocketTest, APassedDeadlineEndsReadsThatNeedNotWait) {
    const std::string sent = "first\r\nsecond\r\n";
    struct Row {
        const char* what;
        std::function<std::string(TBlockSocket&)> read;
    } rows[] = {
        {"packet", [](TBlockSocket& socket) { return socket.RecvPacket(10000); }},
        {"line", [](TBlockSocket& socket) { return socket.RecvString(10000); }},
        {"bytes", [](TBlockSocket& socket) { return socket.RecvBufferStr(3, 10000); }},
    };
    for (const Row& row : rows) {
        for (bool buffered : {false, true}) {
            const std::string what = std::string(row.what) + (buffered ? ", read ahead" : "");
            TScriptedPeer peer;
            peer.Connection().Send(sent).Pause(60000);
            auto socket = ConnectTo(peer, true);
            while (socket->WaitingData() < static_cast<int>(sent.size()))
                ASSERT_TRUE(socket->CanRead(10000)) << what;
            if (buffered) {
                ASSERT_TRUE(socket->RecvAhead(10000)) << what;
            }
            const std::string ahead(socket->ReadAheadBuffer());
            const int waiting = socket->WaitingData();
            socket->SetDeadline(0);
            EXPECT_EQ(row.read(*socket), "") << what;
            EXPECT_EQ(socket->LastError(), kWsaETimedOut) << what;
            // Nothing was taken.
            EXPECT_EQ(socket->ReadAheadBuffer(), ahead) << what;
            EXPECT_EQ(socket->WaitingData(), waiting) << what;
        }
    }
}

TEST_F(BlockSocketTest, StopFlagEndsAWaitFromAnotherThread) {
    TScriptedPeer peer;
    peer.Connection().Pause(60000);
    auto socket = ConnectTo(peer, true);
    // A stop that comes before the read begins ends it as well.
    std::atomic<bool> reading{false};
    TScopedTickSource stillClock(&StillTick);  // no time-out ends the read
    testing::TStopper stopper(socket->StopFlag, [&] { return reading.load(); });
    reading = true;
    EXPECT_EQ(socket->RecvString(60000), "");
    stopper.Join();
    EXPECT_EQ(socket->LastError(), kWsaEConnAborted);
    EXPECT_FALSE(socket->StopFlag);
}

TEST_F(BlockSocketTest, StopFlagStopsTheNextSend) {
    TScriptedPeer peer;
    peer.Connection().Pause(500);
    auto socket = ConnectTo(peer);
    socket->StopFlag = true;
    EXPECT_EQ(socket->SendBuffer("abc", 3), 0);
    EXPECT_EQ(socket->LastError(), kWsaEConnAborted);
    EXPECT_FALSE(socket->StopFlag);
}

TEST_F(BlockSocketTest, BindToAnyWithoutHandleDoesNothing) {
    TTCPBlockSocket socket;
    int events = 0;
    socket.OnStatus = [&](TBlockSocket*, THookSocketReason, const std::string&) { ++events; };
    socket.Bind("0.0.0.0", "0");
    EXPECT_EQ(socket.Socket(), kInvalidSocket);
    EXPECT_EQ(socket.LastError(), 0);
    EXPECT_EQ(events, 0);
}

TEST_F(BlockSocketTest, ConnectEventsAndRefusal) {
    TScriptedPeer peer;
    peer.Connection().Pause(100);
    peer.Start();
    TTCPBlockSocket socket;
    std::vector<std::pair<THookSocketReason, std::string>> events;
    socket.OnStatus = [&](TBlockSocket*, THookSocketReason reason, const std::string& value) {
        events.emplace_back(reason, value);
    };
    socket.Connect("127.0.0.1", peer.Port());
    std::string target = "127.0.0.1:" + peer.Port();
    std::vector<std::pair<THookSocketReason, std::string>> expected = {
        {THookSocketReason::HR_ResolvingBegin, target},
        {THookSocketReason::HR_ResolvingEnd, target},
        {THookSocketReason::HR_SocketCreate, "IPv4"},
        {THookSocketReason::HR_Connect, target},
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(socket.RemoteAddress(), "127.0.0.1");
    EXPECT_EQ(socket.RemotePort(), std::stoi(peer.Port()));

    std::string closed = ClosedPort();
    TTCPBlockSocket refused;
    events.clear();
    refused.OnStatus = socket.OnStatus;
    refused.Connect("127.0.0.1", closed);
    EXPECT_EQ(refused.LastError(), kWsaEConnRefused);
    EXPECT_EQ(refused.LastErrorDesc(), "Connection refused");
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].first, THookSocketReason::HR_Error);
    EXPECT_EQ(events[events.size() - 2].second, "10061,Connection refused");

    TTCPBlockSocket raising;
    raising.RaiseExcept = true;
    try {
        raising.Connect("127.0.0.1", closed);
        FAIL() << "no exception";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.Message(), "TCP/IP Socket error 10061: Connection refused");
        EXPECT_EQ(e.ErrorCode, 10061);
        EXPECT_EQ(e.ErrorMessage, "Connection refused");
    }
}

TEST_F(BlockSocketTest, ConnectTimeOutAndStop) {
    // A listener that never accepts and has room for one connection: later
    // connects stay unanswered.
    TTCPBlockSocket listener;
    listener.Bind("127.0.0.1", "0");
    ASSERT_EQ(listener.LastError(), 0);
    listener.Library().Api().listen(listener.Socket(), 0);
    std::string port = std::to_string(listener.LocalPort());
    std::vector<std::unique_ptr<TTCPBlockSocket>> clients;
    bool timedOut = false;
    {
        TScopedTickSource racingClock(&testing::RacingTick);
        for (int i = 0; i < 16 && !timedOut; ++i) {
            auto client = std::make_unique<TTCPBlockSocket>();
            client->ConnectTimeout = 1000;
            testing::racingReadings = 0;
            client->Connect("127.0.0.1", port);
            if (client->LastError() == kWsaETimedOut) {
                timedOut = true;
                // Ours, not the system's of many seconds.
                EXPECT_TRUE(testing::RanOutOnRacingClock(client->ConnectTimeout))
                    << testing::racingReadings.load() << " readings";
            } else {
                ASSERT_EQ(client->LastError(), 0) << client->LastErrorDesc();
            }
            clients.push_back(std::move(client));
        }
    }
    EXPECT_TRUE(timedOut);

    // The stop comes once the handle is made (making one drops an earlier
    // stop, which belonged to no request).
    TTCPBlockSocket stopped;
    stopped.ConnectTimeout = 60000;
    std::atomic<bool> created{false};
    stopped.OnStatus = [&](TBlockSocket*, THookSocketReason reason, const std::string&) {
        if (reason == THookSocketReason::HR_SocketCreate) created = true;
    };
    TScopedTickSource stillClock(&StillTick);  // no time-out ends the connect
    testing::TStopper stopper(stopped.StopFlag, [&] { return created.load(); });
    stopped.Connect("127.0.0.1", port);
    stopper.Join();
    EXPECT_EQ(stopped.LastError(), kWsaEConnAborted);
}

TEST_F(BlockSocketTest, ListenAcceptAndAttach) {
    for (const char* host : {"127.0.0.1", "::1"}) {
        TTCPBlockSocket server;
        server.Bind(host, "0");
        ASSERT_EQ(server.LastError(), 0) << host;
        server.Listen();
        ASSERT_EQ(server.LastError(), 0) << host;
        TTCPBlockSocket client;
        client.Connect(host, std::to_string(server.LocalPort()));
        ASSERT_EQ(client.LastError(), 0) << host;
        EXPECT_EQ(client.IP6Used(), std::string(host) == "::1");
        ASSERT_TRUE(server.CanRead(10000));
        TTCPBlockSocket connection;
        connection.AttachHandle(server.Accept());
        connection.ConvertLineEnd = true;
        EXPECT_EQ(connection.RemoteAddress(), host);
        EXPECT_EQ(connection.RemotePort(), client.LocalPort());
        client.SendString("ping\r\n");
        EXPECT_EQ(connection.RecvString(10000), "ping");
        connection.SendString("pong\n");
        client.ConvertLineEnd = true;
        EXPECT_EQ(client.RecvString(10000), "pong");
    }
}

TEST_F(BlockSocketTest, SendBandwidthLimit) {
    TScriptedPeer peer;
    peer.Connection().ReadBytes(3000);
    auto socket = ConnectTo(peer);
    int waits = 0;
    socket->OnStatus = [&](TBlockSocket*, THookSocketReason reason, const std::string&) {
        if (reason == THookSocketReason::HR_Wait) ++waits;
    };
    socket->SendMaxChunk = 1000;
    socket->MaxSendBandwidth = 10000;  // 100 ms per piece
    // Measured on the clock the limiter reads.
    const uint32_t start = CurrentTick();
    EXPECT_EQ(socket->SendBuffer(std::string(3000, 'z').data(), 3000), 3000);
    EXPECT_GE(TickDifference(start, CurrentTick()), 200u);
    EXPECT_EQ(waits, 2);
    peer.Wait();
    EXPECT_EQ(peer.Received(0), std::string(3000, 'z'));
}

TEST_F(BlockSocketTest, FilterAndMonitorSeeEveryBlock) {
    TScriptedPeer peer;
    peer.Connection().ReadBytes(4).Send("abcdef").Pause(500);
    auto socket = ConnectTo(peer);
    std::string written;
    socket->OnMonitor = [&](TBlockSocket*, bool writing, const void* buffer, int length) {
        if (writing) written.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
    };
    // Keeps the first half of each block.
    socket->OnReadFilter = [](TBlockSocket*, std::string& block) {
        block = block.substr(0, block.size() / 2) + std::string(100, '!');
    };
    socket->SendString("ping");
    EXPECT_EQ(written, "ping");
    std::string got = socket->RecvPacket(10000);
    EXPECT_EQ(got.substr(0, 3), "abc");
    EXPECT_LE(got.size(), 6u);  // a filter cannot lengthen a block
}

TEST_F(BlockSocketTest, BlocksAndIntegers) {
    TScriptedPeer peer;
    peer.Connection()
        .Send(std::string("\x05\x00\x00\x00hello", 9))
        .Send(std::string("\x2A\x00\x00\x00", 4))
        .Send(std::string("\xFF\xFF\xFF\x7F", 4))  // a block far longer than what follows
        .Send("short")
        .Shutdown()
        .Pause(500);
    auto socket = ConnectTo(peer);
    EXPECT_EQ(socket->RecvBlock(3000), "hello");
    EXPECT_EQ(socket->RecvInteger(3000), 42);
    EXPECT_EQ(socket->RecvBlock(3000), "");
    EXPECT_EQ(socket->LastError(), kWsaEConnReset);
}

#if defined(__linux__)
// Every page fetch closes its connection: a close that sleeps, or waits for
// the peer to send more or to close, costs each fetch that much. Counted as
// the calls that may block the thread: waits through the socket table with
// a time limit, and sleeps. Whether the thread blocked is no measure: a
// close that only takes what is pending blocks too, where the kernel or
// the peer holds a lock it needs, at most closes on a loaded machine.
TEST_F(BlockSocketTest, ClosingTakesWhatIsPendingWithoutBlocking) {
    TSocketLibrary library(std::make_unique<testing::TCountingProvider>());
    ASSERT_TRUE(library.Load(""));
    for (const std::string& pending : {std::string(1000, 'x'), std::string()}) {
        TScriptedPeer peer;
        peer.Connection().Send(pending).WaitClose();
        peer.Start();
        TTCPBlockSocket socket(library);
        socket.Connect("127.0.0.1", peer.Port());
        ASSERT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
        while (socket.WaitingData() < static_cast<int>(pending.size()))
            ASSERT_TRUE(socket.CanRead(10000));
        testing::TCountingProvider::blockingWaits = 0;
        const int64_t sleeps = testing::SleepsOfThisThread();
        socket.CloseSocket();
        EXPECT_EQ(testing::TCountingProvider::blockingWaits, 0) << pending.size() << " pending";
        EXPECT_EQ(testing::SleepsOfThisThread(), sleeps) << pending.size() << " pending";
        EXPECT_EQ(socket.Socket(), kInvalidSocket);
        EXPECT_EQ(socket.LastError(), 0);
        peer.Wait();
    }
    library.Unload();
}
#endif

}  // namespace
}  // namespace net

namespace net {
namespace {

// A plug that "encrypts" by adding 1 to every byte, over the raw handle.
class TShiftPlug : public TCustomSSL {
  public:
    using TCustomSSL::TCustomSSL;
    bool Connect() override {
        enabled_ = true;
        return true;
    }
    bool Shutdown() override {
        ++shutdowns;
        enabled_ = false;
        return true;
    }
    int SendBuffer(const void* buffer, int length) override {
        std::string bytes(static_cast<const char*>(buffer), static_cast<size_t>(length));
        for (char& c : bytes) ++c;
        return Socket()->Library().Api().send(Socket()->Socket(), bytes.data(), length, 0);
    }
    int RecvBuffer(void* buffer, int length) override {
        int count = Socket()->Library().Api().recv(Socket()->Socket(), static_cast<char*>(buffer),
                                                   length, 0);
        for (int i = 0; i < count; ++i) --static_cast<char*>(buffer)[i];
        return count;
    }
    int WaitingData() override { return 0; }
    std::string LibraryName() override { return "shift"; }
    static inline int shutdowns = 0;
};

std::unique_ptr<TCustomSSL> CreateShiftPlug(TTCPBlockSocket* socket) {
    return std::make_unique<TShiftPlug>(socket);
}

TEST_F(BlockSocketTest, TlsPlugPoint) {
    // Without a TLS layer the plug is TSSLNone and a handshake fails.
    TScriptedPeer plain;
    plain.Connection().Pause(300);
    auto socket = ConnectTo(plain);
    EXPECT_EQ(socket->SSL().LibraryName(), "ssl_none");
    EXPECT_EQ(socket->SSL().LibraryVersion(), "Without SSL support");
    socket->SSLConnect();
    EXPECT_EQ(socket->LastError(), kWsaSysNotReady);
    EXPECT_EQ(socket->SSL().LastErrorDesc(), "SLL is not implemented!");
    EXPECT_FALSE(socket->SSL().SSLEnabled());

    // A plug class made the default routes the traffic once its handshake
    // succeeded, and is shut down before the socket closes.
    SetDefaultSSLClass(&CreateShiftPlug);
    TScriptedPeer peer;
    peer.Connection().ReadBytes(5).Send("jgmmp").Pause(300);
    peer.Start();
    {
        TTCPBlockSocket shifted;
        SetDefaultSSLClass(nullptr);
        EXPECT_EQ(shifted.SSL().LibraryName(), "shift");
        shifted.Connect("127.0.0.1", peer.Port());
        shifted.SSLConnect();
        ASSERT_EQ(shifted.LastError(), 0);
        shifted.SendString("hello");
        EXPECT_EQ(shifted.RecvPacket(10000), "ifllo");  // "jgmmp" shifted back
        TShiftPlug::shutdowns = 0;
        shifted.CloseSocket();
        EXPECT_EQ(TShiftPlug::shutdowns, 1);
    }
    peer.Wait();
    EXPECT_EQ(peer.Received(0), "ifmmp");
    EXPECT_EQ(TTCPBlockSocket().SSL().LibraryName(), "ssl_none");
}

}  // namespace
}  // namespace net
