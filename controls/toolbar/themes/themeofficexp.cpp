/*
 * Builds the OfficeXP colour table from the system colours and reads entries from it for each item
 * state and view. ComputeOfficeXPColors either returns a fixed low-colour table of plain system
 * colours, or mixes and contrast-adjusts colours and then snaps the mixed entries to the display's
 * nearest colour. ItemStateIndex maps an item's paint state to a row of the eight-state Items
 * table or the four-state MenuItems table. ItemColors reads that row from the cached colors_,
 * which only RefreshColors replaces. The view getters answer margins, border sizes, fills and
 * metrics by view kind and class.
 */
#include "controls/toolbar/themes/themeofficexp.h"

#include <span>

#include "controls/toolbar/themes/themecolor.h"
#include "controls/toolbar/themes/themedefault.h"

namespace toolbar {

namespace {

using gui::clNone;

TColor Rgb(TRgb value) {
    return gui::MakeColor(value);
}
TColor Mix(TColor a, TColor b, int w) {
    return Rgb(MixColorsPercent(a, b, w));
}
TColor Sys(TSysColorIndex index) {
    return SysColor(index);
}
// Unlike Sys, which keeps SysColor's value as is, this resolves the system colour to its RGB value
// first.
TColor Resolved(TSysColorIndex index) {
    return Rgb(ResolveColor(SysColor(index)));
}

// For low-colour displays nothing is mixed and no nearest-colour pass runs. Each inactive caption
// set is a copy of the active one.
TOfficeXPColors LowColorTable() {
    TOfficeXPColors c{};
    c.MenuBarBack = c.ToolbarBack = c.DockBack = c.StatusBack = Sys(sciBtnFace);
    c.PopupBack = c.PanelBack = c.HotFill = Sys(sciWindow);
    c.PopupFrame = Sys(sciBtnText);
    c.Gray = Sys(sciBtnShadow);
    c.FloatingToolbar[kActive] = {Sys(sciBtnShadow), Sys(sciBtnShadow), Sys(sciBtnHighlight)};
    c.FloatingToolbar[kInactive] = c.FloatingToolbar[kActive];
    c.FloatingPanel[kActive] = {Sys(sciBtnShadow), Sys(sciBtnFace), Sys(sciBtnText)};
    c.FloatingPanel[kInactive] = c.FloatingPanel[kActive];
    c.DragHandle = Sys(sciBtnText);
    c.ToolbarSeparator = c.MenuSeparator = c.StatusPaneFrame = Sys(sciBtnShadow);
    // Rows follow ItemStateIndex. The normal and disabled rows keep fill and frame as clNone,
    // which GetItemFillColor later replaces with the view's fill.
    c.Items = {{
        {clNone, Sys(sciBtnText), clNone},
        {clNone, Sys(sciBtnShadow), clNone},
        {Sys(sciWindow), Sys(sciWindowText), Sys(sciHighlight)},
        {Sys(sciHighlight), Sys(sciHighlightText), Sys(sciHighlight)},
        {Sys(sciWindow), Sys(sciWindowText), Sys(sciHighlight)},
        {Sys(sciWindow), Sys(sciBtnShadow), Sys(sciHighlight)},
        {Sys(sciHighlight), Sys(sciHighlightText), Sys(sciHighlight)},
        {Sys(sciBtnFace), Sys(sciBtnText), Sys(sciBtnText)},
    }};
    c.MenuItems = {{
        {clNone, Sys(sciWindowText), clNone},
        {clNone, Sys(sciGrayText), clNone},
        {Sys(sciWindow), Sys(sciWindowText), Sys(sciHighlight)},
        {Sys(sciWindow), Sys(sciGrayText), Sys(sciHighlight)},
    }};
    return c;
}

// clNone marks an absent fill or frame and must survive the snapping, so only real colours are
// resolved and mapped to the nearest colour.
void Nearest(TColor& c) {
    if (c != clNone) c = Rgb(NearestColor(ResolveColor(c)));
}

}  // namespace

TOfficeXPColors ComputeOfficeXPColors(const TThemeEnvironment& env) {
    // The low-colour table is returned as built and skips the nearest-colour loops below.
    if (env.LowColorDisplay) return LowColorTable();
    TOfficeXPColors c{};
    const TColor face = Sys(sciBtnFace), window = Sys(sciWindow), shadow = Sys(sciBtnShadow);
    const TColor highlight = Sys(sciHighlight);
    c.MenuBarBack = Resolved(sciBtnFace);
    // ToolbarBack (t), PopupBack (p), PopupFrame (f), HotFill (h) and Gray (g) are kept in locals
    // because later roles are mixed from them or contrasted against them, so they must be computed
    // first.
    const TColor t = c.ToolbarBack = Mix(window, face, 165);
    const TColor p = c.PopupBack = Mix(face, window, 143);
    c.PanelBack = p;
    c.DockBack = c.StatusBack = face;
    const TColor f = c.PopupFrame = Contrasted(Mix(Sys(sciBtnText), shadow, 20), p, 100);
    const TColor h = c.HotFill = Contrasted(Mix(highlight, window, 30), t, 50);
    const TColor g = c.Gray = Mix(shadow, window, 90);
    const TColor border = Contrasted(Mix(Sys(sciBtnText), shadow, 15), t, 120);
    const TColor grayOnFace = Contrasted(g, face, 120);
    c.FloatingToolbar[kActive] = {border, Resolved(sciBtnShadow),
                                  Contrasted(Sys(sciBtnHighlight), shadow, 180)};
    c.FloatingToolbar[kInactive] = {border, Resolved(sciBtnFace), grayOnFace};
    c.FloatingPanel[kActive] = {Resolved(sciBtnShadow), Resolved(sciBtnFace), Resolved(sciBtnText)};
    c.FloatingPanel[kInactive] = {Resolved(sciBtnShadow), Resolved(sciBtnFace), grayOnFace};
    c.DragHandle = Contrasted(Mix(shadow, window, 75), t, 85);
    c.ToolbarSeparator = c.MenuSeparator = Contrasted(Mix(shadow, window, 70), t, 50);
    c.StatusPaneFrame = Contrasted(Mix(window, face, 30), face, 30);

    const TColor n = Contrasted(Sys(sciBtnText), t, 180);
    const TColor c6 = Contrasted(Mix(highlight, window, 50), t, 30);
    const TColor hotItemFrame = Contrasted(highlight, t, 100);
    c.Items = {{
        {clNone, n, clNone},
        {clNone, Contrasted(g, t, 80), clNone},
        {Contrasted(Mix(highlight, Mix(face, window, 50), 10), t, 5), n, Resolved(sciHighlight)},
        {Mix(highlight, window, 50), Resolved(sciHighlightText), Resolved(sciHighlight)},
        {h, Contrasted(Sys(sciMenuText), h, 180), hotItemFrame},
        {h, g, Resolved(sciHighlight)},
        {c6, Contrasted(Sys(sciHighlightText), c6, 180), Contrasted(highlight, c6, 100)},
        {t, n, f},
    }};
    const TColor grayText = Mix(Sys(sciGrayText), window, 70);
    // The hot menu line (row 2) shares the hot toolbar item's colours, row 4, so a hot menu line
    // and a hot button look alike.
    c.MenuItems = {{
        {clNone, Contrasted(Sys(sciWindowText), p, 180), clNone},
        {clNone, Contrasted(grayText, p, 80), clNone},
        c.Items[4],
        {p, grayText, Resolved(sciHighlight)},
    }};

    // DockBack and StatusBack are left out of this pass, so they stay exactly the face colour.
    for (TColor* role :
         {&c.MenuBarBack, &c.ToolbarBack, &c.PopupBack, &c.PanelBack, &c.PopupFrame, &c.HotFill,
          &c.Gray, &c.DragHandle, &c.ToolbarSeparator, &c.MenuSeparator, &c.StatusPaneFrame}) {
        Nearest(*role);
    }
    for (TCaptionColors* set :
         {&c.FloatingToolbar[0], &c.FloatingToolbar[1], &c.FloatingPanel[0], &c.FloatingPanel[1]}) {
        Nearest(set->Border);
        Nearest(set->Caption);
        Nearest(set->Text);
    }
    for (std::span<TItemColors> table :
         {std::span<TItemColors>(c.Items), std::span<TItemColors>(c.MenuItems)}) {
        for (TItemColors& item : table) {
            Nearest(item.Fill);
            Nearest(item.Text);
            Nearest(item.Frame);
        }
    }
    return c;
}

// Only popup-menu views count, and a popup item flagged ioToolbarStyle still uses the eight-state
// table.
bool IsMenuStyleItem(const TItemPaintState& s) {
    return ViewKindOf(s.ViewType) == vtPopupMenu && !(s.ItemOptions & ioToolbarStyle);
}

// Menu items use rows 0 to 3 of MenuItems, and the rest use rows 0 to 7 of Items. The order of the
// tests sets priority: a disabled item never reaches the open-popup row, and an item owning an
// open popup shows row 7 even when pushed. For example, an enabled, checked toolbar item with
// HoverKind 2 returns 6. A disabled menu item returns 3 only for HoverKind 1, and returns 1 for
// HoverKind 2.
int ItemStateIndex(const TItemPaintState& s) {
    if (IsMenuStyleItem(s)) {
        if (s.Enabled) return s.HoverKind != 0 ? 2 : 0;
        return s.HoverKind == 1 ? 3 : 1;
    }
    if (!s.Enabled) return s.HoverKind == 1 ? 5 : 1;
    if (s.OwnsOpenPopup) return 7;
    if (s.Pushed) return 3;
    if (s.Checked) return s.HoverKind != 0 ? 6 : 2;
    return s.HoverKind != 0 ? 4 : 0;
}

// This uses the same condition DrawItemImage uses to draw a lifted image with a shadow, so the
// reported shift and the painting stay in step.
gui::TPoint OfficeXPImageShift(const TItemPaintState& s) {
    if (s.Enabled && s.HoverKind != 0 && !s.Checked && (!s.Pushed || s.OwnsOpenPopup)) {
        return {-1, -1};
    }
    return {0, 0};
}

// The table is filled here so every getter has colours before the first environment change.
TBarXOfficeXPTheme::TBarXOfficeXPTheme(std::string name) : TBarXTheme(std::move(name)) {
    RefreshColors();
}

std::unique_ptr<TBarXTheme> CreateOfficeXPTheme(const std::string& name) {
    return std::make_unique<TBarXOfficeXPTheme>(name);
}

void TBarXOfficeXPTheme::RefreshColors() {
    colors_ = ComputeOfficeXPColors(ThemeEnv());
}

// When `button` is set, the item is copied and forced to toolbar style, so even menu lines index
// the eight-state Items table.
TItemColors TBarXOfficeXPTheme::ItemColors(const TItemPaintState& s, bool button) const {
    TItemColors out;
    if (!button && IsMenuStyleItem(s)) {
        out = colors_.MenuItems[static_cast<size_t>(ItemStateIndex(s))];
    } else {
        TItemPaintState asButton = s;
        asButton.ItemOptions |= ioToolbarStyle;
        out = colors_.Items[static_cast<size_t>(ItemStateIndex(asButton))];
    }
    // Opaque views get a solid background fill and a shadow frame where the row has none, and
    // checked buttons get the window-frame colour.
    if (s.ViewType & vtItemsOpaque) {
        if (out.Fill == clNone) out.Fill = colors_.ToolbarBack;
        if (out.Frame == clNone) out.Frame = Sys(sciBtnShadow);
        if (button && s.Checked) out.Frame = Sys(sciWindowFrame);
    }
    return out;
}

// A clNone fill, as in the normal and disabled rows, falls back to the view's background.
TColor TBarXOfficeXPTheme::GetItemFillColor(const TItemPaintState& s) {
    const TColor fill = ItemColors(s, false).Fill;
    return fill == clNone ? GetViewFillColor(s.ViewType) : fill;
}

TColor TBarXOfficeXPTheme::GetItemFontColor(const TItemPaintState& s) {
    return ItemColors(s, false).Text;
}

// This goes through the button table, so a menu line's image background follows the toolbar-style
// state rows.
TColor TBarXOfficeXPTheme::GetImageBackColor(const TItemPaintState& s) {
    const TColor fill = ItemColors(s, true).Fill;
    return fill == clNone ? GetViewFillColor(s.ViewType) : fill;
}

// Any other kind gets zero margins.
TEdgeMargins TBarXOfficeXPTheme::GetMarginSet(int kind) {
    switch (kind) {
        case mkToolbarItem:
            return {2, 2, 2, 2};
        case mkMenuItem:
            return {1, 1, 3, 3};
        case mkStatusPane:
            return {1, 3, 1, 1};
        default:
            return {};
    }
}

// Only class 2 is answered directly: popup menus get {1, 2}, and other class-2 views get {2, 2}.
// Classes 1, 4 and 5 are delegated, and every other class has no border.
gui::TPoint TBarXOfficeXPTheme::GetViewBorderSize(int32_t viewType) {
    switch (ViewClassOf(viewType)) {
        case 1:
        case 4:
        case 5:
            return ToolbarBorderSize(viewType, 1);
        case 2:
            return ViewKindOf(viewType) == vtPopupMenu ? gui::TPoint{1, 2} : gui::TPoint{2, 2};
        default:
            return {0, 0};
    }
}

// The menu-bar and list-popup kinds are checked first, so they override whatever their class would
// give.
TColor TBarXOfficeXPTheme::GetViewFillColor(int32_t viewType) {
    const int32_t kind = ViewKindOf(viewType);
    if (kind == vtMenuBar) return colors_.MenuBarBack;
    if (kind == vtListPopup) return Sys(sciWindow);
    switch (ViewClassOf(viewType)) {
        case 1:
        case 5:
            return colors_.ToolbarBack;
        case 2:
            return colors_.PopupBack;
        case 3:
            return colors_.StatusBack;
        case 4:
            return colors_.PanelBack;
        case 6:
            return colors_.DockBack;
        default:
            return Sys(sciBtnFace);
    }
}

// An index missing from the table yields -1.
int TBarXOfficeXPTheme::GetMetricInt(int index) {
    const TThemeMetricRow* row = FindThemeMetric(kThemeIntMetrics, index);
    return row ? row->OfficeXP : -1;
}

// An index missing from the table yields false.
bool TBarXOfficeXPTheme::GetMetricBool(int index) {
    const TThemeMetricRow* row = FindThemeMetric(kThemeBoolMetrics, index);
    return row && row->OfficeXP != 0;
}

}  // namespace toolbar
