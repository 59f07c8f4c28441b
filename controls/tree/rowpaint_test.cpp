/*
 * Tests TGtRowPainter, which turns a tree row into a display list whose Dump text the tests
 * compare line by line. The fixture builds a two-column model (Keyword 100 pixels, Position 80),
 * paint settings for a 200 x 100 client, and a measurer that makes every character 6 pixels wide.
 * Host lays the main cell out with the same 6-pixel rule, so every expected coordinate follows
 * from text length. Cell paints one cell of a fresh row through a new painter, and Rows feeds
 * whole 17-pixel rows to DrawItems. The shared cache_ and measurer_ outlive each painter, which
 * lets the last test count remeasurements across repaints.
 */
#include "controls/tree/rowpaint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/tree/headersections.h"
#include "controls/tree/treeitem.h"
#include "controls/tree/treeitems.h"

namespace controls::tree {
namespace {

// Every character 6 pixels wide, lines 13 high.
struct FixedMeasurer : TGtFontMeasurer {
    // Counts MeasureRun calls; the last test reads it to tell a cache hit from a fresh
    // measurement.
    int runs = 0;
    common::TTextMetrics Metrics(int) override { return {13, 10, 0, 6, 0}; }
    void MeasureRun(int, std::u16string_view text, int* ends) override {
        ++runs;
        // Each end is the cumulative advance after that character, so "12" gives {6, 12} and
        // "rank" ends at 24.
        for (size_t i = 0; i < text.size(); ++i) ends[i] = 6 * static_cast<int>(i + 1);
    }
};

struct Host : TGtPaintHost {
    TGtTreeModel* model = nullptr;
    // Mirrors the measurer: text width is 6 per character, and the check box counts only when both
    // the model and the item show it.
    TGtMainCellLayout MainCellLayout(TGtTreeItem* item) override {
        TGtMainCellInput in;
        in.Level = item->Level();
        in.CheckBox = model->ShowCheckboxes() && item->ShowCheckBox();
        in.TextWidth = 6 * static_cast<int>(item->Text().size());
        return LayoutMainCell(in);
    }
    // With no images or pictures, the main cell's layout holds only level, check box and text.
    TImage ImageOf(TGtTreeItem&, bool) override { return {}; }
    gui::TSize PictureSize(const runtime::TObject*) override { return {0, 0}; }
};

// Dumps print these as eight hex digits, e.g. kBlue as #00FF0000 and kStripe as #00F0F0F0.
constexpr TGtColor kWhite = 0xFFFFFF, kStripe = 0xF0F0F0, kBlack = 0, kBlue = 0xFF0000;

class RowPainter : public ::testing::Test {
  protected:
    RowPainter() {
        model_.SetSections(&sections_);
        host_.model = &model_;
        for (auto [caption, width] : {std::pair{u"Keyword", 100}, {u"Position", 80}}) {
            TGtHeaderSection* s = sections_.AddSection();
            s->SetText(caption);
            s->SetWidth(width);
        }
        model_.SetShowColumns(true);
        model_.SetMultiSelect(false);
        settings_.Columns = true;
        // The two sections add up to 180, which leaves 20 pixels of client to the right of the
        // last column.
        settings_.SectionsWidth = 180;
        settings_.ClientWidth = 200;
        settings_.ClientHeight = 100;
        // The clip box covers the whole client, so DrawItems reaches both columns; the last test
        // narrows it to one column.
        settings_.ClipBox = {0, 0, 200, 100};
        settings_.BkColor = kWhite;
        settings_.TextColor = kBlack;
        settings_.FocusedSelectColor = kBlue;
        settings_.FocusedSelectTextColor = kWhite;
        settings_.HasFocus = true;
        settings_.ShowLines = false;
        settings_.ShowButtons = false;
        settings_.Font = {"Tahoma", -11, 0, 1, 0};
    }

    // The text goes to the main column, and position becomes the item's first ColumnText entry,
    // which section 1 shows.
    TGtTreeItem* Add(std::u16string_view text, std::u16string_view position) {
        TGtTreeItem* item = model_.Items().Add(nullptr, text);
        item->ColumnText()->Add(std::u16string(position));
        return item;
    }

    std::string Cell(TGtTreeItem* item, int section) {
        TGtDisplayList list;
        // A new painter and list per call keep per-row state from leaking between cells; only
        // cache_ and measurer_ carry over.
        TGtRowPainter painter(model_, settings_, host_, cache_, measurer_);
        // StartRow comes before any cell is drawn; the row index 0 given here is what the striped
        // case relies on.
        painter.StartRow(item, 0);
        const gui::TRect row{0, 0, 200, 17};
        // Section 0 is the main tree column here, so it goes through DrawMainCell, and any other
        // section goes through DrawCell with its header section.
        if (section == model_.MainTreeColumn())
            painter.DrawMainCell(item, row, list);
        else
            painter.DrawCell(item, *model_.SectionByIndex(section), row, list);
        return list.Dump();
    }

    std::vector<TGtPaintRow> Rows() {
        std::vector<TGtPaintRow> rows;
        for (int i = 0; i < model_.Items().Count(); ++i)
            rows.push_back({model_.Items().Item(i), {0, 17 * i, 200, 17 * (i + 1)}});
        return rows;
    }

    // headerHost_ is declared before sections_, whose initialiser takes its address.
    TGtHeaderHost headerHost_;
    TGtHeaderSections sections_{&headerHost_};
    TGtTreeModel model_;
    TGtPaintSettings settings_;
    Host host_;
    TGtTextCache cache_;
    FixedMeasurer measurer_;
};

// A cell of the second column: where its text sits and what fills it, by
// alignment, selection and the item's own style.
TEST_F(RowPainter, CellsDecideTheirFillAndTextRun) {
    struct Case {
        const char* name;
        std::function<void(TGtTreeItem&, TGtHeaderSection&, TGtPaintSettings&)> setup;
        const char* expected;
    };
    // In the left case the text rectangle 102..120 is the text's 12 pixels plus 6. Right ends the
    // rectangle at 178, two short of the column end 180, with text at 165 (165 + 12 = 177).
    // Centred text at 134 puts its middle, 134 + 6, on the column centre 140. A password shows six
    // stars, 36 pixels, so its rectangle widens to 102..144. Filled cases paint the whole column
    // 100..180 first, then 103..119 under the text.
    const Case cases[] = {
        {"left", [](auto&, auto&, auto&) {},
         "Text 102,0,120,15 at 103,1 font 0 #00000000 flags 1 \"12\"\n"},
        {"centred", [](auto&, auto& s, auto&) { s.SetAlignment(hsaCenter); },
         "Text 131,0,150,15 at 134,1 font 0 #00000000 flags 1 \"12\"\n"},
        {"right", [](auto&, auto& s, auto&) { s.SetAlignment(hsaRight); },
         "Text 160,0,178,15 at 165,1 font 0 #00000000 flags 1 \"12\"\n"},
        {"striped",
         [](auto&, auto&, auto& p) {
             // The only item is painted as row 0, which takes StripedEvenColor.
             p.StripedItems = true;
             p.StripedEvenColor = kStripe;
         },
         "Fill 100,0,180,17 #00F0F0F0\n"
         "Fill 103,0,119,17 #00F0F0F0\n"
         "Text 102,0,120,15 at 103,1 font 0 #00000000 flags 1 \"12\"\n"},
        {"selected", [this](auto& item, auto&, auto&) { model_.SetItemFocused(&item); },
         "Fill 100,0,180,17 #00FF0000\n"
         "Fill 103,0,119,17 #00FF0000\n"
         "Text 102,0,120,15 at 103,1 font 0 #00FFFFFF flags 1 \"12\"\n"},
        {"own style",
         [](auto& item, auto&, auto&) {
             item.SetUseStyles(true);
             TGtCellStyle* style = item.AddStyle();
             style->SetOwnerProps(false);
             style->UseBkColor = true;
             style->CellBkColor = 0x00FF00;
             style->TextBkColor = 0x0000FF;
             style->TextColor = 0x123456;
             // A font other than the tree's becomes a second cache entry, so the text dumps as
             // font 1.
             style->FontName = "Courier New";
             style->TextFlags = kCellFormat;
         },
         "Fill 100,0,180,17 #0000FF00\n"
         "Fill 103,0,119,17 #000000FF\n"
         "Text 102,0,120,15 at 103,1 font 1 #00123456 flags 1 \"12\"\n"},
        {"password", [](auto&, auto& s, auto&) { s.SetPassword(true); },
         "Text 102,0,144,15 at 103,1 font 0 #00000000 flags 1 \"******\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share the fixture, so each one starts from a fresh item and undoes what earlier
        // cases set on the section and settings.
        model_.Items().Clear();
        settings_ = TGtPaintSettings(settings_);
        // Striping is switched off again because the striped case leaves it on in settings_.
        settings_.StripedItems = false;
        TGtHeaderSection& section = *model_.SectionByIndex(1);
        section.SetAlignment(hsaLeft);
        section.SetPassword(false);
        TGtTreeItem* item = Add(u"seo", u"12");
        c.setup(*item, section, settings_);
        EXPECT_EQ(Cell(item, 1), c.expected);
    }
}

// The main cell: a check box before the text, the text rectangle the hit
// test reads, an owner-drawn main column.
TEST_F(RowPainter, MainCellsPlaceCheckBoxAndText) {
    model_.SetShowCheckboxes(true);
    TGtTreeItem* item = Add(u"rank", u"3");
    item->SetShowCheckBox(true);
    item->SetChecked(true);
    EXPECT_EQ(Cell(item, 0),
              "CheckBox 17,2,31,16 clip 17,2,32,17 value 1024/0 flags 0 #00000000\n"
              "Text 35,1,61,16 at 36,2 font 0 #00000000 flags 1 \"rank\"\n");
    // TextRect, which the hit test reads, must match the main text's rectangle 35..61.
    EXPECT_EQ(item->TextRect.Left, 35);
    EXPECT_EQ(item->TextRect.Right, 61);

    // With the main column owner-drawn, the check box is still drawn. The owner's rectangle starts
    // at the check box's clip end, 32, and runs to the column end, 100, with the background colour
    // as its brush.
    model_.SectionByIndex(0)->SetStyle(ElhsOwnerDraw);
    EXPECT_EQ(Cell(item, 0),
              "CheckBox 17,2,31,16 clip 17,2,32,17 value 1024/0 flags 0 #00000000\n"
              "OwnerDraw 32,0,100,17 section 0 brush #00FFFFFF font 0 #00000000\n");
}

// The owner-drawn cells beside a hot row's main text get the tree's font:
// the main text's hover underline does not carry over into them, where a
// row repainted without it would keep it.
TEST_F(RowPainter, OwnerDrawnCellsGetTheTreesFontOnHotRows) {
    model_.SectionByIndex(1)->SetStyle(ElhsOwnerDraw);
    TGtTreeItem* item = Add(u"rank", u"3");
    // Marking the item hot is what underlines its main text.
    model_.Refs().HotItem = item;
    TGtDisplayList list;
    TGtRowPainter painter(model_, settings_, host_, cache_, measurer_);
    painter.StartRow(item, 0);
    painter.DrawMainCell(item, {0, 0, 200, 17}, list);
    // This precondition checks that the painter's current font carries the underline after the
    // main cell; only then does the check below mean anything.
    ASSERT_TRUE(painter.CurrentFont().Styles & kFontUnderline);
    painter.DrawCell(item, *model_.SectionByIndex(1), {0, 0, 200, 17}, list);
    const TGtPaintItem& owner = list.Items.back();
    ASSERT_EQ(owner.Op, TGtPaintOp::OwnerDraw);
    // Font indices resolve through the cache, so the owner cell's font must equal settings_.Font
    // itself, without the underline.
    EXPECT_EQ(cache_.Font(owner.Font), settings_.Font);
}

// Each column's cells come under one clip, whatever the number of rows,
// and a repaint of the same rows measures nothing again.
TEST_F(RowPainter, ColumnsClipOnceAndRepaintsMeasureNothing) {
    // Adds five items, "keyword a" to "keyword e", each with position "7".
    for (int i = 0; i < 5; ++i) Add(u"keyword " + std::u16string(1, u'a' + i), u"7");
    TGtDisplayList list;
    TGtRowPainter(model_, settings_, host_, cache_, measurer_).DrawItems(Rows(), list);
    int clips = 0;
    gui::TRect column;
    // Each Text item is checked against the last Clip seen, which is the column it falls under.
    for (const TGtPaintItem& item : list.Items) {
        if (item.Op == TGtPaintOp::Clip) {
            ++clips;
            column = item.Rect;
        }
        if (item.Op == TGtPaintOp::Text) {
            EXPECT_GE(item.X, column.Left) << list.Dump();
            EXPECT_LE(item.X, column.Right) << list.Dump();
        }
    }
    // Two columns give two clips, even though five rows were drawn.
    EXPECT_EQ(clips, 2);
    // A paint of the first column alone (a hot row's) leaves the second out.
    settings_.ClipBox = {0, 0, 100, 100};
    TGtDisplayList first;
    TGtRowPainter(model_, settings_, host_, cache_, measurer_).DrawItems(Rows(), first);
    EXPECT_EQ(std::count_if(first.Items.begin(), first.Items.end(),
                            [](const TGtPaintItem& item) { return item.Op == TGtPaintOp::Clip; }),
              1);
    settings_.ClipBox = {0, 0, 200, 100};
    // This count is taken after both paints above, so every text is already cached.
    const int runs = measurer_.runs;
    EXPECT_GT(runs, 0);
    const uint64_t misses = cache_.Misses();
    TGtRowPainter(model_, settings_, host_, cache_, measurer_).DrawItems(Rows(), list);
    // Repainting the same rows neither misses the cache nor calls the measurer.
    EXPECT_EQ(cache_.Misses(), misses);
    EXPECT_EQ(measurer_.runs, runs);
    // A changed text is measured once more.
    model_.Items().Item(0)->SetText(u"changed");
    TGtRowPainter(model_, settings_, host_, cache_, measurer_).DrawItems(Rows(), list);
    // Only the one changed text is measured again; the others still hit the cache.
    EXPECT_EQ(measurer_.runs, runs + 1);
}

}  // namespace
}  // namespace controls::tree
