/*
 * Keeps one process-wide theme layer, holding the current theme and the single nexus in a
 * function-local static. StartThemedLayer registers the default theme if absent and creates the
 * nexus, which acquires that theme and listens for theme messages. StopThemedLayer destroys the
 * nexus, releasing its theme, before removing the default theme from the registry. The nexus tells
 * its listed components of theme switches and changes; the free functions do nothing while there
 * is no nexus.
 */
#include "controls/toolbar/themed/themenexus.h"

#include <algorithm>

#include "controls/toolbar/themes/themedefault.h"

namespace toolbar {

namespace {

struct TLayer {
    TBarXTheme* Current = nullptr;
    std::unique_ptr<TBarXNexus> Nexus;
};

TLayer& Layer() {
    static TLayer layer;
    return layer;
}

}  // namespace

TBarXNexus::TBarXNexus(const std::string& themeName) {
    Layer().Current = ThemeRegistryAcquire(themeName);
    ThemeListenerAdd(this);
}

TBarXNexus::~TBarXNexus() {
    ThemeListenerRemove(this);
    if (Layer().Current != nullptr) ThemeRegistryRelease(Layer().Current);
    Layer().Current = nullptr;
}

// A component already listed gets its existing index back rather than a second entry; indexes
// shift after removals.
int TBarXNexus::AddNotify(runtime::TComponent* component) {
    const auto it = std::find(list_.begin(), list_.end(), component);
    if (it != list_.end()) return static_cast<int>(it - list_.begin());
    list_.push_back(component);
    return static_cast<int>(list_.size()) - 1;
}

void TBarXNexus::RemoveNotify(runtime::TComponent* component) {
    const auto it = std::find(list_.begin(), list_.end(), component);
    if (it != list_.end()) list_.erase(it);
}

void TBarXNexus::NotifyAll(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    // A component may leave the list while it is told (it is freed by its
    // reaction): each one still listed is told once, in list order.
    const std::vector<runtime::TComponent*> snapshot = list_;
    for (runtime::TComponent* component : snapshot) {
        if (std::find(list_.begin(), list_.end(), component) == list_.end()) continue;
        // Each component gets a fresh message, so one component's Result never reaches the next.
        TThemeNotice message{msg, wParam, lParam, 0};
        DispatchThemeMessage(*component, message);
    }
}

// Unknown names are ignored. The old theme is released before the new one is acquired, then the
// three notices go out in order with lParam 1.
void TBarXNexus::SwitchTheme(const std::string& name) {
    if (!ThemeRegistryContains(name)) return;
    TLayer& layer = Layer();
    if (layer.Current != nullptr) ThemeRegistryRelease(layer.Current);
    layer.Current = nullptr;
    layer.Current = ThemeRegistryAcquire(name);
    for (intptr_t notice : {tcnBeforeChange, tcnRefreshColors, tcnAfterChange})
        NotifyAll(kMsgComponentThemeNotice, notice, 1);
}

// Only theme-change messages are forwarded, with lParam 0 rather than the 1 that SwitchTheme
// sends.
void TBarXNexus::ThemeNotice(TThemeNotice& notice) {
    if (notice.Msg == kMsgThemeChange) NotifyAll(kMsgComponentThemeNotice, notice.WParam, 0);
}

TBarXTheme* CurrentTheme() {
    return Layer().Current;
}

std::string CurrentThemeName() {
    return Layer().Current != nullptr ? Layer().Current->Name() : std::string();
}

void SetCurrentTheme(const std::string& name) {
    if (Layer().Nexus) Layer().Nexus->SwitchTheme(name);
}

TBarXNexus* Nexus() {
    return Layer().Nexus.get();
}

void AddThemeNotification(runtime::TComponent* component) {
    if (Layer().Nexus) Layer().Nexus->AddNotify(component);
}

void RemoveThemeNotification(runtime::TComponent* component) {
    if (Layer().Nexus) Layer().Nexus->RemoveNotify(component);
}

int32_t GetWinViewType(runtime::TComponent& component) {
    TThemeNotice query{kMsgGetViewType, 0, 0, 0};
    DispatchThemeMessage(component, query);
    // Result starts at 0, which ViewTypeOfView treats as no answer.
    return static_cast<int32_t>(query.Result);
}

// Calling again while a nexus exists does nothing.
void StartThemedLayer() {
    TLayer& layer = Layer();
    if (layer.Nexus) return;
    layer.Current = nullptr;
    if (!ThemeRegistryContains(kDefaultThemeName))
        ThemeRegistryAdd(kDefaultThemeName, CreateDefaultTheme);
    layer.Nexus = std::make_unique<TBarXNexus>(kDefaultThemeName);
}

void StopThemedLayer() {
    Layer().Nexus.reset();
    ThemeRegistryRemove(kDefaultThemeName);
}

}  // namespace toolbar
