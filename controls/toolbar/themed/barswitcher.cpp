/*
 * Maps TBarXSwitcher's published properties onto theme state shared by the whole process: the
 * current theme name and two theme manager options. Each switcher registers for theme notices
 * while it lives and is counted in one shared counter. When the last switcher goes on a form being
 * designed, the default theme is restored. The flat-menu property converts between the enum and
 * the manager's values through one table indexed by the enum.
 */
#include "controls/toolbar/themed/barswitcher.h"

#include "controls/toolbar/themes/themedefault.h"
#include "runtime/properties.h"

namespace toolbar {

namespace {

// One counter shared by all switchers, kept in a function-local static.
int& Count() {
    static int count = 0;
    return count;
}

// The manager's flat-menu values by style: automatic, always, never.
constexpr int kManagerFlatMenu[] = {fmsAutomatic, fmsAlways, fmsNever};
// Keeps one table entry for each TFlatMenuStyle value, since the enum indexes the table directly.
static_assert(std::size(kManagerFlatMenu) == fmsDisable + 1);

// The manager's visual-style option: 0 enabled, 2 disabled.
constexpr int kStylesEnabled = 0;
constexpr int kStylesDisabled = 2;

}  // namespace

RUNTIME_BEGIN_CLASS(TBarXSwitcher, runtime::TComponent)
RUNTIME_PROPERTY(EnableXPStyles, EnableXPStyles, SetEnableXPStyles).Default(true);
RUNTIME_PROPERTY(FlatMenuStyle, FlatMenuStyle, SetFlatMenuStyle).Default(fmsAuto);
RUNTIME_PROPERTY(Theme, Theme, SetTheme);
RUNTIME_FIELD(OnThemeChange);
RUNTIME_END_CLASS

TBarXSwitcher::TBarXSwitcher(runtime::TComponent* owner) : TComponent(owner) {
    AddThemeNotification(this);
    ++Count();
}

TBarXSwitcher::~TBarXSwitcher() {
    --Count();
    RemoveThemeNotification(this);
    // A form being designed gives the theme back when its last switcher
    // goes; at run time the chosen theme stays.
    if (ComponentState().Contains(runtime::csDesigning) && Count() == 0)
        SetCurrentTheme(kDefaultThemeName);
}

std::string TBarXSwitcher::Theme() const {
    return CurrentThemeName();
}

void TBarXSwitcher::SetTheme(std::string value) {
    SetCurrentTheme(value);
}

bool TBarXSwitcher::EnableXPStyles() const {
    // Without a theme manager this reports true, matching the property's stored default.
    return ThemeManager() == nullptr || ThemeOptionGet(toVisualStyles) == kStylesEnabled;
}

void TBarXSwitcher::SetEnableXPStyles(bool value) {
    ThemeOptionSet(toVisualStyles, value ? kStylesEnabled : kStylesDisabled);
}

TFlatMenuStyle TBarXSwitcher::FlatMenuStyle() const {
    if (ThemeManager() == nullptr) return fmsAuto;
    const int value = ThemeOptionGet(toFlatMenuStyle);
    // A reverse lookup through the table. A manager value the table does not hold reads as
    // fmsAuto.
    for (int style = fmsAuto; style <= fmsDisable; ++style)
        if (kManagerFlatMenu[style] == value) return static_cast<TFlatMenuStyle>(style);
    return fmsAuto;
}

void TBarXSwitcher::SetFlatMenuStyle(TFlatMenuStyle value) {
    ThemeOptionSet(toFlatMenuStyle, kManagerFlatMenu[value]);
}

void TBarXSwitcher::ThemedMessage(TThemeNotice& message) {
    // Other notice kinds are ignored, and nothing fires when no handler is set.
    if (message.Msg == kMsgComponentThemeNotice && OnThemeChange) OnThemeChange(this);
}

int SwitcherCount() {
    return Count();
}

}  // namespace toolbar
