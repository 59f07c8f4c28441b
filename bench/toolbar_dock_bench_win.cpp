// A form with two top docks, a menu bar of three entries and a tool bar of
// a label, a combo box, five buttons and three separators, narrowed from
// 1,000 to 400 pixels in 100 steps. Beside it, in the same run, the
// platform's rebar with two bands: a menu-style tool bar of the same three
// entries and a tool bar of the same five buttons, a combo box and its
// label. The aim: per step, our docks' layout and repaint within 1.5 times
// the rebar's, and under 3 ms.
//
// Two figures per side, milliseconds per step:
// - dock layout and repaint: the sum of two timed parts of each step.
//   Layout: on our side each dock's own resize, from its WM_WINDOWPOSCHANGING
//   to the end of its WM_WINDOWPOSCHANGED (the form's alignment moving it,
//   its row layout and its tool bars' relayout and moves), for both docks;
//   on the rebar's side the rebar's WM_SIZE handling, sent by its form (its
//   band layout, its own resize and its children's moves). Repaint: each
//   dock window, and the rebar, invalidated whole with its frame and
//   children and painted at once (RedrawWindow with RDW_UPDATENOW |
//   RDW_ALLCHILDREN). The top-level resize around them and the rest of the
//   form's painting are not timed. Median over the steps of five sweeps;
//   the layout's and the repaint's own medians are printed too.
// - whole step: the form's width set, then every window painted at once;
//   median of five sweeps over the step count. Most of it is the
//   top-level resize inside Wine, on both sides.
// The machine's load averages are printed with them.
//
//   cmake --build build/windows --target toolbar_dock_bench
//   DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/toolbar_dock_bench.exe
//
// A Debug tree measures our code unoptimised against the platform's
// optimised controls; the figures then only bound ours from above.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/loadavg.h"
#include "bench/median.h"
#include "controls/toolbar/docks/dock_win.h"
#include "controls/toolbar/docks/toolbar_win.h"
#include "gui/forms.h"
#include "gui/handles.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"

namespace {

constexpr int kSteps = 100;
constexpr int kWidest = 1000, kNarrowest = 400;
constexpr int kSweeps = 5;
constexpr const wchar_t* kMenu[] = {L"&Project", L"&Keywords", L"&Reports"};
constexpr const wchar_t* kButtons[] = {L"Check", L"Stop", L"Add", L"Delete", L"Export"};

int WidthAt(int step) {
    return kWidest - (kWidest - kNarrowest) * step / kSteps;
}

double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return double(count.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Time spent in the bars' layout during the current step, in ms.
double g_layoutMs = 0;

// Times a dock's own resize, outermost call only: the form's alignment
// sends WM_WINDOWPOSCHANGING, moves the window and sends
// WM_WINDOWPOSCHANGED, whose WM_SIZE lays out its rows and tool bars.
LRESULT CALLBACK TimeResize(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR data) {
    auto* state = reinterpret_cast<double*>(data);  // [0] depth, [1] start
    if (msg == WM_WINDOWPOSCHANGING && state[0] == 0) state[1] = Now();
    if (msg != WM_WINDOWPOSCHANGED) return DefSubclassProc(window, msg, wParam, lParam);
    ++state[0];
    const LRESULT result = DefSubclassProc(window, msg, wParam, lParam);
    if (--state[0] == 0 && state[1] != 0) {
        g_layoutMs += Now() - state[1];
        state[1] = 0;
    }
    return result;
}

struct TStepTimes {
    std::vector<double> Layout, Paint, Both;
};

// Narrows the top-level window step by step, timing the bars' layout and
// repainting the bars' windows at once, timed.
void SweepBars(HWND window, const std::vector<HWND>& bars, TStepTimes& times) {
    RECT r;
    GetWindowRect(window, &r);
    for (int step = 0; step <= kSteps; ++step) {
        g_layoutMs = 0;
        SetWindowPos(window, nullptr, 0, 0, WidthAt(step), r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const double layout = g_layoutMs;
        const double start = Now();
        for (HWND bar : bars)
            RedrawWindow(bar, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const double paint = Now() - start;
        UpdateWindow(window);
        times.Layout.push_back(layout);
        times.Paint.push_back(paint);
        times.Both.push_back(layout + paint);
    }
    gui::testing::Pump();
}

// Narrows the top-level window step by step, painting every step at once.
void Sweep(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    for (int step = 0; step <= kSteps; ++step) {
        SetWindowPos(window, nullptr, 0, 0, WidthAt(step), r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    gui::testing::Pump();
}

struct OurForm {
    gui::TForm* form = new gui::TForm(nullptr);

    toolbar::TBarDock* menuDock = new toolbar::TBarDock(form);
    toolbar::TBarDock* toolDock = new toolbar::TBarDock(form);

    OurForm() {
        form->SetBounds(40, 40, kWidest, 200);
        menuDock->SetParent(form);
        toolDock->SetParent(form);
        toolDock->SetTop(100);
        auto* menuBar = new toolbar::TBarToolbar(form);
        menuBar->SetParent(menuDock);
        menuBar->SetMenuBar(true);
        for (const wchar_t* caption : kMenu) {
            auto& sub = runtime::NewComponent<toolbar::TBarCustomItem>(*form);
            sub.SetCaption(reinterpret_cast<const char16_t*>(caption));
            sub.SetItemStyle(sub.ItemStyle() | toolbar::styleSubmenu);
            menuBar->Items()->Add(&sub);
        }
        auto* bar = new toolbar::TBarToolbar(form);
        bar->SetParent(toolDock);
        auto* label = new gui::TLabel(form);
        label->SetText("Site:");
        label->SetParent(bar);
        auto* combo = new gui::TComboBox(form);
        combo->SetBounds(0, 0, 160, 21);
        combo->SetParent(bar);
        int i = 0;
        for (const wchar_t* caption : kButtons) {
            if (i == 1 || i == 3) AddSeparator(*bar, false);
            auto& item = runtime::NewComponent<toolbar::TBarCustomItem>(*form);
            item.SetCaption(reinterpret_cast<const char16_t*>(caption));
            bar->Items()->Add(&item);
            ++i;
        }
        AddSeparator(*bar, true);
        form->Show();
        gui::testing::Pump();
    }
    ~OurForm() { delete form; }
    void AddSeparator(toolbar::TBarToolbar& bar, bool blank) {
        auto& item = runtime::NewComponent<toolbar::TBarSeparatorItem>(*form);
        item.SetBlank(blank);
        bar.Items()->Add(&item);
    }
};

// The platform's peer: a plain window holding a rebar of two bands.
struct RebarForm {
    gui::TWindowHandle owned;
    HWND window = nullptr;
    HWND rebar = nullptr;

    RebarForm() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = L"DockBenchRebarForm";
        RegisterClassW(&wc);
        owned.Reset(CreateWindowExW(0, wc.lpszClassName, L"Rebar", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    40, 300, kWidest, 200, nullptr, nullptr, wc.hInstance,
                                    nullptr));
        window = owned.Get();
        rebar = CreateWindowExW(0, REBARCLASSNAMEW, nullptr,
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                    RBS_VARHEIGHT | RBS_BANDBORDERS | CCS_NODIVIDER,
                                0, 0, 0, 0, window, nullptr, wc.hInstance, nullptr);
        HWND menu = MakeToolbar(kMenu, 3, true);
        AddBand(menu, nullptr);
        HWND tools = MakeToolbar(kButtons, 5, false);
        HWND combo = CreateWindowExW(0, L"COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWN,
                                     0, 0, 160, 200, rebar, nullptr, wc.hInstance, nullptr);
        AddBand(combo, L"Site:");
        AddBand(tools, nullptr);
        UpdateWindow(window);
    }

    HWND MakeToolbar(const wchar_t* const* captions, int count, bool menuStyle) {
        HWND t = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                 WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST |
                                     CCS_NORESIZE | CCS_NODIVIDER | CCS_NOPARENTALIGN |
                                     (menuStyle ? 0 : TBSTYLE_WRAPABLE),
                                 0, 0, 0, 0, rebar, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(t, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessageW(t, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
        for (int i = 0; i < count; ++i) {
            TBBUTTON b{};
            b.iBitmap = I_IMAGENONE;
            b.idCommand = 100 + i;
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT | (menuStyle ? BTNS_DROPDOWN : 0);
            b.iString = reinterpret_cast<INT_PTR>(captions[i]);
            SendMessageW(t, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
        }
        SendMessageW(t, TB_AUTOSIZE, 0, 0);
        return t;
    }
    void AddBand(HWND child, const wchar_t* text) {
        SIZE ideal{};
        SendMessageW(child, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
        RECT r;
        GetWindowRect(child, &r);
        REBARBANDINFOW band{};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_STYLE | RBBIM_SIZE | RBBIM_IDEALSIZE |
                     (text != nullptr ? RBBIM_TEXT : 0);
        band.fStyle = RBBS_CHILDEDGE | RBBS_GRIPPERALWAYS | RBBS_USECHEVRON;
        band.hwndChild = child;
        band.cxMinChild = 0;
        band.cyMinChild = r.bottom - r.top;
        band.cx = ideal.cx > 0 ? ideal.cx : r.right - r.left;
        band.cxIdeal = band.cx;
        band.lpText = const_cast<wchar_t*>(text);
        SendMessageW(rebar, RB_INSERTBANDW, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(&band));
    }
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_SIZE) {
            HWND rebar = FindWindowExW(window, nullptr, REBARCLASSNAMEW, nullptr);
            const double start = Now();
            if (rebar != nullptr) SendMessageW(rebar, WM_SIZE, wParam, lParam);
            g_layoutMs += Now() - start;
        }
        return DefWindowProcW(window, msg, wParam, lParam);
    }
};

void PrintBars(const char* name, const TStepTimes& times, double wholeMs) {
    std::printf("  %-16s %7.3f ms  (layout %.3f, repaint %.3f)   whole step %7.3f ms\n", name,
                Median(times.Both), Median(times.Layout), Median(times.Paint), wholeMs);
}

}  // namespace

int main() {
    gui::testing::EnsureGui();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&icc);
    toolbar::RegisterBarItemClasses();

    OurForm ours;
    RebarForm peer;
    const HWND ourWindow = ours.form->Handle();
    double menuState[2] = {}, toolState[2] = {};
    SetWindowSubclass(ours.menuDock->Handle(), TimeResize, 1,
                      reinterpret_cast<DWORD_PTR>(menuState));
    SetWindowSubclass(ours.toolDock->Handle(), TimeResize, 1,
                      reinterpret_cast<DWORD_PTR>(toolState));
    const std::vector<HWND> ourBars = {ours.menuDock->Handle(), ours.toolDock->Handle()};

    TStepTimes ourSteps, peerSteps;
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        SweepBars(ourWindow, ourBars, ourSteps);
        SweepBars(peer.window, {peer.rebar}, peerSteps);
    }
    const double oursMs =
        bench::MedianSeconds(kSweeps, [&] { Sweep(ourWindow); }) * 1000.0 / (kSteps + 1);
    const double peerMs =
        bench::MedianSeconds(kSweeps, [&] { Sweep(peer.window); }) * 1000.0 / (kSteps + 1);
    std::printf("docks narrowed 1000 -> 400 px in %d steps, per step (median)\n", kSteps);
    std::printf("  %-16s dock layout and repaint                   whole step\n", "");
    PrintBars("toolbar docks:", ourSteps, oursMs);
    PrintBars("platform rebar:", peerSteps, peerMs);
    std::printf("  ratio:           %.2f (aim: at most 1.5, and under 3 ms)   whole step %.2f\n",
                Median(ourSteps.Both) / Median(peerSteps.Both), oursMs / peerMs);
    std::printf("  load:            %s\n", bench::LoadAverage().c_str());
    RemoveWindowSubclass(ours.menuDock->Handle(), TimeResize, 1);
    RemoveWindowSubclass(ours.toolDock->Handle(), TimeResize, 1);
    return 0;
}
