#pragma once

// What the painting of item viewers draws on: the canvas (a bitmap of the
// viewer's size, or the window's DC moved to the viewer), and what one
// paint of a view asks of the system once for all its viewers.

#include <optional>

#include "gui/graphics.h"
#include "gui/win.h"

namespace toolbar {

class TBarPaintContext {
  public:
    explicit TBarPaintContext(gui::TCanvas& canvas) : Canvas(canvas) {}
    gui::TCanvas& Canvas;
    HDC Dc() { return Canvas.Handle(); }
    // Whether a window of the application is active, asked once a paint:
    // under Wine each asking is a trip to the server.
    bool AppActive();

  private:
    std::optional<bool> appActive_;
};

}  // namespace toolbar
