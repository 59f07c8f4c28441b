#pragma once

// The theme manager on Windows: its hidden window, which turns the
// system's colour, display and visual-style changes and the application's
// activation into theme notices; the detection of the system's state into
// the theme environment; the visual-style handles the painters draw with;
// and the start and end of the theme units. Windows only.

#include "controls/toolbar/themes/theme.h"
#include "gui/themes.h"
#include "gui/win.h"

namespace toolbar {

// The classes the manager opens visual styles for, in opening order.
enum TThemeClass : int {
    thButton,
    thScrollBar,
    thRebar,
    thToolbar,
    thWindow,
    thComboBox,
    thExplorerBar,
    thStatus,
    thSpin,
    kThemeClassCount
};

// The open handle of the class (nullptr when closed or none).
gui::HTHEME_ ThemeHandle(TThemeClass cls);
// The manager's hidden window.
HWND ThemeManagerWindow();

// Creates the manager over the system's state with its hidden window, and
// registers "OfficeXP"; ThemesShutdown undoes both in reverse.
void ThemesInit();
void ThemesShutdown();

}  // namespace toolbar
