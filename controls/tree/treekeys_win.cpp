// The view's keys: moving the focus and the selection with the navigation
// keys (Ctrl moves the focus alone, Shift extends from the anchor), Space
// to click the focused row's check box or else flip its selection, and expanding and collapsing
// with the arrows, Backspace and the keypad.
#include <optional>

#include "controls/tree/tree.h"
#include "controls/tree/treeview.h"
#include "controls/tree/treewalk.h"

namespace controls::tree {

namespace {

// A row is usable when it exists and is enabled, or when the tree ignores the enabled state; null
// always fails, so callers may dereference the row once this returns true.
bool Usable(const TCustomGtTree& t, const TGtTreeItem* item) {
    return item != nullptr && (item->Enabled() || t.IgnoreEnabled);
}

// The force-button flag lets a row be expanded even when it has no visible children; the item must
// not be null.
bool HasChildren(const TGtTreeItem* item) {
    return item->HasVisibleChildren() || item->HasFlag(ifForceButton);
}

// Only the six vertical and paging keys map to a navigation step; Left and Right return false and
// leave nav unset, since KeyDown and Navigate handle them apart.
bool NavKeyOf(uint16_t key, TGtNavKey& nav) {
    switch (key) {
        case VK_UP:
            nav = TGtNavKey::Up;
            return true;
        case VK_DOWN:
            nav = TGtNavKey::Down;
            return true;
        case VK_PRIOR:
            nav = TGtNavKey::PageUp;
            return true;
        case VK_NEXT:
            nav = TGtNavKey::PageDown;
            return true;
        case VK_HOME:
            nav = TGtNavKey::Home;
            return true;
        case VK_END:
            nav = TGtNavKey::End;
            return true;
        default:
            return false;
    }
}

}  // namespace

// For keys outside the six, returns null and leaves index and wasSelected untouched; otherwise the
// step starts from the focused row, with the visible row count less one passed along, and index is
// the target's visible index or -1 when there is no target.
TGtTreeItem* TGtTreeView::GetNavigationTarget(uint16_t key, int& index, bool& wasSelected) {
    TGtNavKey nav;
    if (!NavKeyOf(key, nav)) return nullptr;
    const TGtNavTarget t = NavigationTarget(*tree_, tree_->FocusedItem(), nav,
                                            GetVisibleRowCount() - 1, tree_->IgnoreEnabled);
    wasSelected = t.WasSelected;
    index = t.Item != nullptr ? t.Item->VisIndex() : -1;
    return t.Item;
}

void TGtTreeView::KeyDown(uint16_t& key, runtime::TShiftState shift) {
    gui::TCustomControl::KeyDown(key, shift);
    // A key that the base handler cleared to 0 or one that arrives during frame selection does
    // nothing more.
    if (frameSelecting_ || key == 0) return;
    TCustomGtTree& t = *tree_;
    // A right-aligned tree opens its branches towards the left.
    if (t.RightAlignedTree() && (key == VK_LEFT || key == VK_RIGHT))
        key = key == VK_LEFT ? VK_RIGHT : VK_LEFT;
    // The flag is cleared first so that the check after the switch sees only the changes this key
    // made and fires DoAfterSelectionChange once.
    t.SetSelectionChanged(false);
    // Ctrl together with Shift counts as Shift alone.
    const bool range = shift.Contains(runtime::ssShift);
    const bool ctrl = shift.Contains(runtime::ssCtrl) && !range;
    {
        // The lock is taken only in multi-select mode and is released at the end of the block,
        // before the selection notice below.
        std::optional<TGtTreeLock> lock;
        if (t.MultiSelect()) lock.emplace(t);
        TGtTreeItem* f = t.FocusedItem();
        const bool usable = Usable(t, f);
        // Shift with the 8 key expands the focused row with the argument true, as the keypad's
        // multiply key does, but without ShowChildren.
        if (range && key == '8') {
            if (usable && HasChildren(f)) f->Expand(true);
        } else {
            switch (key) {
                case VK_BACK:
                    // Backspace moves the focus to the parent only from a row below the top level,
                    // and only when that parent is usable.
                    if (f != nullptr && f->Level() > 0 && Usable(t, f->Parent())) {
                        FocusItem(f->Parent(), true);
                        MakeItemVisible(f->Parent());
                    }
                    break;
                case VK_SPACE:
                    // A row with a check box: Space clicks the box, as in
                    // the platform's lists, and leaves the selection alone.
                    if (usable && t.ShowCheckboxes() && f->ShowCheckBox()) {
                        if (f->CheckBoxEnabled()) ToggleCheckBox(f);
                        break;
                    }
                    // Without a check box, Space changes the selection only in multi-select mode
                    // and only on a usable row.
                    if (!t.MultiSelect() || !usable) break;
                    // In usual mode, a plain Space clears every row first, so the toggle below
                    // reads false and always leaves f selected, with f as the new anchor; simple
                    // mode keeps the other rows and only flips f.
                    if (t.SelectionMode == smUsual && !ctrl && !range) {
                        t.DeselectAll();
                        t.SetCurrentItem(f);
                    } else if (t.SelectionMode == smSimple) {
                        t.SetCurrentItem(f);
                    }
                    f->SetSelected(!f->Selected());
                    break;
                case VK_LEFT:
                    // Left collapses an expanded row and returns at once; on a collapsed row it
                    // moves to the parent through Navigate.
                    if (usable && f->Expanded()) {
                        f->Collapse(false);
                        return;
                    }
                    Navigate(key, ctrl, range);
                    break;
                case VK_RIGHT:
                    // Right expands a collapsed row that has children and scrolls them into view;
                    // on an expanded row it moves to the first visible child through Navigate.
                    if (usable && !f->Expanded() && HasChildren(f)) {
                        f->Expand(false);
                        ShowChildren(f);
                        return;
                    }
                    Navigate(key, ctrl, range);
                    break;
                case VK_UP:
                case VK_DOWN:
                case VK_PRIOR:
                case VK_NEXT:
                case VK_HOME:
                case VK_END:
                    Navigate(key, ctrl, range);
                    break;
                case VK_MULTIPLY:
                    // The keypad's multiply key expands with the argument true, unlike the plus
                    // key, which expands with false and only a collapsed row.
                    if (usable && HasChildren(f)) {
                        f->Expand(true);
                        ShowChildren(f);
                    }
                    break;
                case VK_ADD:
                    // Ctrl with the plus key sizes every column to its content instead of
                    // expanding the row.
                    if (ctrl) {
                        t.AutoSizeAllColumns();
                    } else if (usable && !f->Expanded() && HasChildren(f)) {
                        f->Expand(false);
                        ShowChildren(f);
                    }
                    break;
                case VK_SUBTRACT:
                    // Minus collapses with false and only an expanded row; divide collapses with
                    // true whatever the row's state.
                    if (usable && f->Expanded()) f->Collapse(false);
                    break;
                case VK_DIVIDE:
                    if (usable) f->Collapse(true);
                    break;
                default:
                    break;
            }
        }
    }
    // Fires the after-change event once for the whole key, after any lock is gone.
    if (t.SelectionChanged()) {
        t.SetSelectionChanged(false);
        t.DoAfterSelectionChange();
    }
}

void TGtTreeView::Navigate(uint16_t key, bool ctrl, bool range) {
    TCustomGtTree& t = *tree_;
    const bool multi = t.MultiSelect();
    // Ctrl (or simple selection) moves the focus and leaves the selection
    // as it was; Shift selects from the anchor to the new row. The focus
    // change toggles the new row's selection, so each case below sets the
    // row to the opposite of what it should end with.
    const bool keepOthers =
        multi && ((ctrl && t.SelectionMode == smUsual) || t.SelectionMode == smSimple);
    // The old focus's selection is saved now because the focus change flips it; it is put back
    // after the move.
    TGtTreeItem* f0 = keepOthers ? t.FocusedItem() : nullptr;
    const bool f0Selected = f0 != nullptr && f0->Selected();
    // The anchor is the current item, and it is used only for Shift in multi-select mode; its
    // state is saved because the range selection can change it.
    TGtTreeItem* anchor = multi && range ? t.CurrentItem() : nullptr;
    const bool anchorSelected = anchor != nullptr && anchor->Selected();
    TGtTreeItem* current = t.CurrentItem();
    // A plain move in usual mode starts from an empty selection; with Ctrl the selection is kept.
    if (multi && t.SelectionMode == smUsual && !ctrl) t.DeselectAll();

    TGtTreeItem* focused = t.FocusedItem();
    TGtTreeItem* target = nullptr;
    int index = -1;
    bool wasSelected = false;
    if (key == VK_LEFT) {
        // Left moves to the parent only from a row below the top level, so on a top-level row
        // there is no target.
        if (focused != nullptr && focused->Level() > 0) target = focused->Parent();
    } else if (key == VK_RIGHT) {
        if (focused != nullptr) {
            // Right moves to the first visible child under the tree lock and asks for the rows to
            // be repainted.
            TGtTreeLock lock(t);
            target = focused->FirstVisibleChild();
            t.Request(rfUpdatePending | rfRepaintRows);
        }
    } else {
        target = GetNavigationTarget(key, index, wasSelected);
        // When nothing is focused and no target exists, there is nothing to move or select.
        if (focused == nullptr && target == nullptr) return;
    }

    if (multi) {
        if (f0 != nullptr) f0->SetSelected(f0Selected);
        // No target (Shift+Left on a top-level row) is no range: a range
        // to nothing would run from the first row.
        if (range && target != nullptr) {
            // The range runs from the anchor to the target; the anchor is then set back to its
            // earlier state, so the anchor's own selection is not changed by the range.
            t.SelectRangeEx2(anchor, target, false, false, false);
            if (anchor != nullptr) anchor->SetSelected(anchorSelected);
        }
    }
    if (target != nullptr) {
        if (multi) {
            if (keepOthers && target != f0) target->SetSelected(!wasSelected);
            // Example: the Shift target was just selected by the range; setting it to false here
            // lets the focus change flip it back to true.
            if (range && target != t.FocusedItem()) target->SetSelected(false);
        }
        // A target that is already focused gets no focus change and so no flip: it is selected
        // directly, and the saved anchor is put back if the current item was cleared.
        if (target == t.FocusedItem()) {
            if (multi && t.CurrentItem() == nullptr) t.SetCurrentItem(current);
            target->SetSelected(true);
        } else {
            FocusItem(target, true);
            // The focus change can move the current item; putting back the saved one keeps the
            // anchor for the next Shift move.
            if (multi) t.SetCurrentItem(current);
        }
    }
    focused = t.FocusedItem();
    // A plain move, or any move in single-select mode, makes the new focus the anchor; in usual
    // mode it is also selected.
    if ((!ctrl && !range) || !multi) {
        if (focused != nullptr) t.SetCurrentItem(focused);
        if (multi && t.SelectionMode == smUsual && focused != nullptr) focused->SetSelected(true);
    }
    // Scrolls only when the focused row is not among the rows shown now.
    if (focused != nullptr && RowIndexOf(focused) < 0) ScrollToFocused(key, index);
}

// Sets the top row by the key that moved the focus, then asks for fresh rows and a full repaint;
// keys outside the list fall back to MakeItemVisible.
void TGtTreeView::ScrollToFocused(uint16_t key, int index) {
    TCustomGtTree& t = *tree_;
    TGtTreeItem* focused = t.FocusedItem();
    const int rows = GetVisibleRowCount();
    switch (key) {
        case VK_UP:
            SetTopIndex(index);
            break;
        case VK_DOWN:
            // Down puts the target near the bottom: with 10 rows and target 25 the top becomes 17,
            // so the target is at position 8 and the last row, which may be partly cut off, stays
            // below it.
            SetTopIndex(index - rows + 2);
            break;
        case VK_LEFT:
            SetTopIndex(focused->VisIndex());
            break;
        case VK_RIGHT:
            // Right scrolls to a page top worked out from the focused row's visible index, so that
            // the row ends up on that page.
            SetTopIndex(PageTopFor(focused->VisIndex()));
            break;
        case VK_PRIOR:
            // Paging moves the top by one row less than a page, so one row from the old page stays
            // in view.
            SetTopIndex(topIndex_ - rows + 1);
            break;
        case VK_NEXT:
            SetTopIndex(topIndex_ + rows - 1);
            break;
        case VK_HOME:
            SetTopIndex(0);
            break;
        case VK_END:
            SetTopIndex(t.TotalVisible() - 1);
            break;
        default:
            MakeItemVisible(focused);
            break;
    }
    t.Request(rfRowsStale | rfRepaintAll);
}

}  // namespace controls::tree
