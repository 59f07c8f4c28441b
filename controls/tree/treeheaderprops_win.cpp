// Properties that only pass a value on to a part of the tree: the
// header's own settings, so that a layout sets them on the tree it places
// (the header keeps the values and acts on them), the items and the bars'
// styles, which take copies; and FlatFocusedScrollbars, the one border
// setting that only concerns the frame while the tree is focused.
#include "controls/tree/tree.h"
#include "gui/menus.h"

namespace controls::tree {

bool TCustomGtTree::LockHeaderHeight() const {
    return header_ != nullptr && header_->LockHeight();
}
void TCustomGtTree::SetLockHeaderHeight(bool value) {
    if (header_ != nullptr) header_->SetLockHeight(value);
}

bool TCustomGtTree::HeaderFlat() const {
    return header_ != nullptr && header_->Flat();
}
void TCustomGtTree::SetHeaderFlat(bool value) {
    if (header_ != nullptr) header_->SetFlat(value);
}

bool TCustomGtTree::HeaderInvertSortArrows() const {
    return header_ != nullptr && header_->InvertSortArrows();
}
void TCustomGtTree::SetHeaderInvertSortArrows(bool value) {
    if (header_ != nullptr) header_->SetInvertSortArrows(value);
}

bool TCustomGtTree::StickyHeaderSections() const {
    return header_ != nullptr && header_->StickySections();
}
void TCustomGtTree::SetStickyHeaderSections(bool value) {
    if (header_ != nullptr) header_->SetStickySections(value);
}

bool TCustomGtTree::DraggableSections() const {
    return header_ != nullptr && header_->AllowDrag;
}
void TCustomGtTree::SetDraggableSections(bool value) {
    if (header_ != nullptr) header_->AllowDrag = value;
}

bool TCustomGtTree::MoveColumnOnDrag() const {
    return header_ != nullptr && header_->MoveOnDrag;
}
void TCustomGtTree::SetMoveColumnOnDrag(bool value) {
    if (header_ != nullptr) header_->MoveOnDrag = value;
}

gui::TCustomImageList* TCustomGtTree::HeaderImages() const {
    return header_ != nullptr ? header_->Images() : nullptr;
}
void TCustomGtTree::SetHeaderImages(gui::TCustomImageList* value) {
    if (header_ != nullptr) header_->SetImages(value);
}

gui::TPopupMenu* TCustomGtTree::HeaderPopupMenu() const {
    return header_ != nullptr ? header_->PopupMenu() : nullptr;
}
void TCustomGtTree::SetHeaderPopupMenu(gui::TPopupMenu* value) {
    if (header_ != nullptr) header_->SetPopupMenu(value);
}

TGtTreeItems* TCustomGtTree::GetItems() const {
    return const_cast<TGtTreeItems*>(&Items());
}
void TCustomGtTree::SetItems(TGtTreeItems* value) {
    if (value != nullptr && value != &Items()) Items().Assign(value);
}

void TCustomGtTree::SetHorzScrollBarStyles(TGtScrollBarStyles* value) {
    if (value != nullptr && value != horzStyles_.get()) horzStyles_->Assign(value);
}
void TCustomGtTree::SetVertScrollBarStyles(TGtScrollBarStyles* value) {
    if (value != nullptr && value != vertStyles_.get()) vertStyles_->Assign(value);
}

void TCustomGtTree::SetFlatFocusedScrollbars(bool value) {
    if (value == flatFocusedScrollbars_) return;
    flatFocusedScrollbars_ = value;
    if (HasFocus() && !useCustomScrollBars_ && !ThemeInUse()) RedrawFrame();
}

}  // namespace controls::tree
