#include "crashreport/dialog/listview_items.h"

#include <gtest/gtest.h>

namespace crashreport {
namespace {

// The list as the rows leave it: one line per row, captions in brackets,
// and what drawing was asked for.
class TRecordingList : public TListViewTarget {
  public:
    std::vector<std::string> Rows;
    int Redraws = 0;
    bool Suspended = false;

    void InsertRow(int at, const TListViewItemRec& r) override {
        Rows.insert(Rows.begin() + at, r.IsHeader ? "[" + r.Header + "]" : r.Cols.at(0));
    }
    void DeleteRow(int at) override { Rows.erase(Rows.begin() + at); }
    void SetRedraw(bool on) override { Suspended = !on; }
    void RedrawRow(int) override {
        EXPECT_FALSE(Suspended);
        ++Redraws;
    }
    // Four pixels a character.
    int TextWidth(std::string_view text) override { return 4 * static_cast<int>(text.size()); }
};

TPageRow header(const std::string& caption, bool running) {
    return {std::vector<std::string>(CallStackColumnCount), caption, true, running ? 1 : 0, riNone};
}

TPageRow line(const std::string& address, const std::string& lineText = "") {
    return {{address, "prog.exe", "main.cpp", "", "Run", lineText}, "", false, 0, riSource};
}

TPageRow empty() {
    return {std::vector<std::string>(CallStackColumnCount), "", false, 0, riNone};
}

// The exception thread with the thread that started it, then another
// running thread.
struct Sample {
    TRecordingList list;
    TListViewItems items{list};

    Sample() {
        for (const TPageRow& r :
             {header("E", true), line("e1", "10"), line("e2"), header("EC", false), line("c1"),
              empty(), header("R", true), line("r1")}) {
            items.AddRow(r);
        }
    }
    int shownRow(const std::string& text) const {
        const auto at = std::find(list.Rows.begin(), list.Rows.end(), text);
        return at == list.Rows.end() ? -1 : static_cast<int>(at - list.Rows.begin());
    }
};

TEST(ListViewItems, TheStartersGroupIsIndentedOneStepUnderItsThread) {
    Sample s;
    // Four blanks are the first to reach 14 pixels.
    EXPECT_EQ(s.items.StepBlanks(), "    ");
    EXPECT_EQ(s.items.StepWidth(), 16);
    EXPECT_EQ(s.list.Rows,
              (std::vector<std::string>{"[E]", "e1", "e2", "[EC]", "    c1", "", "[R]", "r1"}));
    const int indents[] = {0, 0, 0, 1, 1, 0, 0, 0};
    for (int i = 0; i < s.items.Count(); ++i) EXPECT_EQ(s.items.Item(i).Indent, indents[i]) << i;
    EXPECT_TRUE(s.items.Item(5).Empty);
    EXPECT_FALSE(s.items.Item(0).Empty);
    // Only captions after an empty row, or the first, have no row before.
    EXPECT_EQ(s.items.Item(0).ParentRow, nullptr);
    EXPECT_NE(s.items.Item(3).ParentRow, nullptr);
    EXPECT_EQ(s.items.Item(6).ParentRow, nullptr);
}

TEST(ListViewItems, FoldingTheExceptionGroupKeepsTheNestedGroupAsItWasLeft) {
    const std::vector<std::string> folded = {"[E]", "", "[R]", "r1"};
    {
        Sample s;
        ASSERT_TRUE(s.items.ToggleRow(0, 5, 5, true));
        EXPECT_EQ(s.list.Rows, folded);
        ASSERT_TRUE(s.items.ToggleRow(0, 5, 5, true));
        EXPECT_EQ(s.list.Rows,
                  (std::vector<std::string>{"[E]", "e1", "e2", "[EC]", "    c1", "", "[R]", "r1"}));
        EXPECT_FALSE(s.list.Suspended);
        EXPECT_EQ(s.list.Redraws, 2);
    }
    {
        Sample s;
        // The nested caption's sign lies one step right.
        ASSERT_TRUE(s.items.ToggleRow(3, 16 + 5, 5, true));
        ASSERT_TRUE(s.items.ToggleRow(0, 5, 5, true));
        EXPECT_EQ(s.list.Rows, folded);
        ASSERT_TRUE(s.items.ToggleRow(0, 5, 5, true));
        EXPECT_EQ(s.list.Rows,
                  (std::vector<std::string>{"[E]", "e1", "e2", "[EC]", "", "[R]", "r1"}));
        ASSERT_TRUE(s.items.ToggleRow(3, 16 + 5, 5, true));
        EXPECT_EQ(s.list.Rows[4], "    c1");
    }
}

TEST(ListViewItems, OnlyTheSignFoldsOnAClickAndAnyPartOnADoubleClick) {
    Sample s;
    TListViewItems& items = s.items;
    TRecordingList& list = s.list;
    const std::vector<std::string> all = list.Rows;
    // Beside the sign: left of it, right of it, below it; the nested
    // caption's sign is not where the first one's is.
    const std::tuple<int, int, int> beside[] = {
        {0, 1, 5}, {0, 13, 5}, {0, 5, 13}, {3, 5, 5}, {1, 5, 5}};
    for (const auto& [row, x, y] : beside) {
        EXPECT_FALSE(items.ToggleRow(row, x, y, true)) << row << " " << x << " " << y;
    }
    EXPECT_EQ(list.Rows, all);
    // The sign's corners.
    EXPECT_TRUE(items.ToggleRow(0, 2, 2, true));
    EXPECT_TRUE(items.ToggleRow(0, 12, 12, true));
    EXPECT_EQ(list.Rows, all);

    // A double click on a caption folds it wherever it lands.
    EXPECT_FALSE(items.Activate(s.shownRow("[R]")));
    EXPECT_EQ(list.Rows,
              (std::vector<std::string>{"[E]", "e1", "e2", "[EC]", "    c1", "", "[R]"}));
    // A row with a line asks for its source and changes nothing; a row
    // without one is toggled, which does nothing to a plain row.
    EXPECT_TRUE(items.Activate(s.shownRow("e1")));
    EXPECT_FALSE(items.Activate(s.shownRow("e2")));
    EXPECT_EQ(list.Rows.size(), 7u);
    EXPECT_FALSE(items.Activate(99));
}

}  // namespace
}  // namespace crashreport
