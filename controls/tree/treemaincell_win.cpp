// Where the parts of a row's main cell lie for this tree: the input of
// the main-cell layout (maincell.h) that the row painter draws by and the
// hit test, the line hints and in-place editing read, and the image slots
// of a row.
#include <algorithm>

#include "controls/tree/headersections.h"
#include "controls/tree/tree.h"
#include "controls/tree/treeglyphs_win.h"
#include "controls/tree/treeview.h"

namespace controls::tree {

// ---- the layout both the painter and the hit test use ----------------------------------

TGtMainCellLayout TCustomGtTree::MainCellLayout(TGtTreeItem* item) {
    TGtMainCellInput in;
    const TGtHeaderSection* main = ShowColumns() ? SectionByIndex(MainTreeColumn()) : nullptr;
    if (main != nullptr) in.CellLeft = main->Left();
    if (rightAlignedTree_) {
        in.RightToLeft = true;
        // The painter's cell: the main column less its grid line, or the
        // row as wide as the content or the view, whichever is wider.
        if (main != nullptr)
            in.CellRight = main->Left() + main->Width() -
                           (verticalLines_ && (!barStyle_ || barStyleVerticalLines_) ? 1 : 0);
        else
            in.CellRight =
                std::max(view_->ContentWidth(), view_->ClientWidth() + view_->LeftPosition());
    }
    in.ItemIndent = itemIndent_;
    in.Level = item->Level();
    in.RootIndent = (showRoot_ && showLines_) || (showButtons_ && showRootButtons_);
    in.TextIndent = item->TextIndent;
    in.NoButtonColumn = showRootButtons_ && item->TopAncestor()->HasFlag(ifNoButton);
    in.CheckBox = ShowCheckboxes() && item->ShowCheckBox();
    if (in.CheckBox) in.CheckBoxWidth = CheckBoxWidth(item);
    if (showImages_) {
        const TGtImageSlot second = ImageSlotOf(*this, *item, true);
        in.Image2Width = second.Width;
        in.Image2Reserved = second.Reserved;
        const TGtImageSlot first = ImageSlotOf(*this, *item, false);
        in.Image1Width = first.Width;
        in.Image1Reserved = first.Reserved;
    }
    gui::TPoint text;
    MeasureCellText(item, -1, text);
    in.TextWidth = text.X;
    return LayoutMainCell(in);
}

TGtImageSlot ImageSlotOf(TCustomGtTree& tree, TGtTreeItem& item, bool second) {
    TGtImageSlot slot;
    slot.List =
        second ? (tree.Images2() != nullptr ? tree.Images2() : tree.Images()) : tree.Images();
    if (slot.List == nullptr) return slot;
    const bool stateLook = item.Focused() ||
                           (tree.MultiSelect() ? item.Selected() : &item == tree.CurrentItem()) ||
                           item.Expanded();
    if (second) {
        slot.Index = stateLook ? item.StateImageIndex2 : item.ImageIndex2;
        if (slot.Index == -1) slot.Index = tree.DoItemPicDraw2(&item);
    } else {
        slot.Index = stateLook ? item.StateImageIndex : item.ImageIndex;
        if (slot.Index == -1) slot.Index = tree.DoItemPicDraw(&item);
    }
    if (slot.Index >= 0 && slot.Index < slot.List->Count()) {
        slot.Width = slot.List->Width();
    } else if (second ? tree.ShowEmptyImages2() : tree.ShowEmptyImages()) {
        slot.Width = slot.List->Width();
        slot.Reserved = true;
    }
    return slot;
}

}  // namespace controls::tree
