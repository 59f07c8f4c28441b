#pragma once

// The theme nexus: the one current theme every themed component paints
// with, the components that hear about theme changes (in registration
// order, each once), switching themes by name, and the theme manager's
// notices passed on to the components. Notices (0x53A) and view-type
// queries (0x4ED) are dispatched to a component as message records: a
// control takes them through its own message dispatch (Windows); any other
// component, such as the theme switcher, through IBarXThemedComponent.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/toolbar/themes/theme.h"
#include "runtime/component.h"

namespace toolbar {

// The notice the nexus dispatches to components: WParam 1, 2, 3 around a
// change (LParam 1 from a switch, 0 passed on from the manager), 4 and 5
// for the application's activation.
inline constexpr uint32_t kMsgComponentThemeNotice = 0x53A;

// What a component that is not a control implements to take the messages.
class IBarXThemedComponent {
  public:
    virtual void ThemedMessage(TThemeNotice& message) = 0;

  protected:
    ~IBarXThemedComponent() = default;
};

// Dispatches the message record to the component (a control's message
// handling, or the interface); components that take neither ignore it.
void DispatchThemeMessage(runtime::TComponent& component, TThemeNotice& message);

class TBarXNexus : public IThemeListener {
  public:
    // Acquires the named theme as the current one (EBarXThemeError
    // "Unknown theme <name>" when it is not registered) and listens to
    // the theme manager.
    explicit TBarXNexus(const std::string& themeName);
    ~TBarXNexus() override;
    TBarXNexus(const TBarXNexus&) = delete;
    TBarXNexus& operator=(const TBarXNexus&) = delete;

    // The component's place in the list (its old place when listed).
    int AddNotify(runtime::TComponent* component);
    void RemoveNotify(runtime::TComponent* component);
    [[nodiscard]] const std::vector<runtime::TComponent*>& NotifyList() const { return list_; }

    void NotifyAll(uint32_t msg, intptr_t wParam, intptr_t lParam);
    // Releases the current theme and acquires the named one, then notices
    // 1, 2, 3; an unregistered name changes nothing and tells nobody.
    void SwitchTheme(const std::string& name);

    // The manager's notices (0x538) go on to the components.
    void ThemeNotice(TThemeNotice& notice) override;

  private:
    std::vector<runtime::TComponent*> list_;
};

// The theme in use; nullptr while the layer is not started.
TBarXTheme* CurrentTheme();
std::string CurrentThemeName();
// Switching through the nexus; nothing while the layer is not started.
void SetCurrentTheme(const std::string& name);
TBarXNexus* Nexus();

// Registration of the themed components' constructors and destructors;
// nothing while the layer is not started.
void AddThemeNotification(runtime::TComponent* component);
void RemoveThemeNotification(runtime::TComponent* component);

// The view-type query of a component; 0 when it does not answer.
int32_t GetWinViewType(runtime::TComponent& component);

// The layer's start: "Default" registered and the nexus made for it (after
// the theme manager exists, so the nexus hears it); its end frees the
// nexus and takes "Default" out again.
void StartThemedLayer();
void StopThemedLayer();

}  // namespace toolbar
