/*
 * Runs the capture-held message loop of a drag or size gesture and keeps a halftone outline on the
 * locked desktop. RunMouseLoop handles mouse and key messages itself and dispatches only the rest;
 * TDesktopOutline pairs each drawing with a second inversion of the frame shown before.
 */
#include "controls/toolbar/docks/mouseloop_win.h"

#include "controls/toolbar/items/barcommon_win.h"

namespace toolbar {

bool RunMouseLoop(HWND window, gui::TPoint start, const TMouseLoopHandlers& handlers) {
    gui::TPoint last = start;
    MSG msg;
    while (handlers.Alive() && GetCapture() == window) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            // The quit message was taken out of the queue, so it is posted again for the outer
            // loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        switch (msg.message) {
            case WM_KEYDOWN:
            case WM_KEYUP:
                if (handlers.Key(msg)) return false;
                break;
            case WM_MOUSEMOVE: {
                const DWORD at = GetMessagePos();
                // GetMessagePos packs screen coordinates; the short casts keep negative ones on
                // monitors left of or above the primary.
                const gui::TPoint pos{static_cast<short>(LOWORD(at)),
                                      static_cast<short>(HIWORD(at))};
                // Repeated positions are dropped, so Moved runs only on real motion.
                if (pos == last) break;
                last = pos;
                handlers.Moved(pos);
                break;
            }
            case WM_LBUTTONUP:
                return true;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                return false;
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP:
            case WM_RBUTTONDBLCLK:
            case WM_MBUTTONDOWN:
            case WM_MBUTTONUP:
            case WM_MBUTTONDBLCLK:
                // Other buttons are swallowed, not dispatched, while the gesture holds the
                // capture.
                break;
            default:
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                break;
        }
    }
    return false;
}

TDesktopOutline::TDesktopOutline() {
    LockWindowUpdate(GetDesktopWindow());
    // DCX_LOCKWINDOWUPDATE lets this DC draw on the desktop while its updates are locked.
    desktop_ =
        gui::TWindowDC(GetDesktopWindow(), nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    brush_ = CreateHalftoneBrush();
}

TDesktopOutline::~TDesktopOutline() {
    if (shown_) Move(nullptr, {});
    // The DC is released before the lock is lifted.
    desktop_.Reset();
    LockWindowUpdate(nullptr);
}

void TDesktopOutline::Move(const gui::TRect* to, gui::TSize thickness) {
    // The old frame is passed with the thickness it was drawn at, so inverting it again erases it.
    DrawInvertFrames(desktop_.Get(), to, shown_ ? &rect_ : nullptr, brush_.Get(), brush_.Get(),
                     thickness_, thickness);
    shown_ = to != nullptr;
    if (to != nullptr) rect_ = *to;
    thickness_ = thickness;
}

}  // namespace toolbar
