/*
 * Tests the themed layer on Windows with real windows. The GUI and the layer are started once for
 * the whole suite. Each test's teardown puts back the Default theme and the visual-style and
 * flat-menu options, so every test starts alike. TThemedProbe is a control that takes theme
 * notices and the view-type query in its DefaultHandler, the route controls use instead of
 * IBarXThemedComponent. The cases check what the start-up registers, that a switch reaches
 * controls and the switcher, that switcher options reach the theme manager, and that a colour
 * change sent to the manager's window becomes notices 1, 2, 3.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include <vector>

#include "controls/toolbar/themed/barswitcher.h"
#include "controls/toolbar/themed/init_win.h"
#include "controls/toolbar/themed/themenexus.h"
#include "controls/toolbar/themes/thememanager_win.h"
#include "gui/controls.h"
#include "gui/forms.h"
#include "gui/testing.h"
#include "runtime/classinfo.h"

namespace toolbar {
namespace {

// A control that hears theme notices and view-type queries through its
// own message handling, as the themed controls do.
class TThemedProbe : public gui::TCustomControl {
  public:
    // Joins the nexus on construction and leaves it in the destructor, like the portable tests'
    // listener, but hears through message dispatch.
    TThemedProbe(runtime::TComponent* owner, std::vector<intptr_t>& log)
        : gui::TCustomControl(owner), log_(log) {
        AddThemeNotification(this);
    }
    ~TThemedProbe() override { RemoveThemeNotification(this); }
    // Notices and queries are handled and returned here. Every other message goes on to the base
    // handler.
    void DefaultHandler(gui::TMessage& msg) override {
        if (msg.Msg == kMsgComponentThemeNotice) {
            log_.push_back(static_cast<intptr_t>(msg.WParam));
            return;
        }
        if (msg.Msg == kMsgGetViewType) {
            // A combined toolbar-and-floating answer, so the test can tell it from the 0 of a form
            // that does not answer.
            msg.Result = vtToolbar | vtFloating;
            return;
        }
        gui::TCustomControl::DefaultHandler(msg);
    }

  private:
    std::vector<intptr_t>& log_;
};

class ThemedLayer : public ::testing::Test {
  protected:
    // The GUI must exist before init starts the layer.
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        init();
    }
    static void TearDownTestSuite() { shutdown(); }
    // The layer lives across the whole suite, so each test restores the shared theme and options
    // it may have changed.
    void TearDown() override {
        SetCurrentTheme("Default");
        ThemeOptionSet(toVisualStyles, 0);
        ThemeOptionSet(toFlatMenuStyle, fmsAutomatic);
    }
};

TEST_F(ThemedLayer, StartUpRegistersThemesNexusAndClasses) {
    EXPECT_EQ(CurrentThemeName(), "Default");
    ASSERT_NE(Nexus(), nullptr);
    EXPECT_TRUE(ThemeRegistryContains("OfficeXP"));
    EXPECT_NE(runtime::FindClass("TBarXSwitcher"), nullptr);
    EXPECT_NE(runtime::FindClass("TBarXLabel"), nullptr);
    // COM is up, apartment-threaded, for the accessibility clients.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    // S_FALSE means COM was already initialised on this thread in the same model and the call only
    // counted up, so this uninitialise balances it.
    CoUninitialize();
}

TEST_F(ThemedLayer, ControlsAndTheSwitcherHearASwitch) {
    gui::TForm form(nullptr);
    std::vector<intptr_t> heard;
    auto* probe = new TThemedProbe(&form, heard);
    probe->SetParent(&form);
    auto& switcher = runtime::NewComponent<TBarXSwitcher>(form);
    int fired = 0;
    switcher.OnThemeChange = [&](runtime::TObject*) { ++fired; };

    // An unknown name leaves the probe unnotified and the switcher on Default.
    switcher.SetTheme("Nothing");
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(switcher.Theme(), "Default");

    switcher.SetTheme("OfficeXP");
    EXPECT_EQ(heard, (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(CurrentThemeName(), "OfficeXP");
    EXPECT_EQ(GetWinViewType(*probe), vtToolbar | vtFloating);
    EXPECT_EQ(GetWinViewType(form), 0);
}

TEST_F(ThemedLayer, SwitcherOptionsReachTheSystemsManager) {
    gui::TForm form(nullptr);
    std::vector<intptr_t> heard;
    auto* probe = new TThemedProbe(&form, heard);
    probe->SetParent(&form);
    auto& switcher = runtime::NewComponent<TBarXSwitcher>(form);

    switcher.SetFlatMenuStyle(fmsEnable);
    EXPECT_EQ(switcher.FlatMenuStyle(), fmsEnable);
    EXPECT_EQ(ThemeOptionGet(toFlatMenuStyle), fmsAlways);

    heard.clear();
    // The redetection count is read before the change, so the test sees exactly one more.
    const int detections = ThemeManager()->RedetectCount();
    switcher.SetEnableXPStyles(false);
    EXPECT_FALSE(switcher.EnableXPStyles());
    EXPECT_EQ(ThemeManager()->RedetectCount(), detections + 1);
    EXPECT_FALSE(ThemeEnv().UsingVisualStyles);
    EXPECT_EQ(heard, (std::vector<intptr_t>{1, 2, 3}));
}

TEST_F(ThemedLayer, TheSystemsChangesReachControls) {
    gui::TForm form(nullptr);
    std::vector<intptr_t> heard;
    auto* probe = new TThemedProbe(&form, heard);
    probe->SetParent(&form);
    // What the manager's window hears when the user changes colours.
    SendMessageW(ThemeManagerWindow(), WM_SYSCOLORCHANGE, 0, 0);
    // The manager's window turns the colour change into one theme change, which the probe hears as
    // 1, 2, 3.
    EXPECT_EQ(heard, (std::vector<intptr_t>{1, 2, 3}));
}

}  // namespace
}  // namespace toolbar
