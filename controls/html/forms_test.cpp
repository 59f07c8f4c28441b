#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "controls/html/document_test_support.h"
#include "controls/html/forms.h"
#include "controls/html/imageobj.h"
#include "controls/html/symbols.h"

namespace html {
namespace {

using testing::BuildPage;

TEST(HtmlForms, ControlKinds) {
    using K = TFormControlKind;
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
        if (r.Extra && std::string(r.Extra).rfind("size=", 0) == 0)
            attrs.Add(std::make_unique<TAttribute>(SizeSy, r.Extra + 5, std::stoi(r.Extra + 5)));
        EXPECT_EQ(FormControlKindOf(r.Sy, attrs), r.Kind) << (r.Type ? r.Type : "") << r.Extra;
    }
}

TEST(HtmlForms, ControlsJoinTheirFormAndTheirBlock) {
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
    EXPECT_EQ(s.FormControls.size(), 5u);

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
    list.Draw(display, {0, 0, 600, 1000}, 6000, 0, 0);
    EXPECT_TRUE(a.Visible && b.Visible);
    EXPECT_EQ(a.Top, 0);

    // Scrolled so that only the second one shows.
    list.SetYOffset(b.DrawY);
    list.Draw(display, {0, 0, 600, 30}, 6000, 0, 0);
    EXPECT_FALSE(a.Visible);
    EXPECT_TRUE(b.Visible);
    EXPECT_EQ(b.Top, 0);

    // While a control has the focus the others wait off screen instead.
    struct TFocused : TFormControlObj {
        using TFormControlObj::TFormControlObj;
        bool HasFocus() const override { return true; }
    };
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
    auto page =
        BuildPage("<input type=image name=go src=p.bmp>", 600, false, {{"p.bmp", "BM 20x10"}});
    TSectionList& list = page->List;
    const auto& s = dynamic_cast<const TSection&>(*list.Sections[0]);
    ASSERT_EQ(s.Buff, std::string("\4"));
    const auto& image = dynamic_cast<const TImageObj&>(*s.Images[0]);
    ASSERT_NE(image.MyFormControl, nullptr);
    EXPECT_EQ(image.MyFormControl->Kind, TFormControlKind::Image);
    TUrlTarget link;
    EXPECT_FALSE(list.UrlAt(image.DrawX + 4, image.DrawY + 3, link));
    EXPECT_EQ(list.UrlFormControl, image.MyFormControl);
    EXPECT_EQ(list.UrlFormX, 4);
    EXPECT_EQ(list.UrlFormY, 3);
}

}  // namespace
}  // namespace html
