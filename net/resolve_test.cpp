/*
 * Tests of how the socket layer turns host names, addresses and service names into socket
 * addresses and back, both over the getaddrinfo functions and over the IPv4-only road taken when
 * those are hidden. TAlteredProvider wraps the system library provider so that a TSocketLibrary
 * built on it by AlteredLibrary sees chosen functions hidden or swapped for the test resolvers
 * here. The swapped-in resolvers report through globals: gRealGetAddrInfo must be set before such
 * a library is used, since every name they do not handle is passed on through it. gReleaseLookups
 * is set again at each test's end so that stalled resolver calls finish before their library is
 * torn down.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/httpsend.h"
#include "net/limits.h"
#include "net/tcpblocksocket.h"
#include "net/testing/scripted_peer.h"
#include "net/testing/stopper.h"
#include "net/tick.h"

namespace net {
namespace {

// Libraries closed by every TAlteredProvider.
std::atomic<int> gLibrariesClosed{0};

// The system's socket library with some functions hidden or replaced.
class TAlteredProvider : public TLibraryProvider {
  public:
    // The system provider is created here and owned for the provider's whole life, so every call
    // not altered below reaches the real socket library.
    TAlteredProvider(std::set<std::string> hidden, std::map<std::string, void*> replaced)
        : system_(SystemLibraryProvider()),
          hidden_(std::move(hidden)),
          replaced_(std::move(replaced)) {}
    void* Open(const std::string& name) override {
        // Opening the library of this one name always fails here; every other name goes to the
        // system provider unchanged.
        return name == "wship6.dll" ? nullptr : system_->Open(name);
    }
    void* Symbol(void* library, const char* name) override {
        // Hiding is checked before replacement, so a name listed in both sets is hidden; an
        // unlisted name falls through to the real symbol.
        if (hidden_.count(name)) return nullptr;
        if (auto it = replaced_.find(name); it != replaced_.end()) return it->second;
        return system_->Symbol(library, name);
    }
    void Close(void* library) override {
        // Every close is counted across all providers, which lets a test see exactly when the
        // socket library is finally released.
        ++gLibrariesClosed;
        system_->Close(library);
    }

  private:
    std::unique_ptr<TLibraryProvider> system_;
    std::set<std::string> hidden_;
    std::map<std::string, void*> replaced_;
};

std::unique_ptr<TSocketLibrary> AlteredLibrary(std::set<std::string> hidden,
                                               std::map<std::string, void*> replaced = {}) {
    auto library = std::make_unique<TSocketLibrary>(
        std::make_unique<TAlteredProvider>(std::move(hidden), std::move(replaced)));
    // A throwing initialisation is recorded as a test failure, but the library is still returned
    // so the caller's own checks run against it.
    EXPECT_NO_THROW(InitSocketInterface(*library));
    return library;
}

// Hiding these three functions makes the library report FullLookup() as false, which forces the
// IPv4-only road.
const std::set<std::string> kLookupRoad = {"getaddrinfo", "freeaddrinfo", "getnameinfo"};

// A resolver that knows "v6only.test" only as an IPv6 address.
decltype(TSocketApi::getaddrinfo) gRealGetAddrInfo = nullptr;
// One entry per resolver call: the family asked for in the hints, or -1 when the call passed no
// hints.
std::vector<int> gFamiliesAsked;

// For "v6only.test" any call that does not ask for IPv6 fails with host-not-found and returns no
// list; an IPv6 call is answered as "::1" by the real resolver. For example, a socket preferring
// IPv4 records kAfInet (failed) and then kAfInet6 (answered).
int NET_WSAAPI V6OnlyGetAddrInfo(const char* node, const char* service, const TAddrInfo* hints,
                                 TAddrInfo** answers) {
    gFamiliesAsked.push_back(hints ? hints->ai_family : -1);
    if (node && std::string(node) == "v6only.test") {
        if (!hints || hints->ai_family != kAfInet6) {
            *answers = nullptr;
            return kWsaHostNotFound;
        }
        return gRealGetAddrInfo("::1", service, hints, answers);
    }
    return gRealGetAddrInfo(node, service, hints, answers);
}

// A resolver that does not answer for "stall.test" until released (or half
// a minute passed).
std::atomic<bool> gReleaseLookups{false};
// Calls currently inside the stalling resolver; drops back as each one is released or gives up.
std::atomic<int> gLookupsRunning{0};
// Calls that ever entered the stalling resolver; never decreases, so a snapshot of it shows
// whether a new lookup began.
std::atomic<int> gLookupsStarted{0};

// For "stall.test" the call polls every 5 ms until gReleaseLookups is set or 30 s pass, then
// always fails with host-not-found; other names go to the real resolver.
int NET_WSAAPI StallingGetAddrInfo(const char* node, const char* service, const TAddrInfo* hints,
                                   TAddrInfo** answers) {
    if (node && std::string(node) == "stall.test") {
        ++gLookupsRunning;
        ++gLookupsStarted;
        auto start = std::chrono::steady_clock::now();
        while (!gReleaseLookups &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        *answers = nullptr;
        --gLookupsRunning;
        return kWsaHostNotFound;
    }
    return gRealGetAddrInfo(node, service, hints, answers);
}

// Reports success with an empty name (when the buffer has room for one byte), so the caller must
// fall back on its own answer.
int NET_WSAAPI NoHostName(char* name, int length) {
    if (length > 0) name[0] = '\0';
    return 0;
}

class ResolveTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::EnsureSocketInterface(); }
};

TEST_F(ResolveTest, AddressesOnTheLookupRoad) {
    TTCPBlockSocket socket;
    struct Row {
        const char* host;
        const char* port;
        TSocketFamily family;
        int addressFamily;
        const char* text;
        int portNumber;
    } rows[] = {
        {"0.0.0.0", "0", TSocketFamily::SF_Any, kAfInet, "0.0.0.0", 0},
        {"127.0.0.1", "8080", TSocketFamily::SF_Any, kAfInet, "127.0.0.1", 8080},
        {"::1", "80", TSocketFamily::SF_Any, kAfInet6, "::1", 80},
        {"::", "21", TSocketFamily::SF_Any, kAfInet6, "::", 21},
        {"localhost", "80", TSocketFamily::SF_IP4, kAfInet, "127.0.0.1", 80},
        {"127.0.0.1", "80", TSocketFamily::SF_IP6, kAfInet6, "::1", 80},
    };
    for (const Row& row : rows) {
        socket.SetFamily(row.family);
        TSockAddr address = socket.ResolveAddress(row.host, row.port);
        EXPECT_EQ(socket.LastError(), 0) << row.host;
        EXPECT_EQ(Family(address), row.addressFamily) << row.host;
        EXPECT_EQ(socket.AddressText(address), row.text) << row.host;
        EXPECT_EQ(socket.AddressPort(address), row.portNumber) << row.host;
    }
}

TEST_F(ResolveTest, NamesAndPortsOnBothRoads) {
    auto ipv4Only = AlteredLibrary(kLookupRoad);
    // Guards the premise of the test: without this the second socket would not take the IPv4-only
    // road.
    ASSERT_FALSE(ipv4Only->FullLookup());
    TTCPBlockSocket lookupRoad;
    TTCPBlockSocket olderRoad(*ipv4Only);
    for (TTCPBlockSocket* socket : {&lookupRoad, &olderRoad}) {
        const char* road = socket == &lookupRoad ? "getaddrinfo road" : "IPv4-only road";
        EXPECT_EQ(socket->ResolvePort("8080"), 8080) << road;
        // An unknown service name resolves to port 0 rather than failing the call.
        EXPECT_EQ(socket->ResolvePort("nosuchservice"), 0) << road;
        std::vector<std::string> list;
        socket->ResolveNameToList("nonexistent.invalid", list);
        EXPECT_EQ(list, std::vector<std::string>{"0.0.0.0"}) << road;
        EXPECT_EQ(socket->ResolveName("127.0.0.1"), "127.0.0.1") << road;
        TSockAddr address = socket->ResolveAddress("127.0.0.1", "4321");
        EXPECT_EQ(socket->LastError(), 0) << road;
        EXPECT_EQ(socket->AddressText(address), "127.0.0.1") << road;
        EXPECT_EQ(socket->AddressPort(address), 4321) << road;
        socket->ResolveAddress("nonexistent.invalid", "80");
        // An unresolvable name leaves the address call with a nonzero last error on both roads.
        EXPECT_NE(socket->LastError(), 0) << road;
        EXPECT_FALSE(socket->LocalHostName().empty()) << road;
    }

    // A connection over the older road.
    testing::TScriptedPeer peer;
    // The pause keeps the connection open after the line is sent, so the read sees data rather
    // than a closed peer.
    peer.Connection().Send("hi\r\n").Pause(300);
    peer.Start();
    olderRoad.Connect("127.0.0.1", peer.Port());
    ASSERT_EQ(olderRoad.LastError(), 0) << olderRoad.LastErrorDesc();
    // The line is received without its CRLF ending.
    EXPECT_EQ(olderRoad.RecvString(3000), "hi");
    EXPECT_EQ(olderRoad.RemoteAddress(), "127.0.0.1");
}

TEST_F(ResolveTest, NameWithOnlyAnIPv6Address) {
    // Captured before the replacement library exists, because V6OnlyGetAddrInfo forwards every
    // other call through it.
    gRealGetAddrInfo = SocketLibrary().Api().getaddrinfo;
    auto library =
        AlteredLibrary({}, {{"getaddrinfo", reinterpret_cast<void*>(&V6OnlyGetAddrInfo)}});
    for (bool preferIPv4 : {true, false}) {
        TTCPBlockSocket socket(*library);
        socket.PreferIP4 = preferIPv4;
        gFamiliesAsked.clear();
        TSockAddr address = socket.ResolveAddress("v6only.test", "80");
        EXPECT_EQ(socket.LastError(), 0);
        EXPECT_EQ(Family(address), kAfInet6);
        EXPECT_EQ(socket.AddressText(address), "::1");
        std::vector<int> expected =
            preferIPv4 ? std::vector<int>{kAfInet, kAfInet6} : std::vector<int>{kAfInet6};
        EXPECT_EQ(gFamiliesAsked, expected);
    }
}

TEST_F(ResolveTest, LookupsOfNamesEndOnTimeOutAndStop) {
    gRealGetAddrInfo = SocketLibrary().Api().getaddrinfo;
    gReleaseLookups = false;
    auto library =
        AlteredLibrary({}, {{"getaddrinfo", reinterpret_cast<void*>(&StallingGetAddrInfo)}});
    struct Row {
        const char* what;
        bool http;
        int timeout;
        bool stop;  // once the lookup runs
        int error;
    } rows[] = {
        {"socket, connect time-out", false, 1000, false, kWsaETimedOut},
        {"socket, stop", false, -1, true, kWsaEConnAborted},
        {"HTTP, time-out", true, 1000, false, kWsaETimedOut},
        {"HTTP, stop", true, -1, true, kWsaEConnAborted},
    };
    for (const Row& row : rows) {
        // The socket is moved into the HTTP client, so probe is a borrowed pointer that stays
        // valid only while http lives, that is, for this row.
        auto socket = std::make_unique<TTCPBlockSocket>(*library);
        TTCPBlockSocket* probe = socket.get();
        THTTPSend http(std::move(socket));
        // Snapshot so that the stop condition below turns true only once this row's lookup has
        // entered the resolver, not on lookups left behind by earlier rows.
        const int started = gLookupsStarted;
        std::optional<testing::TStopper> stopper;
        // The stopper gets the socket's stop flag and a condition that holds once a new lookup has
        // started.
        if (row.stop) stopper.emplace(probe->StopFlag, [&] { return gLookupsStarted > started; });
        // Measured on the clock the time-outs read.
        const uint32_t start = CurrentTick();
        if (row.http) {
            http.Timeout = row.timeout;
            // Stop rows set the time-out to -1, so only the stop request can end their lookup.
            EXPECT_FALSE(http.ExecuteRequest("GET", "http://stall.test/")) << row.what;
            EXPECT_EQ(http.LastError(), row.error) << row.what;
        } else {
            probe->ConnectTimeout = row.timeout;
            probe->Connect("stall.test", "80");
            EXPECT_EQ(probe->LastError(), row.error) << row.what;
        }
        // Read from the same tick clock the time-outs use, so the comparison below is not skewed
        // by a different clock.
        const uint32_t elapsed = TickDifference(start, CurrentTick());
        // Joined before the checks so that the stopper thread is done with the flag before it is
        // read.
        if (stopper) stopper->Join();
        if (!row.stop) {
            // Only time-out rows check the elapsed time; a stopped lookup ends before any time-out
            // could.
            EXPECT_GE(elapsed, static_cast<uint32_t>(row.timeout)) << row.what;
        }
        // Whether stopped or timed out, the test expects the flag to be clear again once the call
        // has returned.
        EXPECT_FALSE(probe->StopFlag) << row.what;
    }
    // The lookups left behind finish before their library goes.
    gReleaseLookups = true;
    while (gLookupsRunning > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Polls for up to 20 s; the state reached.
bool Eventually(const std::function<bool()>& state) {
    auto start = std::chrono::steady_clock::now();
    while (!state() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Checked once more after the loop, so a state reached right at the deadline still counts as
    // reached.
    return state();
}

TEST_F(ResolveTest, LookupThreadsAreFewAndKeepTheLibraryLoaded) {
    gRealGetAddrInfo = SocketLibrary().Api().getaddrinfo;
    gReleaseLookups = false;
    auto library =
        AlteredLibrary({}, {{"getaddrinfo", reinterpret_cast<void*>(&StallingGetAddrInfo)}});
    // Sockets that give up on lookups which do not answer leave them
    // running, up to the cap.
    for (int i = 0; i < 10 * kMaxLookupThreads && library->RunningLookups() < kMaxLookupThreads;
         ++i) {
        TTCPBlockSocket socket(*library);
        // With a 50 ms time-out each socket gives up while its lookup is still stalled, leaving
        // one thread behind; the loop ends at the cap or after 160 tries.
        socket.ConnectTimeout = 50;
        socket.Connect("stall.test", "80");
        EXPECT_EQ(socket.LastError(), kWsaETimedOut);
    }
    // Exactly the cap: giving up sockets must not have started more threads than
    // kMaxLookupThreads.
    ASSERT_EQ(library->RunningLookups(), kMaxLookupThreads);
    // Each of them in the resolver by now.
    ASSERT_TRUE(Eventually([] { return gLookupsRunning == kMaxLookupThreads; }));
    // Snapshot to prove below that the late socket never reached the resolver.
    const int started = gLookupsStarted;

    // No room: the next lookup waits for some within its time-out and does
    // not start.
    TTCPBlockSocket late(*library);
    late.ConnectTimeout = 300;
    // With every thread taken, this connect waits for room within its 300 ms and times out instead
    // of starting a lookup.
    late.Connect("stall.test", "80");
    EXPECT_EQ(late.LastError(), kWsaETimedOut);
    EXPECT_EQ(gLookupsStarted, started);

    // The end of the socket layer leaves the library loaded under them...
    const int closed = gLibrariesClosed;
    // Ending the socket layer marks the library unloaded, but the close count stays the same while
    // lookup threads still use it.
    DoneSocketInterface(*library);
    EXPECT_FALSE(library->Loaded());
    EXPECT_EQ(gLibrariesClosed, closed);
    // ...until they end.
    gReleaseLookups = true;
    EXPECT_TRUE(Eventually([&] { return library->RunningLookups() == 0; }));
    // The library is closed once, only after the last running lookup has ended.
    EXPECT_EQ(gLibrariesClosed, closed + 1);
}

TEST_F(ResolveTest, EmptyHostNameGivesLoopback) {
    auto library = AlteredLibrary({}, {{"gethostname", reinterpret_cast<void*>(&NoHostName)}});
    TTCPBlockSocket socket(*library);
    // With an empty host name from the system, the local host name falls back on the loopback
    // address.
    EXPECT_EQ(socket.LocalHostName(), "127.0.0.1");
}

TEST_F(ResolveTest, CallsWithoutTheLibraryAreRefused) {
    // The socket layer not started yet, and started and ended again: the
    // library's functions are not there to call.
    TSocketLibrary notStarted(SystemLibraryProvider());
    TSocketLibrary ended(SystemLibraryProvider());
    InitSocketInterface(ended);
    DoneSocketInterface(ended);
    // Initialised and ended again, so the refusals below must also hold after a shutdown, not only
    // before startup.
    ASSERT_FALSE(ended.Loaded());
    struct Row {
        const char* what;
        std::function<void(TTCPBlockSocket&)> call;
    } rows[] = {
        {"connect to a name", [](TTCPBlockSocket& s) { s.Connect("localhost", "80"); }},
        {"connect to an address", [](TTCPBlockSocket& s) { s.Connect("127.0.0.1", "80"); }},
        {"bind", [](TTCPBlockSocket& s) { s.Bind("127.0.0.1", "0"); }},
        {"address of a name", [](TTCPBlockSocket& s) { s.ResolveAddress("localhost", "80"); }},
        {"names of a name",
         [](TTCPBlockSocket& s) { EXPECT_EQ(s.ResolveName("localhost"), "0.0.0.0"); }},
        {"name of an address",
         [](TTCPBlockSocket& s) { EXPECT_EQ(s.ResolveAddressToName("127.0.0.1"), "127.0.0.1"); }},
        {"port", [](TTCPBlockSocket& s) { EXPECT_EQ(s.ResolvePort("http"), 0); }},
        // A socket never connected: its data and address calls too.
        {"send", [](TTCPBlockSocket& s) { s.SendString("x"); }},
        {"receive",
         [](TTCPBlockSocket& s) {
             char c;
             EXPECT_EQ(s.RecvBuffer(&c, 1), 0);
         }},
        {"receive a packet", [](TTCPBlockSocket& s) { EXPECT_EQ(s.RecvPacket(0), ""); }},
        {"peek",
         [](TTCPBlockSocket& s) {
             char c;
             EXPECT_EQ(s.PeekBuffer(&c, 1), 0);
         }},
        {"send to", [](TTCPBlockSocket& s) { EXPECT_EQ(s.SendBufferTo("x", 1), 0); }},
        {"receive from",
         [](TTCPBlockSocket& s) {
             char c;
             EXPECT_EQ(s.RecvBufferFrom(&c, 1), 0);
         }},
        {"waiting data", [](TTCPBlockSocket& s) { EXPECT_EQ(s.WaitingData(), 0); }},
        {"can read", [](TTCPBlockSocket& s) { EXPECT_FALSE(s.CanRead(0)); }},
        {"local address", [](TTCPBlockSocket& s) { EXPECT_EQ(s.LocalAddress(), ""); }},
        {"remote address", [](TTCPBlockSocket& s) { EXPECT_EQ(s.RemoteAddress(), ""); }},
        {"remote port", [](TTCPBlockSocket& s) { EXPECT_EQ(s.RemotePort(), 0); }},
        {"local host name", [](TTCPBlockSocket& s) { EXPECT_EQ(s.LocalHostName(), "127.0.0.1"); }},
    };
    for (TSocketLibrary* library : {&notStarted, &ended}) {
        const char* state = library == &notStarted ? "not started" : "ended";
        for (const Row& row : rows) {
            // A fresh socket per row, so the last error checked belongs to that call alone.
            TTCPBlockSocket socket(*library);
            row.call(socket);
            EXPECT_EQ(socket.LastError(), kWsaNotInitialised) << state << ", " << row.what;
            // No call may create a socket handle while the library is absent.
            EXPECT_EQ(socket.Socket(), kInvalidSocket) << state << ", " << row.what;
        }
        // A request over such a socket fails as a request, with the reason.
        THTTPSend http(std::make_unique<TTCPBlockSocket>(*library));
        // The port does not matter: the request must fail before any connection is tried.
        EXPECT_FALSE(http.ExecuteRequest("GET", "http://localhost:1/")) << state;
        EXPECT_EQ(http.Sock().LastError(), kWsaNotInitialised) << state;
        // The request keeps the socket's own reason and its text, rather than a generic request
        // failure.
        EXPECT_EQ(http.Sock().LastErrorDesc(), "Winsock not initialized") << state;
    }
}

}  // namespace
}  // namespace net
