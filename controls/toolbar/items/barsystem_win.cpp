/*
 * Wraps the Win32 calls the toolbar items need: monitor and work-area lookup, a shared menu font,
 * mouse-leave tracking, message pumping, printing a window and its children, text measurement with
 * optional ampersand stripping, vertical text, and XOR-drawn drag frames. Optional user32 entry
 * points are looked up by name at run time, and each lookup falls back to primary-screen metrics
 * when it finds nothing. The menu font is one module-wide object that InitMenuFont fills and
 * FreeMenuFont releases; MenuFont returns null outside that span. Frames are built by FrameRects
 * or FrameDifferenceRects and painted with PATINVERT, so a second identical call erases the first.
 */
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "controls/toolbar/items/barcommon.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "gui/controls.h"
#include "gui/geometry_win.h"
#include "gui/graphics.h"
#include "runtime/exceptions.h"

namespace toolbar {

namespace {

using MonitorFromRectProc = HMONITOR(WINAPI*)(LPCRECT, DWORD);
using MonitorFromPointProc = HMONITOR(WINAPI*)(POINT, DWORD);
using GetMonitorInfoProc = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
using TrackMouseEventProc = BOOL(WINAPI*)(LPTRACKMOUSEEVENT);

// Resolves an export of the already loaded user32 by name. A null result means the export is
// absent, and every caller then takes its fallback.
template <typename Proc>
Proc User32Proc(const char* name) {
    return reinterpret_cast<Proc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// Returns the monitor's full or work rectangle. A null monitor, a missing GetMonitorInfoA or a
// failed call falls back to the primary screen metrics.
gui::TRect MonitorArea(HMONITOR monitor, bool workArea) {
    const auto getInfo = User32Proc<GetMonitorInfoProc>("GetMonitorInfoA");
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor == nullptr || getInfo == nullptr || !getInfo(monitor, &info))
        return ScreenOrWorkArea(workArea);
    return gui::ToTRect(workArea ? info.rcWork : info.rcMonitor);
}

// PATINVERT XORs the selected brush into each rectangle, so painting the same list twice restores
// the original pixels.
void PatBltRects(HDC dc, const std::vector<gui::TRect>& rects) {
    for (const gui::TRect& r : rects) PatBlt(dc, r.Left, r.Top, r.Width(), r.Height(), PATINVERT);
}

// Null until InitMenuFont succeeds, and null again after FreeMenuFont.
std::unique_ptr<gui::TFont> menuFont;

}  // namespace

const gui::TFont* MenuFont() {
    return menuFont.get();
}

// If the metrics query fails, the font is left as it was, which may still be null. Repeated calls
// reuse the existing object and only replace its logical font.
void InitMenuFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
    if (!menuFont) menuFont = std::make_unique<gui::TFont>();
    menuFont->SetLogFont(metrics.lfMenuFont);
}

void FreeMenuFont() {
    menuFont.reset();
}

bool HasActiveWindow() {
    return GetActiveWindow() != nullptr;
}

// When the work area is not asked for or cannot be read, the whole primary screen from (0,0) is
// returned.
gui::TRect ScreenOrWorkArea(bool workArea) {
    RECT r;
    if (workArea && SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return gui::ToTRect(r);
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

bool HasMultipleMonitors() {
    // A zero count, meaning the metric was not reported, and a count of one both count as a single
    // monitor.
    const int count = GetSystemMetrics(SM_CMONITORS);
    return count != 0 && count != 1;
}

// On a single monitor the lookup is skipped. Otherwise MONITOR_DEFAULTTONEAREST picks the nearest
// monitor even for a rectangle that lies off every screen.
gui::TRect MonitorRectOfRect(const gui::TRect& r, bool workArea) {
    const auto fromRect = User32Proc<MonitorFromRectProc>("MonitorFromRect");
    if (!HasMultipleMonitors() || fromRect == nullptr) return ScreenOrWorkArea(workArea);
    const RECT rect = gui::ToRECT(r);
    return MonitorArea(fromRect(&rect, MONITOR_DEFAULTTONEAREST), workArea);
}

gui::TRect MonitorRectOfPoint(gui::TPoint p, bool workArea) {
    const auto fromPoint = User32Proc<MonitorFromPointProc>("MonitorFromPoint");
    if (!HasMultipleMonitors() || fromPoint == nullptr) return ScreenOrWorkArea(workArea);
    return MonitorArea(fromPoint(gui::ToPOINT(p), MONITOR_DEFAULTTONEAREST), workArea);
}

// The entry point is resolved once and cached in the two statics. If user32 lacks TrackMouseEvent,
// comctl32's _TrackMouseEvent is tried. Returns false when neither exists or when the call fails.
bool TrackMouseLeave(HWND window, DWORD flags) {
    static std::atomic<TrackMouseEventProc> bound{nullptr};
    static std::atomic<bool> looked{false};
    if (!looked.load()) {
        TrackMouseEventProc proc = User32Proc<TrackMouseEventProc>("TrackMouseEvent");
        if (proc == nullptr) {
            // Suppresses the system error box while comctl32 is loaded; the previous mode is
            // restored right after.
            const UINT old = SetErrorMode(SEM_NOOPENFILEERRORBOX);
            if (HMODULE comctl = LoadLibraryW(L"comctl32.dll"))
                proc = reinterpret_cast<TrackMouseEventProc>(
                    reinterpret_cast<void*>(GetProcAddress(comctl, "_TrackMouseEvent")));
            SetErrorMode(old);
        }
        bound.store(proc);
        // The pointer is stored before looked is set, so a caller that sees looked set also finds
        // the pointer. A null result is cached too and is never retried.
        looked.store(true);
    }
    const TrackMouseEventProc proc = bound.load();
    if (proc == nullptr) return false;
    // The hover-time field is zero; only the caller's flags and window are filled in.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), flags, window, 0};
    return proc(&track) != FALSE;
}

// Dispatches queued WM_PAINT messages one at a time until none remain. It stops on a GetMessageW
// error. If the quit message turns up (GetMessageW returns 0), it is posted again so the outer
// loop still ends.
void FlushPaintMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) {
        const BOOL got = GetMessageW(&msg, nullptr, WM_PAINT, WM_PAINT);
        if (got == -1) return;
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        DispatchMessageW(&msg);
    }
}

// Removes and drops every queued message in the range. A WM_QUIT taken this way is reposted and
// draining stops, so the quit request is not lost.
void DiscardMessages(UINT first, UINT last) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, first, last, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
    }
}

// Expresses the window and client rectangles relative to the window's top-left corner. Example: a
// window at (100,50) whose client origin is at (104,73) on screen gives ClientOffset (4,23), and
// Client is shifted by that amount.
TNonClientRects NonClientRects(HWND window) {
    TNonClientRects r{};
    RECT screen;
    GetWindowRect(window, &screen);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    r.ClientOffset = {origin.x - screen.left, origin.y - screen.top};
    r.Window = {0, 0, screen.right - screen.left, screen.bottom - screen.top};
    GetClientRect(window, &r.Client);
    OffsetRect(&r.Client, r.ClientOffset.x, r.ClientOffset.y);
    return r;
}

void ClipToNonClientUpdate(HWND window, HDC dc, HRGN region) {
    // A null region and the value 1 both leave the DC's clip unchanged.
    if (region == nullptr || region == reinterpret_cast<HRGN>(1)) return;
    RECT r;
    GetWindowRect(window, &r);
    // If the region cannot be selected, the window's screen rectangle clips instead. Either clip
    // is then shifted from screen to window coordinates.
    if (SelectClipRgn(dc, region) == ERROR) IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    OffsetClipRgn(dc, -r.left, -r.top);
}

gui::TRegionHandle CreateEmptyRegion() {
    return gui::TRegionHandle(CreateRectRgn(0, 0, 0, 0));
}

// Draws a window into dc as the flags ask and always returns 1. Drawing is in window coordinates
// when PRF_NONCLIENT is set and in client coordinates otherwise. Each stage runs inside its own
// saved DC state, so origin and clip changes do not leak between stages.
LRESULT PrintWindowContents(HWND window, HDC dc, LPARAM flags, TNCPainter ncPainter,
                            void* control) {
    if ((flags & PRF_CHECKVISIBLE) != 0 && !IsWindowVisible(window)) return 1;
    gui::TSaveDC saved(dc);
    if ((flags & PRF_NONCLIENT) != 0 && ncPainter != nullptr) {
        // The painter gets the DC at the window origin, and its changes are undone before the
        // client is drawn.
        gui::TSaveDC aroundFrame(dc);
        ncPainter(window, dc, control);
    }
    RECT windowRect;
    GetWindowRect(window, &windowRect);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const POINT offset{origin.x - windowRect.left, origin.y - windowRect.top};
    if ((flags & PRF_CLIENT) != 0) {
        // Erasing runs before WM_PRINTCLIENT and only with PRF_ERASEBKGND; only WM_PRINTCLIENT
        // receives the caller's flags.
        for (UINT message : {static_cast<UINT>(WM_ERASEBKGND), static_cast<UINT>(WM_PRINTCLIENT)}) {
            if (message == WM_ERASEBKGND && (flags & PRF_ERASEBKGND) == 0) continue;
            gui::TSaveDC aroundClient(dc);
            // Once a non-client frame has been drawn, the origin moves by the client offset so the
            // client draws inside the frame.
            if ((flags & PRF_NONCLIENT) != 0) OffsetWindowOrgEx(dc, -offset.x, -offset.y, nullptr);
            SendMessageW(window, message, reinterpret_cast<WPARAM>(dc),
                         message == WM_PRINTCLIENT ? flags : 0);
        }
    }
    // The same shift is applied to the outer state, so child rectangles mapped to client
    // coordinates land inside the frame.
    if ((flags & PRF_NONCLIENT) != 0) OffsetWindowOrgEx(dc, -offset.x, -offset.y, nullptr);
    struct Enum {
        HWND Window;
        HDC Dc;
        LPARAM Flags;
        bool Owned;
    };
    auto printEach = [](HWND child, LPARAM data) -> BOOL {
        const auto& e = *reinterpret_cast<const Enum*>(data);
        // EnumChildWindows visits all descendants and EnumWindows visits all top-level windows. So
        // only visible direct children, or visible windows owned by this one, are printed here;
        // deeper descendants are printed by their own parent.
        const HWND relative = e.Owned ? GetWindow(child, GW_OWNER) : GetParent(child);
        if (relative != e.Window || (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) == 0)
            return TRUE;
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, e.Window, reinterpret_cast<POINT*>(&r), 2);
        gui::TSaveDC aroundChild(e.Dc);
        POINT org;
        GetWindowOrgEx(e.Dc, &org);
        // Shifts the origin so the child's (0,0) lands at its place in the parent, then clips to
        // the child's size.
        SetWindowOrgEx(e.Dc, org.x - r.left, org.y - r.top, nullptr);
        IntersectClipRect(e.Dc, 0, 0, r.right - r.left, r.bottom - r.top);
        // Owned windows get the caller's flags; children always get the full frame, client,
        // background and children set.
        const LPARAM childFlags =
            e.Owned ? e.Flags : (PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
        SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(e.Dc), childFlags);
        return TRUE;
    };
    if ((flags & PRF_CHILDREN) != 0) {
        Enum e{window, dc, flags, false};
        EnumChildWindows(window, printEach, reinterpret_cast<LPARAM>(&e));
    }
    if ((flags & PRF_OWNED) != 0) {
        Enum e{window, dc, flags, true};
        EnumWindows(printEach, reinterpret_cast<LPARAM>(&e));
    }
    return 1;
}

// The font's cell height, or 0 if the metrics cannot be read.
int TextHeightOf(HDC dc) {
    TEXTMETRICW tm;
    return GetTextMetricsW(dc, &tm) ? tm.tmHeight : 0;
}

namespace {

// The extent's width; 0 on failure, or the last OS error raised when asked.
int ExtentWidth(BOOL measured, const SIZE& size, bool raise) {
    if (measured) return size.cx;
    if (raise) runtime::RaiseLastOSError();
    return 0;
}

// Strips ampersands first when asked; stripped keeps the new text alive while text views it.
int WideWidth(HDC dc, std::u16string_view text, bool strip, bool raise) {
    std::u16string stripped;
    if (strip) {
        stripped = StripAmpersands(text);
        text = stripped;
    }
    SIZE size{};
    return ExtentWidth(GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()),
                                             static_cast<int>(text.size()), &size),
                       size, raise);
}

}  // namespace

// A failed measurement raises only when stripping; otherwise it gives 0.
int WideTextWidth(HDC dc, std::u16string_view text, bool strip) {
    return WideWidth(dc, text, strip, strip);
}

int WideTextWidthOrRaise(HDC dc, std::u16string_view text, bool strip) {
    return WideWidth(dc, text, strip, true);
}

// Same rules as WideTextWidth, for single-byte text: a failure raises only when strip is set.
int AnsiTextWidth(HDC dc, std::string_view text, bool strip) {
    std::string stripped;
    if (strip) {
        stripped = StripAmpersandsAnsi(text);
        text = stripped;
    }
    SIZE size{};
    return ExtentWidth(GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size),
                       size, strip);
}

// Answers a print-client request by running the control's own WM_PAINT handling on the DC from
// WParam; the DC's state is restored afterwards.
void PrintClientByPaint(gui::TWinControl& control, gui::TMessage& msg) {
    gui::TSaveDC saved(reinterpret_cast<HDC>(msg.WParam));
    msg.Result = control.Perform(WM_PAINT, msg.WParam, 0);
}

// Finds the default ANSI code page for the language of the current keyboard layout. The locale
// string is read as decimal digits, so "1251" builds 1, 12, 125, then 1251. Any non-digit, a
// failed query or an invalid page yields 0.
UINT KeyboardCodePage() {
    const LANGID language = LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)));
    wchar_t buffer[16] = {};
    if (GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE, buffer, 16) ==
        0)
        return 0;
    UINT codePage = 0;
    for (const wchar_t* p = buffer; *p != 0; ++p) {
        if (*p < L'0' || *p > L'9') return 0;
        codePage = codePage * 10 + static_cast<UINT>(*p - L'0');
    }
    return IsValidCodePage(codePage) ? codePage : 0;
}

// Values above 255 pass through unchanged. A single byte is converted with the keyboard's code
// page, where 0 means the system ANSI page, and is returned as is if conversion fails.
char16_t CharToWide(unsigned c) {
    if (c > 255) return static_cast<char16_t>(c);
    const char byte = static_cast<char>(c);
    wchar_t wide = 0;
    if (MultiByteToWideChar(KeyboardCodePage(), MB_USEGLYPHCHARS, &byte, 1, &wide, 1) != 1)
        return static_cast<char16_t>(c);
    return static_cast<char16_t>(wide);
}

// Builds a font like the DC's current one, turned for vertical text; the caller owns the returned
// handle.
gui::TFontHandle CreateRotatedFont(HDC dc) {
    LOGFONTW font{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
    // Escapement is in tenths of a degree, so 2700 turns the baseline to run downward; that is why
    // DrawRotatedText advances along y.
    font.lfEscapement = font.lfOrientation = 2700;
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    const std::wstring face(font.lfFaceName);
    // Rotation is restricted to TrueType above, so these faces are swapped for Arial with the
    // height recomputed from the current metrics. A positive lfHeight is a cell height; a negative
    // one is a character height without internal leading.
    if (_wcsicmp(face.c_str(), L"MS Sans Serif") == 0 ||
        _wcsicmp(face.c_str(), L"Microsoft Sans Serif") == 0) {
        wcscpy(font.lfFaceName, L"Arial");
        TEXTMETRICW tm;
        if (GetTextMetricsW(dc, &tm))
            font.lfHeight = font.lfHeight > 0 ? tm.tmHeight : -(tm.tmHeight - tm.tmInternalLeading);
    }
    // lfFaceName holds 32 characters including the terminator, so 30 characters plus the '@' plus
    // the terminator is the most that fits.
    if (wcslen(font.lfFaceName) <= 30) {
        LOGFONTW vertical = font;
        // An '@'-prefixed face is the vertical variant of a font. It is used only if
        // EnumFontFamiliesExW finds one; the callback stops at the first hit.
        vertical.lfFaceName[0] = L'@';
        wcscpy(vertical.lfFaceName + 1, font.lfFaceName);
        bool found = false;
        EnumFontFamiliesExW(
            dc, &vertical,
            [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
                *reinterpret_cast<bool*>(data) = true;
                return 0;
            },
            reinterpret_cast<LPARAM>(&found), 0);
        if (found) font = vertical;
    }
    return gui::TFontHandle(CreateFontIndirectW(&font));
}

// Draws text top to bottom inside r. Without DT_NOPREFIX, ampersands are stripped and the
// accelerator position is kept for underlining. DT_END_ELLIPSIS shortens text longer than r's
// height, DT_CENTER centres it vertically, and the text is clipped to r unless DT_NOCLIP is set.
void DrawRotatedText(HDC dc, std::u16string_view text, const gui::TRect& r, UINT format) {
    if (text.empty()) return;
    gui::TSaveDC saved(dc);
    gui::TFontHandle font = CreateRotatedFont(dc);
    gui::TSelectObject selected(dc, font.Get());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // Centres the rotated line across r: a width of 20 and a cell height of 14 give x = Left + 3.
    const int x = r.Left + (r.Width() - tm.tmHeight) / 2;
    std::u16string shown(text);
    int accelerator = -1;
    if ((format & DT_NOPREFIX) == 0) {
        accelerator = AcceleratorIndexInStripped(text);
        shown = StripAmpersands(text);
    }
    auto width = [dc](std::u16string_view s) { return WideTextWidth(dc, s, false); };
    // A single character is never cut.
    if ((format & DT_END_ELLIPSIS) != 0 && shown.size() > 1) {
        const TEllipsisCut cut = CutWithEllipsis(shown, accelerator, r.Height(), width);
        shown = cut.Text;
        accelerator = cut.Accelerator;
    }
    int y = r.Top;
    if ((format & DT_CENTER) != 0) y += (r.Height() - width(shown)) / 2;
    if ((format & DT_NOCLIP) == 0) IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    SetTextAlign(dc, TA_BOTTOM);
    ExtTextOutW(dc, x, y, 0, nullptr, reinterpret_cast<const wchar_t*>(shown.data()),
                static_cast<UINT>(shown.size()), nullptr);
    // The underline runs along y from the width of the text before the accelerator to the width
    // through it; for index 2 it spans from the width of two characters to the width of three.
    if ((format & DT_HIDEPREFIX) == 0 && accelerator >= 0 &&
        accelerator < static_cast<int>(shown.size())) {
        const int from =
            width(std::u16string_view(shown).substr(0, static_cast<size_t>(accelerator)));
        const int to =
            width(std::u16string_view(shown).substr(0, static_cast<size_t>(accelerator) + 1));
        gui::TPenHandle pen(CreatePen(PS_SOLID, 1, GetTextColor(dc)));
        gui::TSelectObject usePen(dc, pen.Get());
        const int lineX = x + tm.tmDescent - 2;
        MoveToEx(dc, lineX, y + from, nullptr);
        LineTo(dc, lineX, y + to);
    }
}

// Moves XOR frames from oldRect to newRect. With one brush for both, only the difference between
// the two frames is painted. Otherwise the old frame is erased with its brush and the new one
// drawn with its own. Either rect may be null, to only erase or only draw; a null oldBrush means
// the new brush.
void DrawInvertFrames(HDC dc, const gui::TRect* newRect, const gui::TRect* oldRect, HBRUSH oldBrush,
                      HBRUSH newBrush, gui::TSize oldThickness, gui::TSize newThickness) {
    if (oldBrush == nullptr) oldBrush = newBrush;
    gui::TSaveDC saved(dc);
    if (oldBrush == newBrush && newRect != nullptr && oldRect != nullptr) {
        SelectObject(dc, newBrush);
        PatBltRects(dc, FrameDifferenceRects(*oldRect, oldThickness, *newRect, newThickness));
        return;
    }
    if (oldRect != nullptr) {
        SelectObject(dc, oldBrush);
        PatBltRects(dc, FrameRects(*oldRect, oldThickness));
    }
    if (newRect != nullptr) {
        SelectObject(dc, newBrush);
        PatBltRects(dc, FrameRects(*newRect, newThickness));
    }
}

// Builds an 8x8 monochrome pattern whose rows alternate between two words and turns it into a
// pattern brush.
gui::TBrushHandle CreateHalftoneBrush() {
    WORD rows[8];
    for (int i = 0; i < 8; ++i) rows[i] = (i % 2 == 0) ? 0x5555 : 0xAAAA;
    gui::TBitmapHandle pattern(CreateBitmap(8, 8, 1, 1, rows));
    return gui::TBrushHandle(CreatePatternBrush(pattern.Get()));
}

// One halftone brush serves both frames, so a move repaints only the difference.
void DrawHalftoneFrames(HDC dc, const gui::TRect* newRect, const gui::TRect* oldRect,
                        gui::TSize oldThickness, gui::TSize newThickness) {
    gui::TBrushHandle brush = CreateHalftoneBrush();
    DrawInvertFrames(dc, newRect, oldRect, brush.Get(), brush.Get(), oldThickness, newThickness);
}

}  // namespace toolbar
