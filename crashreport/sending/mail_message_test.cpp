/*
 * Tests the mail helpers and the SMTP reply reader. The mail tests cover line breaks and
 * dot-stuffing, header encoding, dates and charsets, and the exact layout of a full message with
 * two files. The reader tests feed TSmtpReplyReader the same stream in pieces of several sizes,
 * and feed it malformed replies, checking its state, code and error.
 */
#include "crashreport/sending/mail_message.h"

#include <gtest/gtest.h>

#include "crashreport/sending/smtp_reply.h"

namespace crashreport {
namespace {

// Each case checks ToCrLf alone and then DotStuffed over its result. The third case shows a lone
// "." line, which would end the DATA early, turned into "..".
TEST(MailMessage, LineBreaksAndDotsCannotEndTheDataEarly) {
    struct Case {
        std::string in;
        std::string crlf;
        std::string stuffed;
    };
    const Case cases[] = {
        {"a\nb", "a\r\nb", "a\r\nb"},
        {"a\rb\r\n", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"x\n.\nQUIT\n", "x\r\n.\r\nQUIT\r\n", "x\r\n..\r\nQUIT\r\n"},
        {".start\r\n..two", ".start\r\n..two", "..start\r\n...two"},
        {"\r\r\n\n", "\r\n\r\n\r\n", "\r\n\r\n\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToCrLf(c.in), c.crlf) << c.in;
        EXPECT_EQ(DotStuffed(ToCrLf(c.in)), c.stuffed) << c.in;
    }
}

TEST(MailMessage, HeaderTextIsOneLineAndEncodedWhenNotAscii) {
    EXPECT_TRUE(FitsOneLine("Bug report: \"x\""));
    for (const std::string& bad :
         {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)})
        EXPECT_FALSE(FitsOneLine(bad));
    EXPECT_EQ(EncodedHeaderText("plain", "windows-1252"), "plain");
    // The literal is split so that "e", a hex digit, is not swallowed into the \xDF escape. This
    // keeps the input at five bytes, which fit in one encoded word.
    EXPECT_EQ(EncodedHeaderText("Gr\xF6\xDF"
                                "e",
                                "windows-1252"),
              "=?windows-1252?B?R3L232U=?=");
    const std::string longText(50, '\xE9');
    const std::string encoded = EncodedHeaderText(longText, "windows-1252");
    // The first word carries 45 bytes, which make 60 Base64 characters. Adding "=?windows-1252?B?"
    // (17) and "?=" (2) puts the first space at 79.
    EXPECT_EQ(encoded.find(' '), 17u + 60u + 2u);
    // Builds a tm with only the fields MailDate reads. The weekday is set by hand because nothing
    // here derives it from the date.
    const auto time = [](int year, int month, int day, int weekday, int h, int m, int s) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_wday = weekday;
        t.tm_hour = h;
        t.tm_min = m;
        t.tm_sec = s;
        return t;
    };
    EXPECT_EQ(MailDate(time(2026, 3, 3, 2, 14, 5, 9), 60), "Tue, 3 Mar 2026 14:05:09 +0100");
    // -210 minutes is 3 hours 30 west of UTC, hence "-0330".
    EXPECT_EQ(MailDate(time(2000, 1, 1, 6, 0, 0, 0), -210), "Sat, 1 Jan 2000 00:00:00 -0330");
    EXPECT_EQ(CharsetOfCodePage(1252), "windows-1252");
    EXPECT_EQ(CharsetOfCodePage(65001), "utf-8");
}

TEST(MailMessage, LayoutOfAReportWithFiles) {
    TMailMessage m;
    m.Date = "Tue, 3 Mar 2026 14:05:09 +0100";
    m.Sender = "app@x.test";
    m.Recipient = "dev@y.test";
    m.Subject = "Crash";
    // The body has lone LFs and a "." line, so the expected text shows both the CR LF conversion
    // and the stuffed "..".
    m.Body = "line\n.\nend";
    m.MessageId = "42@z";
    m.Charset = "windows-1252";
    // The ".png" file gets image/png and the other gets application/octet-stream. The quotes in
    // the second name come out as \" in both name and filename.
    m.Files = {{"shot.png", std::string(60, 'p')}, {"a \"b\".bin", "xyz"}};
    const std::string b(kMailBoundary);
    // 60 bytes of "p" are 80 Base64 characters, "cHBw" 20 times: a line of 76 and one of 4.
    std::string line76;
    for (int i = 0; i < 19; ++i) line76 += "cHBw";
    const std::string expected =
        "Date: Tue, 3 Mar 2026 14:05:09 +0100\r\nFrom: <app@x.test>\r\nSubject: Crash\r\n"
        "To: <dev@y.test>\r\nContent-Type: multipart/mixed; boundary=\"" +
        b +
        "\"\r\n"
        "MIME-Version: 1.0\r\nMessage-ID: <42@z>\r\n\r\n"
        "This is a multi-part message in MIME format\r\n\r\n--" +
        b +
        "\r\n"
        "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
        "line\r\n..\r\nend\r\n"
        "\r\n--" +
        b +
        "\r\nContent-Type: image/png;\r\n        name=\"shot.png\"\r\n"
        "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n"
        "        filename=\"shot.png\"\r\n\r\n" +
        line76 +
        "\r\ncHBw\r\n"
        "\r\n--" +
        b +
        "\r\nContent-Type: application/octet-stream;\r\n"
        "        name=\"a \\\"b\\\".bin\"\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment;\r\n        filename=\"a \\\"b\\\".bin\"\r\n\r\n"
        "eHl6\r\n--" +
        b + "--\r\n.\r\n";
    EXPECT_EQ(BuildMailMessage(m), expected);
}

// The same bytes are fed in pieces of 1, 2 and 5 and all at once. The reader must stop after "250
// last\r\n", leaving the trailing "354" unconsumed, which is why the end position is the size
// minus 3.
TEST(SmtpReply, ReadsWholeRepliesFromAnySplit) {
    const std::string stream = "250-first\r\n250-second\r\n250 last\r\n354";
    for (size_t piece : {size_t{1}, size_t{2}, size_t{5}, stream.size()}) {
        TSmtpReplyReader reader;
        size_t at = 0;
        // Feed returns how many bytes it took, and the loop stops as soon as the reader leaves
        // Reading.
        while (at < stream.size() && reader.State() == TSmtpReplyReader::TState::Reading) {
            const std::string_view chunk = std::string_view(stream).substr(at, piece);
            at += reader.Feed(chunk);
        }
        ASSERT_EQ(reader.State(), TSmtpReplyReader::TState::Done) << piece;
        EXPECT_EQ(reader.Code(), 250);
        EXPECT_EQ(reader.Text(), "250-first\r\n250-second\r\n250 last\r\n");
        EXPECT_EQ(at, stream.size() - 3);
    }
}

// The cases cover a code of exactly three digits, a bare LF as a line end, continuation lines that
// must repeat the same code, an unfinished reply that stays Reading, and a reply that grows past
// kMaxSmtpReplySize.
TEST(SmtpReply, RefusesWhatIsNoReply) {
    struct Case {
        std::string bytes;
        TSmtpReplyReader::TState state;
        int code;
    };
    const Case cases[] = {
        {"220\r\n", TSmtpReplyReader::TState::Done, 220},
        {"220 ok\n", TSmtpReplyReader::TState::Done, 220},
        {"22 short\r\n", TSmtpReplyReader::TState::Failed, 0},
        {"2200 long\r\n", TSmtpReplyReader::TState::Failed, 0},
        {"abc def\r\n", TSmtpReplyReader::TState::Failed, 0},
        {"250-a\r\n251 b\r\n", TSmtpReplyReader::TState::Failed, 0},
        {"250-a\r\n250-b", TSmtpReplyReader::TState::Reading, 0},
        {"250-" + std::string(kMaxSmtpReplySize, 'x'), TSmtpReplyReader::TState::Failed, 0},
    };
    for (const auto& c : cases) {
        TSmtpReplyReader reader;
        reader.Feed(c.bytes);
        EXPECT_EQ(reader.State(), c.state) << c.bytes.substr(0, 20);
        // Code is compared only for Done, since the other states carry no complete reply.
        if (c.state == TSmtpReplyReader::TState::Done) {
            EXPECT_EQ(reader.Code(), c.code);
        }
        if (c.state == TSmtpReplyReader::TState::Failed) {
            EXPECT_FALSE(reader.Error().empty());
            // A failed reader stays failed.
            EXPECT_EQ(reader.Feed("250 ok\r\n"), 0u);
        }
    }
}

}  // namespace
}  // namespace crashreport
