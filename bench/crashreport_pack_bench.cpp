// Packing a report's files: a log of about 1 MB, a screenshot and the
// log's XML form, into one ".tgz" by the reporter's writer, beside
// `tar -cf - | gzip -9` on the same files in the same run (the peer's
// figure includes starting the two processes). Measure without sanitizers:
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSERPLOW_SANITIZE=OFF
//   cmake --build build/release --target crashreport_pack_bench
//   build/release/bench/crashreport_pack_bench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crashreport/report/logfile.h"
#include "crashreport/report/pngwriter.h"
#include "crashreport/report/tgzwriter.h"
#include "crashreport_desktop.h"
#include "runtime/streams.h"

namespace {

namespace fs = std::filesystem;
constexpr int rounds = 7;

// A report as the log holds it: header items, a call stack, the modules and
// a memory dump, each entry a little different.
std::string reportEntry(int n) {
    std::string text = "VuvuvuVoz 5.0.2\r\n\r\nApplication:\r\n------------------------------\r\n";
    text += "  1.1 Start Date : Tue, 8 Dec 2026 19:30:0" + std::to_string(n % 10) + " +0100\r\n";
    text +=
        "  2.5 Message    : Access violation at address " + std::to_string(4096 + n) + "\r\n\r\n";
    text += "Call Stack Information:\r\n" + std::string(80, '-') + "\r\n";
    for (int i = 0; i < 40; ++i) {
        char row[128];
        std::snprintf(row, sizeof row,
                      "|%016llX|serplow.exe|unit%02d.cpp|TClass%d|Procedure%d()|%d|\r\n",
                      0x140001000ull + i * 0x37 + n, i % 13, i % 7, i, 100 + i * 3 + n % 5);
        text += row;
    }
    for (int i = 0; i < 16; ++i) {
        char row[160];
        std::snprintf(
            row, sizeof row,
            "%016llX: %016llX   %016llX: 4C 8B DC 49 89 5B 08 49 89 6B 10 49 89 73 18 57  "
            "L..I.[.I.k.I.s.W\r\n",
            0x22FE00ull + i * 8, (n * 7919ull + i) * 2654435761ull, 0x140001234ull + i * 16);
        text += row;
    }
    return text;
}

void writeFile(const fs::path& name, const std::string& data) {
    std::ofstream(name, std::ios::binary) << data;
}

// A screen's picture as the reporter writes it.
std::string screenshot() {
    constexpr int width = 1280, height = 1024;
    const std::string rows = bench::DesktopRows(width, height);
    runtime::TStringStream png;
    crashreport::WritePalettePng(png, bench::DesktopPicture(width, height, rows));
    return png.DataString();
}

template <class F>
double bestSeconds(F run) {
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / "crashreport_pack_bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path log = folder / "serplow.elf";
    {
        crashreport::TLogFile entries(log.u16string());
        for (int n = 0; entries.Text().size() < 1000000; ++n)
            entries.AddEntry(reportEntry(n), 1000);
        entries.Save();
        entries.SaveXML((folder / "serplow.xml").u16string());
    }
    writeFile(folder / "Screenshot.png", screenshot());
    const std::vector<std::string> names = {"serplow.elf", "Screenshot.png", "serplow.xml"};
    uintmax_t input = 0;
    for (const std::string& name : names) input += fs::file_size(folder / name);

    const fs::path ours = folder / "CompressFiles.tgz";
    const double oursSeconds = bestSeconds([&] {
        crashreport::TTGZWriter writer(ours.u16string());
        for (const std::string& name : names) writer.AddFile((folder / name).u16string());
        writer.Save();
    });
    const fs::path peer = folder / "peer.tgz";
    std::string command = "tar -cf - -C '" + folder.string() + "'";
    for (const std::string& name : names) command += " '" + name + "'";
    command += " | gzip -9 > '" + peer.string() + "'";
    const double peerSeconds = bestSeconds([&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "the peer failed\n");
    });

    std::printf("input                 %8.0f KB in %zu files\n", input / 1024.0, names.size());
    std::printf("TTGZWriter            %8.1f ms  %8.0f KB\n", oursSeconds * 1000,
                fs::file_size(ours) / 1024.0);
    std::printf("tar | gzip -9 (peer)  %8.1f ms  %8.0f KB\n", peerSeconds * 1000,
                fs::file_size(peer) / 1024.0);
    std::printf("ratio ours/peer       %8.2f\n", oursSeconds / peerSeconds);
    fs::remove_all(folder);
    return 0;
}
