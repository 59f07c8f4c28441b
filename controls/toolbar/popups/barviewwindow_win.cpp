/*
 * The Windows side of a bar view: TBarViewWindow carries a view's requests for client size,
 * invalidation, timers, cursor tests, control placement and focus notices to the control it wraps,
 * and each of them does nothing while that control has no window handle. Measuring goes through a
 * ScreenCanvas, a screen DC holding the view font, which is the shared menu font when one exists
 * and the control's own font otherwise. DrawViewers lays out the view, then paints each viewer in
 * paint order into its own clipped region with the origin moved to the viewer's corner and a text
 * colour picked from its state. RepaintAfterLayout paints the whole window into an off-screen
 * image first and copies it to the screen in one blit.
 */
#include "controls/toolbar/popups/barviewwindow_win.h"

#include <optional>

#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/items/barpaint_win.h"
#include "controls/toolbar/popups/baraccessible_win.h"
#include "gui/dibsection.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"

namespace toolbar {

namespace {

// Measures with a screen DC carrying the window's font. A layout measures
// every item, so the bold font is made only when an item asks for it and
// each font's metrics are read once.
class ScreenCanvas : public IBarMeasureCanvas, public IBarMeasureDC {
  public:
    // The window's font stays selected for the canvas's whole life; font_ is only a borrowed
    // handle and is never deleted here.
    explicit ScreenCanvas(const gui::TFont& font) : screen_(nullptr), font_(font.Handle()) {
        SelectObject(screen_.Get(), font_);
    }
    // Runs before the members are destroyed, so bold_ is no longer selected in the DC when its
    // handle is freed.
    ~ScreenCanvas() override { SelectObject(screen_.Get(), GetStockObject(SYSTEM_FONT)); }
    int TextWidth(std::u16string_view text) override {
        return WideTextWidth(screen_.Get(), text, false);
    }
    int TextHeight() override { return Metrics().tmHeight; }
    int ExternalLeading() override { return Metrics().tmExternalLeading; }
    // Not cached: the rotated font is made and selected only for this one measurement and then let
    // go.
    int RotatedTextHeight() override {
        gui::TFontHandle rotated = CreateRotatedFont(screen_.Get());
        gui::TSelectObject use(screen_.Get(), rotated.Get());
        TEXTMETRICW tm{};
        GetTextMetricsW(screen_.Get(), &tm);
        return tm.tmHeight;
    }
    HDC MeasureDC() override { return screen_.Get(); }
    // The bold font is made on the first request from the plain font's LOGFONT with only the
    // weight changed to FW_BOLD, and it is reused by every later request.
    void SetBold(bool bold) override {
        if (bold && bold_.Get() == nullptr) {
            LOGFONTW log{};
            GetObjectW(font_, sizeof log, &log);
            log.lfWeight = FW_BOLD;
            bold_ = gui::TFontHandle(CreateFontIndirectW(&log));
        }
        boldSelected_ = bold;
        SelectObject(screen_.Get(), bold ? bold_.Get() : font_);
    }

  private:
    // Each font's metrics are read at most once. For example, TextHeight with the plain font fills
    // metrics_; after SetBold(true) the next call fills boldMetrics_; after SetBold(false)
    // metrics_ answers again without a new read.
    const TEXTMETRICW& Metrics() {
        std::optional<TEXTMETRICW>& cached = boldSelected_ ? boldMetrics_ : metrics_;
        if (!cached) {
            cached.emplace();
            GetTextMetricsW(screen_.Get(), &*cached);
        }
        return *cached;
    }
    gui::TWindowDC screen_;
    HFONT font_;
    gui::TFontHandle bold_;
    bool boldSelected_ = false;
    std::optional<TEXTMETRICW> metrics_, boldMetrics_;
};

// Skips viewers that are hidden, that have empty bounds or whose item is a TBarControlItem; it
// only paints the rest.
void DrawViewer(TBarView& view, TBarItemViewer& v, TBarPaintContext& context) {
    if (!v.Shown || v.BoundsRect.IsEmpty()) return;
    if (dynamic_cast<TBarControlItem*>(v.Item()) != nullptr) return;
    v.RepaintRequested = false;
    HDC dc = context.Dc();
    // Restores the clip, viewport origin, brush origin and colours when the function returns,
    // including the early return on an empty clip.
    gui::TSaveDC saved(dc);
    const gui::TRect& r = v.BoundsRect;
    IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    RECT clip;
    if (GetClipBox(dc, &clip) == NULLREGION) return;
    POINT origin;
    GetViewportOrgEx(dc, &origin);
    // The viewer then paints from 0,0. For example, a viewer at (40,2) on a DC whose origin is
    // (0,0) paints with the origin at (40,2).
    SetViewportOrgEx(dc, origin.x + r.Left, origin.y + r.Top, nullptr);
    // The brush origin follows the parity of the viewer's position, so dither patterns keep the
    // same phase on the screen wherever the viewer sits. For example, Left 41 and Top 2 give an
    // origin of (1,0).
    SetBrushOrgEx(dc, r.Left % 2, r.Top % 2, nullptr);
    const bool selected = view.Selected() == &v;
    const bool menuStyle = !v.UsesToolbarStyle();
    // While customizing, disabled items are painted as if they were enabled.
    const bool enabled = v.Item()->Enabled() || view.Customizing();
    int colour;
    bool shadow = false;
    if (enabled) {
        // A selected menu-style viewer gets the highlight text colour. A toolbar-style viewer gets
        // the button text colour. Any other viewer gets the menu text colour.
        colour = selected && menuStyle ? COLOR_HIGHLIGHTTEXT
                 : !menuStyle          ? COLOR_BTNTEXT
                                       : COLOR_MENUTEXT;
    } else {
        colour = COLOR_GRAYTEXT;
        const COLORREF window = GetSysColor(COLOR_MENU);
        const COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
        // The embossed shadow is always drawn for disabled toolbar-style viewers. For menu lines
        // it is drawn only where gray text would vanish: when selected, if the menu colour equals
        // the gray text colour; otherwise also if the menu colour equals the button face.
        shadow = !menuStyle || (selected ? window == gray
                                         : window == GetSysColor(COLOR_BTNFACE) || window == gray);
    }
    SetTextColor(dc, GetSysColor(colour));
    SetBkMode(dc, TRANSPARENT);
    // A viewer is drawn pushed when it is the view's open viewer, or when the mouse is over it
    // while the view holds the capture.
    const bool pushed =
        selected && (view.OpenViewer() == &v || (view.MouseOverSelected() && view.Capture()));
    v.PaintViewer(context, {0, 0, r.Width(), r.Height()}, selected, pushed, shadow);
}

}  // namespace

bool TBarViewWindow::IsVisible() const {
    // Handle() is not const, hence the cast; asking for the handle only after HandleAllocated
    // avoids creating a window just to test visibility.
    return control_.HandleAllocated() &&
           IsWindowVisible(const_cast<gui::TWinControl&>(control_).Handle());
}

gui::TSize TBarViewWindow::ClientSize() const {
    return {control_.ClientWidth(), control_.ClientHeight()};
}

// A null rect invalidates the whole client area.
void TBarViewWindow::Invalidate(const gui::TRect* rect, bool erase) {
    if (!control_.HandleAllocated()) return;
    if (rect == nullptr) {
        InvalidateRect(control_.Handle(), nullptr, erase);
        return;
    }
    const RECT r = gui::ToRECT(*rect);
    InvalidateRect(control_.Handle(), &r, erase);
}

std::unique_ptr<IBarMeasureCanvas> TBarViewWindow::MeasureCanvas() {
    return std::make_unique<ScreenCanvas>(ViewFont());
}

const gui::TFont& TBarViewWindow::ViewFont() const {
    const gui::TFont* menu = MenuFont();
    return menu != nullptr ? *menu : *control_.Font();
}

void TBarViewWindow::StartTimer(int id, int milliseconds) {
    if (control_.HandleAllocated())
        SetTimer(control_.Handle(), static_cast<UINT_PTR>(id), static_cast<UINT>(milliseconds),
                 nullptr);
}

void TBarViewWindow::StopTimer(int id) {
    if (control_.HandleAllocated()) KillTimer(control_.Handle(), static_cast<UINT_PTR>(id));
}

void TBarViewWindow::ValidatePendingPaint() {
    if (control_.HandleAllocated()) ValidateRect(control_.Handle(), nullptr);
}

// If the image cannot be made, the window falls back to an ordinary synchronous redraw straight to
// the screen.
void TBarViewWindow::RepaintAfterLayout() {
    if (!control_.HandleAllocated()) return;
    HWND window = control_.Handle();
    const gui::TSize size = ClientSize();
    gui::TDibSection image(size.Width, size.Height);
    if (!image) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return;
    }
    // The image's DC goes in WPARAM, so the window's own erase and paint handlers draw into the
    // image instead of the screen.
    const WPARAM dc = reinterpret_cast<WPARAM>(image.DC());
    SendMessageW(window, WM_ERASEBKGND, dc, 0);
    SendMessageW(window, WM_PAINT, dc, 0);
    {
        const gui::TWindowDC screen(window);
        BitBlt(screen.Get(), 0, 0, size.Width, size.Height, image.DC(), 0, 0, SRCCOPY);
    }
    // Validated after the blit, so the WM_PAINT still pending for this window does not paint the
    // same content a second time.
    ValidateRect(window, nullptr);
}

// The size is written for any control, even one that is then refused. Only controls parented to
// this window count, and only if they are visible or in design state.
bool TBarViewWindow::ControlShowable(runtime::TComponent* component, gui::TSize& size) {
    auto* control = dynamic_cast<gui::TControl*>(component);
    if (control == nullptr) return false;
    size = {control->Width(), control->Height()};
    return control->Parent() == &control_ &&
           (control->Visible() || control->ComponentState().Contains(runtime::csDesigning));
}

void TBarViewWindow::SetControlBounds(runtime::TComponent* component, const gui::TRect& bounds) {
    auto* control = dynamic_cast<gui::TControl*>(component);
    if (control == nullptr) return;
    // Calls SetBounds only when the position or size differs, so an unchanged layout moves
    // nothing.
    if (control->Left() != bounds.Left || control->Top() != bounds.Top ||
        control->Width() != bounds.Width() || control->Height() != bounds.Height())
        control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

bool TBarViewWindow::CursorOverWindow(gui::TPoint& clientPoint) {
    if (!control_.HandleAllocated()) return false;
    POINT p;
    if (!GetCursorPos(&p)) return false;
    // The answer is false when any other window, a child window included, is the one directly
    // under the cursor.
    if (WindowFromPoint(p) != control_.Handle()) return false;
    ScreenToClient(control_.Handle(), &p);
    clientPoint = gui::ToTPoint(p);
    return true;
}

void TBarViewWindow::NotifyFocusEvent(int childId) {
    if (control_.HandleAllocated())
        NotifyWinEventSafe(EVENT_OBJECT_FOCUS, control_.Handle(), OBJID_CLIENT, childId);
}

void DrawViewers(TBarView& view, gui::TCanvas& canvas, const gui::TFont& font) {
    view.EnsureLayout();
    HDC dc = canvas.Handle();
    // The font is selected only for the painting; TSelectObject puts the previous font back
    // afterwards.
    gui::TSelectObject useFont(dc, font.Handle());
    TBarPaintContext context(canvas);
    for (TBarItemViewer* v : view.PaintOrder()) DrawViewer(view, *v, context);
}

void DrawViewers(TBarView& view, gui::TCanvas& canvas) {
    // Does nothing for a view that has no window, or whose window is not a TBarViewWindow.
    const auto* window = dynamic_cast<const TBarViewWindow*>(view.Window());
    if (window == nullptr) return;
    DrawViewers(view, canvas, window->ViewFont());
}

}  // namespace toolbar
