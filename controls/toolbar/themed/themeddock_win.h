#pragma once

// The themed dock: its colour and background come from the current theme,
// or from its parent's background, and it follows theme switches.

#include "controls/toolbar/docks/dock_win.h"

namespace toolbar {

// Assigns a colour the theme decided, with `fromTheme` raised meanwhile so
// that the control's CM_COLORCHANGED tells it from a colour of its own.
void SetThemeColor(gui::TControl& control, bool& fromTheme, gui::TColor colour);

class TBarXDock : public TBarDock {
    RUNTIME_CLASS(TBarXDock)

  public:
    explicit TBarXDock(runtime::TComponent* owner);
    ~TBarXDock() override;

    // ---- published --------------------------------------------------------------------------
    bool UseParentBackground() const { return useParentBackground_; }
    void SetUseParentBackground(bool value);
    bool UseThemeColor() const { return useThemeColor_; }
    void SetUseThemeColor(bool value);
    bool IsColorStored() const { return !useThemeColor_ && !ParentColor(); }

    // The theme's dock colour while UseThemeColor; clBtnFace while no
    // theme is current.
    void UpdateThemeColor();
    virtual bool UsingThemeBackground() const;
    bool UsingBackground() const override;
    void DrawBackground(HDC dc, const gui::TRect& rect) override;

  protected:
    GUI_MESSAGE_MAP(TBarXDock, TBarDock)
    void ThemeNotice(gui::TMessage& msg);
    void ViewTypeQuery(gui::TMessage& msg);
    void CMColorChanged(gui::TMessage& msg);
    void WMEraseBkgnd(gui::TMessage& msg);
    void WMMove(gui::TMessage& msg);
    void WMSize(gui::TMessage& msg);

    void Paint() override;

  private:
    void RedrawAll();

    bool colorFromTheme_ = false;
    bool moving_ = false;
    bool sizing_ = false;
    bool useParentBackground_ = false;
    bool useThemeColor_ = true;
};

}  // namespace toolbar
