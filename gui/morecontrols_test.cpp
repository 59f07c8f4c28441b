// Shapes, glyph buttons, the track bar, tab control, check list box, date
// controls, rich edit, metafiles and scrolling windows under Wine: painted
// into bitmaps (pixels away from text) and driven with posted input.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "gui/buttons.h"
#include "gui/calendar.h"
#include "gui/checklst.h"
#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/metafile.h"
#include "gui/richedit.h"
#include "gui/shape.h"
#include "gui/tabcontrol.h"
#include "gui/testing.h"
#include "gui/trackbar.h"
#include "runtime/datetime.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"

namespace gui {
namespace {

uint32_t Rgb(TColor color) {
    const COLORREF v = ColorToRGB(color);
    return (uint32_t{GetRValue(v)} << 16) | (GetGValue(v) << 8) | GetBValue(v);
}

class GuiMoreControls : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::EnsureGui(); }

    GuiMoreControls() {
        form_ = std::make_unique<TForm>(nullptr);
        form_->SetBounds(20, 20, 420, 320);
    }
    ~GuiMoreControls() override {
        form_.reset();
        testing::Pump();
    }

    template <typename T>
    T* Add(int left, int top, int width, int height, TWinControl* parent = nullptr) {
        auto* control = new T(form_.get());
        control->SetParent(parent != nullptr ? parent : form_.get());
        control->SetBounds(left, top, width, height);
        return control;
    }
    // A panel in a colour of its own for windowless controls to paint on.
    TPanel* Backdrop() {
        auto* panel = Add<TPanel>(0, 0, 240, 100);
        panel->SetBevelOuter(bvNone);
        panel->SetColor(clLime);
        return panel;
    }
    void ShowForm() {
        form_->Show();
        testing::Pump();
    }
    // The form as the screen shows it, read at client points of its controls.
    struct TShot {
        std::unique_ptr<TBitmap> bitmap;
        RECT frame;
        uint32_t At(const TWinControl& control, TPoint at) const {
            const TPoint screen = control.ClientToScreen(at);
            return testing::PixelAt(*bitmap, screen.X - frame.left, screen.Y - frame.top);
        }
    };
    TShot Shot() {
        TShot shot{testing::CaptureWindow(form_->Handle()), {}};
        GetWindowRect(form_->Handle(), &shot.frame);
        return shot;
    }

    std::unique_ptr<TForm> form_;
};

// ---- painted controls ---------------------------------------------------------------------

TEST_F(GuiMoreControls, ShapesFillTheirOutlineWithTheBrush) {
    TPanel* panel = Backdrop();
    auto* box = Add<TShape>(0, 0, 60, 40, panel);
    box->Brush()->SetColor(clRed);
    box->Pen()->SetColor(clBlue);
    auto* circle = Add<TShape>(100, 0, 80, 40, panel);
    circle->SetShape(stCircle);
    circle->Brush()->SetColor(clRed);
    auto* thick = Add<TShape>(0, 50, 60, 40, panel);
    thick->Pen()->SetWidth(5);
    thick->Brush()->SetColor(clYellow);

    const auto bitmap = testing::PaintControl(*panel);
    EXPECT_EQ(testing::PixelAt(*bitmap, 30, 20), 0xFF0000u) << "the brush inside";
    EXPECT_EQ(testing::PixelAt(*bitmap, 0, 0), 0x0000FFu) << "the pen on the edge";
    EXPECT_EQ(testing::PixelAt(*bitmap, 59, 39), 0x0000FFu);
    // A circle as large as fits, in the middle: its square's corners are
    // the panel's.
    EXPECT_EQ(circle->ShapeRect(), (TRect{20, 0, 60, 40}));
    EXPECT_EQ(testing::PixelAt(*bitmap, 140, 20), 0xFF0000u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 121, 1), 0x00FF00u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 105, 20), 0x00FF00u) << "beside the circle";
    // A thick pen stays inside the control, its outer edge on the control's.
    EXPECT_EQ(testing::PixelAt(*bitmap, 0, 70), 0x000000u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 30, 89), 0x000000u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 59, 70), 0x000000u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 30, 70), 0xFFFF00u);
}

// A 16 x 16 glyph: green, with a transparent fuchsia border of two pixels.
std::unique_ptr<TBitmap> GreenGlyph() {
    auto glyph = std::make_unique<TBitmap>(16, 16);
    glyph->Canvas().Brush().SetColor(clFuchsia);
    glyph->Canvas().FillRect({0, 0, 16, 16});
    glyph->Canvas().Brush().SetColor(clGreen);
    glyph->Canvas().FillRect({2, 2, 14, 14});
    return glyph;
}

TEST_F(GuiMoreControls, SpeedButtonsPaintTheirStateAndActAsAGroup) {
    TPanel* panel = Backdrop();
    auto* first = Add<TSpeedButton>(0, 0, 40, 30, panel);
    auto* second = Add<TSpeedButton>(50, 0, 40, 30, panel);
    auto* alone = Add<TSpeedButton>(100, 0, 40, 30, panel);
    const auto glyph = GreenGlyph();
    first->SetGlyph(glyph.get());
    first->SetGroupIndex(1);
    second->SetGroupIndex(1);
    int clicks = 0;
    for (TSpeedButton* b : {first, second, alone}) b->OnClick = [&clicks](TObject*) { ++clicks; };
    ShowForm();

    // Up: raised; the glyph centred inside the frame, its key colour left out.
    auto bitmap = testing::PaintControl(*panel);
    EXPECT_EQ(testing::PixelAt(*bitmap, 0, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(testing::PixelAt(*bitmap, 20, 15), Rgb(clGreen));
    EXPECT_EQ(testing::PixelAt(*bitmap, 12, 7), Rgb(clBtnFace)) << "transparent glyph border";

    // Clicking puts a button of the group down and the other up.
    testing::Click(*first);
    EXPECT_TRUE(first->Down());
    bitmap = testing::PaintControl(*panel);
    EXPECT_EQ(testing::PixelAt(*bitmap, 0, 0), Rgb(clBtnShadow)) << "sunken";
    EXPECT_EQ(testing::PixelAt(*bitmap, 21, 16), Rgb(clGreen)) << "pressed content moves";
    testing::Click(*second);
    EXPECT_TRUE(second->Down());
    EXPECT_FALSE(first->Down());
    testing::Click(*second);
    EXPECT_TRUE(second->Down()) << "a group that may not be all up keeps its button";
    second->SetAllowAllUp(true);
    EXPECT_TRUE(first->AllowAllUp()) << "the group shares it";
    testing::Click(*second);
    EXPECT_FALSE(second->Down());
    // A button of no group never stays down.
    testing::Click(*alone);
    EXPECT_FALSE(alone->Down());
    alone->SetDown(true);
    EXPECT_FALSE(alone->Down());
    EXPECT_EQ(clicks, 5);

    // Disabled without an image of its own: the glyph's shape in the shadow.
    first->SetEnabled(false);
    bitmap = testing::PaintControl(*panel);
    EXPECT_EQ(testing::PixelAt(*bitmap, 20, 15), Rgb(clBtnShadow));
    testing::Click(*first);
    EXPECT_EQ(clicks, 5);
}

TEST_F(GuiMoreControls, BitButtonsOfAKindDrawTheirGlyphAndCloseTheForm) {
    auto* ok = Add<TBitBtn>(10, 10, 100, 30);
    ok->SetKind(bkOK);
    auto* close = Add<TBitBtn>(10, 60, 100, 30);
    close->SetKind(bkClose);
    EXPECT_EQ(ok->Text(), "OK");
    EXPECT_EQ(ok->ModalResult(), mrOk);
    EXPECT_TRUE(ok->Default());
    EXPECT_EQ(close->Text(), "&Close");
    EXPECT_EQ(close->Kind(), bkClose);
    ShowForm();

    // The check mark left of the caption, on the button's face, in a
    // raised frame inside the line of the default button.
    const TShot shot = Shot();
    int green = 0;
    int key = 0;
    for (int y = 2; y < 28; ++y)
        for (int x = 2; x < 50; ++x) {
            const uint32_t pixel = shot.At(*form_, {10 + x, 10 + y});
            green += pixel == Rgb(clGreen) ? 1 : 0;
            key += pixel == Rgb(clFuchsia) ? 1 : 0;
        }
    EXPECT_GT(green, 10);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(shot.At(*form_, {11, 11}), Rgb(clBtnHighlight));

    // A glyph of its own makes the kind custom.
    const auto glyph = GreenGlyph();
    ok->SetGlyph(glyph.get());
    EXPECT_EQ(ok->Kind(), bkCustom);

    testing::Click(*ok);
    EXPECT_EQ(form_->ModalResult(), mrOk);
    testing::Click(*close);
    EXPECT_FALSE(form_->Visible());
}

// ---- common controls --------------------------------------------------------------------

TEST_F(GuiMoreControls, TrackBarFollowsKeysWithinItsRange) {
    auto* bar = Add<TTrackBar>(10, 10, 200, 40);
    bar->SetMax(20);
    bar->SetPageSize(5);
    int changes = 0;
    bar->OnChange = [&changes](TObject*) { ++changes; };
    ShowForm();
    bar->SetFocus();

    testing::PressKey(VK_RIGHT, {}, bar);
    EXPECT_EQ(bar->Position(), 1);
    testing::PressKey(VK_NEXT, {}, bar);
    EXPECT_EQ(bar->Position(), 6);
    testing::PressKey(VK_END, {}, bar);
    EXPECT_EQ(bar->Position(), 20);
    EXPECT_EQ(changes, 3);
    bar->SetPosition(100);
    EXPECT_EQ(bar->Position(), 20) << "kept within Max";
    bar->SetMax(10);
    EXPECT_EQ(bar->Position(), 10);
    EXPECT_EQ(changes, 4);
    // The window made again keeps the position.
    bar->SetOrientation(trVertical);
    EXPECT_EQ(bar->Position(), 10);
    EXPECT_EQ(bar->Width(), 40);
}

TEST_F(GuiMoreControls, TabControlChangesTabsOnClicksUnlessRefused) {
    auto* tabs = Add<TTabControl>(10, 10, 300, 200);
    for (const char* caption : {"One", "Two", "Three"}) tabs->Tabs()->Add(caption);
    tabs->SetTabIndex(0);
    auto* inside = Add<TPanel>(0, 0, 10, 10, tabs);
    inside->SetAlign(alClient);
    int changes = 0;
    bool refuse = false;
    tabs->OnChange = [&changes](TObject*) { ++changes; };
    tabs->OnChanging = [&refuse](TObject*, bool& allow) { allow = !refuse; };
    ShowForm();

    const TRect second = tabs->TabRect(1);
    ASSERT_FALSE(second.IsEmpty());
    testing::Click(*tabs,
                   TPoint{(second.Left + second.Right) / 2, (second.Top + second.Bottom) / 2});
    EXPECT_EQ(tabs->TabIndex(), 1);
    EXPECT_EQ(changes, 1);
    refuse = true;
    const TRect third = tabs->TabRect(2);
    testing::Click(*tabs, TPoint{(third.Left + third.Right) / 2, (third.Top + third.Bottom) / 2});
    EXPECT_EQ(tabs->TabIndex(), 1);
    EXPECT_EQ(changes, 1);

    // Children fill the area below the tabs.
    EXPECT_EQ(inside->BoundsRect(), tabs->DisplayRect());
    EXPECT_GE(inside->Top(), second.Bottom);
    // The tabs follow their list, the chosen one kept.
    tabs->Tabs()->Delete(2);
    EXPECT_EQ(SendMessageW(tabs->Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(tabs->TabIndex(), 1);
}

TEST_F(GuiMoreControls, CheckListBoxTurnsChecksByClicksAndSpace) {
    auto* list = Add<TCheckListBox>(10, 10, 150, 120);
    for (const char* item : {"b", "a", "c"}) list->Items()->Add(item);
    int checks = 0;
    list->OnClickCheck = [&checks](TObject*) { ++checks; };
    ShowForm();
    const int row = list->ItemHeight();

    // A click on the box turns it; a click on the text selects only.
    testing::Click(*list, TPoint{6, row / 2});
    EXPECT_TRUE(list->Checked(0));
    testing::Click(*list, TPoint{80, row + row / 2});
    EXPECT_FALSE(list->Checked(1));
    EXPECT_EQ(list->ItemIndex(), 1);
    list->SetFocus();
    testing::TypeText(u" ", list);
    EXPECT_TRUE(list->Checked(1));
    EXPECT_EQ(checks, 2);

    // The box paints its check: the mark's corner is drawn for a checked
    // item and not for an unchecked one.
    const int side = std::min(13, row - 2);
    const int left = (row + 2 - side) / 2;
    const TPoint mark{left + side / 2 - 1, (row - side) / 2 + side - 4};
    const TShot shot = Shot();
    EXPECT_EQ(shot.At(*list, mark), Rgb(clWindowText));
    EXPECT_EQ(shot.At(*list, {mark.X, mark.Y + 2 * row}), Rgb(clWindow));

    // Checks go with their items when the list is sorted.
    list->SetSorted(true);
    EXPECT_EQ(list->Items()->Strings(0), "a");
    EXPECT_TRUE(list->Checked(0));
    EXPECT_TRUE(list->Checked(1));
    EXPECT_FALSE(list->Checked(2));
    list->Items()->Delete(0);
    EXPECT_TRUE(list->Checked(0));
    EXPECT_THROW(list->Checked(2), runtime::EListError);
    // The grayed state comes round when allowed.
    list->SetAllowGrayed(true);
    testing::Click(*list, TPoint{6, row / 2});
    EXPECT_EQ(list->State(0), cbGrayed);
}

TEST_F(GuiMoreControls, CalendarAndPickerTakeDatesFromTheUser) {
    auto* calendar = Add<TMonthCalendar>(10, 10, 220, 170);
    auto* picker = Add<TDateTimePicker>(240, 10, 150, 24);
    const TDateTime may10 = runtime::EncodeDate(2020, 5, 10);
    calendar->SetDate(may10);
    picker->SetDateTime(may10 + runtime::EncodeTime(13, 30, 0, 0));
    int clicks = 0;
    int changes = 0;
    calendar->OnClick = [&clicks](TObject*) { ++clicks; };
    picker->OnChange = [&changes](TObject*) { ++changes; };
    ShowForm();
    EXPECT_EQ(calendar->Date(), may10);

    // A click on the 20th chooses it.
    const TDateTime may20 = runtime::EncodeDate(2020, 5, 20);
    std::optional<TPoint> at;
    for (int y = 0; y < calendar->Height() && !at; y += 3)
        for (int x = 0; x < calendar->Width() && !at; x += 3) {
            TDateTime date = 0;
            if (calendar->DateAt({x, y}, date) && date == may20) at = TPoint{x, y};
        }
    ASSERT_TRUE(at.has_value());
    testing::Click(*calendar, *at);
    EXPECT_EQ(calendar->Date(), may20);
    EXPECT_EQ(clicks, 1);
    // Limits hold the date.
    calendar->SetMinDate(runtime::EncodeDate(2020, 5, 15));
    calendar->SetDate(runtime::EncodeDate(2020, 5, 1));
    EXPECT_EQ(calendar->Date(), runtime::EncodeDate(2020, 5, 15));

    // The picker's date and time parts, and a key that steps a field.
    EXPECT_EQ(picker->Date(), may10);
    EXPECT_NEAR(picker->Time(), runtime::EncodeTime(13, 30, 0, 0), 1e-6);
    testing::Click(*picker, TPoint{6, picker->Height() / 2});
    testing::PressKey(VK_UP, {}, picker);
    EXPECT_NE(picker->Date(), may10);
    EXPECT_EQ(changes, 1);
    picker->SetMaxDate(runtime::EncodeDate(2020, 1, 1));
    EXPECT_EQ(picker->Date(), runtime::EncodeDate(2020, 1, 1));
    // Colours set before the window exists reach it.
    calendar->CalColors()->SetTitleBackColor(clMaroon);
    EXPECT_EQ(SendMessageW(calendar->Handle(), MCM_GETCOLOR, MCSC_TITLEBK, 0),
              static_cast<LRESULT>(ColorToRGB(clMaroon)));
}

TEST_F(GuiMoreControls, RichEditReadsRichTextUnlessPlain) {
    auto* edit = Add<TRichEdit>(10, 10, 300, 100);
    int changes = 0;
    edit->OnChange = [&changes](TObject*) { ++changes; };
    ShowForm();
    const std::string rich = "{\\rtf1 {\\b bold} plain}";
    edit->SetText(rich);
    EXPECT_EQ(edit->Text(), "bold plain");
    EXPECT_EQ(edit->Lines()->Count(), 1);
    edit->SetFocus();
    edit->SetSelStart(4);
    testing::TypeText(u"!", edit);
    EXPECT_EQ(edit->Text(), "bold! plain");
    EXPECT_GE(changes, 1);

    edit->SetPlainText(true);
    edit->SetText(rich);
    EXPECT_EQ(edit->Text(), rich);
    edit->Lines()->Add("second");
    EXPECT_EQ(edit->Lines()->Count(), 2);
}

TEST_F(GuiMoreControls, ListViewIconOptionsReachTheWindow) {
    auto* view = Add<TListView>(10, 10, 200, 150);
    ShowForm();
    EXPECT_EQ(GetWindowLongW(view->Handle(), GWL_STYLE) & LVS_ALIGNMASK, LVS_ALIGNTOP);
    view->IconOptions()->SetArrangement(iaLeft);
    view->IconOptions()->SetAutoArrange(true);
    view->IconOptions()->SetWrapText(false);
    const LONG style = GetWindowLongW(view->Handle(), GWL_STYLE);
    EXPECT_EQ(style & LVS_ALIGNMASK, LVS_ALIGNLEFT);
    EXPECT_NE(style & LVS_AUTOARRANGE, 0);
    EXPECT_NE(style & LVS_NOLABELWRAP, 0);
}

// ---- metafiles ------------------------------------------------------------------------------

TEST_F(GuiMoreControls, MetafilesRecordPlayAndTravelInStreams) {
    TMetafile metafile;
    metafile.SetWidth(40);
    metafile.SetHeight(30);
    {
        TMetafileCanvas canvas(metafile, nullptr);
        canvas.Brush().SetColor(clRed);
        canvas.FillRect({0, 0, 40, 30});
        canvas.Brush().SetColor(clBlue);
        canvas.FillRect({10, 10, 20, 20});
    }
    ASSERT_FALSE(metafile.Empty());
    EXPECT_EQ(metafile.Width(), 40);
    EXPECT_EQ(metafile.Height(), 30);
    const auto played = [](TMetafile& m) {
        auto bitmap = std::make_unique<TBitmap>(40, 30);
        bitmap->Canvas().StretchDraw({0, 0, 40, 30}, m);
        GdiFlush();
        return bitmap;
    };
    auto bitmap = played(metafile);
    EXPECT_EQ(testing::PixelAt(*bitmap, 4, 4), 0xFF0000u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 15, 15), 0x0000FFu);

    // Recording again draws on what the metafile showed.
    {
        TMetafileCanvas canvas(metafile, nullptr);
        canvas.Brush().SetColor(clLime);
        canvas.FillRect({30, 0, 40, 10});
    }
    bitmap = played(metafile);
    EXPECT_EQ(testing::PixelAt(*bitmap, 4, 4), 0xFF0000u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 35, 5), 0x00FF00u);

    runtime::TMemoryStream stream;
    metafile.SaveToStream(stream);
    stream.SetPosition(0);
    TMetafile copy;
    copy.LoadFromStream(stream);
    bitmap = played(copy);
    EXPECT_EQ(testing::PixelAt(*bitmap, 15, 15), 0x0000FFu);

    runtime::TStringStream junk(std::string(200, 'x'));
    EXPECT_THROW(copy.LoadFromStream(junk), EInvalidGraphic);
    EXPECT_FALSE(copy.Empty()) << "a refused file leaves the picture";

    // A canvas whose metafile went first drops its recording.
    auto gone = std::make_unique<TMetafile>();
    auto orphan = std::make_unique<TMetafileCanvas>(*gone, nullptr);
    orphan->FillRect({0, 0, 5, 5});
    gone.reset();
    orphan.reset();
}

// ---- scrolling windows ------------------------------------------------------------------

TEST_F(GuiMoreControls, ScrollingWindowsScrollTheirChildrenByTheirBars) {
    auto* distant = Add<TPanel>(250, 400, 50, 50);
    ShowForm();
    // A form scrolls only when asked.
    EXPECT_FALSE(form_->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(GetWindowLongW(form_->Handle(), GWL_STYLE) & WS_VSCROLL, 0);

    form_->SetAutoScroll(true);
    TControlScrollBar& bar = *form_->VertScrollBar();
    EXPECT_EQ(bar.Range(), 450);
    EXPECT_TRUE(bar.IsScrollBarVisible());
    EXPECT_NE(GetWindowLongW(form_->Handle(), GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_FALSE(form_->HorzScrollBar()->IsScrollBarVisible());

    bar.SetPosition(100);
    EXPECT_EQ(distant->Top(), 300);
    EXPECT_EQ(bar.Range(), 450) << "the range counts what is scrolled away";
    SendMessageW(form_->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(bar.Position(), 108);
    SendMessageW(form_->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(bar.Position(), 450 - form_->ClientHeight());
    SendMessageW(form_->Handle(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(distant->Top(), 400);

    form_->ScrollInView(distant);
    EXPECT_EQ(distant->Top() + distant->Height(), form_->ClientHeight());
    // A margin past the farthest child; a smaller child set pulls the view
    // back.
    bar.SetMargin(20);
    EXPECT_EQ(bar.Range(), 470);
    distant->SetTop(distant->Top() - 300);
    EXPECT_EQ(bar.Range(), 170);
    EXPECT_FALSE(bar.IsScrollBarVisible());
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(distant->Top(), 100);
}

}  // namespace
}  // namespace gui
