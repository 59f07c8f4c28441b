// From the report dialog's OK to the mail accepted by a local aiosmtpd, for
// a report with a screenshot and the XML log, its files sent as they are
// and packed into one archive. Each figure is the median of its rounds;
// the aim is under a second. Run it with its server and a display:
//
//   DISPLAY=:99 /usr/bin/python3 tests/servers/peers.py --smtp -- build/windows/wine-run.sh
//   build/windows/bench/crashreport_send_bench.exe

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "crashreport/dialog/dialog_win.h"
#include "crashreport/options/options_stream.h"
#include "crashreport/pipeline/reporter.h"
#include "runtime/strings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int rounds = 5;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

fs::path smtpFolder() {
    std::string folder = environment("SERPLOW_TEST_SMTP_DIR");
    // Under Wine the Unix root is drive Z:.
    if (folder.starts_with("/")) folder = "Z:" + folder;
    return folder;
}

int messages() {
    int n = 0;
    while (fs::exists(smtpFolder() / std::to_string(n + 1))) ++n;
    return n;
}

__attribute__((noinline)) void failOnPurpose() {
    throw std::runtime_error("Failed on purpose");
}

// One report: OK is pressed once the dialog is painted, and the clock runs
// until aiosmtpd has written the message.
double okToAccepted() {
    const int before = messages();
    std::atomic<double> elapsed{0};
    std::thread watcher([&] {
        while (!crashreport::ReportDialogPainted() || crashreport::ShownReportDialog() == nullptr)
            ::Sleep(0);
        const Clock::time_point start = Clock::now();
        ::PostMessageW(::GetDlgItem(crashreport::ShownReportDialog(), crashreport::idOk), BM_CLICK,
                       0, 0);
        while (messages() == before) ::Sleep(0);
        elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    });
    try {
        failOnPurpose();
    } catch (...) {
        crashreport::ExceptionManager(std::current_exception());
    }
    watcher.join();
    return elapsed;
}

}  // namespace

int main() {
    if (environment("SERPLOW_TEST_SMTP_PORT").empty()) {
        std::printf("run under tests/servers/peers.py --smtp\n");
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / "crashreport_send_bench";
    fs::create_directories(folder);
    crashreport::InitExceptionReporting({folder.u16string()});
    using namespace crashreport;
    auto& o = CurrentVuvuvuVozOptions();
    o.SetOutputPath(folder.string());
    o.SetSaveLogFile(0);
    o.SetLogFlags(lfModulesSection | lfCpuSection);
    o.SetBehaviourFlags(0);
    o.SetMailMode(2);
    o.SetSmtpServer("127.0.0.1");
    o.SetSmtpServerPort(static_cast<uint16_t>(std::stoi(environment("SERPLOW_TEST_SMTP_PORT"))));
    o.SetMailRecipients("dev@serplow.test");
    o.SetDialogFlags(dfShowReport | dfSendChecked | dfScreenshotChecked);
    for (const bool packed : {false, true}) {
        o.SetSendFlags(sfScreenshot | sfXmlLog | (packed ? sfPackFiles : 0));
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) times.push_back(okToAccepted());
        std::sort(times.begin(), times.end());
        std::printf("OK to mail accepted, %s: %.1f ms (median of %d; aim: under 1000 ms)\n",
                    packed ? "packed" : "as files", times[rounds / 2], rounds);
    }
    crashreport::DoneExceptionReporting();
    return 0;
}
