/*
 * Wraps the Win32 SysListView32 control as a component whose columns and items live in two
 * collections that own them and outlive the window. Items are inserted into the window as text and
 * image callbacks with their own pointer in lParam, and CNNotify answers the control's
 * LVN_GETDISPINFOW requests from the item fields. With no window, check marks, state indexes and
 * one selected index are kept in fields. CreateHandleDone pushes them into a new window, and
 * DestroyWnd reads them back before the window goes. In owner-data mode no items are stored: only
 * a count is kept, and one scratch item is refilled through OnData for each row asked for.
 */
#include <algorithm>
#include <cstring>

#include "gui/actions.h"
#include "gui/comctrls.h"
#include "gui/geometry_win.h"
#include "gui/setfield.h"
#include "runtime/exceptions.h"
#include "runtime/list.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

namespace {

// State image 1 is the unchecked box and 2 the checked one. INDEXTOSTATEIMAGEMASK shifts the index
// into bits 12 to 15, so 2 becomes 0x2000; index 0 would mean no state image at all.
UINT CheckState(bool checked) {
    return INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
}

// Valid indexes are 0 to count - 1, so a count of 0 rejects every index. A bad index is reported
// with the list index error, carrying the offending value.
void CheckIndex(int index, int count) {
    if (index < 0 || index >= count) runtime::TList::Error(runtime::SListIndexError, index);
}

}  // namespace

// ---- columns -------------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TListColumn, runtime::TCollectionItem)
RUNTIME_PROPERTY(Alignment, Alignment, SetAlignment).Default(taLeftJustify);
RUNTIME_PROPERTY(Caption, Caption, SetCaption);
RUNTIME_PROPERTY(Width, Width, SetWidth).Default(50);
RUNTIME_END_CLASS

void TListColumn::SetCaption(const std::string& value) {
    // Assigning the same text sends no change, so the window's columns are not rebuilt for
    // nothing.
    if (caption_ == value) return;
    caption_ = value;
    Changed(false);
}

// In report view with a window, the width is read from the control, because the user can drag the
// header dividers there. Otherwise the stored width_ is returned.
int TListColumn::Width() const {
    auto* columns = static_cast<TListColumns*>(Collection());
    if (columns != nullptr && columns->View().HandleAllocated() &&
        columns->View().ViewStyle() == vsReport)
        return static_cast<int>(
            SendMessageW(columns->View().WindowHandle(), LVM_GETCOLUMNWIDTH, Index(), 0));
    return width_;
}

void TListColumn::SetWidth(int value) {
    // Unlike the caption and alignment setters, this reports a change even when the width is the
    // same.
    width_ = value;
    Changed(false);
}

void TListColumn::SetAlignment(TAlignment value) {
    if (alignment_ == value) return;
    alignment_ = value;
    Changed(false);
}

// Copies all three fields and then reports a single change rather than one per field. Any other
// kind of source goes to the base class.
void TListColumn::Assign(const runtime::TPersistent* source) {
    if (const auto* other = dynamic_cast<const TListColumn*>(source)) {
        caption_ = other->caption_;
        width_ = other->width_;
        alignment_ = other->alignment_;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(source);
}

RUNTIME_BEGIN_CLASS(TListColumns, runtime::TCollection)
RUNTIME_END_CLASS

TListColumns::TListColumns(TListView& view)
    : TCollection(runtime::CollectionItemFactory<TListColumn>()), view_(view) {}

// Any change to any column rebuilds every column in the window; which item changed is ignored.
void TListColumns::Update(runtime::TCollectionItem*) {
    view_.UpdateColumns();
}

// ---- items ---------------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TListItem, runtime::TPersistent)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TListItems, runtime::TPersistent)
RUNTIME_END_CLASS

int TListItem::Index() const {
    // Found by a linear search of the owner's list, so each call costs O(n). An item with no
    // owner, such as the owner-data scratch item, gives -1.
    return owner_ != nullptr ? owner_->IndexOf(this) : -1;
}

// Caption and image are callbacks, so asking the view to redraw the row is enough for the control
// to fetch the new values through LVN_GETDISPINFOW.
void TListItem::Changed() {
    if (owner_ != nullptr) owner_->view_.ItemChanged(this);
}

void TListItem::SetCaption(const std::string& value) {
    caption_ = value;
    Changed();
}

void TListItem::SetImageIndex(int32_t value) {
    imageIndex_ = value;
    Changed();
}

// The window holds the true check state once it exists, since the user can toggle it. The cached
// checked_ is used only when the item is detached, the view has no window, or the view is in
// owner-data mode.
bool TListItem::Checked() const {
    if (owner_ == nullptr) return checked_;
    const TListView& view = owner_->view_;
    const int index = Index();
    if (!view.HandleAllocated() || view.OwnerData() || index < 0) return checked_;
    const auto state = SendMessageW(view.WindowHandle(), LVM_GETITEMSTATE,
                                    static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK);
    // The state image index is bits 12 to 15: a state of 0x2000 gives 2, so checked; 0x1000 gives
    // 1, so unchecked.
    return (state >> 12) == 2;
}

void TListItem::SetChecked(bool value) {
    // Cached first, so the value survives when there is no window yet, and UpdateItems can reapply
    // it to a later window.
    checked_ = value;
    if (owner_ == nullptr) return;
    const TListView& view = owner_->view_;
    const int index = Index();
    if (!view.HandleAllocated() || view.OwnerData() || index < 0) return;
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = CheckState(value);
    SendMessageW(view.WindowHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
}

// Maps the control's state image index to a zero-based one: index 1 gives 0, and 0 (no state
// image) gives -1.
int32_t TListItem::StateIndex() const {
    if (owner_ == nullptr) return stateIndex_;
    const TListView& view = owner_->view_;
    const int index = Index();
    if (!view.HandleAllocated() || view.OwnerData() || index < 0) return stateIndex_;
    const auto state = SendMessageW(view.WindowHandle(), LVM_GETITEMSTATE,
                                    static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK);
    return static_cast<int32_t>(state >> 12) - 1;
}

void TListItem::SetStateIndex(int32_t value) {
    stateIndex_ = value;
    if (owner_ == nullptr) return;
    const TListView& view = owner_->view_;
    const int index = Index();
    if (!view.HandleAllocated() || view.OwnerData() || index < 0) return;
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    // Shifted back to the control's one-based index: -1 gives 0, which removes the state image,
    // and 0 gives 1. Anything below -1 is clamped to 0 too.
    item.state = INDEXTOSTATEIMAGEMASK(std::max(0, value + 1));
    SendMessageW(view.WindowHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
}

// Editing needs a window and a view that is not read-only. The control gets focus first, and a
// nonzero reply from LVM_EDITLABELW means the edit box was opened.
bool TListItem::EditCaption() {
    const int index = Index();
    if (owner_ == nullptr || index < 0) return false;
    TListView& view = owner_->view_;
    if (!view.HandleAllocated() || view.ReadOnly()) return false;
    SetFocus(view.WindowHandle());
    return SendMessageW(view.WindowHandle(), LVM_EDITLABELW, static_cast<WPARAM>(index), 0) != 0;
}

bool TListItem::Selected() const {
    const int index = Index();
    if (owner_ == nullptr || index < 0) return false;
    const TListView& view = owner_->view_;
    // With no window only one selected index is remembered, so this item is selected only if it is
    // that index.
    if (!view.HandleAllocated()) return view.selected_ == index;
    return (SendMessageW(view.WindowHandle(), LVM_GETITEMSTATE, static_cast<WPARAM>(index),
                         LVIS_SELECTED) &
            LVIS_SELECTED) != 0;
}

void TListItem::SetSelected(bool value) {
    const int index = Index();
    if (owner_ == nullptr || index < 0) return;
    TListView& view = owner_->view_;
    // Without a window only one index is remembered. Selecting replaces any earlier one, and
    // deselecting clears it only if it names this item.
    if (!view.HandleAllocated()) {
        if (value)
            view.selected_ = index;
        else if (view.selected_ == index)
            view.selected_ = -1;
        return;
    }
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = value ? LVIS_SELECTED : 0;
    SendMessageW(view.WindowHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
}

bool TListItem::Focused() const {
    const int index = Index();
    // Focus exists only in the window, so without one this is always false and SetFocused does
    // nothing.
    if (owner_ == nullptr || index < 0 || !owner_->view_.HandleAllocated()) return false;
    return (SendMessageW(owner_->view_.WindowHandle(), LVM_GETITEMSTATE, static_cast<WPARAM>(index),
                         LVIS_FOCUSED) &
            LVIS_FOCUSED) != 0;
}

void TListItem::SetFocused(bool value) {
    const int index = Index();
    if (owner_ == nullptr || index < 0 || !owner_->view_.HandleAllocated()) return;
    LVITEMW item{};
    item.stateMask = LVIS_FOCUSED;
    item.state = value ? LVIS_FOCUSED : 0;
    SendMessageW(owner_->view_.WindowHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
}

void TListItem::MakeVisible() {
    const int index = Index();
    if (owner_ != nullptr && index >= 0 && owner_->view_.HandleAllocated())
        SendMessageW(owner_->view_.WindowHandle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(index),
                     FALSE);
}

void TListItem::Delete() {
    // The owner erases and destroys this item, so nothing may touch the object after this call
    // returns.
    if (owner_ != nullptr) owner_->Delete(Index());
}

int TListItems::Count() const {
    // In owner-data mode the count is the virtual count set by SetCount; otherwise it is the
    // number of stored items.
    return view_.OwnerData() ? virtualCount_ : static_cast<int>(items_.size());
}

void TListItems::SetCount(int value) {
    // Negative counts become 0. The count is stored in any mode but sent to the window only in
    // owner-data mode.
    virtualCount_ = std::max(0, value);
    if (view_.OwnerData() && view_.HandleAllocated())
        SendMessageW(view_.WindowHandle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(virtualCount_), 0);
}

TListItem* TListItems::Item(int index) const {
    if (view_.OwnerData()) {
        CheckIndex(index, virtualCount_);
        // Every call returns the same scratch item, refilled by OnData, so a pointer from an
        // earlier call now shows the latest row asked for.
        return view_.DataItem(index);
    }
    CheckIndex(index, static_cast<int>(items_.size()));
    return items_[static_cast<size_t>(index)].get();
}

int TListItems::IndexOf(const TListItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

TListItem* TListItems::Add() {
    return Insert(static_cast<int>(items_.size()));
}

// Index may equal the item count, which appends; Add relies on that.
TListItem* TListItems::Insert(int index) {
    if (index < 0 || index > static_cast<int>(items_.size()))
        runtime::TList::Error(runtime::SListIndexError, index);
    auto item = std::make_unique<TListItem>(this);
    TListItem* result = item.get();
    items_.insert(items_.begin() + index, std::move(item));
    if (view_.HandleAllocated() && !view_.OwnerData()) {
        LVITEMW lv{};
        lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        lv.iItem = index;
        // Text and image are left as callbacks, so the window never holds a copy that could go
        // stale. lParam carries the item pointer for the control's notifications.
        lv.pszText = LPSTR_TEXTCALLBACKW;
        lv.iImage = I_IMAGECALLBACK;
        lv.lParam = reinterpret_cast<LPARAM>(result);
        SendMessageW(view_.WindowHandle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv));
        // Gives the new row an explicit unchecked box. It also stores false in checked_.
        if (view_.Checkboxes()) result->SetChecked(false);
    }
    return result;
}

void TListItems::Delete(int index) {
    // The window's row is removed first, while the index still matches, and then the erase
    // destroys the item. The range is checked against the stored items even in owner-data mode.
    CheckIndex(index, static_cast<int>(items_.size()));
    if (view_.HandleAllocated())
        SendMessageW(view_.WindowHandle(), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    items_.erase(items_.begin() + index);
}

void TListItems::Clear() {
    // Also zeroes the virtual count, so an owner-data view is left with no rows.
    if (view_.HandleAllocated()) SendMessageW(view_.WindowHandle(), LVM_DELETEALLITEMS, 0, 0);
    items_.clear();
    virtualCount_ = 0;
}

void TListItems::BeginUpdate() {
    // The redraw lock is held on the view, and UpdateItems honours it when it turns redrawing back
    // on.
    view_.BeginRedrawLock();
}

void TListItems::EndUpdate() {
    view_.EndRedrawLock();
}

// ---- the view ------------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TListView, TWinControl)
RUNTIME_PROPERTY(BorderStyle, BorderStyle, SetBorderStyle).Default(bsSingle);
RUNTIME_PROPERTY(Checkboxes, Checkboxes, SetCheckboxes).Default(false);
RUNTIME_PROPERTY(Color, Color, SetColor).Default(clWindow);
RUNTIME_READONLY(Columns, Columns);
RUNTIME_PROPERTY(GridLines, GridLines, SetGridLines).Default(false);
RUNTIME_PROPERTY(HideSelection, HideSelection, SetHideSelection).Default(true);
RUNTIME_PROPERTY(IconOptions, IconOptions, SetIconOptions);
RUNTIME_PROPERTY(MultiSelect, MultiSelect, SetMultiSelect).Default(false);
RUNTIME_PROPERTY(OwnerData, OwnerData, SetOwnerData).Default(false);
RUNTIME_PROPERTY(ReadOnly, ReadOnly, SetReadOnly).Default(false);
RUNTIME_PROPERTY(RowSelect, RowSelect, SetRowSelect).Default(false);
RUNTIME_PROPERTY(ShowColumnHeaders, ShowColumnHeaders, SetShowColumnHeaders).Default(true);
RUNTIME_PROPERTY(SmallImages, SmallImages, SetSmallImages);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_PROPERTY(ViewStyle, ViewStyle, SetViewStyle).Default(vsIcon);
RUNTIME_FIELD(OnChange);
RUNTIME_FIELD(OnData);
RUNTIME_FIELD(OnSelectItem);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TListView)
GUI_MESSAGE(CN_NOTIFY, CNNotify)
GUI_END_MESSAGE_MAP

TListView::TListView(TComponent* owner)
    : TWinControl(owner),
      columns_(std::make_unique<TListColumns>(*this)),
      items_(std::make_unique<TListItems>(*this)),
      iconOptions_(std::make_unique<TIconOptions>(*this)) {
    // Clicks come from the control's notifications.
    SetControlStyle({});
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 250, 150);
}

TListView::~TListView() = default;

std::unique_ptr<TControlActionLink> TListView::CreateActionLink() {
    return std::make_unique<TListViewActionLink>(*this);
}

void TListView::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.SystemClassName = u"SysListView32";
    // viewStyle_ indexes this array, so the view style values 0 to 3 must stay in this order:
    // icon, small icon, list, report.
    static constexpr DWORD kViews[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    // LVS_SHAREIMAGELISTS stops the control destroying the image list it is given when it is
    // destroyed, so the image list component keeps ownership.
    params.Style |= kViews[viewStyle_] | LVS_SHAREIMAGELISTS | WS_CLIPCHILDREN;
    if (!multiSelect_) params.Style |= LVS_SINGLESEL;
    if (ownerData_) params.Style |= LVS_OWNERDATA;
    if (!hideSelection_) params.Style |= LVS_SHOWSELALWAYS;
    if (!showColumnHeaders_) params.Style |= LVS_NOCOLUMNHEADER;
    // Alignment, auto-arrange and label wrapping are window styles, read here from the icon
    // options each time the window is created.
    params.Style |= iconOptions_->Arrangement() == iaLeft ? LVS_ALIGNLEFT : LVS_ALIGNTOP;
    if (iconOptions_->AutoArrange()) params.Style |= LVS_AUTOARRANGE;
    if (!iconOptions_->WrapText()) params.Style |= LVS_NOLABELWRAP;
    if (borderStyle_ == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

// A new window starts empty. The extended styles, image list, columns and items are all pushed
// from the stored fields, so state set while there was no window shows up.
void TListView::CreateHandleDone() {
    UpdateExStyle();
    if (smallImages_ != nullptr)
        SendMessageW(WindowHandle(), LVM_SETIMAGELIST, LVSIL_SMALL,
                     reinterpret_cast<LPARAM>(smallImages_->Handle()));
    UpdateColumns();
    UpdateItems();
}

void TListView::DestroyWnd() {
    // The window keeps the check marks; the items keep them across a new window.
    if (!ownerData_) {
        // Checked() still reads the live window here, so the user's toggles go into checked_
        // before the window is lost.
        for (auto& item : items_->items_) item->checked_ = item->Checked();
        selected_ = -1;
        // Only the first selected item is remembered, so a multiple selection comes back as that
        // single item. selected_ is reset first so that no selection stays -1.
        if (TListItem* s = Selected()) selected_ = s->Index();
    }
    TWinControl::DestroyWnd();
}

void TListView::UpdateExStyle() {
    if (!HandleAllocated()) return;
    // Sent with a mask of 0, so the whole extended style is replaced. LVS_EX_LABELTIP is always
    // on, and any style not listed here is cleared.
    DWORD ex = LVS_EX_LABELTIP;
    if (checkboxes_) ex |= LVS_EX_CHECKBOXES;
    if (rowSelect_) ex |= LVS_EX_FULLROWSELECT;
    if (gridLines_) ex |= LVS_EX_GRIDLINES;
    SendMessageW(WindowHandle(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ex);
}

void TListView::UpdateColumns() {
    if (!HandleAllocated()) return;
    HWND window = WindowHandle();
    // Column 0 is deleted until the call fails, which empties the header whatever it held.
    while (SendMessageW(window, LVM_DELETECOLUMN, 0, 0)) {
    }
    static constexpr int kAlign[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER};
    for (int i = 0; i < columns_->Count(); ++i) {
        TListColumn* column = columns_->Items(i);
        // The wide text buffer must outlive the send below; it is declared inside the loop for
        // that reason.
        std::u16string text = runtime::AnsiToWide(column->caption_);
        LVCOLUMNW lv{};
        lv.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        // The control always left-aligns its first column, so the stored alignment applies only
        // from the second column on. alignment_ indexes kAlign in the order left, right, centre.
        lv.fmt = i == 0 ? LVCFMT_LEFT : kAlign[column->alignment_];
        lv.cx = column->width_;
        lv.pszText = reinterpret_cast<wchar_t*>(text.data());
        lv.iSubItem = i;
        SendMessageW(window, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&lv));
    }
}

void TListView::UpdateItems() {
    if (!HandleAllocated()) return;
    HWND window = WindowHandle();
    // Redrawing is off while all rows are rebuilt, so the window does not repaint once per insert.
    SendMessageW(window, WM_SETREDRAW, FALSE, 0);
    SendMessageW(window, LVM_DELETEALLITEMS, 0, 0);
    if (ownerData_) {
        // Owner-data windows hold no rows, only a count; the text comes later through OnData.
        SendMessageW(window, LVM_SETITEMCOUNT, static_cast<WPARAM>(items_->virtualCount_), 0);
    } else {
        for (size_t i = 0; i < items_->items_.size(); ++i) {
            TListItem* item = items_->items_[i].get();
            LVITEMW lv{};
            lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
            lv.iItem = static_cast<int>(i);
            lv.pszText = LPSTR_TEXTCALLBACKW;
            lv.iImage = I_IMAGECALLBACK;
            lv.lParam = reinterpret_cast<LPARAM>(item);
            SendMessageW(window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv));
            // Puts back the check marks saved by DestroyWnd or set while there was no window.
            if (checkboxes_) item->SetChecked(item->checked_);
        }
        // The single index remembered without a window is applied only if it still names an
        // existing item.
        if (selected_ >= 0 && selected_ < static_cast<int>(items_->items_.size()))
            items_->items_[static_cast<size_t>(selected_)]->SetSelected(true);
    }
    // Redrawing comes back only if no BeginUpdate lock is held.
    SendMessageW(window, WM_SETREDRAW, !RedrawLocked(), 0);
}

void TListView::ItemChanged(TListItem* item) {
    const int index = item->Index();
    if (HandleAllocated() && index >= 0)
        SendMessageW(WindowHandle(), LVM_UPDATE, static_cast<WPARAM>(index), 0);
}

TListItem* TListView::DataItem(int index) const {
    // One scratch item, created on first use, is reused by every call. It has no owner, so its
    // setters never touch the window.
    if (!dataItem_) dataItem_ = std::make_unique<TListItem>(nullptr);
    TListItem& item = *dataItem_;
    item.caption_.clear();
    item.subItems_->Clear();
    item.checked_ = false;
    item.imageIndex_ = -1;
    // The row index is passed in data_ so the OnData handler can tell which row to fill. Caption,
    // sub-items, check and image are reset first so nothing leaks in from the previous row.
    item.data_ = reinterpret_cast<void*>(static_cast<intptr_t>(index));
    OnData(const_cast<TListView*>(this), &item);
    return &item;
}

void TListView::SetViewStyle(TViewStyle value) {
    // View style, multi-select, hide-selection, column headers and border are window styles from
    // CreateParams, so changing any of them recreates the window.
    SetField(viewStyle_, value, [this] { RecreateWnd(); });
}
void TListView::SetMultiSelect(bool value) {
    SetField(multiSelect_, value, [this] { RecreateWnd(); });
}
void TListView::SetHideSelection(bool value) {
    SetField(hideSelection_, value, [this] { RecreateWnd(); });
}
void TListView::SetShowColumnHeaders(bool value) {
    SetField(showColumnHeaders_, value, [this] { RecreateWnd(); });
}
void TListView::SetBorderStyle(TBorderStyle value) {
    SetField(borderStyle_, value, [this] { RecreateWnd(); });
}

void TListView::SetOwnerData(bool value) {
    if (ownerData_ == value) return;
    // Items are cleared while the old mode is still in force, so stored items never mix with a
    // virtual count. The window is then recreated with or without LVS_OWNERDATA.
    items_->Clear();
    ownerData_ = value;
    RecreateWnd();
}

void TListView::SetCheckboxes(bool value) {
    // Checkboxes, row select and grid lines are extended styles, changed in place without a new
    // window. With no window, CreateHandleDone applies them later.
    checkboxes_ = value;
    UpdateExStyle();
}

void TListView::SetRowSelect(bool value) {
    rowSelect_ = value;
    UpdateExStyle();
}

void TListView::SetGridLines(bool value) {
    gridLines_ = value;
    UpdateExStyle();
}

void TListView::SetSmallImages(TCustomImageList* value) {
    // The free notification moves from the old list to the new one, so Notification can drop the
    // pointer if the list is destroyed.
    if (smallImages_ != nullptr) smallImages_->RemoveFreeNotification(this);
    smallImages_ = value;
    if (value != nullptr) value->FreeNotification(this);
    if (HandleAllocated())
        SendMessageW(WindowHandle(), LVM_SETIMAGELIST, LVSIL_SMALL,
                     reinterpret_cast<LPARAM>(value != nullptr ? value->Handle() : nullptr));
}

void TListView::Notification(TComponent* component, runtime::TOperation operation) {
    TWinControl::Notification(component, operation);
    // A destroyed image list is cleared here, which also detaches it from the window.
    if (operation == runtime::opRemove && component == smallImages_) SetSmallImages(nullptr);
}

TListItem* TListView::Selected() const {
    if (!HandleAllocated())
        return selected_ >= 0 && selected_ < items_->Count() ? items_->Item(selected_) : nullptr;
    const auto index = static_cast<int>(
        SendMessageW(WindowHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return index >= 0 ? items_->Item(index) : nullptr;
}

void TListView::SetSelected(TListItem* item) {
    if (HandleAllocated()) {
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED;
        // Index -1 applies the state to every row, and the zeroed state clears all selections
        // before the given item, if any, is selected.
        SendMessageW(WindowHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(&none));
    } else {
        selected_ = -1;
    }
    if (item != nullptr) item->SetSelected(true);
}

TListItem* TListView::ItemFocused() const {
    if (!HandleAllocated()) return nullptr;
    const auto index = static_cast<int>(
        SendMessageW(WindowHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    return index >= 0 ? items_->Item(index) : nullptr;
}

int TListView::SelCount() const {
    // Without a window at most one index is remembered, so the count is 0 or 1.
    if (!HandleAllocated()) return selected_ >= 0 ? 1 : 0;
    return static_cast<int>(SendMessageW(WindowHandle(), LVM_GETSELECTEDCOUNT, 0, 0));
}

TListItem* TListView::GetNextSelected(const TListItem* start) const {
    // Without a window there is at most one selected item, so any start item leaves nothing after
    // it.
    if (!HandleAllocated()) return start == nullptr ? Selected() : nullptr;
    const int from = start != nullptr ? start->Index() : -1;
    const auto index = static_cast<int>(
        SendMessageW(WindowHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(from), LVNI_SELECTED));
    return index >= 0 ? items_->Item(index) : nullptr;
}

TListItem* TListView::ItemAt(int x, int y) const {
    if (!HandleAllocated()) return nullptr;
    LVHITTESTINFO hit{};
    hit.pt = {x, y};
    const auto index = static_cast<int>(
        SendMessageW(WindowHandle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // x and y are client coordinates. A hit in a row's blank area is not LVHT_ONITEM, so it gives
    // nullptr.
    return index >= 0 && (hit.flags & LVHT_ONITEM) != 0 ? items_->Item(index) : nullptr;
}

void TListView::CNNotify(TMessage& msg) {
    const auto* header = reinterpret_cast<const NMHDR*>(msg.LParam);
    switch (header->code) {
        case LVN_GETDISPINFOW: {
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(msg.LParam);
            LVITEMW& lv = info->item;
            const int count = items_->Count();
            // Indexes outside the current count are ignored and the request gets no answer.
            if (lv.iItem < 0 || lv.iItem >= count) return;
            TListItem* item = ownerData_ ? DataItem(lv.iItem)
                                         : items_->items_[static_cast<size_t>(lv.iItem)].get();
            // Sub-item 0 is the caption, and column i maps to sub-item string i - 1. A column with
            // no matching string shows empty text.
            if ((lv.mask & LVIF_TEXT) != 0 && lv.cchTextMax > 0) {
                std::string text;
                if (lv.iSubItem == 0)
                    text = item->caption_;
                else if (lv.iSubItem - 1 < item->subItems_->Count())
                    text = item->subItems_->Strings(lv.iSubItem - 1);
                const std::u16string wide = runtime::AnsiToWide(text);
                // Truncated to leave room for the terminator: with cchTextMax 260 and a
                // 300-character caption, 259 characters are copied.
                const size_t n =
                    std::min<size_t>(wide.size(), static_cast<size_t>(lv.cchTextMax - 1));
                std::memcpy(lv.pszText, wide.data(), n * sizeof(char16_t));
                lv.pszText[n] = L'\0';
            }
            if ((lv.mask & LVIF_IMAGE) != 0) lv.iImage = item->imageIndex_;
            // Owner-data windows keep no per-item state, so the check box is supplied from the
            // checked_ that OnData set.
            if (ownerData_ && (lv.mask & LVIF_STATE) != 0 && checkboxes_) {
                lv.stateMask |= LVIS_STATEIMAGEMASK;
                lv.state = (lv.state & ~LVIS_STATEIMAGEMASK) | CheckState(item->checked_);
            }
            break;
        }
        case LVN_ITEMCHANGED: {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(msg.LParam);
            if ((change->uChanged & LVIF_STATE) == 0 || change->iItem < 0 ||
                change->iItem >= items_->Count())
                return;
            TListItem* item = items_->Item(change->iItem);
            // A change is reported only when the old state image was nonzero, so a row getting its
            // first box (0 to 1), as in Insert or UpdateItems, does not fire OnChange.
            if (((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK) != 0 &&
                (change->uOldState & LVIS_STATEIMAGEMASK) != 0)
                OnChange(this, item, ctState);
            // Fires for both selection and deselection; one notification can fire both events.
            if (((change->uNewState ^ change->uOldState) & LVIS_SELECTED) != 0)
                OnSelectItem(this, item, (change->uNewState & LVIS_SELECTED) != 0);
            break;
        }
        // Clicks reach Click and DblClick only through these notifications.
        case NM_DBLCLK:
            DblClick();
            break;
        case NM_CLICK:
            Click();
            break;
        default:
            break;
    }
}

}  // namespace gui
