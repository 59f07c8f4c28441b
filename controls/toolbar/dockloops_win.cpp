#include "controls/toolbar/dockable_win.h"

namespace toolbar {

// The drag and size loops come with their own files; until then a press on
// the handle or the frame does nothing.
void TBarCustomDockableWindow::MoveLoop(int, int) {}
void TBarCustomDockableWindow::SizeLoop(int) {}

}  // namespace toolbar
