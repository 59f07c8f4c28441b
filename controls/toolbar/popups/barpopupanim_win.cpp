/*
 * Animates a popup window's appearance on Windows. StartPopupAnimation prints the whole window
 * into a memory bitmap and hides it behind alpha or an empty region. It then shows the window and
 * starts a worker thread that runs RunPopupAnimation through WindowHost. The worker sends
 * AnimationStepMessage, and PopupAnimationStep turns each one into an alpha change or a moved
 * region and blit on the window's thread. FinishPopupAnimation stops and joins the worker. Restore
 * then puts back the window's style or region, draws the whole image and sends
 * AnimationEndedMessage. State lives per thread in `current`.
 */
#include "controls/toolbar/popups/barpopupanim_win.h"

#include <memory>
#include <system_error>
#include <thread>

#include "controls/toolbar/popups/barpopupanim.h"
#include "gui/handles.h"

namespace toolbar {

namespace {

// Uses GetModuleHandleW, which doesn't load the DLL. The result is nullptr if user32 isn't loaded
// or doesn't export the function.
TUpdateLayeredWindowProc LookUpUpdateLayeredWindow() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 == nullptr ? nullptr
                             : reinterpret_cast<TUpdateLayeredWindowProc>(reinterpret_cast<void*>(
                                   GetProcAddress(user32, "UpdateLayeredWindow")));
}

// A function-local static, looked up on first use. It is shared by all threads, so
// SetUpdateLayeredWindowProc affects every thread's next animation.
TUpdateLayeredWindowProc& UpdateLayeredWindowEntry() {
    static TUpdateLayeredWindowProc entry = LookUpUpdateLayeredWindow();
    return entry;
}

// Shows the window without moving, sizing, activating or redrawing it. SWP_ASYNCWINDOWPOS keeps
// the call from waiting when the window belongs to another thread.
constexpr UINT kShowAsync = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW |
                            SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_ASYNCWINDOWPOS;
static_assert(kShowAsync == 0x425F);

// Runs on the worker thread; only PostStep touches the window.
class WindowHost : public IPopupAnimationHost {
  public:
    explicit WindowHost(HWND window) : window_(window) {}
    int64_t NowMilliseconds() override { return int64_t(GetTickCount64()); }
    void SleepMilliseconds(int ms) override { Sleep(DWORD(ms)); }
    gui::TPoint CursorPos() override {
        POINT p{};
        GetCursorPos(&p);
        return {p.x, p.y};
    }
    void PostStep(uint32_t sequence) override {
        // SendNotifyMessageW doesn't wait for a window on another thread. The sequence rides in
        // LPARAM so that AnimationFrameFor can drop messages from an earlier animation.
        SendNotifyMessageW(window_, AnimationStepMessage, 0, LPARAM(sequence));
    }

  private:
    HWND window_;
};

// The running animation of this thread: the state shared with the worker,
// and the captured image with the device contexts, which only this thread
// touches, and only while the worker runs or before it is joined.
struct Animation {
    // Kept on the heap so the worker's raw pointer stays valid until Restore, which runs only
    // after the join.
    std::unique_ptr<TPopupAnimationState> State;
    std::thread Worker;
    HWND Window = nullptr;
    // Declared so that the memory DC goes before the bitmap it may hold.
    gui::TWindowDC WindowDC;
    gui::TBitmapHandle Bitmap;
    gui::TDCHandle MemoryDC;
    // The bitmap the memory DC held first; Restore selects it back before the handles are freed.
    HGDIOBJ OldBitmap = nullptr;
};

// A thread that ends with an animation running still waits for its worker.
struct ThreadAnimation : Animation {
    ~ThreadAnimation() {
        // Runs when the thread ends. The stop request comes first, so the worker can end its loop
        // and the join can return.
        if (State != nullptr) State->StopRequest = true;
        if (Worker.joinable()) Worker.join();
    }
};

thread_local ThreadAnimation current;
// Increases with each start, so a late step message from a finished animation carries a sequence
// that is no longer current.
thread_local uint32_t animationCounter = 0;

// The start passes the captured image and the window's position. Steps pass no source, which
// changes only the blend alpha. Without the looked-up function nothing happens.
void SetAlpha(HWND window, HDC source, POINT* at, SIZE* size, BYTE alpha) {
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
    POINT origin{0, 0};
    if (auto update = UpdateLayeredWindowEntry())
        update(window, nullptr, at, size, source, source != nullptr ? &origin : nullptr, 0, &blend,
               ULW_ALPHA);
}

void SetRegion(HWND window, int left, int top, int right, int bottom) {
    // The window owns the region once it took it.
    gui::TRegionHandle region(CreateRectRgn(left, top, right, bottom));
    // On success the window owns the region, so Release keeps the handle from deleting it. On
    // failure the handle deletes it.
    if (region && SetWindowRgn(window, region.Get(), FALSE)) (void)region.Release();
}

// Puts the window back as it is without animation and frees the capture.
void Restore(Animation& a) {
    // Callers must have joined the worker or never started it. Move-assigning over a joinable
    // std::thread in the reset below would call std::terminate.
    HWND window = a.Window;
    if (a.State->Fade)
        SetWindowLongPtrW(window, GWL_EXSTYLE,
                          GetWindowLongPtrW(window, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_LAYERED));
    else
        SetWindowRgn(window, nullptr, FALSE);
    // Draws the full captured image at the window's origin, so the final state appears at once.
    BitBlt(a.WindowDC.Get(), 0, 0, a.State->Width, a.State->Height, a.MemoryDC.Get(), 0, 0,
           SRCCOPY);
    SelectObject(a.MemoryDC.Get(), a.OldBitmap);
    // Resets only the Animation part, destroying members in reverse order: MemoryDC, then Bitmap,
    // then WindowDC. State is freed, so later step messages find nullptr.
    static_cast<Animation&>(a) = Animation{};
    SendNotifyMessageW(window, AnimationEndedMessage, 0, 0);
}

}  // namespace

void SetUpdateLayeredWindowProc(TUpdateLayeredWindowProc proc) {
    UpdateLayeredWindowEntry() = proc;
}

void RestoreUpdateLayeredWindow() {
    UpdateLayeredWindowEntry() = LookUpUpdateLayeredWindow();
}

// A worker counts as running until it is joined, even after its loop has ended.
bool PopupAnimationRunning(HWND window) {
    return current.Worker.joinable() && (window == nullptr || window == current.Window);
}

void StartPopupAnimation(HWND window, bool fade, uint8_t directions) {
    // Only one animation per thread: any running one is finished and restored first.
    FinishPopupAnimation(nullptr);
    Animation& a = current;
    a.State = std::make_unique<TPopupAnimationState>();
    TPopupAnimationState& s = *a.State;
    s.Sequence = ++animationCounter;
    a.Window = window;
    // Without UpdateLayeredWindow the request falls back to a slide.
    s.Fade = fade && UpdateLayeredWindowEntry() != nullptr;
    s.Directions = directions;
    POINT cursor{};
    GetCursorPos(&cursor);
    // The starting cursor position, so the worker can tell whether the cursor has moved.
    s.LastCursor = {cursor.x, cursor.y};
    RECT client{};
    GetClientRect(window, &client);
    // Maps the client rectangle to screen coordinates, matching GetCursorPos.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    s.ClientRect = {client.left, client.top, client.right, client.bottom};

    RECT bounds{};
    GetWindowRect(window, &bounds);
    // The whole window, non-client area included, because the DC below is DCX_WINDOW and the print
    // includes PRF_NONCLIENT.
    s.Width = bounds.right - bounds.left;
    s.Height = bounds.bottom - bounds.top;
    a.WindowDC = gui::TWindowDC(window, nullptr, DCX_WINDOW | DCX_CACHE);
    a.Bitmap = gui::TBitmapHandle(CreateCompatibleBitmap(a.WindowDC.Get(), s.Width, s.Height));
    a.MemoryDC = gui::TDCHandle(CreateCompatibleDC(a.WindowDC.Get()));
    a.OldBitmap = SelectObject(a.MemoryDC.Get(), a.Bitmap.Get());
    // WM_PRINT paints synchronously into the memory bitmap. A paint-triggered FinishPopupAnimation
    // does nothing here, because Worker isn't joinable yet.
    SendMessageW(window, WM_PRINT, WPARAM(a.MemoryDC.Get()),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);

    // Layered from the start with the captured image at the starting alpha, so the window never
    // shows fully opaque before the first step.
    if (s.Fade) {
        SetWindowLongPtrW(window, GWL_EXSTYLE,
                          GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
        s.Duration = kFadeDuration;
        s.Step = kFadeStartAlpha;
        POINT at{bounds.left, bounds.top};
        SIZE size{s.Width, s.Height};
        SetAlpha(window, a.MemoryDC.Get(), &at, &size, kFadeStartAlpha);
    } else {
        s.Duration = kSlideDuration;
        s.Step = 0;
        // An empty region keeps the shown window invisible until the first slide step.
        SetRegion(window, 0, 0, 0, 0);
    }
    SetWindowPos(window, nullptr, 0, 0, 0, 0, kShowAsync);

    // If the thread can't start, Restore shows the full window at once and still sends the ended
    // message.
    try {
        a.Worker = std::thread([state = a.State.get(), window] {
            WindowHost host(window);
            RunPopupAnimation(*state, host);
        });
    } catch (const std::system_error&) {
        Restore(a);
    }
}

void FinishPopupAnimation(HWND window) {
    Animation& a = current;
    // Only a started worker makes an animation: while it is being set up,
    // the capture's own painting must not tear it down.
    if (!a.Worker.joinable() || (window != nullptr && window != a.Window)) return;
    // The stop request must come before the join, or the join would wait for the whole animation.
    a.State->StopRequest = true;
    // The worker must be gone before the device contexts it paces go.
    a.Worker.join();
    Restore(a);
}

void PopupAnimationStep(HWND window, LPARAM sequence) {
    Animation& a = current;
    // After Restore, State is nullptr, so late step messages are dropped here.
    if (a.State == nullptr || window != a.Window) return;
    const TAnimationFrame frame = AnimationFrameFor(*a.State, uint32_t(sequence));
    switch (frame.Kind) {
        case TAnimationFrameKind::Ignore:
            return;
        case TAnimationFrameKind::Finish:
            FinishPopupAnimation(window);
            return;
        case TAnimationFrameKind::Alpha:
            SetAlpha(window, nullptr, nullptr, nullptr, BYTE(frame.Alpha));
            break;
        case TAnimationFrameKind::Slide: {
            const int w = a.State->Width, h = a.State->Height;
            const int dx = frame.Offset.X, dy = frame.Offset.Y;
            // The region and the image move by the same offset. For example, downward with height
            // 80 at step 128 gives dy = -40. The visible rows 0–40 then show image rows 40–80, as
            // if the popup slides down.
            SetRegion(window, dx, dy, dx + w, dy + h);
            BitBlt(a.WindowDC.Get(), dx, dy, w, h, a.MemoryDC.Get(), 0, 0, SRCCOPY);
            break;
        }
    }
    // The worker may post the next step only now. Ignore and Finish return before this point, so a
    // stale message doesn't unblock the worker.
    a.State->StepPending = false;
}

}  // namespace toolbar
