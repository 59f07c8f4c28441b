// The drag and size loops of dockable windows under Wine, driven by real
// input (SendInput) while the loop runs, each gesture watched by a
// deadline that ends the loop and fails the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls/toolbar/docks/dock_win.h"
#include "controls/toolbar/docks/dockable_win.h"
#include "controls/toolbar/docks/dockrows.h"
#include "controls/toolbar/docks/floathost_win.h"
#include "controls/toolbar/docks/floatsize.h"
#include "gui/forms.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"

namespace toolbar {
namespace {

using gui::testing::SendButton;
using gui::testing::SendKey;
using gui::testing::SendMouseMove;
using TStep = gui::testing::TModalScript::TStep;

TStep Do(std::function<void()> action) {
    return [action] {
        action();
        return true;
    };
}

// Five 23x22 buttons: one row docked, wrapped at the floating wrap width.
class TButtonsBar : public TBarCustomDockableWindow {
  public:
    TButtonsBar(runtime::TComponent* owner, std::vector<std::string>& events)
        : TBarCustomDockableWindow(owner), events_(events) {
        OnDockChanging = [this](runtime::TObject*, bool floating, TBarDock* dock) {
            events_.push_back(Name() + " changing " +
                              (floating          ? "floating"
                               : dock != nullptr ? dock->Name()
                                                 : "form"));
        };
        OnDockChanged = [this](runtime::TObject*) { events_.push_back(Name() + " changed"); };
    }
    gui::TSize Layout(int rightX) const {
        const int perRow = rightX <= 0 ? 5 : std::clamp(rightX / 23, 1, 5);
        return {perRow * 23, (5 + perRow - 1) / perRow * 22};
    }
    gui::TSize OrderContents(bool, TBarDockKind, TBarDock*, bool floating) override {
        if (!floating && Chevron && ShrunkSize() > 0)
            return {ShrunkSize() - GetDockedNCArea().Width, 22};
        return Layout(floating ? RightX : 0);
    }
    // With Chevron set, a docked bar gives way down to one button.
    TBarShrinkMode GetShrinkMode() const override {
        return Chevron ? TBarShrinkMode::Chevron : TBarShrinkMode::None;
    }
    void GetMinShrinkSize(int& length) override { length = 23 + GetDockedNCArea().Width; }
    gui::TSize GetBaseSize() override { return Layout(0); }
    void BeginSizing(int edge) override {
        auto* host = FloatingHost();
        const auto sizes = GetFloatingSizes(
            [this](int x) {
                const gui::TSize size = Layout(x);
                return TTrialLayout{size, size.Height / 22};
            },
            1);
        sizing_ = std::make_unique<TFloatingSizing>(
            static_cast<TSizingEdge>(edge), sizes, host->BoundsRect(),
            gui::TSize{host->Width() - Width(), host->Height() - Height()},
            ClientOrigin().X - host->Left(), RightX);
    }
    void AdjustSizingRect(gui::TRect& rect, const gui::TRect& proposed) override {
        rect = sizing_->Adjust(proposed);
        LastSizingRect = rect;
    }
    void BeforeSizeApplied() override { RightX = sizing_->FloatingRightX(); }
    void EndSizing() override { sizing_.reset(); }

    int RightX = 0;
    bool Chevron = false;
    // The rectangle the size loop last asked for.
    gui::TRect LastSizingRect;

  private:
    std::vector<std::string>& events_;
    std::unique_ptr<TFloatingSizing> sizing_;
};

gui::TRect ScreenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right, r.bottom};
}

class DragLoopTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gui::testing::EnsureGui(); }
    void SetUp() override {
        form_ = new gui::TForm(nullptr);
        form_->SetBounds(200, 150, 500, 300);
        top_ = NewDock("TopDock");
        second_ = NewDock("SecondDock");
        bar_ = NewBar("Bar", top_);
        other_ = NewBar("Other", second_);
        combo_ = new gui::TComboBox(form_);
        combo_->SetParent(bar_);
        combo_->SetBounds(2, 0, 40, 22);
        combo_->Items()->Add("one");
        combo_->Items()->Add("two");
        combo_->SetItemIndex(1);
        // Everything docked before the form shows, as a form loaded from
        // its layout has it.
        form_->Show();
        gui::testing::Pump();
        events_.clear();
    }
    void TearDown() override {
        delete form_;
        SendMouseMove({5, 5});
        gui::testing::Pump();
    }
    TBarDock* NewDock(const char* name) {
        auto* dock = new TBarDock(form_);
        dock->SetName(name);
        dock->SetParent(form_);
        return dock;
    }
    TButtonsBar* NewBar(const char* name, TBarDock* dock) {
        auto* bar = new TButtonsBar(form_, events_);
        bar->SetName(name);
        bar->SetParent(dock);
        return bar;
    }
    // A point on the drag handle of a docked window, in screen coordinates.
    static gui::TPoint Grip(TBarCustomDockableWindow& w) {
        const gui::TRect r = ScreenRect(w.WindowHandle());
        return {r.Left + 3, r.Top + 10};
    }
    // Presses at `at` and runs the steps inside the loop the press starts;
    // false when the deadline passed first.
    bool Gesture(gui::TPoint at, std::vector<TStep> steps) {
        SendMouseMove(at);
        gui::testing::Pump();
        // The loop holds the capture while it runs.
        steps.insert(steps.begin(), [] { return GetCapture() != nullptr; });
        gui::testing::TModalScript script(std::move(steps), [] {
            SendKey(VK_ESCAPE, true);
            SendKey(VK_ESCAPE, false);
            SendButton(runtime::mbLeft, false);
        });
        SendButton(runtime::mbLeft, true);
        gui::testing::PumpUntil([&] { return script.Finished() || script.Failed(); });
        gui::testing::PumpUntil(
            [&] { return !bar_->Dragging && !other_->Dragging && GetCapture() == nullptr; });
        if (script.Failed()) ADD_FAILURE() << "step " << script.FailedStep() << " timed out";
        return !script.Failed();
    }
    HWND Host() const {
        return bar_->FloatingHost() != nullptr ? bar_->FloatingHost()->WindowHandle() : nullptr;
    }
    // Floats the bar with its host at `at`; the host's screen rectangle.
    gui::TRect FloatBar(gui::TPoint at = {300, 500}) {
        bar_->SetFloatingPosition({at.X, at.Y, at.X, at.Y});
        bar_->SetFloating(true);
        gui::testing::Pump();
        return ScreenRect(Host());
    }
    // Whether window updates are locked now (Wine allows one lock at a time).
    bool UpdatesLocked() const {
        if (!LockWindowUpdate(form_->Handle())) return true;
        LockWindowUpdate(nullptr);
        return false;
    }
    // The bar is still docked where it was at `start`, and no move began.
    void ExpectUnmoved(const gui::TRect& start) const {
        EXPECT_EQ(bar_->CurrentDock(), top_);
        EXPECT_FALSE(bar_->Floating());
        EXPECT_EQ(ScreenRect(bar_->WindowHandle()), start);
        EXPECT_TRUE(events_.empty());
    }
    // The middle of a host's right frame edge.
    static gui::TPoint RightEdge(const gui::TRect& r) {
        return {r.Right - 2, (r.Top + r.Bottom) / 2};
    }

    gui::TForm* form_ = nullptr;
    TBarDock* top_ = nullptr;
    TBarDock* second_ = nullptr;
    TButtonsBar* bar_ = nullptr;
    TButtonsBar* other_ = nullptr;
    gui::TComboBox* combo_ = nullptr;
    std::vector<std::string> events_;
};

TEST_F(DragLoopTest, DraggedToTheOtherDockKeepingItsWindow) {
    const HWND window = bar_->WindowHandle();
    const HWND combo = combo_->WindowHandle();
    const gui::TRect second = ScreenRect(second_->WindowHandle());
    // Into the second dock's row, grabbed 10 pixels down its handle.
    const gui::TPoint drop{second.Left + 200, second.Top + 14};
    ASSERT_TRUE(Gesture(Grip(*bar_), {Do([=] { SendMouseMove(drop); }),
                                      [this] { return bar_->CurrentDock() == second_; },
                                      Do([] { SendButton(runtime::mbLeft, false); })}));
    EXPECT_EQ(bar_->CurrentDock(), second_);
    EXPECT_EQ(bar_->EffectiveRow(), 0);
    EXPECT_EQ(other_->EffectiveRow(), 0);
    EXPECT_EQ(bar_->WindowHandle(), window);
    EXPECT_EQ(combo_->WindowHandle(), combo);
    EXPECT_EQ(combo_->ItemIndex(), 1);
    EXPECT_EQ(bar_->LastDock(), second_);
    EXPECT_EQ(bar_->DockRow(), 0) << "the drop wrote its row back";
    EXPECT_GT(bar_->DockPos(), other_->DockPos());
    const std::vector<std::string> expected{"Bar changing SecondDock", "Bar changed"};
    EXPECT_EQ(events_, expected);
    EXPECT_FALSE(bar_->Dragging);
}

TEST_F(DragLoopTest, TheQuarterRuleMakesANewRowOrJoinsOne) {
    // The other bar, grabbed 10 pixels down, dropped with its centre in the
    // first quarter of the top dock's row: a new row above it.
    const gui::TRect top = ScreenRect(top_->WindowHandle());
    ASSERT_TRUE(Gesture(Grip(*other_), {Do([=] {
                                            SendMouseMove({top.Left + 250, top.Top - 5});
                                        }),
                                        [this] { return other_->CurrentDock() == top_; },
                                        Do([] { SendButton(runtime::mbLeft, false); })}));
    ASSERT_EQ(other_->CurrentDock(), top_);
    EXPECT_EQ(other_->EffectiveRow(), 0);
    EXPECT_EQ(bar_->EffectiveRow(), 1);
    EXPECT_EQ(top_->Height(), 2 * 26);

    // Dropped in the middle half of the first row: it joins that row.
    const gui::TRect again = ScreenRect(top_->WindowHandle());
    ASSERT_TRUE(Gesture(Grip(*bar_), {Do([=] {
                                          SendMouseMove({again.Left + 300, again.Top + 5});
                                      }),
                                      [this] { return bar_->EffectiveRow() == 0; },
                                      Do([] { SendButton(runtime::mbLeft, false); })}));
    EXPECT_EQ(bar_->EffectiveRow(), 0);
    EXPECT_EQ(other_->EffectiveRow(), 0);
    EXPECT_EQ(top_->Height(), 26);
}

TEST_F(DragLoopTest, FloatedCtrlKeepsItFloatingAndEscapeRestoresAnOutlineDrag) {
    const HWND window = bar_->WindowHandle();
    const gui::TRect formRect = ScreenRect(form_->Handle());
    const gui::TPoint away{formRect.Left + 150, formRect.Bottom + 120};
    const gui::TRect second = ScreenRect(second_->WindowHandle());
    const gui::TPoint overSecond{second.Left + 250, second.Top + 14};
    ASSERT_TRUE(Gesture(
        Grip(*bar_),
        {Do([=] { SendMouseMove(away); }), [this] { return bar_->Floating(); },
         // Ctrl held: over a dock it stays floating.
         Do([] { SendKey(VK_CONTROL, true); }), Do([=] { SendMouseMove(overSecond); }),
         [=] {
             POINT p;
             GetCursorPos(&p);
             return p.x == overSecond.X && p.y == overSecond.Y;
         },
         [this] { return bar_->Floating(); },
         // Ctrl let go: it docks without the mouse moving.
         Do([] { SendKey(VK_CONTROL, false); }), [this] { return bar_->CurrentDock() == second_; },
         Do([=] { SendMouseMove(away); }), [this] { return bar_->Floating(); },
         Do([] { SendButton(runtime::mbLeft, false); })}));
    ASSERT_TRUE(bar_->Floating());
    EXPECT_EQ(bar_->WindowHandle(), window);
    EXPECT_EQ(GetParent(window), Host());
    const gui::TRect floated = ScreenRect(Host());
    // With the bar gone from the top dock the second one moved up.
    const gui::TRect secondNow = ScreenRect(second_->WindowHandle());
    const gui::TPoint overSecondNow{secondNow.Left + 250, secondNow.Top + 14};

    // An outline drag shows nothing of the window until it ends: the
    // desktop is locked meanwhile (one lock at a time under Wine), and
    // Escape leaves everything as it was.
    bar_->SetSmoothDrag(false);
    bool lockedDuring = false;
    const gui::TPoint caption{floated.Left + 30, floated.Top + 8};
    ASSERT_TRUE(Gesture(caption, {Do([=] { SendMouseMove(overSecondNow); }),
                                  Do([&] { lockedDuring = UpdatesLocked(); }), Do([] {
                                      SendKey(VK_ESCAPE, true);
                                      SendKey(VK_ESCAPE, false);
                                  }),
                                  [this] { return !bar_->Dragging; },
                                  Do([] { SendButton(runtime::mbLeft, false); })}));
    EXPECT_TRUE(lockedDuring);
    EXPECT_FALSE(UpdatesLocked()) << "unlocked again";
    EXPECT_TRUE(bar_->Floating());
    EXPECT_EQ(ScreenRect(Host()), floated);

    // The same outline drag released over the dock docks it there (pressed
    // elsewhere on the caption: the same spot again would be a double
    // click, which docks by itself).
    ASSERT_TRUE(
        Gesture({caption.X + 20, caption.Y}, {Do([=] { SendMouseMove(overSecondNow); }),
                                              Do([] { SendButton(runtime::mbLeft, false); })}));
    EXPECT_EQ(bar_->CurrentDock(), second_);
    EXPECT_EQ(bar_->WindowHandle(), window);
    EXPECT_EQ(bar_->FloatingHost(), nullptr);
}

TEST_F(DragLoopTest, SizingAFloatingWindowSnapsToWholeLayouts) {
    const gui::TRect start = FloatBar();
    ASSERT_EQ(bar_->ClientWidth(), 5 * 23);
    // The middle of the right edge, then 30 pixels in: the widest two-row
    // layout that fits is three buttons wide.
    const gui::TPoint edge = RightEdge(start);
    ASSERT_TRUE(Gesture(edge, {Do([=] {
                                   SendMouseMove({edge.X - 30, edge.Y});
                               }),
                               [this] { return bar_->ClientWidth() != 5 * 23; },
                               Do([] { SendButton(runtime::mbLeft, false); })}));
    gui::testing::Pump();
    EXPECT_EQ(bar_->RightX, 3 * 23);
    EXPECT_EQ(bar_->ClientWidth(), 3 * 23);
    EXPECT_EQ(bar_->ClientHeight(), 2 * 22);
    const gui::TRect sized = ScreenRect(Host());
    EXPECT_EQ(sized.Left, start.Left) << "the left edge stays";
    EXPECT_EQ(sized.Width(), start.Width() - 2 * 23);
}

TEST_F(DragLoopTest, BarsDockedInAHiddenFormShowWithItAndAClosedOneStaysClosed) {
    EXPECT_TRUE(IsWindowVisible(bar_->WindowHandle()));
    EXPECT_TRUE(IsWindowVisible(other_->WindowHandle()));
    other_->CloseWindow();
    form_->Hide();
    // Docked while the form is hidden but has its window.
    TButtonsBar* late = NewBar("Late", second_);
    ASSERT_TRUE(late->HandleAllocated());
    form_->Show();
    gui::testing::Pump();
    EXPECT_TRUE(IsWindowVisible(late->WindowHandle()));
    EXPECT_TRUE(IsWindowVisible(bar_->WindowHandle()));
    EXPECT_FALSE(other_->Visible());
    EXPECT_FALSE(IsWindowVisible(other_->WindowHandle()));
}

// The records the dock hands to its row layout for the bars of `dock`,
// from what the bars show.
std::vector<TDockRowWindow> RowRecords(const std::vector<TButtonsBar*>& bars) {
    std::vector<TDockRowWindow> records;
    for (TButtonsBar* bar : bars) {
        TDockRowWindow r;
        r.DockRow = bar->DockRow();
        r.DockPos = bar->DockPos();
        r.Visible = true;
        r.Dragging = bar->Dragging;
        r.Slide = bar->Slide;
        r.ShrinkMode = bar->GetShrinkMode();
        r.BaseSize = bar->GetBaseSize();
        r.DockedNCArea = bar->GetDockedNCArea();
        r.MinShrinkSize = 23 + r.DockedNCArea.Width;
        r.ClientSize = {bar->ClientWidth(), bar->ClientHeight()};
        r.ShrunkSize = bar->ShrunkSize();
        records.push_back(r);
    }
    return records;
}

TEST_F(DragLoopTest, ABarSlidesAlongItsOverflowingRowWithoutPassingItsNeighbour) {
    bar_->Chevron = true;
    other_->Chevron = true;
    other_->SetCurrentDock(top_);
    // Two bars of 125 pixels in 200: the first gives way to the second.
    form_->SetClientWidth(200);
    gui::testing::Pump();
    ASSERT_EQ(other_->EffectiveRow(), 0);
    const int row = top_->Height();
    const gui::TPoint g = Grip(*other_);
    struct TSeen {
        bool Slide = false;
        bool SizeCursor = false;
        gui::TRect Bar, Other;
        std::vector<TDockRowWindow> Records;
    } seen;
    auto rect = [](TButtonsBar* b) { return b->BoundsRect(); };
    // Along the row past the slide threshold, then far left and down by
    // most of a row: sliding keeps the row and the order.
    ASSERT_TRUE(Gesture(
        g, {Do([=] {
                SendMouseMove({g.X - 12, g.Y});
            }),
            [this] { return other_->Slide; }, Do([=] {
                SendMouseMove({g.X - 150, g.Y + row - 4});
            }),
            [=] {
                POINT p;
                GetCursorPos(&p);
                return std::abs(p.x - (g.X - 150)) <= 1 && std::abs(p.y - (g.Y + row - 4)) <= 1;
            },
            // The move reached the loop once the bar asks for its new place.
            [&] { return other_->DockPos() < 40; }, Do([&] {
                seen = {other_->Slide, GetCursor() == LoadCursorW(nullptr, IDC_SIZEWE), rect(bar_),
                        rect(other_), RowRecords({bar_, other_})};
            }),
            Do([] { SendButton(runtime::mbLeft, false); })}));
    EXPECT_TRUE(seen.Slide);
    EXPECT_TRUE(seen.SizeCursor);
    // Where the row layout puts them for what they asked.
    TDockRowsParams params;
    params.AvailableLength = top_->ClientWidth();
    LayoutRows(seen.Records, params, [](const TDockRowWindow& r, size_t) {
        return gui::TSize{r.ShrunkSize - r.DockedNCArea.Width, 22};
    });
    const auto boundsOf = [](const TDockRowWindow& r) {
        return gui::TRect{r.Bounds.X, r.Bounds.Y, r.Bounds.X + r.Bounds.Width,
                          r.Bounds.Y + r.Bounds.Height};
    };
    EXPECT_EQ(seen.Bar, boundsOf(seen.Records[0]));
    EXPECT_EQ(seen.Other, boundsOf(seen.Records[1]));
    EXPECT_LE(seen.Bar.Right, seen.Other.Left) << "the neighbour was passed";
    EXPECT_LE(seen.Other.Right, top_->ClientWidth());
    // Dropped: the same row, the same order, the places written back.
    EXPECT_EQ(top_->Height(), row);
    EXPECT_EQ(bar_->EffectiveRow(), 0);
    EXPECT_EQ(other_->EffectiveRow(), 0);
    EXPECT_FALSE(other_->Slide);
    EXPECT_LE(bar_->Left() + bar_->Width(), other_->Left());
    EXPECT_EQ(other_->DockPos(), other_->Left());
}

TEST_F(DragLoopTest, AnOutlineSizeIsDrawnOnTheLockedDesktopAndAppliedAtRelease) {
    bar_->SetSmoothDrag(false);
    const gui::TRect start = FloatBar();
    const gui::TPoint edge = RightEdge(start);
    const gui::TPoint in{edge.X - 30, edge.Y};
    bool lockedDuring = false;
    gui::TRect during;
    ASSERT_TRUE(Gesture(edge, {Do([=] { SendMouseMove(in); }),
                               [this] { return bar_->LastSizingRect.Width() != 0; }, Do([&] {
                                   lockedDuring = UpdatesLocked();
                                   during = ScreenRect(Host());
                               }),
                               Do([] { SendButton(runtime::mbLeft, false); })}));
    EXPECT_TRUE(lockedDuring);
    EXPECT_EQ(during, start) << "only the outline follows the mouse";
    EXPECT_FALSE(UpdatesLocked()) << "unlocked again";
    gui::testing::Pump();
    EXPECT_EQ(bar_->RightX, 3 * 23);
    EXPECT_EQ(bar_->ClientWidth(), 3 * 23);
    const gui::TRect sized = ScreenRect(Host());
    EXPECT_EQ(sized.Left, start.Left);
    EXPECT_EQ(sized.Width(), start.Width() - 2 * 23);
}

TEST_F(DragLoopTest, AWindowThatCannotFloatShowsNoEntryOffTheDocksAndStaysDocked) {
    bar_->SetDockMode(dmCannotFloat);
    const gui::TRect start = ScreenRect(bar_->WindowHandle());
    const gui::TRect formRect = ScreenRect(form_->Handle());
    const gui::TPoint away{formRect.Left + 150, formRect.Bottom + 120};
    bool dockedDuring = false;
    ASSERT_TRUE(Gesture(Grip(*bar_), {Do([=] { SendMouseMove(away); }),
                                      [] { return GetCursor() == LoadCursorW(nullptr, IDC_NO); },
                                      Do([&] { dockedDuring = bar_->CurrentDock() == top_; }),
                                      Do([] { SendButton(runtime::mbLeft, false); })}));
    EXPECT_TRUE(dockedDuring);
    ExpectUnmoved(start);
    EXPECT_EQ(bar_->FloatingHost(), nullptr);
}

TEST_F(DragLoopTest, LosingTheCaptureEndsEitherLoopLeavingTheWindowWhereItWas) {
    // An outline drag over the other dock when another window takes the
    // capture: no drop.
    bar_->SetSmoothDrag(false);
    const gui::TRect start = ScreenRect(bar_->WindowHandle());
    const gui::TRect second = ScreenRect(second_->WindowHandle());
    const gui::TPoint over{second.Left + 200, second.Top + 14};
    bool overSecond = false;
    second_->OnRequestDock = [&](runtime::TObject*, TBarCustomDockableWindow*, bool&) {
        overSecond = true;
    };
    ASSERT_TRUE(Gesture(Grip(*bar_), {Do([=] { SendMouseMove(over); }), [&] { return overSecond; },
                                      Do([this] { SetCapture(form_->Handle()); }),
                                      [this] { return !bar_->Dragging; }, Do([] {
                                          ReleaseCapture();
                                          SendButton(runtime::mbLeft, false);
                                      })}));
    ExpectUnmoved(start);
    EXPECT_FALSE(UpdatesLocked()) << "the desktop was unlocked";

    // An outline size cancelled by WM_CANCELMODE: the size stays.
    const gui::TRect floated = FloatBar();
    const gui::TPoint edge = RightEdge(floated);
    const gui::TPoint in{edge.X - 30, edge.Y};
    bar_->LastSizingRect = {};
    ASSERT_TRUE(Gesture(
        edge,
        {Do([=] { SendMouseMove(in); }), [this] { return bar_->LastSizingRect.Width() != 0; },
         Do([] { SendMessageW(GetCapture(), WM_CANCELMODE, 0, 0); }),
         [] { return GetCapture() == nullptr; }, Do([] { SendButton(runtime::mbLeft, false); })}));
    gui::testing::Pump();
    EXPECT_EQ(ScreenRect(Host()), floated);
    EXPECT_EQ(bar_->ClientWidth(), 5 * 23);
    EXPECT_FALSE(UpdatesLocked()) << "the desktop was unlocked";
}

}  // namespace
}  // namespace toolbar
