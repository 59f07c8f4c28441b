#pragma once

namespace toolbar {

// The library's start-up, after gui::init() and the tree control's: the
// menu font, the "png" picture format, the theme manager with its window and "OfficeXP",
// "Default" with the theme nexus, and the published classes the layouts
// name. shutdown() undoes them in reverse.
void init();
void shutdown();

}  // namespace toolbar
