#include "ui/init.h"

#include "controls/html/dither.h"
#include "controls/html/htmlview_win.h"
#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/pictures/barimagelist_win.h"
#include "controls/tree/init.h"
#include "controls/tree/tree.h"
#include "controls/unicode/uniapp_win.h"
#include "controls/unicode/unistdctrls_win.h"
#include "controls/xc/gif_picture.h"
#include "controls/xc/spin_edit.h"
#include "runtime/classinfo.h"
#include "script/script.h"
#include "ui/engine_selector.h"
#include "ui/image_lists.h"
#include "ui/vista_fix.h"

namespace ui {

void init() {
    // The windows hold the program's tree control: it starts first (a
    // second start does nothing).
    controls::tree::init();
    runtime::RegisterClassInfo<controls::tree::TGtTree>();
    // Keywords, notes and the check log are the Unicode controls' edit and memo.
    controls::unicode::init();
    runtime::RegisterClassInfo<controls::unicode::TUniEdit>();
    runtime::RegisterClassInfo<controls::unicode::TUniMemo>();
    // The main window's control items.
    toolbar::RegisterBarItemClasses();
    runtime::RegisterClassInfo<TResourceImageList>();
    runtime::RegisterClassInfo<toolbar::TBarXImageList>();
    xc::RegisterSpinEditClasses();
    xc::RegisterXcCursors();
    xc::RegisterGifPicture();
    runtime::RegisterClassInfo<TEngineSelector>();
    // The news window's viewer, the palette it paints with on a screen of
    // 256 colours, and its cursors.
    html::InitDisplayPalette();
    html::RegisterHtmlViewClasses();
    html::RegisterHtmlViewCursors();
    runtime::RegisterClassInfo<TVistaAltFix>();
    // The main window holds the program's script component.
    runtime::RegisterClassInfo<script::TscScript>();
}

}  // namespace ui
