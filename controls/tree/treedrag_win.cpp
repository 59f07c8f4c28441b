// Dragging rows and dropping on them: when a drag starts, the image of the
// dragged rows, the drop target that follows the pointer over the view
// (accept colours, OnDragTargetChange, expanding a collapsed row, scrolling
// at the top and bottom edges), the relays of the drag events to the tree
// and the drag cursors.
#include <algorithm>
#include <memory>

#include "controls/common/timers.h"
#include "controls/tree/drawing.h"
#include "controls/tree/headersections.h"
#include "controls/tree/tree.h"
#include "controls/tree/treedrag.h"
#include "controls/tree/treeview.h"
#include "gui/graphic.h"
#include "gui/imagelist.h"
#include "gui/screen.h"
#include "runtime/properties.h"

namespace controls::tree {

// Drag-and-drop for the tree's rows. A press becomes a drag in TryStartDrag, and DoStartDrag
// builds a masked image of the selected rows through BuildDragImages. While a drag passes over the
// view, DragNotice and DoDragOver keep the row under the pointer in the tree's shared
// Refs().DropTarget, repaint the old and new rows, and start timers that scroll at the edges or
// expand a row after a delay. TGtTreeDragObject supplies the tree's cursors and takes its image
// from the view. Drag and dock events on the view are passed to the tree with the view's Left/Top
// added, so handlers see tree coordinates. Leave, drop, cancel and EndInteraction stop the timers
// and clear the target.
RUNTIME_BEGIN_CLASS(TGtTreeDragObject, gui::TDragControlObject)
RUNTIME_END_CLASS

namespace {

// Hides the drag image for a scope (painting under it), shown again also
// when the scope is left by an exception.
class THiddenDragImage {
  public:
    // The pointer is borrowed and may be null, in which case nothing is hidden or shown; the image
    // is hidden at once on construction.
    explicit THiddenDragImage(gui::TDragObject* object) : object_(object) {
        if (object_ != nullptr) object_->HideDragImage();
    }
    // Runs on every exit from the scope, an exception included, so each hide is paired with
    // exactly one show.
    ~THiddenDragImage() {
        if (object_ != nullptr) object_->ShowDragImage();
    }
    // Copying is deleted so that no second object shows the same image again.
    THiddenDragImage(const THiddenDragImage&) = delete;
    THiddenDragImage& operator=(const THiddenDragImage&) = delete;

  private:
    // Not owned; the drag object must outlive this guard.
    gui::TDragObject* object_;
};

}  // namespace

// Registers cursors only when a screen exists and ole32 loads; a resource that fails to load
// leaves that cursor id unregistered.
void RegisterDragCursors() {
    if (gui::Screen == nullptr) return;
    HMODULE ole = LoadLibraryW(L"ole32.dll");
    if (ole == nullptr) return;
    // The order matters: ids[i] receives resource i + 1, so no-drop is 1, move is 2 and copy is 3.
    const int ids[] = {crGtDragNoDrop, crGtDragMove, crGtDragCopy};
    for (int i = 0; i < 3; ++i)
        if (HCURSOR cursor = LoadCursorW(ole, MAKEINTRESOURCEW(i + 1)))
            gui::Screen->SetCursorHandle(static_cast<gui::TCursor>(ids[i]), cursor);
}

// ---- the drag object --------------------------------------------------------------------

TGtTreeDragObject::TGtTreeDragObject(gui::TControl* control) : gui::TDragControlObject(control) {
    // DoStartDrag creates this object with new and keeps no pointer to it, so it is set to free
    // itself through the base class's AutoFree.
    SetAutoFree(true);
}

// For a tree, the cursor is no-drop when refused, copy while Ctrl is held (GetKeyState's high bit
// makes the result negative), otherwise move; other controls get the base cursor.
gui::TCursor TGtTreeDragObject::GetDragCursor(bool accepted, int x, int y) {
    if (dynamic_cast<TCustomGtTree*>(Control()) == nullptr)
        return gui::TDragControlObject::GetDragCursor(accepted, x, y);
    if (!accepted) return static_cast<gui::TCursor>(crGtDragNoDrop);
    return static_cast<gui::TCursor>(GetKeyState(VK_CONTROL) < 0 ? crGtDragCopy : crGtDragMove);
}

// A tree's drag image comes from its view, which reports null when it has none; the base images
// are used only when there is no tree view.
gui::TCustomImageList* TGtTreeDragObject::GetDragImages() {
    if (auto* tree = dynamic_cast<TCustomGtTree*>(Control()); tree != nullptr && tree->View())
        return tree->View()->GetDragImages();
    return gui::TDragControlObject::GetDragImages();
}

// A drop reported on the view is turned into one on the tree: a drop at (5,10) in a view placed at
// (2,20) is reported as (7,30) on the tree.
void TGtTreeDragObject::Finished(runtime::TObject* target, int x, int y, bool accepted) {
    // A drop on a tree's rows lands on its view; the application sees the tree.
    if (auto* view = dynamic_cast<TGtTreeView*>(target)) {
        target = &view->Tree();
        x += view->Left();
        y += view->Top();
    }
    gui::TDragControlObject::Finished(target, x, y, accepted);
    // After the base has finished, the view drops its drag images and clears the drop target.
    if (auto* tree = dynamic_cast<TCustomGtTree*>(Control()); tree != nullptr && tree->View())
        tree->View()->FinishDrag();
}

// ---- the tree's part --------------------------------------------------------------------

void TCustomGtTree::SetDragTrgDrawMode(TDragTargetDraw value) {
    // Equal values return early so setting the same mode repaints nothing.
    if (value == dragTrgDrawMode_) return;
    dragTrgDrawMode_ = value;
    if (view_ != nullptr) view_->RepaintDropTarget();
}

void TCustomGtTree::SetDragRectAcceptColor(TGtColor value) {
    if (value == dragRectAcceptColor_) return;
    dragRectAcceptColor_ = value;
    // A colour change repaints only when the current mode draws with the accept and deny colours.
    if (view_ != nullptr && DragTrgDrawModeUsesColors()) view_->RepaintDropTarget();
}

void TCustomGtTree::SetDragRectDenyColor(TGtColor value) {
    if (value == dragRectDenyColor_) return;
    dragRectDenyColor_ = value;
    if (view_ != nullptr && DragTrgDrawModeUsesColors()) view_->RepaintDropTarget();
}

// Lists the drop-target modes that use dragRectAcceptColor_ and dragRectDenyColor_; other modes
// ignore both.
bool TCustomGtTree::DragTrgDrawModeUsesColors() const {
    return dragTrgDrawMode_ == ColorFrame || dragTrgDrawMode_ == ColorRect ||
           dragTrgDrawMode_ == dtdUpColorLine || dragTrgDrawMode_ == dtdDownColorLine;
}

void TCustomGtTree::DoDragTargetChange(TGtTreeItem* item, const gui::TRect& itemRect, int x,
                                       int y) {
    // Nothing happens when no handler is assigned.
    if (OnDragTargetChange) OnDragTargetChange(this, item, itemRect, x, y);
}

// ---- starting a drag --------------------------------------------------------------------

bool TGtTreeView::TryStartDrag(int x, int y) {
    TCustomGtTree& t = *tree_;
    // No drag while one is running, while a frame selection is in progress, or when the tree
    // forbids dragging.
    if (!t.DragAllowed || Dragging() || frameSelecting_) return false;
    int column = -1;
    THitPart part = hpNothing;
    TGtTreeItem* item = GetItemAt(x, y, column, part);
    // With row selection, a press anywhere on a row counts as a press on its text, so it can start
    // a drag.
    if (t.RowSelect() && item != nullptr && part == hpNothing) part = hpText;
    if (part == hpNothing) return false;
    // There must be something to drag: a non-empty selection list in multi-select, otherwise a
    // current item.
    const bool selection = t.MultiSelect()
                               ? t.SelectionList() != nullptr && t.SelectionList()->Count() > 0
                               : t.CurrentItem() != nullptr;
    if (!selection) return false;
    const int dx = x - pressPoint_.X;
    const int dy = y - pressPoint_.Y;
    // The squared distance must reach 25, a 5-pixel move: dx=3, dy=4 gives 25 and starts; dx=3,
    // dy=3 gives 18 and waits.
    if (dx * dx + dy * dy < 25) return false;
    StopPendingEdit();
    // The press keeps the selection as it was: a multi-selection is dragged whole.
    pendingSelect_ = false;
    t.Refs().PendingSelect = nullptr;
    dragStarted_ = true;
    // For OLE drags BeginDrag is not called here and the result is false, though dragStarted_ is
    // already set.
    if (t.DragType == dtOLE) return false;
    // The drag takes the pointer: the release goes to it, not to the view.
    buttonPressed_ = false;
    // A tree that docks is dragged as a whole: the view's drag is the tree's.
    SetDragKind(t.DragKind());
    // BeginDrag(true) starts at once, since the distance threshold has already been checked above.
    BeginDrag(true);
    return true;
}

void TGtTreeView::DoStartDrag(gui::TDragObject*& dragObject) {
    TCustomGtTree& t = *tree_;
    SetDragCursor(t.DragCursor());
    // Any target left from an earlier drag is cleared before the new one starts.
    t.Refs().DropTarget = nullptr;
    dragImages_.reset();
    // Images are built only when a current item or a selection exists; otherwise dragImages_ stays
    // empty.
    if (t.CurrentItem() != nullptr ||
        (t.SelectionList() != nullptr && t.SelectionList()->Count() > 0))
        BuildDragImages();
    if (dragImages_ != nullptr) {
        // The hotspot is the press point in image coordinates: x=40 with leftPosition_ 100 and a
        // main column starting at 60 gives 80; y is taken from the top of the first selected row.
        int x = pressPoint_.X + leftPosition_;
        if (t.ShowColumns())
            if (const TGtHeaderSection* main = t.SectionByIndex(t.MainTreeColumn()))
                x -= main->Left();
        dragImages_->SetDragImage(0, x, pressPoint_.Y - imageTop_);
    }
    // The tree's handler may supply its own object; if it leaves it null, a TGtTreeDragObject is
    // created.
    t.DoStartDrag(dragObject);
    if (dragObject == nullptr) dragObject = new TGtTreeDragObject(&t);
}

gui::TCustomImageList* TGtTreeView::GetDragImages() {
    // A list with no images is reported as none, so the base drag shows no image.
    return dragImages_ != nullptr && dragImages_->Count() > 0 ? dragImages_.get() : nullptr;
}

// The image spans from the top of the first selected row to the bottom of the last, over the
// content width, or only the main column's width when columns are shown.
void TGtTreeView::BuildDragImages() {
    TCustomGtTree& t = *tree_;
    dragImages_.reset();
    if (t.DragImageMode == dimNever) return;
    int top = -1;
    int bottom = -1;
    for (int i = 0; i < RowCount(); ++i) {
        if (!Row(i)->Selected()) continue;
        const gui::TRect r = GetRowRect(i);
        // dimOne gives up at the second selected row, leaving no image at all.
        if (top >= 0 && t.DragImageMode == dimOne) return;  // more than one row
        if (top < 0) top = r.Top;
        bottom = r.Bottom;
    }
    // No selected row among the view's rows means no image.
    if (top < 0) return;
    int width = std::max(contentWidth_, leftPosition_ + Width());
    if (t.ShowColumns())
        if (const TGtHeaderSection* main = t.SectionByIndex(t.MainTreeColumn()))
            width = main->Width();
    // Without width there is nothing to draw, and the image list gets no zero-width image.
    if (width <= 0) return;
    imageTop_ = top;
    auto list = std::make_unique<gui::TImageList>(nullptr);
    list->SetWidth(width);
    list->SetHeight(bottom - top);
    gui::TBitmap bitmap(width, bottom - top);
    // The tree's background colour fills the bitmap and is also its mask colour, so only the drawn
    // rows stay opaque.
    const auto transparent = static_cast<gui::TColor>(t.BkColor());
    bitmap.SetTransparentColor(transparent);
    bitmap.Canvas().Brush().SetColor(transparent);
    bitmap.Canvas().FillRect({0, 0, width, bottom - top});
    DrawDragRows(bitmap.Canvas());
    list->AddMasked(bitmap, transparent);
    dragImages_ = std::move(list);
}

void TGtTreeView::DrawDragRows(gui::TCanvas& canvas) {
    TCustomGtTree& t = *tree_;
    // Uses the same width rule as BuildDragImages, so each row fills the bitmap's width.
    int width = std::max(contentWidth_, ClientWidth() + leftPosition_);
    if (t.ShowColumns())
        if (const TGtHeaderSection* main = t.SectionByIndex(t.MainTreeColumn()))
            width = main->Width();
    canvas.Font().Assign(Font());
    canvas.Font().SetColor(static_cast<gui::TColor>(t.TextColor()));
    canvas.Pen().SetColor(static_cast<gui::TColor>(t.TextColor()));
    for (int i = 0; i < RowCount(); ++i) {
        TGtTreeItem* item = Row(i);
        if (!item->Selected()) continue;
        gui::TRect r = GetRowRect(i);
        // Rows are shifted by imageTop_ so the first selected row lands at y 0 in the bitmap.
        r.Top -= imageTop_;
        r.Bottom -= imageTop_;
        // With horizontal lines the bottom pixel is left out, matching the separator line.
        if (t.HorizontalLines()) --r.Bottom;
        r.Left = 0;
        r.Right = width;
        DrawDragRow(canvas, item, r);
    }
}

void TGtTreeView::DrawDragRow(gui::TCanvas& canvas, TGtTreeItem* item, gui::TRect r) {
    TCustomGtTree& t = *tree_;
    const std::u16string text = item->Text();
    const int indent = t.ItemIndent();
    // How far in from the side the tree grows from: the left, or the right
    // in a right-aligned tree.
    const bool rtl = t.RightAlignedTree();
    // Inset example: indent 16, level 2, root lines shown and a 16-pixel image give 16 + 32 + 16 +
    // 16/3 = 69.
    int inset = 0;
    if ((t.ShowRoot() && t.ShowLines()) || (t.ShowButtons() && t.ShowRootButtons()))
        inset += indent;
    inset += item->Level() * indent;
    if (t.ShowImages() && t.Images() != nullptr) {
        gui::TCustomImageList& images = *t.Images();
        int index = item->StateImageIndex;
        // A StateImageIndex of -1 lets the tree's handler choose the image.
        if (index == -1) index = t.DoItemPicDraw(item);
        if (index >= 0 && index < images.Count()) {
            // Centres the image: a 20-pixel row and 16-pixel image give r.Top + 10 - 8 = r.Top +
            // 2.
            const int y = r.Top + (r.Height() + 1) / 2 - images.Height() / 2;
            const int x = rtl ? r.Right - inset - images.Width() : r.Left + inset;
            images.Draw(canvas, x, y, index, gui::dsFocus);
            inset += images.Width();
        }
    }
    inset += indent / 3;
    const int edge = rtl ? r.Right - inset : r.Left + inset;
    const TGtHeaderSection* main = t.SectionByIndex(t.MainTreeColumn());
    // Owner drawing is decided by the main column's style when OwnerDrawByColumn is set, otherwise
    // by the text equalling OwnerDrawMask.
    const bool ownerDraw = t.OwnerDrawByColumn ? t.SectionCount() > 0 && main != nullptr &&
                                                     main->Style() == ElhsOwnerDraw
                                               : text == t.OwnerDrawMask;
    // The text area runs from the edge to the far side: rightwards normally, leftwards in a
    // right-aligned tree.
    const gui::TRect rest = rtl ? gui::TRect{r.Left, r.Top, edge, r.Bottom}
                                : gui::TRect{edge, r.Top, r.Right, r.Bottom};
    if (ownerDraw) {
        t.DoItemDraw(item, &canvas, rest, t.MainTreeColumn());
        return;
    }
    // Items that follow their parent's style keep the canvas font as assigned from the view.
    if (!item->ParentStyle()) {
        gui::TFontStyles styles;
        if (item->GetState(kStateBold)) styles.Include(gui::fsBold);
        if (item->GetState(kStateItalic)) styles.Include(gui::fsItalic);
        if (item->GetState(kStateUnderlined)) styles.Include(gui::fsUnderline);
        if (item->GetState(kStateStrikeOut)) styles.Include(gui::fsStrikeOut);
        canvas.Font().SetStyle(styles);
    }
    // DT_CALCRECT only measures; the measured width sizes the target rect so the text starts (or,
    // right-aligned, ends) at the edge.
    gui::TRect measure{0, 0, 0, 0};
    DrawTextWideEx(canvas.TextHandle(), text, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE, measure,
                   nullptr);
    gui::TRect at = rtl ? gui::TRect{edge - measure.Width(), r.Top, edge, r.Bottom}
                        : gui::TRect{edge, r.Top, edge + measure.Width(), r.Bottom};
    UINT format = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    if (t.RightAlignedText()) format |= DT_RIGHT | DT_RTLREADING;
    // A clear brush keeps the background transparent colour, so the mask stays intact around the
    // text.
    canvas.Brush().SetStyle(gui::bsClear);
    DrawTextWideEx(canvas.TextHandle(), text, format, at, nullptr);
}

// ---- the drag over the view -------------------------------------------------------------

TGtTreeItem* TGtTreeView::DropTarget() const {
    // The target lives in the tree's Refs, which DoStartDrag, DoStartDock and the drag code all
    // reset.
    return tree_->Refs().DropTarget;
}

void TGtTreeView::RepaintDropTarget() {
    TGtTreeItem* target = DropTarget();
    if (target == nullptr) return;
    // The drag image is hidden while the row repaints and shown again afterwards.
    THiddenDragImage hidden(tree_->CurrentDragObject());
    InvalidateRow(target, 0, -1);
    if (HandleAllocated()) Update();
}

void TGtTreeView::ClearDropTarget() {
    // The target is cleared before the old row is invalidated, so it repaints without the target
    // look.
    TGtTreeItem* old = DropTarget();
    tree_->Refs().DropTarget = nullptr;
    if (old != nullptr) InvalidateRow(old, 0, -1);
    if (HandleAllocated()) Update();
}

void TGtTreeView::DragNotice(gui::TMessage& msg) {
    TCustomGtTree& t = *tree_;
    const auto* rec = reinterpret_cast<const gui::TDragRec*>(msg.LParam);
    // The source is recorded before base processing so handlers can reach it through
    // CurrentDragObject.
    t.currentDragObject_ = rec->Source;
    // Base processing sets msg.Result, which dmDragMove reads below as whether the drop is
    // accepted.
    gui::TCustomControl::WndProc(msg);
    switch (static_cast<gui::TDragMessage>(msg.WParam)) {
        case gui::dmDragEnter:
            dragOverActive_ = true;
            break;
        case gui::dmDragLeave: {
            dragOverActive_ = false;
            gui::TDragObject* object = t.currentDragObject_;
            t.currentDragObject_ = nullptr;
            common::Timers().Stop(&dragExpandTimer_);
            if (t.DragAllowed) {
                common::Timers().Stop(&dragScrollTimer_);
                dragScrollRunning_ = false;
                THiddenDragImage hidden(object);
                ClearDropTarget();
            }
            break;
        }
        case gui::dmDragMove:
            if (t.DragAllowed) {
                const gui::TPoint p = ScreenToClient(rec->Pos);
                // Note the argument order: x, accepted, then y.
                DoDragOver(rec->Source, p.X, msg.Result != 0, p.Y);
            }
            break;
        case gui::dmDragDrop:
        case gui::dmDragCancel:
            dragOverActive_ = false;
            t.currentDragObject_ = nullptr;
            common::Timers().Stop(&dragExpandTimer_);
            if (t.DragAllowed) {
                common::Timers().Stop(&dragScrollTimer_);
                dragScrollRunning_ = false;
                ClearDropTarget();
            }
            break;
    }
}

void TGtTreeView::DoDragOver(gui::TDragObject* dragObject, int x, bool accepted, int y) {
    TCustomGtTree& t = *tree_;
    HideLineHint();
    if (RowCount() > 0) {
        // Scroll zones: the top one needs the view scrolled down and the pointer within the first
        // row's height; the bottom one lies within the last row's height.
        const bool upZone = topIndex_ > 0 && y <= RowHeight(Row(0));
        const bool downZone =
            t.TotalVisible() >= bottomIndex_ && y >= Height() - RowHeight(Row(RowCount() - 1));
        // The first edge scroll waits 1000 ms; later steps use DragScrollInterval.
        if ((upZone || downZone) && !dragScrollRunning_) {
            dragScrollRunning_ = true;
            common::Timers().Start(&dragScrollTimer_, 1000, [this] { DragScrollTick(); });
        }
    }
    const bool wasAccepted = dropAccepted_;
    dropAccepted_ = accepted;
    TGtTreeItem* old = DropTarget();
    TGtTreeItem* target = GetItemAtY(y);
    // Disabled rows are not drop targets unless IgnoreEnabled is set.
    if (target != nullptr && !target->Enabled() && !t.IgnoreEnabled) target = nullptr;
    t.Refs().DropTarget = target;
    // With the same row and no handler assigned, the row is repainted only when acceptance has
    // flipped.
    if (target == old && !t.OnDragTargetChange) {
        // The same row, now accepting where it refused or the other way
        // round: it shows the other colour.
        if (target != nullptr && accepted != wasAccepted) {
            THiddenDragImage hidden(dragObject);
            InvalidateRow(target, 0, -1);
            if (HandleAllocated()) Update();
        }
        return;
    }

    THiddenDragImage hidden(dragObject);
    if (old != nullptr) InvalidateRow(old, 0, -1);
    // The handler gets the row's rect and a y shifted into tree coordinates; with no target, row
    // -1 gives an empty rect.
    if (t.OnDragTargetChange) {
        const int row = target != nullptr ? RowIndexOf(target) : -1;
        const gui::TRect rect = row >= 0 ? t.GetItemRect(row) : gui::TRect{};
        t.DoDragTargetChange(target, rect, x, y + Top());
    }
    // Only a new target starts the wait before it expands: moving over the
    // same row must not put its expansion off again and again.
    if (target != nullptr && target != old) {
        if (t.ExpandOnDragOver) {
            common::Timers().Stop(&dragExpandTimer_);
            // A positive delay starts the timer; zero expands a collapsed target at once.
            if (t.DragExpandDelay > 0) {
                common::Timers().Start(&dragExpandTimer_, t.DragExpandDelay,
                                       [this] { DragExpandTick(); });
            } else if (!target->Expanded()) {
                target->Expand(false);
            }
        }
        InvalidateRow(target, 0, -1);
    }
    if (HandleAllocated()) Update();
}

// The timer is one-shot: each tick stops it, checks the pointer again, scrolls one row and
// restarts it only when still in a zone.
void TGtTreeView::DragScrollTick() {
    TCustomGtTree& t = *tree_;
    common::Timers().Stop(&dragScrollTimer_);
    dragScrollRunning_ = false;
    if (RowCount() == 0) return;
    POINT screen;
    GetCursorPos(&screen);
    const gui::TPoint p = ScreenToClient({screen.x, screen.y});
    int step = 0;
    if (topIndex_ > 0 && p.Y <= RowHeight(Row(0)))
        step = -1;
    else if (t.TotalVisible() >= bottomIndex_ && p.Y >= Height() - RowHeight(Row(RowCount() - 1)))
        step = 1;
    if (step == 0) return;
    {
        THiddenDragImage hidden(t.CurrentDragObject());
        SetTopIndex(topIndex_ + step);
        if (HandleAllocated()) Update();
    }
    dragScrollRunning_ = true;
    common::Timers().Start(&dragScrollTimer_, t.DragScrollInterval, [this] { DragScrollTick(); });
}

// Expands only if the drop target still exists and is collapsed when the delay ends.
void TGtTreeView::DragExpandTick() {
    common::Timers().Stop(&dragExpandTimer_);
    TGtTreeItem* target = DropTarget();
    if (target == nullptr || target->Expanded()) return;
    THiddenDragImage hidden(tree_->CurrentDragObject());
    target->Expand(false);
    if (HandleAllocated()) Update();
}

// Zones here are half a line high; returns whether a one-row scroll took place.
bool TGtTreeView::DragScrollStep(gui::TDragObject* dragObject, int, int y) {
    TCustomGtTree& t = *tree_;
    const int half = t.LineHeight() / 2;
    int step = 0;
    if (y < half && topIndex_ > 0)
        step = -1;
    else if (y > Height() - half && t.TotalVisible() >= bottomIndex_)
        step = 1;
    if (step == 0) return false;
    if (dragObject != nullptr) dragObject->HideDragImage();
    SetTopIndex(topIndex_ + step);
    return true;
}

// ---- relays to the tree -----------------------------------------------------------------

void TGtTreeView::DragOver(runtime::TObject* source, int x, int y, gui::TDragState state,
                           bool& accept) {
    TCustomGtTree& t = *tree_;
    // A drag from the view itself is reported as coming from the tree, with the view's offset
    // added.
    t.DragOver(source == this ? &t : source, x + Left(), y + Top(), state, accept);
}

void TGtTreeView::DragDrop(runtime::TObject* source, int x, int y) {
    TCustomGtTree& t = *tree_;
    t.DragDrop(source == this ? &t : source, x + Left(), y + Top());
}

// Converts a view target and its point into the tree and the tree's coordinates; other targets are
// left as they are.
void TGtTreeView::ToTree(runtime::TObject*& target, int& x, int& y) {
    if (auto* view = dynamic_cast<TGtTreeView*>(target)) {
        target = &view->Tree();
        x += view->Left();
        y += view->Top();
    }
}

void TGtTreeView::DoEndDrag(runtime::TObject* target, int x, int y) {
    ToTree(target, x, y);
    tree_->DoEndDrag(target, x, y);
    FinishDrag();
}

// Docking starts with no drop target.
void TGtTreeView::DoStartDock(gui::TDragObject*& dragObject) {
    tree_->Refs().DropTarget = nullptr;
    tree_->DoStartDock(dragObject);
}

void TGtTreeView::DoEndDock(runtime::TObject* target, int x, int y) {
    ToTree(target, x, y);
    tree_->DoEndDock(target, x, y);
    FinishDrag();
}

void TGtTreeView::FinishDrag() {
    dragImages_.reset();
    ClearDropTarget();
}

void TGtTreeView::EndInteraction() {
    // The edit is ended first and its exceptions are swallowed, so the editor, hint and timers are
    // always cleaned up.
    try {
        DoEndEdit(true);
    } catch (...) {
        // The interaction ends whatever ending the edit raised: its editor goes next.
    }
    ClearEditor();
    HideLineHint();
    for (const void* timer :
         {LineHintTimer(), PendingEditTimer(), DragScrollTimer(), DragExpandTimer()})
        common::Timers().Stop(timer);
    dragScrollRunning_ = false;
}

// ---- deleted items ----------------------------------------------------------------------

void TGtTreeView::ForgetInteraction(const TGtTreeItem* item) {
    // Drops every reference to an item being deleted, so no hint, click or edit keeps pointing at
    // it.
    if (item == hintedItem_) HideLineHint();
    if (item == lastClickedItem_) lastClickedItem_ = nullptr;
    if (item == editingItem_ && editor_ != nullptr) {
        try {
            DoEndEdit(true);
        } catch (...) {
            // The edit cannot store into a row that is gone.
        }
        ClearEditor();
    }
}

}  // namespace controls::tree
