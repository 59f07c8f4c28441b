// The tree's parts that serve forms and other trees: the header font, the
// hook on the parent form that tells when the form is being moved or
// sized, copying another tree, the property names of old forms, virtual
// mode's shared style and the view's drag cursor.
#include "controls/tree/tree.h"
#include "controls/tree/treeview.h"
#include "gui/cursors.h"
#include "gui/forms.h"
#include "runtime/objectstream.h"

namespace controls::tree {

// Builds the header font and the form hook that the other methods here rely on. The header font
// starts as a copy of the tree's font. Its change handler reapplies it only while the header has
// its own font, so edits made through HeaderFont reach the header only in that mode. The hook
// starts bound to no control; AttachFormHook binds it later. After the form handles a message, the
// hook sets inSizeMove_ on WM_ENTERSIZEMOVE and clears it on WM_EXITSIZEMOVE.
void TCustomGtTree::CreateFormParts() {
    headerFont_ = std::make_unique<gui::TFont>();
    headerFont_->Assign(Font());
    headerFont_->OnChange = [this](runtime::TObject*) {
        if (!headerUseTreeFont_) ApplyHeaderFont();
    };
    formHook_ = std::make_unique<TGtHook>(nullptr);
    formHook_->OnAfterProcess = [this](runtime::TObject*, gui::TMessage& msg, bool&) {
        if (msg.Msg == WM_ENTERSIZEMOVE) inSizeMove_ = true;
        if (msg.Msg == WM_EXITSIZEMOVE) inSizeMove_ = false;
    };
}

// ---- header font ------------------------------------------------------------------------

void TCustomGtTree::ApplyHeaderFont() {
    // The header may not exist yet; in that case nothing is applied here.
    if (header_ == nullptr) return;
    header_->Font()->Assign(headerUseTreeFont_ ? Font() : headerFont_.get());
    // The height is adjusted after the font is assigned, so that it is measured with the new font.
    header_->AdjustHeight();
}

void TCustomGtTree::SetHeaderUseTreeFont(bool value) {
    if (value == headerUseTreeFont_) return;
    // The flag is set before the copy below. The copy fires headerFont_'s change handler, which
    // then sees tree-font mode and does nothing.
    headerUseTreeFont_ = value;
    // Switching to the tree font refreshes headerFont_, so HeaderFont reports the tree's font.
    // Switching away keeps whatever headerFont_ last held.
    if (value) headerFont_->Assign(Font());
    ApplyHeaderFont();
}

void TCustomGtTree::SetHeaderFont(gui::TFont* value) {
    // The given font is copied into headerFont_; a null pointer leaves the header font unchanged.
    if (value != nullptr) headerFont_->Assign(value);
}

// ---- the parent form --------------------------------------------------------------------

void TCustomGtTree::SetParent(gui::TWinControl* parent) {
    TGtXPThemedControl::SetParent(parent);
    // The state is cleared on any parent change, because the old form's WM_EXITSIZEMOVE would no
    // longer reach this tree.
    inSizeMove_ = false;
    AttachFormHook();
}

void TCustomGtTree::AttachFormHook() {
    // Before CreateFormParts has run there is no hook to bind.
    if (formHook_ == nullptr) return;
    gui::TCustomForm* form = Parent() != nullptr ? gui::GetParentForm(this) : nullptr;
    // The hook is switched off before its control changes and switched on again only for the new
    // form. It stays off without a form, without double buffering, or at design time.
    formHook_->SetActive(false);
    formHook_->SetControl(form);
    formHook_->SetActive(form != nullptr && DoubleBuffered() && !Designing());
}

// ---- copying and old forms --------------------------------------------------------------

void TCustomGtTree::Assign(const runtime::TPersistent* source) {
    const auto* other = dynamic_cast<const TCustomGtTree*>(source);
    // Sources that are not trees go to the base class.
    if (other == nullptr) {
        TGtXPThemedControl::Assign(source);
        return;
    }
    // The lock holds back updates until the end of the method. The requests below then redo the
    // counts, the rows and the whole painting once.
    TGtTreeLock lock(*this);
    // Only the settings listed here are copied; AutoExpand, for example, is not among them.
    Items().Assign(&other->Items());
    SetLinesStyle(other->LinesStyle());
    SetLinesColor(other->LinesColor());
    SetDeselectChildrenOnCollapse(other->DeselectChildrenOnCollapse());
    SetDrawFocusRect(other->DrawFocusRect());
    SetBarStyle(other->BarStyle());
    AlwaysKeepSelection = other->AlwaysKeepSelection;
    FullRowSelect = other->FullRowSelect;
    DragType = other->DragType;
    AutoLookup = other->AutoLookup;
    SetSelectColumn(other->SelectColumn());
    SetPlusPicture(other->PlusPicture());
    SetMinusPicture(other->MinusPicture());
    SetLeafPicture(other->LeafPicture());
    SetCustomPlusMinus(other->CustomPlusMinus());
    SetShowCheckboxes(other->ShowCheckboxes());
    SetShowLeafButton(other->ShowLeafButton());
    SetHideHorzScrollBar(other->HideHorzScrollBar());
    SetHideVertScrollBar(other->HideVertScrollBar());
    SetBkColor(other->BkColor());
    SetTextColor(other->TextColor());
    SetShowButtons(other->ShowButtons());
    SetShowLines(other->ShowLines());
    SetShowImages(other->ShowImages());
    SetShowRoot(other->ShowRoot());
    LineHintMode = other->LineHintMode;
    SetShowColumns(other->ShowColumns());
    SetBorderStyle(other->BorderStyle());
    SetDoInplaceEdit(other->DoInplaceEdit());
    SetHorizontalLines(other->HorizontalLines());
    SetVerticalLines(other->VerticalLines());
    ScrollTracking = other->ScrollTracking;
    Tracking = other->Tracking;
    SetHeaderHotTrack(other->HeaderHotTrack());
    OwnerDrawByColumn = other->OwnerDrawByColumn;
    OwnerDrawMask = other->OwnerDrawMask;
    SetDragTrgDrawMode(other->DragTrgDrawMode());
    SetTopIndex(other->TopIndex());
    SetAutoLineHeight(other->AutoLineHeight());
    SetLineHeight(other->LineHeight());
    if (view_ != nullptr) view_->SetContentWidth(-1);
    Request(rfCountStale | rfRowsStale | rfRepaintAll);
}

void TCustomGtTree::DefineProperties(runtime::TFiler& filer) {
    // Each dropped name gets a reader that skips its value, so the rest of the form still reads.
    // It gets no writer and is marked as not stored.
    TGtXPThemedControl::DefineProperties(filer);
    // Settings of earlier versions: read over, never written.
    static const char* const kDropped[] = {"ImageForm",
                                           "DragCursor",
                                           "Action",
                                           "AdjustMultilineHeight",
                                           "Background",
                                           "BackgroundType",
                                           "GradientStartColor",
                                           "GradientEndColor",
                                           "GradientSteps",
                                           "HeaderWrapCaptions",
                                           "NoBlendSelected",
                                           "ScrollBackground",
                                           "Storage",
                                           "StoragePath",
                                           "OnHTMLImageNeeded",
                                           "OnLinkClick",
                                           "LinkCursor",
                                           "LinkColor",
                                           "LinkStyle",
                                           "TrackingCursor"};
    for (const char* name : kDropped)
        filer.DefineProperty(
            name, [](runtime::TReader& reader) { reader.SkipValue(); }, nullptr, false);
}

// ---- virtual mode and the view's drag cursor --------------------------------------------

void TCustomGtTree::SetVirtualityLevel(TVirtualityLevel value) {
    // Setting the same level again changes nothing.
    if (value == VirtualityLevel()) return;
    TGtTreeLock lock(*this);
    // Any level other than vlNone gets a fresh shared style, also when switching between two such
    // levels. Setting vlNone frees the style.
    if (value == vlNone)
        virtualStyle_.reset();
    else
        virtualStyle_ = std::make_unique<TGtCellStyle>();
    TGtTreeModel::SetVirtualityLevel(value);
    if (view_ != nullptr) view_->SetContentWidth(-1);
    Request(rfRepaintAll);
}

gui::TCursor TCustomGtTree::DragCursor() const {
    // Without a view, the getter reports crDrag and the setter below drops the value.
    return view_ != nullptr ? view_->DragCursor() : gui::crDrag;
}

void TCustomGtTree::SetDragCursor(gui::TCursor value) {
    if (view_ != nullptr) view_->SetDragCursor(value);
}

}  // namespace controls::tree
