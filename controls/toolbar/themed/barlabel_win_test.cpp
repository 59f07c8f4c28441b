/*
 * Drives a real themed label on a shown form and checks what it paints and how it sizes, using
 * pixel probes on bitmaps of the painted control. The fixture builds a fresh form and label for
 * each test, while the suite starts and stops the themed controls once. Helpers turn colours into
 * comparable pixel values, find the outermost drawn columns, and make a parent skip its own
 * erasing so that only what it paints shows behind the label. Tests that change global theme
 * state, hint pauses or the label's parent restore them before they end.
 */
#include "controls/toolbar/themed/barlabel_win.h"
#include "controls/common/drawing.h"

#include <gtest/gtest.h>

#include <memory>

#include "controls/toolbar/docks/dockable_win.h"
#include "controls/toolbar/docks/toolbar_win.h"
#include "controls/toolbar/popups/barhint_win.h"
#include "controls/toolbar/themed/init_win.h"
#include "controls/toolbar/themed/themeddock_win.h"
#include "controls/toolbar/themed/themenexus.h"
#include "controls/toolbar/themes/theme.h"
#include "controls/toolbar/themes/themeenv.h"
#include "gui/comctrls.h"
#include "gui/forms.h"
#include "gui/graphics.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "gui/themes.h"

namespace toolbar {
namespace {

// Resolves system colours through ColorToRGB, then repacks the COLORREF, which holds red in its
// low byte, as 0xRRGGBB so that it can be compared with PixelAt's values.
uint32_t Rgb(gui::TColor colour) {
    const COLORREF c = gui::ColorToRGB(colour);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The leftmost column with a pixel other than the background, or -1.
int LeftmostInk(const gui::TBitmap& bitmap, uint32_t background) {
    // Columns are the outer loop, so the first hit is the smallest x at any height rather than the
    // first pixel in reading order.
    for (int x = 0; x < bitmap.Width(); ++x)
        for (int y = 0; y < bitmap.Height(); ++y)
            if (gui::testing::PixelAt(bitmap, x, y) != background) return x;
    return -1;
}

// Any single pixel of the colour is enough; the scan stops there.
bool HasColour(const gui::TBitmap& bitmap, uint32_t colour) {
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (gui::testing::PixelAt(bitmap, x, y) == colour) return true;
    return false;
}

// The parent leaves its background to what lies on it: it answers
// WM_ERASEBKGND with 0 and paints nothing.
void LeaveErasing(gui::TWinControl& parent) {
    // The previous window procedure is captured when the wrapper is installed, so every message
    // except WM_ERASEBKGND still reaches it unchanged.
    parent.SetWindowProc([inner = parent.WindowProc()](gui::TMessage& msg) {
        if (msg.Msg == WM_ERASEBKGND) {
            // A zero result tells Windows that the background was not erased, so whatever shows
            // behind the label comes only from what the parent paints.
            msg.Result = 0;
            return;
        }
        inner(msg);
    });
}

// A colour used nowhere else in these tests, so a pixel that matches it can only come from
// TProbeDock::DrawBackground, and not from a dock's yellow or the label's red.
constexpr gui::TColor kProbeBackground = gui::RGBColor(250, 0, 250);

// A dock whose background is one probe colour.
class TProbeDock : public TBarDock {
  public:
    using TBarDock::TBarDock;
    // Fills the whole rectangle it is given, so any spot of the dock behind the label carries the
    // probe colour.
    void DrawBackground(HDC dc, const gui::TRect& rect) override {
        controls::common::FillSolid(dc, rect.Left, rect.Top, kProbeBackground, rect.Height(),
                                    rect.Width());
    }
};

class ThemedLabel : public ::testing::Test {
  protected:
    // Runs once per suite: the GUI is made ready before init() starts the themed controls, and
    // shutdown() stops them after the last test.
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        init();
    }
    static void TearDownTestSuite() { shutdown(); }
    void SetUp() override {
        // The form owns the label, so resetting the form in TearDown frees the label too.
        form = std::make_unique<gui::TForm>(nullptr);
        form->SetBounds(50, 50, 400, 200);
        form->SetColor(gui::clBtnFace);
        label = new TBarXLabel(form.get());
        label->SetParent(form.get());
        label->SetBounds(10, 10, 150, 20);
        // A fixed face and a pixel height (a negative height in the Windows font convention) keep
        // the measured line heights the same on every run.
        label->Font()->SetName("Arial");
        label->Font()->SetHeight(-13);
        form->Show();
        // Lets the form create its windows and handle its first messages before any test reads
        // sizes or paints.
        gui::testing::Pump();
    }
    void TearDown() override { form.reset(); }
    std::unique_ptr<gui::TForm> form;
    TBarXLabel* label = nullptr;
};

TEST_F(ThemedLabel, AutoSizeKeepsALineAndCountsOnlyTopAndBottomMargins) {
    label->SetCaption(u"Site URL");
    // The height of one auto-sized line, which every later height is compared with.
    const int line = label->Height();
    EXPECT_GT(line, 8);
    label->SetCaption(u"");
    EXPECT_EQ(label->Height(), line) << "an empty caption keeps one line";
    label->SetCaption(u"Site URL");
    // Only the top and bottom margins add height. The trace is: left 4 adds nothing, top 3 plus
    // bottom 2 gives line + 5, and the underline's pixel gives line + 6.
    label->Margins()->SetLeft(4);
    EXPECT_EQ(label->Height(), line);
    label->Margins()->SetTop(3);
    label->Margins()->SetBottom(2);
    EXPECT_EQ(label->Height(), line + 5);
    label->SetUnderline(true);
    EXPECT_EQ(label->Height(), line + 6) << "the underline takes a pixel";
}

TEST_F(ThemedLabel, LeftMarginShiftsTheTextOverTheParentsBackground) {
    label->SetCaption(u"Site URL");
    const uint32_t face = Rgb(gui::clBtnFace);
    auto plain = gui::testing::PaintControl(*label);
    const int before = LeftmostInk(*plain, face);
    ASSERT_GE(before, 0);
    // The top-right pixel lies away from the text, so it shows the form's clBtnFace drawn behind
    // the label.
    EXPECT_EQ(gui::testing::PixelAt(*plain, plain->Width() - 1, 0), face)
        << "the form's colour shows behind the text";
    label->Margins()->SetLeft(4);
    auto shifted = gui::testing::PaintControl(*label);
    // A left margin of 4 moves the first column of ink by exactly 4 pixels.
    EXPECT_EQ(LeftmostInk(*shifted, face), before + 4);
}

// The rightmost column with a pixel other than the background, or -1.
int RightmostInk(const gui::TBitmap& bitmap, uint32_t background) {
    // The test `x-- > 0` steps x from Width() - 1 down to 0 and does nothing for a zero-width
    // bitmap.
    for (int x = bitmap.Width(); x-- > 0;)
        for (int y = 0; y < bitmap.Height(); ++y)
            if (gui::testing::PixelAt(bitmap, x, y) != background) return x;
    return -1;
}

// Right to left: the whole mode mirrors the alignment (left becomes right),
// the reading-only modes keep it.
TEST_F(ThemedLabel, ARightToLeftLabelStandsAtItsRightEdge) {
    label->SetCaption(u"Site URL");
    const uint32_t face = Rgb(gui::clBtnFace);
    struct Case {
        TBiDiMode mode;
        gui::TAlignment alignment;
        bool atRight;
    };
    // Only bdRightToLeft with left alignment moves the text right. The same mode with right
    // alignment mirrors it back to the left, and the two reading-only modes leave left alignment
    // alone.
    for (const Case& c : {Case{bdLeftToRight, gui::taLeftJustify, false},
                          Case{bdRightToLeft, gui::taLeftJustify, true},
                          Case{bdRightToLeft, gui::taRightJustify, false},
                          Case{bdRightToLeftNoAlign, gui::taLeftJustify, false},
                          Case{bdRightToLeftReadingOnly, gui::taLeftJustify, false}}) {
        // Labels each failure with the mode's number, because one test runs all five cases.
        SCOPED_TRACE(static_cast<int>(c.mode));
        label->SetAlignment(c.alignment);
        label->SetBiDiMode(c.mode);
        // Setting a mode of its own stops the label from following its parent's mode.
        EXPECT_FALSE(label->ParentBiDiMode());
        auto painted = gui::testing::PaintControl(*label);
        const int left = LeftmostInk(*painted, face);
        const int right = RightmostInk(*painted, face);
        ASSERT_GE(left, 0);
        if (c.atRight) {
            // Text at the right starts past the middle and reaches within the last 3 columns. Text
            // at the left starts within 2 columns and ends before the middle.
            EXPECT_GT(left, painted->Width() / 2);
            EXPECT_GE(right, painted->Width() - 3);
        } else {
            EXPECT_LE(left, 2);
            EXPECT_LT(right, painted->Width() / 2);
        }
    }
}

TEST_F(ThemedLabel, DocksShowTheirBackgroundBehindTheLabel) {
    // The theme is global, so it is set back to Default at the end for the tests that follow.
    SetCurrentTheme("OfficeXP");
    // The label's own colour shows only where the parent painted nothing.
    const auto place = [&](TBarDock& dock) {
        // A tool bar gives the dock its height; the label lies right of it.
        auto* bar = new TBarToolbar(form.get());
        // One captioned item gives the tool bar, and so the dock, a real height. The label sits at
        // x = 200, to the right of the bar.
        auto& item = runtime::NewComponent<TBarCustomItem>(*form);
        item.SetCaption(u"Search");
        bar->Items()->Add(&item);
        bar->SetParent(&dock);
        label->SetParent(&dock);
        label->SetBounds(200, 2, 150, 20);
        // Red shows only where nothing was painted behind the label, so the result tells which
        // background was drawn.
        label->SetColor(gui::clRed);
        label->SetCaption(u"Site URL");
        gui::testing::Pump();
        auto painted = gui::testing::PaintControl(*label);
        // Makes sure the probe row at y = 2 lies inside the dock's client area, so the sampled
        // pixel is really over the dock.
        EXPECT_GT(dock.ClientHeight(), label->Top() + 2);
        // Samples near the label's right edge, beyond the caption, where only the background
        // shows.
        return gui::testing::PixelAt(*painted, label->Width() - 3, 2);
    };
    auto* themed = new TBarXDock(form.get());
    themed->SetParent(form.get());
    // The check below could not tell the dock's colour from the label's red if the two were equal.
    ASSERT_NE(themed->Color(), gui::clRed);
    EXPECT_EQ(place(*themed), Rgb(themed->Color())) << "the themed dock erases behind it";

    // A dock that erases nothing draws its background behind the label.
    auto* plain = new TProbeDock(form.get());
    plain->SetParent(form.get());
    plain->SetColor(gui::clYellow);
    // The dock is coloured yellow but skips erasing, so the expected pixel is the probe colour
    // from DrawBackground and not yellow.
    LeaveErasing(*plain);
    EXPECT_EQ(place(*plain), Rgb(kProbeBackground));
    // Moves the label back onto the form before the docks go away with it.
    label->SetParent(form.get());
    SetCurrentTheme("Default");
}

TEST_F(ThemedLabel, ATabSheetShowsItsPageBehindTheLabel) {
    auto* pages = new gui::TPageControl(form.get());
    pages->SetParent(form.get());
    pages->SetBounds(10, 40, 300, 120);
    auto* sheet = new gui::TTabSheet(form.get());
    sheet->SetPageControl(pages);
    sheet->SetColor(gui::clYellow);
    // The sheet skips erasing too. Its yellow shows behind the label only when visual styles are
    // off and nothing else paints the page.
    LeaveErasing(*sheet);
    label->SetParent(sheet);
    label->SetBounds(20, 10, 150, 20);
    label->SetColor(gui::clRed);
    label->SetCaption(u"Site URL");
    gui::testing::Pump();
    const gui::TPoint probe{label->Width() - 3, 2};

    // Option value 0 turns visual styles on and 2 turns them off, as TBarXSwitcher maps them.
    ThemeOptionSet(toVisualStyles, 0);
    ASSERT_TRUE(ThemeEnv().UsingVisualStyles);
    // The page as the visual styles draw it over the sheet.
    gui::TBitmap page(sheet->ClientWidth(), sheet->ClientHeight());
    {
        // Draws the tab control's themed page over the sheet's client rectangle into a separate
        // bitmap, giving the pixel the label is expected to reproduce.
        gui::TThemeHandle tab(sheet->Handle(), L"TAB");
        ASSERT_TRUE(tab);
        ASSERT_TRUE(SUCCEEDED(gui::TThemeServices::Instance().DrawBackground(
            tab.Get(), page.Canvas().Handle(), 10, 0, sheet->ClientRect(), nullptr)));
    }
    // The probe point is in label coordinates, so the label's position is added to find the same
    // spot on the sheet.
    const uint32_t body =
        gui::testing::PixelAt(page, label->Left() + probe.X, label->Top() + probe.Y);
    // Without this the styled and classic cases would expect the same colour and could not be told
    // apart.
    ASSERT_NE(body, Rgb(gui::clYellow));
    auto styled = gui::testing::PaintControl(*label);
    EXPECT_EQ(gui::testing::PixelAt(*styled, probe.X, probe.Y), body);

    // Without visual styles the sheet's colour shows.
    ThemeOptionSet(toVisualStyles, 2);
    auto classic = gui::testing::PaintControl(*label);
    EXPECT_EQ(gui::testing::PixelAt(*classic, probe.X, probe.Y), Rgb(gui::clYellow));
    // Turns visual styles back on, since the option is global.
    ThemeOptionSet(toVisualStyles, 0);
    label->SetParent(form.get());
}

TEST_F(ThemedLabel, ADisabledLabelIsEmbossed) {
    label->SetCaption(u"Site URL");
    auto enabled = gui::testing::PaintControl(*label);
    // An enabled label draws in clWindowText. A disabled one is expected to draw in highlight and
    // shadow only, with none of the normal text colour left.
    EXPECT_TRUE(HasColour(*enabled, Rgb(gui::clWindowText)));
    label->SetEnabled(false);
    auto disabled = gui::testing::PaintControl(*label);
    EXPECT_TRUE(HasColour(*disabled, Rgb(gui::clBtnHighlight)));
    EXPECT_TRUE(HasColour(*disabled, Rgb(gui::clBtnShadow)));
    EXPECT_FALSE(HasColour(*disabled, Rgb(gui::clWindowText)));
}

TEST_F(ThemedLabel, WrappingGrowsTheHeightAndEllipsisKeepsOneLine) {
    label->SetWrapping(twNone);
    label->SetCaption(u"x");
    // One line's height, taken from a one-character caption with no wrapping.
    const int line = label->Height();
    const std::u16string longText = u"the address of the site whose places are tracked";
    label->SetCaption(longText);
    // Without wrapping the long caption stays on one line, and wrapping makes at least two.
    EXPECT_EQ(label->Height(), line);
    label->SetWrapping(twWrap);
    EXPECT_GE(label->Height(), 2 * line);
    label->SetWrapping(twEndEllipsis);
    EXPECT_EQ(label->Height(), line);
    // The ellipsis ends the line inside the label.
    const uint32_t face = Rgb(gui::clBtnFace);
    auto painted = gui::testing::PaintControl(*label);
    int rightmost = -1;
    // Keeps the last column of ink found, so it ends as the rightmost drawn column.
    for (int x = 0; x < painted->Width(); ++x)
        for (int y = 0; y < painted->Height(); ++y)
            if (gui::testing::PixelAt(*painted, x, y) != face) rightmost = x;
    // The clipped text plus its ellipsis runs past the middle of the label.
    EXPECT_GT(rightmost, painted->Width() / 2);
    EXPECT_LT(rightmost, painted->Width());
}

TEST_F(ThemedLabel, TheAcceleratorFocusesItsControl) {
    auto* edit = new gui::TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 60, 120, 22);
    auto* other = new gui::TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 100, 120, 22);
    // The ampersand makes S the accelerator, and the focus control is where it sends focus.
    label->SetCaption(u"&Site URL");
    label->SetFocusControl(edit);
    // Focus is first put on the other edit and waited for, so the key press has to move it.
    other->SetFocus();
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return other->Focused(); }));
    gui::testing::PressKey('S', {runtime::ssAlt});
    EXPECT_EQ(gui::testing::FocusedControl(), edit);
    delete edit;
    // The label hears of the edit's removal through Notification and clears its focus control.
    EXPECT_EQ(label->FocusControl(), nullptr) << "a freed control is let go";
}

TEST_F(ThemedLabel, HoverEntersAndLeavesThroughTheTimer) {
    label->SetCaption(u"Site URL");
    int entered = 0, left = 0;
    label->OnMouseEnter = [&](runtime::TObject*) { ++entered; };
    label->OnMouseLeave = [&](runtime::TObject*) { ++left; };
    gui::testing::MouseMove(*label, {5, 5});
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(label->Hovered());
    gui::testing::MouseMove(*label, {6, 5});
    // A second move inside the label does not enter again.
    EXPECT_EQ(entered, 1) << "entered once";
    // The pointer goes away without a message to the label: the shared
    // timer notices.
    SetCursorPos(700, 700);
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return left == 1; }));
    EXPECT_FALSE(label->Hovered());
    EXPECT_EQ(entered, 1);
}

TEST_F(ThemedLabel, AWideHintShowsItsShortPartWholeInTheToolbarsHintWindow) {
    label->SetCaption(u"Site URL");
    label->SetShowHint(true);
    // A wide hint in non-Latin scripts. The part before '|' is the short hint expected whole in
    // the window.
    label->SetHintW(u"Адрес сайта|Ελληνικά: the site whose places are tracked");
    // Pauses of 1 make the hint appear almost at once. They are put back before the ASSERT so that
    // a failure does not leave them changed.
    gui::Application->HintPause = 1;
    gui::Application->HintShortPause = 1;
    gui::testing::MouseMove(*label, {5, 5});
    const bool shown = gui::testing::PumpUntil([] {
        return gui::Application->HintWindow() != nullptr &&
               gui::Application->HintWindow()->IsShowing();
    });
    gui::Application->HintPause = 500;
    gui::Application->HintShortPause = 50;
    ASSERT_TRUE(shown);
    // The wide hint has to show in the tool bar's own hint window.
    auto* window = dynamic_cast<TBarHintWindow*>(gui::Application->HintWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->TextW(), u"Адрес сайта");
    gui::Application->CancelHint();

    // A label without a wide hint shows its own hint the ordinary way.
    auto* plain = new TBarXLabel(form.get());
    plain->SetParent(form.get());
    plain->SetBounds(10, 100, 150, 20);
    plain->SetCaption(u"Keywords");
    plain->SetShowHint(true);
    plain->SetHint("Plain|Long");
    gui::Application->HintPause = 1;
    gui::Application->HintShortPause = 1;
    gui::testing::MouseMove(*plain, {6, 6});
    const bool ordinary = gui::testing::PumpUntil([] {
        auto* w = gui::Application->HintWindow();
        // A narrow hint set through SetHint shows in a window that is not a TBarHintWindow.
        return w != nullptr && w->IsShowing() && dynamic_cast<TBarHintWindow*>(w) == nullptr;
    });
    gui::Application->HintPause = 500;
    gui::Application->HintShortPause = 50;
    ASSERT_TRUE(ordinary);
    EXPECT_EQ(gui::Application->HintWindow()->TextW(), u"Plain");
    gui::Application->CancelHint();
}

TEST_F(ThemedLabel, TheSharedTimerLivesWithTheControls) {
    // The fixture's label keeps the timer alive. After it is deleted the count drops by one, and
    // the timer remains only if other themed controls do.
    EXPECT_TRUE(HoverTimerExists());
    const int count = BarXControlCount();
    delete label;
    EXPECT_EQ(BarXControlCount(), count - 1);
    EXPECT_EQ(HoverTimerExists(), count > 1);
}

}  // namespace
}  // namespace toolbar
