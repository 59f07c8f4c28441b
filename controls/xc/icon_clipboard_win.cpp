/*
 * Registers the icon clipboard format once, on first use, and maps it to TIcon so the picture
 * framework can save and load icons through it.
 */
#include "controls/xc/icon_clipboard.h"

#include <memory>

#include "gui/clipboard.h"
#include "gui/graphic.h"

namespace xc {

UINT IconClipboardFormat() {
    static const UINT format = gui::TClipboard::RegisterFormat(SIconClipboardFormat);
    return format;
}

void RegisterIconClipboardFormat() {
    gui::TPicture::RegisterClipboardFormat(IconClipboardFormat(), "TIcon",
                                           [] { return std::make_unique<gui::TIcon>(); });
}

}  // namespace xc
