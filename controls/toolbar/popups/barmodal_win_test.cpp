// The menu tracking loop under Wine with real input: a popup menu with a
// submenu on a test form, driven by SendInput from steps run inside the
// loop, each run watched by a deadline that ends the loop and fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/popups/barchevron_testing.h"
#include "controls/toolbar/popups/barmodal_win.h"
#include "controls/toolbar/popups/barpopupanim_win.h"
#include "controls/toolbar/popups/barpopupwindow_win.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "gui/application.h"
#include "gui/forms.h"
#include "gui/handles.h"
#include "gui/hints.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "runtime/strings.h"

namespace toolbar {
namespace {

using gui::testing::SendButton;
using gui::testing::SendClick;
using gui::testing::SendKeyPress;
using gui::testing::SendMouseMove;
using Steps = std::vector<gui::testing::TModalScript::TStep>;

// Callback for EnumThreadWindows: `data` carries the result vector. FindControl maps each
// top-level window back to its library control, and the cast drops every window that is not a
// popup, such as the form or a hidden modal window. Returning TRUE keeps the enumeration going, so
// every window of the thread is looked at.
BOOL CALLBACK CollectPopup(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<std::vector<TBarPopupWindow*>*>(data);
    if (auto* popup = dynamic_cast<TBarPopupWindow*>(gui::TWinControl::FindControl(window)))
        found->push_back(popup);
    return TRUE;
}

// The thread's popup windows, outermost first.
std::vector<TBarPopupWindow*> Popups() {
    std::vector<TBarPopupWindow*> found;
    // EnumThreadWindows visits only the thread's top-level windows, and popups are top-level, so
    // nothing nested is missed.
    EnumThreadWindows(GetCurrentThreadId(), CollectPopup, reinterpret_cast<LPARAM>(&found));
    // Depth is the number of ParentView links above the popup's view. A submenu's view is one link
    // deeper than the view it opened from, so sorting by depth puts outer popups first.
    auto depth = [](TBarPopupWindow* w) {
        int d = 0;
        for (TBarView* v = w->View().ParentView(); v != nullptr; v = v->ParentView()) ++d;
        return d;
    };
    // Levels are positions in this sorted list, not absolute depths. In the menu-bar tests the
    // first popup's view already has the bar's view as parent, yet it is level 0.
    std::sort(found.begin(), found.end(), [&](auto* a, auto* b) { return depth(a) < depth(b); });
    return found;
}

// Answers nullptr both when fewer popups exist than `level + 1` and when the popup at that level
// exists but is hidden. Opened and the other helpers therefore wait for a popup the user could
// actually see.
TBarPopupWindow* VisiblePopup(size_t level) {
    std::vector<TBarPopupWindow*> popups = Popups();
    if (popups.size() <= level) return nullptr;
    return IsWindowVisible(popups[level]->WindowHandle()) ? popups[level] : nullptr;
}

// The screen centre of the viewer of `caption` in the popup at `level`.
gui::TPoint CentreOf(size_t level, const char16_t* caption) {
    // With no visible popup at that level, a default point is answered and the caller's step still
    // runs.
    TBarPopupWindow* popup = VisiblePopup(level);
    if (popup == nullptr) return {};
    TBarPopupView& view = popup->View();
    for (int i = 0; i < view.ViewerCount(); ++i) {
        TBarItemViewer* v = view.Viewers(i);
        // Captions are compared as stored, ampersand included, so callers pass u"&Save" rather
        // than u"Save".
        if (v->Item()->Caption() == caption) {
            const gui::TRect& r = v->BoundsRect;
            // BoundsRect is in the popup's client coordinates. A rect of (2, 20, 150, 40) gives
            // the midpoint (76, 30), which ClientToScreen then turns into a screen point for
            // SendInput.
            return popup->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        }
    }
    return {};
}

// False when the popup is not visible or has nothing selected, so a condition built on it simply
// keeps waiting.
bool SelectedIs(size_t level, const char16_t* caption) {
    TBarPopupWindow* popup = VisiblePopup(level);
    return popup != nullptr && popup->View().Selected() != nullptr &&
           popup->View().Selected()->Item()->Caption() == caption;
}

// Step helpers: each does its thing once and is done.
gui::testing::TModalScript::TStep Do(std::function<void()> action) {
    // The action runs once and the step answers true, so the script moves on after that single
    // call.
    return [action] {
        action();
        return true;
    };
}
// The condition itself is the step: the script moves past it only once it answers true.
gui::testing::TModalScript::TStep WaitFor(std::function<bool()> condition) {
    return condition;
}
// Level 0, the default, is the outermost popup.
gui::testing::TModalScript::TStep Opened(size_t level = 0) {
    return [level] { return VisiblePopup(level) != nullptr; };
}
// Level and caption are captured by value. The centre is looked up when the step runs, because no
// popup exists yet when the step list is built.
gui::testing::TModalScript::TStep MoveTo(size_t level, const char16_t* caption) {
    return [=] {
        SendMouseMove(CentreOf(level, caption));
        return true;
    };
}
gui::testing::TModalScript::TStep Key(uint16_t key) {
    return Do([key] { SendKeyPress(key); });
}

// What the tracking seam heard.
std::vector<std::string> calls;
// Stands in for LockSetForegroundWindow. LSFW_LOCK is recorded as "lock" and any other code as
// "unlock", so a tracking run is expected to leave exactly "lock", then "unlock".
BOOL WINAPI RecordLock(UINT code) {
    calls.push_back(code == LSFW_LOCK ? "lock" : "unlock");
    return TRUE;
}
// Stands in for MessageBeep and ignores the beep type; tests count "beep" entries to see that an
// unmatched key was refused.
BOOL WINAPI RecordBeep(UINT) {
    calls.push_back("beep");
    return TRUE;
}

// One wheel event at the current pointer position. The signed delta is carried in the unsigned
// mouseData, so -WHEEL_DELTA is one notch toward the user.
void SendWheel(int delta) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = DWORD(delta);
    SendInput(1, &input, sizeof input);
}

// What the pointer did over a viewer, as its viewer heard it.
struct TPointerEvent {
    // Point is in the viewer's own coordinates, as the viewer received it.
    int Delta = 0;  // 0 for a move
    gui::TPoint Point;
};
// Kept global because the viewer cannot reach the fixture. Each test that uses it clears it first.
std::vector<TPointerEvent> pointerEvents;

// Every key TRecordingViewer::KeyDown saw, in arrival order.
std::vector<uint16_t> viewerKeys;

// Hears the pointer and keys; takes Down for itself and shows the hand.
class TRecordingViewer : public TBarItemViewer {
  public:
    using TBarItemViewer::TBarItemViewer;
    void MouseMove(int x, int y) override { pointerEvents.push_back({0, {x, y}}); }
    void MouseWheel(int delta, int x, int y) override { pointerEvents.push_back({delta, {x, y}}); }
    // Setting the key to 0 takes it, so the view does not act on Down. Up is left alone and goes
    // on to the view.
    void KeyDown(uint16_t& key, runtime::TShiftState) override {
        viewerKeys.push_back(key);
        if (key == VK_DOWN) key = 0;
    }
    // Every point over this viewer asks for the hand cursor, which the cursor test then looks for.
    void CursorAt(int, int, void*& cursor) override { cursor = LoadCursorW(nullptr, IDC_HAND); }
};

class TRecordingItem : public TBarCustomItem {
  public:
    using TBarCustomItem::TBarCustomItem;
    // Items of this class get recording viewers in every view that shows them.
    std::unique_ptr<TBarItemViewer> CreateViewer(TBarView* view, int groupLevel) override {
        return std::make_unique<TRecordingViewer>(view, this, groupLevel);
    }
};

class BarTrackingTest : public ::testing::Test {
  protected:
    // Runs once for the suite: the GUI and the bar item classes must exist before any fixture
    // builds a menu.
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        RegisterBarItemClasses();
    }
    void SetUp() override {
        // The user's show delay and animation setting are saved so TearDown can put them back.
        // Animation is turned off so popups show without a fade.
        SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &delay_, 0);
        SystemParametersInfoW(SPI_GETMENUANIMATION, 0, &animation_, 0);
        SystemParametersInfoW(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(0), 0);
        // Seam entries are swapped for recorders; RestoreTrackingSystem in TearDown brings back
        // the system's own.
        TrackingSystem().LockSetForegroundWindow = RecordLock;
        TrackingSystem().MessageBeep = RecordBeep;
        // Every popup sound event is reported as disabled.
        PopupSystem().SoundEventEnabled = [](const char*) { return false; };
        calls.clear();
        // The form sits at (300, 300), 300 by 200; the menu opens at screen point (100, 100).
        form_.SetBounds(300, 300, 300, 200);
        button_ = new gui::TButton(&form_);
        button_->SetParent(&form_);
        button_->SetBounds(20, 20, 120, 40);
        button_->OnClick = [this](runtime::TObject*) { ++buttonClicks_; };
        form_.Show();
        // Save and Send share the letter S, which the letter test relies on; Open has a unique O.
        for (const char16_t* caption : {u"&Open", u"&Save", u"&Send"}) Add(caption, menu_.Items());
        // More is the last root item unless a test appends more, so End selects it.
        more_ = &Add(u"&More", menu_.Items());
        // With styleSubmenu, More opens the submenu built from One, Two and Three below.
        more_->SetItemStyle(more_->ItemStyle() | styleSubmenu);
        // Its click runs as its submenu opens.
        more_->OnClick = nullptr;
        for (const char16_t* caption : {u"One", u"Two", u"Three"}) Add(caption, more_);
    }
    // TearDown restores the show delay and animation, then parks the pointer at (5, 5) and pumps,
    // so the next test's menu does not open under a stale pointer position.
    void TearDown() override {
        SystemParametersInfoW(SPI_SETMENUSHOWDELAY, delay_, nullptr, 0);
        SystemParametersInfoW(SPI_SETMENUANIMATION, 0,
                              reinterpret_cast<void*>(static_cast<intptr_t>(animation_)), 0);
        RestoreTrackingSystem();
        SendMouseMove({5, 5});
        gui::testing::Pump();
    }
    // Items are owned by owner_. OnClick captures the item by reference and runs its checks at the
    // moment the click is delivered.
    TBarCustomItem& Add(const char16_t* caption, TBarCustomItem* parent) {
        auto& item = runtime::NewComponent<TBarCustomItem>(owner_);
        item.SetCaption(caption);
        item.OnClick = [this, &item](runtime::TObject*) {
            clicked_.push_back(item.Caption());
            // The click runs after the loop and its windows are gone.
            EXPECT_TRUE(Popups().empty());
            EXPECT_EQ(GetCapture(), nullptr);
        };
        parent->Add(&item);
        return item;
    }
    // Opens the menu at (100, 100), runs the steps inside its loop, and
    // answers what PopupEx answered.
    TBarCustomItem* Run(Steps steps, bool returnClickedItemOnly = false) {
        // ReleaseCapture is what the script runs when its deadline passes. Losing the capture ends
        // the loop, so a stuck test fails instead of hanging.
        gui::testing::TModalScript script(std::move(steps), [] { ReleaseCapture(); });
        // Blocks until the tracking loop ends; the steps run from inside that loop.
        TBarCustomItem* chosen = menu_.PopupEx(100, 100, returnClickedItemOnly);
        EXPECT_FALSE(script.Failed()) << "step " << script.FailedStep();
        EXPECT_TRUE(Popups().empty());
        // Reports each leftover popup together with whoever still holds the capture, to show how
        // the loop was left.
        for (TBarPopupWindow* w : Popups()) {
            wchar_t name[64] = {};
            // A null capture gives an empty class name and the report still prints.
            GetClassNameW(GetCapture(), name, 64);
            ADD_FAILURE() << "left: " << w->WindowHandle() << " visible "
                          << IsWindowVisible(w->WindowHandle()) << " parent view "
                          << w->View().ParentView() << " capture class "
                          << runtime::WideToUtf8(std::u16string(reinterpret_cast<char16_t*>(name)));
        }
        EXPECT_EQ(GetCapture(), nullptr);
        return chosen;
    }
    // Null-safe: a null item never matches.
    static bool Is(TBarCustomItem* item, const char16_t* caption) {
        return item != nullptr && item->Caption() == caption;
    }

    gui::TForm form_{nullptr};
    gui::TButton* button_ = nullptr;
    // Raised by the button's OnClick, so a click outside the menu can be seen reaching it.
    int buttonClicks_ = 0;
    runtime::TComponent owner_{nullptr};
    TBarPopupMenu menu_{&owner_};
    TBarCustomItem* more_ = nullptr;
    std::vector<std::u16string> clicked_;
    // Only fallbacks: SetUp overwrites both from the system before anything changes them.
    UINT delay_ = 400;
    BOOL animation_ = FALSE;
};

TEST_F(BarTrackingTest, AClickChoosesAndItsClickRunsOnceAfterTheLoop) {
    TBarCustomItem* chosen =
        Run({Opened(), MoveTo(0, u"&Save"), WaitFor([] { return SelectedIs(0, u"&Save"); }),
             Do([] { SendClick(CentreOf(0, u"&Save")); })});
    EXPECT_TRUE(Is(chosen, u"&Save"));
    EXPECT_TRUE(clicked_.empty());  // not yet: deferred
    // The deferred click is delivered by the ordinary message loop after PopupEx has returned, so
    // it is pumped for here.
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return !clicked_.empty(); }));
    // One more pump gives a second click the chance to arrive, which would break "once".
    gui::testing::Pump();
    EXPECT_EQ(clicked_, std::vector<std::u16string>{u"&Save"});
    // Exactly one lock before the loop and one unlock after it.
    EXPECT_EQ(calls, (std::vector<std::string>{"lock", "unlock"}));
}

// Moves and wheel turns reach the viewer under the pointer, in its own
// coordinates.
TEST_F(BarTrackingTest, TheViewerUnderThePointerHearsMovesAndTheWheel) {
    // Appended after More, so Wheel is the fifth root item.
    auto& item = runtime::NewComponent<TRecordingItem>(owner_);
    item.SetCaption(u"&Wheel");
    menu_.Items()->Add(&item);
    pointerEvents.clear();
    gui::TRect bounds;
    TBarCustomItem* chosen =
        Run({Opened(), MoveTo(0, u"&Wheel"), WaitFor([] { return SelectedIs(0, u"&Wheel"); }),
             Do([] { SendWheel(-WHEEL_DELTA); }), WaitFor([] {
                 return std::any_of(pointerEvents.begin(), pointerEvents.end(),
                                    [](const TPointerEvent& e) { return e.Delta != 0; });
             }),
             Do([&] { bounds = VisiblePopup(0)->View().Selected()->BoundsRect; }), Key(VK_ESCAPE)});
    EXPECT_EQ(chosen, nullptr);
    ASSERT_FALSE(pointerEvents.empty());
    // The first event is the move that brought the pointer onto the viewer.
    EXPECT_EQ(pointerEvents.front().Delta, 0);
    const TPointerEvent& wheel = pointerEvents.back();
    EXPECT_EQ(wheel.Delta, -WHEEL_DELTA);
    // The centre of the viewer, relative to it.
    EXPECT_EQ(wheel.Point, (gui::TPoint{bounds.Width() / 2, bounds.Height() / 2}));
}

// The selected viewer hears keys before its view and may take them, and
// chooses the cursor over it.
TEST_F(BarTrackingTest, TheSelectedViewerHearsKeysFirstAndChoosesTheCursor) {
    auto& item = runtime::NewComponent<TRecordingItem>(owner_);
    item.SetCaption(u"&Wheel");
    menu_.Items()->Add(&item);
    viewerKeys.clear();
    // With no module given, LoadCursorW answers the shared system cursor, so handles from separate
    // calls compare equal.
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    HCURSOR over = nullptr;
    // Wine's GetCursor answers the cursor of the foreground thread.
    SetForegroundWindow(form_.WindowHandle());
    // The pointer passes over Open first, so reaching Wheel is a real change of selection. `over`
    // keeps the last cursor read, for the check after the loop. Down is taken by the viewer, so Up
    // moves from Wheel to More.
    TBarCustomItem* chosen =
        Run({Opened(), MoveTo(0, u"&Open"), WaitFor([] { return SelectedIs(0, u"&Open"); }),
             MoveTo(0, u"&Wheel"), WaitFor([] { return SelectedIs(0, u"&Wheel"); }),
             WaitFor([&] { return (over = GetCursor()) == hand; }), Key(VK_DOWN), Key(VK_UP),
             WaitFor([] { return SelectedIs(0, u"&More"); }), Key(VK_ESCAPE)});
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(over, hand);
    // Down stayed with the viewer; Up went on to the view.
    EXPECT_EQ(viewerKeys, (std::vector<uint16_t>{VK_DOWN, VK_UP}));
}

// While tracking, the selected item's hint shows in the hint window and its
// long part is the application's hint, which is empty again afterwards.
TEST_F(BarTrackingTest, TheSelectedItemsHintShowsWhileTracking) {
    // Index 1 is Save: Open, Save, Send, More.
    TBarCustomItem* save = menu_.Items()->Items(1);
    // The part before "|" is expected in the hint window and the part after it as the
    // application's hint.
    save->SetHint(u"Writes it|Writes the file to disk");
    // The options are replaced by tboShowHint alone.
    save->SetOptions({tboShowHint});
    const int pause = gui::Application->HintPause;
    // A 10 ms pause lets the hint appear well inside the script's deadline. It is put back right
    // after Run, before any check runs.
    gui::Application->HintPause = 10;
    std::string shown, appHint;
    TBarCustomItem* chosen = Run({Opened(), MoveTo(0, u"&Save"),
                                  WaitFor([] { return SelectedIs(0, u"&Save"); }), WaitFor([&] {
                                      gui::THintWindow* hint = gui::Application->HintWindow();
                                      // Polled until a hint window exists and shows.
                                      if (hint == nullptr || !hint->IsShowing()) return false;
                                      char text[64] = {};
                                      // A 64-byte buffer: longer hint text would be cut to 63
                                      // characters.
                                      GetWindowTextA(hint->WindowHandle(), text, sizeof text);
                                      shown = text;
                                      appHint = gui::Application->Hint();
                                      return true;
                                  }),
                                  Key(VK_ESCAPE)});
    gui::Application->HintPause = pause;
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(shown, "Writes it");
    EXPECT_EQ(appHint, "Writes the file to disk");
    // Once tracking has ended, the application's hint is empty again and the hint window is
    // hidden.
    EXPECT_EQ(gui::Application->Hint(), "");
    EXPECT_FALSE(gui::Application->HintWindow()->IsShowing());
}

// The windows whose fade started, as UpdateLayeredWindow saw them.
std::vector<HWND> faded;
// Stands in for UpdateLayeredWindow during a fade and records each window once, though a fade
// calls it many times. It then forwards to the real function.
BOOL WINAPI RecordFade(HWND window, HDC screen, POINT* at, SIZE* size, HDC source, POINT* from,
                       COLORREF key, BLENDFUNCTION* blend, DWORD flags) {
    if (std::find(faded.begin(), faded.end(), window) == faded.end()) faded.push_back(window);
    // Looked up from user32 on the first call and kept for later ones.
    static auto real = reinterpret_cast<TUpdateLayeredWindowProc>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "UpdateLayeredWindow")));
    return real(window, screen, at, size, source, from, key, blend, flags);
}

// With menu animation pinned on, the menu opened by the mouse fades in,
// and its submenu opened from the keyboard shows at once.
TEST_F(BarTrackingTest, ASubmenuOpenedByKeyIsNotAnimated) {
    // Animation is pinned on for this test only; TearDown restores the saved setting.
    SystemParametersInfoW(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
    BOOL fade = FALSE;
    // The fade setting is saved here and written back once Run has returned.
    SystemParametersInfoW(SPI_GETMENUFADE, 0, &fade, 0);
    SystemParametersInfoW(SPI_SETMENUFADE, 0, reinterpret_cast<void*>(1), 0);
    SetUpdateLayeredWindowProc(RecordFade);
    faded.clear();
    HWND menu = nullptr, sub = nullptr;
    // Keys start only after the first popup's animation is over. End selects More, and Right opens
    // its submenu with One selected. Both window handles are taken while both popups show.
    TBarCustomItem* chosen =
        Run({Opened(), WaitFor([] { return !PopupAnimationRunning(nullptr); }), Key(VK_END),
             WaitFor([] { return SelectedIs(0, u"&More"); }), Key(VK_RIGHT), WaitFor([&] {
                 if (!SelectedIs(1, u"One")) return false;
                 menu = VisiblePopup(0)->WindowHandle();
                 sub = VisiblePopup(1)->WindowHandle();
                 return true;
             }),
             Key(VK_ESCAPE), Key(VK_ESCAPE)});
    RestoreUpdateLayeredWindow();
    SystemParametersInfoW(SPI_SETMENUFADE, 0, reinterpret_cast<void*>(intptr_t(fade)), 0);
    EXPECT_EQ(chosen, nullptr);
    // Only the mouse-opened menu went through UpdateLayeredWindow; the keyboard-opened submenu
    // never did.
    EXPECT_EQ(faded, std::vector<HWND>{menu});
    // The submenu did open, so its absence from `faded` is not simply because it never showed.
    EXPECT_NE(sub, nullptr);
}

TEST_F(BarTrackingTest, ReturnClickedItemOnlyClicksNothing) {
    // Down with nothing selected selects the first item, Open, and Return chooses it. The true
    // argument asks for the item without a click.
    TBarCustomItem* chosen = Run({Opened(), Key(VK_DOWN), Key(VK_RETURN)}, true);
    EXPECT_TRUE(Is(chosen, u"&Open"));
    // Pumped so that a posted click, if any, would have run before the check.
    gui::testing::Pump();
    EXPECT_TRUE(clicked_.empty());
}

TEST_F(BarTrackingTest, KeysMoveTheSelectionAndChoose) {
    // The chain checks in turn: Down, Down, Up, End, Right opening the submenu on One, Left
    // closing it back to More, then Home, Down, and Return on Save.
    TBarCustomItem* chosen =
        Run({Opened(), Key(VK_DOWN), WaitFor([] { return SelectedIs(0, u"&Open"); }), Key(VK_DOWN),
             WaitFor([] { return SelectedIs(0, u"&Save"); }), Key(VK_UP),
             WaitFor([] { return SelectedIs(0, u"&Open"); }), Key(VK_END),
             WaitFor([] { return SelectedIs(0, u"&More"); }), Key(VK_RIGHT),
             WaitFor([] { return SelectedIs(1, u"One"); }), Key(VK_LEFT),
             WaitFor([] { return VisiblePopup(1) == nullptr && SelectedIs(0, u"&More"); }),
             Key(VK_HOME), WaitFor([] { return SelectedIs(0, u"&Open"); }), Key(VK_DOWN),
             WaitFor([] { return SelectedIs(0, u"&Save"); }), Key(VK_RETURN)});
    EXPECT_TRUE(Is(chosen, u"&Save"));
}

TEST_F(BarTrackingTest, EscapeClosesTheMenuAndChoosesNothing) {
    TBarCustomItem* chosen = Run({Opened(), Key(VK_ESCAPE)});
    EXPECT_EQ(chosen, nullptr);
    // Pumped so that a stray deferred click would have shown up.
    gui::testing::Pump();
    EXPECT_TRUE(clicked_.empty());
}

// A letter shared by two items moves between them; an unmatched one beeps;
// a unique one chooses.
TEST_F(BarTrackingTest, LettersSelectOrChooseAndUnmatchedOnesBeep) {
    // Letter keys are sent as virtual keys, which for letters are the upper-case character codes.
    // The first S selects Save, the second moves to Send, X matches nothing and beeps once, and
    // the unique O chooses Open at once.
    TBarCustomItem* chosen = Run(
        {Opened(), Key('S'), WaitFor([] { return SelectedIs(0, u"&Save"); }), Key('S'),
         WaitFor([] { return SelectedIs(0, u"&Send"); }), Key('X'),
         WaitFor([] { return std::count(calls.begin(), calls.end(), "beep") == 1; }), Key('O')});
    EXPECT_TRUE(Is(chosen, u"&Open"));
}

TEST_F(BarTrackingTest, HoveringOpensTheSubmenuAfterTheDelay) {
    // Pinned for this session only: nothing is saved.
    SystemParametersInfoW(SPI_SETMENUSHOWDELAY, 50, nullptr, 0);
    // No click reaches More: the submenu opens only by hovering, once the 50 ms delay has passed.
    TBarCustomItem* chosen = Run({Opened(), MoveTo(0, u"&More"), Opened(1), MoveTo(1, u"Two"),
                                  WaitFor([] { return SelectedIs(1, u"Two"); }),
                                  Do([] { SendClick(CentreOf(1, u"Two")); })});
    EXPECT_TRUE(Is(chosen, u"Two"));
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return !clicked_.empty(); }));
    EXPECT_EQ(clicked_, std::vector<std::u16string>{u"Two"});
}

// The press outside ends the menu and then reaches the button under it.
TEST_F(BarTrackingTest, AClickOutsideClosesTheMenuAndReachesTheButton) {
    // (60, 20) is the centre of the 120 by 40 button, turned into a screen point.
    const gui::TPoint button = button_->ClientToScreen({60, 20});
    // The press ends the menu and is then handled as usual, so together with the release it clicks
    // the button.
    TBarCustomItem* chosen = Run({Opened(), Do([button] { SendClick(button); })});
    EXPECT_EQ(chosen, nullptr);
    EXPECT_TRUE(gui::testing::PumpUntil([&] { return buttonClicks_ == 1; }));
    EXPECT_TRUE(clicked_.empty());
}

TEST_F(BarTrackingTest, TheRightButtonChoosesAsTrackButtonSays) {
    // Move, right press and right release all happen in one step.
    auto rightClickOn = [](const char16_t* caption) {
        return Do([caption] {
            SendMouseMove(CentreOf(0, caption));
            SendButton(runtime::mbRight, true);
            SendButton(runtime::mbRight, false);
        });
    };
    auto selected = [](const char16_t* caption) {
        return WaitFor([caption] { return SelectedIs(0, caption); });
    };
    // With the right button tracked, the right release on Save chooses it.
    menu_.SetTrackButton(gui::tbRightButton);
    TBarCustomItem* chosen =
        Run({Opened(), MoveTo(0, u"&Save"), selected(u"&Save"), rightClickOn(u"&Save")});
    EXPECT_TRUE(Is(chosen, u"&Save"));
    // Waits for Save's deferred click, so exactly one click is recorded before the second run.
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return clicked_.size() == 1; }));

    // With the left button tracked, right presses are dropped: the menu
    // stays. Input keeps its order, so once the move that follows the
    // press has selected its item, the press has been dropped.
    menu_.SetTrackButton(gui::tbLeftButton);
    chosen = Run({Opened(), MoveTo(0, u"&Send"), selected(u"&Send"), rightClickOn(u"&Send"),
                  MoveTo(0, u"&Open"), selected(u"&Open"), Key(VK_ESCAPE)});
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(clicked_.size(), 1u);
}

TEST_F(BarTrackingTest, AnAbortInOnPopupLeavesNothingBehind) {
    // OnPopup raising EAbort comes out of PopupEx. The lock was taken before OnPopup ran, and the
    // unlock still happens as it unwinds.
    menu_.OnPopup = [](runtime::TObject*) { throw runtime::EAbort(""); };
    EXPECT_THROW(menu_.PopupEx(100, 100, false), runtime::EAbort);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"lock", "unlock"}));
}

// Records WM_SYSCOMMAND with both parameters and answers 0, so no system menu really opens. All
// other messages get default handling.
LRESULT CALLBACK RecordSysCommand(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SYSCOMMAND) {
        calls.push_back("syscommand " + std::to_string(wParam) + " " + std::to_string(lParam));
        return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

// Outcomes other than a click are carried out and answer no item: the
// system-menu key goes to its window, and help goes to the application, as
// a popup when the active form has the help button.
TEST_F(BarTrackingTest, SystemMenuAndHelpOutcomesAreCarriedOut) {
    // A bare STATIC popup that only records what it is sent.
    const gui::TWindowHandle owned(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10,
                                                   nullptr, nullptr, GetModuleHandleW(nullptr),
                                                   nullptr));
    HWND window = owned.Get();
    // Its window procedure is replaced outright; DefWindowProcW stands in for the old one.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordSysCommand));
    TBarTrackingOutcome systemMenu;
    systemMenu.Action = toSystemMenu;
    // Extra becomes the SC_KEYMENU lParam: ' ' is recorded as 32.
    systemMenu.Extra = ' ';
    systemMenu.Window = reinterpret_cast<uintptr_t>(window);
    EXPECT_EQ(ProcessTrackingOutcome(systemMenu, false), nullptr);

    gui::THelpHandler saved = gui::Application->OnHelp;
    // Records the command and data instead of opening help; answers true.
    gui::Application->OnHelp = [](UINT command, ULONG_PTR data) {
        calls.push_back("help " + std::to_string(command) + " " + std::to_string(data));
        return true;
    };
    TBarTrackingOutcome help;
    help.Action = toHelpContext;
    // 42 is the help context sent as data.
    help.Extra = 42;
    // The form is active but has no help border icon, so help is asked for as HELP_CONTEXT.
    SetForegroundWindow(form_.WindowHandle());
    SetActiveWindow(form_.WindowHandle());
    ASSERT_EQ(GetActiveWindow(), form_.WindowHandle());
    EXPECT_EQ(ProcessTrackingOutcome(help, false), nullptr);
    // With biHelp on the active form, the same outcome is asked for as HELP_CONTEXTPOPUP. The form
    // is activated again after the border change, and the ASSERT confirms it.
    form_.SetBorderIcons({gui::biSystemMenu, gui::biHelp});
    SetActiveWindow(form_.WindowHandle());
    ASSERT_EQ(GetActiveWindow(), form_.WindowHandle());
    EXPECT_EQ(ProcessTrackingOutcome(help, false), nullptr);
    // The application's own help handler is put back.
    gui::Application->OnHelp = saved;

    EXPECT_EQ(calls, (std::vector<std::string>{
                         "syscommand " + std::to_string(SC_KEYMENU) + " 32",
                         "help " + std::to_string(HELP_CONTEXT) + " 42",
                         "help " + std::to_string(HELP_CONTEXTPOPUP) + " 42",
                     }));
}

// The chosen item's OnClick raises: the application reports it once, and
// the next menu works as before.
TEST_F(BarTrackingTest, AnExceptionInOnClickIsReportedOnceAndTheProgramGoesOn) {
    std::vector<std::string> reported;
    gui::TExceptionHandler saved = gui::Application->OnException;
    // Rethrown only to read the message; the handler appends one entry per report.
    gui::Application->OnException = [&](runtime::TObject*, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.push_back(e.what());
        }
    };
    // Save's click raises instead of recording.
    menu_.Items()->Items(1)->OnClick = [](runtime::TObject*) {
        throw runtime::Exception("save failed");
    };
    // S selects Save, the first of the two S items, and Return chooses it.
    TBarCustomItem* chosen = Run({Opened(), Key('S'), Key(VK_RETURN)});
    EXPECT_TRUE(Is(chosen, u"&Save"));
    // The error surfaces through OnException when the deferred click runs after the loop.
    EXPECT_TRUE(gui::testing::PumpUntil([&] { return !reported.empty(); }));
    // An extra pump would reveal a second report.
    gui::testing::Pump();
    EXPECT_EQ(reported, std::vector<std::string>{"save failed"});

    // The next menu chooses Open with its unique letter; its click records as usual and no further
    // report appears.
    chosen = Run({Opened(), Key('O')});
    EXPECT_TRUE(Is(chosen, u"&Open"));
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return !clicked_.empty(); }));
    EXPECT_EQ(clicked_, std::vector<std::u16string>{u"&Open"});
    EXPECT_EQ(reported.size(), 1u);
    gui::Application->OnException = saved;
}

// A long menu scrolls one item per timer tick while the pointer is on its
// arrow, and stops at the end.
TEST_F(BarTrackingTest, ALongPopupScrollsWhileThePointerIsOnItsArrow) {
    // 120 extra items make the popup too tall to show them all, so it gets a down arrow.
    for (int i = 0; i < 120; ++i) Add(u"Item", menu_.Items());
    // Starting at -1 makes the first offset seen count as a step. Several ticks between polls
    // count as one, so `steps` is a lower bound on the ticks.
    int lastOffset = -1;
    int steps = 0;
    TBarCustomItem* chosen =
        Run({Opened(), Do([] {
                 TBarPopupWindow* popup = VisiblePopup(0);
                 // Horizontally centred, 5 pixels above the client bottom, where the down arrow
                 // is.
                 const gui::TPoint arrow =
                     popup->ClientToScreen({popup->ClientWidth() / 2, popup->ClientHeight() - 5});
                 SendMouseMove(arrow);
             }),
             WaitFor([&] {
                 TBarPopupView& view = VisiblePopup(0)->View();
                 if (view.ScrollOffset() != lastOffset) {
                     ++steps;
                     lastOffset = view.ScrollOffset();
                 }
                 // Done once the down arrow has gone and the scroll-down timer has stopped: the
                 // end has been reached.
                 return !view.ShowDownArrow() && !view.TimerRunning(vtScrollDown);
             }),
             Key(VK_ESCAPE)},
            false);
    EXPECT_EQ(chosen, nullptr);
    EXPECT_GT(steps, 5);
}

// ---- tracking from a menu bar view ---------------------------------------------------------

// A window showing a horizontal tool bar view of submenu entries, as a
// menu bar does: a press on an entry starts tracking.
class TMenuBarHost : public gui::TCustomControl {
  public:
    // Removing csCaptureMouse keeps the control from taking the capture on a press, so the
    // tracking loop can hold it.
    explicit TMenuBarHost(runtime::TComponent* owner) : gui::TCustomControl(owner) {
        SetControlStyle(ControlStyle() - gui::TControlStyle{gui::csCaptureMouse});
    }
    // The view draws and measures through this window, which is bound to the host control.
    TBarViewWindow Window{*this};
    TBarView* View = nullptr;
    TBarCustomItem* Chosen = nullptr;
    int Trackings = 0;

  protected:
    // The face is filled first, then the view's viewers are drawn over it.
    void Paint() override {
        RECT all{0, 0, ClientWidth(), ClientHeight()};
        FillRect(Canvas().Handle(), &all, GetSysColorBrush(COLOR_BTNFACE));
        if (View != nullptr) DrawViewers(*View, Canvas());
    }
    // Only left presses count. TrackMouse selects the viewer under the point, and entries with
    // stylePassClicks do not start tracking. RunMenuTracking then blocks inside this handler until
    // tracking ends. Chosen keeps its answer and Trackings counts the runs.
    void MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override {
        gui::TCustomControl::MouseDown(button, shift, x, y);
        if (button != runtime::mbLeft || View == nullptr) return;
        const gui::TPoint p{x, y};
        View->TrackMouse(&p, true);
        TBarItemViewer* selected = View->Selected();
        if (selected == nullptr || selected->Item()->HasItemStyle(stylePassClicks)) return;
        ++Trackings;
        Chosen = RunMenuTracking(*View, mtStartedByMouse);
    }
};

LRESULT CALLBACK RecordFormSysCommand(HWND, UINT, WPARAM, LPARAM);
// The form's own procedure, saved when it is replaced. It handles every message the recorder
// passes on and is put back at the end of the test.
WNDPROC formProc = nullptr;

class MenuBarTrackingTest : public BarTrackingTest {
  protected:
    // The host strip sits at (0, 80), 300 by 24, below the button. Each entry gets a submenu and
    // no click of its own.
    void SetUp() override {
        BarTrackingTest::SetUp();
        host_ = new TMenuBarHost(&form_);
        host_->SetParent(&form_);
        host_->SetBounds(0, 80, 300, 24);
        for (const char16_t* caption : {u"&File", u"&Edit", u"&View"}) {
            TBarCustomItem& entry = Add(caption, &bar_);
            entry.SetItemStyle(entry.ItemStyle() | styleSubmenu);
            entry.OnClick = nullptr;
            entries_.push_back(&entry);
        }
        // File holds New and Close, Edit holds Copy and Paste, View holds Status.
        Add(u"&New", entries_[0]);
        Add(u"&Close", entries_[0]);
        Add(u"&Copy", entries_[1]);
        Add(u"&Paste", entries_[1]);
        Add(u"&Status", entries_[2]);
        view_ =
            std::make_unique<TBarView>(&owner_, nullptr, &bar_, &host_->Window, true, false, false);
        host_->View = view_.get();
        // The host's window exists before EnsureLayout gives the viewers the BoundsRect that
        // EntryCentre reads.
        host_->HandleNeeded();
        view_->EnsureLayout();
        // The form is made foreground and active, so keys reach it and a system-menu request has
        // an active window to go to.
        SetForegroundWindow(form_.WindowHandle());
        SetActiveWindow(form_.WindowHandle());
    }
    // The host drops the view before it is destroyed, so a late Paint draws nothing rather than a
    // freed view.
    void TearDown() override {
        host_->View = nullptr;
        view_.reset();
        BarTrackingTest::TearDown();
    }
    // The entry's viewer centre in the host's client coordinates, turned into a screen point.
    gui::TPoint EntryCentre(size_t index) const {
        const gui::TRect& r = view_->Find(entries_[index])->BoundsRect;
        return host_->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    }
    // The open popup shows the entry's items.
    gui::testing::TModalScript::TStep OpenedFor(size_t index) const {
        // The popup at level 0 must show this entry's items, and the bar view must name that
        // popup's view as its open one.
        return [this, index] {
            TBarPopupWindow* popup = VisiblePopup(0);
            return popup != nullptr && popup->View().ParentItem() == entries_[index] &&
                   view_->OpenViewerView() == &popup->View();
        };
    }
    // The bar view itself has this entry selected, with or without a popup open.
    gui::testing::TModalScript::TStep EntrySelected(size_t index) const {
        return [this, index] {
            return view_->Selected() != nullptr && view_->Selected()->Item() == entries_[index];
        };
    }
    // After tracking, the bar view has no tracking flag, no selection and no open popup, and
    // nothing holds the capture.
    void ExpectTrackingOver() {
        EXPECT_FALSE(view_->HasTrackingFlag(tsTracking));
        EXPECT_EQ(view_->Selected(), nullptr);
        EXPECT_EQ(view_->OpenViewerView(), nullptr);
        EXPECT_TRUE(Popups().empty());
        EXPECT_EQ(GetCapture(), nullptr);
    }

    // Declared before bar_, so bar_ is destroyed first.
    runtime::TComponent barOwner_{nullptr};
    // The root whose children are the entries; it belongs to no popup menu.
    TBarCustomItem bar_{&barOwner_};
    TMenuBarHost* host_ = nullptr;
    std::unique_ptr<TBarView> view_;
    std::vector<TBarCustomItem*> entries_;
};

// A press on an entry opens its popup; moving to another entry opens that
// one's; Left and Right move between entries from inside their popups; a
// click in a popup chooses, and the click runs after the loop.
TEST_F(MenuBarTrackingTest, ThePointerAndArrowsMoveBetweenEntries) {
    // The script exists before the click, so its steps run inside the loop that the click starts.
    // Moving to Edit switches popups. Left from Edit's popup opens File's with New selected. Right
    // on New, which has no submenu, goes on to Edit with Copy selected.
    gui::testing::TModalScript script(
        {OpenedFor(0), Do([this] { SendMouseMove(EntryCentre(1)); }), OpenedFor(1), Key(VK_LEFT),
         OpenedFor(0), WaitFor([] { return SelectedIs(0, u"&New"); }),
         // Right on an item without a submenu goes on to the next entry.
         Key(VK_RIGHT), OpenedFor(1), WaitFor([] { return SelectedIs(0, u"&Copy"); }),
         MoveTo(0, u"&Paste"), WaitFor([] { return SelectedIs(0, u"&Paste"); }),
         Do([] { SendClick(CentreOf(0, u"&Paste")); })},
        [] { ReleaseCapture(); });
    // The press reaches the host's MouseDown, which runs the tracking loop.
    SendClick(EntryCentre(0));
    // Pumped until the loop has ended and every popup is gone.
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return host_->Trackings == 1 && Popups().empty(); }));
    EXPECT_FALSE(script.Failed()) << "step " << script.FailedStep();
    EXPECT_TRUE(Is(host_->Chosen, u"&Paste"));
    ExpectTrackingOver();
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return !clicked_.empty(); }));
    EXPECT_EQ(clicked_, std::vector<std::u16string>{u"&Paste"});
    // Only one lock and one unlock for the whole run, though several popups opened in turn.
    EXPECT_EQ(calls, (std::vector<std::string>{"lock", "unlock"}));
}

// A popup shown at the pointer while its button is still down ignores the
// release that follows; the next release outside ends it. (Only a tool bar
// view, as a chevron's popup is, ends on such a release.)
TEST_F(MenuBarTrackingTest, TheFirstReleaseAfterOpeningAtThePointerIsIgnored) {
    // A chevron item whose popup is fed from the bar view.
    auto& chevron = runtime::NewComponent<testing::TChevronItem>(owner_);
    chevron.Toolbar = view_.get();
    // A form client point well away from the button and the host strip.
    const gui::TPoint at = form_.ClientToScreen({250, 150});
    SendMouseMove(at);
    // The left button is down before the popup opens; the wait makes sure the system sees it
    // pressed.
    SendButton(runtime::mbLeft, true);
    ASSERT_TRUE(gui::testing::PumpUntil([] { return GetKeyState(VK_LBUTTON) < 0; }));
    bool stayed = false;
    gui::testing::TModalScript script(
        {Opened(), Do([] { SendButton(runtime::mbLeft, false); }), WaitFor([&] {
             TBarPopupWindow* popup = VisiblePopup(0);
             if (popup == nullptr || GetKeyState(VK_LBUTTON) < 0 ||
                 popup->View().HasTrackingFlag(tsIgnoreFirstButtonUp))
                 return false;
             stayed = true;
             return true;
         }),
         Do([at] { SendClick(at); })},
        [] { ReleaseCapture(); });
    // The popup opens at the held-down point with left alignment; the item is wanted with its
    // click.
    TBarCustomItem* chosen = PopupAt(chevron, at.X, at.Y, false, paLeft, false);
    EXPECT_FALSE(script.Failed()) << "step " << script.FailedStep();
    // Finished shows every step ran, including the final click that ended the popup with nothing
    // chosen.
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(chosen, nullptr);
    EXPECT_TRUE(Popups().empty());
}

// Only SC_KEYMENU is recorded, with its lParam character. The low four bits of wParam are masked
// off, since the system uses them. Everything else goes to the form's own procedure.
LRESULT CALLBACK RecordFormSysCommand(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
        calls.push_back("keymenu " + std::to_string(lParam));
        return 0;
    }
    return CallWindowProcW(formProc, window, msg, wParam, lParam);
}

// From the keyboard: Left and Right move between entries with nothing open,
// Down opens, Esc closes, an unmatched letter beeps; a space or "-" with
// nothing open ends tracking and asks the active window for its system menu.
TEST_F(MenuBarTrackingTest, KeysMoveBetweenEntriesAndSpaceOrMinusAskForTheSystemMenu) {
    HWND form = form_.WindowHandle();
    ASSERT_EQ(GetActiveWindow(), form);
    // The form's procedure is swapped for the recorder and the old one is kept in formProc.
    formProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(form, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordFormSysCommand)));
    // The whole run happens once for space and once for minus; SCOPED_TRACE labels each failure
    // with its key.
    for (uint16_t key : {uint16_t(VK_SPACE), uint16_t(VK_OEM_MINUS)}) {
        SCOPED_TRACE(key);
        calls.clear();
        // Right from the last entry wraps to the first, and Left from the first wraps to the last.
        // Down opens Edit's popup on Copy. Escape closes only the popup, and tracking goes on: Q
        // still beeps before the final key ends it.
        gui::testing::TModalScript script(
            {EntrySelected(0), Key(VK_RIGHT), EntrySelected(1), Key(VK_RIGHT), EntrySelected(2),
             Key(VK_RIGHT), EntrySelected(0), Key(VK_LEFT), EntrySelected(2), Key(VK_LEFT),
             EntrySelected(1), Key(VK_DOWN), OpenedFor(1),
             WaitFor([] { return SelectedIs(0, u"&Copy"); }), Key(VK_ESCAPE),
             WaitFor([this] { return Popups().empty() && view_->OpenViewerView() == nullptr; }),
             Key('Q'), WaitFor([] { return std::count(calls.begin(), calls.end(), "beep") == 1; }),
             Key(key)},
            [] { ReleaseCapture(); });
        // Tracking starts without the mouse and with no options, so the first entry is selected
        // beforehand; EntrySelected(0) checks it.
        view_->SelectFirstViewer();
        TBarCustomItem* chosen = RunMenuTracking(*view_, 0);
        EXPECT_FALSE(script.Failed()) << "step " << script.FailedStep();
        EXPECT_EQ(chosen, nullptr);
        ExpectTrackingOver();
        // The character expected as SC_KEYMENU's lParam: ' ' for space and '-' for minus.
        const int ch = key == VK_SPACE ? ' ' : '-';
        // The system-menu request arrives after the unlock: it is carried out only once the loop
        // has ended.
        EXPECT_EQ(calls, (std::vector<std::string>{"lock", "beep", "unlock",
                                                   "keymenu " + std::to_string(ch)}));
    }
    // The form's own procedure is put back.
    SetWindowLongPtrW(form, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(formProc));
}

}  // namespace
}  // namespace toolbar
