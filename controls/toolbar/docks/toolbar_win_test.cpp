// Tool bars and the menu bar on a form with two top docks, under Wine with
// real keys: menu-bar keys, shortcuts from any focused control, wrapping
// and the chevron as the form narrows, and screenshots of the states.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "controls/toolbar/docks/dock_win.h"
#include "controls/toolbar/docks/floathost_win.h"
#include "controls/toolbar/docks/toolbar_win.h"
#include "controls/toolbar/popups/barhint_win.h"
#include "controls/toolbar/popups/barmodal_win.h"
#include "controls/toolbar/popups/barpopupwindow_win.h"
#include "gui/actions.h"
#include "gui/application.h"
#include "gui/forms.h"
#include "gui/graphic.h"
#include "gui/handles.h"
#include "gui/shortcuts.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "runtime/objecttext.h"
#include "runtime/strings.h"

namespace toolbar {
namespace {

using gui::testing::PumpUntil;
using gui::testing::SendKey;
using gui::testing::SendKeyPress;
using Steps = std::vector<gui::testing::TModalScript::TStep>;

// Filled by RecordBeep and cleared in SetUp and again for each focus in the Alt+letter test. The
// tests expect it to be empty when no beep should happen, and to hold exactly one entry after an
// unmatched Alt+letter.
std::vector<std::string> beeps;
// SetUp installs this as the tracking system's MessageBeep, so a beep adds an entry to beeps and
// makes no sound. Returning TRUE reports the beep as made.
BOOL WINAPI RecordBeep(UINT) {
    beeps.push_back("beep");
    return TRUE;
}

// EnumThreadWindows callback: data points to an int. It counts each visible window of this thread
// that the class library maps to a TBarPopupWindow. It returns TRUE every time so that every such
// window is counted.
BOOL CALLBACK CountPopup(HWND window, LPARAM data) {
    if (dynamic_cast<TBarPopupWindow*>(gui::TWinControl::FindControl(window)) != nullptr &&
        IsWindowVisible(window))
        ++*reinterpret_cast<int*>(data);
    return TRUE;
}

// Unlike CountPopup, this returns FALSE at the first visible popup, which ends the enumeration.
// With several popups visible, the one found depends on the system's enumeration order.
BOOL CALLBACK FindPopup(HWND window, LPARAM data) {
    auto* popup = dynamic_cast<TBarPopupWindow*>(gui::TWinControl::FindControl(window));
    if (popup == nullptr || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<TBarPopupWindow**>(data) = popup;
    return FALSE;
}

// Returns nullptr when no popup is visible, because FindPopup writes only on a match.
TBarPopupWindow* VisiblePopup() {
    TBarPopupWindow* popup = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindPopup, reinterpret_cast<LPARAM>(&popup));
    return popup;
}

// The screen centre of the viewer of `item` in the view that `control` shows.
std::optional<gui::TPoint> ViewerCentre(TBarView& view, gui::TWinControl& control,
                                        const TBarCustomItem* item) {
    // Items that have no viewer, are hidden, or are pushed behind the chevron all give nullopt, so
    // has_value() means the item can be clicked on this view. Example: bounds (10,2,34,24) give
    // the client point (22,13), which is then converted to screen coordinates.
    TBarItemViewer* v = view.Find(item);
    if (v == nullptr || !v->Shown || v->Overflowed) return std::nullopt;
    const gui::TRect& r = v->BoundsRect;
    return control.ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

// Starts from 0, so the result is 0 when no bar popup is open.
int VisiblePopupCount() {
    int n = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountPopup, reinterpret_cast<LPARAM>(&n));
    return n;
}

// A client width at which the tool bar shows some of its buttons and hides
// the rest behind its chevron.
constexpr int kNarrowForChevron = 200;

// The form is 640x300 at (100,100). It has a menu bar on one dock, with three submenus and Help
// under Project. The other dock holds a tool bar with a label, a combo box, five buttons, two
// separators and a trailing blank separator.
class ToolbarTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite, so the GUI exists and the item classes are registered before
    // any fixture builds items.
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        RegisterBarItemClasses();
    }
    void SetUp() override {
        // Saves the system's menu animation setting and turns it off so popups appear at once for
        // the polling steps. TearDown puts the saved value back.
        SystemParametersInfoW(SPI_GETMENUANIMATION, 0, &animation_, 0);
        SystemParametersInfoW(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(0), 0);
        // Silences the beep and sound events for every test. RecordBeep lets a test check whether
        // a beep was asked for.
        TrackingSystem().MessageBeep = RecordBeep;
        PopupSystem().SoundEventEnabled = [](const char*) { return false; };
        beeps.clear();
        // The form owns every dock, bar, control and item created below. Deleting it in TearDown
        // frees them all.
        form_ = new gui::TForm(nullptr);
        form_->SetBounds(100, 100, 640, 300);
        menuDock_ = new TBarDock(form_);
        menuDock_->SetParent(form_);
        toolDock_ = new TBarDock(form_);
        toolDock_->SetParent(form_);
        // Moves the tool dock down to 100, so the two docks are not both placed at the form's top
        // edge.
        toolDock_->SetTop(100);

        menuBar_ = new TBarToolbar(form_);
        menuBar_->SetName("MenuBar");
        menuBar_->SetParent(menuDock_);
        // Turning MenuBar on also sets its companions: full size, wrap shrinking, no close button
        // and shortcut processing, as the first test checks.
        menuBar_->SetMenuBar(true);
        for (const char16_t* caption : {u"&Project", u"&Keywords", u"&Reports"}) {
            TBarCustomItem& sub = Add(caption, menuBar_->Items());
            // Adds the submenu bit to the item's existing style, so each entry opens a popup
            // holding Open and Close.
            sub.SetItemStyle(sub.ItemStyle() | styleSubmenu);
            Add(u"&Open", &sub);
            Add(u"&Close", &sub);
        }
        // Help sits inside the Project submenu with F1 as its shortcut. The shortcut test shows it
        // still runs while that submenu is closed.
        help_ = &Add(u"&Help", menuBar_->Items()->Items(0));
        help_->SetShortCut(VK_F1);

        bar_ = new TBarToolbar(form_);
        bar_->SetName("ToolBar");
        bar_->SetParent(toolDock_);
        // The label and the combo box are children of the bar, so the bar turns them into control
        // items. The next test counts 2 of them.
        label_ = new gui::TLabel(form_);
        label_->SetText("Site:");
        label_->SetParent(bar_);
        combo_ = new gui::TComboBox(form_);
        // The combo box gets its 120-pixel width before it is parented, so its control item is
        // sized from it.
        combo_->SetBounds(0, 0, 120, 21);
        combo_->SetParent(bar_);
        for (int i = 1; i <= 5; ++i) {
            // Appends Button1, a separator, Button2, Button3, a separator, Button4 and Button5
            // after whatever items the controls produced.
            if (i == 2 || i == 4) AddSeparator(false);
            Add(runtime::AnsiToWide("Button" + std::to_string(i)).c_str(), bar_->Items());
        }
        AddSeparator(true);
        form_->Show();
        combo_->Items()->Add("alpha");
        combo_->Items()->Add("beta");
        // The key tests send real input, which goes to the active window. The wait makes sure the
        // form is active before any test body runs.
        SetForegroundWindow(form_->Handle());
        ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == form_->Handle(); }));
    }
    // The form is deleted first, so no bar is still tracking when the tracking system and the
    // animation setting are restored. The final pump drains the messages left over from the
    // teardown.
    void TearDown() override {
        delete form_;
        RestoreTrackingSystem();
        SystemParametersInfoW(SPI_SETMENUANIMATION, 0,
                              reinterpret_cast<void*>(static_cast<intptr_t>(animation_)), 0);
        gui::testing::Pump();
    }
    // Items are owned by the form, not by their parent item, so deleting the form frees them
    // whatever parent they were added to.
    TBarCustomItem& Add(const char16_t* caption, TBarCustomItem* parent) {
        auto& item = runtime::NewComponent<TBarCustomItem>(*form_);
        item.SetCaption(caption);
        // Each click appends the caption, ampersand included, so tests can check both which items
        // ran and in what order.
        item.OnClick = [this, &item](runtime::TObject*) { clicked_.push_back(item.Caption()); };
        parent->Add(&item);
        return item;
    }
    // Separators always go on the tool bar's root, never on the menu bar.
    void AddSeparator(bool blank) {
        auto& item = runtime::NewComponent<TBarSeparatorItem>(*form_);
        item.SetBlank(blank);
        bar_->Items()->Add(&item);
    }
    // Runs the steps while a menu loop runs; `start` starts it.
    void Run(Steps steps, const std::function<void()>& start) {
        // The script is built before `start`, so its steps are already polling when the menu loop
        // begins. The two asserts report the failing step's index. The last wait makes the next
        // test start with no window holding the mouse capture.
        gui::testing::TModalScript script(std::move(steps), [] { ReleaseCapture(); });
        start();
        ASSERT_TRUE(PumpUntil([&] { return script.Finished() || script.Failed(); }));
        EXPECT_FALSE(script.Failed()) << "step " << script.FailedStep();
        EXPECT_TRUE(PumpUntil([] { return GetCapture() == nullptr; }));
    }
    // True while the menu bar's view is tracking the keyboard or the mouse.
    bool MenuBarTracking() const { return menuBar_->View().HasTrackingFlag(tsTracking); }
    // Compares the full caption, ampersand included; it is false when nothing is selected.
    bool SelectedIs(const char16_t* caption) const {
        TBarItemViewer* v = menuBar_->View().Selected();
        return v != nullptr && v->Item()->Caption() == caption;
    }
    // Writes the PNG into the build directory under the given name.
    void SavePicture(HWND window, const char16_t* name) {
        auto bitmap = gui::testing::CaptureWindow(window);
        gui::testing::SavePng(*bitmap,
                              runtime::AnsiToWide(SERPLOW_BINARY_DIR "/") + std::u16string(name));
    }
    // False both when the combo box has no viewer and when its viewer is hidden or has overflowed.
    bool IsComboShown() const {
        for (int i = 0; i < bar_->View().ViewerCount(); ++i) {
            TBarItemViewer* v = bar_->View().Viewers(i);
            auto* ci = dynamic_cast<TBarControlItem*>(v->Item());
            if (ci != nullptr && ci->Control() == combo_) return v->Shown && !v->Overflowed;
        }
        return false;
    }
    // Counts only the tool bar's viewers, not the menu bar's.
    int OverflowedCount() const {
        int n = 0;
        for (int i = 0; i < bar_->View().ViewerCount(); ++i)
            if (bar_->View().Viewers(i)->Overflowed) ++n;
        return n;
    }

    gui::TForm* form_ = nullptr;
    TBarDock* menuDock_ = nullptr;
    TBarDock* toolDock_ = nullptr;
    TBarToolbar* menuBar_ = nullptr;
    TBarToolbar* bar_ = nullptr;
    gui::TLabel* label_ = nullptr;
    gui::TComboBox* combo_ = nullptr;
    TBarCustomItem* help_ = nullptr;
    std::vector<std::u16string> clicked_;
    // Holds the menu animation setting saved in SetUp.
    BOOL animation_ = FALSE;
};

// The bar is created without a parent; the form owns it and frees it.
TEST_F(ToolbarTest, SettingMenuBarSetsItsCompanions) {
    TBarToolbar& fresh = *new TBarToolbar(form_);
    EXPECT_FALSE(fresh.FullSize());
    EXPECT_EQ(fresh.ShrinkMode(), tbsmChevron);
    EXPECT_TRUE(fresh.CloseButton());
    EXPECT_FALSE(fresh.ProcessShortCuts());
    fresh.SetMenuBar(true);
    EXPECT_TRUE(fresh.FullSize());
    EXPECT_EQ(fresh.ShrinkMode(), tbsmWrap);
    EXPECT_FALSE(fresh.CloseButton());
    EXPECT_TRUE(fresh.ProcessShortCuts());
    EXPECT_TRUE(fresh.ControlStyle().Contains(gui::csMenuEvents));
    // Only FullSize, ShrinkMode and the menu-events style are checked after switching MenuBar off.
    fresh.SetMenuBar(false);
    EXPECT_FALSE(fresh.FullSize());
    EXPECT_EQ(fresh.ShrinkMode(), tbsmChevron);
    EXPECT_FALSE(fresh.ControlStyle().Contains(gui::csMenuEvents));
}

TEST_F(ToolbarTest, LoadingKeepsTheStoredCompanionsOfMenuBar) {
    // Written by a layout with MenuBar on and the other four at their
    // defaults: reading must not turn them into a menu bar's.
    TBarToolbar loaded(nullptr);
    // The text sets only MenuBar, so the other four properties must keep the values they had
    // before reading.
    runtime::ReadComponentFromText("object Bar: TBarToolbar\n  MenuBar = True\nend\n", loaded);
    EXPECT_TRUE(loaded.MenuBar());
    EXPECT_FALSE(loaded.FullSize());
    EXPECT_EQ(loaded.ShrinkMode(), tbsmChevron);
    EXPECT_TRUE(loaded.CloseButton());
    EXPECT_FALSE(loaded.ProcessShortCuts());
}

// Only the label and the combo box are controls, so exactly 2 control items are expected.
TEST_F(ToolbarTest, ControlsBecomeControlItemsAndTheDocksHoldTheBars) {
    int controls = 0;
    for (int i = 0; i < bar_->Items()->Count(); ++i)
        if (dynamic_cast<TBarControlItem*>(bar_->Items()->Items(i)) != nullptr) ++controls;
    EXPECT_EQ(controls, 2);
    // The menu bar spans its dock; the tool bar's controls sit inside it.
    EXPECT_EQ(menuBar_->Width(), menuDock_->ClientWidth());
    EXPECT_GT(menuDock_->Height(), 0);
    EXPECT_GT(toolDock_->Height(), 0);
    // Only the combo box's top-left corner is checked against the bar's client area.
    const gui::TRect comboBounds = combo_->BoundsRect();
    EXPECT_TRUE(gui::TRect({0, 0, bar_->ClientWidth(), bar_->ClientHeight()})
                    .Contains({comboBounds.Left, comboBounds.Top}));
    SavePicture(form_->Handle(), u"toolbar_docked.png");
}

// Each pass runs the whole open-and-escape cycle, then waits for tracking to end before the next
// key.
TEST_F(ToolbarTest, AltAndF10OpenTheMenuBarWithTheFirstEntrySelected) {
    for (uint16_t key : {uint16_t(VK_MENU), uint16_t(VK_F10)}) {
        Run({[&] { return MenuBarTracking() && SelectedIs(u"&Project"); },
             [&] { return menuBar_->View().HasTrackingFlag(tsAccelsVisible); },
             [] {
                 SendKeyPress(VK_ESCAPE);
                 return true;
             }},
            [&] { SendKeyPress(key); });
        EXPECT_TRUE(PumpUntil([&] { return !MenuBarTracking(); }));
    }
    EXPECT_TRUE(beeps.empty());
}

TEST_F(ToolbarTest, AltLetterOpensItsMenuAndAnUnmatchedLetterBeeps) {
    // From the form itself and from the combo box's edit, a window the
    // system made, whose menu keys the class library never handles.
    const HWND edit = FindWindowExW(combo_->Handle(), nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    // The edit window inside the combo box is found by its class name and is checked next to the
    // form itself.
    for (HWND focus : {form_->Handle(), edit}) {
        SCOPED_TRACE(focus == edit ? "edit" : "form");
        beeps.clear();
        ::SetFocus(focus);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == focus; }));
        for (char16_t letter : {u'K', u'P'}) {
            const std::u16string entry = letter == u'K' ? u"&Keywords" : u"&Project";
            // Escape is sent twice, since a popup is open when the third step runs.
            Run({[&] { return MenuBarTracking() && SelectedIs(entry.c_str()); },
                 [] { return VisiblePopupCount() > 0; },
                 [] {
                     SendKeyPress(VK_ESCAPE);
                     SendKeyPress(VK_ESCAPE);
                     return true;
                 }},
                [&] {
                    SendKey(VK_MENU, true);
                    SendKeyPress(static_cast<uint16_t>(letter));
                    SendKey(VK_MENU, false);
                });
            EXPECT_TRUE(PumpUntil([&] { return !MenuBarTracking(); }));
        }
        EXPECT_TRUE(beeps.empty());
        // Q matches no entry: exactly one beep is expected, and no tracking starts.
        SendKey(VK_MENU, true);
        SendKeyPress('Q');
        SendKey(VK_MENU, false);
        EXPECT_TRUE(PumpUntil([] { return !beeps.empty(); }));
        EXPECT_EQ(beeps.size(), 1u);
        EXPECT_FALSE(MenuBarTracking());
    }
}

// Unlike Run, the script is started by the key presses below, not by a start function.
TEST_F(ToolbarTest, AltSpaceOpensTheSystemMenu) {
    bool opened = false;
    gui::testing::TModalScript script({[&] {
                                           // #32768 is the system's menu window class, so a
                                           // visible window of that class means the system menu is
                                           // open.
                                           HWND menu = FindWindowW(L"#32768", nullptr);
                                           opened = menu != nullptr && IsWindowVisible(menu);
                                           return opened;
                                       },
                                       [] {
                                           SendKeyPress(VK_ESCAPE);
                                           SendKeyPress(VK_ESCAPE);
                                           return true;
                                       }},
                                      [] { SendKeyPress(VK_ESCAPE); });
    SendKey(VK_MENU, true);
    SendKeyPress(VK_SPACE);
    SendKey(VK_MENU, false);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() || script.Failed(); }));
    EXPECT_TRUE(opened);
    EXPECT_FALSE(MenuBarTracking());
    EXPECT_TRUE(beeps.empty());
}

// The focus may land on the combo box or on its inner edit window, so both are accepted.
TEST_F(ToolbarTest, AShortcutRunsFromWhicheverControlHasTheFocus) {
    combo_->SetFocus();
    ASSERT_TRUE(PumpUntil(
        [&] { return GetFocus() == combo_->Handle() || IsChild(combo_->Handle(), GetFocus()); }));
    SendKeyPress(VK_F1);
    ASSERT_TRUE(PumpUntil([&] { return !clicked_.empty() && clicked_.back() == u"&Help"; }));
    // F1 must run Help exactly once, even though two bars sit on the form.
    EXPECT_EQ(std::count(clicked_.begin(), clicked_.end(), u"&Help"), 1);
}

// The test records the starting state first: one row, nothing overflowed, and the combo box
// reachable by Tab.
TEST_F(ToolbarTest, NarrowingWrapsTheMenuBarAndHidesButtonsBehindTheChevron) {
    const int oneRow = menuDock_->Height();
    EXPECT_EQ(OverflowedCount(), 0);
    EXPECT_TRUE(IsComboShown());
    std::vector<gui::TWinControl*> order;
    form_->GetTabOrderList(order);
    EXPECT_NE(std::find(order.begin(), order.end(), combo_), order.end());

    // At a client width of 70 the menu bar wraps onto more rows and its dock grows. The tool bar
    // keeps its row and pushes items behind the chevron.
    form_->SetClientWidth(70);
    ASSERT_TRUE(PumpUntil([&] { return menuBar_->View().RowCount() > 1; }));
    EXPECT_GT(menuDock_->Height(), oneRow);
    EXPECT_GT(OverflowedCount(), 0);
    EXPECT_TRUE(bar_->Chevron()->Enabled());
    // The bar's right edge must stay inside the dock's client area.
    EXPECT_LE(bar_->Left() + bar_->Width(), toolDock_->ClientWidth());
    gui::testing::Pump();
    SavePicture(form_->Handle(), u"toolbar_wrapped_chevron.png");

    // The combo box hidden in the chevron takes no focus by Tab.
    EXPECT_FALSE(IsComboShown());
    order.clear();
    form_->GetTabOrderList(order);
    // The combo box, hidden behind the chevron, must drop out of the form's tab order.
    EXPECT_EQ(std::find(order.begin(), order.end(), combo_), order.end());
}

TEST_F(ToolbarTest, AButtonChosenFromTheChevronComesBackFirst) {
    // New items get the highest priority, so the first buttons are the ones
    // hidden.
    TBarCustomItem* first = nullptr;
    for (int i = 0; i < bar_->Items()->Count(); ++i)
        if (bar_->Items()->Items(i)->Caption() == u"Button1") first = bar_->Items()->Items(i);
    ASSERT_NE(first, nullptr);
    auto shownOnBar = [&](const TBarCustomItem* item) {
        return ViewerCentre(bar_->View(), *bar_, item).has_value();
    };
    // The wait ends once Button1 is hidden and the chevron itself is visible.
    form_->SetClientWidth(kNarrowForChevron);
    ASSERT_TRUE(PumpUntil([&] { return !shownOnBar(first) && shownOnBar(bar_->Chevron()); }));
    std::vector<const TBarCustomItem*> shownBefore;
    for (int i = 0; i < bar_->Items()->Count(); ++i)
        if (shownOnBar(bar_->Items()->Items(i))) shownBefore.push_back(bar_->Items()->Items(i));
    ASSERT_FALSE(shownBefore.empty());

    // The start step clicks the chevron. The second step returns false until Button1 has a place
    // in the popup's view, so the script polls it again.
    Run({[] { return VisiblePopup() != nullptr; },
         [&] {
             TBarPopupWindow* popup = VisiblePopup();
             const std::optional<gui::TPoint> at = ViewerCentre(popup->View(), *popup, first);
             if (!at) return false;
             gui::testing::SendClick(*at);
             return true;
         }},
        [&] { gui::testing::SendClick(*ViewerCentre(bar_->View(), *bar_, bar_->Chevron())); });
    // The wait ends when the click has been recorded and the popup has closed.
    ASSERT_TRUE(PumpUntil([&] { return !clicked_.empty() && VisiblePopup() == nullptr; }));
    EXPECT_EQ(clicked_, std::vector<std::u16string>{u"Button1"});

    // The chosen button is back on the bar, and to make room another one
    // that was showing went behind the chevron.
    ASSERT_TRUE(PumpUntil([&] { return shownOnBar(first); }));
    EXPECT_TRUE(std::any_of(shownBefore.begin(), shownBefore.end(),
                            [&](const TBarCustomItem* item) { return !shownOnBar(item); }));
}

// The hint must reach HintStr as UTF-8, with CursorRect equal to the button's bounds. The hint
// window class must create a TBarHintWindow.
TEST_F(ToolbarTest, AButtonsHintGoesToTheBarHintWindowAsUtf8) {
    TBarItemViewer* button = nullptr;
    for (int i = 0; i < bar_->View().ViewerCount(); ++i)
        if (bar_->View().Viewers(i)->Item()->Caption() == u"Button2")
            button = bar_->View().Viewers(i);
    ASSERT_NE(button, nullptr);
    const std::u16string hint = u"\u041F\u0440\u043E\u0432\u0435\u0440\u043A\u0430";
    button->Item()->SetHint(hint);
    gui::THintInfo info;
    const gui::TRect& r = button->BoundsRect;
    info.CursorPos = {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    EXPECT_EQ(bar_->Perform(gui::CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.CursorRect, r);
    EXPECT_EQ(info.HintStr, runtime::WideToUtf8(hint));
    ASSERT_TRUE(info.HintWindowClass);
    std::unique_ptr<gui::THintWindow> window = info.HintWindowClass(nullptr);
    EXPECT_NE(dynamic_cast<TBarHintWindow*>(window.get()), nullptr);
}

// The hint names the shortcut as the application's setting asks.
TEST_F(ToolbarTest, AButtonsHintNamesItsShortcutWhenTheApplicationAsks) {
    TBarItemViewer* button = nullptr;
    for (int i = 0; i < bar_->View().ViewerCount(); ++i)
        if (bar_->View().Viewers(i)->Item()->Caption() == u"Button3")
            button = bar_->View().Viewers(i);
    ASSERT_NE(button, nullptr);
    button->Item()->SetHint(u"Save the project|Writes the project file");
    button->Item()->SetShortCut(gui::MakeShortCut('S', runtime::TShiftState{runtime::ssCtrl}));
    // The application's setting is saved and restored, so later tests see its original value.
    const bool saved = gui::Application->HintShortCuts;
    for (const bool withShortCuts : {true, false}) {
        gui::Application->HintShortCuts = withShortCuts;
        gui::THintInfo info;
        const gui::TRect& r = button->BoundsRect;
        info.CursorPos = {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
        EXPECT_EQ(bar_->Perform(gui::CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
        EXPECT_EQ(info.HintStr, withShortCuts ? "Save the project (Ctrl+S)" : "Save the project");
    }
    gui::Application->HintShortCuts = saved;
}

// What a layout holds of a tool bar: the chevron's hint only when it is
// its own, read back wide; and the properties that reach the view.
TEST_F(ToolbarTest, ChevronHintStreamsWhenItsOwnAndTheViewFollowsTheBar) {
    // With the default hint, the written text contains no ChevronHint at all.
    EXPECT_FALSE(bar_->HasCustomChevronHint());
    EXPECT_EQ(runtime::WriteComponentToText(*bar_).find("ChevronHint"), std::string::npos);
    // The caption is the part before '|', with the '&' doubled so it shows as a literal character.
    // Example: "Mehr Knöpfe & so|…" gives "Mehr Knöpfe && so".
    const std::u16string hint = u"Mehr Kn\u00F6pfe & so|Zeigt die \u00FCbrigen";
    bar_->SetChevronHint(hint);
    EXPECT_TRUE(bar_->HasCustomChevronHint());
    EXPECT_EQ(bar_->Chevron()->Caption(), u"Mehr Kn\u00F6pfe && so");
    const std::string text = runtime::WriteComponentToText(*bar_);
    EXPECT_NE(text.find("ChevronHint"), std::string::npos) << text;
    TBarToolbar loaded(nullptr);
    runtime::ReadComponentFromText(text, loaded);
    EXPECT_EQ(loaded.ChevronHint(), hint);
    EXPECT_EQ(loaded.Chevron()->Caption(), u"Mehr Kn\u00F6pfe && so");
    // An 8-bit hint of an older layout still reads.
    TBarToolbar older(nullptr);
    // An 8-bit quoted string must read back as the same wide text.
    runtime::ReadComponentFromText("object Bar: TBarToolbar\n  ChevronHint = 'More|'\nend\n",
                                   older);
    EXPECT_EQ(older.ChevronHint(), u"More|");

    // LinkSubitems must be a published property that layouts can store.
    EXPECT_NE(TBarToolbar::StaticClassInfo().FindProperty("LinkSubitems"), nullptr);
    bar_->SetColor(gui::clAqua);
    EXPECT_EQ(bar_->View().BackgroundColor(), gui::clAqua);

    // New buttons go first or last among those the chevron keeps.
    for (const auto priority : {tbcpLowest, tbcpHighest}) {
        // tbcpHighest puts the new viewer at the front of the priority list, and tbcpLowest at the
        // back. The item is deleted after each round, so each round starts with the same list.
        bar_->SetChevronPriorityForNewItems(priority);
        TBarCustomItem& added = Add(u"Added", bar_->Items());
        const std::vector<TBarItemViewer*>& list = *bar_->View().PriorityList();
        ASSERT_FALSE(list.empty());
        EXPECT_EQ((priority == tbcpHighest ? list.front() : list.back())->Item(), &added);
        delete &added;
    }
}

// A viewer that shows its own cursor.
class HandViewer : public TBarItemViewer {
  public:
    using TBarItemViewer::TBarItemViewer;
    // Every point of the viewer gives the hand cursor.
    void CursorAt(int, int, void*& cursor) override {
        cursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
    }
};
class HandItem : public TBarCustomItem {
  public:
    using TBarCustomItem::TBarCustomItem;
    std::unique_ptr<TBarItemViewer> CreateViewer(TBarView* view, int level) override {
        return std::make_unique<HandViewer>(view, this, level);
    }
};

// The item goes at index 0, and EnsureLayout gives its viewer bounds before the centre is taken.
TEST_F(ToolbarTest, TheCursorOverAnItemIsTheOneItsViewerChooses) {
    auto& hand = runtime::NewComponent<HandItem>(*form_);
    hand.SetCaption(u"Link");
    bar_->Items()->Insert(0, &hand);
    bar_->View().EnsureLayout();
    const std::optional<gui::TPoint> over = ViewerCentre(bar_->View(), *bar_, &hand);
    ASSERT_TRUE(over);
    SetCursorPos(over->X, over->Y);
    // The arrow is set first, so a hand cursor afterwards shows that WM_SETCURSOR chose it. A
    // return of 1 means the bar handled the message.
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    EXPECT_EQ(bar_->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(bar_->Handle()),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              1);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
}

// A context menu asked for over a hot button takes the hot look away first.
TEST_F(ToolbarTest, AContextMenuRequestLeavesNoButtonHot) {
    // The point is the centre of the fourth root item's viewer on the tool bar.
    const std::optional<gui::TPoint> over =
        ViewerCentre(bar_->View(), *bar_, bar_->Items()->Items(3));
    ASSERT_TRUE(over);
    gui::testing::SendMouseMove(*over);
    ASSERT_TRUE(PumpUntil([&] { return bar_->View().Selected() != nullptr; }));
    // The message is performed directly, so it is handled before the assertion runs.
    bar_->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(bar_->Handle()),
                  MAKELPARAM(over->X, over->Y));
    EXPECT_EQ(bar_->View().Selected(), nullptr);
}

// Counts the paints of one window on the screen (WM_PAINT without a DC).
struct PaintCount {
    // Counts only the WM_PAINT messages that come with no device context in wParam. The direct
    // Perform calls later in the test are not sent through the system, so this hook never sees
    // them.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && call->hwnd == window && call->message == WM_PAINT &&
            call->wParam == 0)
            ++onScreen;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND window = nullptr;
    static inline int onScreen = 0;
};

// A layout that changes shows at once, painted off the screen and copied in
// one blit: no paint of the window itself, nothing left pending, and the
// screen shows what a paint shows. (The menu bar spans its dock: its size
// stays, so one layout is all there is.)
TEST_F(ToolbarTest, ALayoutChangeIsCopiedToTheScreenInOneGo) {
    // Pumps pending paints first, so only the caption change below is counted.
    gui::testing::Pump();
    PaintCount::window = menuBar_->Handle();
    PaintCount::onScreen = 0;
    gui::THookHandle hook(
        SetWindowsHookExW(WH_CALLWNDPROC, PaintCount::Hook, nullptr, GetCurrentThreadId()));
    menuBar_->Items()->Items(1)->SetCaption(u"&Words");
    // Assigning an empty handle removes the hook at once.
    hook = gui::THookHandle();
    EXPECT_EQ(PaintCount::onScreen, 0);
    RECT pending;
    // On failure, prints the pending update rectangle and the client size.
    EXPECT_FALSE(GetUpdateRect(menuBar_->Handle(), &pending, FALSE))
        << pending.left << "," << pending.top << "," << pending.right << "," << pending.bottom
        << " of " << menuBar_->ClientWidth() << "x" << menuBar_->ClientHeight();

    const int w = menuBar_->ClientWidth(), h = menuBar_->ClientHeight();
    gui::TBitmap screen(w, h), painted(w, h);
    {
        gui::TWindowDC dc(menuBar_->Handle());
        BitBlt(screen.Canvas().Handle(), 0, 0, w, h, dc.Get(), 0, 0, SRCCOPY);
    }
    // Erases, then paints into the bitmap's DC, so `painted` shows what a full paint gives.
    menuBar_->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(painted.Canvas().Handle()));
    menuBar_->Perform(WM_PAINT, reinterpret_cast<WPARAM>(painted.Canvas().Handle()));
    // Flushes the queued GDI drawing before any pixels are read.
    GdiFlush();
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (GetPixel(screen.Canvas().Handle(), x, y) !=
                GetPixel(painted.Canvas().Handle(), x, y))
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// Every change of an action ends with a notice of the whole change: its
// items take all its values again, a caption set on the item itself too.
TEST_F(ToolbarTest, AnActionsGeneralChangeReachesItsItems) {
    // The item takes its caption from the action when the action is assigned.
    auto& action = runtime::NewComponent<gui::TAction>(*form_);
    action.SetCaption("Search");
    TBarCustomItem& item = Add(u"", bar_->Items());
    item.SetAction(&action);
    EXPECT_EQ(item.Caption(), u"Search");
    // Sets a caption on the item directly. The hint change that follows makes the action's caption
    // come back.
    item.SetCaption(u"Something else");
    action.SetHint("Checks every keyword");
    EXPECT_EQ(item.Hint(), u"Checks every keyword");
    EXPECT_EQ(item.Caption(), u"Search");
}

TEST_F(ToolbarTest, FloatingToolbarScreenshot) {
    // Sets where the bar goes when it floats, before floating starts.
    bar_->SetFloatingPosition({300, 500, 300, 500});
    bar_->SetFloating(true);
    ASSERT_TRUE(PumpUntil([&] {
        return bar_->FloatingHost() != nullptr && IsWindowVisible(bar_->FloatingHost()->Handle());
    }));
    // Forces the frame and all children to be painted before the capture, so the screenshot is
    // complete.
    RedrawWindow(bar_->FloatingHost()->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SavePicture(bar_->FloatingHost()->Handle(), u"toolbar_floating.png");
    EXPECT_EQ(bar_->View().Orientation(), boFloating);
}

}  // namespace
}  // namespace toolbar
