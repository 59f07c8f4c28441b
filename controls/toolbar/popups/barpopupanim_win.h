#pragma once

// A popup window's fade or slide on Windows: its image is captured once, a
// worker thread (RunPopupAnimation) paces the steps, and the window's thread
// draws each one by layered-window alpha or by a growing window region. One
// animation runs per GUI thread; starting another finishes it first.

#include <cstdint>

#include "gui/win.h"

namespace toolbar {

inline constexpr UINT AnimationStepMessage = 0x955;  // LParam: the sequence number
inline constexpr UINT AnimationEndedMessage = 0x956;

// Starts the animation of a window about to be shown; fading needs
// UpdateLayeredWindow, without which it slides in `directions` instead.
void StartPopupAnimation(HWND window, bool fade, uint8_t directions);
// Finishes the running animation if it belongs to `window` (any for
// nullptr): waits for the worker, shows the whole image, posts
// AnimationEndedMessage.
void FinishPopupAnimation(HWND window);
// The window's handling of AnimationStepMessage.
void PopupAnimationStep(HWND window, LPARAM sequence);
// Whether an animation of `window` (any for nullptr) runs on this thread.
bool PopupAnimationRunning(HWND window);

// UpdateLayeredWindow as looked up in user32; tests replace it (nullptr:
// missing) and put the looked-up one back with RestoreUpdateLayeredWindow.
using TUpdateLayeredWindowProc = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                               BLENDFUNCTION*, DWORD);
void SetUpdateLayeredWindowProc(TUpdateLayeredWindowProc proc);
void RestoreUpdateLayeredWindow();

}  // namespace toolbar
