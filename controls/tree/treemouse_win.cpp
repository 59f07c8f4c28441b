// The view's mouse: the hit test, selection by click with Ctrl and Shift
// (left and right button), expand buttons, check boxes, double clicks, and
// the view's answers to focus changes and the mouse leaving it.
#include <algorithm>
#include <optional>

#include "controls/tree/headersections.h"
#include "controls/tree/tree.h"
#include "controls/tree/treeview.h"
#include "gui/geometry_win.h"

namespace controls::tree {

// ---- hit test ---------------------------------------------------------------------------

TGtTreeItem* TGtTreeView::GetItemAt(int x, int y, int& section, THitPart& part) const {
    part = hpNothing;
    // GetItemAtY maps y to a row. Below the last row it gives nullptr, and the caller then gets no
    // item with part left as hpNothing.
    TGtTreeItem* item = GetItemAtY(y);
    if (item == nullptr) return nullptr;
    // Section edges and the main cell layout are compared after adding the horizontal scroll
    // offset, so a click at client x 10 with leftPosition_ 40 is tested at 50.
    x += leftPosition_;
    TCustomGtTree& t = *tree_;
    // Only the first visible section whose span [Left, Left + Width) holds x counts. section is
    // written only here or at the end, so callers pass -1 to tell "no column" apart.
    if (t.ShowColumns()) {
        for (int i = 0; i < t.SectionCount(); ++i) {
            TGtHeaderSection* s = t.SectionByIndex(i);
            if (s == nullptr || !s->Visible() || x < s->Left() || x >= s->Left() + s->Width())
                continue;
            section = i;
            // A click in any column but the main one ends the test as hpCell, whatever is drawn
            // there.
            if (i != t.MainTreeColumn()) {
                part = hpCell;
                return item;
            }
            // hpMainCell is provisional: the finer tests below may replace it, and if none matches
            // it stays, meaning a blank part of the main cell.
            part = hpMainCell;
            break;
        }
    }
    const TGtMainCellLayout l = t.MainCellLayout(item);
    THitPart found = hpNothing;
    // The check box's zone reaches one pixel further on the text's side.
    const bool mirrored = l.MirrorSum != 0;
    const int checkLeft = l.CheckBox.Left - (mirrored ? 1 : 0);
    const int checkRight = l.CheckBox.Right - (mirrored ? 1 : 0);
    // The chain's order sets priority: text, the two images, check box, then button. Text and
    // check box bounds are inclusive at both ends, while image and button zones use Contains.
    if (x >= l.TextHitLeft && x <= l.TextHitRight)
        found = hpText;
    else if (l.Image1.Contains(x))
        found = hpImage;
    else if (l.Image2.Contains(x))
        found = hpImage2;
    else if (!l.CheckBox.Empty() && x >= checkLeft && x <= checkRight)
        found = hpCheckBox;
    else if (t.ShowButtons() &&
             (item->HasVisibleChildren() || item->HasFlag(ifForceButton) || t.ShowLeafButton()) &&
             l.Button.Contains(x))
        // Where no button is drawn the zone is just the main cell.
        found = item->HasFlag(ifNoButton) || (item->Level() == 0 && !t.ShowRootButtons())
                    ? hpMainCell
                    : hpExpandButton;
    // Without columns, part is set only here, so a click beside every part stays hpNothing while
    // section still becomes the main column.
    if (found != hpNothing) {
        part = found;
        section = t.MainTreeColumn();
    }
    return item;
}

// ---- selection --------------------------------------------------------------------------

bool TGtTreeView::Refuses(const TGtTreeItem* item) const {
    // A null item is never refused, so empty space still reaches the press handlers.
    return item != nullptr && !item->Enabled() && !tree_->IgnoreEnabled;
}

void TGtTreeView::ToggleSelect(TGtTreeItem* item) {
    tree_->ToggleSelect(item);
}

bool TGtTreeView::FocusItem(TGtTreeItem* item, bool delayed) {
    // The focus change toggles the item's selection itself.
    return tree_->SetItemFocused(item, false, delayed);
}

// Only a multi-selection in smUsual mode is prepared. A Ctrl click without Shift keeps the
// selection so the click can toggle one row. Any other click clears it, and a plain click stops
// there.
void TGtTreeView::PrepareClick(TGtTreeItem* item, bool ctrl, bool range) {
    TCustomGtTree& t = *tree_;
    if (!t.MultiSelect() || t.SelectionMode != smUsual || (ctrl && !range)) return;
    TGtTreeItem* anchor = t.CurrentItem();
    t.DeselectAll();
    if (!range || anchor == nullptr) return;
    // A Shift click reselects the anchor and the range. The current item is then put back to the
    // anchor, so the next Shift click extends from the same row.
    anchor->SetSelected(true);
    // The rows shown between them: not collapsed children, not rows the
    // filter hides, not disabled rows.
    t.SelectRangeEx2(item, anchor, false, false, false);
    t.SetCurrentItem(anchor);
    // The clicked row is turned off unless it already has the focus, because the focus change that
    // follows toggles it back on.
    if (item != t.FocusedItem()) item->SetSelected(false);
}

void TGtTreeView::FocusAndSelect(TGtTreeItem* item, THitPart, runtime::TShiftState shift) {
    TCustomGtTree& t = *tree_;
    const bool ctrl = shift.Contains(runtime::ssCtrl);
    const bool range = shift.Contains(runtime::ssShift);
    // count is taken before PrepareClick clears anything. In single-select mode it is 1 when there
    // is a current item.
    const int count = t.MultiSelect() ? t.SelectedCount() : (t.CurrentItem() != nullptr ? 1 : 0);
    PrepareClick(item, ctrl, range);
    // A new focus selects the row through the focus change. Clicking the focused row toggles it,
    // except when it is the only selected row and AlwaysKeepSelection is set.
    if (item != t.FocusedItem())
        FocusItem(item, false);
    else if (!item->Selected() || !t.AlwaysKeepSelection || count > 1)
        ToggleSelect(item);
    // Plain clicks, and every click in single-select mode, make the row the anchor for later Shift
    // clicks.
    if ((!t.MultiSelect() || (!ctrl && !range)) && item == t.FocusedItem()) t.SetCurrentItem(item);
    // A Ctrl click on the lone selected, focused row: the toggle above emptied the selection
    // (count 1, now 0), so it is toggled on again and the row stays selected.
    if (t.MultiSelect() && !range && ctrl && count <= 1 && t.SelectedCount() == 0 &&
        item == t.FocusedItem())
        ToggleSelect(item);
}

void TGtTreeView::LeftPress(TGtTreeItem* item, THitPart part, runtime::TShiftState shift) {
    TCustomGtTree& t = *tree_;
    {
        // The lock is held only for a multi-selection. The inner block releases it before the
        // after-change event fires.
        std::optional<TGtTreeLock> lock;
        if (t.MultiSelect()) lock.emplace(t);
        // A blank part of the main cell, or no part, selects the row only with RowSelect. Column
        // cells, text, images and buttons always do.
        if (item != nullptr && ((part != hpMainCell && part != hpNothing) || t.RowSelect())) {
            if (!t.MultiSelect() || !item->Selected() || shift.Contains(runtime::ssCtrl)) {
                FocusAndSelect(item, part, shift);
            } else {
                // Pressed on a member of a multi-selection: finished at the
                // release, so that dragging the selection keeps it whole.
                pendingSelect_ = true;
                // The pending item lives in the tree's refs, and ForgetInputItem drops
                // pendingSelect_ once that ref is null.
                t.Refs().PendingSelect = item;
                pendingShift_ = shift;
                FocusItem(item, false);
                // Outside smUsual, a press on a selected row deselects it now, and the release
                // completes the rest.
                if (t.SelectionMode == smUsual) {
                    if (!item->Selected()) item->SetSelected(true);
                } else if (item->Selected()) {
                    item->SetSelected(false);
                }
            }
        } else if (item == nullptr) {
            // A press below the rows drops the focus and the multi-selection unless the tree is
            // set to keep them.
            if (!t.AlwaysKeepFocus) FocusItem(nullptr, false);
            if (t.MultiSelect() && !t.AlwaysKeepSelection) t.DeselectAll();
        }
    }
    // MouseDown clears the flag before calling here, so the event fires only for changes made by
    // this press.
    if (t.SelectionChanged()) {
        t.SetSelectionChanged(false);
        t.DoAfterSelectionChange();
    }
}

void TGtTreeView::RightPress(TGtTreeItem* item, THitPart part, runtime::TShiftState shift) {
    TCustomGtTree& t = *tree_;
    const bool multi = t.MultiSelect();
    const bool ctrl = shift.Contains(runtime::ssCtrl);
    const bool range = shift.Contains(runtime::ssShift);
    {
        std::optional<TGtTreeLock> lock;
        if (multi) lock.emplace(t);
        const int selected = t.SelectedCount();
        // A right click on a selected row of a multi-selection changes nothing but the focus.
        // FocusItem may toggle the row off, hence the reselect below.
        if (multi && item != nullptr && item->Selected()) {
            // A right click on the selection keeps it for the popup menu.
            FocusItem(item, false);
            if (!item->Selected()) item->SetSelected(true);
        } else if (!multi || (selected < 2 && t.SelectionMode == smUsual) ||
                   t.SelectionMode == smSimple) {
            if (item != nullptr && ((part != hpMainCell && part != hpNothing) || t.RowSelect())) {
                PrepareClick(item, ctrl, range);
                if (item != t.FocusedItem())
                    FocusItem(item, false);
                else if (!item->Selected())
                    ToggleSelect(item);
                // As with the left button, only plain clicks (or single-select) move the anchor.
                if ((!ctrl && !range) || !multi) t.SetCurrentItem(item);
            } else if (item == nullptr && !t.AlwaysKeepFocus) {
                FocusItem(nullptr, false);
            }
        }
    }
    if (t.SelectionChanged()) {
        t.SetSelectionChanged(false);
        t.DoAfterSelectionChange();
    }
}

void TGtTreeView::CompleteDeferredSelection() {
    TCustomGtTree& t = *tree_;
    TGtTreeItem* item = t.Refs().PendingSelect;
    // The pending state is cleared before any work, so a second release finds nothing. With no
    // item left pending, the selection is not touched.
    pendingSelect_ = false;
    t.Refs().PendingSelect = nullptr;
    if (item == nullptr) return;
    {
        std::optional<TGtTreeLock> lock;
        if (t.MultiSelect()) lock.emplace(t);
        const bool ctrl = pendingShift_.Contains(runtime::ssCtrl);
        const bool range = pendingShift_.Contains(runtime::ssShift);
        // Read before PrepareClick clears the selection, because the toggle below depends on it.
        const bool focusedWasSelected =
            !ctrl && !range && t.FocusedItem() != nullptr && t.FocusedItem()->Selected();
        PrepareClick(item, ctrl, range);
        if (item != t.FocusedItem())
            FocusItem(item, false);
        else if ((!focusedWasSelected || t.AlwaysKeepSelection) && t.SelectionMode == smUsual &&
                 !item->Selected())
            ToggleSelect(item);
        if (!t.MultiSelect() || (!ctrl && !range)) t.SetCurrentItem(item);
    }
    // Unlike the press handlers, this fires the event even when nothing changed.
    t.SetSelectionChanged(false);
    t.DoAfterSelectionChange();
}

void TGtTreeView::ToggleExpanded(TGtTreeItem* item) {
    if (item->Expanded()) {
        TCustomGtTree& t = *tree_;
        TGtTreeItem* before = t.FocusedItem();
        // Collapsing may move the focus off a hidden child when MoveFocusOnCollapse is set. The
        // event fires only if the focused item really changed.
        item->Collapse(false);
        // The focus left a row that is no longer shown.
        if (t.MoveFocusOnCollapse() && t.FocusedItem() != before) {
            t.SetSelectionChanged(false);
            t.DoAfterSelectionChange();
        }
    } else {
        item->Expand(false);
        ShowChildren(item);
    }
}

// ---- mouse ------------------------------------------------------------------------------

void TGtTreeView::MouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                            int y) {
    TCustomGtTree& t = *tree_;
    // Double-click presses skip all selection work here and go to the base handler, while
    // WMButtonDblClk decides their effect.
    const bool twice = shift.Contains(runtime::ssDouble);
    if (button == runtime::mbLeft && !twice) {
        if (!HasFocus() && CanFocus()) SetFocus();
        // Kept until LeftButtonUp or the loss of focus clears buttonPressed_.
        pressPoint_ = {x, y};
        buttonPressed_ = true;
    } else if (button == runtime::mbRight && !twice) {
        // A right press ends any frame selection under way.
        EndFrameSelection();
        if (!HasFocus() && CanFocus()) SetFocus();
    }
    if (twice) {
        gui::TCustomControl::MouseDown(button, shift, x, y);
        return;
    }
    // The press handlers test this flag afterwards to know whether this press changed anything.
    t.SetSelectionChanged(false);
    int section = -1;
    THitPart part = hpNothing;
    TGtTreeItem* item = GetItemAt(x, y, section, part);
    // With columns, or without RowSelect, a click beside every part counts as a click on empty
    // space, so LeftPress may drop focus and selection.
    if (part == hpNothing && (t.ShowColumns() || !t.RowSelect())) item = nullptr;
    // A disabled row takes no selection or toggle, but the base handler still sees the press.
    if (Refuses(item)) {
        gui::TCustomControl::MouseDown(button, shift, x, y);
        return;
    }
    // A right click on the expand button acts as a click on the text: it selects and never
    // toggles.
    if (part == hpExpandButton && button == runtime::mbRight) part = hpText;
    if (part == hpExpandButton) {
        ToggleExpanded(item);
    } else if (part == hpCell && !t.SectionByIndex(section)->ClickSelect) {
        return;
    }
    // Left presses on the expand button or check box do not change the selection. The box toggles
    // at the release, in MouseUp.
    if (button == runtime::mbLeft && part != hpExpandButton && part != hpCheckBox)
        LeftPress(item, part, shift);
    else if (button == runtime::mbRight && t.RightClickSelect)
        RightPress(item, part, shift);
    gui::TCustomControl::MouseDown(button, shift, x, y);
}

// The result says whether the release goes on to the inherited handler. Ending a frame selection
// swallows it.
bool TGtTreeView::LeftButtonUp(int x, int y) {
    buttonPressed_ = false;
    if (frameSelecting_) {
        EndFrameSelection();
        return false;
    }
    int section = -1;
    THitPart part = hpNothing;
    return !Refuses(GetItemAt(x, y, section, part));
}

bool TGtTreeView::RightButtonUp(int x, int y) {
    int section = -1;
    THitPart part = hpNothing;
    return !Refuses(GetItemAt(x, y, section, part));
}

// The base handler runs first, then the release position is hit-tested again. The check box
// therefore toggles when the release lands on it.
void TGtTreeView::MouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y) {
    gui::TCustomControl::MouseUp(button, shift, x, y);
    int section = -1;
    THitPart part = hpNothing;
    TGtTreeItem* item = GetItemAt(x, y, section, part);
    if (Refuses(item)) return;
    // Only the left button toggles: a right click opens the popup menu and
    // leaves the check box alone.
    if (button == runtime::mbLeft && part == hpCheckBox && item->CheckBoxEnabled())
        ToggleCheckBox(item);
    // A deferred selection is finished only by a left release.
    if (pendingSelect_ && button == runtime::mbLeft) CompleteDeferredSelection();
}

void TGtTreeView::ToggleCheckBox(TGtTreeItem* item) {
    // Type 1 cycles unchecked, grayed, checked, unchecked. Type 2 only ever checks. Any other type
    // flips the checked flag. Both events fire after every toggle.
    switch (item->CheckBoxType()) {
        case 1:
            item->SetCheckBoxState(item->CheckBoxState() == cbUnchecked ? cbGrayed
                                   : item->CheckBoxState() == cbGrayed  ? cbChecked
                                                                        : cbUnchecked);
            break;
        case 2:
            item->SetChecked(true);
            break;
        default:
            item->SetChecked(!item->Checked());
            break;
    }
    tree_->DoItemChecked(item);
    tree_->DoItemChange(item, icmCheckState);
}

bool TGtTreeView::LeftDoubleClick(int x, int y) {
    TCustomGtTree& t = *tree_;
    int section = -1;
    THitPart part = hpNothing;
    TGtTreeItem* item = GetItemAt(x, y, section, part);
    if (Refuses(item)) return false;
    // With dcmExpand, a double click on the text toggles the row. With FullRowSelect, anywhere on
    // the row except the box or button does too.
    if (item != nullptr && t.DblClickMode() == dcmExpand &&
        (part == hpText || (t.FullRowSelect && part != hpCheckBox && part != hpExpandButton)))
        ToggleExpanded(item);
    // A double click on a button or a box is two clicks on it, not a
    // double click on the row.
    return part != hpExpandButton && part != hpCheckBox;
}

bool TGtTreeView::RightDoubleClick(int x, int y) {
    return RightButtonUp(x, y);
}

void TGtTreeView::MouseMove(runtime::TShiftState shift, int x, int y) {
    gui::TCustomControl::MouseMove(shift, x, y);
    ProcessMouseMove(shift, x, y);
}

void TGtTreeView::WMButtonUp(gui::TMessage& msg) {
    const gui::TPoint p = gui::PointFromLParam(msg.LParam);
    // A refused release is not passed on. The capture taken at the press is dropped so the view
    // stops getting mouse input.
    const bool go = msg.Msg == WM_LBUTTONUP ? LeftButtonUp(p.X, p.Y) : RightButtonUp(p.X, p.Y);
    if (go) {
        GUI_INHERITED(msg);
    } else if (MouseCapture()) {
        SetMouseCapture(false);
    }
}

void TGtTreeView::WMButtonDblClk(gui::TMessage& msg) {
    const gui::TPoint p = gui::PointFromLParam(msg.LParam);
    if (msg.Msg == WM_LBUTTONDBLCLK ? LeftDoubleClick(p.X, p.Y) : RightDoubleClick(p.X, p.Y)) {
        GUI_INHERITED(msg);
        return;
    }
    // The press still counts as one (its release follows).
    if (msg.Msg == WM_LBUTTONDBLCLK) {
        pressPoint_ = p;
        buttonPressed_ = true;
    }
}

void TGtTreeView::WMWheelAlias(gui::TMessage& msg) {
    const gui::TPoint screen = gui::PointFromLParam(msg.LParam);
    // The cast keeps the sign of the wheel delta: a high word of 0xFF88 gives -120. The low word
    // carries the key flags.
    const int delta = static_cast<short>(HIWORD(msg.WParam));
    msg.Result = DoMouseWheel(gui::KeysToShiftState(LOWORD(msg.WParam)), delta, screen) ? 1 : 0;
}

// ---- focus, leaving, deleted rows -------------------------------------------------------

void TGtTreeView::WMKillFocus(gui::TMessage& msg) {
    buttonPressed_ = false;
    // The frame ends with the focus: nothing would end it later.
    EndFrameSelection();
    // Cleared before the inherited handler runs, so the repaint below draws the rows as unfocused.
    hasFocus_ = false;
    GUI_INHERITED(msg);
    tree_->Refs().HintItem = nullptr;
    Invalidate();
    // A flat border shows whether the tree has the focus.
    if (tree_->Flat() && tree_->ActiveBorderType() != tree_->InactiveBorderType())
        tree_->RedrawFrame();
}

void TGtTreeView::CMMouseLeave(gui::TMessage& msg) {
    // The hot row is forgotten and repainted at once; UpdateWindow needs an allocated handle.
    if (TGtTreeItem* old = tree_->Refs().HotItem) {
        tree_->Refs().HotItem = nullptr;
        InvalidateRow(old, 0, -1);
        if (HandleAllocated()) UpdateWindow(WindowHandle());
    }
    tree_->Refs().HintItem = nullptr;
    GUI_INHERITED(msg);
}

void TGtTreeView::ForgetInputItem(const TGtTreeItem* item) {
    // A frame selection anchored or cornered on this item is stopped, and the item is removed from
    // the frame's list.
    if (frameAnchor_ == item || frameCorner_ == item) StopFrame(false);
    std::erase(frameItems_, item);
    // The pending flag follows the tree's ref, so a release after the item is gone completes
    // nothing.
    if (tree_->Refs().PendingSelect == nullptr) pendingSelect_ = false;
}

}  // namespace controls::tree
