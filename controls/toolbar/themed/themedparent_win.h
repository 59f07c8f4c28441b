#pragma once

// What every themed control paints behind itself: its parent's background
// (the parent's own erase, or its colour), and the frame refresh after a
// change of non-client sizes. Windows only.

#include "gui/controls.h"
#include "gui/geometry.h"
#include "gui/win.h"

namespace toolbar {

// Fills `r` (control coordinates) with what the control's parent shows
// behind it: clBtnFace without a parent, nothing while the parent has no
// window, else the parent's erase, a dock's background, a tab sheet's page
// as the visual styles draw it, or the parent's colour.
void PaintParentBackground(gui::TControl& control, HDC dc, const gui::TRect& r);

// Keeps the client size while the frame changes and repaints.
void RefreshFrameKeepClient(gui::TWinControl& control);

}  // namespace toolbar
