/*
 * Exercises the toolbar theme layer without a window system: the name registry and its counted
 * instances, the manager's options and listener notices, the flat-menu colour choice, frame
 * geometry, the "OfficeXP" colour table checked against a per-channel reference, item state
 * indexing, and the metrics and colours of both themes. Tests that touch shared state use
 * ThemeFixture. Its SetUp resets the process-wide environment, installs a manager whose detection
 * callback counts calls and applies the fixture's flat-menu and colour-depth fields, and registers
 * the two themes. TearDown undoes the same steps in reverse. Tests of pure functions use plain
 * TEST and no fixture.
 */
#include "controls/toolbar/themes/theme.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/toolbar/themes/themecolor.h"
#include "controls/toolbar/themes/themedefault.h"
#include "controls/toolbar/themes/themeofficexp.h"

namespace toolbar {
namespace {

using controls::common::MakeRGB;
using gui::clNone;

// A listener that records the notices it receives.
struct TRecorder : IThemeListener {
    // WParam of each theme-change notice, in arrival order; notices with any other Msg are not
    // recorded.
    std::vector<intptr_t> Notices;
    // Written into the Result of every notice received, so a test can see which listener's answer
    // NotifyListeners hands back.
    intptr_t Answer = 0;
    void ThemeNotice(TThemeNotice& notice) override {
        if (notice.Msg == kMsgThemeChange) Notices.push_back(notice.WParam);
        notice.Result = Answer;
    }
};

// Replaces the whole shared environment with a default-constructed one and then loads the classic
// colours, so every test starts from the same scheme and not from what an earlier test left
// behind.
void ResetEnvironment() {
    ThemeEnv() = TThemeEnvironment{};
    ThemeEnv().SysColors = ClassicSystemColors();
}

// A process state of our own per test: the classic scheme, true colour,
// no visual styles, and a manager whose detection the test controls.
class ThemeFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEnvironment();
        // The callback runs on every redetect and reads systemFlatMenus and bitsPerPixel at call
        // time, so a test can change those fields before it forces a redetect; the counter shows
        // whether a redetect happened at all.
        CreateThemeManager([this](TThemeEnvironment& env, const TBarXThemeManager& manager) {
            ++detections;
            ChooseMenuColors(env, systemFlatMenus, manager.FlatMenuStyle());
            SetScreenState(env, bitsPerPixel, 1);
        });
        // Cleared first because adding a name that is already registered throws. The order of the
        // two adds gives Default index 0 and OfficeXP index 1, which the registry test relies on.
        ThemeRegistryClear();
        ThemeRegistryAdd(kDefaultThemeName, CreateDefaultTheme);
        ThemeRegistryAdd(kOfficeXPThemeName, CreateOfficeXPTheme);
    }
    // Reverses SetUp: the registry first, then the manager, then the environment.
    void TearDown() override {
        ThemeRegistryClear();
        DestroyThemeManager();
        ResetEnvironment();
    }
    // Incremented by the detection callback; tests compare it with a value taken before an option
    // change.
    int detections = 0;
    // Passed to ChooseMenuColors as the system's flat-menu setting on each detection.
    bool systemFlatMenus = true;
    // Colour depth passed to SetScreenState on each detection; 32 keeps the display out of the
    // low-colour case.
    int bitsPerPixel = 32;
};

// ---- registry ---------------------------------------------------------------------------

TEST_F(ThemeFixture, RegistryNamesInstancesAndReferences) {
    // The registry compares names without regard to case, so "default" collides with the fixture's
    // "Default" and the message quotes the name exactly as it was given.
    try {
        ThemeRegistryAdd("default", CreateDefaultTheme);
        FAIL() << "a second registration of the name went through";
    } catch (const EBarXThemeError& e) {
        EXPECT_EQ(e.Message(), "Theme default is already registered");
    }
    // An empty name and a null factory are both rejected before anything is stored.
    EXPECT_THROW(ThemeRegistryAdd("", CreateDefaultTheme), EBarXThemeError);
    EXPECT_THROW(ThemeRegistryAdd("Other", nullptr), EBarXThemeError);
    // The lookup also ignores case; OfficeXP was the second name added, so its index is 1.
    EXPECT_EQ(ThemeRegistryIndexOf("OFFICEXP"), 1);
    EXPECT_FALSE(ThemeRegistryContains("Nope"));
    try {
        ThemeRegistryAcquire("Nope");
        FAIL();
    } catch (const EBarXThemeError& e) {
        EXPECT_EQ(e.Message(), "Unknown theme Nope");
    }

    // Acquiring a theme that has no instance yet adds exactly one listener, the new instance, to
    // the manager.
    const size_t listenersBefore = ThemeManager()->ListenerCount();
    TBarXTheme* first = ThemeRegistryAcquire("OfficeXP");
    // A second acquire, spelled differently, returns the same instance and raises its count;
    // Name() keeps the spelling used at registration.
    TBarXTheme* second = ThemeRegistryAcquire("officexp");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->Name(), "OfficeXP");
    EXPECT_EQ(ThemeManager()->ListenerCount(), listenersBefore + 1);

    // Release nulls the pointer it is given only when the count reaches zero: after the first
    // release `first` is unchanged, after the second `second` is null.
    TBarXTheme* held = first;
    ThemeRegistryRelease(first);
    EXPECT_EQ(first, held) << "one reference is left: the variable stays";
    ThemeRegistryRelease(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(ThemeManager()->ListenerCount(), listenersBefore) << "the freed theme left";
    // The instance is already freed, so a third release through the kept copy throws.
    try {
        ThemeRegistryRelease(held);
        FAIL() << "a third release went through";
    } catch (const EBarXThemeError& e) {
        EXPECT_EQ(e.Message(), "Cannot release theme");
    }
    // A fresh acquire builds a new instance.
    TBarXTheme* again = ThemeRegistryAcquire("OfficeXP");
    // With the previous instance gone, the acquire builds a new one from the factory.
    EXPECT_NE(again, nullptr);
    ThemeRegistryRelease(again);
}

TEST_F(ThemeFixture, AcquireTellsTheNewThemeWhetherTheApplicationIsActive) {
    // Records the WParam of every notice and then passes it on, so the default theme still behaves
    // as usual.
    struct TSpyTheme : TBarXDefaultTheme {
        using TBarXDefaultTheme::TBarXDefaultTheme;
        void ThemeNotice(TThemeNotice& n) override {
            Seen.push_back(n.WParam);
            TBarXDefaultTheme::ThemeNotice(n);
        }
        std::vector<intptr_t> Seen;
    };
    // The factory receives the registered name and returns an owned instance that the registry
    // keeps.
    ThemeRegistryAdd("Spy", [](const std::string& name) -> std::unique_ptr<TBarXTheme> {
        return std::make_unique<TSpyTheme>(name);
    });
    // Each pass releases twice to match its two acquires, so the next pass builds a fresh instance
    // and the first notice is sent again.
    for (bool active : {true, false}) {
        // AppActive is asked at acquire time: the new theme gets a single notice with WParam 1
        // when the application is active and 0 when it is not.
        ThemeEnv().AppActive = [active] { return active; };
        TBarXTheme* theme = ThemeRegistryAcquire("Spy");
        EXPECT_EQ(static_cast<TSpyTheme*>(theme)->Seen, std::vector<intptr_t>{active ? 1 : 0});
        ThemeRegistryAcquire("Spy");  // a second acquire sends nothing
        EXPECT_EQ(static_cast<TSpyTheme*>(theme)->Seen.size(), 1u);
        // Two releases for two acquires; the second one frees the instance.
        ThemeRegistryRelease(theme);
        ThemeRegistryRelease(theme);
    }
}

// ---- manager ------------------------------------------------------------------------------

TEST_F(ThemeFixture, OptionsRedetectAndBroadcastOnlyOnChange) {
    TRecorder recorder;
    // A raw pointer to a stack object; it is removed again before the recorder goes out of scope.
    ThemeListenerAdd(&recorder);
    const int start = detections;

    // Setting an option to the value it already holds neither redetects nor broadcasts.
    ThemeOptionSet(toFlatMenuStyle, fmsAutomatic);  // unchanged
    ThemeOptionSet(toVisualStyles, 0);              // unchanged: enabled
    EXPECT_EQ(detections, start);
    EXPECT_TRUE(recorder.Notices.empty());

    // A real change runs one detection and then sends notices 1, 2 and 3, in that order, to every
    // listener.
    ThemeOptionSet(toFlatMenuStyle, fmsNever);
    EXPECT_EQ(detections, start + 1);
    EXPECT_EQ(recorder.Notices, (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(ThemeOptionGet(toFlatMenuStyle), fmsNever);

    // For toVisualStyles, 0 means enabled; 1 is stored and read back as 2, so a later set of 2
    // counts as no change and runs no detection.
    ThemeOptionSet(toVisualStyles, 1);
    EXPECT_EQ(ThemeOptionGet(toVisualStyles), 2);
    EXPECT_FALSE(ThemeManager()->VisualStylesEnabled());
    EXPECT_EQ(detections, start + 2);
    ThemeOptionSet(toVisualStyles, 2);  // still disabled
    EXPECT_EQ(detections, start + 2);
    // Two real changes, each of which sent three notices.
    EXPECT_EQ(recorder.Notices.size(), 6u);

    // An unknown option id is ignored: no detection, and a read returns -1.
    ThemeOptionSet(7, 1);
    EXPECT_EQ(ThemeOptionGet(7), -1);
    EXPECT_EQ(detections, start + 2);

    recorder.Answer = 42;
    // NotifyListeners returns the Result that a listener wrote into the notice.
    EXPECT_EQ(ThemeManager()->NotifyListeners(kMsgThemeChange, tcnAppActivated), 42);
    ThemeListenerRemove(&recorder);
}

TEST_F(ThemeFixture, NoListenersNoNotices) {
    // No themes have been acquired in this test, so the manager starts with no listeners.
    ASSERT_EQ(ThemeManager()->ListenerCount(), 0u);
    // With nobody to ask, the returned result is 0.
    EXPECT_EQ(ThemeManager()->NotifyListeners(kMsgThemeChange, 1), 0);
    ThemeManager()->BroadcastChange();  // nothing to reach, nothing to fail
    TRecorder a, b;
    a.Answer = 5;
    b.Answer = 9;
    ThemeListenerAdd(&a);
    ThemeListenerAdd(&b);
    // Both listeners are called in the order they were added; the value returned is the Result of
    // the last one (9), which overwrites the first one's 5.
    EXPECT_EQ(ThemeManager()->NotifyListeners(kMsgThemeChange, 4), 9) << "the last one answers";
    ThemeListenerRemove(&a);
    ThemeListenerRemove(&b);
}

// Each row holds the system's flat-menu setting, the style, and the expected flag and colours.
// With the system setting on, menus are flat unless the style is fmsNever, which falls back to
// face and button text. With it off, only fmsAlways makes them flat, and then in window colours.
TEST_F(ThemeFixture, FlatMenuColoursFollowSystemSettingAndStyle) {
    struct Row {
        bool system;
        int style;
        bool flat;
        TColor menu, text;
    };
    const Row rows[] = {
        {true, fmsAutomatic, true, SysColor(sciMenu), SysColor(sciMenuText)},
        {true, fmsAlways, true, SysColor(sciMenu), SysColor(sciMenuText)},
        {true, fmsNever, false, SysColor(sciBtnFace), SysColor(sciBtnText)},
        {false, fmsAlways, true, SysColor(sciWindow), SysColor(sciWindowText)},
        {false, fmsAutomatic, false, SysColor(sciMenu), SysColor(sciMenuText)},
        {false, fmsNever, false, SysColor(sciMenu), SysColor(sciMenuText)},
    };
    for (const Row& r : rows) {
        // A fresh environment for each row, so no row sees values left by the one before.
        TThemeEnvironment env;
        ChooseMenuColors(env, r.system, r.style);
        EXPECT_EQ(env.FlatMenusActive, r.flat) << r.system << r.style;
        EXPECT_EQ(env.MenuColor, r.menu) << r.system << r.style;
        EXPECT_EQ(env.MenuTextColor, r.text) << r.system << r.style;
    }
    // SetScreenState works from the colour depth and the face colour: 8 bits sets both low-colour
    // flags, 16 bits is not low colour, and a pure white face sets ButtonFaceIsWhite.
    TThemeEnvironment env;
    env.SysColors = ClassicSystemColors();
    SetScreenState(env, 8, 1);
    EXPECT_TRUE(env.LowColorDisplay);
    EXPECT_TRUE(env.LowColorOrWhiteFace);
    SetScreenState(env, 16, 1);
    EXPECT_FALSE(env.LowColorOrWhiteFace);
    env.SysColors[sciBtnFace] = 0xFFFFFF;
    SetScreenState(env, 32, 1);
    EXPECT_TRUE(env.ButtonFaceIsWhite);
}

// DragHandleSize: with dragging off it is 0 whatever the style; a double handle is 9, a single one
// 6, none 0. Any nonzero close-button state makes it 14, even with the style set to none.
TEST(ThemeFrames, DragHandleAndCaptionRectangles) {
    struct Row {
        bool allow;
        uint8_t style, close;
        int size;
    };
    const Row rows[] = {{false, dhsDouble, 0, 0}, {true, dhsDouble, 0, 9},
                        {true, dhsSingle, 0, 6},  {true, dhsNone, 0, 0},
                        {true, dhsNone, 1, 14},   {true, dhsSingle, 3, 14}};
    for (const Row& r : rows) {
        TToolbarFrameState f;
        f.AllowDrag = r.allow;
        f.DragHandleStyle = r.style;
        f.CloseButtonState = r.close;
        EXPECT_EQ(DragHandleSize(f), r.size);
    }
    // The docked close button is 13 x 13. On a horizontal toolbar it sits at the border origin
    // (2,3)-(15,16). On a vertical one it is right-aligned to the client: right = 2 + 50 = 52,
    // left = 52 - 13 = 39.
    TToolbarFrameState f{.IsVertical = false,
                         .AllowDrag = true,
                         .BorderSize = {2, 3},
                         .ClientWidth = 50,
                         .CloseButtonState = 1};
    EXPECT_EQ(DockedCloseButtonRect(f), (gui::TRect{2, 3, 15, 16}));
    f.IsVertical = true;
    EXPECT_EQ(DockedCloseButtonRect(f), (gui::TRect{39, 3, 52, 16}));

    // With both flags set the caption is offset by the border (3,4), 16 high from a 17 argument,
    // and ends at 3 + 100 - 16 = 87. There FloatingCloseButtonRect places a 16-wide button that
    // runs to 103.
    TFloatingFrameState fl{.ClientWidth = 100, .BorderSize = {3, 4}};
    EXPECT_EQ(FloatingCaptionRect(fl, false, false, 17), (gui::TRect{0, 0, 100, 16}));
    EXPECT_EQ(FloatingCaptionRect(fl, true, true, 17), (gui::TRect{3, 4, 87, 20}));
    EXPECT_EQ(FloatingCloseButtonRect(fl, 17), (gui::TRect{87, 4, 103, 20}));
}

// ---- "OfficeXP" colours -------------------------------------------------------------------

// An independent computation of the roles: plain per-channel arithmetic on
// the scheme's values, and the contrast step of the colour tests.
TRgb RefMix(TRgb a, TRgb b, int w) {
    // The weight w counts in hundredths below 100 and in thousandths from 100 up, so 165 puts
    // 16.5% of a into the result. Each channel is rounded by adding s/2: x = 255, y = 0, w = 30
    // gives (7650 + 50) / 100 = 77.
    const int s = w < 100 ? 100 : 1000;
    TRgb out = 0;
    // Three channels at shifts 0, 8 and 16; the top byte of the inputs is never read.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int x = a >> shift & 0xFF, y = b >> shift & 0xFF;
        out |= static_cast<TRgb>((x * w + y * (s - w) + s / 2) / s) << shift;
    }
    return out;
}
TRgb RefContrast(TRgb c, TRgb back, int threshold) {
    // The contrast step is the library's own EnsureContrast, so only the mixing is computed
    // independently here.
    TColor v = gui::MakeColor(c);
    EnsureContrast(v, gui::MakeColor(back), threshold);
    return gui::ColorValue(v);
}

// Starts from the classic array and overrides the face, window, text, highlight and gray entries,
// so all other entries keep their classic values.
std::array<TRgb, kSystemColorCount> HighContrastScheme() {
    auto s = ClassicSystemColors();
    s[sciWindow] = 0x000000;
    s[sciWindowText] = 0xFFFFFF;
    s[sciBtnFace] = 0x000000;
    s[sciBtnText] = 0xFFFFFF;
    s[sciBtnShadow] = 0x808080;
    s[sciBtnHighlight] = 0xFFFFFF;
    s[sciHighlight] = MakeRGB(0x80, 0x00, 0x80);
    s[sciHighlightText] = 0xFFFFFF;
    s[sciMenuText] = 0xFFFFFF;
    s[sciGrayText] = MakeRGB(0x00, 0xFF, 0x00);
    return s;
}

TEST_F(ThemeFixture, OfficeXPColourTableFollowsTheScheme) {
    // The same expectations are checked against both schemes, so no role can depend on
    // classic-only values.
    for (const auto& scheme : {ClassicSystemColors(), HighContrastScheme()}) {
        ThemeEnv().SysColors = scheme;
        const TOfficeXPColors c = ComputeOfficeXPColors(ThemeEnv());
        const TRgb window = scheme[sciWindow], face = scheme[sciBtnFace];
        const TRgb shadow = scheme[sciBtnShadow], text = scheme[sciBtnText];
        const TRgb highlight = scheme[sciHighlight];
        // Reference values for the toolbar back (t), the popup back (p), the hot fill (h), the
        // gray role (g) and the normal text (n).
        const TRgb t = RefMix(window, face, 165), p = RefMix(face, window, 143);
        const TRgb h = RefContrast(RefMix(highlight, window, 30), t, 50);
        const TRgb g = RefMix(shadow, window, 90);
        const TRgb n = RefContrast(text, t, 180);
        EXPECT_EQ(gui::ColorValue(c.ToolbarBack), t);
        EXPECT_EQ(gui::ColorValue(c.PopupBack), p);
        EXPECT_EQ(gui::ColorValue(c.PanelBack), p);
        EXPECT_EQ(gui::ColorValue(c.MenuBarBack), face);
        // Dock and status are compared as TColor, not through ColorValue, so they must stay the
        // system colour reference itself and not its resolved value.
        EXPECT_EQ(c.DockBack, SysColor(sciBtnFace));
        EXPECT_EQ(c.StatusBack, SysColor(sciBtnFace));
        EXPECT_EQ(gui::ColorValue(c.PopupFrame), RefContrast(RefMix(text, shadow, 20), p, 100));
        EXPECT_EQ(gui::ColorValue(c.HotFill), h);
        EXPECT_EQ(gui::ColorValue(c.Gray), g);
        EXPECT_EQ(gui::ColorValue(c.DragHandle), RefContrast(RefMix(shadow, window, 75), t, 85));
        EXPECT_EQ(gui::ColorValue(c.ToolbarSeparator),
                  RefContrast(RefMix(shadow, window, 70), t, 50));
        EXPECT_EQ(gui::ColorValue(c.FloatingToolbar[kActive].Text),
                  RefContrast(scheme[sciBtnHighlight], shadow, 180));
        EXPECT_EQ(gui::ColorValue(c.FloatingPanel[kInactive].Text), RefContrast(g, face, 120));
        // Item states: normal, checked, hot, checked hot, open popup.
        EXPECT_EQ(c.Items[0], (TItemColors{clNone, gui::MakeColor(n), clNone}));
        EXPECT_EQ(gui::ColorValue(c.Items[2].Fill),
                  RefContrast(RefMix(highlight, RefMix(face, window, 50), 10), t, 5));
        EXPECT_EQ(c.Items[4], (TItemColors{gui::MakeColor(h),
                                           gui::MakeColor(RefContrast(scheme[sciMenuText], h, 180)),
                                           gui::MakeColor(RefContrast(highlight, t, 100))}));
        const TRgb c6 = RefContrast(RefMix(highlight, window, 50), t, 30);
        EXPECT_EQ(gui::ColorValue(c.Items[6].Fill), c6);
        EXPECT_EQ(gui::ColorValue(c.Items[6].Text), RefContrast(scheme[sciHighlightText], c6, 180));
        // Items[7] reuses the toolbar back and the popup frame rather than mixing new colours.
        EXPECT_EQ(c.Items[7].Fill, c.ToolbarBack);
        EXPECT_EQ(c.Items[7].Frame, c.PopupFrame);
        // The hot menu line takes exactly the colours of Items[4].
        EXPECT_EQ(c.MenuItems[2], c.Items[4]);
        EXPECT_EQ(gui::ColorValue(c.MenuItems[3].Text), RefMix(scheme[sciGrayText], window, 70));
        EXPECT_EQ(c.MenuItems[3].Fill, c.PopupBack);
    }
    // Classic grey face: the toolbar is lighter than the face and the popup
    // lighter still.
    ThemeEnv().SysColors = ClassicSystemColors();
    // A grey face chosen so that the lightness comparisons below have room to differ.
    ThemeEnv().SysColors[sciBtnFace] = MakeRGB(0xD4, 0xD0, 0xC8);
    const TOfficeXPColors grey = ComputeOfficeXPColors(ThemeEnv());
    EXPECT_GT(ColorLightness(grey.ToolbarBack), ColorLightness(SysColor(sciBtnFace)));
    EXPECT_GT(ColorLightness(grey.PopupBack), ColorLightness(grey.ToolbarBack));
}

TEST_F(ThemeFixture, OfficeXPTakesNearestColoursAndTheLowColourColumn) {
    // A screen that shows only multiples of 0x40 per channel.
    ThemeEnv().Nearest = [](TRgb c) {
        TRgb out = 0;
        for (int s = 0; s <= 16; s += 8)
            out |= (((c >> s & 0xFF) + 0x20) / 0x40 * 0x40 & 0xFF) << s;
        return out;
    };
    const TOfficeXPColors c = ComputeOfficeXPColors(ThemeEnv());
    for (TColor role : {c.ToolbarBack, c.PopupBack, c.HotFill, c.Items[2].Fill, c.Items[4].Frame}) {
        // Masking with 0x3F3F3F leaves zero only if every channel is a multiple of 0x40, that is,
        // only if the role passed through Nearest.
        EXPECT_EQ(gui::ColorValue(role) & 0x3F3F3F, 0u) << std::hex << gui::ColorValue(role);
    }
    EXPECT_EQ(c.DockBack, SysColor(sciBtnFace)) << "dock and status keep the face";

    // On a low-colour display the computed mixes give way to plain system colours.
    ThemeEnv().LowColorDisplay = true;
    const TOfficeXPColors low = ComputeOfficeXPColors(ThemeEnv());
    EXPECT_EQ(low.ToolbarBack, SysColor(sciBtnFace));
    EXPECT_EQ(low.PopupBack, SysColor(sciWindow));
    EXPECT_EQ(low.PopupFrame, SysColor(sciBtnText));
    EXPECT_EQ(low.HotFill, SysColor(sciWindow));
    EXPECT_EQ(low.DragHandle, SysColor(sciBtnText));
    EXPECT_EQ(low.Items[3], (TItemColors{SysColor(sciHighlight), SysColor(sciHighlightText),
                                         SysColor(sciHighlight)}));
    EXPECT_EQ(low.Items[7],
              (TItemColors{SysColor(sciBtnFace), SysColor(sciBtnText), SysColor(sciBtnText)}));
    EXPECT_EQ(low.MenuItems[3],
              (TItemColors{SysColor(sciWindow), SysColor(sciGrayText), SysColor(sciHighlight)}));
}

// Each row gives the view kind, the enabled, pushed, checked and popup-owning flags, the HoverKind
// and the expected index. On a toolbar a disabled item is 1 with HoverKind 0 or 2 but 5 with
// HoverKind 1; checked and hot is 6, pushed, checked and hot is 3, pushed, hot and owning a popup
// is 7. A popup menu line uses fewer indices: a disabled line with HoverKind 1 is 3.
TEST(ThemeStates, ItemStateIndex) {
    struct Row {
        bool menu, enabled, pushed, checked, owns;
        uint8_t hover;
        int index;
    };
    const Row rows[] = {
        {false, true, false, false, false, 0, 0},  {false, false, false, false, false, 0, 1},
        {false, false, false, false, false, 2, 1}, {false, false, false, false, false, 1, 5},
        {false, true, false, true, false, 0, 2},   {false, true, false, true, false, 2, 6},
        {false, true, true, true, false, 2, 3},    {false, true, false, false, false, 2, 4},
        {false, true, true, false, true, 2, 7},    {true, true, false, false, false, 0, 0},
        {true, true, true, true, false, 2, 2},     {true, false, false, false, false, 0, 1},
        {true, false, false, false, false, 1, 3},
    };
    for (const Row& r : rows) {
        TItemPaintState s{.ViewType = r.menu ? vtPopupMenu : vtToolbar,
                          .Enabled = r.enabled,
                          .Pushed = r.pushed,
                          .HoverKind = r.hover,
                          .Checked = r.checked,
                          .OwnsOpenPopup = r.owns};
        // Streaming &r - rows prints the row's position in the table when it fails.
        EXPECT_EQ(ItemStateIndex(s), r.index) << &r - rows;
    }
    // A toolbar-style item of a popup menu takes the eight-state table.
    TItemPaintState s{
        .ViewType = vtPopupMenu, .ItemOptions = ioToolbarStyle, .Enabled = true, .Pushed = true};
    // Enabled and pushed in the eight-state table gives 3, as on a toolbar.
    EXPECT_EQ(ItemStateIndex(s), 3);
}

// ---- values of both themes ------------------------------------------------------------------

TEST_F(ThemeFixture, MarginsBordersAndMetrics) {
    // Built directly rather than acquired, so neither theme is registered as a listener with the
    // manager.
    TBarXDefaultTheme def("Default");
    TBarXOfficeXPTheme xp("OfficeXP");
    struct MarginRow {
        int kind;
        TEdgeMargins def, xp;
    };
    // Rows are {kind, Default, OfficeXP}; kind 4 gives empty margins in both themes.
    const MarginRow margins[] = {{1, {2, 2, 2, 2}, {2, 2, 2, 2}},
                                 {2, {0, 0, 2, 2}, {1, 1, 3, 3}},
                                 {3, {1, 3, 1, 1}, {1, 3, 1, 1}},
                                 {4, {}, {}}};
    for (const MarginRow& r : margins) {
        EXPECT_EQ(def.GetMarginSet(r.kind), r.def) << r.kind;
        EXPECT_EQ(xp.GetMarginSet(r.kind), r.xp) << r.kind;
    }
    EXPECT_EQ(def.GetShadowKind(), 1);
    EXPECT_EQ(xp.GetShadowKind(), 2);

    // Floating borders come from the fixed frame metrics and resizable ones from the sizing frame;
    // in each such row OfficeXP's value is one less on each axis than Default's.
    ThemeEnv().Metrics = {.FixedFrameX = 3, .FixedFrameY = 4, .SizeFrameX = 5, .SizeFrameY = 6};
    struct BorderRow {
        int32_t viewType;
        gui::TPoint def, xp;
    };
    const BorderRow borders[] = {
        {vtToolbar, {2, 2}, {2, 2}},
        {vtToolbar | vtFloating, {3, 4}, {2, 3}},
        {vtToolbar | vtFloating | vtResizable, {5, 6}, {4, 5}},
        {0x0401 | vtFloating, {3, 4}, {2, 3}},
        {vtPopupMenu, {3, 3}, {1, 2}},
        {vtListPopup, {1, 1}, {2, 2}},
        {vtChevronPopup, {3, 3}, {2, 2}},
        {vtDock, {0, 0}, {0, 0}},
        {0x0301, {0, 0}, {0, 0}},
    };
    for (const BorderRow& r : borders) {
        EXPECT_EQ(def.GetViewBorderSize(r.viewType), r.def) << std::hex << r.viewType;
        EXPECT_EQ(xp.GetViewBorderSize(r.viewType), r.xp) << std::hex << r.viewType;
    }
    // Only Default has inner margins, and only on a floating view.
    EXPECT_EQ(def.GetViewInnerMargins(vtToolbar | vtFloating), (TEdgeMargins{4, 4, 2, 1}));
    EXPECT_EQ(def.GetViewInnerMargins(vtToolbar), TEdgeMargins{});
    EXPECT_EQ(xp.GetViewInnerMargins(vtToolbar | vtFloating), TEdgeMargins{});

    // Rows are {id, Default, OfficeXP}; -1 is returned for the ids 0, 11 and 99 in both themes.
    const int intRows[][3] = {{10, 11, 12}, {20, 8, 8},   {21, 3, 3},  {32, 1, 5},   {33, 2, 3},
                              {34, 2, 3},   {35, -1, 3},  {36, 2, 2},  {37, 4, 2},   {50, 6, 6},
                              {60, 2, 1},   {61, 2, 2},   {62, 1, 2},  {65, 13, 14}, {66, 0, 1},
                              {0, -1, -1},  {11, -1, -1}, {99, -1, -1}};
    for (const auto& r : intRows) {
        EXPECT_EQ(def.GetMetricInt(r[0]), r[1]) << r[0];
        EXPECT_EQ(xp.GetMetricInt(r[0]), r[2]) << r[0];
    }
    // Rows are {id, Default, OfficeXP}; while visual styles are off, every id listed is false for
    // Default.
    const int boolRows[][3] = {{1, 0, 1}, {3, 0, 1}, {5, 0, 0}, {6, 0, 0}, {7, 0, 1}, {2, 0, 0}};
    for (const auto& r : boolRows) {
        EXPECT_EQ(def.GetMetricBool(r[0]), r[1] != 0) << r[0];
        EXPECT_EQ(xp.GetMetricBool(r[0]), r[2] != 0) << r[0];
    }
    // With visual styles "Default" reads the split button and docks through them.
    ThemeEnv().UsingVisualStyles = true;
    // With styles on, Default's metric 10 becomes the style's drop-down width plus 2 (13 + 2 = 15)
    // and margin set 1 comes from the caption margins; OfficeXP keeps 12.
    ThemeEnv().Styles.SplitDropDownWidth = 13;
    ThemeEnv().Styles.ToolbarCaptionMargins = {3, 3, 1, 1};
    EXPECT_EQ(def.GetMetricInt(10), 15);
    EXPECT_TRUE(def.GetMetricBool(5));
    EXPECT_EQ(def.GetMarginSet(1), (TEdgeMargins{3, 3, 1, 1}));
    EXPECT_EQ(xp.GetMetricInt(10), 12);
}

TEST_F(ThemeFixture, FillAndFontColoursByViewType) {
    TBarXDefaultTheme def("Default");
    TBarXOfficeXPTheme xp("OfficeXP");
    // A reference into the theme's own table, so the expected rows hold exactly the colours the
    // theme computed.
    const TOfficeXPColors& c = xp.Colors();
    // Set explicitly because the popup rows of Default read the menu colour from the environment.
    ThemeEnv().MenuColor = SysColor(sciMenu);
    struct Row {
        int32_t viewType;
        TColor def, xp;
    };
    const Row rows[] = {
        {vtToolbar, SysColor(sciBtnFace), c.ToolbarBack},
        {vtMenuBar, SysColor(sciBtnFace), c.MenuBarBack},
        {vtToolbar | vtFloating, SysColor(sciBtnFace), c.ToolbarBack},
        {vtPopupMenu, SysColor(sciMenu), c.PopupBack},
        {vtChevronPopup, SysColor(sciMenu), c.PopupBack},
        {vtToolboxPopup, SysColor(sciBtnFace), c.PopupBack},
        {vtListPopup, SysColor(sciWindow), SysColor(sciWindow)},
        {0x0301, SysColor(sciBtnFace), c.StatusBack},
        {0x0401, def.ThemePanelColor, c.PanelBack},
        {0x0501, SysColor(sciBtnFace), c.ToolbarBack},
        {vtDock, SysColor(sciBtnFace), c.DockBack},
        {0x0701, SysColor(sciBtnFace), SysColor(sciBtnFace)},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(def.GetViewFillColor(r.viewType), r.def) << std::hex << r.viewType;
        EXPECT_EQ(xp.GetViewFillColor(r.viewType), r.xp) << std::hex << r.viewType;
    }
    // Default's panel colour is a byte-weighted mix of face and window with weight 64.
    EXPECT_EQ(gui::ColorValue(def.ThemePanelColor),
              MixColorsByte(SysColor(sciBtnFace), SysColor(sciWindow), 64));

    // "Default": a hot menu line is the highlight with its text colour while
    // visual styles are off; a disabled one stays gray.
    TItemPaintState hotLine{.ViewType = vtPopupMenu, .Enabled = true, .HoverKind = 2};
    EXPECT_EQ(def.GetItemFillColor(hotLine), SysColor(sciHighlight));
    EXPECT_EQ(def.GetItemFontColor(hotLine), SysColor(sciHighlightText));
    TItemPaintState disabledLine{.ViewType = vtPopupMenu, .HoverKind = 1};
    EXPECT_EQ(def.GetItemFontColor(disabledLine), SysColor(sciGrayText));
    TItemPaintState restingLine{.ViewType = vtPopupMenu, .Enabled = true};
    EXPECT_EQ(def.GetItemFillColor(restingLine), SysColor(sciMenu));
    EXPECT_EQ(def.GetItemFontColor(restingLine), ThemeEnv().MenuTextColor);
    TItemPaintState inactiveBar{
        .ViewType = vtMenuBar, .ItemOptions = ioToolbarStyle, .Enabled = true};
    // A toolbar-style menu-bar item of an inactive application is drawn in gray text.
    EXPECT_EQ(def.GetItemFontColor(inactiveBar), SysColor(sciGrayText));
    inactiveBar.ItemOptions |= ioAppActive;
    EXPECT_EQ(def.GetItemFontColor(inactiveBar), ThemeEnv().MenuTextColor) << "flat menus";
    ThemeEnv().FlatMenusActive = false;
    EXPECT_EQ(def.GetItemFontColor(inactiveBar), SysColor(sciBtnText));
    ThemeEnv().UsingVisualStyles = true;
    EXPECT_EQ(def.GetItemFillColor(hotLine), SysColor(sciMenu));
    ThemeEnv().UsingVisualStyles = false;

    // "OfficeXP": a resting item stands on the view; hot items on H; an
    // opaque toolbar gives every item a face and a frame.
    TItemPaintState button{.ViewType = vtToolbar, .ItemOptions = ioToolbarStyle, .Enabled = true};
    // A resting item takes the view's fill, so it cannot be told apart from the toolbar.
    EXPECT_EQ(xp.GetItemFillColor(button), c.ToolbarBack);
    EXPECT_EQ(xp.GetItemFontColor(button), c.Items[0].Text);
    button.HoverKind = 2;
    EXPECT_EQ(xp.GetItemFillColor(button), c.HotFill);
    EXPECT_EQ(xp.GetImageBackColor(button), c.HotFill);
    // The second argument of ItemColors changes the frame of a checked opaque item to the window
    // frame colour.
    EXPECT_EQ(xp.ItemColors(button, false).Frame, c.Items[4].Frame);
    TItemPaintState opaque{.ViewType = vtToolbar | vtItemsOpaque, .Enabled = true, .Checked = true};
    EXPECT_EQ(xp.ItemColors(opaque, false).Frame, c.Items[2].Frame);
    EXPECT_EQ(xp.ItemColors(opaque, true).Frame, SysColor(sciWindowFrame));
    opaque.Checked = false;
    // A resting item on an opaque toolbar still gets the toolbar face and a button-shadow frame.
    EXPECT_EQ(xp.ItemColors(opaque, false),
              (TItemColors{c.ToolbarBack, c.Items[0].Text, SysColor(sciBtnShadow)}));
    TItemPaintState menuLine{.ViewType = vtPopupMenu, .Enabled = false};
    // A disabled menu line takes its text from MenuItems[1]; its image background is the popup's
    // fill.
    EXPECT_EQ(xp.GetItemFontColor(menuLine), c.MenuItems[1].Text);
    EXPECT_EQ(xp.GetImageBackColor(menuLine), c.PopupBack) << "button table, view fill";

    // A hot, unchecked button's image moves one pixel up and left; a checked one stays in place.
    EXPECT_EQ(OfficeXPImageShift(button), (gui::TPoint{-1, -1}));
    button.Checked = true;
    EXPECT_EQ(OfficeXPImageShift(button), (gui::TPoint{0, 0}));
}

TEST_F(ThemeFixture, ThemesRecomputeOnNoticeTwo) {
    // Acquired, so the instance is a listener and hears the notices SystemChanged sends.
    TBarXTheme* xp = ThemeRegistryAcquire("OfficeXP");
    const TColor before = static_cast<TBarXOfficeXPTheme*>(xp)->Colors().ToolbarBack;
    ThemeEnv().SysColors[sciBtnFace] = MakeRGB(0x80, 0x80, 0x80);
    // SystemChanged redetects and broadcasts; the theme rebuilds its colours from the new face on
    // one of those notices.
    ThemeManager()->SystemChanged();
    const TColor after = static_cast<TBarXOfficeXPTheme*>(xp)->Colors().ToolbarBack;
    EXPECT_NE(before, after);
    // The new toolbar back equals the reference 16.5% window / 83.5% face mix for the grey face.
    EXPECT_EQ(gui::ColorValue(after),
              RefMix(ThemeEnv().SysColors[sciWindow], MakeRGB(0x80, 0x80, 0x80), 165));
    ThemeRegistryRelease(xp);
}

}  // namespace
}  // namespace toolbar
