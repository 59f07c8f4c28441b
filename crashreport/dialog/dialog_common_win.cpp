#include "crashreport/dialog/dialog_common_win.h"

#include <algorithm>
#include <iterator>

#include "crashreport/dialog/dialog_layout.h"
#include "crashreport/dialog/richtext_win.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

constexpr COLORREF ownLookBackground = RGB(212, 208, 200);

// The guard of the dialog open on this thread (the reporter's thread shows
// one at a time; a dialog opened from another keeps the outer one below).
thread_local TDialogGuard* watching = nullptr;

bool isUserInput(UINT message) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONDBLCLK:
        case WM_NCMBUTTONDOWN:
        case WM_NCMBUTTONDBLCLK:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            return true;
        default:
            return false;
    }
}

const wchar_t* W(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

gui::TFontHandle pointFont(const char16_t* face, int points, BYTE charset) {
    const gui::TWindowDC screen(nullptr);
    LOGFONTW f{};
    f.lfHeight = -::MulDiv(points, ::GetDeviceCaps(screen.Get(), LOGPIXELSY), 72);
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = charset;
    std::u16string(face).copy(reinterpret_cast<char16_t*>(f.lfFaceName), LF_FACESIZE - 1);
    return gui::TFontHandle(::CreateFontIndirectW(&f));
}

}  // namespace

TDialogFonts CreateDialogFonts() {
    const int charset = SystemCharset();
    const bool western = charset == ANSI_CHARSET;
    const char16_t* const westernFaces[] = {u"Verdana", u"Lucida Console", u"Tahoma"};
    const char16_t* const otherFaces[] = {u"MS Sans Serif", u"Courier New", u"Courier New"};
    const char16_t* const* faces = western ? westernFaces : otherFaces;
    TDialogFonts f;
    f.Points = western ? 8 : 10;
    f.TextFace = runtime::WideToAnsi(faces[1]);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW caption = metrics.lfCaptionFont;
    caption.lfWeight = FW_BOLD;
    std::fill(std::begin(caption.lfFaceName), std::end(caption.lfFaceName), L'\0');
    std::u16string(faces[0]).copy(reinterpret_cast<char16_t*>(caption.lfFaceName), LF_FACESIZE - 1);
    f.Caption.Reset(::CreateFontIndirectW(&caption));
    f.Normal.Reset(::CreateFontIndirectW(&metrics.lfMessageFont));
    LOGFONTW link = metrics.lfMessageFont;
    link.lfUnderline = TRUE;
    link.lfWeight = FW_BOLD;
    f.Link.Reset(::CreateFontIndirectW(&link));
    f.Text = pointFont(faces[1], f.Points, static_cast<BYTE>(charset));
    f.List = pointFont(faces[2], f.Points, static_cast<BYTE>(charset));
    return f;
}

TDialogLook::TDialogLook(const TVvModuleOptions& options)
    : OwnLook((options.DialogFlags() & dfOwnLook) != 0),
      TopMost((options.DialogFlags() & dfTopMost) != 0),
      Background(::CreateSolidBrush(OwnLook ? ownLookBackground : ::GetSysColor(COLOR_BTNFACE))),
      White(::CreateSolidBrush(RGB(255, 255, 255))),
      CaptionMetric(OwnLook ? SM_CYSMCAPTION : SM_CYCAPTION) {}

COLORREF TDialogLook::BackgroundColour() const {
    return OwnLook ? ownLookBackground : ::GetSysColor(COLOR_BTNFACE);
}

void PaintOwnCaption(HWND window, HDC dc, bool active, const std::u16string& caption, HFONT font) {
    RECT bounds;
    ::GetWindowRect(window, &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    RECT inner;
    ::GetClientRect(window, &inner);
    const int left = origin.x - bounds.left;
    const int top = origin.y - bounds.top;
    const gui::TRect client{left, top, left + inner.right, top + inner.bottom};
    const gui::TRect bar{left, left, width - left, top};
    const TOwnLookColours colours = OwnLookColours(active);

    const gui::TSaveDC saved(dc);
    ::ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    const RECT whole{0, 0, width, height};
    const gui::TBrushHandle frame(::CreateSolidBrush(colours.Frame));
    const gui::TBrushHandle border(::CreateSolidBrush(colours.Border));
    const RECT inside{1, 1, width - 1, height - 1};
    ::FillRect(dc, &inside, border.Get());
    ::FrameRect(dc, &whole, frame.Get());
    for (const TCaptionBand& band : CaptionBands(bar.Height(), colours.CaptionStart)) {
        const gui::TBrushHandle brush(::CreateSolidBrush(band.Colour));
        const RECT r{bar.Left, bar.Top + band.Top, bar.Right, bar.Top + band.Bottom};
        ::FillRect(dc, &r, brush.Get());
    }
    if (bar.IsEmpty()) return;
    ::IntersectClipRect(dc, bar.Left, bar.Top, bar.Right, bar.Bottom);
    const gui::TSelectObject selected(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    const auto length = static_cast<int>(caption.size());
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, W(caption), length, &extent);
    const int y = bar.Top + (bar.Height() - extent.cy) / 2;
    if (active) {
        ::SetTextColor(dc, OwnLookShadow);
        ::TextOutW(dc, bar.Left + 5, y, W(caption), length);
    }
    ::SetTextColor(dc, colours.Text);
    ::TextOutW(dc, bar.Left + 4, y, W(caption), length);
}

bool HandleOwnLook(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& active,
                   const std::u16string& caption, HFONT font, LRESULT& result) {
    switch (message) {
        case WM_NCPAINT: {
            const gui::TWindowDC dc(window, true);
            PaintOwnCaption(window, dc.Get(), active, caption, font);
            result = 0;
            return true;
        }
        case WM_NCACTIVATE: {
            active = wParam != FALSE;
            const gui::TWindowDC dc(window, true);
            PaintOwnCaption(window, dc.Get(), active, caption, font);
            result = TRUE;
            return true;
        }
        case WM_PRINT: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            if (lParam & PRF_NONCLIENT) PaintOwnCaption(window, dc, active, caption, font);
            if (lParam & PRF_CLIENT) {
                RECT bounds;
                ::GetWindowRect(window, &bounds);
                POINT origin{0, 0};
                ::ClientToScreen(window, &origin);
                POINT previous;
                ::OffsetViewportOrgEx(dc, origin.x - bounds.left, origin.y - bounds.top, &previous);
                ::SendMessageW(window, WM_PRINTCLIENT, wParam, lParam & ~PRF_NONCLIENT);
                ::SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
            }
            result = 0;
            return true;
        }
        default:
            return false;
    }
}

TDialogGuard::TDialogGuard(HWND dialog, int autoCloseSeconds, bool topMost)
    : dialog_(dialog), seconds_(autoCloseSeconds), topMost_(topMost), previous_(watching) {
    before_.Collect();
    if (seconds_ > 0) ::SetTimer(dialog_, AutoCloseTimer, 1000, nullptr);
    ::SetTimer(dialog_, ForegroundTimer, 10, nullptr);
    watching = this;
    hook_.Reset(::SetWindowsHookExW(WH_GETMESSAGE, watchInput, nullptr, ::GetCurrentThreadId()));
}

TDialogGuard::~TDialogGuard() {
    ::KillTimer(dialog_, AutoCloseTimer);
    ::KillTimer(dialog_, ForegroundTimer);
    hook_.Reset();
    watching = previous_;
}

bool TDialogGuard::OnTimer(UINT_PTR id) {
    if (id == AutoCloseTimer) {
        if (seconds_ > 0 && ++count_ >= seconds_) ::SendMessageW(dialog_, WM_CLOSE, 0, 0);
        return true;
    }
    if (id == ForegroundTimer) {
        const HWND foreground = ::GetForegroundWindow();
        DWORD process = 0;
        if (!topMost_ && foreground != nullptr && foreground != dialog_ &&
            ::GetWindowThreadProcessId(foreground, &process) != 0 &&
            process == ::GetCurrentProcessId() && !before_.IsNew(foreground)) {
            ::SetForegroundWindow(dialog_);
        }
        return true;
    }
    return false;
}

LRESULT CALLBACK TDialogGuard::watchInput(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE && watching != nullptr) {
        const MSG& m = *reinterpret_cast<const MSG*>(lParam);
        if (isUserInput(m.message) &&
            (m.hwnd == watching->dialog_ || ::IsChild(watching->dialog_, m.hwnd))) {
            watching->ResetAutoClose();
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

bool HandleSmallDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              const TDialogLook& look, bool& active, const std::u16string& caption,
                              HFONT captionFont, TDialogGuard* guard, INT_PTR& result) {
    if (look.OwnLook) {
        LRESULT own = 0;
        if (HandleOwnLook(window, message, wParam, lParam, active, caption, captionFont, own)) {
            ::SetWindowLongPtrW(window, DWLP_MSGRESULT, own);
            result = TRUE;
            return true;
        }
    }
    switch (message) {
        case WM_TIMER:
            if (guard != nullptr) guard->OnTimer(wParam);
            result = TRUE;
            return true;
        case WM_CTLCOLORDLG:
            result = reinterpret_cast<INT_PTR>(look.Background.Get());
            return true;
        case WM_CTLCOLORSTATIC:
            ::SetBkColor(reinterpret_cast<HDC>(wParam), look.BackgroundColour());
            result = reinterpret_cast<INT_PTR>(look.Background.Get());
            return true;
        default:
            return false;
    }
}

void InitSmallDialog(HWND dialog, const TDialogLook& look) {
    RECT client;
    ::GetClientRect(dialog, &client);
    LONG_PTR exStyle = ::GetWindowLongPtrW(dialog, GWL_EXSTYLE);
    if (!look.OwnLook) exStyle &= ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW);
    ::SetWindowLongPtrW(dialog, GWL_EXSTYLE, exStyle);
    RECT bounds = client;
    ::AdjustWindowRectEx(&bounds, static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(exStyle));
    ::SetWindowPos(
        dialog, look.TopMost ? HWND_TOPMOST : nullptr, 0, 0, bounds.right - bounds.left,
        bounds.bottom - bounds.top,
        SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED | (look.TopMost ? 0 : SWP_NOZORDER));
}

TDialogProfile::TDialogProfile(std::u16string folder) {
    if (folder.empty()) return;
    if (folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    file_ = folder + u"VuvuvuVoz.ini";
}

std::optional<int> TDialogProfile::Read(const char* key) const {
    if (file_.empty()) return std::nullopt;
    wchar_t value[64] = {};
    const std::u16string name = runtime::AnsiToWide(key);
    ::GetPrivateProfileStringW(L"Coordinates", W(name), L"", value, 64, W(file_));
    return ParseProfileNumber(runtime::WideToAnsi(reinterpret_cast<const char16_t*>(value)));
}

void TDialogProfile::Write(const char* key, int value) const {
    if (file_.empty()) return;
    const std::u16string name = runtime::AnsiToWide(key);
    const std::u16string text = runtime::AnsiToWide(std::to_string(value));
    ::WritePrivateProfileStringW(L"Coordinates", W(name), W(text), W(file_));
}

std::u16string WideText(const std::string& text) {
    return runtime::AnsiToWide(text);
}

void SetDialogText(HWND window, int id, const std::string& text) {
    ::SetDlgItemTextW(window, id, W(WideText(text)));
}

}  // namespace crashreport
