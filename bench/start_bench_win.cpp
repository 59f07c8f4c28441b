// A real start of the program, measured from outside as the user waits for
// it: from just before the process is created to its main window shown and
// painted, with a user's project of 10,000 keywords, each checked with its
// 100 results (1,000,000 links, titles of 45 characters, addresses of 50).
// Shown and painted: the main window visible with the loading dialog gone,
// no window of it left to paint (none has an update region), and its
// thread back at its messages (it answers a sent message) after the last
// paint. Beside it a bare Win32 program (start_bare.exe) started and
// awaited the same way: the figure the platform itself costs. Ten runs of
// each, alternated; prints the median and the range over the runs of each
// and their ratio, and the steps seen from outside: the first window (the
// program's own start-up before the project), the loading dialog's time
// (the project's load) and the rest (the main window's fill, show and
// paint).
//
// Then the same start once more inside a child of this benchmark, step by
// step as the program's entry makes it, each step timed (wall and
// processor): where the fixed part and the project's part go.
//
// The program runs in the prefix's own data folder (its application-data
// folder's Serplow), which this benchmark fills and empties again: it stops when
// that folder exists and is not its own.
//
// Run with a display, from a Release tree:
//   DISPLAY=:99 build/winrel/wine-run.sh build/winrel/bench/start_bench.exe [other.exe]
// With another build of the program named, it is started in each run too,
// and its figure printed beside this one's. With --empty first, the data
// folder holds the settings only: the start a new user waits for.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/loadavg.h"
#include "bench/median.h"
#include "bench/run_self_win.h"
#include "controls/xc/keyed_draw.h"
#include "core/init.h"
#include "core/options.h"
#include "core/state.h"
#include "crashreport/pipeline/reporter.h"
#include "gui/application.h"
#include "net/socket_api.h"
#include "net/ssl_openssl.h"
#include "runtime/classinfo.h"
#include "runtime/os/folders.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/strings.h"
#include "runtime/threads.h"
#include "script/init.h"
#include "ui/program_win.h"
#include "ui/ui_test_support.h"

namespace {

constexpr int kKeywords = 10000;
constexpr int kLinks = 100;
static_assert(kKeywords * kLinks == 1000000, "a user's project holds a million links");
constexpr int kRuns = 10;
// The file that marks the data folder as this benchmark's.
constexpr const wchar_t* kMarker = L"start_bench.marker";
// The switch of the child that times the start's steps.
constexpr const char* kStepsSwitch = "--steps";
// The switch of a start with no project.
constexpr const char* kEmptySwitch = "--empty";

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ProcessorMilliseconds(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    auto ticks = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e4;
}

// The top-level windows of one process, by class.
struct TSeen {
    HWND Main = nullptr;   // the main window, once visible
    bool Any = false;      // any top-level window
    bool Loading = false;  // the project's loading dialog, visible
};

struct TSearch {
    DWORD ProcessId;
    const wchar_t* MainClass;
    TSeen Seen;
};

BOOL CALLBACK SeeWindow(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<TSearch*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search.ProcessId) return TRUE;
    search.Seen.Any = true;
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wcscmp(name, search.MainClass) == 0) search.Seen.Main = window;
    if (std::wcscmp(name, L"TForm10") == 0) search.Seen.Loading = true;
    return TRUE;
}

// One start, in milliseconds from the process's creation.
struct TStart {
    double FirstWindow = -1;
    double LoadingShown = -1;
    double LoadingGone = -1;
    double Painted = -1;
    double Close = -1;
};

// The window's thread has taken a sent message: whatever it was doing
// before, a paint included, has ended.
bool Answers(HWND window) {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer) != 0;
}

// Some visible window of `window`'s tree still waits for its paint.
bool PaintPending(HWND window) {
    if (!IsWindowVisible(window)) return false;
    if (GetUpdateRect(window, nullptr, FALSE)) return true;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        if (PaintPending(child)) return true;
    return false;
}

// Shown as the user sees it: nothing left to paint once the thread has
// answered, and still nothing after it answers again, so that a paint
// begun (its region already validated) before the first look has ended.
bool Painted(HWND window) {
    return Answers(window) && !PaintPending(window) && Answers(window) && !PaintPending(window);
}

TStart StartOnce(const std::wstring& exe, const wchar_t* mainClass) {
    TStart start;
    std::wstring line = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const auto began = Clock::now();
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        std::printf("  (%ls did not start: error %lu)\n", exe.c_str(), GetLastError());
        return start;
    }
    const runtime::os::TProcessHandle process(info.hProcess);
    const runtime::os::TThreadHandle thread(info.hThread);
    HWND main = nullptr;
    for (;;) {
        if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) {
            std::printf("  (the program ended before its window was painted)\n");
            return start;
        }
        TSearch search{info.dwProcessId, mainClass, {}};
        EnumWindows(SeeWindow, reinterpret_cast<LPARAM>(&search));
        const double now = Since(began);
        if (search.Seen.Any && start.FirstWindow < 0) start.FirstWindow = now;
        if (search.Seen.Loading && start.LoadingShown < 0) start.LoadingShown = now;
        if (!search.Seen.Loading && start.LoadingShown >= 0 && start.LoadingGone < 0)
            start.LoadingGone = now;
        const bool shown = search.Seen.Main != nullptr && !search.Seen.Loading;
        if (shown && Painted(search.Seen.Main)) {
            start.Painted = Since(began);
            main = search.Seen.Main;
            break;
        }
        if (now > 120000) {
            std::printf("  (no painted window in two minutes)\n");
            TerminateProcess(process.Get(), 1);
            return start;
        }
        // Every look asks the wineserver, which the starting program needs
        // too: looks far apart enough not to slow it, closer once the main
        // window shows and only its paint is awaited.
        Sleep(shown ? 1 : 10);
    }
    const auto closing = Clock::now();
    PostMessageW(main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.Get(), 60000) == WAIT_OBJECT_0)
        start.Close = Since(closing);
    else
        TerminateProcess(process.Get(), 1);
    return start;
}

double ThreadMilliseconds() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    auto ticks = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e4;
}

// Wall and processor time of one step after another: the whole process's,
// and the main thread's, which the window waits for (the backup copy of
// the project runs beside it).
class TSteps {
  public:
    TSteps()
        : began_(Clock::now()),
          last_(began_),
          processor_(ProcessorMilliseconds(GetCurrentProcess())),
          main_(ThreadMilliseconds()) {}
    void Step(const char* what) {
        const auto now = Clock::now();
        const double processor = ProcessorMilliseconds(GetCurrentProcess());
        const double main = ThreadMilliseconds();
        std::printf("  %-36s %6.0f ms (processor: %5.0f ms, main thread %5.0f ms) at %6.0f ms\n",
                    what, std::chrono::duration<double, std::milli>(now - last_).count(),
                    processor - processor_, main - main_,
                    std::chrono::duration<double, std::milli>(now - began_).count());
        std::fflush(stdout);
        last_ = now;
        processor_ = processor;
        main_ = main;
    }

  private:
    Clock::time_point began_, last_;
    double processor_;
    double main_;
};

// The program's start, step by step as its entry takes them, up to the
// shown main window's first idle moment; then its close.
int TimeSteps() {
    std::printf("the start's steps inside one process (after its own start):\n");
    TSteps steps;
    crashreport::InitExceptionReporting({core::DefaultDataDir()});
    steps.Step("exception reporting");
    runtime::InitThreads();
    runtime::RegisterRuntimeClasses();
    core::init();
    steps.Step("runtime and core");
    net::InitSocketInterface();
    steps.Step("sockets");
    net::InitSSLInterface();
    steps.Step("OpenSSL");
    script::init();
    steps.Step("script engine");
    core::TProgramParts parts = ui::ProgramParts();
    parts.StartApplication();
    steps.Step("class library and controls");
    std::optional<ui::TProgramWindows> windows =
        ui::CreateProgramWindows(ui::DefaultProgramFolders());
    steps.Step("windows made, project loaded");
    if (!windows) return 1;
    windows->Main->Show();
    // Idle: nothing waits in the queue, paints included.
    do gui::Application->ProcessMessages();
    while (HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0);
    steps.Step("main window shown, idle");
    PostMessageW(windows->Main->Handle(), WM_CLOSE, 0, 0);
    gui::Application->Run();
    steps.Step("close with its save");
    ui::FreeProgramWindows(*windows);
    if (parts.EndApplication) parts.EndApplication();
    xc::ReleaseDrawBitmap();
    script::shutdown();
    net::DestroySSLInterface();
    net::DoneSocketInterface();
    crashreport::DoneExceptionReporting();
    return 0;
}

void PrintFigure(const char* what, const std::vector<double>& values) {
    const bench::TFigures f = bench::Summarise(values);
    std::printf("  %-40s median %6.0f ms  range %6.0f-%6.0f ms\n", what, f.median, f.best, f.worst);
}

// `ours` over `peer`: the ratio of the medians and of the worst runs.
struct TRatios {
    double median = 0, worst = 0;
};
TRatios Ratios(const std::vector<double>& ours, const std::vector<double>& peer) {
    const bench::TFigures a = bench::Summarise(ours), b = bench::Summarise(peer);
    return {a.median / b.median, a.worst / b.worst};
}

// The project built is a user's: every keyword with all its results, each
// title and address as long as the shape says. Tells what differs when not.
bool IsUsersProject() {
    const ui::testing::TResultShape& shape = ui::testing::kUsersResults;
    long links = 0;
    int keywords = 0;
    for (int s = 0; s < core::Sites->Count(); ++s) {
        const core::TKeywordList& list = core::Sites->Items(s)->Keywords;
        keywords += list.Count();
        for (int k = 0; k < list.Count(); ++k) {
            const core::TLinkList& results = list.Items(k)->Links;
            if (results.Count() != kLinks) {
                std::printf("keyword %d has %d results, not %d\n", k + 1, results.Count(), kLinks);
                return false;
            }
            for (int i = 0; i < results.Count(); ++i, ++links) {
                const core::TLink& link = *results.Links(i);
                if (link.Name().size() != shape.UrlLength ||
                    link.Title().size() != shape.TitleLength) {
                    std::printf(
                        "a result of keyword %d has an address of %zu characters and a "
                        "title of %zu\n",
                        k + 1, link.Name().size(), link.Title().size());
                    return false;
                }
            }
        }
    }
    if (keywords == kKeywords && links == long(kKeywords) * kLinks) return true;
    std::printf("the project has %d keywords and %ld links\n", keywords, links);
    return false;
}

std::wstring Wide(const std::string& text) {
    const std::u16string wide = runtime::AnsiToWide(text);
    return std::wstring(wide.begin(), wide.end());
}

std::wstring DataFolder() {
    const std::u16string path = runtime::os::WideAppDataFolder();
    if (path.empty()) return {};
    return std::wstring(path.begin(), path.end()) + L"\\Serplow\\";
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc == 2 && std::strcmp(argv[1], kStepsSwitch) == 0) return TimeSteps();
    const std::wstring data = DataFolder();
    if (data.empty()) {
        std::printf("no Application Data folder\n");
        return 1;
    }
    if (fs::exists(data) && !fs::exists(data + kMarker)) {
        std::printf("%ls holds another program's data: move it away first\n", data.c_str());
        return 1;
    }
    fs::create_directories(data);
    std::fclose(_wfopen((data + kMarker).c_str(), L"w"));

    int arg = 1;
    const bool empty = arg < argc && std::strcmp(argv[arg], kEmptySwitch) == 0;
    if (empty) ++arg;
    const std::string folder = ui::testing::ProgramFolder();
    const std::wstring program = Wide(folder + "..\\app\\serplow.exe");
    // Another build of the program, started in turn with this one: a
    // change's figures beside the ones before it, from the same run.
    const std::wstring other = arg < argc ? Wide(argv[arg]) : std::wstring();
    const std::wstring bare = Wide(folder + "start_bare.exe");

    const std::string dataDir =
        runtime::WideToAnsi(reinterpret_cast<const char16_t*>(data.c_str()));
    ui::testing::WriteSettings(dataDir, {{"FirstRun", "0"}});
    if (empty) {
        std::printf("a real start with no project, %d runs of each (load %s)\n", kRuns,
                    bench::LoadAverage().c_str());
    } else {
        ui::testing::BuildProject(1, kKeywords, kLinks, ui::testing::kUsersResults);
        if (!IsUsersProject()) return 1;
        ui::testing::SaveBuiltProject(dataDir);
        std::printf(
            "a real start, %d keywords x %d links (titles of %zu characters, addresses of %zu; "
            "project.spj %.0f MB), %d runs of each (load %s)\n",
            kKeywords, kLinks, ui::testing::kUsersResults.TitleLength,
            ui::testing::kUsersResults.UrlLength,
            double(fs::file_size(data + L"project.spj")) / 1e6, kRuns,
            bench::LoadAverage().c_str());
    }
    std::fflush(stdout);

    std::vector<double> barePainted, painted, first, loading, rest, closes, otherPainted,
        otherCloses;
    for (int run = 0; run < kRuns; ++run) {
        const TStart peer = StartOnce(bare, L"StartBenchBare");
        if (!other.empty()) {
            const TStart start = StartOnce(other, L"TForm1");
            std::printf("  run %2d: %ls %5.0f ms, close %5.0f ms\n", run + 1, other.c_str(),
                        start.Painted, start.Close);
            if (start.Painted < 0) return 1;
            otherPainted.push_back(start.Painted);
            otherCloses.push_back(start.Close);
        }
        const TStart start = StartOnce(program, L"TForm1");
        std::printf(
            "  run %2d: bare %5.0f ms; serplow %5.0f ms (first window %5.0f, loading "
            "%5.0f-%5.0f), close %5.0f ms; load %s\n",
            run + 1, peer.Painted, start.Painted, start.FirstWindow, start.LoadingShown,
            start.LoadingGone, start.Close, bench::LoadAverage().c_str());
        std::fflush(stdout);
        if (peer.Painted < 0 || start.Painted < 0) return 1;
        barePainted.push_back(peer.Painted);
        painted.push_back(start.Painted);
        first.push_back(start.FirstWindow);
        if (start.LoadingShown >= 0 && start.LoadingGone >= 0) {
            loading.push_back(start.LoadingGone - start.LoadingShown);
            rest.push_back(start.Painted - start.LoadingGone);
        }
        closes.push_back(start.Close);
    }
    std::printf("figures (aim: serplow under 2,000 ms on every run):\n");
    PrintFigure("bare Win32 program to its painted window", barePainted);
    PrintFigure("serplow to its painted main window", painted);
    PrintFigure("  to its first window", first);
    PrintFigure("  the loading dialog shown", loading);
    PrintFigure("  from the dialog's end to painted", rest);
    PrintFigure("close with its save", closes);
    std::printf("  closes under 1 s: %d of %d (aim: every one)\n",
                int(std::count_if(closes.begin(), closes.end(),
                                  [](double t) { return t >= 0 && t < 1000; })),
                kRuns);
    if (!other.empty()) {
        PrintFigure("the other program to its painted main window", otherPainted);
        const TRatios starts = Ratios(painted, otherPainted);
        std::printf("  ratio serplow / the other: median %.2f, worst %.2f\n", starts.median,
                    starts.worst);
        PrintFigure("the other program's close with its save", otherCloses);
        const TRatios closings = Ratios(closes, otherCloses);
        std::printf("  close, ratio serplow / the other: median %.2f, worst %.2f\n",
                    closings.median, closings.worst);
    }
    const TRatios toBare = Ratios(painted, barePainted);
    std::printf(
        "  ratio serplow / bare: median %.1f, worst %.1f; runs under 2 s: %d of %d\n",
        toBare.median, toBare.worst,
        int(std::count_if(painted.begin(), painted.end(), [](double t) { return t < 2000; })),
        kRuns);
    bench::RunSelf(L"--steps");
    std::printf("load %s\n", bench::LoadAverage().c_str());
    fs::remove_all(data);
    return 0;
}
