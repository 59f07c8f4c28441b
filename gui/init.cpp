/*
 * Prepares the GUI layer. init loads the common control window classes, registers colour and
 * cursor identifiers and graphic formats, and registers the class information of the standard
 * components and controls. It then creates the global Screen and Application objects, Screen
 * first. shutdown deletes the two objects in the reverse order and clears the pointers.
 */
#include "gui/init.h"

#include "gui/actions.h"
#include "gui/appevents.h"
#include "gui/application.h"
#include "gui/colors.h"
#include "gui/cursors.h"
#include "gui/dialogs.h"
#include "gui/forms.h"
#include "gui/graphic.h"
#include "gui/hints.h"
#include "gui/imagelist.h"
#include "gui/menus.h"
#include "gui/metafile.h"
#include "gui/screen.h"
#include "gui/stdctrls.h"
#include "runtime/classinfo.h"

namespace gui {

void RegisterStandardControls();

void init() {
    // The structure's size field comes first, and the flags pick the control classes to load.
    INITCOMMONCONTROLSEX icc{
        sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_LINK_CLASS | ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    RegisterColorIdents();
    RegisterCursorIdents();
    RegisterStandardGraphics();
    RegisterMetafileFormat();
    runtime::RegisterClassInfo<TForm>();
    runtime::RegisterClassInfo<TAction>();
    runtime::RegisterClassInfo<TActionList>();
    runtime::RegisterClassInfo<THintAction>();
    runtime::RegisterClassInfo<TApplicationEvents>();
    runtime::RegisterClassInfo<TImageList>();
    runtime::RegisterClassInfo<TMenuItem>();
    runtime::RegisterClassInfo<TMainMenu>();
    runtime::RegisterClassInfo<TPopupMenu>();
    runtime::RegisterClassInfo<TBitmap>();
    runtime::RegisterClassInfo<TIcon>();
    runtime::RegisterClassInfo<TOpenDialog>();
    runtime::RegisterClassInfo<TSaveDialog>();
    RegisterStandardControls();
    // Existing objects are kept, so a second init call does not replace them.
    if (Screen == nullptr) Screen = new TScreen(nullptr);
    if (Application == nullptr) Application = new TApplication(nullptr);
}

void shutdown() {
    // Application goes before the Screen it was created after. Both pointers are nulled, which
    // code such as HintWrapWidth checks, and which lets init create them again.
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
}

}  // namespace gui
