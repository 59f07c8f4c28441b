/*
 * Tests the platform-neutral popup animation code against a scripted host. RunPopupAnimation runs
 * on the test thread, and FakeHost stands in for the clock, the cursor and the window. PostStep
 * records every step message with its time, step and finished flag, then clears StepPending the
 * way the window's handler does. Separate table tests check AnimationStepAt, SlideOffset and
 * AnimationFrameFor. TPopupAnimationState is the state the worker and the window share.
 */
#include "controls/toolbar/popups/barpopupanim.h"

#include <gtest/gtest.h>

#include <vector>

namespace toolbar {
namespace {

// A clock that moves only when the worker sleeps, a cursor that follows a
// script by time, and a window that takes each step message at once
// (or never, to see that messages do not pile up).
class FakeHost : public IPopupAnimationHost {
  public:
    // One recorded step message: milliseconds since the start, and the step and finished flag the
    // worker had stored when it posted.
    struct Post {
        int64_t At;
        int Step;
        bool Finished;
    };
    // Must be set, as Prepare does, before the worker runs, because sleeping and posting
    // dereference it.
    TPopupAnimationState* State = nullptr;
    bool WindowAnswers = true;
    // The clock starts at 1000, so `Now - 1000` is the time since the start. The clock-back jump
    // to 0 makes that value negative.
    int64_t Now = 1000;
    std::vector<Post> Posts;
    // The cursor moves to `CursorTo` at `CursorAt` ms after the start.
    int64_t CursorAt = -1;
    gui::TPoint CursorTo;
    // The clock jumps back at this time after the start.
    int64_t ClockBackAt = -1;
    // The window's thread asks for a stop at this time after the start.
    int64_t StopAt = -1;

    int64_t NowMilliseconds() override { return Now; }
    // Time moves only here, so the scripted clock jump and stop request take effect at the
    // worker's next sleep and not in the middle of a step.
    void SleepMilliseconds(int ms) override {
        Now += ms;
        if (ClockBackAt >= 0 && Now - 1000 >= ClockBackAt) {
            Now = 0;
            ClockBackAt = -1;
        }
        if (StopAt >= 0 && Now - 1000 >= StopAt) State->StopRequest = true;
    }
    // {5, 5} equals the LastCursor that Prepare sets, so the cursor counts as unmoved until
    // CursorAt.
    gui::TPoint CursorPos() override {
        return CursorAt >= 0 && Now - 1000 >= CursorAt ? CursorTo : gui::TPoint{5, 5};
    }
    // Without the StepPending reset the worker sees the window as still busy, which is what
    // WindowAnswers = false tests.
    void PostStep(uint32_t sequence) override {
        EXPECT_EQ(sequence, State->Sequence);
        Posts.push_back({Now - 1000, State->Step.load(), State->Finished.load()});
        if (WindowAnswers) State->StepPending = false;
    }
};

void Prepare(TPopupAnimationState& state, FakeHost& host, bool fade) {
    state.Sequence = 7;
    state.Fade = fade;
    state.Duration = fade ? kFadeDuration : kSlideDuration;
    state.Step = fade ? kFadeStartAlpha : 0;
    // Left, top, right, bottom: {150, 150} lies inside this rectangle and {400, 150} lies outside
    // it, which the early-end rows rely on.
    state.ClientRect = {100, 100, 200, 300};
    state.LastCursor = {5, 5};
    host.State = &state;
}

// Expects the fade to finish 140–160 ms in, with at least ten messages. Steps must rise strictly
// from the start alpha, and messages must be at least one tick apart. The last unfinished step
// must be between 240 and kLastAnimationStep.
TEST(PopupAnimationTest, FadeIsOpaqueAbout150MillisecondsAfterStartingAt40) {
    TPopupAnimationState state;
    FakeHost host;
    Prepare(state, host, true);
    RunPopupAnimation(state, host);
    ASSERT_GE(host.Posts.size(), 10u);
    const FakeHost::Post& last = host.Posts.back();
    EXPECT_TRUE(last.Finished);
    EXPECT_GE(last.At, 140);
    EXPECT_LE(last.At, 160);
    int previous = kFadeStartAlpha;
    for (size_t i = 0; i + 1 < host.Posts.size(); ++i) {
        EXPECT_FALSE(host.Posts[i].Finished);
        EXPECT_GT(host.Posts[i].Step, previous);
        previous = host.Posts[i].Step;
        if (i > 0) {
            EXPECT_GE(host.Posts[i].At - host.Posts[i - 1].At, kAnimationTick);
        }
    }
    EXPECT_GE(previous, 240);
    EXPECT_LE(previous, kLastAnimationStep);
}

// Each row is elapsed ms, duration, base and expected step. The rows expect the step to grow from
// the base with time, and expect -1 at the end of the duration, for negative elapsed time and for
// a zero duration.
TEST(PopupAnimationTest, StepAtFollowsTheClock) {
    struct Row {
        int64_t elapsed;
        int duration, base, step;
    } rows[] = {
        {0, kSlideDuration, 0, 0},     {75, kSlideDuration, 0, 127}, {149, kSlideDuration, 0, 253},
        {150, kSlideDuration, 0, -1},  {-1, kSlideDuration, 0, -1},  {0, kFadeDuration, 40, 40},
        {146, kFadeDuration, 40, 252}, {148, kFadeDuration, 40, -1}, {10, 0, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.elapsed);
        EXPECT_EQ(AnimationStepAt(r.elapsed, r.duration, r.base), r.step);
    }
}

// Each way the worker ends early: a stop request, the cursor entering the
// popup, the clock running back. A cursor moving elsewhere goes on.
TEST(PopupAnimationTest, WorkerEndsEarly) {
    struct Row {
        const char* name;
        int64_t stopAt, cursorAt;
        gui::TPoint cursorTo;
        int64_t clockBackAt;
        int64_t endsBy;
    } rows[] = {
        {"stop request", 40, -1, {}, -1, 50},
        {"cursor into the popup", -1, 30, {150, 150}, -1, 40},
        {"cursor elsewhere", -1, 30, {400, 150}, -1, kSlideDuration + kAnimationTick},
        {"clock ran back", -1, -1, {}, 60, 70},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TPopupAnimationState state;
        FakeHost host;
        Prepare(state, host, false);
        host.StopAt = r.stopAt;
        host.CursorAt = r.cursorAt;
        host.CursorTo = r.cursorTo;
        host.ClockBackAt = r.clockBackAt;
        RunPopupAnimation(state, host);
        ASSERT_FALSE(host.Posts.empty());
        EXPECT_TRUE(host.Posts.back().Finished);
        EXPECT_TRUE(state.Finished);
        // After the clock jumps back, the times since the start are negative, so only the finish
        // itself is checked.
        if (r.clockBackAt < 0) {
            EXPECT_LE(host.Posts.back().At, r.endsBy);
            // Each early end must land within two ticks before `endsBy`. For the stop row that is
            // 30–50 ms, because the stop is seen at the sleep reaching 40.
            EXPECT_GE(host.Posts.back().At, r.endsBy - 2 * kAnimationTick);
        }
    }
}

// With the window busy, no further step message is posted until it has
// taken the first; the closing one always goes.
TEST(PopupAnimationTest, OneStepMessageAtATime) {
    TPopupAnimationState state;
    FakeHost host;
    Prepare(state, host, false);
    host.WindowAnswers = false;
    RunPopupAnimation(state, host);
    // The window never clears StepPending, so only the first step and the closing message are
    // posted.
    ASSERT_EQ(host.Posts.size(), 2u);
    EXPECT_FALSE(host.Posts[0].Finished);
    EXPECT_TRUE(host.Posts[1].Finished);
    // The worker keeps advancing Step without posting, so the shared state still reaches a late
    // step.
    EXPECT_GE(state.Step.load(), 230);
}

TEST(PopupAnimationTest, SlideOffsetsForEachDirection) {
    struct Row {
        uint8_t directions;
        int step;
        gui::TPoint offset;
    } rows[] = {
        {adDownward, 0, {0, -80}},
        {adDownward, 255, {0, 0}},
        {adDownward, 128, {0, -40}},
        {adUpward, 0, {0, 80}},
        {adUpward, 128, {0, 40}},
        {adRightward, 0, {-120, 0}},
        {adRightward, 64, {-90, 0}},
        {adLeftward, 0, {120, 0}},
        {adLeftward, 191, {30, 0}},
        {adDownward | adRightward, 0, {-120, -80}},
        {adUpward | adLeftward, 128, {60, 40}},
        {0, 0, {0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.directions) << " step " << r.step);
        // The rows use 120×80. Step 0 gives the full size as the offset and step 255 gives none.
        // For example, downward at step 128 gives -40 of -80, and left plus up at 128 halves both
        // sizes.
        gui::TPoint p = SlideOffset(120, 80, r.step, r.directions);
        EXPECT_EQ(p.X, r.offset.X);
        EXPECT_EQ(p.Y, r.offset.Y);
    }
}

TEST(PopupAnimationTest, FramesFollowTheStateAndIgnoreStaleMessages) {
    TPopupAnimationState state;
    state.Sequence = 3;
    state.Width = 120;
    state.Height = 80;
    state.Directions = adDownward;
    state.Step = 128;

    // Sequence 2 is not the state's 3, so the message counts as stale and draws nothing.
    EXPECT_EQ(AnimationFrameFor(state, 2).Kind, TAnimationFrameKind::Ignore);
    TAnimationFrame slide = AnimationFrameFor(state, 3);
    EXPECT_EQ(slide.Kind, TAnimationFrameKind::Slide);
    EXPECT_EQ(slide.Offset, (gui::TPoint{0, -40}));

    state.Fade = true;
    TAnimationFrame fade = AnimationFrameFor(state, 3);
    EXPECT_EQ(fade.Kind, TAnimationFrameKind::Alpha);
    EXPECT_EQ(fade.Alpha, 128);

    state.Finished = true;
    EXPECT_EQ(AnimationFrameFor(state, 3).Kind, TAnimationFrameKind::Finish);
    // Even a finished state ignores a message whose sequence is not its own.
    EXPECT_EQ(AnimationFrameFor(state, 4).Kind, TAnimationFrameKind::Ignore);
}

}  // namespace
}  // namespace toolbar
