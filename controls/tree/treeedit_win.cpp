// In-place editing: whether a cell may be edited, which editor edits it,
// where the editor goes (scrolling the cell into view), the value handed
// to it and stored back, and the timer that starts an edit a moment after
// the click that asked for it.
#include <algorithm>

#include "controls/common/timers.h"
#include "controls/tree/cellstyle.h"
#include "controls/tree/errors.h"
#include "controls/tree/headersections.h"
#include "controls/tree/tree.h"
#include "controls/tree/treeview.h"
#include "controls/tree/widestrings.h"

namespace controls::tree {

namespace {

// The position of a column's text in the item's column texts.
int ColumnTextIndex(const TCustomGtTree& tree, int sectionIndex) {
    // Column texts leave out the main column. With main column 1, section 3 maps to index 2 and
    // section 0 maps to 0; the main column itself is never looked up here.
    return sectionIndex > tree.MainTreeColumn() ? sectionIndex - 1 : sectionIndex;
}

// The field type of the cell: its style's when the item has styles, else
// the column's, else the tree's main text type.
TGtFieldType CellTypeOf(TCustomGtTree& tree, TGtTreeItem* item, int sectionIndex,
                        const TGtHeaderSection* section) {
    // A virtual tree fills a temporary style through DoVirtualStyleNeeded, and only its CellType
    // is kept.
    if (item->UseStyles()) {
        if (tree.IsVirtual()) {
            TGtCellStyle scratch;
            tree.DoVirtualStyleNeeded(item, sectionIndex, &scratch);
            return scratch.CellType;
        }
        TGtCellStyle* style = item->MainStyle();
        // Section -1 and the main column use the main style. Another column uses its own style
        // when the item has one at index k, and otherwise keeps the main style.
        if (sectionIndex >= 0 && sectionIndex != tree.MainTreeColumn()) {
            const int k = ColumnTextIndex(tree, sectionIndex);
            if (item->StylesCount() > k) style = item->Styles(k);
        }
        if (style != nullptr) return style->CellType;
    }
    // Reached when the item has no styles or no style was found.
    return section != nullptr ? section->FieldType() : tree.MainTextType;
}

}  // namespace

// ---- the tree's part --------------------------------------------------------------------

void TCustomGtTree::EditItem(TGtTreeItem* item, int sectionIndex) {
    // Does nothing when in-place editing is off or there is no view.
    if (!doInplaceEdit_ || view_ == nullptr) return;
    if (view_->Editor() != nullptr) {
        try {
            // A running edit is cancelled before the new one starts; anything it throws is
            // swallowed.
            view_->DoEndEdit(true);
        } catch (...) {
            // The new edit goes ahead whatever the old editor does on its way out.
        }
    }
    view_->DoEditItem(item, sectionIndex);
}

void TCustomGtTree::EndEdit(bool cancel) {
    if (view_ != nullptr) view_->DoEndEdit(cancel);
}

bool TCustomGtTree::IsEditing() const {
    // An editor object alone is not enough; it must also be visible to count as editing.
    return view_ != nullptr && view_->Editor() != nullptr && view_->Editor()->GetVisible();
}

void TCustomGtTree::DoTryEdit(TGtTreeItem* item, int sectionIndex, TGtFieldType& cellType,
                              bool& canEdit) {
    // While the tree is destroyed no handler runs, so cellType and canEdit keep the caller's
    // values.
    if (IsDestroying()) return;
    if (OnTryEdit) OnTryEdit(EventSender(), item, sectionIndex, cellType, canEdit);
}

TGtTreeInplaceEditor* TCustomGtTree::DoInplaceEditorNeeded(TGtTreeItem* item, int sectionIndex,
                                                           TGtFieldType supposedFieldType) {
    // The manager picks an editor by field type. The handler may replace that choice or set it to
    // null.
    TGtTreeInplaceEditor* editor = inplaceManager_->GetSuitableEditor(supposedFieldType);
    if (OnInplaceEditorNeeded)
        OnInplaceEditorNeeded(EventSender(), item, sectionIndex, supposedFieldType, editor);
    return editor;
}

void TCustomGtTree::DoEndEditItem(TGtTreeItem* item, TGtHeaderSection* section, bool canceled) {
    if (OnEndEditItem) OnEndEditItem(EventSender(), item, section, canceled);
}

// ---- the view's part --------------------------------------------------------------------

void TGtTreeView::DoEditItem(TGtTreeItem* item, int sectionIndex) {
    // A null item is an error, not a silent no-op.
    if (item == nullptr) throw EGtTreeError(SGtItemNotSpecified);
    TCustomGtTree& t = *tree_;
    // A negative row index means the item is not among the shown rows. Its parents are expanded
    // and it is scrolled into view before any layout is measured.
    if (RowIndexOf(item) < 0) {
        item->ExpandParents();
        MakeItemVisible(item);
    }
    // Any edit still open is cancelled before this one.
    DoEndEdit(true);

    if (!t.DoInplaceEdit() || !item->Enabled() || !item->HasFlag(ifAllowEdit)) return;
    // When the tree has sections, a given section must exist and be editable.
    if (t.SectionCount() > 0 && sectionIndex >= 0) {
        const TGtHeaderSection* s = t.SectionByIndex(sectionIndex);
        if (s == nullptr || !s->Editable()) return;
    }
    // With columns shown, -1 stands for the main column.
    if (t.ShowColumns() && sectionIndex == -1) sectionIndex = t.MainTreeColumn();
    editingItem_ = item;
    TGtHeaderSection* section = sectionIndex >= 0 ? t.SectionByIndex(sectionIndex) : nullptr;
    if (section != nullptr && !section->Visible()) {
        editingItem_ = nullptr;
        return;
    }

    // OnTryEdit may change cellType before it selects the editor.
    TGtFieldType cellType = CellTypeOf(t, item, sectionIndex, section);
    bool canEdit = true;
    t.DoTryEdit(item, sectionIndex, cellType, canEdit);
    if (!canEdit) return;
    TGtTreeInplaceEditor* editor = t.DoInplaceEditorNeeded(item, sectionIndex, cellType);
    if (editor == nullptr) return;

    // The main column is edited with the item's own text; other columns get their text from the
    // virtual handler or from the column text list.
    const bool mainColumn = section == nullptr || sectionIndex == t.MainTreeColumn();
    std::u16string text;
    if (mainColumn) {
        text = item->Text();
    } else if (t.IsVirtual()) {
        text = t.DoVirtualTextNeeded(item, sectionIndex);
    } else {
        const int k = ColumnTextIndex(t, sectionIndex);
        TGtWideStringList* texts = item->ColumnText();
        // A column with no stored text is edited as an empty string.
        if (texts != nullptr && k >= 0 && k < texts->Count()) text = texts->Strings(k);
    }

    // Where the editor goes: the row's height, and across the cell, scrolled
    // so that as much of the cell shows as the view can take.
    const int row = RowIndexOf(item);
    const gui::TRect rowRect = row >= 0 ? GetRowRect(row) : gui::TRect{};
    const TGtMainCellLayout cell = t.MainCellLayout(item);
    const int textLeft = cell.Text.Left;
    const int textRight = cell.Text.Right;
    const int cw = ClientWidth();
    gui::TRect r{0, rowRect.Top, 0, rowRect.Bottom};
    const bool rtl = t.RightAlignedTree();
    // Without columns the editor covers the text. It scrolls to the text's left end when that end
    // is off screen; left to right it runs to the client's right edge, right to left from x 0 to
    // the text's end.
    if (section == nullptr || !t.ShowColumns()) {
        if (textLeft < leftPosition_ || textLeft > leftPosition_ + Width())
            SetLeftPosition(textLeft);
        // The editor runs from the text towards the side the text grows to.
        r.Left = rtl ? 0 : textLeft - leftPosition_;
        r.Right = rtl ? textRight - leftPosition_ : cw - 1;
    } else {
        // The main column spans its text, and any other column spans its whole section.
        int l = textLeft;
        int rt = textRight;
        int w = textRight - textLeft;
        if (!mainColumn) {
            l = section->Left();
            rt = section->Left() + section->Width();
            w = section->Width();
        }
        // Right to left the cell's right end must show. If it lies past the view or the cell is
        // wider than the view, the view scrolls so it meets the right edge: rt 500 and cw 300 give
        // a left position of 200.
        if (rtl) {
            // The cell's right end is what must show.
            if (rt > cw + leftPosition_ || w >= cw)
                SetLeftPosition(rt - cw);
            else if (l < leftPosition_)
                SetLeftPosition(l);
            r.Left = std::max(0, section->Left() - leftPosition_);
            r.Right = rt - leftPosition_;
        } else {
            // Left to right the left end wins. A hidden left end scrolls to l; a cell that fits
            // but overflows on the right scrolls by rt - cw; a cell wider than the view scrolls to
            // l.
            if (l < leftPosition_)
                SetLeftPosition(l);
            else if (w < cw && rt > cw + leftPosition_)
                SetLeftPosition(rt - cw);
            else if (w >= cw)
                SetLeftPosition(l);
            r.Left = l - leftPosition_;
            // The editor's right edge is clipped to the last client column.
            r.Right = std::min(section->Left() + section->Width() - leftPosition_, cw - 1);
        }
    }

    // The editor is filled completely before StartOperation runs.
    editor_ = editor;
    editor->SetTree(tree_);
    editor->ValueAsText = text;
    editor->Item = item;
    editor->SectionIndex = sectionIndex;
    editor->FieldType = cellType;
    editor->EditorRect = r;
    editor->StartOperation();
}

void TGtTreeView::DoEndEdit(bool cancel) {
    // CompleteOperation receives whether to accept, the opposite of cancel.
    if (editor_ != nullptr) editor_->CompleteOperation(!cancel);
}

void TGtTreeView::ClearEditor() {
    editor_ = nullptr;
    editingItem_ = nullptr;
}

void TGtTreeView::ApplyEditResult() {
    // The item is read before ClearEditor, which forgets it.
    TGtTreeInplaceEditor* editor = editor_;
    if (editor == nullptr) return;
    TCustomGtTree& t = *tree_;
    TGtTreeItem* item = editingItem_;
    const int index = editor->SectionIndex;
    if (!t.IsVirtual() && item != nullptr) {
        if (index == -1 || index == t.MainTreeColumn()) {
            item->SetText(editor->ValueAsText);
        } else {
            const int k = ColumnTextIndex(t, index);
            TGtWideStringList* texts = item->ColumnText();
            while (texts->Count() <= k) texts->Add(u"");
            texts->SetStrings(k, editor->ValueAsText);
        }
    }
    ClearEditor();
    // Raised after the editor is cleared and always with canceled false. A virtual tree gets no
    // stored value and must take the result from this event.
    t.DoEndEditItem(item, index >= 0 ? t.SectionByIndex(index) : nullptr, false);
}

void TGtTreeView::ScheduleEdit(TGtTreeItem* item, int sectionIndex, bool immediate) {
    TCustomGtTree& t = *tree_;
    // Clicks at design time never schedule an edit.
    if (t.Designing()) return;
    if (t.ShowColumns()) {
        // With columns, an edit is scheduled only on the section clicked last, unless
        // QuickEditMode is on; without columns the section is -1.
        if (sectionIndex != lastClickedSection_ && !t.QuickEditMode) return;
        const TGtHeaderSection* s = t.SectionByIndex(sectionIndex);
        if (s == nullptr || !s->Editable()) return;
    } else {
        sectionIndex = -1;
    }
    // A new request replaces any pending one. An immediate request fires after 1 ms, others after
    // InplaceEditorDelay.
    StopPendingEdit();
    t.Refs().PendingEdit = item;
    pendingEditSection_ = sectionIndex;
    common::Timers().Start(&pendingEditTimer_, immediate ? 1 : t.InplaceEditorDelay,
                           [this] { PendingEditTick(); });
}

void TGtTreeView::StopPendingEdit() {
    common::Timers().Stop(&pendingEditTimer_);
}

void TGtTreeView::PendingEditTick() {
    // The timer stops at once, and the pending item is taken and cleared, so each request starts
    // at most one edit. No edit starts during a frame selection.
    StopPendingEdit();
    TGtTreeItem* item = tree_->Refs().PendingEdit;
    tree_->Refs().PendingEdit = nullptr;
    if (item != nullptr && !frameSelecting_) DoEditItem(item, pendingEditSection_);
}

// The click-to-edit memory: a second single click on the text of the row
// clicked before schedules an edit; a double click schedules one at once
// with the edit-on-double-click mode, and forgets the row otherwise.
void TGtTreeView::ClickReleased(int x, int y) {
    TCustomGtTree& t = *tree_;
    // The release that ends a frame selection is no click.
    if (frameSelecting_) {
        dragStarted_ = false;
        return;
    }
    int section = -1;
    THitPart part = hpNothing;
    TGtTreeItem* item = GetItemAt(x, y, section, part);
    if (item != nullptr && !item->Enabled() && !t.IgnoreEnabled) return;
    // A release counts as a click only at the press point, with no drag, and off the expand
    // button, the main cell and empty space.
    if (x == pressPoint_.X && y == pressPoint_.Y && !dragStarted_ && part != hpExpandButton &&
        part != hpMainCell && part != hpNothing) {
        // A second click on the same row's text or cell starts a delayed edit, as does any such
        // click in QuickEditMode. This requires edit permission and in-place editing, and not
        // dcmEdit, which edits on double click instead.
        if ((part == hpText || part == hpCell) && item != nullptr &&
            (item == lastClickedItem_ || t.QuickEditMode) && item->HasFlag(ifAllowEdit) &&
            t.DoInplaceEdit() && (clickedBefore_ || t.QuickEditMode) && t.DblClickMode() != dcmEdit)
            ScheduleEdit(item, section, false);
        clickedBefore_ = true;
        lastClickPoint_ = {x, y};
        lastClickedItem_ = item;
        lastClickedSection_ = section;
    }
    // A release over empty space forgets the remembered row even when it was no click.
    if (item == nullptr) lastClickedItem_ = nullptr;
    dragStarted_ = false;
}

void TGtTreeView::DoubleClicked(int x, int y) {
    TCustomGtTree& t = *tree_;
    // The first click of a double click may have scheduled an edit; that edit is dropped.
    StopPendingEdit();
    int section = -1;
    THitPart part = hpNothing;
    TGtTreeItem* item = GetItemAt(x, y, section, part);
    if (item != nullptr && !item->Enabled() && !t.IgnoreEnabled) return;
    // In dcmEdit mode the main cell also counts, and the edit starts after 1 ms.
    if (t.DblClickMode() == dcmEdit && t.DoInplaceEdit() && item != nullptr &&
        item->HasFlag(ifAllowEdit) && (part == hpText || part == hpCell || part == hpMainCell) &&
        (item == lastClickedItem_ || t.QuickEditMode))
        ScheduleEdit(item, section, true);
    clickedBefore_ = false;
    lastClickedItem_ = nullptr;
    // -2 matches no section, not even -1, so the next single click cannot edit.
    lastClickedSection_ = -2;
    // Set so the release that follows the double click fails the no-drag test in ClickReleased and
    // is not taken as a click.
    dragStarted_ = true;
}

}  // namespace controls::tree
