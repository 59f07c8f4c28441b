#pragma once

// What every themed control paints behind itself: its parent's background
// (the parent's own erase, or its colour), and the frame refresh after a
// change of non-client sizes. Windows only.

#include "gui/controls.h"
#include "gui/geometry.h"
#include "gui/win.h"

namespace toolbar {

// A parent that draws its own background for a child (a themed dock):
// `dc`'s origin is at the child's position.
class IBarParentBackground {
  public:
    virtual void DrawChildBackground(HDC dc, const gui::TRect& r) = 0;

  protected:
    ~IBarParentBackground() = default;
};

// Fills `r` (control coordinates) with what the control's parent shows
// behind it: clBtnFace without a parent, nothing while the parent has no
// window, else the parent's erase, its own background drawing, or its
// colour.
void PaintParentBackground(gui::TControl& control, HDC dc, const gui::TRect& r);

// Keeps the client size while the frame changes and repaints.
void RefreshFrameKeepClient(gui::TWinControl& control);

}  // namespace toolbar
