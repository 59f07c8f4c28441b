// The spin edit and its buttons under Wine, driven by messages.

#include "controls/xc/spin_edit.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "controls/common/timers_testing.h"
#include "gui/colors.h"
#include "gui/desktop.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "runtime/component.h"

namespace xc {
namespace {

namespace gt = gui::testing;

// Each test gets a fresh 400x300 form holding a second edit, other_, which exists so that Tab has
// somewhere to move focus and the spin edit can be left.
class XcSpin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gt::EnsureGui();
        // SetUpTestSuite runs once for each suite, and XcSpinButton inherits it, so this static
        // flag keeps RegisterSpinEditClasses to one call per process.
        static bool registered = false;
        if (!registered) RegisterSpinEditClasses();
        registered = true;
    }
    void SetUp() override {
        form_ = &gui::NewForm<gui::TForm>(*gui::Application);
        form_->SetBounds(50, 50, 400, 300);
        other_ = &runtime::NewComponent<gui::TEdit>(*form_);
        other_->SetParent(form_);
        other_->SetBounds(10, 100, 100, 21);
    }
    void TearDown() override {
        delete form_;
        // Pumping after the delete lets the messages left by the destroyed windows run before the
        // next test builds its form.
        gt::Pump();
    }

    // The search depth's edit of the options dialog.
    TXcSpinEdit& DepthEdit(double min = 10, double max = 10000) {
        auto& spin = runtime::NewComponent<TXcSpinEdit>(*form_);
        spin.SetButtonKind(bkStandard);
        spin.SetMinValue(min);
        spin.SetMaxValue(max);
        spin.SetIncrement(10);
        spin.SetBounds(10, 10, 80, 21);
        spin.SetParent(form_);
        // OnChange only counts into changes_, so a test that counts changes resets it first and
        // reads how many OnChange calls its own steps caused.
        spin.OnChange = [this](runtime::TObject*) { ++changes_; };
        // The form is shown and pumped so the edit's window exists before a test sends it messages
        // or clicks.
        form_->Show();
        gt::Pump();
        return spin;
    }

    // Types `text` over the edit's text, as a user would.
    static void Retype(TXcSpinEdit& spin, const std::u16string& text) {
        // With focus and the whole text selected, the typed characters replace the content rather
        // than being inserted into it.
        spin.SetFocus();
        spin.SelectAll();
        gt::TypeText(text, &spin);
    }

    gui::TForm* form_ = nullptr;
    gui::TEdit* other_ = nullptr;
    int changes_ = 0;
};

TEST_F(XcSpin, LeavingTheEditClampsOnlyWhatLiesOutside) {
    TXcSpinEdit& spin = DepthEdit();
    struct Case {
        const char16_t* typed;
        double whileTyped;
        const char* left;
    };
    // "5" reads as 5 while typed, lies below the minimum 10, and leaves as "10"; "20000" leaves as
    // "10000"; "50" lies within the limits and is left as typed.
    const Case cases[] = {{u"5", 5, "10"}, {u"20000", 20000, "10000"}, {u"50", 50, "50"}};
    for (const Case& c : cases) {
        Retype(spin, c.typed);
        EXPECT_EQ(spin.Value(), c.whileTyped);
        gt::PressKey(VK_TAB);
        // Tab must move focus to other_, because leaving the edit is what clamps its text.
        EXPECT_EQ(gt::FocusedControl(), other_);
        EXPECT_EQ(spin.Text(), c.left);
    }
}

TEST_F(XcSpin, ArrowsAndKeysStepWithinTheLimits) {
    TXcSpinEdit& spin = DepthEdit();
    spin.SetAsInteger(30);
    ASSERT_NE(spin.UpDown(), nullptr);
    EXPECT_EQ(spin.SpinButton(), nullptr);
    TXcUpDown& arrows = *spin.UpDown();
    // The arrows take the system's vertical scroll bar width, but are never wider than 15 pixels.
    EXPECT_EQ(arrows.Width(), std::min(GetSystemMetrics(SM_CXVSCROLL), 15));
    EXPECT_EQ(arrows.Left() + arrows.Width(), spin.ClientWidth()) << "inside the right edge";

    // Two pixels from the top hits the up arrow, so 30 goes to 40. The two clicks three pixels
    // above the bottom step down, 40 to 30 to 20.
    gt::Click(arrows, gui::TPoint{arrows.Width() / 2, 2});
    EXPECT_EQ(spin.Text(), "40");
    EXPECT_EQ(gt::FocusedControl(), &spin) << "a click focuses the edit";
    gt::Click(arrows, gui::TPoint{arrows.Width() / 2, arrows.Height() - 3});
    gt::Click(arrows, gui::TPoint{arrows.Width() / 2, arrows.Height() - 3});
    EXPECT_EQ(spin.Text(), "20");
    // After the steps the up-down control's own position reads 0, so the value is carried by the
    // edit's text and not by the control.
    EXPECT_EQ(SendMessageW(arrows.WindowHandle(), UDM_GETPOS32, 0, 0), 0) << "back in the middle";

    gt::PressKey(VK_UP, {}, &spin);
    EXPECT_EQ(spin.Text(), "30");
    gt::PressKey(VK_DOWN, {}, &spin);
    gt::PressKey(VK_DOWN, {}, &spin);
    gt::PressKey(VK_DOWN, {}, &spin);
    // Up takes 20 to 30, then Downs give 20 and 10, and the third Down stays at 10.
    EXPECT_EQ(spin.Text(), "10") << "stops at the minimum";

    // A step that changes nothing tells nobody.
    spin.SetAsInteger(10000);
    changes_ = 0;
    int tops = 0;
    spin.OnTopClick = [&tops](runtime::TObject*) { ++tops; };
    gt::PressKey(VK_UP, {}, &spin);
    EXPECT_EQ(spin.Text(), "10000");
    EXPECT_EQ(changes_, 0);
    // At the maximum, Up leaves the text alone and raises no OnChange, but OnTopClick still fires
    // once.
    EXPECT_EQ(tops, 1);
    gt::PressKey(VK_DOWN, {}, &spin);
    EXPECT_EQ(spin.Text(), "9990");
    EXPECT_EQ(changes_, 1) << "one change per step";
    EXPECT_TRUE(spin.Modified());

    // Without arrow keys Up and Down are the edit's own.
    spin.SetArrowKeys(false);
    gt::PressKey(VK_UP, {}, &spin);
    // With the arrow keys off the spin edit does not step on Up, so the text stays 9990.
    EXPECT_EQ(spin.Text(), "9990");
}

TEST_F(XcSpin, UnlimitedEditStepsBelowZero) {
    // With equal limits there is no limit, so Down from 0 goes to -10 instead of being clamped.
    TXcSpinEdit& spin = DepthEdit(0, 0);
    spin.SetAsInteger(0);
    gt::PressKey(VK_DOWN, {}, &spin);
    EXPECT_EQ(spin.Text(), "-10");
    EXPECT_EQ(spin.AsInteger(), -10);
}

TEST_F(XcSpin, TypingAndPastingAreFiltered) {
    gt::TFakeDesktop desktop;
    // The fake desktop records beeps instead of sounding them, for as long as useFake is in scope.
    gui::TDesktopOverride useFake(desktop);
    TXcSpinEdit& spin = DepthEdit();
    Retype(spin, u"1x2");
    EXPECT_EQ(spin.Text(), "12");
    // 'x' is refused for an integer and beeps once with MB_OK, while both digits go in.
    EXPECT_EQ(desktop.Beeps, std::vector<UINT>{MB_OK});

    // Pasted text is not filtered: what does not read stands for the minimum.
    // The edit pastes from the system's clipboard itself.
    gui::SystemDesktop().SetClipboardText("abc", u"abc");
    spin.SelectAll();
    SendMessageW(spin.Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(spin.Text(), "abc");
    // "abc" does not read, so Value gives the minimum 10, and AsInteger truncates that to 10.
    EXPECT_EQ(spin.Value(), 10);
    EXPECT_EQ(spin.AsInteger(), 10);

    // A read-only edit only beeps when stepped.
    spin.SetAsInteger(50);
    spin.SetReadOnly(true);
    desktop.Beeps.clear();
    gt::PressKey(VK_UP, {}, &spin);
    spin.UpClick();
    EXPECT_EQ(spin.Text(), "50");
    // The Up key and UpClick each beep once and change nothing, which gives two MB_OK beeps.
    EXPECT_EQ(desktop.Beeps, (std::vector<UINT>{MB_OK, MB_OK}));
    SendMessageW(spin.Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(spin.Text(), "50");
}

TEST_F(XcSpin, WithTheEditorOffOnlyTheButtonsChangeTheValue) {
    gt::TFakeDesktop desktop;
    gui::TDesktopOverride useFake(desktop);
    TXcSpinEdit& spin = DepthEdit();
    spin.SetAsInteger(50);
    spin.SetEditorEnabled(false);
    spin.SetFocus();
    // The caret sits after "50", so without the filter '7' would be appended and Backspace would
    // delete the '0'. Both are refused, one beep each.
    SendMessageW(spin.Handle(), EM_SETSEL, 2, 2);
    gt::TypeText(u"7\b", &spin);
    EXPECT_EQ(spin.Text(), "50");
    EXPECT_EQ(desktop.Beeps.size(), 2u);
    SendMessageW(spin.Handle(), WM_CUT, 0, 0);
    EXPECT_EQ(spin.Text(), "50");
    gt::Click(*spin.UpDown(), gui::TPoint{spin.UpDown()->Width() / 2, 2});
    // The buttons and arrow keys still step: 50 goes to 60 by the click and back to 50 by Down.
    EXPECT_EQ(spin.Text(), "60");
    gt::PressKey(VK_DOWN, {}, &spin);
    EXPECT_EQ(spin.Text(), "50");
}

TEST_F(XcSpin, EnterAndEscapeReachTheFormsButtons) {
    TXcSpinEdit& spin = DepthEdit();
    auto& ok = runtime::NewComponent<gui::TButton>(*form_);
    ok.SetParent(form_);
    ok.SetBounds(200, 200, 75, 25);
    ok.SetDefault(true);
    ok.SetModalResult(gui::mrOk);
    auto& cancel = runtime::NewComponent<gui::TButton>(*form_);
    cancel.SetParent(form_);
    cancel.SetBounds(290, 200, 75, 25);
    cancel.SetCancel(true);
    cancel.SetModalResult(gui::mrCancel);

    Retype(spin, u"70");
    gt::PressKey(VK_RETURN, {}, &spin);
    EXPECT_EQ(form_->ModalResult(), gui::mrOk);
    // The edit has the multiline style, yet Enter goes to the default button and puts no line
    // break into "70".
    EXPECT_EQ(spin.Text(), "70") << "Enter adds no line";
    // ModalResult is reset so that Escape's mrCancel is seen on its own.
    form_->SetModalResult(gui::mrNone);
    gt::PressKey(VK_ESCAPE, {}, &spin);
    EXPECT_EQ(form_->ModalResult(), gui::mrCancel);
}

TEST_F(XcSpin, ValueTypesShowTheirText) {
    TXcSpinEdit& spin = DepthEdit(0, 0);
    spin.SetText("10");
    // "10" read as an integer is rewritten in hex as "A"; then "FF" reads as 255, and 256 is
    // written as "100".
    spin.SetValueType(vtHex);
    EXPECT_EQ(spin.Text(), "A");
    spin.SetText("FF");
    EXPECT_EQ(spin.Value(), 255);
    spin.SetValue(256);
    EXPECT_EQ(spin.Text(), "100");
    spin.SetValueType(vtFloat);
    spin.SetValue(3);
    // A float shows two decimals unless SetDecimal changes it, and it rewrites the text at once:
    // "3.0".
    EXPECT_EQ(spin.Text(), "3.00");
    spin.SetDecimal(1);
    EXPECT_EQ(spin.Text(), "3.0");
    spin.SetText("-7.9");
    // AsInteger truncates toward zero, so -7.9 gives -7 and not -8.
    EXPECT_EQ(spin.AsInteger(), -7);
}

TEST_F(XcSpin, TheEditKeepsItsTextClearOfTheButtons) {
    TXcSpinEdit& spin = DepthEdit();
    RECT r{};
    // EM_GETRECT gives the formatting rectangle. Its right edge lies left of the up-down, so the
    // text never draws beneath the arrows. EM_SETRECT applies only to multiline edits, which is
    // why the style is checked.
    SendMessageW(spin.Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_LE(r.right, spin.UpDown()->Left());
    EXPECT_NE(GetWindowLongW(spin.Handle(), GWL_STYLE) & ES_MULTILINE, 0);

    // Too low for its font: raised to the least height.
    spin.SetHeight(5);
    EXPECT_GT(spin.Height(), 5);
}

// ---- the diagonal button ---------------------------------------------------------------------

class XcSpinButton : public XcSpin {
  protected:
    void SetUp() override {
        // A 40x20 spin button fills a borderless 40x20 panel. Its clicks append T or B to log_,
        // and the fake timers let each test fire the repeat by hand.
        XcSpin::SetUp();
        holder_ = &runtime::NewComponent<gui::TPanel>(*form_);
        holder_->SetParent(form_);
        holder_->SetBounds(10, 150, 40, 20);
        holder_->SetBevelOuter(gui::bvNone);
        button_ = &runtime::NewComponent<TXcSpinButton>(*form_);
        button_->SetParent(holder_);
        button_->SetBounds(0, 0, 40, 20);
        button_->OnTopClick = [this](runtime::TObject*) { log_ += "T"; };
        button_->OnBottomClick = [this](runtime::TObject*) { log_ += "B"; };
        form_->Show();
        gt::Pump();
    }
    void Post(UINT msg, int x, int y) {
        // The mouse messages go to the panel's window. The button fills the panel from 0,0, so the
        // coordinates are the same for both; down and move carry MK_LBUTTON, and up carries none.
        PostMessageW(holder_->Handle(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                     MAKELPARAM(x, y));
        gt::Pump();
    }

    gui::TPanel* holder_ = nullptr;
    TXcSpinButton* button_ = nullptr;
    std::string log_;
    controls::common::TFakeTimers timers_;
    // Members are built in declaration order, so timers_ exists before useTimers_ takes it.
    controls::common::TTimersOverride useTimers_{timers_};
};

TEST_F(XcSpinButton, TheDiagonalSplitsTheHalves) {
    // On a 40x20 button the diagonal passes y=5 at x=30, so (30,5) lies on the line and counts as
    // top, while (30,15) counts as bottom.
    gt::Click(*button_, gui::TPoint{30, 5});
    gt::Click(*button_, gui::TPoint{30, 15});
    EXPECT_EQ(log_, "TB");
    EXPECT_EQ(button_->State(), sbNotDown);

    // Dragged from the top half into the bottom half: no half shows pressed.
    Post(WM_LBUTTONDOWN, 10, 3);
    EXPECT_EQ(button_->State(), sbTopDown);
    // The press is at (10,3), above the line's y=15 there, so the top half is down. At (35,17) the
    // line is at 2.5 and the pointer is in the other half, so nothing shows pressed.
    Post(WM_MOUSEMOVE, 35, 17);
    EXPECT_EQ(button_->State(), sbNotDown);
    Post(WM_MOUSEMOVE, 12, 4);
    EXPECT_EQ(button_->State(), sbTopDown);
    Post(WM_MOUSEMOVE, 80, 4);
    EXPECT_EQ(button_->State(), sbNotDown) << "outside";
    Post(WM_LBUTTONUP, 35, 17);
    EXPECT_EQ(button_->State(), sbNotDown);
    // The third T came from the press itself, and the release in the bottom half adds nothing.
    EXPECT_EQ(log_, "TBT");
}

TEST_F(XcSpinButton, HeldDownItRepeatsUntilReleased) {
    Post(WM_LBUTTONDOWN, 30, 15);
    EXPECT_EQ(log_, "B");
    ASSERT_TRUE(timers_.Running(button_));
    // The first repeat waits 400 ms and the later ones 100 ms. The press gave one B and each of
    // the two fires another.
    EXPECT_EQ(timers_.Interval(button_), 400);
    timers_.Fire(button_);
    EXPECT_EQ(timers_.Interval(button_), 100);
    timers_.Fire(button_);
    EXPECT_EQ(log_, "BBB");
    EXPECT_EQ(button_->State(), sbBottomDown);
    Post(WM_LBUTTONUP, 30, 15);
    EXPECT_FALSE(timers_.Running(button_)) << "the repeat stops with the press";
}

TEST_F(XcSpinButton, PaintsItsThreeStates) {
    struct Probe {
        int x, y;
    };
    // The top half's left edge, and the bottom half's bottom edge.
    const Probe topEdge{1, 8};
    const Probe bottomEdge{20, 18};
    const auto rgb = [](gui::TColor c) {
        const COLORREF v = gui::ColorToRGB(c);
        return (GetRValue(v) << 16) | (GetGValue(v) << 8) | GetBValue(v);
    };
    struct Case {
        TSpinButtonState state;
        gui::TColor top, bottom;
    };
    // Not down, the top half's left edge is lit and the bottom's lower edge shaded. Pressing a
    // half swaps its edge to the opposite color, and the corner pixel is the frame color in every
    // state.
    const Case cases[] = {
        {sbNotDown, gui::clBtnHighlight, gui::clBtnShadow},
        {sbTopDown, gui::clBtnShadow, gui::clBtnShadow},
        {sbBottomDown, gui::clBtnHighlight, gui::clBtnHighlight},
    };
    for (const Case& c : cases) {
        if (c.state == sbTopDown) Post(WM_LBUTTONDOWN, 30, 5);
        if (c.state == sbBottomDown) Post(WM_LBUTTONDOWN, 30, 15);
        ASSERT_EQ(button_->State(), c.state);
        auto picture = gt::PaintControl(*holder_);
        EXPECT_EQ(gt::PixelAt(*picture, topEdge.x, topEdge.y), rgb(c.top)) << int(c.state);
        EXPECT_EQ(gt::PixelAt(*picture, bottomEdge.x, bottomEdge.y), rgb(c.bottom)) << int(c.state);
        EXPECT_EQ(gt::PixelAt(*picture, 0, 0), rgb(gui::clWindowFrame));
        // Each case releases the button so the next case starts from sbNotDown.
        Post(WM_LBUTTONUP, 30, 10);
    }
}

TEST_F(XcSpin, DiagonalKindHoldsTheButtonAtTheRightEdge) {
    TXcSpinEdit& spin = DepthEdit();
    spin.SetButtonKind(bkDiagonal);
    ASSERT_NE(spin.SpinButton(), nullptr);
    EXPECT_EQ(spin.UpDown(), nullptr);
    const gui::TWinControl* holder = spin.SpinButton()->Parent();
    // The button's panel sits one pixel plus the edit's height from the right edge and is three
    // pixels narrower than the edit is tall.
    EXPECT_EQ(holder->Left(), spin.Width() - spin.Height() - 1);
    EXPECT_EQ(holder->Width(), spin.Height() - 3);
    spin.SetAsInteger(100);
    // (2,2) lies in the upper left corner, above the diagonal, so 100 steps up to 110.
    gt::Click(*spin.SpinButton(), gui::TPoint{2, 2});
    EXPECT_EQ(spin.Text(), "110");
}

}  // namespace
}  // namespace xc
