/*
 * Declares the default theme: its colour and metric getters, its five cached colour fields, and
 * its Windows-only painter overrides. It also declares the metric tables shared with the second
 * theme, one row per index with a value column for each theme, which FindThemeMetric searches, and
 * the one-byte-per-row glyph bitmaps the docked-frame painters draw. The getters and RefreshColors
 * are defined in themedefault.cpp; the painters, compiled only under _WIN32, are in
 * themedefault_win.cpp.
 */
#pragma once

// The "Default" theme: the system's own look, in system colours with
// classic edges, or the visual styles while they are in use. Its values are
// functions of the theme environment (portable); the painters are in
// themedefault_win.cpp.

#include <iterator>
#include <span>

#include "controls/toolbar/themes/theme.h"

namespace toolbar {

inline constexpr const char* kDefaultThemeName = "Default";

// The five Theme*Color fields are written by RefreshColors, which the constructor calls, and read
// by both the getters and the painters; every other answer is computed afresh from ThemeEnv() on
// each call.
class TBarXDefaultTheme : public TBarXTheme {
  public:
    explicit TBarXDefaultTheme(std::string name);

    TColor GetItemFillColor(const TItemPaintState& state) override;
    TColor GetItemFontColor(const TItemPaintState& state) override;
    TColor GetImageBackColor(const TItemPaintState& state) override;
    TEdgeMargins GetMarginSet(int kind) override;
    // This theme always reports shadow kind 1.
    int GetShadowKind() override { return 1; }
    gui::TPoint GetViewBorderSize(int32_t viewType) override;
    TColor GetViewFillColor(int32_t viewType) override;
    TEdgeMargins GetViewInnerMargins(int32_t viewType) override;
    int GetMetricInt(int index) override;
    bool GetMetricBool(int index) override;
    void RefreshColors() override;

    // Defaults for an object that has not yet been refreshed: button face for the fills and button
    // text for the text.
    TColor ThemeToolbarColor = SysColor(sciBtnFace);
    TColor ThemeDockColor = SysColor(sciBtnFace);
    TColor ThemeTextColor = SysColor(sciBtnText);
    TColor ThemeStatusColor = SysColor(sciBtnFace);
    TColor ThemePanelColor = SysColor(sciBtnFace);

#ifdef _WIN32
    // The painters exist only on Windows, where they take a device context.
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
    void DrawDockArea(HDC dc, const gui::TRect& client, const gui::TRect& dock,
                      int position) override;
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
    // The final parameter is ignored by this theme's implementation.
    void DrawCheckOrRadio(HDC dc, const gui::TRect& r, int kind, int state, int unused) override;
    void DrawStatusBarPart(HDC dc, const gui::TRect& r, int part) override;
#endif
};

std::unique_ptr<TBarXTheme> CreateDefaultTheme(const std::string& name);

// The integer and Boolean metrics both themes answer: index and the two
// themes' values.
struct TThemeMetricRow {
    // The lookup key compared by FindThemeMetric.
    int Index;
    // The value TBarXDefaultTheme returns; Boolean rows count any non-zero value as true.
    int Default;
    // The second theme's value for the same index.
    int OfficeXP;
};
// Indices are unique, so the first match that FindThemeMetric returns is the only one.
inline constexpr TThemeMetricRow kThemeIntMetrics[] = {
    {10, 11, 12}, {20, 8, 8},  {21, 3, 3}, {32, 1, 5},   {33, 2, 3},
    {34, 2, 3},   {35, -1, 3}, {36, 2, 2}, {37, 4, 2},   {50, 6, 6},
    {60, 2, 1},   {61, 2, 2},  {62, 1, 2}, {65, 13, 14}, {66, 0, 1},
};
// Fixes the row counts, so an added or removed row must also update these checks.
static_assert(std::size(kThemeIntMetrics) == 15);
inline constexpr TThemeMetricRow kThemeBoolMetrics[] = {
    {1, 0, 1}, {3, 0, 1}, {5, 0, 0}, {6, 0, 0}, {7, 0, 1},
};
static_assert(std::size(kThemeBoolMetrics) == 5);
// The row of the index, nullptr for one neither theme answers.
const TThemeMetricRow* FindThemeMetric(std::span<const TThemeMetricRow> rows, int index);

// Chevron and close glyphs of the docked frames (one byte per row).
inline constexpr uint8_t kChevronHorzBits[] = {0xCC, 0x66, 0x33, 0x66, 0xCC};
// The painters pass row counts equal to these array sizes: 5 and 8 for the chevrons, 6 for the
// panel close and 7 for the toolbar close.
inline constexpr uint8_t kChevronVertBits[] = {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20};
inline constexpr uint8_t kPanelCloseBits[] = {0xC6, 0x6C, 0x38, 0x38, 0x6C, 0xC6};
inline constexpr uint8_t kToolbarCloseBits[] = {0x00, 0xCC, 0x78, 0x30, 0x78, 0xCC, 0x00};

}  // namespace toolbar
