/*
 * Checks the page builders against fixed layouts and a fixed page id, so whole pages can be
 * compared exactly. The checks cover the CGI response framing and length, the WinCGI request
 * checks over a profile rewritten for each case, and the switch that keeps the last page. Tests
 * that touch files use ArchiveTest's folder of their own.
 */
#include "crashreport/report/webpage.h"

#include <gtest/gtest.h>

#include <regex>

#include "crashreport/report/tgz_test_files.h"
#include "runtime/os/files.h"

namespace crashreport {
namespace {

// A fixed id stands in for NewPageId so expected pages can be written out in full.
constexpr std::string_view id = "<!-- VuvuvuVoz ID: 0000ABCD -->";

TEST(ErrorPage, TheLayoutTakesTheTextTitleAndId) {
    // Each case gives a layout and the page it must become with "TEXT" and the id; `what` names
    // the case in a failure.
    const struct {
        const char* what;
        std::string layout;
        std::string page;
    } cases[] = {
        {"no tag: the layout as it is", "<html><TITLE>t</TITLE>no tag</html>",
         "<html><TITLE>t</TITLE>no tag</html>"},
        {"a title in any case: no second one", "<Title>x</tITLE><p><%html_tag%></p><%Html_Tag%>",
         "<Title>x</tITLE><p>TEXT</p>TEXT"},
        {"a title start without its end gets one in front", "<title><%HTML_TAG%>",
         "<title>Error.</title><title>TEXT"},
        {"no title: Texts[2] in front", "<b><%HTML_TAG%></b>", "<title>Error.</title><b>TEXT</b>"},
    };
    for (const auto& c : cases) {
        // Fresh options for each case, so no layout carries over.
        TVvModuleOptions options("prog.exe", false);
        options.SetHtmlPageLayout(c.layout);
        EXPECT_EQ(ErrorPageFromLayout(options, "TEXT", id), c.page + std::string(id)) << c.what;
    }
    TVvModuleOptions blank("prog.exe", false);
    // Blanks and control characters count as empty, so the default layout is used.
    blank.SetHtmlPageLayout(" \r\n\t\x01");
    const std::string page = ErrorPageFromLayout(blank, "TEXT", id);
    // The default layout has no title, so Texts[2] goes in front of it.
    EXPECT_TRUE(page.starts_with("<title>Error.</title><html>")) << page;
    EXPECT_NE(page.find("            TEXT\r\n"), std::string::npos);
    blank.SetText(2, "A & B");
    // The title text is escaped: "&" becomes "&amp;".
    EXPECT_TRUE(ErrorPageFromLayout(blank, "", id).starts_with("<title>A &amp; B</title>"));

    EXPECT_TRUE(std::regex_match(NewPageId(), std::regex("<!-- VuvuvuVoz ID: [0-9A-F]{8} -->")));
}

TEST(ErrorPage, TheReportIsEscapedAndEndsWithTheButton) {
    TVvModuleOptions options("prog.exe", false);
    options.SetHtmlPageLayout("<title>t</title><%HTML_TAG%>|");
    options.SetText(3, "Failed:");
    // Escaping turns the markup into entities and each line break into "<br>" plus the break.
    const std::string page = ReportErrorPage(options, "<script>x</script>\r\na & b", id);
    EXPECT_EQ(page,
              "<title>t</title>Failed:<br>\r\n<br>\r\n&lt;script&gt;x&lt;/script&gt;<br>\r\n"
              "a &amp; b" +
                  std::string(OkButtonHtml) + "|" + std::string(id));
    // With no tag in the layout, the button comes only after the id.
    options.SetHtmlPageLayout("<title>t</title>no tag");
    EXPECT_EQ(ReportErrorPage(options, "x", id),
              "<title>t</title>no tag" + std::string(id) + std::string(OkButtonHtml));
    // Without the button asked for, nothing is appended.
    EXPECT_EQ(BuildHtmlErrorText(options, "x", false, id),
              "<title>t</title>no tag" + std::string(id));
}

TEST(ErrorPage, TheCgiResponseStatesTheFailureAndTheLengthInBytes) {
    // Each é is one byte here, so the length is 3 + 1 + 1 + 1 + 4 = 10.
    const std::string page = "<p>\xE9t\xE9</p>";
    EXPECT_EQ(CgiErrorResponse(page),
              "Status: 500 Internal Server Error\r\nContent-Type: text/html\r\n"
              "Content-Length: 10\r\n\r\n<p>\xE9t\xE9</p>");
    EXPECT_EQ(CgiErrorResponse(""),
              "Status: 500 Internal Server Error\r\nContent-Type: text/html\r\n"
              "Content-Length: 0\r\n\r\n");
}

TEST_F(ArchiveTest, WinCgiRequestsAreToldByTheirProfile) {
    const std::u16string profile = Path(u"request.ini"), output = Path(u"out.htm");
    const std::string system = "[System]\r\nOutput File=" + runtime::WideToAnsi(output) + "\r\n";
    // The old content is longer than the new answer, so the last check also proves that the file
    // is replaced rather than overwritten in part.
    WriteFile(output, "old answer, longer than the new one");
    const struct {
        const char* what;
        std::string profile;
        std::vector<std::u16string> parameters;
        std::u16string result;
    } cases[] = {
        {"the output named by the profile",
         "[CGI]\r\nRequest Method=GET\r\n" + system,
         {profile},
         output},
        {"the output given as third parameter",
         "[CGI]\r\nRequest Method=POST\r\n",
         {profile, u"in", output},
         output},
        {"no request method", "[CGI]\r\nRequest Method=\r\n" + system, {profile}, u""},
        {"an output that does not exist",
         "[CGI]\r\nRequest Method=GET\r\n",
         {profile, u"in", Path(u"missing.htm")},
         u""},
        {"a profile too large",
         "[CGI]\r\nRequest Method=GET\r\n" + system + std::string(102400, ';'),
         {profile},
         u""},
        {"no parameters", "", {}, u""},
    };
    for (const auto& c : cases) {
        // The same profile file is rewritten for each case.
        WriteFile(profile, c.profile);
        EXPECT_EQ(WinCgiOutputFile(c.parameters), c.result) << c.what;
    }
    WriteWinCgiResponse(output, "<p>page</p>");
    EXPECT_EQ(ReadFile(output), CgiErrorResponse("<p>page</p>"));
}

TEST_F(ArchiveTest, TheLastPageIsKeptWhenAsked) {
    TVvModuleOptions options("prog.exe", false);
    options.SetSendFlags(0);
    // With the flag off, nothing is saved, so nothing can be read back.
    SaveLastHtmlPage(options, Path(u""), "<p>first</p>");
    EXPECT_EQ(ReadLastHtmlPage(Path(u"")), "");
    options.SetSendFlags(sfLastHtmlPage);
    SaveLastHtmlPage(options, Path(u""), "<p>first</p>");
    // The second save replaces the first.
    SaveLastHtmlPage(options, Path(u""), "<p>last</p>");
    EXPECT_EQ(ReadLastHtmlPage(Path(u"")), "<p>last</p>");
    // A folder that cannot take the file: no page, and no error.
    SaveLastHtmlPage(options, Path(u"missing/"), "<p>x</p>");
    EXPECT_EQ(ReadLastHtmlPage(Path(u"missing/")), "");
}

}  // namespace
}  // namespace crashreport
