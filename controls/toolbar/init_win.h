#pragma once

namespace toolbar {

// The library's start-up, after gui::init(): the "png" picture format, the
// theme manager and its window, and the "OfficeXP" theme. shutdown() undoes
// them in reverse.
void init();
void shutdown();

}  // namespace toolbar
