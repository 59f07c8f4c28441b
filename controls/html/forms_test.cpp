/*
 * Tests form controls built from parsed pages. They check which kind each tag and TYPE makes, how
 * controls join their form and their section, and where layout puts them. They also check which
 * controls a draw shows, how a radio button takes its background, how an image control answers a
 * hit, and what a submission sends. The rest cover radios, reset and image buttons, the sizes of
 * lists and text areas, and the cap on how many controls a page makes. Pages come from BuildPage,
 * which parses and lays out at the given width, so the sizes checked below follow from its fake
 * text metrics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/html/document_test_support.h"
#include "controls/html/forms.h"
#include "controls/html/imageobj.h"
#include "controls/html/symbols.h"

namespace html {
namespace {

using testing::BuildPage;

TEST(HtmlForms, ControlKinds) {
    using K = TFormControlKind;
    // Each row is a tag, its TYPE and an optional extra attribute written as "multiple" or
    // "size=N". The "PassWord" row shows TYPE matches whatever its case, and "file" and a missing
    // TYPE both fall back to an edit.
    const struct {
        Symbol Sy;
        const char* Type;  // null: no TYPE
        const char* Extra;
        K Kind;
    } rows[] = {
        {InputSy, "text", nullptr, K::Edit},         {InputSy, "PassWord", nullptr, K::Password},
        {InputSy, "submit", nullptr, K::Submit},     {InputSy, "reset", nullptr, K::Reset},
        {InputSy, "button", nullptr, K::Button},     {InputSy, "radio", nullptr, K::Radio},
        {InputSy, "checkbox", nullptr, K::CheckBox}, {InputSy, "hidden", nullptr, K::Hidden},
        {InputSy, "image", nullptr, K::Image},       {InputSy, "file", nullptr, K::Edit},
        {InputSy, nullptr, nullptr, K::Edit},        {SelectSy, nullptr, nullptr, K::ComboBox},
        {SelectSy, nullptr, "multiple", K::ListBox}, {SelectSy, nullptr, "size=3", K::ListBox},
        {SelectSy, nullptr, "size=1", K::ComboBox},  {TextAreaSy, nullptr, nullptr, K::TextArea},
    };
    for (const auto& r : rows) {
        TAttributeList attrs;
        if (r.Type) attrs.Add(std::make_unique<TAttribute>(TypeSy, r.Type, 0));
        if (r.Extra && std::string(r.Extra) == "multiple")
            attrs.Add(std::make_unique<TAttribute>(MultipleSy, "", 0));
        // A "size=" prefix (rfind at 0 tests the start) gives a SIZE attribute whose text and
        // number are what follows. So "size=3" adds text "3" and value 3, making a list box, while
        // "size=1" stays a combo box.
        if (r.Extra && std::string(r.Extra).rfind("size=", 0) == 0)
            attrs.Add(std::make_unique<TAttribute>(SizeSy, r.Extra + 5, std::stoi(r.Extra + 5)));
        EXPECT_EQ(FormControlKindOf(r.Sy, attrs), r.Kind) << (r.Type ? r.Type : "") << r.Extra;
    }
}

TEST(HtmlForms, ControlsJoinTheirFormAndTheirBlock) {
    // METHOD=postal is expected to come out as "post". The hidden control counts among the form's
    // four controls but not among its non-hidden ones.
    auto page = BuildPage(
        "<form method=postal action=a.cgi target=t><input name=q value=x>"
        "<input type=hidden name=h value=1><input type=checkbox name=c>"
        "<nobr><input type=submit name=s value=go></nobr></form><input name=outside>",
        600);
    TSectionList& list = page->List;
    ASSERT_EQ(list.FormList.size(), 2u);
    const ThtmlForm& form = *list.FormList[0];
    EXPECT_EQ(form.Method, "post");
    EXPECT_EQ(form.Action, "a.cgi");
    EXPECT_EQ(form.Target, "t");
    ASSERT_EQ(form.ControlList.size(), 4u);
    EXPECT_EQ(form.NonHiddenCount, 3);
    EXPECT_EQ(form.ControlList[2]->Value, "on");  // a check box without VALUE
    // A control outside any FORM belongs to an unnamed one.
    EXPECT_EQ(list.FormList[1]->Method, "Get");
    EXPECT_EQ(list.FormList[1]->ControlList[0]->Name, "outside");
    // The hidden control has no character and is not listed.
    EXPECT_EQ(list.FormControlList.size(), 4u);
    const auto& s = dynamic_cast<const TSection&>(*list.Sections[0]);
    EXPECT_EQ(s.Buff, std::string("\2\2\6\2"));
    // The section's own control list holds five, one more than the flat list, so it also keeps the
    // hidden control.
    EXPECT_EQ(s.FormControls.size(), 5u);

    // Clearing the list drops the forms and the flat control list together.
    list.Clear();
    EXPECT_TRUE(list.FormList.empty());
    EXPECT_TRUE(list.FormControlList.empty());
}

TEST(HtmlForms, ControlsTakeRoomOnTheirLine) {
    // An edit sits on the line's bottom, a check box on the baseline.
    auto page = BuildPage("a<input size=4>b<input type=checkbox>c", 600);
    const auto& s = dynamic_cast<const TSection&>(*page->List.Sections[0]);
    const auto& edit = *s.FormControls[0];
    const auto& box = *s.FormControls[1];
    ASSERT_EQ(s.Lines.size(), 1u);
    EXPECT_EQ(edit.ObjHeight, 20);
    // The 20-high edit raises the line by 20 - 15 = 5 above its text and sits at the top. The
    // 13-high box ends at 5 + 12, the baseline. Each letter is 7 wide, so the edit starts after
    // "a" at 7 and the box after the edit and "b".
    EXPECT_EQ(s.Lines[0].SpaceBefore, 20 - 15);
    EXPECT_EQ(edit.DrawY, 0);
    EXPECT_EQ(box.DrawY, 5 + 12 - 13);  // its bottom on the baseline
    EXPECT_EQ(edit.DrawX, 7);
    EXPECT_EQ(box.DrawX, 7 + edit.ObjWidth + 7);
    EXPECT_EQ(page->Height, 20);
}

TEST(HtmlForms, ControlsThePaintDoesNotReachAreHidden) {
    auto page = BuildPage("<input name=a><p>x<p>x<p>x<p>x<p><input name=b>", 600);
    TSectionList& list = page->List;
    ASSERT_EQ(list.FormControlList.size(), 2u);
    TFormControlObj& a = *list.FormControlList[0];
    TFormControlObj& b = *list.FormControlList[1];
    TDisplayList display;
    // Draw records in each control whether it shows and where (Top, Left), relative to the clip
    // after the Y offset.
    list.Draw(display, {0, 0, 600, 1000}, 6000, 0, 0);
    EXPECT_TRUE(a.Visible && b.Visible);
    EXPECT_EQ(a.Top, 0);

    // Scrolled so that only the second one shows.
    list.SetYOffset(b.DrawY);
    // A 30-high clip after scrolling to the second control's DrawY leaves the first one above it.
    list.Draw(display, {0, 0, 600, 30}, 6000, 0, 0);
    EXPECT_FALSE(a.Visible);
    EXPECT_TRUE(b.Visible);
    EXPECT_EQ(b.Top, 0);

    // While a control has the focus the others wait off screen instead.
    struct TFocused : TFormControlObj {
        using TFormControlObj::TFormControlObj;
        // Every control of this page claims the focus, so the draw keeps unreached controls
        // visible but parks them at kOffScreenLeft instead of hiding them.
        bool HasFocus() const override { return true; }
    };
    // The factory must be in place before parsing, so this page is built empty and then parsed and
    // laid out by hand. Each control it makes is a TFocused.
    auto focused = BuildPage("", 0);
    focused->List.MakeFormControl = [&](TFormControlKind kind, const TAttributeList& attrs,
                                        int32_t pos) -> std::unique_ptr<TFormControlObj> {
        return std::make_unique<TFocused>(&focused->List, kind, attrs, pos);
    };
    focused->Parser.ParseHtml("<input name=a><p>x<p>x<p>x<p>x<p><input name=b>", focused->List,
                              &focused->Names);
    focused->Layout(600);
    TFormControlObj& fa = *focused->List.FormControlList[0];
    TFormControlObj& fb = *focused->List.FormControlList[1];
    focused->List.SetYOffset(fb.DrawY);
    focused->List.Draw(display, {0, 0, 600, 30}, 6000, 0, 0);
    EXPECT_TRUE(fa.Visible);
    EXPECT_EQ(fa.Left, kOffScreenLeft);
    EXPECT_EQ(fb.Left, 0);
}

TEST(HtmlForms, ARadioButtonShowsItsCellsBackground) {
    auto page = BuildPage("<body bgcolor=#102030><input type=radio name=r>", 600);
    TSectionList& list = page->List;
    TFormControlObj& radio = *list.FormControlList[0];
    ASSERT_EQ(radio.MyCell, &list);
    // With BkGnd off, the radio takes the body's BGCOLOR; with it on, it takes the cell's own
    // BkColor. Only the low 24 bits are compared.
    for (bool own : {false, true}) {
        list.BkGnd = own;
        list.BkColor = RGB(1, 2, 3);
        TDisplayList display;
        list.Draw(display, {0, 0, 600, 100}, 6000, 0, 0);
        const auto it = std::find_if(display.Items.begin(), display.Items.end(), [](const auto& i) {
            return i.What == TDisplayItem::Kind::Control;
        });
        ASSERT_NE(it, display.Items.end());
        EXPECT_EQ(it->BkColor & 0xFFFFFF, own ? RGB(1, 2, 3) : RGB(0x10, 0x20, 0x30));
    }
}

TEST(HtmlForms, AnImageControlAnswersAsTheControl) {
    // The image file is handed to BuildPage by name together with its contents.
    auto page =
        BuildPage("<input type=image name=go src=p.bmp>", 600, false, {{"p.bmp", "BM 20x10"}});
    TSectionList& list = page->List;
    const auto& s = dynamic_cast<const TSection&>(*list.Sections[0]);
    ASSERT_EQ(s.Buff, std::string("\4"));
    const auto& image = dynamic_cast<const TImageObj&>(*s.Images[0]);
    ASSERT_NE(image.MyFormControl, nullptr);
    EXPECT_EQ(image.MyFormControl->Kind, TFormControlKind::Image);
    TUrlTarget link;
    // A point 4 right and 3 down inside the image is no link, but it records the image's control
    // and the point relative to the image.
    EXPECT_FALSE(list.UrlAt(image.DrawX + 4, image.DrawY + 3, link));
    EXPECT_EQ(list.UrlFormControl, image.MyFormControl);
    EXPECT_EQ(list.UrlFormX, 4);
    EXPECT_EQ(list.UrlFormY, 3);
}

// Records the arguments of the last submission the list reported, and how many there were.
struct TSubmission {
    std::string Action, Method;
    std::vector<std::string> Pairs;
    int Count = 0;
};

// The callback keeps a reference to into, which must outlive any submission the list makes. The
// second and third arguments are ignored.
void Capture(TSectionList& list, TSubmission& into) {
    list.OnFormSubmit = [&into](const std::string& action, const std::string&, const std::string&,
                                const std::string& method, const std::vector<std::string>& pairs) {
        into.Action = action;
        into.Method = method;
        into.Pairs = pairs;
        ++into.Count;
    };
}

// Returns the nth control, counting from 0, whose name matches exactly. The post-decrement counts
// matches down, so nth 1 skips the first. It throws rather than returning null when there are
// fewer matches.
TFormControlObj& ControlNamed(TSectionList& list, const std::string& name, size_t nth = 0) {
    for (TFormControlObj* c : list.FormControlList)
        if (c->Name == name && nth-- == 0) return *c;
    throw std::runtime_error("no control " + name);
}

// Submissions: each control's lines in order, then the clicked button's
// Name=Value; unchecked boxes and empty lines add nothing.
TEST(HtmlForms, Submissions) {
    // Row two: WRAP=SOFT joins the text's lines, and a submit without VALUE sends "s=". Row three:
    // the default keeps the break as CR LF, and an unnamed submit sends nothing. Row four: an
    // option's VALUE wins over its text, and a multiple list sends one pair per selected option.
    // Row five: with no option selected, the first one goes.
    const struct {
        const char* html;
        const char* button;  // the control clicked
        std::vector<std::string> pairs;
    } rows[] = {
        {"<form action=go><input name=q value=text><input type=checkbox name=c checked>"
         "<input type=checkbox name=u><input type=submit name=s value=go></form>",
         "s",
         {"q=text", "c=on", "s=go"}},
        {"<form><textarea name=t wrap=SOFT>a\nb</textarea><input type=submit name=s></form>",
         "s",
         {"t=ab", "s="}},
        {"<form><textarea name=t>a\nb</textarea><input type=submit></form>", "", {"t=a\r\nb"}},
        {"<form><input type=hidden name=h value=1><select name=l><option>x<option value=7 "
         "selected>y</select><select name=m multiple><option selected>a<option>b<option "
         "selected>c</select><input type=submit></form>",
         "",
         {"h=1", "l=7", "m=a", "m=c"}},
        {"<form><select name=l><option>first<option>second</select><input type=submit></form>",
         "",
         {"l=first"}},
        // References in the page's set; a character it lacks is "?" there.
        {"<form><select name=l><option>a &mdash; &alpha;</select><textarea name=t>&ndash;&beta;"
         "</textarea><input type=submit></form>",
         "",
         {"l=a \x97 ?", "t=\x96?"}},
    };
    for (const auto& r : rows) {
        auto page = BuildPage(r.html, 600);
        TSubmission sub;
        Capture(page->List, sub);
        TFormControlObj* submit = nullptr;
        // The last submit in document order is clicked through its form's ControlClicked, which
        // must fire the callback exactly once.
        for (TFormControlObj* c : page->List.FormControlList)
            if (c->Kind == TFormControlKind::Submit) submit = c;
        ASSERT_NE(submit, nullptr) << r.html;
        submit->MyForm->ControlClicked(*submit);
        EXPECT_EQ(sub.Count, 1) << r.html;
        EXPECT_EQ(sub.Pairs, r.pairs) << r.html;
    }
}

// Radio buttons exclude each other per form and name (any case); reset
// restores every control of its form; an image button submits its click
// point once.
TEST(HtmlForms, RadiosResetAndImageButtons) {
    auto page = BuildPage(
        "<form><input type=radio name=r value=1 checked><input type=radio name=R value=2>"
        "<input name=e value=start><input type=reset name=x></form>"
        "<form><input type=radio name=r value=3 checked><input type=image name=i src=b.bmp>"
        "</form>",
        600);
    TSectionList& list = page->List;
    // r and R share a form and differ only in case, so they make one group. The second r lies in
    // the other form.
    TFormControlObj& r1 = ControlNamed(list, "r");
    TFormControlObj& r2 = ControlNamed(list, "R");
    TFormControlObj& r3 = ControlNamed(list, "r", 1);
    EXPECT_TRUE(r1.Checked);
    r2.MyForm->ControlClicked(r2);
    EXPECT_TRUE(r2.Checked);
    EXPECT_FALSE(r1.Checked);
    EXPECT_TRUE(r3.Checked);  // another form's

    TFormControlObj& edit = ControlNamed(list, "e");
    // The edit's Text is changed directly before reset, which brings back its VALUE and the
    // initial CHECKED states.
    edit.Text = "typed";
    TFormControlObj& reset = ControlNamed(list, "x");
    reset.MyForm->ControlClicked(reset);
    EXPECT_EQ(edit.Text, "start");
    EXPECT_TRUE(r1.Checked);
    EXPECT_FALSE(r2.Checked);

    TSubmission sub;
    Capture(list, sub);
    // The image button is the second control of the second form. Its click point is set directly
    // before the click.
    TFormControlObj& image = *list.FormList[1]->ControlList[1];
    image.XPos = 4;
    image.YPos = 9;
    image.MyForm->ControlClicked(image);
    EXPECT_EQ(sub.Pairs, (std::vector<std::string>{"r=3", "i.x=4", "i.y=9"}));
    // The point is cleared to -1 once sent, so a later submission of the same form sends no
    // coordinates.
    EXPECT_EQ(image.XPos, -1);
    image.MyForm->SubmitTheForm("");
    EXPECT_EQ(sub.Pairs, (std::vector<std::string>{"r=3"}));
}

// Sizes from "A" (the fake metrics: width 7, line 13 at size 10): a SELECT
// with SIZE=3 is a list three rows high, without SIZE as many rows as
// options up to 8; widths follow the longest option.
TEST(HtmlForms, ListAndTextAreaSizes) {
    auto page = BuildPage(
        "<select name=a size=3><option>x<option>y</select>"
        "<select name=b multiple><option>one<option>two<option>three</select>"
        "<select name=c><option>longer text</select><textarea name=d rows=2 cols=4></textarea>",
        600);
    TSectionList& list = page->List;
    TTextMeasure& m = page->Measure;
    // This is the font the controls measure with: the list's PRE face, fixed, at size 10.
    TMyFont font;
    font.Name = list.PreFontName;
    font.Fixed = true;
    font.NormalSize = font.Size = 10;
    const int32_t a = m.Extent(font, "A"), ht = m.Metrics(font).Height;
    TFormControlObj& l3 = ControlNamed(list, "a");
    EXPECT_EQ(l3.Kind, TFormControlKind::ListBox);
    EXPECT_EQ(l3.ObjHeight, 3 * ht);
    EXPECT_EQ(l3.ObjWidth, 3 * a + 15);
    TFormControlObj& multi = ControlNamed(list, "b");
    EXPECT_EQ(multi.ObjHeight, 3 * ht);
    // Trace: the multiple list has three options, so three rows. Its widest option "three" is five
    // widths plus 15. The combo's "longer text" is eleven widths plus 30, and COLS=4 and ROWS=2
    // give four widths and two lines, each plus 5.
    EXPECT_EQ(multi.ObjWidth, 5 * a + 15);
    TFormControlObj& combo = ControlNamed(list, "c");
    EXPECT_EQ(combo.Kind, TFormControlKind::ComboBox);
    EXPECT_EQ(combo.ObjWidth, 11 * a + 30);
    TFormControlObj& area = ControlNamed(list, "d");
    EXPECT_EQ(area.ObjWidth, 4 * a + 5);
    EXPECT_EQ(area.ObjHeight, 2 * ht + 5);
}

// A page of many controls makes the first thousand and no more; the
// bodies of the rest are still read past.
TEST(HtmlForms, ControlsAreCapped) {
    std::string html;
    // 1200 rounds of an edit and a one-option list make 2400 controls, of which 1000 are kept. The
    // TEXTAREA and "end" come after all of them.
    for (int i = 0; i < 1200; ++i) html += "<input name=e><select><option>o</select>";
    auto page = BuildPage(html + "<textarea>t</textarea>end", 0);
    EXPECT_EQ(page->List.FormControlList.size(), 1000u);
    const std::string tree = DumpTree(page->List);
    // No option shows in the dump, yet the text after the capped controls still arrives.
    EXPECT_EQ(tree.find("<option"), std::string::npos);
    EXPECT_NE(tree.find("end\""), std::string::npos);
}

}  // namespace
}  // namespace html
