// What the tree publishes, under Wine: every property and event a layout
// may name is known, a layout that names every property loads, and the
// events the tree relays or only dispatches reach their handlers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "controls/tree/tree.h"
#include "controls/tree/treeview.h"
#include "controls/tree/windowtest_win.h"
#include "gui/forms.h"
#include "gui/layout.h"
#include "gui/testing.h"
#include "runtime/objecttext.h"
#include "runtime/properties.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace controls::tree {
namespace {

// Every property of the tree's contract, in the groups it is documented in.
constexpr std::string_view kProperties[] = {
    // items and columns
    "Items", "HeaderSections", "ShowColumns", "MainTreeColumn", "MainTextType",
    "DefaultSectionWidth", "SelectColumn", "OwnerDrawByColumn", "OwnerDrawMask", "VirtualityLevel",
    // rows, lines and buttons
    "LineHeight", "AutoLineHeight", "ItemIndent", "ShowLines", "ShowRoot", "ShowButtons",
    "ShowRootButtons", "ShowLeafButton", "LinesColor", "LinesStyle", "CustomPlusMinus",
    "PlusPicture", "MinusPicture", "LeafPicture", "PlusMinusTransparent", "HorizontalLines",
    "HorzDivLinesColor", "VerticalLines", "VertDivLinesColor", "VerticalLinesLong", "BarStyle",
    "BarStyleVerticalLines", "StripedItems", "StripedOddColor", "StripedEvenColor",
    "RightAlignedText", "RightAlignedTree", "PathSeparator", "FilteredVisibility",
    // colours and appearance
    "BkColor", "TextColor", "FocusedSelectColor", "FocusedSelectTextColor", "HideSelectColor",
    "HideSelectTextColor", "HideSelection", "HighlightAlphaLevel", "RowSelect", "FullRowSelect",
    "DrawFocusRect", "HideFocusRect", "Tracking", "TrackColor", "UnderlineTracked", "RowHotTrack",
    "Flat", "BorderStyle", "BorderSides", "ActiveBorderType", "InactiveBorderType",
    "LineBorderActiveColor", "LineBorderInactiveColor", "UseXPThemes", "DoubleBuffered",
    "DoubleBufferedOnResize",
    // images and check boxes
    "Images", "Images2", "ShowImages", "ShowEmptyImages", "ShowEmptyImages2", "ChangeStateImage",
    "ShowCheckboxes", "CustomCheckboxes", "CheckBoxGlyph", "RadioButtonGlyph", "CheckBoxSize",
    // selection, focus and expansion
    "MultiSelect", "MultiSelectLevel", "KeepSelectionWithinLevel", "SelectionMode",
    "RightClickSelect", "AlwaysKeepFocus", "AlwaysKeepSelection", "DeselectChildrenOnCollapse",
    "IgnoreEnabled", "MouseFrameSelect", "MouseFrameVisible", "ChangeDelay", "AutoExpand",
    "AutoCollapse", "MoveFocusOnCollapse", "ExpandOnDblClick", "DblClickMode",
    // sorting and search
    "SortMode", "SortSection", "SortDir", "SortType", "SortUseCase", "IncrementalSearch",
    "IncrementalSearchTimeout", "AutoLookup",
    // header
    "HeaderHeight", "LockHeaderHeight", "HeaderFlat", "HeaderInvertSortArrows",
    "StickyHeaderSections", "DraggableSections", "MoveColumnOnDrag", "HeaderHotTrack",
    "HeaderColor", "HeaderImages", "HeaderFilterColor", "HeaderActiveFilterColor",
    "HeaderUseTreeFont", "HeaderFont", "AutoResizeColumns", "HeaderPopupMenu",
    // scroll bars and border
    "UseCustomScrollBars", "HorzScrollBarStyles", "VertScrollBarStyles", "HideHorzScrollBar",
    "HideVertScrollBar", "ForcedScrollBars", "ScrollbarOpposite", "FlatFocusedScrollbars",
    "ScrollTracking", "LeftPosition",
    // hints
    "Hint", "HintType", "LineHintMode", "LineHintType", "LineHintColor", "LineHintTimeout",
    "HideHintOnMove", "HideHintOnTimer", "UseSystemHintColors",
    // editing and drag and drop
    "DoInplaceEdit", "InplaceEditorDelay", "QuickEditMode", "ExplorerEditMode", "DragAllowed",
    "ExpandOnDragOver", "DragType", "DragImageMode", "DragTrgDrawMode", "DragRectAcceptColor",
    "DragRectDenyColor", "DragExpandDelay", "DragScrollInterval", "DragCursor"};
// The count pins the list: adding or dropping a name fails compilation until the number changes
// too. Names such as UseXPThemes, DoubleBuffered and DragCursor are not in TGtTree's publishing
// list, yet the test expects TGtTree's class info to find them.
static_assert(std::size(kProperties) == 150);

// These are the contract's events: the tree's own, plus the standard control events from OnClick
// on. The publishing list does not register those for TGtTree, but they must still be found with
// method kind.
constexpr std::string_view kEvents[] = {"OnItemDraw",
                                        "OnItemChecked",
                                        "OnCompareItems",
                                        "OnItemSelectedChange",
                                        "OnAfterSelectionChange",
                                        "OnItemFocused",
                                        "OnChanging",
                                        "OnItemChange",
                                        "OnItemExpanding",
                                        "OnItemCollapsing",
                                        "OnItemExpand",
                                        "OnItemCollapse",
                                        "OnItemDeletion",
                                        "OnItemPicDraw",
                                        "OnItemPicDraw2",
                                        "OnItemPostDraw",
                                        "OnItemSave",
                                        "OnItemLoad",
                                        "OnCellStyleSave",
                                        "OnCellStyleLoad",
                                        "OnShowLineHint",
                                        "OnHotTrack",
                                        "OnScroll",
                                        "OnSortBegin",
                                        "OnSortEnd",
                                        "OnVirtualTextNeeded",
                                        "OnVirtualHintNeeded",
                                        "OnVirtualValueNeeded",
                                        "OnVirtualStyleNeeded",
                                        "OnTryEdit",
                                        "OnInplaceEditorNeeded",
                                        "OnEndEditItem",
                                        "OnMeasureItemPart",
                                        "OnDragTargetChange",
                                        "OnHeaderColumnClick",
                                        "OnHeaderColumnResize",
                                        "OnHeaderColumnDraw",
                                        "OnHeaderColumnMove",
                                        "OnHeaderLookup",
                                        "OnHeaderLookupDone",
                                        "OnHeaderResize",
                                        "OnHeaderSectionExpand",
                                        "OnHeaderSectionCollapse",
                                        "OnHeaderSectionAutoSize",
                                        "OnHeaderSectionFilterCall",
                                        "OnHeaderMouseDown",
                                        "OnHorzScrollDrawPart",
                                        "OnVertScrollDrawPart",
                                        "OnHorzScrollHintNeeded",
                                        "OnVertScrollHintNeeded",
                                        "OnHeaderSectionMeasure",
                                        "OnItemPreDraw",
                                        "OnClick",
                                        "OnDblClick",
                                        "OnEnter",
                                        "OnExit",
                                        "OnKeyDown",
                                        "OnKeyUp",
                                        "OnKeyPress",
                                        "OnMouseDown",
                                        "OnMouseUp",
                                        "OnMouseMove",
                                        "OnDragDrop",
                                        "OnDragOver",
                                        "OnStartDrag",
                                        "OnEndDrag",
                                        "OnMouseWheel",
                                        "OnMouseWheelDown",
                                        "OnMouseWheelUp",
                                        "OnResize",
                                        "OnContextPopup",
                                        "OnStartDock",
                                        "OnEndDock"};
// Pins the event count to 73 in the same way, so the list and the number change together.
static_assert(std::size(kEvents) == 73);

// Each property name must be found and must not be of method kind, and each event name must be
// found and must be of method kind. A name registered in the wrong group fails either way.
TEST(GtTreePublished, EveryPropertyAndEventOfTheContractIsKnown) {
    const runtime::TClassInfo& info = runtime::ClassInfoOf<TGtTree>();
    for (std::string_view name : kProperties) {
        const runtime::TPropInfo* prop = info.FindProperty(name);
        // ASSERT_NE ends the test at the first missing name, so the Kind() call below never runs
        // on a null pointer. The name streamed after it says which entry failed.
        ASSERT_NE(prop, nullptr) << name;
        // EXPECT_NE keeps going, so every misclassified name is reported in a single run.
        EXPECT_NE(prop->Kind(), runtime::tkMethod) << name;
    }
    for (std::string_view name : kEvents) {
        const runtime::TPropInfo* prop = info.FindProperty(name);
        ASSERT_NE(prop, nullptr) << name;
        EXPECT_EQ(prop->Kind(), runtime::tkMethod) << name;
    }
}

// The standard control properties both the tree and its header show,
// docking ones among them.
TEST(GtTreePublished, TheTreeAndItsHeaderPublishTheStandardControlProperties) {
    // Both classes must publish these sixteen names. The loop reports a failure as Class.Name
    // through info->Name().
    constexpr std::string_view kStandard[] = {
        "Align",           "Anchors",   "Action",    "Constraints",
        "DockOrientation", "Floating",  "BevelKind", "DoubleBuffered",
        "DragKind",        "Enabled",   "Font",      "ParentFont",
        "ParentShowHint",  "PopupMenu", "ShowHint",  "Visible"};
    for (const runtime::TClassInfo* info :
         {&runtime::ClassInfoOf<TGtTree>(), &runtime::ClassInfoOf<TGtHeader>()}) {
        for (std::string_view name : kStandard)
            EXPECT_NE(info->FindProperty(name), nullptr) << info->Name() << "." << name;
    }
    // The tree has no owner. GetEnumProp returns an enumeration's value as its enumerator text,
    // which is compared with the expected defaults.
    TGtTree tree(nullptr);
    EXPECT_EQ(runtime::GetEnumProp(tree, runtime::RequirePropInfo(tree, "DragKind")), "dkDrag");
    EXPECT_EQ(runtime::GetEnumProp(tree, runtime::RequirePropInfo(tree, "DockOrientation")),
              "doNoOrient");
    // Floating reads true before the tree is given a parent. The round-trip test later requires
    // this read-only name never to appear in written text.
    EXPECT_TRUE(tree.Floating()) << "no parent yet";
}

// Hex renders a stream's bytes as uppercase hex pairs inside braces, the form a layout's Data
// entry takes. Bytes 0x0A and 0xFF give {0AFF}, and an empty stream gives {}. It reads Size()
// bytes from the start of Memory(), whatever the stream's position.
std::string Hex(runtime::TMemoryStream& stream) {
    std::string text = "{";
    const auto* bytes = static_cast<const unsigned char*>(stream.Memory());
    for (int64_t i = 0; i < stream.Size(); ++i) {
        char pair[3];
        // Three bytes hold two hex digits and the terminating NUL. An unsigned char never needs
        // more than two digits, so nothing is cut off.
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        text += pair;
    }
    return text + "}";
}

// The layout line that sets the property of a tree to the value it holds;
// objects set one of their own values, references name the form's parts.
std::string LayoutLine(const TGtTree& tree, const runtime::TPropInfo& prop) {
    // LayoutLine builds the line from the tree's current value. Ordinals are written in decimal,
    // enumerations by name, sets in brackets, and characters as # with their code. String kinds
    // always get 'text', whatever the tree holds.
    const std::string& name = prop.Name();
    switch (prop.Kind()) {
        case runtime::tkInteger:
        case runtime::tkInt64:
            return name + " = " + std::to_string(runtime::GetOrdProp(tree, prop));
        case runtime::tkEnumeration:
            return name + " = " + runtime::GetEnumProp(tree, prop);
        case runtime::tkSet:
            return name + " = [" + runtime::GetSetProp(tree, prop) + "]";
        case runtime::tkChar:
        case runtime::tkWChar:
            return name + " = #" + std::to_string(runtime::GetOrdProp(tree, prop));
        case runtime::tkLString:
        case runtime::tkWString:
            return name + " = 'text'";
        // Class, method and any other kinds give an empty line. The caller must then find the name
        // in its own table, or the test fails.
        default:
            break;
    }
    return {};
}

// The tree's items, sections and a picture in their stream forms.
struct TStreams {
    // Each field holds text made by Hex, ready to follow "Data = " in a layout line.
    std::string Items, Sections, Picture;
};

// MakeStreams builds a throwaway tree with item A, its child A1 and one section named Name. It
// saves the items and sections to memory streams and adds a 9 by 9 bitmap, so the loading test can
// check that those exact values come back.
TStreams MakeStreams() {
    TGtTree source(nullptr);
    TGtTreeItem* a = source.Items().Add(nullptr, u"A");
    source.Items().AddChild(a, u"A1");
    source.HeaderSections()->AddSection()->SetText(u"Name");
    TStreams out;
    runtime::TMemoryStream items, sections, picture;
    source.Items().SaveToStream(items);
    source.HeaderSections()->SaveToStream(sections);
    gui::TBitmap bitmap;
    bitmap.SetWidth(9);
    bitmap.SetHeight(9);
    bitmap.SaveToStream(picture);
    // The braced list fills TStreams in field order, so Items, Sections and Picture must stay in
    // this order.
    return {Hex(items), Hex(sections), Hex(picture)};
}

// Layouts need the tree's classes registered, as the fixture does.
class GtTreePublishedLayout : public testing::GtTreeTest {};

TEST_F(GtTreePublishedLayout, ALayoutNamingEveryPropertyLoads) {
    const TStreams streams = MakeStreams();
    // Each row pairs a property name with its complete line. All five picture entries reuse the
    // same MakeStreams bitmap, so each should load with width 9.
    const std::string objects[][2] = {
        {"Items", "Items.Data = " + streams.Items},
        {"HeaderSections", "HeaderSections.Data = " + streams.Sections},
        {"PlusPicture", "PlusPicture.Data = " + streams.Picture},
        {"MinusPicture", "MinusPicture.Data = " + streams.Picture},
        {"LeafPicture", "LeafPicture.Data = " + streams.Picture},
        {"CheckBoxGlyph", "CheckBoxGlyph.Data = " + streams.Picture},
        {"RadioButtonGlyph", "RadioButtonGlyph.Data = " + streams.Picture},
        {"HeaderFont", "HeaderFont.Size = 11"},
        {"HorzScrollBarStyles", "HorzScrollBarStyles.Width = 12"},
        {"VertScrollBarStyles", "VertScrollBarStyles.Width = 13"},
        {"Images", "Images = Pictures"},
        {"Images2", "Images2 = Pictures"},
        {"HeaderImages", "HeaderImages = Pictures"},
        {"HeaderPopupMenu", "HeaderPopupMenu = Menu"},
    };
    // fresh only supplies the values LayoutLine writes, so every scalar property is set to what a
    // new tree already holds. The test checks that naming every property loads, not that any value
    // changes.
    TGtTree fresh(nullptr);
    // The head declares Pictures and Menu on the form before opening Tree, so the reference lines
    // have components of those names to point at.
    std::string layout =
        "object Form: TForm\n  object Pictures: TImageList\n  end\n"
        "  object Menu: TPopupMenu\n  end\n  object Tree: TGtTree\n";
    // A name found in the objects table takes its line from there, and only the rest fall back to
    // LayoutLine. Each of the 150 names becomes a line indented under Tree.
    for (std::string_view name : kProperties) {
        std::string line;
        for (const auto& object : objects)
            if (object[0] == name) line = object[1];
        if (line.empty()) line = LayoutLine(fresh, runtime::RequirePropInfo(fresh, name));
        // This fails for a property that is neither in the table nor of a kind LayoutLine writes.
        ASSERT_FALSE(line.empty()) << name;
        layout += "    " + line + "\n";
    }
    // Closes Tree, then Form.
    layout += "  end\nend\n";

    gui::TForm form(nullptr);
    // The whole layout is streamed into the failure message, so a rejected line can be found.
    ASSERT_NO_THROW(gui::ReadLayout(form, layout)) << layout;
    auto* tree = dynamic_cast<TGtTree*>(form.FindComponent("Tree"));
    ASSERT_NE(tree, nullptr);
    // The count is two because A1 counts alongside its parent A, so Item(1) is the child.
    ASSERT_EQ(tree->Items().Count(), 2);
    EXPECT_EQ(tree->Items().Item(1)->Text(), u"A1");
    ASSERT_EQ(tree->HeaderSections()->Count(), 1);
    EXPECT_EQ(tree->HeaderSections()->GetSection(0)->Text(), u"Name");
    EXPECT_EQ(tree->PlusPicture()->Width(), 9);
    EXPECT_EQ(tree->HeaderFont()->Size(), 11);
    EXPECT_EQ(tree->HorzScrollBarStyles()->Width(), 12);
    EXPECT_EQ(tree->VertScrollBarStyles()->Width(), 13);
    EXPECT_EQ(tree->Images(), form.FindComponent("Pictures"));
    EXPECT_EQ(tree->Images2(), form.FindComponent("Pictures"));
    // Zero means loading left no update begun without its matching end.
    EXPECT_EQ(tree->UpdateCount(), 0);
}

// What a tree's columns and rows are, as text, to compare two trees by.
std::string Describe(TGtTree& tree) {
    std::string out;
    TGtHeaderSections& sections = *tree.HeaderSections();
    // Each section adds one line: caption, width, sizes or fixed, then the field type and sort
    // mode as integers. For example: Position 70 fixed type 8 sort 2.
    for (int i = 0; i < sections.Count(); ++i) {
        const TGtHeaderSection& s = *sections.GetSection(i);
        out += runtime::WideToUtf8(s.Text()) + " " + std::to_string(s.Width()) +
               (s.Resizable() ? " sizes" : " fixed") + " type " +
               std::to_string(static_cast<int>(s.FieldType())) + " sort " +
               std::to_string(static_cast<int>(s.SortMode())) + "\n";
    }
    // Then each item follows in order, indented one space per level, with its column texts after "
    // | ". It gets [x] or [ ] only when it shows a check box; otherwise Checked is not read.
    for (int i = 0; i < tree.Items().Count(); ++i) {
        TGtTreeItem& item = *tree.Items().Item(i);
        out +=
            std::string(static_cast<size_t>(item.Level()), ' ') + runtime::WideToUtf8(item.Text());
        for (int c = 0; c < item.ColumnText()->Count(); ++c)
            out += " | " + runtime::WideToUtf8(item.ColumnText()->Strings(c));
        out += item.ShowCheckBox() ? (item.Checked() ? " [x]" : " [ ]") : "";
        out += "\n";
    }
    return out;
}

// A layout carries a tree's columns and rows: written out and read back
// they are the same, and the text written again is the text read.
TEST_F(GtTreePublishedLayout, ColumnsAndRowsMakeTheRoundTripThroughALayout) {
    // The form and tree get names because a written layout refers to objects by name, and the
    // read-back looks the tree up as Tree.
    gui::TForm form(nullptr);
    form.SetName("Form");
    // The form is both owner and parent. The text checks below show that writing the form includes
    // the tree's entries.
    auto* tree = new TGtTree(&form);
    tree->SetName("Tree");
    tree->SetParent(&form);
    // Three columns cover both resizable states and both field types, and the second is also set
    // to sort descending below.
    const struct {
        const char16_t* caption;
        int width;
        bool resizable;
        TGtFieldType type;
    } columns[] = {{u"Keyword", 120, true, sftText},
                   {u"Position", 70, false, sftCustom},
                   {u"Best", 40, true, sftCustom}};
    for (const auto& c : columns) {
        TGtHeaderSection& section = *tree->HeaderSections()->AddSection();
        section.SetText(c.caption);
        section.SetWidth(c.width);
        section.SetResizable(c.resizable);
        section.SetFieldType(c.type);
    }
    // In Describe this section reads type 8 sort 2, the integers that sftCustom and hsmDescend
    // print as; sftText prints 0.
    tree->HeaderSections()->GetSection(1)->SetSortMode(hsmDescend);
    tree->SetShowColumns(true);
    tree->SetShowCheckboxes(true);
    // These docking values differ from the defaults dkDrag and doNoOrient, so the written text
    // must name them for the round trip to keep them.
    tree->SetDragKind(gui::dkDock);
    tree->SetDockOrientation(gui::doVertical);
    // seo tools gets two column texts and a checked box. Its child gets one column text and no
    // box, and rank tracker shows an unchecked box.
    TGtTreeItem* seo = tree->Items().Add(nullptr, u"seo tools");
    seo->ColumnText()->Add(u"3");
    seo->ColumnText()->Add(u"1");
    seo->SetShowCheckBox(true);
    seo->SetChecked(true);
    TGtTreeItem* child = tree->Items().AddChild(seo, u"seo tools free");
    child->ColumnText()->Add(u"12");
    TGtTreeItem* rank = tree->Items().Add(nullptr, u"rank tracker");
    rank->SetShowCheckBox(true);
    // Captured before writing, so the read-back is compared with the tree as it was built.
    const std::string expected = Describe(*tree);
    ASSERT_EQ(expected,
              "Keyword 120 sizes type 0 sort 0\nPosition 70 fixed type 8 sort 2\n"
              "Best 40 sizes type 8 sort 0\nseo tools | 3 | 1 [x]\n seo tools free | 12\n"
              "rank tracker [ ]\n");

    const std::string text = runtime::WriteComponentToText(form);
    // The items and sections must travel as hex Data blocks, and the changed settings by name.
    EXPECT_NE(text.find("HeaderSections.Data = {"), std::string::npos);
    EXPECT_NE(text.find("Items.Data = {"), std::string::npos);
    EXPECT_NE(text.find("ShowColumns = True"), std::string::npos);
    EXPECT_NE(text.find("DragKind = dkDock"), std::string::npos);
    EXPECT_NE(text.find("DockOrientation = doVertical"), std::string::npos);
    EXPECT_EQ(text.find("Floating"), std::string::npos) << "read-only: never written";

    // The copy form starts empty, so the tree it holds after reading comes from the text alone.
    gui::TForm copy(nullptr);
    gui::ReadLayout(copy, text);
    auto* read = dynamic_cast<TGtTree*>(copy.FindComponent("Tree"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Describe(*read), expected);
    EXPECT_TRUE(read->ShowColumns());
    EXPECT_EQ(read->DragKind(), gui::dkDock);
    EXPECT_EQ(read->DockOrientation(), gui::doVertical);
    // Writing the copy must reproduce the text exactly, so a second write adds and loses nothing.
    EXPECT_EQ(runtime::WriteComponentToText(copy), text);
}

// A form whose layout binds the tree's wheel events to its handlers.
class TWheelForm : public gui::TForm {
    RUNTIME_CLASS(TWheelForm)

  public:
    explicit TWheelForm(runtime::TComponent* owner) : gui::TForm(owner) {}
    // Log collects one line per handler call: the direction, the sender's name and the point.
    std::vector<std::string> Log;
    // UseDown is what TreeWheelDown reports through handled, so the test chooses whether a down
    // turn is claimed.
    bool UseDown = false;
    void TreeWheelDown(runtime::TObject* sender, runtime::TShiftState, gui::TPoint at,
                       bool& handled) {
        Log.push_back(Note("down", sender, at));
        handled = UseDown;
    }
    // TreeWheelUp leaves handled as it arrived, so whether the view scrolls after it depends on
    // the value the tree passes in.
    void TreeWheelUp(runtime::TObject* sender, runtime::TShiftState, gui::TPoint at, bool&) {
        Log.push_back(Note("up", sender, at));
    }

  private:
    // Note gives "?" for a sender that is not a control. The test expects a line such as "down
    // Tree 123,45".
    std::string Note(const char* what, runtime::TObject* sender, gui::TPoint at) {
        const auto* control = dynamic_cast<gui::TControl*>(sender);
        return std::string(what) + " " + (control != nullptr ? control->Name() : "?") + " " +
               std::to_string(at.X) + "," + std::to_string(at.Y);
    }
};

// Registering both handlers by name is what lets the layout's OnMouseWheelDown = TreeWheelDown
// line bind to this form's method.
RUNTIME_BEGIN_CLASS(TWheelForm, gui::TForm)
RUNTIME_HANDLER(TreeWheelDown);
RUNTIME_HANDLER(TreeWheelUp);
RUNTIME_END_CLASS

TEST_F(GtTreePublishedLayout, WheelTurnsOverTheRowsReachTheLayoutsHandlersFirst) {
    TWheelForm form(nullptr);
    gui::ReadLayout(form, R"(object Form: TWheelForm
  Width = 300
  Height = 300
  object Tree: TGtTree
    Width = 200
    Height = 150
    OnMouseWheelDown = TreeWheelDown
    OnMouseWheelUp = TreeWheelUp
  end
end
)");
    auto* tree = dynamic_cast<TGtTree*>(form.FindComponent("Tree"));
    ASSERT_NE(tree, nullptr);
    // Sixty rows are added inside one update, leaving room to scroll a few lines either way from
    // row 20.
    tree->Items().BeginUpdate();
    for (int i = 0; i < 60; ++i) tree->Items().Add(nullptr, u"row");
    tree->Items().EndUpdate();
    // The windows are created and pending messages pumped first, so SetTopIndex and the wheel
    // messages act on a live view.
    form.HandleNeeded();
    gui::testing::Pump();
    tree->SetTopIndex(20);
    // If the system query fails, lines keeps 3, since the call's result is not checked. Otherwise
    // it holds the system's lines per notch, which the expected positions use.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // turn puts the delta in the high word of wParam, with no keys in the low word, and packs
    // 123,45 into lParam. The handlers receive that point unchanged. A negative delta turns down
    // and a positive one turns up.
    const auto turn = [&](int delta) {
        SendMessageW(tree->View()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                     MAKELPARAM(123, 45));
    };

    // A handler that uses the turn keeps the rows where they are.
    form.UseDown = true;
    // A down turn with UseDown true is claimed by the handler, so the top row stays at 20.
    turn(-WHEEL_DELTA);
    EXPECT_EQ(tree->TopIndex(), 20);
    // One that leaves it unused lets the view scroll.
    turn(WHEEL_DELTA);
    // With three lines per notch, the top row moves from 20 to 17.
    EXPECT_EQ(tree->TopIndex(), 20 - static_cast<int>(lines));
    form.UseDown = false;
    // With UseDown false, the down turn scrolls back by the same count: 17 + 3 = 20.
    turn(-WHEEL_DELTA);
    EXPECT_EQ(tree->TopIndex(), 20);
    // All three turns reached a handler, in order, whether or not the handler claimed them.
    EXPECT_EQ(form.Log,
              (std::vector<std::string>{"down Tree 123,45", "up Tree 123,45", "down Tree 123,45"}));

    // OnMouseWheel comes first; using the turn there asks neither of them.
    form.Log.clear();
    // OnMouseWheel is assigned in code, not through the layout. Setting handled = true there keeps
    // the log empty and the top row at 20.
    tree->OnMouseWheel = [](runtime::TObject*, runtime::TShiftState, int, int, int, bool& handled) {
        handled = true;
    };
    turn(-WHEEL_DELTA);
    EXPECT_TRUE(form.Log.empty());
    EXPECT_EQ(tree->TopIndex(), 20);
}

// Calls the dispatchers directly. Unbound, they must leave their arguments alone; bound, they must
// pass the tree as sender and hand the handler's results back.
TEST_F(GtTreePublishedLayout, DispatchersNothingInTheTreeCallsReachTheirHandlers) {
    TGtTree tree(nullptr);
    TGtHeaderSection* section = tree.HeaderSections()->AddSection();
    gui::TPoint size{1, 2};
    tree.DoHeaderSectionMeasure(section, size);  // nothing bound: nothing happens
    EXPECT_EQ(size.X, 1);
    // The bound handler checks that it receives the tree and the section. The size it writes comes
    // back through the reference, so 1,2 becomes 40,18.
    tree.OnHeaderSectionMeasure = [&](runtime::TObject* sender, TGtHeaderSection* s,
                                      gui::TPoint& measured) {
        EXPECT_EQ(sender, &tree);
        EXPECT_EQ(s, section);
        measured = {40, 18};
    };
    tree.DoHeaderSectionMeasure(section, size);
    EXPECT_EQ(size.X, 40);
    EXPECT_EQ(size.Y, 18);

    std::vector<std::string> log;
    // DoStartDock takes the drag object by reference, so it needs a named variable, here holding
    // null.
    gui::TDragObject* dragObject = nullptr;
    // These calls come before any handler is bound and must do nothing. The log later holds only
    // the calls made after binding, so the earlier 1,2 never appears.
    tree.DoStartDock(dragObject);
    tree.DoEndDock(nullptr, 1, 2);
    tree.OnStartDock = [&](runtime::TObject*, gui::TDragObject*&) { log.push_back("start"); };
    tree.OnEndDock = [&](runtime::TObject*, runtime::TObject*, int x, int y) {
        log.push_back("end " + std::to_string(x) + "," + std::to_string(y));
    };
    tree.DoStartDock(dragObject);
    tree.DoEndDock(nullptr, 3, 4);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "end 3,4"}));
}

}  // namespace
}  // namespace controls::tree
