#pragma once

// The system's visual state as the themes read it: the system colours, the
// screen's colour depth, visual styles and flat menus, and the colours the
// theme manager derives from them. One instance per process, filled by the
// theme manager's re-detection; natively (and in tests) it is whatever the
// caller puts in, so the themes' values are functions of this table.

#include <array>
#include <cstdint>
#include <functional>

#include "controls/common/colormath.h"
#include "gui/colors.h"

namespace toolbar {

using controls::common::TRgb;
using gui::TColor;

// COLOR_SCROLLBAR (0) .. COLOR_MENUBAR (30).
inline constexpr int kSystemColorCount = 31;

// The system colour indexes the themes name.
enum TSysColorIndex : int {
    sciWindowFrame = 6,
    sciActiveCaption = 2,
    sciInactiveCaption = 3,
    sciMenu = 4,
    sciWindow = 5,
    sciMenuText = 7,
    sciWindowText = 8,
    sciCaptionText = 9,
    sciHighlight = 13,
    sciHighlightText = 14,
    sciBtnFace = 15,
    sciBtnShadow = 16,
    sciGrayText = 17,
    sciBtnText = 18,
    sciInactiveCaptionText = 19,
    sciBtnHighlight = 20,
    sciHotLight = 26,
    sciGradientActiveCaption = 27,
    sciGradientInactiveCaption = 28,
};

constexpr TColor SysColor(TSysColorIndex index) {
    return gui::SystemColor(index);
}

struct TEdgeMargins {
    int32_t LeftWidth = 0;
    int32_t RightWidth = 0;
    int32_t TopHeight = 0;
    int32_t BottomHeight = 0;
    friend constexpr bool operator==(const TEdgeMargins&, const TEdgeMargins&) = default;
};

// The system metrics the themes read.
struct TThemeMetrics {
    int FixedFrameX = 3;
    int FixedFrameY = 3;
    int SizeFrameX = 4;
    int SizeFrameY = 4;
    int MenuCheckWidth = 13;
    int SmallCaptionHeight = 17;
};

// What the visual styles say, read while they are in use; clNone where the
// style has no such property.
struct TVisualStyleValues {
    TColor ToolbarFill = gui::clNone;
    TColor ToolbarText = gui::clNone;
    TColor RebarFill = gui::clNone;
    TColor StatusFill = gui::clNone;
    TEdgeMargins ToolbarCaptionMargins{2, 2, 2, 2};
    TEdgeMargins StatusPaneMargins{1, 3, 1, 1};
    // The split button's drop-down part, its true width.
    int SplitDropDownWidth = 9;
};

struct TThemeEnvironment {
    // RGB values of the system colours, by index.
    std::array<TRgb, kSystemColorCount> SysColors{};
    // The nearest colour the screen can show; identity when unset.
    std::function<TRgb(TRgb)> Nearest;
    // Whether the application is active (theme notices carry it).
    std::function<bool()> AppActive;

    bool UsingVisualStyles = false;
    bool FlatMenusActive = false;
    TColor MenuColor = SysColor(sciMenu);
    TColor MenuTextColor = SysColor(sciMenuText);
    TColor ToolbarColor = SysColor(sciBtnFace);
    TColor ToolbarTextColor = SysColor(sciBtnText);
    bool LowColorDisplay = false;
    bool ButtonFaceIsWhite = false;
    bool LowColorOrWhiteFace = false;
    TColor HotLightColor = SysColor(sciHotLight);
    TThemeMetrics Metrics;
    TVisualStyleValues Styles;
};

// The process's environment.
TThemeEnvironment& ThemeEnv();

// The classic Windows colour scheme (the values a fresh system shows), for
// tests and for builds without the system's colours.
std::array<TRgb, kSystemColorCount> ClassicSystemColors();

// The RGB value of a colour: system colours from the table; clNone and
// clDefault have none and give 0.
TRgb ResolveColor(TColor colour);
// ThemeEnv().Nearest of the value, or the value itself.
TRgb NearestColor(TRgb rgb);

}  // namespace toolbar
