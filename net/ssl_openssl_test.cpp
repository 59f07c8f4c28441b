/*
 * Drives the OpenSSL plug through TTCPBlockSocket against outside TLS peers and against a server
 * plug in this process, checking handshakes, peer certificate details, SNI, chain and name
 * verification, refused protocol types, time-outs and stop requests, certificate and key loading,
 * and how a peer's close reads. Outside peers are reached through Connected, which only opens TCP;
 * each test then sets plug fields such as SNIHost, VerifyCert or SSLType before SSLConnect.
 * RunPair pairs a client thread with a server plug on a loopback listener and gathers what both
 * sides saw into an Exchange.
 */
#include "net/ssl_openssl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "net/tcpblocksocket.h"
#include "net/testing/peers.h"
#include "net/testing/scripted_peer.h"
#include "net/testing/stopper.h"
#include "net/testing/system_roots.h"
#include "net/testing/tls_peers.h"
#include "net/tick.h"

namespace net {
namespace {

using testing::Hex;
using testing::TlsFile;
// Seconds since 1970 of a printed certificate date ("Jan  2 03:04:05 2026
// GMT"), or -1.
int64_t PrintedDate(const std::string& text) {
    // Three letters per month, so a month's offset divided by 3 gives its zero-based index.
    static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    char month[4] = {};
    int day = 0, hour = 0, minute = 0, second = 0, year = 0;
    // %d skips leading blanks, so the padded day of "Jan  2" still parses; fewer than six fields
    // give -1.
    if (std::sscanf(text.c_str(), "%3s %d %d:%d:%d %d", month, &day, &hour, &minute, &second,
                    &year) != 6)
        return -1;
    size_t index = months.find(month);
    if (index == std::string::npos) return -1;
    // Days from the civil date (proleptic Gregorian).
    int m = static_cast<int>(index / 3) + 1;
    // Counts years from March, so January and February belong to the year before and the leap day
    // falls at the end of the counted year.
    int y = year - (m <= 2);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    // Day of the March-based year: March maps to 0 and February to 11, so for January m+9 is 10
    // and (153*10+2)/5 is 306.
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For "Jan 1 00:00:00 1970": y=1969, era=4, yoe=369, doy=306, doe=135080, and
    // 4*146097+135080-719468 is 0, so 719468 shifts the count to the Unix epoch.
    int64_t days = int64_t{era} * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

// The text between the first occurrence of label and the next CR; empty when label is absent, and
// the rest of text when no CR follows, since npos minus at still reaches past the end.
std::string LineAfter(const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    if (at == std::string::npos) return {};
    at += label.size();
    return text.substr(at, text.find('\r', at) - at);
}

class TlsTest : public ::testing::Test {
  protected:
    // Every test needs the socket layer and the OpenSSL library; a failed load stops the test with
    // the library's own reason.
    void SetUp() override {
        testing::EnsureSocketInterface();
        ASSERT_TRUE(LoadOpenSSL()) << OpenSSLLibrary().LoadError();
    }

    // A socket with an OpenSSL plug, connected to 127.0.0.1:port.
    static std::unique_ptr<TTCPBlockSocket> Connected(const std::string& port) {
        // Only TCP is opened here; the handshake waits for SSLConnect so each caller can set plug
        // fields first.
        auto socket = std::make_unique<TTCPBlockSocket>(&CreateSSLOpenSSL);
        socket->ConnectTimeout = 10000;
        socket->Connect("127.0.0.1", port);
        // EXPECT rather than ASSERT because a fatal assertion cannot return from a function with a
        // value.
        EXPECT_EQ(socket->LastError(), 0) << port;
        return socket;
    }

    // Socket error, then the plug's error and text, so a failure shows whether the socket or the
    // TLS layer reported it.
    static std::string Describe(const TTCPBlockSocket& socket) {
        return std::to_string(socket.LastError()) + " / " +
               std::to_string(socket.SSL().LastError()) + " " + socket.SSL().LastErrorDesc();
    }
};

TEST_F(TlsTest, ClientHandshakeAndPeerInformation) {
    NET_REQUIRE_PEER(tls12, "SERPLOW_TEST_TLS12_PORT", "openssl");
    NET_REQUIRE_PEER(tls13, "SERPLOW_TEST_TLS13_PORT", "openssl");
    NET_REQUIRE_PEER(python, "SERPLOW_TEST_PYTLS_PORT", "tls_server.py");
    struct Row {
        std::string port;
        const char* version;
        const char* request;
        const char* statusLine;
    } rows[] = {
        {tls12, "TLSv1.2", "GET /sized.txt HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK"},
        {tls13, "TLSv1.3", "GET /toclose.txt HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK"},
        {python, "TLSv1.3", "GET /sized HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
    };
    const std::string md5 = testing::ReadTlsFile("localhost.md5");
    for (const Row& row : rows) {
        auto socket = Connected(row.port);
        TCustomSSL& ssl = socket->SSL();
        // Before the handshake the plug reports no version and no peer.
        EXPECT_EQ(ssl.ProtocolVersion(), "");
        EXPECT_EQ(ssl.PeerSubject(), "");
        ssl.SNIHost = "localhost";
        socket->SSLConnect();
        ASSERT_EQ(socket->LastError(), 0) << row.version << ": " << Describe(*socket);
        EXPECT_TRUE(ssl.SSLEnabled());
        EXPECT_EQ(ssl.LibraryName(), "ssl_openssl");
        EXPECT_TRUE(ssl.LibraryVersion().starts_with("OpenSSL 3.")) << ssl.LibraryVersion();
        EXPECT_EQ(ssl.ProtocolVersion(), row.version);
        EXPECT_EQ(ssl.PeerSubject(), testing::kLocalhostSubject) << row.version;
        EXPECT_EQ(ssl.PeerIssuer(), testing::kCASubject);
        EXPECT_EQ(ssl.PeerName(), "localhost");
        EXPECT_EQ(Hex(ssl.PeerFingerprint()), md5);
        std::string info = ssl.CertificateInfo();
        EXPECT_NE(info.find("Issuer: CN=Serplow Test CA\r\n"), std::string::npos) << info;
        // The first LF must directly follow the first CR, so the info uses CRLF line ends.
        EXPECT_EQ(info.find_first_of('\n'), info.find("\r\n") + 1) << "LF without CR";
        EXPECT_FALSE(ssl.CipherName().empty());
        EXPECT_GE(ssl.CipherBits(), 128);
        // The algorithm's key size is never below the bits the cipher actually uses.
        EXPECT_GE(ssl.CipherAlgorithmBits(), ssl.CipherBits());

        socket->SendString(row.request);
        EXPECT_EQ(socket->RecvString(5000), row.statusLine)
            << row.version << ": " << Describe(*socket);
        socket->CloseSocket();
        // CloseSocket shuts the TLS session down, so the plug no longer reports itself enabled or
        // a version.
        EXPECT_FALSE(ssl.SSLEnabled());
        EXPECT_EQ(ssl.ProtocolVersion(), "");
    }
}

TEST_F(TlsTest, ServerNameIsSentUnlessItIsAnAddress) {
    NET_REQUIRE_PEER(tls13, "SERPLOW_TEST_TLS13_PORT", "openssl");
    NET_REQUIRE_PEER(python, "SERPLOW_TEST_PYTLS_PORT", "tls_server.py");
    struct Row {
        const char* host;
        const char* subject;  // that s_server chooses by the name
        const char* name;     // PeerName
        const char* sent;     // the name the python server saw
    } rows[] = {
        {"localhost", testing::kLocalhostSubject, "localhost", "localhost"},
        {"127.0.0.1", testing::kOtherSubject, "", ""},
        {"", testing::kOtherSubject, "", ""},
    };
    for (const Row& row : rows) {
        auto socket = Connected(tls13);
        socket->SSL().SNIHost = row.host;
        socket->SSLConnect();
        ASSERT_EQ(socket->LastError(), 0) << row.host << ": " << Describe(*socket);
        EXPECT_EQ(socket->SSL().PeerSubject(), row.subject) << row.host;
        // A subject without a common name has no peer name.
        EXPECT_EQ(socket->SSL().PeerName(), row.name) << row.host;
        socket->CloseSocket();

        socket = Connected(python);
        socket->SSL().SNIHost = row.host;
        socket->SSLConnect();
        ASSERT_EQ(socket->LastError(), 0) << row.host << ": " << Describe(*socket);
        socket->SendString("GET /sni HTTP/1.0\r\n\r\n");
        std::string line;
        // Skips the response head; the empty line ends it, and the body that follows is the name
        // the server received.
        do {
            line = socket->RecvString(5000);
        } while (!line.empty() && socket->LastError() == 0);
        EXPECT_EQ(socket->RecvPacket(5000), row.sent) << row.host;
    }
}

TEST_F(TlsTest, VerificationChecksChainAndName) {
    NET_REQUIRE_PEER(python, "SERPLOW_TEST_PYTLS_PORT", "tls_server.py");
    enum class CA { None, File, System };
    struct Row {
        const char* what;
        bool verify;
        CA ca;
        const char* host;
        bool ok;
    } rows[] = {
        {"off by default", false, CA::None, "other.test", true},
        {"trusted, right name", true, CA::File, "localhost", true},
        {"trusted, right address", true, CA::File, "127.0.0.1", true},
        {"trusted, another name", true, CA::File, "other.test", false},
        {"no trusted CA", true, CA::None, "localhost", false},
        // Without a CA file the system's roots are the trusted ones.
        {"trusted by the system, right name", true, CA::System, "localhost", true},
        {"trusted by the system, another name", true, CA::System, "other.test", false},
    };
    for (const Row& row : rows) {
        // Scoped to one row, so the system trust it adds ends before the next row.
        std::unique_ptr<testing::TSystemTrustedRoot> systemRoot;
        if (row.ca == CA::System) {
            systemRoot = std::make_unique<testing::TSystemTrustedRoot>(TlsFile("ca.pem"));
            ASSERT_EQ(systemRoot->Error(), "");
        }
        auto socket = Connected(python);
        TCustomSSL& ssl = socket->SSL();
        ssl.VerifyCert = row.verify;
        if (row.ca == CA::File) ssl.CertCAFile = TlsFile("ca.pem");
        ssl.SNIHost = row.host;
        socket->SSLConnect();
        // A handshake that fails verification leaves the plug disabled, so SSLEnabled tells the
        // outcome.
        EXPECT_EQ(ssl.SSLEnabled(), row.ok) << row.what << ": " << Describe(*socket);
        if (row.ok) {
            EXPECT_EQ(socket->LastError(), 0) << row.what;
            if (row.verify) {
                EXPECT_EQ(ssl.VerifyResult(), 0) << row.what;
            }
        } else {
            // SSLConnect turns any plug failure other than a time-out or a stop into
            // kWsaSysNotReady.
            EXPECT_EQ(socket->LastError(), kWsaSysNotReady) << row.what;
            EXPECT_NE(ssl.LastErrorDesc().find("certificate verify failed"), std::string::npos)
                << row.what << ": " << ssl.LastErrorDesc();
            EXPECT_NE(ssl.VerifyResult(), 0) << row.what;
        }
    }
}

TEST_F(TlsTest, HandshakeRefusals) {
    NET_REQUIRE_PEER(tls12, "SERPLOW_TEST_TLS12_PORT", "openssl");
    // No handle: false, and nothing to report.
    TTCPBlockSocket idle(&CreateSSLOpenSSL);
    // A plug on a socket with no handle refuses without setting an error.
    EXPECT_FALSE(idle.SSL().Connect());
    EXPECT_EQ(idle.SSL().LastError(), 0);

    struct Row {
        TSSLType type;
        bool withText;
    } rows[] = {
        // Types OpenSSL 3 cannot speak fail before a word is sent.
        {TSSLType::LT_SSLv2, false},
        {TSSLType::LT_TLSv1_1, false},
        {TSSLType::LT_SSHv2, false},
        // TLS 1.0 alone is refused by a TLS 1.2 server, with OpenSSL's reason.
        {TSSLType::LT_TLSv1, true},
    };
    for (const Row& row : rows) {
        auto socket = Connected(tls12);
        socket->SSL().SSLType = row.type;
        socket->SSLConnect();
        EXPECT_EQ(socket->LastError(), kWsaSysNotReady) << static_cast<int>(row.type);
        EXPECT_FALSE(socket->SSL().SSLEnabled());
        // Types the library cannot speak fail with no reason text; only the TLS 1.0 row gets the
        // server's refusal.
        EXPECT_EQ(socket->SSL().LastErrorDesc().empty(), !row.withText)
            << static_cast<int>(row.type) << ": " << socket->SSL().LastErrorDesc();
    }
}

TEST_F(TlsTest, HandshakeEndsOnTimeoutAndStop) {
    // A server that accepts and never answers.
    testing::TScriptedPeer peer;
    // One silent pause per row's connection, each long enough to outlast any time-out in the rows.
    for (int i = 0; i < 3; ++i) peer.Connection().Pause(60000);
    peer.Start();
    struct Row {
        const char* what;
        int connectTimeout;
        int deadline;  // -1: none
        bool stop;
        int error;
    } rows[] = {
        {"the socket's connect time-out", 1000, -1, false, kWsaETimedOut},
        {"the deadline", -1, 1000, false, kWsaETimedOut},
        // Set as the handshake begins, or while it waits.
        {"a stop request", -1, -1, true, kWsaEConnAborted},
    };
    for (const Row& row : rows) {
        auto socket = Connected(peer.Port());
        socket->ConnectTimeout = row.connectTimeout;
        // -1 leaves the handshake without a deadline of its own.
        socket->SSL().SetDeadline(row.deadline);
        std::atomic<bool> started{false};
        std::optional<testing::TStopper> stopper;
        // The stopper raises StopFlag only once started says the handshake is about to begin.
        if (row.stop) stopper.emplace(socket->StopFlag, [&] { return started.load(); });
        started = true;
        // Measured on the clock the time-outs read.
        const uint32_t start = CurrentTick();
        socket->SSLConnect();
        // For the first row max(1000, -1) is 1000, so the wait must have lasted at least the one
        // time-out that was set.
        const uint32_t elapsed = TickDifference(start, CurrentTick());
        if (stopper) stopper->Join();
        // Told as a time-out or a stop, not as a broken TLS layer.
        EXPECT_EQ(socket->LastError(), row.error) << row.what;
        EXPECT_EQ(socket->SSL().LastError(), row.error) << row.what;
        if (!row.stop) {
            EXPECT_GE(elapsed, static_cast<uint32_t>(std::max(row.connectTimeout, row.deadline)))
                << row.what;
        }
        // The stop request is consumed once it ends the handshake.
        EXPECT_FALSE(socket->StopFlag) << row.what;
    }
}

TEST_F(TlsTest, ReadsEndOnTheirTimeOutAndStop) {
    NET_REQUIRE_PEER(python, "SERPLOW_TEST_PYTLS_PORT", "tls_server.py");
    // The server announces a body, sends half a record of it and stalls; no
    // deadline is set, so only the read's own time-out (for a RecvBuffer
    // called directly, the socket's receive time-out) or a stop ends the
    // plug's wait for the rest of the record.
    struct Row {
        const char* what;
        int timeout;
        bool direct;
        bool stop;
        int error;
    } rows[] = {
        {"time-out", 1000, false, false, kWsaETimedOut},
        {"stop", -1, false, true, kWsaEConnAborted},
        {"direct read, receive time-out", 1000, true, false, kWsaETimedOut},
        {"direct read, stop", -1, true, true, kWsaEConnAborted},
    };
    for (const Row& row : rows) {
        auto socket = Connected(python);
        socket->ConvertLineEnd = true;
        // A direct RecvBuffer has no time-out argument, so the socket's receive time-out bounds it
        // instead.
        if (row.direct) socket->QueueOption({TSynaOptionType::SOT_RecvTimeout, true, row.timeout});
        socket->SSLConnect();
        ASSERT_EQ(socket->LastError(), 0) << Describe(*socket);
        socket->SendString("GET /stall?n=100000 HTTP/1.0\r\n\r\n");
        // Reads the head's lines until the empty one that ends it.
        while (!socket->RecvString(10000).empty() && socket->LastError() == 0) {
        }
        ASSERT_EQ(socket->LastError(), 0) << Describe(*socket);
        // The half record is there once the handle is readable; once the
        // plug has taken it from the handle, the plug waits for the rest.
        ASSERT_TRUE(socket->CanRead(10000));
        const TSocketApi& api = socket->Library().Api();
        const TSocket handle = socket->Socket();
        std::atomic<bool> reading{false};
        std::optional<testing::TStopper> stopper;
        if (row.stop)
            stopper.emplace(socket->StopFlag, [&] {
                // Starts non-zero so a failed ioctl never counts as an empty handle; zero pending
                // bytes mean the plug has taken all there is and is waiting for the rest.
                uint32_t pending = 1;
                return reading && api.ioctlsocket(handle, kFionRead, &pending) == 0 && pending == 0;
            });
        reading = true;
        // Measured on the clock the time-outs read.
        const uint32_t start = CurrentTick();
        std::string body;
        if (row.direct) {
            // The head's lines left nothing read ahead.
            body = std::string(socket->ReadAheadBuffer());
            char buffer[4096];
            // Returns no data: the stalled record never completes before the time-out or the stop.
            EXPECT_LE(socket->RecvBuffer(buffer, sizeof buffer), 0) << row.what;
        } else {
            // Stop rows pass -1, so only the stop ends this read.
            body = socket->RecvBufferStr(100000, row.timeout);
        }
        const uint32_t elapsed = TickDifference(start, CurrentTick());
        if (stopper) stopper->Join();
        EXPECT_EQ(body, "") << row.what;
        EXPECT_EQ(socket->LastError(), row.error) << row.what << ": " << Describe(*socket);
        EXPECT_EQ(socket->SSL().LastError(), row.error) << row.what << ": " << Describe(*socket);
        if (!row.stop) {
            EXPECT_GE(elapsed, static_cast<uint32_t>(row.timeout)) << row.what;
        }
    }
}

// A client and a server plug over a connection of this process: the server
// side is set up by `configure` and accepts; the client handshakes, reads
// "ping" and answers "pong".
struct Exchange {
    bool accepted = false;
    std::string serverError;
    bool clientConnected = false;
    std::string clientSubject;
    std::string clientInfo;
    std::string certificate;  // the server plug's own afterwards
    std::string reply;
};

// Handshakes a client plug on its own thread against a server plug configured by configure,
// exchanges ping and pong, and then runs after on both live sockets if the server accepted.
Exchange RunPair(
    const std::function<void(TCustomSSL&)>& configure,
    const std::function<void(TTCPBlockSocket& client, TTCPBlockSocket& server)>& after = nullptr) {
    Exchange result;
    TTCPBlockSocket listener;
    // Port "0" lets the system choose a free port, read back through LocalPort.
    listener.Bind("127.0.0.1", "0");
    listener.Listen();
    std::string port = std::to_string(listener.LocalPort());
    TTCPBlockSocket client(&CreateSSLOpenSSL);
    std::thread clientThread([&] {
        client.ConnectTimeout = 10000;
        client.Connect("127.0.0.1", port);
        client.SSLConnect();
        result.clientConnected = client.LastError() == 0;
        if (!result.clientConnected) return;
        result.clientSubject = client.SSL().PeerSubject();
        result.clientInfo = client.SSL().CertificateInfo();
        if (client.RecvString(10000) == "ping") client.SendString("pong\r\n");
    });
    TTCPBlockSocket server(&CreateSSLOpenSSL);
    server.AttachHandle(listener.Accept());
    server.ConnectTimeout = 10000;
    configure(server.SSL());
    // The server side's handshake runs on this thread while the client thread does its SSLConnect.
    result.accepted = server.SSL().Accept();
    result.serverError = server.SSL().LastErrorDesc();
    result.certificate = server.SSL().Certificate;
    if (result.accepted) {
        server.SendString("ping\r\n");
        result.reply = server.RecvString(10000);
    } else {
        // Closing the connection ends the client's handshake wait instead of leaving it to run
        // into its time-out.
        server.CloseSocket();
    }
    // The join comes before after runs, so both sockets are only touched by this thread from then
    // on.
    clientThread.join();
    if (after && result.accepted) after(client, server);
    return result;
}

TEST_F(TlsTest, AcceptWithASelfSignedCertificate) {
    auto start = std::chrono::system_clock::now();
    // With nothing configured, the server plug makes its own self-signed certificate, left in
    // Certificate afterwards.
    Exchange exchange = RunPair([](TCustomSSL&) {});
    ASSERT_TRUE(exchange.accepted) << exchange.serverError;
    ASSERT_TRUE(exchange.clientConnected);
    EXPECT_EQ(exchange.reply, "pong");
    EXPECT_FALSE(exchange.certificate.empty());

    // Made for the name of the client's address.
    TTCPBlockSocket resolver;
    std::string name = resolver.ResolveAddressToName("127.0.0.1");
    // The certificate's common name is the name the client's address resolves to.
    EXPECT_EQ(exchange.clientSubject, "/C=CZ/CN=" + name);
    const std::string& info = exchange.clientInfo;
    EXPECT_NE(info.find("Issuer: C=CZ, CN=" + name + "\r\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Signature Algorithm: sha256WithRSAEncryption"), std::string::npos);
    EXPECT_NE(info.find("Public-Key: (2048 bit)"), std::string::npos);
    EXPECT_NE(info.find("Version: 3 (0x2)"), std::string::npos);
    // From a day ago for 60 days.
    int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(start.time_since_epoch()).count();
    int64_t notBefore = PrintedDate(LineAfter(info, "Not Before: "));
    int64_t notAfter = PrintedDate(LineAfter(info, "Not After : "));
    // Allows 300 seconds either way for the time between start and the certificate's creation.
    EXPECT_NEAR(static_cast<double>(notBefore), static_cast<double>(now - 86400), 300) << info;
    EXPECT_NEAR(static_cast<double>(notAfter), static_cast<double>(now + 60 * 86400), 300);
}

TEST_F(TlsTest, AcceptWithCertificatesAndKeys) {
    // DER forms of a self-signed certificate and its key.
    TTCPBlockSocket maker(&CreateSSLOpenSSL);
    // Leaves the new certificate and key as DER bytes in Certificate and PrivateKey.
    ASSERT_TRUE(maker.SSL().MakeSelfSignedCert("example.test"));
    const std::string der = maker.SSL().Certificate;
    const std::string keyDer = maker.SSL().PrivateKey;
    const std::string p12 = testing::ReadTlsFile("localhost.p12");
    ASSERT_FALSE(p12.empty());

    struct Row {
        const char* what;
        std::function<void(TCustomSSL&)> configure;
        bool ok;
        const char* subject;
    } rows[] = {
        {"PEM files",
         [](TCustomSSL& s) {
             s.CertificateFile = TlsFile("localhost.pem");
             s.PrivateKeyFile = TlsFile("localhost.key");
         },
         true, testing::kLocalhostSubject},
        {"DER certificate file",
         [](TCustomSSL& s) {
             s.CertificateFile = TlsFile("localhost.der");
             s.PrivateKeyFile = TlsFile("localhost.key");
         },
         true, testing::kLocalhostSubject},
        {"encrypted key with its pass phrase",
         [](TCustomSSL& s) {
             s.CertificateFile = TlsFile("localhost.pem");
             s.PrivateKeyFile = TlsFile("localhost-encrypted.key");
             s.KeyPassword = testing::kKeyPassword;
         },
         true, testing::kLocalhostSubject},
        {"encrypted key with a wrong pass phrase",
         [](TCustomSSL& s) {
             s.CertificateFile = TlsFile("localhost.pem");
             s.PrivateKeyFile = TlsFile("localhost-encrypted.key");
             s.KeyPassword = "wrong";
         },
         false, ""},
        {"PKCS#12 file",
         [](TCustomSSL& s) {
             s.PFXfile = TlsFile("localhost.p12");
             s.KeyPassword = testing::kP12Password;
         },
         true, testing::kLocalhostSubject},
        {"PKCS#12 bytes",
         [&](TCustomSSL& s) {
             s.PFX = p12;
             s.KeyPassword = testing::kP12Password;
         },
         true, testing::kLocalhostSubject},
        {"PKCS#12 with a wrong password",
         [&](TCustomSSL& s) {
             s.PFX = p12;
             s.KeyPassword = "wrong";
         },
         false, ""},
        {"missing PKCS#12 file", [](TCustomSSL& s) { s.PFXfile = TlsFile("no-such.p12"); }, false,
         ""},
        {"DER certificate and key",
         [&](TCustomSSL& s) {
             s.Certificate = der;
             s.PrivateKey = keyDer;
         },
         true, "/C=CZ/CN=example.test"},
    };
    for (const Row& row : rows) {
        Exchange exchange = RunPair(row.configure);
        EXPECT_EQ(exchange.accepted, row.ok) << row.what << ": " << exchange.serverError;
        EXPECT_EQ(exchange.clientConnected, row.ok) << row.what;
        if (row.ok) {
            EXPECT_EQ(exchange.clientSubject, row.subject) << row.what;
            EXPECT_EQ(exchange.reply, "pong") << row.what;
        } else {
            // A failed accept always comes with the plug's reason text.
            EXPECT_FALSE(exchange.serverError.empty()) << row.what;
        }
    }
}

TEST_F(TlsTest, PeerClosingEndsTheStream) {
    // With a close_notify or without one, the peer's close reads as the end
    // (10054), and nothing more is sent after a close_notify.
    for (bool notify : {true, false}) {
        RunPair(
            [](TCustomSSL& s) {
                s.CertificateFile = TlsFile("localhost.pem");
                s.PrivateKeyFile = TlsFile("localhost.key");
            },
            [&](TTCPBlockSocket& client, TTCPBlockSocket& server) {
                client.SendString("last\r\n");
                // CloseSocket sends a close_notify through the plug's shutdown; AbortSocket drops
                // the connection without one.
                if (notify)
                    client.CloseSocket();
                else
                    client.AbortSocket();
                EXPECT_EQ(server.RecvString(5000), "last") << notify;
                // After the last line the stream ends: an empty read reported as kWsaEConnReset.
                EXPECT_EQ(server.RecvPacket(5000), "") << notify;
                EXPECT_EQ(server.LastError(), kWsaEConnReset)
                    << notify << ": " << server.SSL().LastErrorDesc();
                if (notify) {
                    // After a close_notify the plug sends nothing and reports no error, which
                    // SendPiece would turn into kWsaEConnReset.
                    EXPECT_EQ(server.SSL().SendBuffer("x", 1), 0);
                    EXPECT_EQ(server.SSL().LastError(), 0);
                }
            });
    }
}

}  // namespace
}  // namespace net
