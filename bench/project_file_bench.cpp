// Saving and loading a large project: 10,000 keywords with 100 results each
// (1,000,000 links), and an eighth of it, to show how the times grow. Each
// phase runs in a child process of its own, so its peak memory is its own;
// the model's size is what building it took.
//
//   project_file_bench [folder]     (default: the system's temporary folder)
//
// The peers, from the same run: the system writing the file's bytes and
// flushing them to the disk, and reading them, with each figure's ratio;
// and the load itself, for what keeping the automatic backup's hold costs
// at a start.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/loadavg.h"
#include "core/project_file.h"
#include "core/site.h"
#include "core/state.h"
#include "runtime/strings.h"

namespace {

constexpr int Sites = 10;
constexpr int LinksPerKeyword = 100;

double ResidentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double PeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Processor seconds of the whole process (every thread, user and system):
// what the work costs, however busy the machine is with other work.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Page faults served without reading a file (fresh memory, mostly): on a
// virtual machine each costs more than filling its page.
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BuildModel(int KeywordsPerSite) {
    core::Sites = std::make_unique<core::TSiteList>();
    for (int s = 0; s < Sites; ++s) {
        auto& site = core::Sites->Add(
            std::make_unique<core::TSite>("site" + std::to_string(s) + ".example.com"));
        for (int k = 0; k < KeywordsPerSite; ++k) {
            auto& keyword =
                site.AddKeyword(u"keyword number " + runtime::AnsiToWide(std::to_string(k)));
            keyword.SetPosition(k % 37);
            for (int l = 0; l < LinksPerKeyword; ++l)
                keyword.Links.Add(std::make_unique<core::TLink>(
                    u"http://www.result" + runtime::AnsiToWide(std::to_string(l)) +
                        u".example.org/some/page.html",
                    u"A result title of a usual length, number " +
                        runtime::AnsiToWide(std::to_string(l)),
                    u"", l + 1, l / 10 + 1, -1.0));
        }
    }
}

// Runs `phase` in a child process; its seconds come back through a pipe.
template <class Phase>
double InChild(Phase phase) {
    std::fflush(stdout);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 0;
    pid_t child = fork();
    if (child == 0) {
        double seconds = phase();
        std::fflush(stdout);
        (void)!write(pipeEnds[1], &seconds, sizeof seconds);
        _exit(0);
    }
    close(pipeEnds[1]);
    double seconds = 0;
    if (read(pipeEnds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = 0;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return seconds;
}

struct Times {
    double save = 0;
    double load = 0;
};

// The peers: what the system itself takes for the file's bytes, in the same
// run. Writing them (1 MB at a time) and flushing them to the disk, as a
// save must; reading them whole (1 MB at a time), as a load must at least.
Times SystemFloor(const std::filesystem::path& file) {
    const auto bytes = size_t(std::filesystem::file_size(file));
    std::vector<char> block(size_t(1) << 20, 'x');
    Times floor;
    floor.save = InChild([&] {
        const std::string copy = file.string() + ".floor";
        auto start = std::chrono::steady_clock::now();
        const int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (size_t left = bytes; left > 0;) {
            const size_t n = std::min(left, block.size());
            if (write(out, block.data(), n) != ssize_t(n)) break;
            left -= n;
        }
        (void)!fsync(out);
        close(out);
        const double seconds = Seconds(start);
        std::remove(copy.c_str());
        return seconds;
    });
    floor.load = InChild([&] {
        auto start = std::chrono::steady_clock::now();
        const int in = open(file.c_str(), O_RDONLY);
        unsigned sum = 0;
        for (ssize_t n; (n = read(in, block.data(), block.size())) > 0;)
            for (ssize_t i = 0; i < n; i += 4096) sum += unsigned(block[size_t(i)]);
        close(in);
        const double seconds = Seconds(start);
        if (sum == 1) std::printf(" ");
        return seconds;
    });
    std::printf("peers: writing the file's bytes and flushing them %.3f s; reading them %.3f s\n",
                floor.save, floor.load);
    return floor;
}

Times SaveAndLoad(const std::filesystem::path& folder, int keywordsPerSite) {
    const std::u16string file = runtime::AnsiToWide((folder / "project_file_bench.spj").string());
    Times times;
    times.save = InChild([&] {
        double base = ResidentMB();
        BuildModel(keywordsPerSite);
        double model = ResidentMB() - base;
        std::printf("model: %d keywords x %d links, %.0f MB in memory\n", Sites * keywordsPerSite,
                    LinksPerKeyword, model);
        auto start = std::chrono::steady_clock::now();
        double processor = ProcessorSeconds();
        core::SaveProject(file);
        double seconds = Seconds(start);
        processor = ProcessorSeconds() - processor;
        std::printf(
            "save: %.3f s (%.3f s of processor), peak %.0f MB (%.2fx the model), file %.0f MB\n",
            seconds, processor, PeakMB() - base, (PeakMB() - base) / model,
            double(std::filesystem::file_size(folder / "project_file_bench.spj")) / 1048576.0);
        return seconds;
    });
    times.load = InChild([&] {
        double base = ResidentMB();
        core::Sites = std::make_unique<core::TSiteList>();
        auto start = std::chrono::steady_clock::now();
        double processor = ProcessorSeconds();
        const long faults = MinorFaults();
        core::LoadProject(file, core::ProjectBackup::None);
        double seconds = Seconds(start);
        processor = ProcessorSeconds() - processor;
        double model = ResidentMB() - base;
        std::printf(
            "load: %.3f s (%.3f s of processor), peak %.0f MB (%.2fx the loaded model of %.0f "
            "MB), %ld page faults\n",
            seconds, processor, PeakMB() - base, (PeakMB() - base) / model, model,
            MinorFaults() - faults);
        return seconds;
    });
    const Times floor = SystemFloor(folder / "project_file_bench.spj");
    std::printf("  ratios to the peers: save %.2fx, load %.2fx\n", times.save / floor.save,
                times.load / floor.load);
    std::filesystem::remove(folder / "project_file_bench.spj");
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();

    const Times eighth = SaveAndLoad(folder, 125);
    const Times whole = SaveAndLoad(folder, 1000);
    std::printf("8x the keywords: save %.1fx the time, load %.1fx (linear: 8x; aim: at most 9x)\n",
                whole.save / eighth.save, whole.load / eighth.load);
    // What this machine takes to touch fresh memory of the model's size once:
    // on a virtual machine page faults can cost more than the reading.
    InChild([&] {
        constexpr size_t Bytes = size_t(300) << 20;
        auto start = std::chrono::steady_clock::now();
        double processor = ProcessorSeconds();
        char* memory = static_cast<char*>(std::malloc(Bytes));
        for (size_t i = 0; i < Bytes; i += 4096) memory[i] = char(i);
        double seconds = Seconds(start);
        processor = ProcessorSeconds() - processor;
        std::printf(
            "fresh memory: touching 300 MB once takes %.3f s (%.3f s of processor) on this "
            "machine\n",
            seconds, processor);
        std::free(memory);
        return seconds;
    });
    return 0;
}
