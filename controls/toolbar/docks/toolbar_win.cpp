/*
 * Implements dockable, floating tool bars whose items are laid out and drawn by a bar view, with a
 * chevron item holding the items that do not fit. TBarCustomToolbar owns a root item list, a
 * chevron item and a TBarToolbarView. The view's layout calls back into the tool bar to reset its
 * shrunk size, record the unwrapped size and apply the content size. The dock and float base gets
 * content sizes through OrderContents, GetBaseSize and the floating-size hooks. Mouse, key and
 * system-command messages are turned into view tracking. Tool bars that process shortcuts or act
 * as menu bars are kept in one shared list, and a single main-window hook stays installed only
 * while that list is non-empty.
 */
#include "controls/toolbar/docks/toolbar_win.h"

#include <windowsx.h>

#include <algorithm>

#include "controls/toolbar/docks/floathost_win.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/popups/baraccessible_win.h"
#include "controls/toolbar/popups/barhint_win.h"
#include "controls/toolbar/popups/barmodal_win.h"
#include "controls/toolbar/popups/barpopupwindow_win.h"
#include "gui/application.h"
#include "gui/geometry_win.h"
#include "gui/hints.h"
#include "gui/screen.h"
#include "gui/shortcuts.h"
#include "runtime/exceptions.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace toolbar {

// Registers each class under its base in the runtime class information; TBarToolbar's entry
// publishes its properties with the defaults given here and its event fields.
RUNTIME_BEGIN_CLASS(TBarChevronItem, TBarCustomItem)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TBarCustomToolbar, TBarCustomDockableWindow)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TBarToolbar, TBarCustomToolbar)
RUNTIME_PROPERTY(Images, Images, SetImages);
RUNTIME_PROPERTY(Options, Options, SetOptions);
RUNTIME_PROPERTY(ActivateParent, ActivateParent, SetActivateParent).Default(true);
RUNTIME_PROPERTY(AutoResize, AutoResize, SetAutoResize).Default(true);
RUNTIME_PROPERTY(ChevronMoveItems, ChevronMoveItems, SetChevronMoveItems).Default(true);
RUNTIME_PROPERTY(ChevronPriorityForNewItems, ChevronPriorityForNewItems,
                 SetChevronPriorityForNewItems)
    .Default(tbcpHighest);
RUNTIME_PROPERTY(CloseButton, CloseButton, SetCloseButton).Default(true);
RUNTIME_PROPERTY(CloseButtonWhenDocked, CloseButtonWhenDocked, SetCloseButtonWhenDocked)
    .Default(false);
RUNTIME_PROPERTY(DblClickUndock, DblClickUndock, SetDblClickUndock).Default(false);
RUNTIME_PROPERTY(DefaultDock, DefaultDock, SetDefaultDock);
RUNTIME_PROPERTY(DockableTo, DockableTo, SetDockableTo)
    .Default(TBarDockableTo{TBarDockPosition::dpTop, TBarDockPosition::dpBottom,
                            TBarDockPosition::dpLeft, TBarDockPosition::dpRight});
RUNTIME_PROPERTY(DockMode, DockMode, SetDockMode).Default(dmCanFloat);
RUNTIME_PROPERTY(DockPos, DockPos, SetDockPos).Default(-1);
RUNTIME_PROPERTY(DockRow, DockRow, SetDockRow).Default(0);
RUNTIME_PROPERTY(DragHandleStyle, DragHandleStyle, SetDragHandleStyle)
    .Default(TBarDragHandleStyle::dhSingle);
RUNTIME_PROPERTY(FloatingMode, FloatingMode, SetFloatingMode).Default(fmOnTopOfParentForm);
RUNTIME_PROPERTY(FullSize, FullSize, SetFullSize).Default(false);
RUNTIME_PROPERTY(HideWhenInactive, HideWhenInactive, SetHideWhenInactive).Default(true);
RUNTIME_PROPERTY(LastDock, LastDock, SetLastDock);
RUNTIME_PROPERTY(LinkSubitems, LinkSubitems, SetLinkSubitems);
RUNTIME_PROPERTY(MenuBar, MenuBar, SetMenuBar).Default(false);
RUNTIME_PROPERTY(ProcessShortCuts, ProcessShortCuts, SetProcessShortCuts).Default(false);
RUNTIME_PROPERTY(Resizable, Resizable, SetResizable).Default(true);
RUNTIME_PROPERTY(ShowCaption, ShowCaption, SetShowCaption).Default(true);
RUNTIME_PROPERTY(ShrinkMode, ShrinkMode, SetShrinkMode).Default(tbsmChevron);
RUNTIME_PROPERTY(SmoothDrag, SmoothDrag, SetSmoothDrag).Default(true);
RUNTIME_PROPERTY(Stretch, Stretch, SetStretch).Default(false);
RUNTIME_PROPERTY(SystemFont, SystemFont, SetSystemFont).Default(true);
RUNTIME_PROPERTY(UpdateActions, UpdateActions, SetUpdateActions).Default(true);
RUNTIME_PROPERTY(UseLastDock, UseLastDock, SetUseLastDock).Default(true);
RUNTIME_FIELD(OnClose);
RUNTIME_FIELD(OnDockChanged);
RUNTIME_FIELD(OnMove);
RUNTIME_FIELD(OnShortCut);
RUNTIME_FIELD(OnVisibleChanged);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBarCustomToolbar)
GUI_MESSAGE(WM_SETCURSOR, WMSetCursor)
GUI_MESSAGE(WM_GETOBJECT, WMGetObject)
GUI_MESSAGE(WM_WININICHANGE, WMWinIniChange)
GUI_MESSAGE(WM_CANCELMODE, WMCancelMode)
GUI_MESSAGE(WM_SYSCOMMAND, WMSysCommand)
GUI_MESSAGE(WM_MOUSELEAVE, WMMouseLeave)
GUI_MESSAGE(WM_NCMOUSEMOVE, WMNCMouseMove)
GUI_MESSAGE(gui::CM_DIALOGKEY, CMDialogKey)
GUI_MESSAGE(gui::CM_DIALOGCHAR, CMDialogChar)
GUI_MESSAGE(gui::CM_HINTSHOW, CMHintShow)
GUI_MESSAGE(gui::CM_MOUSELEAVE, CMMouseLeave)
GUI_MESSAGE(gui::CM_FONTCHANGED, CMFontChanged)
GUI_MESSAGE(gui::CM_COLORCHANGED, CMColorChanged)
GUI_MESSAGE(gui::CM_CONTROLCHANGE, CMControlChange)
GUI_MESSAGE(gui::CM_CONTROLLISTCHANGE, CMControlListChange)
GUI_MESSAGE(gui::CM_SHOWHINTCHANGED, CMShowHintChanged)
GUI_END_MESSAGE_MAP

namespace {

// Length of the chevron button, passed to the view with every chevron offset and added to the
// minimum shrink length in GetMinShrinkSize.
constexpr int kChevronSize = 12;
// The part before "|" becomes the chevron caption; HasCustomChevronHint compares against this
// text, so ChevronHint is streamed only after it is changed.
constexpr const char16_t* kDefaultChevronHint = u"More Buttons|";

bool Designing(const runtime::TComponent& c) {
    return c.ComponentState().Contains(runtime::csDesigning);
}

bool Loading(const runtime::TComponent& c) {
    return c.ComponentState().Contains(runtime::csLoading);
}

// Every kind other than Floating and Vertical maps to horizontal.
TBarOrientation OrientationOf(TBarDockKind kind) {
    switch (kind) {
        case TBarDockKind::Floating:
            return boFloating;
        case TBarDockKind::Vertical:
            return boVertical;
        default:
            return boHorizontal;
    }
}

// The short part of a hint (before the first "|") with every "&" doubled.
std::u16string ChevronCaptionOf(const std::u16string& hint) {
    // With no "|", find returns npos and substr takes the whole hint; for example "&Save|Saves the
    // file" gives "&Save", and the loop then turns it into "&&Save".
    const std::u16string shortPart = hint.substr(0, hint.find(u'|'));
    std::u16string caption;
    for (char16_t c : shortPart) {
        caption += c;
        if (c == u'&') caption += u'&';
    }
    return caption;
}

// Tool bars that currently want shortcuts, shared by all instances; UpdateShortcutHook keeps each
// tool bar in it at most once.
std::vector<TBarCustomToolbar*>& HookList() {
    static std::vector<TBarCustomToolbar*> list;
    return list;
}

// Id of the installed main-window hook; 0 means no hook is installed.
int& HookId() {
    static int id = 0;
    return id;
}

// The program's window hook: shortcuts and the menu key of the active form
// go to its tool bars.
bool TryFormToolbars(gui::TCustomForm* form, gui::TMessage& msg) {
    // A form without a handle, or with a disabled window, gets no shortcut handling.
    if (form == nullptr || !form->HandleAllocated() || !IsWindowEnabled(form->WindowHandle()))
        return false;
    // Iterates over a copy, so the loop stays valid even if a shortcut handler adds or removes
    // list entries.
    for (TBarCustomToolbar* toolbar : std::vector(HookList())) {
        // Only tool bars that process shortcuts and are hosted on this very form are asked.
        if (!toolbar->ProcessShortCuts() || toolbar->GetHostForm() != form) continue;
        if (toolbar->IsShortCut(msg)) {
            // A nonzero Result marks the key as consumed.
            msg.Result = 1;
            return true;
        }
    }
    return false;
}

// Depth first over the visible, enabled controls of the form.
bool PassSysCommandToMenuBars(gui::TWinControl& parent, gui::TMessage& msg) {
    // Stops at the first dock or tool bar with csMenuEvents (set by SetMenuBar) whose
    // WM_SYSCOMMAND returns nonzero; other controls are searched through their own children, so
    // nested docks are reached.
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* c = dynamic_cast<gui::TWinControl*>(parent.Controls(i));
        if (c == nullptr || !c->Visible() || !c->Enabled()) continue;
        if ((dynamic_cast<TBarDock*>(c) != nullptr ||
             dynamic_cast<TBarCustomToolbar*>(c) != nullptr) &&
            c->ControlStyle().Contains(gui::csMenuEvents) &&
            c->Perform(WM_SYSCOMMAND, msg.WParam, msg.LParam) != 0)
            return true;
        if (PassSysCommandToMenuBars(*c, msg)) return true;
    }
    return false;
}

gui::TCustomForm* ActiveCustomForm() {
    // Null when the active window does not belong to a custom form.
    return dynamic_cast<gui::TCustomForm*>(gui::TWinControl::FindControl(GetActiveWindow()));
}

// For a key down, the active form's tool bars are tried first and then the main form's, skipping
// the main form when it is the active one; a system command goes only to menu bars on an enabled,
// visible active form. Returning false leaves the message to its normal handling.
bool ToolbarShortcutHook(gui::TMessage& msg) {
    if (msg.Msg == gui::CM_APPKEYDOWN) {
        gui::TCustomForm* form = ActiveCustomForm();
        if (form == nullptr) return false;
        if (TryFormToolbars(form, msg)) return true;
        gui::TCustomForm* main = gui::Application->MainForm();
        return main != nullptr && main != form && TryFormToolbars(main, msg);
    }
    if (msg.Msg == gui::CM_APPSYSCOMMAND) {
        gui::TCustomForm* form = ActiveCustomForm();
        if (form == nullptr || !form->Enabled() || !form->Visible()) return false;
        if (PassSysCommandToMenuBars(*form, msg)) {
            msg.Result = 1;
            return true;
        }
    }
    return false;
}

}  // namespace

// Read-only access to the shared hook list.
const std::vector<TBarCustomToolbar*>& ShortcutHookList() {
    return HookList();
}

// ---- chevron item ---------------------------------------------------------------------------

TBarChevronItem::TBarChevronItem(runtime::TComponent* owner)
    : TBarCustomItem(owner), toolbar_(dynamic_cast<TBarCustomToolbar*>(owner)) {
    // The owner must be a custom tool bar, because ChevronParentViewOf dereferences toolbar_.
    if (toolbar_ == nullptr)
        throw runtime::EInvalidOperation("A chevron item must be owned by a tool bar");
    // Adds submenu and no-auto-open to the existing style bits.
    SetItemStyle(ItemStyle() | styleSubmenu | styleNoAutoOpen);
    SetHint(kDefaultChevronHint);
    SetCaption(ChevronCaptionOf(kDefaultChevronHint));
}

std::unique_ptr<TBarItemViewer> TBarChevronItem::CreateViewer(TBarView* view, int groupLevel) {
    return std::make_unique<TBarChevronItemViewer>(view, this, groupLevel);
}

// The chevron's parent view is always the owning tool bar's view.
TBarView* TBarChevronItem::ChevronParentViewOf() const {
    return &toolbar_->View();
}

// ---- view -----------------------------------------------------------------------------------

TBarToolbarView::TBarToolbarView(runtime::TComponent* owner, TBarCustomToolbar& toolbar,
                                 IBarViewWindow* window)
    : TBarView(owner, nullptr, toolbar.Items(), window, true, false, !Designing(toolbar)),
      toolbar_(toolbar) {}

TBarCustomItem* TBarToolbarView::ChevronItem() const {
    return toolbar_.Chevron();
}

// Lays the view out within a bounding size. On a dock, the thickest other bar in this row sets the
// cross size (width on a vertical dock, height otherwise); with FullSize the length is at least
// the wrap offset. For example, a horizontal row 26 thick with a wrap offset of 300 gives {300,
// 26}; undocked and not full size, the size stays {0, 0}.
void TBarToolbarView::RecalcToolbarLayout() {
    toolbar_.ResetShrunkSize();
    gui::TSize size;
    if (TBarDock* dock = toolbar_.CurrentDock()) {
        const int thickness = dock->GetRowThicknessExcept(toolbar_.EffectiveRow(), &toolbar_);
        if (dock->Vertical())
            size.Width = thickness;
        else
            size.Height = thickness;
    }
    if (toolbar_.FullSize()) {
        const int wrap = WrapOffset();
        if (Orientation() == boVertical)
            size.Height = std::max(size.Height, wrap);
        else
            size.Width = std::max(size.Width, wrap);
    }
    // While disableAlign_ is raised, AlignControls and ChildBoundsChanged skip Arrange, so the
    // layout's own moves of child controls do not start another arrangement; Lower's destructor
    // lowers it again even if RecalcLayout throws.
    ++toolbar_.disableAlign_;
    struct Lower {
        int& n;
        ~Lower() { --n; }
    } lower{toolbar_.disableAlign_};
    RecalcLayout(size);
}

// A shrunk size left over from the old layout would be stale, so it is cleared before the base
// invalidation.
void TBarToolbarView::InvalidateLayout() {
    toolbar_.ResetShrunkSize();
    TBarView::InvalidateLayout();
}

// Records the unwrapped size returned by GetBaseSize; the tool bar takes the content size only
// when it wants to resize automatically.
void TBarToolbarView::FitWindow(int width, int height) {
    toolbar_.unwrappedSize_ = UnwrappedSize();
    if (toolbar_.WantsAutoResize()) toolbar_.ApplyContentSize({width, height});
}

TBarToolbarViewWindow::TBarToolbarViewWindow(TBarCustomToolbar& toolbar)
    : TBarViewWindow(toolbar), toolbar_(toolbar) {}

// With SystemFont the base window's font is used; otherwise the tool bar's own Font, which is why
// CMFontChanged relays out only when SystemFont is off.
const gui::TFont& TBarToolbarViewWindow::ViewFont() const {
    if (toolbar_.SystemFont()) return TBarViewWindow::ViewFont();
    return *toolbar_.Font();
}

// ---- construction ---------------------------------------------------------------------------

TBarCustomToolbar::TBarCustomToolbar(runtime::TComponent* owner) : TBarCustomDockableWindow(owner) {
    // Accepts dropped controls and action links, and the mouse is not captured on press.
    gui::TControlStyle style = ControlStyle();
    style.Include(gui::csAcceptsControls).Include(gui::csActionClient);
    style.Exclude(gui::csCaptureMouse);
    SetControlStyle(style);
    SetCornerSizing(false);
    SetClipCursorWhileSizing(false);
    // The root list and the chevron are created before the view, because the view's constructor
    // reads Items() and its ChevronItem reads Chevron().
    items_ = &runtime::NewComponent<TBarRootItem>(*this);
    items_->SetParentComponentOfRoot(this);
    chevron_ = &runtime::NewComponent<TBarChevronItem>(*this);
    // The chevron's subitems link to the root list.
    chevron_->SetLinkSubitems(items_);
    view_ = std::make_unique<TBarToolbarView>(nullptr, *this, &viewWindow_);
    view_->RecreateAllViewers();
    view_->SetBackgroundColor(gui::clBtnFace);
    SetColor(gui::clBtnFace);
    // Keeps the current position and sets the initial size to 23 by 22.
    SetBounds(Left(), Top(), 23, 22);
}

// Leaves the shared hook list and removes the hook when this was the last entry, the same as
// UpdateShortcutHook does when a tool bar stops wanting it.
TBarCustomToolbar::~TBarCustomToolbar() {
    std::erase(HookList(), this);
    if (HookList().empty() && HookId() != 0 && gui::Application != nullptr) {
        gui::Application->UnhookMainWindow(HookId());
        HookId() = 0;
    }
    view_.reset();
}

// Builds a new view from the factory and carries over the old view's background colour and
// priority setting. The old view is destroyed before its replacement is made. The previous chevron
// is deleted after the pointer is swapped, so the passed chevron must be a different object; it is
// linked to the root list before the viewers are rebuilt.
void TBarCustomToolbar::ReplaceChevronAndView(TBarChevronItem& chevron, TViewFactory makeView) {
    const gui::TColor background = view_->BackgroundColor();
    const bool highestFirst = view_->NewViewersGetHighestPriority();
    view_.reset();
    view_ = makeView(*this, &viewWindow_);
    view_->SetBackgroundColor(background);
    view_->SetNewViewersGetHighestPriority(highestFirst);
    TBarChevronItem* old = chevron_;
    chevron_ = &chevron;
    delete old;
    chevron_->SetLinkSubitems(items_);
    view_->RecreateAllViewers();
}

// Only items owned by root are reported, then the base class's children.
void TBarCustomToolbar::GetChildren(const runtime::TGetChildProc& proc, runtime::TComponent* root) {
    for (int i = 0; i < items_->Count(); ++i)
        if (items_->Items(i)->Owner() == root) proc(*items_->Items(i));
    TBarCustomDockableWindow::GetChildren(proc, root);
}

// ---- properties -----------------------------------------------------------------------------

const std::u16string& TBarCustomToolbar::ChevronHint() const {
    return chevron_->Hint();
}

void TBarCustomToolbar::SetChevronHint(const std::u16string& value) {
    chevron_->SetHint(value);
    chevron_->SetCaption(ChevronCaptionOf(value));
}

bool TBarCustomToolbar::HasCustomChevronHint() const {
    return chevron_->Hint() != kDefaultChevronHint;
}

// Streams ChevronHint as an extra wide-string property, and writes it only when
// HasCustomChevronHint is true.
void TBarCustomToolbar::DefineProperties(runtime::TFiler& filer) {
    TBarCustomDockableWindow::DefineProperties(filer);
    filer.DefineProperty(
        "ChevronHint", [this](runtime::TReader& r) { SetChevronHint(ReadStringValueAsWide(r)); },
        [this](runtime::TWriter& w) { WriteWideStringValue(w, ChevronHint()); },
        HasCustomChevronHint());
}

void TBarCustomToolbar::SetChevronMoveItems(bool value) {
    chevronMoveItems_ = value;
    // The priority list is used only outside design mode.
    view_->SetUsePriorityList(value && !Designing(*this));
}

void TBarCustomToolbar::SetChevronPriorityForNewItems(TBarChevronPriorityForNewItems value) {
    chevronPriority_ = value;
    // Only tbcpHighest gives new viewers the highest priority; every other value turns it off.
    view_->SetNewViewersGetHighestPriority(value == tbcpHighest);
}

// Switches csMenuEvents, which PassSysCommandToMenuBars looks for, and the view's menu-bar and
// hidden-accelerator bits. Outside loading it also sets full size, wrapping, no close button and
// shortcut processing to match, or puts them back when turned off. During loading the streamed
// values of those properties stay as they are.
void TBarCustomToolbar::SetMenuBar(bool value) {
    if (menuBar_ == value) return;
    menuBar_ = value;
    gui::TControlStyle style = ControlStyle();
    uint8_t viewStyle = view_->ViewStyle();
    if (value) {
        style.Include(gui::csMenuEvents);
        viewStyle |= vsMenuBar | vsHiddenAccels;
    } else {
        style.Exclude(gui::csMenuEvents);
        // The mask clears only the two bits and keeps every other view style bit.
        viewStyle &= static_cast<uint8_t>(~(vsMenuBar | vsHiddenAccels));
    }
    SetControlStyle(style);
    view_->SetViewStyle(viewStyle);
    if (!Loading(*this)) {
        SetFullSize(value);
        SetShrinkMode(value ? tbsmWrap : tbsmChevron);
        SetCloseButton(!value);
        SetProcessShortCuts(value);
    }
    UpdateShortcutHook();
    view_->InvalidateLayout();
    Arrange();
}

void TBarCustomToolbar::SetProcessShortCuts(bool value) {
    processShortCuts_ = value;
    UpdateShortcutHook();
}

// On a dock the whole dock lays out its rows again; a floating tool bar is not arranged here, and
// an undocked one on a form is rearranged.
void TBarCustomToolbar::SetShrinkMode(TBarToolbarShrinkMode value) {
    if (shrinkMode_ == value) return;
    shrinkMode_ = value;
    if (Docked())
        CurrentDock()->LayoutRows();
    else if (!Floating())
        Arrange();
}

void TBarCustomToolbar::SetSystemFont(bool value) {
    if (systemFont_ == value) return;
    systemFont_ = value;
    view_->InvalidateLayout();
    Arrange();
}

// Only a floating tool bar uses this value for its layout, so only then is the geometry
// recomputed.
void TBarCustomToolbar::SetFloatingRightX(int value) {
    if (floatingRightX_ == value) return;
    floatingRightX_ = value;
    if (Floating()) {
        UpdateViewGeometry();
        Arrange();
    }
}

// Wanted outside design mode whenever shortcuts are processed or the tool bar is a menu bar. The
// first tool bar added installs the hook and the last one removed uninstalls it, so at most one
// hook exists for all tool bars.
void TBarCustomToolbar::UpdateShortcutHook() {
    auto& list = HookList();
    const bool wanted = !Designing(*this) && (processShortCuts_ || menuBar_);
    const bool listed = std::find(list.begin(), list.end(), this) != list.end();
    if (wanted && !listed) {
        list.push_back(this);
        if (HookId() == 0 && gui::Application != nullptr)
            HookId() = gui::Application->HookMainWindow(ToolbarShortcutHook);
    } else if (!wanted && listed) {
        std::erase(list, this);
        if (list.empty() && HookId() != 0 && gui::Application != nullptr) {
            gui::Application->UnhookMainWindow(HookId());
            HookId() = 0;
        }
    }
    shortcutHookRegistered_ = wanted;
}

// ---- controls as items ----------------------------------------------------------------------

TBarControlItem& TBarCustomToolbar::AddControlItem(int index, gui::TControl* control) {
    // The item belongs to the tool bar's owner when there is one, otherwise to the tool bar
    // itself.
    runtime::TComponent& owner = Owner() != nullptr ? *Owner() : *this;
    auto& item =
        runtime::NewComponent<TBarControlItem>(owner, static_cast<runtime::TComponent*>(control));
    if (Designing(*this) && Owner() != nullptr) {
        // Takes the first unused name counting from 1; with BarControlItem1 and BarControlItem2
        // already present, the item becomes BarControlItem3.
        for (int n = 1;; ++n) {
            const std::string name = "BarControlItem" + std::to_string(n);
            if (Owner()->FindComponent(name) == nullptr) {
                item.SetName(name);
                break;
            }
        }
    }
    items_->Insert(index, &item);
    return item;
}

// Every child control that no control item references yet gets a new item appended at the end.
void TBarCustomToolbar::AdoptChildControls() {
    for (int i = 0; i < ControlCount(); ++i) {
        gui::TControl* c = Controls(i);
        bool referenced = false;
        for (int k = 0; k < items_->Count(); ++k)
            if (auto* ci = dynamic_cast<TBarControlItem*>(items_->Items(k));
                ci != nullptr && ci->Control() == c)
                referenced = true;
        if (!referenced) AddControlItem(items_->Count(), c);
    }
}

void TBarCustomToolbar::Loaded() {
    // Child controls are adopted before the base class finishes loading.
    AdoptChildControls();
    TBarCustomDockableWindow::Loaded();
}

void TBarCustomToolbar::CMControlChange(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Acts only when LParam is nonzero and not while loading, since Loaded adopts controls then; a
    // control that already has an item is left alone.
    if (msg.LParam == 0 || Loading(*this)) return;
    auto* control = reinterpret_cast<gui::TControl*>(msg.WParam);
    for (int k = 0; k < items_->Count(); ++k)
        if (auto* ci = dynamic_cast<TBarControlItem*>(items_->Items(k));
            ci != nullptr && ci->Control() == control)
            return;
    AddControlItem(items_->Count(), control);
}

void TBarCustomToolbar::CMControlListChange(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    if (msg.LParam != 0) return;
    auto* control = reinterpret_cast<gui::TControl*>(msg.WParam);
    // Counting down keeps the remaining indices valid if deleting an item removes it from the
    // list; every item for the control is deleted.
    for (int k = items_->Count(); k-- > 0;) {
        auto* ci = dynamic_cast<TBarControlItem*>(items_->Items(k));
        if (ci == nullptr || ci->Control() != control) continue;
        // Marks the item so the control itself is not freed along with it.
        ci->SetDontFreeControl(true);
        delete ci;
    }
}

void TBarCustomToolbar::GetTabOrderList(std::vector<gui::TWinControl*>& list) const {
    TBarCustomDockableWindow::GetTabOrderList(list);
    // Controls hidden in the chevron take no focus.
    for (runtime::TComponent* control : view_->OverflowedControls()) {
        auto* win = dynamic_cast<gui::TWinControl*>(control);
        if (win == nullptr) continue;
        // Drops every focusable control that is the overflowed control or lies inside it, found by
        // walking each control's parent chain.
        std::erase_if(list, [win](gui::TWinControl* c) {
            for (const gui::TControl* p = c; p != nullptr; p = p->Parent())
                if (p == win) return true;
            return false;
        });
    }
}

void TBarCustomToolbar::UpdateActionState() {
    // Action links are refreshed only while UpdateActions is on; the base update always runs.
    if (updateActions_) view_->UpdateActionLinks();
    TBarCustomDockableWindow::UpdateActionState();
}

// ---- geometry -------------------------------------------------------------------------------

int TBarCustomToolbar::WrapOffsetFor(const TBarDock* dock) const {
    if (dock == nullptr) return floatingRightX_;
    if (shrinkMode_ != tbsmWrap) return 0;
    const TDockedFrame f{dock->Vertical(), dock->AllowDrag(), DragHandleStyle(),
                         CloseButtonWhenDocked()};
    const gui::TSize nc = DockedNCArea(f);
    const gui::TSize extra = dock->NonClientExtra();
    return dock->Vertical() ? dock->Height() - extra.Height - nc.Height
                            : dock->Width() - extra.Width - nc.Width;
}

// Nonzero only in chevron mode while docked on that dock with a shrunk size; for example, a shrunk
// length of 200 and a frame of 11 give 189, and the result never goes below 0.
int TBarCustomToolbar::ChevronOffsetFor(const TBarDock* dock, TBarOrientation orientation) const {
    if (shrinkMode_ != tbsmChevron || !Docked() || dock != CurrentDock() || ShrunkSize() == 0)
        return 0;
    const gui::TSize nc = GetDockedNCArea();
    return std::max(0, ShrunkSize() - (orientation == boVertical ? nc.Height : nc.Width));
}

// Docked or floating, the chevron and wrap offsets come from the helpers, and a floating bar has
// no chevron offset because ChevronOffsetFor returns 0 when not docked.
void TBarCustomToolbar::ApplyGeometryFor(TBarDock* dock, bool floating) {
    const TBarOrientation orientation = OrientationOf(DockKindOf(dock, floating));
    view_->SetOrientation(orientation);
    if (dock != nullptr || floating) {
        view_->SetChevron(ChevronOffsetFor(dock, orientation), kChevronSize);
        view_->SetWrapOffset(floating ? floatingRightX_ : WrapOffsetFor(dock));
        return;
    }
    // On a plain form both offsets stay 0 when AutoResize is on and the tool bar is not anchored
    // on both left and right, so it grows to its content; otherwise the current width limits it
    // through the chevron or through wrapping.
    int chevron = 0, wrap = 0;
    const gui::TAnchors anchors = Anchors();
    if (!(AutoResize() && !(anchors.Contains(gui::akLeft) && anchors.Contains(gui::akRight)))) {
        if (shrinkMode_ == tbsmChevron) chevron = Width();
        if (shrinkMode_ == tbsmWrap) wrap = Width();
    }
    view_->SetChevron(chevron, kChevronSize);
    view_->SetWrapOffset(wrap);
}

void TBarCustomToolbar::UpdateViewGeometry() {
    ApplyGeometryFor(CurrentDock(), Floating());
}

gui::TSize TBarCustomToolbar::OrderContents(bool canMove, TBarDockKind, TBarDock* dock,
                                            bool floating) {
    // With canMove the real view is laid out and its size returned; otherwise a trial layout
    // computes the size for that dock or floating state without changing the view, and its row
    // count is kept for GetFloatingSizes.
    if (canMove) {
        UpdateViewGeometry();
        view_->RecalcToolbarLayout();
        return view_->ContentSize();
    }
    const TBarOrientation orientation = OrientationOf(DockKindOf(dock, floating));
    const TBarLayoutResult r =
        view_->TrialLayout(orientation, {}, floating ? 0 : ChevronOffsetFor(dock, orientation),
                           floating ? floatingRightX_ : WrapOffsetFor(dock));
    lastRowCount_ = r.RowCount;
    return r.ContentSize;
}

gui::TSize TBarCustomToolbar::GetBaseSize() {
    // Makes sure FitWindow has run for the current layout before its recorded unwrapped size is
    // returned.
    view_->EnsureLayout();
    return unwrappedSize_;
}

// The shortest docked length: the first shown item, the docked frame and the chevron; for example
// 23 + 11 + 12 = 46.
void TBarCustomToolbar::GetMinShrinkSize(int& length) {
    view_->EnsureLayout();
    const TBarDock* dock = CurrentDock();
    const bool vertical = dock != nullptr && dock->Vertical();
    int first = 0;
    if (TBarItemViewer* v = view_->FirstShownViewer())
        first = vertical ? v->BoundsRect.Height() : v->BoundsRect.Width();
    const gui::TSize nc = GetDockedNCArea();
    length = first + (vertical ? nc.Height : nc.Width) + kChevronSize;
}

// Any mode other than wrap or chevron maps to no shrinking.
TBarShrinkMode TBarCustomToolbar::GetShrinkMode() const {
    switch (shrinkMode_) {
        case tbsmWrap:
            return TBarShrinkMode::Wrap;
        case tbsmChevron:
            return TBarShrinkMode::Chevron;
        default:
            return TBarShrinkMode::None;
    }
}

// Both arguments are ignored; the tool bar rearranges as a whole unless a layout is in progress.
void TBarCustomToolbar::AlignControls(gui::TControl*, gui::TRect&) {
    if (disableAlign_ == 0) Arrange();
}

// A control that changes its own size (a label fitting its caption, a combo
// box taking its system height) needs its row laid out again; the layout's
// own moves come while alignment is disabled.
void TBarCustomToolbar::ChildBoundsChanged(gui::TControl* control) {
    if (control != nullptr && disableAlign_ == 0) Arrange();
}

// ---- floating sizes -------------------------------------------------------------------------

std::vector<TFloatingSize> TBarCustomToolbar::GetFloatingSizes() {
    // Each trial sets floatingRightX_ to the right edge being tried; Restore puts back the saved
    // value on every exit, exceptions included.
    const int saved = floatingRightX_;
    struct Restore {
        int& field;
        int value;
        ~Restore() { field = value; }
    } restore{floatingRightX_, saved};
    // The horizontal margins of the floating frame are passed as one sum.
    const gui::TRect margins = toolbar::FloatingMargins(FloatingFrame(), FloatingSystemMetrics());
    return toolbar::GetFloatingSizes(
        [this](int rightX) {
            floatingRightX_ = rightX;
            const gui::TSize size = OrderContents(false, TBarDockKind::Floating, nullptr, true);
            return TTrialLayout{size, lastRowCount_};
        },
        margins.Left + margins.Right);
}

// Sizing is prepared only while the tool bar sits directly in its floating host; it records the
// possible sizes, the host's bounds, its non-client size, the client area's horizontal offset in
// the host and the current right edge.
void TBarCustomToolbar::BeginSizing(int edge) {
    TBarFloatingWindowParent* host = FloatingHost();
    if (host == nullptr || Parent() != host) return;
    const std::vector<TFloatingSize> sizes = GetFloatingSizes();
    const gui::TSize nonClient{host->Width() - Width(), host->Height() - Height()};
    const gui::TPoint origin = ClientOrigin();
    sizing_ =
        std::make_unique<TFloatingSizing>(static_cast<TSizingEdge>(edge), sizes, host->BoundsRect(),
                                          nonClient, origin.X - host->Left(), floatingRightX_);
}

void TBarCustomToolbar::EndSizing() {
    sizing_.reset();
}

// Without an active sizing the proposed rectangle passes through unchanged.
void TBarCustomToolbar::AdjustSizingRect(gui::TRect& rect, const gui::TRect& proposed) {
    rect = sizing_ != nullptr ? sizing_->Adjust(proposed) : proposed;
}

// Applies the right edge the sizing chose, which recomputes a floating layout through
// SetFloatingRightX.
void TBarCustomToolbar::BeforeSizeApplied() {
    if (sizing_ != nullptr) SetFloatingRightX(sizing_->FloatingRightX());
}

// ---- mouse ----------------------------------------------------------------------------------

void TBarCustomToolbar::RunMenuTracking(bool startedByMouse, bool executeSelected) {
    // Turns on popup windows for submenus before tracking starts.
    UsePopupWindowsForSubmenus();
    toolbar::RunMenuTracking(*view_, (startedByMouse ? mtStartedByMouse : 0u) |
                                         (executeSelected ? mtExecuteSelected : 0u));
}

bool TBarCustomToolbar::IsPointOnChild(gui::TPoint p) const {
    if (TBarCustomDockableWindow::IsPointOnChild(p)) return true;
    if (Designing(*this)) return false;
    // The item under the press counts even when nothing is hot yet (the
    // press may come before any move): otherwise it would start a drag.
    view_->TrackMouse(&p, true);
    TBarItemViewer* v = view_->Selected();
    // Items with stylePassClicks do not count as a point on a child.
    return v != nullptr && (v->Item()->ItemStyle() & stylePassClicks) == 0;
}

void TBarCustomToolbar::MouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                                  int y) {
    // If the parent changes during the base call, no menu tracking starts.
    gui::TWinControl* parent = Parent();
    TBarCustomDockableWindow::MouseDown(button, shift, x, y);
    if (Parent() != parent || Designing(*this) || button != runtime::mbLeft) return;
    const gui::TPoint p{x, y};
    view_->TrackMouse(&p, true);
    TBarItemViewer* v = view_->Selected();
    if (v == nullptr || (v->Item()->ItemStyle() & stylePassClicks) != 0) return;
    // Set during tracking so WMMouseLeave keeps the pressed item hot; Clear resets it on every
    // exit from this method.
    inMousePress_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{inMousePress_};
    RunMenuTracking(true, false);
}

void TBarCustomToolbar::MouseMove(runtime::TShiftState shift, int x, int y) {
    if (!Designing(*this)) {
        const gui::TPoint p{x, y};
        // Hovering makes the item under the pointer hot from no selection.
        view_->TrackMouse(&p, true);
        if (TBarItemViewer* v = view_->Selected()) {
            const bool menuOnly = v->Item()->EffectiveOptions().Contains(tboLongHintInMenuOnly);
            // The class library shows its own 8-bit hint text.
            SetHint(menuOnly ? std::string() : BarHintAsControlHint(v->Item()->Hint()));
        } else {
            SetHint(std::string());
        }
        // Requests a WM_MOUSELEAVE, which clears the hot item through MouseLeft.
        if (HandleAllocated()) toolbar::TrackMouseLeave(WindowHandle(), TME_LEAVE);
    }
    TBarCustomDockableWindow::MouseMove(shift, x, y);
}

void TBarCustomToolbar::MouseLeft() {
    // While this window holds the mouse capture the hot item is kept; otherwise tracking is told
    // that the pointer has left.
    if (GetCapture() != WindowHandle() || !HandleAllocated()) view_->TrackMouse(nullptr, false);
}

void TBarCustomToolbar::WMMouseLeave(gui::TMessage& msg) {
    if (!inMousePress_) MouseLeft();
    GUI_INHERITED(msg);
}

void TBarCustomToolbar::CMMouseLeave(gui::TMessage& msg) {
    MouseLeft();
    GUI_INHERITED(msg);
}

void TBarCustomToolbar::WMNCMouseMove(gui::TMessage& msg) {
    MouseLeft();
    GUI_INHERITED(msg);
}

void TBarCustomToolbar::DoContextPopup(gui::TPoint screenPos, bool& handled) {
    // The item under the pointer is no longer hot while the menu shows.
    MouseLeft();
    TBarCustomDockableWindow::DoContextPopup(screenPos, handled);
}

// Only for client-area hits on this tool bar's own window outside design mode; the viewer under
// the pointer may supply a cursor, given coordinates relative to its own bounds.
void TBarCustomToolbar::WMSetCursor(gui::TMessage& msg) {
    if (!Designing(*this) && LOWORD(msg.LParam) == HTCLIENT &&
        reinterpret_cast<HWND>(msg.WParam) == WindowHandle()) {
        POINT cursor;
        GetCursorPos(&cursor);
        ::ScreenToClient(WindowHandle(), &cursor);
        const gui::TPoint p = gui::ToTPoint(cursor);
        view_->TrackMouse(&p, true);
        if (TBarItemViewer* v = view_->Selected()) {
            void* chosen = nullptr;
            v->CursorAt(p.X - v->BoundsRect.Left, p.Y - v->BoundsRect.Top, chosen);
            // A cursor from the viewer is set and the message is marked handled; otherwise the
            // default handling runs.
            if (chosen != nullptr) {
                ::SetCursor(static_cast<HCURSOR>(chosen));
                msg.Result = 1;
                return;
            }
        }
    }
    GUI_INHERITED(msg);
}

void TBarCustomToolbar::WMGetObject(gui::TMessage& msg) {
    LRESULT result = 0;
    // The view answers the accessibility request when it can; otherwise the message goes to the
    // base handler.
    if (HandleViewGetObject(*view_, msg.WParam, msg.LParam, result)) {
        msg.Result = result;
        return;
    }
    GUI_INHERITED(msg);
}

void TBarCustomToolbar::WMWinIniChange(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Only a change of the non-client metrics reloads the menu font and relays out.
    if (msg.WParam != SPI_SETNONCLIENTMETRICS) return;
    InitMenuFont();
    view_->InvalidateLayout();
    Arrange();
}

void TBarCustomToolbar::WMCancelMode(gui::TMessage& msg) {
    // Cancel mode ends any tracking in progress and hides it before the default handling.
    if (view_->HasTrackingFlag(tsTracking)) view_->EndTrackingAndHide();
    GUI_INHERITED(msg);
}

void TBarCustomToolbar::CMHintShow(gui::TMessage& msg) {
    auto* info = reinterpret_cast<gui::THintInfo*>(msg.LParam);
    view_->EnsureLayout();
    TBarItemViewer* v = view_->ViewerAt(info->CursorPos);
    // Result 1 when no item, or only an empty one, is under the cursor; otherwise the hint's
    // cursor rectangle is the item's bounds and its text comes from the item, with the
    // application's HintShortCuts setting passed on.
    if (v == nullptr || v->BoundsRect.IsEmpty()) {
        msg.Result = 1;
        return;
    }
    info->CursorRect = v->BoundsRect;
    HandOverBarHint(*info,
                    v->HintText(gui::Application != nullptr && gui::Application->HintShortCuts));
    msg.Result = 0;
}

void TBarCustomToolbar::CMShowHintChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Mirrors ShowHint into the view's show-hints bit and keeps every other bit.
    uint8_t style = view_->ViewStyle();
    if (ShowHint())
        style |= vsShowHints;
    else
        style &= static_cast<uint8_t>(~vsShowHints);
    view_->SetViewStyle(style);
}

void TBarCustomToolbar::CMFontChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // With SystemFont on, the view does not use this font, so no relayout is needed.
    if (!systemFont_) {
        view_->InvalidateLayout();
        Arrange();
    }
}

void TBarCustomToolbar::CMColorChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    view_->SetBackgroundColor(Color());
}

// Fills the client area with the tool bar's colour, draws a dotted outline in design mode while
// not docked, and then draws the viewers with the view's font after making sure the layout is
// current.
void TBarCustomToolbar::Paint() {
    HDC dc = Canvas().Handle();
    const gui::TRect r = ClientRect();
    gui::TBrushHandle brush(CreateSolidBrush(gui::ColorToRGB(Color())));
    const RECT all = gui::ToRECT(r);
    FillRect(dc, &all, brush.Get());
    if (Designing(*this) && !Docked()) {
        gui::TPenHandle pen(CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNSHADOW)));
        gui::TSelectObject usePen(dc, pen.Get());
        gui::TSelectObject useBrush(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, r.Left, r.Top, r.Right, r.Bottom);
    }
    view_->EnsureLayout();
    DrawViewers(*view_, Canvas(), viewWindow_.ViewFont());
}

// ---- keys -----------------------------------------------------------------------------------

bool TBarCustomToolbar::TrackFromKey(char16_t key, bool explicitOnly) {
    view_->EnsureLayout();
    view_->SetAccelsVisible(true);
    if (key == 0) {
        view_->SelectFirstViewer();
        if (view_->Selected() == nullptr) return false;
        RunMenuTracking(false, false);
        view_->SetAccelsVisible(false);
        return true;
    }
    bool unique = false;
    TBarItemViewer* v = view_->FindAccelerator(nullptr, key, unique, explicitOnly);
    if (v == nullptr || !v->Item()->Enabled()) return false;
    bool tracked = false;
    if (unique) {
        view_->Select(v, false);
        RunMenuTracking(false, true);
        tracked = true;
    } else if (menuBar_) {
        view_->Select(v, false);
        RunMenuTracking(false, false);
        tracked = true;
    }
    view_->SetAccelsVisible(false);
    return tracked;
}

void TBarCustomToolbar::CMDialogKey(gui::TMessage& msg) {
    // Pressing Alt shows the accelerators of a menu bar.
    if (msg.WParam == VK_MENU && menuBar_) view_->SetAccelsVisible(true);
    GUI_INHERITED(msg);
}

void TBarCustomToolbar::CMDialogChar(gui::TMessage& msg) {
    // Only non-menu bars take characters here, and only explicit accelerators; menu bars get their
    // keys through WMSysCommand.
    if (!menuBar_ && Enabled() && Showing() && msg.WParam != 0) {
        const char16_t ch = CharToWide(static_cast<unsigned>(msg.WParam));
        if (TrackFromKey(ch, true)) {
            msg.Result = 1;
            return;
        }
    }
    GUI_INHERITED(msg);
}

void TBarCustomToolbar::WMSysCommand(gui::TMessage& msg) {
    // Not taken: the form that had the key gives it its default handling
    // (Alt+Space opens its system menu).
    msg.Result = 0;
    // Only a menu bar that is enabled and showing handles the menu key, with the low four bits of
    // WParam masked off; Alt+Space and any active mouse capture are left to the form.
    if (!menuBar_ || !Enabled() || !Showing() || (msg.WParam & 0xFFF0) != SC_KEYMENU ||
        msg.LParam == ' ' || GetCapture() != nullptr)
        return;
    // For the menu key, LParam carries the character pressed, and 0 for the Alt key alone.
    const char16_t key = static_cast<char16_t>(msg.LParam);
    if (TrackFromKey(key, false)) {
        msg.Result = 1;
        return;
    }
    // A "-" that found no item stays unhandled; any other unmatched key beeps, when a beep
    // function is available, and is consumed.
    if (key == u'-') return;
    if (auto beep = TrackingSystem().MessageBeep) beep(0);
    msg.Result = 1;
}

bool TBarCustomToolbar::IsShortCut(gui::TMessage& msg) {
    uint16_t shortCut =
        gui::MakeShortCut(static_cast<uint16_t>(msg.WParam), gui::KeyDataToShiftState(msg.LParam));
    bool handled = false;
    // OnShortCut gets the first chance; the items are searched only when it leaves handled false.
    if (OnShortCut) OnShortCut(shortCut, handled);
    if (handled) return true;
    return items_->RunShortCut(shortCut);
}

// Registers the tool bar, dock and chevron classes with the runtime.
void RegisterToolbarClasses() {
    runtime::RegisterClassInfo(TBarToolbar::StaticClassInfo());
    runtime::RegisterClassInfo(TBarDock::StaticClassInfo());
    runtime::RegisterClassInfo(TBarChevronItem::StaticClassInfo());
}

}  // namespace toolbar
