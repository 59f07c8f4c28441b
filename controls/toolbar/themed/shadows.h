#pragma once

// The drop shadows of popup windows, as plain geometry and pixels: which
// straight pieces a popup (and the toolbar item it hangs from) casts, how
// each piece fades, and which painting style and size the system's
// services allow. The windows that show the pieces are shadows_win.cpp.

#include <cstdint>
#include <vector>

#include "gui/geometry.h"

namespace toolbar {

// Which ends of a piece fade out: the first (left or top), the second
// (right or bottom).
enum : uint8_t { seFirst = 1, seSecond = 2 };

// How a piece is painted: a solid COLOR_BTNSHADOW strip, a layered window
// composed by the system, or an alpha blend over the screen on erase.
enum TShadowStyle : int { ssSolid = 0, ssLayered = 1, ssBlended = 2 };

// The pieces by role, at most one of each.
enum TShadowRole : int {
    srFirstVertical,
    srSecondVertical,
    srFirstHorizontal,
    srSecondHorizontal,
    srThirdVertical,
    srThirdHorizontal,
    kShadowRoleCount
};

struct TShadowPiece {
    TShadowRole Role = srFirstVertical;
    bool Horizontal = false;
    gui::TRect Bounds;
    uint8_t Ends = 0;
    friend bool operator==(const TShadowPiece&, const TShadowPiece&) = default;
};

// The popup windows' own shadows: opacity and width.
inline constexpr int kPopupShadowOpacity = 61;
inline constexpr int kPopupShadowSize = 4;

TShadowStyle ShadowStyleFor(bool lowColor, bool haveUpdateLayeredWindow, bool haveAlphaBlend);

// The width of the pieces: halved on a low-colour display or when neither
// layered windows nor alpha blending are to be had.
int ShadowSize(int size, bool lowColor, bool haveUpdateLayeredWindow, bool haveAlphaBlend);

// The pieces cast by `popup` and the toolbar item it hangs from (either
// may be empty; both in screen coordinates), `size` pixels wide. Item and
// popup overlapping by more than 2 pixels both ways cast nothing.
std::vector<TShadowPiece> ShadowPieces(const gui::TRect& parentItem, const gui::TRect& popup,
                                       int size);

// The piece's image: black, opaque at the popup's edge and fading outwards,
// its soft ends rounded off; top-down rows of 0xAA000000 pixels.
std::vector<uint32_t> FillShadowAlpha(bool horizontal, uint8_t ends, int width, int height);

}  // namespace toolbar
