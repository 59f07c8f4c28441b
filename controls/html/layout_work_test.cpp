#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "controls/html/document_test_support.h"

// Building and laying out a page costs work in proportion to its size and
// nesting: tables nested in cells with pixel widths, rows under a long
// ROWSPAN and many links. Work is counted (the document's own counter,
// and the text measured), never timed.

namespace html {
namespace {

// Counts what is measured and gives up past a budget, so that a layout
// gone exponential fails the test instead of running for ever.
class TBudgetMeasure : public TFakeMeasure {
  public:
    explicit TBudgetMeasure(uint64_t budget) : budget_(budget) {}
    TFontMetrics Metrics(const TMyFont& font) override {
        Spend();
        return TFakeMeasure::Metrics(font);
    }
    int32_t Extent(const TMyFont& font, std::string_view bytes) override {
        Spend();
        return TFakeMeasure::Extent(font, bytes);
    }
    int32_t FitCount(const TMyFont& font, std::string_view bytes, int32_t width) override {
        Spend();
        return TFakeMeasure::FitCount(font, bytes, width);
    }
    uint64_t Calls = 0;

  private:
    void Spend() {
        if (++Calls > budget_) throw std::runtime_error("over budget");
    }
    uint64_t budget_;
};

struct TCost {
    uint64_t Work = 0;      // the document's counter: building and layout
    uint64_t Measured = 0;  // calls to the measurer
};

TCost CostOf(const std::string& html, uint64_t budget) {
    testing::TPage page;
    TBudgetMeasure measure(budget);
    page.List.Measure = &measure;
    page.Parser.ParseHtml(html, page.List, &page.Names);
    int32_t maxWidth = 0, curs = 0;
    try {
        page.List.DoLogic(measure, 0, 600, maxWidth, curs);
    } catch (const std::runtime_error&) {
        ADD_FAILURE() << "the layout measured more than " << budget << " times";
    }
    return {page.List.Work, measure.Calls};
}

// Tables nested depth deep, every cell of every level with a pixel WIDTH,
// a cell spanning two rows and a link at each level.
std::string NestedTables(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<table><tr><td width=90 rowspan=2><a href=\"l" + std::to_string(i) +
                "\">level</a> text <td width=40>b</td></tr><tr><td width=30>";
        close += "</td></tr><tr><td>end</td></tr></table>";
    }
    return open + "core" + close;
}

// Rows under one ROWSPAN cell, each row a link.
std::string SpannedRows(int rows) {
    std::string html = "<table><tr><td width=50 rowspan=" + std::to_string(rows) + ">tall";
    for (int i = 0; i < rows; ++i)
        html += "<td><a href=\"r" + std::to_string(i) + "\">row</a></td></tr><tr>";
    return html + "</table>";
}

// Links, eight to a line.
std::string ManyLinks(int links) {
    std::string html = "<p>";
    for (int i = 0; i < links; ++i)
        html += "<a href=\"x" + std::to_string(i) + "\">link</a>" + (i % 8 == 7 ? "<br>" : " ");
    return html;
}

// Eight times the page costs at most about eight times the work.
void ExpectLinear(const std::string& small, const std::string& large, const char* what) {
    const TCost a = CostOf(small, 10'000'000);
    const TCost b = CostOf(large, a.Measured * 20);
    EXPECT_LE(b.Work, a.Work * 10) << what;
    EXPECT_LE(b.Measured, a.Measured * 10) << what;
}

TEST(HtmlLayoutWork, ScalesWithSizeAndNesting) {
    ExpectLinear(NestedTables(8), NestedTables(64), "nested tables");
    ExpectLinear(SpannedRows(1000), SpannedRows(8000), "rows under a span");
    ExpectLinear(ManyLinks(2000), ManyLinks(16000), "links");
}

TEST(HtmlLayoutWork, NestedTablesLayOutAsBefore) {
    // The widths figured once per layout are the ones figured every time:
    // a nested table keeps its pixel widths, and a second layout at
    // another width and back gives the same figures.
    auto page = testing::BuildPage(NestedTables(3), 600);
    const std::string first = testing::LayoutDump(*page);
    EXPECT_NE(first.find("widths 94 244"), std::string::npos) << first;
    page->Layout(300);
    page->Layout(600);
    EXPECT_EQ(testing::LayoutDump(*page), first);
}

}  // namespace
}  // namespace html
