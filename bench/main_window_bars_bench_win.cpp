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
// 2. The "Project" menu, from the click on its menu-bar entry to the screen
//    showing the whole drop-down, shadows included: the real window's, and
//    beside it the platform window's, in turns of five openings of each.
//    Both are timed alike by a watch on another thread (screen_watch_win.h)
//    that presses the button as the user's input and reads the screen until
//    it shows the open menu and its entry as an untimed click left them;
//    each click starts from the menu closed and the pointer resting on its
//    entry. Median, 95th percentile and range. Aim: under 16 ms and within
//    1.5 times the platform's. Then, for where ours goes, the popup made by
//    a direct call and painted, and the messages it handles.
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
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "controls/toolbar/popups/barpopupwindow_win.h"
#include "controls/toolbar/themed/themedpopup_win.h"
#include "controls/toolbar/themed/themenexus.h"
#include "gui/desktop.h"
#include "gui/dibsection.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "gui/layout.h"
#include "gui/menus.h"
#include "gui/testing.h"
#include "median.h"
#include "runtime/classinfo.h"
#include "runtime/properties.h"
#include "runtime/strings.h"
#include "screen_watch_win.h"
#include "ui/main_form.h"
#include "ui/program_win.h"
#include "ui/ui_test_support.h"

namespace bench {

// A plain form that the main window's layout is read into, its handlers
// left out.
class TBenchWindow : public gui::TForm {
    RUNTIME_CLASS(TBenchWindow)

  public:
    explicit TBenchWindow(runtime::TComponent* owner) : gui::TForm(owner) {}
};
RUNTIME_BEGIN_CLASS(TBenchWindow, gui::TForm)
RUNTIME_END_CLASS

}  // namespace bench

namespace {

using bench::TBenchWindow;

constexpr int kStarts = 7;
constexpr int kOpenings = 30;
constexpr int kOpeningsPerTurn = 5;
constexpr int kSwitches = 10;
constexpr int kProfiledRuns = 3;

using Clock = std::chrono::steady_clock;

using bench::Summarise;
using Figures = bench::TFigures;

using bench::Milliseconds;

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
    std::printf("  %-34s ours %7.2f-%.2f ms  platform %7.2f-%.2f ms\n", "  range", ours.best,
                ours.worst, peer.best, peer.worst);
    if (worst)
        std::printf("  %-34s ours %7.2f ms  platform %7.2f ms\n", "  worst", ours.worst,
                    peer.worst);
    else
        std::printf("  %-34s ours %7.2f ms  platform %7.2f ms\n", "  95th percentile", ours.p95,
                    peer.p95);
    std::fflush(stdout);
}

// ---- where the time goes -------------------------------------------------------------------

// The time spent inside each window message on this thread, by window
// class and message, counted at the outermost message only (a paint that
// a size change sends inside it counts for the size change); what the
// sections' totals hold beyond them is time outside any message (making
// components, layout). QueryPerformanceCounter sections.
class TMessageProfile {
  public:
    TMessageProfile() {
        current_ = this;
        QueryPerformanceFrequency(&frequency_);
        call_.Reset(SetWindowsHookExW(WH_CALLWNDPROC, Call, nullptr, GetCurrentThreadId()));
        ret_.Reset(SetWindowsHookExW(WH_CALLWNDPROCRET, Return, nullptr, GetCurrentThreadId()));
    }
    ~TMessageProfile() {
        call_.Reset();
        ret_.Reset();
        current_ = nullptr;
    }
    TMessageProfile(const TMessageProfile&) = delete;
    TMessageProfile& operator=(const TMessageProfile&) = delete;

    // The largest buckets, `runs` dividing each.
    void Print(const char* what, int runs, size_t count = 8) const {
        std::vector<std::pair<double, std::string>> buckets;
        double inside = 0;
        int messages = 0;
        for (const auto& [key, ms] : buckets_) {
            buckets.emplace_back(ms / runs, key);
            inside += ms / runs;
        }
        for (const auto& [key, n] : counts_) messages += n;
        std::sort(buckets.rbegin(), buckets.rend());
        std::printf("    %s: %.2f ms a run inside %d messages, of which\n", what, inside,
                    messages / runs);
        for (size_t i = 0; i < std::min(count, buckets.size()); ++i)
            std::printf("      %7.2f ms  %4d  %s\n", buckets[i].first,
                        counts_.at(buckets[i].second) / runs, buckets[i].second.c_str());
        // The same by window class, all its messages together.
        std::map<std::string, double> classes;
        for (const auto& [ms, key] : buckets) classes[key.substr(0, key.find(' '))] += ms;
        std::vector<std::pair<double, std::string>> byClass;
        for (const auto& [name, ms] : classes) byClass.emplace_back(ms, name);
        std::sort(byClass.rbegin(), byClass.rend());
        std::printf("      by class:");
        for (size_t i = 0; i < std::min(count, byClass.size()); ++i)
            std::printf(" %s %.2f;", byClass[i].second.c_str(), byClass[i].first);
        std::printf("\n");
    }

    // Handles the messages waiting, timing each as the hooks time those
    // sent.
    void Pump() {
        for (int round = 0; round < 8; ++round)
            for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
                TranslateMessage(&msg);
                Enter();
                DispatchMessageW(&msg);
                Leave(msg.hwnd, msg.message);
            }
    }

  private:
    static std::string MessageName(UINT msg) {
        static const std::pair<UINT, const char*> names[] = {
            {WM_NCCREATE, "WM_NCCREATE"},
            {WM_CREATE, "WM_CREATE"},
            {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
            {WM_PAINT, "WM_PAINT"},
            {WM_NCPAINT, "WM_NCPAINT"},
            {WM_ERASEBKGND, "WM_ERASEBKGND"},
            {WM_PRINT, "WM_PRINT"},
            {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
            {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
            {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
            {WM_SIZE, "WM_SIZE"},
            {WM_MOVE, "WM_MOVE"},
            {WM_SETFONT, "WM_SETFONT"},
            {WM_SETTEXT, "WM_SETTEXT"},
            {WM_ACTIVATE, "WM_ACTIVATE"},
            {WM_NCACTIVATE, "WM_NCACTIVATE"},
            {WM_SETFOCUS, "WM_SETFOCUS"},
            {WM_KILLFOCUS, "WM_KILLFOCUS"},
            {WM_DESTROY, "WM_DESTROY"},
            {WM_NCDESTROY, "WM_NCDESTROY"},
            {WM_TIMER, "WM_TIMER"},
            {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
            {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"},
            {WM_MEASUREITEM, "WM_MEASUREITEM"},
            {WM_DRAWITEM, "WM_DRAWITEM"},
        };
        for (const auto& [id, name] : names)
            if (id == msg) return name;
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", msg);
        return hex;
    }
    void Enter() {
        if (depth_++ == 0) QueryPerformanceCounter(&start_);
    }
    // The window's class and the message's name.
    static std::string KeyOf(HWND window, UINT msg) {
        wchar_t name[64] = L"?";
        GetClassNameW(window, name, 64);
        std::string key;
        for (const wchar_t* c = name; *c != 0; ++c) key += char(*c < 128 ? *c : '?');
        return key + " " + MessageName(msg);
    }
    void Leave(HWND window, UINT msg) {
        if (depth_ == 0) return;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        const std::string key = KeyOf(window, msg);
        ++counts_[key];
        if (--depth_ > 0) return;
        buckets_[key] +=
            double(now.QuadPart - start_.QuadPart) * 1000.0 / double(frequency_.QuadPart);
    }
    static LRESULT CALLBACK Call(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HC_ACTION && current_ != nullptr) current_->Enter();
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK Return(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HC_ACTION && current_ != nullptr) {
            const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
            current_->Leave(message->hwnd, message->message);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline TMessageProfile* current_ = nullptr;
    gui::THookHandle call_, ret_;
    LARGE_INTEGER frequency_{}, start_{};
    int depth_ = 0;
    std::map<std::string, double> buckets_;
    // Every message, nested ones too.
    std::map<std::string, int> counts_;
};

// ---- the window's layout, themed and with platform bars ------------------------------------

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

struct StartTimes {
    double read = 0, shown = 0;
};

// Makes the window from `layout`, shows it and waits until it is idle: the
// time to its components and the time from there to the idle window.
StartTimes StartWindow(const std::string& layout, bool platformBars,
                       TMessageProfile* profile = nullptr) {
    const auto start = Clock::now();
    runtime::TComponent owner(nullptr);
    TBenchWindow& form = gui::NewForm<TBenchWindow>(owner);
    gui::ReadLayout(form, layout);
    if (platformBars) form.SetMenu(dynamic_cast<gui::TMainMenu*>(form.FindComponent("MainMenu1")));
    const auto read = Clock::now();
    form.Show();
    if (profile != nullptr)
        profile->Pump();
    else
        gui::testing::Pump();
    const StartTimes times{Milliseconds(read - start), Milliseconds(Clock::now() - read)};
    owner.DestroyComponents();
    gui::testing::Pump();
    return times;
}

void CompareStarts(const std::string& themed, const std::string& platform) {
    std::vector<double> ours, peer, oursRead, peerRead, oursShown, peerShown;
    for (int i = 0; i < kStarts; ++i) {
        for (auto [layout, bars, total, read, shown] :
             {std::tuple{&themed, false, &ours, &oursRead, &oursShown},
              {&platform, true, &peer, &peerRead, &peerShown}}) {
            const StartTimes times = StartWindow(*layout, bars);
            total->push_back(times.read + times.shown);
            read->push_back(times.read);
            shown->push_back(times.shown);
        }
    }
    Row("the window's layout", Summarise(ours), Summarise(peer), true);
    Row("  of which making its components", Summarise(oursRead), Summarise(peerRead), true);
    Row("  of which showing it to idle", Summarise(oursShown), Summarise(peerShown), true);
    std::printf("  where the showing's time goes, %d runs of each:\n", kProfiledRuns);
    for (auto [layout, bars, what] :
         {std::tuple{&themed, false, "ours"}, {&platform, true, "platform"}}) {
        TMessageProfile profile;
        for (int i = 0; i < kProfiledRuns; ++i) StartWindow(*layout, bars, &profile);
        profile.Print(what, kProfiledRuns);
    }
}

// ---- the "Project" menu, from the click to the screen --------------------------------------

// Openings of one window's "Project" by clicks on its menu-bar entry, timed
// by the screen watch from the press to the whole drop-down on the screen.
struct ClickTimes {
    std::vector<double> times;
    long reads = 0;      // screen reads over the timed openings
    double watched = 0;  // the time those openings took, ms
    int missed = 0;
};

gui::TPoint Centre(const gui::TRect& r) {
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// `runs` clicks in the middle of `window`'s menu-bar entry at `entry`
// (screen coordinates), each from the menu closed and the screen settled.
// Two clicks first, untimed: one that warms up (a program's first opening
// makes its popup's shadow window, which the later ones take from the
// pool: a cost once in a program's life), one that shows the watch what
// the open menu and its entry look like, and the screen there with the
// menu closed and the pointer over its entry, as before each click.
void TimeClicks(HWND window, const gui::TRect& entry, int runs, ClickTimes& times) {
    SetForegroundWindow(window);
    gui::testing::Pump();
    bench::MovePointer(Centre(entry));
    bench::ClickAndSettle(entry);
    const std::optional<bench::TScreenPicture> shown = bench::ClickAndSettle(entry);
    const std::optional<bench::TScreenPicture> closed =
        shown ? std::optional(bench::SettledPicture(shown->Bounds)) : std::nullopt;
    if (!shown || *closed == *shown) {
        std::printf("  (the first click showed no menu)\n");
        times.missed += runs;
        return;
    }
    for (int i = 0; i < runs; ++i) {
        const std::optional<bench::TClickTime> time =
            bench::PumpUntilShown(*closed) ? bench::TimeClickToPicture(*shown) : std::nullopt;
        if (!time) {
            ++times.missed;
            continue;
        }
        times.times.push_back(time->Milliseconds);
        times.reads += time->Reads;
        times.watched += time->Milliseconds;
    }
}

void ThemedMenuClicks(ui::TForm1& window, int runs, ClickTimes& times) {
    auto* project = dynamic_cast<toolbar::TBarCustomItem*>(window.FindComponent("ProjectMenu"));
    if (project == nullptr) throw std::runtime_error("no Project menu");
    toolbar::TBarToolbarView& view = window.BarXToolbar1->View();
    view.EnsureLayout();
    const gui::TRect bounds = view.Find(project)->BoundsRect;
    const gui::TPoint topLeft = window.BarXToolbar1->ClientToScreen(bounds.TopLeft());
    TimeClicks(window.Handle(), bounds.Offset(topLeft.X - bounds.Left, topLeft.Y - bounds.Top),
               runs, times);
}

// The platform window made from `layout` for a few clicks and freed.
void PlatformMenuClicks(const std::string& layout, int runs, ClickTimes& times) {
    runtime::TComponent owner(nullptr);
    TBenchWindow& form = gui::NewForm<TBenchWindow>(owner);
    gui::ReadLayout(form, layout);
    form.SetMenu(dynamic_cast<gui::TMainMenu*>(form.FindComponent("MainMenu1")));
    form.Show();
    gui::testing::Pump();
    RECT entry{};
    // "Project" is the menu bar's first entry.
    if (GetMenuItemRect(form.Handle(), GetMenu(form.Handle()), 0, &entry))
        TimeClicks(form.Handle(), gui::ToTRect(entry), runs, times);
    else
        times.missed += runs;
    owner.DestroyComponents();
    gui::testing::Pump();
}

struct MenuTimes {
    // Each opening's whole time, its making and showing (with its shadows)
    // and the paint that follows.
    std::vector<double> total, shown, painted;
};

// Opens "Project" as its menu-bar entry does, `runs` times; the times go to
// `times`.
void ThemedMenuOpen(ui::TForm1& window, int runs, MenuTimes& times,
                    TMessageProfile* profile = nullptr) {
    auto* project = dynamic_cast<toolbar::TBarCustomItem*>(window.FindComponent("ProjectMenu"));
    if (project == nullptr) throw std::runtime_error("no Project menu");
    toolbar::TBarToolbarView& view = window.BarXToolbar1->View();
    int shadowless = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        view.EnsureLayout();
        toolbar::TBarPopupRequest request;
        request.ParentView = &view;
        request.ParentViewer = view.Find(project);
        std::unique_ptr<toolbar::TBarPopupWindow> popup = toolbar::ShowPopup(*project, request);
        const auto made = Clock::now();
        // Its first complete paint; the shadows are painted as they are made.
        if (profile != nullptr)
            profile->Pump();
        else
            UpdateWindow(popup->WindowHandle());
        GdiFlush();
        const auto end = Clock::now();
        times.total.push_back(Milliseconds(end - start));
        times.shown.push_back(Milliseconds(made - start));
        times.painted.push_back(Milliseconds(end - made));
        const auto* themed = dynamic_cast<toolbar::TBarXPopupWindow*>(popup.get());
        if (themed == nullptr || themed->Shadows() == nullptr) ++shadowless;
        popup.reset();
        gui::testing::Pump();
    }
    if (shadowless > 0) std::printf("  (%d openings had no shadows)\n", shadowless);
}

// The shadow alone: made again for an open popup, beside a bare layered
// window of the same size pushed the same way (what the platform costs).
void ShadowCost(ui::TForm1& window) {
    auto* project = dynamic_cast<toolbar::TBarCustomItem*>(window.FindComponent("ProjectMenu"));
    toolbar::TBarToolbarView& view = window.BarXToolbar1->View();
    toolbar::TBarPopupRequest request;
    request.ParentView = &view;
    request.ParentViewer = view.Find(project);
    std::unique_ptr<toolbar::TBarPopupWindow> popup = toolbar::ShowPopup(*project, request);
    UpdateWindow(popup->WindowHandle());
    auto* themed = dynamic_cast<toolbar::TBarXPopupWindow*>(popup.get());
    if (themed == nullptr || themed->Shadows() == nullptr) return;
    const size_t pieceCount = themed->Shadows()->Pieces().size();
    RECT shadowRect{};
    GetWindowRect(themed->Shadows()->Handle(), &shadowRect);
    const gui::TRect r = gui::ToTRect(shadowRect);
    const double ours = bench::MedianSeconds(kOpenings, [&] {
        themed->DestroyShadows();
        themed->CreateShadows();
        GdiFlush();
    });
    const double bare = bench::MedianSeconds(kOpenings, [&] {
        const gui::TWindowHandle bareWindow(
            CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_LAYERED, L"Static", L"", WS_POPUP, r.Left,
                            r.Top, r.Width(), r.Height(), nullptr, nullptr, nullptr, nullptr));
        gui::TDibSection image(r.Width(), r.Height());
        POINT at{r.Left, r.Top}, origin{0, 0};
        SIZE size{r.Width(), r.Height()};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UpdateLayeredWindow(bareWindow.Get(), gui::TWindowDC(nullptr).Get(), &at, &size, image.DC(),
                            &origin, 0, &blend, ULW_ALPHA);
        SetWindowPos(bareWindow.Get(), popup->WindowHandle(), 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        GdiFlush();
    });
    std::printf(
        "  the shadow window of %zu pieces made again: ours %.2f ms, a bare layered window "
        "%.2f ms (with its destruction)\n",
        pieceCount, ours * 1000, bare * 1000);
    popup.reset();
    gui::testing::Pump();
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
            times->push_back(Milliseconds(Clock::now() - start));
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
        real.push_back(Milliseconds(Clock::now() - start));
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
    const Figures realFigures = Summarise(real);
    std::printf("start-up to an idle window, %d runs (aim: within 30 ms of the platform bars):\n",
                kStarts);
    std::printf("  %-34s      %7.2f ms  worst %7.2f ms\n", "the real window, empty project",
                realFigures.median, realFigures.worst);
    CompareStarts(themed, platform);

    ui::TProgramWindows windows;
    ui::TForm1& window = ui::testing::StartProgram(folders, windows);
    toolbar::SetCurrentTheme("OfficeXP");
    // The switch's repaint is the switch's, not the first opening's.
    gui::testing::Pump();
    std::printf(
        "\"Project\" menu from the click on its entry to the screen showing it whole, shadows "
        "included, %d openings of each (aim: under 16 ms, within 1.5x):\n",
        kOpenings);
    // Ours and the platform's in turns of a few openings each, so that the
    // machine's load weighs on both alike.
    ClickTimes ourClicks, platformClicks;
    for (int turn = 0; turn < kOpenings / kOpeningsPerTurn; ++turn) {
        ThemedMenuClicks(window, kOpeningsPerTurn, ourClicks);
        PlatformMenuClicks(platform, kOpeningsPerTurn, platformClicks);
    }
    Row("OfficeXP with shadows", Summarise(ourClicks.times), Summarise(platformClicks.times),
        false);
    for (const auto& [what, clicks] :
         {std::pair{"ours", &ourClicks}, {"platform", &platformClicks}})
        std::printf("  %s: the screen read every %.2f ms while watched; %d openings missed\n", what,
                    clicks->reads > 0 ? clicks->watched / double(clicks->reads) : 0.0,
                    clicks->missed);
    MenuTimes direct;
    ThemedMenuOpen(window, kOpeningsPerTurn, direct);
    std::printf(
        "  ours called directly (no click, no menu loop, not yet on the screen): made and shown "
        "with its shadows %.2f ms, then painted %.2f ms\n",
        Summarise(direct.shown).median, Summarise(direct.painted).median);
    {
        TMessageProfile profile;
        MenuTimes profiled;
        ThemedMenuOpen(window, kProfiledRuns, profiled, &profile);
        profile.Print("where the time goes, ours", kProfiledRuns);
    }
    ShadowCost(window);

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
