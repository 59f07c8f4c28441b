#include "controls/toolbar/init_win.h"

#include "controls/toolbar/baraccessible_win.h"
#include "controls/toolbar/barcommon_win.h"
#include "controls/toolbar/barlabel_win.h"
#include "controls/toolbar/barswitcher.h"
#include "controls/toolbar/pngpicture_win.h"
#include "controls/toolbar/shadows_win.h"
#include "controls/toolbar/themeditem_win.h"
#include "controls/toolbar/themedpopup_win.h"
#include "controls/toolbar/themedtoolbar_win.h"
#include "controls/toolbar/thememanager_win.h"
#include "controls/toolbar/themenexus.h"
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
