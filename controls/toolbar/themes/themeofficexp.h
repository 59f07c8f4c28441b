#pragma once

// The "OfficeXP" theme: light backgrounds mixed from the user's colour
// scheme with enough contrast, one-pixel frames around hot items, an image
// column in popup menus, and popups joined to the item they hang from. The
// colour table and the values are functions of the theme environment
// (portable); the painters are in themeofficexp_win.cpp.

#include <array>

#include "controls/toolbar/themes/theme.h"

namespace toolbar {

inline constexpr const char* kOfficeXPThemeName = "OfficeXP";

struct TItemColors {
    TColor Fill = gui::clNone;
    TColor Text = gui::clNone;
    TColor Frame = gui::clNone;
    friend constexpr bool operator==(const TItemColors&, const TItemColors&) = default;
};

struct TCaptionColors {
    TColor Border = gui::clNone;
    TColor Caption = gui::clNone;
    TColor Text = gui::clNone;
    friend constexpr bool operator==(const TCaptionColors&, const TCaptionColors&) = default;
};

enum : int { kActive = 0, kInactive = 1 };

struct TOfficeXPColors {
    TColor MenuBarBack, ToolbarBack, PopupBack, PanelBack, DockBack, StatusBack;
    TColor PopupFrame, HotFill, Gray;
    TCaptionColors FloatingToolbar[2];  // active, inactive
    TCaptionColors FloatingPanel[2];
    TColor DragHandle, ToolbarSeparator, MenuSeparator, StatusPaneFrame;
    // By ItemStateIndex: normal, disabled, checked, pushed, hot, disabled
    // hot, checked hot, open popup.
    std::array<TItemColors, 8> Items;
    // Menu lines of popup menus: normal, disabled, hot, disabled hot.
    std::array<TItemColors, 4> MenuItems;
};

// The table for the environment's system colours, colour depth and
// nearest-colour function.
TOfficeXPColors ComputeOfficeXPColors(const TThemeEnvironment& env);

// Whether the item is a menu line of a popup menu (the four-state table).
bool IsMenuStyleItem(const TItemPaintState& s);
int ItemStateIndex(const TItemPaintState& s);

class TBarXOfficeXPTheme : public TBarXTheme {
  public:
    explicit TBarXOfficeXPTheme(std::string name);

    [[nodiscard]] const TOfficeXPColors& Colors() const { return colors_; }
    // The state's colours; with `button` the toolbar-style table whatever
    // the item (button faces, images and check glyphs).
    TItemColors ItemColors(const TItemPaintState& s, bool button) const;

    TColor GetItemFillColor(const TItemPaintState& state) override;
    TColor GetItemFontColor(const TItemPaintState& state) override;
    TColor GetImageBackColor(const TItemPaintState& state) override;
    TEdgeMargins GetMarginSet(int kind) override;
    int GetShadowKind() override { return 2; }
    gui::TPoint GetViewBorderSize(int32_t viewType) override;
    TColor GetViewFillColor(int32_t viewType) override;
    TEdgeMargins GetViewInnerMargins(int32_t) override { return {}; }
    int GetMetricInt(int index) override;
    bool GetMetricBool(int index) override;
    void RefreshColors() override;

#ifdef _WIN32
    gui::TPoint GetImageShift(HDC dc, const TItemPaintState& state, IBarImageList* images) override;
    void DrawItemButton(HDC dc, const gui::TRect& r, const TItemPaintState& state) override;
    void DrawItemText(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                      std::u16string_view caption, uint32_t format, TColor colour) override;
    void DrawCheckGlyph(HDC dc, const gui::TRect& r, const TItemPaintState& state) override;
    void DrawChevronGlyph(HDC dc, const gui::TRect& r, const TItemPaintState& state) override;
    void DrawEditBox(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                     const TEditBoxState& box) override;
    void DrawEditBoxButton(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                           const TEditButtonState& button) override;
    void DrawDockArea(HDC, const gui::TRect&, const gui::TRect&, int) override {}
    void DrawPanelNonClient(HDC dc, const gui::TRect& r, const TPanelFrameState& frame) override;
    void DrawDropArrow(HDC dc, const gui::TRect& r, const TItemPaintState& state) override;
    void DrawFloatingFrame(HDC dc, const gui::TRect& r, const TFloatingFrameState& frame) override;
    void DrawEditItemFrame(HDC dc, const gui::TRect& r, const TItemPaintState& state) override;
    void DrawItemImage(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                       IBarImageList* images, int index) override;
    void DrawMdiButton(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                       int kind) override;
    void DrawMenuItemBack(HDC dc, const gui::TRect& r, const TItemPaintState& state) override;
    void DrawMenuItemHot(HDC dc, const gui::TRect& r, const TItemPaintState& state) override;
    void DrawScrollArrowButton(HDC dc, const gui::TRect& r, int arrow, bool hot) override;
    void DrawPopupNonClient(HDC dc, const gui::TRect& r, const TPopupFrameState& frame) override;
    void DrawSeparatorLine(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                           bool horizontal, bool shortenEnds) override;
    void DrawToolbarNonClient(HDC dc, const gui::TRect& r,
                              const TToolbarFrameState& frame) override;
    void DrawCheckOrRadio(HDC dc, const gui::TRect& r, int kind, int state, int unused) override;
    void DrawStatusBarPart(HDC dc, const gui::TRect& r, int part) override;
#endif

  private:
    TOfficeXPColors colors_{};
};

std::unique_ptr<TBarXTheme> CreateOfficeXPTheme(const std::string& name);

#ifdef _WIN32
// Frees the caption glyphs (made on first use).
void ReleaseOfficeXPGlyphs();
#endif

// The image offset of a hot item: up and left unless checked or pushed.
gui::TPoint OfficeXPImageShift(const TItemPaintState& s);

}  // namespace toolbar
