/*
 * Paints a dock whose colour follows the current theme until some other colour is set on it.
 * SetThemeColor raises colorFromTheme_ while it sets the colour, so CMColorChanged can tell a
 * theme change from any other and drops useThemeColor_ only for the latter. The background comes
 * from the parent, from the theme's dock area, or from the base dock, in that order. WMEraseBkgnd
 * and Paint both draw it, and WMMove and WMSize adjust how it is drawn while the dock moves or
 * resizes.
 */
#include "controls/toolbar/themed/themeddock_win.h"

#include "controls/toolbar/docks/dockable_win.h"
#include "controls/toolbar/themed/themedparent_win.h"
#include "controls/toolbar/themed/themenexus.h"
#include "controls/toolbar/themes/theme.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "runtime/properties.h"

namespace toolbar {

namespace {

// Where DrawDockArea is told the dock stands.
int PositionCode(TBarDockPosition position) {
    // Any position other than bottom, left or right falls to 1.
    switch (position) {
        case TBarDockPosition::dpBottom:
            return 2;
        case TBarDockPosition::dpLeft:
            return 3;
        case TBarDockPosition::dpRight:
            return 4;
        default:
            return 1;
    }
}

// Raises a flag for its lifetime.
class TFlagScope {
  public:
    // The destructor sets the flag to false whatever it held before the scope.
    explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

  private:
    bool& flag_;
};

}  // namespace

// An equal colour returns early, so nothing changes. Otherwise the flag is up during SetColor, and
// CMColorChanged then keeps useThemeColor_ on.
void SetThemeColor(gui::TControl& control, bool& fromTheme, gui::TColor colour) {
    if (colour == control.Color()) return;
    TFlagScope scope(fromTheme);
    control.SetColor(colour);
}

RUNTIME_BEGIN_CLASS(TBarXDock, TBarDock)
RUNTIME_PROPERTY(Color, Color, SetColor).Default(gui::clBtnFace).Stored(&TBarXDock::IsColorStored);
RUNTIME_PROPERTY(UseParentBackground, UseParentBackground, SetUseParentBackground).Default(false);
RUNTIME_PROPERTY(UseThemeColor, UseThemeColor, SetUseThemeColor).Default(true);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBarXDock)
GUI_MESSAGE(kMsgComponentThemeNotice, ThemeNotice)
GUI_MESSAGE(kMsgGetViewType, ViewTypeQuery)
GUI_MESSAGE(gui::CM_COLORCHANGED, CMColorChanged)
GUI_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd)
GUI_MESSAGE(WM_MOVE, WMMove)
GUI_MESSAGE(WM_SIZE, WMSize)
GUI_END_MESSAGE_MAP

TBarXDock::TBarXDock(runtime::TComponent* owner) : TBarDock(owner) {
    // Registration is paired with RemoveThemeNotification in the destructor. The dock keeps its
    // own colour rather than the parent's, starting from the theme's.
    AddThemeNotification(this);
    SetParentColor(false);
    UpdateThemeColor();
}

TBarXDock::~TBarXDock() {
    RemoveThemeNotification(this);
}

void TBarXDock::RedrawAll() {
    // Without a window handle there is nothing to invalidate, so the call is skipped.
    if (HandleAllocated())
        RedrawWindow(WindowHandle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
}

void TBarXDock::SetUseParentBackground(bool value) {
    if (useParentBackground_ == value) return;
    useParentBackground_ = value;
    RedrawAll();
}

void TBarXDock::SetUseThemeColor(bool value) {
    if (useThemeColor_ == value) return;
    useThemeColor_ = value;
    UpdateThemeColor();
}

void TBarXDock::UpdateThemeColor() {
    // A dock no longer following the theme keeps whatever colour it was given.
    if (!useThemeColor_) return;
    // Without a current theme the dock keeps the plain face colour rather
    // than failing in the middle of a paint.
    TBarXTheme* theme = CurrentTheme();
    SetThemeColor(*this, colorFromTheme_,
                  theme != nullptr ? theme->GetViewFillColor(vtDock) : gui::clBtnFace);
}

bool TBarXDock::UsingThemeBackground() const {
    TBarXTheme* theme = CurrentTheme();
    // The theme draws the dock area only when no Background() is set, the theme colour is in use,
    // a theme exists, and its metric asks for it.
    return Background() == nullptr && useThemeColor_ && theme != nullptr &&
           theme->GetMetricBool(tmbThemedDockArea);
}

bool TBarXDock::UsingBackground() const {
    // The theme's dock area is left out while moving_ is up, during WM_MOVE handling.
    return useParentBackground_ || (UsingThemeBackground() && !moving_) ||
           TBarDock::UsingBackground();
}

void TBarXDock::DrawBackground(HDC dc, const gui::TRect& rect) {
    // The parent's background takes precedence over the theme's and the base dock's.
    if (useParentBackground_) {
        PaintParentBackground(*this, dc, ClientRect());
        return;
    }
    if (!UsingThemeBackground()) {
        TBarDock::DrawBackground(dc, rect);
        return;
    }
    CurrentTheme()->DrawDockArea(dc, ClientRect(), rect, PositionCode(Position()));
}

void TBarXDock::ThemeNotice(gui::TMessage& msg) {
    // Theme notices carrying any other WParam are ignored.
    if (msg.WParam != 3) return;
    UpdateThemeColor();
    RedrawAll();
}

void TBarXDock::ViewTypeQuery(gui::TMessage& msg) {
    msg.Result = vtDock;
}

void TBarXDock::CMColorChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // A colour set other than through SetThemeColor means the dock stops following the theme.
    if (!colorFromTheme_) useThemeColor_ = false;
    RedrawAll();
}

void TBarXDock::WMEraseBkgnd(gui::TMessage& msg) {
    HDC dc = reinterpret_cast<HDC>(msg.WParam);
    const gui::TRect client = ClientRect();
    if (UsingBackground()) {
        DrawBackground(dc, client);
    } else {
        // With no background, the whole client area is filled with Color().
        gui::TBrushHandle brush(CreateSolidBrush(gui::ColorToRGB(Color())));
        const RECT all = gui::ToRECT(client);
        FillRect(dc, &all, brush.Get());
    }
    // A nonzero result tells the system the background was erased.
    msg.Result = 1;
}

void TBarXDock::Paint() {
    // The painting buffer starts filled with Color; a background covers it.
    if (UsingBackground()) DrawBackground(Canvas().Handle(), ClientRect());
    TBarDock::Paint();
}

void TBarXDock::WMMove(gui::TMessage& msg) {
    TFlagScope scope(moving_);
    GUI_INHERITED(msg);
}

void TBarXDock::WMSize(gui::TMessage& msg) {
    {
        // sizing_ is up only while the inherited handler runs, and it is down again before the
        // redraws below.
        TFlagScope scope(sizing_);
        GUI_INHERITED(msg);
    }
    if (!UsingBackground()) return;
    // A background spans the whole dock: what lies on it moves with its size.
    for (int i = 0; i < VisibleWindowCount(); ++i) {
        TBarCustomDockableWindow* window = VisibleWindows(i);
        if (window->HandleAllocated())
            RedrawWindow(window->WindowHandle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

}  // namespace toolbar
