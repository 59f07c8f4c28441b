#include "controls/toolbar/init_win.h"

#include "controls/toolbar/pngpicture_win.h"
#include "controls/toolbar/thememanager_win.h"

namespace toolbar {

void init() {
    RegisterPngPicture();
    ThemesInit();
}

void shutdown() {
    ThemesShutdown();
    UnregisterPngPicture();
}

}  // namespace toolbar
