#pragma once

// A view shown in any TWinControl: the window half of a view, and the
// painting of its viewers in the classic look.

#include "controls/toolbar/items/barview.h"
#include "gui/controls.h"
#include "gui/graphics.h"

namespace toolbar {

// A measuring canvas that measures on a device context of the screen's,
// which a viewer with measuring of its own may use too: taking another
// from the system is a trip to the server under Wine.
class IBarMeasureDC {
  public:
    virtual ~IBarMeasureDC() = default;
    // The DC with the canvas's font selected; a viewer gives back what it
    // selects.
    virtual HDC MeasureDC() = 0;
};

class TBarViewWindow : public IBarViewWindow {
  public:
    explicit TBarViewWindow(gui::TWinControl& control) : control_(control) {}
    virtual ~TBarViewWindow() = default;

    bool HasHandle() const override { return control_.HandleAllocated(); }
    bool IsVisible() const override;
    gui::TSize ClientSize() const override;
    void Invalidate(const gui::TRect* rect, bool erase) override;
    std::unique_ptr<IBarMeasureCanvas> MeasureCanvas() override;
    bool IsPopupWindow() const override { return false; }
    void StartTimer(int id, int milliseconds) override;
    void StopTimer(int id) override;
    void ValidatePendingPaint() override;
    // Erases and paints the client area into a bitmap and copies it to the
    // screen in one blit: the viewers never show half drawn.
    void RepaintAfterLayout() override;
    bool ControlShowable(runtime::TComponent* control, gui::TSize& size) override;
    void SetControlBounds(runtime::TComponent* control, const gui::TRect& bounds) override;
    bool CursorOverWindow(gui::TPoint& clientPoint) override;
    void NotifyFocusEvent(int childId) override;

    gui::TWinControl& Control() const { return control_; }
    // The font the view measures and paints its items in: the process's
    // menu font when there is one, else the window's.
    virtual const gui::TFont& ViewFont() const;

  private:
    gui::TWinControl& control_;
};

// Paints every viewer of the view on the canvas (the view's window's
// client coordinates), the selected one last, in the view's font.
void DrawViewers(TBarView& view, gui::TCanvas& canvas, const gui::TFont& font);
// The same in the font of the view's window (ViewFont).
void DrawViewers(TBarView& view, gui::TCanvas& canvas);

}  // namespace toolbar
