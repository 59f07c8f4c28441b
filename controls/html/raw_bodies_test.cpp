#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/html/document_test_support.h"
#include "controls/html/forms.h"
#include "controls/html/section.h"
#include "controls/html/spacers.h"

namespace html {
namespace {

using testing::BuildPage;

struct Row {
    const char* html;
    const char* dump;
};

// Preformatted text: one block a line in the fixed-pitch font, blanks kept,
// P and BR breaking lines, style tags and links applied, unknown tags
// dropped, and the text after it back in the font it had before.
TEST(HtmlPreformatted, TreeDumps) {
    const Row rows[] = {
        {"a<pre> x  y\n<b>b</b>&amp;<br>\nz <q>< 1</pre>c",
         "Section level=0 justify=1 \"a\"\n"
         "  run 0 Times New Roman/12/12/0/0 #000000\n"
         "Pre level=0 justify=1 \" x  y\"\n"
         "  run 0 Courier New/10/10/0/0/fixed #000000\n"
         "Pre level=0 justify=1 \"b&\"\n"
         "  run 0 Courier New/10/10/1/0/fixed #000000\n"
         "  run 1 Courier New/10/10/0/0/fixed #000000\n"
         "Pre level=0 justify=1 \"z < 1\"\n"
         "  run 0 Courier New/10/10/0/0/fixed #000000\n"
         "Section level=0 justify=1 \"c\"\n"
         "  run 0 Times New Roman/12/12/0/0 #000000\n"},
        // A character the page's set lacks keeps its line, in a run of
        // UTF-8 of its own.
        {"<pre>a&mdash;&alpha;b\n&beta;</pre>",
         "Section level=0 justify=1 \"\"\n"
         "  run 0 Times New Roman/12/12/0/0 #000000\n"
         "Pre level=0 justify=1 \"a\\151\\206\\177b\"\n"
         "  run 0 Courier New/10/10/0/0/fixed #000000\n"
         "  run 2 Courier New/10/10/0/253/fixed #000000\n"
         "  run 4 Courier New/10/10/0/0/fixed #000000\n"
         "Pre level=0 justify=1 \"\\206\\178\"\n"
         "  run 0 Courier New/10/10/0/253/fixed #000000\n"
         "  run 2 Courier New/10/10/0/0/fixed #000000\n"},
        // FONT takes the fixed-pitch sizes; a stray end FONT pops nothing
        // of what was there before the PRE.
        {"<pre>a<p>b<font size=7>c</font>d</font>e</pre>f",
         "Section level=0 justify=1 \"\"\n"
         "  run 0 Times New Roman/12/12/0/0 #000000\n"
         "Pre level=0 justify=1 \"a\"\n"
         "  run 0 Courier New/10/10/0/0/fixed #000000\n"
         "Pre level=0 justify=1 \"bcde\"\n"
         "  run 0 Courier New/10/10/0/0/fixed #000000\n"
         "  run 1 Courier New/30/30/0/0/fixed #000000\n"
         "  run 2 Courier New/10/10/0/0/fixed #000000\n"
         "  run 3 Courier New/10/10/0/0/fixed #000000\n"
         "Section level=0 justify=1 \"f\"\n"
         "  run 0 Times New Roman/12/12/0/0 #000000\n"},
        // The end of a cell ends the preformatted text.
        {"<table><tr><td><pre>a</td><td>b</table>",
         "Section level=0 justify=1 \"\"\n"
         "  run 0 Times New Roman/12/12/0/0 #000000\n"
         "Table level=0 justify=1 padding=1 spacing=2\n"
         "  row\n"
         "   cell colspan=1 rowspan=1 valign=1\n"
         "    Pre level=0 justify=1 \"a\"\n"
         "      run 0 Courier New/10/10/0/0/fixed #000000\n"
         "   cell colspan=1 rowspan=1 valign=1\n"
         "    Section level=0 justify=1 \"b\"\n"
         "      run 0 Times New Roman/12/12/0/0 #000000\n"},
        {"<pre>x<a href=u>y</a>\n<img src=i><input name=n>",
         "Section level=0 justify=1 \"\"\n"
         "  run 0 Times New Roman/12/12/0/0 #000000\n"
         "Pre level=0 justify=1 \"xy\"\n"
         "  run 0 Courier New/10/10/0/0/fixed #000000\n"
         "  run 1 Courier New/10/10/4/0/fixed #0000FF link=u\n"
         "  run 2 Courier New/10/10/0/0/fixed #000000\n"
         "Pre level=0 justify=1 \"\\4\\2\"\n"
         "  run 0 Courier New/10/10/0/0/fixed #000000\n"
         "  image 0 16x16 align=2\n"
         "  image 1 0x0 align=5\n"},
    };
    for (const Row& r : rows) {
        auto page = BuildPage(r.html, 0);
        EXPECT_EQ(DumpTree(page->List), r.dump) << r.html;
    }
}

// The options a SELECT reads: trimmed text (at most 255 characters), the
// value (the text when there is none) and the selected flag; an option of
// blanks only is no option.
TEST(HtmlForms, SelectReadsItsOptions) {
    auto page = BuildPage(
        "<nobr><select name=s><option value=1> One </option><option>  <option selected>Two"
        "<b>!</b><option value=''>" +
            std::string(300, 'x') + "</select>after</nobr><select><option>Open",
        0);
    const auto& controls = page->List.FormControlList;
    ASSERT_EQ(controls.size(), 2u);
    const TFormControlObj& s = *controls[0];
    ASSERT_EQ(s.Options.size(), 3u);
    EXPECT_EQ(s.Options[0].Text, "One");
    EXPECT_EQ(s.Options[0].Value, "1");
    EXPECT_FALSE(s.Options[0].Selected);
    EXPECT_EQ(s.Options[1].Text, "Two!");
    EXPECT_EQ(s.Options[1].Value, "Two!");
    EXPECT_TRUE(s.Options[1].Selected);
    EXPECT_EQ(s.Options[2].Text, std::string(255, 'x'));
    EXPECT_EQ(s.Options[2].Value, "");
    EXPECT_EQ(s.LongestOption, 255);
    // An unclosed SELECT ends with the text and keeps its open option.
    ASSERT_EQ(controls[1]->Options.size(), 1u);
    EXPECT_EQ(controls[1]->Options[0].Text, "Open");
    // The text after the SELECT is read as before it (no-break kept).
    const auto& section = dynamic_cast<const TSection&>(*page->List.Sections[0]);
    EXPECT_EQ(section.Buff, std::string("\x06"
                                        "after\x02"));
}

// A TEXTAREA's body is raw: tags other than its end are text, entities are
// decoded, every line end passes a line (empty ones too), and the last line
// only when it has text.
TEST(HtmlForms, TextAreaReadsItsBodyRaw) {
    const struct {
        const char* html;
        std::vector<std::string> lines;
        const char* after;
    } rows[] = {
        {"<textarea>a<b>&lt;c\n\nd &amp; </TextArea >x", {"a<b><c", "", "d & "}, "\x02x"},
        {"<textarea>\none\n</textarea>", {"", "one"}, "\x02"},
        {"<textarea>a</textareax>b</textarea>c",
         {"a</textareax>b"},
         "\x02"
         "c"},
        {"<textarea>to the end", {"to the end"}, "\x02"},
        {"<textarea></textarea", {}, "\x02"},
    };
    for (const auto& r : rows) {
        auto page = BuildPage(r.html, 0);
        ASSERT_EQ(page->List.FormControlList.size(), 1u) << r.html;
        EXPECT_EQ(page->List.FormControlList[0]->Lines, r.lines) << r.html;
        const auto& section = dynamic_cast<const TSection&>(*page->List.Sections[0]);
        EXPECT_EQ(section.Buff, r.after) << r.html;
    }
}

// Plain text is shown whole: a block a line in the fixed-pitch font, with
// "<!" declarations, comments (closed or not), tags and entities as written.
TEST(HtmlPlainText, EveryCharacterIsShown) {
    const std::string longLine(450, 'w');
    testing::TPage page;
    page.List.Measure = &page.Measure;
    page.Parser.ParseText("a <!-- b\r\n<!x> &amp; <b>c\n\r\rd <!--\n" + longLine, page.List);
    std::vector<std::string> lines;
    for (const auto& s : page.List.Sections) {
        const auto* pre = dynamic_cast<const TPreFormated*>(s.get());
        if (!pre) {
            // The empty block the document starts with.
            EXPECT_EQ(dynamic_cast<const TSection&>(*s).Buff, "");
            continue;
        }
        lines.push_back(pre->Buff);
        ASSERT_FALSE(pre->Fonts.empty());
        EXPECT_TRUE(pre->Fonts[0]->TheFont.Fixed);
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{"a <!-- b", "<!x> &amp; <b>c", "", "d <!--", longLine}));
    page.Layout(600);
    // Four lines of text and an empty one; the long line is one line.
    EXPECT_EQ(page.Height, 4 * 13 + 10);
    EXPECT_EQ(page.MaxWidth, 450 * 6);
}

// The page around a SCRIPT whose body holds a comment (which does not hide
// its end tag) and around a MAP abandoned at its third foreign tag.
TEST(HtmlRawBodies, LayoutDumps) {
    const Row rows[] = {
        {"before<script><!-- if (a<b) x();\n// --></script>after",
         "Section y=0 height=15 draw=15 curs=0+11\n"
         "  line x=0 y=0 ht=15 before=0 after=0 imght=15 start=0 len=11 \"beforeafter\"\n"
         "height 15 max 600\n"
         "text 0,12 #000000 Times New Roman/12/0/0 \"beforeafter\"\n"},
        // The first end tag ends the body, inside the comment or not.
        {"a<script><!-- </script> -->b",
         "Section y=0 height=15 draw=15 curs=0+6\n"
         "  line x=0 y=0 ht=15 before=0 after=0 imght=15 start=0 len=6 \"a -->b\"\n"
         "height 15 max 600\n"
         "text 0,12 #000000 Times New Roman/12/0/0 \"a -->b\"\n"},
        // The AREA and the text in between count for nothing, B and I
        // count as foreign and are not applied, U is the third and is
        // read past; what follows is the page's again.
        {"<map name=m><area coords=0,0,9,9 href=a.htm><b>one<i>two<u>three</map>four",
         "Section y=0 height=15 draw=15 curs=0+9\n"
         "  line x=0 y=0 ht=15 before=0 after=0 imght=15 start=0 len=9 \"threefour\"\n"
         "height 15 max 600\n"
         "text 0,12 #000000 Times New Roman/12/0/0 \"threefour\"\n"},
    };
    for (const auto& r : rows) {
        auto page = BuildPage(r.html, 600);
        EXPECT_EQ(testing::LayoutDump(*page), r.dump) << r.html;
    }
}

}  // namespace
}  // namespace html
