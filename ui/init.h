#pragma once

namespace ui {

// Registers the window classes of the main window and its dialogs that
// layouts name; part of the program's start-up, after the class library's,
// the tree control's and the toolbar library's.
void init();

}  // namespace ui
