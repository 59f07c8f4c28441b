#pragma once

// TBarXSwitcher: the component a form carries to choose the current theme
// by name and the system-wide visual options of the theme manager (visual
// styles, flat menus). It hears every component theme notice and fires
// OnThemeChange for each.

#include <string>

#include "controls/toolbar/themed/themenexus.h"
#include "runtime/component.h"
#include "runtime/events.h"
#include "runtime/typeinfo.h"

namespace toolbar {

RUNTIME_ENUM(TFlatMenuStyle, fmsAuto, fmsEnable, fmsDisable)

class TBarXSwitcher : public runtime::TComponent, public IBarXThemedComponent {
    RUNTIME_CLASS(TBarXSwitcher)

  public:
    explicit TBarXSwitcher(runtime::TComponent* owner);
    ~TBarXSwitcher() override;

    // The current theme's name; writing switches to it.
    std::string Theme() const;
    void SetTheme(std::string value);
    // Whether the theme manager may use the system's visual styles.
    bool EnableXPStyles() const;
    void SetEnableXPStyles(bool value);
    TFlatMenuStyle FlatMenuStyle() const;
    void SetFlatMenuStyle(TFlatMenuStyle value);

    runtime::TNotifyEvent OnThemeChange;

    void ThemedMessage(TThemeNotice& message) override;
};

// How many switchers exist.
int SwitcherCount();

}  // namespace toolbar
