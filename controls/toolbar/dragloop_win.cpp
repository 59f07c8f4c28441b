// The drag loop of dockable windows: while the left button is held the
// window follows the mouse between the docks of its form and the floating
// state, live or as an inverted outline on the desktop. The geometry of
// each step is dockdrag.h's; this file is the loop, the candidates and the
// moves.

#include <windows.h>

#include <algorithm>
#include <array>
#include <vector>

#include "controls/toolbar/barcommon_win.h"
#include "controls/toolbar/dockable_win.h"
#include "controls/toolbar/dockdrag.h"
#include "controls/toolbar/floathost_win.h"
#include "controls/toolbar/mouseloop_win.h"
#include "gui/geometry_win.h"

namespace toolbar {

namespace {

// What the window would look like on one candidate (dock nullptr: floating).
struct TDragTarget {
    // nullptr marks the floating candidate, which MoveLoop always builds first and reads as
    // targets.front(); its DockRect and Rows stay empty.
    TBarDock* Dock = nullptr;
    gui::TRect DockRect;  // screen
    gui::TSize Size;      // the window's outer size there
    // One entry per row from 0 up to the dock's highest row, read once before the loop; hit tests
    // and row matching use this snapshot throughout the drag.
    std::vector<TDragRow> Rows;
};

// A failed GetWindowRect leaves the zeroed RECT, so the result is then an empty rectangle at the
// origin.
gui::TRect WindowRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// True when container is control itself or any of its ancestors along Parent().
bool Inside(const gui::TControl* control, const gui::TControl* container) {
    for (; control != nullptr; control = control->Parent())
        if (control == container) return true;
    return false;
}

// The docks of the form in the order the loop tries them: per container its
// own docks by position (top, bottom, left, right), then its other windowed
// children, each searched the same way.
void CollectDocks(gui::TWinControl& container, TBarCustomDockableWindow& window,
                  std::vector<TBarDock*>& docks) {
    // Leaves out the dragged window and everything inside it, so it is never offered a dock within
    // itself, and also every control that is not showing, together with its subtree.
    auto skipped = [&](gui::TControl* c) { return Inside(c, &window) || !c->Showing(); };
    // A dock is added once, and only if it lets this window be dragged in and the window accepts
    // it; the find stops the current dock, which MoveLoop pushes first, from being added twice.
    auto consider = [&](TBarDock* dock) {
        if (dock->AllowsDrag(&window) && window.IsDockableTo(dock) &&
            std::find(docks.begin(), docks.end(), dock) == docks.end())
            docks.push_back(dock);
    };
    static constexpr std::array kOrder{TBarDockPosition::dpTop, TBarDockPosition::dpBottom,
                                       TBarDockPosition::dpLeft, TBarDockPosition::dpRight};
    // The outer loop runs over positions, so a top dock comes before a left dock whatever their
    // child order; each dock's own children are searched right after it.
    for (TBarDockPosition position : kOrder) {
        for (int i = 0; i < container.ControlCount(); ++i) {
            auto* dock = dynamic_cast<TBarDock*>(container.Controls(i));
            if (dock == nullptr || skipped(dock) || dock->Position() != position) continue;
            consider(dock);
            CollectDocks(*dock, window, docks);
        }
    }
    // Windowed children that are not docks are searched only after all four positions at this
    // level, so a container's own docks precede docks deeper inside its panels.
    for (int i = 0; i < container.ControlCount(); ++i) {
        auto* child = dynamic_cast<gui::TWinControl*>(container.Controls(i));
        if (child == nullptr || dynamic_cast<TBarDock*>(child) != nullptr || skipped(child))
            continue;
        CollectDocks(*child, window, docks);
    }
}

// Holds highest + 1 entries, and is empty when the highest row is negative.
std::vector<TDragRow> RowsOf(const TBarDock& dock) {
    std::vector<TDragRow> rows;
    const int highest = dock.GetHighestRow(true);
    for (int r = 0; r <= highest; ++r) {
        bool fullSize = false;
        const int thickness = dock.GetRowThickness(r, fullSize);
        // Kept as the loop always kept them: 16 bits of thickness.
        rows.push_back(UnpackDragRow(PackDragRow({thickness, fullSize})));
    }
    return rows;
}

}  // namespace

// Runs the whole drag from the press at client point (x, y) until the mouse loop ends, and does
// nothing if the window has no handle.
void TBarCustomDockableWindow::MoveLoop(int x, int y) {
    HWND self = WindowHandle();
    if (self == nullptr) return;
    // Handlers called during the drag may destroy the window, so each step after such a call
    // checks alive.Alive() before touching members.
    TAliveGuard alive(*this);

    // The start dock, row and position decide whether a slide may begin, and restore puts the row
    // and position back when the drag ends undocked.
    TBarDock* const startDock = currentDock_;
    const int startRow = dockRow_;
    const int startPos = dockPos_;
    Dragging = true;
    Slide = false;
    bool slidePossible = false;
    // A docked window has its dock lay out its rows first, and a slide is possible only if that
    // layout set RowOverflowed.
    if (docked_) {
        RowOverflowed = false;
        currentDock_->SetCommitPositions();
        currentDock_->LayoutRows();
        slidePossible = RowOverflowed;
    }
    SmoothDragging = smoothDrag_;
    const bool smooth = smoothDrag_;

    const gui::TPoint startCursor = ClientToScreen({x, y});
    // A floating window is measured by its Parent's rectangle, so the grab offset counts from the
    // outer frame; a cursor at (310, 205) over a rectangle starting at (300, 200) gives the offset
    // (10, 5).
    const gui::TRect outer =
        WindowRectOf(floating_ && Parent() != nullptr ? Parent()->WindowHandle() : self);
    const TDragGrab grab{{startCursor.X - outer.Left, startCursor.Y - outer.Top}, outer.Size()};
    // Ctrl held at the press starts the drag with docking off, and the key callback keeps
    // noDocking in step with Ctrl afterwards.
    bool noDocking = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool cannotFloat = dockMode_ != dmCanFloat;

    // The candidates and what the window would be on each.
    std::vector<TBarDock*> docks;
    // In this mode the only candidate is the window's current dock, and a floating window gets
    // none.
    if (dockMode_ == dmCannotFloatOrChangeDocks) {
        if (docked_) docks.push_back(currentDock_);
    } else {
        if (docked_ && currentDock_->AllowsDrag(this) && IsDockableTo(currentDock_))
            docks.push_back(currentDock_);
        if (gui::TCustomForm* form = GetHostForm()) CollectDocks(*form, *this, docks);
    }
    for (TBarDock* dock : docks) dock->CommitPositions();
    const TBarDockKind kind = DockKindOf(currentDock_, floating_);
    std::vector<TDragTarget> targets;
    {
        // The floating size is the contents laid out for floating plus the floating frame's margin
        // on each side.
        const gui::TRect m = toolbar::FloatingMargins(FloatingFrame(), FloatingSystemMetrics());
        const gui::TSize content = OrderContents(false, kind, nullptr, true);
        targets.push_back({nullptr,
                           {},
                           {content.Width + m.Left + m.Right, content.Height + m.Top + m.Bottom},
                           {}});
    }
    for (TBarDock* dock : docks) {
        // The current dock keeps the window's present size; any other dock is measured by laying
        // the contents out for it and adding the docked non-client area for its orientation, drag
        // handle and close button.
        TDragTarget t{dock, WindowRectOf(dock->Handle()), {Width(), Height()}, RowsOf(*dock)};
        if (dock != currentDock_) {
            const gui::TSize content = OrderContents(false, kind, dock, false);
            const gui::TSize nc = DockedNCArea(
                {dock->Vertical(), dock->AllowDrag(), dragHandleStyle_, closeButtonWhenDocked_});
            t.Size = {content.Width + nc.Width, content.Height + nc.Height};
        }
        targets.push_back(std::move(t));
    }
    const gui::TSize floatingBorder = GetFloatingBorderSize();
    const int floatingTop = toolbar::FloatingMargins(FloatingFrame(), FloatingSystemMetrics()).Top;

    FlushPaintMessages();
    HDC desktop = nullptr;
    gui::TBrushHandle outlineBrush;
    // Outline mode locks the desktop against updates, draws through its window DC with a halftone
    // brush, and relies on finish() to release both.
    if (!smooth) {
        LockWindowUpdate(GetDesktopWindow());
        desktop =
            GetDCEx(GetDesktopWindow(), nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
        outlineBrush = CreateHalftoneBrush();
    }

    const HCURSOR startCursorShape = GetCursor();
    const TDragTarget* target = nullptr;  // nullptr: floating
    gui::TRect dragRect;
    bool outlineShown = false;
    gui::TSize outlineThickness;

    // The old and new frames are inverted in one call, so a second inversion erases the first;
    // passing to as nullptr only erases what is shown, and outlineShown with outlineThickness
    // records what is on screen.
    auto moveOutline = [&](const gui::TRect* to, gui::TSize toThickness) {
        const gui::TRect* from = outlineShown ? &dragRect : nullptr;
        DrawInvertFrames(desktop, to, from, outlineBrush.Get(), outlineBrush.Get(),
                         outlineThickness, toThickness);
        outlineShown = to != nullptr;
        outlineThickness = toThickness;
    };

    // Puts the window where the drag rectangle says.
    auto apply = [&](const TDragTarget* to, const gui::TRect& d, gui::TPoint cursor) {
        if (to != nullptr) {
            TBarDock& dock = *to->Dock;
            const bool vertical = dock.Vertical();
            // Unless a slide is running, the row is matched at the centre across the dock: the
            // horizontal centre for a vertical dock, the vertical centre otherwise. A relative
            // rectangle from top 40 to bottom 62 gives 51.
            const gui::TRect rel = d.Offset(-to->DockRect.Left, -to->DockRect.Top);
            int row = dockRow_;
            bool newRow = false;
            if (!Slide) {
                const int centre =
                    vertical ? (rel.Left + rel.Right) / 2 : (rel.Top + rel.Bottom) / 2;
                const TRowMatch m = MatchRow(to->Rows, centre, fullSize_);
                row = m.Row;
                newRow = m.NewRow;
                // Once a new row is requested, sliding stays off for the rest of the drag.
                if (newRow) slidePossible = false;
            }
            // A slide begins only on the start dock and row, once SlideStarts accepts the cursor's
            // travel from the press; reaching any other dock or row clears slidePossible for good.
            if (slidePossible) {
                if (&dock == startDock && row == startRow) {
                    if (SlideStarts(startCursor, cursor, vertical)) {
                        Slide = true;
                        ::SetCursor(LoadCursorW(nullptr, vertical ? IDC_SIZENS : IDC_SIZEWE));
                    }
                } else {
                    slidePossible = false;
                }
            }
            dockRow_ = row;
            dockPos_ = vertical ? rel.Top : rel.Left;
            if (!SmoothDragging) dock.SetCommitPositions();
            // NewRowRequest is raised only for the layout this move triggers and is cleared on
            // every path, including when SetParent or LayoutRows throws.
            NewRowRequest = newRow;
            try {
                // Moving to another dock goes through SetParent, while staying in the same dock
                // only lays out its rows again.
                if (Parent() != &dock)
                    SetParent(&dock);
                else
                    dock.LayoutRows();
            } catch (...) {
                NewRowRequest = false;
                throw;
            }
            NewRowRequest = false;
        } else {
            slidePossible = false;
            SetFloatingPosition(d);
            if (!floating_) SetFloating(true);
            KeepOnScreen(true);
        }
        // apply may call into handlers, so the redraw runs only while the window lives and still
        // has a handle.
        if (alive.Alive() && HandleAllocated())
            RedrawWindow(WindowHandle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    };

    // During a slide the target is always the start dock. Otherwise it is the first docked
    // candidate whose hit test passes and whose OnRequestDock leaves accept true. With no such
    // candidate the window floats.
    auto update = [&](gui::TPoint pos, bool dockingDisabled) {
        const TDragTarget* to = nullptr;
        if (Slide) {
            for (const TDragTarget& t : targets)
                if (t.Dock == startDock) to = &t;
        } else if (!dockingDisabled && !noDocking) {
            for (const TDragTarget& t : targets) {
                if (t.Dock == nullptr) continue;
                const gui::TRect d = DragRect(pos, t.Size, grab);
                if (!DockHitTest(t.DockRect, t.Dock->Vertical(), pos, grab, d)) continue;
                bool accept = true;
                t.Dock->OnRequestDock(t.Dock, this, accept);
                if (accept) {
                    to = &t;
                    break;
                }
            }
        }
        // When floating, the cursor is clamped to its monitor, and the rectangle is kept on that
        // monitor with room for the floating border and top margin.
        if (to == nullptr) pos = ClampPointToRect(pos, MonitorRectOfPoint(pos, true));
        const TDragTarget& measured = to != nullptr ? *to : targets.front();
        gui::TRect d = DragRect(pos, measured.Size, grab);
        if (to == nullptr)
            d = KeepFloatingDragRect(d, MonitorRectOfPoint(pos, true), floatingBorder, floatingTop);
        // A window that cannot float, over no dock, gets an empty rectangle: no outline is drawn,
        // no move is made, and the drop changes nothing.
        if (cannotFloat && to == nullptr) {
            d = {};
            ::SetCursor(LoadCursorW(nullptr, IDC_NO));
        } else if (Slide) {
            ::SetCursor(LoadCursorW(nullptr, startDock->Vertical() ? IDC_SIZENS : IDC_SIZEWE));
        } else {
            ::SetCursor(startCursorShape);
        }
        if (!smooth) {
            // The outline is one pixel thick over a dock and as thick as the floating border when
            // floating.
            const gui::TSize thickness = to != nullptr ? gui::TSize{1, 1} : floatingBorder;
            moveOutline(d.IsEmpty() ? nullptr : &d, thickness);
        } else if (!d.IsEmpty()) {
            apply(to, d, pos);
        }
        // target and dragRect hold the last step, which the drop replays.
        target = to;
        dragRect = d;
    };

    bool accepted = false;
    bool finished = false;
    // The finished flag makes this run only once whether it is reached normally or from the catch.
    // Capture is released only while the window still holds it, and any outline is erased before
    // the desktop DC and lock are released.
    auto finish = [&] {
        if (finished) return;
        finished = true;
        if (alive.Alive() && GetCapture() == WindowHandle()) ReleaseCapture();
        if (!smooth) {
            if (outlineShown) moveOutline(nullptr, {});
            ReleaseDC(GetDesktopWindow(), desktop);
            LockWindowUpdate(nullptr);
        }
        SmoothDragging = false;
    };
    // An undocked window gets its start row and position back; the drag flags are cleared in every
    // case.
    auto restore = [&] {
        if (!alive.Alive()) return;
        if (!docked_) {
            dockRow_ = startRow;
            dockPos_ = startPos;
        }
        Dragging = false;
        Slide = false;
        NewRowRequest = false;
    };

    try {
        SetCapture(self);
        // The first step uses the press point, with docking disabled for it when the window is
        // floating.
        update(startCursor, floating_);
        gui::TPoint lastPos = startCursor;
        // Mouse moves update the target; Ctrl up or down toggles docking and refreshes at the last
        // position without ending the loop; the key callback returns true only for Escape pressed;
        // the third callback reports whether the window still lives.
        accepted = RunMouseLoop(self, startCursor,
                                {[&](gui::TPoint pos) {
                                     lastPos = pos;
                                     update(pos, false);
                                 },
                                 [&](const MSG& key) {
                                     if (key.wParam == VK_CONTROL) {
                                         const bool down = key.message == WM_KEYDOWN;
                                         if (noDocking != down) {
                                             noDocking = down;
                                             update(lastPos, false);
                                         }
                                         return false;
                                     }
                                     return key.wParam == VK_ESCAPE && key.message == WM_KEYDOWN;
                                 },
                                 [&] { return alive.Alive(); }});
        // The outline and desktop lock are gone before the drop is applied, so the final move runs
        // on an unlocked desktop.
        finish();
        if (!alive.Alive()) return;
        // The last move once more, now writing its rows and positions back.
        if (accepted && !dragRect.IsEmpty()) apply(target, dragRect, lastPos);
        if (!alive.Alive()) return;
        // The dock the window ended in is recorded as its last dock only when useLastDock_ is set.
        if (useLastDock_ && currentDock_ != nullptr) SetLastDock(currentDock_);
        // A floating host that no longer holds the window is released.
        if (floatingParent_ != nullptr && Parent() != floatingParent_.get())
            floatingParent_.reset();
    } catch (...) {
        finish();
        restore();
        throw;
    }
    restore();
}

}  // namespace toolbar
