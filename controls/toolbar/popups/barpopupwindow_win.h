#pragma once

// The window every submenu, chevron list and context menu shows in: a
// borderless top-most tool window with a 3-pixel frame holding a view of an
// item's children, placed by PopupPosition and shown with or without the
// system's menu animation.

#include <memory>

#include "controls/toolbar/items/barpopupplace.h"
#include "controls/toolbar/items/barview.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "gui/application.h"
#include "gui/controls.h"

namespace toolbar {

class TBarPopupWindow;

// Sent by a popup window to itself: WParam 1 before an animation starts
// (non-zero cancels it), 2 when it has ended, 3 after a plain show.
inline constexpr UINT PopupShowNotify = 0x062A;
inline constexpr int kScrollArrowBand = 19;

class TBarPopupView : public TBarView {
  public:
    TBarPopupView(runtime::TComponent* owner, TBarView* parentView, TBarCustomItem* item,
                  IBarViewWindow* viewWindow, TBarPopupWindow& window, bool customizing);
    // Sizes the window around the content.
    void FitWindow(int width, int height) override;

    gui::TRect MonitorRect;

  private:
    TBarPopupWindow& popup_;
};

// The popup's side of its view: a view window whose timers run.
class TBarPopupViewWindow : public TBarViewWindow {
  public:
    using TBarViewWindow::TBarViewWindow;
    bool IsPopupWindow() const override { return true; }
    void HidePopup() override { Control().SetVisible(false); }
    // The popup's own font: its opener's, else the menu font.
    const gui::TFont& ViewFont() const override { return *Control().Font(); }
};

// Makes the view a popup window holds.
using TBarPopupViewMaker = std::unique_ptr<TBarPopupView> (*)(TBarView* parentView,
                                                              TBarCustomItem* item,
                                                              IBarViewWindow* viewWindow,
                                                              TBarPopupWindow& window,
                                                              bool customizing);

class TBarPopupWindow : public gui::TCustomControl {
    RUNTIME_CLASS(TBarPopupWindow)

  public:
    TBarPopupWindow(runtime::TComponent* owner, TBarView* parentView, TBarCustomItem* item,
                    bool customizing);
    ~TBarPopupWindow() override;

    TBarPopupView& View() { return *view_; }
    uint8_t AnimationDirection = 0;
    // The frame around the client area.
    virtual gui::TSize NonClientSize() const { return {3, 3}; }

  protected:
    // For windows whose view is of a class of its own.
    TBarPopupWindow(runtime::TComponent* owner, TBarView* parentView, TBarCustomItem* item,
                    bool customizing, TBarPopupViewMaker makeView);

    GUI_MESSAGE_MAP(TBarPopupWindow, gui::TCustomControl)

  protected:
    void CreateParams(gui::TCreateParams& params) override;
    void DestroyWnd() override;
    void VisibleChanged() override;
    void Paint() override;
    virtual void PaintScrollArrows();
    virtual void PaintPopupFrame(HDC dc, const RECT& bounds);

    void WMNCCalcSize(gui::TMessage& msg);
    void WMNCPaint(gui::TMessage& msg);
    void WMEraseBkgnd(gui::TMessage& msg);
    void WMPaint(gui::TMessage& msg);
    void WMPrint(gui::TMessage& msg);
    void WMClose(gui::TMessage& msg);
    void WMGetObject(gui::TMessage& msg);
    void CMHintShow(gui::TMessage& msg);
    void CreateWnd() override;
    void AnimationStep(gui::TMessage& msg);
    void AnimationEnded(gui::TMessage& msg);

  private:
    void Show(bool visible);
    static void PaintFrameOf(HWND window, HDC dc, void* self);

    TBarPopupViewWindow viewWindow_{*this};
    std::unique_ptr<TBarPopupView> view_;
    TBarView* parentView_;
    bool cuesInitialised_ = false;
};

// The view maker for windows whose view is a `View`.
template <class View>
std::unique_ptr<TBarPopupView> MakePopupViewOf(TBarView* parentView, TBarCustomItem* item,
                                               IBarViewWindow* viewWindow, TBarPopupWindow& window,
                                               bool customizing) {
    return std::make_unique<View>(&window, parentView, item, viewWindow, window, customizing);
}

// What ShowPopup opens from.
struct TBarPopupRequest {
    TBarView* ParentView = nullptr;
    TBarItemViewer* ParentViewer = nullptr;
    int Alignment = paLeft;
    gui::TPoint Point;  // screen, without a parent view
    bool Customizing = false;
    bool SelectFirst = false;
    bool AsSubmenu = false;
    // Whether the "MenuPopup" sound may play.
    bool PlayPopupSound = true;
};

// What an item implements whose popups open in a window class of its own.
class IBarPopupOwner {
  public:
    // The window for a popup of `viewItem` (the item itself, or the tool bar
    // item a chevron list shows).
    virtual std::unique_ptr<TBarPopupWindow> NewPopupWindow(TBarView* parentView,
                                                            TBarCustomItem* viewItem,
                                                            bool customizing) = 0;

  protected:
    ~IBarPopupOwner() = default;
};

// Tells the item (and the item it takes its subitems from) that it pops
// up, builds its popup window, places and shows it. An exception frees the
// half-built window and propagates.
std::unique_ptr<TBarPopupWindow> ShowPopup(TBarCustomItem& item, const TBarPopupRequest& request);
// Makes views open their submenus in these windows (ShowPopup does it too).
void UsePopupWindowsForSubmenus();

// The seam for the system calls that tests replace.
struct TBarPopupSystem {
    // PlaySoundW of a sound alias.
    void (*PlayMenuSound)(const wchar_t* alias) = nullptr;
    // Whether the named sound event has a sound.
    bool (*SoundEventEnabled)(const char* name) = nullptr;
};
TBarPopupSystem& PopupSystem();
// Whether the process has shown its first popup (and so played its sound).
bool& MenuPopupSoundPlayed();

}  // namespace toolbar
