// A form with two top docks, a menu bar of three entries and a tool bar of
// a label, a combo box, five buttons and three separators, narrowed from
// 1,000 to 400 pixels in 100 steps: each step's dock layout and repaint
// (the form's width set, then every window painted at once). Beside it, in
// the same run, the platform's rebar with two bands: a menu-style tool bar
// of the same three entries and a tool bar of the same five buttons, a
// combo box and its label. Median of five sweeps, milliseconds per step,
// and our figure's ratio. The aim: within 1.5 times the rebar, and under
// 3 ms a step.
//
//   cmake --build build/windows --target toolbar_dock_bench
//   DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/toolbar_dock_bench.exe
//
// A Debug tree measures our code unoptimised against the platform's
// optimised controls; the figures then only bound ours from above.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "bench/median.h"
#include "controls/toolbar/dock_win.h"
#include "controls/toolbar/toolbar_win.h"
#include "gui/forms.h"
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

    OurForm() {
        form->SetBounds(40, 40, kWidest, 200);
        auto* menuDock = new toolbar::TBarDock(form);
        menuDock->SetParent(form);
        auto* toolDock = new toolbar::TBarDock(form);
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
    HWND window = nullptr;
    HWND rebar = nullptr;

    RebarForm() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = L"DockBenchRebarForm";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"Rebar", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 40, 300, kWidest, 200, nullptr, nullptr, wc.hInstance, nullptr);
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
    ~RebarForm() { DestroyWindow(window); }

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
            if (rebar != nullptr) SendMessageW(rebar, WM_SIZE, wParam, lParam);
        }
        return DefWindowProcW(window, msg, wParam, lParam);
    }
};

}  // namespace

int main() {
    gui::testing::EnsureGui();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&icc);
    toolbar::RegisterBarItemClasses();

    OurForm ours;
    RebarForm peer;
    const HWND ourWindow = ours.form->Handle();
    const double oursMs =
        bench::MedianSeconds(kSweeps, [&] { Sweep(ourWindow); }) * 1000.0 / (kSteps + 1);
    const double peerMs =
        bench::MedianSeconds(kSweeps, [&] { Sweep(peer.window); }) * 1000.0 / (kSteps + 1);
    std::printf("docks narrowed 1000 -> 400 px in %d steps, layout and repaint per step\n", kSteps);
    std::printf("  toolbar docks:   %.3f ms\n", oursMs);
    std::printf("  platform rebar:  %.3f ms\n", peerMs);
    std::printf("  ratio:           %.2f (aim: at most 1.5, and under 3 ms)\n", oursMs / peerMs);
    return 0;
}
