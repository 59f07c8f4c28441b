#pragma once

// The drop shadows of popup windows as windows: each straight piece is a
// small top-level tool window that never takes input (clicks pass to the
// window below) and shows a black alpha gradient, composed by the system
// as a layered window, blended over what the screen showed below it just
// before it appeared, or as a solid strip, as the system's services allow
// (looked up at run time: DrawBindings()). The windows outlive their
// pieces: hidden, they wait in a pool of their thread for the next popup,
// since making a window costs far more than moving one.

#include <memory>
#include <vector>

#include "controls/toolbar/themed/shadows.h"
#include "gui/dibsection.h"
#include "gui/geometry.h"
#include "gui/handles.h"
#include "gui/win.h"

namespace toolbar {

class TShadow {
  public:
    // Made hidden at the piece's bounds, owned by the application's window,
    // in a pooled window when one is waiting.
    TShadow(const TShadowPiece& piece, int opacity, TShadowStyle style);
    // Hides the window and gives it back to the pool.
    ~TShadow();
    TShadow(const TShadow&) = delete;
    TShadow& operator=(const TShadow&) = delete;

    HWND Handle() const { return window_.Get(); }
    const TShadowPiece& Piece() const { return piece_; }
    TShadowStyle Style() const { return style_; }
    // Places and shows the piece just below `window` without activating it.
    void ShowBehind(HWND window);
    // A blended piece's image: what the screen shows at the piece's place
    // darkened by the piece's alpha.
    void TakeBelow(HDC screen);

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam,
                                       LPARAM lParam) noexcept;
    // Gives the window the piece's image, at the piece's place.
    void PushLayeredImage();
    void Paint(HDC dc);
    void PaintBlended(HDC dc);
    void PaintShown();
    friend class TShadows;

    TShadowPiece piece_;
    int opacity_;
    TShadowStyle style_;
    gui::TWindowHandle window_;
    gui::TDibSection blended_;
};

// The pieces one popup casts.
class TShadows {
  public:
    // Rectangles in screen coordinates; the item rectangle may be empty.
    TShadows(const gui::TRect& parentItem, bool lowColor, int opacity, int size,
             const gui::TRect& popup);
    // Blended pieces first take what the screen shows below them.
    void Show(HWND popup);
    const std::vector<std::unique_ptr<TShadow>>& Pieces() const { return pieces_; }

  private:
    std::vector<std::unique_ptr<TShadow>> pieces_;
};

// Destroys the pooled windows of the calling thread (the library's end).
void DestroyShadowPool();

}  // namespace toolbar
