// Mailing a report with a 200 KB attachment to a local aiosmtpd by the
// reporter's SMTP client, beside Python's smtplib sending the same kind of
// message (the same file as a Base64 attachment) to the same server in the
// same run. Each figure is the best of its rounds, connection to QUIT.
// Run it with its server:
//
//   /usr/bin/python3 tests/servers/peers.py --smtp -- build/release/bench/crashreport_mail_bench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "crashreport/sending/smtp_client.h"
#include "net/socket_api.h"
#include "runtime/strings.h"

namespace {

namespace fs = std::filesystem;
constexpr int rounds = 10;
constexpr size_t attachmentSize = 200 * 1000;

// Python's smtplib sending the same file `rounds` times; its best in ms.
double PeerBest(const std::string& port, const std::string& file) {
    const std::string script =
        "import smtplib,time,email.message,sys\n"
        "data=open(sys.argv[2],'rb').read()\n"
        "best=1e9\n"
        "for i in range(" +
        std::to_string(rounds) +
        "):\n"
        "  m=email.message.EmailMessage()\n"
        "  m['From']='app@x.test'; m['To']='dev@y.test'; m['Subject']='Report'\n"
        "  m.set_content('The report.')\n"
        "  "
        "m.add_attachment(data,maintype='application',subtype='octet-stream',filename='report.bin')"
        "\n"
        "  t=time.perf_counter()\n"
        "  with smtplib.SMTP('127.0.0.1',int(sys.argv[1])) as s: s.send_message(m)\n"
        "  best=min(best,time.perf_counter()-t)\n"
        "print(best*1000)\n";
    const fs::path scriptFile = fs::temp_directory_path() / "serplow-mail-bench.py";
    std::ofstream(scriptFile) << script;
    const std::string command = "/usr/bin/python3 " + scriptFile.string() + " " + port + " " + file;
    FILE* pipe = popen(command.c_str(), "r");
    double ms = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%lf", &ms) != 1) ms = -1;
        pclose(pipe);
    }
    fs::remove(scriptFile);
    return ms;
}

}  // namespace

int main() {
    const char* port = std::getenv("SERPLOW_TEST_SMTP_PORT");
    if (!port) {
        std::fprintf(stderr, "no SMTP server: run under tests/servers/peers.py --smtp\n");
        return 1;
    }
    net::InitSocketInterface();
    if (!crashreport::StartReporterSockets()) return 1;
    const fs::path file = fs::temp_directory_path() / "serplow-mail-bench.bin";
    {
        std::string bytes(attachmentSize, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    crashreport::TSmtpJob job;
    job.Sender = "app@x.test";
    job.Port = static_cast<uint16_t>(std::atoi(port));
    job.Subject = "Report";
    job.Body = "The report.";
    job.Attachments = {{runtime::AnsiToWide(file.string()), u"report.bin"}};
    job.OnFailure = [](const std::string& m) { std::fprintf(stderr, "failed: %s\n", m.c_str()); };
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!crashreport::SMTPSendMessage(job, "127.0.0.1", "dev@y.test")) return 1;
        best = std::min(best, std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    }
    const double peer = PeerBest(port, file.string());
    fs::remove(file);
    std::printf("report with a %zu-byte attachment to aiosmtpd, best of %d\n", attachmentSize,
                rounds);
    std::printf("  reporter SMTP client  %8.2f ms\n", best);
    std::printf("  Python smtplib        %8.2f ms\n", peer);
    if (peer > 0) std::printf("  ratio                 %8.2f\n", best / peer);
    crashreport::StopReporterSockets();
    return 0;
}
