#pragma once

// The program's icon (the MAINICON resource) on a window of its own: its
// caption, task bar button and Alt+Tab entry show it instead of the
// platform's default.

#include "gui/win.h"

namespace ui {

// Gives the window the program's icon, big and small, in the sizes the
// system uses.
void ShowProgramIcon(HWND window);

}  // namespace ui
