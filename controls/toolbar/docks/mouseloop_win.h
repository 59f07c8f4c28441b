#pragma once

// The message loop of a mouse gesture that holds the capture (the drag and
// size loops of dockable windows): it runs while the window keeps the
// capture, reports cursor moves and keys, swallows the other buttons and
// dispatches everything else. And the inverted outline such a gesture
// draws on the desktop when windows do not follow the mouse live.

#include <windows.h>

#include <functional>

#include "gui/geometry.h"
#include "gui/handles.h"

namespace toolbar {

struct TMouseLoopHandlers {
    // The cursor moved to this screen point.
    std::function<void(gui::TPoint)> Moved;
    // WM_KEYDOWN or WM_KEYUP; true ends the gesture without accepting it.
    std::function<bool(const MSG&)> Key;
    // False once the window is gone.
    std::function<bool()> Alive;
};

// True when the left button was released (the gesture is accepted); false
// for Escape (as Key decides), another press, a lost capture or a quit
// message, which is posted again.
bool RunMouseLoop(HWND window, gui::TPoint start, const TMouseLoopHandlers& handlers);

// A halftone frame inverted on the desktop, whose updates are locked while
// it exists so nothing paints over it; it is erased when it goes.
class TDesktopOutline {
  public:
    TDesktopOutline();
    ~TDesktopOutline();
    TDesktopOutline(const TDesktopOutline&) = delete;
    TDesktopOutline& operator=(const TDesktopOutline&) = delete;

    // Shows the frame on `to`, `thickness` thick, erasing the one shown;
    // nullptr only erases.
    void Move(const gui::TRect* to, gui::TSize thickness);
    bool Shown() const { return shown_; }

  private:
    gui::TWindowDC desktop_;
    gui::TBrushHandle brush_;
    gui::TRect rect_;
    gui::TSize thickness_;
    bool shown_ = false;
};

}  // namespace toolbar
