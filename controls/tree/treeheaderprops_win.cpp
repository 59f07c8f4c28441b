// The header's own settings as properties of the tree, so that a layout
// sets them on the tree it places; the header keeps the values and acts
// on them. FlatFocusedScrollbars sits here as the one border setting that
// only concerns the tree's frame while it is focused.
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

void TCustomGtTree::SetFlatFocusedScrollbars(bool value) {
    if (value == flatFocusedScrollbars_) return;
    flatFocusedScrollbars_ = value;
    if (HasFocus() && !useCustomScrollBars_ && !ThemeInUse()) RedrawFrame();
}

}  // namespace controls::tree
