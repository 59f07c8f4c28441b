/*
 * Builds the HTML error page and the CGI answer for a program run by a web server.
 * BuildHtmlErrorText and ReportErrorPage escape the text, may add the OK button, and hand the
 * result to ErrorPageFromLayout, which fills the options' layout and appends the page id.
 * CgiErrorResponse frames a page as a 500 response. WinCgiOutputFile decides from the parameters
 * whether this is a WinCGI request and where its answer goes, and WriteWinCgiResponse writes it
 * there. SaveLastHtmlPage and ReadLastHtmlPage keep and fetch a page in the temporary folder,
 * depending on the send flags.
 */
#include "crashreport/report/webpage.h"

#include <cstdio>
#include <random>

#include "crashreport/options/texthelpers.h"
#include "crashreport/report/attachments.h"
#include "crashreport/report/richtext.h"
#include "runtime/inifile.h"
#include "runtime/os/files.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// The placeholder in a layout that marks where the page's HTML goes.
constexpr std::string_view htmlTag = "<%HTML_TAG%>";
// A WinCGI profile is small; a larger file is something else.
constexpr int64_t largestProfile = 102400;

// Every byte up to and including ' ' counts as blank, control characters included.
bool blank(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > ' ') return false;
    }
    return true;
}

// Every spelling of `word` written as `word`.
std::string normaliseCase(std::string_view text, std::string_view word) {
    // Matches are found in a lower-cased copy and replaced at the same offsets in the original.
    // Each search resumes just past the last match.
    const std::string lower = runtime::LowerCase(text);
    const std::string lowerWord = runtime::LowerCase(word);
    std::string result(text);
    for (size_t at = lower.find(lowerWord); at != std::string::npos;
         at = lower.find(lowerWord, at + word.size())) {
        result.replace(at, word.size(), word);
    }
    return result;
}

bool hasTitle(std::string_view layout) {
    const std::string lower = runtime::LowerCase(layout);
    const size_t open = lower.find("<title>");
    // An end tag counts only after the opening one.
    return open != std::string::npos && lower.find("</title>", open) != std::string::npos;
}

}  // namespace

std::string NewPageId() {
    std::random_device random;
    char text[48];
    // %08X gives eight uppercase hexadecimal digits, zero-padded; the 48-byte buffer holds the
    // whole comment.
    std::snprintf(text, sizeof text, "<!-- VuvuvuVoz ID: %08X -->",
                  static_cast<unsigned>(random()));
    return text;
}

std::string ErrorPageFromLayout(const TVvModuleOptions& options, std::string_view html,
                                std::string_view pageId) {
    std::string layout = blank(options.HtmlPageLayout()) ? std::string(DefaultHtmlPageLayout)
                                                         : options.HtmlPageLayout();
    // Every spelling of the tag becomes the exact one given to ReplaceAll below.
    layout = normaliseCase(layout, htmlTag);
    if (!hasTitle(layout))
        layout = "<title>" + EscapeHtml(options.GetText(2)) + "</title>" + layout;
    // The id always goes after the whole layout, even when the layout has no tag.
    return ReplaceAll(layout, htmlTag, html) + std::string(pageId);
}

std::string BuildHtmlErrorText(const TVvModuleOptions& options, std::string_view text,
                               bool addOkButton, std::string_view pageId) {
    std::string html = EscapeHtml(text);
    // The button is added after escaping, so its markup stays live.
    if (addOkButton) html += OkButtonHtml;
    return ErrorPageFromLayout(options, html, pageId);
}

std::string ReportErrorPage(const TVvModuleOptions& options, std::string_view reportText,
                            std::string_view pageId) {
    std::string page = BuildHtmlErrorText(
        options, options.GetText(3) + "\r\n\r\n" + std::string(reportText), true, pageId);
    // A layout without the tag loses the button with the text: it goes at
    // the end then.
    if (runtime::LowerCase(page).find(runtime::LowerCase(OkButtonHtml)) == std::string::npos) {
        page += OkButtonHtml;
    }
    return page;
}

std::string CgiErrorResponse(std::string_view page) {
    // Content-Length is the page's size in bytes, not in characters.
    return "Status: 500 Internal Server Error\r\nContent-Type: text/html\r\nContent-Length: " +
           std::to_string(page.size()) + "\r\n\r\n" + std::string(page);
}

std::u16string WinCgiOutputFile(const std::vector<std::u16string>& parameters) {
    if (parameters.empty()) return {};
    const std::u16string& profile = parameters[0];
    const int64_t size = runtime::os::FileSize(profile);
    // A negative size or one above 102400 bytes means no WinCGI request.
    if (size < 0 || size > largestProfile) return {};
    const runtime::TIniFile ini(profile);
    // Without a request method, the profile is not taken as a CGI request.
    if (ini.ReadString("CGI", "Request Method", "").empty()) return {};
    const std::u16string output =
        parameters.size() >= 3 ? parameters[2]
                               : runtime::AnsiToWide(ini.ReadString("System", "Output File", ""));
    // The output file must already exist; otherwise the result is "".
    return !output.empty() && runtime::os::FileExists(output) ? output : std::u16string();
}

void WriteWinCgiResponse(const std::u16string& outputFile, std::string_view page) {
    const std::string response = CgiErrorResponse(page);
    // fmCreate replaces whatever the file held before.
    runtime::TFileStream file(outputFile, runtime::fmCreate);
    file.WriteBuffer(response.data(), static_cast<int64_t>(response.size()));
}

void SaveLastHtmlPage(const TVvModuleOptions& options, const std::u16string& tempFolder,
                      std::string_view text) {
    // Without the flag, nothing is written.
    if ((options.SendFlags() & sfLastHtmlPage) == 0) return;
    try {
        // Any runtime error while creating or writing the file is swallowed.
        runtime::TFileStream file(tempFolder + std::u16string(LastHtmlPageName), runtime::fmCreate);
        file.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    } catch (const runtime::Exception&) {
        // The page is only an attachment: a report goes on without it.
    }
}

std::string ReadLastHtmlPage(const std::u16string& tempFolder) {
    const std::u16string name = tempFolder + std::u16string(LastHtmlPageName);
    try {
        // A file that is missing or unreadable gives "".
        if (!runtime::os::FileExists(name)) return {};
        runtime::TFileStream file(name, runtime::fmOpenRead | runtime::fmShareDenyNone);
        // The whole file is read into a buffer sized to it.
        std::string text(static_cast<size_t>(file.Size()), '\0');
        file.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
        return text;
    } catch (const runtime::Exception&) {
        return {};
    }
}

}  // namespace crashreport
