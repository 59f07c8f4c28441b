#pragma once

// A watch on what the screen shows, for benchmarks that time a click to the
// pixels the user sees. A thread of its own presses the button as the
// user's input arrives (SendInput) and reads a rectangle of the screen from
// the display until it shows what it should, while the thread that owns
// the windows only takes its messages, a menu's own loop among them. The
// whole way from the input to the display is timed, whoever's code lies in
// between, so that two implementations of one gesture are timed alike.
//
// Under Wine a window paints into a copy of itself that reaches the display
// when its thread waits for input: what this watch reads is what the user
// would see, not what was drawn.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "gui/dibsection.h"
#include "gui/geometry.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "gui/testing.h"

namespace bench {

// How long a picture holds still before it counts as what a gesture shows:
// far longer than a paint, far shorter than a hint's delay.
constexpr std::chrono::milliseconds kStill{300};
// A gesture whose picture has not come by then is counted as missed.
constexpr std::chrono::milliseconds kGiveUp{5000};
// How long an Escape is given to end a menu's loop before the next one (a
// menu opened from its bar takes two: its popup's, then the bar's).
constexpr std::chrono::milliseconds kEscapeWait{300};

// A rectangle of the screen as the display shows it, 0x00RRGGBB.
struct TScreenPicture {
    gui::TRect Bounds;
    std::vector<uint32_t> Pixels;
    friend bool operator==(const TScreenPicture&, const TScreenPicture&) = default;
};

// Reads one rectangle of the screen again and again into the same image.
class TScreenReader {
  public:
    explicit TScreenReader(const gui::TRect& bounds)
        : bounds_(bounds), screen_(nullptr), image_(bounds.Width(), bounds.Height()) {}

    TScreenPicture Read() {
        Fetch();
        const uint32_t* pixels = image_.Pixels();
        TScreenPicture picture{bounds_, {pixels, pixels + Count()}};
        for (uint32_t& pixel : picture.Pixels) pixel &= 0xFFFFFF;
        return picture;
    }
    bool Shows(const TScreenPicture& picture) {
        Fetch();
        const uint32_t* pixels = image_.Pixels();
        return picture.Bounds == bounds_ &&
               std::equal(picture.Pixels.begin(), picture.Pixels.end(), pixels, pixels + Count(),
                          [](uint32_t want, uint32_t shown) { return want == (shown & 0xFFFFFF); });
    }

  private:
    size_t Count() const { return size_t(bounds_.Width()) * size_t(bounds_.Height()); }
    void Fetch() {
        BitBlt(image_.DC(), 0, 0, bounds_.Width(), bounds_.Height(), screen_.Get(), bounds_.Left,
               bounds_.Top, SRCCOPY);
        GdiFlush();
    }

    gui::TRect bounds_;
    gui::TWindowDC screen_;
    gui::TDibSection image_;
};

// The visible top-level windows of a thread.
inline std::vector<HWND> VisibleWindows(DWORD thread) {
    std::vector<HWND> windows;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM found) {
            if (IsWindowVisible(window))
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

inline bool HoldsTheMouse(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) && info.hwndCapture != nullptr;
}

// Moves the pointer to the screen point and waits until it is there.
inline void MovePointer(gui::TPoint to) {
    gui::testing::SendMouseMove(to);
    gui::testing::PumpUntil([&] {
        POINT at{};
        return GetCursorPos(&at) && at.x == to.X && at.y == to.Y;
    });
}

// Runs `watch` on a thread of its own right after it pressed and released
// the left button where the pointer is, then ends the menu loop the click
// started (Escape whenever this thread holds the mouse, until it is back
// here); meanwhile this thread takes its messages, the click's among them.
// A click follows the one before it after the double-click time, as the
// user's do: sooner, the system would make the two a double click.
inline void ClickWatched(
    const std::function<void(std::chrono::steady_clock::time_point pressed)>& watch) {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point lastPress;
    const auto apart = std::chrono::milliseconds(GetDoubleClickTime());
    gui::testing::PumpUntil([&] { return Clock::now() - lastPress > apart; }, 60000);
    const DWORD owner = GetCurrentThreadId();
    std::atomic<bool> watched{false}, back{false};
    std::thread watcher([&] {
        const Clock::time_point pressed = Clock::now();
        gui::testing::SendButton(runtime::mbLeft, true);
        gui::testing::SendButton(runtime::mbLeft, false);
        watch(pressed);
        watched = true;
        while (!back) {
            if (!HoldsTheMouse(owner)) {
                Sleep(1);
                continue;
            }
            gui::testing::SendKeyPress(VK_ESCAPE);
            const Clock::time_point sent = Clock::now();
            while (HoldsTheMouse(owner) && Clock::now() - sent < kEscapeWait) Sleep(1);
        }
    });
    // Back once the click is handled (none of its input waits) and whatever
    // loop it started has ended.
    gui::testing::PumpUntil(
        [&] {
            return watched.load() && !HoldsTheMouse(owner) &&
                   HIWORD(GetQueueStatus(QS_MOUSEBUTTON)) == 0;
        },
        60000);
    back = true;
    watcher.join();
    lastPress = Clock::now();
}

// The picture of `bounds` once it has held still for kStill, this thread
// taking its messages meanwhile.
inline TScreenPicture SettledPicture(const gui::TRect& bounds) {
    using Clock = std::chrono::steady_clock;
    TScreenReader reader(bounds);
    TScreenPicture last = reader.Read();
    for (Clock::time_point since = Clock::now(); Clock::now() - since < kStill;) {
        gui::testing::PumpUntil([] { return false; }, 5);
        TScreenPicture now = reader.Read();
        if (now == last) continue;
        last = std::move(now);
        since = Clock::now();
    }
    return last;
}

// What a click where the pointer is shows: the windows this thread showed
// for it and `beside` (the place clicked, say), as they look once they and
// their picture have held still for kStill; nothing when no window showed.
inline std::optional<TScreenPicture> ClickAndSettle(const gui::TRect& beside) {
    using Clock = std::chrono::steady_clock;
    const DWORD owner = GetCurrentThreadId();
    const std::vector<HWND> before = VisibleWindows(owner);
    const gui::TRect screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    std::optional<TScreenPicture> settled;
    ClickWatched([&](Clock::time_point pressed) {
        TScreenPicture last;
        for (Clock::time_point since = Clock::now();
             Clock::now() - pressed < kGiveUp && Clock::now() - since < kStill;) {
            Sleep(5);
            gui::TRect bounds;
            for (HWND window : VisibleWindows(owner)) {
                if (std::find(before.begin(), before.end(), window) != before.end()) continue;
                RECT r{};
                GetWindowRect(window, &r);
                bounds = bounds.Union(gui::ToTRect(r));
            }
            bounds = bounds.Intersect(screen);
            if (bounds.IsEmpty()) {
                since = Clock::now();
                continue;
            }
            TScreenPicture now = TScreenReader(bounds.Union(beside).Intersect(screen)).Read();
            if (now == last) continue;
            last = std::move(now);
            since = Clock::now();
        }
        if (!last.Bounds.IsEmpty() && Clock::now() - pressed < kGiveUp) settled = std::move(last);
    });
    return settled;
}

// Takes this thread's messages until the screen shows `picture`; false when
// it did not within kGiveUp.
inline bool PumpUntilShown(const TScreenPicture& picture) {
    TScreenReader reader(picture.Bounds);
    return gui::testing::PumpUntil([&] { return reader.Shows(picture); },
                                   int(std::chrono::milliseconds(kGiveUp).count()));
}

// A click timed to the screen: milliseconds from the press to the picture
// on the screen, and how many times the screen was read meanwhile (the
// time over the reads is the watch's resolution).
struct TClickTime {
    double Milliseconds = 0;
    int Reads = 0;
};

// Clicks where the pointer is and times until the screen shows `shown`;
// nothing when it did not within kGiveUp.
inline std::optional<TClickTime> TimeClickToPicture(const TScreenPicture& shown) {
    using Clock = std::chrono::steady_clock;
    std::optional<TClickTime> time;
    // Made before the press; read by the watch's thread alone.
    TScreenReader reader(shown.Bounds);
    ClickWatched([&](Clock::time_point pressed) {
        int reads = 0;
        for (;;) {
            ++reads;
            const bool seen = reader.Shows(shown);
            const Clock::time_point now = Clock::now();
            if (seen)
                time = TClickTime{std::chrono::duration<double, std::milli>(now - pressed).count(),
                                  reads};
            if (seen || now - pressed >= kGiveUp) return;
            // A read takes the display, which the window's thread needs to
            // show its paint: read after read without a pause, the watch
            // slows what it watches several times over.
            Sleep(1);
        }
    });
    return time;
}

}  // namespace bench
