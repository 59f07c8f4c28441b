#pragma once

// The themed tool bar and its floating host: the colour, background, docked
// frame and floating frame come from the current theme; both answer the
// view-type query and the tool bar follows theme switches. A floating host
// snaps to its monitor's work area within the tool bar's snap distance.

#include "controls/toolbar/docks/floathost_win.h"
#include "controls/toolbar/docks/toolbar_win.h"
#include "controls/toolbar/themed/viewtype.h"
#include "controls/toolbar/themes/theme.h"

namespace toolbar {

// The transparency as published properties name it.
inline const runtime::TTypeInfo& TypeInfoFor(TBarXItemTransparency*) {
    static const runtime::TTypeInfo info =
        runtime::TTypeInfo::MakeEnum("TBarXItemTransparency", "itAuto, itEnable, itDisable");
    return info;
}

class TBarXFloatingWindowParent : public TBarFloatingWindowParent {
    RUNTIME_CLASS(TBarXFloatingWindowParent)

  public:
    explicit TBarXFloatingWindowParent(runtime::TComponent* owner);

    int SnapDistance() const { return snapDistance_; }
    void SetSnapDistance(int value) { snapDistance_ = value < 0 ? 0 : value; }
    bool CloseButtonHot() const { return closeHot_; }

  protected:
    GUI_MESSAGE_MAP(TBarXFloatingWindowParent, TBarFloatingWindowParent)
    void WMWindowPosChanging(gui::TMessage& msg);
    void WMEraseBkgnd(gui::TMessage& msg);
    void WMNCMouseMove(gui::TMessage& msg);
    void WMNCMouseLeave(gui::TMessage& msg);
    void CMMouseLeave(gui::TMessage& msg);
    void ViewTypeQuery(gui::TMessage& msg);

    void PaintFloatingNC(HDC dc, unsigned parts) override;

  private:
    void SetCloseHot(bool value);

    bool closeHot_ = false;
    int snapDistance_ = 0;
};

// The themed tool bar's view: its layout margins are the theme's.
class TBarXToolbarView : public TBarToolbarView {
  public:
    using TBarToolbarView::TBarToolbarView;
    gui::TRect LayoutMargins(TBarOrientation orientation) const override;
};

// The tool bar as themed layouts create it: the published properties of the
// plain tool bar, with the theme's colour and painting.
class TBarXToolbar : public TBarToolbar {
    RUNTIME_CLASS(TBarXToolbar)

  public:
    explicit TBarXToolbar(runtime::TComponent* owner);
    ~TBarXToolbar() override;

    // ---- published --------------------------------------------------------------------------
    TBarXItemTransparency ItemTransparency() const { return itemTransparency_; }
    void SetItemTransparency(TBarXItemTransparency value);
    int SnapDistance() const { return snapDistance_; }
    void SetSnapDistance(int value);
    bool UseThemeColor() const { return useThemeColor_; }
    void SetUseThemeColor(bool value);
    // Color is written to layouts only when it is the tool bar's own.
    bool IsColorStored() const { return !useThemeColor_ && !ParentColor(); }

    // Takes the theme's fill colour for the view type while UseThemeColor.
    void UpdateThemeColor();
    int32_t ViewType() const;
    virtual TToolbarFrameState GetToolbarFrameState();

    void SetParent(gui::TWinControl* parent) override;
    gui::TSize GetFloatingBorderSize() const override;
    const runtime::TClassInfo& GetFloatingWindowParentClass() const override;

  protected:
    GUI_MESSAGE_MAP(TBarXToolbar, TBarToolbar)
    void ThemeNotice(gui::TMessage& msg);
    void ViewTypeQuery(gui::TMessage& msg);
    void CMColorChanged(gui::TMessage& msg);
    void WMEraseBkgnd(gui::TMessage& msg);

    void PaintNonClient(HDC dc) override;
    void Paint() override;

  private:
    void PaintBackground(HDC dc);

    bool colorFromTheme_ = false;
    TBarXItemTransparency itemTransparency_ = itAuto;
    int snapDistance_ = 0;
    bool useThemeColor_ = true;
};

// The themed tool bar and dock for layouts.
void RegisterThemedBarClasses();

}  // namespace toolbar
