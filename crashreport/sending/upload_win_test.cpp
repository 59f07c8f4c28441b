/*
 * Tests of UploadByHTTP and UploadByFTP against local peers: a web server that records every
 * request it receives, its TLS variant made trusted through a test root, an FTP server whose
 * folder is read back afterwards, and a scripted peer that goes silent. Each test builds its job
 * through UploadTest::Job, which points the job's progress at a recording object and collects
 * every failure message. Each test then checks the returned flag, the one failure text, the
 * progress positions and what the server stored. The web server's record is read before and after
 * an upload, and only the new part is compared, so earlier requests to the shared server do not
 * matter.
 */
#include "crashreport/sending/upload_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "crashreport/sending/send_test_support.h"
#include "net/httpsend.h"
#include "net/testing/peers.h"
#include "net/testing/scripted_peer.h"
#include "net/testing/system_roots.h"
#include "net/testing/tls_peers.h"
#include "runtime/os/kernel_handles.h"

namespace crashreport {
namespace {

// Reads the web server's record of every request so far with a plain GET of /record. Callers cut
// off the length they read before an upload to keep only that upload's requests. A failed GET
// gives the fixed text "<no record>".
std::string RecordOfWebServer(const std::string& port) {
    net::THTTPSend http;
    if (!http.ExecuteRequest("GET", "http://127.0.0.1:" + port + "/record")) return "<no record>";
    return std::string(static_cast<const char*>(http.Document().Memory()),
                       static_cast<size_t>(http.Document().Size()));
}

// A port of 127.0.0.1 where nothing listens.
int ClosedTcpPort() {
    const net::TSocketApi& api = net::SocketLibrary().Api();
    const net::TSocket s = api.socket(net::kAfInet, net::kSockStream, net::kIpProtoTcp);
    net::TSockAddr address{};
    address.in4.sin_family = net::kAfInet;
    address.in4.sin_addr.value = api.inet_addr("127.0.0.1");
    // The zeroed address leaves port 0, so the system picks a free port, which GetSockName reads
    // back. Closing the socket then leaves that port with nothing listening.
    net::SocketLibrary().Bind(s, address);
    net::SocketLibrary().GetSockName(s, address);
    api.closesocket(s);
    return api.ntohs(address.in4.sin_port);
}

// Every byte value, and a few more.
std::string AllBytes(size_t size) {
    std::string bytes;
    // 13 is odd, so i * 13 % 256 reaches all 256 byte values in each run of 256 bytes; for
    // example, i = 20 gives 260 % 256 = 4.
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 13 % 256);
    return bytes;
}

// Fixture whose Job helper fills only the host, port, path, progress and failure sink; each test
// sets the user, password, fields and attachments itself.
class UploadTest : public SendTest {
  protected:
    TUploadJob Job(const std::string& host, int port, const std::string& path) {
        TUploadJob job;
        job.Target.Host = host;
        job.Target.Port = port;
        job.Target.Path = path;
        job.Progress = &progress;
        // Captures `this`, so a job must not outlive the fixture. Messages pile up, so tests that
        // loop over cases clear the list before each one.
        job.OnFailure = [this](const std::string& m) { failures.push_back(m); };
        return job;
    }
    std::vector<std::string> failures;
    TRecordingProgress progress;
};

TEST_F(UploadTest, HttpPostsTheFormOnceWithEveryByte) {
    NET_REQUIRE_PEER(port, "SERPLOW_TEST_WEB_PORT", "web_server.py");
    const std::string data = AllBytes(5000);
    TUploadJob job = Job("127.0.0.1", std::stoi(port), "upload/report");
    job.FieldNames = {"user", "version"};
    // Two names but one value: the record holds only "user". Attachments are named
    // el_upload_file_0, el_upload_file_1 by position with their display names. The file that does
    // not exist is left out without failing the upload.
    job.FieldValues = {"tester"};
    job.Attachments = {{WriteTempFile(u"up1.bin", data), u"Report_20260303.bin"},
                       {WriteTempFile(u"up2.txt", "text"), u"log.txt"},
                       {u"missing.bin", u"missing.bin"}};
    const std::string before = RecordOfWebServer(port);
    ASSERT_TRUE(UploadByHTTP(job, false)) << failures[0];
    EXPECT_TRUE(progress.closed);
    // After the whole body has gone, the bar stands at 100.
    EXPECT_EQ(progress.positions.back(), 100);
    const std::string record = RecordOfWebServer(port).substr(before.size());
    EXPECT_EQ(record,
              "POST /upload/report\n"
              "user||text/plain|6|" +
                  net::testing::Hex("tester") +
                  "\n"
                  "el_upload_file_0|Report_20260303.bin|application/octet-stream|5000|" +
                  net::testing::Hex(data) +
                  "\n"
                  "el_upload_file_1|log.txt|application/octet-stream|4|" +
                  net::testing::Hex("text") + "\n--\n");
}

TEST_F(UploadTest, HttpFailuresCarryTheirCodeAndText) {
    NET_REQUIRE_PEER(port, "SERPLOW_TEST_WEB_PORT", "web_server.py");
    struct Case {
        std::string path;
        int port;
        std::string message;
        // Requests the server saw.
        int requests;
    };
    const int closed = ClosedTcpPort();
    // 404 and 407 are answers to a request that reached the server, so each saw one request; the
    // closed port fails at connecting with an internet code, so the server saw none.
    const Case cases[] = {
        {"upload/404", std::stoi(port), "HTTP error code: 404 (Not Found)", 1},
        {"upload/407", std::stoi(port), "HTTP error code: 407 (Proxy Authentication Required)", 1},
        {"upload", closed, "HTTP error code: 12029 (The attempt to connect to the server failed.)",
         0},
    };
    for (const auto& c : cases) {
        failures.clear();
        TUploadJob job = Job("127.0.0.1", c.port, c.path);
        job.Attachments = {{WriteTempFile(u"fail.bin", "abc"), u"fail.bin"}};
        const std::string before = RecordOfWebServer(port);
        EXPECT_FALSE(UploadByHTTP(job, false)) << c.path;
        ASSERT_EQ(failures.size(), 1u) << c.path;
        EXPECT_EQ(failures[0], c.message);
        const std::string record = RecordOfWebServer(port).substr(before.size());
        // The server ends each request's record with "\n--\n", so counting that marker counts the
        // requests it saw.
        int requests = 0;
        for (size_t at = record.find("\n--\n"); at != std::string::npos;
             at = record.find("\n--\n", at + 1))
            ++requests;
        EXPECT_EQ(requests, c.requests) << record;
        // The body went in the one request.
        if (c.requests == 1) {
            // 616263 is the hex of the "abc" written at the top of the loop, so the 3-byte file
            // reached the server even though the request failed.
            EXPECT_NE(record.find("|fail.bin|application/octet-stream|3|616263"),
                      std::string::npos);
        }
    }
}

// A web server that accepts and then stays silent (never reads, or reads
// the request and never answers) holds an upload only as long as the
// transfer's time-out: the upload ends with the time-out while the server
// still holds the connection. One that closes without an answer fails the
// upload too.
TEST_F(UploadTest, ASilentServerEndsTheUploadAtItsTimeout) {
    struct Case {
        const char* what;
        bool readsRequest;
        bool holds;
        size_t bytes;
        const char* message;
    };
    const char* const timedOut = "HTTP error code: 12002 (The request has timed out.)";
    // Enough bytes to fill the connection's buffers when nobody reads.
    constexpr size_t unread = 48 << 20;
    const Case cases[] = {
        {"the request read and never answered", true, true, 3000, timedOut},
        {"nothing read", false, true, unread, timedOut},
        {"closed without an answer", true, false, 3000,
         "HTTP error code: 12152 (The server response could not be parsed.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        failures.clear();
        // The server holds the connection until the upload has ended, a
        // minute at most, so an upload without its time-out ends too.
        runtime::os::TEventHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::atomic<bool> letGo{false};
        net::testing::TScriptedPeer server;
        net::testing::TPeerScript& script = server.Connection();
        if (c.readsRequest) script.ReadRequest();
        if (c.holds) {
            // Blocks the server's script until `ended` is set or 60 s pass. Because `letGo` is
            // still false when UploadByHTTP returns, the upload ended on its own time-out and not
            // because the server let go.
            script.Call([&ended, &letGo] {
                WaitForSingleObject(ended.Get(), 60000);
                letGo = true;
            });
        }
        server.Start();
        TUploadJob job = Job("127.0.0.1", std::stoi(server.Port()), "upload");
        // 1000 ms instead of kUploadTimeoutMs keeps each case short and well inside the server's
        // 60 s hold.
        job.Target.TimeoutMs = 1000;
        job.Attachments = {
            {WriteTempFile(u"silent.bin", std::string(c.bytes, 'x')), u"silent.bin"}};
        const bool sent = UploadByHTTP(job, false);
        const bool heldToTheEnd = !letGo;
        // Set only after heldToTheEnd is read, so the release cannot affect the check; server.Wait
        // then waits for the peer to finish before the next case.
        SetEvent(ended.Get());
        server.Wait();
        EXPECT_FALSE(sent);
        EXPECT_TRUE(heldToTheEnd);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0], c.message);
    }
}

// Port 1 is never contacted: with no attachments, both kinds of upload return true and report no
// failure.
TEST_F(UploadTest, EmptyAttachmentListSucceedsWithoutARequest) {
    TUploadJob job = Job("127.0.0.1", 1, "upload");
    EXPECT_TRUE(UploadByHTTP(job, false));
    EXPECT_TRUE(UploadByFTP(job));
    EXPECT_TRUE(failures.empty());
}

TEST_F(UploadTest, HttpsPostsWhenTheTestCaIsTrusted) {
    NET_REQUIRE_PEER(port, "SERPLOW_TEST_WEB_TLS_PORT", "web_server.py");
    NET_REQUIRE_PEER(plainPort, "SERPLOW_TEST_WEB_PORT", "web_server.py");
    // The test CA must be trusted before the HTTPS upload; an empty Error() means that step
    // worked.
    net::testing::TSystemTrustedRoot root(net::testing::TlsFile("ca.pem"));
    ASSERT_EQ(root.Error(), "");
    const std::string data = AllBytes(3000);
    TUploadJob job = Job("localhost", std::stoi(port), "upload/tls");
    job.Attachments = {{WriteTempFile(u"tls.bin", data), u"tls.bin"}};
    // The TLS server's requests land in the same record as the plain server's, so the record is
    // read over the plain port.
    const std::string before = RecordOfWebServer(plainPort);
    ASSERT_TRUE(UploadByHTTP(job, true)) << failures[0];
    const std::string record = RecordOfWebServer(plainPort).substr(before.size());
    EXPECT_EQ(record, "POST /upload/tls\nel_upload_file_0|tls.bin|application/octet-stream|3000|" +
                          net::testing::Hex(data) + "\n--\n");
}

TEST_F(UploadTest, FtpStoresNamesAndBytes) {
    NET_REQUIRE_PEER(port, "SERPLOW_TEST_FTP_PORT", "python3-pyftpdlib");
    const std::string root = PeerFolder("SERPLOW_TEST_FTP_DIR");
    // The target folder "in" is made under the server's root before the upload.
    ASSERT_TRUE(runtime::os::ForceDirectories(runtime::AnsiToWide(root + "in")));
    // 300000 bytes take many send blocks, which checks that the progress positions only grow and
    // stop at 100.
    const std::string data = AllBytes(300000);
    TUploadJob job = Job("127.0.0.1", std::stoi(port), "in");
    job.Target.User = "ftpuser";
    job.Target.Password = "ftppass";
    // The display name "sub\\log.txt" is stored as in\\log.txt, so only the part after the last
    // backslash names the remote file.
    job.Attachments = {{WriteTempFile(u"ftp1.bin", data), u"Report_20260303.bin"},
                       {WriteTempFile(u"ftp2.txt", "hello"), u"sub\\log.txt"}};
    ASSERT_TRUE(UploadByFTP(job)) << failures[0];
    EXPECT_EQ(ReadFileBytes(runtime::AnsiToWide(root + "in\\Report_20260303.bin")).value_or(""),
              data);
    EXPECT_EQ(ReadFileBytes(runtime::AnsiToWide(root + "in\\log.txt")).value_or(""), "hello");
    // The bar never passes 100 %.
    EXPECT_EQ(progress.positions.back(), 100);
    EXPECT_EQ(*std::max_element(progress.positions.begin(), progress.positions.end()), 100);
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
}

TEST_F(UploadTest, FtpFailuresCarryTheServersLine) {
    NET_REQUIRE_PEER(port, "SERPLOW_TEST_FTP_PORT", "python3-pyftpdlib");
    struct Case {
        std::string password;
        std::string folder;
        std::string message;
    };
    // The message holds the internet error code, then the server's reply line in parentheses: a
    // missing folder gives a 550 reply, a wrong password a 530 reply.
    const Case cases[] = {
        {"ftppass", "no/such/folder", "FTP error code: 12003 (550 No such file or directory.)"},
        {"wrong", "", "FTP error code: 12015 (530 Authentication failed.)"},
    };
    for (const auto& c : cases) {
        failures.clear();
        TUploadJob job = Job("127.0.0.1", std::stoi(port), c.folder);
        job.Target.User = "ftpuser";
        job.Target.Password = c.password;
        job.Attachments = {{WriteTempFile(u"ftpfail.bin", "x"), u"ftpfail.bin"}};
        EXPECT_FALSE(UploadByFTP(job));
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0], c.message);
    }
}

}  // namespace
}  // namespace crashreport
