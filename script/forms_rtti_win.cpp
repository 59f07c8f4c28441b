// The forms group: controls, forms, the application object and their
// constants.

#include <windows.h>

#include <array>
#include <string>

#include "gui/application.h"
#include "gui/controls.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/stdctrls.h"
#include "runtime/strings.h"
#include "script/classes_rtti_internal.h"
#include "script/event_bridges.h"
#include "script/gui_rtti.h"

namespace script::forms {

namespace {

using classes::ClassRow;
using classes::ConstRow;
using classes::EnumRow;
using classes::Event;
using classes::HostCall;
using classes::Indexed;
using classes::MemberRow;
using classes::Method;
using classes::ObjectValue;
using classes::Prop;
using gui::TControl;
using gui::TCustomComboBox;
using gui::TCustomForm;
using gui::TCustomListBox;
using gui::TWinControl;
using runtime::Variant;

// clang-format off
constexpr ConstRow kConstants[] = {
    // modal results
    {"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4}, {"mrIgnore", 5},
    {"mrYes", 6}, {"mrNo", 7}, {"mrAll", 8}, {"mrNoToAll", 9}, {"mrYesToAll", 10},
    // cursors ("crSize" and "crSizeAll" are the same cursor)
    {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4},
    {"crSize", -22}, {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8},
    {"crSizeWE", -9}, {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},
    {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15}, {"crMultiDrag", -16},
    {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22},
    // border styles
    {"bsNone", 0}, {"bsSingle", 1}, {"bsSizeable", 2}, {"bsDialog", 3}, {"bsToolWindow", 4},
    {"bsSizeToolWin", 5},
    // key codes (no constant for 113)
    {"VK_RBUTTON", 2}, {"VK_CANCEL", 3}, {"VK_MBUTTON", 4}, {"VK_BACK", 8}, {"VK_TAB", 9},
    {"VK_RETURN", 13}, {"VK_SHIFT", 16}, {"VK_CONTROL", 17}, {"VK_MENU", 18},
    {"VK_PAUSE", 19}, {"VK_CAPITAL", 20}, {"VK_ESCAPE", 27}, {"VK_SPACE", 32},
    {"VK_PRIOR", 33}, {"VK_NEXT", 34}, {"VK_END", 35}, {"VK_HOME", 36}, {"VK_LEFT", 37},
    {"VK_UP", 38}, {"VK_RIGHT", 39}, {"VK_DOWN", 40}, {"VK_INSERT", 45}, {"VK_DELETE", 46},
    {"VK_HELP", 47}, {"VK_LWIN", 91}, {"VK_RWIN", 92}, {"VK_APPS", 93}, {"VK_NUMPAD0", 96},
    {"VK_NUMPAD1", 97}, {"VK_NUMPAD2", 98}, {"VK_NUMPAD3", 99}, {"VK_NUMPAD4", 100},
    {"VK_NUMPAD5", 101}, {"VK_NUMPAD6", 102}, {"VK_NUMPAD7", 103}, {"VK_NUMPAD8", 104},
    {"VK_NUMPAD9", 105}, {"VK_MULTIPLY", 106}, {"VK_ADD", 107}, {"VK_SEPARATOR", 108},
    {"VK_SUBTRACT", 109}, {"VK_DECIMAL", 110}, {"VK_DIVIDE", 111}, {"VK_F1", 112},
    {"VK_F3", 114}, {"VK_F4", 115}, {"VK_F5", 116}, {"VK_F6", 117}, {"VK_F7", 118},
    {"VK_F8", 119}, {"VK_F9", 120}, {"VK_F10", 121}, {"VK_F11", 122}, {"VK_F12", 123},
    {"VK_NUMLOCK", 144}, {"VK_SCROLL", 145},
    // alignment
    {"taLeftJustify", 0}, {"taRightJustify", 1}, {"taCenter", 2},
};
// clang-format on
static_assert(std::size(kConstants) == 11 + 23 + 6 + 56 + 3);

// These names are declared as plain integer types, so a script can use them as types while their
// values stay ordinary integers; the bs* border styles and ta* alignments in kConstants are
// integers of this kind rather than enumeration members.
constexpr std::string_view kIntTypes[] = {"TFormBorderStyle", "TBorderStyle", "TAlignment",
                                          "TLeftRight"};

// Set types go through DeclareEnumSets and the enumerations below through DeclareEnums; each row
// gives the type name and its member names in one comma-separated string, in the order the string
// lists them.
constexpr EnumRow kSets[] = {
    {"TShiftState", "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble"},
    {"TAnchors", "akLeft, akTop, akRight, akBottom"},
    {"TBorderIcons", "biSystemMenu, biMinimize, biMaximize, biHelp"},
};

constexpr EnumRow kEnums[] = {
    {"TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient"},
    {"TMouseButton", "mbLeft, mbRight, mbMiddle"},
    {"TBevelCut", "bvNone, bvLowered, bvRaised, bvSpace"},
    {"TTextLayout", "tlTop, tlCenter, tlBottom"},
    {"TEditCharCase", "ecNormal, ecUpperCase, ecLowerCase"},
    {"TScrollStyle", "ssNone, ssHorizontal, ssVertical, ssBoth"},
    {"TComboBoxStyle",
     "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable"},
    {"TCheckBoxState", "cbUnchecked, cbChecked, cbGrayed"},
    {"TListBoxStyle", "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable"},
    {"TWindowState", "wsNormal, wsMinimized, wsMaximized"},
    {"TFormStyle", "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop"},
    {"TPosition",
     "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, "
     "poDesktopCenter"},
    {"TCloseAction", "caNone, caHide, caFree, caMinimize"},
    // The values of a control's DragKind: a drag, or a dock.
    {"TDragKind", "dkDrag, dkDock"},
};

// ---- TControl, TWinControl --------------------------------------------------------------

Variant ControlParent(const HostCall& call) {
    // Every handler has the same shape. Self<T>() yields the object the member was called on as a
    // T. Arguments come by position from IntArg, StrArg or Arg, and a property setter's new value
    // comes from Value(). This getter wraps the control's parent for the script through
    // ObjectValue.
    return ObjectValue(call.Self<TControl>().Parent());
}

Variant ControlSetParent(const HostCall& call) {
    // The assigned value is taken as a TWinControl through ObjectOf, matching the TWinControl type
    // that the Parent row in kControlMembers declares.
    call.Self<TControl>().SetParent(HostCall::ObjectOf<TWinControl>(call.Value()));
    return Variant();
}

Variant ControlHide(const HostCall& call) {
    call.Self<TControl>().Hide();
    // Procedures return an empty Variant because their script signatures declare no result.
    return Variant();
}

Variant ControlShow(const HostCall& call) {
    call.Self<TControl>().Show();
    return Variant();
}

Variant ControlSetBounds(const HostCall& call) {
    TControl& control = call.Self<TControl>();
    // Arguments 0 to 3 are ALeft, ATop, AWidth and AHeight, in the order the SetBounds signature
    // in kControlMembers lists them; SetBounds(10, 20, 300, 200) passes 10, 20, 300 and 200
    // unchanged.
    control.SetBounds(call.IntArg(0), call.IntArg(1), call.IntArg(2), call.IntArg(3));
    return Variant();
}

Variant WinControlSetFocus(const HostCall& call) {
    call.Self<TWinControl>().SetFocus();
    return Variant();
}

// ---- combo and list boxes ---------------------------------------------------------------

Variant ComboDroppedDown(const HostCall& call) {
    // The Boolean from DroppedDown goes back as a script Boolean; the setter below reads the
    // assigned value with AsBoolean.
    return Variant(call.Self<TCustomComboBox>().DroppedDown());
}

Variant ComboSetDroppedDown(const HostCall& call) {
    call.Self<TCustomComboBox>().SetDroppedDown(call.Value().AsBoolean());
    return Variant();
}

// One template serves both TCustomComboBox and TCustomListBox, which each expose ItemIndex and
// SetItemIndex; kComboBoxMembers and kListBoxMembers instantiate it for their class. The brace
// initialisation to int32_t compiles only when ItemIndex's result converts without narrowing.
template <typename T>
Variant ItemIndex(const HostCall& call) {
    return Variant(int32_t{call.Self<T>().ItemIndex()});
}

template <typename T>
Variant SetItemIndex(const HostCall& call) {
    // The assigned value is read with AsInteger before SetItemIndex gets it.
    call.Self<T>().SetItemIndex(call.Value().AsInteger());
    return Variant();
}

Variant ListBoxSelCount(const HostCall& call) {
    // SelCount is read only: its Prop row in kListBoxMembers gives no setter.
    return Variant(int32_t{call.Self<TCustomListBox>().SelCount()});
}

Variant ListBoxSelectedGet(const HostCall& call) {
    // Selected is an indexed property: argument 0 is the item index, and the getter returns
    // whether that item is selected.
    return Variant(call.Self<TCustomListBox>().Selected(call.IntArg(0)));
}

Variant ListBoxSelectedSet(const HostCall& call) {
    TCustomListBox& list = call.Self<TCustomListBox>();
    // The setter takes the item index from argument 0 and the new state from Value(), so a script
    // writing Selected[3] := True passes 3 and true to SetSelected.
    list.SetSelected(call.IntArg(0), call.Value().AsBoolean());
    return Variant();
}

// ---- forms ------------------------------------------------------------------------------------

Variant FormClose(const HostCall& call) {
    call.Self<TCustomForm>().Close();
    return Variant();
}

Variant FormHide(const HostCall& call) {
    call.Self<TCustomForm>().Hide();
    return Variant();
}

Variant FormShow(const HostCall& call) {
    call.Self<TCustomForm>().Show();
    return Variant();
}

Variant FormShowModal(const HostCall& call) {
    // ShowModal's result is handed back to the script as a 32-bit integer.
    return Variant(int32_t{call.Self<TCustomForm>().ShowModal()});
}

Variant FormCanvas(const HostCall& call) {
    // The form returns its canvas by reference, and the address of that canvas is wrapped, so the
    // script draws on the form's own canvas rather than on a copy.
    return ObjectValue(&call.Self<TCustomForm>().Canvas());
}

Variant FormModalResult(const HostCall& call) {
    return Variant(int32_t{call.Self<TCustomForm>().ModalResult()});
}

Variant FormSetModalResult(const HostCall& call) {
    call.Self<TCustomForm>().SetModalResult(call.Value().AsInteger());
    return Variant();
}

// ---- the application --------------------------------------------------------------------

Variant ApplicationMinimize(const HostCall& call) {
    call.Self<gui::TApplication>().Minimize();
    return Variant();
}

Variant ApplicationProcessMessages(const HostCall& call) {
    call.Self<gui::TApplication>().ProcessMessages();
    return Variant();
}

Variant ApplicationRestore(const HostCall& call) {
    call.Self<gui::TApplication>().Restore();
    return Variant();
}

// The result of Self is dropped. The path comes from the running process, not from the application
// object.
Variant ApplicationExeName(const HostCall& call) {
    (void)call.Self<gui::TApplication>();
    std::u16string path(32768, u'\0');
    // GetModuleFileNameW with a null module writes the running executable's path into the
    // zero-filled buffer and returns the number of characters it wrote, without the terminating
    // zero.
    const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()),
                                            static_cast<DWORD>(path.size()));
    // Trimming to the returned length drops the unused zeros; a failed call returns 0 and leaves
    // an empty string.
    path.resize(length);
    return Variant(runtime::WideToAnsi(path));
}

// ---- tables ----------------------------------------------------------------------------------

constexpr MemberRow kControlMembers[] = {
    Prop("Parent", "TWinControl", ControlParent, ControlSetParent),
    Method("procedure Hide", ControlHide),
    Method("procedure Show", ControlShow),
    Method("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)", ControlSetBounds),
    Event("OnCanResize", &NewEventBridge<TscCanResizeEvent>),
    Event("OnClick", &NewEventBridge<TscNotifyEvent>),
    Event("OnDblClick", &NewEventBridge<TscNotifyEvent>),
    Event("OnMouseDown", &NewEventBridge<TscMouseEvent>),
    Event("OnMouseMove", &NewEventBridge<TscMouseMoveEvent>),
    Event("OnMouseUp", &NewEventBridge<TscMouseEvent>),
    Event("OnResize", &NewEventBridge<TscNotifyEvent>),
};

// These members add to those of TControl, which kClasses names as TWinControl's parent. Key down
// and up share TscKeyEvent, key press has TscKeyPressEvent, and each Event row stores the address
// of the NewEventBridge instantiation for its handler type.
constexpr MemberRow kWinControlMembers[] = {
    Method("procedure SetFocus", WinControlSetFocus),
    Event("OnEnter", &NewEventBridge<TscNotifyEvent>),
    Event("OnExit", &NewEventBridge<TscNotifyEvent>),
    Event("OnKeyDown", &NewEventBridge<TscKeyEvent>),
    Event("OnKeyPress", &NewEventBridge<TscKeyPressEvent>),
    Event("OnKeyUp", &NewEventBridge<TscKeyEvent>),
};

// DroppedDown and ItemIndex are read-write: each Prop row gives a getter, then a setter.
constexpr MemberRow kComboBoxMembers[] = {
    Prop("DroppedDown", "Boolean", ComboDroppedDown, ComboSetDroppedDown),
    Prop("ItemIndex", "Integer", ItemIndex<TCustomComboBox>, SetItemIndex<TCustomComboBox>),
    Event("OnChange", &NewEventBridge<TscNotifyEvent>),
    Event("OnDropDown", &NewEventBridge<TscNotifyEvent>),
    Event("OnCloseUp", &NewEventBridge<TscNotifyEvent>),
};

// The Selected row names its index type, Integer, before its value type, Boolean.
constexpr MemberRow kListBoxMembers[] = {
    Prop("ItemIndex", "Integer", ItemIndex<TCustomListBox>, SetItemIndex<TCustomListBox>),
    Prop("SelCount", "Integer", ListBoxSelCount),
    Indexed("Selected", "Integer", "Boolean", ListBoxSelectedGet, ListBoxSelectedSet),
};

// Canvas is read only and ModalResult is read-write. OnClose and OnCloseQuery have their own
// bridge types, while the other form events use TscNotifyEvent.
constexpr MemberRow kFormMembers[] = {
    Method("procedure Close", FormClose),
    Method("procedure Hide", FormHide),
    Method("procedure Show", FormShow),
    Method("function ShowModal: Integer", FormShowModal),
    Event("OnActivate", &NewEventBridge<TscNotifyEvent>),
    Event("OnClose", &NewEventBridge<TscCloseEvent>),
    Event("OnCloseQuery", &NewEventBridge<TscCloseQueryEvent>),
    Event("OnCreate", &NewEventBridge<TscNotifyEvent>),
    Event("OnDestroy", &NewEventBridge<TscNotifyEvent>),
    Event("OnDeactivate", &NewEventBridge<TscNotifyEvent>),
    Event("OnHide", &NewEventBridge<TscNotifyEvent>),
    Event("OnPaint", &NewEventBridge<TscNotifyEvent>),
    Event("OnShow", &NewEventBridge<TscNotifyEvent>),
    Prop("Canvas", "TCanvas", FormCanvas),
    Prop("ModalResult", "Integer", FormModalResult, FormSetModalResult),
};

// ExeName has only a getter, so scripts cannot assign it.
constexpr MemberRow kApplicationMembers[] = {
    Method("procedure Minimize", ApplicationMinimize),
    Method("procedure ProcessMessages", ApplicationProcessMessages),
    Method("procedure Restore", ApplicationRestore),
    Prop("ExeName", "String", ApplicationExeName),
};

// Gives each kClasses row a plain function address that returns the class info for T.
template <typename T>
const runtime::TClassInfo& Info() {
    return runtime::ClassInfoOf<T>();
}

// Each row names a class by its info function, its parent by name, and its own members; an empty
// {} adds no members of its own. Each parent that appears in this table is on an earlier row, and
// TComponent and TPersistent are not declared in this file.
const ClassRow kClasses[] = {
    {&Info<TControl>, "TComponent", kControlMembers},
    {&Info<TWinControl>, "TControl", kWinControlMembers},
    {&Info<gui::TCustomControl>, "TWinControl", {}},
    {&Info<gui::TGraphicControl>, "TControl", {}},
    {&Info<gui::TGroupBox>, "TWinControl", {}},
    {&Info<gui::TLabel>, "TControl", {}},
    {&Info<gui::TEdit>, "TWinControl", {}},
    {&Info<gui::TMemo>, "TWinControl", {}},
    {&Info<TCustomComboBox>, "TWinControl", kComboBoxMembers},
    {&Info<gui::TComboBox>, "TCustomComboBox", {}},
    {&Info<gui::TButton>, "TWinControl", {}},
    {&Info<gui::TCheckBox>, "TWinControl", {}},
    {&Info<gui::TRadioButton>, "TWinControl", {}},
    {&Info<TCustomListBox>, "TWinControl", kListBoxMembers},
    {&Info<gui::TListBox>, "TCustomListBox", {}},
    {&Info<gui::TControlScrollBar>, "TPersistent", {}},
    {&Info<gui::TScrollingWinControl>, "TWinControl", {}},
    {&Info<gui::TScrollBox>, "TScrollingWinControl", {}},
    {&Info<TCustomForm>, "TScrollingWinControl", kFormMembers},
    {&Info<gui::TForm>, "TCustomForm", {}},
    {&Info<gui::TDataModule>, "TComponent", {}},
    {&Info<gui::TApplication>, "TComponent", kApplicationMembers},
};

}  // namespace

// Declares, in this order, the constants, the integer type names, the set types, the enumerations
// and the classes, and then the global Application.
TFunctions::TFunctions(TscScript& script) : TscRTTIModule(script) {
    classes::DeclareConstants(script, kConstants);
    for (std::string_view name : kIntTypes) script.DeclareType(name, fskInt);
    classes::DeclareEnumSets(script, kSets);
    classes::DeclareEnums(script, kEnums);
    classes::DeclareClasses(script, kClasses);
    // When the application object exists, scripts get it as Application. Otherwise Application is
    // still declared, as a TApplication variable holding the integer 0.
    if (gui::Application != nullptr)
        script.DeclareObject("Application", gui::Application);
    else
        script.DeclareVariable("Application", "TApplication", Variant(int32_t{0}));
}

}  // namespace script::forms
