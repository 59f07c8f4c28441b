// Docks, dockable windows and the floating host under Wine: windows made
// for real on a test form, driven by real input where a user's would
// matter (activation, the close button), with every modal loop watched by
// a deadline.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/common/threadhooks_win.h"
#include "controls/toolbar/docks/dock_win.h"
#include "controls/toolbar/docks/dockable_win.h"
#include "controls/toolbar/docks/floathost_win.h"
#include "gui/application.h"
#include "gui/forms.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"

namespace toolbar {
namespace {

using controls::common::ThreadHookInstalled;

using gui::testing::PumpUntil;
using gui::testing::SendButton;
using gui::testing::SendMouseMove;

// A dockable window whose content has a fixed size, and which writes down
// the events of its moves.
class TFixedBar : public TBarCustomDockableWindow {
  public:
    // events is held by reference, so the vector must outlive the bar. Each handler appends one
    // string, and the tests compare the whole sequence.
    explicit TFixedBar(runtime::TComponent* owner, std::vector<std::string>& events)
        : TBarCustomDockableWindow(owner), events_(events) {
        // Docking onto SecondDock gives "changing SecondDock"; floating gives "changing floating",
        // since a host is not a dock.
        OnDockChanging = [this](runtime::TObject*, bool floating, TBarDock* dock) {
            events_.push_back(std::string("changing ") + (floating ? "floating" : "") +
                              (dock != nullptr ? dock->Name() : ""));
        };
        // Records whether the window is on screen at that moment. SetParent hides the window
        // before raising this event, so the tests expect "hidden invisible".
        OnDockChangingHidden = [this](runtime::TObject*, bool, TBarDock*) {
            events_.push_back(
                std::string("hidden ") +
                (HandleAllocated() && IsWindowVisible(WindowHandle()) ? "visible" : "invisible"));
        };
        OnRecreating = [this](runtime::TObject*) { events_.push_back("recreating"); };
        OnRecreated = [this](runtime::TObject*) { events_.push_back("recreated"); };
        OnDockChanged = [this](runtime::TObject*) { events_.push_back("changed"); };
    }
    // 120 by 22 drives the frame sizes checked in DockedWindowSitsInItsRowWithItsFrame.
    gui::TSize Content{120, 22};
    // Every argument is ignored, so the content has the same size docked, floating and in any dock
    // kind.
    gui::TSize OrderContents(bool, TBarDockKind, TBarDock*, bool) override { return Content; }
    gui::TSize GetBaseSize() override { return Content; }

  private:
    std::vector<std::string>& events_;
};

// Each test starts with an active form holding two docks, and the bar on the top one with a combo
// box of two items, the second selected.
class DockTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gui::testing::EnsureGui(); }
    void SetUp() override {
        form_ = new gui::TForm(nullptr);
        form_->SetBounds(200, 200, 500, 300);
        top_ = new TBarDock(form_);
        top_->SetName("TopDock");
        top_->SetParent(form_);
        second_ = new TBarDock(form_);
        second_->SetName("SecondDock");
        second_->SetParent(form_);
        // The bar reports into the fixture's events_, which every test reads.
        bar_ = new TFixedBar(form_, events_);
        bar_->SetName("Bar");
        bar_->SetParent(top_);
        // The combo box checks that children keep their window handles and state when the bar
        // changes parent.
        combo_ = new gui::TComboBox(form_);
        combo_->SetParent(bar_);
        combo_->SetBounds(2, 0, 80, 22);
        form_->Show();
        combo_->Items()->Add("one");
        combo_->Items()->Add("two");
        combo_->SetItemIndex(1);
        // Active before any test begins: an activation the system delivers
        // late would undo a test's own WM_ACTIVATEAPP.
        SetForegroundWindow(form_->Handle());
        // PumpUntil returns false when its deadline passes, and ASSERT_TRUE then ends the test.
        ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == form_->Handle(); }));
        gui::testing::Pump();
        // Setup's own events are cleared, so each test sees only the moves it causes.
        events_.clear();
    }
    void TearDown() override {
        delete form_;
        // The cursor is parked at (5,5), away from where the form and its floating windows appear.
        SendMouseMove({5, 5});
        gui::testing::Pump();
    }
    // Floats the bar at the screen point.
    void Float(gui::TPoint at = {260, 400}) {
        // SetFloatingPosition keeps only the rectangle's top-left, so an empty rectangle at the
        // point is enough.
        bar_->SetFloatingPosition({at.X, at.Y, at.X, at.Y});
        bar_->SetFloating(true);
        gui::testing::Pump();
    }
    // nullptr while the bar has no floating host, for example after it docks again.
    HWND Host() const {
        return bar_->FloatingHost() != nullptr ? bar_->FloatingHost()->WindowHandle() : nullptr;
    }
    bool HostShown() const { return Host() != nullptr && IsWindowVisible(Host()); }

    gui::TForm* form_ = nullptr;
    TBarDock* top_ = nullptr;
    TBarDock* second_ = nullptr;
    TFixedBar* bar_ = nullptr;
    gui::TComboBox* combo_ = nullptr;
    std::vector<std::string> events_;
};

// An empty dock has no thickness until FixAlign gives it one pixel. top_ refuses a new position
// while it holds the bar, and docks refuse a dock or a dockable window as parent. The empty
// second_ can move left, and its Align follows.
TEST_F(DockTest, EmptyDockThicknessAndRefusedChanges) {
    EXPECT_EQ(second_->Height(), 0);
    second_->SetFixAlign(true);
    EXPECT_EQ(second_->Height(), 1);
    EXPECT_THROW(top_->SetPosition(TBarDockPosition::dpLeft), runtime::EInvalidOperation);
    EXPECT_THROW(second_->SetParent(top_), runtime::EInvalidOperation);
    EXPECT_THROW(second_->SetParent(bar_), runtime::EInvalidOperation);
    second_->SetPosition(TBarDockPosition::dpLeft);
    EXPECT_EQ(second_->Align(), gui::alLeft);
}

TEST_F(DockTest, DockedWindowSitsInItsRowWithItsFrame) {
    // Content plus the 2-pixel border on each side and the single handle.
    EXPECT_EQ(bar_->Width(), 120 + 4 + 6);
    EXPECT_EQ(bar_->Height(), 22 + 4);
    EXPECT_EQ(top_->Height(), 26);
    EXPECT_EQ(bar_->ClientWidth(), 120);
    RECT window, client;
    GetWindowRect(bar_->WindowHandle(), &window);
    POINT origin{0, 0};
    ClientToScreen(bar_->WindowHandle(), &origin);
    // The client area starts 8 pixels in on the left (2 border plus 6 handle) but only 2 from the
    // top, since on a top dock the handle runs along the left.
    EXPECT_EQ(origin.x - window.left, 2 + 6);
    EXPECT_EQ(origin.y - window.top, 2);
    GetClientRect(bar_->WindowHandle(), &client);
    // The handle answers the drag code, the client area the client.
    const LRESULT handle = SendMessageW(bar_->WindowHandle(), WM_NCHITTEST, 0,
                                        MAKELPARAM(window.left + 4, window.top + 10));
    // x = 4 is past the 2-pixel border but short of the client area at 8, so it hits the handle.
    EXPECT_EQ(handle, kHitDragHandle);
}

// Both moves reparent while keeping the handle, so the bar's window, its parent link and the combo
// box's window and items all carry over.
TEST_F(DockTest, HandleAndChildrenSurviveDockFloatDock) {
    const HWND handle = bar_->WindowHandle();
    const HWND combo = combo_->WindowHandle();
    Float();
    ASSERT_TRUE(bar_->Floating());
    EXPECT_EQ(bar_->WindowHandle(), handle);
    EXPECT_EQ(GetParent(handle), Host());
    bar_->SetCurrentDock(second_);
    ASSERT_TRUE(bar_->Docked());
    EXPECT_EQ(bar_->CurrentDock(), second_);
    EXPECT_EQ(bar_->WindowHandle(), handle);
    EXPECT_EQ(GetParent(handle), second_->WindowHandle());
    EXPECT_EQ(combo_->WindowHandle(), combo);
    EXPECT_EQ(combo_->ItemIndex(), 1);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(bar_->FloatingHost(), nullptr);
    // Each move gives the same five events in SetParent's order: changing, recreating, hidden,
    // recreated, changed.
    const std::vector<std::string> expected{
        "changing floating",   "recreating", "hidden invisible", "recreated", "changed",
        "changing SecondDock", "recreating", "hidden invisible", "recreated", "changed"};
    EXPECT_EQ(events_, expected);
    EXPECT_TRUE(IsWindowVisible(handle));
    // The old dock is empty again, the new one holds the bar.
    EXPECT_EQ(top_->VisibleWindowCount(), 0);
    EXPECT_EQ(second_->VisibleWindowCount(), 1);
}

// The thread's hooks cost every message of the thread, and serve floating
// windows alone: they are in place exactly while a window floats.
TEST_F(DockTest, TheThreadsHooksListenOnlyWhileAWindowFloats) {
    // Floating needs both hooks; docked, neither may be installed.
    const auto hooked = [] {
        return ThreadHookInstalled(WH_CALLWNDPROC) && ThreadHookInstalled(WH_CBT);
    };
    EXPECT_FALSE(ThreadHookInstalled(WH_CALLWNDPROC)) << "docked";
    EXPECT_FALSE(ThreadHookInstalled(WH_CBT)) << "docked";
    // A second docked bar adds no hooks: only floating registers a hook user.
    auto* other = new TFixedBar(form_, events_);
    other->SetParent(second_);
    EXPECT_FALSE(ThreadHookInstalled(WH_CALLWNDPROC)) << "two docked";
    Float();
    EXPECT_TRUE(hooked());
    other->SetFloatingPosition({400, 400, 400, 400});
    other->SetFloating(true);
    // The hooks stay while other still floats. Deleting other removes its hook user in its
    // destructor, and that removes the hooks.
    bar_->SetCurrentDock(top_);
    EXPECT_TRUE(hooked()) << "one still floats";
    delete other;
    EXPECT_FALSE(ThreadHookInstalled(WH_CALLWNDPROC)) << "none floats";
    EXPECT_FALSE(ThreadHookInstalled(WH_CBT)) << "none floats";
    Float();
    EXPECT_TRUE(hooked());
    bar_->SetCurrentDock(second_);
    EXPECT_FALSE(ThreadHookInstalled(WH_CALLWNDPROC)) << "docked again";
}

// A click inside a floating bar must reach it (presses) without taking activation from the form.
TEST_F(DockTest, ClickingTheFloatingBarLeavesTheFormActive) {
    Float();
    ASSERT_TRUE(PumpUntil([&] { return HostShown(); }));
    SetForegroundWindow(form_->Handle());
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == form_->Handle(); }));
    int presses = 0;
    bar_->OnMouseDown = [&](runtime::TObject*, runtime::TMouseButton, runtime::TShiftState, int,
                            int) { ++presses; };
    // 5 pixels in from the client area's right edge, past the combo box (2 to 82), so the press
    // reaches the bar itself.
    const gui::TPoint at = bar_->ClientToScreen({bar_->ClientWidth() - 5, 10});
    gui::testing::SendClick(at);
    ASSERT_TRUE(PumpUntil([&] { return presses == 1; }));
    gui::testing::Pump();
    EXPECT_EQ(GetActiveWindow(), form_->Handle());
    EXPECT_TRUE(form_->Active());
}

TEST_F(DockTest, CloseButtonClosesOnlyWhenReleasedOverIt) {
    Float();
    ASSERT_TRUE(PumpUntil([&] { return HostShown(); }));
    int closed = 0;
    bar_->OnClose = [&](runtime::TObject*) { ++closed; };
    RECT window;
    GetWindowRect(Host(), &window);
    // The close button's rectangle is relative to the host window; adding the window's top-left
    // gives its centre in screen coordinates.
    const gui::TRect close = bar_->FloatingHost()->GetCloseButtonRect(true);
    const gui::TPoint on{window.left + (close.Left + close.Right) / 2,
                         window.top + (close.Top + close.Bottom) / 2};
    ASSERT_EQ(SendMessageW(Host(), WM_NCHITTEST, 0, MAKELPARAM(on.X, on.Y)), kHitCloseButton);
    // off lies outside the host, left of it and below it.
    const gui::TPoint off{window.left - 40, window.bottom + 40};

    // Each press starts at its own point of the button: two presses at one
    // point would make a double click.
    auto press = [&](gui::TPoint on, std::vector<gui::TPoint> path) {
        // Waits until the cursor has truly arrived, within one pixel, before pressing.
        SendMouseMove(on);
        ASSERT_TRUE(PumpUntil([&] {
            POINT p;
            GetCursorPos(&p);
            return std::abs(p.x - on.X) <= 1 && std::abs(p.y - on.Y) <= 1;
        }));
        size_t step = 0;
        // The script's steps run inside the host's tracking loop, in order. Wait until the button
        // shows pushed, move along path, wait until the cursor reaches the last point, then
        // release.
        gui::testing::TModalScript script({[&] { return bar_->FloatingHost()->ClosePushed(); },
                                           [&] {
                                               while (step < path.size())
                                                   SendMouseMove(path[step++]);
                                               return true;
                                           },
                                           [&] {
                                               POINT p;
                                               GetCursorPos(&p);
                                               return std::abs(p.x - path.back().X) <= 1 &&
                                                      std::abs(p.y - path.back().Y) <= 1;
                                           },
                                           [&] {
                                               SendButton(runtime::mbLeft, false);
                                               return true;
                                           }},
                                          [] { ReleaseCapture(); });
        // The press starts the host's tracking loop; PumpUntil then waits for the script to finish
        // or fail.
        SendButton(runtime::mbLeft, true);
        ASSERT_TRUE(PumpUntil([&] { return script.Finished() || script.Failed(); }));
        // Capture must be gone before the next press, or that press would go to the old loop.
        ASSERT_TRUE(PumpUntil([&] { return GetCapture() == nullptr; }));
        EXPECT_FALSE(script.Failed()) << "step " << script.FailedStep();
    };
    // Released away from the button: no close, the bar stays visible, and the button is no longer
    // pushed.
    press(on, {off});
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(bar_->Visible());
    EXPECT_FALSE(bar_->FloatingHost()->ClosePushed());
    // beside is 5 pixels left of the centre; the hit test checks it is still on the button.
    const gui::TPoint beside{on.X - 5, on.Y};
    ASSERT_EQ(SendMessageW(Host(), WM_NCHITTEST, 0, MAKELPARAM(beside.X, beside.Y)),
              kHitCloseButton);
    // Leaving the button and coming back before release closes exactly once, and CloseWindow hides
    // the bar.
    press(beside, {off, on});
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(bar_->Visible());
}

// In parent-form mode, a minimised form hides its floating windows and a restored form shows them
// again.
TEST_F(DockTest, MinimisingTheFormHidesItsFloatingWindows) {
    Float();
    ASSERT_TRUE(PumpUntil([&] { return HostShown(); }));
    ShowWindow(form_->Handle(), SW_MINIMIZE);
    EXPECT_TRUE(PumpUntil([&] { return !HostShown(); }));
    ShowWindow(form_->Handle(), SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return HostShown(); }));
    // A window floating over all forms stays.
    bar_->SetFloatingMode(fmOnTopOfAllForms);
    ShowWindow(form_->Handle(), SW_MINIMIZE);
    gui::testing::Pump();
    EXPECT_TRUE(HostShown());
    ShowWindow(form_->Handle(), SW_RESTORE);
}

// WM_ACTIVATEAPP reaches the thread hook, which records the application state and re-checks every
// floating window. HideWhenInactive is on by default.
TEST_F(DockTest, ApplicationDeactivationHidesHideWhenInactiveWindows) {
    Float();
    ASSERT_TRUE(PumpUntil([&] { return HostShown(); }));
    SendMessageW(form_->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !HostShown(); }));
    SendMessageW(form_->Handle(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(PumpUntil([&] { return HostShown(); }));
    // With HideWhenInactive off, deactivation leaves the host on screen.
    bar_->SetHideWhenInactive(false);
    SendMessageW(form_->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    gui::testing::Pump();
    EXPECT_TRUE(HostShown());
    SendMessageW(form_->Handle(), WM_ACTIVATEAPP, TRUE, 0);
}

// A double click on the host's caption docks the bar again on its last dock, here top_, where it
// floated from.
TEST_F(DockTest, DoubleClickOnTheCaptionDocksAgain) {
    Float();
    ASSERT_TRUE(PumpUntil([&] { return HostShown(); }));
    ASSERT_EQ(bar_->LastDock(), top_);
    RECT window;
    GetWindowRect(Host(), &window);
    const gui::TRect caption = bar_->FloatingHost()->GetCaptionRect(true, true);
    const gui::TPoint at{window.left + caption.Left + 4, window.top + caption.Top + 4};
    ASSERT_EQ(SendMessageW(Host(), WM_NCHITTEST, 0, MAKELPARAM(at.X, at.Y)), kHitCaption);
    SendMessageW(Host(), WM_NCLBUTTONDBLCLK, kHitCaption, MAKELPARAM(at.X, at.Y));
    gui::testing::Pump();
    EXPECT_TRUE(bar_->Docked());
    EXPECT_EQ(bar_->CurrentDock(), top_);
    // Without a last dock, the default dock takes it first in its first row.
    Float();
    // Turning UseLastDock off also clears the last dock, so ToggleDocking falls back to the
    // default dock.
    bar_->SetUseLastDock(false);
    bar_->SetDefaultDock(second_);
    bar_->ToggleDocking();
    EXPECT_EQ(bar_->CurrentDock(), second_);
    EXPECT_EQ(bar_->DockRow(), 0);
}

// At design time a docked window's place is its row and position, so moves change those, and the
// dock lays the window out again.
TEST_F(DockTest, AtDesignTimeMovingADockedWindowSetsItsRowAndPosition) {
    auto* other = new TFixedBar(form_, events_);
    other->SetName("Other");
    other->SetParent(top_);
    form_->SetDesigning(true);
    gui::testing::Pump();
    ASSERT_EQ(other->EffectiveRow(), 0);
    // Each bar is 26 thick, so row is the thickness of one row, and top + 4 below it lies in a
    // second row.
    const int row = top_->Height();
    // Put with its centre below the only row, as a designer's SetBounds:
    // a new row, where the dock lays it out.
    other->SetBounds(40, row + 4, other->Width(), other->Height());
    EXPECT_EQ(other->DockRow(), 1);
    EXPECT_EQ(other->DockPos(), 40);
    EXPECT_EQ(other->EffectiveRow(), 1);
    EXPECT_EQ(other->Left(), 40);
    EXPECT_EQ(other->Top(), row);
    // A second row doubles the dock's thickness.
    EXPECT_EQ(top_->Height(), 2 * row);
    // Its window moved by itself, as a designer dragging it: back in the
    // first row, right of the bar.
    const int right = bar_->Width() + 30;
    // SetWindowPos bypasses SetBounds; the window's WM_WINDOWPOSCHANGED handler notices the move
    // and turns it into row 0.
    SetWindowPos(other->WindowHandle(), nullptr, right, 3, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(other->DockRow(), 0);
    EXPECT_EQ(other->DockPos(), right);
    EXPECT_EQ(other->EffectiveRow(), 0);
    EXPECT_EQ(other->Left(), right);
    EXPECT_EQ(other->Top(), 0);
    // Back to one row, the dock is one row thick again.
    EXPECT_EQ(top_->Height(), row);
    // At run time a move leaves the row and position alone.
    form_->SetDesigning(false);
    // At run time SetBounds moves only the window; DockRow and DockPos keep their design-time
    // values.
    other->SetBounds(60, row + 4, other->Width(), other->Height());
    EXPECT_EQ(other->DockRow(), 0);
    EXPECT_EQ(other->DockPos(), right);
}

// A deactivation heard while one form's floating windows lived must not
// hide the floating windows of a form shown after all of them ended.
TEST(FloatingActivityTest, AnEndedFormsDeactivationDoesNotHideTheNextFormsWindows) {
    gui::testing::EnsureGui();
    std::vector<std::string> events;
    // One form with one dock, its bar floated; Host and HostShown read that bar's host window.
    struct TFloatingForm {
        gui::TForm* Form = nullptr;
        TFixedBar* Bar = nullptr;
        HWND Host() const { return Bar->FloatingHost()->WindowHandle(); }
        bool HostShown() const { return IsWindowVisible(Host()) != FALSE; }
    };
    // The form is shown and made active before its bar floats, so the new host appears while the
    // application is active.
    auto make = [&](int left) {
        TFloatingForm f;
        f.Form = new gui::TForm(nullptr);
        f.Form->SetBounds(left, 200, 300, 200);
        f.Form->Show();
        SetForegroundWindow(f.Form->Handle());
        EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == f.Form->Handle(); }));
        auto* dock = new TBarDock(f.Form);
        dock->SetParent(f.Form);
        f.Bar = new TFixedBar(f.Form, events);
        f.Bar->SetParent(dock);
        f.Bar->SetFloatingPosition({left, 450, left, 450});
        f.Bar->SetFloating(true);
        return f;
    };
    TFloatingForm first = make(200);
    // HideWhenInactive is on by default, so the deactivation below hides the host.
    ASSERT_TRUE(first.Bar->HideWhenInactive());
    ASSERT_TRUE(PumpUntil([&] { return first.HostShown(); }));
    SendMessageW(first.Form->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !first.HostShown(); }));
    // Deleting the form also ends its floating window, and with it the thread's last hook user.
    delete first.Form;
    gui::testing::Pump();

    // The new floating window is the first hook user again, so the cached inactive state is
    // dropped and the system is asked anew; the host shows even though the last WM_ACTIVATEAPP
    // heard said inactive.
    TFloatingForm second = make(260);
    EXPECT_TRUE(PumpUntil([&] { return second.HostShown(); }));
    // The application's deactivation still hides it, and its activation
    // brings it back.
    SendMessageW(second.Form->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !second.HostShown(); }));
    SendMessageW(second.Form->Handle(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(PumpUntil([&] { return second.HostShown(); }));
    delete second.Form;
    gui::testing::Pump();
}

}  // namespace
}  // namespace toolbar
