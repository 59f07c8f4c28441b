/*
 * Test helpers that drive the GUI by posting the messages real input would produce, then pumping
 * the queue until those messages are handled. Pump runs a fixed number of rounds; PumpUntil polls
 * a condition against a deadline and waits in MsgWaitForMultipleObjects, so any new message wakes
 * it. The mouse helpers send a control's input to the window that receives its messages: a
 * windowed control's own handle, or its parent's with the point offset. Other helpers paint or
 * capture windows into bitmaps, record desktop-service calls in TFakeDesktop and replay queued
 * answers, and answer real dialogs through a per-thread CBT hook.
 */
#include "gui/testing.h"

#include <algorithm>
#include <chrono>

#include "gui/application.h"
#include "gui/geometry_win.h"
#include "gui/init.h"
#include "runtime/classinfo.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "runtime/threads.h"

namespace gui::testing {

void EnsureGui() {
    // Each call after the first returns at once, so every test set-up may call it.
    static bool started = false;
    if (started) return;
    started = true;
    runtime::InitThreads();
    runtime::RegisterRuntimeClasses();
    gui::init();
}

// Eight rounds: a message handled in one round that posts another is handled in the next round,
// but a chain longer than eight posts stays queued.
void Pump() {
    // Messages that handlers post while this runs are handled too.
    for (int round = 0; round < 8; ++round) Application->ProcessMessages();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    // A steady clock, so changes to the wall clock cannot shorten or stretch the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Application->ProcessMessages();
        // Idle work also runs, so that state it updates counts toward done.
        Application->ProcessIdle();
        // done is checked only after a pass, so a condition that already holds returns true even
        // with a timeout of 0.
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // Waits at most 20 ms, or whatever is left: with 7 ms to the deadline it waits 7.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Woken by any message (timers, posted calls) or after a short while.
        MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                  static_cast<DWORD>(std::min<long long>(left, 20)), QS_ALLINPUT);
    }
}

namespace {

// The window a control's mouse messages go to and the point there.
HWND TargetOf(TControl& control, TPoint& point) {
    // A windowed control receives its own messages at unchanged client coordinates; any other
    // control's point moves into its parent's client area, so (3,4) in a control at Left 10, Top 5
    // becomes (13,9).
    if (auto* win = dynamic_cast<TWinControl*>(&control)) return win->Handle();
    point = {point.X + control.Left(), point.Y + control.Top()};
    return control.Parent()->Handle();
}

// Integer halves: a width of 75 gives x 37.
TPoint Middle(const TControl& control) {
    return {control.Width() / 2, control.Height() / 2};
}

void PostMouse(TControl& control, TPoint at, UINT down, UINT up, WPARAM keys) {
    HWND window = TargetOf(control, at);
    // The move comes first, so the window sees the pointer at the point before the press.
    PostMessageW(window, WM_MOUSEMOVE, 0, PointToLParam(at));
    PostMessageW(window, down, keys, PointToLParam(at));
    // The up message carries no button flag, because the button is released by then.
    PostMessageW(window, up, 0, PointToLParam(at));
    Pump();
}

}  // namespace

void Click(TControl& control, std::optional<TPoint> at, TMouseButton button) {
    // The three tables are indexed by the button's value, in the order left, right, middle.
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr WPARAM kKeys[] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    PostMouse(control, at.value_or(Middle(control)), kDown[button], kUp[button], kKeys[button]);
}

void DoubleClick(TControl& control, std::optional<TPoint> at) {
    // Down, up, double-click, up: the order in which Windows delivers a double click, where the
    // second press arrives as WM_LBUTTONDBLCLK.
    Click(control, at);
    PostMouse(control, at.value_or(Middle(control)), WM_LBUTTONDBLCLK, WM_LBUTTONUP, MK_LBUTTON);
}

void MouseMove(TControl& control, TPoint at) {
    // The real pointer goes there too: hints look where it is.
    const TPoint screen = control.ClientToScreen(at);
    // SetCursorPos takes screen coordinates; the posted message takes client coordinates of the
    // target window.
    SetCursorPos(screen.X, screen.Y);
    HWND window = TargetOf(control, at);
    PostMessageW(window, WM_MOUSEMOVE, 0, PointToLParam(at));
    Pump();
}

bool HoverUntil(TControl& control, TPoint at, const std::function<bool()>& done) {
    constexpr int kTries = 20;
    constexpr int kTryMs = 1000;
    // Up to 20 tries of 1 s each; each try moves the pointer back before waiting again.
    for (int attempt = 0; attempt < kTries; ++attempt) {
        MouseMove(control, at);
        if (PumpUntil(done, kTryMs)) return true;
    }
    return false;
}

THintRecorder::THintRecorder() {
    // This replaces any OnHint handler set before it, and the hint text is read when the event
    // fires.
    Application->OnHint = [this](runtime::TObject*) { hints_.push_back(Application->Hint()); };
}

THintRecorder::~THintRecorder() {
    // Clear leaves OnHint empty; it does not restore an earlier handler.
    Application->OnHint.Clear();
}

bool THintRecorder::Took(const std::string& hint) const {
    return std::find(hints_.begin(), hints_.end(), hint) != hints_.end();
}

void ContextClick(TControl& control, std::optional<TPoint> at) {
    const TPoint client = at.value_or(Middle(control));
    const TPoint screen = control.ClientToScreen(client);
    // TargetOf rewrites its point, so it gets a copy; WM_CONTEXTMENU carries screen coordinates,
    // so the shifted point is not used.
    TPoint local = client;
    HWND window = TargetOf(control, local);
    PostMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), PointToLParam(screen));
    Pump();
}

void Wheel(TWinControl& control, int delta, TShiftState shift) {
    // Alt has no MK_ flag, so only Shift and Ctrl are passed on.
    WPARAM keys = 0;
    if (shift.Contains(runtime::ssShift)) keys |= MK_SHIFT;
    if (shift.Contains(runtime::ssCtrl)) keys |= MK_CONTROL;
    const TPoint screen = control.ClientToScreen(Middle(control));
    // The delta passes through short to WORD, so a negative value keeps its bit pattern: -120
    // becomes 0xFF88 in the high word. WM_MOUSEWHEEL carries screen coordinates.
    PostMessageW(control.Handle(), WM_MOUSEWHEEL,
                 MAKEWPARAM(keys, static_cast<WORD>(static_cast<short>(delta))),
                 PointToLParam(screen));
    Pump();
}

void PressKey(uint16_t key, TShiftState shift, TWinControl* control) {
    HWND window = control != nullptr ? control->Handle() : GetFocus();
    BYTE state[256];
    // Posted key messages do not change the keyboard state that GetKeyState reads, so the
    // modifiers are marked as down (high bit 0x80) while Pump runs the handlers, then the saved
    // state is put back.
    GetKeyboardState(state);
    BYTE saved[256];
    std::copy(std::begin(state), std::end(state), saved);
    if (shift.Contains(runtime::ssShift)) state[VK_SHIFT] = 0x80;
    if (shift.Contains(runtime::ssCtrl)) state[VK_CONTROL] = 0x80;
    if (shift.Contains(runtime::ssAlt)) state[VK_MENU] = 0x80;
    SetKeyboardState(state);
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    // Repeat count 1, scan code in bits 16 to 23, and bit 29, the context code, when Alt is held;
    // the up message adds bit 30 (previous state) and bit 31 (transition).
    const LPARAM down =
        1 | (static_cast<LPARAM>(scan) << 16) | (shift.Contains(runtime::ssAlt) ? (1 << 29) : 0);
    // With Alt held, Windows reports keys as system keys.
    const UINT downMsg = shift.Contains(runtime::ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    const UINT upMsg = shift.Contains(runtime::ssAlt) ? WM_SYSKEYUP : WM_KEYUP;
    PostMessageW(window, downMsg, key, down);
    PostMessageW(window, upMsg, key, down | (1u << 30) | (1u << 31));
    Pump();
    SetKeyboardState(saved);
}

void TypeText(const std::u16string& text, TWinControl* control) {
    HWND window = control != nullptr ? control->Handle() : GetFocus();
    // Each UTF-16 unit is posted on its own, so a surrogate pair arrives as two WM_CHAR messages;
    // lParam 1 is a repeat count of one.
    for (char16_t c : text) PostMessageW(window, WM_CHAR, c, 1);
    Pump();
}

TWinControl* FocusedControl() {
    return TWinControl::FindControl(GetFocus());
}

std::unique_ptr<TBitmap> PaintControl(TWinControl& control) {
    control.HandleNeeded();
    auto bitmap = std::make_unique<TBitmap>(control.ClientWidth(), control.ClientHeight());
    control.PaintTo(bitmap->Canvas().Handle(), 0, 0);
    // Queued GDI drawing finishes before the caller reads pixels.
    GdiFlush();
    return bitmap;
}

std::unique_ptr<TBitmap> CaptureWindow(HWND window) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Wine paints into a copy of the window and hands it to the X server
    // when the thread waits for input, without waiting for the server to
    // take it: read straight after the repaint, the screen may still show
    // the controls erased and their text not yet there. Letting the queue
    // run empty hands the finished copy over first.
    Pump();
    // Screen coordinates of the whole window, frame included.
    RECT r;
    GetWindowRect(window, &r);
    auto bitmap = std::make_unique<TBitmap>(r.right - r.left, r.bottom - r.top);
    // A null window gives a device context for the whole screen.
    TWindowDC screen(nullptr);
    // Only what lies on the screen: a copy that reaches past it (a
    // maximised window's frame does) copies nothing under Wine.
    const RECT desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                       GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    // When the window lies entirely off the screen, the bitmap is left unfilled. A window at
    // (-8,-8) on a desktop starting at 0 copies to x 8 of the bitmap.
    RECT shown;
    if (IntersectRect(&shown, &r, &desktop))
        BitBlt(bitmap->Canvas().Handle(), shown.left - r.left, shown.top - r.top,
               shown.right - shown.left, shown.bottom - shown.top, screen.Get(), shown.left,
               shown.top, SRCCOPY);
    GdiFlush();
    return bitmap;
}

uint32_t PixelAt(const TBitmap& bitmap, int x, int y) {
    // Rows are read as 32-bit pixels; the mask drops the top byte.
    return bitmap.ScanLine(y)[x] & 0xFFFFFF;
}

void SavePng(const TBitmap& bitmap, const std::u16string& fileName) {
    const std::string png = EncodePng(bitmap);
    runtime::TFileStream file(fileName, runtime::fmCreate);
    file.WriteBuffer(png.data(), static_cast<int64_t>(png.size()));
}

// ---- TFakeDesktop --------------------------------------------------------------------------

int TFakeDesktop::MessageBox(HWND, const std::u16string& text, const std::u16string& caption,
                             UINT flags) {
    // The call is recorded before it is answered, so calls made after the answers run out still
    // appear.
    MessageBoxes.push_back({text, caption, flags});
    if (MessageBoxAnswers.empty()) return IDOK;
    const int answer = MessageBoxAnswers.front();
    MessageBoxAnswers.pop_front();
    return answer;
}

bool TFakeDesktop::FileDialog(TFileDialogRequest& request) {
    // The request is recorded before the answer is written into it, so the copy shows what was
    // asked.
    FileDialogs.push_back(request);
    if (FileDialogAnswers.empty()) return false;
    request.FileName = FileDialogAnswers.front();
    // Files holds just the one chosen name.
    request.Files = {request.FileName};
    FileDialogAnswers.pop_front();
    return true;
}

bool TFakeDesktop::ShellOpen(HWND, const std::u16string& target, const std::u16string& parameters,
                             int showCommand) {
    ShellCalls.push_back({target, parameters, showCommand});
    return true;
}

void TFakeDesktop::SetClipboardText(const std::string& ansi, const std::u16string& wide) {
    ClipboardAnsi = ansi;
    ClipboardWide = wide;
    // ClipboardSet tells an empty text apart from no text; SetClipboardData clears it.
    ClipboardSet = true;
}

std::optional<std::u16string> TFakeDesktop::ClipboardText() {
    // Only the wide text is given back.
    if (!ClipboardSet) return std::nullopt;
    return ClipboardWide;
}

// ---- TDialogAnswerer -----------------------------------------------------------------------

namespace {
// The hook procedure is static and takes no user pointer, so it finds its answerer through this
// thread's pointer; a second answerer on the same thread replaces the first.
thread_local TDialogAnswerer* t_answerer = nullptr;
}

TDialogAnswerer::TDialogAnswerer(int button) : button_(button) {
    t_answerer = this;
    // The hook watches only this thread, so no module handle is needed.
    hook_.Reset(SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId()));
}

TDialogAnswerer::~TDialogAnswerer() {
    hook_.Reset();
    t_answerer = nullptr;
}

LRESULT CALLBACK TDialogAnswerer::Hook(int code, WPARAM wParam, LPARAM lParam) {
    TDialogAnswerer* self = t_answerer;
    // HCBT_ACTIVATE comes as a window is about to be activated; only the first dialog after
    // construction is answered.
    if (code == HCBT_ACTIVATE && self != nullptr && !self->answered_) {
        HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t className[32] = {};
        GetClassNameW(window, className, 32);
        // "#32770" is the system's dialog class, which message boxes use too.
        if (std::wstring(className) == L"#32770") {
            wchar_t caption[256] = {};
            GetWindowTextW(window, caption, 256);
            // The caption is cut to 255 characters.
            self->caption_ = reinterpret_cast<const char16_t*>(caption);
            self->answered_ = true;
            // Pressed once the dialog runs its loop.
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(self->button_, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, self->button_)));
        }
    }
    // Every hook call is passed on, including the one that answered.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- TEventLog -----------------------------------------------------------------------------

bool TEventLog::Contains(const std::string& entry) const {
    // Entries must match exactly.
    return std::find(Entries.begin(), Entries.end(), entry) != Entries.end();
}

std::string TEventLog::Joined() const {
    std::string out;
    for (const std::string& e : Entries) {
        // Entries are joined with "; ", so {"a", "b"} gives "a; b".
        if (!out.empty()) out += "; ";
        out += e;
    }
    return out;
}

}  // namespace gui::testing
