/*
 * Derives the paths of the files sent with a report from the options' flags and from the choices
 * made while the report was shown. Each path is the temporary folder plus a fixed or log-derived
 * name, or it is empty when the file is not wanted; the Chosen and Kept variants add the user's
 * choice to the flag test. BuildAttachmentList gathers the non-empty paths, AttachmentName gives
 * the name each travels under, and SaveXmlLog writes the XML log from the log copy or, when there
 * is none, from the mailed text.
 */
#include "crashreport/report/attachments.h"

#include "crashreport/options/texthelpers.h"
#include "crashreport/report/logfile.h"
#include "runtime/os/paths.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

constexpr char16_t screenshotName[] = u"Screenshot.png";
constexpr char16_t packedName[] = u"CompressFiles.tgz";

// This is plain concatenation, so TempFolder must already end with a delimiter.
std::u16string inTemp(const TAttachmentContext& c, std::u16string_view name) {
    return c.TempFolder + std::u16string(name);
}

std::u16string logName(const TAttachmentContext& c) {
    return runtime::os::ExtractFileName(c.LogFileName);
}

bool sendFlag(const TAttachmentContext& c, uint16_t flag) {
    return (c.Options->SendFlags() & flag) != 0;
}

}  // namespace

std::u16string LogCopyFile(const TAttachmentContext& c) {
    return c.Options->LogInMailBody() ? std::u16string() : inTemp(c, logName(c));
}

std::u16string ScreenshotFile(const TAttachmentContext& c) {
    return sendFlag(c, sfScreenshot) ? inTemp(c, screenshotName) : std::u16string();
}

std::u16string ChosenScreenshotFile(const TAttachmentContext& c) {
    return c.ScreenshotChosen ? ScreenshotFile(c) : std::u16string();
}

std::u16string LastHtmlPageFile(const TAttachmentContext& c) {
    return sendFlag(c, sfLastHtmlPage) ? inTemp(c, LastHtmlPageName) : std::u16string();
}

std::u16string KeptHtmlPageFile(const TAttachmentContext& c) {
    return c.HtmlPageKept ? LastHtmlPageFile(c) : std::u16string();
}

std::u16string XmlLogFile(const TAttachmentContext& c) {
    // e.g. a log L\prog_HOST.elf gives TempFolder + prog_HOST.xml.
    return sendFlag(c, sfXmlLog) ? inTemp(c, runtime::os::ChangeFileExt(logName(c), u".xml"))
                                 : std::u16string();
}

std::u16string PackedFile(const TAttachmentContext& c) {
    return inTemp(c, packedName);
}

std::u16string AttachmentName(const TAttachmentContext& c, std::u16string_view fileName) {
    const std::u16string name = runtime::os::ExtractFileName(fileName);
    if (!sendFlag(c, sfDateInFileNames)) return name;
    const std::u16string extension = runtime::os::ExtractFileExt(name);
    // The stamp goes before the last extension only: a.b.tgz becomes a.b_<stamp>.tgz, and a name
    // without an extension, like README, gets the stamp at its end.
    return name.substr(0, name.size() - extension.size()) + u"_" +
           runtime::AnsiToWide(runtime::FormatDateTime("yyyymmddhhnnss", c.ExceptionTime)) +
           extension;
}

void SaveXmlLog(const TAttachmentContext& c) {
    const std::u16string target = XmlLogFile(c);
    if (target.empty()) return;
    const std::u16string copy = LogCopyFile(c);
    // When a log copy is sent, it is read back from its file; otherwise the mailed text becomes a
    // single entry.
    if (!copy.empty()) {
        TLogFile(copy).SaveXML(target);
        return;
    }
    // The file name only tells where the log would be saved: it is not read.
    TLogFile log(std::u16string{});
    log.AddEntry(c.MailLogCopy, 1);
    log.SaveXML(target);
}

std::vector<std::u16string> BuildAttachmentList(const TAttachmentContext& c) {
    std::vector<std::u16string> list;
    for (const std::string& name : SplitBySet(";", c.Options->ExtraFiles())) {
        // Pieces that come out empty are skipped, so doubled separators add nothing.
        if (!name.empty()) list.push_back(runtime::AnsiToWide(name));
    }
    for (const std::u16string& file :
         {LogCopyFile(c), ChosenScreenshotFile(c), KeptHtmlPageFile(c), XmlLogFile(c)}) {
        if (!file.empty()) list.push_back(file);
    }
    return list;
}

}  // namespace crashreport
