/*
 * Keeps menu items as trees under each menu's hidden root item and turns them into Win32 menus on
 * demand. Each item gets a unique command identifier when it is constructed, recorded in a
 * file-wide map so that identifiers reported by Win32 lead back to items. Tree edits and most
 * property changes walk up to the owning menu and drop its cached native handle, and the next
 * Handle call rebuilds it through AppendTo. A main menu attached to a live window rebuilds and
 * reinstalls at once. Popup menus register themselves in a shared list, which TPopupList searches
 * to turn highlighted commands into application hints.
 */
#include "gui/menus.h"

#include <algorithm>
#include <map>

#include "gui/actions.h"
#include "gui/application.h"
#include "gui/errors.h"
#include "gui/forms.h"
#include "gui/graphic.h"
#include "gui/imagelist.h"
#include "gui/setfield.h"
#include "runtime/exceptions.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

namespace {

// Every live item by its command identifier (menus are main-thread only).
std::map<uint16_t, TMenuItem*>& ItemsByCommand() {
    // A function-local static built on first use. AllocateCommand adds entries and the item
    // destructor erases them, so the map holds only live items.
    static std::map<uint16_t, TMenuItem*> items;
    return items;
}

// Every live popup menu in construction order. TPopupMenu's constructor appends to it, its
// destructor removes from it, and TPopupList searches it.
std::vector<TPopupMenu*>& PopupMenuRegistry() {
    static std::vector<TPopupMenu*> menus;
    return menus;
}

// Hands out the next free identifier in 0x100..0xEFFF, wrapping from 0xEFFF back to 0x100 and
// skipping any still held. The first call yields 0x101, and 0x100 comes only after a wrap. The
// tries bound exceeds the 0xEF00 possible values, so EMenuError means every one is in use.
uint16_t AllocateCommand(TMenuItem* item) {
    static uint16_t next = 0x100;
    auto& items = ItemsByCommand();
    for (int tries = 0; tries < 0xF000; ++tries) {
        if (++next >= 0xF000) next = 0x100;
        if (items.emplace(next, item).second) return next;
    }
    throw EMenuError("Too many menu items");
}

}  // namespace

TMenuItem* FindMenuItem(uint16_t command) {
    const auto& items = ItemsByCommand();
    const auto found = items.find(command);
    return found == items.end() ? nullptr : found->second;
}

// Each '&' is dropped and the character after it kept, except that '&&' gives one '&'; a trailing
// '&' vanishes. Example: "&File" gives "File", and "A&&B" gives "A&B".
std::string StripHotkey(const std::string& caption) {
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&';
            ++i;
            if (i < caption.size() && caption[i] != '&') out += caption[i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

// ---- TMenuActionLink -----------------------------------------------------------------------

TMenuActionLink::TMenuActionLink(TMenuItem& item) : TActionLink(&item), item_(item) {}

// Linked only while the item still shows the action's caption, so the action does not overwrite a
// caption that was set on the item directly.
bool TMenuActionLink::IsCaptionLinked() const {
    return TActionLink::IsCaptionLinked() && item_.Caption() == CustomAction()->Caption();
}
// The same rule applies to the hint: it is linked only while the item's hint equals the action's.
bool TMenuActionLink::IsHintLinked() const {
    return TActionLink::IsHintLinked() && item_.Hint() == CustomAction()->Hint();
}
// Each setter forwards to the item only when that property is linked, so the action drives just
// the properties it is linked for.
void TMenuActionLink::SetCaption(const std::string& value) {
    if (IsCaptionLinked()) item_.SetCaption(value);
}
void TMenuActionLink::SetChecked(bool value) {
    if (IsCheckedLinked()) item_.SetChecked(value);
}
void TMenuActionLink::SetEnabled(bool value) {
    if (IsEnabledLinked()) item_.SetEnabled(value);
}
void TMenuActionLink::SetHint(const std::string& value) {
    if (IsHintLinked()) item_.SetHint(value);
}
void TMenuActionLink::SetImageIndex(int32_t value) {
    if (IsImageIndexLinked()) item_.SetImageIndex(value);
}
void TMenuActionLink::SetShortCut(TShortCut value) {
    if (IsShortCutLinked()) item_.SetShortCut(value);
}
void TMenuActionLink::SetVisible(bool value) {
    if (IsVisibleLinked()) item_.SetVisible(value);
}

// ---- TMenuItem -----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TMenuItem, runtime::TComponent)
RUNTIME_PROPERTY(Action, Action, SetAction);
RUNTIME_PROPERTY(AutoCheck, AutoCheck, SetAutoCheck).Default(false);
RUNTIME_PROPERTY(Caption, Caption, SetCaption);
RUNTIME_PROPERTY(Checked, Checked, SetChecked).Default(false);
RUNTIME_PROPERTY(Default, Default, SetDefault).Default(false);
RUNTIME_PROPERTY(Enabled, Enabled, SetEnabled).Default(true);
RUNTIME_PROPERTY(GroupIndex, GroupIndex, SetGroupIndex).Default(0);
RUNTIME_PROPERTY(Hint, Hint, SetHint);
RUNTIME_PROPERTY(ImageIndex, ImageIndex, SetImageIndex).Default(-1);
RUNTIME_PROPERTY(RadioItem, RadioItem, SetRadioItem).Default(false);
RUNTIME_PROPERTY(ShortCut, ShortCut, SetShortCut).Default(TShortCut{0});
RUNTIME_PROPERTY(Visible, Visible, SetVisible).Default(true);
RUNTIME_FIELD(OnClick);
RUNTIME_END_CLASS

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(AllocateCommand(this)) {}

// Unregisters the identifier and drops the action link first. Each child's parent_ is cleared
// before it is deleted, so the child's destructor does not call Remove on this item while the loop
// is editing items_.
TMenuItem::~TMenuItem() {
    ItemsByCommand().erase(command_);
    actionLink_.reset();
    // The items under this one go with it.
    while (!items_.empty()) {
        TMenuItem* child = items_.back();
        items_.pop_back();
        child->parent_ = nullptr;
        delete child;
    }
    // Detaching calls Changed on the parent, so its menu drops its native handle.
    if (parent_ != nullptr) parent_->Remove(this);
}

// These setters call Changed, which reaches the parent menu and drops its native handle so the
// next Handle rebuilds. SetHint and SetAutoCheck do not call Changed, as neither value appears in
// the native menu.
void TMenuItem::SetCaption(const std::string& value) {
    SetField(caption_, value, [this] { Changed(); });
}
void TMenuItem::SetEnabled(bool value) {
    SetField(enabled_, value, [this] { Changed(); });
}
void TMenuItem::SetVisible(bool value) {
    SetField(visible_, value, [this] { Changed(); });
}
void TMenuItem::SetDefault(bool value) {
    SetField(default_, value, [this] { Changed(); });
}
void TMenuItem::SetRadioItem(bool value) {
    SetField(radioItem_, value, [this] { Changed(); });
}
void TMenuItem::SetGroupIndex(int32_t value) {
    SetField(groupIndex_, value, [this] { Changed(); });
}
void TMenuItem::SetShortCut(TShortCut value) {
    SetField(shortCut_, value, [this] { Changed(); });
}
void TMenuItem::SetImageIndex(int32_t value) {
    SetField(imageIndex_, value, [this] { Changed(); });
}

void TMenuItem::SetChecked(bool value) {
    // Setting the current value returns here without calling Changed.
    if (checked_ == value) return;
    checked_ = value;
    // A checked radio item unchecks the others of its group.
    if (value && radioItem_ && parent_ != nullptr) {
        // Siblings are cleared through checked_ directly rather than SetChecked, so there is no
        // recursion and one Changed covers the whole group. Only siblings under the same parent
        // that have RadioItem set and the same GroupIndex are affected.
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
                sibling->checked_ = false;
    }
    Changed();
}

TBasicAction* TMenuItem::Action() const {
    return actionLink_ ? actionLink_->Action() : nullptr;
}

void TMenuItem::SetAction(TBasicAction* value) {
    // A null action drops the link and leaves the item's current values as they are.
    if (value == nullptr) {
        actionLink_.reset();
        return;
    }
    if (!actionLink_) actionLink_ = CreateActionLink();
    actionLink_->SetAction(value);
    // Registering for free notification lets Notification drop the link when the action is
    // destroyed.
    value->FreeNotification(this);
    // While loading, what the layout gave the item itself wins.
    const bool checkDefaults = ComponentState().Contains(runtime::csLoading);
    // Values are copied only from a TCustomAction. While loading, each is taken only if the item
    // still holds its default: empty caption or hint, image -1, shortcut 0, unchecked, enabled and
    // visible.
    if (auto* action = dynamic_cast<TCustomAction*>(value)) {
        if (!checkDefaults || caption_.empty()) SetCaption(action->Caption());
        if (!checkDefaults || hint_.empty()) SetHint(action->Hint());
        if (!checkDefaults || imageIndex_ == -1) SetImageIndex(action->ImageIndex());
        if (!checkDefaults || shortCut_ == 0) SetShortCut(action->ShortCut());
        if (!checkDefaults || !checked_) SetChecked(action->Checked());
        if (!checkDefaults || enabled_) SetEnabled(action->Enabled());
        if (!checkDefaults || visible_) SetVisible(action->Visible());
    }
}

std::unique_ptr<TMenuActionLink> TMenuItem::CreateActionLink() {
    return std::make_unique<TMenuActionLink>(*this);
}

void TMenuItem::Notification(TComponent* component, runtime::TOperation operation) {
    TComponent::Notification(component, operation);
    // When the linked action is destroyed the link goes with it, so Action() returns nullptr
    // afterwards.
    if (operation == runtime::opRemove && actionLink_ && component == actionLink_->Action())
        actionLink_.reset();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

// Valid indexes run from 0 to Count inclusive, where Count appends. An item already under any
// parent is refused, so it must be removed from there first.
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (item->parent_ != nullptr)
        throw EMenuError("Menu item " + item->Name() + " is already inserted");
    if (index < 0 || index > Count()) throw EMenuError("Menu index out of range");
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    // Removing an item that is not a child does nothing and calls no Changed.
    if (it == items_.end()) return;
    items_.erase(it);
    item->parent_ = nullptr;
    Changed();
}

// Each deleted child's destructor calls Remove on this item, which shrinks items_ and so ends the
// loop.
void TMenuItem::Clear() {
    while (!items_.empty()) delete items_.back();
}

// Walks up to the root. Only a menu's root has menu_ set, so a tree not attached to a menu gives
// nullptr.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* item = this;
    while (item->parent_ != nullptr) item = item->parent_;
    return item->menu_;
}

// Searches depth-first, this item first and then the children in order; the first match wins.
TMenuItem* TMenuItem::Find(uint16_t command) {
    if (command_ == command) return this;
    for (TMenuItem* child : items_)
        if (TMenuItem* found = child->Find(command)) return found;
    return nullptr;
}

std::u16string TMenuItem::NativeText() const {
    std::u16string text = runtime::AnsiToWide(caption_);
    // With no shortcut (0) the text is the caption alone; otherwise a TAB separates the caption
    // from the shortcut's text.
    if (shortCut_ != 0) text += u"\t" + runtime::AnsiToWide(ShortCutToText(shortCut_));
    return text;
}

void TMenuItem::Changed() {
    if (TMenu* menu = GetParentMenu()) menu->MenuChanged();
}

void TMenuItem::Click() {
    if (!enabled_) return;
    // AutoCheck toggles the check, except that a checked radio item stays checked when it is
    // clicked again.
    if (autoCheck_ && !(checked_ && radioItem_)) SetChecked(!checked_);
    TBasicAction* action = Action();
    const bool sameAsAction = IsActionExecute(OnClick, action);
    // OnClick runs when it is set and IsActionExecute says it is not the action's own handler;
    // otherwise a linked action executes. With neither, the click only toggles the check.
    if (OnClick && !sameAsAction)
        OnClick(this);
    else if (actionLink_)
        actionLink_->Execute(this);
}

TComponent* TMenuItem::GetParentComponent() const {
    // Items directly under a menu's hidden root report the menu itself, so the root never appears
    // as a parent component.
    if (parent_ != nullptr && parent_->menu_ != nullptr) return parent_->menu_;
    return parent_;
}

// Detaches first, then attaches under the menu's root or under the given item. Any other kind of
// parent leaves the item detached.
void TMenuItem::SetParentComponent(TComponent* parent) {
    if (parent_ != nullptr) parent_->Remove(this);
    if (auto* menu = dynamic_cast<TMenu*>(parent))
        menu->Items()->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(parent))
        item->Add(this);
}

void TMenuItem::GetChildren(const runtime::TGetChildProc& proc, TComponent* root) {
    // Iterates over a copy so proc may change items_; only children owned by root are reported.
    for (TMenuItem* child : std::vector<TMenuItem*>(items_))
        if (child->Owner() == root) proc(*child);
}

void TMenuItem::AppendTo(HMENU menu) {
    // A hidden item is skipped together with its whole subtree.
    if (!visible_) return;
    if (IsLine()) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        return;
    }
    std::u16string text = NativeText();
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
    info.fType = radioItem_ ? MFT_RADIOCHECK : MFT_STRING;
    TMenu* parentMenu = GetParentMenu();
    const bool ownerDraw = parentMenu != nullptr && parentMenu->OwnerDraw();
    if (ownerDraw) {
        info.fType |= MFT_OWNERDRAW;
        info.fMask |= MIIM_DATA;
        // The item's own address is stored as the item data so that owner-draw messages can reach
        // the item.
        info.dwItemData = reinterpret_cast<ULONG_PTR>(this);
    }
    info.fState = (enabled_ ? MFS_ENABLED : MFS_DISABLED) | (checked_ ? MFS_CHECKED : 0) |
                  (default_ ? MFS_DEFAULT : 0);
    info.wID = command_;
    // text stays alive until InsertMenuItemW, which copies the string.
    info.dwTypeData = reinterpret_cast<wchar_t*>(text.data());
    if (!items_.empty()) {
        // Children go into a fresh popup menu, built recursively and attached as this item's
        // submenu.
        HMENU sub = CreatePopupMenu();
        for (TMenuItem* child : items_) child->AppendTo(sub);
        info.fMask |= MIIM_SUBMENU;
        info.hSubMenu = sub;
    }
    // Drops the bitmap of the previous build before a new one is made.
    image_.Reset();
    // A bitmap is attached only when the menu is not owner-drawn and ImageIndex lies in 0..Count-1
    // of the menu's image list.
    if (!ownerDraw && imageIndex_ >= 0 && parentMenu != nullptr &&
        parentMenu->Images() != nullptr && imageIndex_ < parentMenu->Images()->Count()) {
        // Any fully transparent pixel also has its colour zeroed, since premultiplied alpha
        // requires zero colour wherever alpha is zero.
        TBitmap image;
        parentMenu->Images()->GetBitmap(imageIndex_, image);
        // Menus draw 32-bit bitmaps with premultiplied alpha.
        for (int y = 0; y < image.Height(); ++y)
            for (uint32_t& p : std::span(image.ScanLine(y), static_cast<size_t>(image.Width())))
                if ((p >> 24) == 0) p = 0;
        // CopyImage makes a DIB section owned by image_, which keeps it until the next build so
        // the native menu can go on drawing it.
        image_.Reset(static_cast<HBITMAP>(
            CopyImage(image.Handle(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        info.fMask |= MIIM_BITMAP;
        info.hbmpItem = image_.Get();
    }
    // Appended by position at the menu's current end.
    InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
}

// ---- TMenu ---------------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TMenu, runtime::TComponent)
RUNTIME_PROPERTY(Images, Images, SetImages);
RUNTIME_PROPERTY(OwnerDraw, OwnerDraw, SetOwnerDraw).Default(false);
RUNTIME_END_CLASS

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr)) {
    // The root item has no owner and points back to this menu, which is how GetParentMenu finds
    // the menu.
    items_->menu_ = this;
}

TMenu::~TMenu() {
    // Freeing the entries first lets their Changed calls still reach this menu; menu_ is then
    // cleared before the root itself is destroyed.
    items_->Clear();
    items_->menu_ = nullptr;
}

// Moves the free notification from the old image list to the new one and rebuilds, even when the
// same list is set again.
void TMenu::SetImages(TCustomImageList* value) {
    if (images_ != nullptr) images_->RemoveFreeNotification(this);
    images_ = value;
    if (value != nullptr) value->FreeNotification(this);
    MenuChanged();
}

void TMenu::SetOwnerDraw(bool value) {
    SetField(ownerDraw_, value, [this] { MenuChanged(); });
}

void TMenu::Notification(TComponent* component, runtime::TOperation operation) {
    TComponent::Notification(component, operation);
    // A destroyed image list is forgotten and the menu rebuilt without images.
    if (operation == runtime::opRemove && component == images_) {
        images_ = nullptr;
        MenuChanged();
    }
}

HMENU TMenu::Handle() {
    // Built lazily; MenuChanged empties handle_, so the next call rebuilds from the current items.
    if (!handle_) handle_.Reset(MakeHandle());
    return handle_.Get();
}

HMENU TMenu::MakeHandle() {
    HMENU menu = CreatePopupMenu();
    // Only the root's children are appended; the root itself has no native item.
    for (TMenuItem* item : items_->items_) item->AppendTo(menu);
    return menu;
}

void TMenu::MenuChanged() {
    handle_.Reset();
}

bool TMenu::DispatchCommand(uint16_t command) {
    TMenuItem* item = items_->Find(command);
    // The root also holds a command identifier but has no native item, so it is never clicked.
    if (item == nullptr || item == items_.get()) return false;
    item->Click();
    return true;
}

bool TMenu::IsShortCut(TShortCut shortCut) {
    // Walks the tree depth-first in menu order using an explicit stack, pushing children reversed
    // so the first child pops first. For entries A (with B, C) and D, the order is A, B, C, D.
    // Hidden or disabled items are skipped along with their subtrees, and only items without
    // children can match.
    std::vector<TMenuItem*> stack(items_->items_.rbegin(), items_->items_.rend());
    while (!stack.empty()) {
        TMenuItem* item = stack.back();
        stack.pop_back();
        if (!item->Visible() || !item->Enabled()) continue;
        if (item->ShortCut() == shortCut && item->Count() == 0) {
            item->Click();
            return true;
        }
        stack.insert(stack.end(), item->items_.rbegin(), item->items_.rend());
    }
    return false;
}

std::string TMenu::HintOf(uint16_t command) {
    TMenuItem* item = items_->Find(command);
    // An unknown command gives an empty string.
    return item != nullptr ? GetLongHint(item->Hint()) : std::string();
}

void TMenu::GetChildren(const runtime::TGetChildProc& proc, TComponent* root) {
    items_->GetChildren(proc, root);
}

// ---- TMainMenu -----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TMainMenu, TMenu)
RUNTIME_END_CLASS

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

void TMainMenu::SetWindow(HWND window) {
    // Only records the window; MenuChanged uses it to reinstall the menu.
    window_ = window;
}

HMENU TMainMenu::MakeHandle() {
    // A menu bar rather than a popup, so the top-level items lie across the bar.
    HMENU menu = CreateMenu();
    for (TMenuItem* item : Items()->items_) item->AppendTo(menu);
    return menu;
}

void TMainMenu::MenuChanged() {
    // Without a live window, only the cached handle is dropped. Otherwise Release empties handle_
    // so that Handle builds anew, and the local old destroys the previous menu when the function
    // returns.
    if (window_ == nullptr || !IsWindow(window_)) {
        TMenu::MenuChanged();
        return;
    }
    // The bar shows the new menu before the old one goes.
    TMenuHandle old(handle_.Release());
    ::SetMenu(window_, Handle());
    // Redraws the bar so the window shows the new items.
    DrawMenuBar(window_);
}

// ---- TPopupMenu ----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TPopupMenu, TMenu)
RUNTIME_PROPERTY(Alignment, Alignment, SetAlignment).Default(paLeft);
RUNTIME_PROPERTY(AutoPopup, AutoPopup, SetAutoPopup).Default(true);
RUNTIME_PROPERTY(TrackButton, TrackButton, SetTrackButton).Default(tbRightButton);
RUNTIME_FIELD(OnPopup);
RUNTIME_END_CLASS

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {
    PopupMenuRegistry().push_back(this);
}

TPopupMenu::~TPopupMenu() {
    auto& menus = PopupMenuRegistry();
    menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
}

void TPopupMenu::SetPopupComponent(TComponent* value) {
    // Keeps a free notification only on the current component, so Notification clears the pointer
    // when that component is destroyed.
    if (popupComponent_ != nullptr) popupComponent_->RemoveFreeNotification(this);
    popupComponent_ = value;
    if (value != nullptr) value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, runtime::TOperation operation) {
    TMenu::Notification(component, operation);
    if (operation == runtime::opRemove && component == popupComponent_) popupComponent_ = nullptr;
}

void TPopupMenu::DoPopup() {
    OnPopup(this);
}

void TPopupMenu::Popup(int x, int y) {
    // The point is stored before OnPopup runs, so the handler can read PopupPoint.
    popupPoint_ = {x, y};
    DoPopup();
    // The menu belongs to the form of the control it opened for.
    HWND owner = nullptr;
    // The owner falls back in turn: the popup component's form if its window exists, then the
    // active window, then the application's window.
    if (auto* control = dynamic_cast<TControl*>(popupComponent_)) {
        if (TCustomForm* form = GetParentForm(control); form != nullptr && form->HandleAllocated())
            owner = form->WindowHandle();
    }
    if (owner == nullptr) owner = GetActiveWindow();
    if (owner == nullptr && Application != nullptr) owner = Application->Handle();
    // Indexed by alignment_, whose order paLeft, paRight, paCenter matches this table.
    static constexpr UINT kAlign[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen identifier, 0 when none, instead of
    // posting WM_COMMAND; TPM_NONOTIFY stops it sending notification messages while tracking.
    const UINT flags = kAlign[alignment_] | (trackButton_ == tbRightButton ? TPM_RIGHTBUTTON : 0) |
                       TPM_RETURNCMD | TPM_NONOTIFY;
    // Bringing the owner to the foreground, and posting WM_NULL after tracking, follow the usual
    // Win32 practice for TrackPopupMenu so the menu closes when the user clicks outside it.
    if (GetForegroundWindow() != owner) SetForegroundWindow(owner);
    const UINT command =
        static_cast<UINT>(TrackPopupMenu(Handle(), flags, x, y, 0, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    // The chosen item runs now that the menu has closed.
    if (command != 0) DispatchCommand(static_cast<uint16_t>(command));
}

// ---- TPopupList ----------------------------------------------------------------------------

namespace {

TPopupList*& CurrentPopupList() {
    // Null until SetPopupList puts a list in place; the list is not owned here.
    static TPopupList* current = nullptr;
    return current;
}

}  // namespace

const std::vector<TPopupMenu*>& TPopupList::Menus() {
    return PopupMenuRegistry();
}

TMenuItem* TPopupList::SelectedItem(const TMessage& msg) {
    const UINT flags = HIWORD(msg.WParam);
    auto* menu = reinterpret_cast<HMENU>(msg.LParam);
    // A null menu or flags of 0xFFFF gives nullptr; together they mark a closed menu.
    if (menu == nullptr || flags == 0xFFFF) return nullptr;
    UINT command = LOWORD(msg.WParam);
    // With MF_POPUP the low word is the item's position, not an identifier, so the identifier is
    // read by position. AppendTo gave a submenu's item the owning item's command.
    if ((flags & MF_POPUP) != 0) {
        // The position of the submenu's item: its identifier is the item's.
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID;
        if (!GetMenuItemInfoW(menu, command, TRUE, &info)) return nullptr;
        command = info.wID;
    }
    // Every registered popup is searched in construction order, and a match on a popup's root is
    // ignored.
    for (TPopupMenu* popup : Menus()) {
        TMenuItem* item = popup->Items()->Find(static_cast<uint16_t>(command));
        if (item != nullptr && item != popup->Items()) return item;
    }
    return nullptr;
}

bool TPopupList::WndProc(TMessage& msg) {
    // Only WM_MENUSELECT is handled; any other message, WM_ENTERMENULOOP included, returns false.
    if (msg.Msg != WM_MENUSELECT) return false;
    TMenuItem* item = SelectedItem(msg);
    if (item == nullptr) return false;
    if (Application != nullptr) Application->SetHint(GetLongHint(item->Hint()));
    return true;
}

TPopupList& PopupList() {
    // A function-local fallback list, used whenever no other list has been set.
    static TPopupList own;
    TPopupList* current = CurrentPopupList();
    return current != nullptr ? *current : own;
}

void SetPopupList(TPopupList* list) {
    CurrentPopupList() = list;
}

}  // namespace gui
