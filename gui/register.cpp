/*
 * Makes every standard control class known to the runtime class registry through one
 * RegisterClassInfo call per class, from labels and buttons through edits, lists, containers,
 * timers, tool bars and common controls to the rich edit and check list box. Nothing here depends
 * on the order of the calls.
 */
#include "gui/buttons.h"
#include "gui/calendar.h"
#include "gui/checklst.h"
#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/richedit.h"
#include "gui/shape.h"
#include "gui/stdctrls.h"
#include "gui/tabcontrol.h"
#include "gui/trackbar.h"
#include "runtime/classinfo.h"

namespace gui {

// Every control class a layout may name.
void RegisterStandardControls() {
    // A control class left out of this list is not registered here, so a layout cannot create it
    // by name unless it is registered elsewhere.
    runtime::RegisterClassInfo<TLabel>();
    runtime::RegisterClassInfo<TLinkLabel>();
    runtime::RegisterClassInfo<TButton>();
    runtime::RegisterClassInfo<TCheckBox>();
    runtime::RegisterClassInfo<TRadioButton>();
    runtime::RegisterClassInfo<TGroupBox>();
    runtime::RegisterClassInfo<TEdit>();
    runtime::RegisterClassInfo<TMemo>();
    runtime::RegisterClassInfo<TListBox>();
    runtime::RegisterClassInfo<TComboBox>();
    runtime::RegisterClassInfo<TScrollBar>();
    runtime::RegisterClassInfo<TPanel>();
    runtime::RegisterClassInfo<TBevel>();
    runtime::RegisterClassInfo<TSplitter>();
    runtime::RegisterClassInfo<TPaintBox>();
    runtime::RegisterClassInfo<TImage>();
    runtime::RegisterClassInfo<TTimer>();
    runtime::RegisterClassInfo<TScrollBox>();
    runtime::RegisterClassInfo<TLabeledEdit>();
    runtime::RegisterClassInfo<TPageControl>();
    runtime::RegisterClassInfo<TTabSheet>();
    runtime::RegisterClassInfo<TStatusBar>();
    runtime::RegisterClassInfo<TProgressBar>();
    runtime::RegisterClassInfo<TUpDown>();
    runtime::RegisterClassInfo<TListView>();
    runtime::RegisterClassInfo<TTreeView>();
    runtime::RegisterClassInfo<TToolBar>();
    runtime::RegisterClassInfo<TToolButton>();
    runtime::RegisterClassInfo<TShape>();
    runtime::RegisterClassInfo<TSpeedButton>();
    runtime::RegisterClassInfo<TBitBtn>();
    runtime::RegisterClassInfo<TTabControl>();
    runtime::RegisterClassInfo<TTrackBar>();
    runtime::RegisterClassInfo<TDateTimePicker>();
    runtime::RegisterClassInfo<TMonthCalendar>();
    runtime::RegisterClassInfo<TRichEdit>();
    runtime::RegisterClassInfo<TCheckListBox>();
}

}  // namespace gui
