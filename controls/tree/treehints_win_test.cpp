// Line hints and item hints under Wine: when a row's line hint shows
// (cut-off text, every row, the item's hint), which text and where, what
// the application's handler may change, and what hides it; the answer to
// the application's hint request.
#include <gtest/gtest.h>

#include <string>

#include "controls/common/widehint.h"
#include "controls/tree/headersections.h"
#include "controls/tree/interacttest_win.h"
#include "controls/tree/widestrings.h"
#include "gui/application.h"

namespace controls::tree {
namespace {

using common::EncodeWideHint;

using testing::TakeLog;

// Fixture that gives every test columns, four rows and an OnShowLineHint handler. Tests steer that
// handler by setting the Show, Replace and Replacement fields before hovering.
class GtTreeHints : public testing::GtInteractTest {
  protected:
    void SetUp() override {
        GtInteractTest::SetUp();
        AddColumns();
        AddRows(4);
        tree_->OnShowLineHint = [this](runtime::TObject*, TGtTreeItem* item,
                                       TGtHeaderSection* section, std::u16string& text,
                                       TGtHintWindow*, gui::TPoint, bool& show) {
            // The entry is logged before any replacement, so it shows the text the tree proposed.
            // The section index is logged as -1 when no section is passed.
            log_.Add("hint " + runtime::WideToUtf8(item->Text()) + " section " +
                     std::to_string(section != nullptr ? section->Index() : -1) + " \"" +
                     runtime::WideToUtf8(text) + "\"");
            if (Replace) text = Replacement;
            show = Show;
        };
    }

    // Rests the pointer at the point and lets the pause run out.
    void Hover(gui::TPoint p) {
        Post(WM_MOUSEMOVE, {p.X + 1, p.Y});  // the pause starts again
        Post(WM_MOUSEMOVE, p);
        // The timer is fired only while running, so Hover never fires a timer that the two moves
        // left stopped.
        if (timers_.Running(View().LineHintTimer())) timers_.Fire(View().LineHintTimer());
    }

    // A point in column `column` of the row, away from the text's ends.
    gui::TPoint CellPoint(int row, int column) const {
        const TGtHeaderSection& s = *tree_->SectionByIndex(column);
        const gui::TRect r = View().GetRowRect(row);
        int x = s.Left() + s.Width() / 2;
        // In the main tree column the middle of the section may lie in the indent or button, so
        // the point is taken 3 pixels inside the text's left edge instead.
        if (column == tree_->MainTreeColumn()) x = tree_->MainCellLayout(Item(row)).Text.Left + 3;
        // Section and layout positions are in content coordinates; subtracting LeftPosition turns
        // them into client coordinates for the posted message.
        return {x - View().LeftPosition(), (r.Top + r.Bottom) / 2};
    }

    bool HintShows() const {
        // No hint window exists before the first hint, hence the null check.
        return View().LineHintWindow() != nullptr && View().LineHintWindow()->IsShowing();
    }

    // Read by the handler on every call, so changes take effect at the next hover.
    bool Show = true;
    bool Replace = false;
    std::u16string Replacement;
};

TEST_F(GtTreeHints, LongModeShowsCutOffTextOnly) {
    const void* timer = View().LineHintTimer();
    Post(WM_MOUSEMOVE, CellPoint(1, 0));
    ASSERT_TRUE(timers_.Running(timer));
    // The first pause before a line hint is the application's short hint pause.
    EXPECT_EQ(timers_.Interval(timer), gui::Application->HintShortPause);
    timers_.Fire(timer);
    EXPECT_EQ(View().HintedItem(), nullptr) << "the text fits its column";
    EXPECT_EQ(TakeLog(log_), "");

    // A 40-pixel column cuts "Row 1" off, which is what long mode needs before it hints.
    tree_->SectionByIndex(0)->SetWidth(40);
    gui::testing::Pump();
    Hover(CellPoint(1, 0));
    EXPECT_EQ(View().HintedItem(), Item(1));
    EXPECT_TRUE(HintShows());
    EXPECT_EQ(View().LineHintWindow()->WideCaption(), u"Row 1");
    EXPECT_EQ(TakeLog(log_), "hint Row 1 section 0 \"Row 1\"");

    // Over the hinted row the hint stays; another row hides it and starts
    // the pause again; a key hides it too.
    Post(WM_MOUSEMOVE, {CellPoint(1, 0).X + 1, CellPoint(1, 0).Y});
    EXPECT_EQ(View().HintedItem(), Item(1));
    Post(WM_MOUSEMOVE, CellPoint(2, 0));
    EXPECT_EQ(View().HintedItem(), nullptr);
    EXPECT_FALSE(HintShows());
    EXPECT_TRUE(timers_.Running(timer));
    timers_.Fire(timer);
    EXPECT_EQ(View().HintedItem(), Item(2));
    PostMessageW(View().Handle(), WM_KEYDOWN, VK_DOWN, 0);
    gui::testing::Pump();
    EXPECT_EQ(View().HintedItem(), nullptr);

    EXPECT_EQ(TakeLog(log_), "hint Row 2 section 0 \"Row 2\"");

    // An item's own hint shows whatever the width, up to its bar.
    tree_->SectionByIndex(0)->SetWidth(200);
    // The hint is shown up to the bar: "About row three|more" reaches the handler as "About row
    // three".
    Item(3)->SetHint(u"About row three|more");
    gui::testing::Pump();
    Hover(CellPoint(3, 0));
    EXPECT_EQ(TakeLog(log_), "hint Row 3 section 0 \"About row three\"");
}

TEST_F(GtTreeHints, CellTextAndItsStandIns) {
    tree_->LineHintMode = shmAll;
    tree_->HideHintOnMove = true;
    // Row 1's first column string is emptied, so its cell in section 1 has no text.
    Item(1)->ColumnText()->SetStrings(0, u"");
    // Smart falls back to the main text for the empty cell (row 1, column 1) and reports section
    // 0, while CellTextOnly shows nothing there. MainTextOnly keeps the hovered section (2) but
    // sends the row's main text.
    struct Case {
        TLineHintType type;
        int row;
        int column;
        const char* log;
    } cases[] = {
        {lhtSmart, 1, 1, "hint Row 1 section 0 \"Row 1\""},
        {lhtCellTextOnly, 1, 1, ""},
        {lhtSmart, 2, 2, "hint Row 2 section 2 \"20\""},
        {lhtCellTextOnly, 2, 1, "hint Row 2 section 1 \"2\""},
        {lhtMainTextOnly, 2, 2, "hint Row 2 section 2 \"Row 2\""},
        {lhtSmart, 0, 0, "hint Row 0 section 0 \"Row 0\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " row " + std::to_string(c.row) + " column " +
                     std::to_string(c.column));
        tree_->LineHintType = c.type;
        // Hiding first keeps the previous case's hint from standing over the new row.
        View().HideLineHint();
        Hover(CellPoint(c.row, c.column));
        EXPECT_EQ(TakeLog(log_), c.log);
        // `*c.log != 0` means the case expects a hint, so a hinted item must exist exactly then.
        EXPECT_EQ(View().HintedItem() != nullptr, *c.log != 0);
    }
}

TEST_F(GtTreeHints, HandlerAndTimerDecide) {
    tree_->LineHintMode = shmAll;
    // The handler's `show = false` vetoes the hint even in shmAll mode.
    Show = false;
    Hover(CellPoint(1, 0));
    EXPECT_EQ(View().HintedItem(), nullptr);
    EXPECT_FALSE(HintShows());

    Show = true;
    View().HideLineHint();
    Hover(CellPoint(2, 0));
    ASSERT_TRUE(HintShows());
    // The window of the row's own text is measured, to compare against the replaced text below.
    RECT shortRect;
    GetWindowRect(View().LineHintWindow()->Handle(), &shortRect);
    View().HideLineHint();
    Replace = true;
    Replacement = u"A much longer text than the row's own";
    Hover(CellPoint(2, 0));
    ASSERT_TRUE(HintShows());
    EXPECT_EQ(View().LineHintWindow()->WideCaption(), Replacement);
    RECT longRect;
    GetWindowRect(View().LineHintWindow()->Handle(), &longRect);
    // The window is resized for the handler's text, at least 50 pixels wider.
    EXPECT_GT(longRect.right - longRect.left, shortRect.right - shortRect.left + 50)
        << "sized for the new text";
    // Only the size changes: the window stays anchored at the same top-left corner.
    EXPECT_EQ(longRect.left, shortRect.left);
    EXPECT_EQ(longRect.top, shortRect.top);

    // Hidden by the timer when asked to.
    Replace = false;
    tree_->HideHintOnTimer = true;
    View().HideLineHint();
    Hover(CellPoint(3, 0));
    ASSERT_EQ(View().HintedItem(), Item(3));
    const void* timer = View().LineHintTimer();
    ASSERT_TRUE(timers_.Running(timer));
    // With HideHintOnTimer the same timer is restarted with a 3000 ms interval to hide the shown
    // hint.
    EXPECT_EQ(timers_.Interval(timer), 3000);
    timers_.Fire(timer);
    EXPECT_EQ(View().HintedItem(), nullptr);
    EXPECT_FALSE(HintShows());
}

TEST_F(GtTreeHints, HintSitsAtTheVisibleTextWhileScrolled) {
    tree_->LineHintMode = shmAll;
    // A 300-pixel third column gives content wide enough to scroll left by 10.
    tree_->SectionByIndex(2)->SetWidth(300);
    gui::testing::Pump();
    for (int left : {0, 10}) {
        SCOPED_TRACE(left);
        tree_->SetLeftPosition(left);
        ASSERT_EQ(tree_->LeftPosition(), left);
        View().HideLineHint();
        Hover(CellPoint(1, 0));
        ASSERT_TRUE(HintShows());
        RECT r;
        GetWindowRect(View().LineHintWindow()->Handle(), &r);
        const int textLeft = tree_->MainCellLayout(Item(1)).Text.Left;
        // The hint's left edge is the text's left edge in content coordinates minus the scroll
        // offset. With left 10, it moves 10 pixels left on screen.
        EXPECT_EQ(r.left, View().ClientToScreen({textLeft - left, 0}).X);
        EXPECT_EQ(r.top, View().ClientToScreen({0, View().GetRowRect(1).Top}).Y);
    }
}

TEST_F(GtTreeHints, HintRequestAnswersWithTheWideHint) {
    // The tree's hint has a short part and a long part split by the bar.
    tree_->SetHintW(u"Short|The long part");
    Item(2)->SetHint(u"Row hint");
    struct Case {
        int row;
        const char* asked;
        std::u16string shown;
    } cases[] = {
        {1, "Short", u"Short"},
        {1, "Short|The long part", u"Short|The long part"},
        {2, "", u"Row hint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        gui::THintInfo info;
        info.CursorPos = CellPoint(c.row, 0);
        // Row 1 has no hint of its own and answers with the tree's hint exactly as asked. Row 2's
        // own hint replaces even an empty request.
        info.HintStr = c.asked;
        View().Perform(gui::CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
        // The answer arrives as the narrow string that EncodeWideHint makes of the wide text.
        EXPECT_EQ(info.HintStr, EncodeWideHint(c.shown));
        // The row under CursorPos is recorded as the hint item.
        EXPECT_EQ(tree_->Refs().HintItem, Item(c.row));
    }
    // With the tree's hint empty and no item hint, a leftover string is cleared rather than kept.
    tree_->SetHintW(u"");
    gui::THintInfo info;
    info.CursorPos = CellPoint(1, 0);
    info.HintStr = "stale";
    View().Perform(gui::CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, "");
}

}  // namespace
}  // namespace controls::tree
