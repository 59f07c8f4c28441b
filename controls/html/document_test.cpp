/*
 * These tests check the HTML reader and layout by building pages from literal markup and comparing
 * what comes out. BuildPage parses the markup into a section list, a name list and parser state,
 * and lays the page out with fixed test metrics only when the width is above zero. Table-driven
 * tests walk arrays of Row pairs and compare a text dump of the block tree, or of the layout and
 * display list, byte for byte. Other tests check single fields: the title, base and colours, the
 * meta and sound callbacks, the font stack depth, the nesting cap on huge inputs, clamped lengths,
 * and routing of script bodies to a handler.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "controls/html/builder.h"
#include "controls/html/document_test_support.h"
#include "controls/html/limits.h"
#include "controls/html/section.h"
#include "controls/html/spacers.h"

namespace html {
namespace {

using testing::BuildPage;
using testing::TPage;

// One table case: a markup source and the exact dump expected from it. The tables below are arrays
// of these, and the tests check them in order inside a single loop.
struct Row {
    // Passed to BuildPage unchanged. String literals with \x escapes put raw bytes into the input,
    // so the rows about character sets see non-ASCII bytes that no entity produced.
    const char* html;
    // Compared whole with EXPECT_EQ, so any extra or missing line fails the row. As the tables
    // show, the dump writes the image marker byte 4 and bytes above 127 as a backslash and a
    // decimal value: UTF-8 é appears as \195\169.
    const char* dump;
};

// Tree dumps: blocks, their text, font runs (face/nominal/real size/style/
// character set), links and images, then the anchor names.
const Row kTreeDumps[] = {
    {"a  b <P ALIGN=center>c<BR>d<P>e",
     "Section level=0 justify=1 \"a b \"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "ParagraphSpace\n"
     "Section level=0 justify=2 \"c\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "Section level=0 justify=2 \"d\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "ParagraphSpace\n"
     "Section level=0 justify=1 \"e\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"<p><p></p>x",
     "Section level=0 justify=1 \"\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "ParagraphSpace\n"
     "Section level=0 justify=1 \"x\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"<br clear=right>a<br clear=all>",
     "Section level=0 justify=1 \" \"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "Section level=0 justify=1 clear=2 \"a\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "Section level=0 justify=1 clear=3 \"\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"<h3 align=right>H</h3><h7>x</h7>",
     "Section level=0 justify=1 \"\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "HeadingSpace 3\n"
     "Section level=0 justify=3 \"H\"\n"
     "  run 0 Times New Roman/14/14/1/0 #000000\n"
     "HeadingSpace 3\n"
     "HeadingSpace 0\n"
     "Section level=0 justify=1 \"7x\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "HeadingSpace 0\n"
     "Section level=0 justify=1 \"7\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"<font size=+2>a<basefont size=5>b</font><font "
     "size=+1>c</font><big>d</big><small>e</small>",
     "Section level=0 justify=1 \"abcde\"\n"
     "  run 0 Times New Roman/18/18/0/0 #000000\n"
     "  run 2 Times New Roman/24/24/0/0 #000000\n"
     "  run 3 Times New Roman/14/14/0/0 #000000\n"
     "  run 4 Times New Roman/10/10/0/0 #000000\n"
     "  run 5 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"a<basefont size=6><font size=-1>b</font>",
     "Section level=0 justify=1 \"ab\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "  run 1 Times New Roman/18/18/0/0 #000000\n"
     "  run 2 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"<ul><li>a<ul><li>b</ul><li>c</ul><ol type=i "
     "start=3><li><p>x<li>y</ol><dl><dt>t<dd>d</dl><ul plain><li>p</ul>",
     "Section level=0 justify=1 \"\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "UListItem level=1 justify=1 \"a\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "UListItem level=2 justify=1 \"b\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "UListItem level=1 justify=1 \"c\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "OListItem level=1 justify=1 number=i3 \"x\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "OListItem level=1 justify=1 number=i4 \"y\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "DListItem level=0 justify=1 \"t\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "DListItem level=1 justify=1 \"d\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "UListItem level=1 justify=1 plain \"p\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"x<li>loose<b>b</b><p>y",
     "Section level=0 justify=1 \"x\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "UListItem level=1 justify=1 \"looseb\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "  run 5 Times New Roman/12/12/1/0 #000000\n"
     "  run 6 Times New Roman/12/12/0/0 #000000\n"
     "ParagraphSpace\n"
     "Section level=0 justify=1 \"y\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"<a href=u.htm target=t name=n>l<img width=5 height=6></a>m<a name=\"#B\">z</a>",
     "Section level=0 justify=1 \"l\\4mz\"\n"
     "  run 0 Times New Roman/12/12/4/0 #0000FF link=u.htm target=t\n"
     "  run 2 Times New Roman/12/12/0/0 #000000\n"
     "  run 4 Times New Roman/12/12/0/0 #000000\n"
     "  image 1 5x6 align=2\n"
     "name B\n"
     "name N\n"
     ""},
    {"<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">x",
     "Section level=0 justify=1 \"x\"\n"
     "  run 0 Times New Roman/12/12/0/204 #000000\n"
     ""},
    // UTF-8: declared either way, or in bytes that are UTF-8 and name no
    // other set; entities then give UTF-8, a non-breaking blank its byte.
    {"<meta http-equiv=Content-Type content=\"text/html; charset=UTF-8\">&eacute;&#1076;",
     "Section level=0 justify=1 \"\\195\\169\\208\\180\"\n"
     "  run 0 Times New Roman/12/12/0/253 #000000\n"
     ""},
    {"<meta charset=utf-8>&copy;&nbsp;x",
     "Section level=0 justify=1 \"\\194\\169\\160x\"\n"
     "  run 0 Times New Roman/12/12/0/253 #000000\n"
     ""},
    {"\xD0\xB4<b>&#233;</b>",
     "Section level=0 justify=1 \"\\208\\180\\195\\169\"\n"
     "  run 0 Times New Roman/12/12/0/253 #000000\n"
     "  run 2 Times New Roman/12/12/1/253 #000000\n"
     "  run 4 Times New Roman/12/12/0/253 #000000\n"
     ""},
    {"\xD0\xB4<meta charset=windows-1251>x",
     "Section level=0 justify=1 \"\\208\\180x\"\n"
     "  run 0 Times New Roman/12/12/0/253 #000000\n"
     "  run 2 Times New Roman/12/12/0/204 #000000\n"
     ""},
    // A byte beyond ASCII that is no UTF-8: the document's own set; a
    // character referenced that the set lacks, named or numbered, in a run
    // of UTF-8 of its own.
    {"\xE4&#1076;",
     "Section level=0 justify=1 \"\\228\\208\\180\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "  run 1 Times New Roman/12/12/0/253 #000000\n"
     "  run 3 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"&alpha;&mdash;<b>x&hearts;</b>",
     "Section level=0 justify=1 \"\\206\\177\\151x\\226\\153\\165\"\n"
     "  run 0 Times New Roman/12/12/0/253 #000000\n"
     "  run 2 Times New Roman/12/12/0/0 #000000\n"
     "  run 3 Times New Roman/12/12/1/0 #000000\n"
     "  run 4 Times New Roman/12/12/1/253 #000000\n"
     "  run 7 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"<meta charset=utf-8>&mdash;&hellip;&alpha;",
     "Section level=0 justify=1 \"\\226\\128\\148\\226\\128\\166\\206\\177\"\n"
     "  run 0 Times New Roman/12/12/0/253 #000000\n"
     ""},
    {"<tt>t</tt><sub>s</sub><sup>p</sup><nobr>a b</nobr><nobr>c<wbr>d</nobr>",
     "Section level=0 justify=1 \"tspa\\160bc d\"\n"
     "  run 0 Courier New/10/10/0/0/fixed #000000\n"
     "  run 1 Times New Roman/9/9/0/0 #000000 sub\n"
     "  run 2 Times New Roman/9/9/0/0 #000000 sup\n"
     "  run 3 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"<title>T</title><body bgcolor=black text=white>x<body text=red>y",
     "Section level=0 justify=1 \"xy\"\n"
     "  run 0 Times New Roman/12/12/0/0 #FFFFFF\n"
     ""},
    {"<hr size=5 width=50% align=left noshade><hr color=red width=150%><hr size=30 width=80>",
     "Section level=0 justify=1 \"\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "HorzLine size=5 width=50% align=1 noshade\n"
     "HorzLine size=2 width=-1 align=2 colored\n"
     "HorzLine size=2 width=80 align=2\n"
     ""},
    {"<table><tr><td>cell</td></tr></table><pre>p  q</pre><script>if (a<b) "
     "x</script><map><area></map>after",
     "Section level=0 justify=1 \"\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "Table level=0 justify=1 padding=1 spacing=2\n"
     "  row\n"
     "   cell colspan=1 rowspan=1 valign=1\n"
     "    Section level=0 justify=1 \"cell\"\n"
     "      run 0 Times New Roman/12/12/0/0 #000000\n"
     "Pre level=0 justify=1 \"p  q\"\n"
     "  run 0 Courier New/10/10/0/0/fixed #000000\n"
     "Section level=0 justify=1 \"after\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     ""},
    {"<center>c<div align=right>r</div>after</center>l",
     "Section level=0 justify=1 \"\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "Section level=0 justify=2 \"c\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "Section level=0 justify=3 \"r\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "Section level=0 justify=2 \"after\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     "Section level=0 justify=1 \"l\"\n"
     "  run 0 Times New Roman/12/12/0/0 #000000\n"
     ""},
};

// Runs every tree row in parse-only mode and appends the anchor names to the tree dump. One table
// drives all rows, so adding a case only means adding a Row.
TEST(HtmlBuilder, TreeDumps) {
    for (const auto& r : kTreeDumps) {
        // Width 0 makes BuildPage skip layout, so only the tree the parser built is dumped.
        auto page = BuildPage(r.html, 0);
        std::string dump = DumpTree(page->List);
        // One "name" line per entry, in the order Names yields them; only the key is written and
        // the block is ignored. The table shows a name written as "#B" coming back as "B", and "n"
        // coming back as "N".
        for (const auto& [name, block] : page->Names) dump += "name " + name + "\n";
        // Streaming r.html into the failure message names the failing row, since every row goes
        // through this single expectation.
        EXPECT_EQ(dump, r.dump) << r.html;
    }
}

// Checks what the parser and section list keep from TITLE, BASE and BODY rather than from the
// tree. Out-of-range margins test that the values are clamped.
TEST(HtmlBuilder, TitleBaseAndColours) {
    auto page = BuildPage(
        "<title>Serplow &amp; news &mdash; &alpha;</title><base href=http://h/ target=main>"
        "<body bgcolor=#102030 link=red vlink=lime olink=blue marginwidth=500 marginheight=-4>x",
        0);
    // The title is text in the page's set: a character it lacks is "?".
    EXPECT_EQ(page->Parser.Title, "Serplow & news \x97 ?");
    // BASE is split in two: href goes to Base and target goes to BaseTarget, both outside the
    // section tree.
    EXPECT_EQ(page->Parser.Base, "http://h/");
    EXPECT_EQ(page->Parser.BaseTarget, "main");
    // Only the low 24 bits, the RGB part, are compared, so whatever the top byte holds does not
    // matter. #102030 is read as hex pairs for red, green and blue.
    EXPECT_EQ(page->List.Background & 0xFFFFFF, RGB(0x10, 0x20, 0x30));
    // link=red is a colour name and becomes pure red in HotSpotColor.
    EXPECT_EQ(page->List.HotSpotColor & 0xFFFFFF, RGB(255, 0, 0));
    // vlink=lime is a colour name and becomes pure green in VisitedColor. olink=blue is given but
    // not checked.
    EXPECT_EQ(page->List.VisitedColor & 0xFFFFFF, RGB(0, 255, 0));
    // LinksActive is expected to be on after this page is parsed.
    EXPECT_TRUE(page->List.LinksActive);
    // marginwidth=500 comes back as 200, so 200 is the ceiling for the stored horizontal margin.
    EXPECT_EQ(page->List.MarginWidth, 200);
    // marginheight=-4 comes back as 0: a negative margin is raised to zero, not kept.
    EXPECT_EQ(page->List.MarginHeight, 0);
}

// Builds the list and parser by hand instead of using BuildPage, so the two callbacks can be
// installed before parsing starts.
TEST(HtmlBuilder, MetaAndSoundHandlersAreCalled) {
    std::string meta, sound;
    // No Measure is set on this list; the test only parses and never lays out.
    TSectionList list;
    ThlParser parser;
    // Each call appends http-equiv, name and content joined by "|" and ended by ";", so the string
    // records both how many calls came and in what order.
    parser.OnMeta = [&](const std::string& eq, const std::string& name,
                        const std::string& content) {
        meta += eq + "|" + name + "|" + content + ";";
    };
    // Records source, loop count and terminate flag in the same "|" and ";" form as the meta
    // handler.
    parser.OnSoundRequest = [&](const std::string& src, int32_t loop, bool terminate) {
        sound += src + "|" + std::to_string(loop) + "|" + (terminate ? "t" : "f") + ";";
    };
    // The third BGSOUND has no src at all. nullptr is passed where BuildPage passes its name list.
    parser.ParseHtml(
        "<meta name=author content=me><bgsound src=a.wav><bgsound src=b.wav loop=3><bgsound>", list,
        nullptr);
    // A META with name but no http-equiv produces one call whose first field is empty.
    EXPECT_EQ(meta, "|author|me;");
    // Exactly two calls: a missing loop attribute gives 1, loop=3 gives 3, and terminate is false
    // both times. The BGSOUND with no src makes no call.
    EXPECT_EQ(sound, "a.wav|1|f;b.wav|3|f;");
}

// Checks that the font stack has a fixed depth. Opening more fonts than it holds leaves the
// current font unchanged, and extra end tags cannot pop below the base font.
TEST(HtmlBuilder, FontStackHoldsTwentyFiveFonts) {
    // 26 nested FONTs: the base font and 24 of them fill the stack, the
    // last two change nothing, and the end tags pop back to the base font,
    // never below it.
    std::string html;
    // Letter i gets size i % 6 + 2, so sizes cycle 2 to 7. For example, i = 22 ('w') gives 6 and i
    // = 23 ('x') gives 7, while i = 24 ('y') would give 2 if it were accepted.
    for (int i = 0; i < 26; ++i)
        html += "<font size=" + std::to_string(i % 6 + 2) + ">" + static_cast<char>('a' + i);
    // Thirty end tags against 26 opens: the four extra closes test that popping stops at the base
    // font. The "!" after them shows which font is left.
    for (int i = 0; i < 30; ++i) html += "</font>";
    html += "!";
    auto page = BuildPage(html, 0);
    // Checks the last block; the reference dynamic_cast throws std::bad_cast if that block is not
    // a TSection.
    const auto& s = dynamic_cast<const TSection&>(*page->List.Sections.back());
    // ASSERT stops the test here, so the FontAt lookups below never run against a buffer of the
    // wrong length.
    ASSERT_EQ(s.Buff, "abcdefghijklmnopqrstuvwxyz!");
    // Letter i sits at buffer index i, so index 22 is 'w', whose FONT size=6 maps to 24 points.
    EXPECT_EQ(s.FontAt(22).TheFont.NormalSize, 24);  // w: step 6
    EXPECT_EQ(s.FontAt(23).TheFont.NormalSize, 36);  // x: step 7, the 25th entry
    // 'y' asked for size 2, which would be much smaller. Keeping 36 shows its FONT was refused,
    // not applied.
    EXPECT_EQ(s.FontAt(24).TheFont.NormalSize, 36);  // y: refused
    EXPECT_EQ(s.FontAt(25).TheFont.NormalSize, 36);  // z: refused
    // Index 26 is "!", after every end tag: it is back at the base 12 points, not beyond it.
    EXPECT_EQ(s.FontAt(26).TheFont.NormalSize, 12);
}

// Builds deeply nested markup of three kinds and checks that the parse keeps all text, the layout
// finishes, and no section level goes past the cap.
TEST(HtmlBuilder, NestingBombsParseAndLayOut) {
    // 100,000 nested tags of each kind: read as if at the nesting cap, so
    // neither the parse nor the layout recurses deeper.
    const struct {
        // The markup repeated for one bomb; its text is always the single letter x, which the test
        // counts.
        const char* open;
        // Repeat count chosen so each bomb has 100,000 nested tags: "<ul><li>x" opens two tags per
        // copy, so 50,000 copies are needed.
        int repeat;
    } bombs[] = {{"<ul><li>x", 50000}, {"<blockquote>x", 100000}, {"<div align=center>x", 100000}};
    for (const auto& b : bombs) {
        std::string html;
        for (int i = 0; i < b.repeat; ++i) html += b.open;
        // Width 300, so layout also runs over the deep tree, not just the parse.
        auto page = BuildPage(html, 300);
        // deepest is the highest Level seen; text counts every 'x' across all text sections.
        int32_t deepest = 0, text = 0;
        for (const auto& block : page->List.Sections)
            if (const auto* s = dynamic_cast<const TSection*>(block.get())) {
                deepest = std::max(deepest, s->Level);
                text += static_cast<int32_t>(std::count(s->Buff.begin(), s->Buff.end(), 'x'));
            }
        // Every x must survive: capping the nesting may flatten the structure but must not drop
        // text.
        EXPECT_EQ(text, b.repeat) << b.open;
        // A positive page height shows the layout pass ran through to the end.
        EXPECT_GT(page->Height, 0) << b.open;
        // Levels may reach kMaxNesting + 1 but no higher, whatever the input depth.
        EXPECT_LE(deepest, kMaxNesting + 1) << b.open;
    }
}

// Feeds lengths at or beyond the int32 range and checks that they are clamped and that layout
// still yields a usable page.
TEST(HtmlBuilder, PageLengthsAreClamped) {
    // height=99999999999 does not fit in 32 bits. Width 600 makes the huge images go through
    // layout too.
    auto page = BuildPage(
        "<img width=2147483647 height=99999999999 hspace=-5 vspace=2000000000>"
        "<img width=2147483647 height=2147483647><ol start=2147483647><li>a<li>b</ol>",
        600);
    // Both images are expected in the first section's Images; the ASSERT on the count guards the
    // indexing below.
    const auto& s = dynamic_cast<const TSection&>(*page->List.Sections[0]);
    ASSERT_EQ(s.Images.size(), 2u);
    // width=2147483647 is held at kMaxPageLength.
    EXPECT_EQ(s.Images[0]->ObjWidth, kMaxPageLength);
    // Spaces are at most 40 pixels.
    EXPECT_EQ(s.Images[0]->HSpace, 5);
    // vspace=2000000000 is cut to 40, and hspace=-5 above comes back as 5.
    EXPECT_EQ(s.Images[0]->VSpace, 40);
    // Even with two images of near-INT_MAX size, layout ends with a positive height.
    EXPECT_GT(page->Height, 0);
    // The last block is item b. It would follow start=2147483647, one past the int32 maximum, so
    // it must carry kMaxListNumber.
    const auto& b = dynamic_cast<const TSection&>(*page->List.Sections.back());
    EXPECT_EQ(b.ListNumb, kMaxListNumber);
}

// Layout dumps at 200 pixels with the fixed metrics: block Y and heights,
// lines (x, y, height, room for objects, first character and length),
// floats, then the display list.
const Row kLayoutDumps[] = {
    {"Hello world, this is a paragraph that wraps at two hundred pixels.",
     "Section y=0 height=45 draw=45 curs=0+66\n"
     "  line x=0 y=0 ht=15 before=0 after=0 imght=15 start=0 len=23 \"Hello world, this is a "
     "\"\n"
     "  line x=0 y=15 ht=15 before=0 after=0 imght=15 start=23 len=28 \"paragraph that wraps "
     "at two \"\n"
     "  line x=0 y=30 ht=15 before=0 after=0 imght=15 start=51 len=15 \"hundred pixels.\"\n"
     "height 45 max 200\n"
     "text 0,12 #000000 Times New Roman/12/0/0 \"Hello world, this is a \"\n"
     "text 0,27 #000000 Times New Roman/12/0/0 \"paragraph that wraps at two \"\n"
     "text 0,42 #000000 Times New Roman/12/0/0 \"hundred pixels.\"\n"
     ""},
    {"<p align=center>Centered words here<p align=right>right side",
     "Section y=0 height=0 draw=0 curs=0+0\n"
     "ParagraphSpace y=0 height=14 draw=14 curs=0+0\n"
     "Section y=14 height=15 draw=15 curs=0+19\n"
     "  line x=33 y=14 ht=15 before=0 after=0 imght=15 start=0 len=19 \"Centered words here\"\n"
     "ParagraphSpace y=29 height=14 draw=14 curs=19+0\n"
     "Section y=43 height=15 draw=15 curs=19+10\n"
     "  line x=129 y=43 ht=15 before=0 after=0 imght=15 start=0 len=10 \"right side\"\n"
     "height 58 max 200\n"
     "text 33,26 #000000 Times New Roman/12/0/0 \"Centered words here\"\n"
     "text 129,55 #000000 Times New Roman/12/0/0 \"right side\"\n"
     ""},
    {"<center>averyveryverylongwordthatoverflowsthewidth here</center>",
     "Section y=0 height=0 draw=0 curs=0+0\n"
     "Section y=0 height=30 draw=30 curs=0+47\n"
     "  line x=0 y=0 ht=15 before=0 after=0 imght=15 start=0 len=43 "
     "\"averyveryverylongwordthatoverflowsthewidth \"\n"
     "  line x=86 y=15 ht=15 before=0 after=0 imght=15 start=43 len=4 \"here\"\n"
     "Section y=30 height=0 draw=0 curs=47+0\n"
     "height 30 max 294\n"
     "text 0,12 #000000 Times New Roman/12/0/0 \"averyveryverylongwordthatoverflowsthewidth "
     "\"\n"
     "text 86,27 #000000 Times New Roman/12/0/0 \"here\"\n"
     ""},
    {"<img align=left width=50 height=40>Text beside the float that wraps around it fine<br "
     "clear=left>below",
     "Section y=0 height=45 draw=45 curs=0+48\n"
     "  line x=55 y=0 ht=15 before=0 after=0 imght=40 start=0 len=17 \"\\4Text beside the \"\n"
     "  line x=55 y=15 ht=15 before=0 after=0 imght=15 start=17 len=17 \"float that wraps \"\n"
     "  line x=55 y=30 ht=15 before=0 after=0 imght=15 start=34 len=14 \"around it fine\"\n"
     "  float 0,0 50x40\n"
     "Section y=45 height=15 draw=15 curs=48+5\n"
     "  line x=0 y=45 ht=15 before=0 after=0 imght=15 start=0 len=5 \"below\"\n"
     "height 60 max 200\n"
     // No picture: the error picture inset in a sunken frame.
     "image 4,4 20,20 #000000 stock 2\n"
     "line 0,0 49,0 #808080\n"
     "line 0,0 0,39 #808080\n"
     "line 0,39 50,39 #FFFFFF\n"
     "line 49,0 49,39 #FFFFFF\n"
     "text 55,12 #000000 Times New Roman/12/0/0 \"Text beside the \"\n"
     "text 55,27 #000000 Times New Roman/12/0/0 \"float that wraps \"\n"
     "text 55,42 #000000 Times New Roman/12/0/0 \"around it fine\"\n"
     "text 0,57 #000000 Times New Roman/12/0/0 \"below\"\n"
     ""},
    {"<img align=right width=30 height=60 hspace=2 vspace=3>x",
     "Section y=0 height=15 draw=66 curs=0+2\n"
     "  line x=0 y=0 ht=15 before=0 after=0 imght=66 start=0 len=2 \"\\4x\"\n"
     "  float 170,3 30x60\n"
     "height 66 max 200\n"
     "image 174,7 190,23 #000000 stock 2\n"
     "line 170,3 199,3 #808080\n"
     "line 170,3 170,62 #808080\n"
     "line 170,62 200,62 #FFFFFF\n"
     "line 199,3 199,62 #FFFFFF\n"
     "text 0,12 #000000 Times New Roman/12/0/0 \"x\"\n"
     ""},
    {"<ol type=A start=27><li>AA<li>AB</ol><ol type=I start=21><li>r</ol><ol "
     "start=0><li>z</ol>",
     "Section y=0 height=0 draw=0 curs=0+0\n"
     "OListItem y=0 height=15 draw=15 curs=0+2\n"
     "  line x=35 y=0 ht=15 before=0 after=0 imght=15 start=0 len=2 \"AA\"\n"
     "OListItem y=15 height=15 draw=15 curs=2+2\n"
     "  line x=35 y=15 ht=15 before=0 after=0 imght=15 start=0 len=2 \"AB\"\n"
     "OListItem y=30 height=15 draw=15 curs=4+1\n"
     "  line x=35 y=30 ht=15 before=0 after=0 imght=15 start=0 len=1 \"r\"\n"
     "OListItem y=45 height=15 draw=15 curs=5+1\n"
     "  line x=35 y=45 ht=15 before=0 after=0 imght=15 start=0 len=1 \"z\"\n"
     "height 60 max 200\n"
     "text 9,12 #000000 Times New Roman/12/0/0 \"AA.\"\n"
     "text 35,12 #000000 Times New Roman/12/0/0 \"AA\"\n"
     "text 9,27 #000000 Times New Roman/12/0/0 \"AB.\"\n"
     "text 35,27 #000000 Times New Roman/12/0/0 \"AB\"\n"
     "text 2,42 #000000 Times New Roman/12/0/0 \"XXI.\"\n"
     "text 35,42 #000000 Times New Roman/12/0/0 \"r\"\n"
     "text 16,57 #000000 Times New Roman/12/0/0 \"0.\"\n"
     "text 35,57 #000000 Times New Roman/12/0/0 \"z\"\n"
     ""},
    {"<ul><li>disc<ul><li>maroon<ul><li>red</ul></ul></ul>",
     "Section y=0 height=0 draw=0 curs=0+0\n"
     "UListItem y=0 height=15 draw=15 curs=0+4\n"
     "  line x=35 y=0 ht=15 before=0 after=0 imght=15 start=0 len=4 \"disc\"\n"
     "UListItem y=15 height=15 draw=15 curs=4+6\n"
     "  line x=70 y=15 ht=15 before=0 after=0 imght=15 start=0 len=6 \"maroon\"\n"
     "UListItem y=30 height=15 draw=15 curs=10+3\n"
     "  line x=105 y=30 ht=15 before=0 after=0 imght=15 start=0 len=3 \"red\"\n"
     "height 45 max 200\n"
     "disc 25,5 30,10 #000080\n"
     "text 35,12 #000000 Times New Roman/12/0/0 \"disc\"\n"
     "disc 60,20 65,25 #800000\n"
     "text 70,27 #000000 Times New Roman/12/0/0 \"maroon\"\n"
     "disc 95,35 100,40 #FF0000\n"
     "text 105,42 #000000 Times New Roman/12/0/0 \"red\"\n"
     ""},
    {"<h1>Big</h1><hr><hr size=4 width=100 align=right><hr color=red noshade>",
     "Section y=0 height=0 draw=0 curs=0+0\n"
     "HeadingSpace y=0 height=16 draw=16 curs=0+0\n"
     "Section y=16 height=30 draw=30 curs=0+3\n"
     "  line x=0 y=16 ht=30 before=0 after=0 imght=30 start=0 len=3 \"Big\"\n"
     "HeadingSpace y=46 height=16 draw=16 curs=3+0\n"
     "HorzLine y=62 height=20 draw=20 curs=3+0\n"
     "HorzLine y=82 height=22 draw=22 curs=3+0\n"
     "HorzLine y=104 height=20 draw=20 curs=3+0\n"
     "height 124 max 200\n"
     "text 0,40 #000000 Times New Roman/24/1/0 \"Big\"\n"
     "line 10,72 10,71 sys16\n"
     "line 10,71 190,71 sys16\n"
     "line 190,71 190,72 #C0C0C0\n"
     "line 190,72 10,72 #C0C0C0\n"
     "line 100,94 100,91 sys16\n"
     "line 100,91 200,91 sys16\n"
     "line 200,91 200,94 #C0C0C0\n"
     "line 200,94 100,94 #C0C0C0\n"
     "fill 10,113 190,115 #FF0000\n"
     ""},
    {"x<sub>2</sub>y<sup>3</sup> <img width=10 height=40 align=top>t<img width=10 height=40 "
     "align=middle>m",
     "Section y=0 height=53 draw=53 curs=0+9\n"
     "  line x=0 y=0 ht=15 before=13 after=25 imght=53 start=0 len=9 \"x2y3 \\4t\\4m\"\n"
     "height 53 max 200\n"
     "text 0,25 #000000 Times New Roman/12/0/0 \"x\"\n"
     "text 7,27 #000000 Times New Roman/9/0/0 \"2\"\n"
     "text 12,25 #000000 Times New Roman/12/0/0 \"y\"\n"
     "text 19,22 #000000 Times New Roman/9/0/0 \"3\"\n"
     "text 24,25 #000000 Times New Roman/12/0/0 \" \"\n"
     // Too small for the error picture: the frames alone.
     "line 31,13 40,13 #808080\n"
     "line 31,13 31,52 #808080\n"
     "line 31,52 41,52 #FFFFFF\n"
     "line 40,13 40,52 #FFFFFF\n"
     "text 41,25 #000000 Times New Roman/12/0/0 \"t\"\n"
     "line 48,6 57,6 #808080\n"
     "line 48,6 48,45 #808080\n"
     "line 48,45 58,45 #FFFFFF\n"
     "line 57,6 57,45 #FFFFFF\n"
     "text 58,25 #000000 Times New Roman/12/0/0 \"m\"\n"
     ""},
    {"<a href=a.htm>linked text</a> plain <b>bold words</b>",
     "Section y=0 height=30 draw=30 curs=0+28\n"
     "  line x=0 y=0 ht=15 before=0 after=0 imght=15 start=0 len=23 \"linked text plain bold "
     "\"\n"
     "  line x=0 y=15 ht=15 before=0 after=0 imght=15 start=23 len=5 \"words\"\n"
     "height 30 max 200\n"
     "text 0,12 #0000FF Times New Roman/12/4/0 \"linked text\"\n"
     "text 77,12 #000000 Times New Roman/12/0/0 \" plain \"\n"
     "text 126,12 #000000 Times New Roman/12/1/0 \"bold \"\n"
     "text 0,27 #000000 Times New Roman/12/1/0 \"words\"\n"
     ""},
    {"<nobr>no break in this long run here</nobr> then free text",
     "Section y=0 height=30 draw=30 curs=0+45\n"
     "  line x=0 y=0 ht=15 before=0 after=0 imght=15 start=0 len=31 "
     "\"no\\160break\\160in\\160this\\160long\\160run\\160here \"\n"
     "  line x=0 y=15 ht=15 before=0 after=0 imght=15 start=31 len=14 \"then free text\"\n"
     "height 30 max 210\n"
     "text 0,12 #000000 Times New Roman/12/0/0 \"no break in this long run here \"\n"
     "text 0,27 #000000 Times New Roman/12/0/0 \"then free text\"\n"
     ""},
    {"<body bgcolor=black><ul><li>circle</ul>",
     "Section y=0 height=0 draw=0 curs=0+0\n"
     "UListItem y=0 height=15 draw=15 curs=0+6\n"
     "  line x=35 y=0 ht=15 before=0 after=0 imght=15 start=0 len=6 \"circle\"\n"
     "height 15 max 200\n"
     "circle 25,5 30,10 #000000\n"
     "text 35,12 #000000 Times New Roman/12/0/0 \"circle\"\n"
     ""},
};

// Lays each row out at 200 pixels and compares the full LayoutDump: blocks, lines, floats, height,
// widest line and display list. The widest line can exceed 200, as the row with the unbreakable
// word shows with max 294.
TEST(HtmlLayout, LayoutDumps) {
    for (const auto& r : kLayoutDumps) {
        // Width 200 is the width the layout tables were written for; changing it invalidates every
        // expected dump.
        auto page = BuildPage(r.html, 200);
        // The markup goes into the failure message to show which row differs.
        EXPECT_EQ(testing::LayoutDump(*page), r.dump) << r.html;
    }
}

}  // namespace
}  // namespace html

namespace html {
namespace {

// Checks that SCRIPT bodies go whole to OnScript and never enter the tree, with or without a
// handler installed.
TEST(HtmlBuilder, ScriptsGoToTheScriptHandler) {
    // Three scripts: one with a name, a language, a mixed-case end tag with a blank before ">";
    // one whose body opens a comment; and one never closed.
    const char* page =
        "<script name=s language=JavaScript>if (a<b) x();\r\n<!-- c -->\n</ScRiPt >"
        "after<script><!-- hide </script><script>open";
    struct Call {
        std::string Name, Language, Text;
    };
    std::vector<Call> calls;
    // Built by hand instead of with BuildPage so OnScript is set before parsing. The Measure
    // pointer must then be set here, as BuildPage does.
    testing::TPage with;
    with.List.Measure = &with.Measure;
    // Each view is copied into an owning string right away, since a string_view only borrows its
    // characters.
    with.List.OnScript = [&](std::string_view n, std::string_view l, std::string_view t) {
        calls.push_back({std::string(n), std::string(l), std::string(t)});
    };
    with.Parser.ParseHtml(page, with.List, &with.Names);
    // Exactly three calls: one per script, including the unclosed one.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Name, "s");
    EXPECT_EQ(calls[0].Language, "JavaScript");
    // Comments stay in the text; line ends come as CR LF.
    EXPECT_EQ(calls[0].Text, "if (a<b) x();\r\n<!-- c -->\r\n");
    // A comment opening the body is part of it and hides no end tag.
    EXPECT_EQ(calls[1].Text, "<!-- hide ");
    // An unclosed script ends with the page.
    EXPECT_EQ(calls[2].Text, "open");
    // Without a handler the body is read past all the same.
    auto without = testing::BuildPage(page, 0);
    // For both the handled page and the page built with no handler, the script text "x()" is
    // missing from the tree dump.
    for (auto* p : {&with, without.get()})
        EXPECT_EQ(DumpTree(p->List).find("x()"), std::string::npos);
    // The text after the first script still reaches the tree as its own quoted "after", so reading
    // the script does not swallow what follows.
    EXPECT_NE(DumpTree(with.List).find("\"after\""), std::string::npos);
}

}  // namespace
}  // namespace html
