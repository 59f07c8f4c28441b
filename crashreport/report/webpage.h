#pragma once

// The error page with which a program run by a web server answers a
// failure instead of showing a dialog: the report, escaped, inside the
// options' page layout, and the response that carries it. Also the last
// HTML page such a program sent, kept as a report attachment.

#include <string>
#include <string_view>
#include <vector>

#include "crashreport/options/options.h"

namespace crashreport {

// The button that takes the user back to the page before.
inline constexpr std::string_view OkButtonHtml =
    "<br><input type=button value=\"Ok\" OnClick=\"history.go(-1)\" "
    "style=\"width:75;height:25;z-index:100;font-style:normal;font-size:10pt;text-decoration:"
    "none;\">";

// "<!-- VuvuvuVoz ID: %s -->" with 8 random hexadecimal digits: one per
// page, so the page can be told apart from the program's own.
std::string NewPageId();

// The layout (HtmlPageLayout, or the default one when that is blank) with
// every "<%HTML_TAG%>", in any letter case, replaced by `html`, a title
// (Texts[2]) put in front when it has none, and `pageId` after it.
std::string ErrorPageFromLayout(const TVvModuleOptions& options, std::string_view html,
                                std::string_view pageId);

// `text` escaped for HTML, with the OK button when asked, in the layout.
std::string BuildHtmlErrorText(const TVvModuleOptions& options, std::string_view text,
                               bool addOkButton, std::string_view pageId);

// The page of a report: the introduction (Texts[3]) and the report text,
// always with the OK button.
std::string ReportErrorPage(const TVvModuleOptions& options, std::string_view reportText,
                            std::string_view pageId);

// The CGI response: status "500 Internal Server Error", the content type
// and the page's length in bytes, a blank line, the page.
std::string CgiErrorResponse(std::string_view page);

// The output file of a WinCGI request, or "" when the parameters do not
// describe one: the first parameter is an existing profile of at most
// 102400 bytes with a [CGI] "Request Method", and the output file (the
// third parameter, else the profile's [System] "Output File") exists.
std::u16string WinCgiOutputFile(const std::vector<std::u16string>& parameters);

// Writes the response into a WinCGI output file, replacing what it held;
// the runtime's file errors when it cannot.
void WriteWinCgiResponse(const std::u16string& outputFile, std::string_view page);

// With SendFlags 0x40, keeps `text` as the last page sent, in the
// temporary folder's "LastHTMLPage.html" (errors ignored).
void SaveLastHtmlPage(const TVvModuleOptions& options, const std::u16string& tempFolder,
                      std::string_view text);
// The last page kept, or "" when none was.
std::string ReadLastHtmlPage(const std::u16string& tempFolder);

}  // namespace crashreport
