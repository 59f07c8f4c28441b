// The extended controls group: panels, timers, page controls, status bars,
// tree and list views with their nodes, items and columns.

#include <array>
#include <string>
#include <vector>

#include "gui/buttons.h"
#include "gui/calendar.h"
#include "gui/checklst.h"
#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/richedit.h"
#include "gui/shape.h"
#include "gui/tabcontrol.h"
#include "gui/trackbar.h"
#include "runtime/exceptions.h"
#include "runtime/list.h"
#include "script/classes_rtti_internal.h"
#include "script/event_bridges.h"
#include "script/gui_rtti.h"

namespace script::extctrls {

namespace {

using classes::ClassRow;
using classes::DefaultIndexed;
using classes::EnumRow;
using classes::Event;
using classes::HostCall;
using classes::Indexed;
using classes::MemberRow;
using classes::Method;
using classes::ObjectValue;
using classes::Prop;
using gui::TListItem;
using gui::TListItems;
using gui::TTreeNode;
using gui::TTreeNodes;
using runtime::Variant;

// Each row names a script enum type and gives its values as one comma-separated string, in order.
constexpr EnumRow kEnums[] = {
    {"TShapeType", "stRectangle, stSquare, stRoundRect, stRoundSquare,stEllipse, stCircle"},
    {"TBevelStyle", "bsLowered, bsRaised"},
    {"TBevelShape", "bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine,bsRightLine, bsSpacer"},
    {"TResizeStyle", "rsNone, rsLine, rsUpdate, rsPattern"},
    {"TButtonLayout", "blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom"},
    {"TButtonState", "bsUp, bsDisabled, bsDown, bsExclusive"},
    {"TButtonStyle", "bsAutoDetect, bsWin31, bsNew"},
    {"TBitBtnKind",
     "bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo,bkClose, bkAbort, bkRetry, bkIgnore, bkAll"},
    {"TTabPosition", "tpTop, tpBottom, tpLeft, tpRight"},
    {"TTabStyle", "tsTabs, tsButtons, tsFlatButtons"},
    {"TStatusPanelStyle", "psText, psOwnerDraw"},
    {"TStatusPanelBevel", "pbNone, pbLowered, pbRaised"},
    {"TSortType", "stNone, stData, stText, stBoth"},
    {"TTrackBarOrientation", "trHorizontal, trVertical"},
    {"TTickMark", "tmBottomRight, tmTopLeft, tmBoth"},
    {"TTickStyle", "tsNone, tsAuto, tsManual"},
    {"TProgressBarOrientation", "pbHorizontal, pbVertical"},
    {"TIconArrangement", "iaTop, iaLeft"},
    {"TListArrangement",
     "arAlignBottom, arAlignLeft, arAlignRight,arAlignTop, arDefault, arSnapToGrid"},
    {"TViewStyle", "vsIcon, vsSmallIcon, vsList, vsReport"},
    {"TToolButtonStyle", "tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider"},
    {"TDateTimeKind", "dtkDate, dtkTime"},
    {"TDTDateMode", "dmComboBox, dmUpDown"},
    {"TDTDateFormat", "dfShort, dfLong"},
    {"TDTCalAlignment", "dtaLeft, dtaRight"},
    {"TCalDayOfWeek",
     "dowMonday, dowTuesday, dowWednesday, dowThursday,dowFriday, dowSaturday, dowSunday, "
     "dowLocaleDefault"},
};
// Pins the row count at 26, so a row added or removed must be matched here.
static_assert(std::size(kEnums) == 26);

// Raises the list-index error carrying `index` through TList::Error. Being [[noreturn]] lets
// TreeNodesItem end on this call with no return after it.
[[noreturn]] void IndexError(int index) {
    runtime::TList::Error(runtime::SListIndexError, index);
}

// A pointer the host keeps for the program, as scripts see it: the number.
Variant PointerValue(void* data) {
    // The pointer's address becomes a number. It is an Integer when it fits 32 bits signed (a null
    // pointer gives 0), else an int64.
    const auto value = reinterpret_cast<intptr_t>(data);
    if (value == static_cast<int32_t>(value)) return Variant(static_cast<int32_t>(value));
    return Variant(static_cast<int64_t>(value));
}

// Reverses PointerValue: the number, read as int64, is turned back into an address. So a Data
// value read by a script and assigned back gives the host the same pointer.
void* PointerOf(const Variant& value) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(value.AsInt64()));
}

// ---- page controls and status bars ------------------------------------------------------

Variant TabSheetPageControl(const HostCall& call) {
    // ObjectValue wraps the host object the sheet belongs to so the script sees it as a
    // TPageControl.
    return ObjectValue(call.Self<gui::TTabSheet>().PageControl());
}

// The setter takes the assigned value from call.Value(), not from an argument, and turns it into a
// TPageControl pointer with ObjectOf.
Variant TabSheetSetPageControl(const HostCall& call) {
    gui::TTabSheet& sheet = call.Self<gui::TTabSheet>();
    sheet.SetPageControl(HostCall::ObjectOf<gui::TPageControl>(call.Value()));
    return Variant();
}

// The one argument is GoForward, read as a Boolean.
Variant PageControlSelectNextPage(const HostCall& call) {
    call.Self<gui::TPageControl>().SelectNextPage(call.Arg(0).AsBoolean());
    return Variant();
}

Variant PageControlPageCount(const HostCall& call) {
    return Variant(int32_t{call.Self<gui::TPageControl>().PageCount()});
}

// The index is checked against PageCount before Pages is called. With 3 pages, index 3 or -1
// raises the list-index error with that index.
Variant PageControlPages(const HostCall& call) {
    const gui::TPageControl& pages = call.Self<gui::TPageControl>();
    const int index = call.IntArg(0);
    if (index < 0 || index >= pages.PageCount()) IndexError(index);
    return ObjectValue(pages.Pages(index));
}

// Add returns the new panel, which goes back to the script as an object.
Variant StatusPanelsAdd(const HostCall& call) {
    return ObjectValue(call.Self<gui::TStatusPanels>().Add());
}

// The index argument goes to Items as given.
Variant StatusPanelsItems(const HostCall& call) {
    return ObjectValue(call.Self<gui::TStatusPanels>().Items(call.IntArg(0)));
}

// ---- tree views ---------------------------------------------------------------------------

Variant TreeNodeDelete(const HostCall& call) {
    // The node deletes itself; the script object that called this still refers to it.
    call.Self<TTreeNode>().Delete();
    return Variant();
}

Variant TreeNodeEditText(const HostCall& call) {
    return Variant(call.Self<TTreeNode>().EditText());
}

Variant TreeNodeCount(const HostCall& call) {
    return Variant(int32_t{call.Self<TTreeNode>().Count()});
}

// Shared by tree nodes and list items; both keep a host pointer that scripts see as a number (see
// PointerValue).
template <typename T>
Variant Data(const HostCall& call) {
    return PointerValue(call.Self<T>().Data());
}

// The assigned number is turned back into an address by PointerOf before being stored.
template <typename T>
Variant SetData(const HostCall& call) {
    call.Self<T>().SetData(PointerOf(call.Value()));
    return Variant();
}

// These index getters and setters are shared by TTreeNode and TListItem; the setters read the
// assigned value as an Integer.
template <typename T>
Variant ImageIndex(const HostCall& call) {
    return Variant(int32_t{call.Self<T>().ImageIndex()});
}

template <typename T>
Variant SetImageIndex(const HostCall& call) {
    call.Self<T>().SetImageIndex(call.Value().AsInteger());
    return Variant();
}

template <typename T>
Variant StateIndex(const HostCall& call) {
    return Variant(int32_t{call.Self<T>().StateIndex()});
}

template <typename T>
Variant SetStateIndex(const HostCall& call) {
    call.Self<T>().SetStateIndex(call.Value().AsInteger());
    return Variant();
}

Variant TreeNodeSelectedIndex(const HostCall& call) {
    return Variant(int32_t{call.Self<TTreeNode>().SelectedIndex()});
}

Variant TreeNodeSetSelectedIndex(const HostCall& call) {
    call.Self<TTreeNode>().SetSelectedIndex(call.Value().AsInteger());
    return Variant();
}

Variant TreeNodeText(const HostCall& call) {
    return Variant(call.Self<TTreeNode>().Text());
}

Variant TreeNodeSetText(const HostCall& call) {
    call.Self<TTreeNode>().SetText(call.Value().AsString());
    return Variant();
}

// Argument 0 is the node the new one is added beside and argument 1 its text, as in the signature
// declared in kTreeNodesMembers.
Variant TreeNodesAdd(const HostCall& call) {
    TTreeNodes& nodes = call.Self<TTreeNodes>();
    return ObjectValue(nodes.Add(call.ObjectArg<TTreeNode>(0), call.StrArg(1)));
}

// Same arguments as Add, but the new node becomes a child of argument 0.
Variant TreeNodesAddChild(const HostCall& call) {
    TTreeNodes& nodes = call.Self<TTreeNodes>();
    return ObjectValue(nodes.AddChild(call.ObjectArg<TTreeNode>(0), call.StrArg(1)));
}

// Paired with EndUpdate; both go straight to the host's node collection.
Variant TreeNodesBeginUpdate(const HostCall& call) {
    call.Self<TTreeNodes>().BeginUpdate();
    return Variant();
}

Variant TreeNodesClear(const HostCall& call) {
    call.Self<TTreeNodes>().Clear();
    return Variant();
}

Variant TreeNodesDelete(const HostCall& call) {
    TTreeNodes& nodes = call.Self<TTreeNodes>();
    nodes.Delete(call.ObjectArg<TTreeNode>(0));
    return Variant();
}

Variant TreeNodesEndUpdate(const HostCall& call) {
    call.Self<TTreeNodes>().EndUpdate();
    return Variant();
}

Variant TreeNodesCount(const HostCall& call) {
    return Variant(int32_t{call.Self<TTreeNodes>().Count()});
}

// The node at an index counted over the whole tree, parents before their
// children.
Variant TreeNodesItem(const HostCall& call) {
    const TTreeNodes& nodes = call.Self<TTreeNodes>();
    const int index = call.IntArg(0);
    // A negative index raises at once, without walking the tree.
    if (index < 0) IndexError(index);
    int position = 0;
    // An explicit stack of nodes still to visit gives a depth-first walk, parents before their
    // children, without recursion.
    std::vector<TTreeNode*> pending;
    // Top items are pushed last-to-first so the first top item is popped first.
    for (int i = nodes.TopCount() - 1; i >= 0; --i) pending.push_back(nodes.TopItem(i));
    while (!pending.empty()) {
        TTreeNode* node = pending.back();
        pending.pop_back();
        // The index is compared before it counts up. With top items A (children A1, A2) and B, the
        // indexes are A = 0, A1 = 1, A2 = 2, B = 3.
        if (position++ == index) return ObjectValue(node);
        // Children are pushed in reverse so the first child is visited right after its parent,
        // before the parent's later siblings.
        for (int i = node->Count() - 1; i >= 0; --i) pending.push_back(node->Item(i));
    }
    // Reached when the index is at least the number of nodes in the whole tree.
    IndexError(index);
}

Variant TreeViewFullCollapse(const HostCall& call) {
    call.Self<gui::TTreeView>().FullCollapse();
    return Variant();
}

Variant TreeViewFullExpand(const HostCall& call) {
    call.Self<gui::TTreeView>().FullExpand();
    return Variant();
}

Variant TreeViewItems(const HostCall& call) {
    // Items returns the view's collection by reference; its address is what the script object
    // wraps.
    return ObjectValue(&call.Self<gui::TTreeView>().Items());
}

Variant TreeViewSelected(const HostCall& call) {
    return ObjectValue(call.Self<gui::TTreeView>().Selected());
}

Variant TreeViewSetSelected(const HostCall& call) {
    // The assigned value is turned into a TTreeNode pointer by ObjectOf before it becomes the
    // selection.
    call.Self<gui::TTreeView>().SetSelected(HostCall::ObjectOf<TTreeNode>(call.Value()));
    return Variant();
}

Variant TreeViewTopItem(const HostCall& call) {
    return ObjectValue(call.Self<gui::TTreeView>().TopItem());
}

Variant TreeViewSetTopItem(const HostCall& call) {
    call.Self<gui::TTreeView>().SetTopItem(HostCall::ObjectOf<TTreeNode>(call.Value()));
    return Variant();
}

// ---- list views ---------------------------------------------------------------------------

Variant ListColumnsAdd(const HostCall& call) {
    // Add returns the new column, wrapped for the script.
    return ObjectValue(call.Self<gui::TListColumns>().Add());
}

Variant ListColumnsItems(const HostCall& call) {
    return ObjectValue(call.Self<gui::TListColumns>().Items(call.IntArg(0)));
}

Variant ListItemDelete(const HostCall& call) {
    call.Self<TListItem>().Delete();
    return Variant();
}

Variant ListItemEditCaption(const HostCall& call) {
    return Variant(call.Self<TListItem>().EditCaption());
}

Variant ListItemCaption(const HostCall& call) {
    return Variant(call.Self<TListItem>().Caption());
}

Variant ListItemSetCaption(const HostCall& call) {
    call.Self<TListItem>().SetCaption(call.Value().AsString());
    return Variant();
}

Variant ListItemChecked(const HostCall& call) {
    return Variant(call.Self<TListItem>().Checked());
}

Variant ListItemSetChecked(const HostCall& call) {
    call.Self<TListItem>().SetChecked(call.Value().AsBoolean());
    return Variant();
}

Variant ListItemSelected(const HostCall& call) {
    return Variant(call.Self<TListItem>().Selected());
}

Variant ListItemSetSelected(const HostCall& call) {
    call.Self<TListItem>().SetSelected(call.Value().AsBoolean());
    return Variant();
}

Variant ListItemSubItems(const HostCall& call) {
    return ObjectValue(call.Self<TListItem>().SubItems());
}

Variant ListItemsAdd(const HostCall& call) {
    return ObjectValue(call.Self<TListItems>().Add());
}

Variant ListItemsBeginUpdate(const HostCall& call) {
    call.Self<TListItems>().BeginUpdate();
    return Variant();
}

Variant ListItemsClear(const HostCall& call) {
    call.Self<TListItems>().Clear();
    return Variant();
}

Variant ListItemsDelete(const HostCall& call) {
    // The index to delete is argument 0, as in the declared signature "procedure Delete(Index:
    // Integer)".
    call.Self<TListItems>().Delete(call.IntArg(0));
    return Variant();
}

Variant ListItemsEndUpdate(const HostCall& call) {
    call.Self<TListItems>().EndUpdate();
    return Variant();
}

Variant ListItemsCount(const HostCall& call) {
    return Variant(int32_t{call.Self<TListItems>().Count()});
}

Variant ListItemsItem(const HostCall& call) {
    // The default indexed Item reads through the host collection's Item with the given index.
    return ObjectValue(call.Self<TListItems>().Item(call.IntArg(0)));
}

Variant ListViewItems(const HostCall& call) {
    return ObjectValue(&call.Self<gui::TListView>().Items());
}

// ---- check list boxes ---------------------------------------------------------------------

Variant CheckListBoxChecked(const HostCall& call) {
    // Checked is an indexed property: argument 0 is the item index, and the setter also gets the
    // assigned Boolean from call.Value().
    return Variant(call.Self<gui::TCheckListBox>().Checked(call.IntArg(0)));
}

Variant CheckListBoxSetChecked(const HostCall& call) {
    gui::TCheckListBox& list = call.Self<gui::TCheckListBox>();
    list.SetChecked(call.IntArg(0), call.Value().AsBoolean());
    return Variant();
}

// ---- tables ----------------------------------------------------------------------------------

constexpr MemberRow kListViewMembers[] = {
    // Published by the class library scripts are written for; ours keeps
    // it as a plain member.
    Prop("Items", "TListItems", ListViewItems),
};

// OnPaint is wired to an event bridge made by NewEventBridge for the TscNotifyEvent type.
constexpr MemberRow kPaintBoxMembers[] = {
    Event("OnPaint", &NewEventBridge<TscNotifyEvent>),
};

// OnTimer uses the same kind of bridge as OnPaint.
constexpr MemberRow kTimerMembers[] = {
    Event("OnTimer", &NewEventBridge<TscNotifyEvent>),
};

// The index type is Integer and the value type Boolean; it has both a getter and a setter.
constexpr MemberRow kCheckListBoxMembers[] = {
    Indexed("Checked", "Integer", "Boolean", CheckListBoxChecked, CheckListBoxSetChecked),
};

constexpr MemberRow kTabSheetMembers[] = {
    Prop("PageControl", "TPageControl", TabSheetPageControl, TabSheetSetPageControl),
};

// Pages has only a getter, so scripts can read it but not assign to it.
constexpr MemberRow kPageControlMembers[] = {
    Method("procedure SelectNextPage(GoForward: Boolean)", PageControlSelectNextPage),
    Prop("PageCount", "Integer", PageControlPageCount),
    Indexed("Pages", "Integer", "TTabSheet", PageControlPages),
};

constexpr MemberRow kStatusPanelsMembers[] = {
    Method("function Add: TStatusPanel", StatusPanelsAdd),
    Indexed("Items", "Integer", "TStatusPanel", StatusPanelsItems),
};

// Data is declared with the script type Pointer, though the getter and setter pass it as a number.
constexpr MemberRow kTreeNodeMembers[] = {
    Method("procedure Delete", TreeNodeDelete),
    Method("function EditText: Boolean", TreeNodeEditText),
    Prop("Count", "Integer", TreeNodeCount),
    Prop("Data", "Pointer", Data<TTreeNode>, SetData<TTreeNode>),
    Prop("ImageIndex", "Integer", ImageIndex<TTreeNode>, SetImageIndex<TTreeNode>),
    Prop("SelectedIndex", "Integer", TreeNodeSelectedIndex, TreeNodeSetSelectedIndex),
    Prop("StateIndex", "Integer", StateIndex<TTreeNode>, SetStateIndex<TTreeNode>),
    Prop("Text", "String", TreeNodeText, TreeNodeSetText),
};

// Item is registered as a default indexed property, with Integer as its index type and TTreeNode
// as its value type.
constexpr MemberRow kTreeNodesMembers[] = {
    Method("function Add(Node: TTreeNode; const S: string): TTreeNode", TreeNodesAdd),
    Method("function AddChild(Node: TTreeNode; const S: string): TTreeNode", TreeNodesAddChild),
    Method("procedure BeginUpdate", TreeNodesBeginUpdate),
    Method("procedure Clear", TreeNodesClear),
    Method("procedure Delete(Node: TTreeNode)", TreeNodesDelete),
    Method("procedure EndUpdate", TreeNodesEndUpdate),
    Prop("Count", "Integer", TreeNodesCount),
    DefaultIndexed("Item", "Integer", "TTreeNode", TreeNodesItem),
};

constexpr MemberRow kTreeViewMembers[] = {
    Method("procedure FullCollapse", TreeViewFullCollapse),
    Method("procedure FullExpand", TreeViewFullExpand),
    Prop("Items", "TTreeNodes", TreeViewItems),
    Prop("Selected", "TTreeNode", TreeViewSelected, TreeViewSetSelected),
    Prop("TopItem", "TTreeNode", TreeViewTopItem, TreeViewSetTopItem),
};

// Items is the default indexed property here, with Integer as its index type and TListColumn as
// its value type.
constexpr MemberRow kListColumnsMembers[] = {
    Method("function Add: TListColumn", ListColumnsAdd),
    DefaultIndexed("Items", "Integer", "TListColumn", ListColumnsItems),
};

constexpr MemberRow kListItemMembers[] = {
    Method("procedure Delete", ListItemDelete),
    Method("function EditCaption: Boolean", ListItemEditCaption),
    Prop("Caption", "String", ListItemCaption, ListItemSetCaption),
    Prop("Checked", "Boolean", ListItemChecked, ListItemSetChecked),
    Prop("Data", "Pointer", Data<TListItem>, SetData<TListItem>),
    Prop("ImageIndex", "Integer", ImageIndex<TListItem>, SetImageIndex<TListItem>),
    Prop("Selected", "Boolean", ListItemSelected, ListItemSetSelected),
    Prop("StateIndex", "Integer", StateIndex<TListItem>, SetStateIndex<TListItem>),
    Prop("SubItems", "TStrings", ListItemSubItems),
};

// Delete takes an index here, unlike TTreeNodes.Delete, which takes the node itself.
constexpr MemberRow kListItemsMembers[] = {
    Method("function Add: TListItem", ListItemsAdd),
    Method("procedure BeginUpdate", ListItemsBeginUpdate),
    Method("procedure Clear", ListItemsClear),
    Method("procedure Delete(Index: Integer)", ListItemsDelete),
    Method("procedure EndUpdate", ListItemsEndUpdate),
    Prop("Count", "Integer", ListItemsCount),
    DefaultIndexed("Item", "Integer", "TListItem", ListItemsItem),
};

// Wraps ClassInfoOf<T> in a function whose address a ClassRow can hold.
template <typename T>
const runtime::TClassInfo& Info() {
    return runtime::ClassInfoOf<T>();
}

// Each row gives the class info getter, the parent class name scripts see, and any extra members;
// {} adds none beyond what the parent gives.
const ClassRow kClasses[] = {
    {&Info<gui::TShape>, "TGraphicControl", {}},
    {&Info<gui::TImage>, "TGraphicControl", {}},
    {&Info<gui::TBevel>, "TGraphicControl", {}},
    {&Info<gui::TSplitter>, "TGraphicControl", {}},
    {&Info<gui::TSpeedButton>, "TGraphicControl", {}},
    {&Info<gui::TPanel>, "TCustomControl", {}},
    {&Info<gui::TBitBtn>, "TButton", {}},
    {&Info<gui::TTabControl>, "TWinControl", {}},
    {&Info<gui::TStatusBar>, "TWinControl", {}},
    {&Info<gui::TTrackBar>, "TWinControl", {}},
    {&Info<gui::TProgressBar>, "TWinControl", {}},
    {&Info<gui::TListView>, "TWinControl", kListViewMembers},
    {&Info<gui::TToolBar>, "TWinControl", {}},
    {&Info<gui::TDateTimePicker>, "TWinControl", {}},
    {&Info<gui::TMonthCalendar>, "TWinControl", {}},
    {&Info<gui::TCustomRichEdit>, "TWinControl", {}},
    {&Info<gui::TRichEdit>, "TCustomRichEdit", {}},
    {&Info<gui::TStatusPanel>, "TPersistent", {}},
    {&Info<gui::TListColumn>, "TPersistent", {}},
    {&Info<gui::TIconOptions>, "TPersistent", {}},
    {&Info<gui::TMonthCalColors>, "TPersistent", {}},
    {&Info<gui::TToolButton>, "TGraphicControl", {}},
    {&Info<gui::TPaintBox>, "TGraphicControl", kPaintBoxMembers},
    {&Info<gui::TTimer>, "TComponent", kTimerMembers},
    {&Info<gui::TCheckListBox>, "TCustomListBox", kCheckListBoxMembers},
    {&Info<gui::TTabSheet>, "TWinControl", kTabSheetMembers},
    {&Info<gui::TPageControl>, "TWinControl", kPageControlMembers},
    {&Info<gui::TStatusPanels>, "TPersistent", kStatusPanelsMembers},
    {&Info<TTreeNode>, "TPersistent", kTreeNodeMembers},
    {&Info<TTreeNodes>, "TPersistent", kTreeNodesMembers},
    {&Info<gui::TTreeView>, "TWinControl", kTreeViewMembers},
    {&Info<gui::TListColumns>, "TPersistent", kListColumnsMembers},
    {&Info<TListItem>, "TPersistent", kListItemMembers},
    {&Info<TListItems>, "TPersistent", kListItemsMembers},
};

}  // namespace

// Declares this group's enums, then TNumGlyphs as a type of kind fskInt, then every class in
// kClasses with its members.
TFunctions::TFunctions(TscScript& script) : TscRTTIModule(script) {
    classes::DeclareEnums(script, kEnums);
    script.DeclareType("TNumGlyphs", fskInt);
    classes::DeclareClasses(script, kClasses);
}

}  // namespace script::extctrls
