// The graphics group: colours, fonts, pens, brushes, canvases and pictures.

#include <array>
#include <string>

#include "gui/colors.h"
#include "gui/graphic.h"
#include "gui/graphics.h"
#include "gui/metafile.h"
#include "runtime/strings.h"
#include "script/classes_rtti_internal.h"
#include "script/gui_rtti.h"
#include "script/host_memory.h"

namespace script::graphics {

namespace {

using classes::ClassRow;
using classes::Ctor;
using classes::EnumRow;
using classes::HostCall;
using classes::Indexed;
using classes::MemberRow;
using classes::Method;
using classes::NoValue;
using classes::ObjectValue;
using classes::Prop;
using gui::TCanvas;
using gui::TGraphic;
using gui::TPicture;
using runtime::Variant;

// The standard colour names, in the order scripts get them.
constexpr std::string_view kColorNames[] = {
    "clBlack",
    "clMaroon",
    "clGreen",
    "clOlive",
    "clNavy",
    "clPurple",
    "clTeal",
    "clGray",
    "clSilver",
    "clRed",
    "clLime",
    "clYellow",
    "clBlue",
    "clFuchsia",
    "clAqua",
    "clWhite",
    "clMoneyGreen",
    "clSkyBlue",
    "clCream",
    "clMedGray",
    "clActiveBorder",
    "clActiveCaption",
    "clAppWorkSpace",
    "clBackground",
    "clBtnFace",
    "clBtnHighlight",
    "clBtnShadow",
    "clBtnText",
    "clCaptionText",
    "clDefault",
    "clGradientActiveCaption",
    "clGradientInactiveCaption",
    "clGrayText",
    "clHighlight",
    "clHighlightText",
    "clHotLight",
    "clInactiveBorder",
    "clInactiveCaption",
    "clInactiveCaptionText",
    "clInfoBk",
    "clInfoText",
    "clMenu",
    "clMenuBar",
    "clMenuHighlight",
    "clMenuText",
    "clNone",
    "clScrollBar",
    "cl3DDkShadow",
    "cl3DLight",
    "clWindow",
    "clWindowFrame",
    "clWindowText",
};
// Pins the count at 52, so adding or removing a name must update this check too. Each name must
// also be known to IdentToColor, or DeclareColorConst throws.
static_assert(std::size(kColorNames) == 52);

// Declared through DeclareEnumSets as one set type whose members are the comma-separated names.
constexpr EnumRow kSets[] = {
    {"TFontStyles", "fsBold, fsItalic, fsUnderline, fsStrikeout"},
};

// Each row becomes an enumeration through DeclareEnums, with its members in the order of its
// string.
constexpr EnumRow kEnums[] = {
    {"TFontPitch", "fpDefault, fpVariable, fpFixed"},
    {"TPenStyle", "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"},
    {"TPenMode",
     "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, "
     "pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor"},
    {"TBrushStyle",
     "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, "
     "bsDiagCross"},
};

// ---- constructors --------------------------------------------------------------------------

gui::TRect RectArgs(const HostCall& call, int first) {
    // Reads four integer arguments, from index first onwards, as one TRect. With first 0,
    // Rectangle(10, 20, 110, 80) passes 10, 20, 110 and 80 to the TRect in that order.
    return {call.IntArg(first), call.IntArg(first + 1), call.IntArg(first + 2),
            call.IntArg(first + 3)};
}

// ---- TCanvas ------------------------------------------------------------------------------

Variant CanvasDraw(const HostCall& call) {
    TCanvas& canvas = call.Self<TCanvas>();
    // X and Y are arguments 0 and 1; the graphic is the third argument, taken through RequiredArg
    // as a TGraphic.
    canvas.Draw(call.IntArg(0), call.IntArg(1), call.RequiredArg<TGraphic>(2));
    return Variant();
}

Variant CanvasEllipse(const HostCall& call) {
    call.Self<TCanvas>().Ellipse(RectArgs(call, 0));
    return Variant();
}

Variant CanvasLineTo(const HostCall& call) {
    call.Self<TCanvas>().LineTo(call.IntArg(0), call.IntArg(1));
    return Variant();
}

Variant CanvasMoveTo(const HostCall& call) {
    call.Self<TCanvas>().MoveTo(call.IntArg(0), call.IntArg(1));
    return Variant();
}

Variant CanvasRectangle(const HostCall& call) {
    call.Self<TCanvas>().Rectangle(RectArgs(call, 0));
    return Variant();
}

Variant CanvasRoundRect(const HostCall& call) {
    TCanvas& canvas = call.Self<TCanvas>();
    // Arguments 4 and 5 follow the four that RectArgs has read, as the RoundRect signature in
    // kCanvasMembers orders them.
    canvas.RoundRect(RectArgs(call, 0), call.IntArg(4), call.IntArg(5));
    return Variant();
}

Variant CanvasStretchDraw(const HostCall& call) {
    TCanvas& canvas = call.Self<TCanvas>();
    // The graphic comes after the four rectangle arguments, so it is argument 4.
    canvas.StretchDraw(RectArgs(call, 0), call.RequiredArg<TGraphic>(4));
    return Variant();
}

Variant CanvasTextHeight(const HostCall& call) {
    // The canvas's height for the text is returned as a 32-bit script Integer; TextWidth below
    // works the same way.
    return Variant(int32_t{call.Self<TCanvas>().TextHeight(call.StrArg(0))});
}

Variant CanvasTextOut(const HostCall& call) {
    TCanvas& canvas = call.Self<TCanvas>();
    // The view refers to what StrArg(2) returns, which stays alive at least until TextOut returns.
    canvas.TextOut(call.IntArg(0), call.IntArg(1), std::string_view(call.StrArg(2)));
    return Variant();
}

Variant CanvasTextWidth(const HostCall& call) {
    return Variant(int32_t{call.Self<TCanvas>().TextWidth(call.StrArg(0))});
}

Variant CanvasPixelsGet(const HostCall& call) {
    TCanvas& canvas = call.Self<TCanvas>();
    // Pixels takes two indexes, X then Y, from arguments 0 and 1; the colour is cast to a 32-bit
    // integer for the script's TColor.
    return Variant(static_cast<int32_t>(canvas.Pixel(call.IntArg(0), call.IntArg(1))));
}

Variant CanvasPixelsSet(const HostCall& call) {
    TCanvas& canvas = call.Self<TCanvas>();
    // The assigned integer is cast back to TColor, the reverse of the getter's cast.
    canvas.SetPixel(call.IntArg(0), call.IntArg(1),
                    static_cast<gui::TColor>(call.Value().AsInteger()));
    return Variant();
}

// The canvas keeps its font, pen and brush; writing one copies it in.
template <typename T, T& (TCanvas::*Get)()>
Variant CanvasObject(const HostCall& call) {
    return ObjectValue(&(call.Self<TCanvas>().*Get)());
}

// Get is a member function pointer, so one template serves Brush, Font and Pen; the Prop rows in
// kCanvasMembers instantiate it with TCanvas::Brush, TCanvas::Font and TCanvas::Pen.
template <typename T, T& (TCanvas::*Get)()>
Variant CanvasSetObject(const HostCall& call) {
    TCanvas& canvas = call.Self<TCanvas>();
    (canvas.*Get)().Assign(HostCall::ObjectOf<T>(call.Value()));
    return Variant();
}

// ---- TGraphic, TPicture, TBitmap --------------------------------------------------------

template <typename T>
Variant LoadFromFile(const HostCall& call) {
    // The script's filename is converted with AnsiToWide before LoadFromFile gets it, and
    // SaveToFile below does the same. Both templates are instantiated for TGraphic and TPicture.
    call.Self<T>().LoadFromFile(runtime::AnsiToWide(call.StrArg(0)));
    return Variant();
}

template <typename T>
Variant SaveToFile(const HostCall& call) {
    call.Self<T>().SaveToFile(runtime::AnsiToWide(call.StrArg(0)));
    return Variant();
}

// Shared by TGraphic and TPicture; TPicture's rows give no setter, so its Height and Width are
// read only.
template <typename T>
Variant Height(const HostCall& call) {
    return Variant(int32_t{call.Self<T>().Height()});
}

template <typename T>
Variant Width(const HostCall& call) {
    return Variant(int32_t{call.Self<T>().Width()});
}

Variant GraphicSetHeight(const HostCall& call) {
    // The assigned value is read with AsInteger; GraphicSetWidth below does the same for Width.
    call.Self<TGraphic>().SetHeight(call.Value().AsInteger());
    return Variant();
}

Variant GraphicSetWidth(const HostCall& call) {
    call.Self<TGraphic>().SetWidth(call.Value().AsInteger());
    return Variant();
}

Variant BitmapCanvas(const HostCall& call) {
    // The bitmap returns its canvas by reference and that address is wrapped, so the script draws
    // on the bitmap's own canvas.
    return ObjectValue(&call.Self<gui::TBitmap>().Canvas());
}

// A canvas that records needs its metafile, so the engine has no instance
// for it: the constructor makes it. ReferenceDevice is a device context's
// handle, 0 for the screen's.
Variant MetafileCanvasCreate(const HostCall& call) {
    // Argument 0 must be a TMetafile; the canvas is built over this metafile, passed by reference.
    gui::TMetafile& metafile = call.RequiredArg<gui::TMetafile>(0);
    // Argument 1 is read as a 64-bit integer and cast through intptr_t to HDC, so a handle value
    // fills the pointer's width.
    const auto device = reinterpret_cast<HDC>(static_cast<intptr_t>(call.Arg(1).AsInt64()));
    // The new canvas is made in a unique_ptr and its ownership is handed to AdoptMadeObject; the
    // Variant is built from what that returns.
    return Variant(AdoptMadeObject(std::make_unique<gui::TMetafileCanvas>(metafile, device)));
}

// ---- tables ----------------------------------------------------------------------------------

constexpr MemberRow kCreateMembers[] = {
    Ctor("constructor Create", classes::ConstructedInstance),
};

// Create here uses ConstructedInstance like the font, pen and brush rows; Pixels takes two Integer
// indexes and a TColor value.
constexpr MemberRow kCanvasMembers[] = {
    Ctor("constructor Create", classes::ConstructedInstance),
    Method("procedure Draw(X, Y: Integer; Graphic: TGraphic)", CanvasDraw),
    Method("procedure Ellipse(X1, Y1, X2, Y2: Integer)", CanvasEllipse),
    Method("procedure LineTo(X, Y: Integer)", CanvasLineTo),
    Method("procedure MoveTo(X, Y: Integer)", CanvasMoveTo),
    Method("procedure Rectangle(X1, Y1, X2, Y2: Integer)", CanvasRectangle),
    Method("procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)", CanvasRoundRect),
    Method("procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)", CanvasStretchDraw),
    Method("function TextHeight(const Text: string): Integer", CanvasTextHeight),
    Method("procedure TextOut(X, Y: Integer; const Text: string)", CanvasTextOut),
    Method("function TextWidth(const Text: string): Integer", CanvasTextWidth),
    Indexed("Pixels", "Integer, Integer", "TColor", CanvasPixelsGet, CanvasPixelsSet),
    // Published by the class library scripts are written for; ours keeps
    // them as plain members.
    Prop("Brush", "TBrush", CanvasObject<gui::TBrush, &TCanvas::Brush>,
         CanvasSetObject<gui::TBrush, &TCanvas::Brush>),
    Prop("Font", "TFont", CanvasObject<gui::TFont, &TCanvas::Font>,
         CanvasSetObject<gui::TFont, &TCanvas::Font>),
    Prop("Pen", "TPen", CanvasObject<gui::TPen, &TCanvas::Pen>,
         CanvasSetObject<gui::TPen, &TCanvas::Pen>),
};

// Height and Width are read-write here through the TGraphic setters.
constexpr MemberRow kGraphicMembers[] = {
    Ctor("constructor Create", classes::ConstructedInstance),
    Method("procedure LoadFromFile(const Filename: string)", LoadFromFile<TGraphic>),
    Method("procedure SaveToFile(const Filename: string)", SaveToFile<TGraphic>),
    Prop("Height", "Integer", Height<TGraphic>, GraphicSetHeight),
    Prop("Width", "Integer", Width<TGraphic>, GraphicSetWidth),
};

// TPicture has no constructor row, and its size has only getters.
constexpr MemberRow kPictureMembers[] = {
    Method("procedure LoadFromFile(const Filename: string)", LoadFromFile<TPicture>),
    Method("procedure SaveToFile(const Filename: string)", SaveToFile<TPicture>),
    Prop("Height", "Integer", Height<TPicture>),
    Prop("Width", "Integer", Width<TPicture>),
};

// Unlike the other Create rows, this one runs MetafileCanvasCreate, which reads both declared
// parameters.
constexpr MemberRow kMetafileCanvasMembers[] = {
    Ctor("constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)",
         MetafileCanvasCreate),
};

constexpr MemberRow kBitmapMembers[] = {
    Prop("Canvas", "TCanvas", BitmapCanvas),
};

// Font, pen and brush share kCreateMembers. TMetafile adds nothing, TMetafileCanvas adds only its
// constructor and TBitmap only Canvas; each parent that appears in this table is on an earlier
// row.
const ClassRow kClasses[] = {
    {&runtime::ClassInfoOf<gui::TFont>, "TPersistent", kCreateMembers},
    {&runtime::ClassInfoOf<gui::TPen>, "TPersistent", kCreateMembers},
    {&runtime::ClassInfoOf<gui::TBrush>, "TPersistent", kCreateMembers},
    {&runtime::ClassInfoOf<TCanvas>, "TPersistent", kCanvasMembers},
    {&runtime::ClassInfoOf<TGraphic>, "TPersistent", kGraphicMembers},
    {&runtime::ClassInfoOf<TPicture>, "TPersistent", kPictureMembers},
    {&runtime::ClassInfoOf<gui::TMetafile>, "TGraphic", {}},
    {&runtime::ClassInfoOf<gui::TMetafileCanvas>, "TCanvas", kMetafileCanvasMembers},
    {&runtime::ClassInfoOf<gui::TBitmap>, "TGraphic", kBitmapMembers},
};

}  // namespace

// Colour names are declared one at a time, in kColorNames order, before the set, enumeration and
// class tables.
TFunctions::TFunctions(TscScript& script) : TscRTTIModule(script) {
    for (std::string_view name : kColorNames) DeclareColorConst(name);
    classes::DeclareEnumSets(script, kSets);
    classes::DeclareEnums(script, kEnums);
    classes::DeclareClasses(script, kClasses);
}

// IdentToColor looks the name up and fills color. An unknown name throws EInvalidOperation naming
// it, which stops the constructor at that entry.
void TFunctions::DeclareColorConst(std::string_view name) {
    gui::TColor color{};
    if (!gui::IdentToColor(name, color))
        throw runtime::EInvalidOperation("No colour is named " + std::string(name));
    // Each colour is declared as an Integer constant holding the colour cast to 32 bits.
    Script.DeclareConst(name, "Integer", Variant(static_cast<int32_t>(color)));
}

}  // namespace script::graphics
