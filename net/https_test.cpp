/*
 * Tests the HTTP client over TLS against peers reached through ports the environment names. Bodies
 * that are sized, chunked or read up to the close must arrive whole and equal to the peers' byte
 * pattern. A kept connection must serve a second request, and a proxy's CONNECT tunnel must carry
 * the server name. A stalled server must end the request on a time-out or a stop with the expected
 * error. When the OpenSSL libraries cannot be loaded, HTTPS must fail with status 500 while plain
 * HTTP on the same client still works.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "net/httpsend.h"
#include "net/ssl_openssl.h"
#include "net/testing/peers.h"
#include "net/testing/scripted_peer.h"
#include "net/testing/stopper.h"
#include "net/testing/tls_peers.h"
#include "net/tick.h"

namespace net {
namespace {

// Copies the document's bytes into a string so a test can compare a whole body at once.
std::string Body(const THTTPSend& http) {
    return std::string(static_cast<const char*>(http.Document().Memory()),
                       static_cast<size_t>(http.Document().Size()));
}

// Gathers the status and both error codes, the socket's and the TLS plug's, as the message printed
// beside a failed check.
std::string Describe(const THTTPSend& http) {
    return "status " + std::to_string(http.ResultCode()) + ", socket error " +
           std::to_string(http.Sock().LastError()) + ", TLS error " +
           std::to_string(http.Sock().SSL().LastError()) + " " + http.Sock().SSL().LastErrorDesc();
}

class HttpsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsureSocketInterface();
        // Every test here needs the TLS interface, so a load failure stops the test and prints the
        // library's reason.
        ASSERT_TRUE(InitSSLInterface()) << OpenSSLLibrary().LoadError();
    }
};

TEST_F(HttpsTest, BodiesOverTls) {
    NET_REQUIRE_PEER(tls12, "SERPLOW_TEST_TLS12_PORT", "openssl");
    NET_REQUIRE_PEER(tls13, "SERPLOW_TEST_TLS13_PORT", "openssl");
    NET_REQUIRE_PEER(python, "SERPLOW_TEST_PYTLS_PORT", "tls_server.py");
    // A row's size is the length the body must have; for the Python peer it matches the n in the
    // path's query.
    struct Row {
        const char* what;
        std::string port;
        const char* path;
        const char* protocol;
        size_t size;
    } rows[] = {
        {"TLS 1.2, sized", tls12, "/sized.txt", "1.0", testing::kTlsSized},
        {"TLS 1.2, chunked", tls12, "/chunked.txt", "1.0", testing::kTlsChunked},
        {"TLS 1.3, to the close_notify", tls13, "/toclose.txt", "1.0", testing::kTlsToClose},
        {"sized, split records", python, "/sized?n=300000&split=1", "1.1", 300000},
        {"chunked, split records", python, "/chunked?n=60000&split=1", "1.1", 60000},
        {"to the close_notify", python, "/toclose?n=70000", "1.0", 70000},
        // The whole body came before the server closed: no failure.
        {"to a close without close_notify", python, "/toclose-abrupt?n=70000", "1.0", 70000},
        {"to a close without close_notify, split", python, "/toclose-abrupt?n=70000&split=1", "1.0",
         70000},
    };
    for (const Row& row : rows) {
        // Each row gets a fresh client, so no kept connection carries over from one row to the
        // next.
        THTTPSend http;
        http.Protocol = row.protocol;
        http.Timeout = 20000;
        ASSERT_TRUE(http.ExecuteRequest("GET", "https://127.0.0.1:" + row.port + row.path))
            << row.what << ": " << Describe(http);
        EXPECT_EQ(http.ResultCode(), 200) << row.what;
        EXPECT_EQ(http.Document().Size(), static_cast<int64_t>(row.size)) << row.what;
        EXPECT_TRUE(Body(http) == testing::PatternBytes(row.size)) << row.what;
    }
}

TEST_F(HttpsTest, KeptConnectionAndTunnel) {
    NET_REQUIRE_PEER(python, "SERPLOW_TEST_PYTLS_PORT", "tls_server.py");
    NET_REQUIRE_PEER(proxy, "SERPLOW_TEST_PROXY_PORT", "tinyproxy");
    // The sockets of new clients take the OpenSSL plug.
    EXPECT_EQ(DefaultSSLClass(), &CreateSSLOpenSSL);

    THTTPSend http;
    http.Protocol = "1.1";
    ASSERT_TRUE(http.ExecuteRequest("GET", "https://127.0.0.1:" + python + "/sized?n=10"));
    // The answer's X-Connection value is kept; an equal value on the second answer is how the test
    // tells that the kept connection served both requests.
    std::string first = http.Headers().Values("X-Connection");
    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", "https://127.0.0.1:" + python + "/chunked?n=2500"))
        << Describe(http);
    EXPECT_EQ(http.Headers().Values("X-Connection"), first);
    EXPECT_TRUE(Body(http) == testing::PatternBytes(2500));

    // Through tinyproxy's CONNECT tunnel, the server name still reaches the
    // server.
    THTTPSend tunnelled;
    // Run copies the proxy fields into the socket's HTTPTunnel fields for an https URL, so this
    // client goes through the tunnel rather than sending a proxied request line.
    tunnelled.ProxyHost = "127.0.0.1";
    tunnelled.ProxyPort = proxy;
    tunnelled.ProxyUser = testing::kProxyUser;
    tunnelled.ProxyPass = testing::kProxyPassword;
    ASSERT_TRUE(tunnelled.ExecuteRequest("GET", "https://localhost:" + python + "/sni"))
        << Describe(tunnelled);
    // Connect sets SNIHost from the URL's host, so the /sni path must echo "localhost" back even
    // through the tunnel.
    EXPECT_EQ(Body(tunnelled), "localhost");
    tunnelled.Clear();
    // A second request on the same tunnelled client; its kept-connection key includes the proxy's
    // host and port.
    ASSERT_TRUE(tunnelled.ExecuteRequest("GET", "https://127.0.0.1:" + python + "/sized?n=150000"))
        << Describe(tunnelled);
    EXPECT_TRUE(Body(tunnelled) == testing::PatternBytes(150000));
}

TEST_F(HttpsTest, StalledServersEndOnTimeoutAndStop) {
    NET_REQUIRE_PEER(python, "SERPLOW_TEST_PYTLS_PORT", "tls_server.py");
    // A server that accepts and never answers the handshake.
    testing::TScriptedPeer silent;
    // The scripted connection only pauses, so neither the TLS handshake nor any answer ever
    // arrives.
    silent.Connection().Pause(60000);
    silent.Connection().Pause(60000);
    silent.Start();
    const std::string stalled = "https://127.0.0.1:" + python + "/stall?n=100000";
    const std::string handshake = "https://127.0.0.1:" + silent.Port() + "/";
    struct Row {
        const char* what;
        std::string url;
        int timeout;
        // The stop comes once the socket reports this (the connection made,
        // the first bytes of the answer read); none for the time-outs.
        std::optional<THookSocketReason> stopAfter;
        int error;
        // Whose error: the plug's where the plug is the one that waits (the
        // handshake, the rest of a record on a readable socket); the
        // socket's for a stop while reading, which the socket or the plug
        // may see first.
        bool ofPlug;
    } rows[] = {
        // Half a record of the body, then nothing.
        {"read, time-out", stalled, 1000, std::nullopt, kWsaETimedOut, true},
        {"read, stop", stalled, -1, THookSocketReason::HR_ReadCount, kWsaEConnAborted, false},
        {"handshake, time-out", handshake, 1000, std::nullopt, kWsaETimedOut, true},
        {"handshake, stop", handshake, -1, THookSocketReason::HR_Connect, kWsaEConnAborted, true},
    };
    for (const Row& row : rows) {
        THTTPSend http;
        // A timeout of -1 leaves the time-outs unbounded, so the rows that use it can end only
        // through the stop.
        http.Timeout = row.timeout;
        std::atomic<bool> reached{false};
        http.Sock().OnStatus = [&](TBlockSocket*, THookSocketReason reason, const std::string&) {
            // For a time-out row stopAfter is empty, and an empty optional never equals a reason,
            // so reached stays false.
            if (reason == row.stopAfter) reached = true;
        };
        std::optional<testing::TStopper> stopper;
        // The stopper is given the socket's StopFlag and a check on reached; ExecuteRequest clears
        // StopFlag when it starts, so only a stop made during the request counts.
        if (row.stopAfter) stopper.emplace(http.Sock().StopFlag, [&] { return reached.load(); });
        // Measured on the clock the time-outs read.
        const uint32_t start = CurrentTick();
        EXPECT_FALSE(http.ExecuteRequest("GET", row.url)) << row.what;
        const uint32_t elapsed = TickDifference(start, CurrentTick());
        // The stopper is joined before the errors are read, so its thread has finished with the
        // socket.
        if (stopper) stopper->Join();
        EXPECT_EQ(row.ofPlug ? http.Sock().SSL().LastError() : http.Sock().LastError(), row.error)
            << row.what << ": " << Describe(http);
        // What the caller is told: a time-out or a stop, in the handshake too.
        EXPECT_EQ(http.LastError(), row.error) << row.what << ": " << Describe(http);
        if (!row.stopAfter) {
            // Only the time-out rows are timed: the request must not end before its timeout has
            // passed on the tick clock.
            EXPECT_GE(elapsed, static_cast<uint32_t>(row.timeout)) << row.what;
        }
    }
}

// The library the plugs of WithoutOpenSSL use.
TOpenSSLLibrary* gFakeOpenSSL = nullptr;

std::unique_ptr<TCustomSSL> CreateFakePlug(TTCPBlockSocket* socket) {
    // Builds the plug on whatever library gFakeOpenSSL points to; the loop sets the pointer before
    // the socket creates its plug.
    return std::make_unique<TSSLOpenSSL>(socket, *gFakeOpenSSL);
}

TEST_F(HttpsTest, WithoutOpenSSL) {
    NET_REQUIRE_PEER(python, "SERPLOW_TEST_PYTLS_PORT", "tls_server.py");
    struct Row {
        const char* what;
        bool ssl;
        bool crypto;
        const char* reason;
    } rows[] = {
        {"absent", false, false,
         "OpenSSL is not available: \"libssl-fake\" and \"libcrypto-fake\" could not be loaded"},
        {"crypto library absent", true, false,
         "OpenSSL is not available: \"libcrypto-fake\" could not be loaded"},
        {"entry points absent", true, true,
         "The OpenSSL library lacks TLS_client_method, SSL_CTX_new"},
    };
    for (const Row& row : rows) {
        // The provider offers only the library names added to it, so each row makes a different
        // one fail to load.
        auto provider = std::make_unique<testing::TFakeLibraryProvider>();
        if (row.ssl) provider->Add("libssl-fake");
        if (row.crypto) provider->Add("libcrypto-fake");
        TOpenSSLLibrary fake(std::move(provider));
        fake.SetFileNames("libssl-fake", "", "libcrypto-fake");
        // Points to a local library; it is reset to null at the end of the row, before that
        // library goes out of scope.
        gFakeOpenSSL = &fake;

        auto socket = std::make_unique<TTCPBlockSocket>(&CreateFakePlug);
        THTTPSend http(std::move(socket));
        EXPECT_FALSE(http.ExecuteRequest("GET", "https://127.0.0.1:" + python + "/sized"))
            << row.what;
        // The 500 is the value ExecuteRequest sets before it runs, and it stays because no answer
        // was ever read.
        EXPECT_EQ(http.ResultCode(), 500) << row.what;
        // For kWsaSysNotReady, ExecuteRequest also appends the plug's description, which the next
        // check matches by its prefix.
        EXPECT_EQ(http.Sock().LastError(), kWsaSysNotReady) << row.what;
        EXPECT_TRUE(http.Sock().SSL().LastErrorDesc().starts_with(row.reason))
            << row.what << ": " << http.Sock().SSL().LastErrorDesc();

        // Plain HTTP goes on working.
        testing::TScriptedPeer peer;
        peer.Connection().ReadRequest().Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
        peer.Start();
        // The same client and socket go on to a plain request; Clear empties the document before
        // it.
        http.Clear();
        EXPECT_TRUE(http.ExecuteRequest("GET", "http://127.0.0.1:" + peer.Port() + "/"))
            << row.what;
        EXPECT_EQ(Body(http), "ok") << row.what;
        peer.Wait();
        gFakeOpenSSL = nullptr;
    }
}

}  // namespace
}  // namespace net
