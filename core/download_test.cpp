// DownloadURL against tests/servers/serp (peers.py --serp --tls --proxy).
#include "core/download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/fetch_test_support.h"
#include "net/limits.h"
#include "net/ssl_openssl.h"
#include "net/testing/peers.h"
#include "net/testing/scripted_peer.h"
#include "net/testing/stopper.h"
#include "net/testing/tick_source.h"
#include "runtime/container_test_support.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"

namespace core {
namespace {

using net::testing::StillTick;
using net::testing::TScopedTickSource;
using testing::ScopedFetchOptions;
using testing::SerpRequests;
using testing::SerpSearchURL;

constexpr const char* kSite = "www.example-site.test";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool InFriendlyWait(const TFetchContext& context) {
    return context.Stage() == TFetchContext::TStage::FriendlyWait;
}

TEST(CookieFileNameTest, IsASafeFileName) {
    struct Row {
        const char* protocol;
        const char* host;
        const char* port;
        const char* expected;
    };
    const Row rows[] = {
        {"http", "www.google.com", "80", "www.google.com.txt"},
        {"https", "WWW.Google.COM", "443", "www.google.com.txt"},
        {"http", "127.0.0.1", "8080", "127.0.0.1_8080.txt"},
        {"https", "localhost", "80", "localhost_80.txt"},
        {"http", "::1", "80", "__1.txt"},
        {"http", "a/b\\c:d*e?f", "80", "a_b_c_d_e_f.txt"},
        {"http", "..", "80", "_...txt"},
        {"http", "", "80", "_.txt"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CookieFileName(row.protocol, row.host, row.port), row.expected) << row.host;
    }
}

class DownloadTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        net::testing::EnsureSocketInterface();
        (void)net::InitSSLInterface();
    }

    std::string Fetch(const std::string& keyword, TFetchContext& context) {
        return DownloadURL(SerpSearchURL(port_, keyword), context);
    }
    int Requests(const std::string& path) { return SerpRequests(port_)[path]; }

    void SetUp() override {
        std::string why;
        bool absent = false;
        port_ = net::testing::PeerPort("SERPLOW_TEST_SERP_PORT", "serp_server.py", why, absent);
        if (port_.empty()) GTEST_FAIL() << why;
        testing::ResetSerpRequests(port_);
    }

    std::string port_;
    ScopedFetchOptions options_;
};

TEST_F(DownloadTest, FetchesAPageWithOneRequest) {
    TFetchContext context;
    const std::string page = Fetch("alpha at:3", context);
    EXPECT_TRUE(contains(page, kSite));
    EXPECT_TRUE(contains(page, "Result 1 for alpha"));
    EXPECT_EQ(Requests("/search"), 1);
    EXPECT_FALSE(context.AnyFailed());
}

TEST_F(DownloadTest, FollowsRedirects) {
    struct Row {
        const char* keyword;
        const char* target;  // the path the page came from
    };
    // Absolute; relative, whose path must keep its case; to another host
    // with a port; and cookies held per host across two redirects.
    const Row rows[] = {{"r redirect:abs at:2", "/found"},
                        {"r redirect:rel at:2", "/Found"},
                        {"r redirect:port at:2", "/found"},
                        {"r cookie at:2", "/search"},
                        {"r hosts at:2", "/search"}};
    for (const Row& row : rows) {
        testing::ResetSerpRequests(port_);
        TFetchContext context;
        const std::string page = Fetch(row.keyword, context);
        EXPECT_TRUE(contains(page, kSite)) << row.keyword << ": " << context.LastError();
        EXPECT_GE(Requests(row.target), 1) << row.keyword;
    }
    // The cookies went to files named after their hosts.
    EXPECT_TRUE(runtime::os::FileExists(options_.CookieFile("127.0.0.1_" + port_ + ".txt")));
    EXPECT_TRUE(runtime::os::FileExists(options_.CookieFile("localhost_" + port_ + ".txt")));
    const std::string jar =
        testing::ReadWideFile(options_.CookieFile("127.0.0.1_" + port_ + ".txt"));
    EXPECT_TRUE(contains(jar, "serp_session=r")) << jar;
    EXPECT_TRUE(contains(jar, "first_host=1")) << jar;
    EXPECT_FALSE(contains(jar, "second_host")) << jar;
}

TEST_F(DownloadTest, ALargeCookieFileIsTrimmedBeforeAnythingIsSent) {
    // 5,000 cookies kept for the host: sent whole, their Cookie line would
    // be longer than servers take in one header line.
    net::testing::TScriptedPeer peer;
    peer.Connection().ReadRequest().Send("HTTP/1.0 200 OK\r\n\r\npage");
    peer.Start();
    std::string jar;
    for (int i = 0; i < 5000; ++i) jar += "old" + std::to_string(i) + "=0123456789\r\n";
    const std::u16string file = options_.CookieFile("127.0.0.1_" + peer.Port() + ".txt");
    ASSERT_TRUE(runtime::os::ForceDirectories(runtime::os::ExtractFilePath(file)));
    testing::WriteWideFile(file, jar);
    TFetchContext context;
    EXPECT_EQ(DownloadURL("http://127.0.0.1:" + peer.Port() + "/page", context), "page")
        << context.LastError();
    peer.Wait();
    // The one request held the newest cookies, within the jar's bounds.
    const std::string request = peer.Received(0);
    EXPECT_LT(request.size(), static_cast<size_t>(net::kMaxCookieBytes) + 1024);
    EXPECT_TRUE(contains(request, "old4999=0123456789\r\n")) << request.substr(0, 200);
    EXPECT_FALSE(contains(request, "old0=")) << request.substr(0, 200);
}

// A cookie jar that cannot be read or saved fails no fetch: the page came
// whole, with the cookie it asked for kept through the fetch. The context
// notes each failure once, naming the host.
TEST_F(DownloadTest, AJarThatCannotBeReadOrSavedIsANote) {
    using THolder = std::shared_ptr<void>;
    struct Row {
        const char* what;
        // Spoils the jar of the file `jar`, for as long as what it answers lives.
        THolder (*spoil)(const ScopedFetchOptions& options, const std::string& jar);
        std::vector<const char*> failed;  // what the notes say of the jar, in order
    };
    const Row rows[] = {
        {"the jar's name is a folder's",
         [](const ScopedFetchOptions& options, const std::string& jar) {
             EXPECT_TRUE(runtime::os::ForceDirectories(options.CookieFile(jar)));
             return THolder();
         },
         {"saved"}},
        {"the cookie folder's name is a file's",
         [](const ScopedFetchOptions&, const std::string&) {
             testing::WriteWideFile(Options->DataDir + u"Cookies", "not a folder");
             return THolder();
         },
         {"saved"}},
        {"the jar is there but opens for no one",
         [](const ScopedFetchOptions& options, const std::string& jar) {
             auto file = std::make_shared<testing::TUnreadableFile>(options.CookieFile(jar));
             EXPECT_TRUE(file->Made());
             return THolder(file);
         },
         {"read", "saved"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ScopedFetchOptions options;
        const THolder spoiled = row.spoil(options, "127.0.0.1_" + port_ + ".txt");
        TFetchContext context;
        EXPECT_TRUE(contains(Fetch("j cookie at:2", context), kSite)) << context.LastError();
        EXPECT_FALSE(context.AnyFailed());
        const std::vector<std::string> notes = context.TakeNotes();
        ASSERT_EQ(notes.size(), row.failed.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_TRUE(notes[i].starts_with("The cookies of 127.0.0.1:" + port_ +
                                             " could not be " + row.failed[i] + ": "))
                << notes[i];
        }
        EXPECT_TRUE(context.TakeNotes().empty()) << "taken";
    }
}

TEST_F(DownloadTest, ContentLocationIsNoRedirect) {
    TFetchContext context;
    EXPECT_TRUE(contains(Fetch("c contentloc at:1", context), kSite));
    EXPECT_EQ(Requests("/search"), 1);
    EXPECT_EQ(Requests("/elsewhere.html"), 0);
}

TEST_F(DownloadTest, GivesUpAfterFourRequests) {
    TFetchContext context;
    EXPECT_EQ(Fetch("e error:500", context), "");
    EXPECT_EQ(Requests("/search"), kMaxFetchRequests);
    EXPECT_TRUE(context.AnyFailed());
    EXPECT_TRUE(contains(context.LastError(), "HTTP 500")) << context.LastError();
}

// The fetches of a search make no more requests than it may: one that
// needs another fails without it, naming the limit, and so does every
// fetch after it, before any request.
TEST_F(DownloadTest, TheFetchesOfASearchKeepToItsRequests) {
    TFetchContext context;
    context.StartSearch(-1, 3);
    // A redirect: two requests, the first to /search.
    EXPECT_TRUE(contains(Fetch("l redirect:abs at:2", context), kSite)) << context.LastError();
    EXPECT_FALSE(context.FetchLimitHit());
    EXPECT_EQ(Fetch("l redirect:abs at:2", context), "");
    EXPECT_TRUE(context.FetchLimitHit());
    EXPECT_EQ(context.LastError(), context.FetchLimitText());
    EXPECT_TRUE(context.LastError().starts_with("Fetch limit exceeded: "));
    EXPECT_EQ(Requests("/search"), 2);
    EXPECT_EQ(Requests("/found"), 1);
    EXPECT_EQ(Fetch("l at:1", context), "");
    EXPECT_EQ(Requests("/search"), 2);
}

// The server holds the answer ten minutes: only the time-out ends the fetch.
TEST_F(DownloadTest, ReportsATimeout) {
    TFetchContext context(nullptr, 300);
    EXPECT_EQ(Fetch("t slow:600", context), "");
    EXPECT_TRUE(contains(context.LastError(), "Unable to download")) << context.LastError();
}

// A server that trickles its answer keeps each wait alive; the fetch's
// whole deadline ends it with its reason, in the head as in the body.
TEST_F(DownloadTest, ATricklingServerMeetsTheDeadline) {
    const std::string body(400, 'b');
    const std::string head =
        "HTTP/1.0 200 OK\r\nContent-Length: 400\r\nX-Padding: " + std::string(200, 'p') +
        "\r\n\r\n";
    struct Row {
        const char* part;
        std::string sent;      // at once
        std::string trickled;  // a byte every 20 ms, for seconds
    };
    const Row rows[] = {{"head", "", head + body}, {"body", head, body + body}};
    for (const Row& row : rows) {
        net::testing::TScriptedPeer peer;
        net::testing::TPeerScript& script = peer.Connection().ReadRequest();
        if (!row.sent.empty()) script.Send(row.sent);
        script.SendSlowly(row.trickled, 1, 20);
        peer.Start();
        TFetchContext context(nullptr, kDefaultFetchTimeout, 300);
        const std::string url = "http://127.0.0.1:" + peer.Port() + "/page";
        EXPECT_EQ(DownloadURL(url, context), "") << row.part;
        EXPECT_EQ(context.LastError(),
                  "Unable to download " + url + ": no whole answer within 300 ms")
            << row.part;
    }
}

// The network's clock a hundred times as fast as the system's: two minutes
// pass in 1.2 s.
uint32_t HundredfoldTick() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now).count() / 10);
}

// A server that trickles its answer for longer than a fetch may last: a
// fetch of a check ends at its deadline, two minutes after its start, and
// names it. The clock runs fast: the trickle lasts four seconds, six
// minutes on that clock.
TEST_F(DownloadTest, AWholeFetchEndsWithinTwoMinutes) {
    const std::string body(200, 'b');
    net::testing::TScriptedPeer peer;
    peer.Connection()
        .ReadRequest()
        .Send("HTTP/1.0 200 OK\r\nContent-Length: 200\r\n\r\n")
        .SendSlowly(body, 1, 20);
    peer.Start();
    TScopedTickSource fastClock(&HundredfoldTick);
    TFetchContext context;
    const std::string url = "http://127.0.0.1:" + peer.Port() + "/page";
    EXPECT_EQ(DownloadURL(url, context), "");
    EXPECT_EQ(context.LastError(),
              "Unable to download " + url + ": no whole answer within 120 seconds");
}

// A failure says what went wrong, with the address as the keyword was
// typed and, behind a proxy, the proxy.
TEST_F(DownloadTest, FailuresSayWhatHappenedAndWhere) {
    struct Row {
        const char* what;
        std::string answer;  // to each of the fetch's requests
        const char* reason;
    };
    const Row rows[] = {
        {"no HTTP", "NONSENSE FROM NOWHERE\r\n\r\n",
         "the server's answer is not HTTP (it has no status line)"},
        {"an empty page", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "the page is empty"},
    };
    for (const Row& row : rows) {
        net::testing::TScriptedPeer peer;
        for (int i = 0; i < kMaxFetchRequests; ++i)
            peer.Connection().ReadRequest().Send(row.answer);
        peer.Start();
        TFetchContext context;
        const std::string address = "http://127.0.0.1:" + peer.Port() + "/search?q=";
        EXPECT_EQ(DownloadURL(address + "%6D%6F%76%69%65%20%32", context), "") << row.what;
        EXPECT_EQ(context.LastError(), "Unable to download " + address + "movie 2: " + row.reason);
    }

    // The proxy that refused is named.
    Options->ProxyHost = "127.0.0.1";
    Options->ProxyPort = "1";
    TFetchContext context;
    EXPECT_EQ(Fetch("refused", context), "");
    EXPECT_TRUE(contains(context.LastError(), " through the proxy 127.0.0.1:1: "))
        << context.LastError();
}

TEST_F(DownloadTest, DropsNulBytes) {
    TFetchContext context;
    const std::string page = Fetch("n nul at:1", context);
    EXPECT_TRUE(contains(page, kSite));
    EXPECT_EQ(page.find('\0'), std::string::npos);
}

TEST_F(DownloadTest, FetchesOverHttps) {
    NET_REQUIRE_PEER(tlsPort, "SERPLOW_TEST_SERP_TLS_PORT", "openssl");
    TFetchContext context;
    EXPECT_TRUE(contains(Fetch("s https at:4", context), kSite)) << context.LastError();
}

TEST_F(DownloadTest, GoesThroughTheProxy) {
    NET_REQUIRE_PEER(proxyPort, "SERPLOW_TEST_PROXY_PORT", "tinyproxy");
    TFetchContext direct;
    EXPECT_FALSE(contains(Fetch("p via-proxy at:1", direct), kSite));
    Options->ProxyHost = "127.0.0.1";
    Options->ProxyPort = proxyPort;
    Options->ProxyUser = net::testing::kProxyUser;
    Options->ProxyPass = net::testing::kProxyPassword;
    TFetchContext proxied;
    EXPECT_TRUE(contains(Fetch("p via-proxy at:1", proxied), kSite)) << proxied.LastError();
}

TEST_F(DownloadTest, StopEndsTheFriendlyWait) {
    Options->HumanActivitySimulation = 3;      // 3 to 12 seconds
    TScopedTickSource stillClock(&StillTick);  // the wait cannot run out
    TFetchContext context;
    net::testing::TStopper stopper([&context] { context.Stop(); },
                                   [&context] { return InFriendlyWait(context); });
    EXPECT_EQ(Fetch("w at:1", context), "");
    stopper.Join();
    EXPECT_EQ(context.LastError(), "Stopped");
    EXPECT_EQ(Requests("/search"), 0);
}

TEST_F(DownloadTest, StopEndsTheRequestInProgress) {
    TFetchContext context;
    // The server holds the request 5 seconds once it has it; a stop that
    // did not end the request would get the page.
    net::testing::TStopper stopper([&context] { context.Stop(); },
                                   [this] { return Requests("/search") > 0; });
    EXPECT_EQ(Fetch("w slow:5 at:1", context), "");
    stopper.Join();
    EXPECT_EQ(context.LastError(), "Stopped");
}

TEST_F(DownloadTest, ASiteStopComesBeforeAnyRequest) {
    std::atomic<bool> siteStop{true};
    TFetchContext context(&siteStop);
    EXPECT_EQ(Fetch("w at:1", context), "");
    EXPECT_EQ(Requests("/search"), 0);
    // A site stop set during the wait ends it too.
    siteStop = false;
    Options->HumanActivitySimulation = 2;      // 2 to 8 seconds
    TScopedTickSource stillClock(&StillTick);  // the wait cannot run out
    net::testing::TStopper stopper(siteStop, [&context] { return InFriendlyWait(context); });
    EXPECT_EQ(Fetch("w at:1", context), "");
    stopper.Join();
    EXPECT_EQ(context.LastError(), "Stopped");
    EXPECT_EQ(Requests("/search"), 0);
}

TEST_F(DownloadTest, ClampsTheFriendlyMode) {
    struct Row {
        int mode;
        uint32_t shortest;
        uint32_t longest;
    };
    const Row rows[] = {
        {-7, 0, 0},  // below Off waits nothing
        {0, 0, 0},        {1, 1000, 4000},
        {3, 3000, 12000}, {9, 3000, 12000},  // above the highest mode waits as the highest
    };
    constexpr int kDraws = 64;
    for (const Row& row : rows) {
        Options->HumanActivitySimulation = row.mode;
        for (int i = 0; i < kDraws; ++i) {
            const uint32_t delay = FriendlyDelay();
            ASSERT_GE(delay, row.shortest) << row.mode;
            ASSERT_LE(delay, row.longest) << row.mode;
            ASSERT_EQ(delay % 1000, 0u) << row.mode;
        }
    }
    // A fetch below Off goes straight to its request.
    Options->HumanActivitySimulation = -7;
    TFetchContext context;
    EXPECT_TRUE(contains(Fetch("f at:1", context), kSite));
}

}  // namespace
}  // namespace core
