/*
 * Wraps the system tab common control. The caption list tabs_ reports each insert, delete and
 * reset back through the Sink interface, and those callbacks copy the change into the window with
 * tab messages, but only while a handle exists. Style, position and multi-line settings become
 * window style bits in CreateParams, so changing any of them recreates the window, and
 * CreateHandleDone then reloads every caption and reselects the remembered tab. tabIndex_ holds
 * the selection while there is no window: DestroyWnd saves the window's selection into it, and
 * change notifications refresh it.
 */
#include "gui/tabcontrol.h"

#include "gui/geometry_win.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

// The defaults listed here match the field initialisers in the header and the constructor's
// SetTabStop(true).
RUNTIME_BEGIN_CLASS(TTabControl, TWinControl)
RUNTIME_PROPERTY(MultiLine, MultiLine, SetMultiLine).Default(false);
RUNTIME_PROPERTY(Style, Style, SetStyle).Default(tsTabs);
RUNTIME_PROPERTY(TabIndex, TabIndex, SetTabIndex).Default(-1);
RUNTIME_PROPERTY(TabPosition, TabPosition, SetTabPosition).Default(tpTop);
RUNTIME_PROPERTY(Tabs, Tabs, SetTabs);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_FIELD(OnChange);
RUNTIME_FIELD(OnChanging);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TTabControl)
GUI_MESSAGE(CN_NOTIFY, CNNotify)
GUI_END_MESSAGE_MAP

TTabControl::TTabControl(TComponent* owner)
    : TWinControl(owner),
      tabs_(std::make_unique<TControlStrings>(*static_cast<TControlStrings::Sink*>(this))) {
    SetControlStyle({csAcceptsControls, csDoubleClicks});
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
}

TTabControl::~TTabControl() = default;

void TTabControl::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.SystemClassName = u"SysTabControl32";
    // WS_CLIPCHILDREN keeps the control's own painting off the child controls placed in its
    // display area; TCS_FOCUSONBUTTONDOWN gives a tab the keyboard focus when it is clicked.
    params.Style |= WS_CLIPCHILDREN | TCS_FOCUSONBUTTONDOWN;
    if (multiLine_) params.Style |= TCS_MULTILINE;
    if (style_ == tsButtons) params.Style |= TCS_BUTTONS;
    // Flat buttons are only a variant of button style, so TCS_BUTTONS is set with them.
    if (style_ == tsFlatButtons) params.Style |= TCS_BUTTONS | TCS_FLATBUTTONS;
    switch (tabPosition_) {
        case tpTop:
            break;
        case tpBottom:
            params.Style |= TCS_BOTTOM;
            break;
        case tpLeft:
            // The common control draws vertical tabs only in multi-line mode, so TCS_MULTILINE is
            // added whatever multiLine_ holds.
            params.Style |= TCS_VERTICAL | TCS_MULTILINE;
            break;
        case tpRight:
            params.Style |= TCS_VERTICAL | TCS_RIGHT | TCS_MULTILINE;
            break;
    }
}

void TTabControl::CreateHandleDone() {
    // ItemInserted ignored every caption added before the handle existed, so the whole list is
    // loaded here.
    ItemsReset();
}

void TTabControl::DestroyWnd() {
    // The selection is read while the window still exists, so that ItemsReset can restore it on
    // the next handle.
    tabIndex_ = TabIndex();
    TWinControl::DestroyWnd();
}

void TTabControl::SetTabs(runtime::TStrings* value) {
    tabs_->Assign(value);
}

int TTabControl::TabIndex() const {
    // While a window exists, its selection is the answer, and TCM_GETCURSEL gives -1 when no tab
    // is chosen.
    if (HandleAllocated())
        return static_cast<int>(SendMessageW(WindowHandle(), TCM_GETCURSEL, 0, 0));
    return tabIndex_;
}

void TTabControl::SetTabIndex(int value) {
    // Any out-of-range value means no tab: with 3 tabs, both 3 and -5 become -1, and with no tabs
    // only -1 is kept.
    if (value < -1 || value >= tabs_->Count()) value = -1;
    tabIndex_ = value;
    if (HandleAllocated())
        SendMessageW(WindowHandle(), TCM_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void TTabControl::SetTabPosition(TTabPosition value) {
    if (tabPosition_ == value) return;
    tabPosition_ = value;
    // Style bits take effect only when a window is created; DestroyWnd keeps the selection across
    // the recreation.
    RecreateWnd();
}

void TTabControl::SetStyle(TTabStyle value) {
    if (style_ == value) return;
    style_ = value;
    RecreateWnd();
}

void TTabControl::SetMultiLine(bool value) {
    if (multiLine_ == value) return;
    multiLine_ = value;
    RecreateWnd();
}

void TTabControl::ItemInserted(int index, const std::string& text) {
    if (!HandleAllocated()) return;
    std::u16string wide = runtime::AnsiToWide(text);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // wide stays alive until the synchronous SendMessageW returns.
    item.pszText = reinterpret_cast<wchar_t*>(wide.data());
    SendMessageW(WindowHandle(), TCM_INSERTITEMW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
    // A new tab can start another row and so shrink the display rect, which moves the children.
    Realign();
}

void TTabControl::ItemDeleted(int index) {
    if (!HandleAllocated()) return;
    SendMessageW(WindowHandle(), TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    Realign();
}

void TTabControl::ItemsReset() {
    if (!HandleAllocated()) return;
    // tabIndex_ is the remembered selection; SetTabIndex applies it after the reload and clamps it
    // against the new count.
    const int chosen = tabIndex_;
    SendMessageW(WindowHandle(), TCM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < tabs_->Count(); ++i) ItemInserted(i, tabs_->Strings(i));
    SetTabIndex(chosen);
    Realign();
    Invalidate();
}

TRect TTabControl::DisplayRect() const {
    return TabDisplayRect(*this);
}

TRect TTabControl::TabRect(int index) const {
    // Stays a zero rectangle when there is no window.
    RECT r{};
    if (HandleAllocated())
        SendMessageW(WindowHandle(), TCM_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&r));
    return ToTRect(r);
}

void TTabControl::AdjustClientRect(TRect& rect) const {
    // Children are laid out inside the area below the tabs rather than over the whole client area.
    rect = DisplayRect();
}

void TTabControl::CNNotify(TMessage& msg) {
    // The callback refreshes tabIndex_ from the window before it fires OnChange.
    TabNotify(msg, this, OnChanging, [this] {
        tabIndex_ = TabIndex();
        OnChange(this);
    });
}

}  // namespace gui
