// A program whose report is sent, driven by the sending tests from
// outside: it fails once in a handler with options that send to the local
// peers, and tells in files what became of it.
//
//   crashreport_send_child send|ftp|refuse|mail|background|progressfault|mx <folder> [port]
//
//   send        mail to aiosmtpd for two recipients and an HTTP upload to
//               web_server.py, with the progress window and the result
//   ftp         an FTP upload to pyftpdlib, packed with dated names
//   refuse      mail to <smtp port>, a server that refuses; the files are
//               kept packed beside the log and the report goes to the
//               clipboard
//   mail        the same options with a server of the test on <smtp port>
//   background  mail sent in the background, then a restart asked in the
//               dialog
//   progressfault  the progress window's thread faults; the program ends
//               by the reporter's last resort
//   mx          mail to the exchanger of the recipient's domain, asked of
//               the DNS responder on <port> (aiosmtpd's port for SMTP)
//
// Every start appends a line to <folder>\starts.txt with the number of
// messages aiosmtpd holds then; a start that finds a line there already
// (the copy a restart made) ends at once. When the program goes on after
// the report it writes <folder>\continued.txt.

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "crashreport/dialog/send_progress_win.h"
#include "crashreport/options/options_stream.h"
#include "crashreport/pipeline/reporter.h"
#include "crashreport/pipeline/reporter_state_win.h"
#include "crashreport/testing/child_win.h"
#include "runtime/exceptions.h"
#include "runtime/strings.h"

namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int smtpMessages() {
    std::string folder = environment("SERPLOW_TEST_SMTP_DIR");
    if (folder.empty()) return 0;
    // Under Wine the Unix root is drive Z:.
    if (folder.starts_with("/")) folder = "Z:" + folder;
    int n = 0;
    while (fs::exists(fs::path(folder) / std::to_string(n + 1))) ++n;
    return n;
}

LRESULT CALLBACK faultingLabel(HWND, UINT, WPARAM, LPARAM) {
    ::RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::string folder = argv[2];
    const std::string starts = folder + "\\starts.txt";
    const int before = crashreport::testing::startsSoFar(starts);
    std::ofstream(starts, std::ios::app) << smtpMessages() << "\n";
    if (before > 0) return 0;

    crashreport::InitExceptionReporting({runtime::AnsiToWide(folder)});
    auto& o = crashreport::CurrentVuvuvuVozOptions();
    using namespace crashreport;
    o.SetOutputPath(folder);
    o.SetBehaviourFlags(0);
    o.SetMailSubject("Report of the child");
    o.SetMailBody("The child failed.");
    o.SetSmtpSender("child@serplow.test");
    o.SetSmtpServer("127.0.0.1");
    o.SetMailRecipients("dev@serplow.test;ops@serplow.test");
    o.SetSendFlags(sfShowProgress | sfShowResult | sfXmlLog | sfScreenshot);
    o.SetDialogFlags(dfShowReport | dfSendChecked | dfScreenshotChecked | dfDetailsButton);
    if (mode == "send") {
        o.SetMailMode(2);
        o.SetSmtpServerPort(
            static_cast<uint16_t>(std::stoi(environment("SERPLOW_TEST_SMTP_PORT"))));
        o.SetUploadMode(1);
        o.SetUploadURL("http://127.0.0.1:" + environment("SERPLOW_TEST_WEB_PORT") +
                       "/upload/report");
    } else if (mode == "ftp") {
        o.SetUploadMode(3);
        o.SetUploadURL("ftp://127.0.0.1/");
        o.SetUploadPort(std::stoi(environment("SERPLOW_TEST_FTP_PORT")));
        o.SetUploadLogin("ftpuser");
        o.SetUploadPassword("ftppass");
        o.SetSendFlags(sfShowResult | sfPackFiles | sfDateInFileNames);
    } else if ((mode == "refuse" || mode == "mail") && argc > 3) {
        o.SetMailMode(2);
        o.SetSmtpServerPort(static_cast<uint16_t>(std::stoi(argv[3])));
        o.SetBehaviourFlags(bfClipboardOnSendFailure | bfKeepPackedFiles);
    } else if (mode == "background") {
        o.SetMailMode(2);
        o.SetSmtpServerPort(
            static_cast<uint16_t>(std::stoi(environment("SERPLOW_TEST_SMTP_PORT"))));
        o.SetMailRecipients("dev@serplow.test");
        o.SetSendFlags(sfBackground | sfXmlLog);
        o.SetTerminateButtonShown(1);
        o.SetErrorsBeforeTerminateButton(0);
        o.SetTerminateAction(1);
    } else if (mode == "mx" && argc > 3) {
        o.SetMailMode(3);
        o.SetSmtpServerPort(
            static_cast<uint16_t>(std::stoi(environment("SERPLOW_TEST_SMTP_PORT"))));
        o.SetMailRecipients("dev@serplow.test");
        o.SetSendFlags(sfShowResult);
        const crashreport::TDnsServer responder{"127.0.0.1",
                                                static_cast<uint16_t>(std::stoi(argv[3]))};
        crashreport::SetMailExchangerServers(crashreport::TDnsServers{{responder}, responder});
    } else if (mode == "progressfault") {
        // The label faults on the window's thread when its loop hands it
        // a posted message (a sent one would come through the system's
        // callback, which swallows faults); the end message queued after
        // it is never reached.
        crashreport::TSendProgressWindow progress(o);
        if (!progress.Show()) return 4;
        const HWND label = ::GetDlgItem(progress.Window(), crashreport::idProgressLabel);
        ::SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&faultingLabel));
        ::PostMessageW(label, WM_USER, 0, 0);
        progress.Close();
        return 5;
    } else {
        return 2;
    }
    try {
        crashreport::testing::FailInHandler();
    } catch (...) {
        crashreport::ExceptionManager(std::current_exception());
    }
    std::ofstream(folder + "\\continued.txt") << smtpMessages() << "\n";
    crashreport::DoneExceptionReporting();
    return 0;
}
