#pragma once

// The themed popup window and popup menu: the popup window whose frame and
// background the current theme draws, which casts its own drop shadows
// when the theme asks for them (or takes the system's shadow through a
// window class of its own), and the popup menu whose root item opens in
// it. With a theme whose popups join their parent item, a context menu
// opens silently while submenus keep their sound.

#include <memory>

#include "controls/toolbar/popups/barmodal_win.h"
#include "controls/toolbar/popups/barpopupwindow_win.h"
#include "controls/toolbar/themed/shadows_win.h"
#include "controls/toolbar/themed/themenexus.h"

namespace toolbar {

class TBarXPopupView : public TBarPopupView {
  public:
    using TBarPopupView::TBarPopupView;
};

class TBarXPopupWindow : public TBarPopupWindow {
    RUNTIME_CLASS(TBarXPopupWindow)

  public:
    TBarXPopupWindow(runtime::TComponent* owner, TBarView* parentView, TBarCustomItem* item,
                     bool customizing);
    ~TBarXPopupWindow() override;

    virtual void CreateShadows();
    virtual void DestroyShadows();
    virtual bool WantsShadows() const;
    // The drop shadows the window casts itself; nullptr when none.
    const TShadows* Shadows() const { return shadows_.get(); }

    int32_t ViewType() const;
    // The background takes the theme's fill colour for the view type.
    void UpdatePopupColor();
    gui::TSize NonClientSize() const override;

  protected:
    GUI_MESSAGE_MAP(TBarXPopupWindow, TBarPopupWindow)

  protected:
    void CreateParams(gui::TCreateParams& params) override;
    void Paint() override;
    // The frame as WM_PRINT paints it.
    void PaintPopupFrame(HDC dc, const RECT& bounds) override;

    void PopupShown(gui::TMessage& msg);
    void WMWindowPosChanged(gui::TMessage& msg);
    void WMEraseBkgnd(gui::TMessage& msg);
    void WMNCPaint(gui::TMessage& msg);
    void ViewTypeQuery(gui::TMessage& msg);
    void ThemeNotice(gui::TMessage& msg);

  private:
    void PaintPopupNC(HDC dc, const RECT& window);
    void PaintBackground(HDC dc, const gui::TRect& paint);
    // The parent view's open viewer in screen coordinates when it is a
    // themed item's (or this is a chevron list); empty otherwise.
    gui::TRect ParentViewerRect(bool needToolbarStyle) const;

    std::unique_ptr<TShadows> shadows_;
};

// A chevron's list of the buttons a tool bar could not show.
class TBarXChevronPopupWindow : public TBarXPopupWindow {
    RUNTIME_CLASS(TBarXChevronPopupWindow)

  public:
    using TBarXPopupWindow::TBarXPopupWindow;
};

// The root of a themed popup menu: it opens in a TBarXPopupWindow, and with
// a theme whose popups join their parent item it opens without the menu
// sound.
class TBarXRootItem : public TBarRootItem, public IBarPopupOwner {
    RUNTIME_CLASS(TBarXRootItem)

  public:
    explicit TBarXRootItem(runtime::TComponent* owner) : TBarRootItem(owner) {}

    std::unique_ptr<TBarPopupWindow> NewPopupWindow(TBarView* parentView, TBarCustomItem* viewItem,
                                                    bool customizing) override;
    // The plain placement, then once more: joined to the point while the
    // theme joins popups to their parent item, and then silent.
    bool PopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p) override;
};

class TBarXPopupMenu : public TBarPopupMenu, public IBarXThemedComponent {
    RUNTIME_CLASS(TBarXPopupMenu)

  public:
    explicit TBarXPopupMenu(runtime::TComponent* owner);

    // Answers the view-type query with vtPopupMenu.
    void ThemedMessage(TThemeNotice& message) override;
};

// The system calls the themed popup makes that tests replace.
struct TBarXPopupSystem {
    HDC(WINAPI* GetWindowDC)(HWND window) = nullptr;
};
TBarXPopupSystem& XPopupSystem();

// The themed popup classes for layouts.
void RegisterThemedPopupClasses();

}  // namespace toolbar
