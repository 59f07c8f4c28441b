// The main window's themed menu bar, tool bar and popup menus beside the
// class library's platform ones, under Wine, in one run:
//
// 1. Start-up to an idle, shown window. The real one (the program's windows
//    made as at its start, with an empty project) for the whole figure; then
//    the window's own layout read into a plain form twice, once as it is
//    (themed docks, tool bars, popup menus) and once as a copy whose bars are
//    a TMainMenu, a TToolBar and TPopupMenus with the same items (data/
//    platform_bars.layout): the same controls, image lists and actions
//    otherwise, alternated. Median and worst, their difference and ratio.
//    Aim: within 30 ms of the platform-bar window.
// 2. The "Project" menu's opening to its first complete paint, shadows
//    included, in the real window; beside it the platform window's "Project"
//    drop-down (SC_KEYMENU with its mnemonic) timed to the menu loop's first
//    WM_ENTERIDLE. Median and 95th percentile. Aim: under 16 ms and within
//    1.5 times the platform's.
// 3. A switch between "Default" and "OfficeXP" with the real window shown,
//    to its repaint done. Aim: under 50 ms.
//
// Animation is off and no sound plays. The load average is printed before
// and after: other work on the machine moves the figures.
//
//   cmake --build build/windows --target main_window_bars_bench
//   DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/main_window_bars_bench.exe
//
// A Debug tree measures our code unoptimised against the platform's
// optimised menus; measure in a Release tree for the aims.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "controls/toolbar/barpopupwindow_win.h"
#include "controls/toolbar/themedpopup_win.h"
#include "controls/toolbar/themenexus.h"
#include "gui/desktop.h"
#include "gui/forms.h"
#include "gui/layout.h"
#include "gui/menus.h"
#include "gui/testing.h"
#include "runtime/classinfo.h"
#include "runtime/properties.h"
#include "runtime/strings.h"
#include "ui/main_form.h"
#include "ui/program_win.h"
#include "ui/ui_test_support.h"

namespace {

constexpr int kStarts = 7;
constexpr int kOpenings = 30;
constexpr int kSwitches = 10;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median = 0, worst = 0, p95 = 0;
};

Figures Summarise(std::vector<double> times) {
    if (times.empty()) return {};
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back(), times[(times.size() * 95) / 100]};
}

void PrintLoad(const char* when) {
    char line[128] = "?";
    if (FILE* file = std::fopen("Z:\\proc\\loadavg", "r")) {
        if (std::fgets(line, sizeof line, file) == nullptr) line[0] = 0;
        std::fclose(file);
    }
    std::printf("load average %s: %s", when, line);
    if (line[0] == 0 || line[std::strlen(line) - 1] != '\n') std::printf("\n");
}

void Row(const char* what, const Figures& ours, const Figures& peer, bool worst) {
    std::printf("  %-34s ours %7.2f ms  platform %7.2f ms  ratio %.2f  difference %+.2f ms\n", what,
                ours.median, peer.median, peer.median > 0 ? ours.median / peer.median : 0.0,
                ours.median - peer.median);
    if (worst)
        std::printf("  %-34s ours %7.2f ms  platform %7.2f ms\n", "  worst", ours.worst,
                    peer.worst);
    else
        std::printf("  %-34s ours %7.2f ms  platform %7.2f ms\n", "  95th percentile", ours.p95,
                    peer.p95);
    std::fflush(stdout);
}

// ---- the window's layout, themed and with platform bars ------------------------------------

// A plain form that the main window's layout is read into, its handlers
// left out.
class TBenchWindow : public gui::TForm {
    RUNTIME_CLASS(TBenchWindow)

  public:
    explicit TBenchWindow(runtime::TComponent* owner) : gui::TForm(owner) {}
};
RUNTIME_BEGIN_CLASS(TBenchWindow, gui::TForm)
RUNTIME_END_CLASS

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

size_t Indent(const std::string& line) {
    return line.find_first_not_of(' ');
}

// The class of an "object Name: Class" line, empty for other lines.
std::string ObjectClass(const std::string& line) {
    const size_t at = Indent(line);
    if (at == std::string::npos || line.compare(at, 7, "object ") != 0) return {};
    const size_t colon = line.find(": ", at);
    return colon == std::string::npos ? std::string() : line.substr(colon + 2);
}

bool IsEvent(const std::string& line) {
    const size_t at = Indent(line);
    return at != std::string::npos && line.compare(at, 2, "On") == 0 &&
           line.find(" = ", at) != std::string::npos;
}

// The main window's layout as a TBenchWindow's: without its events, the
// objects of the classes in `dropped` left out, and the children of
// `added`'s root put in their place at the end.
std::string WindowLayout(const std::set<std::string>& dropped, std::string_view added) {
    const std::optional<std::string_view> main = gui::FindLayout("TForm1");
    if (!main) throw std::runtime_error("no layout for the main window");
    std::vector<std::string> lines = Lines(*main);
    lines.front() = "object BenchWindow: TBenchWindow";
    std::string text;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (dropped.contains(ObjectClass(lines[i]))) {
            const std::string end = std::string(Indent(lines[i]), ' ') + "end";
            while (lines[i] != end) ++i;
            continue;
        }
        if (!IsEvent(lines[i])) text += lines[i] + "\n";
    }
    const std::vector<std::string> extra = Lines(added);
    for (size_t i = 1; i + 1 < extra.size(); ++i) text += extra[i] + "\n";
    return text + "end\n";
}

// Makes the window from `layout`, shows it and waits until it is idle.
double StartWindow(const std::string& layout, bool platformBars) {
    const auto start = Clock::now();
    TBenchWindow& form = gui::NewForm<TBenchWindow>(*gui::Application);
    gui::ReadLayout(form, layout);
    if (platformBars) form.SetMenu(dynamic_cast<gui::TMainMenu*>(form.FindComponent("MainMenu1")));
    form.Show();
    gui::testing::Pump();
    const double ms = Ms(Clock::now() - start);
    delete &form;
    gui::testing::Pump();
    return ms;
}

// ---- the "Project" menu --------------------------------------------------------------------

// The platform window's procedure, wrapped: the menu loop's first idle
// ends the opening.
WNDPROC platformProc = nullptr;
Clock::time_point enteredIdle;
bool idleSeen = false;

LRESULT CALLBACK IdleWatch(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ENTERIDLE && wParam == MSGF_MENU && !idleSeen) {
        idleSeen = true;
        enteredIdle = Clock::now();
        EndMenu();
    }
    return CallWindowProcW(platformProc, window, msg, wParam, lParam);
}

Figures PlatformMenuOpen(const std::string& layout) {
    TBenchWindow& form = gui::NewForm<TBenchWindow>(*gui::Application);
    gui::ReadLayout(form, layout);
    form.SetMenu(dynamic_cast<gui::TMainMenu*>(form.FindComponent("MainMenu1")));
    form.Show();
    gui::testing::Pump();
    HWND window = form.Handle();
    platformProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(IdleWatch)));
    std::vector<double> times;
    for (int i = 0; i < kOpenings; ++i) {
        SetForegroundWindow(window);
        gui::testing::Pump();
        idleSeen = false;
        const auto start = Clock::now();
        SendMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, 'p');
        if (idleSeen) times.push_back(Ms(enteredIdle - start));
        gui::testing::Pump();
    }
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(platformProc));
    delete &form;
    gui::testing::Pump();
    if (times.size() < size_t(kOpenings))
        std::printf("  (the platform menu opened %zu times of %d)\n", times.size(), kOpenings);
    return Summarise(times);
}

Figures ThemedMenuOpen(ui::TForm1& window) {
    auto* project = dynamic_cast<toolbar::TBarCustomItem*>(window.FindComponent("ProjectMenu"));
    if (project == nullptr) throw std::runtime_error("no Project menu");
    toolbar::TBarToolbarView& view = window.BarXToolbar1->View();
    std::vector<double> times;
    int shadowless = 0;
    for (int i = 0; i < kOpenings; ++i) {
        const auto start = Clock::now();
        view.EnsureLayout();
        toolbar::TBarPopupRequest request;
        request.ParentView = &view;
        request.ParentViewer = view.Find(project);
        std::unique_ptr<toolbar::TBarPopupWindow> popup = toolbar::ShowPopup(*project, request);
        // Its first complete paint; the shadows are painted as they are made.
        UpdateWindow(popup->WindowHandle());
        GdiFlush();
        times.push_back(Ms(Clock::now() - start));
        const auto* themed = dynamic_cast<toolbar::TBarXPopupWindow*>(popup.get());
        if (themed == nullptr || themed->Shadows() == nullptr) ++shadowless;
        popup.reset();
        gui::testing::Pump();
    }
    if (shadowless > 0) std::printf("  (%d openings had no shadows)\n", shadowless);
    return Summarise(times);
}

// ---- the theme switch ----------------------------------------------------------------------

void ThemeSwitch(ui::TForm1& window) {
    std::vector<double> toDefault, toOfficeXP;
    for (int i = 0; i < kSwitches; ++i)
        for (auto [name, times] : {std::pair{"Default", &toDefault}, {"OfficeXP", &toOfficeXP}}) {
            const auto start = Clock::now();
            window.BarXSwitcher1->SetTheme(name);
            // The repaint the switch asked for, done.
            RedrawWindow(window.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            gui::testing::Pump();
            GdiFlush();
            times->push_back(Ms(Clock::now() - start));
        }
    const Figures d = Summarise(toDefault), x = Summarise(toOfficeXP);
    std::printf("theme switch with the window shown, %d each way (aim: under 50 ms):\n", kSwitches);
    std::printf("  to \"Default\"   median %7.2f ms  worst %7.2f ms\n", d.median, d.worst);
    std::printf("  to \"OfficeXP\"  median %7.2f ms  worst %7.2f ms\n", x.median, x.worst);
}

int Run() {
    PrintLoad("at the start");
    ui::testing::StartProgramLayers();
    runtime::RegisterClassInfo<TBenchWindow>();
    runtime::RegisterClassInfo<gui::TMainMenu>();
    runtime::RegisterClassInfo<gui::TPopupMenu>();
    runtime::RegisterClassInfo<gui::TMenuItem>();
    SystemParametersInfoW(SPI_SETMENUANIMATION, 0, nullptr, 0);
    toolbar::PopupSystem().SoundEventEnabled = [](const char*) { return false; };
    gui::testing::TFakeDesktop desktop;
    gui::TDesktopOverride faked(desktop);

    ui::testing::TTempFolder data;
    ui::testing::WriteSettings(data.Path(), {{"FirstRun", "0"}});
    const ui::TProgramFolders folders =
        ui::testing::WideFolders(ui::testing::ProgramFolder(), data.Path());

    // The real window, made and freed as the program does.
    std::vector<double> real;
    for (int i = 0; i < kStarts; ++i) {
        const auto start = Clock::now();
        ui::TProgramWindows windows;
        ui::testing::StartProgram(folders, windows);
        real.push_back(Ms(Clock::now() - start));
        ui::testing::CloseProgram(windows);
        ui::testing::FreeProgram(windows);
    }

    std::ifstream barsFile(SERPLOW_PLATFORM_BARS_LAYOUT, std::ios::binary);
    const std::string platformBars{std::istreambuf_iterator<char>(barsFile), {}};
    if (platformBars.empty()) {
        std::fprintf(stderr, "no layout in %s\n", SERPLOW_PLATFORM_BARS_LAYOUT);
        return 1;
    }
    const std::string themed = WindowLayout({"TBarXSwitcher"}, "");
    const std::string platform =
        WindowLayout({"TBarXDock", "TBarXPopupMenu", "TBarXSwitcher"}, platformBars);
    std::vector<double> ours, peer;
    for (int i = 0; i < kStarts; ++i) {
        ours.push_back(StartWindow(themed, false));
        peer.push_back(StartWindow(platform, true));
    }
    const Figures realFigures = Summarise(real);
    std::printf("start-up to an idle window, %d runs (aim: within 30 ms of the platform bars):\n",
                kStarts);
    std::printf("  %-34s      %7.2f ms  worst %7.2f ms\n", "the real window, empty project",
                realFigures.median, realFigures.worst);
    Row("the window's layout", Summarise(ours), Summarise(peer), true);

    ui::TProgramWindows windows;
    ui::TForm1& window = ui::testing::StartProgram(folders, windows);
    toolbar::SetCurrentTheme("OfficeXP");
    std::printf(
        "\"Project\" menu open to its first paint, %d openings "
        "(aim: under 16 ms, within 1.5x):\n",
        kOpenings);
    const Figures ourMenu = ThemedMenuOpen(window);
    const Figures platformMenu = PlatformMenuOpen(platform);
    Row("OfficeXP with shadows", ourMenu, platformMenu, false);

    ThemeSwitch(window);
    ui::testing::CloseProgram(windows);
    ui::testing::FreeProgram(windows);
    PrintLoad("at the end");
    for (const auto& box : desktop.MessageBoxes)
        std::printf("  message: %s\n", runtime::WideToAnsi(box.text).c_str());
    return 0;
}
}  // namespace

int main() {
    try {
        return Run();
    } catch (const std::exception& e) {
        std::printf("the benchmark failed: %s\n", e.what());
        return 1;
    }
}
