/*
 * Implements the desktop services on Win32. TWindowsDesktop passes message boxes, file dialogs,
 * the shell's open verb, beeps and clipboard exchanges to the system. Desktop() hands out that
 * object unless a TDesktopOverride has installed another; overrides nest because each one restores
 * the pointer it replaced. Message boxes run under a thread-local hook that enlarges the text
 * control once the box has laid itself out. File dialogs carry their owner in lCustData so their
 * hook can centre them after CDN_INITDONE.
 */
#include "gui/desktop.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "gui/errors.h"
#include "gui/handles.h"
#include "runtime/strings.h"

namespace gui {

namespace {

// char16_t and wchar_t are both UTF-16 units on Windows; the pointer is valid only while `s` lives
// unchanged.
const wchar_t* W(const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
}

// The clipboard held open for one exchange. Another program may hold it
// for a moment, so opening tries a few times.
class TClipboardOpen {
  public:
    TClipboardOpen() {
        // At most ten tries 10 ms apart, so about 100 ms of waiting before giving up.
        for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
            open_ = OpenClipboard(nullptr) != FALSE;
            if (!open_) ::Sleep(10);
        }
        if (!open_) RaiseLastWin32Error("Cannot open clipboard");
    }
    ~TClipboardOpen() {
        if (open_) CloseClipboard();
    }
    TClipboardOpen(const TClipboardOpen&) = delete;
    TClipboardOpen& operator=(const TClipboardOpen&) = delete;

  private:
    bool open_ = false;
};

void PutData(UINT format, const void* data, size_t bytes) {
    // Once SetClipboardData succeeds the system owns the block, so only the failure path frees it.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) RaiseLastWin32Error("Cannot put text on the clipboard");
    std::memcpy(GlobalLock(memory), data, bytes);
    GlobalUnlock(memory);
    if (SetClipboardData(format, memory) == nullptr) {
        GlobalFree(memory);
        RaiseLastWin32Error("Cannot put text on the clipboard");
    }
}

// "a|b|c|d" -> "a\0b\0c\0d\0\0", as the common dialogs take filters.
std::u16string DialogFilter(const std::u16string& filter) {
    std::u16string out = filter;
    for (char16_t& c : out)
        if (c == u'|') c = u'\0';
    // The first added null ends the last pattern and the second ends the list.
    out.push_back(u'\0');
    out.push_back(u'\0');
    return out;
}

// Calls `onDialog` for every dialog box of this thread that has laid
// itself out (answered WM_INITDIALOG) while it lives, before the box shows.
class TDialogHook {
  public:
    // Installs a hook for this thread only and becomes current; the one it displaces is restored
    // on destruction, so nested hooks call only the innermost callback.
    explicit TDialogHook(std::function<void(HWND)> onDialog)
        : onDialog_(std::move(onDialog)),
          previous_(current_),
          hook_(SetWindowsHookExW(WH_CALLWNDPROCRET, Hook, nullptr, GetCurrentThreadId())) {
        current_ = this;
    }
    ~TDialogHook() {
        // Unhooks before restoring the previous instance, so the hook never calls an instance that
        // is being destroyed.
        hook_.Reset();
        current_ = previous_;
    }
    TDialogHook(const TDialogHook&) = delete;
    TDialogHook& operator=(const TDialogHook&) = delete;

  private:
    // WH_CALLWNDPROCRET runs after the window procedure has returned, so at WM_INITDIALOG the
    // box's controls already exist and are placed.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && current_ != nullptr && call->message == WM_INITDIALOG) {
            wchar_t className[8] = {};
            GetClassNameW(call->hwnd, className, 8);
            if (lstrcmpW(className, L"#32770") == 0) current_->onDialog_(call->hwnd);
        }
        // Every message is passed on, whatever was done with it.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    std::function<void(HWND)> onDialog_;
    TDialogHook* previous_;
    THookHandle hook_;
    static thread_local TDialogHook* current_;
};

thread_local TDialogHook* TDialogHook::current_ = nullptr;

// Wine sizes a message box's text to its measured extent to the pixel, so
// a last glyph whose ink reaches a pixel further than measured (as another
// rendering of the same font may) is cut. The text gets the room its
// measured extent needs and one average character more; what lies below it
// (the buttons) moves down, stays centred, and the box grows around both.
void FitMessageText(HWND box, const std::u16string& text) {
    // Only a Static showing exactly `text` is adjusted; without one the box is left alone.
    const HWND label = MessageTextControl(box, text);
    if (label == nullptr) return;
    RECT room{};
    GetClientRect(label, &room);
    // Starting at the label's own width makes DT_CALCRECT wrap lines as the label does and report
    // the height and widest line that result.
    RECT needed = {0, 0, room.right, 0};
    TEXTMETRICW metrics{};
    {
        // Scoped so the font selection and DC are released before any window moves.
        TWindowDC dc(label);
        const TSelectObject font(dc.Get(),
                                 reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
        GetTextMetricsW(dc.Get(), &metrics);
        DrawTextW(dc.Get(), W(text), -1, &needed,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    }
    // Example: label 200 wide, text measured 198, average character 7: wider = 198 + 7 - 200 = 5.
    // A negative shortfall clamps to 0.
    const int wider = std::max<int>(0, needed.right + metrics.tmAveCharWidth - room.right);
    const int taller = std::max<int>(0, needed.bottom - room.bottom);
    if (wider == 0 && taller == 0) return;
    // Window rectangle in the box's client coordinates, which SetWindowPos takes for child
    // windows.
    const auto placeOf = [box](HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT was = placeOf(label);
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT r = placeOf(child);
        // Only children starting at or below the label's bottom move: half the extra width to the
        // right, so they stay centred, and down by the extra height.
        if (child == label || r.top < was.bottom) continue;
        SetWindowPos(child, nullptr, r.left + wider / 2, r.top + taller, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The label keeps its top-left corner and grows by both amounts.
    SetWindowPos(label, nullptr, 0, 0, was.right - was.left + wider, was.bottom - was.top + taller,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frame{};
    GetWindowRect(box, &frame);
    // Moving back by half of each growth keeps the box centred where it stood; with wider = 5, it
    // moves 2 left and grows 5.
    SetWindowPos(box, nullptr, frame.left - wider / 2, frame.top - taller / 2,
                 frame.right - frame.left + wider, frame.bottom - frame.top + taller,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// A dialog over the middle of its owner, as much of it as the owner's
// monitor shows.
void CentreOnOwner(HWND dialog, HWND owner) {
    if (owner == nullptr) return;
    RECT o{};
    RECT d{};
    GetWindowRect(owner, &o);
    GetWindowRect(dialog, &d);
    const int width = d.right - d.left;
    const int height = d.bottom - d.top;
    // Example: owner from 0 to 800, dialog 300 wide: left = (0 + 800 - 300) / 2 = 250.
    int left = (o.left + o.right - width) / 2;
    int top = (o.top + o.bottom - height) / 2;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& area = monitor.rcWork;
        // Clamps into the work area; a dialog larger than the area is pinned to its left or top
        // edge.
        left = std::max<int>(area.left, std::min<int>(left, area.right - width));
        top = std::max<int>(area.top, std::min<int>(top, area.bottom - height));
    }
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The hook of an explorer-style file dialog: a child dialog of the box.
UINT_PTR CALLBACK PlaceWhenReady(HWND child, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        // lParam points at the OPENFILENAMEW only here, so the owner is kept in DWLP_USER for the
        // later notification.
        SetWindowLongPtrW(child, DWLP_USER, ofn->lCustData);
    } else if (message == WM_NOTIFY &&
               reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE) {
        // The hook runs in a child dialog; its parent is the visible box.
        CentreOnOwner(GetParent(child),
                      reinterpret_cast<HWND>(GetWindowLongPtrW(child, DWLP_USER)));
    }
    // Returning 0 leaves default processing to the dialog.
    return 0;
}

class TWindowsDesktop final : public IDesktop {
  public:
    int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption,
                   UINT flags) override {
        // Lives only for the MessageBoxW call, so only dialogs initialised on this thread during
        // it are fitted.
        TDialogHook fit([&text](HWND box) { FitMessageText(box, text); });
        return MessageBoxW(owner, W(text), W(caption), flags);
    }

    bool FileDialog(TFileDialogRequest& request) override {
        // The proposed name is copied, truncated if needed, so at least one terminating null stays
        // in the buffer.
        std::u16string buffer(32768, u'\0');
        std::copy_n(request.FileName.begin(), std::min(request.FileName.size(), buffer.size() - 1),
                    buffer.begin());
        const std::u16string filter = DialogFilter(request.Filter);
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = request.Owner;
        // An empty filter becomes nullptr; `filter` outlives the dialog call, so the pointer stays
        // valid.
        ofn.lpstrFilter = request.Filter.empty() ? nullptr : W(filter);
        ofn.nFilterIndex = static_cast<DWORD>(request.FilterIndex);
        ofn.lpstrFile = reinterpret_cast<wchar_t*>(buffer.data());
        ofn.nMaxFile = static_cast<DWORD>(buffer.size());
        ofn.lpstrInitialDir = request.InitialDir.empty() ? nullptr : W(request.InitialDir);
        ofn.lpstrTitle = request.Title.empty() ? nullptr : W(request.Title);
        ofn.lpstrDefExt = request.DefaultExt.empty() ? nullptr : W(request.DefaultExt);
        // The dialog opens over its owner. It is placed once it has laid
        // itself out: when it activates it may not have, and may never
        // activate while another program has the foreground.
        ofn.Flags = request.Flags | OFN_EXPLORER | OFN_ENABLEHOOK;
        ofn.lpfnHook = PlaceWhenReady;
        ofn.lCustData = reinterpret_cast<LPARAM>(request.Owner);
        const BOOL ok = request.Save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
        if (!ok) return false;
        request.FilterIndex = static_cast<int>(ofn.nFilterIndex);
        request.Files.clear();
        const char16_t* p = buffer.data();
        // With explorer multiple selection the buffer holds the folder, then each name, each
        // null-terminated, and an extra null at the end. Example: "C:\d", "a.txt", "b.txt" gives
        // C:\d\a.txt and C:\d\b.txt. If the second string is empty, the first is a full path.
        std::u16string first(p);
        p += first.size() + 1;
        if ((request.Flags & OFN_ALLOWMULTISELECT) != 0 && *p != u'\0') {
            // A folder, then the names in it.
            while (*p != u'\0') {
                std::u16string name(p);
                p += name.size() + 1;
                request.Files.push_back(first + u"\\" + name);
            }
        } else {
            request.Files.push_back(first);
        }
        // Files holds at least one entry on this path.
        request.FileName = request.Files.front();
        return true;
    }

    bool ShellOpen(HWND owner, const std::u16string& target, const std::u16string& parameters,
                   int showCommand) override {
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(owner, L"open", W(target), parameters.empty() ? nullptr : W(parameters),
                          nullptr, showCommand));
        // ShellExecuteW reports success as a value above 32.
        return result > 32;
    }

    void SetClipboardText(const std::string& ansi, const std::u16string& wide) override {
        TClipboardOpen open;
        // Emptying takes ownership and drops whatever the clipboard held; both sizes count the
        // terminator.
        EmptyClipboard();
        PutData(CF_TEXT, ansi.c_str(), ansi.size() + 1);
        PutData(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    }

    std::optional<std::u16string> ClipboardText() override {
        TClipboardOpen open;
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        if (data == nullptr) return std::nullopt;
        const auto* text = static_cast<const char16_t*>(GlobalLock(data));
        if (text == nullptr) return std::nullopt;
        // GlobalSize bounds the scan, so text without a terminator is cut at the block's end.
        const size_t limit = GlobalSize(data) / sizeof(char16_t);
        size_t length = 0;
        while (length < limit && text[length] != u'\0') ++length;
        std::u16string result(text, length);
        GlobalUnlock(data);
        return result;
    }

    void Beep(UINT type) override { MessageBeep(type); }

    void SetClipboardData(const std::vector<std::pair<UINT, std::string>>& blocks) override {
        TClipboardOpen open;
        EmptyClipboard();
        // Each block goes on exactly as given, with no terminator added.
        for (const auto& [format, bytes] : blocks) PutData(format, bytes.data(), bytes.size());
    }

    std::optional<std::string> ClipboardData(UINT format) override {
        TClipboardOpen open;
        HANDLE data = GetClipboardData(format);
        if (data == nullptr) return std::nullopt;
        const auto* bytes = static_cast<const char*>(GlobalLock(data));
        if (bytes == nullptr) return std::nullopt;
        // GlobalSize can exceed what the writer allocated, so the result may carry trailing
        // padding.
        std::string result(bytes, GlobalSize(data));
        GlobalUnlock(data);
        return result;
    }
};

TWindowsDesktop& RealDesktop() {
    // Built on first use and shared by Desktop() and SystemDesktop().
    static TWindowsDesktop desktop;
    return desktop;
}

// Null means the real services are in use.
IDesktop* g_desktop = nullptr;

}  // namespace

HWND MessageTextControl(HWND box, const std::u16string& text) {
    // The search state reaches the enumeration callback through its LPARAM.
    struct Search {
        const std::u16string* text;
        HWND found;
    } search{&text, nullptr};
    EnumChildWindows(
        box,
        [](HWND child, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            wchar_t className[8] = {};
            GetClassNameW(child, className, 8);
            // Case-insensitive match on the class name; every other child is skipped.
            if (lstrcmpiW(className, L"Static") != 0) return TRUE;
            // Room for the terminator, then trimmed to the count actually copied.
            std::u16string shown(static_cast<size_t>(GetWindowTextLengthW(child)) + 1, u'\0');
            shown.resize(static_cast<size_t>(GetWindowTextW(
                child, reinterpret_cast<wchar_t*>(shown.data()), static_cast<int>(shown.size()))));
            if (shown != *s.text) return TRUE;
            s.found = child;
            // FALSE stops the enumeration at the first match.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

IDesktop& Desktop() {
    // The innermost override if one is installed, else the real services.
    return g_desktop != nullptr ? *g_desktop : RealDesktop();
}

IDesktop& SystemDesktop() {
    // Ignores any override.
    return RealDesktop();
}

TDesktopOverride::TDesktopOverride(IDesktop& desktop) : previous_(g_desktop) {
    // Overrides must end in reverse order of creation, or a destroyed one is put back.
    g_desktop = &desktop;
}

TDesktopOverride::~TDesktopOverride() {
    g_desktop = previous_;
}

}  // namespace gui
