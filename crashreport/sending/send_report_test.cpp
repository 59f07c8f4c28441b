/*
 * Tests SendReportNow, the step that sends one crash report through a mail channel and an upload
 * channel, using recording channels and a recording desktop whose fields the tests read back. For
 * each test the fixture builds a folder under the system temp directory, with "temp" and "logs"
 * subfolders. It also sets options pointing at local addresses and a request whose warnings are
 * collected in warnings_. Each test sets mail and upload modes and flags on options_, calls Send,
 * then checks the recorded calls, file names, message boxes, warnings and what is left in the two
 * folders. As the cases show, mail mode 1 goes through MAPI, 2 through SMTP and 3 through MX, and
 * upload modes 1, 2 and 3 go through HTTP, HTTPS and FTP.
 */
#include "crashreport/sending/send_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "crashreport/testing/file_readers.h"
#include "crashreport/testing/recording_senders.h"
#include "runtime/strings.h"

namespace crashreport {
namespace {

namespace fs = std::filesystem;
using testing::TRecordingChannels;
using testing::TRecordingDesktop;

class SendReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Naming the folder after the test keeps tests from sharing files, and removing it first
        // clears anything an earlier aborted run may have left.
        root_ = fs::temp_directory_path() / ("crashreport_send_" + std::string(info->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "temp");
        fs::create_directories(root_ / "logs");
        options_.SetMailRecipients("dev@x.test");
        options_.SetMailSubject("Report");
        options_.SetMailBody("Body");
        options_.SetSmtpServer("127.0.0.1");
        options_.SetUploadURL("http://127.0.0.1:8080/up/");
        options_.SetLogInMailBody(0);
        options_.SetSendFlags(0);
        request_.Files.Options = &options_;
        // Appending an empty element ends the folder path with a separator.
        request_.Files.TempFolder = (root_ / "temp" / "").u16string();
        request_.Files.LogFileName = (root_ / "logs" / "program.elf").u16string();
        // The exception time feeds the dated file names, and the tests rebuild those names with
        // FormatDateTime on the same value.
        request_.Files.ExceptionTime = 46000.5;
        // Both fields hold the same text, so checks on the archived log, the clipboard and the
        // mail link can all expect "the report" whichever field feeds them.
        request_.Files.MailLogCopy = "the report";
        request_.ReportText = "the report";
        // Every warning is kept with its code, so tests can count them or check the last one.
        request_.OnWarning = [this](TVuvuvuVozErrorCode code, const std::string& message) {
            warnings_.push_back({code, message});
        };
    }
    void TearDown() override { fs::remove_all(root_); }

    // Every test sends through this, so the members it passes can be changed between calls.
    bool Send() { return SendReportNow(request_, channels_, desktop_, events_); }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const fs::path path = root_ / name;
        // Binary mode writes the bytes as given, and the temporary stream is flushed and closed at
        // the end of the statement.
        std::ofstream(path, std::ios::binary) << bytes;
        // Returns the full path, which tests join with ";" into the extra files list.
        return path.string();
    }
    std::vector<std::string> FilesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_ / folder))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no set order, so sorting lets tests compare whole lists and take
        // kept[0] as the earliest dated name.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
    TVvModuleOptions options_{"program.exe", false};
    TSendRequest request_;
    TRecordingChannels channels_;
    TRecordingDesktop desktop_;
    TSendEvents events_;
    std::vector<std::pair<TVuvuvuVozErrorCode, std::string>> warnings_;
};

TEST_F(SendReportTest, TheResultSaysSentOnlyWhenMailAndUploadBothWent) {
    struct Case {
        bool mail, upload, sent;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                         Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.mail) + std::to_string(c.upload));
        options_.SetMailMode(2);
        options_.SetUploadMode(1);
        options_.SetSendFlags(sfShowResult);
        options_.SetBehaviourFlags(bfClipboardOnSendFailure);
        // The recording objects accumulate calls, boxes and clipboard texts, so each case starts
        // from fresh ones.
        channels_ = {};
        desktop_ = {};
        channels_.SmtpResult = c.mail;
        channels_.UploadResult = c.upload;
        EXPECT_EQ(Send(), c.sent);
        // Both channels run in every case, SMTP and then HTTP, even after the mail has failed.
        EXPECT_EQ(channels_.Calls, (std::vector<std::string>{"SMTP", "HTTP"}));
        ASSERT_EQ(desktop_.Boxes.size(), 1u);
        EXPECT_EQ(desktop_.Boxes[0].Caption, "Information.");
        EXPECT_EQ(desktop_.Boxes[0].Text, c.sent ? "The message was sent successfully."
                                                 : "Sorry, sending the message didn't work.");
        // Success and failure boxes differ in their flags as well as in their text.
        EXPECT_EQ(desktop_.Boxes[0].Flags, c.sent ? 0x242040u : 0x242010u);
        // With bfClipboardOnSendFailure the report text reaches the clipboard only when sending
        // failed.
        EXPECT_EQ(desktop_.Clipboard,
                  c.sent ? std::vector<std::string>{} : std::vector<std::string>{"the report"});
    }
}

TEST_F(SendReportTest, OnlyAFailedMapiMailFallsBackToTheMailLink) {
    struct Case {
        int mode;
        TMapiResult mapi;
        std::vector<std::string> calls;
        bool sent;
    };
    // Only a failed MAPI mail tries the mailto link, which then counts as sent. A cancelled MAPI
    // mail stops there, and failed SMTP or MX mail has no fallback.
    const Case cases[] = {
        {1, TMapiResult::Sent, {"MAPI"}, true},
        {1, TMapiResult::Failed, {"MAPI", "mailto"}, true},
        {1, TMapiResult::Cancelled, {"MAPI"}, false},
        {2, TMapiResult::Failed, {"SMTP"}, false},
        {3, TMapiResult::Failed, {"MX"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        options_.SetMailMode(static_cast<uint8_t>(c.mode));
        channels_ = {};
        channels_.MapiResult = c.mapi;
        // Failing SMTP makes the table expect modes 2 and 3 to end unsent.
        channels_.SmtpResult = false;
        warnings_.clear();
        EXPECT_EQ(Send(), c.sent);
        EXPECT_EQ(channels_.Calls, c.calls);
    }
    // The link carries the mail body; the report is added to it there.
    options_.SetMailMode(1);
    channels_ = {};
    channels_.MapiResult = TMapiResult::Failed;
    // With the log in the mail body, the link gets the body and the report as separate fields
    // rather than one joined text.
    options_.SetLogInMailBody(1);
    warnings_.clear();
    EXPECT_TRUE(Send());
    EXPECT_EQ(channels_.Mail.Body, "Body");
    EXPECT_EQ(channels_.Mail.Report, "the report");
    ASSERT_EQ(warnings_.size(), 1u);
    // The MAPI failure is still reported once, even though the fallback went out.
    EXPECT_EQ(warnings_[0].first, eeEmailMAPIError);
}

TEST_F(SendReportTest, FailuresBecomeWarningsOfTheirChannel) {
    struct Case {
        int mail, upload;
        TVuvuvuVozErrorCode code;
        std::string message;
    };
    const Case cases[] = {
        {2, 0, eeEmailSMTPError, "[SMTP] refused"}, {1, 0, eeEmailShellError, "refused"},
        {0, 1, eeWebHTTPError, "refused"},          {0, 2, eeWebHTTPSError, "refused"},
        {0, 3, eeWebFTPError, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mail) + "/" + std::to_string(c.upload));
        options_.SetMailMode(static_cast<uint8_t>(c.mail));
        options_.SetUploadMode(static_cast<uint8_t>(c.upload));
        channels_ = {};
        // Every channel fails, MAPI included, so mail mode 1 falls back to mailto, which fails as
        // well.
        channels_.SmtpResult = channels_.MailtoResult = channels_.UploadResult = false;
        channels_.MapiResult = TMapiResult::Failed;
        warnings_.clear();
        EXPECT_FALSE(Send());
        ASSERT_FALSE(warnings_.empty());
        // The channel's own warning comes last; mode 1 warns about MAPI first, hence back(). Only
        // the SMTP message carries a "[SMTP]" prefix.
        EXPECT_EQ(warnings_.back().first, c.code);
        EXPECT_EQ(warnings_.back().second, c.message);
    }
}

TEST_F(SendReportTest, TheProgressWindowShowsWarningsWhileItIsOpen) {
    options_.SetMailMode(2);
    options_.SetUploadMode(1);
    options_.SetSendFlags(0);
    channels_.SmtpResult = false;
    Send();
    // Without sfShowProgress no window opens, and the failed SMTP send shows no box because
    // sfShowResult is off too.
    EXPECT_EQ(desktop_.ProgressShown, 0);
    EXPECT_TRUE(desktop_.Boxes.empty());

    options_.SetSendFlags(sfShowProgress);
    Send();
    // One window per channel, each closed, and each warning shown in it.
    EXPECT_EQ(desktop_.ProgressShown, 2);
    EXPECT_EQ(desktop_.ProgressClosed, 2);
    EXPECT_EQ(desktop_.Labels, std::vector<std::string>{"Message 1/2: Sending message..."});
    ASSERT_EQ(desktop_.Boxes.size(), 1u);
    EXPECT_EQ(desktop_.Boxes[0].Caption, "Error.");
    EXPECT_EQ(desktop_.Boxes[0].Text, "[SMTP] refused");
    // The error box uses the same flags as the failure result box in the first test.
    EXPECT_EQ(desktop_.Boxes[0].Flags, 0x242010u);

    // Without a window, sending goes on all the same.
    desktop_ = {};
    // With the desktop refusing the window, the channel is handed a null progress, as the check
    // below shows.
    desktop_.CanShowProgress = false;
    channels_ = {};
    // channels_ was reset, so its results are back to their defaults, which succeed here.
    EXPECT_TRUE(Send());
    EXPECT_EQ(channels_.Progress, nullptr);
}

TEST_F(SendReportTest, AnActionHandlerThatClearsSuccessSkipsItsChannel) {
    options_.SetMailMode(2);
    options_.SetUploadMode(3);
    std::vector<int> actions;
    // The handler sees each action before it runs and may clear success to skip it; here only
    // action 4 is refused.
    events_.OnAction = [&](int action, bool& success) {
        actions.push_back(action);
        if (action == 4) success = false;
    };
    // With the mail skipped the report counts as unsent, though the FTP upload still runs, and
    // actions 6 and 7 still reach the handler.
    EXPECT_FALSE(Send());
    EXPECT_EQ(channels_.Calls, std::vector<std::string>{"FTP"});
    EXPECT_EQ(actions, (std::vector<int>{4, 6, 7}));
}

TEST_F(SendReportTest, AnErrorHandlerThatRetriesTwiceGivesThreeAttempts) {
    options_.SetMailMode(2);
    options_.SetUploadMode(1);
    options_.SetSendFlags(sfShowProgress);
    channels_.SmtpResult = false;
    channels_.UploadResult = false;
    std::vector<int> errors;
    events_.OnError = [&](int action, bool& retry) {
        errors.push_back(action);
        // Retries while this action has failed at most twice: counts 1 and 2 retry and count 3
        // gives up, so each channel is tried three times.
        retry = std::count(errors.begin(), errors.end(), action) <= 2;
    };
    EXPECT_FALSE(Send());
    EXPECT_EQ(channels_.Calls,
              (std::vector<std::string>{"SMTP", "SMTP", "SMTP", "HTTP", "HTTP", "HTTP"}));
    EXPECT_EQ(errors, (std::vector<int>{5, 5, 5, 7, 7, 7}));
    // Across all the retries, every progress window that opened is closed again.
    EXPECT_EQ(desktop_.ProgressShown, desktop_.ProgressClosed);
}

TEST_F(SendReportTest, PackedFilesTravelAsOneArchive) {
    const std::string files = WriteFile("a.txt", "first") + ";" + WriteFile("b.bin", "second") +
                              ";" + WriteFile("c.dat", "third");
    options_.SetExtraFiles(files);
    options_.SetMailMode(2);
    for (const bool dated : {false, true}) {
        SCOPED_TRACE(dated);
        // sfPackFiles turns the files into one .tgz, and sfDateInFileNames adds the exception time
        // to its name.
        options_.SetSendFlags(sfPackFiles | (dated ? sfDateInFileNames : 0));
        channels_.Calls.clear();
        EXPECT_TRUE(Send());
        // Exactly one attachment, and it existed on disk when the channel saw it.
        ASSERT_EQ(channels_.Names.size(), 1u);
        EXPECT_TRUE(channels_.Present[0]);
        EXPECT_EQ(
            channels_.Names[0],
            dated ? "CompressFiles_" + runtime::FormatDateTime("yyyymmddhhnnss", 46000.5) + ".tgz"
                  : "CompressFiles.tgz");
        // The archive, like every file this step wrote, is gone afterwards.
        EXPECT_TRUE(FilesIn("temp").empty());
    }
}

TEST_F(SendReportTest, ThePackedArchiveHoldsTheReportsFiles) {
    options_.SetExtraFiles(WriteFile("a.txt", "first") + ";" + WriteFile("b.bin", "second"));
    options_.SetMailMode(2);
    options_.SetSendFlags(sfPackFiles);
    // bfKeepPackedFiles keeps the archive of a report that failed to send.
    options_.SetBehaviourFlags(bfKeepPackedFiles);
    channels_.SmtpResult = false;
    EXPECT_FALSE(Send());
    // The failed report's archive is moved beside the log and read there.
    const std::vector<std::string> kept = FilesIn("logs");
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream file(root_ / "logs" / kept[0], std::ios::binary);
    // ReadTgz reports problems in Error, which stays empty when the archive parsed.
    const auto tgz = testing::ReadTgz(std::string(std::istreambuf_iterator<char>(file), {}));
    ASSERT_EQ(tgz.Error, "");
    std::vector<std::string> names;
    for (const auto& m : tgz.Members) names.push_back(m.Name);
    // The archive holds the extra files under their bare names, plus the report's log named after
    // LogFileName.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.bin", "program.elf"}));
    // The log member holds the report text followed by three CR LF pairs.
    EXPECT_EQ(tgz.Members[2].Data, "the report\r\n\r\n\r\n");
    EXPECT_TRUE(FilesIn("temp").empty());
}

TEST_F(SendReportTest, ElevenFailedReportsLeaveTenKeptCopies) {
    options_.SetExtraFiles(WriteFile("a.txt", "first"));
    options_.SetUploadMode(3);
    options_.SetBehaviourFlags(bfKeepPackedFiles);
    channels_.UploadResult = false;
    for (int i = 0; i < 11; ++i) {
        // Each report is i/86400 of a day, that is i seconds, later than the first, so each dated
        // archive name differs.
        request_.Files.ExceptionTime = 46000.5 + i / 86400.0;
        EXPECT_FALSE(Send());
    }
    const std::vector<std::string> kept = FilesIn("logs");
    // Only ten are kept: the one from i = 0 is removed, so the earliest remaining is the one from
    // i = 1.
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept[0], "CompressFiles_" +
                           runtime::FormatDateTime("yyyymmddhhnnss", 46000.5 + 1 / 86400.0) +
                           ".tgz");
    // A report that went out keeps nothing.
    channels_.UploadResult = true;
    EXPECT_TRUE(Send());
    // The successful send adds no eleventh file and removes none.
    EXPECT_EQ(FilesIn("logs").size(), 10u);
}

TEST_F(SendReportTest, AChannelThatRaisesLeavesNoTemporaryFile) {
    options_.SetMailMode(2);
    // sfXmlLog adds an XML log to the files the step writes, so the exception comes while several
    // temporary files exist.
    options_.SetSendFlags(sfPackFiles | sfXmlLog);
    options_.SetExtraFiles(WriteFile("a.txt", "first"));
    // A file the step did not make stays.
    WriteFile("temp/Screenshot.png", "picture");
    // Raise makes the recording channel throw std::runtime_error, which SendReportNow lets through
    // to the caller.
    channels_.Raise = true;
    EXPECT_THROW(Send(), std::runtime_error);
    // Every file the step wrote is removed despite the exception, and nothing is moved to logs.
    EXPECT_EQ(FilesIn("temp"), std::vector<std::string>{"Screenshot.png"});
    EXPECT_EQ(FilesIn("logs"), std::vector<std::string>{});
}

TEST_F(SendReportTest, TheReportsFilesAreWrittenAndCanBeChanged) {
    options_.SetMailMode(2);
    options_.SetUploadMode(1);
    options_.SetSendFlags(sfXmlLog | sfDateInFileNames);
    // A DNS server list that must reach the SMTP job unchanged.
    request_.Dns.List = {{"127.0.0.1", 5353}};
    std::vector<std::string> seen;
    // The handler gets the attachment paths and may edit the list; it appends one that does not
    // exist.
    events_.OnAttachedFiles = [&](std::vector<std::u16string>& files) {
        for (const auto& f : files) seen.push_back(fs::path(f).filename().string());
        files.push_back(u"/no/such/file");
    };
    // Replaces the web form fields sent with the upload.
    events_.OnWebFields = [](std::vector<std::string>& names, std::vector<std::string>& values) {
        names = {"user"};
        values = {"42"};
    };
    EXPECT_TRUE(Send());
    // The handler sees the undated names of the log and the XML log.
    EXPECT_EQ(seen, (std::vector<std::string>{"program.elf", "program.xml"}));
    const std::string time = runtime::FormatDateTime("yyyymmddhhnnss", 46000.5);
    // The missing file is dropped; the others go under their dated names.
    EXPECT_EQ(channels_.Names,
              (std::vector<std::string>{"program_" + time + ".elf", "program_" + time + ".xml"}));
    EXPECT_EQ(channels_.Present, (std::vector<bool>{true, true}));
    EXPECT_EQ(channels_.Smtp.Body, "Body");
    ASSERT_EQ(channels_.Smtp.Dns.List.size(), 1u);
    // Port 5353 shows that the request's DNS list is passed through as given.
    EXPECT_EQ(channels_.Smtp.Dns.List[0].Port, 5353);
    EXPECT_EQ(channels_.Upload.FieldNames, std::vector<std::string>{"user"});
    EXPECT_EQ(channels_.Upload.FieldValues, std::vector<std::string>{"42"});
    EXPECT_EQ(channels_.Upload.Target.Host, "127.0.0.1");
    EXPECT_EQ(channels_.Upload.Target.Port, 8080);
    // The upload URL is split into host, port and a path without its slashes.
    EXPECT_EQ(channels_.Upload.Target.Path, "up");
    // The dated copies written for sending are gone afterwards.
    EXPECT_TRUE(FilesIn("temp").empty());

    // With the report in the body no copy is written.
    options_.SetLogInMailBody(1);
    options_.SetSendFlags(0);
    EXPECT_TRUE(Send());
    EXPECT_TRUE(channels_.Names.empty());
    // The report is appended to the body after three CR LF pairs instead of being attached.
    EXPECT_EQ(channels_.Smtp.Body, "Body\r\n\r\n\r\nthe report");
}

TEST_F(SendReportTest, ALogInTheTemporaryFolderIsNeitherOverwrittenNorRemoved) {
    // The log sits in the temporary folder itself, where the step writes its copies.
    request_.Files.LogFileName = (root_ / "temp" / "program.elf").u16string();
    WriteFile("temp/program.elf", "the whole log");
    options_.SetMailMode(2);
    EXPECT_TRUE(Send());
    // It goes out under its own undated name.
    EXPECT_EQ(channels_.Names, std::vector<std::string>{"program.elf"});
    std::ifstream log(root_ / "temp" / "program.elf", std::ios::binary);
    // The step neither overwrites the log's bytes nor deletes it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), "the whole log");
}

}  // namespace
}  // namespace crashreport
