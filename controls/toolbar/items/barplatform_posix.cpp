// The native stand-ins of the Windows half: no window receives deferred
// clicks (tests deliver them with RunDeferredClick), shortcut texts are the
// class library's, and there is no application to report to.

#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/barviewer.h"
#include "controls/toolbar/items/deferredclick.h"
#include "gui/shortcuts.h"
#include "runtime/strings.h"

namespace toolbar {

void PostDeferredClickMessage(uintptr_t, intptr_t) {}

void FreeDeferredClickWindow() {}

void HandleBarException() {}

int MenuShowDelay() {
    return kDefaultMenuShowDelay;
}

bool KeyboardCuesAlwaysShown() {
    return true;
}

int MenuCheckWidth() {
    return 13;
}

bool IsSystemLeadByte(unsigned char) {
    return false;
}

// Nothing paints natively.
void TBarItemViewer::PaintViewer(TBarPaintContext&, const gui::TRect&, bool, bool, bool) {}
void TBarSeparatorItemViewer::PaintViewer(TBarPaintContext&, const gui::TRect&, bool, bool, bool) {}
void TBarChevronItemViewer::PaintViewer(TBarPaintContext&, const gui::TRect&, bool, bool, bool) {}
void TBarItemViewer::DrawCaption(TBarPaintContext&, gui::TRect, unsigned, bool,
                                 const std::u16string&) {}

// No action natively can be linked (tests link fakes).
std::unique_ptr<IBarActionLink> TBarCustomItem::CreateActionLink(runtime::TComponent*) {
    return nullptr;
}

// Natively only components that are image lists themselves serve.
std::unique_ptr<IBarImageList> AdaptBarImageList(runtime::TComponent*) {
    return nullptr;
}

std::u16string BarShortCutText(TBarShortCut shortCut) {
    return runtime::AnsiToWide(gui::ShortCutToText(shortCut));
}

}  // namespace toolbar
