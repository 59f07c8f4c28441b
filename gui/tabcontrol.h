#pragma once

// TTabControl: a row of tabs over an area that holds other controls, the
// system's tab common control. Unlike a page control it has no pages: a
// program shows what the chosen tab stands for.

#include <memory>
#include <string>

#include "gui/comctrls.h"
#include "gui/stdctrls.h"

namespace gui {

RUNTIME_ENUM(TTabPosition, tpTop, tpBottom, tpLeft, tpRight)
RUNTIME_ENUM(TTabStyle, tsTabs, tsButtons, tsFlatButtons)

class TTabControl : public TWinControl, private TControlStrings::Sink {
    RUNTIME_CLASS(TTabControl)

  public:
    explicit TTabControl(TComponent* owner);
    ~TTabControl() override;

    // The tabs' captions.
    runtime::TStrings* Tabs() const { return tabs_.get(); }
    void SetTabs(runtime::TStrings* value);
    // The chosen tab, -1 for none; setting it fires no event.
    int TabIndex() const;
    void SetTabIndex(int value);
    TTabPosition TabPosition() const { return tabPosition_; }
    void SetTabPosition(TTabPosition value);
    TTabStyle Style() const { return style_; }
    void SetStyle(TTabStyle value);
    // The tabs wrap into rows instead of scrolling.
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool value);
    // The area below the tabs, where the children go, in client coordinates.
    TRect DisplayRect() const;
    // Where a tab is, in client coordinates (empty before the window exists).
    TRect TabRect(int index) const;

    // The user chose another tab; OnChanging may refuse the change.
    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

  protected:
    GUI_MESSAGE_MAP(TTabControl, TWinControl)
    void CNNotify(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void DestroyWnd() override;
    void AdjustClientRect(TRect& rect) const override;

  private:
    void ItemInserted(int index, const std::string& text) override;
    void ItemDeleted(int index) override;
    void ItemsReset() override;

    std::unique_ptr<TControlStrings> tabs_;
    int tabIndex_ = -1;
    TTabPosition tabPosition_ = tpTop;
    TTabStyle style_ = tsTabs;
    bool multiLine_ = false;
};

}  // namespace gui
