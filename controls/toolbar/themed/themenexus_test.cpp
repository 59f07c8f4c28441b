/*
 * Tests the theme nexus without windows. Each test's setup clears the theme registry, makes a
 * theme manager whose detection callback counts calls, registers OfficeXP and starts the layer, so
 * every test begins on "Default". Teardown undoes these steps in reverse. TListener components
 * register themselves when built and log every notice they take through IBarXThemedComponent, so a
 * test can compare the exact order of notices across components and the switcher. The cases cover
 * switching by name (unknown names and the current name too), manager notices passed on, a
 * component freed mid-broadcast, the switcher's options and count, and the view-type query.
 */
#include "controls/toolbar/themed/themenexus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/toolbar/themed/barswitcher.h"
#include "controls/toolbar/themes/themedefault.h"
#include "controls/toolbar/themes/themeofficexp.h"

namespace toolbar {
namespace {

// One logged notice: the component's name, the notice's WParam and its LParam. The defaulted
// equality lets a whole log be compared with an expected vector.
struct Heard {
    std::string who;
    intptr_t notice;
    intptr_t lParam;
    friend bool operator==(const Heard&, const Heard&) = default;
};

// A themed component that writes down the notices it hears and answers
// the view-type query with its own type.
class TListener : public runtime::TComponent, public IBarXThemedComponent {
  public:
    // Registering in the constructor makes a listener's place in the nexus list its construction
    // order. The log is held by reference, so it must outlive the listener.
    TListener(std::string who, std::vector<Heard>& log, int32_t viewType = 0)
        : TComponent(nullptr), who_(std::move(who)), log_(log), viewType_(viewType) {
        AddThemeNotification(this);
    }
    // Unregistering here keeps a destroyed listener off the list. The manager-notice test relies
    // on this with a listener that dies at once.
    ~TListener() override { RemoveThemeNotification(this); }
    // Only the theme notice is logged. The view-type query is answered by writing Result, which is
    // what GetWinViewType returns for this component.
    void ThemedMessage(TThemeNotice& m) override {
        if (m.Msg == kMsgComponentThemeNotice) log_.push_back({who_, m.WParam, m.LParam});
        if (m.Msg == kMsgGetViewType) m.Result = viewType_;
    }

  private:
    std::string who_;
    std::vector<Heard>& log_;
    int32_t viewType_;
};

// Counts the factory's calls, so a test can see how many times a theme was built.
int g_built = 0;
std::unique_ptr<TBarXTheme> CountedTheme(const std::string& name) {
    ++g_built;
    return CreateDefaultTheme(name);
}

class ThemeNexus : public ::testing::Test {
  protected:
    // The manager is created before StartThemedLayer because the nexus made by the layer's start
    // listens to it. The lambda counts redetections, which the XP-styles test reads through
    // `detected`.
    void SetUp() override {
        ThemeRegistryClear();
        CreateThemeManager([this](TThemeEnvironment&, const TBarXThemeManager&) { ++detected; });
        ThemeRegistryAdd(kOfficeXPThemeName, CreateOfficeXPTheme);
        StartThemedLayer();
    }
    // Reverse of SetUp: the layer and its nexus go first, then the manager, then the registry.
    void TearDown() override {
        StopThemedLayer();
        DestroyThemeManager();
        ThemeRegistryClear();
    }
    std::vector<Heard> log;
    int detected = 0;
};

TEST_F(ThemeNexus, StartsWithDefault) {
    ASSERT_NE(CurrentTheme(), nullptr);
    EXPECT_EQ(CurrentThemeName(), "Default");
}

// "Chrome" is not registered, so the theme pointer, the switcher's name, the log and the
// switcher's event all stay untouched.
TEST_F(ThemeNexus, AnUnregisteredNameChangesNothing) {
    TListener a("a", log);
    TBarXSwitcher switcher(nullptr);
    int fired = 0;
    switcher.OnThemeChange = [&](runtime::TObject*) { ++fired; };
    TBarXTheme* before = CurrentTheme();
    switcher.SetTheme("Chrome");
    EXPECT_EQ(CurrentTheme(), before);
    EXPECT_EQ(switcher.Theme(), "Default");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(fired, 0);
}

// The switcher registers between a and b, so each of the three notices reaches a, then the
// switcher (seen through its OnThemeChange), then b. LParam 1 marks notices that come from a
// switch.
TEST_F(ThemeNexus, ASwitchTellsEveryComponentThreeTimesInOrder) {
    TListener a("a", log);
    TBarXSwitcher switcher(nullptr);
    TListener b("b", log);
    // AddNotify on a component already listed returns its old place, 0, and adds nothing, so the
    // list still holds only a, the switcher and b.
    EXPECT_EQ(Nexus()->AddNotify(&a), 0);  // listed once
    EXPECT_EQ(Nexus()->NotifyList().size(), 3u);
    int fired = 0;
    switcher.OnThemeChange = [&](runtime::TObject* sender) {
        EXPECT_EQ(sender, &switcher);
        log.push_back({"switcher", 0, 0});
        ++fired;
    };
    // The lower-case name still selects the registered OfficeXP theme, and both the switcher and
    // the current theme report it as "OfficeXP".
    switcher.SetTheme("officexp");
    EXPECT_EQ(switcher.Theme(), "OfficeXP");
    EXPECT_EQ(CurrentTheme()->Name(), "OfficeXP");
    const std::vector<Heard> expected{{"a", 1, 1}, {"switcher", 0, 0}, {"b", 1, 1},
                                      {"a", 2, 1}, {"switcher", 0, 0}, {"b", 2, 1},
                                      {"a", 3, 1}, {"switcher", 0, 0}, {"b", 3, 1}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(fired, 3);
}

// Switching to the current name still releases the theme and builds it again: the factory runs
// once per SetCurrentTheme, so the count is 2 after two calls. a, made afterwards, hears only the
// switch back to Default, as notices 1, 2 and 3.
TEST_F(ThemeNexus, SwitchingToTheCurrentThemeRebuildsIt) {
    ThemeRegistryAdd("Counted", CountedTheme);
    g_built = 0;
    SetCurrentTheme("Counted");
    SetCurrentTheme("Counted");
    EXPECT_EQ(g_built, 2);
    TListener a("a", log);
    SetCurrentTheme("Default");
    EXPECT_EQ(log.size(), 3u);
    ThemeRegistryRemove("Counted");
}

// gone registers and is destroyed at once, so it must already be off the list when the manager
// speaks.
TEST_F(ThemeNexus, ManagerNoticesPassOnAndRemovedComponentsHearNothing) {
    TListener a("a", log);
    { TListener gone("gone", log); }
    // An activation notice passes on as WParam 4 with LParam 0. SystemChanged then reaches a as 1,
    // 2, 3, also with LParam 0 because it comes from the manager, not from a switch.
    ThemeManager()->NotifyListeners(kMsgThemeChange, tcnAppActivated);
    ThemeManager()->SystemChanged();
    const std::vector<Heard> expected{{"a", 4, 0}, {"a", 1, 0}, {"a", 2, 0}, {"a", 3, 0}};
    EXPECT_EQ(log, expected);
}

// TKiller is listed before the victim and frees the victim while handling the first notice. The
// broadcast must then skip the freed victim: the log stays empty and victim ends null.
TEST_F(ThemeNexus, AComponentFreedByAnotherHearsNoMore) {
    auto victim = std::make_unique<TListener>("victim", log);
    class TKiller : public runtime::TComponent, public IBarXThemedComponent {
      public:
        explicit TKiller(std::unique_ptr<TListener>& v) : TComponent(nullptr), v_(v) {
            AddThemeNotification(this);
        }
        ~TKiller() override { RemoveThemeNotification(this); }
        void ThemedMessage(TThemeNotice&) override { v_.reset(); }
        std::unique_ptr<TListener>& v_;
    };
    // The killer is listed first: the victim is freed before its turn.
    RemoveThemeNotification(victim.get());
    // The victim was just taken off the list and is added back after the killer, so the killer
    // comes first.
    TKiller killer(victim);
    AddThemeNotification(victim.get());
    SetCurrentTheme("OfficeXP");
    EXPECT_EQ(victim, nullptr);
    EXPECT_TRUE(log.empty());
}

// The switcher reads back its own style while the manager holds its own value for it: enable gives
// always, disable gives never, auto gives automatic.
TEST_F(ThemeNexus, FlatMenuStyleReadsBackAndMapsOntoTheManager) {
    TBarXSwitcher switcher(nullptr);
    struct Case {
        TFlatMenuStyle style;
        int manager;
    } cases[] = {{fmsEnable, fmsAlways}, {fmsDisable, fmsNever}, {fmsAuto, fmsAutomatic}};
    for (const Case& c : cases) {
        switcher.SetFlatMenuStyle(c.style);
        EXPECT_EQ(switcher.FlatMenuStyle(), c.style);
        EXPECT_EQ(ThemeManager()->FlatMenuStyle(), c.manager);
    }
}

// Turning XP styles off redetects once and broadcasts 1, 2, 3 with LParam 0. Setting the same
// value again sends nothing.
TEST_F(ThemeNexus, EnableXPStylesOffRedetectsAndBroadcasts) {
    TBarXSwitcher switcher(nullptr);
    TListener a("a", log);
    EXPECT_TRUE(switcher.EnableXPStyles());
    const int before = detected;
    switcher.SetEnableXPStyles(false);
    EXPECT_FALSE(switcher.EnableXPStyles());
    EXPECT_FALSE(ThemeManager()->VisualStylesEnabled());
    EXPECT_EQ(detected, before + 1);
    const std::vector<Heard> expected{{"a", 1, 0}, {"a", 2, 0}, {"a", 3, 0}};
    EXPECT_EQ(log, expected);
    switcher.SetEnableXPStyles(false);  // no change, no notice
    EXPECT_EQ(log.size(), 3u);
    switcher.SetEnableXPStyles(true);
    EXPECT_TRUE(ThemeManager()->VisualStylesEnabled());
}

// Only a component that answers the query gives a type. The switcher and a plain component give 0.
TEST_F(ThemeNexus, ViewTypeQueryAsksTheComponent) {
    TListener bar("bar", log, vtMenuBar);
    TBarXSwitcher switcher(nullptr);
    runtime::TComponent plain(nullptr);
    EXPECT_EQ(GetWinViewType(bar), vtMenuBar);
    EXPECT_EQ(GetWinViewType(switcher), 0);
    EXPECT_EQ(GetWinViewType(plain), 0);
}

// Each live switcher adds one to SwitcherCount. A theme chosen through a switcher stays current
// after every switcher is gone.
TEST_F(ThemeNexus, SwitchersAreCounted) {
    const int before = SwitcherCount();
    {
        TBarXSwitcher one(nullptr), two(nullptr);
        EXPECT_EQ(SwitcherCount(), before + 2);
        one.SetTheme("OfficeXP");
    }
    EXPECT_EQ(SwitcherCount(), before);
    // At run time the chosen theme outlives the form's switcher.
    EXPECT_EQ(CurrentThemeName(), "OfficeXP");
}

// Runs without the fixture. With the registry cleared, the constructor throws, and CurrentTheme
// stays nullptr because the layer is not started.
TEST(ThemeNexusStart, AnUnknownThemeIsAnError) {
    ThemeRegistryClear();
    try {
        TBarXNexus nexus("Chrome");
        FAIL() << "made a nexus for an unknown theme";
    } catch (const EBarXThemeError& e) {
        EXPECT_STREQ(e.what(), "Unknown theme Chrome");
    }
    EXPECT_EQ(CurrentTheme(), nullptr);
}

}  // namespace
}  // namespace toolbar
