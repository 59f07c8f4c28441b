#pragma once

// The timing of a popup's fade or slide: a worker thread reads the clock and
// the cursor and tells the window's thread, one message at a time, how far
// the animation has got; the window's thread turns that progress into an
// alpha or a slide offset. The worker's loop and the frame arithmetic are
// here, over a host that gives the clock, the cursor and the message, so
// they run natively with a fake clock; the windows are in the _win half.

#include <atomic>
#include <cstdint>

#include "controls/toolbar/items/barpopupplace.h"
#include "gui/geometry.h"

namespace toolbar {

inline constexpr int kFadeDuration = 175;
inline constexpr int kFadeStartAlpha = 40;
inline constexpr int kSlideDuration = 150;
// The worker looks no more often than this, sleeping in smaller slices.
inline constexpr int kAnimationTick = 10;
inline constexpr int kAnimationSleep = 5;
// The last step a running animation reaches; past it the image is whole.
inline constexpr int kLastAnimationStep = 254;

// The state one animation shares between the window's thread and its
// worker. The window's thread fills the plain fields before the worker
// starts and reads them only; what both write is atomic.
struct TPopupAnimationState {
    uint32_t Sequence = 0;
    int Duration = 0;
    bool Fade = false;
    uint8_t Directions = 0;
    int Width = 0;
    int Height = 0;
    // The popup's client area on the screen: the cursor entering it ends
    // the animation.
    gui::TRect ClientRect;
    // Written by the worker only.
    gui::TPoint LastCursor;

    std::atomic<bool> StopRequest{false};
    std::atomic<int> Step{0};
    std::atomic<bool> Finished{false};
    // A step message is on its way; at most one is.
    std::atomic<bool> StepPending{false};
};

// What the worker reads and does.
class IPopupAnimationHost {
  public:
    virtual ~IPopupAnimationHost() = default;
    virtual int64_t NowMilliseconds() = 0;
    virtual void SleepMilliseconds(int ms) = 0;
    virtual gui::TPoint CursorPos() = 0;
    // Tells the window's thread that the state moved on.
    virtual void PostStep(uint32_t sequence) = 0;
};

// The progress `elapsed` ms into an animation of `duration` ms that starts
// at step `base`; -1 once the animation is over (or the clock ran back).
int AnimationStepAt(int64_t elapsed, int duration, int base);

// The worker: posts steps until the animation is over, stopped, or the
// cursor enters the popup; then marks it finished and posts once more.
void RunPopupAnimation(TPopupAnimationState& state, IPopupAnimationHost& host);

// Where the captured image sits at `step` of a slide in `directions`:
// sliding down it starts a full height above its place, sliding right a
// full width to the left of it.
gui::TPoint SlideOffset(int width, int height, int step, uint8_t directions);

// What the window's thread does with a step message.
enum class TAnimationFrameKind {
    Ignore,  // a message of an earlier animation
    Finish,  // the worker is done: show the whole image
    Alpha,   // fade: the window's constant alpha
    Slide,   // slide: the region and the image at an offset
};
struct TAnimationFrame {
    TAnimationFrameKind Kind = TAnimationFrameKind::Ignore;
    int Alpha = 0;
    gui::TPoint Offset;
};
TAnimationFrame AnimationFrameFor(const TPopupAnimationState& state, uint32_t sequence);

}  // namespace toolbar
