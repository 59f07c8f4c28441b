// The progress window, and reports sent end to end by a program that
// fails on purpose: its report dialog and message boxes are answered from
// here with posted messages, and what it sent is read back from the local
// peers (aiosmtpd, web_server.py, pyftpdlib) and a refusing SMTP server of
// this test.

#include "crashreport/dialog/send_progress_win.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "crashreport/dialog/dialog_win.h"
#include "crashreport/options/options.h"
#include "crashreport/options/options_stream.h"
#include "crashreport/sending/dns_test_support.h"
#include "crashreport/sending/send_test_support.h"
#include "crashreport/testing/file_readers.h"
#include "crashreport/testing/windows_win.h"
#include "gui/desktop.h"
#include "gui/graphic.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "net/httpsend.h"
#include "net/testing/peers.h"
#include "net/testing/scripted_peer.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/strings.h"
#include "xml/test_trees.h"

namespace crashreport {
namespace {

namespace fs = std::filesystem;

using net::testing::TPeerScript;
using testing::findDialog;
using testing::textOf;
using testing::waitUntil;

// Polls through waitUntil until a dialog with that caption in that process passes accept. Returns
// null when waitUntil gives up.
HWND waitForDialog(
    const std::u16string& caption, DWORD process,
    const std::function<bool(HWND)>& accept = [](HWND) { return true; }) {
    HWND found = nullptr;
    waitUntil([&] { return (found = findDialog(caption, process, accept)) != nullptr; });
    return found;
}

// Presses a button of another process's window as its own click would.
void press(HWND dialog, int id) {
    ::PostMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- the progress window -------------------------------------------------------------------

class ProgressWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gui::testing::EnsureGui(); }
    TVvModuleOptions options_{"crashreport_send_win_test.exe", false};
};

TEST_F(ProgressWindowTest, ShowsItsLabelAndBarAndEndsOnItsMessage) {
    TSendProgressWindow progress(options_);
    ASSERT_TRUE(progress.Show());
    const HWND window = progress.Window();
    EXPECT_EQ(textOf(window), "Send.");
    progress.SetLabel("Message 1/2: Sending message...");
    progress.SetPosition(40);
    EXPECT_EQ(textOf(::GetDlgItem(window, idProgressLabel)), "Message 1/2: Sending message...");
    // The bar shows the position that was set; the label shows the text that was set.
    EXPECT_EQ(::SendDlgItemMessageW(window, idProgressBar, PBM_GETPOS, 0, 0), 40);
    progress.SetPosition(250);
    // A position above the range is shown as 100, the bar's top.
    EXPECT_EQ(::SendDlgItemMessageW(window, idProgressBar, PBM_GETPOS, 0, 0), 100);
    // Its own end message closes it; Close then has nothing left to do.
    ::PostMessageW(window, kEndSendProgress, 0, 0);
    EXPECT_TRUE(waitUntil([&] { return !::IsWindow(window); }));
    progress.Close();
    // Only called, not checked: the test passes when this returns on a window that is already
    // gone.
    progress.SetLabel("after the end");
}

TEST_F(ProgressWindowTest, ComesUpBehindAWindowThatKeepsTheFocus) {
    // Another window in front, top-most and active: the window is not
    // waited for to get the focus.
    const gui::TWindowHandle front(::CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"front",
                                                     WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                                                     nullptr, nullptr, nullptr));
    ::SetForegroundWindow(front.Get());
    TSendProgressWindow progress(options_);
    // Show still returns true when the window cannot take the focus from the top-most window in
    // front.
    EXPECT_TRUE(progress.Show());
    EXPECT_TRUE(::IsWindow(progress.Window()));
    progress.Close();
    EXPECT_FALSE(::IsWindow(progress.Window()));
}

TEST_F(ProgressWindowTest, PaintsInTheOwnLookAndPlain) {
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own);
        options_.SetDialogFlags(own ? dfOwnLook : 0);
        TSendProgressWindow progress(options_);
        ASSERT_TRUE(progress.Show());
        progress.SetLabel("Message 1/1: Sending message...");
        progress.SetPosition(60);
        const HWND window = progress.Window();
        // The dialog's face below the bar, away from text, once the
        // window's own thread has painted it.
        RECT client;
        ::GetClientRect(window, &client);
        POINT corner{2, client.bottom - 2};
        ::ClientToScreen(window, &corner);
        RECT frame;
        ::GetWindowRect(window, &frame);
        // The own look paints a fixed face colour; the plain look uses the system's button face.
        const COLORREF face = own ? RGB(212, 208, 200) : ::GetSysColor(COLOR_BTNFACE);
        // PixelAt is compared as 0xRRGGBB, but COLORREF keeps red in the low byte, so the parts
        // are put back in that order: RGB(212, 208, 200) becomes 0xD4D0C8.
        const uint32_t expected = GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face);
        std::unique_ptr<gui::TBitmap> picture;
        // Captured again on each try, because the window's own thread may not have painted yet.
        // picture keeps the last capture for the save below.
        EXPECT_TRUE(waitUntil([&] {
            picture = gui::testing::CaptureWindow(window);
            return gui::testing::PixelAt(*picture, corner.x - frame.left, corner.y - frame.top) ==
                   expected;
        }));
        // Each look is written to a file of its own in the binary folder.
        gui::testing::SavePng(*picture, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) +
                                                            (own ? "/send_progress_own_look.png"
                                                                 : "/send_progress_plain.png")));
        progress.Close();
    }
}

// ---- end to end ----------------------------------------------------------------------------

struct TChild {
    // Info keeps the process id used to find the child's windows. Its handles go into Process and
    // Thread, to be closed with this object.
    PROCESS_INFORMATION Info{};
    runtime::os::TProcessHandle Process;
    runtime::os::TThreadHandle Thread;
    fs::path Folder;

    // Each test gets its own folder, named after the test and emptied first. The child is given
    // the mode, that folder in quotes, then extra.
    TChild(const std::string& mode, const std::string& extra = {}) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Folder = fs::temp_directory_path() / ("crashreport_send_" + std::string(info->name()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        const fs::path program = fs::path(self).parent_path() / "crashreport_send_child.exe";
        std::u16string command = u"\"" + program.u16string() + u"\" " + runtime::AnsiToWide(mode) +
                                 u" \"" + Folder.u16string() + u"\" " + runtime::AnsiToWide(extra);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // When the start fails, the handles stay empty, so Wait finds no process and gives 999.
        if (::CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(command.data()), nullptr, nullptr,
                             FALSE, 0, nullptr, nullptr, &startup, &Info)) {
            Process.Reset(Info.hProcess);
            Thread.Reset(Info.hThread);
        }
    }
    // A child still running at the end of the test is killed with code 9, so a failed test leaves
    // no process behind.
    ~TChild() {
        if (Process && ::WaitForSingleObject(Process.Get(), 0) != WAIT_OBJECT_0)
            ::TerminateProcess(Process.Get(), 9);
    }
    // Sends the report from its dialog (the send box is checked).
    bool SendFromDialog() const {
        // Only the report dialog has the send box; this accept test tells it apart from an error
        // box with the same caption.
        const HWND dialog = waitForDialog(
            u"Error.", Info.dwProcessId, [](HWND w) { return ::GetDlgItem(w, idSend) != nullptr; });
        if (dialog == nullptr) return false;
        EXPECT_EQ(::SendDlgItemMessageW(dialog, idSend, BM_GETCHECK, 0, 0), BST_CHECKED);
        press(dialog, idOk);
        return true;
    }
    // Waits for the message box of that caption and text and answers it.
    bool Answer(const std::u16string& caption, const std::u16string& text) const {
        // Matching the text as well as the caption keeps a box for another message from being
        // answered.
        const HWND box = waitForDialog(caption, Info.dwProcessId, [&](HWND w) {
            return gui::MessageTextControl(w, text) != nullptr;
        });
        if (box == nullptr) return false;
        press(box, IDOK);
        return true;
    }
    DWORD Wait() const {
        // 999 stands for a child still running after 60 seconds, or for no child at all.
        if (::WaitForSingleObject(Process.Get(), 60000) != WAIT_OBJECT_0) return 999;
        DWORD code = 0;
        ::GetExitCodeProcess(Process.Get(), &code);
        return code;
    }
    // One entry per line of starts.txt in the child's folder; an absent file gives none.
    std::vector<std::string> Starts() const {
        std::ifstream in(Folder / "starts.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Returns the web server's record, or "<no record>" when the request fails.
std::string recordOfWebServer(const std::string& port) {
    net::THTTPSend http;
    if (!http.ExecuteRequest("GET", "http://127.0.0.1:" + port + "/record")) return "<no record>";
    return std::string(static_cast<const char*>(http.Document().Memory()),
                       static_cast<size_t>(http.Document().Size()));
}

class SendEndToEndTest : public SendTest {};

TEST_F(SendEndToEndTest, TheReportReachesTheMailServerAndTheWebServer) {
    NET_REQUIRE_PEER(smtp, "SERPLOW_TEST_SMTP_PORT", "python3-aiosmtpd");
    NET_REQUIRE_PEER(web, "SERPLOW_TEST_WEB_PORT", "web_server.py");
    const TSmtpFolder mails;
    const std::string before = recordOfWebServer(web);
    TChild child("send");
    ASSERT_TRUE(child.SendFromDialog());
    EXPECT_TRUE(child.Answer(u"Information.", u"The message was sent successfully."));
    EXPECT_EQ(child.Wait(), 0u);
    // continued.txt shows that the child went on after its report.
    EXPECT_TRUE(fs::exists(child.Folder / "continued.txt"));

    // One message per recipient, each with the log copy, the screen and the
    // XML log.
    ASSERT_EQ(mails.Count(), 2);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        // Messages come in recipient order: the first to dev, the second to ops.
        EXPECT_NE(mails.Read(n, "envelope.txt")
                      .find(n == 1 ? "TO dev@serplow.test\n" : "TO ops@serplow.test\n"),
                  std::string::npos);
        const std::string parts = mails.Read(n, "parts.txt");
        EXPECT_NE(parts.find("\tcrashreport_send_child.elf\n"), std::string::npos) << parts;
        EXPECT_NE(parts.find("image/png\t\tbase64\tScreenshot.png\n"), std::string::npos) << parts;
        EXPECT_NE(parts.find("\tcrashreport_send_child.xml\n"), std::string::npos) << parts;
        EXPECT_NE(mails.Read(n, "part-1.bin").find("The child failed on purpose"),
                  std::string::npos);
        // The screenshot covers the whole primary screen.
        const auto png = testing::ReadPng(mails.Read(n, "part-2.bin"));
        EXPECT_EQ(png.Error, "");
        EXPECT_EQ(png.Width, ::GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(png.Height, ::GetSystemMetrics(SM_CYSCREEN));
        const std::string xml = mails.Read(n, "part-3.bin");
        auto document = xml::CreateXmlDocument(u"", "1.0", "UTF-8", xml::CreateNameTable(64));
        // Parsing the XML part must raise no error.
        EXPECT_EQ(xml::testing::ErrorOf([&] { document->LoadXML(xml); }), "");
        EXPECT_NE(xml.find("The child failed on purpose"), std::string::npos);
    }
    // Relies on the record only growing: what the child added is everything after the earlier
    // reading.
    const std::string record = recordOfWebServer(web).substr(before.size());
    EXPECT_TRUE(record.starts_with("POST /upload/report\n")) << record.substr(0, 200);
    EXPECT_NE(record.find("|crashreport_send_child.xml|"), std::string::npos);
    EXPECT_NE(record.find("|Screenshot.png|"), std::string::npos);
    // Nothing stays in the temporary folder.
    const fs::path temp = fs::temp_directory_path();
    // After an in-place send, the temporary copies of the screen and the XML log are gone.
    EXPECT_FALSE(fs::exists(temp / "Screenshot.png"));
    EXPECT_FALSE(fs::exists(temp / "crashreport_send_child.xml"));
}

TEST_F(SendEndToEndTest, AnFtpUploadStoresOnePackedArchive) {
    NET_REQUIRE_PEER(ftp, "SERPLOW_TEST_FTP_PORT", "python3-pyftpdlib");
    const std::string root = PeerFolder("SERPLOW_TEST_FTP_DIR");
    TChild child("ftp");
    ASSERT_TRUE(child.SendFromDialog());
    EXPECT_TRUE(child.Answer(u"Information.", u"The message was sent successfully."));
    EXPECT_EQ(child.Wait(), 0u);
    std::vector<fs::path> archives;
    // Only archives named CompressFiles_*.tgz count, and exactly one must be in the FTP root. It
    // is removed afterwards, so a later run starts with none.
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("CompressFiles_") && name.ends_with(".tgz"))
            archives.push_back(entry.path());
    }
    ASSERT_EQ(archives.size(), 1u);
    const auto tgz = testing::ReadTgz(readFile(archives[0]));
    ASSERT_EQ(tgz.Error, "");
    // The FTP archive packs a single member whose name starts with the child program's name.
    ASSERT_EQ(tgz.Members.size(), 1u);
    EXPECT_TRUE(tgz.Members[0].Name.starts_with("crashreport_send_child_"));
    fs::remove(archives[0]);
}

TEST_F(SendEndToEndTest, ARefusingServerKeepsTheFilesAndPutsTheReportOnTheClipboard) {
    // Greets, takes the sender, refuses the recipient; twice.
    net::testing::TScriptedPeer server;
    for (int i = 0; i < 2; ++i) {
        // Two scripted connections, one per recipient. Each greets, then answers four commands,
        // the last of which is refused with 550.
        server.Connection()
            .Send("220 refuser\r\n")
            .ReadUntil("\n")
            .Send("250 hello\r\n")
            .ReadUntil("\n")
            .Send("250 reset\r\n")
            .ReadUntil("\n")
            .Send("250 sender\r\n")
            .ReadUntil("\n")
            .Send("550 no such user\r\n")
            .WaitClose();
    }
    server.Start();
    // Emptied first, so that any text found later can only have come from the child.
    if (::OpenClipboard(nullptr)) {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
    TChild child("refuse", server.Port());
    ASSERT_TRUE(child.SendFromDialog());
    // Each refusal is shown while the progress window is open.
    for (int i = 0; i < 2; ++i) {
        // The error box has no send box, which tells it apart from the report dialog with the same
        // caption.
        const HWND box = waitForDialog(u"Error.", child.Info.dwProcessId,
                                       [](HWND w) { return ::GetDlgItem(w, idSend) == nullptr; });
        ASSERT_NE(box, nullptr);
        const HWND progress =
            findDialog(u"Send.", child.Info.dwProcessId, [](HWND) { return true; });
        ASSERT_NE(progress, nullptr);
        // The label names the message being sent: i 0 gives "Message 1/2", and i 1 gives "Message
        // 2/2".
        EXPECT_EQ(textOf(::GetDlgItem(progress, idProgressLabel)),
                  "Message " + std::to_string(i + 1) + "/2: Sending message...");
        press(box, IDOK);
        waitUntil([&] { return !::IsWindow(box); });
    }
    EXPECT_TRUE(child.Answer(u"Information.", u"Sorry, sending the message didn't work."));
    EXPECT_EQ(child.Wait(), 0u);
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(child.Folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("CompressFiles_") && name.ends_with(".tgz")) {
            ++kept;
            const auto tgz = testing::ReadTgz(readFile(entry.path()));
            EXPECT_EQ(tgz.Error, "");
            // The kept archive has three members, against one in the FTP upload.
            EXPECT_EQ(tgz.Members.size(), 3u);
        }
    }
    EXPECT_EQ(kept, 1);
    // The clipboard must hold the report's text; a missing CF_TEXT gives an empty string, which
    // fails the check.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    const HANDLE text = ::GetClipboardData(CF_TEXT);
    const char* bytes = text != nullptr ? static_cast<const char*>(::GlobalLock(text)) : nullptr;
    const std::string clipboard = bytes != nullptr ? bytes : "";
    if (bytes != nullptr) ::GlobalUnlock(text);
    ::CloseClipboard();
    EXPECT_NE(clipboard.find("The child failed on purpose"), std::string::npos);
    // The screen went into the kept copy; its file and the XML log are gone.
    const fs::path temp = fs::temp_directory_path();
    EXPECT_FALSE(fs::exists(temp / "Screenshot.png"));
    EXPECT_FALSE(fs::exists(temp / "crashreport_send_child.xml"));
}

TEST_F(SendEndToEndTest, TheProgressLabelNamesEachMessageWhileItGoesAndTheWindowCloses) {
    // Each message's accepting reply is held until the label is read: the
    // child waits for it meanwhile.
    std::atomic<DWORD> process{0};
    // Filled on the peer's side by the Call step, and read only after server.Wait.
    std::vector<std::string> labels;
    net::testing::TScriptedPeer server;
    for (int i = 0; i < 2; ++i) {
        TPeerScript& s = server.Connection().Send("220 accepter\r\n");
        // Four commands are answered 250 before DATA gets its 354.
        for (int command = 0; command < 4; ++command) s.ReadUntil("\n").Send("250 ok\r\n");
        s.ReadUntil("\n")
            .Send("354 go on\r\n")
            .ReadUntil("\r\n.\r\n")
            .Call([&] {
                const HWND progress = findDialog(u"Send.", process, [](HWND) { return true; });
                labels.push_back(progress != nullptr
                                     ? textOf(::GetDlgItem(progress, idProgressLabel))
                                     : "<no window>");
            })
            .Send("250 queued\r\n")
            .ReadUntil("\n")
            .Send("221 bye\r\n")
            .WaitClose();
    }
    server.Start();
    TChild child("mail", server.Port());
    // Set before the dialog is answered, so before any connection can reach the Call step.
    process = child.Info.dwProcessId;
    ASSERT_TRUE(child.SendFromDialog());
    EXPECT_TRUE(child.Answer(u"Information.", u"The message was sent successfully."));
    // The result comes after the window has gone.
    EXPECT_EQ(findDialog(u"Send.", child.Info.dwProcessId, [](HWND) { return true; }), nullptr);
    EXPECT_EQ(child.Wait(), 0u);
    server.Wait();
    EXPECT_EQ(labels, (std::vector<std::string>{"Message 1/2: Sending message...",
                                                "Message 2/2: Sending message..."}));
    // Sent in place, the report leaves no file in the temporary folder.
    const fs::path temp = fs::temp_directory_path();
    EXPECT_FALSE(fs::exists(temp / "Screenshot.png"));
    EXPECT_FALSE(fs::exists(temp / "crashreport_send_child.xml"));
}

TEST_F(SendEndToEndTest, AFaultOnTheProgressWindowsThreadTakesTheLastResort) {
    TChild child("progressfault");
    // The reporter's own end, not a report of it (whose dialog would wait).
    EXPECT_EQ(child.Wait(), 3u);
    EXPECT_FALSE(fs::exists(child.Folder / "crashreport_send_child.elf"));
}

TEST_F(SendEndToEndTest, MailGoesToTheExchangerTheResponderNames) {
    NET_REQUIRE_PEER(smtp, "SERPLOW_TEST_SMTP_PORT", "python3-aiosmtpd");
    const TSmtpFolder mails;
    // Answers every query with one MX record naming localhost. The child is given the responder's
    // port, so the mail goes to the local SMTP peer.
    dnstest::TDnsResponder dns([](const std::string& query) {
        return dnstest::Answer(query, {{15, dnstest::MX(10, dnstest::Name("localhost"))}});
    });
    TChild child("mx", std::to_string(dns.Port()));
    ASSERT_TRUE(child.SendFromDialog());
    EXPECT_TRUE(child.Answer(u"Information.", u"The message was sent successfully."));
    EXPECT_EQ(child.Wait(), 0u);
    EXPECT_GE(dns.Queries(), 1);
    ASSERT_EQ(mails.Count(), 1);
    // A single message, with the child's sender and dev as its only recipient.
    EXPECT_EQ(mails.Read(1, "envelope.txt"), "FROM child@serplow.test\nTO dev@serplow.test\n");
}

TEST_F(SendEndToEndTest, ABackgroundSendEndsTheReportAtOnceAndRestartsAfterTheMail) {
    NET_REQUIRE_PEER(smtp, "SERPLOW_TEST_SMTP_PORT", "python3-aiosmtpd");
    const TSmtpFolder mails;
    TChild child("background");
    const HWND dialog = waitForDialog(u"Error.", child.Info.dwProcessId,
                                      [](HWND w) { return ::GetDlgItem(w, idSend) != nullptr; });
    ASSERT_NE(dialog, nullptr);
    // The restart is asked for in the dialog; the report still goes out.
    press(dialog, idTerminate);
    // Exit code 1 is the one RestartOrTerminate uses, here reached on the send thread after the
    // mail.
    EXPECT_EQ(child.Wait(), 1u);
    // The program went on after its report; the copy started after the
    // mail was in.
    EXPECT_TRUE(fs::exists(child.Folder / "continued.txt"));
    // The new copy adds its start line some time later. Once there are two, exactly two must be
    // there.
    waitUntil([&] { return child.Starts().size() >= 2; });
    const std::vector<std::string> starts = child.Starts();
    ASSERT_EQ(starts.size(), 2u);
    // Start lines hold numbers, and the copy's number is the first one's plus one.
    EXPECT_EQ(std::stoi(starts[1]), std::stoi(starts[0]) + 1);
    EXPECT_EQ(mails.Count(), 1);
}

}  // namespace
}  // namespace crashreport
