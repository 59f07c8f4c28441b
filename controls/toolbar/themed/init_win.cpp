#include "controls/toolbar/themed/init_win.h"

#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/pictures/pngpicture_win.h"
#include "controls/toolbar/popups/baraccessible_win.h"
#include "controls/toolbar/themed/barlabel_win.h"
#include "controls/toolbar/themed/barswitcher.h"
#include "controls/toolbar/themed/shadows_win.h"
#include "controls/toolbar/themed/themeditem_win.h"
#include "controls/toolbar/themed/themedpopup_win.h"
#include "controls/toolbar/themed/themedtoolbar_win.h"
#include "controls/toolbar/themed/themenexus.h"
#include "controls/toolbar/themes/thememanager_win.h"
#include "runtime/classinfo.h"

namespace toolbar {

namespace {

bool started = false;

// The published classes the window layouts name.
void RegisterLayoutClasses() {
    runtime::RegisterClassInfo<TBarXSwitcher>();
    runtime::RegisterClassInfo<TBarXLabel>();
    RegisterThemedBarClasses();
    RegisterThemedItemClasses();
    RegisterThemedPopupClasses();
}

}  // namespace

void init() {
    if (started) return;
    started = true;
    // Menu bars, tool bars and every popup show their items in it.
    InitMenuFont();
    RegisterPngPicture();
    // The manager first: the nexus listens to it.
    ThemesInit();
    StartThemedLayer();
    RegisterLayoutClasses();
    StartAccessibilityCom();
}

void shutdown() {
    if (!started) return;
    started = false;
    EndAccessibilityCom();
    DestroyShadowPool();
    StopThemedLayer();
    ThemesShutdown();
    UnregisterPngPicture();
    FreeMenuFont();
}

}  // namespace toolbar
