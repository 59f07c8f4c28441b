/*
 * Tests the portable sending pieces with gtest: splitting recipient lists, reading upload URLs
 * into their parts, the exact byte layout of a multipart form and the redrawing of its boundary,
 * the internet error texts and upload failure messages, and the percent-encoding and cutting of
 * mailto links.
 */
#include "crashreport/sending/send_parts.h"

#include <gtest/gtest.h>

namespace crashreport {
namespace {

TEST(SendParts, RecipientsSplitAtCommasAndSemicolons) {
    // Empty entries between ",," and ";" vanish and every recipient is trimmed; a list of only
    // separators gives nothing.
    EXPECT_EQ(SplitRecipients(" a@x.test; b@y.test ,,;c@z.test "),
              (std::vector<std::string>{"a@x.test", "b@y.test", "c@z.test"}));
    EXPECT_TRUE(SplitRecipients(" ;, ").empty());
}

TEST(SendParts, SplitURLReadsUrlsAsWritten) {
    struct Case {
        const char* url;
        bool ok;
        TURLParts parts;
    };
    const Case cases[] = {
        {"http://host:8080/up/", true, {"http", "", "", "host", 8080, "up"}},
        {"http://host:8080", true, {"http", "", "", "host", 8080, ""}},
        {"https://www.example.test/cgi/upload.php",
         true,
         {"https", "", "", "www.example.test", 0, "cgi/upload.php"}},
        {"ftp://user:pa:ss@ftp.example.test:2121/in/coming",
         true,
         {"ftp", "user", "pa:ss", "ftp.example.test", 2121, "in/coming"}},
        {"ftp://anon@127.0.0.1/", true, {"ftp", "anon", "", "127.0.0.1", 0, ""}},
        {"  host/a/b/  ", true, {"", "", "", "host", 0, "a/b"}},
        {"http://[::1]:81/x", true, {"http", "", "", "[::1]", 81, "x"}},
        {"http://host:80a/x", false, {}},
        {"http://host:70000/", false, {}},
        {"http://host:123456/", false, {}},
        {"http:///nohost", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        TURLParts parts;
        ASSERT_EQ(SplitURL(c.url, parts), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(parts.Scheme, c.parts.Scheme) << c.url;
        EXPECT_EQ(parts.User, c.parts.User) << c.url;
        EXPECT_EQ(parts.Password, c.parts.Password) << c.url;
        EXPECT_EQ(parts.Host, c.parts.Host) << c.url;
        EXPECT_EQ(parts.Port, c.parts.Port) << c.url;
        EXPECT_EQ(parts.Document, c.parts.Document) << c.url;
    }
}

TEST(SendParts, MultipartFormQuotesNamesAndPairsFields) {
    // Each call of the random source returns the next number, so the boundary is built from
    // 0x1234, 0x1235 and 0x1236 as four hex digits each.
    uint32_t next = 0x1234;
    const TMultipartForm form = BuildMultipartForm(
        {"first", "se\"cond"}, {"one"}, {{"a b.txt", std::string("x\0y", 3)}, {"c.png", ""}},
        [&] { return next++; });
    EXPECT_EQ(form.Boundary, std::string(27, '-') + "123412351236");
    EXPECT_EQ(form.ContentTypeHeader,
              "Content-Type: multipart/form-data; boundary=" + form.Boundary);
    const std::string b = "--" + form.Boundary;
    const std::string expected =
        b + "\r\nContent-Disposition: form-data; name=\"first\"\r\n\r\none\r\n" + b +
        "\r\nContent-Disposition: form-data; name=\"el_upload_file_0\"; filename=\"a b.txt\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        std::string("x\0y", 3) + "\r\n" + b +
        "\r\nContent-Disposition: form-data; name=\"el_upload_file_1\"; filename=\"c.png\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n\r\n" +
        b + "--\r\n";
    EXPECT_EQ(form.Body, expected);
}

TEST(SendParts, MultipartBoundaryIsAbsentFromTheBody) {
    const std::string taken = std::string(27, '-') + "000100010001";
    uint32_t calls = 0;
    const TMultipartForm form = BuildMultipartForm({}, {}, {{"f", "data " + taken + " more"}},
                                                   [&] { return calls++ < 3 ? 1u : 2u; });
    EXPECT_EQ(form.Boundary, std::string(27, '-') + "000200020002");
    EXPECT_EQ(calls, 6u);
}

TEST(SendParts, InternetErrorTexts) {
    EXPECT_EQ(InternetErrorText(12007), "The server name could not be resolved.");
    EXPECT_EQ(InternetErrorText(12029), "The attempt to connect to the server failed.");
    EXPECT_EQ(InternetErrorText(12171), "The function failed due to a security check.");
    EXPECT_EQ(InternetErrorText(12003), "");
    EXPECT_EQ(InternetErrorText(404), "");
    EXPECT_EQ(UploadFailureMessage("HTTP", 404, "Not Found"), "HTTP error code: 404 (Not Found)");
    // Code -1 gets a fixed text about the missing library instead of a parenthesised error text.
    EXPECT_EQ(UploadFailureMessage("FTP", -1, ""),
              "FTP error code: -1 - Cannot find the \"wininet.dll\" library.");
    // With an empty error text the parentheses are left out.
    EXPECT_EQ(UploadFailureMessage("HTTPS", 12045, ""), "HTTPS error code: 12045");
}

TEST(SendParts, MailtoLinkEncodesEverythingButLettersDigitsAndHighBytes) {
    // "@" becomes %40, "." %2E, ";" %3B and a space %20, while 0xE9 and "-" pass raw; three
    // encoded CRLFs separate the body from the report.
    EXPECT_EQ(MailtoLink("a@x.test; b@y.test", "Bug report", "Caf\xE9 1-2", "R", 1000),
              "mailto:a%40x%2Etest%3B%20b%40y%2Etest?Subject=Bug%20report&Body=Caf\xE9%201-2"
              "%0D%0A%0D%0A%0D%0AR");
}

TEST(SendParts, MailtoLinkCutsTheReportToFit) {
    const std::string report(100000, 'r');
    for (size_t max : {size_t{32000}, size_t{200}, size_t{30}}) {
        const std::string link = MailtoLink("s@x.test", "S", "B", report + "&", max);
        const std::string head = "mailto:s%40x%2Etest?Subject=S&Body=B%0D%0A%0D%0A%0D%0A";
        const std::string note = MailtoEncode(kMailtoCutNote);
        // The head is 54 bytes and the encoded note 83, so 30 leaves room for neither and the link
        // is the head alone, while 200 holds 63 report bytes before the note.
        if (head.size() + note.size() >= max) {
            EXPECT_EQ(link, head);
            continue;
        }
        EXPECT_EQ(link.size(), max);
        EXPECT_EQ(link, head + std::string(max - head.size() - note.size(), 'r') + note);
    }
    // A "%XX" is never cut: the room left for one more is given up.
    const std::string link = MailtoLink("", "", "", "r&&&&" + std::string(100, 'x'),
                                        48 + MailtoEncode(kMailtoCutNote).size());
    EXPECT_EQ(link,
              "mailto:?Subject=&Body=%0D%0A%0D%0A%0D%0Ar%26%26" + MailtoEncode(kMailtoCutNote));
}

}  // namespace
}  // namespace crashreport
