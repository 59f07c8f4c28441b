/*
 * Wraps the system COMBOBOX window. The items live in items_, a string list that reports each
 * change back through the Sink hooks; those hooks pass the change to the window only while it
 * exists, and ItemsReset loads every item when the window is created. While there is no window,
 * itemIndex_ and text_ stand for the selection and the text. DestroyWnd saves the selection before
 * the window goes, and CreateHandleDone restores items, selection and text afterwards. The
 * window's selection and edit notifications update these fields first and then fire the events.
 */
#include <algorithm>

#include "gui/stdctrls.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

RUNTIME_BEGIN_CLASS(TCustomComboBox, TWinControl)
RUNTIME_PROPERTY(Color, Color, SetColor).Default(clWindow);
RUNTIME_PROPERTY(DropDownCount, DropDownCount, SetDropDownCount).Default(8);
RUNTIME_READONLY(Items, Items);
RUNTIME_PROPERTY(ItemIndex, ItemIndex, SetItemIndex).Default(-1);
RUNTIME_PROPERTY(MaxLength, MaxLength, SetMaxLength).Default(0);
RUNTIME_PROPERTY(Sorted, Sorted, SetSorted).Default(false);
RUNTIME_PROPERTY(Style, Style, SetStyle).Default(csDropDown);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_PROPERTY(Text, Text, SetText);
RUNTIME_FIELD(OnChange);
RUNTIME_FIELD(OnCloseUp);
RUNTIME_FIELD(OnDropDown);
RUNTIME_FIELD(OnSelect);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TCustomComboBox)
GUI_MESSAGE(CN_COMMAND, CNCommand)
GUI_MESSAGE(CM_WANTSPECIALKEY, CMWantSpecialKey)
GUI_END_MESSAGE_MAP

RUNTIME_BEGIN_CLASS(TComboBox, TCustomComboBox)
RUNTIME_END_CLASS

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner),
      items_(std::make_unique<TControlStrings>(*static_cast<TControlStrings::Sink*>(this))) {
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox() = default;

void TCustomComboBox::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.SystemClassName = u"COMBOBOX";
    // Indexed by style_, so the entries follow the order of TComboBoxStyle's values.
    static constexpr DWORD kStyles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST};
    params.Style |= kStyles[style_] | CBS_AUTOHSCROLL | CBS_HASSTRINGS | WS_VSCROLL;
    // A 21-high box showing 8 items becomes a window 21 + 8*16 + 2 = 151 high.
    if (style_ != csSimple) params.Height = DropDownHeight(params.Height);
    // The window's text is its edit's; the list is filled once it exists.
    if (style_ == csDropDownList) params.Caption.clear();
}

int TCustomComboBox::DropDownHeight(int height) const {
    // The window's height covers the dropped-down list.
    return height + std::max(1, dropDownCount_) * 16 + 2;
}

void TCustomComboBox::CreateHandleDone() {
    // A limit of 0 lets the edit take text of any length.
    SendMessageW(WindowHandle(), CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
    const std::u16string text = text_;
    ItemsReset();
    // A selected item already shows its text, and a drop-down list has no free text, so the saved
    // text goes back only in the other cases.
    if (itemIndex_ < 0 && style_ != csDropDownList)
        SetWindowTextW(WindowHandle(), reinterpret_cast<const wchar_t*>(text.c_str()));
}

void TCustomComboBox::DestroyWnd() {
    // The window's selection is read before the window goes, so a recreated window, as after
    // SetStyle, keeps it.
    itemIndex_ = ItemIndex();
    TWinControl::DestroyWnd();
}

void TCustomComboBox::UpdateBoundsRect(int left, int top, int width, int height) {
    if (HandleAllocated() && style_ != csSimple) {
        // A move alone leaves the size to the window: sized, the window
        // would stand at its dropped-down height until the combo box trims
        // it again, and is read back at that height meanwhile.
        const UINT keepSize = width == Width() && height == Height() ? SWP_NOSIZE : 0;
        SetWindowPos(WindowHandle(), nullptr, left, top, width, DropDownHeight(height),
                     SWP_NOZORDER | SWP_NOACTIVATE | keepSize);
        return;
    }
    TWinControl::UpdateBoundsRect(left, top, width, height);
}

void TCustomComboBox::ItemInserted(int index, const std::string& text) {
    // Without a window items_ alone holds the items; ItemsReset loads them once the window exists.
    if (!HandleAllocated()) return;
    const std::u16string wide = runtime::AnsiToWide(text);
    SendMessageW(WindowHandle(), CB_INSERTSTRING, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(wide.c_str()));
}

void TCustomComboBox::ItemDeleted(int index) {
    if (HandleAllocated())
        SendMessageW(WindowHandle(), CB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TCustomComboBox::ItemsReset() {
    if (!HandleAllocated()) return;
    HWND window = WindowHandle();
    SendMessageW(window, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < items_->Count(); ++i) {
        const std::u16string wide = runtime::AnsiToWide(items_->Strings(i));
        SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    // A saved index past the items falls back to -1, which leaves the window with no selection.
    if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
    SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
}

int TCustomComboBox::ItemIndex() const {
    // With a window, its own selection counts; itemIndex_ may lag behind it.
    if (!HandleAllocated()) return itemIndex_;
    return static_cast<int>(SendMessageW(WindowHandle(), CB_GETCURSEL, 0, 0));
}

void TCustomComboBox::SetItemIndex(int value) {
    // Any index outside the items becomes -1 instead of raising: 5 with three items gives -1. At
    // -1, text_ keeps its previous value.
    if (value < -1 || value >= items_->Count()) value = -1;
    itemIndex_ = value;
    if (value >= 0) text_ = runtime::AnsiToWide(items_->Strings(value));
    if (HandleAllocated())
        SendMessageW(WindowHandle(), CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

std::u16string TCustomComboBox::TextW() const {
    if (!HandleAllocated()) {
        // Without a window, a drop-down list's text is that of its selected item, or empty.
        if (style_ == csDropDownList)
            return itemIndex_ >= 0 ? runtime::AnsiToWide(items_->Strings(itemIndex_)) : u"";
        return text_;
    }
    return TWinControl::TextW();
}

void TCustomComboBox::SetTextW(const std::u16string& value) {
    // A drop-down list shows only its items: the text selects one.
    if (style_ == csDropDownList) {
        // The index IndexOf gives goes through SetItemIndex, which turns any index outside the
        // items into -1.
        SetItemIndex(items_->IndexOf(runtime::WideToAnsi(value)));
        return;
    }
    TWinControl::SetTextW(value);
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
    if (style_ == value) return;
    style_ = value;
    // The style bits take effect only when the window is created, so a change rebuilds the window.
    RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int value) {
    // At least 1. The count is read when the window is created or its bounds are next set.
    dropDownCount_ = std::max(1, value);
}

bool TCustomComboBox::DroppedDown() const {
    return HandleAllocated() && SendMessageW(WindowHandle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool value) {
    SendMessageW(Handle(), CB_SHOWDROPDOWN, value, 0);
}

void TCustomComboBox::CMWantSpecialKey(TMessage& msg) {
    // Enter and Escape close an open list; they reach the dialog's buttons
    // only while it is closed.
    const auto key = static_cast<uint16_t>(msg.WParam);
    // A result of 1 keeps Enter or Escape in the combo box while its list is open.
    msg.Result = (key == VK_ESCAPE || key == VK_RETURN) && DroppedDown() ? 1 : 0;
}

void TCustomComboBox::SetMaxLength(int value) {
    // A negative length is stored as 0, which means no limit.
    maxLength_ = std::max(0, value);
    if (HandleAllocated())
        SendMessageW(WindowHandle(), CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomComboBox::Clear() {
    items_->Clear();
    itemIndex_ = -1;
    // Goes through the base setter, so a drop-down list does not look up the empty text among its
    // items.
    TWinControl::SetTextW({});
}

void TCustomComboBox::CNCommand(TMessage& msg) {
    switch (HIWORD(msg.WParam)) {
        case CBN_SELCHANGE:
            // The selection is read back from the window, and text_ follows the chosen item.
            itemIndex_ = ItemIndex();
            if (itemIndex_ >= 0) text_ = runtime::AnsiToWide(items_->Strings(itemIndex_));
            OnSelect(this);
            OnChange(this);
            break;
        case CBN_EDITCHANGE:
            // Typing in the edit drops the selection, and only OnChange fires, not OnSelect.
            itemIndex_ = -1;
            OnChange(this);
            break;
        case CBN_DROPDOWN:
            OnDropDown(this);
            break;
        case CBN_CLOSEUP:
            OnCloseUp(this);
            break;
        default:
            break;
    }
}

}  // namespace gui
