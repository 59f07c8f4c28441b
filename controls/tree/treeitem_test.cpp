/*
 * Tests TGtTreeItem through a TGtTreeModel and its TGtTreeItems collection, covering defaults,
 * main-style fonts, rare fields, adding, moving, deleting, selection, update locks, sorting,
 * walking, copying and virtual trees. Outline and Children turn the structure into short strings
 * to compare. RecordingView is attached with SetDisplay and records the model's EndUpdate and
 * ItemDeleted calls. Each test that attaches it detaches it again at the end, because the view is
 * declared after the tree and so is destroyed first.
 */
#include "controls/tree/treeitem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/tree/cellstyle.h"
#include "controls/tree/headersections.h"
#include "controls/tree/treeitems.h"
#include "controls/tree/treemodel.h"
#include "runtime/strings.h"

namespace controls::tree {
namespace {

// A view that records what the model asks of it.
struct RecordingView : TGtTreeDisplay {
    // The refresh flags of each EndUpdate call, in order; tests count them and mask them with
    // rfRowsStale.
    std::vector<TGtRefreshFlags> endUpdates;
    // Tests only compare these pointers and never dereference them.
    std::vector<TGtTreeItem*> deleted;
    void EndUpdate(TGtTreeModel&, TGtRefreshFlags refresh) override {
        endUpdates.push_back(refresh);
    }
    void ItemDeleted(TGtTreeItem* item) override { deleted.push_back(item); }
};

// Converts to UTF-8 so that outlines and gtest messages are plain std::string.
std::string Utf8(std::u16string_view s) {
    return runtime::WideToUtf8(s);
}

// The texts of every item in tree order, children indented by a dot.
std::string Outline(TGtTreeModel& tree) {
    std::string out;
    // Walks the model's flat list of all items, which keeps tree order and includes collapsed
    // subtrees, so hidden items show too.
    for (int i = 0; i < tree.Items().Count(); ++i) {
        TGtTreeItem* item = tree.Items().Item(i);
        // Level gives the dots and every text is followed by a space: A with child B gives "A .B
        // ".
        out += std::string(static_cast<size_t>(item->Level()), '.') + Utf8(item->Text()) + " ";
    }
    return out;
}

// Only the direct children, in child order, unlike Outline's whole flat list.
std::string Children(TGtTreeItem* parent) {
    std::string out;
    for (int i = 0; i < parent->ChildrenCount(); ++i)
        out += Utf8(parent->Children(i)->Text()) + " ";
    return out;
}

TEST(GtTreeItem, NewItemDefaults) {
    TGtTreeModel tree;
    TGtTreeItem* item = tree.Items().AddItem(nullptr);
    EXPECT_EQ(item->ImageIndex, -1);
    EXPECT_EQ(item->StateImageIndex, -1);
    EXPECT_EQ(item->ImageIndex2, -1);
    EXPECT_EQ(item->StateImageIndex2, -1);
    EXPECT_EQ(item->Overlay1, -1);
    EXPECT_EQ(item->Overlay2, -1);
    EXPECT_EQ(item->CheckBoxState(), cbUnchecked);
    EXPECT_EQ(item->CheckBoxType(), 0);
    // The literal equals kDefaultItemFlags, so a change to that constant fails here.
    EXPECT_EQ(item->FlagWord(), 0x128783u);
    // Pins the header's FrameColor default as a number.
    EXPECT_EQ(item->FrameColor, 0xFF000005u);
    ASSERT_NE(item->ColumnText(), nullptr);
    EXPECT_EQ(item->ColumnText()->Count(), 0);
    // In a non-virtual tree the main style is made on first read, with OwnerProps on and the font
    // the item was linked with.
    EXPECT_TRUE(item->MainStyle()->OwnerProps());
    EXPECT_EQ(item->MainStyle()->FontName, "MS Sans Serif");
    EXPECT_EQ(item->Parent(), nullptr);
    EXPECT_EQ(item->Level(), 0);
    // The invisible root counts as expanded and sits one level above the top-level items.
    EXPECT_TRUE(tree.Items().Root()->Expanded());
    EXPECT_EQ(tree.Items().Root()->Level(), -1);
}

// An item's main style starts with the tree's font as it was when the item
// was linked, however much later the style is first read; an assigned item
// takes the source's style, made or not, and keeps its own style object.
TEST(GtTreeItem, MainStyleStartsWithTheFontOfItsLinking) {
    // Overrides DefaultFont so the test can change the tree's font between links.
    struct FontTree : TGtTreeModel {
        TGtFontInfo font;
        TGtFontInfo DefaultFont() const override { return font; }
    } tree;
    tree.font = {10, 0, "Arial"};
    TGtTreeItem* first = tree.Items().AddItem(nullptr);
    // first and second are linked under Arial 10; third, below, under Tahoma 12.
    TGtTreeItem* second = tree.Items().AddItem(nullptr);
    tree.font = {12, 0, "Tahoma"};
    TGtTreeItem* third = tree.Items().AddItem(nullptr);
    struct Case {
        TGtTreeItem* item;
        const char* name;
        int size;
    };
    // Reads third before first: each style still gets its own link-time font, so the font is fixed
    // at linking, not when the style is first made.
    for (const Case& c : {Case{third, "Tahoma", 12}, Case{first, "Arial", 10}}) {
        TGtCellStyle* style = c.item->MainStyle();
        EXPECT_TRUE(style->OwnerProps());
        EXPECT_EQ(style->FontName, c.name);
        EXPECT_EQ(style->FontSize, c.size);
        // A second read returns the same object; the style is made once and then kept.
        EXPECT_EQ(c.item->MainStyle(), style);
    }
    first->MainStyle()->TextColor = 0x123456;
    TGtCellStyle* own = third->MainStyle();
    // The source's made style is copied into the target's existing object, so the pointer stays
    // and TextColor comes along.
    third->Assign(first);
    EXPECT_EQ(third->MainStyle(), own);
    EXPECT_EQ(own->FontName, "Arial");
    EXPECT_EQ(own->TextColor, 0x123456u);
    // Neither style made yet: the copy starts with the source's font.
    TGtTreeItem* fourth = tree.Items().AddItem(nullptr);
    // Neither main style is made yet; fourth was linked under Tahoma but takes second's Arial.
    fourth->Assign(second);
    EXPECT_EQ(fourth->MainStyle()->FontName, "Arial");
    // A made style takes an unmade source's starting style.
    own->TextColor = 0x654321;
    // second's style was never made, so third's style is reset to second's starting style: Arial,
    // and TextColor back to 0 in place of 0x654321.
    third->Assign(second);
    EXPECT_EQ(third->MainStyle(), own);
    EXPECT_EQ(own->FontName, "Arial");
    EXPECT_EQ(own->TextColor, 0u);
}

// A main style not made yet starts with its font in any tree it is copied
// into: each tree numbers the fonts its items were linked with its own way.
TEST(GtTreeItem, AnUnmadeMainStyleTakesItsFontIntoAnotherTree) {
    struct FontTree : TGtTreeModel {
        TGtFontInfo font;
        TGtFontInfo DefaultFont() const override { return font; }
    };
    FontTree from, into;
    from.font = {10, 0, "Arial"};
    TGtTreeItem* arial = from.Items().AddItem(nullptr);
    into.font = {12, 0, "Tahoma"};
    TGtTreeItem* tahoma = into.Items().AddItem(nullptr);
    into.font = {9, 0, "Verdana"};
    // copy is linked under Verdana in a tree whose fonts differ from those of `from`.
    TGtTreeItem* copy = into.Items().AddItem(nullptr);
    copy->Assign(arial);
    EXPECT_EQ(copy->MainStyle()->FontName, "Arial");
    EXPECT_EQ(copy->MainStyle()->FontSize, 10);
    // The copy leaves the fonts of items already in either tree as they were.
    EXPECT_EQ(tahoma->MainStyle()->FontName, "Tahoma");
    EXPECT_EQ(arial->MainStyle()->FontName, "Arial");
}

// What only some rows have (a hint, cell styles, the application's
// interface reference) comes when set and goes with its row; the hint and
// the styles go with the texts when the tree turns virtual, the reference
// stays, and a copy shares it.
TEST(GtTreeItem, RareFieldsComeAndGoWithTheirRow) {
    TGtTreeModel tree;
    TGtTreeItem* a = tree.Items().Add(nullptr, u"A");
    // A row that never set them reads an empty hint, a null reference and no styles.
    EXPECT_EQ(a->Hint(), u"");
    EXPECT_EQ(a->UserInterface(), nullptr);
    EXPECT_EQ(a->StylesCount(), 0);
    a->SetHint(u"a hint");
    auto reference = std::make_shared<int>(7);
    a->SetUserInterface(reference);
    a->SetUseStyles(true);
    a->AddStyle()->TextColor = 0x123456;
    EXPECT_EQ(a->Hint(), u"a hint");
    EXPECT_EQ(a->Styles(0)->TextColor, 0x123456u);

    TGtTreeItem* b = tree.Items().Add(nullptr, u"B");
    b->Assign(a);
    EXPECT_EQ(b->Hint(), u"a hint");
    EXPECT_EQ(b->UserInterface(), reference);
    // Three holders: the local, a's and b's. The copy shares the reference and does not clone the
    // int.
    EXPECT_EQ(reference.use_count(), 3);
    b->SetHint(u"");
    b->SetUserInterface(nullptr);
    EXPECT_EQ(b->Hint(), u"");
    // Clearing b's reference releases only b's share.
    EXPECT_EQ(reference.use_count(), 2);

    // Going virtual drops the static data; per the rare-data comment, the hint and styles go with
    // it, while the reference stays in the rare data.
    tree.SetVirtualityLevel(vlTextAndStyles);
    tree.SetVirtualityLevel(vlNone);
    EXPECT_EQ(a->Hint(), u"");
    EXPECT_EQ(a->StylesCount(), 0);
    // Back in vlNone the main style is made afresh with default colours.
    EXPECT_EQ(a->MainStyle()->TextColor, 0u);
    EXPECT_EQ(a->UserInterface(), reference);
    tree.Items().DeleteItem(a);
    // Deleting a releases its share, leaving only the local.
    EXPECT_EQ(reference.use_count(), 1);
}

// The count of rows shown follows a subtree copied into a row, as it
// follows every insert, delete, move, expand and collapse (the random test).
TEST(GtTreeItem, TheRowsShownCountACopiedSubtree) {
    TGtTreeModel tree;
    TGtTreeItem* source = tree.Items().Add(nullptr, u"S");
    for (const char16_t* text : {u"1", u"2", u"3"}) tree.Items().AddChild(source, text);
    source->Expand(false);
    TGtTreeItem* target = tree.Items().Add(nullptr, u"T");
    // S, its three expanded children and T: 5 rows.
    EXPECT_EQ(tree.TotalVisible(), 5);
    target->Assign(source);
    EXPECT_TRUE(target->Expanded());
    // T gets copies of the three children and S's expanded state, so 5 + 3 = 8.
    EXPECT_EQ(tree.TotalVisible(), 8);
    tree.Sort(true);
    EXPECT_EQ(tree.TotalVisible(), 8);
}

TEST(GtTreeItem, AddingKeepsTreeOrderAndChecksIndexes) {
    TGtTreeModel tree;
    TGtTreeItems& items = tree.Items();
    EXPECT_EQ(items.Count(), 0);
    // An out-of-range Item on an empty list returns null rather than throwing.
    EXPECT_EQ(items.Item(0), nullptr);
    TGtTreeItem* a = items.AddChild(nullptr, u"A");
    items.Insert(nullptr, u"B");
    EXPECT_EQ(Outline(tree), "B A ");
    TGtTreeItem* c = items.AddChild(a, u"C");
    items.AddChildFirst(a, u"D");
    items.InsertAfter(c, u"E");
    items.AddChild(c, u"F");
    items.AddFirst(a, u"G");
    items.Add(nullptr, u"H");
    // AddFirst(a) puts G first among a's siblings, and InsertAfter(c) places E after C's whole
    // subtree, which is why F precedes E.
    EXPECT_EQ(Outline(tree), "G B A .D .C ..F .E H ");
    // Flat positions: G 0, B 1, A 2, D 3, C 4. Among A's children C follows D.
    EXPECT_EQ(c->AbsoluteIndex(), 4);
    EXPECT_EQ(c->Index(), 1);
    // C's subtree lies inside A's, so A's last descendant is E, not F.
    EXPECT_EQ(a->LastDescendant()->Text(), u"E");
    // GetNext follows tree order, going into children first.
    EXPECT_EQ(c->GetNext()->Text(), u"F");
    EXPECT_EQ(items.Root()->GetNext()->Text(), u"G");

    TGtTreeItem* parent = items.AddChild(nullptr, u"P");
    items.AddChild(parent, u"p1");
    items.AddChild(parent, u"p2");
    try {
        // parent has 2 children; valid insert positions are 0 to 2, so 3 and -1 throw.
        items.InsertItem(3, parent);
        ADD_FAILURE();
    } catch (const EGtTreeError& e) {
        EXPECT_EQ(e.Message(), "GtTree item index out of bounds.");
    }
    EXPECT_THROW(items.InsertItem(-1, parent), EGtTreeError);
    // The refused inserts left the children as they were.
    EXPECT_EQ(parent->ChildrenCount(), 2);
    // Position equal to the count appends.
    items.InsertItem(2, parent)->SetText(u"p3");
    EXPECT_EQ(Children(parent), "p1 p2 p3 ");
}

TEST(GtTreeItem, LinesBuildTheTreeByTabs) {
    struct Case {
        std::vector<std::u16string> lines;
        std::string outline;
    };
    // Tabs give depth. A first line's tabs find no parent and give a top-level item (case 2); more
    // tabs than one level deeper are capped at one level below the previous line (case 3: B and C
    // are both children of A).
    const Case cases[] = {
        {{u"A", u"\tB", u"\t\tC", u"D"}, "A .B ..C D "},
        {{u"\t\t\tA", u"B"}, "A B "},
        {{u"A", u"\t\t\tB", u"\tC"}, "A .B .C "},
        {{u"A", u"\tB", u"\t\tC", u"\tD"}, "A .B ..C .D "},
    };
    for (const Case& c : cases) {
        TGtTreeModel tree;
        TGtWideStringList lines;
        for (const auto& line : c.lines) lines.Add(line);
        tree.Items().Assign(&lines);
        EXPECT_EQ(Outline(tree), c.outline);
    }
    TGtTreeModel columns;
    columns.SetShowColumns(true);
    columns.SetMainTreeColumn(1);
    // With MainTreeColumn 1 the tab fields "x", "main", "" and "z" give "main" as the text and x,
    // "", z as column texts.
    columns.Items().AddFromLine(0, u"x\tmain\t\tz");
    TGtTreeItem* item = columns.Items().Item(0);
    EXPECT_EQ(item->Text(), u"main");
    // GetTextStr ends every string, the empty one too, with CR LF.
    EXPECT_EQ(item->ColumnText()->GetTextStr(), u"x\r\n\r\nz\r\n");
    EXPECT_EQ(item->CellText(0), u"x");
    // Column 3 maps to column text 2 because the main column takes no slot; column 9 is past the
    // end and reads as empty.
    EXPECT_EQ(item->CellText(3), u"z");
    EXPECT_EQ(item->CellText(9), u"");
}

TEST(GtTreeItem, RadioButtonsUncheckTheirSiblings) {
    TGtTreeModel tree;
    TGtTreeItem* r1 = tree.Items().Add(nullptr, u"r1");
    TGtTreeItem* r2 = tree.Items().Add(nullptr, u"r2");
    TGtTreeItem* box = tree.Items().Add(nullptr, u"box");
    // Only the view's user toggle reports check changes; programmatic ones
    // raise no change event (else a toggle would report twice).
    int changes = 0;
    tree.OnItemChange = [&](runtime::TObject*, TGtTreeItem*, TItemChangeMode) { ++changes; };
    // Type 2 gives the radio behaviour checked below; box keeps type 0.
    r1->SetCheckBoxType(2);
    r2->SetCheckBoxType(2);
    box->SetChecked(true);
    r1->SetChecked(true);
    // Checking r2 unchecks its radio sibling r1 but not the ordinary check box.
    r2->SetChecked(true);
    EXPECT_FALSE(r1->Checked());
    EXPECT_TRUE(r2->Checked());
    EXPECT_TRUE(box->Checked());
    // Unchecking r2 checks nothing else.
    r2->SetChecked(false);
    EXPECT_FALSE(r1->Checked());
    EXPECT_TRUE(box->Checked());
    box->SetCheckBoxState(cbGrayed);
    EXPECT_EQ(box->CheckBoxState(), cbGrayed);
    // None of these programmatic changes raised OnItemChange.
    EXPECT_EQ(changes, 0);
}

TEST(GtTreeItem, DeletingMovesTheFocusAndForgetsEveryReference) {
    TGtTreeModel tree;
    RecordingView view;
    tree.SetDisplay(&view);
    TGtTreeItems& items = tree.Items();
    TGtTreeItem* p = items.Add(nullptr, u"P");
    TGtTreeItem* a = items.AddChild(p, u"a");
    TGtTreeItem* b = items.AddChild(p, u"b");
    TGtTreeItem* c = items.AddChild(p, u"c");
    int focusedEvents = 0;
    tree.OnItemFocused = [&](runtime::TObject*) { ++focusedEvents; };

    tree.SetItemFocused(b);
    b->SetSelected(true);
    TGtItemRefs& refs = tree.Refs();
    // Every reference names b, so the test can check that deletion clears them all.
    refs.HotItem = refs.HintItem = refs.DropTarget = refs.PendingSelect = b;
    refs.LastClicked = refs.FrameAnchor = refs.PendingEdit = refs.PendingFocusItem = b;
    tree.SetCurrentItem(b);
    b->Delete();
    // The focus and the current item move to the next sibling.
    EXPECT_EQ(tree.FocusedItem(), c);  // the next sibling
    EXPECT_TRUE(c->Focused());
    EXPECT_EQ(tree.CurrentItem(), c);
    // Names reports whether any reference still points at b.
    EXPECT_FALSE(refs.Names(b));
    EXPECT_EQ(tree.SelectionList()->IndexOf(b), -1);
    EXPECT_EQ(view.deleted, std::vector<TGtTreeItem*>{b});

    c->Delete();
    // c was the last child, so the focus goes to the previous sibling.
    EXPECT_EQ(tree.FocusedItem(), a);  // the previous sibling
    a->Delete();
    // a was the only child left, so the focus goes to the parent.
    EXPECT_EQ(tree.FocusedItem(), p);  // the parent
    p->Delete();
    EXPECT_EQ(tree.FocusedItem(), nullptr);  // the last top-level item
    EXPECT_EQ(items.Count(), 0);
    // One event for SetItemFocused(b) and one for each of the four deletions.
    EXPECT_EQ(focusedEvents, 5);

    // A refused focus change cannot leave the focus on a freed item.
    TGtTreeItem* x = items.Add(nullptr, u"x");
    TGtTreeItem* y = items.Add(nullptr, u"y");
    tree.SetItemFocused(x);
    // Vetoes every focus change.
    tree.OnChanging = [](runtime::TObject*, TGtTreeItem*, bool& allow) { allow = false; };
    x->Delete();
    // Deletion moves the focus despite the veto.
    EXPECT_EQ(tree.FocusedItem(), y);
    tree.SetDisplay(nullptr);
}

TEST(GtTreeItem, MovingKeepsTheFlatListInTreeOrder) {
    TGtTreeModel tree;
    TGtTreeItems& items = tree.Items();
    TGtTreeItem* a = items.Add(nullptr, u"A");
    TGtTreeItem* a1 = items.AddChild(a, u"a1");
    items.AddChild(a1, u"a11");
    TGtTreeItem* b = items.Add(nullptr, u"B");
    items.AddChild(b, u"b1");
    items.Add(nullptr, u"C");
    try {
        // a1 lies under a.
        a->MoveTo(a1);
        ADD_FAILURE();
    } catch (const EGtTreeError& e) {
        EXPECT_EQ(e.Message(), "Can't move Item to one of its subitems.");
    }
    EXPECT_EQ(Outline(tree), "A .a1 ..a11 B .b1 C ");
    // Moves the whole subtree, so a1 and a11 follow A.
    a->MoveTo(nullptr);  // last top-level item
    EXPECT_EQ(Outline(tree), "B .b1 C A .a1 ..a11 ");
    a1->MoveToItem(b, mmAddChildFirst);
    EXPECT_EQ(Outline(tree), "B .a1 ..a11 .b1 C A ");
    // mmInsertBefore makes B the sibling just before A, with B's subtree.
    b->MoveToItem(a, mmInsertBefore);
    EXPECT_EQ(Outline(tree), "C B .a1 ..a11 .b1 A ");
    // With no item, mmAddFirst places A first among top-level items.
    a->MoveToItem(nullptr, mmAddFirst);
    EXPECT_EQ(Outline(tree), "A C B .a1 ..a11 .b1 ");
    // Top level is A C B. The index counts the list without A (C B), so index 1 places A between C
    // and B.
    a->MoveToIndex(nullptr, 1);  // same parent, moving down: the reduced list
    EXPECT_EQ(Outline(tree), "C A B .a1 ..a11 .b1 ");
    // The reduced list C B has 2 items; index 2 is not below that count, so A goes last.
    a->MoveToIndex(nullptr, 2);  // not below the reduced count: last
    EXPECT_EQ(Outline(tree), "C B .a1 ..a11 .b1 A ");
    // Unlike mmAddFirst above, mmAddLast with no item throws.
    EXPECT_THROW(a->MoveToItem(nullptr, mmAddLast), EGtTreeError);
}

TEST(GtTreeItem, StateSelectionAndCollapse) {
    TGtTreeModel tree;
    TGtTreeItems& items = tree.Items();
    TGtTreeItem* p = items.Add(nullptr, u"P");
    TGtTreeItem* c = items.AddChild(p, u"c");
    TGtTreeItem* g = items.AddChild(c, u"g");
    TGtTreeItem* q = items.Add(nullptr, u"Q");
    std::vector<TGtTreeItem*> selEvents;
    tree.OnItemSelectedChange = [&](runtime::TObject*, TGtTreeItem* i) { selEvents.push_back(i); };

    p->SetState(kStateSelected, true);
    p->SetState(kStateExpanded, true);
    // SetState does not set the selected or expanded bits; those have their own setters.
    EXPECT_EQ(p->StateWord(), 0);
    p->SetState(kStateBold, true);
    EXPECT_TRUE(p->GetState(kStateBold));
    // Index 16 lies past the 16-bit state word and reads as false.
    EXPECT_FALSE(p->GetState(16));

    tree.SetKeepSelectionWithinLevel(true);
    p->SetSelected(true);
    // p at level 0 is selected, so c at level 1 is refused and q at level 0 is taken.
    c->SetSelected(true);  // another level: refused without an event
    q->SetSelected(true);
    EXPECT_TRUE(p->Selected());
    EXPECT_FALSE(c->Selected());
    EXPECT_EQ(selEvents, (std::vector<TGtTreeItem*>{p, q}));
    tree.SetKeepSelectionWithinLevel(false);

    c->SetSelected(true);
    g->SetSelected(true);
    // Expand(true) below expands c too; collapsing p then deselects its descendants but leaves p
    // selected and c expanded.
    tree.SetDeselectChildrenOnCollapse(true);
    p->Expand(true);
    p->Collapse(false);
    EXPECT_TRUE(p->Selected());
    EXPECT_FALSE(c->Selected());
    EXPECT_FALSE(g->Selected());
    EXPECT_FALSE(p->Expanded());
    EXPECT_TRUE(c->Expanded());

    tree.SetMultiSelect(false);
    selEvents.clear();
    q->SetSelected(false);
    EXPECT_TRUE(selEvents.empty());
}

TEST(GtTreeItem, UpdateLockRunsEndWorkOnceAndAPendingSortOnce) {
    TGtTreeModel tree;
    RecordingView view;
    tree.SetDisplay(&view);
    // smAdd with section -1 sorts on the main column as items are added; under the lock that sort
    // waits.
    tree.SetSortMode(smAdd);
    tree.SetSortSection(-1);
    int sorts = 0;
    tree.OnSortBegin = [&](runtime::TObject*) { ++sorts; };
    tree.Items().BeginUpdate();
    tree.Items().BeginUpdate();
    tree.Items().Add(nullptr, u"b");
    tree.Items().Add(nullptr, u"a");
    // The inner EndUpdate only unwinds the count: no view call, no sort.
    tree.Items().EndUpdate();
    EXPECT_TRUE(view.endUpdates.empty());
    EXPECT_EQ(sorts, 0);
    // The outermost EndUpdate calls the view once, with rows stale, and runs the pending sort
    // once.
    tree.Items().EndUpdate();
    EXPECT_EQ(view.endUpdates.size(), 1u);
    EXPECT_NE(view.endUpdates[0] & rfRowsStale, 0u);
    EXPECT_EQ(sorts, 1);
    EXPECT_EQ(Outline(tree), "a b ");
    tree.SetDisplay(nullptr);
}

// Sorts the top-level items with the given texts and returns their order.
std::string SortedTexts(const std::vector<std::u16string>& texts, TSortTypes type,
                        TSortDirs dir = sdAscend, bool useCase = true) {
    // Top-level items only, sorted non-recursively.
    TGtTreeModel tree;
    tree.SetSortType(type);
    tree.SetSortDir(dir);
    tree.SetSortUseCase(useCase);
    for (const auto& t : texts) tree.Items().Add(nullptr, t);
    tree.Sort(false);
    return Outline(tree);
}

TEST(GtTreeItem, SortingByKeyType) {
    struct Case {
        std::vector<std::u16string> texts;
        TSortTypes type;
        TSortDirs dir;
        bool useCase;
        std::string expected;
    };
    // Ascending and descending, texts without a number ("x", "") come first and last respectively,
    // keeping creation order. Case-sensitive text puts capitals first and a prefix before longer
    // texts. Case-insensitive ties keep creation order in either direction (b was made before B, A
    // before a).
    const Case cases[] = {
        {{u"10", u"9", u"x", u""}, stNumber, sdAscend, true, "x  9 10 "},
        {{u"10", u"9", u"x", u""}, stNumber, sdDescend, true, "10 9 x  "},
        {{u"10", u"9", u"x"}, stText, sdAscend, true, "10 9 x "},
        {{u"a", u"B", u"abc", u"ab"}, stText, sdAscend, true, "B a ab abc "},
        {{u"b", u"A", u"a", u"B"}, stText, sdAscend, false, "A a b B "},  // ties: creation order
        {{u"b", u"A", u"a", u"B"}, stText, sdDescend, false, "b B A a "},
        {{u"true", u"0", u"", u"yes", u"1", u"False"},
         stBoolean,
         sdAscend,
         true,
         " true 0 yes 1 False "},  // any text is set
        {{u"$1,234.5", u"$99", u"(5)", u"abc"},
         stCurrency,
         sdAscend,
         true,
         "(5) abc $99 $1,234.5 "},
        {{u"2.5", u"-1", u"1e3", u"?"}, stFloating, sdAscend, true, "? -1 2.5 1e3 "},
        {{u"\u03C3x", u"\u03A3a", u"\u00E9"}, stText, sdAscend, false, "\u00E9 \u03A3a \u03C3x "},
    };
    for (const Case& c : cases) {
        const std::string got = SortedTexts(c.texts, c.type, c.dir, c.useCase);
        // Round-trips the expected string through the same conversions Outline uses.
        std::string expected = c.expected;
        EXPECT_EQ(got, runtime::WideToUtf8(runtime::Utf8ToWide(expected)))
            << "type " << c.type << " dir " << c.dir;
    }
}

TEST(GtTreeItem, SortingByColumnAndRecursively) {
    TGtTreeModel tree;
    TGtHeaderSections sections;
    tree.SetSections(&sections);
    sections.AddSection();
    sections.AddSection()->SetFieldType(sftNumber);
    tree.SetShowColumns(true);
    tree.SetSortSection(1);
    sections.GetSection(1)->SetSortMode(hsmDescend);
    TGtTreeItems& items = tree.Items();
    for (const char16_t* row : {u"a\t2", u"b\t10", u"\tb1\t5", u"\tb2\t7", u"c\t1"})
        items.AddFromLine(items.Count(), row);
    tree.Sort(true);
    // Descending by number: b 10, a 2, c 1; the recursive sort also orders b's children 7 then 5.
    EXPECT_EQ(Outline(tree), "b .b2 .b1 a c ");
}

TEST(GtTreeItem, CustomSortAsksTheHandlerAndKeepsCreationOrderForTies) {
    TGtTreeModel tree;
    tree.SetSortType(stCustom);
    for (const char16_t* t : {u"bb", u"a", u"cc", u"d"}) tree.Items().Add(nullptr, t);
    tree.OnCompareItems = [](runtime::TObject*, TGtTreeItem* x, TGtTreeItem* y, int& res) {
        // Orders by text length only, so a and d tie, as do bb and cc.
        res = static_cast<int>(x->Text().size()) - static_cast<int>(y->Text().size());
    };
    tree.Sort(false);
    EXPECT_EQ(Outline(tree), "a d bb cc ");
    tree.SetSortDir(sdDescend);
    tree.Sort(false);
    // Descending reverses the handler's order, but ties still keep creation order.
    EXPECT_EQ(Outline(tree), "bb cc a d ");
}

TEST(GtTreeItem, WalksAndSearches) {
    TGtTreeModel tree;
    TGtTreeItems& items = tree.Items();
    TGtWideStringList lines;
    for (const char16_t* l : {u"A", u"\tKeyword", u"\t\tdeep", u"B", u"\tb1", u"C"}) lines.Add(l);
    items.Assign(&lines);
    // Expands everything, then collapses only A, so Keyword stays expanded under it.
    items.Root()->Expand(true);
    items.Item(0)->Collapse(false);

    std::string seen;
    // The second flag true takes in items inside collapsed subtrees; setting go false at index 2
    // stops the walk after deep.
    items.IterateAll(
        false, true,
        [&](TGtTreeItem* item, int index, bool& go, void*, TGtTreeModel*) {
            seen += Utf8(item->Text()) + std::to_string(index) + " ";
            if (index == 2) go = false;
        },
        nullptr);
    EXPECT_EQ(seen, "A0 Keyword1 deep2 ");
    seen.clear();
    items.IterateAll(
        false, false,
        [&](TGtTreeItem* item, int index, bool&, void*, TGtTreeModel*) {
            seen += Utf8(item->Text()) + std::to_string(index) + " ";
        },
        nullptr);
    // With the flag false only shown rows are visited.
    EXPECT_EQ(seen, "A0 B1 b12 C3 ");
    seen.clear();
    items.Iterate(
        false, true,
        [&](TGtTreeItem* item, int index, bool&, void*, TGtTreeModel*) {
            seen += Utf8(item->Text()) + std::to_string(index) + " ";
        },
        nullptr, items.Item(4));
    EXPECT_EQ(seen, "b11 C2 ");
    seen.clear();
    items.IterateBack(
        false, true,
        [&](TGtTreeItem* item, int index, bool&, void*, TGtTreeModel*) {
            seen += Utf8(item->Text()) + std::to_string(index) + " ";
        },
        nullptr, items.Item(3));
    EXPECT_EQ(seen, "B3 deep2 Keyword1 A0 ");

    // Per the first two calls, the last argument makes the match case-insensitive; the eighth
    // limits it to displayed rows.
    EXPECT_EQ(items.LookForItem(nullptr, u"KEYWORD", nullptr, 0, false, true, false, false, true),
              items.Item(1));
    EXPECT_EQ(items.LookForItem(nullptr, u"KEYWORD", nullptr, 0, false, true, false, false, false),
              nullptr);
    // Only displayed rows: the keyword sits inside a collapsed item.
    EXPECT_EQ(items.LookForItem(nullptr, u"Keyword", nullptr, 0, false, true, false, true, true),
              nullptr);
    // Shown rows are A, B, b1 and C.
    EXPECT_EQ(tree.TotalVisible(), 4);
    EXPECT_EQ(items.GetVisItem(2)->Text(), u"b1");
    EXPECT_EQ(items.GetVisIndex(items.Item(5)), 3);
    // Keyword is inside collapsed A, so it has no visible index.
    EXPECT_EQ(items.GetVisIndex(items.Item(1)), -1);
}

TEST(GtTreeItem, ClearAndAssign) {
    TGtTreeModel tree;
    RecordingView view;
    tree.SetDisplay(&view);
    // Clearing an empty tree still ends one update, without rows stale.
    tree.Items().Clear();
    ASSERT_EQ(view.endUpdates.size(), 1u);
    EXPECT_EQ(view.endUpdates[0] & rfRowsStale, 0u);

    TGtTreeItem* a = tree.Items().Add(nullptr, u"A");
    a->ColumnText()->Add(u"col");
    a->SetUseStyles(true);
    a->AddStyle()->TextColor = 0x123456;
    TGtTreeItem* b = tree.Items().AddChild(a, u"B");
    tree.Items().AddChild(b, u"C");
    b->SetSelected(true);

    TGtTreeModel copy;
    // Texts, column texts and cell styles are copied into another tree; selection is not.
    copy.Items().Assign(&tree.Items());
    EXPECT_EQ(Outline(copy), "A .B ..C ");
    TGtTreeItem* a2 = copy.Items().Item(0);
    EXPECT_EQ(a2->ColumnText()->Strings(0), u"col");
    EXPECT_EQ(a2->Styles(0)->TextColor, 0x123456u);
    EXPECT_FALSE(copy.Items().Item(1)->Selected());

    // Copying an item from its own ancestor would never end; from its own
    // descendant (the root's too) would free the source while reading it.
    EXPECT_THROW(b->Assign(a), EGtTreeError);
    EXPECT_THROW(a->Assign(b), EGtTreeError);
    EXPECT_THROW(a->Assign(b->FirstChild()), EGtTreeError);
    EXPECT_THROW(a->Root()->Assign(b), EGtTreeError);
    // Every refused copy left the tree as it was.
    EXPECT_EQ(Outline(tree), "A .B ..C ");
    EXPECT_THROW(a->Assign(static_cast<runtime::TPersistent*>(nullptr)), runtime::EConvertError);
    tree.SetDisplay(nullptr);
}

TEST(GtTreeItem, VirtualTreesAskForTextsAndDropStorage) {
    TGtTreeModel tree;
    TGtTreeItem* a = tree.Items().Add(nullptr, u"kept?");
    tree.SetVirtualityLevel(vlTextAndStyles);
    // At vlTextAndStyles items keep no column texts and no main style.
    EXPECT_EQ(a->ColumnText(), nullptr);
    EXPECT_EQ(a->MainStyle(), nullptr);
    tree.OnVirtualTextNeeded = [](runtime::TObject*, TGtTreeItem*, int section,
                                  std::u16string& text) {
        text = u"v" + runtime::Utf8ToWide(std::to_string(section));
    };
    // The main text is asked for with section -1; a cell with its column number.
    EXPECT_EQ(a->Text(), u"v-1");
    EXPECT_EQ(a->CellText(2), u"v2");
    tree.SetVirtualityLevel(vlNone);
    // The text stored before going virtual was dropped; column texts are made again, empty.
    EXPECT_EQ(a->Text(), u"");
    ASSERT_NE(a->ColumnText(), nullptr);
}

}  // namespace
}  // namespace controls::tree
