// The native stand-ins of the Windows half: no window receives deferred
// clicks (tests deliver them with RunDeferredClick), shortcut texts are the
// class library's, and there is no application to report to.

#include "controls/toolbar/baritem.h"
#include "controls/toolbar/deferredclick.h"
#include "gui/shortcuts.h"
#include "runtime/strings.h"

namespace toolbar {

void PostDeferredClickMessage(uintptr_t, intptr_t) {}

void FreeDeferredClickWindow() {}

void HandleBarException() {}

std::u16string BarShortCutText(TBarShortCut shortCut) {
    return runtime::AnsiToWide(gui::ShortCutToText(shortCut));
}

}  // namespace toolbar
