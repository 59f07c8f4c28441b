#pragma once

// The non-client geometry of dockable windows, as plain data: the docked
// border with its drag handle and close button, the margins of a floating
// host window with its caption bar and close button, and the hit-test
// codes both answer. System metrics come in as values so the rules are
// tested without a window.

#include "gui/geometry.h"

namespace toolbar {

// Hit-test codes (the system's, and the library's own for the handle, the
// close button and the floating caption).
inline constexpr int kHitNowhere = 0;
inline constexpr int kHitClient = 1;
inline constexpr int kHitLeft = 10;
inline constexpr int kHitRight = 11;
inline constexpr int kHitTop = 12;
inline constexpr int kHitTopLeft = 13;
inline constexpr int kHitTopRight = 14;
inline constexpr int kHitBottom = 15;
inline constexpr int kHitBottomLeft = 16;
inline constexpr int kHitBottomRight = 17;
inline constexpr int kHitDragHandle = 2000;
inline constexpr int kHitCloseButton = 2001;
inline constexpr int kHitCaption = 2002;

enum class TBarDragHandleStyle { dhDouble, dhNone, dhSingle };

// ---- docked ----------------------------------------------------------------------------

struct TDockedFrame {
    bool Vertical = false;  // the dock runs top to bottom
    bool AllowDrag = true;  // the dock's AllowDrag
    TBarDragHandleStyle HandleStyle = TBarDragHandleStyle::dhSingle;
    bool CloseButtonWhenDocked = false;
};

int DragHandleSize(TBarDragHandleStyle style, bool closeButtonWhenDocked);
// Border on every side, plus the handle on the leading edge when the dock
// allows dragging.
gui::TRect DockedMargins(const TDockedFrame& f);
// The non-client size: (4, 4) plus the handle along the leading axis.
gui::TSize DockedNCArea(const TDockedFrame& f);
// The close button in window coordinates of a window `windowSize` large.
gui::TRect DockedCloseButtonRect(const TDockedFrame& f, gui::TSize windowSize);
// The code for a point in window coordinates.
int DockedHitTest(const TDockedFrame& f, gui::TSize windowSize, gui::TPoint p);
// Whether the sizing-all cursor shows: a visible handle, within handle
// size + 2 of the leading edge.
bool DockedPointOnGrip(const TDockedFrame& f, gui::TPoint p);

// ---- floating ----------------------------------------------------------------------------

// The system metrics a floating host needs.
struct TFloatingMetrics {
    gui::TSize FixedFrame;  // SM_CXFIXEDFRAME, SM_CYFIXEDFRAME
    gui::TSize SizeFrame;   // SM_CXSIZEFRAME, SM_CYSIZEFRAME
    int SmallCaption = 0;   // SM_CYSMCAPTION
};

struct TFloatingFrame {
    bool ShowCaption = true;
    bool CloseButton = true;
    bool Resizable = true;
    bool CornerSizing = true;  // the corner codes on the sizing border
};

gui::TSize FloatingBorderSize(const TFloatingFrame& f, const TFloatingMetrics& m);
// Border on all sides, plus the caption on top when shown.
gui::TRect FloatingMargins(const TFloatingFrame& f, const TFloatingMetrics& m);
// The host's client rectangle in window coordinates.
gui::TRect FloatingClientRect(const TFloatingFrame& f, const TFloatingMetrics& m,
                              gui::TSize windowSize);
// The caption bar (0, 0, client width, caption height − 1), without the
// close button when asked, and in window coordinates (offset by the
// border) when asked.
gui::TRect FloatingCaptionRect(const TFloatingFrame& f, const TFloatingMetrics& m,
                               gui::TSize windowSize, bool withBorder, bool withoutCloseButton);
gui::TRect FloatingCloseButtonRect(const TFloatingFrame& f, const TFloatingMetrics& m,
                                   gui::TSize windowSize, bool withBorder);
// The face of the close button drawn inside its rectangle.
gui::TRect FloatingCloseButtonFace(const gui::TRect& closeRect);
// The code for a point in window coordinates outside the client area.
int FloatingHitTest(const TFloatingFrame& f, const TFloatingMetrics& m, gui::TSize windowSize,
                    gui::TPoint p);

}  // namespace toolbar
