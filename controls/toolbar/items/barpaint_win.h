#pragma once

// What the classic painting of item viewers draws on: the canvas (a
// bitmap of the viewer's size, or the window's DC moved to the viewer)
// and the view's font colour.

#include "gui/graphics.h"
#include "gui/win.h"

namespace toolbar {

class TBarPaintContext {
  public:
    explicit TBarPaintContext(gui::TCanvas& canvas) : Canvas(canvas) {}
    gui::TCanvas& Canvas;
    HDC Dc() { return Canvas.Handle(); }
};

}  // namespace toolbar
