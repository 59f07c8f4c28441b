/*
 * Tests the reporter's handling of its own failures. One test covers the offer to mail its log,
 * which falls from Simple MAPI to the mail link and then to a notice to send the file by hand.
 * Another covers the text of a failed step's warning, and a third covers the trimming of the log
 * to its size limit. The mail test runs against recording channel and desktop doubles whose
 * answers and results each case sets. The log tests write a real file in a folder made for each
 * test.
 */
#include "crashreport/sending/internal_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "crashreport/testing/recording_senders.h"
#include "runtime/exceptions.h"

namespace crashreport {
namespace {

namespace fs = std::filesystem;

class InternalErrorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the running test, so no two tests share a log. It is emptied
        // before use so a file from an earlier run cannot reach the checks.
        folder_ = fs::temp_directory_path() / ("crashreport_internal_" + std::string(info->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::u16string LogFile() const { return (folder_ / "program.log").u16string(); }
    // Read in binary so the log's "\r\n" line ends reach the checks unchanged.
    std::string LogText() const {
        std::ifstream in(folder_ / "program.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
};

TEST_F(InternalErrorTest, TheMailOfTheLogIsOfferedAndFallsBackToTheMailLinkAndToTheUser) {
    { std::ofstream(folder_ / "program.log", std::ios::binary) << "Section: 16\r\n"; }
    struct Case {
        const char* what;
        int answer;
        TMapiResult mapi;
        bool mailto;
        std::vector<std::string> calls;
        bool toldToSendByHand;
    };
    // Any answer but kAnswerYes (7 here) ends the offer after the question. On yes, MAPI is tried
    // first, and a Failed result falls through to the mail link. Only when that also fails is a
    // second, "Information" box shown. Cancelled stops without trying the mail link.
    const Case cases[] = {
        {"declined", 7, TMapiResult::Sent, true, {}, false},
        {"mailed", kAnswerYes, TMapiResult::Sent, true, {"MAPI"}, false},
        {"cancelled in the mail program",
         kAnswerYes,
         TMapiResult::Cancelled,
         true,
         {"MAPI"},
         false},
        {"by the mail link", kAnswerYes, TMapiResult::Failed, true, {"MAPI", "mailto"}, false},
        {"not at all", kAnswerYes, TMapiResult::Failed, false, {"MAPI", "mailto"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TRecordingChannels channels;
        testing::TRecordingDesktop desktop;
        desktop.Answer = c.answer;
        channels.MapiResult = c.mapi;
        channels.MailtoResult = c.mailto;
        OfferInternalBugMail(LogFile(), "Disk full", channels, desktop);
        ASSERT_FALSE(desktop.Boxes.empty());
        EXPECT_EQ(desktop.Boxes[0].Caption, "Probably internal bug");
        EXPECT_EQ(desktop.Boxes[0].Text,
                  "Error: 'Disk full'\r\n\r\nThis is an internal VuvuvuVoz bug.\r\nDo you want "
                  "to send the bug information to VuvuvuVoz author?");
        EXPECT_EQ(desktop.Boxes[0].Flags, 0x242014u);
        EXPECT_EQ(channels.Calls, c.calls);
        // The mail's fields are checked only when a channel was called. The attachment carries the
        // log's file name and is present.
        if (!c.calls.empty()) {
            EXPECT_EQ(channels.Mail.Recipients, std::string(kInternalBugAddress));
            EXPECT_EQ(channels.Mail.Subject, "VuvuvuVoz 5.0.2 critical bug.");
            EXPECT_EQ(channels.Mail.Body, "VuvuvuVoz 5.0.2 critical bug.");
            EXPECT_EQ(channels.Names, std::vector<std::string>{"program.log"});
            EXPECT_EQ(channels.Present, std::vector<bool>{true});
            EXPECT_EQ(channels.Mail.Report, "Section: 16\r\n");
        }
        ASSERT_EQ(desktop.Boxes.size(), c.toldToSendByHand ? 2u : 1u);
        // The by-hand notice must name both the log file and the address it should go to.
        if (c.toldToSendByHand) {
            EXPECT_EQ(desktop.Boxes[1].Caption, "Information");
            EXPECT_EQ(desktop.Boxes[1].Flags, 0x242040u);
            EXPECT_NE(desktop.Boxes[1].Text.find("program.log"), std::string::npos);
            EXPECT_NE(desktop.Boxes[1].Text.find(std::string(kInternalBugAddress)),
                      std::string::npos);
        }
    }
}

TEST(StepFailure, TheWarningCarriesTheMessageOfWhatFailedOrNamesTheStep) {
    const auto failure = [](auto raise) {
        try {
            raise();
        } catch (...) {
            // StepFailureMessage is given the exception in flight, the way a failed step hands it
            // on.
            return StepFailureMessage("Console", std::current_exception());
        }
        return std::string();
    };
    EXPECT_EQ(failure([] { throw runtime::EInOutError("The pipe is being closed."); }),
              "[Console] The pipe is being closed.");
    EXPECT_EQ(failure([] { throw std::runtime_error("broken"); }), "[Console] broken");
    // An exception that is not a std::exception, and no exception at all, both give the general
    // text that names the step.
    EXPECT_EQ(failure([] { throw 42; }), "General 'Console' error.");
    EXPECT_EQ(StepFailureMessage("GUI", nullptr), "General 'GUI' error.");
}

// The log keeps its newest entries whole: past its limit the older half
// goes, cut at a line's start.
TEST_F(InternalErrorTest, TheLogKeepsItsNewestEntriesWithinItsLimit) {
    const auto entry = [](int i) {
        return InternalWarningLine(eeLogError, 0x1234, "Failure " + std::to_string(i));
    };
    EXPECT_EQ(entry(7),
              "[WARNING] - Code: eeLogError - Address: 0000000000001234 - Message: \"Failure 7\"");
    // 65536 / 50 gives 1310 entries of 81 to 84 bytes each with their line break, 108,930 bytes in
    // all. That passes the limit, so the log is trimmed at least once.
    const int count = static_cast<int>(kInternalLogLimit) / 50;
    for (int i = 0; i < count; ++i) AppendInternalLog(LogFile(), entry(i));
    const std::string text = LogText();
    EXPECT_LE(static_cast<int64_t>(text.size()), kInternalLogLimit);
    // More than a third must remain, because trimming drops only the older half and not the whole
    // log.
    EXPECT_GT(static_cast<int64_t>(text.size()), kInternalLogLimit / 3);
    // The first line starts with an entry's head, so the cut fell at a line's start.
    EXPECT_TRUE(text.starts_with("[WARNING] - Code: ")) << text.substr(0, 80);
    EXPECT_TRUE(text.ends_with(entry(count - 1) + "\r\n"));
    // Every entry stays whole and in order.
    int previous = -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("Failure ");
        ASSERT_NE(at, std::string::npos) << line;
        // getline leaves the '\r' of each "\r\n", and stoi stops at the closing quote after the
        // number.
        const int number = std::stoi(line.substr(at + 8));
        EXPECT_EQ(line, entry(number) + "\r");
        if (previous >= 0) {
            // Consecutive numbers show that no entry inside the kept part was lost.
            EXPECT_EQ(number, previous + 1);
        }
        previous = number;
    }
}

}  // namespace
}  // namespace crashreport
