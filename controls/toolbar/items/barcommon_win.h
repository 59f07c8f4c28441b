#pragma once

// The Windows half of the library's shared routines: system settings,
// monitors, mouse tracking, message-queue helpers, printing windows into a
// device context, wide and rotated text and inverted drag frames.

#include <string>
#include <string_view>

#include "gui/geometry.h"
#include "gui/handles.h"
#include "gui/messages.h"
#include "gui/win.h"

namespace gui {
class TFont;
class TWinControl;
}  // namespace gui

namespace toolbar {

bool IsXPOrLater();

// The process's menu font: the system's non-client menu font, made by
// InitMenuFont at start-up (and again when the system's settings change)
// and freed by FreeMenuFont; nullptr outside. Views show their items in
// it when it exists.
const gui::TFont* MenuFont();
void InitMenuFont();
void FreeMenuFont();
bool FlatMenusEnabled();
bool SoundEventEnabled(std::string_view name);
bool HasActiveWindow();
// The thread's deferred-click window; nullptr before the first click.
HWND DeferredClickWindowHandle();

// ---- monitors -----------------------------------------------------------------------
gui::TRect ScreenOrWorkArea(bool workArea);
bool HasMultipleMonitors();
gui::TRect MonitorRectOfRect(const gui::TRect& r, bool workArea);
gui::TRect MonitorRectOfPoint(gui::TPoint p, bool workArea);

// ---- mouse and messages ---------------------------------------------------------------
// TrackMouseEvent (or comctl32's) for the window; false when neither exists.
bool TrackMouseLeave(HWND window, DWORD flags);
// Handles pending paint messages now.
void FlushPaintMessages();
// Removes pending messages in the range; a WM_QUIT met is posted again.
void DiscardMessages(UINT first, UINT last);
void ClipToNonClientUpdate(HWND window, HDC dc, HRGN region);
// A window's rectangle from (0, 0) and its client area in the same window
// coordinates, as non-client painting wants them; ClientOffset is where the
// client area starts.
struct TNonClientRects {
    RECT Window;
    RECT Client;
    POINT ClientOffset;
};
TNonClientRects NonClientRects(HWND window);
gui::TRegionHandle CreateEmptyRegion();

// WM_PRINT: paints the window's frame through ncPainter, its client area
// by WM_ERASEBKGND and WM_PRINTCLIENT, then its visible children and owned
// windows; sets the result to 1.
using TNCPainter = void (*)(HWND window, HDC dc, void* control);
LRESULT PrintWindowContents(HWND window, HDC dc, LPARAM flags, TNCPainter ncPainter, void* control);
// WM_PRINTCLIENT answered by the control's own painting: it handles a
// WM_PAINT carrying the DC, whose state is restored afterwards.
void PrintClientByPaint(gui::TWinControl& control, gui::TMessage& msg);

// ---- text ---------------------------------------------------------------------------
int TextHeightOf(HDC dc);
// The width of the wide text. With strip the accelerator ampersands are
// removed first and a failure raises the last OS error; without, a failure
// answers 0.
int WideTextWidth(HDC dc, std::u16string_view text, bool strip);
// The same, raising on every failure.
int WideTextWidthOrRaise(HDC dc, std::u16string_view text, bool strip);
// The 8-bit form (lead bytes kept whole when stripping).
int AnsiTextWidth(HDC dc, std::string_view text, bool strip);
// The code page of the keyboard layout's language; 0 when unknown.
UINT KeyboardCodePage();
char16_t CharToWide(unsigned c);
// The DC's font turned by 270 degrees, vertical face when there is one.
gui::TFontHandle CreateRotatedFont(HDC dc);
// Text drawn top to bottom in r with DT_NOPREFIX, DT_HIDEPREFIX,
// DT_END_ELLIPSIS, DT_CENTER and DT_NOCLIP as the only formats read.
void DrawRotatedText(HDC dc, std::u16string_view text, const gui::TRect& r, UINT format);

// ---- inverted frames ------------------------------------------------------------------
// Inverts the old frame with oldBrush and the new one with newBrush; with
// one brush for both and both rectangles given, only their difference, so
// a moving frame leaves no trace. A null rectangle is none.
void DrawInvertFrames(HDC dc, const gui::TRect* newRect, const gui::TRect* oldRect, HBRUSH oldBrush,
                      HBRUSH newBrush, gui::TSize oldThickness, gui::TSize newThickness);
gui::TBrushHandle CreateHalftoneBrush();
void DrawHalftoneFrames(HDC dc, const gui::TRect* newRect, const gui::TRect* oldRect,
                        gui::TSize oldThickness, gui::TSize newThickness);

}  // namespace toolbar
