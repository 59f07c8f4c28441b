/*
 * Keeps a case-insensitive, name-keyed registry of theme factories that builds one shared theme
 * instance per name and counts its users, plus a process-wide theme manager that re-runs a
 * detector and broadcasts theme-change notices to its registered listeners. Themes add themselves
 * as listeners on construction, so the manager should exist before themes are acquired. The file
 * also has helpers that fill the theme environment's menu and screen fields, and the arithmetic
 * for frame borders, drag handles, captions and close buttons.
 */
#include "controls/toolbar/themes/theme.h"

#include <algorithm>
#include <cassert>

#include "runtime/format.h"
#include "runtime/strings.h"

namespace toolbar {

namespace {

// One entry per registered name; Instance is non-null only while References is above zero.
struct TRegistryEntry {
    std::string Name;
    TThemeFactory Factory = nullptr;
    std::unique_ptr<TBarXTheme> Instance;
    int References = 0;
};

std::vector<TRegistryEntry>& Registry() {
    static std::vector<TRegistryEntry> entries;
    return entries;
}

std::unique_ptr<TBarXThemeManager>& ManagerSlot() {
    static std::unique_ptr<TBarXThemeManager> manager;
    return manager;
}

bool SameName(const std::string& a, const std::string& b) {
    return runtime::AnsiSameText(a, b);
}

}  // namespace

// ---- the contract -------------------------------------------------------------------

TBarXTheme::TBarXTheme(std::string name) : name_(std::move(name)) {
    // Registers only if a manager exists at this moment; a theme built before CreateThemeManager
    // never receives notices.
    ThemeListenerAdd(this);
}

TBarXTheme::~TBarXTheme() {
    ThemeListenerRemove(this);
}

void TBarXTheme::ThemeNotice(TThemeNotice& notice) {
    if (notice.Msg == kMsgThemeChange && notice.WParam == tcnRefreshColors) RefreshColors();
}

// ---- registry -----------------------------------------------------------------------

void ThemeRegistryAdd(const std::string& name, TThemeFactory factory) {
    if (name.empty() || factory == nullptr) throw EBarXThemeError(SCannotRegisterTheme);
    if (ThemeRegistryIndexOf(name) >= 0) {
        throw EBarXThemeError(runtime::Format(SThemeAlreadyRegistered, {name}));
    }
    // The duplicate check compares the full name, case-insensitively, but only the first 255
    // characters are stored.
    Registry().push_back({name.substr(0, 255), factory, nullptr, 0});
}

void ThemeRegistryRemove(const std::string& name) {
    const int index = ThemeRegistryIndexOf(name);
    if (index >= 0) Registry().erase(Registry().begin() + index);
}

int ThemeRegistryIndexOf(const std::string& name) {
    const auto& entries = Registry();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (SameName(entries[i].Name, name)) return static_cast<int>(i);
    }
    return -1;
}

TBarXTheme* ThemeRegistryAcquire(const std::string& name) {
    const int index = ThemeRegistryIndexOf(name);
    if (index < 0) throw EBarXThemeError(SUnknownTheme + name);
    TRegistryEntry& entry = Registry()[static_cast<size_t>(index)];
    // The first acquirer builds the instance and sends it a theme-change notice whose WParam is 1
    // when AppActive is set and reports true, else 0. Later acquirers share that same instance.
    if (entry.References == 0) {
        assert(entry.Instance == nullptr);
        entry.Instance = entry.Factory(entry.Name);
        const auto& active = ThemeEnv().AppActive;
        TThemeNotice notice{kMsgThemeChange, active && active() ? 1 : 0, 0, 0};
        entry.Instance->ThemeNotice(notice);
    }
    ++entry.References;
    return entry.Instance.get();
}

// Looks the entry up by instance pointer, so a null theme, or one from another source, matches
// nothing and throws. Only the last release destroys the instance and nulls the caller's pointer;
// earlier releases leave it set.
void ThemeRegistryRelease(TBarXTheme*& theme) {
    auto& entries = Registry();
    const auto it = std::find_if(entries.begin(), entries.end(), [theme](const auto& e) {
        return theme != nullptr && e.Instance.get() == theme;
    });
    if (it == entries.end()) throw EBarXThemeError(SCannotReleaseTheme);
    if (it->References < 1)
        throw EBarXThemeError(std::string(SCannotReleaseTheme) + " " + it->Name);
    if (--it->References == 0) {
        it->Instance.reset();
        theme = nullptr;
    }
}

// Destroys every instance whatever its reference count, so pointers handed out earlier dangle.
void ThemeRegistryClear() {
    Registry().clear();
}

// ---- manager ------------------------------------------------------------------------

TBarXThemeManager::TBarXThemeManager(TThemeDetector detector) : detector_(std::move(detector)) {
    // The detector runs once during construction, so RedetectCount starts at 1.
    Redetect();
}

TBarXThemeManager::~TBarXThemeManager() = default;

void TBarXThemeManager::SetVisualStyles(bool value) {
    if (value == visualStyles_) return;
    visualStyles_ = value;
    SystemChanged();
}

void TBarXThemeManager::ChangeFlatMenuStyle(int value) {
    if (value == flatMenuStyle_) return;
    flatMenuStyle_ = value;
    SystemChanged();
}

void TBarXThemeManager::AddListener(IThemeListener* listener) {
    listeners_.push_back(listener);
}

void TBarXThemeManager::RemoveListener(IThemeListener* listener) {
    const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

intptr_t TBarXThemeManager::NotifyListeners(uint32_t msg, intptr_t wParam) {
    TThemeNotice notice{msg, wParam, 0, 0};
    // A listener may remove itself while notified: walk a copy.
    const std::vector<IThemeListener*> listeners = listeners_;
    for (IThemeListener* listener : listeners) listener->ThemeNotice(notice);
    return notice.Result;
}

void TBarXThemeManager::BroadcastChange() {
    if (listeners_.empty()) return;
    // Listeners always get the three steps in this order, and only tcnRefreshColors makes a
    // TBarXTheme refresh its colours.
    for (intptr_t step : {tcnBeforeChange, tcnRefreshColors, tcnAfterChange}) {
        NotifyListeners(kMsgThemeChange, step);
    }
}

void TBarXThemeManager::Redetect() {
    ++redetects_;
    // The detector receives the manager, so it can read the current visual-style and flat-menu
    // options while filling the environment.
    if (detector_) detector_(ThemeEnv(), *this);
}

void TBarXThemeManager::SystemChanged() {
    Redetect();
    BroadcastChange();
}

TBarXThemeManager* ThemeManager() {
    return ManagerSlot().get();
}

void CreateThemeManager(TThemeDetector detector) {
    ManagerSlot() = std::make_unique<TBarXThemeManager>(std::move(detector));
}

void DestroyThemeManager() {
    ManagerSlot().reset();
}

void ThemeListenerAdd(IThemeListener* listener) {
    if (ThemeManager() != nullptr) ThemeManager()->AddListener(listener);
}

void ThemeListenerRemove(IThemeListener* listener) {
    if (ThemeManager() != nullptr) ThemeManager()->RemoveListener(listener);
}

void ThemeOptionSet(int option, int value) {
    if (ThemeManager() == nullptr) return;
    if (option == toFlatMenuStyle) ThemeManager()->ChangeFlatMenuStyle(value);
    // The value is inverted: 0 turns visual styles on, and any other value turns them off.
    // ThemeOptionGet mirrors this, returning 0 when they are enabled and 2 when they are not.
    if (option == toVisualStyles) ThemeManager()->SetVisualStyles(value == 0);
}

int ThemeOptionGet(int option) {
    assert(ThemeManager() != nullptr);
    if (option == toFlatMenuStyle) return ThemeManager()->FlatMenuStyle();
    if (option == toVisualStyles) return ThemeManager()->VisualStylesEnabled() ? 0 : 2;
    return -1;
}

void ChooseMenuColors(TThemeEnvironment& env, bool systemFlatMenus, int flatMenuStyle) {
    const TColor menu = SysColor(sciMenu), menuText = SysColor(sciMenuText);
    // With system flat menus, menus are flat unless the style is fmsNever; non-flat menus then
    // take the toolbar colours. Without them, only fmsAlways makes menus flat, and they use the
    // window colours.
    if (systemFlatMenus) {
        env.FlatMenusActive = flatMenuStyle != fmsNever;
        env.MenuColor = env.FlatMenusActive ? menu : env.ToolbarColor;
        env.MenuTextColor = env.FlatMenusActive ? menuText : env.ToolbarTextColor;
    } else {
        env.FlatMenusActive = flatMenuStyle == fmsAlways;
        env.MenuColor = env.FlatMenusActive ? SysColor(sciWindow) : menu;
        env.MenuTextColor = env.FlatMenusActive ? SysColor(sciWindowText) : menuText;
    }
}

void SetScreenState(TThemeEnvironment& env, int bitsPerPixel, int planes) {
    // For example, 8 bits × 1 plane = 8 is low colour, while 16 × 1 = 16 is not.
    env.LowColorDisplay = bitsPerPixel * planes < 12;
    env.ButtonFaceIsWhite = env.SysColors[sciBtnFace] == 0xFFFFFF;
    env.LowColorOrWhiteFace = env.LowColorDisplay || env.ButtonFaceIsWhite;
}

// ---- frame rectangles ---------------------------------------------------------------

gui::TPoint ToolbarBorderSize(int32_t viewType, int less) {
    const TThemeMetrics& m = ThemeEnv().Metrics;
    // A docked view always gets (2, 2). A floating view gets the sizing frame when resizable,
    // otherwise the fixed frame, each reduced by `less`.
    if (!(viewType & vtFloating)) return {2, 2};
    if (viewType & vtResizable) return {m.SizeFrameX - less, m.SizeFrameY - less};
    return {m.FixedFrameX - less, m.FixedFrameY - less};
}

int DragHandleSize(const TToolbarFrameState& frame) {
    if (!frame.AllowDrag) return 0;
    // A shown close button needs 14 pixels whatever the drag-handle style.
    if (frame.CloseButtonState & cbsShown) return 14;
    switch (frame.DragHandleStyle) {
        case dhsDouble:
            return 9;
        case dhsSingle:
            return 6;
        default:
            return 0;
    }
}

gui::TRect DockedCloseButtonRect(const TToolbarFrameState& frame) {
    // A vertical toolbar puts the square button at the right edge. With a shown close button (side
    // 13), ClientWidth 100 and border X 2, left = 100 + 2 − 13 = 89 and right = 102.
    const int side = DragHandleSize(frame) - 1;
    const int left =
        frame.IsVertical ? frame.ClientWidth + frame.BorderSize.X - side : frame.BorderSize.X;
    const int top = frame.BorderSize.Y;
    return {left, top, left + side, top + side};
}

gui::TRect FloatingCaptionRect(const TFloatingFrameState& frame, bool offsetByBorder,
                               bool leaveOutButton, int smallCaptionHeight) {
    gui::TRect r{0, 0, frame.ClientWidth, smallCaptionHeight - 1};
    // Trims a square the caption's height off the right end. A caption height of 18 gives a height
    // of 17, so Right drops by 17.
    if (leaveOutButton) r.Right -= r.Height();
    if (offsetByBorder) {
        r.Left += frame.BorderSize.X;
        r.Right += frame.BorderSize.X;
        r.Top += frame.BorderSize.Y;
        r.Bottom += frame.BorderSize.Y;
    }
    return r;
}

gui::TRect FloatingCloseButtonRect(const TFloatingFrameState& frame, int smallCaptionHeight) {
    gui::TRect r = FloatingCaptionRect(frame, true, false, smallCaptionHeight);
    // The close button is the square at the right end of the full, border-offset caption.
    r.Left = r.Right - r.Height();
    return r;
}

}  // namespace toolbar
