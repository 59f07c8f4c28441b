#pragma once

// The library's own modal loop while a menu is open: it holds the mouse
// capture, pulls the messages itself and routes keys, characters, clicks,
// timers and the pointer to the views of the open chain, until an item is
// chosen, the user cancels, the capture or the active window is lost, or a
// click lands outside (that click is then handled as usual). The chosen
// item's click runs later, after the loop and its popups have gone.

#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/barview.h"
#include "controls/toolbar/popups/barpopupwindow_win.h"
#include "gui/handles.h"
#include "gui/menus.h"
#include "gui/win.h"

namespace toolbar {

// The system calls tracking makes that tests replace with recorders.
struct TBarTrackingSystem {
    // nullptr when user32 lacks it.
    BOOL(WINAPI* LockSetForegroundWindow)(UINT lockCode) = nullptr;
    UINT(WINAPI* ImmGetVirtualKey)(HWND window) = nullptr;
    BOOL(WINAPI* MessageBeep)(UINT type) = nullptr;
};
TBarTrackingSystem& TrackingSystem();
// The system's own entries again.
void RestoreTrackingSystem();

class TBarModalHandler {
  public:
    // Takes the capture on `existing`, or on a hidden window of its own.
    explicit TBarModalHandler(HWND existing = nullptr);
    ~TBarModalHandler();
    TBarModalHandler(const TBarModalHandler&) = delete;
    TBarModalHandler& operator=(const TBarModalHandler&) = delete;

    HWND Window() const { return window_; }
    // The popup TrackPopup tracks; a WM_CANCELMODE ends its tracking.
    TBarPopupWindow* Popup = nullptr;

    void RunLoop(TBarView& view, bool startedByMouse, bool trackRightButton, bool noPriority,
                 bool executeSelected);

  private:
    HWND window_ = nullptr;
    // The hidden window made when none was handed in; it goes last.
    gui::TWindowHandle ownWindow_;
    bool menuStartAnnounced_ = false;
};

// Carries a finished tracking out: a chosen item gets a deferred click
// (unless only the item is wanted) and is answered.
TBarCustomItem* ProcessTrackingOutcome(const TBarTrackingOutcome& outcome,
                                       bool returnClickedItemOnly);

// What RunMenuTracking starts with.
enum TBarMenuTrackingOption : unsigned {
    // A press on the selected viewer started it.
    mtStartedByMouse = 1,
    // The selected viewer is executed at once (a unique accelerator).
    mtExecuteSelected = 2,
    // The executed item is not given priority.
    mtNoPriority = 4,
};
// Tracks the menu from a tool bar or menu bar view: the loop runs on the
// view's window, moving between its entries and their popups. The chosen
// item (clicked later, after the loop) or nullptr; nothing while the view
// already tracks.
TBarCustomItem* RunMenuTracking(TBarView& view, unsigned options);

// Opens the item's popup at the screen point and tracks it; the chosen
// item or nullptr.
TBarCustomItem* TrackPopup(TBarCustomItem& item, bool selectFirst, bool trackRightButton,
                           bool returnClickedItemOnly, int alignment, gui::TPoint point);
TBarCustomItem* PopupAt(TBarCustomItem& item, int x, int y, bool trackRightButton, int alignment,
                        bool returnClickedItemOnly);

// A context menu whose items are the library's: its root item pops up in
// the library's own windows, and its OnPopup runs when the root pops up.
class TBarPopupMenu : public gui::TPopupMenu, public IRootItemProvider {
    RUNTIME_CLASS(TBarPopupMenu)

  public:
    explicit TBarPopupMenu(runtime::TComponent* owner);
    ~TBarPopupMenu() override;

    TBarCustomItem* Items() const { return root_; }
    TBarCustomItem* GetRootItem() override { return root_; }
    // ---- published: the root item's ----------------------------------------------------
    runtime::TComponent* Images() const { return root_->SubMenuImagesComponent(); }
    void SetImages(runtime::TComponent* value) { root_->SetSubMenuImagesComponent(value); }
    TBarCustomItem* LinkSubitems() const { return root_->LinkSubitems(); }
    void SetLinkSubitems(TBarCustomItem* value) { root_->SetLinkSubitems(value); }
    TBarItemOptions Options() const { return root_->Options(); }
    void SetOptions(TBarItemOptions value) { root_->SetOptions(value); }

    // A layout holds the root's items inside the menu.
    void GetChildren(const runtime::TGetChildProc& proc, runtime::TComponent* root) override;
    void Popup(int x, int y) override;
    // The item with that shortcut runs, as though chosen from the menu.
    bool IsShortCut(gui::TShortCut shortCut) override;
    // The chosen item; with returnClickedItemOnly it is not clicked.
    TBarCustomItem* PopupEx(int x, int y, bool returnClickedItemOnly);

  protected:
    // Makes the root item, owned by the menu.
    using TRootItemMaker = TBarCustomItem& (*)(TBarPopupMenu& menu);
    // For menus whose root item is of a class of its own.
    TBarPopupMenu(runtime::TComponent* owner, TRootItemMaker makeRoot);

  private:
    TBarCustomItem* root_;
};

}  // namespace toolbar
