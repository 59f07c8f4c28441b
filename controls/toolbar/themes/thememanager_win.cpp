/*
 * Keeps a hidden manager window and one visual-style handle per theme class, and refills the
 * process's theme environment from the system on every re-detection. ThemesInit binds the drawing
 * entries, makes the scratch objects, creates the window, then creates the manager with
 * DetectSystem as its detection step and registers the Office XP theme. ThemesShutdown undoes
 * these steps, the manager first and the drawing entries last. The window's procedure turns
 * colour, display and theme broadcasts into SystemChanged calls, and application activation into
 * listener notices.
 */
#include "controls/toolbar/themes/thememanager_win.h"

#include <array>

#include "controls/toolbar/items/barcommon.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/themes/themedraw_win.h"
#include "controls/toolbar/themes/themeofficexp.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"

namespace toolbar {

namespace {

// Indexed by TThemeClass values; ThemeHandle reads Handles at the same index, so the order of
// names must follow the enum.
constexpr const wchar_t* kClassNames[kThemeClassCount] = {
    L"BUTTON",   L"SCROLLBAR",   L"REBAR",  L"TOOLBAR", L"WINDOW",
    L"COMBOBOX", L"EXPLORERBAR", L"STATUS", L"SPIN",
};
constexpr const wchar_t* kWindowClass = L"SerplowThemeManager";

// Properties of the visual styles the themes read.
constexpr int kFillColor = 3802;
constexpr int kTextColor = 3803;
constexpr int kCaptionMargins = 3603;

// Process-wide state; the handles are opened against Window, so the window must exist before the
// first detection.
struct TManagerWindow {
    gui::TWindowHandle Window;
    std::array<gui::TThemeHandle, kThemeClassCount> Handles;
};

TManagerWindow& State() {
    static TManagerWindow state;
    return state;
}

void CloseThemeHandles() {
    for (gui::TThemeHandle& h : State().Handles) h.Reset();
}

// UsingVisualStyles is cleared first so an early return leaves it false. Handles are opened even
// when the services report styles inactive; if any opening throws, every handle is reset, but the
// returned flag still gives the services' answer.
bool OpenThemeHandles(TThemeEnvironment& env, bool enabled) {
    env.UsingVisualStyles = false;
    if (!IsXPOrLater() || !enabled) return false;
    const gui::TThemeServices& services = gui::TThemeServices::Instance();
    env.UsingVisualStyles = services.Available() && services.AppThemed() && services.ThemeActive();
    try {
        for (int i = 0; i < kThemeClassCount; ++i) {
            State().Handles[static_cast<size_t>(i)] =
                gui::TThemeHandle(State().Window.Get(), kClassNames[i]);
        }
    } catch (...) {
        CloseThemeHandles();
    }
    return env.UsingVisualStyles;
}

// Reads the colour of part 0, state 0; the mask drops the top byte before MakeColor. A failed read
// gives clNone, which DetectSystem treats as "keep the system colour".
TColor StyleColor(TThemeClass cls, int property) {
    COLORREF c = 0;
    if (gui::TThemeServices::Instance().Color(ThemeHandle(cls), 0, 0, property, c)) {
        return gui::MakeColor(c & 0xFFFFFF);
    }
    return gui::clNone;
}

void ReadStyleValues(TThemeEnvironment& env) {
    // Reset to the defaults first, so a read that fails leaves the default rather than the
    // previous detection's value.
    env.Styles = TVisualStyleValues{};
    if (!env.UsingVisualStyles) return;
    const gui::TThemeServices& services = gui::TThemeServices::Instance();
    env.Styles.ToolbarFill = StyleColor(thToolbar, kFillColor);
    env.Styles.ToolbarText = StyleColor(thToolbar, kTextColor);
    env.Styles.RebarFill = StyleColor(thRebar, kFillColor);
    env.Styles.StatusFill = StyleColor(thStatus, kFillColor);
    const gui::TWindowDC screenDC(nullptr);
    HDC screen = screenDC.Get();
    gui::TThemeMargins m;
    if (services.Margins(ThemeHandle(thToolbar), screen, 1, 2, kCaptionMargins, m)) {
        env.Styles.ToolbarCaptionMargins = {m.LeftWidth, m.RightWidth, m.TopHeight, m.BottomHeight};
    }
    gui::TRect content;
    // The pane's margins come from its content rectangle inside a 100 x 100 box: content {1, 1,
    // 97, 99} gives left 1, right 3, top 1, bottom 1.
    if (services.BackgroundContentRect(ThemeHandle(thStatus), screen, 1, 0, {0, 0, 100, 100},
                                       content)) {
        env.Styles.StatusPaneMargins = {content.Left, 100 - content.Right, content.Top,
                                        100 - content.Bottom};
    }
    gui::TSize split;
    if (services.PartSize(ThemeHandle(thToolbar), screen, 4, 1, split)) {
        env.Styles.SplitDropDownWidth = split.Width;
    }
}

void DetectSystem(TThemeEnvironment& env, const TBarXThemeManager& manager) {
    // Remade first, since env.Nearest is bound to ScreenNearestColor, which matches colours on the
    // scratch DC.
    CreateScratchObjects();
    for (int i = 0; i < kSystemColorCount; ++i) {
        env.SysColors[static_cast<size_t>(i)] = GetSysColor(i) & 0xFFFFFF;
    }
    env.Nearest = ScreenNearestColor;
    env.AppActive = [] { return HasActiveWindow(); };
    env.Metrics = {GetSystemMetrics(SM_CXFIXEDFRAME), GetSystemMetrics(SM_CYFIXEDFRAME),
                   GetSystemMetrics(SM_CXSIZEFRAME),  GetSystemMetrics(SM_CYSIZEFRAME),
                   GetSystemMetrics(SM_CXMENUCHECK),  GetSystemMetrics(SM_CYSMCAPTION)};
    {
        const gui::TWindowDC screen(nullptr);
        SetScreenState(env, GetDeviceCaps(screen.Get(), BITSPIXEL),
                       GetDeviceCaps(screen.Get(), PLANES));
    }

    // Handles are closed before reopening so a class whose opening now fails does not keep a
    // handle from the old theme.
    CloseThemeHandles();
    OpenThemeHandles(env, manager.VisualStylesEnabled());
    ReadStyleValues(env);

    // Reset to the system colours on each detection; the style's colours override them only while
    // styles are in use and the style has the property.
    env.ToolbarColor = SysColor(sciBtnFace);
    env.ToolbarTextColor = SysColor(sciBtnText);
    if (env.UsingVisualStyles) {
        if (env.Styles.ToolbarFill != gui::clNone) env.ToolbarColor = env.Styles.ToolbarFill;
        if (env.Styles.ToolbarText != gui::clNone) env.ToolbarTextColor = env.Styles.ToolbarText;
    }
    BOOL flat = FALSE;
    // Queried only on XP or later; otherwise flat stays FALSE and menus are chosen as not flat.
    if (IsXPOrLater()) SystemParametersInfoW(0x1022 /* SPI_GETFLATMENU */, 0, &flat, 0);
    ChooseMenuColors(env, flat != FALSE, manager.FlatMenuStyle());
}

// Every message, handled or not, still goes to DefWindowProcW. While no manager exists, the
// broadcasts are ignored.
LRESULT CALLBACK ManagerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    try {
        TBarXThemeManager* manager = ThemeManager();
        if (manager != nullptr) {
            switch (msg) {
                case WM_SYSCOLORCHANGE:
                case WM_DISPLAYCHANGE:
                case WM_THEMECHANGED:
                    manager->SystemChanged();
                    break;
                case WM_ACTIVATEAPP:
                    manager->NotifyListeners(kMsgThemeChange,
                                             wParam ? tcnAppActivated : tcnAppDeactivated);
                    break;
                default:
                    break;
            }
        }
    } catch (...) {
        // A listener's failure must not unwind through the system's frames.
        HandleBarException();
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

HWND CreateManagerWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ManagerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
    // A top-level window, never shown: the system's broadcasts reach it.
    return CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

void ReadHotLightColor() {
    // With a system brush for the hot-light index the fixed system colour value is used; without
    // one, the highlight colour stands in.
    ThemeEnv().HotLightColor = GetSysColorBrush(sciHotLight) != nullptr
                                   ? gui::MakeColor(0x8000001Au)
                                   : SysColor(sciHighlight);
}

}  // namespace

gui::HTHEME_ ThemeHandle(TThemeClass cls) {
    return State().Handles[static_cast<size_t>(cls)].Get();
}

HWND ThemeManagerWindow() {
    return State().Window.Get();
}

// The window is set before the manager is created, so any detection the manager runs through
// DetectSystem opens its theme handles against it.
void ThemesInit() {
    BindDrawEntries();
    CreateScratchObjects();
    ReadHotLightColor();
    ThemeRegistryClear();
    State().Window = gui::TWindowHandle(CreateManagerWindow());
    CreateThemeManager(DetectSystem);
    ThemeRegistryAdd(kOfficeXPThemeName, CreateOfficeXPTheme);
}

void ThemesShutdown() {
    // The theme is removed and the manager destroyed before the handles and window go, and the
    // scratch objects and entries are released last, after the Office XP glyphs.
    ThemeRegistryRemove(kOfficeXPThemeName);
    DestroyThemeManager();
    CloseThemeHandles();
    State().Window.Reset();
    ThemeRegistryClear();
    ReleaseOfficeXPGlyphs();
    FreeScratchObjects();
    UnbindDrawEntries();
}

}  // namespace toolbar
