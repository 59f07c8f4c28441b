#pragma once

// The files a sent report carries besides its text, where each lies while
// the report is sent, and the name it travels under:
//
//   log copy          temporary folder + the log's file name    LogInMailBody clear
//   screenshot        temporary folder + "Screenshot.png"       SendFlags 0x10, and chosen
//   last HTML page    temporary folder + "LastHTMLPage.html"    SendFlags 0x40, and kept
//   XML log           temporary folder + the log's name, ".xml" SendFlags 0x08
//   packed files      temporary folder + "CompressFiles.tgz"    always (used with SendFlags 0x200)
//   extra files       the ";"-separated names of ExtraFiles
//
// A name that is not wanted is empty.

#include <string>
#include <string_view>
#include <vector>

#include "crashreport/options/options.h"
#include "runtime/datetime.h"

namespace crashreport {

// The last page a web program sent, kept in the temporary folder.
inline constexpr std::u16string_view LastHtmlPageName = u"LastHTMLPage.html";

// What the names depend on: the report's options and time, the folders,
// and the choices made while the report was shown.
struct TAttachmentContext {
    const TVvModuleOptions* Options = nullptr;
    // With a trailing delimiter.
    std::u16string TempFolder;
    // The log file's full name.
    std::u16string LogFileName;
    runtime::TDateTime ExceptionTime = 0;
    // The dialog's screenshot choice.
    bool ScreenshotChosen = false;
    // A last HTML page of a web program was kept.
    bool HtmlPageKept = false;
    // The report text as mailed (or the whole log), for the XML log when
    // no log copy is sent.
    std::string MailLogCopy;
};

std::u16string LogCopyFile(const TAttachmentContext& c);
std::u16string ScreenshotFile(const TAttachmentContext& c);
std::u16string ChosenScreenshotFile(const TAttachmentContext& c);
std::u16string LastHtmlPageFile(const TAttachmentContext& c);
std::u16string KeptHtmlPageFile(const TAttachmentContext& c);
std::u16string XmlLogFile(const TAttachmentContext& c);
std::u16string PackedFile(const TAttachmentContext& c);

// The name a file is given inside a mail, an upload or an archive: its
// file-name part, with SendFlags 0x100 "_" and the report's time
// ("yyyymmddhhnnss") before the extension.
std::u16string AttachmentName(const TAttachmentContext& c, std::u16string_view fileName);

// Writes the XML form of the log copy, or of the mailed text when no copy
// is sent, to XmlLogFile (nothing when that is empty). The runtime's file
// errors when it cannot.
void SaveXmlLog(const TAttachmentContext& c);

// The extra files first, then the log copy, the chosen screenshot, the kept
// HTML page and the XML log, each when wanted.
std::vector<std::u16string> BuildAttachmentList(const TAttachmentContext& c);

}  // namespace crashreport
