#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "controls/html/document_test_support.h"
#include "controls/html/section.h"
#include "controls/html/tables.h"

namespace html {
namespace {

using testing::BuildPage;
using testing::TPage;

ThtmlTable* FirstTable(TCell& cell) {
    for (auto& s : cell.Sections)
        if (auto* t = dynamic_cast<ThtmlTable*>(s.get())) return t;
    return nullptr;
}

int64_t SumOf(const std::vector<int32_t>& v) {
    return std::accumulate(v.begin(), v.end(), int64_t{0});
}

// A bordered table: spacing 4, sunken frames around the non-empty cells
// only, backgrounds only where a cell has content, the raised frame
// around the grid; then the layout dump.
TEST(HtmlTables, BorderedTableDump) {
    auto page = BuildPage(
        "before<table border><tr><td>a</td><td bgcolor=blue></td></tr>"
        "<tr><td colspan=2 bgcolor=red>bb cc</td></tr></table>after",
        600);
    EXPECT_EQ(testing::LayoutDump(*page),
              "Section y=0 height=15 draw=15 curs=0+6\n"
              "  line x=0 y=0 ht=15 before=0 after=0 imght=15 start=0 len=6 \"before\"\n"
              "Table y=15 height=46 draw=46 curs=6+6\n"
              "  cols=2 widths 28 13 table=45 total=45 indent=0 tableindent=0 grid=46\n"
              "  row y=15 height=21\n"
              "   cell col=0 wd=28 ht=21 vsize=15 yindent=0\n"
              "   cell col=1 wd=13 ht=21 vsize=0 yindent=7\n"
              "  row y=36 height=21\n"
              "   cell col=0 wd=41 ht=21 vsize=15 yindent=0\n"
              "Section y=61 height=15 draw=15 curs=12+5\n"
              "  line x=0 y=61 ht=15 before=0 after=0 imght=15 start=0 len=5 \"after\"\n"
              "height 76 max 600\n"
              "text 0,12 #000000 Times New Roman/12/0/0 \"before\"\n"
              "text 5,32 #000000 Times New Roman/12/0/0 \"a\"\n"
              "line 3,36 3,18 sys16\n"
              "line 3,18 28,18 sys16\n"
              "line 28,18 28,36 #C0C0C0\n"
              "line 28,36 3,36 #C0C0C0\n"
              "fill 4,40 41,57 #FF0000\n"
              "text 5,53 #000000 Times New Roman/12/0/0 \"bb cc\"\n"
              "line 3,57 3,39 sys16\n"
              "line 3,39 41,39 sys16\n"
              "line 41,39 41,57 #C0C0C0\n"
              "line 41,57 3,57 #C0C0C0\n"
              "line 0,60 0,15 #C0C0C0\n"
              "line 0,15 44,15 #C0C0C0\n"
              "line 44,15 44,60 sys16\n"
              "line 44,60 0,60 sys16\n"
              "text 0,73 #000000 Times New Roman/12/0/0 \"after\"\n");
}

// BORDERCOLOR fills the grid where no cell paints: every pixel of the grid
// is either the border colour or a painted cell (one pixel larger with a
// border, for its frame), never both; an empty cell shows the border colour.
// Rows outside the clip rectangle get no fill.
TEST(HtmlTables, BorderColorFillsTheGridOutsideThePaintedCells) {
    for (const char* border : {"border", "border=0"}) {
        SCOPED_TRACE(border);
        auto page = BuildPage(std::string("<table bordercolor=#00FF00 cellspacing=3 ") + border +
                                  "><tr><td>a</td><td></td></tr><tr><td colspan=2>bb cc</td></tr>"
                                  "<tr><td>d</td><td>e</td></tr></table>",
                              600);
        ThtmlTable* table = FirstTable(page->List);
        ASSERT_NE(table, nullptr);
        const bool framed = table->Border;
        for (const gui::TRect clip :
             {gui::TRect{0, 0, 32000, 100000}, gui::TRect{0, 0, 32000, 30}}) {
            TDisplayList display;
            page->List.Draw(display, clip, 6000, 0, 0);
            const int32_t gridTop = table->Rows.front()->Top;
            const int32_t w = table->TableWidth, h = table->TableHeight;
            std::vector<int> cover(static_cast<size_t>(w * h), 0);
            const auto mark = [&](int32_t l, int32_t t, int32_t r, int32_t b, int by) {
                for (int32_t y = std::max(t, gridTop); y < std::min(b, gridTop + h); ++y)
                    for (int32_t x = std::max(l, 0); x < std::min(r, w); ++x)
                        cover[static_cast<size_t>((y - gridTop) * w + x)] += by;
            };
            int fills = 0;
            for (const TDisplayItem& item : display.Items)
                if (item.What == TDisplayItem::Kind::FillRect && item.Color == 0x00FF00) {
                    mark(item.X, item.Y, item.X2, item.Y2, 1);
                    ++fills;
                }
            ASSERT_GT(fills, 0);
            for (const auto& row : table->Rows)
                for (const auto& c : row->Cells) {
                    const int32_t t = row->Top + table->CellSpacing;
                    if (c->Cell->Count() == 0 || t > clip.Bottom) continue;
                    const int32_t left =
                        table->TableIndent +
                        std::accumulate(table->Widths.begin(), table->Widths.begin() + c->Col, 0);
                    const int32_t l = left + table->CellSpacing;
                    const int32_t r = left + c->Wd;
                    const int32_t b = row->Top + c->Ht;
                    mark(l - framed, t - framed, r + framed, b + framed, 10);
                }
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const int v = cover[static_cast<size_t>(y * w + x)];
                    if (gridTop + y < clip.Bottom)
                        ASSERT_TRUE(v == 1 || v == 10) << x << "," << y << " " << v;
                    else
                        ASSERT_NE(v % 10, 1) << x << "," << y;
                }
        }
    }
}

// An open comment inside nested tables ends the page there: the tables and
// what their cells had read stay, and nothing is added to a freed cell.
TEST(HtmlTables, AnOpenCommentEndsTheTablesItIsIn) {
    auto page = BuildPage("<table><tr><td>a<table><tr><td>b<br><!-- open <td>c", 600);
    ThtmlTable* outer = FirstTable(page->List);
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->Rows.size(), 1u);
    ASSERT_EQ(outer->Rows[0]->Cells.size(), 1u);
    TCell& cell = *outer->Rows[0]->Cells[0]->Cell;
    ThtmlTable* inner = FirstTable(cell);
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->Rows.size(), 1u);
    EXPECT_EQ(inner->Rows[0]->Cells.size(), 1u);
    const std::string tree = DumpTree(page->List);
    EXPECT_NE(tree.find("\"a\""), std::string::npos);
    EXPECT_NE(tree.find("\"b\""), std::string::npos);
    EXPECT_EQ(tree.find("open"), std::string::npos);
}

// The grid: spans widen it and are cut to the rows left; a table without
// TR has one implied row; huge spans cost nothing.
TEST(HtmlTables, Grid) {
    {
        auto page = BuildPage(
            "<table><tr><td>a<td>b<tr><td colspan=3>c<td rowspan=9>d<tr><td>e</table>", 600);
        ThtmlTable* t = FirstTable(page->List);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->NumCols, 4);
        EXPECT_EQ(t->Rows[1]->Cells[1]->RowSpan, 2);
        EXPECT_EQ(t->Rows[1]->Cells[1]->Col, 3);
        EXPECT_EQ(t->Rows[2]->Cells[0]->Col, 0);
    }
    {
        auto page = BuildPage("<table><td>a<td>b</table>", 600);
        ThtmlTable* t = FirstTable(page->List);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->Rows.size(), 1u);
        EXPECT_EQ(t->Rows[0]->Cells.size(), 2u);
    }
    {
        auto page =
            BuildPage("<table><tr><td colspan=2000000000 rowspan=2000000000>a</table>", 600);
        ThtmlTable* t = FirstTable(page->List);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->NumCols, kMaxTableColumns);
        EXPECT_EQ(t->Rows[0]->Cells[0]->RowSpan, 1);
    }
}

// The text blocks of a cell, "|" between them.
std::string TextOf(const TCell& cell) {
    std::string text;
    for (const auto& block : cell.Sections)
        if (const auto* s = dynamic_cast<const TSection*>(block.get()); s && !s->Buff.empty())
            text += (text.empty() ? "" : "|") + s->Buff;
    return text;
}

// Beyond the last column, a row's cells give their blocks to the cell that
// holds its last column, in their order: the table stays with all its
// text, the rows keep their places, and the page goes on after it.
TEST(HtmlTables, CellsBeyondTheLastColumnJoinIt) {
    std::string wide = "<table><tr>";
    for (int i = 0; i < kMaxTableColumns + 2; ++i) wide += "<td>c" + std::to_string(i);
    wide += "<td bgcolor=red><input type=radio><tr><td>short<td>row</table>after";
    auto page = BuildPage(wide, 600);
    ThtmlTable* t = FirstTable(page->List);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->NumCols, kMaxTableColumns);
    ASSERT_EQ(t->Rows.size(), 2u);
    ASSERT_EQ(t->Rows[0]->Cells.size(), static_cast<size_t>(kMaxTableColumns));
    EXPECT_EQ(TextOf(*t->Rows[0]->Cells[0]->Cell), "c0");
    const TCellObj& last = *t->Rows[0]->Cells.back();
    EXPECT_EQ(last.Col, kMaxTableColumns - 1);
    EXPECT_EQ(TextOf(*last.Cell), "c199|c200|c201|\x02");
    ASSERT_EQ(t->Rows[1]->Cells.size(), 2u);
    EXPECT_EQ(TextOf(*t->Rows[1]->Cells[1]->Cell), "row");
    // Laid out and painted: the joined text shows, and so does the radio
    // button of a joined cell (which keeps the cell it was made in).
    EXPECT_GT(last.VSize, 3 * 15);
    TDisplayList display;
    page->List.Draw(display, {0, 0, 100000, 100000}, 100000, 0, 0);
    const auto painted = [&](TDisplayItem::Kind kind, std::string_view text) {
        return std::any_of(display.Items.begin(), display.Items.end(), [&](const TDisplayItem& i) {
            return i.What == kind && (text.empty() || i.Text.find(text) != std::string::npos);
        });
    };
    EXPECT_TRUE(painted(TDisplayItem::Kind::Text, "c201"));
    EXPECT_TRUE(painted(TDisplayItem::Kind::Control, ""));
    EXPECT_NE(DumpLayout(page->List).find("\"after\""), std::string::npos);

    // A row whose columns are all held from above gives its cells to the
    // cell that holds them; a span to the last column takes the cells after
    // it.
    page = BuildPage(
        "<table><tr><td colspan=250 rowspan=2>all<tr><td>b<td>c<tr><td colspan=300>d<td>e</table>",
        600);
    t = FirstTable(page->List);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Rows.size(), 3u);
    EXPECT_TRUE(t->Rows[1]->Cells.empty());
    EXPECT_EQ(TextOf(*t->Rows[0]->Cells[0]->Cell), "all|b|c");
    ASSERT_EQ(t->Rows[2]->Cells.size(), 1u);
    EXPECT_EQ(TextOf(*t->Rows[2]->Cells[0]->Cell), "d|e");
}

// Widths: a WIDTH of 50% of 600 wants 300 less the spacing; a pixel WIDTH
// keeps its column at the width plus padding and spacing; a caption wider
// than the grid centres the grid; the columns add up to the table width.
TEST(HtmlTables, Widths) {
    {
        auto page = BuildPage("<table width=50%><tr><td>x<td>y</table>", 600);
        ThtmlTable* t = FirstTable(page->List);
        EXPECT_EQ(SumOf(t->Widths), 298);
        EXPECT_EQ(t->TableWidth, 300);
    }
    {
        auto page = BuildPage("<table><tr><td width=100>x<td>y</table>", 600);
        ThtmlTable* t = FirstTable(page->List);
        EXPECT_EQ(t->Widths[0], 104);
        EXPECT_EQ(t->TableWidth, SumOf(t->Widths) + t->CellSpacing);
    }
    {
        auto page = BuildPage(
            "<table><caption>a rather long caption text here</caption><tr><td>x</table>", 600);
        ThtmlTable* t = FirstTable(page->List);
        EXPECT_GT(t->TotalWidth, t->TableWidth);
        EXPECT_EQ(t->TableIndent, (t->TotalWidth - t->TableWidth) / 2);
        // The caption is laid out above the grid.
        EXPECT_GT(t->Rows[0]->Top, t->YValue);
    }
}

// ALIGN=right floats the table at the right margin: its height does not
// advance the text, which flows to its left.
TEST(HtmlTables, RightAlignedTableFloats) {
    auto page = BuildPage("<table align=right><tr><td>cell</table>text beside", 600);
    ThtmlTable* t = FirstTable(page->List);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Float);
    EXPECT_EQ(t->SectionHeight, 0);
    EXPECT_GT(t->DrawHeight, 0);
    EXPECT_EQ(t->Indent, 600 - t->TotalWidth);
    const std::string dump = DumpLayout(page->List);
    EXPECT_NE(dump.find("Section y=" + std::to_string(t->YValue)), std::string::npos) << dump;
}

// Builder: NOWRAP without WIDTH keeps a cell's blanks unbreakable; text
// before the first cell shows before the table; TH is bold and centred.
TEST(HtmlTables, Builder) {
    auto page = BuildPage("<table>stray<tr><td nowrap>a b<td nowrap width=9>c d<th>h</table>", 0);
    const auto& before = dynamic_cast<const TSection&>(*page->List.Sections[1]);
    EXPECT_EQ(before.Buff, "stray");
    ThtmlTable* t = FirstTable(page->List);
    ASSERT_NE(t, nullptr);
    const auto text = [&](int i) -> const TSection& {
        return dynamic_cast<const TSection&>(
            *t->Rows[0]->Cells[static_cast<size_t>(i)]->Cell->Sections[0]);
    };
    EXPECT_EQ(text(0).Buff,
              "a\xA0"
              "b");
    EXPECT_EQ(text(1).Buff, "c d");
    EXPECT_EQ(text(2).Justify, 2);
}

// Hit tests go through the cell under the point, nested tables included.
TEST(HtmlTables, HitTestsReachIntoCells) {
    auto page = BuildPage(
        "<table><tr><td>left<td><table><tr><td><a href=deep>link</a></table></table>", 600);
    ThtmlTable* outer = FirstTable(page->List);
    ASSERT_NE(outer, nullptr);
    TDisplayList display;
    page->List.Draw(display, {0, 0, 600, 400}, 600, 0, 0);
    auto it = std::find_if(display.Items.begin(), display.Items.end(),
                           [](const TDisplayItem& i) { return i.Text == "link"; });
    ASSERT_NE(it, display.Items.end());
    TUrlTarget link;
    EXPECT_TRUE(page->List.UrlAt(it->X + 1, it->Y - 2, link));
    EXPECT_EQ(link.Url, "deep");
    EXPECT_FALSE(page->List.UrlAt(1, it->Y - 2, link));
}

// Tables nested far beyond the cap still parse and lay out.
TEST(HtmlTables, DeepNestingIsCapped) {
    std::string html;
    for (int i = 0; i < 500; ++i) html += "<table><tr><td>";
    html += "x";
    auto page = BuildPage(html, 600);
    EXPECT_GT(page->Height, 0);
}

}  // namespace
}  // namespace html
