// The tree control under Wine: settings and their effects, the nested
// update lock, layout of header, view and bars, scrolling, painting.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/tree/errors.h"
#include "controls/tree/tree.h"
#include "controls/tree/treegeometry.h"
#include "controls/tree/treeview.h"
#include "controls/tree/windowtest_win.h"
#include "gui/forms.h"
#include "gui/testing.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace controls::tree {
namespace {

using gui::testing::PixelAt;
using testing::Px;

// A view that counts the redraws the tree's unlocks ask of it.
class TCountingView : public TGtTreeView {
  public:
    using TGtTreeView::TGtTreeView;
    int Flushes = 0;
    // Counts each flush first and then forwards it to the base view, so the view still repaints
    // and tests can count redraws without changing what is drawn.
    void FlushRedraw(TGtRefreshFlags refresh) override {
        ++Flushes;
        TGtTreeView::FlushRedraw(refresh);
    }
};

class TCountingTree : public TGtTree {
  public:
    explicit TCountingTree(runtime::TComponent* owner)
        : TGtTree(owner, {.View = [](TCustomGtTree* tree) -> std::unique_ptr<TGtTreeView> {
                              return std::make_unique<TCountingView>(tree);
                          },
                          .Header = {}}) {}
    // The downcast holds because the factory given to the base constructor only ever makes
    // TCountingView objects.
    TCountingView& CountingView() const { return static_cast<TCountingView&>(*View()); }
};

class GtTree : public testing::GtTreeTest {
  protected:
    void SetUp() override {
        counting_ = Place(new TCountingTree(&form_), {});
        // Each scroll report goes into log_ as "vscroll <code>" or "hscroll <code>", and each sort
        // start as "sort", so the tests can compare whole sequences of events through TakeLog as
        // comma-joined strings.
        tree_->OnScroll = [this](runtime::TObject*, gui::TScrollBarKind kind, int code) {
            log_.Add(std::string(kind == gui::sbVertical ? "vscroll " : "hscroll ") +
                     std::to_string(code));
        };
        tree_->OnSortBegin = [this](runtime::TObject*) { log_.Add("sort"); };
        Show();
    }

    // Filled in SetUp by Place; it is the same tree that later tests reach through tree_, which is
    // why the nested-update test can read its counting view.
    TCountingTree* counting_ = nullptr;
};

TEST_F(GtTree, SettingsKeepTheirRulesAndDefaults) {
    // Columns cannot show without sections.
    tree_->SetShowColumns(true);
    EXPECT_FALSE(tree_->ShowColumns());
    AddColumns();
    EXPECT_TRUE(tree_->ShowColumns());

    struct Case {
        int set;
        int expected;
    } mainColumn[] = {{2, 2}, {3, 0}, {1, 1}, {-1, 1}};
    for (const Case& c : mainColumn) {
        tree_->SetMainTreeColumn(c.set);
        EXPECT_EQ(tree_->MainTreeColumn(), c.expected) << c.set;
    }

    const int automatic = tree_->LineHeight();
    EXPECT_EQ(automatic, 17);  // Tahoma -11, indent 17, no images
    tree_->SetLineHeight(30);
    // While AutoLineHeight is on, an explicit height is ignored; 0 later returns to the automatic
    // height.
    EXPECT_EQ(tree_->LineHeight(), automatic);
    tree_->SetAutoLineHeight(false);
    tree_->SetLineHeight(30);
    EXPECT_EQ(tree_->LineHeight(), 30);
    tree_->SetLineHeight(0);
    EXPECT_EQ(tree_->LineHeight(), automatic);
    tree_->SetAutoLineHeight(true);
    tree_->SetHorizontalLines(true);
    // Horizontal lines add one pixel to the automatic height (17 to 18), and the bar style adds
    // one more (18 to 19).
    EXPECT_EQ(tree_->LineHeight(), 18);
    tree_->SetBarStyle(true);
    EXPECT_EQ(tree_->LineHeight(), 19);
    EXPECT_EQ(tree_->BkColor(), 0xFF00000Fu);

    tree_->SetRowSelect(false);
    // RowSelect and FullRowSelect are coupled in one direction only: clearing RowSelect clears
    // FullRowSelect, but setting FullRowSelect directly does not turn RowSelect back on.
    EXPECT_FALSE(tree_->FullRowSelect);
    tree_->FullRowSelect = true;
    EXPECT_FALSE(tree_->RowSelect());

    tree_->SetDblClickMode(dcmEdit);
    // ExpandOnDblClick is derived from DblClickMode: edit mode reads as false, and setting it true
    // switches the mode to dcmExpand.
    EXPECT_FALSE(tree_->ExpandOnDblClick());
    tree_->SetExpandOnDblClick(true);
    EXPECT_EQ(tree_->DblClickMode(), dcmExpand);

    for (int bad : {-1, 256}) {
        tree_->SetHighlightAlphaLevel(bad);
        // Both values just outside 0..255 read back as 255.
        EXPECT_EQ(tree_->HighlightAlphaLevel(), 255);
    }
    tree_->SetSelectColumn(5);
    // A select column past the last section reads back as -1; an existing index is kept as given.
    EXPECT_EQ(tree_->SelectColumn(), -1);
    tree_->SetSelectColumn(2);
    EXPECT_EQ(tree_->SelectColumn(), 2);

    // A null top item is rejected with the tree's own exception type rather than being ignored.
    EXPECT_THROW(tree_->SetTopItem(nullptr), EGtTreeError);
}

TEST_F(GtTree, NestedUpdatesRepaintAndSortOnceAtTheOutermostUnlock) {
    AddRows(5);
    // Pumping first and then zeroing the counter and the log keeps the paints and reports from
    // building the rows out of the counts below.
    gui::testing::Pump();
    // In smAdd mode, an added item triggers a sort; inside the update lock that sort has to wait.
    tree_->SetSortMode(smAdd);
    TCountingView& view = counting_->CountingView();
    view.Flushes = 0;
    log_.Entries.clear();

    tree_->Items().BeginUpdate();
    tree_->Items().BeginUpdate();
    tree_->Items().Add(nullptr, u"Aardvark");
    tree_->SetBkColor(0x00FF0000);
    // The inner EndUpdate only lowers the lock count, so the new item and the colour change cause
    // neither a redraw nor a sort yet.
    tree_->Items().EndUpdate();
    EXPECT_EQ(view.Flushes, 0);
    EXPECT_EQ(testing::TakeLog(log_), "");

    tree_->Items().EndUpdate();
    // The outermost unlock redraws exactly once and sorts once, which moves "Aardvark" ahead of
    // the "Row n" items to index 0.
    EXPECT_EQ(view.Flushes, 1);
    EXPECT_EQ(testing::TakeLog(log_), "sort");
    EXPECT_EQ(tree_->Items().Item(0)->Text(), u"Aardvark");
    EXPECT_EQ(tree_->UpdateCount(), 0);
}

TEST_F(GtTree, LayoutPlacesHeaderViewAndBars) {
    AddColumns();
    AddRows(3);
    TGtTreeView& view = *tree_->View();
    const int hh = tree_->Header()->Height();
    EXPECT_GT(hh, 0);
    EXPECT_TRUE(tree_->Header()->Visible());
    // The view starts directly below the header, and item rectangles use the same coordinates, so
    // row 0 also begins at the header height.
    EXPECT_EQ(view.Top(), hh);
    EXPECT_EQ(tree_->GetItemRect(0).Top, hh);
    EXPECT_EQ(view.Width(), tree_->ClientWidth());
    EXPECT_FALSE(tree_->VertBarVisible());
    // Three rows fit in the view, and the three columns add up to 250 pixels, less than the
    // 300-pixel client width.
    EXPECT_FALSE(tree_->HorzBarVisible());  // 250 of 300 pixels

    // Many rows: the vertical bar stands at the right from the top, beside
    // the header; wider columns bring the horizontal bar.
    AddRows(40);
    // Widening section 0 to 300 makes the columns 300 + 70 + 60 = 430 pixels wide, which is the
    // horizontal Max checked below.
    tree_->HeaderSections()->GetSection(0)->SetWidth(300);
    gui::testing::Pump();
    EXPECT_TRUE(tree_->VertBarVisible());
    EXPECT_TRUE(tree_->HorzBarVisible());
    TGtScrollBar& vbar = *tree_->VertScrollBar();
    EXPECT_TRUE(vbar.Visible());
    EXPECT_EQ(vbar.Top(), 0);
    EXPECT_EQ(vbar.Left() + vbar.Width(), tree_->ClientWidth());
    EXPECT_EQ(view.Left() + view.Width(), vbar.Left());
    // The header ends where the vertical bar begins, so the bar runs the full height beside both
    // the header and the view.
    EXPECT_EQ(tree_->Header()->Width(), vbar.Left());
    // With 43 rows, the vertical bar's range is counted in row indices 0..42.
    EXPECT_EQ(vbar.Max(), 42);
    EXPECT_EQ(vbar.Page(), VisibleRowCount(view.ClientHeight(), tree_->LineHeight()) - 1);
    TGtScrollBar& hbar = *tree_->HorzScrollBar();
    EXPECT_EQ(hbar.Top() + hbar.Height(), tree_->ClientHeight());
    EXPECT_EQ(view.Top() + view.Height(), hbar.Top());
    EXPECT_EQ(hbar.Max(), 430);

    // Putting the bar on the opposite side moves it to x 0 and shifts the view and the header
    // right by the bar's width.
    tree_->SetScrollbarOpposite(true);
    EXPECT_EQ(vbar.Left(), 0);
    EXPECT_EQ(view.Left(), vbar.Width());
    EXPECT_EQ(tree_->Header()->Left(), vbar.Width());

    // Hidden bars give their room back.
    tree_->SetHideVertScrollBar(true);
    tree_->SetHideHorzScrollBar(true);
    EXPECT_FALSE(vbar.Visible());
    EXPECT_EQ(view.Width(), tree_->ClientWidth());
    EXPECT_EQ(view.Top() + view.Height(), tree_->ClientHeight());
}

TEST_F(GtTree, ScrollingClampsAndReports) {
    AddColumns();
    AddRows(50);
    TGtTreeView& view = *tree_->View();
    // MaxTopIndex is the highest top row that still fills the view; the clamped values below are
    // compared against it.
    const int maxTop = MaxTopIndex(50, view.GetVisibleRowCount());
    log_.Entries.clear();

    tree_->SetTopIndex(10);
    EXPECT_EQ(tree_->TopIndex(), 10);
    EXPECT_EQ(tree_->GetTopItem()->Text(), u"Row 10");
    EXPECT_EQ(view.Row(0)->Text(), u"Row 10");
    EXPECT_EQ(tree_->VertScrollBar()->Position(), 10);
    // An index past the end is clamped so that the last row, Row 49, stays at the bottom of the
    // view.
    tree_->SetTopIndex(1000);
    EXPECT_EQ(tree_->TopIndex(), maxTop);
    EXPECT_EQ(view.Row(view.RowCount() - 1)->Text(), u"Row 49");
    tree_->SetTopIndex(-5);
    EXPECT_EQ(tree_->TopIndex(), 0);
    // Each SetTopIndex call, including the two that were clamped, reports one vertical scroll with
    // code 0.
    EXPECT_EQ(testing::TakeLog(log_), "vscroll 0, vscroll 0, vscroll 0");

    // Making a row visible makes it the first row (as far as the rows
    // go), or the last one from the bottom; a row shown stays where it is.
    tree_->Items().Item(30)->MakeVisible();
    EXPECT_EQ(tree_->TopIndex(), std::min(30, maxTop));
    tree_->EnsureVisible(tree_->Items().Item(31));
    // Row 31 already shows under top row 30, so EnsureVisible leaves the top unchanged.
    EXPECT_EQ(tree_->TopIndex(), std::min(30, maxTop));
    tree_->SetTopIndex(0);
    tree_->EnsureVisibleBottom(tree_->Items().Item(30));
    int rest = 0;
    // EnsureVisibleBottom makes row 30 the last fully shown row; with 10 full rows, for example,
    // the top becomes 30 - 10 + 1 = 21. The rest value is an output that goes unused here.
    EXPECT_EQ(tree_->TopIndex(), 30 - view.GetFullRowCount(rest) + 1);
    EXPECT_TRUE(tree_->IsInView(tree_->Items().Item(30)));
    EXPECT_FALSE(tree_->IsInView(tree_->Items().Item(0)));

    // The view's bar scrolls it; WM_VSCROLL pages.
    tree_->SetTopIndex(0);
    SendMessageW(tree_->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    // SB_PAGEDOWN moves one visible page minus one row, the same amount the vertical bar's Page
    // reports.
    EXPECT_EQ(tree_->TopIndex(), view.GetVisibleRowCount() - 1);

    tree_->HeaderSections()->GetSection(0)->SetWidth(400);
    tree_->SetLeftPosition(100);
    EXPECT_EQ(tree_->LeftPosition(), 100);
    EXPECT_EQ(tree_->Header()->LeftPos(), 100);
    tree_->SetLeftPosition(5000);
    // With section 0 at 400, the columns are 400 + 70 + 60 = 530 wide, so the furthest position is
    // 530 minus the view's client width.
    EXPECT_EQ(tree_->LeftPosition(), 530 - view.ClientWidth());
    // Columns narrowed: the horizontal position goes back to 0.
    tree_->HeaderSections()->GetSection(0)->SetWidth(50);
    gui::testing::Pump();
    // Once the columns fit within the view, the horizontal position is reset to 0 on the next
    // layout.
    EXPECT_EQ(tree_->LeftPosition(), 0);
}

// The user drags a thumb of the tree's own bars: with ScrollTracking off
// the rows wait for the release, with it they follow the thumb.
TEST_F(GtTree, DraggingACustomThumbMovesTheColumnsOnlyWithTracking) {
    AddColumns();
    AddRows(5);
    // A 600-pixel first column makes the horizontal bar appear, which the ASSERT below relies on.
    tree_->HeaderSections()->GetSection(0)->SetWidth(600);
    gui::testing::Pump();
    TGtScrollBar& bar = *tree_->HorzScrollBar();
    ASSERT_TRUE(bar.Visible());
    const int y = bar.Height() / 2;
    for (bool tracking : {false, true}) {
        tree_->ScrollTracking = tracking;
        // Each pass starts at position 0, so the checks during the drag compare against a known
        // start.
        tree_->SetLeftPosition(0);
        // Two pixels into the thumb, so the press lands on the thumb itself and not on the track
        // beside it.
        const int thumb = bar.ThumbOffset() + 2;
        // A first move without buttons lets the bar register the hover before the press arrives.
        testing::PostMouse(bar, WM_MOUSEMOVE, thumb, y);
        testing::PostMouse(bar, WM_LBUTTONDOWN, thumb, y, MK_LBUTTON);
        testing::PostMouse(bar, WM_MOUSEMOVE, thumb + 40, y, MK_LBUTTON);
        if (tracking) {
            EXPECT_GT(tree_->LeftPosition(), 0);
        } else {
            EXPECT_EQ(tree_->LeftPosition(), 0) << "no move before the release";
        }
        const int during = tree_->LeftPosition();
        testing::PostMouse(bar, WM_LBUTTONUP, thumb + 40, y);
        EXPECT_GT(bar.Position(), 0);
        // On release, the tree's position is the bar's final position in both modes; with tracking
        // on it is also the value already reached during the drag.
        EXPECT_EQ(tree_->LeftPosition(), bar.Position());
        if (tracking) {
            EXPECT_EQ(tree_->LeftPosition(), during);
        }
    }
}

// With the window's standard bars the system's scroll messages take the
// view's path: its steps, its tracking rule and its two reports.
TEST_F(GtTree, StandardScrollBarsScrollLikeTheTreesOwn) {
    // Switches to the window's standard scroll bars, so the system's WM_HSCROLL/WM_VSCROLL
    // messages drive scrolling instead of the tree's own bar controls.
    tree_->SetUseCustomScrollBars(false);
    AddColumns();
    AddRows(60);
    tree_->HeaderSections()->GetSection(0)->SetWidth(600);
    gui::testing::Pump();
    TGtTreeView& view = *tree_->View();
    ASSERT_TRUE(tree_->HorzBarVisible());
    ASSERT_TRUE(tree_->VertBarVisible());
    const HWND h = tree_->Handle();
    // Reading the log once empties it, so the table below sees only the reports of its own
    // messages.
    Log();

    struct Step {
        WPARAM wParam;
        int expected;
        const char* log;
    } steps[] = {
        {SB_LINEDOWN, 4, "hscroll 0, hscroll 1"},
        {SB_LINEUP, 0, "hscroll 0, hscroll 0"},
        {SB_PAGEDOWN, view.Width() / 2, "hscroll 0, hscroll 3"},
        {SB_PAGEUP, 0, "hscroll 0, hscroll 2"},
        {MAKEWPARAM(SB_THUMBTRACK, 120), 0, "hscroll 5"},
        {MAKEWPARAM(SB_THUMBPOSITION, 120), 120, "hscroll 0, hscroll 4"},
        {SB_ENDSCROLL, 120, "hscroll 8"},
    };
    for (const Step& s : steps) {
        SendMessageW(h, WM_HSCROLL, s.wParam, 0);
        EXPECT_EQ(tree_->LeftPosition(), s.expected) << s.wParam;
        EXPECT_EQ(Log(), s.log) << s.wParam;
    }
    // With tracking on, a thumb track moves straight to its position.
    tree_->ScrollTracking = true;
    SendMessageW(h, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 50), 0);
    EXPECT_EQ(tree_->LeftPosition(), 50);
    tree_->ScrollTracking = false;

    // A drag of the window's vertical thumb, as the system tracks it: the
    // rows wait for the release.
    std::vector<std::pair<int, int>> reports;
    // This replaces the fixture's handler: from here on, only vertical reports are recorded, each
    // together with the top index at the moment of the report.
    tree_->OnScroll = [&](runtime::TObject*, gui::TScrollBarKind kind, int code) {
        if (kind == gui::sbVertical) reports.emplace_back(code, tree_->TopIndex());
    };
    SCROLLBARINFO sbi{};
    sbi.cbSize = sizeof sbi;
    ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &sbi));
    const int x = (sbi.rcScrollBar.left + sbi.rcScrollBar.right) / 2;
    // The thumb's centre in screen coordinates: rcScrollBar is in screen coordinates and
    // xyThumbTop/Bottom are offsets within the bar, matching what WM_NCLBUTTONDOWN carries.
    const int y = sbi.rcScrollBar.top + (sbi.xyThumbTop + sbi.xyThumbBottom) / 2;
    POINT to{x, y + 40};
    // The later move and release use client coordinates, so the target 40 pixels lower is
    // converted.
    ScreenToClient(h, &to);
    // The messages are posted rather than sent so that the non-client press starts the system's
    // thumb tracking and the pump feeds it the queued move and release.
    PostMessageW(h, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(x, y));
    PostMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    gui::testing::Pump();
    int tracks = 0;
    for (auto [code, top] : reports) {
        if (code == escTrack) {
            ++tracks;
            // While the system drags the thumb, each track report must still see the top row at 0.
            EXPECT_EQ(top, 0) << "no move while the thumb is dragged";
        }
    }
    EXPECT_GT(tracks, 0);
    EXPECT_GT(tree_->TopIndex(), 0) << "moved at the release";
    // After the release, the top index and the window's scroll position agree.
    EXPECT_EQ(tree_->TopIndex(), GetScrollPos(h, SB_VERT));
}

TEST_F(GtTree, RowsOfCollapsedParentsAndItemsAtY) {
    tree_->Items().BeginUpdate();
    TGtTreeItem* a = tree_->Items().Add(nullptr, u"A");
    TGtTreeItem* b = tree_->Items().AddChild(a, u"B");
    tree_->Items().AddChild(b, u"C");
    tree_->Items().Add(nullptr, u"D");
    tree_->Items().EndUpdate();
    TGtTreeView& view = *tree_->View();
    // Children of collapsed A do not count: only A and D are visible rows.
    EXPECT_EQ(tree_->TotalVisible(), 2);
    EXPECT_EQ(view.RowCount(), 2);
    a->Expand(true);
    EXPECT_EQ(tree_->TotalVisible(), 4);
    ASSERT_EQ(view.RowCount(), 4);
    EXPECT_EQ(view.Row(2)->Text(), u"C");
    const int lh = tree_->LineHeight();
    EXPECT_EQ(tree_->GetItemAtY(0), a);
    // y at 2 * lh + 1 lies inside the third row, C; 4 * lh is just below the four rows, and -1 is
    // above them, and both give null.
    EXPECT_EQ(tree_->GetItemAtY(2 * lh + 1), view.Row(2));
    EXPECT_EQ(tree_->GetItemAtY(4 * lh), nullptr);
    EXPECT_EQ(tree_->GetItemAtY(-1), nullptr);
    // Deleting B takes its child C with it, leaving rows A and D.
    b->Delete();
    EXPECT_EQ(view.RowCount(), 2);
    EXPECT_EQ(view.Row(1)->Text(), u"D");

    runtime::TMemoryStream stream;
    a->Collapse(true);
    // B and C are added again under the collapsed A; the saved text below still includes them.
    tree_->Items().AddChild(tree_->Items().AddChild(a, u"B"), u"C");
    tree_->SaveStringsToStream(stream);
    // Each item is written as one line ending in CR LF, in tree order: A, then its descendants,
    // then D. B has no leading space and C has one.
    EXPECT_EQ(
        std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())),
        "A\r\nB\r\n C\r\nD\r\n");
}

// A row's main style starts with the tree's font as it was when the row
// came, its name and size, however often the tree's font changed since.
TEST_F(GtTree, MainStylesStartWithTheFontTheirRowsCameWith) {
    TGtTreeItem* tahoma = tree_->Items().Add(nullptr, u"A");
    // Each font change comes between two additions, so every row sees a different font: Tahoma
    // first, then Arial, then Arial at 12.
    tree_->Font()->SetName("Arial");
    TGtTreeItem* arial = tree_->Items().Add(nullptr, u"B");
    tree_->Font()->SetSize(12);
    TGtTreeItem* larger = tree_->Items().Add(nullptr, u"C");
    tree_->Font()->SetName("Tahoma");
    // Height -11 brings the size back to 8, the same size the first row got.
    tree_->Font()->SetHeight(-11);
    TGtTreeItem* again = tree_->Items().Add(nullptr, u"D");
    struct Case {
        TGtTreeItem* item;
        const char* name;
        int size;
    };
    // The cases run newest first; the older rows must still show the font they were added with
    // after all later changes.
    for (const Case& c : {Case{again, "Tahoma", 8}, Case{larger, "Arial", 12},
                          Case{arial, "Arial", 8}, Case{tahoma, "Tahoma", 8}}) {
        EXPECT_EQ(c.item->MainStyle()->FontName, c.name) << runtime::WideToUtf8(c.item->Text());
        EXPECT_EQ(c.item->MainStyle()->FontSize, c.size) << runtime::WideToUtf8(c.item->Text());
    }
}

TEST_F(GtTree, MultiSelectOffKeepsOnlyTheFocusedItem) {
    AddRows(4);
    TGtTreeItems& items = tree_->Items();
    // The focus change selects row 1.
    tree_->SetItemFocused(items.Item(1));
    // SetSelected adds rows 0 and 2 to row 1, which the focus change selected, giving three
    // selected rows.
    for (int i : {0, 2}) items.Item(i)->SetSelected(true);
    EXPECT_EQ(tree_->SelectedCount(), 3);
    tree_->OnItemSelectedChange = [this](runtime::TObject*, TGtTreeItem* item) {
        log_.Add(runtime::WideToUtf8(item->Text()) + (item->Selected() ? " on" : " off"));
    };
    // Turning multi-select off deselects every selected row, including the focused one, and then
    // selects the focused row again. Hence both "Row 1 off" and "Row 1 on" appear.
    tree_->SetMultiSelect(false);
    EXPECT_EQ(tree_->Selected(), items.Item(1));
    EXPECT_EQ(tree_->SelectedCount(), 1);
    EXPECT_FALSE(items.Item(0)->Selected());
    EXPECT_TRUE(items.Item(1)->Selected());
    const std::string log = testing::TakeLog(log_);
    // Only the presence of each entry is checked, not their order in the log.
    for (const char* e : {"Row 0 off", "Row 1 off", "Row 2 off", "Row 1 on"})
        EXPECT_NE(log.find(e), std::string::npos) << log;
}

// A click on the view at a row's middle and the given x.
void ClickRow(TGtTreeView& view, int row, int x, WPARAM keys = 0, bool right = false) {
    // Rows are addressed at their vertical middle, so the click cannot fall on a neighbouring
    // row's edge.
    const int y = view.GetRowRect(row).Top + view.GetRowRect(row).Height() / 2;
    testing::PostMouse(view, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, x, y,
                       keys | (right ? MK_RBUTTON : MK_LBUTTON));
    // The release carries only the modifier keys, because the button is no longer held.
    testing::PostMouse(view, right ? WM_RBUTTONUP : WM_LBUTTONUP, x, y, keys);
}

std::string SelectedTexts(TGtTree& tree) {
    std::string out;
    // Walks AllItems in its stored order and joins the texts of the selected items with single
    // spaces; the result is empty when nothing is selected.
    for (int i = 0; i < tree.AllItems().Count(); ++i) {
        auto* item = static_cast<TGtTreeItem*>(tree.AllItems().Get(i));
        if (item->Selected()) out += (out.empty() ? "" : " ") + runtime::WideToUtf8(item->Text());
    }
    return out;
}

TEST_F(GtTree, ClicksSelectWithCtrlAndShiftAndReportOnce) {
    AddColumns();
    AddRows(8);
    TGtTreeView& view = *tree_->View();
    int after = 0;
    tree_->OnAfterSelectionChange = [&](runtime::TObject*) { ++after; };
    struct Step {
        int row;
        WPARAM keys;
        const char* selected;
        const char* focused;
    } steps[] = {
        {2, 0, "Row 2", "Row 2"},
        {4, MK_CONTROL, "Row 2 Row 4", "Row 4"},
        // Ctrl leaves the anchor where the last plain click put it.
        {6, MK_SHIFT, "Row 2 Row 3 Row 4 Row 5 Row 6", "Row 6"},
        {5, MK_CONTROL, "Row 2 Row 3 Row 4 Row 6", "Row 5"},
        {1, 0, "Row 1", "Row 1"},
    };
    for (const Step& s : steps) {
        after = 0;
        ClickRow(view, s.row, 40, s.keys);
        EXPECT_EQ(SelectedTexts(*tree_), s.selected) << s.row;
        ASSERT_NE(tree_->ItemFocused(), nullptr);
        EXPECT_EQ(runtime::WideToUtf8(tree_->ItemFocused()->Text()), s.focused);
        // Each click, whatever its modifiers, raises OnAfterSelectionChange exactly once.
        EXPECT_EQ(after, 1) << s.row;
    }
    // A click on another column selects the row too; one below the rows
    // clears the focus and (AlwaysKeepSelection) keeps the selection.
    ClickRow(view, 3, 150);
    EXPECT_EQ(SelectedTexts(*tree_), "Row 3");
    // RowsHeight + 5 is below the last row, an empty area of the view.
    testing::PostMouse(view, WM_LBUTTONDOWN, 40, view.RowsHeight() + 5, MK_LBUTTON);
    testing::PostMouse(view, WM_LBUTTONUP, 40, view.RowsHeight() + 5);
    EXPECT_EQ(tree_->ItemFocused(), nullptr);
    EXPECT_EQ(SelectedTexts(*tree_), "Row 3");

    // Single selection: the focus is the selection.
    tree_->SetMultiSelect(false);
    // With multi-select off, Ctrl does not add: the clicked row becomes the only selection.
    ClickRow(view, 6, 40, MK_CONTROL);
    EXPECT_EQ(tree_->Selected(), tree_->Items().Item(6));
    EXPECT_EQ(tree_->SelectedCount(), 1);
}

TEST_F(GtTree, ButtonsExpandAndCheckBoxesToggleOnTheLeftReleaseOnly) {
    tree_->SetShowCheckboxes(true);
    tree_->Items().BeginUpdate();
    TGtTreeItem* a = tree_->Items().Add(nullptr, u"Keywords");
    a->SetShowCheckBox(true);
    a->SetCheckBoxEnabled(true);
    for (const char16_t* text : {u"cheap flights", u"hotel deals"}) {
        TGtTreeItem* child = tree_->Items().AddChild(a, text);
        child->SetShowCheckBox(true);
        child->SetCheckBoxEnabled(true);
    }
    tree_->Items().EndUpdate();
    tree_->OnItemChecked = [this](runtime::TObject*, TGtTreeItem* item) {
        log_.Add("checked " + runtime::WideToUtf8(item->Text()));
    };
    TGtTreeView& view = *tree_->View();
    // The layout is taken while A is collapsed, and its x values are reused for later clicks and
    // probes on row 0.
    const TGtMainCellLayout l = tree_->MainCellLayout(a);

    ClickRow(view, 0, (l.Button.Left + l.Button.Right) / 2);
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(view.RowCount(), 3);
    // A click on the expand button expands A without focusing or selecting it.
    EXPECT_EQ(tree_->ItemFocused(), nullptr);  // the button does not select

    const TGtMainCellLayout child = tree_->MainCellLayout(a->Children(1));
    const int boxX = child.CheckBox.Left + 3;
    // A right click on the box leaves the child unchecked; only the left release toggles it, and
    // the log shows one check event.
    ClickRow(view, 2, boxX, 0, /*right=*/true);
    EXPECT_FALSE(a->Children(1)->Checked());
    ClickRow(view, 2, boxX);
    EXPECT_TRUE(a->Children(1)->Checked());
    EXPECT_EQ(testing::TakeLog(log_), "checked hotel deals");

    // Double click on the text collapses, the button expands again.
    const int textX = l.Text.Left + 2;
    const int y = view.GetRowRect(0).Top + 3;
    testing::PostMouse(view, WM_LBUTTONDOWN, textX, y, MK_LBUTTON);
    testing::PostMouse(view, WM_LBUTTONUP, textX, y);
    // Windows sends WM_LBUTTONDBLCLK in place of the second button-down, so this sequence imitates
    // a real double click.
    testing::PostMouse(view, WM_LBUTTONDBLCLK, textX, y, MK_LBUTTON);
    testing::PostMouse(view, WM_LBUTTONUP, textX, y);
    EXPECT_FALSE(a->Expanded());
    EXPECT_EQ(view.RowCount(), 1);
    // The first click of the double click focused A, and the double click collapsed it.
    EXPECT_EQ(tree_->ItemFocused(), a);

    // Hit parts along the row.
    a->Expand(false);
    struct Probe {
        int x;
        THitPart part;
    } probes[] = {{l.Button.Left + 2, hpExpandButton},
                  {l.CheckBox.Left + 2, hpCheckBox},
                  {l.Text.Left + 2, hpText},
                  {l.Text.Right + 30, hpNothing}};
    for (const Probe& p : probes) {
        // -7 is not a valid section, so a value written by GetItemAt can be told apart from an
        // untouched one.
        int section = -7;
        THitPart part = hpNothing;
        // y 2 lies inside row 0 of the view.
        EXPECT_EQ(view.GetItemAt(p.x, 2, section, part), a);
        EXPECT_EQ(part, p.part) << p.x;
    }
}

// A right-aligned tree: the columns in reversed order, the tree part of a
// row running from its main cell's right edge leftwards and hit there, the
// arrow keys exchanged; without columns the view keeps showing the same
// stretch of the rows, seen from the other side.
TEST_F(GtTree, RightAlignedTreeMirrorsTheColumnsTheHitsAndTheArrowKeys) {
    AddColumns();
    tree_->SetShowCheckboxes(true);
    tree_->Items().BeginUpdate();
    TGtTreeItem* a = tree_->Items().Add(nullptr, u"Keywords");
    a->SetShowCheckBox(true);
    a->SetCheckBoxEnabled(true);
    a->ColumnText()->Add(u"3");
    tree_->Items().AddChild(a, u"hotel deals");
    tree_->Items().EndUpdate();
    tree_->SetRightAlignedTree(true);
    gui::testing::Pump();
    TGtHeaderSections& sections = *tree_->HeaderSections();
    const auto order = [&] {
        std::string out;
        for (int i = 0; i < sections.Count(); ++i)
            out += std::to_string(sections.ItemByPosition(i)->Index());
        return out;
    };
    // Positions are listed left to right by section index: right alignment puts section 2 first
    // and the main section 0 last.
    EXPECT_EQ(order(), "210");
    const TGtHeaderSection& main = *sections.GetSection(0);
    // Sections 2 and 1 take 60 + 70 pixels in front of it, so the main column spans 130..250.
    EXPECT_EQ(main.Left(), 130);

    const TGtMainCellLayout l = tree_->MainCellLayout(a);
    // The tree part starts at the main column's right edge (250): the button first, then the check
    // box to its left, then the text further left.
    EXPECT_EQ(l.Button.Right, 250);
    EXPECT_LT(l.CheckBox.Right, l.Button.Left + 1);
    EXPECT_LT(l.Text.Right, l.CheckBox.Left);
    TGtTreeView& view = *tree_->View();
    struct Probe {
        int x;
        THitPart part;
        int section;
    } probes[] = {{l.Button.Left + 2, hpExpandButton, 0}, {l.CheckBox.Left + 3, hpCheckBox, 0},
                  {l.Text.Right - 2, hpText, 0},          {l.CheckBox.Left - 2, hpText, 0},
                  {l.Text.Left - 3, hpMainCell, 0},       {10, hpCell, 2}};
    for (const Probe& p : probes) {
        int section = -7;
        THitPart part = hpNothing;
        EXPECT_EQ(view.GetItemAt(p.x, 2, section, part), a) << p.x;
        EXPECT_EQ(part, p.part) << p.x;
        EXPECT_EQ(section, p.section) << p.x;
    }
    ClickRow(view, 0, (l.Button.Left + l.Button.Right) / 2);
    EXPECT_TRUE(a->Expanded());

    // Right opens towards the left: it collapses, Left expands.
    tree_->SetItemFocused(a);
    // Right alignment swaps the arrow keys' meanings for expansion, as the test comment states.
    gui::testing::PressKey(VK_RIGHT, {}, &view);
    EXPECT_FALSE(a->Expanded());
    gui::testing::PressKey(VK_LEFT, {}, &view);
    EXPECT_TRUE(a->Expanded());

    tree_->SetRightAlignedTree(false);
    EXPECT_EQ(order(), "012");
    // Switching back restores the index order and puts the button at the left edge of the main
    // cell again.
    EXPECT_EQ(tree_->MainCellLayout(a).Button.Left, 0);

    // Without columns: rows wider than the view, scrolled 20 pixels in.
    tree_->SetShowColumns(false);
    // Eighty wide characters make the row's content wider than the view, which the ASSERT below
    // confirms with 40 pixels to spare.
    a->SetText(std::u16string(80, u'w'));
    gui::testing::Pump();
    const int content = view.ContentWidth();
    ASSERT_GT(content, view.ClientWidth() + 40);
    tree_->SetLeftPosition(20);
    tree_->SetRightAlignedTree(true);
    // The position is mirrored: 20 pixels from the left becomes content - 20 measured from the
    // right, clamped to the largest position, content minus the client width.
    EXPECT_EQ(tree_->LeftPosition(), std::min(content - 20, content - view.ClientWidth()));
    EXPECT_EQ(tree_->MainCellLayout(a).Button.Right, content);
    tree_->SetRightAlignedTree(false);
    EXPECT_EQ(tree_->LeftPosition(), 0);
    // Toggling the alignment leaves no update lock held.
    EXPECT_EQ(tree_->UpdateCount(), 0);
}

TEST_F(GtTree, WheelAndKeysScrollAndMoveTheFocus) {
    AddRows(60);
    TGtTreeView& view = *tree_->View();
    UINT lines = 3;
    // If the query fails, lines keeps its default of 3.
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int page = view.GetVisibleRowCount() - 1;
    const bool pages = lines == WHEEL_PAGESCROLL;
    const int step = pages ? page : static_cast<int>(lines);
    // Half a notch moves the rows it is worth, a page only as a whole notch.
    const int half = pages ? 0 : 60 / (WHEEL_DELTA / step);
    struct Turn {
        int delta;
        int top;
    } turns[] = {{-120, step}, {-60, step + half}, {-60, 2 * step}, {240, 0}};
    for (const Turn& w : turns) {
        // The delta goes in the high word of wParam; casting to WORD keeps negative deltas in
        // their two's-complement form.
        SendMessageW(view.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(w.delta)), 0);
        EXPECT_EQ(tree_->TopIndex(), w.top) << w.delta;
    }

    tree_->SetItemFocused(tree_->Items().Item(0));
    struct Key {
        WORD key;
        int focused;
    } keys[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_UP, 1}, {VK_END, 59}, {VK_HOME, 0}};
    for (const Key& k : keys) {
        SendMessageW(view.Handle(), WM_KEYDOWN, k.key, 0);
        EXPECT_EQ(tree_->ItemFocused(), tree_->Items().Item(k.focused)) << k.key;
        // Moving the focus with a key also selects the newly focused row.
        EXPECT_TRUE(tree_->ItemFocused()->Selected());
    }
    SendMessageW(view.Handle(), WM_KEYDOWN, VK_END, 0);
    int rest = 0;
    // END scrolls so that the last row is the last fully shown one.
    EXPECT_EQ(tree_->TopIndex(), 60 - view.GetFullRowCount(rest));
}

TEST_F(GtTree, PaintsRowsButtonsCheckBoxesSelectionAndLines) {
    AddColumns();
    AddRows(30);
    tree_->SetBkColor(0x00F0F0F0);
    tree_->SetShowCheckboxes(true);
    tree_->SetVerticalLines(true);
    TGtTreeItem* parent = tree_->Items().Item(0);
    for (const char16_t* text : {u"cheap flights", u"hotel deals"})
        tree_->Items().AddChild(parent, text)->ColumnText()->Add(u"7");
    parent->SetShowCheckBox(true);
    parent->SetCheckBoxEnabled(true);
    parent->SetChecked(true);
    tree_->SetMultiSelect(false);
    // Focusing the parent's next sibling, Row 1, selects it because multi-select is off.
    tree_->SetItemFocused(parent->NextSibling());
    gui::testing::Pump();
    auto bitmap = gui::testing::PaintControl(*tree_);
    const TGtTreeView& view = *tree_->View();
    const int lh = tree_->LineHeight();
    const int top = view.Top();
    // Row 0 on the background; the focused row 1 in the selection colour,
    // which HideSelection off keeps while the tree has no focus.
    EXPECT_EQ(PixelAt(*bitmap, 200, top + lh / 2), 0xF0F0F0u);
    EXPECT_EQ(PixelAt(*bitmap, 200, top + lh + lh / 2), Px(gui::clHighlight));
    // The collapsed parent's button, a 9 x 9 glyph in a 10 x 10 box centred
    // in the indent column: shadow frame, window inside, a plus in the
    // window text colour.
    const TGtMainCellLayout l = tree_->MainCellLayout(parent);
    // With a 17-pixel indent, 17 / 2 - 5 = 3 places the 10-pixel box, and +4 reaches the glyph's
    // centre: Button.Left + 7. With lh 17, cy is likewise top + 7.
    const int cx = l.Button.Left + (17 / 2 - 5) + 4;
    const int cy = top + (lh / 2 - 5) + 4;
    // Samples at the centre of the glyph: 4 pixels left is the frame, (-3, -3) is the inside, and
    // (0, -2) and (+2, 0) are the vertical and horizontal strokes of the plus.
    EXPECT_EQ(PixelAt(*bitmap, cx - 4, cy), Px(gui::clBtnShadow));
    EXPECT_EQ(PixelAt(*bitmap, cx - 3, cy - 3), Px(gui::clWindow));
    EXPECT_EQ(PixelAt(*bitmap, cx, cy - 2), Px(gui::clWindowText));
    EXPECT_EQ(PixelAt(*bitmap, cx + 2, cy), Px(gui::clWindowText));
    // The check box stands out from the background; rows without one do not.
    int marked = 0;
    for (int x = l.CheckBox.Left; x < l.CheckBox.Right; ++x)
        if (PixelAt(*bitmap, x, cy) != 0xF0F0F0u) ++marked;
    EXPECT_GT(marked, 4);
    // Column lines at each column's right edge.
    EXPECT_EQ(PixelAt(*bitmap, 119, top + 5 * lh + 3), Px(gui::clBtnFace));
    EXPECT_EQ(PixelAt(*bitmap, 189, top + 5 * lh + 3), Px(gui::clBtnFace));

    parent->Expand(false);
    tree_->SetItemFocused(parent->Children(0));
    gui::testing::Pump();
    bitmap = gui::testing::PaintControl(*tree_);
    // Expanded, the vertical stroke is gone while the horizontal one remains, leaving a minus.
    EXPECT_EQ(PixelAt(*bitmap, cx, cy - 2), Px(gui::clWindow));  // expanded: a minus
    EXPECT_EQ(PixelAt(*bitmap, cx + 2, cy), Px(gui::clWindowText));
    // Writes the painted bitmap to the build's binary directory, where it can be inspected.
    gui::testing::SavePng(*bitmap, runtime::AnsiToWide(SERPLOW_BINARY_DIR "/gt_tree.png"));

    // A disabled tree shows its check boxes disabled: they change look.
    const uint32_t enabledLook = PixelAt(*bitmap, l.CheckBox.Left + 7, cy);
    tree_->SetEnabled(false);
    bitmap = gui::testing::PaintControl(*tree_);
    EXPECT_NE(PixelAt(*bitmap, l.CheckBox.Left + 7, cy), enabledLook);
}

}  // namespace
}  // namespace controls::tree
