/*
 * Checks the HTTP client end to end against scripted local peers, a fake input socket and, when
 * they are provided, real servers and a proxy. Each test scripts what a peer reads and sends, runs
 * ExecuteRequest once or more on one client, and then checks what the peer received and what the
 * client reports: result code, headers, cookies, body, sizes and the reason for a failure. Later
 * requests on the same client show whether a connection was kept: the peer's accept count tells
 * how many connections were made. Timing tests replace the tick source so that time-outs can be
 * checked without long waits.
 */
#include "net/httpsend.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/base64.h"
#include "net/limits.h"
#include "net/testing/counting_library.h"
#include "net/testing/input_socket.h"
#include "net/testing/peers.h"
#include "net/testing/scripted_peer.h"
#include "net/testing/stopper.h"
#include "net/testing/tick_source.h"
#include "net/tick.h"
#include "runtime/strings.h"

namespace net {
namespace {

using testing::TCountingProvider;
using testing::TScriptedPeer;
// Copies the whole document from its memory, whatever its Position, so it shows exactly the bytes
// the client stored.
std::string Body(const THTTPSend& http) {
    return std::string(static_cast<const char*>(http.Document().Memory()),
                       static_cast<size_t>(http.Document().Size()));
}

// Builds a complete 1.1 answer framed by Content-Length, with `extra` header lines inserted before
// the empty line. For example, Sized("hi") gives "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi".
std::string Sized(const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "\r\n" + body;
}

// zlib's window bits of the three forms of deflate data: in the gzip
// wrapper, in the zlib wrapper, without a wrapper.
constexpr int kGzipData = 16 + MAX_WBITS;
constexpr int kZlibData = MAX_WBITS;
constexpr int kRawData = -MAX_WBITS;

// Compresses `data` in one pass at the best level. The window bits choose the wrapper, as
// described by the constants above.
std::string Deflated(std::string_view data, int windowBits) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    // deflateBound is zlib's worst-case output size for this input, so a single deflate call with
    // Z_FINISH always has room and must end the stream.
    std::string coded(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(coded.data());
    z.avail_out = static_cast<uInt>(coded.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer down to the bytes actually produced.
    coded.resize(z.total_out);
    deflateEnd(&z);
    return coded;
}

class HttpTest : public ::testing::Test {
  protected:
    // The socket interface must be ready before any socket or client in the test is built.
    void SetUp() override { testing::EnsureSocketInterface(); }
    static std::string Url(const TScriptedPeer& peer, const std::string& path = "/") {
        return "http://127.0.0.1:" + peer.Port() + path;
    }
    // After requests that must not have connected: a request that may is
    // the first the peer accepts (connections are accepted in order), and
    // it arrives whole and alone.
    static void ExpectFirstConnectionIsClean(TScriptedPeer& peer) {
        THTTPSend http;
        ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer, "/clean"))) << http.LastErrorDesc();
        peer.Wait();
        // A single accepted connection shows that none of the refused requests reached the peer.
        EXPECT_EQ(peer.Accepted(), 1u);
        EXPECT_TRUE(peer.Received(0).starts_with("GET /clean HTTP/1.0\r\n")) << peer.Received(0);
        // The marker that the refused rows tried to inject must not appear in the first request
        // the peer received.
        EXPECT_EQ(peer.Received(0).find("X-Injected"), std::string::npos);
    }
};

TEST_F(HttpTest, PlainGetIsByteExact) {
    TScriptedPeer peer;
    // One connection, one request, and a two-byte sized answer.
    peer.Connection().ReadRequest().Send(Sized("hi"));
    peer.Start();
    THTTPSend http;
    // The method is given in lower case, and the expected request line below shows it sent in
    // upper case.
    ASSERT_TRUE(http.ExecuteRequest("get", Url(peer, "/a?b=1")));
    peer.Wait();
    // With the default protocol 1.0, keep-alive requested and no body, the client sends only the
    // request line, Host (carrying the non-default port) and User-Agent.
    EXPECT_EQ(peer.Received(0), "GET /a?b=1 HTTP/1.0\r\nHost: 127.0.0.1:" + peer.Port() +
                                    "\r\nUser-Agent: Mozilla/4.0 (compatible; Serplow)\r\n\r\n");
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_EQ(http.ResultString(), "OK");
    EXPECT_EQ(Body(http), "hi");
    EXPECT_EQ(http.Headers().Strings(0), "HTTP/1.1 200 OK");
    // The last header line is the empty line that ends the head, so Headers holds the whole head
    // as it was read.
    EXPECT_EQ(http.Headers().Strings(http.Headers().Count() - 1), "");
    // The body is left rewound, so a caller can read it from the start.
    EXPECT_EQ(http.Document().Position(), 0);
}

TEST_F(HttpTest, HeaderBlockOrder) {
    TScriptedPeer peer;
    peer.Connection().ReadRequest().Send(Sized("ok"));
    peer.Start();
    // Every optional part of a request is set at once, so the expected text below fixes the order
    // of the header lines.
    THTTPSend http;
    http.Headers().Add("X-Caller: 1");
    http.Cookies().Add("a=1");
    http.Cookies().Add("b=2");
    http.KeepAlive = false;
    http.RangeStart = 10;
    http.RangeEnd = 20;
    http.MimeType = "text/plain";
    http.Document().WriteBuffer("body", 4);
    http.ProxyHost = "127.0.0.1";
    http.ProxyPort = peer.Port();
    http.ProxyUser = "pu";
    http.ProxyPass = "pp";
    // Through a proxy the request line carries the absolute URL with its port, here 80, while the
    // Host line omits the default port. The user and password taken from the URL become
    // Authorization. The proxy credentials become Proxy-Authorization.
    ASSERT_TRUE(http.ExecuteRequest("POST", "http://u:p@example.test/form"));
    peer.Wait();
    EXPECT_EQ(peer.Received(0),
              "POST http://example.test:80/form HTTP/1.0\r\n"
              "Host: example.test\r\n"
              "Proxy-Authorization: Basic " +
                  EncodeToBase64("pu:pp") +
                  "\r\n"
                  "Authorization: Basic " +
                  EncodeToBase64("u:p") +
                  "\r\n"
                  "Connection: close\r\n"
                  "Cookie: a=1; b=2\r\n"
                  "Range: bytes=10-20\r\n"
                  "User-Agent: Mozilla/4.0 (compatible; Serplow)\r\n"
                  "Content-Type: text/plain\r\n"
                  "Content-Length: 4\r\n"
                  "X-Caller: 1\r\n"
                  "\r\n"
                  "body");
    // The expectation here is that UploadSize counts the head and the body as they reached the
    // peer.
    EXPECT_EQ(http.UploadSize(), static_cast<int64_t>(peer.Received(0).size()));
    EXPECT_EQ(Body(http), "ok");
}

TEST_F(HttpTest, HostLineAndUnreachableHost) {
    // Port 8080 and the HTTPS default port are written; 80 is not.
    TScriptedPeer peer;
    peer.Connection().ReadRequest().Send(Sized("a"));
    peer.Start();
    THTTPSend http;
    http.ProxyHost = "127.0.0.1";
    http.ProxyPort = peer.Port();
    // The port is 8080, which is not the default, so the Host line below is expected to carry it.
    ASSERT_TRUE(http.ExecuteRequest("GET", "http://h.test:8080/x"));
    peer.Wait();
    EXPECT_TRUE(
        peer.Received(0).starts_with("GET http://h.test:8080/x HTTP/1.0\r\nHost: h.test:8080\r\n"))
        << peer.Received(0);

    // HTTPS through a proxy goes through CONNECT; without TLS the request
    // fails after the tunnel opened.
    TScriptedPeer proxy;
    // The proxy grants the tunnel and then pauses, which leaves the client to fail on its own
    // side, in the TLS step.
    proxy.Connection().ReadRequest().Send("HTTP/1.0 200 Connection established\r\n\r\n").Pause(300);
    proxy.Start();
    THTTPSend secure;
    secure.ProxyHost = "127.0.0.1";
    secure.ProxyPort = proxy.Port();
    // The URL names no port, and the CONNECT line below shows the HTTPS port filled in.
    EXPECT_FALSE(secure.ExecuteRequest("GET", "https://h.test/"));
    proxy.Wait();
    EXPECT_EQ(proxy.Received(0), "CONNECT h.test:443 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(secure.ResultCode(), 500);
    // The test expects the failure to come from the socket's TLS step, reported as
    // kWsaSysNotReady, and not from the proxy.
    EXPECT_EQ(secure.Sock().LastError(), kWsaSysNotReady);
    // After the failure, Headers holds the request's lines, with the Host line second.
    EXPECT_EQ(secure.Headers().Strings(1), "Host: h.test:443");

    // The probe binds to port 0 to get a free port from the system and then closes it, so a
    // connect to that port finds no listener.
    TTCPBlockSocket probe;
    probe.Bind("127.0.0.1", "0");
    std::string closed = std::to_string(probe.LocalPort());
    probe.CloseSocket();
    THTTPSend refused;
    EXPECT_FALSE(refused.ExecuteRequest("GET", "http://127.0.0.1:" + closed + "/p"));
    EXPECT_EQ(refused.ResultCode(), 500);
    EXPECT_EQ(refused.Sock().LastError(), kWsaEConnRefused);
    // Even when the connect is refused, Headers keeps the request lines that were composed,
    // starting with the request line.
    ASSERT_GE(refused.Headers().Count(), 2);
    EXPECT_EQ(refused.Headers().Strings(0), "GET /p HTTP/1.0");
}

TEST_F(HttpTest, KeepAliveOnlyWithOnePointOne) {
    // Under 1.0 the client must close after each answer, which each scripted connection waits for.
    // Under 1.1 both answers come over one connection.
    for (const char* protocol : {"1.0", "1.1"}) {
        bool keep = std::string(protocol) == "1.1";
        TScriptedPeer peer;
        if (keep) {
            peer.Connection().ReadRequest().Send(Sized("one")).ReadRequest().Send(Sized("two"));
        } else {
            peer.Connection().ReadRequest().Send(Sized("one")).WaitClose();
            peer.Connection().ReadRequest().Send(Sized("two")).WaitClose();
        }
        peer.Start();
        THTTPSend http;
        http.Protocol = protocol;
        ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
        EXPECT_EQ(Body(http), "one");
        // Clear empties the document before the next request, so the second body is not appended
        // to the first.
        http.Clear();
        ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
        EXPECT_EQ(Body(http), "two");
        EXPECT_EQ(peer.Accepted(), keep ? 1u : 2u) << protocol;
    }
}

TEST_F(HttpTest, BodyFraming) {
    struct Row {
        const char* what;
        std::string response;
        // The error code expected from LastError: a kHttpE code or a socket error number.
        int error;  // of the client; 0: the request succeeds
        std::string body;
        // The expected DownloadSize: the Content-Length, or the size of the last chunk seen, or 0
        // when the body is read until the close.
        int64_t downloadSize;
    } rows[] = {
        {"sized", Sized("hello"), 0, "hello", 5},
        {"chunked after a length",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5\r\nhello\r\n0\r\n\r\n",
         0, "hello", 5},
        {"length after chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n"
         "5\r\nhello\r\n0\r\n\r\n",
         0, "hello", 5},
        {"chunks with extensions and trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "3;name=value\r\nabc\r\nA \r\n0123456789\r\n0\r\nX-Trailer: 1\r\n\r\n",
         0, "abc0123456789", 10},
        {"length without a space", "HTTP/1.1 200 OK\r\nContent-length:4\r\n\r\nbody", 0, "body", 4},
        // A length the body's end cannot be told from is refused at once:
        // read to the close instead, a kept connection would hold the
        // request until it timed out.
        {"length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello",
         kHttpEBadResponse, "", 0},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello", kHttpEBadResponse,
         "", 0},
        {"empty length", "HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\nhello", kHttpEBadResponse, "",
         0},
        {"length beyond 64 bits",
         "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nhello", kHttpEBadResponse,
         "", 0},
        {"two lengths that differ",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 3\r\n\r\nhello",
         kHttpEBadResponse, "", 0},
        {"a list of lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 5, 3\r\n\r\nhello",
         kHttpEBadResponse, "", 0},
        {"a list with an empty item", "HTTP/1.1 200 OK\r\nContent-Length: 5,\r\n\r\nhello",
         kHttpEBadResponse, "", 0},
        {"a bad length beside chunked coding",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: x\r\n\r\n"
         "5\r\nhello\r\n0\r\n\r\n",
         kHttpEBadResponse, "", 0},
        // The same length again, on a line of its own or in a list, is one.
        {"a length repeated alike",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello", 0, "hello", 5},
        {"a list of one length", "HTTP/1.1 200 OK\r\nContent-Length: 5 , 5\r\n\r\nhello", 0,
         "hello", 5},
        {"unreadable chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
         kHttpEBadResponse, "", 0},
        // Leading zeros are free; the digits after them must fit 64 bits.
        {"chunk sizes with leading zeros",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "00000000000000000005\r\nhello\r\n0000000000000000000000\r\n\r\n",
         0, "hello", 5},
        {"chunk size beyond 64 bits",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "00001000000000000005\r\nhello\r\n0\r\n\r\n",
         kHttpEBadResponse, "", 0},
        {"negative chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n",
         kHttpEBadResponse, "", 0},
        {"chunk without its line end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcdef\r\n0\r\n\r\n",
         kHttpEBadResponse, "abc", 3},
        {"sized body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello",
         kWsaEConnReset, "hello", 10},
        {"chunked body cut short",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", kWsaEConnReset,
         "hello", 5},
        {"read to the close", "HTTP/1.0 200 OK\r\n\r\nuntil the end", 0, "until the end", 0},
        {"no status line", "hello", 0, "hello\r\n", 0},
        {"interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, "ok", 2},
    };
    for (const Row& row : rows) {
        TScriptedPeer peer;
        // Shutdown sends the peer's FIN after the answer, and the pause keeps the connection open
        // long enough for the client to read to the close.
        peer.Connection().ReadRequest().Send(row.response).Shutdown().Pause(300);
        peer.Start();
        THTTPSend http;
        // An explicit Timeout means no row depends on the default.
        http.Timeout = 5000;
        EXPECT_EQ(http.ExecuteRequest("GET", Url(peer)), row.error == 0) << row.what;
        EXPECT_EQ(Body(http), row.body) << row.what;
        EXPECT_EQ(http.DownloadSize(), row.downloadSize) << row.what;
        EXPECT_EQ(http.LastError(), row.error) << row.what << ": " << http.LastErrorDesc();
        EXPECT_EQ(http.LastErrorDesc().empty(), row.error == 0) << row.what;
        // No text of an earlier failure stays behind a success.
        if (row.error == 0) {
            // The socket's own error text must also be empty after a success.
            EXPECT_EQ(http.Sock().LastErrorDesc(), "") << row.what;
        }
        if (row.what == std::string("no status line")) {
            // No status line was read, so no result code is set.
            EXPECT_EQ(http.ResultCode(), 0);
        }
    }
}

// The client asks for no transfer coding but chunked: a body coded
// otherwise (compressed, or chunked twice) would reach the caller still
// coded, so the answer is refused, naming the coding. Identity is no
// coding.
TEST_F(HttpTest, TransferCodingsOtherThanChunkedAreRefused) {
    struct Row {
        // The header lines are inserted as given, so one row can hold more than one line or odd
        // spacing and case.
        std::string lines;    // the Transfer-Encoding header lines
        // When this is empty, the answer is read. Otherwise the request fails with
        // kHttpEBadResponse, and the description quotes this coding.
        std::string refused;  // the coding named; empty: the body is read
        // Every row sends the same chunked body. Only the identity row, which has no chunked
        // coding, is read to the close, so its body holds the chunk framing unread.
        std::string body = "hello";
    } rows[] = {
        {"Transfer-Encoding: chunked\r\n", ""},
        {"transfer-encoding: CHUNKED\r\n", ""},
        {"Transfer-Encoding: , chunked ,\r\n", ""},
        {"Transfer-Encoding: gzip, chunked\r\n", "gzip"},
        {"Transfer-Encoding: chunked, gzip\r\n", "gzip"},
        {"Transfer-Encoding: deflate;q=1, chunked\r\n", "deflate"},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", "gzip"},
        {"Transfer-Encoding: identity\r\n", "", "5\r\nhello\r\n0\r\n\r\n"},
        {"Transfer-Encoding: Identity, chunked\r\n", ""},
        {"Transfer-Encoding: identity, gzip, chunked\r\n", "gzip"},
        {"Transfer-Encoding: xchunkedx\r\n", "xchunkedx"},
        {"Transfer-Encoding: chunked, chunked\r\n", "chunked"},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "chunked"},
    };
    for (const Row& row : rows) {
        TScriptedPeer peer;
        peer.Connection()
            .ReadRequest()
            .Send("HTTP/1.1 200 OK\r\n" + row.lines + "\r\n5\r\nhello\r\n0\r\n\r\n")
            .Shutdown()
            .Pause(300);
        peer.Start();
        THTTPSend http;
        // The client sends 1.0 and the answer is 1.1. The rows show that the Transfer-Encoding
        // lines decide the framing.
        EXPECT_EQ(http.ExecuteRequest("GET", Url(peer)), row.refused.empty()) << row.lines;
        if (row.refused.empty()) {
            EXPECT_EQ(Body(http), row.body) << row.lines;
        } else {
            EXPECT_EQ(Body(http), "") << row.lines;
            EXPECT_EQ(http.LastError(), kHttpEBadResponse) << row.lines;
            EXPECT_NE(http.LastErrorDesc().find("\"" + row.refused + "\""), std::string::npos)
                << row.lines << ": " << http.LastErrorDesc();
        }
    }
}

// A body far beyond any page fails the request once the document holds
// kMaxDocumentSize, no more than one read past it taken off the
// connection; a length announced beyond the cap is refused before any of
// the body is read; a small body that inflates beyond it fails the same
// way. The test then reads the rest itself: a peer left sending into a
// connection nobody reads may never see it closed (under Wine).
TEST_F(HttpTest, BodiesBeyondTheCapAreCutShort) {
    // 40 MiB of body is well past the cap the description names below.
    constexpr size_t kRunaway = size_t{40} << 20;
    constexpr size_t kChunk = size_t{1} << 20;
    const std::string beyond(kRunaway, 'x');
    std::string chunks;
    // Each chunk adds an 8-byte size line and a 2-byte line end around its data, so 16 bytes per
    // chunk leaves room to spare in the reservation.
    chunks.reserve(kRunaway + kRunaway / kChunk * 16);
    while (chunks.size() < kRunaway) chunks.append("100000\r\n").append(kChunk, 'y').append("\r\n");
    const std::string announced = std::to_string(kRunaway);
    // Ten times the cap inflated, in gzip members of a MiB each: a few
    // hundred KiB as sent.
    const std::string member = Deflated(std::string(kChunk, '\0'), kGzipData);
    constexpr int64_t kMembersInCap = kMaxDocumentSize / kChunk;
    std::string bomb;
    // Ten times as many members as fit in the cap, so the body inflates to ten times the cap.
    for (int64_t i = 0; i < 10 * kMembersInCap; ++i) bomb += member;
    struct Row {
        const char* what;
        std::string head;
        // Held by reference: the large bodies are shared between rows and not copied.
        const std::string& body;
        int64_t document;  // what the document holds at the end
        // The bytes of the body as sent that inflate to the document,
        // when it is coded.
        int64_t coded = -1;
    } rows[] = {
        {"read to the close", "HTTP/1.0 200 OK\r\n\r\n", beyond, kMaxDocumentSize},
        {"chunks without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunks,
         kMaxDocumentSize},
        {"announced length", "HTTP/1.1 200 OK\r\nContent-Length: " + announced + "\r\n\r\n", beyond,
         0},
        {"announced chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
             chunks.substr(0, chunks.find("100000", 1)) + "7fffffff\r\n",
         beyond, kChunk},
        {"inflating past it", "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n", bomb,
         kMaxDocumentSize, (kMembersInCap + 1) * static_cast<int64_t>(member.size())},
    };
    for (const Row& row : rows) {
        TScriptedPeer peer;
        peer.Connection().ReadRequest().Send(row.head + row.body).Shutdown();
        peer.Start();
        THTTPSend http;
        int64_t received = 0, largestRead = 0;
        // Counts every byte received and notes the largest single read. Writes are ignored.
        http.Sock().OnMonitor = [&](TBlockSocket*, bool writing, const void*, int length) {
            if (writing) return;
            received += length;
            largestRead = std::max<int64_t>(largestRead, length);
        };
        EXPECT_FALSE(http.ExecuteRequest("GET", Url(peer))) << row.what;
        EXPECT_EQ(http.LastError(), kHttpETooLarge) << row.what << ": " << http.LastErrorDesc();
        // The test expects the description to name the cap as 32 MiB.
        EXPECT_NE(http.LastErrorDesc().find(" 32 MiB"), std::string::npos) << http.LastErrorDesc();
        EXPECT_EQ(http.Document().Size(), row.document) << row.what;
        const int64_t taken = row.coded >= 0 ? row.coded : row.document;
        // Proves the client stops reading soon after the cap: it takes the head, the bytes that
        // fill the document (or their coded form), and at most one read more.
        EXPECT_LE(received, static_cast<int64_t>(row.head.size()) + taken + largestRead)
            << row.what;
        // Drains the rest until the socket reports an error such as the peer's close, so the peer
        // can finish sending.
        do http.Sock().RecvPacket(http.Timeout);
        while (http.Sock().LastError() == 0);
    }
}

// Bodies coded with gzip (also named x-gzip) or deflate reach the caller
// inflated, however they are framed and in whatever pieces they come (the
// chunks of a chunked body are the pieces the inflater is given); identity
// is no coding. Any other content coding, or one on top of
// another, is refused by name, and coded data that is damaged or ends
// early fails the request.
TEST_F(HttpTest, ContentCodingsAreTakenOff) {
    const std::string page = testing::PatternBytes(20000);
    const std::string gzip = Deflated(page, kGzipData);
    std::string damaged = gzip;
    // XOR-ing one byte in the middle damages the coded data while keeping its length.
    damaged[damaged.size() / 2] ^= 0x55;
    struct Row {
        const char* what;
        std::string lines;    // the Content-Encoding header lines
        std::string body;     // as sent
        std::string page;     // as the caller gets it
        int error = 0;        // of the client; 0: the request succeeds
        // When this is empty, the test checks only the error code. It is set only for rows where
        // the description must quote a coding.
        std::string named{};  // the coding a refusal names
    } rows[] = {
        {"gzip", "Content-Encoding: gzip\r\n", gzip, page},
        {"x-gzip among identities",
         "Content-Encoding: identity, X-GZIP\r\nContent-Encoding: identity\r\n", gzip, page},
        {"deflate as zlib data", "Content-Encoding: deflate\r\n", Deflated(page, kZlibData), page},
        {"deflate as raw data", "Content-Encoding: deflate\r\n", Deflated(page, kRawData), page},
        {"two gzip members", "Content-Encoding: gzip\r\n", gzip + Deflated("more", kGzipData),
         page + "more"},
        {"bytes after the coded data", "Content-Encoding: deflate\r\n",
         Deflated(page, kZlibData) + "\r\n", page},
        {"an empty body", "Content-Encoding: gzip\r\n", "", ""},
        {"identity", "Content-Encoding: identity\r\n", page, page},
        {"a coding the client cannot take off", "Content-Encoding: br\r\n", page, "",
         kHttpEBadResponse, "br"},
        {"one coding on another", "Content-Encoding: gzip\r\nContent-Encoding: deflate\r\n", gzip,
         "", kHttpEBadResponse, "deflate"},
        {"damaged data", "Content-Encoding: gzip\r\n", damaged, "", kHttpEBadResponse},
        {"data cut short", "Content-Encoding: gzip\r\n", gzip.substr(0, gzip.size() / 2), "",
         kHttpEBadResponse},
    };
    for (const Row& row : rows) {
        // Each row is tried in four framings: sized, read to the close, chunked one byte at a
        // time, and chunked 1000 bytes at a time. The framing and the inflater's input boundaries
        // therefore never line up.
        std::string framings[] = {
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(row.body.size()) + "\r\n" +
                row.lines + "\r\n" + row.body,
            "HTTP/1.0 200 OK\r\n" + row.lines + "\r\n" + row.body,
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + row.lines + "\r\n",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + row.lines + "\r\n",
        };
        for (size_t at = 0; at < row.body.size(); ++at)
            framings[2] += "1\r\n" + row.body.substr(at, 1) + "\r\n";
        for (size_t at = 0; at < row.body.size(); at += 1000) {
            const std::string chunk = row.body.substr(at, 1000);
            framings[3] +=
                runtime::IntToHex(static_cast<int64_t>(chunk.size()), 1) + "\r\n" + chunk + "\r\n";
        }
        framings[2] += "0\r\n\r\n";
        framings[3] += "0\r\n\r\n";
        for (const std::string& answer : framings) {
            const std::string what =
                std::string(row.what) + ", " + answer.substr(0, answer.find("\r\n", 17) + 6);
            TScriptedPeer peer;
            peer.Connection().ReadRequest().Send(answer);
            peer.Start();
            THTTPSend http;
            EXPECT_EQ(http.ExecuteRequest("GET", Url(peer)), row.error == 0)
                << what << ": " << http.LastErrorDesc();
            EXPECT_EQ(http.LastError(), row.error) << what;
            if (row.error == 0) {
                // EXPECT_TRUE on a comparison keeps a failure from printing the 20,000-byte page.
                EXPECT_TRUE(Body(http) == row.page) << what;
            } else if (!row.named.empty()) {
                EXPECT_NE(http.LastErrorDesc().find("\"" + row.named + "\""), std::string::npos)
                    << what << ": " << http.LastErrorDesc();
            }
        }
    }
}

TEST_F(HttpTest, ASuccessClearsTheReasonOfAFailure) {
    TScriptedPeer peer;
    // The first answer has an unreadable chunk size, so the first request fails with
    // kHttpEBadResponse. The second connection then serves a good answer.
    peer.Connection().ReadRequest().Send(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");
    peer.Connection().ReadRequest().Send("HTTP/1.0 200 OK\r\n\r\nfine").Shutdown();
    peer.Start();
    THTTPSend http;
    EXPECT_FALSE(http.ExecuteRequest("GET", Url(peer)));
    EXPECT_EQ(http.LastError(), kHttpEBadResponse);
    EXPECT_NE(http.LastErrorDesc().find("chunk size"), std::string::npos) << http.LastErrorDesc();
    http.Clear();
    // The first connection was left broken, so this request runs on the second scripted
    // connection.
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    EXPECT_EQ(Body(http), "fine");
    // A success clears the earlier reason in the client and in the socket alike.
    EXPECT_EQ(http.LastError(), 0);
    EXPECT_EQ(http.LastErrorDesc(), "");
    EXPECT_EQ(http.Sock().LastErrorDesc(), "");
}

TEST_F(HttpTest, TrailersAreNotTheResponsesHeaders) {
    TScriptedPeer peer;
    // The trailer repeats fields that are meaningful in a head: type, connection, length and
    // cookie. None of them may take effect.
    peer.Connection()
        .ReadRequest()
        .Send(
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
            "3\r\nabc\r\n0\r\nContent-Type: application/evil\r\nConnection: close\r\n"
            "Content-Length: 1\r\nSet-Cookie: t=1\r\n\r\n")
        .ReadRequest()
        .Send(Sized("two"));
    peer.Start();
    THTTPSend http;
    http.Protocol = "1.1";
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    EXPECT_EQ(Body(http), "abc");
    // MimeType keeps the value from the real head.
    EXPECT_EQ(http.MimeType, "text/plain");
    EXPECT_EQ(http.Headers().IndexOf("Content-Type: application/evil"), -1);
    EXPECT_EQ(http.Cookies().Count(), 0);
    // The trailer's "Connection: close" does not end the kept connection.
    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    EXPECT_EQ(Body(http), "two");
    EXPECT_EQ(peer.Accepted(), 1u);
}

TEST_F(HttpTest, LineEndSplitAtTheEndOfTheHead) {
    TScriptedPeer peer;
    // The first head's last line end is split across two sends: the CR is in one and its LF comes
    // 150 ms later.
    peer.Connection()
        .ReadRequest()
        .Send("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r")
        .Pause(150)
        .Send("\n\nbody\n")
        .ReadRequest()
        .Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r")
        .Pause(150)
        .Send("\n\nab\r\n0\r\n\r\n");
    peer.Start();
    THTTPSend http;
    http.Protocol = "1.1";
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    EXPECT_EQ(Body(http), "\nbody\n");
    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    EXPECT_EQ(Body(http), "\nab");
}

TEST_F(HttpTest, ConnectionsThatMustNotBeKept) {
    struct Row {
        const char* what;
        // The second request must reuse the first connection only when the first answer leaves it
        // usable.
        std::string first;  // the whole answer to the first request
        bool serverCloses;
    } rows[] = {
        {"server closed after the answer", Sized("one"), true},
        {"bytes after the answer", Sized("one") + "garbage", false},
        {"connection: close", Sized("one", "Connection: close\r\n"), false},
        {"HTTP/1.0 answer", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\none", false},
        {"chunked with trailers kept in step",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\none\r\n0\r\nT: 1\r\n\r\n",
         false},
    };
    for (const Row& row : rows) {
        // Only the chunked row should keep the connection. Its trailer is read, so the connection
        // stays in step.
        bool kept = std::string(row.what).starts_with("chunked");
        TScriptedPeer peer;
        auto& first = peer.Connection().ReadRequest().Send(row.first);
        if (row.serverCloses) first.Shutdown().Pause(300);
        if (kept)
            first.ReadRequest().Send(Sized("two"));
        else
            first.Pause(30000);
        if (!kept) peer.Connection().ReadRequest().Send(Sized("two"));
        peer.Start();
        THTTPSend http;
        http.Protocol = "1.1";
        ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer))) << row.what;
        EXPECT_EQ(Body(http), "one") << row.what;
        // The server's FIN makes the kept socket readable: the client must
        // see it and connect afresh rather than reuse the connection.
        if (row.serverCloses) {
            // Waits until the FIN has arrived, so the next request finds the closed connection and
            // does not race it.
            ASSERT_TRUE(http.Sock().CanRead(10000)) << row.what;
        }
        http.Clear();
        ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer))) << row.what;
        EXPECT_EQ(Body(http), "two") << row.what;
        EXPECT_EQ(peer.Accepted(), kept ? 1u : 2u) << row.what;
    }
}

TEST_F(HttpTest, KeptConnectionClosedUnderTheRequestIsRetried) {
    TScriptedPeer peer;
    // The server reads the second request and closes without an answer.
    peer.Connection().ReadRequest().Send(Sized("one")).ReadRequest().Reset();
    peer.Connection().ReadRequest().Send(Sized("two"));
    peer.Start();
    THTTPSend http;
    http.Protocol = "1.1";
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    http.Clear();
    // The client is expected to connect afresh and send the request again, and the second
    // connection's answer to arrive.
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    EXPECT_EQ(Body(http), "two");
    EXPECT_EQ(peer.Accepted(), 2u);
}

TEST_F(HttpTest, KeptConnectionRequestCostsOneSendAndOneReceive) {
    // Sockets built on this library pass through the counting provider, which lets the test count
    // calls into it.
    TSocketLibrary library(std::make_unique<TCountingProvider>());
    ASSERT_TRUE(library.Load(""));
    TScriptedPeer peer;
    peer.Connection().ReadRequest().Send(Sized("one")).ReadRequest().Send(Sized("two"));
    peer.Start();
    {
        THTTPSend http(std::make_unique<TTCPBlockSocket>(library));
        http.Protocol = "1.1";
        ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer))) << http.LastErrorDesc();
        http.Clear();
        // Reset after the first request, so only the calls of the request on the kept connection
        // are counted.
        TCountingProvider::others = 0;
        ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer))) << http.LastErrorDesc();
        // The expectation is exactly two counted calls for a request on the kept connection: one
        // send and one receive.
        EXPECT_EQ(TCountingProvider::others, 2);
        EXPECT_EQ(Body(http), "two");
        EXPECT_EQ(peer.Accepted(), 1u);
    }
    library.Unload();
}

// Each chunk's data goes from the socket straight into the document; only
// the size lines and the bytes that come with them pass through the
// socket's read-ahead buffer.
TEST_F(HttpTest, LargeChunksAreReceivedIntoTheDocument) {
    constexpr int kChunks = 16;
    constexpr size_t kChunkSize = 20000;
    std::string body, response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < kChunks; ++i) {
        std::string chunk(kChunkSize, static_cast<char>('a' + i));
        body += chunk;
        // "4e20" is the hexadecimal size line for each kChunkSize chunk.
        response += "4e20\r\n" + chunk + "\r\n";
    }
    response += "0\r\n\r\n";
    TScriptedPeer peer;
    peer.Connection().ReadRequest().Send(response).Shutdown().Pause(300);
    peer.Start();
    THTTPSend http;
    int64_t outside = 0;
    int receives = 0;
    http.Sock().OnMonitor = [&](TBlockSocket*, bool writing, const void* buffer, int length) {
        if (writing) return;
        // The first receive takes the head and what follows it.
        if (receives++ == 0) return;
        auto* at = static_cast<const char*>(buffer);
        auto* document = static_cast<const char*>(http.Document().Memory());
        // Counts received bytes whose buffer lies outside the document's memory, that is, bytes
        // read into the socket's read-ahead buffer.
        if (at < document || at >= document + kMaxDocumentSize) outside += length;
    };
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer))) << http.LastErrorDesc();
    EXPECT_EQ(Body(http), body);
    // Allows 64 bytes per chunk, plus one more share, for the size lines and line ends read ahead.
    // The chunk data itself must go straight into the document.
    EXPECT_LE(outside, 64 * (kChunks + 1));
}

TEST_F(HttpTest, HeadAndNoContentReadNoBody) {
    TScriptedPeer peer;
    peer.Connection()
        .ReadRequest()
        .Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n")
        .ReadRequest()
        .Send("HTTP/1.1 204 No Content\r\n\r\n")
        .ReadRequest()
        .Send(Sized("x"));
    peer.Start();
    THTTPSend http;
    http.Protocol = "1.1";
    // A HEAD answer announces a length but carries no body. Reading one would take the next
    // answer's bytes.
    ASSERT_TRUE(http.ExecuteRequest("HEAD", Url(peer)));
    EXPECT_EQ(http.Document().Size(), 0);
    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    // A 204 answer has no body even without a length.
    EXPECT_EQ(http.ResultCode(), 204);
    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    EXPECT_EQ(Body(http), "x");
    // All three answers came over one connection, so no bytes of the bodiless answers were taken
    // as body.
    EXPECT_EQ(peer.Accepted(), 1u);
}

TEST_F(HttpTest, Cookies) {
    TScriptedPeer peer;
    peer.Connection().ReadRequest().Send(
        Sized("",
              "Set-Cookie: a=1; Path=/\r\nSet-Cookie: B = 2 ; HttpOnly\r\n"
              "set-cookie: c=3\r\nSet-Cookie: a=\r\nSet-Cookie: b=20\r\n"));
    peer.Start();
    THTTPSend http;
    http.Cookies().Add("keep=yes");
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    // A cookie set again is the newest.
    EXPECT_EQ(http.Cookies().Text(), "keep=yes\r\nc=3\r\nb=20\r\n");
}

TEST_F(HttpTest, ExpiredCookiesAreNotSentAgain) {
    TScriptedPeer peer;
    peer.Connection()
        .ReadRequest()
        .Send(Sized("",
                    "Set-Cookie: gone=1; Max-Age=0\r\n"
                    "Set-Cookie: stale=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n"
                    "Set-Cookie: fresh=1; Max-Age=3600\r\n"))
        .ReadRequest()
        .Send(Sized("two"));
    peer.Start();
    THTTPSend http;
    http.Protocol = "1.1";
    http.Cookies().Add("gone=1");
    http.Cookies().Add("kept=1");
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    const std::string received = peer.Received(0);
    // Both requests share one connection, so the peer's received text holds both. The second
    // request starts at the next "GET".
    size_t second = received.find("GET", 1);
    ASSERT_NE(second, std::string::npos);
    // The second request sends only the cookie kept from before and the fresh one, in that order.
    EXPECT_NE(received.find("\r\nCookie: kept=1; fresh=1\r\n", second), std::string::npos)
        << received.substr(second);
}

TEST_F(HttpTest, LimitsOfTheHead) {
    struct Row {
        const char* what;
        std::string head;
    } rows[] = {
        {"long header line", "HTTP/1.1 200 OK\r\nX: " + std::string(1 << 20, 'x')},
        {"long status line", "HTTP/1.1 200 " + std::string(1 << 20, 'x')},
        {"too many interim responses",
         [] {
             std::string interim;
             // Twenty interim answers in a row are expected to pass the cap on interim answers.
             for (int i = 0; i < 20; ++i) interim += "HTTP/1.1 102 Processing\r\n\r\n";
             return interim;
         }()},
        {"too many empty lines", std::string(200, '\n')},
        {"too many header lines", "HTTP/1.1 200 OK\r\n" +
                                      [] {
                                          std::string lines;
                                          for (int i = 0; i < 20000; ++i)
                                              lines += "X-Header-" + std::to_string(i) + ": v\r\n";
                                          return lines;
                                      }()},
    };
    // No head ends: the peer then holds the connection open far longer than
    // a run takes, however busy the machine. Only a client that gives up at
    // its limit answers "too large"; one that reads on waits until the peer
    // closes, which ends in another error.
    for (const Row& row : rows) {
        TScriptedPeer peer;
        // The head arrives in pieces of 8192 bytes every 5 ms and then stalls for 30 s. The client
        // must stop at its cap well before the peer gives up.
        peer.Connection().ReadRequest().SendSlowly(row.head, 8192, 5).Pause(30000);
        peer.Start();
        THTTPSend http;
        // A 60 s wait bound means a time-out cannot be the failure these rows expect.
        http.Timeout = 60000;
        EXPECT_FALSE(http.ExecuteRequest("GET", Url(peer))) << row.what;
        EXPECT_EQ(http.LastError(), kHttpETooLarge) << row.what << ": " << http.LastErrorDesc();
        EXPECT_NE(http.LastErrorDesc(), "") << row.what;
    }
}

TEST_F(HttpTest, TimeOutBoundsEachWaitRequestTimeOutTheWhole) {
    // 150 pieces of 2000 bytes, one every 30 ms: 4.5 s or more in all, each
    // wait far below the time-out of 2.5 s (a loaded machine was seen to
    // hold a piece back for over a second).
    const std::string body = testing::PatternBytes(300000);
    struct Row {
        const char* what;
        std::string answer;
        int requestTimeout;
        bool ok;
        // The time that must at least pass, read on the same tick clock the time-outs use.
        uint32_t minMs;  // on the clock the time-outs read
    } rows[] = {
        {"a steady body longer than the time-out", Sized(body), -1, true, 2500},
        // Ends before the body could have arrived: the check below that it
        // did not arrive whole holds however slow the machine.
        {"the whole request capped", Sized(body), 800, false, 800},
        {"a stalled answer", "HTTP/1.1 200 OK\r\n", -1, false, 2500},
    };
    for (const Row& row : rows) {
        TScriptedPeer peer;
        peer.Connection().ReadRequest().SendSlowly(row.answer, 2000, 30).Pause(60000);
        peer.Start();
        THTTPSend http;
        http.Timeout = 2500;
        http.RequestTimeout = row.requestTimeout;
        const uint32_t start = CurrentTick();
        EXPECT_EQ(http.ExecuteRequest("GET", Url(peer)), row.ok) << row.what;
        // TickDifference measures on the tick clock from before the request to after it.
        EXPECT_GE(TickDifference(start, CurrentTick()), row.minMs) << row.what;
        if (row.ok) {
            EXPECT_TRUE(Body(http) == body) << row.what;
        } else {
            EXPECT_EQ(http.LastError(), kWsaETimedOut) << row.what;
            // A failed request keeps whatever part of the body it had already read.
            EXPECT_LT(http.Document().Size(), static_cast<int64_t>(body.size())) << row.what;
        }
    }
}

// RequestTimeout holds while the answer keeps coming, when no read has to
// wait: one-byte chunks behind size lines padded to 30,000 bytes, which
// arrive in the reads of the lines before them, or a body in one-byte
// packets. A server that sends them as fast as they are read would
// otherwise hold the request as long as it liked. The fake server never
// makes the client wait, and the racing clock lets the request's time
// pass in a few hundred readings.
TEST_F(HttpTest, RequestTimeOutHoldsWhileBytesKeepComing) {
    constexpr int kRequestTimeout = 20000;
    constexpr int kChunks = 100;
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    std::string extensions = chunked, zeros = chunked;
    for (int i = 0; i < kChunks; ++i) {
        // Each size line is padded with a 30,000-byte chunk extension, so one 64 KiB read brings
        // several chunks.
        extensions += "1;" + std::string(30000, 'x') + "\r\nz\r\n";
        // Leading zeros pad each size line to 30,001 digits in the same way.
        zeros += std::string(30000, '0') + "1\r\nz\r\n";
    }
    struct Row {
        const char* what;
        std::string answer;
        // The largest read the fake socket returns. 1 hands out the answer byte by byte.
        size_t packet;
    } rows[] = {
        {"chunk extensions", extensions + "0\r\n\r\n", 65536},
        {"leading zeros", zeros + "0\r\n\r\n", 65536},
        {"one-byte packets", Sized(std::string(20000, 'b')), 1},
    };
    for (const Row& row : rows) {
        // The fake socket serves the scripted answer with no network and never makes a read wait,
        // so only RequestTimeout can end the request.
        THTTPSend http(std::make_unique<testing::TInputSocket>(std::vector<std::string>{row.answer},
                                                               row.packet));
        http.RequestTimeout = kRequestTimeout;
        // The racing clock runs the tick time forward on each reading, so 20 s of request time
        // pass in a few hundred readings.
        testing::TScopedTickSource racingClock(&testing::RacingTick);
        testing::racingReadings = 0;
        EXPECT_FALSE(http.ExecuteRequest("GET", "http://fake.test/")) << row.what;
        EXPECT_EQ(http.LastError(), kWsaETimedOut) << row.what << ": " << http.LastErrorDesc();
        // Checks that the request ended when the racing clock passed the request's limit.
        EXPECT_TRUE(testing::RanOutOnRacingClock(kRequestTimeout))
            << row.what << ": " << testing::racingReadings.load() << " readings";
    }
}

TEST_F(HttpTest, TimeOutBoundsAConnect) {
    // A listener that never accepts, with room for one connection: the
    // first request is connected and waits for an answer that never comes;
    // the connects after it stay unanswered.
    TTCPBlockSocket listener;
    listener.Bind("127.0.0.1", "0");
    ASSERT_EQ(listener.LastError(), 0);
    // A backlog of 0 with no accept calls: once the queue is full, later connects get no answer.
    listener.Library().Api().listen(listener.Socket(), 0);
    std::string url = "http://127.0.0.1:" + std::to_string(listener.LocalPort()) + "/";
    // Clients are kept alive so their connections keep filling the listener's queue.
    std::vector<std::unique_ptr<THTTPSend>> clients;
    bool connectTimedOut = false;
    testing::TScopedTickSource racingClock(&testing::RacingTick);
    for (int i = 0; i < 16 && !connectTimedOut; ++i) {
        auto http = std::make_unique<THTTPSend>();
        http->Timeout = 1000;
        bool sent = false;
        http->Sock().OnStatus = [&sent](TBlockSocket*, THookSocketReason reason,
                                        const std::string&) {
            // HR_WriteCount is reported once bytes are written, which shows the connect had
            // succeeded.
            if (reason == THookSocketReason::HR_WriteCount) sent = true;
        };
        testing::racingReadings = 0;
        EXPECT_FALSE(http->ExecuteRequest("GET", url));
        http->Sock().OnStatus = nullptr;
        // Every client times out, either waiting for an answer or in the connect.
        ASSERT_EQ(http->Sock().LastError(), kWsaETimedOut) << i;
        // Our time-out, not the system's connect time-out of many seconds.
        EXPECT_TRUE(testing::RanOutOnRacingClock(http->Timeout))
            << i << ": " << testing::racingReadings.load() << " readings";
        // The loop ends at the first client that timed out before writing anything, that is, in
        // the connect.
        connectTimedOut = !sent;
        clients.push_back(std::move(http));
    }
    EXPECT_TRUE(connectTimedOut);
}

TEST_F(HttpTest, RequestFieldsThatWouldWriteLinesAreRefused) {
    TScriptedPeer peer;
    peer.Connection().ReadRequest().Send(Sized("x"));
    peer.Start();
    // A line end followed by an extra header line: any field that lets it through writes a line of
    // its own.
    const std::string injected = "\r\nX-Injected: 1";
    struct Row {
        const char* what;
        std::function<void(THTTPSend&)> set;
        std::string method = "GET";
        std::string path = "/";
    } rows[] = {
        {"URL", nullptr, "GET", "/a" + injected},
        {"NUL in the URL", nullptr, "GET", std::string("/a\0b", 4)},
        {"method", nullptr, "GET" + injected},
        {"protocol", [&](THTTPSend& h) { h.Protocol = "1.0" + injected; }},
        {"NUL in the protocol", [&](THTTPSend& h) { h.Protocol = std::string("1.1\0", 4); }},
        {"user agent", [&](THTTPSend& h) { h.UserAgent += injected; }},
        {"MIME type",
         [&](THTTPSend& h) {
             h.MimeType = "text/plain\nX-Injected: 1";
             h.Document().WriteBuffer("x", 1);
         }},
        {"extra header line", [&](THTTPSend& h) { h.Headers().Add("X-A: 1" + injected); }},
        {"cookie", [&](THTTPSend& h) { h.Cookies().Add("a=1" + injected); }},
        {"user name", [&](THTTPSend& h) { h.UserName = "u" + injected; }},
        {"password",
         [&](THTTPSend& h) {
             h.UserName = "u";
             h.Password = "p" + injected;
         }},
        {"proxy user",
         [&](THTTPSend& h) {
             h.ProxyHost = "127.0.0.1";
             h.ProxyPort = peer.Port();
             h.ProxyUser = "pu" + injected;
         }},
        {"proxy password",
         [&](THTTPSend& h) {
             h.ProxyHost = "127.0.0.1";
             h.ProxyPort = peer.Port();
             h.ProxyUser = "pu";
             // A lone CR is refused just like a full line end.
             h.ProxyPass = "pp\r";
         }},
    };
    for (const Row& row : rows) {
        THTTPSend http;
        if (row.set) row.set(http);
        EXPECT_FALSE(http.ExecuteRequest(row.method, Url(peer, row.path))) << row.what;
        // A refused request still reports 500, with kHttpEBadRequest as the reason.
        EXPECT_EQ(http.ResultCode(), 500) << row.what;
        EXPECT_EQ(http.LastError(), kHttpEBadRequest) << row.what;
        EXPECT_NE(http.LastErrorDesc(), "") << row.what;
    }
    ExpectFirstConnectionIsClean(peer);
}

TEST_F(HttpTest, PortsOutsideTheirRangeAreRefusedNotWrapped) {
    TScriptedPeer peer;
    peer.Connection().ReadRequest().Send(Sized("x"));
    peer.Start();
    // The peer's port plus 65536 would wrap to the peer's port.
    const std::string wrapped = std::to_string(std::stoi(peer.Port()) + 65536);
    for (const std::string& url :
         {"http://127.0.0.1:" + wrapped + "/", std::string("http://127.0.0.1:0/"),
          std::string("http://127.0.0.1:http/")}) {
        THTTPSend http;
        EXPECT_FALSE(http.ExecuteRequest("GET", url)) << url;
        EXPECT_EQ(http.LastError(), kHttpEBadRequest) << url;
    }
    THTTPSend proxied;
    proxied.ProxyHost = "127.0.0.1";
    proxied.ProxyPort = wrapped;
    EXPECT_FALSE(proxied.ExecuteRequest("GET", "http://h.test/"));
    EXPECT_EQ(proxied.LastError(), kHttpEBadRequest);
    // The socket refuses such a port too.
    TTCPBlockSocket socket;
    // The socket refuses the out-of-range port itself as well, with kWsaEInval.
    socket.Connect("127.0.0.1", wrapped);
    EXPECT_EQ(socket.LastError(), kWsaEInval);
    ExpectFirstConnectionIsClean(peer);
}

TEST_F(HttpTest, StopAskedForWhileIdleDoesNotEndTheNextRequest) {
    TScriptedPeer peer;
    peer.Connection().ReadRequest().Send(Sized("one")).ReadRequest().Send(Sized("two"));
    peer.Start();
    THTTPSend http;
    http.Protocol = "1.1";
    // Before the first request: the socket has no handle yet.
    http.Sock().StopFlag = true;
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer))) << http.LastErrorDesc();
    EXPECT_EQ(Body(http), "one");
    // Between requests, on the kept connection; a POST is not sent twice.
    http.Clear();
    http.Sock().StopFlag = true;
    // A POST body goes with the second request, which shows the stop did not cut the request after
    // the body was sent and cause it to be sent again.
    http.Document().WriteBuffer("x", 1);
    ASSERT_TRUE(http.ExecuteRequest("POST", Url(peer))) << http.LastErrorDesc();
    EXPECT_EQ(Body(http), "two");
    // Both requests used the one kept connection.
    EXPECT_EQ(peer.Accepted(), 1u);
}

TEST_F(HttpTest, DocumentStaysAMemoryStream) {
    // A large sized body, a request body the caller writes, a chunked body:
    // the document's memory serves each in turn.
    const std::string big = testing::PatternBytes(300000);
    TScriptedPeer peer;
    peer.Connection()
        .ReadRequest()
        .Send(Sized(big))
        .ReadRequest()
        .Send(Sized("ok"))
        .ReadRequest()
        .Send(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
            "2\r\nab\r\n1\r\nc\r\n0\r\n\r\n");
    peer.Start();
    THTTPSend http;
    http.Protocol = "1.1";
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    EXPECT_TRUE(Body(http) == big);
    EXPECT_EQ(http.Document().Position(), 0);
    http.Clear();
    http.Document().WriteBuffer("posted", 6);
    ASSERT_TRUE(http.ExecuteRequest("POST", Url(peer)));
    EXPECT_EQ(Body(http), "ok");
    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", Url(peer)));
    EXPECT_EQ(Body(http), "abc");
    // Written into afterwards like any memory stream.
    http.Document().Seek(0, runtime::soFromEnd);
    http.Document().WriteBuffer("def", 3);
    EXPECT_EQ(Body(http), "abcdef");
    // On the kept connection, the six-byte POST body is followed directly by the next request,
    // which shows the length and the body matched exactly.
    EXPECT_NE(peer.Received(0).find("Content-Length: 6\r\n\r\npostedGET "), std::string::npos);
}

TEST_F(HttpTest, StopFlagEndsAStalledRequest) {
    TScriptedPeer peer;
    // Stalls far longer than the test may take; the peer's end cuts it short.
    peer.Connection().ReadRequest().Send("HTTP/1.1 200 OK\r\n").Pause(60000);
    peer.Start();
    THTTPSend http;  // the default time-out of 90 s
    // The still clock never advances, so neither the default time-out nor any other tick-based
    // limit can end the wait.
    testing::TScopedTickSource stillClock(&testing::StillTick);
    // Once the whole request is at the peer, the client waits for the
    // answer's head.
    testing::TStopper stopper(http.Sock().StopFlag, [&] {
        return peer.Received(0).find("\r\n\r\n") != std::string::npos;
    });
    EXPECT_FALSE(http.ExecuteRequest("GET", Url(peer)));
    stopper.Join();
    // Neither the peer's end (a reset) nor a time-out (the clock stands
    // still) but the stop.
    EXPECT_EQ(http.Sock().LastError(), kWsaEConnAborted);
}

TEST_F(HttpTest, ContinueMode) {
    for (bool accepted : {true, false}) {
        TScriptedPeer peer;
        auto& script = peer.Connection().ReadRequest();
        if (accepted) {
            // The accepted case sends a 100 answer, reads the four body bytes, and then gives the
            // final answer.
            script.Send("HTTP/1.1 100 Continue\r\n\r\n").ReadBytes(4).Send(Sized("done"));
        } else {
            // The refused case answers at once without reading the body, and pauses before
            // closing.
            script.Send(Sized("no", "Connection: keep-alive\r\n")).Pause(500);
        }
        peer.Start();
        THTTPSend http;
        http.Protocol = "1.1";
        http.Status100 = true;
        http.Document().WriteBuffer("data", 4);
        ASSERT_TRUE(http.ExecuteRequest("PUT", Url(peer)));
        peer.Wait();
        const std::string& received = peer.Received(0);
        // Status100 with protocol 1.1 adds the Expect line to the request head.
        EXPECT_NE(received.find("Expect: 100-continue\r\n"), std::string::npos);
        // The body goes out only after a 100 answer. Otherwise the request ends with its head.
        EXPECT_EQ(received.ends_with("\r\n\r\ndata"), accepted);
        EXPECT_EQ(http.ResultCode(), accepted ? 200 : 200);
        EXPECT_EQ(Body(http), accepted ? "done" : "no");
        // Headers holds the final answer, not the interim 100 answer.
        EXPECT_EQ(http.Headers().Strings(0), "HTTP/1.1 200 OK");
        // A held-back body leaves the connection out of step: not kept.
        EXPECT_EQ(http.Sock().Socket() != kInvalidSocket, accepted);
    }
}

TEST_F(HttpTest, LargeBodyGoesAfterTheHead) {
    TScriptedPeer peer;
    // A request body large enough to need several sends.
    std::string body = testing::PatternBytes(200000);
    peer.Connection().ReadRequest().Send(Sized("ok"));
    peer.Start();
    THTTPSend http;
    http.Document().WriteBuffer(body.data(), static_cast<int64_t>(body.size()));
    ASSERT_TRUE(http.ExecuteRequest("POST", Url(peer)));
    peer.Wait();
    // The body follows the head's empty line byte for byte.
    EXPECT_TRUE(peer.Received(0).ends_with("\r\n\r\n" + body));
    EXPECT_EQ(http.UploadSize(), 200000);
}

TEST_F(HttpTest, RealServers) {
    // The port comes from NET_REQUIRE_PEER for the named server and is used as a string.
    NET_REQUIRE_PEER(nginx, "SERPLOW_TEST_NGINX_PORT", "nginx");
    std::string base = "http://127.0.0.1:" + nginx;
    std::string pattern = testing::PatternBytes(1 << 20);
    struct Row {
        const char* path;
        const char* protocol;
        const char* transfer;  // what the answer's head says
    } rows[] = {
        {"/pattern.bin", "1.1", "Content-Length: 1048576"},
        {"/chunked/pattern.bin", "1.1", "Transfer-Encoding: chunked"},
        {"/chunked/pattern.bin", "1.0", "Connection: close"},
    };
    for (const Row& row : rows) {
        THTTPSend http;
        http.Protocol = row.protocol;
        ASSERT_TRUE(http.ExecuteRequest("GET", base + row.path)) << row.path;
        EXPECT_EQ(http.ResultCode(), 200);
        EXPECT_GE(http.Headers().IndexOf(row.transfer), 0) << row.path << " " << row.protocol;
        // The whole MiB pattern must arrive intact under every framing.
        EXPECT_TRUE(Body(http) == pattern) << row.path << " " << row.protocol;
    }
    // Keep-alive with nginx: the same connection serves both requests.
    THTTPSend http;
    http.Protocol = "1.1";
    ASSERT_TRUE(http.ExecuteRequest("GET", base + "/small.txt"));
    // The server reports a value for its connection in this header. An equal value on the next
    // answer means the same connection was used.
    std::string first = http.Headers().Values("X-Connection");
    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", base + "/chunked/small.txt"));
    EXPECT_EQ(http.Headers().Values("X-Connection"), first);
    EXPECT_EQ(Body(http), "hello\n");
    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", base + "/missing"));
    // A 404 is no failure of the request.
    EXPECT_EQ(http.ResultCode(), 404);
}

TEST_F(HttpTest, WebServerCookiesRedirectsAndAuthentication) {
    NET_REQUIRE_PEER(web, "SERPLOW_TEST_WEB_PORT", "web_server.py");
    std::string base = "http://127.0.0.1:" + web;
    THTTPSend http;
    // The server sets two cookies, and the client then sends them back in the Cookie line the
    // server echoes.
    ASSERT_TRUE(http.ExecuteRequest("GET", base + "/cookies/set?a=1&b=2"));
    EXPECT_EQ(http.Cookies().Text(), "a=1\r\nb=2\r\n");
    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", base + "/cookies/show"));
    EXPECT_EQ(Body(http), "a=1; b=2");
    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", base + "/cookies/delete?a"));
    EXPECT_EQ(http.Cookies().Text(), "b=2\r\n");

    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", base + "/redirect?to=/elsewhere"));
    // Redirects are not followed: the 302 and its Location line are what the caller gets.
    EXPECT_EQ(http.ResultCode(), 302);
    EXPECT_GE(http.Headers().IndexOf("Location: /elsewhere"), 0);

    http.Clear();
    ASSERT_TRUE(http.ExecuteRequest("GET", base + "/auth"));
    EXPECT_EQ(http.ResultCode(), 401);
    http.Clear();
    // Credentials in the URL are sent as Basic authorization.
    ASSERT_TRUE(http.ExecuteRequest("GET", "http://" + std::string(testing::kWebUser) + ":" +
                                               testing::kWebPassword + "@127.0.0.1:" + web +
                                               "/auth"));
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_EQ(Body(http), "welcome");
    http.Clear();
    // Setting UserName and Password on the client has the same effect as credentials in the URL.
    http.UserName = testing::kWebUser;
    http.Password = testing::kWebPassword;
    ASSERT_TRUE(http.ExecuteRequest("GET", base + "/auth"));
    EXPECT_EQ(http.ResultCode(), 200);

    http.Clear();
    http.Document().WriteBuffer("a=b", 3);
    http.MimeType = "application/x-www-form-urlencoded";
    ASSERT_TRUE(http.ExecuteRequest("POST", base + "/echo"));
    std::string echo = Body(http);
    // The echo starts with the request line's method and path and ends with the posted body.
    EXPECT_TRUE(echo.starts_with("POST /echo\n")) << echo;
    EXPECT_TRUE(echo.ends_with("\na=b")) << echo;
}

TEST_F(HttpTest, ThroughTheProxy) {
    NET_REQUIRE_PEER(proxy, "SERPLOW_TEST_PROXY_PORT", "tinyproxy");
    NET_REQUIRE_PEER(nginx, "SERPLOW_TEST_NGINX_PORT", "nginx");
    THTTPSend http;
    http.ProxyHost = "127.0.0.1";
    http.ProxyPort = proxy;
    ASSERT_TRUE(http.ExecuteRequest("GET", "http://127.0.0.1:" + nginx + "/small.txt"));
    // Without proxy credentials the proxy answers 407, and that answer is returned as a successful
    // request.
    EXPECT_EQ(http.ResultCode(), 407);
    http.Clear();
    http.ProxyUser = testing::kProxyUser;
    http.ProxyPass = testing::kProxyPassword;
    // With proxy credentials the proxy forwards the request and the target's body arrives.
    ASSERT_TRUE(http.ExecuteRequest("GET", "http://127.0.0.1:" + nginx + "/small.txt"));
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_EQ(Body(http), "hello\n");
}

}  // namespace
}  // namespace net
