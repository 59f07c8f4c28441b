/*
 * Answers the default theme's colour, margin, border and metric queries, portably, from the theme
 * environment and from five cached colour fields. RefreshColors, run by the constructor, sets
 * those fields: each takes the visual-style colour when styles are in use and that colour is set,
 * otherwise a system colour, and the panel colour is mixed from the toolbar and window colours.
 * The item colour getters first handle menu, hover and flat-menu cases, then defer to
 * GetViewFillColor. That getter checks popup view kinds before view classes. The metric getters
 * special-case a single index each, then read the Default column of the shared tables.
 */
#include "controls/toolbar/themes/themedefault.h"

#include "controls/toolbar/themes/themecolor.h"

namespace toolbar {

namespace {

bool IsMenuBar(const TItemPaintState& s) {
    return ViewKindOf(s.ViewType) == vtMenuBar;
}

// A menu bar item whose application is not active.
bool InactiveMenuBarItem(const TItemPaintState& s) {
    return IsMenuBar(s) && !(s.ItemOptions & ioAppActive);
}

// Takes the style colour only while visual styles are on and the style left it set (not clNone).
TColor OrFallback(TColor styled, TColor fallback) {
    return ThemeEnv().UsingVisualStyles && styled != gui::clNone ? styled : fallback;
}

}  // namespace

// Linear search returning the first row whose Index matches, or nullptr when none does.
const TThemeMetricRow* FindThemeMetric(std::span<const TThemeMetricRow> rows, int index) {
    for (const TThemeMetricRow& row : rows) {
        if (row.Index == index) return &row;
    }
    return nullptr;
}

TBarXDefaultTheme::TBarXDefaultTheme(std::string name) : TBarXTheme(std::move(name)) {
    // Without this call, the colour fields would keep their member defaults until the first
    // refresh.
    RefreshColors();
}

std::unique_ptr<TBarXTheme> CreateDefaultTheme(const std::string& name) {
    return std::make_unique<TBarXDefaultTheme>(name);
}

void TBarXDefaultTheme::RefreshColors() {
    const TVisualStyleValues& styles = ThemeEnv().Styles;
    ThemeToolbarColor = OrFallback(styles.ToolbarFill, SysColor(sciBtnFace));
    ThemeDockColor = OrFallback(styles.RebarFill, SysColor(sciBtnFace));
    ThemeTextColor = OrFallback(styles.ToolbarText, SysColor(sciBtnText));
    ThemeStatusColor = OrFallback(styles.StatusFill, SysColor(sciBtnFace));
    // The byte weight 64 gives 64/256 of the toolbar colour to 191/256 of the window colour, about
    // a quarter toolbar, snapped to the nearest colour the screen shows.
    ThemePanelColor = gui::MakeColor(MixColorsNearest(ThemeToolbarColor, SysColor(sciWindow), 64));
}

TColor TBarXDefaultTheme::GetItemFillColor(const TItemPaintState& s) {
    // Only hovered menu-style items of a classic (unstyled) popup menu get the highlight fill;
    // everything else uses the view's fill.
    if (ViewKindOf(s.ViewType) == vtPopupMenu && !(s.ItemOptions & ioToolbarStyle) &&
        s.HoverKind != 0 && !ThemeEnv().UsingVisualStyles) {
        return SysColor(sciHighlight);
    }
    return GetViewFillColor(s.ViewType);
}

TColor TBarXDefaultTheme::GetItemFontColor(const TItemPaintState& s) {
    // Disabled wins over every hover and style case.
    if (!s.Enabled) return SysColor(sciGrayText);
    const bool menuStyle = !(s.ItemOptions & ioToolbarStyle);
    // Menu-style items, and menu bar items under flat menus, use menu colours: highlight text
    // while hovered, gray while the application is inactive on a menu bar, otherwise the menu text
    // colour.
    if (menuStyle || (IsMenuBar(s) && ThemeEnv().FlatMenusActive)) {
        if (s.HoverKind != 0) return SysColor(sciHighlightText);
        if (InactiveMenuBarItem(s)) return SysColor(sciGrayText);
        return ThemeEnv().MenuTextColor;
    }
    return InactiveMenuBarItem(s) ? SysColor(sciGrayText) : SysColor(sciBtnText);
}

TColor TBarXDefaultTheme::GetImageBackColor(const TItemPaintState& s) {
    // Matches DrawItemButton, which fills hot flat menu bar items with the highlight colour.
    if (ThemeEnv().FlatMenusActive && IsMenuBar(s) && s.HoverKind != 0) {
        return SysColor(sciHighlight);
    }
    const int32_t kind = ViewKindOf(s.ViewType);
    // Chevron popups and hovered menu-style popup items put images over the toolbar colour.
    if (kind == vtChevronPopup ||
        (kind == vtPopupMenu && !(s.ItemOptions & ioToolbarStyle) && s.HoverKind != 0)) {
        return ThemeToolbarColor;
    }
    return GetViewFillColor(s.ViewType);
}

TEdgeMargins TBarXDefaultTheme::GetMarginSet(int kind) {
    const bool styled = ThemeEnv().UsingVisualStyles;
    switch (kind) {
        case mkToolbarItem:
            return styled ? ThemeEnv().Styles.ToolbarCaptionMargins : TEdgeMargins{2, 2, 2, 2};
        case mkMenuItem:
            return {0, 0, 2, 2};
        case mkStatusPane:
            return styled ? ThemeEnv().Styles.StatusPaneMargins : TEdgeMargins{1, 3, 1, 1};
        default:
            // Unknown kinds get empty margins.
            return {};
    }
}

gui::TPoint TBarXDefaultTheme::GetViewBorderSize(int32_t viewType) {
    // Classes 1, 4 and 5 take the toolbar border size; class 2 takes 1 pixel per side for list
    // popups and 3 otherwise; all other classes have none.
    switch (ViewClassOf(viewType)) {
        case 1:
        case 4:
        case 5:
            return ToolbarBorderSize(viewType, 0);
        case 2:
            return ViewKindOf(viewType) == vtListPopup ? gui::TPoint{1, 1} : gui::TPoint{3, 3};
        default:
            return {0, 0};
    }
}

TColor TBarXDefaultTheme::GetViewFillColor(int32_t viewType) {
    const int32_t kind = ViewKindOf(viewType);
    // The kind checks come first, so popup kinds override whatever their class would give.
    if (kind == vtToolboxPopup) return ThemeToolbarColor;
    if (kind == vtPopupMenu || kind == vtChevronPopup) return ThemeEnv().MenuColor;
    if (kind == vtListPopup) return SysColor(sciWindow);
    switch (ViewClassOf(viewType)) {
        case 1:
        case 5:
            return ThemeToolbarColor;
        case 3:
            return ThemeStatusColor;
        case 4:
            return ThemePanelColor;
        case 6:
            return ThemeDockColor;
        default:
            return SysColor(sciBtnFace);
    }
}

TEdgeMargins TBarXDefaultTheme::GetViewInnerMargins(int32_t viewType) {
    // Only floating views of class 1 get inner margins.
    if (ViewClassOf(viewType) == 1 && (viewType & vtFloating)) return {4, 4, 2, 1};
    return {};
}

int TBarXDefaultTheme::GetMetricInt(int index) {
    if (index == tmiSplitArrowWidth && ThemeEnv().UsingVisualStyles) {
        // With styles on, the split arrow is the style's drop-down width plus 2.
        return ThemeEnv().Styles.SplitDropDownWidth + 2;
    }
    const TThemeMetricRow* row = FindThemeMetric(kThemeIntMetrics, index);
    // -1 for an index neither table holds.
    return row ? row->Default : -1;
}

bool TBarXDefaultTheme::GetMetricBool(int index) {
    // The themed dock area simply follows whether visual styles are in use.
    if (index == tmbThemedDockArea) return ThemeEnv().UsingVisualStyles;
    const TThemeMetricRow* row = FindThemeMetric(kThemeBoolMetrics, index);
    // False both for an unknown index and for a zero Default.
    return row && row->Default != 0;
}

}  // namespace toolbar
