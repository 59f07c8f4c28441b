#pragma once

// The message loop of a mouse gesture that holds the capture (the drag and
// size loops of dockable windows): it runs while the window keeps the
// capture, reports cursor moves and keys, swallows the other buttons and
// dispatches everything else.

#include <windows.h>

#include <functional>

#include "gui/geometry.h"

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

}  // namespace toolbar
