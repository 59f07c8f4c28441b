// Drag and drop under Wine: when a drag of rows starts, the drop target
// that follows the pointer, the events the tree relays, the drag cursors,
// the image of the dragged rows, scrolling at the edge and expanding a
// row the pointer rests on.
#include <gtest/gtest.h>

#include <string>

#include "controls/tree/interacttest_win.h"
#include "controls/tree/treedrag.h"
#include "gui/extctrls.h"
#include "gui/graphic.h"
#include "gui/imagelist.h"
#include "gui/screen.h"

namespace controls::tree {
namespace {

using testing::TakeLog;

// Each test starts with six rows and dragging allowed. The handlers write the drag events into
// log_ as short phrases, and OnDragOver reports the fixture's Accepts flag as its answer.
class GtTreeDrag : public testing::GtInteractTest {
  protected:
    void SetUp() override {
        GtInteractTest::SetUp();
        AddRows(6);
        tree_->DragAllowed = true;
        // Only dsDragEnter is logged, so the many moves of one drag add a single "enter" entry.
        // The accept answer is still set on every call, including moves and leaves.
        tree_->OnDragOver = [this](runtime::TObject*, runtime::TObject* source, int, int,
                                   gui::TDragState state, bool& accept) {
            if (state == gui::dsDragEnter) log_.Add(std::string("enter from ") + NameOf(source));
            accept = Accepts;
        };
        tree_->OnDragDrop = [this](runtime::TObject*, runtime::TObject* source, int, int) {
            log_.Add(std::string("drop from ") + NameOf(source) + " on " + TargetText());
        };
        tree_->OnEndDrag = [this](runtime::TObject*, runtime::TObject* target, int, int) {
            log_.Add(std::string("end on ") + NameOf(target));
        };
    }

    // Cancels any drag a failed assertion left running, then pumps so the cancelling messages and
    // end events are delivered within this test.
    void TearDown() override {
        gui::CancelDrag();
        gui::testing::Pump();
    }

    // Names a drag source or target for the log: the fixture's tree is "tree", null is "nothing",
    // and any other object is "other".
    const char* NameOf(runtime::TObject* object) const {
        return object == tree_ ? "tree" : object == nullptr ? "nothing" : "other";
    }
    // Gives the text of the view's current drop target, or "none" when the view has none.
    std::string TargetText() const {
        return View().DropTarget() != nullptr ? runtime::WideToUtf8(View().DropTarget()->Text())
                                              : "none";
    }

    // Presses on the row's text and moves the pointer by (dx, dy).
    void PressAndMove(int row, int dx, int dy) {
        // Sends one press and one move with the left button held. A drag can only start on that
        // move, so (dx, dy) alone decides whether the threshold is crossed.
        const gui::TPoint p = TextPoint(row);
        Post(WM_LBUTTONDOWN, p, MK_LBUTTON);
        Post(WM_MOUSEMOVE, {p.X + dx, p.Y + dy}, MK_LBUTTON);
    }

    // Read on every OnDragOver call; it defaults to true, and the tests shown leave it so.
    bool Accepts = true;
};

// A press on row 1 then one move: (3,2) must not start a drag while (3,4) must, so the threshold
// lies between those two moves.
TEST_F(GtTreeDrag, DragStartsFivepixelsAwayWithASelection) {
    struct Case {
        const char* what;
        TGtDragType type;
        int dx, dy;
        bool starts;
    } cases[] = {
        {"4 pixels", dtKestrin, 3, 2, false},
        {"5 pixels", dtKestrin, 3, 4, true},
        {"class library's drag for both", dtBoth, 0, 5, true},
        {"no OLE drag exists", dtOLE, 0, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree_->DragType = c.type;
        PressAndMove(1, c.dx, c.dy);
        EXPECT_EQ(gui::CurrentDragObject() != nullptr, c.starts);
        // With dtOLE the view still marks the drag as started although no drag object exists,
        // hence the extra term.
        EXPECT_EQ(View().DragStarted(), c.starts || c.type == dtOLE);
        if (c.starts) {
            EXPECT_NE(dynamic_cast<TGtTreeDragObject*>(gui::CurrentDragObject()), nullptr);
            // Starting the drag over the tree itself raises the enter event at once, with the tree
            // as source.
            EXPECT_EQ(TakeLog(log_), "enter from tree");
            gui::CancelDrag();
            gui::testing::Pump();
            // A cancelled drag ends with no target, which NameOf logs as "nothing".
            EXPECT_EQ(TakeLog(log_), "end on nothing");
        }
        // Each case releases the button and drops its leftover log so the next case starts clean.
        Post(WM_LBUTTONUP, TextPoint(1));
        TakeLog(log_);
    }

    // Nothing selected, or dragging not allowed: no drag.
    tree_->DragType = dtKestrin;
    // Row 2 here is pressed with dragging switched off, so even a 10-pixel move must not create a
    // drag object.
    tree_->DragAllowed = false;
    PressAndMove(2, 0, 10);
    EXPECT_EQ(gui::CurrentDragObject(), nullptr);
    Post(WM_LBUTTONUP, TextPoint(2));
}

// A tree whose DragKind is dkDock is docked where it is let go: the dock
// events fire once each, with the control under the pointer (the tree
// itself at its own client point); its drag events do not, and with dkDrag
// it is the other way round.
TEST_F(GtTreeDrag, ADockingTreeRaisesItsDockEventsInsteadOfItsDragEvents) {
    // The panel sits 10 pixels to the right of the tree, so moves posted to it leave the tree
    // entirely.
    auto* other = new gui::TPanel(&form_);
    other->SetParent(&form_);
    other->SetBounds(tree_->Width() + 10, 10, 40, 60);
    gui::testing::Pump();
    // "start" can appear only in the dkDrag case; the dock cases must log "dock" from OnStartDock
    // instead.
    tree_->OnStartDrag = [this](runtime::TObject*, gui::TDragObject*&) { log_.Add("start"); };
    tree_->OnStartDock = [this](runtime::TObject* sender, gui::TDragObject*&) {
        log_.Add(std::string("dock ") + NameOf(sender));
    };
    tree_->OnEndDock = [this](runtime::TObject* sender, runtime::TObject* target, int x, int y) {
        log_.Add(std::string("docked ") + NameOf(sender) + " on " + NameOf(target) + " " +
                 std::to_string(x) + "," + std::to_string(y));
    };
    // The docked position over the tree is reported in the tree's coordinates, so the expected
    // text adds the view's Left and Top offsets to row 3's text point in the view.
    const gui::TPoint row3 = TextPoint(3);
    const std::string onTree =
        std::to_string(row3.X + View().Left()) + "," + std::to_string(row3.Y + View().Top());
    struct Case {
        const char* what;
        gui::TDragKind kind;
        bool overOther;
        std::string log;
    } cases[] = {
        {"docked over another control", gui::dkDock, true, "dock tree, docked tree on other 20,30"},
        {"docked over itself", gui::dkDock, false, "dock tree, docked tree on tree " + onTree},
        {"dragged", gui::dkDrag, true, "start, enter from tree, end on nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree_->SetDragKind(c.kind);
        PressAndMove(1, 0, 8);
        ASSERT_NE(gui::CurrentDragObject(), nullptr);
        // Only dkDock creates a TDragDockObject; dkDrag creates a plain drag object.
        EXPECT_EQ(dynamic_cast<gui::TDragDockObject*>(gui::CurrentDragObject()) != nullptr,
                  c.kind == gui::dkDock);
        if (c.overOther) {
            testing::PostMouse(*other, WM_MOUSEMOVE, 20, 30, MK_LBUTTON);
            testing::PostMouse(*other, WM_LBUTTONUP, 20, 30);
        } else {
            Post(WM_MOUSEMOVE, row3, MK_LBUTTON);
            Post(WM_LBUTTONUP, row3);
        }
        // After each release the drag is over and the view has dropped its target, whichever kind
        // ran.
        EXPECT_EQ(gui::CurrentDragObject(), nullptr);
        EXPECT_EQ(TakeLog(log_), c.log);
        EXPECT_EQ(View().DropTarget(), nullptr);
    }
}

TEST_F(GtTreeDrag, RowDroppedOnAnotherRow) {
    // Collects one entry per OnDragTargetChange call: the item's text, its rectangle's Top, and 1
    // or 0 for whether the pointer's y is at or below that Top.
    std::string targets;
    tree_->OnDragTargetChange = [&](runtime::TObject*, TGtTreeItem* item, gui::TRect rect, int,
                                    int y) {
        targets += (item != nullptr ? runtime::WideToUtf8(item->Text()) : "none") + " " +
                   std::to_string(rect.Top) + "/" + std::to_string(y >= rect.Top) + ", ";
    };
    // A press on row 0 and a 6-pixel move down are enough to start the drag.
    PressAndMove(0, 0, 6);
    ASSERT_NE(gui::CurrentDragObject(), nullptr);
    const gui::TPoint over = TextPoint(3);
    Post(WM_MOUSEMOVE, over, MK_LBUTTON);
    EXPECT_EQ(View().DropTarget(), Item(3));
    EXPECT_TRUE(View().DropAccepted());
    EXPECT_TRUE(View().DragOverActive());
    // The event fires on every move, also while the target stays.
    Post(WM_MOUSEMOVE, {over.X + 1, over.Y}, MK_LBUTTON);
    const std::string top = std::to_string(tree_->GetItemRect(3).Top);
    // Two moves over row 3 give two identical entries, because the event repeats while the target
    // stays the same.
    EXPECT_EQ(targets, "Row 3 " + top + "/1, Row 3 " + top + "/1, ");

    Post(WM_LBUTTONUP, {over.X + 1, over.Y});
    // The drop lands on a row of the tree, so the end event's target is the tree itself.
    EXPECT_EQ(TakeLog(log_), "enter from tree, drop from tree on Row 3, end on tree");
    EXPECT_EQ(View().DropTarget(), nullptr);
    EXPECT_FALSE(View().DragOverActive());
    EXPECT_EQ(gui::CurrentDragObject(), nullptr);

    // A disabled row is no target unless the tree ignores the flag.
    Item(4)->SetEnabled(false);
    // Row 4 is disabled. With IgnoreEnabled false the view must refuse it as a target; with true
    // it takes it.
    for (bool ignore : {false, true}) {
        tree_->IgnoreEnabled = ignore;
        PressAndMove(0, 0, 6);
        Post(WM_MOUSEMOVE, TextPoint(4), MK_LBUTTON);
        EXPECT_EQ(View().DropTarget(), ignore ? Item(4) : nullptr) << ignore;
        gui::CancelDrag();
        gui::testing::Pump();
        // The release after the cancel clears the held button before the next pass.
        Post(WM_LBUTTONUP, TextPoint(4));
    }
}

TEST_F(GtTreeDrag, CursorsSayRefusedMovedOrCopied) {
    // Each of the three drag cursors must be registered with the screen as something other than
    // the default cursor.
    for (int cursor : {crGtDragNoDrop, crGtDragMove, crGtDragCopy})
        EXPECT_NE(gui::Screen->Cursors(static_cast<gui::TCursor>(cursor)),
                  gui::Screen->Cursors(gui::crDefault))
            << cursor;
    TGtTreeDragObject object(tree_);
    // The whole keyboard state is read once and only VK_CONTROL is changed. A byte with 0x80 set
    // means the key is down.
    BYTE state[256];
    GetKeyboardState(state);
    struct Case {
        bool accepted;
        bool ctrl;
        int cursor;
    } cases[] = {{false, false, crGtDragNoDrop},
                 {false, true, crGtDragNoDrop},
                 {true, false, crGtDragMove},
                 {true, true, crGtDragCopy}};
    // A refused drop shows no-drop whether or not Ctrl is held. An accepted one shows move, or
    // copy when Ctrl is held.
    for (const Case& c : cases) {
        state[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        SetKeyboardState(state);
        EXPECT_EQ(object.GetDragCursor(c.accepted, 0, 0), c.cursor) << c.accepted << c.ctrl;
    }
    // Ctrl is released again so later tests do not see it held.
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
    // Dragging another control: the class library's cursor.
    TGtTreeDragObject other(&form_);
    // A drag object for a control other than a tree falls back to the class library's crNoDrop.
    EXPECT_EQ(other.GetDragCursor(false, 0, 0), gui::crNoDrop);
}

TEST_F(GtTreeDrag, ImageShowsTheDraggedRows) {
    // The selection becomes rows 1 and 3, with row 2 unselected between them.
    tree_->SetItemFocused(Item(1));  // which selects it
    Item(3)->SetSelected(true);
    tree_->SetCurrentItem(Item(1));
    gui::testing::Pump();
    const int line = tree_->LineHeight();
    struct Case {
        TDragImgMode mode;
        int height;  // 0: no image
    } cases[] = {{dimNever, 0}, {dimOne, 0}, {dimAll, 3 * line}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        tree_->DragImageMode = c.mode;
        // A press on a member of the selection keeps it whole for the drag.
        PressAndMove(1, 0, 6);
        ASSERT_NE(gui::CurrentDragObject(), nullptr);
        EXPECT_TRUE(Item(3)->Selected());
        gui::TCustomImageList* images = View().GetDragImages();
        EXPECT_EQ(images != nullptr ? images->Height() : 0, c.height);
        if (images != nullptr) {
            // The image's top lines up with row 1's top, so image scan lines map to view y minus
            // ImageTop.
            EXPECT_EQ(View().ImageTop(), View().GetRowRect(1).Top);
            gui::TBitmap image;
            images->GetBitmap(0, image);
            const gui::TPoint text = TextPoint(1);
            // Row 2, between the dragged rows, is left out of the image.
            bool inked = false;
            bool between = false;
            for (int x = 0; x < image.Width(); ++x) {
                // The top byte of each 32-bit pixel is its alpha; a nonzero alpha anywhere on the
                // scan line at row 1's text means something was drawn.
                inked |= (image.ScanLine(text.Y - View().ImageTop())[x] >> 24) != 0;
                between |= (image.ScanLine(line + line / 2)[x] >> 24) != 0;
            }
            EXPECT_TRUE(inked) << "the first row's text";
            EXPECT_FALSE(between);
        }
        gui::CancelDrag();
        gui::testing::Pump();
        Post(WM_LBUTTONUP, TextPoint(1));
        // The selection of rows 1 and 3 is set again before the next mode runs.
        Item(1)->SetSelected(true);
        Item(3)->SetSelected(true);
    }
}

TEST_F(GtTreeDrag, RestingAtTheEdgeScrollsAndOnARowExpandsIt) {
    // Row 2 is given a child so it has something to expand, and 30 more rows make the list tall
    // enough to scroll.
    TGtTreeItem* parent = Item(2);
    tree_->Items().AddChild(parent, u"Child");
    for (int i = 0; i < 30; ++i) tree_->Items().Add(nullptr, u"More");
    gui::testing::Pump();
    tree_->ExpandOnDragOver = true;

    PressAndMove(0, 0, 6);
    ASSERT_NE(gui::CurrentDragObject(), nullptr);
    // Timers are identified by the addresses the view hands out, and timers_ controls them by
    // those keys.
    const void* expand = View().DragExpandTimer();
    Post(WM_MOUSEMOVE, TextPoint(2), MK_LBUTTON);
    // Resting over row 2 arms the expand timer with DragExpandDelay. Firing it expands the row,
    // and the timer does not run again.
    ASSERT_TRUE(timers_.Running(expand));
    EXPECT_EQ(timers_.Interval(expand), tree_->DragExpandDelay);
    timers_.Fire(expand);
    EXPECT_TRUE(parent->Expanded());
    EXPECT_FALSE(timers_.Running(expand));

    // The bottom row: the first step after a second, the next ones at the
    // drag-scroll interval; away from the edge the scrolling stops.
    const void* scroll = View().DragScrollTimer();
    const gui::TRect last = View().GetRowRect(View().RowCount() - 1);
    // The pointer goes 2 pixels above whichever is lower on screen, the last row's bottom or the
    // client's bottom, so it is inside the bottom edge zone.
    const gui::TPoint edge{20, std::min(last.Bottom, View().ClientHeight()) - 2};
    Post(WM_MOUSEMOVE, edge, MK_LBUTTON);
    ASSERT_TRUE(timers_.Running(scroll));
    // The first scroll step waits 1000 ms.
    EXPECT_EQ(timers_.Interval(scroll), 1000);
    for (int step = 1; step <= 2; ++step) {
        timers_.Fire(scroll);
        // Each firing scrolls one row, so TopIndex goes to 1 and then to 2, and the interval
        // switches to DragScrollInterval.
        EXPECT_EQ(View().TopIndex(), step);
        ASSERT_TRUE(timers_.Running(scroll));
        EXPECT_EQ(timers_.Interval(scroll), tree_->DragScrollInterval);
    }
    // Three rows below the top is away from the edge. The next firing does not scroll, so TopIndex
    // stays 2, and the timer stops.
    Post(WM_MOUSEMOVE, TextPoint(View().TopIndex() + 3), MK_LBUTTON);
    timers_.Fire(scroll);
    EXPECT_EQ(View().TopIndex(), 2);
    EXPECT_FALSE(timers_.Running(scroll));
}

}  // namespace
}  // namespace controls::tree
