/*
 * Holds the arithmetic of a popup's fade or slide, apart from any window. RunPopupAnimation, on
 * the worker, turns elapsed time into a step from 0 to 254 and posts it. AnimationFrameFor, on the
 * window's thread, turns that step into an alpha or a slide offset. The two share one
 * TPopupAnimationState.
 */
#include "controls/toolbar/popups/barpopupanim.h"

namespace toolbar {

namespace {

// value × step / 255, rounded as MulDiv rounds.
int Scale(int value, int step) {
    int64_t product = int64_t(value) * step;
    // Adds 127 away from zero before dividing, so halves round outward: Scale(100, 128) is (12800
    // + 127) / 255 = 50.
    int64_t q = (product + (product >= 0 ? 127 : -127)) / 255;
    return int(q);
}

// The offset along one axis: from -extent (or +extent) towards 0.
int AxisOffset(int extent, int step, bool fromNegative, bool fromPositive) {
    // At step 0 the offset is the whole -extent, and it nears 0 as step grows: extent 100 at step
    // 128 gives 50 - 100 = -50.
    if (fromNegative) return Scale(extent, step) - extent;
    if (fromPositive) return extent - Scale(extent, step);
    return 0;
}

}  // namespace

int AnimationStepAt(int64_t elapsed, int duration, int base) {
    if (elapsed < 0 || duration <= 0 || elapsed >= duration) return -1;
    // Progress runs from base over the whole duration: 87 ms of 175 from base 40 gives 22185 / 175
    // = 126, plus 40, so 166.
    int64_t s = elapsed * 255 / duration + base;
    if (s < 0 || s > kLastAnimationStep) return -1;
    return int(s);
}

void RunPopupAnimation(TPopupAnimationState& state, IPopupAnimationHost& host) {
    const int64_t start = host.NowMilliseconds();
    // Starting from the current Step lets a fade begin at a preset alpha rather than at 0.
    const int base = state.Step.load();
    while (!state.StopRequest.load()) {
        const int64_t tick = host.NowMilliseconds();
        int s = AnimationStepAt(tick - start, state.Duration, base);
        if (s < 0) break;
        gui::TPoint cursor = host.CursorPos();
        if (cursor != state.LastCursor) {
            // Only a cursor that has moved can stop the animation, so one resting inside at the
            // start does not end it.
            if (state.ClientRect.Contains(cursor)) break;
            state.LastCursor = cursor;
        }
        if (s > state.Step.load()) {
            state.Step.store(s);
            // The exchange posts only when no step message is pending, so at most one is queued
            // and the window reads the newest Step.
            if (!state.StepPending.exchange(true)) host.PostStep(state.Sequence);
        }
        while (host.NowMilliseconds() - tick < kAnimationTick)
            host.SleepMilliseconds(kAnimationSleep);
    }
    state.Finished.store(true);
    // Posts even when nothing is pending, so the window always sees Finished.
    host.PostStep(state.Sequence);
}

gui::TPoint SlideOffset(int width, int height, int step, uint8_t directions) {
    return {AxisOffset(width, step, directions & adRightward, directions & adLeftward),
            AxisOffset(height, step, directions & adDownward, directions & adUpward)};
}

TAnimationFrame AnimationFrameFor(const TPopupAnimationState& state, uint32_t sequence) {
    TAnimationFrame frame;
    // A message from an earlier animation stays Ignore.
    if (sequence != state.Sequence) return frame;
    if (state.Finished.load()) {
        frame.Kind = TAnimationFrameKind::Finish;
        return frame;
    }
    int step = state.Step.load();
    if (state.Fade) {
        frame.Kind = TAnimationFrameKind::Alpha;
        frame.Alpha = step;
    } else {
        frame.Kind = TAnimationFrameKind::Slide;
        frame.Offset = SlideOffset(state.Width, state.Height, step, state.Directions);
    }
    return frame;
}

}  // namespace toolbar
