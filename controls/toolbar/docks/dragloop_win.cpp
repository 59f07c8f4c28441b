// The drag loop of dockable windows: while the left button is held the
// window follows the mouse between the docks of its form and the floating
// state, live or as an inverted outline on the desktop. The geometry of
// each step is dockdrag.h's; this file is the loop, the candidates and the
// moves.

#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "controls/toolbar/docks/dockable_win.h"
#include "controls/toolbar/docks/dockdrag.h"
#include "controls/toolbar/docks/floathost_win.h"
#include "controls/toolbar/docks/mouseloop_win.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "gui/geometry_win.h"

namespace toolbar {

namespace {

// What the window would look like on one candidate (dock nullptr: floating).
struct TDragTarget {
    // Dock is nullptr for the floating candidate, which is kept first in the target list. Size is
    // what DragRect is built from when this candidate is under the cursor.
    TBarDock* Dock = nullptr;
    gui::TRect DockRect;  // screen
    gui::TSize Size;      // the window's outer size there
    std::vector<TDragRow> Rows;
};

// Converts the window's screen rectangle into a gui rectangle.
gui::TRect WindowRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// Walks the parent chain, so a control counts as inside itself.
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
    // A dock inside the dragged window, or one not showing, is skipped together with everything
    // below it.
    auto skipped = [&](gui::TControl* c) { return Inside(c, &window) || !c->Showing(); };
    auto consider = [&](TBarDock* dock) {
        // The duplicate check keeps the current dock, which may already be first in the list, from
        // being added again.
        if (dock->AllowsDrag(&window) && window.IsDockableTo(dock) &&
            std::find(docks.begin(), docks.end(), dock) == docks.end())
            docks.push_back(dock);
    };
    static constexpr std::array kOrder{TBarDockPosition::dpTop, TBarDockPosition::dpBottom,
                                       TBarDockPosition::dpLeft, TBarDockPosition::dpRight};
    // For each position the container's children are scanned again, so on each level all top docks
    // come before all bottom ones. A dock's nested docks follow right after the dock itself.
    for (TBarDockPosition position : kOrder) {
        for (int i = 0; i < container.ControlCount(); ++i) {
            auto* dock = dynamic_cast<TBarDock*>(container.Controls(i));
            if (dock == nullptr || skipped(dock) || dock->Position() != position) continue;
            consider(dock);
            CollectDocks(*dock, window, docks);
        }
    }
    // Windowed children that are not docks are searched only after every dock on this level.
    for (int i = 0; i < container.ControlCount(); ++i) {
        auto* child = dynamic_cast<gui::TWinControl*>(container.Controls(i));
        if (child == nullptr || dynamic_cast<TBarDock*>(child) != nullptr || skipped(child))
            continue;
        CollectDocks(*child, window, docks);
    }
}

std::vector<TDragRow> RowsOf(const TBarDock& dock) {
    std::vector<TDragRow> rows;
    // Gives one entry for each effective row from 0 to the highest, so an index into Rows is a row
    // number. Rows with no visible window get thickness 0.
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

// One drag of a dockable window: the candidates fixed at its start, the
// place it started from, and where the window would go now.
class TDragSession {
  public:
    TDragSession(TBarCustomDockableWindow& window, gui::TPoint clientStart);
    void Run();

  private:
    void CollectTargets();
    // Puts the window where the drag rectangle says.
    void Apply(const TDragTarget* to, const gui::TRect& d, gui::TPoint cursor);
    void ApplyDocked(const TDragTarget& to, const gui::TRect& d, gui::TPoint cursor);
    // The target under the cursor and the drag rectangle there, shown as
    // the outline or applied live.
    void Update(gui::TPoint pos, bool dockingDisabled);
    const TDragTarget* TargetAt(gui::TPoint pos, bool dockingDisabled);
    void ShowCursorShape(bool nowhere) const;
    // Control toggles docking; Escape cancels (true).
    bool Key(const MSG& key);
    void Finish();
    void Restore();

    // startDock_, startRow_ and startPos_ are read for slide detection and for Restore, whatever
    // the drag does to the window.
    TBarCustomDockableWindow& w_;
    HWND self_;
    TBarCustomDockableWindow::TAliveGuard alive_;
    TBarDock* const startDock_;
    const int startRow_;
    const int startPos_;
    const bool smooth_;
    const bool cannotFloat_;
    // True only when the window starts docked in a row that was short while it was marked as
    // dragged. Any move to another dock, another row or floating turns it off for good.
    bool slidePossible_ = false;
    // Set while Control is held, which keeps every dock from taking the window.
    bool noDocking_ = false;
    gui::TPoint startCursor_;
    TDragGrab grab_;
    std::vector<TDragTarget> targets_;  // the floating one first
    gui::TSize floatingBorder_;
    int floatingTop_ = 0;
    HCURSOR startCursorShape_ = nullptr;
    std::optional<TDesktopOutline> outline_;  // none while dragging live
    const TDragTarget* target_ = nullptr;     // nullptr: floating
    gui::TRect dragRect_;
    gui::TPoint lastPos_;
    bool finished_ = false;
};

TDragSession::TDragSession(TBarCustomDockableWindow& window, gui::TPoint clientStart)
    : w_(window),
      self_(window.WindowHandle()),
      alive_(window),
      startDock_(window.currentDock_),
      startRow_(window.dockRow_),
      startPos_(window.dockPos_),
      smooth_(window.smoothDrag_),
      cannotFloat_(window.dockMode_ != dmCanFloat) {
    // Dragging is set before the layout below, and RowOverflowed is cleared first because the
    // layout only ever sets it. So slidePossible_ reflects this drag alone.
    w_.Dragging = true;
    w_.Slide = false;
    if (w_.docked_) {
        w_.RowOverflowed = false;
        w_.currentDock_->SetCommitPositions();
        w_.currentDock_->LayoutRows();
        slidePossible_ = w_.RowOverflowed;
    }
    w_.SmoothDragging = smooth_;
    startCursor_ = w_.ClientToScreen(clientStart);
    const gui::TRect outer =
        WindowRectOf(w_.floating_ && w_.Parent() != nullptr ? w_.Parent()->WindowHandle() : self_);
    grab_ = {{startCursor_.X - outer.Left, startCursor_.Y - outer.Top}, outer.Size()};
    // The high bit of GetKeyState is set while the key is down.
    noDocking_ = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    CollectTargets();
    floatingBorder_ = w_.GetFloatingBorderSize();
    floatingTop_ = toolbar::FloatingMargins(w_.FloatingFrame(), FloatingSystemMetrics()).Top;
    FlushPaintMessages();
    // Without smooth dragging, moves are shown as a desktop outline and applied only when the drag
    // ends.
    if (!smooth_) outline_.emplace();
    startCursorShape_ = GetCursor();
    lastPos_ = startCursor_;
}

// A window that may neither float nor change docks gets only its current dock. Otherwise the
// current dock comes first, if it takes the window, followed by the form's docks. The floating
// target is sized as content arranged for floating plus the floating margins. The current dock
// uses the window's present size, and each other dock uses content arranged for that dock plus its
// docked non-client area.
void TDragSession::CollectTargets() {
    std::vector<TBarDock*> docks;
    if (w_.dockMode_ == dmCannotFloatOrChangeDocks) {
        if (w_.docked_) docks.push_back(w_.currentDock_);
    } else {
        if (w_.docked_ && w_.currentDock_->AllowsDrag(&w_) && w_.IsDockableTo(w_.currentDock_))
            docks.push_back(w_.currentDock_);
        if (gui::TCustomForm* form = w_.GetHostForm()) CollectDocks(*form, w_, docks);
    }
    // Called on each candidate before RowsOf reads that dock's rows.
    for (TBarDock* dock : docks) dock->CommitPositions();
    const TBarDockKind kind = DockKindOf(w_.currentDock_, w_.floating_);
    const gui::TRect m = toolbar::FloatingMargins(w_.FloatingFrame(), FloatingSystemMetrics());
    const gui::TSize content = w_.OrderContents(false, kind, nullptr, true);
    targets_.push_back(
        {nullptr, {}, {content.Width + m.Left + m.Right, content.Height + m.Top + m.Bottom}, {}});
    for (TBarDock* dock : docks) {
        TDragTarget t{dock, WindowRectOf(dock->Handle()), {w_.Width(), w_.Height()}, RowsOf(*dock)};
        if (dock != w_.currentDock_) {
            const gui::TSize inside = w_.OrderContents(false, kind, dock, false);
            const gui::TSize nc = DockedNCArea({dock->Vertical(), dock->AllowDrag(),
                                                w_.dragHandleStyle_, w_.closeButtonWhenDocked_});
            t.Size = {inside.Width + nc.Width, inside.Height + nc.Height};
        }
        targets_.push_back(std::move(t));
    }
}

void TDragSession::ApplyDocked(const TDragTarget& to, const gui::TRect& d, gui::TPoint cursor) {
    TBarDock& dock = *to.Dock;
    const bool vertical = dock.Vertical();
    // Moves the drag rectangle into the dock's coordinates, where the row and position are taken.
    const gui::TRect rel = d.Offset(-to.DockRect.Left, -to.DockRect.Top);
    int row = w_.dockRow_;
    bool newRow = false;
    if (!w_.Slide) {
        // The row is chosen by the rectangle's centre across the dock. For example, a rel top of
        // 10 and bottom of 36 give 23. While sliding, the window keeps its row.
        const int centre = vertical ? (rel.Left + rel.Right) / 2 : (rel.Top + rel.Bottom) / 2;
        const TRowMatch m = MatchRow(to.Rows, centre, w_.fullSize_);
        row = m.Row;
        newRow = m.NewRow;
        if (newRow) slidePossible_ = false;
    }
    if (slidePossible_) {
        // A slide can begin only on the starting dock and row, once SlideStarts accepts the
        // cursor's travel from the start.
        if (&dock == startDock_ && row == startRow_) {
            if (SlideStarts(startCursor_, cursor, vertical)) {
                w_.Slide = true;
                ::SetCursor(LoadCursorW(nullptr, vertical ? IDC_SIZENS : IDC_SIZEWE));
            }
        } else {
            slidePossible_ = false;
        }
    }
    w_.dockRow_ = row;
    w_.dockPos_ = vertical ? rel.Top : rel.Left;
    // SmoothDragging is false only after Finish, or when the drag is not smooth, where Apply runs
    // only at the end. So positions are committed on the final apply, not on each live move.
    if (!w_.SmoothDragging) dock.SetCommitPositions();
    w_.NewRowRequest = newRow;
    // NewRowRequest is raised only while the window is reparented or laid out, and it is lowered
    // again even when that throws.
    try {
        if (w_.Parent() != &dock)
            w_.SetParent(&dock);
        else
            dock.LayoutRows();
    } catch (...) {
        w_.NewRowRequest = false;
        throw;
    }
    w_.NewRowRequest = false;
}

void TDragSession::Apply(const TDragTarget* to, const gui::TRect& d, gui::TPoint cursor) {
    if (to != nullptr) {
        ApplyDocked(*to, d, cursor);
    } else {
        // Going floating ends any chance of a slide. SetFloating is called only when the window
        // changes state.
        slidePossible_ = false;
        w_.SetFloatingPosition(d);
        if (!w_.floating_) w_.SetFloating(true);
        w_.KeepOnScreen(true);
    }
    // The moves above may destroy the window, so it is redrawn only while it is still alive and
    // has a handle.
    if (alive_.Alive() && w_.HandleAllocated())
        RedrawWindow(w_.WindowHandle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

const TDragTarget* TDragSession::TargetAt(gui::TPoint pos, bool dockingDisabled) {
    // While sliding, the only target is the starting dock, wherever the cursor is.
    if (w_.Slide) {
        const TDragTarget* to = nullptr;
        for (const TDragTarget& t : targets_)
            if (t.Dock == startDock_) to = &t;
        return to;
    }
    if (dockingDisabled || noDocking_) return nullptr;
    for (const TDragTarget& t : targets_) {
        if (t.Dock == nullptr) continue;
        const gui::TRect d = DragRect(pos, t.Size, grab_);
        if (!DockHitTest(t.DockRect, t.Dock->Vertical(), pos, grab_, d)) continue;
        bool accept = true;
        // Accept starts true and the dock's handler may veto. After a veto the next candidate in
        // collection order is tried.
        t.Dock->OnRequestDock(t.Dock, &w_, accept);
        if (accept) return &t;
    }
    return nullptr;
}

void TDragSession::ShowCursorShape(bool nowhere) const {
    if (nowhere)
        ::SetCursor(LoadCursorW(nullptr, IDC_NO));
    else if (w_.Slide)
        ::SetCursor(LoadCursorW(nullptr, startDock_->Vertical() ? IDC_SIZENS : IDC_SIZEWE));
    else
        ::SetCursor(startCursorShape_);
}

void TDragSession::Update(gui::TPoint pos, bool dockingDisabled) {
    const TDragTarget* to = TargetAt(pos, dockingDisabled);
    // A floating rectangle is built from the cursor clamped to the rectangle of the monitor under
    // it, and it is measured with the floating target at the front.
    if (to == nullptr) pos = ClampPointToRect(pos, MonitorRectOfPoint(pos, true));
    const TDragTarget& measured = to != nullptr ? *to : targets_.front();
    gui::TRect d = DragRect(pos, measured.Size, grab_);
    if (to == nullptr)
        d = KeepFloatingDragRect(d, MonitorRectOfPoint(pos, true), floatingBorder_, floatingTop_);
    // If the window cannot float and no dock takes it, the rectangle is emptied. That shows no
    // outline, moves nothing and sets the no-entry cursor.
    const bool nowhere = cannotFloat_ && to == nullptr;
    if (nowhere) d = {};
    ShowCursorShape(nowhere);
    if (outline_) {
        // The outline is 1 pixel thick over a dock and as thick as the floating border when
        // floating.
        const gui::TSize thickness = to != nullptr ? gui::TSize{1, 1} : floatingBorder_;
        outline_->Move(d.IsEmpty() ? nullptr : &d, thickness);
    } else if (!d.IsEmpty()) {
        Apply(to, d, pos);
    }
    // The last target and rectangle are kept for the final apply in Run.
    target_ = to;
    dragRect_ = d;
}

// Pressing or releasing Control flips noDocking_ and re-evaluates at the last cursor position.
// Only an Escape press cancels the drag.
bool TDragSession::Key(const MSG& key) {
    if (key.wParam == VK_CONTROL) {
        const bool down = key.message == WM_KEYDOWN;
        if (noDocking_ != down) {
            noDocking_ = down;
            Update(lastPos_, false);
        }
        return false;
    }
    return key.wParam == VK_ESCAPE && key.message == WM_KEYDOWN;
}

void TDragSession::Finish() {
    // Finish may run twice, from the catch block after the normal path. The flag makes the second
    // call do nothing.
    if (finished_) return;
    finished_ = true;
    // Capture is released only if this window still holds it.
    if (alive_.Alive() && GetCapture() == w_.WindowHandle()) ReleaseCapture();
    outline_.reset();
    w_.SmoothDragging = false;
}

void TDragSession::Restore() {
    if (!alive_.Alive()) return;
    // A window that ends up not docked gets back the row and position it had at the start.
    if (!w_.docked_) {
        w_.dockRow_ = startRow_;
        w_.dockPos_ = startPos_;
    }
    w_.Dragging = false;
    w_.Slide = false;
    w_.NewRowRequest = false;
}

void TDragSession::Run() {
    try {
        SetCapture(self_);
        // Starts with docking disabled if the window is already floating, so a floating window
        // first follows the cursor as floating.
        Update(startCursor_, w_.floating_);
        const bool accepted = RunMouseLoop(
            self_, startCursor_,
            {[this](gui::TPoint pos) {
                 lastPos_ = pos;
                 Update(pos, false);
             },
             [this](const MSG& key) { return Key(key); }, [this] { return alive_.Alive(); }});
        Finish();
        if (!alive_.Alive()) return;
        // The last move once more, now writing its rows and positions back.
        if (accepted && !dragRect_.IsEmpty()) Apply(target_, dragRect_, lastPos_);
        if (!alive_.Alive()) return;
        if (w_.useLastDock_ && w_.currentDock_ != nullptr) w_.SetLastDock(w_.currentDock_);
        // The floating parent is dropped once the window no longer sits in it.
        if (w_.floatingParent_ != nullptr && w_.Parent() != w_.floatingParent_.get())
            w_.floatingParent_.reset();
    } catch (...) {
        Finish();
        Restore();
        throw;
    }
    Restore();
}

void TBarCustomDockableWindow::MoveLoop(int x, int y) {
    // A window without a handle is not dragged.
    if (WindowHandle() == nullptr) return;
    TDragSession(*this, {x, y}).Run();
}

}  // namespace toolbar
