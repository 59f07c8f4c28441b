/*
 * Holds dockable tool windows in rows along one edge of its parent. dockList_ holds every window
 * assigned to the dock, and visibleList_ holds those parented here and visible or being designed.
 * Changes go through ChangeDockList and ChangeVisibleList, which re-run the row layout and fire
 * OnInsertRemoveBar. LayoutRows is deferred while updateCount_ is raised or the dock is loading;
 * it copies each window into a record, passes the records to toolbar::LayoutRows, writes the
 * results back, places the windows and resizes the dock. Bound lines take one non-client pixel
 * each, and an optional background object is painted on erase.
 */
#include "controls/toolbar/docks/dock_win.h"

#include <algorithm>

#include "controls/toolbar/docks/dockable_win.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "runtime/exceptions.h"
#include "runtime/properties.h"

namespace toolbar {

// A null dock is treated as top-positioned, so undocked windows still get a kind from the bool
// overload.
TBarDockKind DockKindOf(const TBarDock* dock, bool floating) {
    return DockKindOf(dock != nullptr, dock != nullptr ? dock->Position() : TBarDockPosition::dpTop,
                      floating);
}

RUNTIME_BEGIN_CLASS(TBarBasicBackground, runtime::TComponent)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TBarDock, gui::TCustomControl)
RUNTIME_PROPERTY(AllowDrag, AllowDrag, SetAllowDrag).Default(true);
RUNTIME_PROPERTY(Background, Background, SetBackground);
RUNTIME_PROPERTY(BackgroundOnToolbars, BackgroundOnToolbars, SetBackgroundOnToolbars).Default(true);
RUNTIME_PROPERTY(BoundLines, BoundLines, SetBoundLines);
RUNTIME_PROPERTY(FixAlign, FixAlign, SetFixAlign).Default(false);
RUNTIME_PROPERTY(LimitToOneRow, LimitToOneRow, SetLimitToOneRow).Default(false);
// Default(dpTop) agrees with the alTop alignment set in the constructor.
RUNTIME_PROPERTY(Position, Position, SetPosition).Default(TBarDockPosition::dpTop);
RUNTIME_FIELD(OnInsertRemoveBar);
RUNTIME_FIELD(OnRequestDock);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBarDock)
GUI_MESSAGE(WM_NCCALCSIZE, WMNCCalcSize)
GUI_MESSAGE(WM_NCPAINT, WMNCPaint)
GUI_MESSAGE(WM_PRINT, WMPrint)
GUI_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd)
GUI_MESSAGE(WM_MOVE, WMMove)
GUI_MESSAGE(WM_SYSCOMMAND, WMSysCommand)
GUI_MESSAGE(gui::CM_DIALOGKEY, CMDialogKey)
GUI_MESSAGE(gui::CM_DIALOGCHAR, CMDialogChar)
GUI_MESSAGE(gui::CM_SYSCOLORCHANGE, CMSysColorChange)
GUI_END_MESSAGE_MAP

namespace {

// Indexed by TBarDockPosition. The entries must stay in the enum's order, and the static_assert
// checks the table reaches dpRight.
constexpr gui::TAlign kAlignOfPosition[] = {gui::alTop, gui::alBottom, gui::alLeft, gui::alRight};
static_assert(std::size(kAlignOfPosition) == int(TBarDockPosition::dpRight) + 1);

bool Designing(const runtime::TComponent& c) {
    return c.ComponentState().Contains(runtime::csDesigning);
}

}  // namespace

// The dock accepts child controls and menu events, but does not capture the mouse, take clicks or
// count as opaque. Top alignment matches the default Position.
TBarDock::TBarDock(runtime::TComponent* owner) : gui::TCustomControl(owner) {
    gui::TControlStyle style = ControlStyle();
    style.Include(gui::csAcceptsControls).Include(gui::csMenuEvents);
    style.Exclude(gui::csCaptureMouse).Exclude(gui::csClickEvents).Exclude(gui::csOpaque);
    SetControlStyle(style);
    SetColor(gui::clBtnFace);
    SetAlign(gui::alTop);
}

TBarDock::~TBarDock() {
    // Unhooks the change callback first, so a change raised during teardown does not reach a
    // half-destroyed dock.
    if (background_ != nullptr) background_->UnregisterChanges(BackgroundChanged, this);
    // The windows still placed here are destroyed with the dock; they must
    // not call back into lists that are going away.
    for (TBarCustomDockableWindow* w : dockList_) {
        if (w->currentDock_ == this) w->currentDock_ = nullptr;
        if (w->lastDock_ == this) w->lastDock_ = nullptr;
        if (w->defaultDock_ == this) w->defaultDock_ = nullptr;
    }
}

// ---- properties ---------------------------------------------------------------------------

void TBarDock::SetAllowDrag(bool value) {
    // Each setter returns early when nothing changes, avoiding a redundant relayout or repaint.
    // Changing AllowDrag makes each dockable child refresh its frame.
    if (allowDrag_ == value) return;
    allowDrag_ = value;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* w = dynamic_cast<TBarCustomDockableWindow*>(Controls(i))) w->RefreshFrame();
}

void TBarDock::SetBackground(TBarBasicBackground* value) {
    if (background_ == value) return;
    // The old background is unhooked both ways. The new one gets a free notification, so
    // Notification can clear background_ when it is freed. The change callback takes this dock as
    // its context.
    if (background_ != nullptr) {
        background_->UnregisterChanges(BackgroundChanged, this);
        background_->RemoveFreeNotification(this);
    }
    background_ = value;
    if (background_ != nullptr) {
        background_->FreeNotification(this);
        background_->RegisterChangeCallback(BackgroundChanged, this);
    }
    InvalidateBackground();
}

void TBarDock::BackgroundChanged(void* self) {
    // A static trampoline: self is the dock pointer given at registration.
    static_cast<TBarDock*>(self)->InvalidateBackground();
}

void TBarDock::SetBackgroundOnToolbars(bool value) {
    if (backgroundOnToolbars_ == value) return;
    backgroundOnToolbars_ = value;
    InvalidateBackground();
}

void TBarDock::SetBoundLines(TBarDockBoundLines value) {
    if (boundLines_ == value) return;
    boundLines_ = value;
    // Each enabled bound line costs one pixel; for example, blLeft and blRight give an extra width
    // of 2. SWP_FRAMECHANGED makes Windows recompute the non-client area through WMNCCalcSize.
    ncExtraWidth_ = int(value.Contains(blLeft)) + int(value.Contains(blRight));
    ncExtraHeight_ = int(value.Contains(blTop)) + int(value.Contains(blBottom));
    if (HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    LayoutRows();
}

void TBarDock::SetFixAlign(bool value) {
    if (fixAlign_ == value) return;
    fixAlign_ = value;
    LayoutRows();
}

void TBarDock::SetPosition(TBarDockPosition value) {
    if (position_ == value) return;
    // Position is fixed once any control is inside, because the windows' rows were laid out for
    // the old orientation.
    if (ControlCount() != 0)
        throw runtime::EInvalidOperation(
            "Cannot change Position of a TBarDock if it already contains controls");
    position_ = value;
    SetAlign(kAlignOfPosition[int(value)]);
}

void TBarDock::SetParent(gui::TWinControl* parent) {
    // Docks may not nest inside another dock or inside a dockable window; SetParent throws before
    // reparenting.
    if (dynamic_cast<TBarDock*>(parent) != nullptr ||
        dynamic_cast<TBarCustomDockableWindow*>(parent) != nullptr)
        throw runtime::EInvalidOperation(
            "A TBarDock control cannot be placed inside a tool window or another TBarDock");
    gui::TCustomControl::SetParent(parent);
}

void TBarDock::Loaded() {
    gui::TCustomControl::Loaded();
    // Layout is skipped during loading (LayoutRows only marks it pending), so it runs once here.
    LayoutRows();
}

void TBarDock::Notification(runtime::TComponent* component, runtime::TOperation operation) {
    gui::TCustomControl::Notification(component, operation);
    // Only removals matter. A freed background is forgotten and repainted, and a freed dockable
    // window is dropped from both lists without a relayout.
    if (operation != runtime::opRemove) return;
    if (component == background_) {
        background_ = nullptr;
        InvalidateBackground();
    }
    auto* w = dynamic_cast<TBarCustomDockableWindow*>(component);
    if (w == nullptr) return;
    std::erase(dockList_, w);
    std::erase(visibleList_, w);
}

void TBarDock::CreateParams(gui::TCreateParams& params) {
    gui::TCustomControl::CreateParams(params);
    // Outside design time, the class styles that would repaint the whole dock on every resize are
    // removed.
    if (!Designing(*this)) params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Child alignment is replaced entirely by the row layout; the base AlignControls is not called.
void TBarDock::AlignControls(gui::TControl*, gui::TRect&) {
    LayoutRows();
}

// ---- the lists ------------------------------------------------------------------------------

bool TBarDock::AllowsDrag(TBarCustomDockableWindow*) const {
    return allowDrag_;
}

void TBarDock::DrawBackground(HDC dc, const gui::TRect& rect) {
    if (background_ != nullptr) background_->Draw(dc, rect);
}

bool TBarDock::UsingBackground() const {
    return background_ != nullptr && background_->UsingBackground();
}

void TBarDock::EndUpdate() {
    // A nested counter: only the last EndUpdate runs a layout, and only if one was requested
    // meanwhile. A call at zero does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0 && layoutPending_) LayoutRows();
}

bool TBarDock::HasVisibleWindows() const {
    return std::any_of(dockList_.begin(), dockList_.end(), [this](TBarCustomDockableWindow* w) {
        return w->Parent() == this && (w->Visible() || Designing(*w));
    });
}

// Returns the largest window extent in the row, using width for vertical docks and height
// otherwise. fullSize ends up as the last matching window's FullSize, not any window's. A negative
// row gives 0.
int TBarDock::GetRowThickness(int row, bool& fullSize) const {
    fullSize = false;
    if (row < 0) return 0;
    int result = 0;
    for (TBarCustomDockableWindow* w : visibleList_) {
        if (w->effectiveRow_ != row) continue;
        result = std::max(result, Vertical() ? w->Width() : w->Height());
        fullSize = w->FullSize();
    }
    return result;
}

// Uses each window's cached rowThickness_ rather than its live size, and skips except.
int TBarDock::GetRowThicknessExcept(int row, const TBarCustomDockableWindow* except) const {
    int result = 0;
    for (TBarCustomDockableWindow* w : visibleList_)
        if (w != except && w->effectiveRow_ == row) result = std::max(result, w->rowThickness_);
    return result;
}

// Adds up row thicknesses until the coordinate falls inside one. For example, rows 26 and 30 thick
// map 10 to row 0, 40 to row 1, and 60 to 2, one past the last row.
int TBarDock::RowAtPosition(int coordinate) const {
    const int highest = GetHighestRow(true);
    int total = 0;
    for (int row = 0; row <= highest; ++row) {
        bool fullSize;
        total += GetRowThickness(row, fullSize);
        if (total > coordinate) return row;
    }
    return highest + 1;
}

// Returns -1 when the dock has no windows.
int TBarDock::GetHighestRow(bool effective) const {
    int result = -1;
    for (TBarCustomDockableWindow* w : dockList_)
        result = std::max(result, effective ? w->effectiveRow_ : w->dockRow_);
    return result;
}

// Makes the positions from the last layout the requested ones, but only for visible windows.
void TBarDock::CommitPositions() {
    for (TBarCustomDockableWindow* w : visibleList_) {
        w->dockRow_ = w->effectiveRow_;
        w->dockPos_ = w->effectivePos_;
    }
}

void TBarDock::ChangeDockList(bool add, TBarCustomDockableWindow* window) {
    if (add) {
        // Adding ignores duplicates and registers a free notification. Either way, visibility is
        // then re-evaluated.
        if (std::find(dockList_.begin(), dockList_.end(), window) == dockList_.end()) {
            dockList_.push_back(window);
            window->FreeNotification(this);
        }
    } else {
        std::erase(dockList_, window);
    }
    ChangeVisibleList(window, false);
}

void TBarDock::ChangeVisibleList(TBarCustomDockableWindow* window, bool leaving) {
    // leaving forces removal even while the window is still parented here. Layout and the event
    // happen only when membership actually flips.
    const bool member =
        !leaving && window->Parent() == this && (window->Visible() || Designing(*window));
    const auto it = std::find(visibleList_.begin(), visibleList_.end(), window);
    const bool was = it != visibleList_.end();
    if (member == was) return;
    if (member)
        visibleList_.push_back(window);
    else
        visibleList_.erase(it);
    LayoutRows();
    OnInsertRemoveBar(this, member, window);
}

// Keeps the aligned edge in place: bottom docks grow upward and right docks grow leftward. For
// example, Top 400 and Height 30 resized to 56 gives Top 374. alClient and alCustom docks are left
// alone.
void TBarDock::ResizeKeepingEdge(int width, int height) {
    int left = Left();
    int top = Top();
    switch (Align()) {
        case gui::alBottom:
            top = Top() + Height() - height;
            break;
        case gui::alRight:
            left = Left() + Width() - width;
            break;
        case gui::alClient:
        case gui::alCustom:
            return;
        default:
            break;
    }
    SetBounds(left, top, width, height);
}

void TBarDock::InvalidateBackground() {
    Invalidate();
    // Each visible window's frame and client are also invalidated and erased, without their
    // children, since the background shows through them.
    for (TBarCustomDockableWindow* w : visibleList_)
        if (w->HandleAllocated())
            RedrawWindow(w->WindowHandle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_NOCHILDREN);
}

void TBarDock::RemoveDestroyed() {
    // Walks backwards so erasing an entry does not skip the next one.
    for (size_t i = dockList_.size(); i-- > 0;) {
        TBarCustomDockableWindow* w = dockList_[i];
        if (!w->ComponentState().Contains(runtime::csDestroying)) continue;
        dockList_.erase(dockList_.begin() + static_cast<ptrdiff_t>(i));
        std::erase(visibleList_, w);
    }
}

// ---- menu keys ------------------------------------------------------------------------------

bool TBarDock::ForwardMenuMessage(gui::TMessage& msg) {
    // Iterates over a copy, since a window handling the message may change dockList_. Only
    // floating, showing, enabled windows with menu events get the message, and the first non-zero
    // result wins.
    for (TBarCustomDockableWindow* w : std::vector(dockList_)) {
        if (!w->ControlStyle().Contains(gui::csMenuEvents) || !w->Floating() || !w->Showing() ||
            !w->Enabled())
            continue;
        const LRESULT result = w->Perform(msg.Msg, msg.WParam, msg.LParam);
        if (result != 0) {
            msg.Result = result;
            return true;
        }
    }
    return false;
}

void TBarDock::WMSysCommand(gui::TMessage& msg) {
    // The result is not checked, and the base handler is not called here.
    ForwardMenuMessage(msg);
}

void TBarDock::CMDialogKey(gui::TMessage& msg) {
    if (!ForwardMenuMessage(msg)) GUI_INHERITED(msg);
}

void TBarDock::CMDialogChar(gui::TMessage& msg) {
    if (!ForwardMenuMessage(msg)) GUI_INHERITED(msg);
}

void TBarDock::CMSysColorChange(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    if (background_ != nullptr) background_->SysColorChanged();
}

// ---- painting -------------------------------------------------------------------------------

void TBarDock::WMNCCalcSize(gui::TMessage& msg) {
    // Shrinks the client by one pixel per bound line and clamps it so the size cannot go negative.
    auto* r = reinterpret_cast<RECT*>(msg.LParam);
    if (boundLines_.Contains(blTop)) ++r->top;
    if (boundLines_.Contains(blBottom)) --r->bottom;
    if (boundLines_.Contains(blLeft)) ++r->left;
    if (boundLines_.Contains(blRight)) --r->right;
    r->right = std::max(r->right, r->left);
    r->bottom = std::max(r->bottom, r->top);
    msg.Result = 0;
}

void TBarDock::PaintBoundLines(HDC dc) {
    const auto [window, client, clientOffset] = NonClientRects(WindowHandle());
    gui::TSaveDC saved(dc);
    RECT rest = window;
    // Lines are drawn only while designing or while windows are visible. Each drawn line shrinks
    // rest, so top and left (highlight) and then bottom and right (shadow) do not overlap at the
    // corners; kLines' order sets which line owns each corner.
    if (Designing(*this) || HasVisibleWindows()) {
        struct Line {
            TBarDockBoundLine Line;
            int Colour;
        };
        static constexpr Line kLines[] = {{blTop, COLOR_BTNHIGHLIGHT},
                                          {blLeft, COLOR_BTNHIGHLIGHT},
                                          {blBottom, COLOR_BTNSHADOW},
                                          {blRight, COLOR_BTNSHADOW}};
        for (const Line& l : kLines) {
            if (!boundLines_.Contains(l.Line)) continue;
            RECT r = rest;
            switch (l.Line) {
                case blTop:
                    r.bottom = r.top + 1;
                    ++rest.top;
                    break;
                case blLeft:
                    r.right = r.left + 1;
                    ++rest.left;
                    break;
                case blBottom:
                    r.top = r.bottom - 1;
                    --rest.bottom;
                    break;
                case blRight:
                    r.left = r.right - 1;
                    --rest.right;
                    break;
            }
            FillRect(dc, &r, GetSysColorBrush(l.Colour));
        }
    }
    if (!EqualRect(&rest, &client))
        ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    // Whatever non-client space is left over, including the line space when lines are hidden, is
    // filled with the dock's Color.
    gui::TBrushHandle brush(CreateSolidBrush(gui::ColorToRGB(Color())));
    FillRect(dc, &rest, brush.Get());
}

// An adapter for the non-client painter callback; self is the dock.
void TBarDock::PaintNonClientOf(HWND, HDC dc, void* self) {
    static_cast<TBarDock*>(self)->PaintBoundLines(dc);
}

void PaintNonClientOnWindowDC(HWND window, WPARAM updateRegion,
                              void (*painter)(HWND window, HDC dc, void* self), void* self) {
    const gui::TWindowDC dc(window, true);
    // Returns without painting when no window DC can be obtained. Otherwise it clips to the
    // WM_NCPAINT update region from wParam before calling the painter.
    if (!dc) return;
    ClipToNonClientUpdate(window, dc.Get(), reinterpret_cast<HRGN>(updateRegion));
    painter(window, dc.Get(), self);
}

void TBarDock::WMNCPaint(gui::TMessage& msg) {
    PaintNonClientOnWindowDC(WindowHandle(), msg.WParam, PaintNonClientOf, this);
    msg.Result = 0;
}

void TBarDock::WMPrint(gui::TMessage& msg) {
    // WM_PRINT passes the target DC in wParam and the print flags in lParam; the same bound-line
    // painter handles the non-client part.
    msg.Result = PrintWindowContents(WindowHandle(), reinterpret_cast<HDC>(msg.WParam), msg.LParam,
                                     PaintNonClientOf, this);
}

void TBarDock::WMEraseBkgnd(gui::TMessage& msg) {
    // Without a background, the default erase runs.
    if (!UsingBackground()) {
        GUI_INHERITED(msg);
        return;
    }
    HDC dc = reinterpret_cast<HDC>(msg.WParam);
    const gui::TRect client = ClientRect();
    gui::TSaveDC saved(dc);
    IntersectClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    // The background is laid against the parent, so that docks side by side
    // show one picture.
    const gui::TPoint origin = ClientOrigin();
    const gui::TPoint parentOrigin =
        Parent() != nullptr ? Parent()->ClientOrigin() : gui::TPoint{0, 0};
    // dx and dy come out as the offset of the client area inside the dock's window, which is the
    // left and top bound-line width. For example, with blLeft and blTop, client (0,0,200,26) is
    // drawn as (1,1,201,27). Result 1 tells Windows the background is erased.
    const int dx = origin.X - parentOrigin.X - Left();
    const int dy = origin.Y - parentOrigin.Y - Top();
    DrawBackground(dc, {client.Left + dx, client.Top + dy, client.Right + dx, client.Bottom + dy});
    msg.Result = 1;
}

void TBarDock::WMMove(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Moving the dock moves where its background should fall, so the dock and its windows repaint.
    if (UsingBackground()) InvalidateBackground();
}

void TBarDock::Paint() {
    // Only the design-time view draws anything: a dotted outline in the shadow colour.
    if (!Designing(*this)) return;
    gui::TCanvas& canvas = Canvas();
    HDC dc = canvas.Handle();
    gui::TPenHandle pen(CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNSHADOW)));
    gui::TSelectObject usePen(dc, pen.Get());
    gui::TSelectObject useBrush(dc, GetStockObject(NULL_BRUSH));
    const gui::TRect r = ClientRect();
    Rectangle(dc, r.Left, r.Top, r.Right, r.Bottom);
}

// ---- layout -----------------------------------------------------------------------------------

void TBarDock::LayoutRows() {
    // Calls during an update or while loading only mark the layout pending. The Finish guard
    // lowers the counter and clears both flags even if layout throws, so a commit request applies
    // to one run only.
    if (updateCount_ > 0 || ComponentState().Contains(runtime::csLoading)) {
        layoutPending_ = true;
        return;
    }
    ++updateCount_;
    struct Finish {
        TBarDock& dock;
        ~Finish() {
            --dock.updateCount_;
            dock.layoutPending_ = false;
            dock.commitPositions_ = false;
        }
    } finish{*this};
    // Windows being destroyed are dropped first, so no record is built from them.
    RemoveDestroyed();
    RunRowLayout();
}

void TBarDock::RunRowLayout() {
    // With one row allowed, every window's requested row is forced to 0 before layout.
    if (limitToOneRow_)
        for (TBarCustomDockableWindow* w : dockList_) w->dockRow_ = 0;
    const bool vertical = Vertical();
    // Records are index-aligned with dockList_. The callback, the write-back and result.Order all
    // rely on this alignment.
    std::vector<TDockRowWindow> records(dockList_.size());
    for (size_t i = 0; i < dockList_.size(); ++i) {
        TBarCustomDockableWindow& w = *dockList_[i];
        TDockRowWindow& r = records[i];
        r.DockRow = w.dockRow_;
        r.DockPos = w.dockPos_;
        r.Visible = w.Parent() == this && (w.Visible() || Designing(w));
        r.FullSize = w.FullSize();
        r.Stretch = w.Stretch();
        r.NewRowRequest = w.NewRowRequest;
        r.Dragging = w.Dragging;
        r.Slide = w.Slide;
        r.ShrinkMode = w.GetShrinkMode();
        r.ShrunkSize = w.shrunkSize_;
        r.RowOverflowed = w.RowOverflowed;
        r.EffectiveRow = w.effectiveRow_;
        r.EffectivePos = w.effectivePos_;
        r.RowThickness = w.rowThickness_;
        // Hidden windows still carry their row state through, but are not measured.
        if (!r.Visible) continue;
        r.BaseSize = w.GetBaseSize();
        r.DockedNCArea = w.GetDockedNCArea();
        // full is the window's length along the dock including docked non-client space. Only
        // shrinkable windows may report a smaller minimum, and it is clamped so it cannot exceed
        // full.
        const int full = vertical ? r.BaseSize.Height + r.DockedNCArea.Height
                                  : r.BaseSize.Width + r.DockedNCArea.Width;
        int minimum = full;
        if (r.ShrinkMode != TBarShrinkMode::None) w.GetMinShrinkSize(minimum);
        r.MinShrinkSize = std::min(minimum, full);
        r.ClientSize = {std::max(0, w.Width() - r.DockedNCArea.Width),
                        std::max(0, w.Height() - r.DockedNCArea.Height)};
    }
    const TBarDockKind kind = DockKindOf(this, false);
    TDockRowsParams params;
    params.Vertical = vertical;
    // The available length excludes the bound lines and is clamped at 0.
    params.AvailableLength =
        std::max(0, vertical ? Height() - ncExtraHeight_ : Width() - ncExtraWidth_);
    params.LimitToOneRow = limitToOneRow_;
    params.CommitPositions = commitPositions_;
    params.FixAlign = fixAlign_;
    params.Designing = Designing(*this);
    const TDockRowsResult result =
        toolbar::LayoutRows(records, params, [&](const TDockRowWindow& r, size_t index) {
            TBarCustomDockableWindow& w = *dockList_[index];
            w.shrunkSize_ = r.ShrunkSize;
            return w.OrderContents(false, kind, this, false);
        });

    std::vector<TBarCustomDockableWindow*> rearrange;
    for (size_t i = 0; i < dockList_.size(); ++i) {
        TBarCustomDockableWindow& w = *dockList_[i];
        const TDockRowWindow& r = records[i];
        w.dockRow_ = r.DockRow;
        w.dockPos_ = r.DockPos;
        w.effectiveRow_ = r.EffectiveRow;
        w.effectivePos_ = r.EffectivePos;
        w.rowThickness_ = r.RowThickness;
        w.RowOverflowed = r.RowOverflowed;
        w.shrunkSize_ = r.ShrunkSize;
        if (!r.Visible) continue;
        // arranging_ is held raised during SetBounds and lowered again if it throws. shrunkSize_
        // is saved beforehand and put back, so the layout's value survives the resize.
        ++w.arranging_;
        const int shrunk = w.shrunkSize_;
        try {
            w.SetBounds(r.Bounds.X, r.Bounds.Y, r.Bounds.Width, r.Bounds.Height);
        } catch (...) {
            --w.arranging_;
            throw;
        }
        w.shrunkSize_ = shrunk;
        --w.arranging_;
        // Windows needing a rearrange are arranged only after every window is placed and the dock
        // is resized.
        if (r.NeedsRearrange) rearrange.push_back(&w);
    }
    // The visible list takes the work list's order, and so does the dock
    // list when the positions were committed.
    std::vector<TBarCustomDockableWindow*> ordered;
    ordered.reserve(result.Order.size());
    for (size_t index : result.Order) ordered.push_back(dockList_[index]);
    std::vector<TBarCustomDockableWindow*> visible;
    for (TBarCustomDockableWindow* w : ordered)
        if (std::find(visibleList_.begin(), visibleList_.end(), w) != visibleList_.end())
            visible.push_back(w);
    // The visible list is replaced only when the reordered copy still has the same count.
    // dockList_ is reordered only when committing and the order covers every window.
    if (visible.size() == visibleList_.size()) visibleList_ = std::move(visible);
    if (commitPositions_ && ordered.size() == dockList_.size()) dockList_ = std::move(ordered);
    // The dock's thickness across its edge is the rows' total plus its bound lines.
    const int across = result.Thickness + (vertical ? ncExtraWidth_ : ncExtraHeight_);
    if (vertical)
        ResizeKeepingEdge(across, Height());
    else
        ResizeKeepingEdge(Width(), across);
    for (TBarCustomDockableWindow* w : rearrange) w->Arrange();
}

}  // namespace toolbar
