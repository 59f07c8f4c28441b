#pragma once

// Icons on the clipboard: a format of the program's own, registered with
// the picture framework for the class library's icons. A block holds the
// icon's file.

#include "gui/win.h"

namespace xc {

inline constexpr const char* SIconClipboardFormat = "Serplow Icon";

// The clipboard format "Serplow Icon".
UINT IconClipboardFormat();
// Registers the format for TIcon with the picture framework.
void RegisterIconClipboardFormat();

}  // namespace xc
