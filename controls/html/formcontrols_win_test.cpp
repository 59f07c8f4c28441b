// Forms and tables in the viewer under Wine: the window controls stand
// where their characters paint, follow the scrolling and the focus, and
// submit, reset and group as a user drives them with messages; a bordered
// table paints its colours into a bitmap.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/common/timers_testing.h"
#include "controls/html/formcontrols_win.h"
#include "controls/html/htmlview_testing_win.h"
#include "controls/html/htmlview_win.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/layout.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"

namespace html {
namespace {

namespace gt = gui::testing;

// Drives a viewer form built from kLayout with window messages and checks how its form controls
// are placed, scrolled, focused and submitted. The fixture records every OnFormSubmit call in
// submissions_ and installs fake timers for its whole life. Load and ScrollTo each change the
// view, force the paint panel to repaint, then pump messages, because the paint is what places or
// hides the window controls. Tests reach a control by its index in the document's FormControlList.
// Submissions arrive through the message loop, so Submission(n) pumps until the n-th one is
// recorded.
constexpr char kLayout[] = R"(object FormsForm: TForm
  Left = 60
  Top = 60
  Width = 520
  Height = 400
  Caption = 'Forms'
  object View: ThtmlView
    Left = 0
    Top = 0
    Width = 500
    Height = 340
    DefBackground = clWhite
    BorderStyle = htSingle
    ScrollBars = ssVertical
  end
end
)";

// Eleven controls in page order: edit q, password pw, check box c, radios r=1 and r=2, list box s,
// combo d, text area t, then submit, reset and plain buttons (indices 8 to 10); tests index
// Controls() by this order, so Hosted(4) is the second radio.
constexpr char kFormPage[] =
    "<form action=\"find.cgi\" method=\"post\">"
    "<p>Name <input name=q value=hello size=10> Secret <input type=password name=pw>"
    "<p>Check <input type=checkbox name=c checked> Radio <input type=radio name=r value=1 "
    "checked> <input type=radio name=r value=2>"
    "<p><select name=s size=3><option>one<option value=2>two<option>three</select> "
    "<select name=d><option>a<option selected>b</select>"
    "<p><textarea name=t rows=2 cols=12>line one\nline two</textarea>"
    "<p><input type=submit name=go value=Go> <input type=reset> <input type=button "
    "value=Press></form>";

// Filler of count paragraphs; forty of them push a following control below the visible panel, so
// the first paint does not reach it.
std::string Paragraphs(int count) {
    std::string page;
    for (int i = 0; i < count; ++i)
        page += "<p>Paragraph " + std::to_string(i) + " with words enough to fill a line.</p>";
    return page;
}

// One OnFormSubmit call as recorded: action, method and the results list's lines in order, without
// the target and encoding type.
struct TSubmission {
    std::string Action, Method;
    std::vector<std::string> Pairs;
};

class HtmlForms : public testing::ViewerFormTest {
  protected:
    HtmlForms() : ViewerFormTest(kLayout) {}
    void BeforeShow() override {
        // The two unnamed string parameters, target and encoding type, are ignored.
        view_->OnFormSubmit = [this](runtime::TObject*, const std::string& action,
                                     const std::string&, const std::string&,
                                     const std::string& method, runtime::TStringList* results) {
            // The handler owns the results list, so it is freed here once every line has been
            // copied out.
            std::unique_ptr<runtime::TStringList> owned(results);
            TSubmission s{action, method, {}};
            for (int i = 0; i < owned->Count(); ++i) s.Pairs.push_back(owned->Strings(i));
            submissions_.push_back(s);
        };
    }

    // Update paints now because the paint places the window controls; Pump then runs the messages
    // it caused before the test reads any position.
    void Load(const std::string& page) {
        view_->LoadFromString(page);
        view_->PaintPanel()->Update();
        gt::Pump();
    }
    // The same repaint-then-pump order as Load, so the controls have been moved or hidden for the
    // new offset before assertions run.
    void ScrollTo(int32_t y) {
        view_->ScrollTo(y);
        view_->PaintPanel()->Update();
        gt::Pump();
    }
    // Window is the control the view positions and Hosted the one that takes clicks and focus;
    // they can differ, as a radio button's parent is a panel.
    std::vector<TFormControlObj*>& Controls() { return view_->Document().FormControlList; }
    gui::TWinControl& Window(size_t i) { return *PlacedControl(*Controls().at(i)); }
    gui::TWinControl& Hosted(size_t i) { return *HostedControl(*Controls().at(i)); }
    // A control parked at kOffScreenLeft stays Visible yet fails here, because its Left is
    // negative.
    bool ShownInPanel(gui::TWinControl& w) {
        return w.Visible() && w.Left() >= 0 && w.Top() >= 0 &&
               w.Top() + w.Height() <= view_->PaintPanel()->Height();
    }
    // The n-th submission, delivered from the message loop.
    TSubmission Submission(size_t n) {
        // EXPECT rather than ASSERT: a missing submission fails the test, but an empty TSubmission
        // is returned instead of reading past the end of the vector.
        EXPECT_TRUE(gt::PumpUntil([&] { return submissions_.size() >= n; }));
        return submissions_.size() >= n ? submissions_[n - 1] : TSubmission{};
    }

    // timersOverride_ is declared after timers_, so it is built once the fakes exist and destroyed
    // before them.
    controls::common::TFakeTimers timers_;
    controls::common::TTimersOverride timersOverride_{timers_};
    std::vector<TSubmission> submissions_;
};

// Joins with "|", so {"a=1", "b=2"} gives "a=1|b=2" and an empty list gives "".
std::string Joined(const std::vector<std::string>& pairs) {
    std::string out;
    for (const std::string& p : pairs) out += (out.empty() ? "" : "|") + p;
    return out;
}

// Each window must match the Control item that the paint emitted for it, in the same order, and
// its size must follow SetHeightWidth.
TEST_F(HtmlForms, EachControlStandsWhereItsCharacterPaintsAtItsSize) {
    Load(kFormPage);
    ASSERT_EQ(Controls().size(), 11u);
    TDisplayList display;
    view_->PaintDocument(display, view_->PaintPanel()->ClientRect());
    std::vector<TDisplayItem> places;
    for (const TDisplayItem& item : display.Items)
        if (item.What == TDisplayItem::Kind::Control) places.push_back(item);
    // One Control item per control: on this short page the paint reaches all eleven.
    ASSERT_EQ(places.size(), Controls().size());
    for (size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i));
        gui::TWinControl& w = Window(i);
        EXPECT_TRUE(w.Visible());
        EXPECT_EQ(w.Parent(), view_->PaintPanel());
        EXPECT_EQ(w.Left(), places[i].X);
        EXPECT_EQ(w.Top(), places[i].Y);
        EXPECT_EQ(w.Width(), places[i].X2 - places[i].X);
        EXPECT_EQ(w.Height(), places[i].Y2 - places[i].Y);
    }
    // The window classes, and the sizes from the fixed font's "A".
    TMyFont fixed;
    fixed.Name = view_->DefPreFontName();
    fixed.Fixed = true;
    fixed.NormalSize = fixed.Size = 10;
    // Measured with the font that SetHeightWidth uses, so the expected sizes follow its formulas.
    const int32_t a = view_->Measure().Extent(fixed, "A");
    const int32_t line = view_->Measure().Metrics(fixed).Height;
    EXPECT_NE(dynamic_cast<gui::TEdit*>(&Hosted(0)), nullptr);
    // SIZE=10 gives a*10+5; the password below has no SIZE, so its default of 20 characters gives
    // a*20+5.
    EXPECT_EQ(Window(0).Width(), a * 10 + 5);
    EXPECT_EQ(Window(0).Height(), 20);
    EXPECT_EQ(static_cast<gui::TEdit&>(Hosted(1)).PasswordChar(), '*');
    EXPECT_EQ(Window(1).Width(), a * 20 + 5);
    EXPECT_TRUE(static_cast<gui::TCheckBox&>(Hosted(2)).Checked());
    EXPECT_EQ(Window(2).Width(), 13);
    auto& radio = dynamic_cast<gui::TRadioButton&>(Hosted(3));
    EXPECT_TRUE(radio.Checked());
    EXPECT_NE(dynamic_cast<gui::TPanel*>(radio.Parent()), nullptr);
    EXPECT_EQ(Window(3).Width(), 13);
    EXPECT_EQ(Window(3).Height(), 14);
    auto& list = dynamic_cast<gui::TListBox&>(Hosted(5));
    EXPECT_EQ(list.Items()->Count(), 3);
    // Lists and memos by their client areas.
    EXPECT_EQ(Window(5).ClientHeight(), line * 3);
    // "three" is the longest option at five characters, so the list is a*5+15 wide.
    EXPECT_EQ(Window(5).ClientWidth(), a * 5 + 15);
    auto& combo = dynamic_cast<gui::TComboBox&>(Hosted(6));
    EXPECT_EQ(combo.Style(), gui::csDropDownList);
    EXPECT_EQ(combo.ItemIndex(), 1);
    // The combo's options "a" and "b" are shorter than the minimum of three, so its width is
    // a*3+30.
    EXPECT_EQ(Window(6).ClientWidth(), a * 3 + 30);
    auto& memo = dynamic_cast<gui::TMemo&>(Hosted(7));
    EXPECT_EQ(memo.Lines()->Count(), 2);
    // rows=2 and cols=12: two lines plus 5 high, a*12+5 wide.
    EXPECT_EQ(Window(7).ClientHeight(), line * 2 + 5);
    EXPECT_EQ(Window(7).ClientWidth(), a * 12 + 5);
    EXPECT_EQ(Window(8).Text(), "Go");
    // A reset without VALUE shows its default caption.
    EXPECT_EQ(Window(9).Text(), "Reset");
    EXPECT_EQ(Window(10).Text(), "Press");
    EXPECT_EQ(Hosted(0).Font()->Name(), view_->DefPreFontName());
}

TEST_F(HtmlForms, ScrollingHidesControlsOrKeepsThemOffScreenWhileOneHasTheFocus) {
    Load("<input name=a>" + Paragraphs(40) + "<p><input name=b>" + Paragraphs(40) +
         "<p><input name=c>");
    ASSERT_EQ(Controls().size(), 3u);
    EXPECT_TRUE(ShownInPanel(Window(0)));
    // The forty paragraphs put b and c beyond the panel, so they stay hidden.
    EXPECT_FALSE(Window(1).Visible());
    EXPECT_FALSE(Window(2).Visible());

    // Scrolls so that b stands 100 pixels below the top, where a is no longer painted.
    ScrollTo(Controls()[1]->DrawY - 100);
    EXPECT_FALSE(Window(0).Visible()) << "the paint no longer reaches it";
    EXPECT_TRUE(ShownInPanel(Window(1)));
    EXPECT_FALSE(Window(2).Visible());
    // A step down by the keys moves the control with the text.
    const int top = Window(1).Top();
    // One key step is expected to move the view, and the control with it, by 16 pixels.
    SendMessageW(view_->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    view_->PaintPanel()->Update();
    gt::Pump();
    EXPECT_TRUE(ShownInPanel(Window(1)));
    EXPECT_EQ(Window(1).Top(), top - 16);

    // With b focused, scrolling back must not hide b or c: both stay Visible but are parked at
    // kOffScreenLeft, where the focus can still reach them, and b keeps the focus.
    Hosted(1).SetFocus();
    gt::Pump();
    ASSERT_TRUE(Hosted(1).Focused());
    ScrollTo(0);
    EXPECT_TRUE(ShownInPanel(Window(0)));
    for (size_t i : {1u, 2u}) {
        EXPECT_TRUE(Window(i).Visible()) << i;
        EXPECT_EQ(Window(i).Left(), kOffScreenLeft) << i;
    }
    EXPECT_TRUE(Hosted(1).Focused());
}

TEST_F(HtmlForms, TabMovesThroughTheControlsAndTheViewFollowsTheFocus) {
    Load("<input name=a>" + Paragraphs(40) + "<p><input name=b>" + Paragraphs(40) +
         "<p><input name=c>");
    Hosted(0).SetFocus();
    gt::Pump();
    ASSERT_EQ(gt::FocusedControl(), &Hosted(0));
    // Each Tab moves the focus to the next control; the view scrolls down (YOff grows) to show it,
    // and the control left behind, no longer painted, is parked off screen.
    for (size_t next : {1u, 2u}) {
        const int32_t before = view_->Document().YOff;
        gt::PressKey(VK_TAB);
        view_->PaintPanel()->Update();
        gt::Pump();
        EXPECT_EQ(gt::FocusedControl(), &Hosted(next)) << next;
        EXPECT_GT(view_->Document().YOff, before) << next;
        EXPECT_TRUE(ShownInPanel(Window(next))) << next;
        EXPECT_EQ(Window(next - 1).Left(), kOffScreenLeft) << next;
    }
}

TEST_F(HtmlForms, EnterSubmitAndResetDriveTheFormInOrder) {
    Load(kFormPage);
    auto& edit = Hosted(0);
    edit.SetFocus();
    gt::Pump();
    // Enter in the edit submits with no extra line, so go=Go is missing from the first submission.
    gt::PressKey(VK_RETURN, {}, &edit);
    TSubmission s = Submission(1);
    EXPECT_EQ(s.Action, "find.cgi");
    EXPECT_EQ(s.Method, "post");
    // The empty password still sends "pw="; the box sends its default "on"; the list with nothing
    // selected sends its first option; the text area's two lines are joined by CRLF.
    EXPECT_EQ(Joined(s.Pairs), "q=hello|pw=|c=on|r=1|s=one|d=b|t=line one\r\nline two");

    edit.SetText("world");
    // After these clicks q is world, r=2 replaces r=1, the unchecked box drops out, and the submit
    // button adds go=Go last.
    gt::Click(Hosted(4));  // the second radio button
    gt::Click(Hosted(2));  // unchecks the box
    gt::Click(Hosted(8));  // submit
    s = Submission(2);
    EXPECT_EQ(Joined(s.Pairs), "q=world|pw=|r=2|s=one|d=b|t=line one\r\nline two|go=Go");
    EXPECT_FALSE(static_cast<gui::TRadioButton&>(Hosted(3)).Checked());

    // Reset brings back every value the page gave.
    gt::Click(Hosted(9));  // reset
    EXPECT_EQ(edit.Text(), "hello");
    EXPECT_TRUE(static_cast<gui::TCheckBox&>(Hosted(2)).Checked());
    EXPECT_TRUE(static_cast<gui::TRadioButton&>(Hosted(3)).Checked());
    EXPECT_FALSE(static_cast<gui::TRadioButton&>(Hosted(4)).Checked());
    gt::Click(Hosted(10));  // a plain button
    gt::Pump();
    EXPECT_EQ(submissions_.size(), 2u) << "neither a reset nor a plain button submits";
}

TEST_F(HtmlForms, RadioButtonsExcludeOnlyInsideTheirForm) {
    Load(
        "<form><input type=radio name=r value=1 checked><input type=radio name=R value=2>"
        "<input type=submit></form>"
        "<form><input type=radio name=r value=3 checked><input type=submit></form>");
    ASSERT_EQ(Controls().size(), 5u);
    // Clicking R unchecks r in the same form because names compare in any case, but r in the
    // second form stays checked.
    gt::Click(Hosted(1));
    const auto checked = [&](size_t i) {
        return static_cast<gui::TRadioButton&>(Hosted(i)).Checked();
    };
    EXPECT_FALSE(checked(0));
    EXPECT_TRUE(checked(1));
    EXPECT_TRUE(checked(3)) << "another form's button of that name";
    gt::Click(Hosted(2));
    // Each submit sends only its own form's controls, and an unnamed submit adds no line of its
    // own.
    EXPECT_EQ(Joined(Submission(1).Pairs), "R=2");
    gt::Click(Hosted(4));
    EXPECT_EQ(Joined(Submission(2).Pairs), "r=3");
}

TEST_F(HtmlForms, AnImageButtonSubmitsThePointClickedInsideIt) {
    Load(
        "<form action=map.cgi><input type=hidden name=h value=1>"
        "<input type=image name=pic src=\"missing.gif\" width=40 height=30></form>");
    // Image controls have no window: the document's list holds it with its image.
    ASSERT_EQ(Controls().size(), 1u);
    // An image control has no window; its Image is the floating image that stands for it.
    const TFloatingObj* image = Controls()[0]->Image;
    ASSERT_NE(image, nullptr);
    const HWND panel = view_->PaintPanel()->Handle();
    // Only x gains the view's margin; the point lies 5 and 7 pixels inside the image, which become
    // pic.x=5 and pic.y=7.
    const LPARAM at = MAKELPARAM(image->DrawX + view_->MarginWidth() + 5, image->DrawY + 7);
    SendMessageW(panel, WM_MOUSEMOVE, 0, at);
    EXPECT_EQ(view_->PaintPanel()->Cursor(), crHtmlHand);
    SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(panel, WM_LBUTTONUP, 0, at);
    const TSubmission s = Submission(1);
    EXPECT_EQ(s.Action, "map.cgi");
    // The hidden h=1 comes first, then the image's two lines prefixed by its name.
    EXPECT_EQ(Joined(s.Pairs), "h=1|pic.x=5|pic.y=7");
}

// The controls live as long as their page: loading another while one has
// the focus frees their windows, and the new page's control works.
TEST_F(HtmlForms, AnotherPageTakesThePlaceOfTheControls) {
    Load(kFormPage);
    Hosted(0).SetFocus();
    gt::Pump();
    Load("<form action=next><input name=n value=v></form>");
    ASSERT_EQ(Controls().size(), 1u);
    // Only the new page's single window is left on the panel.
    EXPECT_EQ(view_->PaintPanel()->ControlCount(), 1);
    Hosted(0).SetFocus();
    gt::Pump();
    gt::PressKey(VK_RETURN, {}, &Hosted(0));
    EXPECT_EQ(Joined(Submission(1).Pairs), "n=v");
}

// Of 1005 check boxes only the first 1000 get controls, both in the document's list and as windows
// on the panel.
TEST_F(HtmlForms, APageMakesAtMostAThousandWindows) {
    std::string page;
    for (int i = 0; i < 1005; ++i) page += "<input type=checkbox name=c" + std::to_string(i) + ">";
    Load(page);
    EXPECT_EQ(Controls().size(), 1000u);
    EXPECT_EQ(view_->PaintPanel()->ControlCount(), 1000);
}

// Packs a COLORREF into 0xRRGGBB, the order PixelAt is compared with here, so RGB(128, 0, 0)
// becomes 0x800000.
uint32_t Rgb(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

TEST_F(HtmlForms, ABorderedTablePaintsItsBackgroundsFramesAndBorderColour) {
    Load(
        "<table border=1 bordercolor=#00ff00 bgcolor=#ffff00>"
        "<tr><td bgcolor=#ff0000>red cell</td><td>plain cell</td></tr>"
        "<tr><td>second row</td><td></td></tr></table>");
    TDisplayList display;
    view_->PaintDocument(display, view_->PaintPanel()->ClientRect());
    const std::unique_ptr<gui::TBitmap> bitmap = gt::PaintControl(*view_->PaintPanel());
    const TDisplayItem* red = nullptr;
    for (const TDisplayItem& item : display.Items)
        if (item.What == TDisplayItem::Kind::FillRect && item.Color == RGB(255, 0, 0)) red = &item;
    ASSERT_NE(red, nullptr);
    const int midY = (red->Y + red->Y2) / 2;
    EXPECT_EQ(gt::PixelAt(*bitmap, red->X + 2, red->Y + 2), 0xFF0000u) << "the cell's background";
    // The cell's sunken frame: shadow left, light (silver on white) right.
    const uint32_t shadow = Rgb(GetSysColor(COLOR_BTNSHADOW));
    // One pixel left of the cell is the frame's shadow side; its right side at X2 is silver.
    EXPECT_EQ(gt::PixelAt(*bitmap, red->X - 1, midY), shadow);
    EXPECT_EQ(gt::PixelAt(*bitmap, red->X2, midY), 0xC0C0C0u);
    // The spacing between the cells shows the border colour.
    EXPECT_EQ(gt::PixelAt(*bitmap, red->X2 + 2, midY), 0x00FF00u);
    // The raised frame around the grid: light at its left, shadow at its right.
    int left = red->X - 1;
    while (left > 0 && gt::PixelAt(*bitmap, left - 1, midY) != 0xFFFFFFu) --left;
    // The walk stops at the last pixel before the white page, which is the outer frame's light
    // left edge.
    EXPECT_EQ(gt::PixelAt(*bitmap, left, midY), 0xC0C0C0u);
    int right = red->X2;
    // The same walk to the right ends on the outer frame's shadow edge.
    while (right + 1 < bitmap->Width() && gt::PixelAt(*bitmap, right + 1, midY) != 0xFFFFFFu)
        ++right;
    EXPECT_EQ(gt::PixelAt(*bitmap, right, midY), shadow);
    // The empty cell paints nothing: the border colour fills its place.
    const TDisplayItem* plain = nullptr;
    for (const TDisplayItem& item : display.Items)
        if (item.What == TDisplayItem::Kind::Text && item.Text.find("plain") != std::string::npos)
            plain = &item;
    ASSERT_NE(plain, nullptr);
    const TDisplayItem* second = nullptr;
    for (const TDisplayItem& item : display.Items)
        if (item.What == TDisplayItem::Kind::Text && item.Text.find("second") != std::string::npos)
            second = &item;
    ASSERT_NE(second, nullptr);
    // A point 4 pixels into "plain" and 2 above the second row's text lies in the empty cell,
    // which shows the border colour.
    EXPECT_EQ(gt::PixelAt(*bitmap, plain->X + 4, second->Y - 2), 0x00FF00u);
}

// Saves a capture of each page under HTML_VIEW_TEST_DIR and requires more than 50 pure black
// pixels, so a blank capture fails.
TEST_F(HtmlForms, ScreenshotsOfATablePageAndAFormPage) {
    const struct {
        const char* File;
        std::string Page;
    } kPages[] = {
        {"html_view_table_page.png",
         "<h3>Results</h3><table border=1 bordercolor=#336699 cellpadding=3>"
         "<caption>Places by keyword</caption>"
         "<tr bgcolor=#ccddee><th>Keyword<th>Engine<th>Place</tr>"
         "<tr><td>rank tracker<td>first<td align=right>3</tr>"
         "<tr><td bgcolor=#ffeecc>serp tool<td>second<td align=right>12</tr>"
         "<tr><td colspan=2>a cell over two columns<td rowspan=2>tall</tr>"
         "<tr><td>nested<td><table border=1><tr><td>in<td>side</table></tr></table>"},
        {"html_view_form_page.png", kFormPage},
    };
    for (const auto& p : kPages) {
        Load(p.Page);
        const std::unique_ptr<gui::TBitmap> shown = gt::CaptureWindow(form_->Handle());
        gt::SavePng(*shown, runtime::AnsiToWide(std::string(HTML_VIEW_TEST_DIR) + "/" + p.File));
        int ink = 0;
        for (int y = 0; y < shown->Height(); ++y)
            for (int x = 0; x < shown->Width(); ++x)
                if (gt::PixelAt(*shown, x, y) == 0x000000) ++ink;
        EXPECT_GT(ink, 50) << p.File;
    }
}

}  // namespace
}  // namespace html
