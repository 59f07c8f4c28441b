#pragma once

// TUniMenuItem: the class library's menu item with a UTF-16 caption and
// hint, both under the sync rule against the 8-bit ones. The native item
// shows the wide caption and, for an item without sub-items that is not
// on a main menu's bar, a TAB and the wide shortcut text; an owner-drawn
// item measures and draws both.
//
// When the class library moves the hotkey of the 8-bit caption (it gives
// "Da&tei" for "&Datei"), the wide caption takes the hotkey where the 8-bit
// one has it.

#include <memory>
#include <string>

#include "gui/actions.h"
#include "gui/menus.h"

namespace controls::unicode {

class TUniMenuItem : public gui::TMenuItem {
    RUNTIME_CLASS(TUniMenuItem)

  public:
    explicit TUniMenuItem(runtime::TComponent* owner) : gui::TMenuItem(owner) {}

    std::u16string WideCaption() const;
    void SetWideCaption(const std::u16string& value);
    std::u16string WideHint() const;
    void SetWideHint(const std::u16string& value);
    // Published Caption and Hint are stored unless the linked action supplies them.
    bool WideCaptionStored() const;
    bool WideHintStored() const;

    // Besides the class library's values, a wide action's wide caption and
    // hint (while loading, only where the item has none).
    void SetAction(gui::TBasicAction* value) override;

    void DefineProperties(runtime::TFiler& filer) override;

    // Writes the wide caption (and shortcut text) into the native item when
    // that is a plain string item showing something else; raises the OS
    // error when the system refuses.
    void UpdateNativeCaption();

  protected:
    std::u16string NativeText() const override;
    // Owner-drawn, the item measures and draws its wide caption and the
    // wide shortcut text where the class library lays out its own.
    std::u16string ShownCaption() const override { return WideCaption(); }
    std::u16string ShownShortCut() const override;
    std::unique_ptr<gui::TMenuActionLink> CreateActionLink() override;

  private:
    mutable std::u16string caption_;
    mutable std::u16string hint_;
};

// The link of a TUniMenuItem: captions count as linked whatever their hotkey
// and case.
class TUniMenuActionLink : public gui::TMenuActionLink {
  public:
    explicit TUniMenuActionLink(TUniMenuItem& item) : gui::TMenuActionLink(item), item_(item) {}

    bool IsCaptionLinked() const override;
    bool IsHintLinked() const override;
    void SetCaption(const std::string& value) override;
    void SetHint(const std::string& value) override;

  private:
    TUniMenuItem& item_;
};

// The popup list of the Unicode layer: a highlighted popup menu item's wide
// long hint becomes the wide application hint (an empty one when the item
// is none of the served menus'); entering a menu loop on a Middle-East
// system shows each served menu's first item with its wide caption again.
class TUniPopupList : public gui::TPopupList {
  public:
    // Put in place of the list in use, which it gives back when it goes.
    TUniPopupList();
    ~TUniPopupList() override;
    TUniPopupList(const TUniPopupList&) = delete;
    TUniPopupList& operator=(const TUniPopupList&) = delete;

    bool WndProc(gui::TMessage& msg) override;

  private:
    gui::TPopupList& saved_;
};

}  // namespace controls::unicode
