// The tree's view: the rows shown, their geometry and scrolling positions.
// The paint pipeline is treepaint_win.cpp.
#include <algorithm>

#include "controls/tree/drawing.h"
#include "controls/tree/headersections.h"
#include "controls/tree/tree.h"
#include "controls/tree/treegeometry.h"
#include "controls/tree/treeview.h"
#include "runtime/handles.h"
#include "runtime/properties.h"

namespace controls::tree {

RUNTIME_BEGIN_CLASS(TGtTreeView, gui::TCustomControl)
RUNTIME_END_CLASS

namespace {

// Resolves the owner as the tree this view serves. Any other owner raises an invalid-cast error,
// so a view never exists with a null tree_.
TCustomGtTree* TreeOf(runtime::TComponent* owner) {
    auto* tree = dynamic_cast<TCustomGtTree*>(owner);
    if (tree == nullptr) runtime::detail::RaiseInvalidCast();
    return tree;
}

}  // namespace

TGtTreeView::TGtTreeView(runtime::TComponent* owner)
    : gui::TCustomControl(owner), tree_(TreeOf(owner)) {}

TGtTreeView::~TGtTreeView() {
    // Interaction state is ended while the object is still a TGtTreeView, before the base class
    // destructor runs.
    EndInteraction();
}

// ---- rows -------------------------------------------------------------------------------

int TGtTreeView::RowHeight(const TGtTreeItem*) const {
    // Every row has the tree's line height and the item is not consulted, so row positions are
    // plain multiples: row 3 starts at 48 when LineHeight is 16.
    return tree_->LineHeight();
}

// Total height of the rows currently held; it can exceed the client height because of the last,
// partly shown row.
int TGtTreeView::RowsHeight() const {
    int h = 0;
    for (int i = 0; i < rows_.Count(); ++i) h += RowHeight(Row(i));
    return h;
}

// Refills rows_ with the visible items starting at visible index `from`, walking the flat list of
// all items in order and stopping once the rows cover the client height. An item counts as visible
// unless the filter hides it or an ancestor is collapsed, and both cases jump past the whole
// subtree.
void TGtTreeView::RebuildRows(int from) {
    rows_.Clear();
    const TGtList& all = tree_->AllItems();
    const bool filtered = tree_->FilteredVisibility();
    const int height = ClientHeight();
    int visible = 0;
    int running = 0;
    int i = 0;
    // Every item shown (no filter at work, nothing collapsed): the visible
    // index is the index in the list of all items, and the walk starts
    // there instead of counting its way down from the first item.
    if (from > 0 && tree_->TotalVisible() == all.Count()) i = visible = std::min(from, all.Count());
    // Example: a client height of 100 and a line height of 16 add rows until the running height is
    // 112, so 7 rows are kept and the seventh is only partly shown.
    for (; i < all.Count(); ++i) {
        auto* item = static_cast<TGtTreeItem*>(all.Get(i));
        const auto skipSubtree = [&] {
            // Sets i to the last descendant's absolute index, so the loop's ++i lands on the first
            // item after the subtree.
            if (item->ChildrenCount() > 0) i = item->LastDescendant()->AbsoluteIndex();
        };
        if (filtered && item->Hidden()) {
            skipSubtree();
            continue;
        }
        // Visible items before `from` are counted but not kept.
        if (visible++ >= from) {
            if (running > height) break;
            rows_.Add(item);
            running += RowHeight(item);
            if (running > height) break;
        }
        // A collapsed item is shown itself, but its children are not walked.
        if (!item->Expanded()) skipSubtree();
    }
}

// Sets the top visible index, clamped against the number of visible items and the rows that fit.
// It then rebuilds the rows and derives the bottom index.
void TGtTreeView::ApplyTopIndex(int index) {
    const int total = tree_->TotalVisible();
    topIndex_ = ClampTopIndex(index, total, GetVisibleRowCount());
    if (topIndex_ != 0 || tree_->Items().Count() > 0) {
        RebuildRows(topIndex_);
        // The bottom index is inclusive: a top of 5 with 7 rows gives 11.
        bottomIndex_ = rows_.Count() + topIndex_ - 1;
    } else {
        // With no items and a top of 0, nothing is walked and both indexes stay 0.
        rows_.Clear();
        bottomIndex_ = 0;
    }
}

void TGtTreeView::ClearRows() {
    rows_.Clear();
    topIndex_ = 0;
    bottomIndex_ = 0;
}

// Drops an item that is going away from the input state and from the current rows, so neither
// keeps a pointer to it.
void TGtTreeView::ForgetItem(const TGtTreeItem* item) {
    ForgetInputItem(item);
    const int i = RowIndexOf(item);
    if (i >= 0) rows_.Delete(i);
}

void TGtTreeView::CMSysColorChange(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // The default button glyphs follow the new colours at the next paint.
    Invalidate();
}

TGtTreeItem* TGtTreeView::HotItem() const {
    return tree_->Refs().HotItem;
}

int TGtTreeView::RowIndexOf(const TGtTreeItem* item) const {
    return rows_.IndexOf(const_cast<TGtTreeItem*>(item));
}

// ---- geometry ---------------------------------------------------------------------------

int TGtTreeView::GetVisibleRowCount() const {
    return VisibleRowCount(ClientHeight(), tree_->LineHeight());
}

int TGtTreeView::GetFullRowCount(int& rest) const {
    return FullRowCount(ClientHeight(), tree_->LineHeight(), rest);
}

// Row rectangles span the full client width. An index outside the rows, or a tree being destroyed,
// gives an empty rectangle.
gui::TRect TGtTreeView::GetRowRect(int index) const {
    if (index < 0 || index >= rows_.Count() || tree_->IsDestroying()) return {};
    int top = 0;
    for (int i = 0; i < index; ++i) top += RowHeight(Row(i));
    return {0, top, ClientWidth(), top + RowHeight(Row(index))};
}

// Returns the first row whose bottom lies below y, so a y exactly on a boundary belongs to the
// lower row: with a line height of 16, y 16 gives row 1. Returns null for a negative y or a y
// below the last row.
TGtTreeItem* TGtTreeView::GetItemAtY(int y) const {
    if (y < 0) return nullptr;
    int bottom = 0;
    for (int i = 0; i < rows_.Count(); ++i) {
        bottom += RowHeight(Row(i));
        if (bottom > y) return Row(i);
    }
    return nullptr;
}

// ---- content width and invalidation -----------------------------------------------------

void TGtTreeView::UpdateContentWidth() {
    // Finds the widest cell among the items a user can reach. Items hidden by the filter and
    // subtrees under collapsed items are skipped, as in RebuildRows, but the walk covers all items
    // rather than one screen.
    contentWidth_ = 0;
    const TGtList& all = tree_->AllItems();
    const bool filtered = tree_->FilteredVisibility();
    for (int i = 0; i < all.Count(); ++i) {
        auto* item = static_cast<TGtTreeItem*>(all.Get(i));
        if (filtered && item->Hidden()) {
            if (item->ChildrenCount() > 0) i = item->LastDescendant()->AbsoluteIndex();
            continue;
        }
        gui::TPoint size;
        tree_->MeasureCellSize(item, -1, size);
        contentWidth_ = std::max(contentWidth_, size.X);
        if (!item->Expanded() && item->ChildrenCount() > 0)
            i = item->LastDescendant()->AbsoluteIndex();
    }
}

void TGtTreeView::FlushRedraw(TGtRefreshFlags refresh) {
    if (!HandleAllocated()) return;
    // Invalidation happens only when a repaint flag is set; UpdateWindow below still paints any
    // region that is already invalid.
    if ((refresh & (rfRepaintRows | rfRepaintAll)) != 0) {
        RECT r;
        GetClientRect(WindowHandle(), &r);
        // When only rows need repainting, the area below the last row is left alone, unless
        // vertical lines with columns may draw there.
        if ((refresh & rfRepaintAll) == 0 && !(tree_->VerticalLines() && tree_->ShowColumns()))
            r.bottom = std::min<LONG>(r.bottom, RowsHeight());
        InvalidateRect(WindowHandle(), &r, TRUE);
    }
    // Paints the invalid region now instead of waiting for the next WM_PAINT.
    UpdateWindow(WindowHandle());
}

void TGtTreeView::InvalidateRow(const TGtTreeItem* item, int left, int right) {
    if (!HandleAllocated()) return;
    const int i = RowIndexOf(item);
    if (i < 0) return;
    gui::TRect r = GetRowRect(i);
    // A valid range is given in content coordinates and shifted by the horizontal scroll position:
    // left 40 and right 120 with leftPosition_ 30 invalidate 10 to 90. Otherwise the whole row
    // width is used.
    if (right >= left && right >= 0) {
        r.Left = left - leftPosition_;
        r.Right = right - leftPosition_;
    }
    const RECT rr{r.Left, r.Top, r.Right, r.Bottom};
    InvalidateRect(WindowHandle(), &rr, TRUE);
}

// ---- messages ---------------------------------------------------------------------------

GUI_BEGIN_MESSAGE_MAP(TGtTreeView)
GUI_MESSAGE(WM_SIZE, WMSize)
GUI_MESSAGE(WM_PAINT, WMPaint)
GUI_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd)
GUI_MESSAGE(WM_GETDLGCODE, WMGetDlgCode)
GUI_MESSAGE(WM_SETFOCUS, WMSetFocus)
GUI_MESSAGE(WM_KILLFOCUS, WMKillFocus)
GUI_MESSAGE(WM_TIMER, WMTimer)
GUI_MESSAGE(WM_CANCELMODE, WMCancelMode)
GUI_MESSAGE(WM_CAPTURECHANGED, WMCaptureChanged)
GUI_MESSAGE(WM_LBUTTONUP, WMButtonUp)
GUI_MESSAGE(WM_RBUTTONUP, WMButtonUp)
GUI_MESSAGE(WM_LBUTTONDBLCLK, WMButtonDblClk)
GUI_MESSAGE(WM_RBUTTONDBLCLK, WMButtonDblClk)
GUI_MESSAGE(0xB20A, WMWheelAlias)
GUI_MESSAGE(gui::CM_MOUSELEAVE, CMMouseLeave)
GUI_MESSAGE(gui::CM_SYSCOLORCHANGE, CMSysColorChange)
GUI_END_MESSAGE_MAP

void TGtTreeView::WMSize(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Updating is set around the rebuild so that WMPaint hands paint messages to DefWindowProcW
    // meanwhile, instead of drawing half-updated rows.
    tree_->SetUpdating(true);
    tree_->Request(rfRowsStale | rfRepaintAll | rfCountStale);
    // Reapplies the current top index so the clamp sees the new visible row count and the rows are
    // refilled for the new height.
    ApplyTopIndex(topIndex_);
    tree_->SetUpdating(false);
}

void TGtTreeView::WMPaint(gui::TMessage& msg) {
    if (tree_->IsUpdating()) {
        // DefWindowProcW validates the update region without drawing, so that area stays unpainted
        // until it is invalidated again.
        msg.Result = DefWindowProcW(WindowHandle(), msg.Msg, msg.WParam, msg.LParam);
        return;
    }
    // Off screen first, unless the form is being sized and the tree
    // asks not to while that lasts.
    const bool buffered =
        tree_->InSizeMove() ? tree_->DoubleBufferedOnResize : tree_->DoubleBuffered();
    if (buffered != DoubleBuffered()) SetDoubleBuffered(buffered);
    GUI_INHERITED(msg);
}

void TGtTreeView::WMEraseBkgnd(gui::TMessage& msg) {
    // Returning nonzero tells Windows the background is erased, so it is not filled before
    // WM_PAINT.
    msg.Result = 1;
}

void TGtTreeView::WMGetDlgCode(gui::TMessage& msg) {
    // Arrow keys and characters reach the control instead of being used for dialog navigation.
    msg.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void TGtTreeView::WMSetFocus(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    hasFocus_ = true;
    Invalidate();
    // A flat border shows whether the tree has the focus.
    if (tree_->Flat() && tree_->ActiveBorderType() != tree_->InactiveBorderType())
        tree_->RedrawFrame();
}

}  // namespace controls::tree
