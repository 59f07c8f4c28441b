#pragma once

// The drop shadow of a popup window as a window: one top-level tool window
// over the pieces' bounding rectangle, shaped to the pieces by a window
// region, that never takes input (clicks pass to the window below) and
// shows a black alpha gradient in each piece, composed by the system as a
// layered window, blended over what the screen showed below it just
// before it appeared, or as solid strips, as the system's services allow
// (looked up at run time: DrawBindings()). One window for all the pieces:
// each window shown or moved is a trip to the window server, which under
// Wine without a window manager costs milliseconds. The window outlives
// its popup: hidden, it waits in a pool of its thread for the next popup,
// since making a window costs far more than moving one.
//
// The window shows only once it has its shape and its image: unshaped it
// would cover the popup, and without its image it would show black.
// A layered window is handed its image before it shows; a blended one
// takes what lies below it first; one the system does not hold is painted
// at once, through a device context had before it shows. A shadow that
// cannot be shaped or given its image is not shown. The shape leaves the
// popup out: a piece along the popup's item may reach into it, and the
// screen may show the window above the popup whatever place it was given.

#include <vector>

#include "controls/toolbar/themed/shadows.h"
#include "gui/dibsection.h"
#include "gui/geometry.h"
#include "gui/handles.h"
#include "gui/win.h"

namespace toolbar {

// The pieces one popup casts.
class TShadows {
  public:
    // Rectangles in screen coordinates; the item rectangle may be empty.
    // Made hidden, owned by the application's window, in a pooled window
    // when one is waiting.
    TShadows(const gui::TRect& parentItem, bool lowColor, int opacity, int size,
             const gui::TRect& popup);
    // Hides the window and gives it back to the pool.
    ~TShadows();
    TShadows(const TShadows&) = delete;
    TShadows& operator=(const TShadows&) = delete;

    // Places and shows the pieces just below `popup` without activating
    // them; blended pieces first take what the screen shows below them.
    void Show(HWND popup);

    // Null when the popup casts nothing, or the system made no window or
    // would not shape it or give it its image.
    HWND Handle() const { return window_.Get(); }
    TShadowStyle Style() const { return style_; }
    // In screen coordinates.
    const std::vector<TShadowPiece>& Pieces() const { return pieces_; }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam,
                                       LPARAM lParam) noexcept;
    // Gives the layered window the pieces' image, at their place; false
    // when the image could not be made or the system would not take it.
    [[nodiscard]] bool PushLayeredImage();
    // The blended image: what the screen shows at each piece darkened by
    // the piece's alpha; false when it could not be taken.
    [[nodiscard]] bool TakeBelow();
    void Paint(HDC dc);

    std::vector<TShadowPiece> pieces_;
    gui::TRect bounds_;  // of all the pieces
    gui::TRect cut_;     // the popup, relative to bounds_
    int opacity_;
    TShadowStyle style_;
    gui::TWindowHandle window_;
    bool pooled_ = false;  // window_ came from the pool
    gui::TDibSection blended_;
};

// The system calls that shape a shadow window and get the device contexts
// its image is taken from and painted on; tests record them and make them
// fail. (A layered image goes through DrawBindings().UpdateLayeredWindow.)
struct TShadowSystem {
    int(WINAPI* SetWindowRgn)(HWND window, HRGN region, BOOL redraw) = ::SetWindowRgn;
    // Null for the screen's.
    HDC(WINAPI* GetDC)(HWND window) = ::GetDC;
};
TShadowSystem& ShadowSystem();

// The screen rectangles a shadow window shows: its window region's, placed
// at the window (what the system holds, for tests).
std::vector<gui::TRect> ShownShadowRects(HWND window);

// Destroys the pooled windows of the calling thread (the library's end).
void DestroyShadowPool();

}  // namespace toolbar
