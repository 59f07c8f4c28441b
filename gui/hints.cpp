/*
 * A top-most, bordered popup that shows hint text without ever taking the focus or the mouse.
 * MeasureHintRect lays the text out on a screen device context with the same format flags that
 * Paint uses, so the measured size matches what is drawn. ShowHintText stores the text, keeps the
 * rectangle on the monitor's work area, and shows the window without activating it. The hit-test
 * and mouse-activate handlers let clicks pass through the window and keep it inactive.
 * HintWrapWidth supplies the maxWidth a caller passes to MeasureHintRect.
 */
#include "gui/hints.h"

#include <algorithm>

#include "gui/geometry_win.h"
#include "gui/screen.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

RUNTIME_BEGIN_CLASS(THintWindow, TCustomControl)
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(THintWindow)
GUI_MESSAGE(WM_NCHITTEST, WMNCHitTest)
GUI_MESSAGE(WM_MOUSEACTIVATE, WMMouseActivate)
GUI_END_MESSAGE_MAP

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    SetColor(clInfoBk);
    Font()->SetColor(clInfoText);
    SetVisible(false);
}

void THintWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // A plain popup with a thin border and no parent; the tool-window style keeps it off the
    // taskbar, and no-activate keeps the focus where it was.
    params.Style = WS_POPUP | WS_BORDER;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    params.WndParent = nullptr;
    // The system saves the screen under the window, so hiding the hint restores the area without
    // asking the windows below to repaint.
    params.WindowClass.style |= CS_SAVEBITS;
}

TRect THintWindow::TextRect() const {
    const TRect client = ClientRect();
    // These 2-pixel side and 1-pixel top and bottom margins are 4 of the 6 pixels and 2 of the 4
    // pixels that MeasureHintRect adds; the border takes the rest.
    return {client.Left + 2, client.Top + 1, client.Right - 2, client.Bottom - 1};
}

namespace {

// A hint string is zero-terminated 8-bit text: controls that carry a wide
// hint put it after the zero.
std::u16string ShownText(const std::string& hint) {
    // find returns npos when there is no zero, and substr(0, npos) keeps the whole string; for
    // "Save\0..." only "Save" is converted.
    return runtime::AnsiToWide(std::string_view(hint).substr(0, hint.find('\0')));
}

// Wrapped at words; a word longer than a line breaks inside.
constexpr UINT kHintFormat = DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

// About 80 characters of the usual hint font.
constexpr int kHintReadingWidth = 480;

}  // namespace

int HintWrapWidth(TPoint screenPoint) {
    // With no Screen object there is no work area to consult, so the fixed width is used.
    if (Screen == nullptr) return kHintReadingWidth;
    const TRect area =
        Screen->WorkAreaFor({screenPoint.X, screenPoint.Y, screenPoint.X + 1, screenPoint.Y + 1});
    // Keeps 8 pixels of the work area free and never goes below 1. A 300-pixel-wide area gives
    // 292, and a 2000-pixel area gives 480.
    return std::max(1, std::min(kHintReadingWidth, area.Width() - 8));
}

TRect THintWindow::MeasureHintRect(int maxWidth, const std::string& hint, void*) {
    HandleNeeded();
    // The canvas borrows the screen DC only for the measurement, and its handle is cleared before
    // the DC is released at the end of the scope.
    TWindowDC screen(nullptr);
    Canvas().SetHandle(screen.Get());
    Canvas().Font().Assign(Font());
    TRect r{0, 0, maxWidth, 0};
    // DT_CALCRECT draws nothing; it sets r.Right and r.Bottom to the wrapped text's extent, with
    // lines broken at maxWidth.
    Canvas().DrawText(ShownText(hint), r, DT_CALCRECT | kHintFormat);
    Canvas().SetHandle(nullptr);
    // The border and the margins around the text.
    return {0, 0, r.Right + 6, r.Bottom + 4};
}

void THintWindow::ShowHintText(const TRect& rect, const std::string& hint) {
    SetTextW(ShownText(hint));
    TRect r = rect;
    // Kept on the work area of the monitor the hint is on, cut to it when
    // taller.
    if (Screen != nullptr) {
        const TRect area = Screen->WorkAreaFor(r);
        // The height is cut first, so the moves below can always fit the rectangle vertically.
        r.Bottom = r.Top + std::min(r.Height(), area.Height());
        // Right and bottom are pulled in before left and top are pushed out, so an over-wide
        // rectangle ends up flush with the left edge. With an area of 0..1000 and r of 900..1100,
        // r becomes 800..1000.
        if (r.Right > area.Right) r = r.Offset(area.Right - r.Right, 0);
        if (r.Bottom > area.Bottom) r = r.Offset(0, area.Bottom - r.Bottom);
        if (r.Left < area.Left) r = r.Offset(area.Left - r.Left, 0);
        if (r.Top < area.Top) r = r.Offset(0, area.Top - r.Top);
    }
    HWND window = Handle();
    // SetBounds records the position on the control; SetWindowPos then raises the window to
    // top-most and shows it without activating it.
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
    SetWindowPos(window, HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
}

void THintWindow::ShowHintWithData(const TRect& rect, const std::string& hint, void*) {
    ShowHintText(rect, hint);
}

void THintWindow::HideHint() {
    // Without a handle the hint was never shown, so there is nothing to hide.
    if (HandleAllocated()) ShowWindow(WindowHandle(), SW_HIDE);
}

bool THintWindow::IsShowing() const {
    return HandleAllocated() && IsWindowVisible(WindowHandle());
}

void THintWindow::Paint() {
    TRect r = TextRect();
    Canvas().Font().Assign(Font());
    // A clear brush draws only the glyphs over the background the window already painted.
    Canvas().Brush().SetStyle(bsClear);
    Canvas().DrawText(TextW(), r, kHintFormat);
}

void THintWindow::WMNCHitTest(TMessage& msg) {
    // The window reports itself transparent to hit-testing, so the mouse goes to the window
    // underneath.
    msg.Result = HTTRANSPARENT;
}

void THintWindow::WMMouseActivate(TMessage& msg) {
    // Clicking the hint does not activate it.
    msg.Result = MA_NOACTIVATE;
}

}  // namespace gui
