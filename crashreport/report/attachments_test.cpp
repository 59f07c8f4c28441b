/*
 * Checks the attachment names against a fixed report: which files the list holds, and in what
 * order, for each combination of flags and choices; how the report time is stamped into names; and
 * which source the XML log is made from. Report builds options for prog.exe with the temporary
 * folder T and the log in folder L.
 */
#include "crashreport/report/attachments.h"

#include <gtest/gtest.h>

#include <functional>

#include "crashreport/report/logfile.h"
#include "crashreport/report/tgz_test_files.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"

namespace crashreport {
namespace {

// A file in the folder, with the system's path delimiter.
std::u16string in(std::u16string_view folder, std::u16string_view name) {
    // IncludeTrailingPathDelimiter makes the expected paths use the same delimiter that TempFolder
    // carries.
    return runtime::os::IncludeTrailingPathDelimiter(folder) + std::u16string(name);
}
std::u16string T(std::u16string_view name) {
    return in(u"T", name);
}

struct Report {
    TVvModuleOptions Options{"prog.exe", false};
    TAttachmentContext Context;
    Report() {
        Context.Options = &Options;
        // T(u"") is T with a trailing delimiter, as TempFolder requires.
        Context.TempFolder = T(u"");
        Context.LogFileName = in(u"L", u"prog_HOST.elf");
        Context.ExceptionTime =
            runtime::EncodeDate(2026, 12, 8) + runtime::EncodeTime(19, 30, 5, 0);
    }
};

TEST(Attachments, TheListHoldsTheWantedFilesInOrder) {
    const struct {
        const char* what;
        std::function<void(Report&)> change;
        std::vector<std::u16string> list;
    } cases[] = {
        {"defaults: the log copy only", [](Report&) {}, {T(u"prog_HOST.elf")}},
        {"everything",
         [](Report& s) {
             s.Options.SetSendFlags(sfScreenshot | sfLastHtmlPage | sfXmlLog);
             // Spaces around names and the empty pieces between separators are dropped from the
             // list.
             s.Options.SetExtraFiles(" a.txt ; ; ;b.txt ");
             s.Context.ScreenshotChosen = true;
             s.Context.HtmlPageKept = true;
         },
         {u"a.txt", u"b.txt", T(u"prog_HOST.elf"), T(u"Screenshot.png"), T(u"LastHTMLPage.html"),
          T(u"prog_HOST.xml")}},
        {"the log in the mail body",
         [](Report& s) {
             // The log goes in the body, so no log copy is listed, while the XML log still is.
             s.Options.SetLogInMailBody(1);
             s.Options.SetSendFlags(sfXmlLog);
         },
         {T(u"prog_HOST.xml")}},
        {"a screenshot not chosen and no page kept",
         [](Report& s) { s.Options.SetSendFlags(sfScreenshot | sfLastHtmlPage); },
         {T(u"prog_HOST.elf")}},
        {"chosen, but not taken",
         [](Report& s) {
             // The choices alone list nothing, because each file also needs its send flag.
             s.Options.SetSendFlags(0);
             s.Context.ScreenshotChosen = true;
             s.Context.HtmlPageKept = true;
         },
         {T(u"prog_HOST.elf")}},
    };
    for (const auto& c : cases) {
        Report s;
        c.change(s);
        EXPECT_EQ(BuildAttachmentList(s.Context), c.list) << c.what;
    }
    Report s;
    EXPECT_EQ(PackedFile(s.Context), T(u"CompressFiles.tgz"));
    // The default options carry the screenshot flag, so its path is named, but while it is not
    // chosen ChosenScreenshotFile stays empty.
    EXPECT_EQ(ScreenshotFile(s.Context), T(u"Screenshot.png"));
    EXPECT_EQ(ChosenScreenshotFile(s.Context), u"");
}

TEST(Attachments, NamesCarryTheReportTimeWhenAsked) {
    Report s;
    EXPECT_EQ(AttachmentName(s.Context, T(u"Screenshot.png")), u"Screenshot.png");
    s.Options.SetSendFlags(s.Options.SendFlags() | sfDateInFileNames);
    const std::pair<std::u16string, std::u16string> cases[] = {
        {T(u"Screenshot.png"), u"Screenshot_20261208193005.png"},
        {u"README", u"README_20261208193005"},
        {u"a.b.tgz", u"a.b_20261208193005.tgz"},
    };
    for (const auto& [file, name] : cases) EXPECT_EQ(AttachmentName(s.Context, file), name);
}

TEST_F(ArchiveTest, TheXmlLogIsMadeFromTheLogCopyOrTheMailedText) {
    Report s;
    s.Context.TempFolder = Path(u"");
    s.Context.MailLogCopy = "VuvuvuVoz 5.0.2\r\n\r\nmailed";
    // The default options lack the XML flag, so XmlLogFile is empty and nothing is written.
    SaveXmlLog(s.Context);
    EXPECT_TRUE(runtime::os::FileNamesIn(Folder()).empty());

    s.Options.SetSendFlags(sfXmlLog);
    // The copy is saved where LogCopyFile points, which is the file SaveXmlLog reads.
    TLogFile copy(LogCopyFile(s.Context));
    // Reports end with a line end.
    copy.AddEntry("VuvuvuVoz 5.0.2\r\n\r\nfirst\r\n", 10);
    copy.AddEntry("VuvuvuVoz 5.0.1\r\n\r\nsecond\r\n", 10);
    copy.Save();
    SaveXmlLog(s.Context);
    const std::string fromCopy = ReadFile(XmlLogFile(s.Context));
    EXPECT_TRUE(fromCopy.starts_with("<Doc>\r\n  <Log Version=\"5.0.2\">\r\n"));
    EXPECT_NE(fromCopy.find("  <Log Version=\"5.0.1\">\r\n"), std::string::npos);

    s.Options.SetLogInMailBody(1);
    // With the log in the mail body there is no copy, so the mailed text is used even though the
    // copy's file remains; a single Log element shows this.
    SaveXmlLog(s.Context);
    const std::string fromMail = ReadFile(XmlLogFile(s.Context));
    EXPECT_TRUE(fromMail.starts_with("<Doc>\r\n  <Log Version=\"5.0.2\">\r\n")) << fromMail;
    EXPECT_EQ(fromMail.find("<Log"), fromMail.rfind("<Log")) << fromMail;
}

}  // namespace
}  // namespace crashreport
