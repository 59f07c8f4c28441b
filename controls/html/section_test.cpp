#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "controls/html/document_test_support.h"
#include "controls/html/drawroutines.h"
#include "controls/html/limits.h"
#include "controls/html/section.h"
#include "controls/html/spacers.h"

namespace html {
namespace {

using testing::BuildPage;

const TSection& SectionAt(const testing::TPage& page, int i) {
    return dynamic_cast<const TSection&>(*page.List.Sections[static_cast<size_t>(i)]);
}

TEST(HtmlSection, ListNumbers) {
    const struct {
        char style;
        int32_t number;
        const char* text;
    } rows[] = {
        {'A', 1, "A"},
        {'A', 26, "Z"},
        {'A', 27, "AA"},
        {'A', 28, "AB"},
        {'A', 702, "ZZ"},
        {'A', 703, "AAA"},
        {'a', 27, "aa"},
        {'I', 20, "XX"},
        {'I', 21, "XXI"},
        {'i', 14, "xiv"},
        {'I', 3999, "MMMCMXCIX"},
        {'I', 4000, "4000"},
        {'A', 0, "0"},
        {'I', -3, "-3"},
        {'1', 5, "5"},
        {'x', 12, "12"},
        {'A', kMaxListNumber, "CFDGSXL"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ListNumberText(r.style, r.number), r.text) << r.style << r.number;
}

TEST(HtmlSection, SpacerHeightsFollowTheFontSize) {
    TSectionList list;
    TParagraphSpace para(&list);
    THeadingSpace h1(&list, 1), h0(&list, 0), h6(&list, 6);
    TAttributeList none;
    THorzLine rule(&list, none);
    for (TSectionBase* b : std::initializer_list<TSectionBase*>{&para, &h1, &h0, &h6, &rule})
        b->SetParent(&list);
    EXPECT_EQ(para.SectionHeight, 14);
    EXPECT_EQ(h1.SectionHeight, 16);
    EXPECT_EQ(h0.SectionHeight, 8);
    EXPECT_EQ(h6.SectionHeight, 4);
    EXPECT_EQ(rule.SectionHeight, 20);
    list.FontSize = 24;
    for (TSectionBase* b : std::initializer_list<TSectionBase*>{&para, &h1, &rule})
        b->UpdateFonts();
    EXPECT_EQ(para.SectionHeight, 28);
    EXPECT_EQ(h1.SectionHeight, 32);
    EXPECT_EQ(rule.SectionHeight, 40);
    // Copying a spacer gives an empty line.
    para.CopyToClipboard();
    EXPECT_EQ(list.ClipStream, "\r\n");
}

TEST(HtmlSection, PreformattedLinesNeverWrap) {
    TSectionList list;
    TFakeMeasure measure;
    list.Measure = &measure;
    TMyFont font;
    font.SetNormalSize(list, 10);
    auto pre = std::make_unique<TPreFormated>(&list, 0, font, nullptr, 1);
    TokenObj t;
    for (int i = 0; i < 50; ++i) t.AddChar(i % 5 == 4 ? ' ' : 'p', i);
    pre->AddTokenObj(t, false);
    pre->AddTokenObj(t, false);
    auto empty = std::make_unique<TPreFormated>(&list, 0, font, nullptr, 1);
    list.Add(std::move(pre));
    list.Add(std::move(empty));
    int32_t maxWidth = 0, curs = 0;
    list.DoLogic(measure, 0, 100, maxWidth, curs);
    const auto& p = dynamic_cast<const TSection&>(*list.Sections[0]);
    ASSERT_EQ(p.Lines.size(), 1u);
    EXPECT_EQ(p.Len, 100);  // blanks kept as written
    EXPECT_EQ(maxWidth, 100 * TFakeMeasure::Advance(font));
    EXPECT_EQ(list.Sections[1]->SectionHeight, 10);  // the font size in pixels
    int32_t min = 0, max = 0;
    list.Sections[0]->MinMaxWidth(measure, min, max);
    EXPECT_EQ(max, maxWidth);
    EXPECT_EQ(min, std::min(2000, max));
}

TEST(HtmlSection, LineBreaking) {
    // Blanks collapse; a blank that starts a block is dropped; lines take
    // the blanks they end with.
    auto page = BuildPage("  one   two three", 70);  // 10 characters a line
    const TSection& s = SectionAt(*page, 0);
    EXPECT_EQ(s.Buff, "one two three");
    ASSERT_EQ(s.Lines.size(), 2u);
    EXPECT_EQ(s.Lines[0].Ln, 8);  // "one two "
    EXPECT_EQ(s.Buff[static_cast<size_t>(s.Lines[1].Start)], 't');

    // A word wider than the room runs on and widens the page.
    auto wide = BuildPage("a verylongwordindeed b", 70);
    const TSection& w = SectionAt(*wide, 0);
    ASSERT_EQ(w.Lines.size(), 3u);
    EXPECT_EQ(w.Lines[1].Ln, 19);  // "verylongwordindeed "
    EXPECT_EQ(wide->MaxWidth, 18 * 7);

    // No break inside NOBR, but WBR gives one.
    auto nobr = BuildPage("<nobr>aaa bbb ccc<wbr>ddd eee</nobr>", 70);
    const TSection& n = SectionAt(*nobr, 0);
    ASSERT_EQ(n.Lines.size(), 2u);
    EXPECT_EQ(n.Lines[0].Ln, 12);  // "aaa\240bbb\240ccc "
}

TEST(HtmlSection, FloatsShapeTheLines) {
    // A block that is only a floating image has no line height of its own
    // and reaches the image's bottom through DrawHeight.
    auto only = BuildPage("<img align=left width=40 height=50>", 200);
    const TSection& s = SectionAt(*only, 0);
    ASSERT_EQ(s.Lines.size(), 1u);
    EXPECT_EQ(s.Lines[0].LineHt, 0);
    EXPECT_EQ(s.SectionHeight, 0);
    EXPECT_EQ(s.DrawHeight, 50);
    EXPECT_EQ(only->Height, 50);  // the document reaches the float's bottom

    // A float met after other content on a line is placed below it.
    auto later = BuildPage("text <img align=right width=40 height=50> more", 600);
    const TSection& l = SectionAt(*later, 0);
    const TFloatingObj& f = *l.Images[0];
    EXPECT_EQ(f.DrawY, 15);
    EXPECT_EQ(f.DrawX, 560);
    EXPECT_EQ(l.Lines[0].LineImgHt, 65);

    // A list beside a float is indented from the float's edge.
    auto list = BuildPage("<img align=left width=100 height=60>x<ul><li>item</ul>", 600);
    const auto& item = dynamic_cast<const TSection&>(*list->List.Sections.back());
    EXPECT_EQ(item.Buff, "item");
    EXPECT_EQ(item.Lines[0].DrawX, 140);  // the float, its 5 pixels of space, one level

    // Where floats leave no room for a word, the line moves below them.
    auto full = BuildPage(
        "<img align=left width=60 height=30><img align=right width=60 height=50>words", 130);
    const TSection& f2 = SectionAt(*full, 0);
    ASSERT_EQ(f2.Lines.size(), 2u);
    EXPECT_EQ(f2.Lines[1].DrawY, 30);
    EXPECT_EQ(f2.Lines[1].DrawX, 0);
}

TEST(HtmlSection, HitTests) {
    auto page =
        BuildPage("<a href=first.htm>first link</a> and <a href=two.htm target=t>second</a>", 70);
    TSectionList& list = page->List;
    TUrlTarget link;
    // Ten characters a line: "first link " / "and second".
    EXPECT_TRUE(list.UrlAt(3, 5, link));
    EXPECT_EQ(link.Url, "first.htm");
    EXPECT_TRUE(list.UrlAt(60, 5, link));
    EXPECT_FALSE(list.UrlAt(3, 20, link));  // "and"
    EXPECT_TRUE(list.UrlAt(40, 20, link));
    EXPECT_EQ(link.Url, "two.htm");
    EXPECT_EQ(link.Target, "t");
    ASSERT_NE(list.ActiveLink, nullptr);
    EXPECT_FALSE(list.UrlAt(75, 20, link));  // right of the line's end
    EXPECT_EQ(list.ActiveLink, nullptr);

    bool inText = true;
    int32_t ht = 0, cx = 0, cy = 0;
    // Right of the last character: the index after it, not in the text.
    EXPECT_EQ(list.FindCursor(75, 20, inText, ht, cx, cy), 21);
    EXPECT_FALSE(inText);
    EXPECT_EQ(ht, 15);
    EXPECT_EQ(cy, 15);
    // Beyond the middle of a character: the index after it.
    EXPECT_EQ(list.FindCursor(4, 5, inText, ht, cx, cy), 1);
    EXPECT_TRUE(inText);
    EXPECT_EQ(cx, 7);
    EXPECT_EQ(list.FindCursor(3, 5, inText, ht, cx, cy), 0);
    // The cell whose block answered is reported; a miss reports none.
    TCell* cell = nullptr;
    EXPECT_EQ(list.FindCursor(3, 5, inText, ht, cx, cy, cell), 0);
    EXPECT_EQ(cell, &list);
    cell = nullptr;
    EXPECT_EQ(list.FindCursor(3, 500, inText, ht, cx, cy, cell), -1);
    EXPECT_EQ(cell, nullptr);

    int32_t x = 0, y = 0;
    ASSERT_TRUE(list.CursorToXY(13, x, y));  // the "d" of "and"
    EXPECT_EQ(x, 14);
    EXPECT_EQ(y, 15);
    EXPECT_FALSE(list.CursorToXY(21, x, y));

    char ch = 0;
    EXPECT_TRUE(list.GetChAtPos(15, ch));
    EXPECT_EQ(ch, 's');
    EXPECT_EQ(list.FindString(0, "SECOND", false), 15);
    EXPECT_EQ(list.FindString(0, "SECOND", true), -1);
    EXPECT_EQ(list.FindString(16, "second", true), -1);

    // Source positions: "first" starts at 18 in the page.
    EXPECT_EQ(list.FindSourcePos(0), 18);
    EXPECT_EQ(list.FindDocPos(18, false), 0);
    // Between the runs (inside the "</a>" tag): the next run, or the last
    // character before it.
    EXPECT_EQ(list.FindDocPos(30, false), 10);
    EXPECT_EQ(list.FindDocPos(30, true), 9);
    EXPECT_EQ(list.FindDocPos(100000, true), 20);
    EXPECT_EQ(list.FindDocPos(100000, false), -1);
}

TEST(HtmlSection, HoverRecoloursLinksOnlyWhenLinksAreActive) {
    for (bool active : {false, true}) {
        auto page = BuildPage("<body olink=#00FF00><a href=x.htm>link</a> text", 600);
        TSectionList& list = page->List;
        list.LinksActive = active;
        const TFontObj& run = *SectionAt(*page, 0).Fonts[0];
        const TColor normal = run.TheFont.Color;
        TUrlTarget link;
        ASSERT_TRUE(list.UrlAt(3, 5, link));
        EXPECT_EQ(run.Hover, active);
        EXPECT_EQ(run.TheFont.Color, active ? list.OverColor : normal);
        EXPECT_FALSE(list.UrlAt(60, 5, link));
        EXPECT_FALSE(run.Hover);
        EXPECT_EQ(run.TheFont.Color, active ? list.HotSpotColor : normal);
    }
}

TEST(HtmlSection, CopyingASelection) {
    auto page = BuildPage("<ul><li>one two three<li>four</ul><p>five", 70);
    TSectionList& list = page->List;
    list.SelB = 0;
    list.SelE = 18;
    list.CopyToClipboard();
    // Each copied line that starts a line gets three blanks per list level.
    EXPECT_EQ(list.ClipStream, "   one \r\n   two \r\n   three\r\n   four\r\n\r\nf");
}

TEST(HtmlSection, PaintingMarksTheSelectionAndClips) {
    auto page = BuildPage("alpha beta<br>gamma", 600);
    TSectionList& list = page->List;
    list.SelB = 2;
    list.SelE = 8;
    TDisplayList display;
    list.Draw(display, {0, 0, 600, 15}, 6000, 0, 0);  // the second line is outside
    EXPECT_EQ(display.Dump(),
              "text 0,12 #000000 Times New Roman/12/0/0 \"al\"\n"
              "text 14,12 #FFFFFF on #000000 Times New Roman/12/0/0 \"pha be\"\n"
              "text 56,12 #000000 Times New Roman/12/0/0 \"ta\"\n");
    list.SetYOffset(15);
    display.Items.clear();
    list.Draw(display, {0, 0, 600, 10}, 6000, 0, 0);
    ASSERT_EQ(display.Items.size(), 1u);
    EXPECT_EQ(display.Items[0].Text, "gamma");
    EXPECT_EQ(display.Items[0].Y, 12);
}

class TCountingTimer : public TAnimationTimer {
  public:
    void SetEnabled(bool enabled) override { Calls += enabled ? "+" : "-"; }
    std::string Calls;
};

TEST(HtmlSection, LayoutStopsAndRestartsTheAnimationTimer) {
    auto page = BuildPage("x", 0);
    TCountingTimer timer;
    page->List.AnimationTimer = &timer;
    page->Layout(100);
    TDisplayList display;
    page->List.Draw(display, {0, 0, 100, 100}, 6000, 0, 0);
    EXPECT_EQ(timer.Calls, "----");  // no animated image: never enabled
}

// A block whose layout fails is dropped and the rest laid out.
class TFailingBlock : public TSectionBase {
  public:
    using TSectionBase::TSectionBase;
    int32_t DrawLogic(TTextMeasure&, int32_t, IndentManager&, int32_t&, int32_t&) override {
        throw EProcessError("too many columns");
    }
    std::string DumpTree() const override { return "Failing\n"; }
};

TEST(HtmlSection, ABlockThatFailsLayoutIsDropped) {
    auto page = BuildPage("before", 0);
    page->List.Add(std::make_unique<TFailingBlock>(&page->List));
    auto after =
        std::make_unique<TSection>(&page->List, 0, SectionAt(*page, 0).FirstFont, nullptr, 1);
    after->AddChar('z', 0, false);
    page->List.Add(std::move(after));
    page->Layout(100);
    ASSERT_EQ(page->List.Count(), 2);
    EXPECT_EQ(page->Height, 30);
}

TEST(HtmlDrawing, WrappedTextTextWidthAndFrames) {
    TSectionList list;
    TFakeMeasure measure;
    TMyFont font;
    TDisplayList d;
    DrawWrappedText(d, measure, font, 0, 0, 50, 14, "lower than a line");
    EXPECT_TRUE(d.Items.empty());
    DrawWrappedText(d, measure, font, 0, 0, 50, 100, "  aa bbb cccccccccc dd ");
    EXPECT_EQ(d.Dump(),
              "text 0,12 #000000 /12/0/0 \"aa bbb \" clip 0,0,50,100\n"
              "text 0,27 #000000 /12/0/0 \"cccccccccc \" clip 0,0,50,100\n"
              "text 0,42 #000000 /12/0/0 \"dd \" clip 0,0,50,100\n");
    EXPECT_EQ(TextExtentWidth(measure, font, "abcdef", 4), 28);

    d.Items.clear();
    DrawBevelFrame(list, d, 1, -500, 9, 5000, true);
    list.ApplyBackground(RGB(0, 0, 0));
    DrawBevelFrame(list, d, 1, 2, 9, 8, false);
    EXPECT_EQ(d.Dump(),
              "line 1,3000 1,-200 #C0C0C0\nline 1,-200 9,-200 #C0C0C0\n"
              "line 9,-200 9,3000 sys16\nline 9,3000 1,3000 sys16\n"
              "line 1,8 1,2 sys16\nline 1,2 9,2 sys16\nline 9,2 9,8 sys20\nline 9,8 1,8 sys20\n");
}

// ---- properties over generated pages -----------------------------------------

std::string GeneratedPage(uint32_t seed) {
    std::mt19937 rng(seed);
    const char* const pieces[] = {"word ",
                                  "longerword ",
                                  "a ",
                                  "<b>bold ",
                                  "</b>",
                                  "<i>it</i> ",
                                  "<a href=u1.htm>link text</a> ",
                                  "<a href=u2.htm>x</a>",
                                  "<br>",
                                  "<p>",
                                  "<p align=center>",
                                  "<p align=right>",
                                  "<font size=+2>",
                                  "</font>",
                                  "<ul><li>",
                                  "</ul>",
                                  "<ol type=A><li>",
                                  "</ol>",
                                  "<li>",
                                  "&amp; ",
                                  "<img width=20 height=30> ",
                                  "<img align=left width=30 height=40>",
                                  "<img align=right width=25 height=35>",
                                  "<nobr>no break here</nobr> ",
                                  "<h2>",
                                  "</h2>",
                                  "<hr>",
                                  "<tt>code</tt> ",
                                  "<sub>s</sub>",
                                  "<center>",
                                  "</center>",
                                  "supercalifragilistic "};
    std::string html;
    const int n = 40 + static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) html += pieces[rng() % std::size(pieces)];
    return html;
}

TEST(HtmlSectionProperties, HitTestsAgreeWithLayout) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const std::string html = GeneratedPage(seed);
        auto page = BuildPage(html, 0);
        for (int32_t width : {90, 200, 333, 600}) {
            page->Layout(width);
            TSectionList& list = page->List;
            const IndentManager& imgr = list.IMgr;
            for (const auto& block : list.Sections) {
                const auto* s = dynamic_cast<const TSection*>(block.get());
                if (!s) continue;
                for (const LineRec& line : s->Lines) {
                    // Width within the margins unless one word overflows.
                    const std::string_view text = std::string_view(s->Buff).substr(
                        static_cast<size_t>(line.Start), static_cast<size_t>(line.Ln));
                    const size_t lastNonBlank = text.find_last_not_of(' ');
                    const bool oneWord = lastNonBlank == std::string_view::npos ||
                                         text.substr(0, lastNonBlank)
                                                 .find_first_of(std::string("\x20\x02\x04", 3)) ==
                                             std::string_view::npos;
                    const int32_t w = s->FindTextWidth(page->Measure, line.Start, line.Ln, true);
                    if (!oneWord && w > 0) {
                        EXPECT_LE(line.LineIndent + w, imgr.RightLimitAt(line.DrawY))
                            << "seed " << seed << " width " << width << " line "
                            << ::testing::PrintToString(text);
                    }
                    if (line.Height() == 0) continue;
                    for (int32_t i = line.Start; i < line.Start + line.Ln; ++i) {
                        const char c = s->Buff[static_cast<size_t>(i)];
                        const TFloatingObj* o = s->ObjectAt(i);
                        if (o && o->Floats()) continue;  // floats take no room in the line
                        const int32_t curs = s->StartCurs + i;
                        int32_t x = 0, y = 0;
                        ASSERT_TRUE(list.CursorToXY(curs, x, y));
                        bool inText = false;
                        int32_t ht = 0, cx = 0, cy = 0;
                        EXPECT_EQ(list.FindCursor(x, y, inText, ht, cx, cy), curs)
                            << "seed " << seed << " width " << width << " index " << i;
                        // The middle of a link character answers its link.
                        const TFontObj& run = s->FontAt(i);
                        // (Blanks that end a line may hang past the margin, under a float.)
                        if (run.IsLink() && !IsObjectChar(c) && c != ' ') {
                            const int32_t adv = s->FindTextWidth(page->Measure, i, 1, false);
                            TUrlTarget link;
                            EXPECT_TRUE(list.UrlAt(x + adv / 2, y + line.Height() / 2, link))
                                << "seed " << seed << " width " << width << " index " << i
                                << " line " << ::testing::PrintToString(text) << " at " << x << ","
                                << y;
                            EXPECT_EQ(link.Url, run.UrlTarget.Url);
                        }
                        // Source positions map back to the same place.
                        const int32_t source = list.FindSourcePos(curs);
                        ASSERT_GE(source, 0);
                        const int32_t back = list.FindDocPos(source, false);
                        EXPECT_EQ(list.FindSourcePos(back), source);
                    }
                }
            }
        }
    }
}

TEST(HtmlSectionProperties, ManyListsKeepTheIndentScansShort) {
    // Every list leaves an entry behind when it closes; the ones above the
    // row being laid out are dropped, so a page of many lists costs linear
    // work, not a scan of every list before it per block.
    std::string html;
    for (int i = 0; i < 5000; ++i) html += "<ul><li>item</ul><p>text";
    auto page = BuildPage(html, 300);
    EXPECT_LT(page->List.IMgr.LeftFloats.size(), 10u);
    EXPECT_EQ(page->List.Count(), 3 * 5000 + 1);  // item, space, text
}

TEST(HtmlSectionProperties, TallAndWidePagesStayInsideThirtyTwoBits) {
    // 80,000 images of the largest size, one a line, and as many on one line
    // that cannot break (a word run on through NOBR images): the sums would
    // pass 2^31; they stop at the cap.
    std::string tall, wide = "<nobr>abc";
    for (int i = 0; i < 80000; ++i) {
        tall += "<img width=1 height=99999>";
        wide += "<img width=99999 height=1>x";
    }
    auto t = BuildPage(tall, 1);
    EXPECT_EQ(t->Height, kMaxLayoutPosition);
    auto w = BuildPage(wide, 10);
    ASSERT_EQ(SectionAt(*w, 0).Lines.size(), 1u);
    EXPECT_EQ(w->MaxWidth, kMaxLayoutPosition);
    TDisplayList display;
    w->List.Draw(display, {0, 0, 600, 600}, 6000, 0, 0);
}

TEST(HtmlSectionProperties, LongParagraphsCostLinearWork) {
    // Count the bytes measured: laying out a paragraph twice as long
    // measures about twice as much, never ever-longer prefixes per line.
    class TCountingMeasure : public TFakeMeasure {
      public:
        int32_t Extent(const TMyFont& font, std::string_view bytes) override {
            Bytes += bytes.size();
            return TFakeMeasure::Extent(font, bytes);
        }
        int32_t FitCount(const TMyFont& font, std::string_view bytes, int32_t width) override {
            const int32_t n = TFakeMeasure::FitCount(font, bytes, width);
            Bytes += static_cast<uint64_t>(n) + 1;
            return n;
        }
        uint64_t Bytes = 0;
    };
    uint64_t measured[2];
    for (int k = 0; k < 2; ++k) {
        std::string text;
        while (text.size() < static_cast<size_t>(50000 * (k + 1)))
            text += "lorem ipsum dolor sit amet ";
        auto page = BuildPage(text, 0);
        TCountingMeasure measure;
        int32_t maxWidth = 0, curs = 0;
        page->List.DoLogic(measure, 0, 300, maxWidth, curs);
        measured[k] = measure.Bytes;
    }
    EXPECT_LE(measured[1], measured[0] * 5 / 2);
}

}  // namespace
}  // namespace html
