/*
 * Gives a menu item a UTF-16 caption and hint that stay in step with its 8-bit Caption and Hint,
 * and writes the wide caption into the native Windows menu item. The getters refresh cached wide
 * strings from the 8-bit values through SyncedWide, and the setters write both through
 * SyncedAssign. The action link compares and copies wide action values, and SetAction takes them
 * over when an action is linked. UpdateNativeCaption builds the text with NativeText and writes it
 * only when the native string differs. For its lifetime, a popup list replaces the current one and
 * turns menu selection into the wide application hint.
 */
#include "controls/unicode/unimenus_win.h"

#include <algorithm>
#include <array>

#include "controls/unicode/hotkeys.h"
#include "controls/unicode/uniactions_win.h"
#include "controls/unicode/uniapp_win.h"
#include "controls/unicode/unicontrols_win.h"
#include "controls/unicode/widecaption.h"
#include "runtime/exceptions.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace controls::unicode {

RUNTIME_BEGIN_CLASS(TUniMenuItem, gui::TMenuItem)
RUNTIME_PROPERTY(Caption, WideCaption, SetWideCaption).Stored(&Self::WideCaptionStored);
RUNTIME_PROPERTY(Hint, WideHint, SetWideHint).Stored(&Self::WideHintStored);
RUNTIME_END_CLASS

std::u16string TUniMenuItem::WideCaption() const {
    // WideCarryHotkey runs before the sync so that a hotkey the class library moved in the 8-bit
    // caption lands in the cached wide caption; caption_ is mutable, so this const getter can
    // update that cache.
    caption_ = WideCarryHotkey(caption_, Caption());
    return SyncedWide(caption_, Caption());
}

void TUniMenuItem::SetWideCaption(const std::u16string& value) {
    SyncedAssign(value, caption_, Caption(), [this](const std::string& s) { SetCaption(s); });
}

std::u16string TUniMenuItem::WideHint() const {
    return SyncedWide(hint_, Hint());
}

void TUniMenuItem::SetWideHint(const std::u16string& value) {
    SyncedAssign(value, hint_, Hint(), [this](const std::string& s) { SetHint(s); });
}

bool TUniMenuItem::WideCaptionStored() const {
    const auto* action = dynamic_cast<const gui::TCustomAction*>(Action());
    // Stored when no custom action is linked, or when the wide caption differs from the action's
    // under WideSameCaption's comparison.
    return action == nullptr || !WideSameCaption(WideActionCaption(*action), WideCaption());
}

bool TUniMenuItem::WideHintStored() const {
    const auto* action = dynamic_cast<const gui::TCustomAction*>(Action());
    return action == nullptr || WideActionHint(*action) != WideHint();
}

void TUniMenuItem::SetAction(gui::TBasicAction* value) {
    // While loading, a caption or hint already read from the stream is kept and only empty ones
    // are taken from the action; at other times both are always taken.
    const bool checkDefaults = ComponentState().Contains(runtime::csLoading);
    const bool takeCaption = !checkDefaults || WideCaption().empty();
    const bool takeHint = !checkDefaults || WideHint().empty();
    gui::TMenuItem::SetAction(value);
    auto* action = dynamic_cast<gui::TCustomAction*>(value);
    // Only actions with a wide helper supply wide values; for any other action, the base class's
    // 8-bit handling stands.
    if (action == nullptr || WideActionHelper(action) == nullptr) return;
    if (takeCaption) SetWideCaption(WideActionCaption(*action));
    if (takeHint) SetWideHint(WideActionHint(*action));
}

void TUniMenuItem::DefineProperties(runtime::TFiler& filer) {
    gui::TMenuItem::DefineProperties(filer);
    DefineWideProperties(filer, *this);
}

std::u16string TUniMenuItem::NativeText() const {
    std::u16string text = WideCaption();
    const gui::TMenu* menu = GetParentMenu();
    const bool onMainBar = menu != nullptr && Parent() == menu->Items() &&
                           dynamic_cast<const gui::TMainMenu*>(menu) != nullptr;
    // Shortcut text follows a TAB only on items without sub-items that are not top-level entries
    // of a TMainMenu, and only when the text is non-empty.
    if (Count() == 0 && ShortCut() != gui::scNone && !onMainBar) {
        const std::u16string shortCut = WideShortCutToText(ShortCut());
        if (!shortCut.empty()) text += u"\t" + shortCut;
    }
    return text;
}

std::u16string TUniMenuItem::ShownShortCut() const {
    return ShortCut() == gui::scNone ? std::u16string() : WideShortCutToText(ShortCut());
}

std::unique_ptr<gui::TMenuActionLink> TUniMenuItem::CreateActionLink() {
    return std::make_unique<TUniMenuActionLink>(*this);
}

bool TUniMenuActionLink::IsCaptionLinked() const {
    return gui::TMenuActionLink::IsCaptionLinked() &&
           WideSameCaption(WideActionCaption(*CustomAction()), item_.WideCaption());
}

bool TUniMenuActionLink::IsHintLinked() const {
    return gui::TMenuActionLink::IsHintLinked() &&
           WideActionHint(*CustomAction()) == item_.WideHint();
}

void TUniMenuActionLink::SetCaption(const std::string& value) {
    // Acts only while the caption is still linked; NewCaptionForLink derives the wide caption from
    // the action and the new 8-bit value.
    if (IsCaptionLinked()) item_.SetWideCaption(NewCaptionForLink(*CustomAction(), value));
}

void TUniMenuActionLink::SetHint(const std::string& value) {
    if (IsHintLinked()) item_.SetWideHint(NewHintForLink(*CustomAction(), value));
}

void TUniMenuItem::UpdateNativeCaption() {
    gui::TMenu* menu = GetParentMenu();
    // Nothing is written without a parent item or a parent menu with an allocated handle, for
    // hidden items, or while reading or destroying.
    if (menu == nullptr || Parent() == nullptr || !menu->HandleAllocated() || !Visible()) return;
    if (ComponentState().Contains(runtime::csReading) ||
        ComponentState().Contains(runtime::csDestroying))
        return;
    HMENU native = menu->Handle();
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    // Bitmap, owner-draw and separator items hold no plain string, so they are left alone; a
    // failed lookup also returns here.
    if (!GetMenuItemInfoW(native, Command(), FALSE, &info) ||
        (info.fType & (MFT_BITMAP | MFT_OWNERDRAW | MFT_SEPARATOR)) != 0)
        return;
    std::u16string text = NativeText();
    std::array<wchar_t, 1024> shown{};
    // GetMenuStringW fills at most 1024 characters and returns 0 on failure; the max below keeps
    // the view length non-negative.
    const int length = GetMenuStringW(native, Command(), shown.data(),
                                      static_cast<int>(shown.size()), MF_BYCOMMAND);
    // When the native item already shows exactly this text, the write and any menu-bar redraw are
    // skipped.
    if (std::u16string_view(reinterpret_cast<const char16_t*>(shown.data()),
                            static_cast<size_t>(std::max(0, length))) == text)
        return;
    info.fMask = MIIM_STRING;
    // dwTypeData points into text, which outlives the SetMenuItemInfoW call.
    info.dwTypeData = reinterpret_cast<wchar_t*>(text.data());
    if (!SetMenuItemInfoW(native, Command(), FALSE, &info)) runtime::RaiseLastOSError();
    auto* mainMenu = dynamic_cast<gui::TMainMenu*>(menu);
    // Top-level items of a main menu sit on the window's menu bar, which must be redrawn to show
    // the new caption.
    if (mainMenu != nullptr && Parent() == menu->Items() && mainMenu->Window() != nullptr)
        DrawMenuBar(mainMenu->Window());
}

// ---- TUniPopupList -------------------------------------------------------------------------

TUniPopupList::TUniPopupList() : saved_(gui::PopupList()) {
    // The previous list is saved in saved_ first and restored by the destructor, so instances must
    // be destroyed in reverse order of creation.
    gui::SetPopupList(this);
}

TUniPopupList::~TUniPopupList() {
    gui::SetPopupList(&saved_);
}

bool TUniPopupList::WndProc(gui::TMessage& msg) {
    if (msg.Msg == WM_MENUSELECT) {
        gui::TMenuItem* item = SelectedItem(msg);
        // Stays empty when no item is found, which clears the application hint; items that are not
        // wide convert their 8-bit hint.
        std::u16string hint;
        if (auto* wide = dynamic_cast<TUniMenuItem*>(item))
            hint = WideGetLongHint(wide->WideHint());
        else if (item != nullptr)
            hint = WideGetLongHint(runtime::AnsiToWide(item->Hint()));
        if (TUniApplication* app = UniApplication()) app->SetHint(hint);
    } else if (msg.Msg == WM_ENTERMENULOOP && SystemLocaleKind() == TSystemLocaleKind::MiddleEast) {
        // Only the first item of each served menu that has items, and only if it is a
        // TUniMenuItem, is rewritten.
        for (gui::TPopupMenu* menu : Menus())
            if (menu->Items()->Count() > 0)
                if (auto* first = dynamic_cast<TUniMenuItem*>(menu->Items()->Items(0)))
                    first->UpdateNativeCaption();
    }
    // Every message, handled or not, still goes to the base list.
    return gui::TPopupList::WndProc(msg);
}

}  // namespace controls::unicode
