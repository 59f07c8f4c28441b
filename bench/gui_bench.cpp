// The class library against the same work done with bare Win32 calls, in
// one run under Wine: a form of 60 controls made from its layout, shown,
// painted and destroyed; and 10,000 messages through a control's handler
// chain. Prints the median of each and the ratio.
//
// The same work on both sides: the class library's labels have no window
// of their own (the form paints them), so the bare form paints its labels
// in its own WM_PAINT too, measured once as the labels size themselves.
// Build it in a Release tree to measure.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gui/application.h"
#include "gui/forms.h"
#include "gui/handles.h"
#include "gui/init.h"
#include "runtime/classinfo.h"
#include "runtime/properties.h"
#include "runtime/threads.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times each run separately on the steady clock, sorts the times and returns the one at index size
// / 2; the callers pass odd counts (31 and 15), so that is the true middle, e.g. index 15 of 31.
double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Never waits: it handles only what is already pending, including the WM_PAINT generated for
// windows just shown, and returns once PeekMessageW finds nothing, which puts the bare side's
// painting inside the timed work.
void PumpBare() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// ---- the class library side ----------------------------------------------------------------

class TBenchForm : public gui::TForm {
    RUNTIME_CLASS(TBenchForm)

  public:
    explicit TBenchForm(runtime::TComponent* owner) : gui::TForm(owner) {}
};
RUNTIME_BEGIN_CLASS(TBenchForm, gui::TForm)
RUNTIME_END_CLASS

constexpr UINT WM_BENCH = WM_APP + 7;

// The base end of the library's handler chain: its message map sends WM_BENCH to WMBench, which
// adds 1 to the message's result.
class TBenchBase : public gui::TCustomControl {
    RUNTIME_CLASS(TBenchBase)
    GUI_MESSAGE_MAP(TBenchBase, gui::TCustomControl)
    void WMBench(gui::TMessage& msg) { msg.Result += 1; }

  public:
    explicit TBenchBase(runtime::TComponent* owner) : gui::TCustomControl(owner) {}
};
RUNTIME_BEGIN_CLASS(TBenchBase, gui::TCustomControl)
RUNTIME_END_CLASS
GUI_BEGIN_MESSAGE_MAP(TBenchBase)
GUI_MESSAGE(WM_BENCH, WMBench)
GUI_END_MESSAGE_MAP

class TBenchProbe : public TBenchBase {
    RUNTIME_CLASS(TBenchProbe)
    GUI_MESSAGE_MAP(TBenchProbe, TBenchBase)
    void WMBench(gui::TMessage& msg) {
        // With the WParam of 1 that main sends, this adds 1 and TBenchBase's handler, reached
        // through GUI_INHERITED, adds another, so each message returns 2, the figure main's check
        // expects.
        msg.Result += static_cast<LRESULT>(msg.WParam);
        GUI_INHERITED(msg);
    }

  public:
    explicit TBenchProbe(runtime::TComponent* owner) : TBenchBase(owner) {}
};
RUNTIME_BEGIN_CLASS(TBenchProbe, TBenchBase)
RUNTIME_END_CLASS
GUI_BEGIN_MESSAGE_MAP(TBenchProbe)
GUI_MESSAGE(WM_BENCH, WMBench)
GUI_END_MESSAGE_MAP

void LibraryForm() {
    // Makes, shows and pumps so the form paints, then frees it and pumps again, so the messages
    // that freeing produces fall inside the same time.
    TBenchForm& form = gui::NewForm<TBenchForm>(*gui::Application);
    form.Show();
    gui::Application->ProcessMessages();
    delete &form;
    gui::Application->ProcessMessages();
}

// ---- the bare Win32 side ---------------------------------------------------------------------

// The labels the bare form paints: their text and place, sized to the
// text when the form is made.
struct BareLabel {
    std::wstring text;
    RECT bounds;
};
// Shared between BareForm, which refills both for each form, and BareFormProc, which reads them
// while painting; they must be set before the form is shown, since its first WM_PAINT comes in
// PumpBare.
std::vector<BareLabel> g_bareLabels;
HFONT g_bareFont = nullptr;

LRESULT CALLBACK BareFormProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HGDIOBJ old = SelectObject(dc, g_bareFont);
        SetBkMode(dc, TRANSPARENT);
        for (BareLabel& label : g_bareLabels) {
            RECT visible;
            // Labels outside the update rectangle are skipped; one that overlaps it is filled and
            // drawn whole, with DT_NOCLIP since its bounds were measured to fit the text.
            if (!IntersectRect(&visible, &label.bounds, &ps.rcPaint)) continue;
            FillRect(dc, &label.bounds, GetSysColorBrush(COLOR_BTNFACE));
            DrawTextW(dc, label.text.c_str(), -1, &label.bounds, DT_LEFT | DT_NOCLIP);
        }
        SelectObject(dc, old);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

LRESULT CALLBACK BarePanelProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        wchar_t text[64];
        GetWindowTextW(window, text, 64);
        SetBkMode(dc, TRANSPARENT);
        // The font comes from the window's user data, which BareForm stores right after creating
        // each panel and before the form is shown.
        SelectObject(dc, reinterpret_cast<HFONT>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

void BareForm(HFONT font) {
    RECT frame{0, 0, 760, 520};
    // Grows the rectangle to the outer size the overlapped style needs, so 760 x 520 is the client
    // area the controls are placed in.
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    gui::TWindowHandle owned(CreateWindowExW(0, L"SerplowBenchForm", L"Sixty controls",
                                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40,
                                             frame.right - frame.left, frame.bottom - frame.top,
                                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    HWND form = owned.Get();
    // Each child is visible, clipped against its siblings and given the shared font through
    // WM_SETFONT with FALSE, so no repaint is asked for before the form is shown.
    auto child = [&](DWORD exStyle, const wchar_t* cls, const std::wstring& text, DWORD style,
                     int x, int y, int w, int h) {
        HWND c = CreateWindowExW(exStyle, cls, text.c_str(),
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, x, y, w, h, form,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    // Cleared because BareForm runs 34 times (3 warm-up, 31 timed) and labels would otherwise pile
    // up across forms.
    g_bareLabels.clear();
    g_bareFont = font;
    {
        // The form's DC with the font selected, so DT_CALCRECT measures labels in the same font
        // the paint later uses.
        const gui::TWindowDC screen(form);
        const gui::TSelectObject selected(screen.Get(), font);
        for (int i = 0; i < 15; ++i) {
            // Five columns 150 apart and rows 60 apart: i = 7 gives x = 10 + 2 × 150 = 310 and y =
            // 10 + 60 = 70, with its edit box at y = 88.
            const int x = 10 + (i % 5) * 150;
            const int y = 10 + (i / 5) * 60;
            // The bounds start empty at the label's corner; DT_CALCRECT extends right and bottom
            // to the text's size without drawing.
            BareLabel label{L"Label " + std::to_wstring(i), {x, y, x, y}};
            DrawTextW(screen.Get(), label.text.c_str(), -1, &label.bounds, DT_LEFT | DT_CALCRECT);
            g_bareLabels.push_back(std::move(label));
            child(WS_EX_CLIENTEDGE, L"EDIT", L"text " + std::to_wstring(i),
                  ES_AUTOHSCROLL | WS_TABSTOP, x, y + 18, 130, 21);
        }
    }
    // 15 labels, 15 edits, 10 push buttons, 10 check boxes, 5 combo boxes and 5 panels make the 60
    // controls.
    for (int i = 0; i < 10; ++i)
        child(0, L"BUTTON", L"Button " + std::to_wstring(i), BS_PUSHBUTTON | WS_TABSTOP,
              10 + (i % 5) * 150, 200 + (i / 5) * 35, 90, 25);
    for (int i = 0; i < 10; ++i) {
        HWND c = child(0, L"BUTTON", L"Option " + std::to_wstring(i), BS_AUTOCHECKBOX | WS_TABSTOP,
                       10 + (i % 5) * 150, 280 + (i / 5) * 25, 120, 17);
        SendMessageW(c, BM_SETCHECK, i % 2 != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    for (int i = 0; i < 5; ++i) {
        HWND c = child(0, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                       10 + i * 150, 340, 130, 150);
        for (const wchar_t* item : {L"first", L"second", L"third"})
            SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    for (int i = 0; i < 5; ++i) {
        HWND c = child(0, L"SerplowBenchPanel", L"Panel " + std::to_wstring(i), 0, 10 + i * 150,
                       380, 130, 60);
        SetWindowLongPtrW(c, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(font));
    }
    ShowWindow(form, SW_SHOW);
    PumpBare();
    owned.Reset();
    PumpBare();
}

// BareBase and BareDerived repeat the library chain as plain calls: the derived one adds wParam
// and then calls the base, which adds 1; their int returns are ignored.
int BareBase(WPARAM, LRESULT& result) {
    result += 1;
    return 0;
}

int BareDerived(WPARAM wParam, LRESULT& result) {
    result += static_cast<LRESULT>(wParam);
    return BareBase(wParam, result);
}

LRESULT CALLBACK BareProbeProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_BENCH: {
            LRESULT result = 0;
            BareDerived(wParam, result);
            return result;
        }
        default:
            return DefWindowProcW(window, msg, wParam, lParam);
    }
}

void Register(const wchar_t* name, WNDPROC proc) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The class brush lets DefWindowProcW erase the bare form's background in button face, the
    // colour the labels are filled with.
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

void Row(const char* what, double library, double bare) {
    std::printf("%-58s %9.2f ms %9.2f ms %7.2f\n", what, library, bare, library / bare);
}

}  // namespace

int main() {
    runtime::InitThreads();
    runtime::RegisterRuntimeClasses();
    gui::init();
    runtime::RegisterClassInfo<TBenchForm>();
    Register(L"SerplowBenchForm", BareFormProc);
    Register(L"SerplowBenchPanel", BarePanelProc);
    Register(L"SerplowBenchProbe", BareProbeProc);
    // Height -11 asks for 11-pixel characters, a negative height meaning character height rather
    // than cell height; the handle outlives every bare form that uses it.
    const gui::TFontHandle ownedFont(
        CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
    HFONT font = ownedFont.Get();

    // Warm both sides up (classes registered, fonts and code paged in).
    for (int i = 0; i < 3; ++i) {
        LibraryForm();
        BareForm(font);
    }
    constexpr int kFormRuns = 31;
    const double libraryForm = MedianMs(kFormRuns, LibraryForm);
    const double bareForm = MedianMs(kFormRuns, [font] { BareForm(font); });

    constexpr int kMessages = 10000;
    gui::TForm host(nullptr);
    host.SetBounds(0, 0, 200, 100);
    auto* probe = new TBenchProbe(&host);
    probe->SetParent(&host);
    // A replaced WindowProc in front, as programs and hooks chain them.
    gui::TWndMethod old = probe->WindowProc();
    // The lambda only forwards to the previous method, adding one more call per message to the
    // library side.
    probe->SetWindowProc([old](gui::TMessage& msg) { old(msg); });
    HWND probeWindow = probe->Handle();
    // A popup of the probe class, never shown; SendMessageW from this thread calls its procedure
    // directly.
    gui::TWindowHandle bare(CreateWindowExW(0, L"SerplowBenchProbe", L"", WS_POPUP, 0, 0, 10, 10,
                                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    HWND bareWindow = bare.Get();
    LRESULT check = 0;
    auto send = [&check](HWND window) {
        for (int i = 0; i < kMessages; ++i) check += SendMessageW(window, WM_BENCH, 1, 0);
    };
    // One untimed round per side first; with the 15 timed rounds that makes 16, so check should
    // end at 2 × 16 × 2 × 10000 = 640000.
    send(probeWindow);
    send(bareWindow);
    const double libraryMessages = MedianMs(15, [&] { send(probeWindow); });
    const double bareMessages = MedianMs(15, [&] { send(bareWindow); });
    // Both chains add 2 per message; each side sent 16 rounds.
    if (check != 2 * 16 * 2 * static_cast<LRESULT>(kMessages))
        std::printf("unexpected results (%lld)\n", static_cast<long long>(check));

    std::printf(
        "gui_bench: median times, the class library beside the same work in bare Win32 calls\n");
    std::printf("%-58s %12s %12s %7s\n", "", "library", "bare Win32", "ratio");
    Row("form of 60 controls from its layout: make, show, paint, free", libraryForm, bareForm);
    Row("10000 messages through a control's handler chain", libraryMessages, bareMessages);

    bare.Reset();
    gui::shutdown();
    return 0;
}
