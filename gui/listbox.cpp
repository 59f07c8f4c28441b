/*
 * TControlStrings is a string list that reports each change to its sink. TCustomListBox is that
 * sink and mirrors the items into a system LISTBOX while its window exists. When there is no
 * window, the item index and multi-selection are kept in itemIndex_ and selected_. DestroyWnd
 * saves them from the window, and ItemsReset puts them back when a new window is filled. Selection
 * changes made in the window reach itemIndex_ through CNCommand.
 */
#include <algorithm>

#include "gui/stdctrls.h"
#include "runtime/exceptions.h"
#include "runtime/list.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

// ---- TControlStrings ----------------------------------------------------------------------------

void TControlStrings::InsertItem(int index, std::string_view s, runtime::TObject* object) {
    // The list changes first, so the sink sees the item already at its final index.
    TStringList::InsertItem(index, s, object);
    sink_.ItemInserted(index, std::string(s));
}

void TControlStrings::Put(int index, std::string_view s) {
    // The window's item is replaced by deleting it and inserting the new text at the same index.
    TStringList::Put(index, s);
    sink_.ItemDeleted(index);
    sink_.ItemInserted(index, std::string(s));
}

void TControlStrings::Delete(int index) {
    TStringList::Delete(index);
    sink_.ItemDeleted(index);
}

void TControlStrings::Clear() {
    TStringList::Clear();
    sink_.ItemsReset();
}

void TControlStrings::Exchange(int index1, int index2) {
    TStringList::Exchange(index1, index2);
    // Exchange, Move and the sorts rebuild the whole window instead of tracking positions.
    sink_.ItemsReset();
}

void TControlStrings::Move(int curIndex, int newIndex) {
    TStringList::Move(curIndex, newIndex);
    sink_.ItemsReset();
}

void TControlStrings::Sort() {
    TStringList::Sort();
    sink_.ItemsReset();
}

void TControlStrings::CustomSort(const runtime::TStringListSortCompare& compare) {
    TStringList::CustomSort(compare);
    sink_.ItemsReset();
}

// ---- TCustomListBox ------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TCustomListBox, TWinControl)
RUNTIME_PROPERTY(BorderStyle, BorderStyle, SetBorderStyle).Default(bsSingle);
RUNTIME_PROPERTY(Color, Color, SetColor).Default(clWindow);
RUNTIME_READONLY(Items, Items);
RUNTIME_PROPERTY(ItemIndex, ItemIndex, SetItemIndex).Default(-1);
RUNTIME_PROPERTY(MultiSelect, MultiSelect, SetMultiSelect).Default(false);
RUNTIME_PROPERTY(Sorted, Sorted, SetSorted).Default(false);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TCustomListBox)
GUI_MESSAGE(CN_COMMAND, CNCommand)
GUI_END_MESSAGE_MAP

RUNTIME_BEGIN_CLASS(TListBox, TCustomListBox)
RUNTIME_END_CLASS

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner),
      items_(std::make_unique<TControlStrings>(*static_cast<TControlStrings::Sink*>(this))) {
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetColor(clWindow);
    SetTabStop(true);
    // The default size is 121 x 97 pixels.
    SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox() = default;

void TCustomListBox::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.SystemClassName = u"LISTBOX";
    // The box keeps its own copies of the strings. Its height is not rounded to whole items. It
    // sends the selection and double-click notifications that CNCommand handles.
    params.Style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | WS_VSCROLL;
    // Extended selection is chosen only when the window is created, which is why SetMultiSelect
    // rebuilds it.
    if (multiSelect_) params.Style |= LBS_EXTENDEDSEL;
    if (borderStyle_ == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateHandleDone() {
    // A new window starts empty and is filled from the items.
    ItemsReset();
}

void TCustomListBox::DestroyWnd() {
    // The state is read from the window before it goes, so ItemsReset can restore it on the next
    // window.
    itemIndex_ = ItemIndex();
    if (multiSelect_) {
        selected_.assign(static_cast<size_t>(items_->Count()), false);
        for (int i = 0; i < items_->Count(); ++i) selected_[static_cast<size_t>(i)] = Selected(i);
    }
    TWinControl::DestroyWnd();
}

void TCustomListBox::ItemInserted(int index, const std::string& text) {
    if (!HandleAllocated()) return;
    // The text is converted to UTF-16 for the wide message and lives until SendMessageW returns.
    const std::u16string wide = runtime::AnsiToWide(text);
    SendMessageW(WindowHandle(), LB_INSERTSTRING, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(wide.c_str()));
}

void TCustomListBox::ItemDeleted(int index) {
    if (HandleAllocated())
        SendMessageW(WindowHandle(), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TCustomListBox::ItemsReset() {
    if (!HandleAllocated()) return;
    HWND window = WindowHandle();
    // Redrawing is held off during the refill, then turned back on with a single invalidate.
    SendMessageW(window, WM_SETREDRAW, FALSE, 0);
    SendMessageW(window, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < items_->Count(); ++i) {
        const std::u16string wide = runtime::AnsiToWide(items_->Strings(i));
        SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    if (multiSelect_) {
        // Only indexes that were both saved and still exist are restored.
        for (size_t i = 0; i < selected_.size() && i < static_cast<size_t>(items_->Count()); ++i)
            SendMessageW(window, LB_SETSEL, selected_[i], static_cast<LPARAM>(i));
    } else {
        // An itemIndex_ of -1 clears the selection.
        SendMessageW(window, LB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
    }
    SendMessageW(window, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window, nullptr, TRUE);
}

int TCustomListBox::ItemIndex() const {
    if (!HandleAllocated()) return itemIndex_;
    // In multi-select the caret counts only when its item is selected. A caret on unselected item
    // 3 gives -1.
    const UINT message = multiSelect_ ? LB_GETCARETINDEX : LB_GETCURSEL;
    const auto index = static_cast<int>(SendMessageW(WindowHandle(), message, 0, 0));
    return multiSelect_ && index >= 0 && !Selected(index) ? -1 : index;
}

void TCustomListBox::SetItemIndex(int value) {
    // Any value outside -1..Count-1 becomes -1.
    if (value < -1 || value >= items_->Count()) value = -1;
    itemIndex_ = value;
    if (!HandleAllocated()) return;
    if (multiSelect_) {
        // An item index of -1 in LB_SETSEL applies to every item, so this clears the whole
        // selection first.
        SendMessageW(WindowHandle(), LB_SETSEL, FALSE, -1);
        if (value >= 0) SendMessageW(WindowHandle(), LB_SETSEL, TRUE, value);
        // The caret goes to the chosen item, or to item 0 when none is chosen.
        SendMessageW(WindowHandle(), LB_SETCARETINDEX, static_cast<WPARAM>(std::max(value, 0)),
                     FALSE);
    } else {
        SendMessageW(WindowHandle(), LB_SETCURSEL, static_cast<WPARAM>(value), 0);
    }
}

void TCustomListBox::SetMultiSelect(bool value) {
    if (multiSelect_ == value) return;
    multiSelect_ = value;
    RecreateWnd();
}

bool TCustomListBox::Selected(int index) const {
    // Both the stored and the window's answers are guarded by the same range check.
    if (index < 0 || index >= items_->Count())
        runtime::TList::Error(runtime::SListIndexError, index);
    // Without a window the stored state answers: selected_ in multi-select, otherwise a match with
    // itemIndex_.
    if (!HandleAllocated())
        return multiSelect_ ? (static_cast<size_t>(index) < selected_.size() &&
                               selected_[static_cast<size_t>(index)])
                            : index == itemIndex_;
    // LB_GETSEL returns a positive value for a selected item and a negative one on error.
    return SendMessageW(WindowHandle(), LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

void TCustomListBox::SetSelected(int index, bool value) {
    if (index < 0 || index >= items_->Count())
        runtime::TList::Error(runtime::SListIndexError, index);
    // Single selection maps onto ItemIndex. Deselecting an item other than the current one changes
    // nothing.
    if (!multiSelect_) {
        if (value)
            SetItemIndex(index);
        else if (ItemIndex() == index)
            SetItemIndex(-1);
        return;
    }
    // selected_ grows here to cover items added since it was last filled.
    if (selected_.size() < static_cast<size_t>(items_->Count()))
        selected_.resize(static_cast<size_t>(items_->Count()));
    selected_[static_cast<size_t>(index)] = value;
    if (HandleAllocated()) SendMessageW(WindowHandle(), LB_SETSEL, value, index);
}

int TCustomListBox::SelCount() const {
    // Single selection counts 0 or 1.
    if (!multiSelect_) return ItemIndex() >= 0 ? 1 : 0;
    int count = 0;
    for (int i = 0; i < items_->Count(); ++i) count += Selected(i) ? 1 : 0;
    return count;
}

void TCustomListBox::SetBorderStyle(TBorderStyle value) {
    if (borderStyle_ == value) return;
    borderStyle_ = value;
    RecreateWnd();
}

int TCustomListBox::ItemHeight() const {
    // Without a window a fixed 13 pixels is reported.
    if (!HandleAllocated()) return 13;
    return static_cast<int>(SendMessageW(WindowHandle(), LB_GETITEMHEIGHT, 0, 0));
}

void TCustomListBox::CNCommand(TMessage& msg) {
    switch (HIWORD(msg.WParam)) {
        case LBN_SELCHANGE:
            // itemIndex_ is updated before Click, so handlers and later reads made without a
            // window see the new index.
            itemIndex_ = ItemIndex();
            Click();
            break;
        case LBN_DBLCLK:
            DblClick();
            break;
        default:
            break;
    }
}

}  // namespace gui
