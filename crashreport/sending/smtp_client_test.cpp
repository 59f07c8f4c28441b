/*
 * Tests the SMTP client in three settings: against scripted peers that play a server's side of the
 * dialogue, against a socket library whose close fails, and against a real aiosmtpd server.
 * Dialogue and Login build the common parts of a peer's script. For each way a dialogue can fail,
 * TFaultCase lists the script, the timeout, whether credentials are used, the recipients, the
 * expected result and texts expected in the failures. Each case checks the result and the
 * failures, makes sure credentials never appear in a failure, and checks what the peer received
 * last. The aiosmtpd test reads the messages the server stored through TSmtpFolder.
 */
#include "crashreport/sending/smtp_client.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "crashreport/report/encodings.h"
#include "crashreport/sending/mail_message.h"
#include "crashreport/sending/send_test_support.h"
#include "net/socket_error.h"
#include "net/testing/peers.h"
#include "net/testing/scripted_peer.h"

namespace crashreport {
namespace {

using net::testing::TPeerScript;
using net::testing::TScriptedPeer;

// A server's side of a dialogue after the greeting: `accepted` commands
// answered 250 (HELO, RSET, MAIL, RCPT), then DATA, the message and QUIT.
TPeerScript& Dialogue(TPeerScript& s, int accepted = 4) {
    // Each accepted command is read up to its line end and answered with 250 ok.
    for (int i = 0; i < accepted; ++i) s.ReadUntil("\n").Send("250 ok\r\n");
    // DATA gets 354, the message is read up to its "." line and answered with 250, and QUIT gets
    // 221.
    return s.ReadUntil("\n")
        .Send("354 go on\r\n")
        .ReadUntil("\r\n.\r\n")
        .Send("250 queued\r\n")
        .ReadUntil("\n")
        .Send("221 bye\r\n");
}

// A server's side of the login after EHLO: RSET, AUTH LOGIN, the user and
// the password, whose reply is `verdict`.
TPeerScript& Login(TPeerScript& s, const char* verdict) {
    // The peer sends fixed 334 prompts, and the client checks only their codes.
    return s.ReadUntil("\n")
        .Send("250 reset\r\n")
        .ReadUntil("\n")
        .Send("334 VXNlcm5hbWU6\r\n")
        .ReadUntil("\n")
        .Send("334 UGFzc3dvcmQ6\r\n")
        .ReadUntil("\n")
        .Send(verdict);
}

struct TFaultCase {
    const char* name;
    std::function<void(TScriptedPeer&)> script;
    // Milliseconds, copied into job.Timeout.
    uint32_t timeout;
    bool login;
    // A list that SendBySMTP splits on "," or ";".
    const char* recipients;
    // The expected return of SendBySMTP.
    bool sent;
    // Expected in the failures, in order; empty: none.
    std::vector<std::string> failures;
};

// Long for its table: one scripted server per way a mail dialogue fails.
TEST_F(SendTest, SmtpFaultsEndTheMessageWithTheirReason) {
    const std::string user64 = ToBase64("mailuser");
    const std::string pass64 = ToBase64("mailpass");
    const TFaultCase cases[] = {
        {"multi-line EHLO reply in three packets",
         [](TScriptedPeer& p) {
             // The EHLO reply comes in three packets with pauses, one of them splitting "250-SIZE
             // 1000000" inside the line, so the reader must join pieces across reads.
             auto& s = p.Connection()
                           .Send("220 ready\r\n")
                           .ReadUntil("\n")
                           .Send("250-smtp.test\r\n")
                           .Pause(300)
                           .Send("250-AUTH LOGIN PLAIN\r\n250-SIZE")
                           .Pause(300)
                           .Send(" 1000000\r\n250 8BITMIME\r\n");
             Login(s, "235 welcome\r\n");
             // After the login only MAIL and RCPT remain before DATA.
             Dialogue(s, 2);
         },
         5000,
         true,
         "dev@y.test",
         true,
         {}},
        {"a 554 greeting",
         [](TScriptedPeer& p) { p.Connection().Send("554 go away\r\n").WaitClose(); },
         5000,
         false,
         "dev@y.test",
         false,
         {"554 go away"}},
        {"no greeting",
         [](TScriptedPeer& p) { p.Connection().WaitClose(); },
         300,
         false,
         "dev@y.test",
         false,
         {"Socket timeout.\r\nSocket log:\r\nConnected to 127.0.0.1 port"}},
        {"550 to one of two recipients",
         [](TScriptedPeer& p) {
             // On the first recipient's connection, HELO, RSET and MAIL pass, RCPT gets 550, and
             // the peer waits for the client to hang up. The second recipient then gets a fresh
             // connection and a full dialogue.
             auto& s = p.Connection().Send("220 ready\r\n");
             for (int i = 0; i < 3; ++i) s.ReadUntil("\n").Send("250 ok\r\n");
             s.ReadUntil("\n").Send("550 no such user\r\n").WaitClose();
             Dialogue(p.Connection().Send("220 ready\r\n"));
         },
         5000,
         false,
         "nobody@y.test; dev@y.test",
         true,
         {"550 no such user"}},
        {"a reset during DATA",
         [](TScriptedPeer& p) {
             auto& s = p.Connection().Send("220 ready\r\n");
             for (int i = 0; i < 4; ++i) s.ReadUntil("\n").Send("250 ok\r\n");
             // The peer reads 100 bytes of the message and resets the connection, so the failure's
             // log ends with the message's size entry.
             s.ReadUntil("\n").Send("354 go on\r\n").ReadBytes(100).Reset();
         },
         5000,
         false,
         "dev@y.test",
         false,
         {"354 go on\r\n<message of "}},
        {"a reply of 1 MiB",
         [](TScriptedPeer& p) {
             // Enough 66-byte continuation lines to pass 1 MiB, over the 65536-byte limit that the
             // expected failure names.
             std::string huge;
             while (huge.size() < (1u << 20)) huge += "220-" + std::string(60, 'x') + "\r\n";
             p.Connection().Send(huge + "220 ready\r\n").WaitClose();
         },
         5000,
         false,
         "dev@y.test",
         false,
         {"Protocol error: The server's reply is longer than 65536 bytes.\r\nSocket "
          "log:\r\nConnected "
          "to 127.0.0.1 port"}},
        {"a reply trickling one byte per 900 ms",
         [](TScriptedPeer& p) { p.Connection().SendSlowly("220 ready\r\n", 1, 900); },
         2000,
         false,
         "dev@y.test",
         false,
         {"Socket timeout."}},
        {"refused password",
         [](TScriptedPeer& p) {
             // Greets, answers EHLO with 250, then refuses the password with 535.
             Login(p.Connection().Send("220 ready\r\n").ReadUntil("\n").Send("250 hi\r\n"),
                   "535 bad credentials\r\n")
                 .WaitClose();
         },
         5000,
         true,
         "dev@y.test",
         false,
         {"AUTH LOGIN\r\n334 VXNlcm5hbWU6\r\n<hidden>\r\n334 UGFzc3dvcmQ6\r\n<hidden>\r\n535 bad "
          "credentials\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedPeer peer;
        c.script(peer);
        peer.Start();
        std::vector<std::string> failures;
        TSmtpJob job = Job(failures);
        // The peer reports its port as a string.
        job.Port = static_cast<uint16_t>(std::stoi(peer.Port()));
        job.Timeout = c.timeout;
        if (c.login) {
            job.User = "mailuser";
            job.Password = "mailpass";
        }
        // Exchanger mode is off, so every recipient goes to the peer on 127.0.0.1.
        EXPECT_EQ(SendBySMTP(job, false, "127.0.0.1", c.recipients), c.sent);
        ASSERT_EQ(failures.size(), c.failures.size());
        for (size_t i = 0; i < failures.size(); ++i) {
            // Each expected text need only occur somewhere in its failure.
            EXPECT_NE(failures[i].find(c.failures[i]), std::string::npos) << failures[i];
            // Credentials reach no message.
            EXPECT_EQ(failures[i].find(pass64), std::string::npos);
            EXPECT_EQ(failures[i].find(user64), std::string::npos);
        }
        peer.Wait();
        // The last accepted connection is the one that carries the successful dialogue in the
        // two-recipient case.
        const std::string last = peer.Received(peer.Accepted() - 1);
        if (c.login) {
            // The credentials do go over the wire, in Base64, after RSET and AUTH LOGIN.
            EXPECT_NE(last.find("RSET\r\nAUTH LOGIN\r\n" + user64 + "\r\n" + pass64 + "\r\n"),
                      std::string::npos)
                << last;
        }
        if (c.sent) {
            EXPECT_NE(last.find("\r\nRCPT TO:<dev@y.test>\r\nDATA\r\nDate: "), std::string::npos);
            // The message ends with its "." line, and QUIT follows it.
            EXPECT_TRUE(last.ends_with("\r\n.\r\nQUIT\r\n")) << last;
        }
    }
}

TEST_F(SendTest, SmtpRefusesLineBreaksInHeadersAndCommands) {
    struct Case {
        std::string sender, subject, recipient;
    };
    // The third recipient holds a NUL byte, kept with the "x" after it by the length 12, and it is
    // refused like a line break.
    const Case cases[] = {
        {"a@x.test\r\nRCPT TO:<evil@z.test>", "S", "dev@y.test"},
        {"a@x.test", "S\nBcc: evil@z.test", "dev@y.test"},
        {"a@x.test", "S", std::string("dev@y.test\0x", 12)},
    };
    for (const auto& c : cases) {
        std::vector<std::string> failures;
        TSmtpJob job = Job(failures);
        job.Sender = c.sender;
        job.Subject = c.subject;
        // No server is asked at all: the port has none.
        job.Port = 1;
        // Fails before any connection is tried.
        EXPECT_FALSE(SMTPSendMessage(job, "127.0.0.1", c.recipient));
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find("holds a line break"), std::string::npos) << failures[0];
    }
}

TEST_F(SendTest, SmtpHostThatCannotBeResolvedFails) {
    std::vector<std::string> failures;
    TSmtpJob job = Job(failures);
    // A name longer than DNS allows fails in the hosts file: no query leaves.
    EXPECT_FALSE(SMTPSendMessage(job, std::string(300, 'h'), "dev@y.test"));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("host not found"), std::string::npos) << failures[0];
}

// The system's socket calls, with closesocket closing for real but
// reporting a failure that WSAGetLastError names.
decltype(net::TSocketApi::closesocket) gRealCloseSocket = nullptr;
// Counts closesocket calls, to show that a failed close is not repeated.
int gCloses = 0;
constexpr int kNotASocket = 10038;

// Closes the socket for real but reports failure with -1.
int NET_WSAAPI FailingCloseSocket(net::TSocket s) {
    ++gCloses;
    gRealCloseSocket(s);
    return -1;
}

// Replaces WSAGetLastError, so the failed close is described by kNotASocket.
int NET_WSAAPI NotASocketError() {
    return kNotASocket;
}

// Wraps the system provider. It refuses to open wship6.dll and hands out FailingCloseSocket and
// NotASocketError in place of closesocket and WSAGetLastError, keeping the real closesocket in
// gRealCloseSocket.
class TFailingCloseProvider : public net::TLibraryProvider {
  public:
    void* Open(const std::string& name) override {
        return name == "wship6.dll" ? nullptr : system_->Open(name);
    }
    void* Symbol(void* library, const char* name) override {
        void* real = system_->Symbol(library, name);
        const std::string_view n = name;
        if (n == "closesocket") {
            gRealCloseSocket = reinterpret_cast<decltype(gRealCloseSocket)>(real);
            return reinterpret_cast<void*>(&FailingCloseSocket);
        }
        if (n == "WSAGetLastError") return reinterpret_cast<void*>(&NotASocketError);
        return real;
    }
    void Close(void* library) override { system_->Close(library); }

  private:
    std::unique_ptr<net::TLibraryProvider> system_ = net::SystemLibraryProvider();
};

TEST_F(SendTest, DisconnectRaisesWhenTheSocketCannotBeClosed) {
    net::TSocketLibrary library(std::make_unique<TFailingCloseProvider>());
    // The socket interface is set up on this library, so the socket uses the replaced calls.
    net::InitSocketInterface(library);
    gCloses = 0;
    {
        // A datagram socket connects without a peer.
        TVvClientSocket socket("127.0.0.1", 9, false, 1000, library);
        socket.Connect();
        ASSERT_TRUE(socket.Connected());
        try {
            socket.Disconnect();
            ADD_FAILURE() << "Disconnect did not raise";
        } catch (const EVvSocketError& e) {
            const std::string message = e.Message();
            // The message must start with the description of kNotASocket.
            EXPECT_EQ(message.rfind(
                          "Cannot close the socket: \"" + net::GetErrorDesc(kNotASocket) + "\"", 0),
                      0u)
                << message;
            // The log of the dialogue closes the message.
            EXPECT_NE(message.find("Socket log:\r\nConnected to 127.0.0.1 port 9"),
                      std::string::npos)
                << message;
        }
        // The socket counts as disconnected even though the close failed.
        EXPECT_FALSE(socket.Connected());
    }
    // The failed close is not tried again when the socket goes away.
    EXPECT_EQ(gCloses, 1);
    // Undoes the InitSocketInterface above.
    net::DoneSocketInterface(library);
}

TEST_F(SendTest, SmtpProgressCountsRecipientsAndBlocks) {
    TScriptedPeer peer;
    Dialogue(peer.Connection().Send("220 ready\r\n"));
    peer.Start();
    std::vector<std::string> failures;
    TRecordingProgress progress;
    TSmtpJob job = Job(failures);
    job.Port = static_cast<uint16_t>(std::stoi(peer.Port()));
    job.Progress = &progress;
    // A 5000-byte attachment makes a message of several 1024-byte blocks.
    job.Attachments = {{WriteTempFile(u"big.bin", std::string(5000, 'b')), u"big.bin"}};
    ASSERT_TRUE(SendBySMTP(job, false, "127.0.0.1", "dev@y.test"));
    EXPECT_EQ(progress.labels, (std::vector<std::string>{"Message 1/1: Connecting with server...",
                                                         "Message 1/1: Connected with server.",
                                                         "Message 1/1: Sending message..."}));
    // The bar starts at 0 and moves per 1024-byte block up to 100.
    ASSERT_GE(progress.positions.size(), 8u);
    EXPECT_EQ(progress.positions.front(), 0);
    EXPECT_EQ(progress.positions.back(), 100);
    // Positions never go back.
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
    EXPECT_TRUE(progress.closed);
}

// ---- against aiosmtpd -----------------------------------------------------------------

TEST_F(SendTest, SmtpDeliversOneMessagePerRecipientToARealServer) {
    // Names the aiosmtpd peer and the variable that holds its port.
    NET_REQUIRE_PEER(port, "SERPLOW_TEST_SMTP_PORT", "python3-aiosmtpd");
    // Made before sending, so only messages from this test are counted.
    TSmtpFolder folder;
    // A PNG signature followed by filler, expected to arrive as an image/png part.
    const std::string pngBytes = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(3000, '\x01');
    std::string binary;
    // 70000 bytes that cover every byte value, enough for many Base64 lines.
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7 % 256);
    std::vector<std::string> failures;
    TSmtpJob job = Job(failures);
    job.Port = static_cast<uint16_t>(std::stoi(port));
    job.User = "mailuser";
    job.Password = "mailpass";
    // A subject with non-ASCII bytes in the system code page; the server's stored headers are
    // expected to show it in UTF-8.
    job.Subject =
        "Fehler in Gr\xF6\xDF"
        "e";
    // Lines holding a lone dot, with CR LF and bare LF endings, must survive the transfer
    // unchanged.
    job.Body = "First line\r\n.\r\nlone\n.\nafter the dots\r\n\xE9t\xE9";
    // The missing file and the blank-named attachment are dropped, leaving two file parts.
    job.Attachments = {{WriteTempFile(u"shot.png", pngBytes), u"Screenshot_20260303.png"},
                       {WriteTempFile(u"data.bin", binary), u"data.bin"},
                       {u"missing-file.bin", u"missing-file.bin"},
                       {WriteTempFile(u"blank.bin", "x"), u" "}};
    ASSERT_TRUE(SendBySMTP(job, false, "127.0.0.1", "first@x.test;second@y.test"));
    EXPECT_TRUE(failures.empty()) << failures[0];
    const std::string recipients[] = {"first@x.test", "second@y.test"};
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(folder.Read(n, "envelope.txt"),
                  "FROM app@x.test\nTO " + recipients[n - 1] + "\n");
        EXPECT_EQ(folder.Read(n, "login.txt"), "mailuser");
        const std::string headers = folder.Read(n, "headers.txt");
        EXPECT_NE(headers.find("Subject: Fehler in Gr\xC3\xB6\xC3\x9F"
                               "e\n"),
                  std::string::npos)
            << headers;
        EXPECT_NE(headers.find("To: " + recipients[n - 1] + "\n"), std::string::npos);
        EXPECT_NE(headers.find("From: app@x.test\n"), std::string::npos);
        // Each message names only its own recipient.
        EXPECT_EQ(
            headers.find("second@y.test" == recipients[n - 1] ? "first@x.test" : "second@y.test"),
            std::string::npos);
        EXPECT_EQ(folder.Read(n, "parts.txt"),
                  "text/plain\twindows-1252\t8bit\t\n"
                  "image/png\t\tbase64\tScreenshot_20260303.png\n"
                  "application/octet-stream\t\tbase64\tdata.bin\n");
        std::string body = folder.Read(n, "part-0.bin");
        // CR is removed so that both line ending styles compare as LF.
        std::erase(body, '\r');
        EXPECT_EQ(body, "First line\n.\nlone\n.\nafter the dots\n\xE9t\xE9\n");
        EXPECT_EQ(folder.Read(n, "part-1.bin"), pngBytes);
        EXPECT_EQ(folder.Read(n, "part-2.bin"), binary);
        // Base64 lines of 76 characters, and nothing after the boundary.
        const std::string raw = folder.Read(n, "message.eml");
        EXPECT_NE(raw.find("\r\n" + ToBase64(binary).substr(0, 76) + "\r\n"), std::string::npos);
        EXPECT_NE(raw.find("boundary=\"" + std::string(kMailBoundary) + "\"\r\n"),
                  std::string::npos);
    }
    // Exactly two messages arrived, one per recipient.
    EXPECT_EQ(folder.Count(), 2);
}

}  // namespace
}  // namespace crashreport
