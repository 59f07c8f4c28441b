// The view's hints: line hints (the tree's own pop-up that shows a row's
// text in full when its cell cuts it off, or the item's hint) and item
// hints (the item's hint published through the application's hint
// system). Also the view's window procedure, where hints are hidden and
// the mouse steps of editing and dragging are taken before the normal
// handling of a message.
#include <algorithm>

#include "controls/common/timers.h"
#include "controls/common/widehint.h"
#include "controls/tree/cellstyle.h"
#include "controls/tree/headersections.h"
#include "controls/tree/tree.h"
#include "controls/tree/treeview.h"
#include "controls/tree/widestrings.h"
#include "gui/application.h"
#include "gui/geometry_win.h"
#include "gui/messages.h"
#include "runtime/strings.h"

namespace controls::tree {

namespace {

// Returns the text before the first '|', or the whole text when it has no bar: "Open|Opens a file"
// gives "Open".
std::u16string UpToBar(const std::u16string& text) {
    return text.substr(0, text.find(u'|'));
}

// Takes every message from WM_MOUSEMOVE to WM_MOUSEWHEEL, plus the non-client move, so that the
// window procedure can hide a line hint whenever the pointer leaves the hinted row.
bool IsMouseMessage(UINT m) {
    return (m >= WM_MOUSEMOVE && m <= WM_MOUSEWHEEL) || m == WM_NCMOUSEMOVE;
}

bool IsKeyMessage(UINT m) {
    return m >= WM_KEYDOWN && m <= WM_KEYLAST;
}

}  // namespace

// ---- the tree's part --------------------------------------------------------------------

void TCustomGtTree::DoShowLineHint(TGtTreeItem* item, TGtHeaderSection* section,
                                   std::u16string& text, TGtHintWindow* hintWindow,
                                   gui::TPoint mousePos, bool& doShowHint) {
    // Without a handler, the text and doShowHint stay as the caller set them.
    if (OnShowLineHint) OnShowLineHint(this, item, section, text, hintWindow, mousePos, doShowHint);
}

// ---- line hints -------------------------------------------------------------------------

void TGtTreeView::HintMouseMove(int x, int y) {
    TCustomGtTree& t = *tree_;
    // During a frame selection neither kind of hint is touched, not even the item hint below.
    if (frameSelecting_) return;
    // A repeated move to the same point does not restart the delay.
    if (t.LineHintMode != shmNone && (x != lastHintPoint_.X || y != lastHintPoint_.Y)) {
        TGtTreeItem* item = GetItemAtY(y);
        // Moving within the hinted row keeps its hint. With HideHintOnMove off, moving over empty
        // space keeps it too; only reaching another row restarts the delay.
        if ((t.HideHintOnMove || item != nullptr) && item != hintedItem_) {
            HideLineHint();
            lastHintPoint_ = {x, y};
            // With no application, or no positive pause, the delay is 1000 ms.
            int pause = gui::Application != nullptr ? gui::Application->HintShortPause : 0;
            if (pause <= 0) pause = 1000;
            common::Timers().Start(&lineHintTimer_, pause, [this] { LineHintTick(); });
        }
    }
    ItemHintMove(x, y);
}

void TGtTreeView::LineHintTick() {
    TCustomGtTree& t = *tree_;
    // A tick while a hint shows means the hide timeout ran out. Otherwise it is the end of the
    // show delay.
    if (hintedItem_ != nullptr) {
        HideLineHint();
        return;
    }
    // An editor at work keeps the hint waiting.
    if (t.IsEditing()) return;
    // Reached only when no editor is open: while one is, the tick returns before this line and the
    // timer is not stopped.
    common::Timers().Stop(&lineHintTimer_);
    if (!t.HandleAllocated() || t.Designing()) return;
    ShowLineHintAt(lastHintPoint_.X, lastHintPoint_.Y);
    // The hide timeout comes from LineHintTimeout, then the application's HintHidePause, then 1000
    // ms, taking the first positive value.
    if (t.HideHintOnTimer && hintedItem_ != nullptr) {
        int timeout = t.LineHintTimeout;
        if (timeout <= 0)
            timeout = gui::Application != nullptr ? gui::Application->HintHidePause : 0;
        if (timeout <= 0) timeout = 1000;
        common::Timers().Start(&lineHintTimer_, timeout, [this] { LineHintTick(); });
    }
}

void TGtTreeView::ShowLineHintAt(int x, int y) {
    TCustomGtTree& t = *tree_;
    int column = -1;
    THitPart part = hpNothing;
    TGtTreeItem* item = GetItemAt(x, y, column, part);
    // A point over no row, or over no part of a row, shows nothing.
    if (item == nullptr || part == hpNothing) return;
    TGtHeaderSection* section = column >= 0 ? t.SectionByIndex(column) : nullptr;
    // Hint-only trees and shmAll show at once; shmLong shows only an item hint or a text that is
    // cut off.
    bool show = t.HintType == shtHintOnly || t.LineHintMode == shmAll;
    if (t.LineHintMode == shmLong && !show) {
        TGtHeaderSection* shown = section;
        const std::u16string text = LineHintText(item, shown);
        if (!item->Hint().empty()) {
            show = true;
        } else if (!text.empty()) {
            // Whether the text shows whole where it is drawn, with the view
            // scrolled as it is.
            const TGtMainCellLayout cell = t.MainCellLayout(item);
            const int tl = cell.Text.Left;
            const int tr = cell.Text.Right;
            const int cw = ClientWidth();
            // v is the right edge of the visible area in scrolled coordinates: a client width of
            // 300 at leftPosition_ 50 sees 50 to 350.
            const int v = cw + leftPosition_;
            gui::TPoint size;
            if (t.ShowColumns() && section != nullptr) {
                t.MeasureCellText(item, column, size);
                const int w = size.X;
                const int right = section->Left() + section->Width();
                // The slack allowed in other columns, e.g. 12 for an indent of 20.
                const int pad = 3 * t.ItemIndent() / 5;
                // A right-aligned text grows leftwards from its right end.
                const bool cut = t.RightAlignedTree() ? tr - w < section->Left() : right < tl + w;
                if (column == t.MainTreeColumn())
                    show = cut || tr > v || tl < leftPosition_;
                else
                    show = section->Width() < w - pad || right - pad > v ||
                           section->Left() + pad < leftPosition_;
            } else {
                // Without columns, the whole cell must fit the client width and lie inside the
                // visible span.
                t.MeasureCellSize(item, -1, size);
                show = size.X > cw || tr > v || tl < leftPosition_;
            }
        }
    }
    // An open hint is never replaced here; it must be hidden first.
    if (show && hintedItem_ == nullptr) ShowLineHint(item, section);
}

// The section is in and out: an empty cell moves it to the main column, so the hint is placed
// there.
std::u16string TGtTreeView::LineHintText(TGtTreeItem* item, TGtHeaderSection*& section) {
    TCustomGtTree& t = *tree_;
    if (t.HintType != shtMainText) {
        const std::u16string hint = item->Hint();
        // shtHintOnly always takes the hint, even an empty one. Other types take a non-empty hint
        // before any text.
        if (t.HintType == shtHintOnly || !hint.empty()) return UpToBar(hint);
    }
    const std::u16string mainText = item->Text();
    if (t.LineHintType == lhtMainTextOnly || !t.ShowColumns() || section == nullptr)
        return mainText;
    const bool cellOnly = t.LineHintType == lhtCellTextOnly;
    const int index = section->Index();
    // A non-virtual item keeps no text for the main column, so later columns shift down one: with
    // main column 1, column 3 reads entry 2 and column 0 reads entry 0.
    const int k = !t.IsVirtual() && index > t.MainTreeColumn() ? index - 1 : index;

    TGtCellStyle scratch;
    const TGtCellStyle* style = nullptr;
    if (item->UseStyles()) {
        if (t.IsVirtual()) {
            // Virtual trees fill a local style through the handler for each request.
            t.DoVirtualStyleNeeded(item, k, &scratch);
            style = &scratch;
        } else {
            style = item->MainStyle();
            // A column's own style replaces the main one only when the main style does not own the
            // properties and the column has a style entry.
            if (index != t.MainTreeColumn() && style != nullptr && !style->OwnerProps() &&
                k < item->StylesCount())
                style = item->Styles(k);
        }
    }
    // A cell drawn as something other than text has no text to show.
    if (style != nullptr && style->Style() != ElhsText) return cellOnly ? u"" : mainText;
    if (index == t.MainTreeColumn()) return mainText;

    // An empty cell shows the main text at the main column, or nothing.
    const auto emptyCell = [&]() -> std::u16string {
        if (cellOnly) return u"";
        section = t.SectionByIndex(t.MainTreeColumn());
        return mainText;
    };
    if (t.IsVirtual()) {
        std::u16string text = t.DoVirtualTextNeeded(item, index);
        return !text.empty() ? text : emptyCell();
    }
    const TGtWideStringList* texts = item->ColumnText();
    // Missing cell texts count as cut off from the data: empty for cell-only hints, otherwise the
    // main text.
    if (texts == nullptr || k >= texts->Count()) return cellOnly ? u"" : mainText;
    std::u16string text = texts->Strings(k);
    return !text.empty() ? text : emptyCell();
}

void TGtTreeView::ShowLineHint(TGtTreeItem* item, TGtHeaderSection* section) {
    TCustomGtTree& t = *tree_;
    if (t.IsEditing() || frameSelecting_) return;
    const int row = RowIndexOf(item);
    if (row < 0) return;
    const gui::TRect rowRect = GetRowRect(row);
    if (rowRect.Bottom <= rowRect.Top) return;
    // The hint window is made on first use and kept for later hints.
    if (hintWindow_ == nullptr) hintWindow_ = std::make_unique<TGtHintWindow>(nullptr);
    std::u16string text = LineHintText(item, section);
    if (text.empty()) return;

    TGtHintWindow& window = *hintWindow_;
    window.Font()->Assign(Font());
    if (t.UseSystemHintColors) {
        window.SetColor(gui::clInfoBk);
        window.Font()->SetColor(gui::clInfoText);
    } else {
        window.SetColor(static_cast<gui::TColor>(t.LineHintColor));
        window.Font()->SetColor(static_cast<gui::TColor>(t.TextColor()));
    }

    // The hint lies over the text where it shows, at its visible left edge
    // while the view is scrolled horizontally.
    int left;
    // A side column's hint starts a fifth of the indent inside the section: left 200, indent 20,
    // scrolled 50 gives 154.
    if (section != nullptr && t.ShowColumns() && section->Index() != t.MainTreeColumn())
        left = section->Left() + t.ItemIndent() / 5 - leftPosition_;
    else
        left = t.MainCellLayout(item).Text.Left - leftPosition_;
    // A text scrolled off the left edge still gets its hint at the view's edge.
    left = std::max(left, 0);
    const auto place = [&](const std::u16string& s) {
        // Measured with a 10000-pixel limit; the bounds are one pixel wider and one lower than the
        // measured size.
        const gui::TRect size = window.CalcHintRectWide(10000, s);
        const gui::TPoint topLeft = ClientToScreen({left, rowRect.Top});
        return gui::TRect{topLeft.X, topLeft.Y, topLeft.X + size.Width() + 1,
                          topLeft.Y + size.Height() - 1};
    };
    gui::TRect bounds = place(text);

    bool doShow = true;
    gui::TPoint mousePos = lastHintPoint_;
    // With columns shown, the point given to the handler is moved down by the header height.
    if (t.ShowColumns()) mousePos.Y += t.HeaderHeight();
    const std::u16string before = text;
    t.DoShowLineHint(item, section, text, &window, mousePos, doShow);
    if (!doShow) return;
    // The handler may rewrite the text; only then are the bounds measured again.
    if (text != before) bounds = place(text);
    // Set only when the hint really shows; the timer and the window procedure treat it as "a hint
    // is open".
    hintedItem_ = item;
    window.ActivateHintWide(bounds, text);
}

void TGtTreeView::HideLineHint() {
    // Cleared before hiding, so a hide with no window made still ends the hint state.
    hintedItem_ = nullptr;
    common::Timers().Stop(&lineHintTimer_);
    if (hintWindow_ != nullptr && hintWindow_->HandleAllocated()) {
        hintWindow_->HideHint();
    }
}

// ---- item hints -------------------------------------------------------------------------

void TGtTreeView::ItemHintMove(int x, int y) {
    TCustomGtTree& t = *tree_;
    // Nothing is done when hints are on but no item hint has been requested yet.
    if (t.Refs().HintItem == nullptr && ShowHint()) return;
    // The tree's own hint is restored first, so that a row without a hint falls back to it.
    const std::string treeHint = runtime::WideToAnsi(t.HintW());
    if (gui::Application != nullptr) gui::Application->SetHint(treeHint);
    SetHint(treeHint);
    int column = -1;
    THitPart part = hpNothing;
    TGtTreeItem* item = GetItemAt(x, y, column, part);
    // Staying on the item already hinted changes nothing more.
    if (item == nullptr || item == t.Refs().HintItem) return;
    const std::u16string hint = item->Hint();
    if (!hint.empty()) {
        const std::string narrow = runtime::WideToAnsi(hint);
        if (gui::Application != nullptr) gui::Application->SetHint(narrow);
        SetHint(narrow);
    }
    // No hint pops up while something is dragged over the view.
    if (ShowHint() && !dragOverActive_ && gui::Application != nullptr)
        gui::Application->ActivateHint(ClientToScreen({x, y}));
}

void TGtTreeView::HintShowRequest(gui::THintInfo& info) {
    TCustomGtTree& t = *tree_;
    int column = -1;
    THitPart part = hpNothing;
    TGtTreeItem* item = GetItemAt(info.CursorPos.X, info.CursorPos.Y, column, part);
    const std::u16string itemHint = item != nullptr ? item->Hint() : std::u16string();
    if (!itemHint.empty()) info.HintStr = runtime::WideToAnsi(itemHint);
    // Recorded even when null; ItemHintMove compares against it.
    t.Refs().HintItem = item;
    std::u16string text = !itemHint.empty() ? itemHint : t.HintW();
    if (text.empty()) {
        info.HintStr.clear();
        return;
    }
    // The text is cut at the bar only when the hint string is the tree hint's short part.
    if (info.HintStr == gui::GetShortHint(runtime::WideToAnsi(t.HintW()))) text = UpToBar(text);
    info.HintStr = common::EncodeWideHint(text);
    // The application shows the encoded wide text in a tree hint window.
    info.HintWindowClass = [](runtime::TComponent* owner) -> std::unique_ptr<gui::THintWindow> {
        return std::make_unique<TGtHintWindow>(owner);
    };
}

// ---- the window procedure ---------------------------------------------------------------

void TGtTreeView::WndProc(gui::TMessage& msg) {
    TCustomGtTree& t = *tree_;
    const UINT m = msg.Msg;
    if (hintedItem_ != nullptr) {
        if (t.HideHintOnMove && IsMouseMessage(m)) {
            gui::TPoint p;
            // Wheel and non-client messages carry no client point, so the cursor position is
            // converted instead.
            if (m >= WM_MOUSEMOVE && m < WM_MOUSEWHEEL) {
                p = gui::PointFromLParam(msg.LParam);
            } else {
                POINT screen;
                GetCursorPos(&screen);
                p = ScreenToClient({screen.x, screen.y});
            }
            int column = -1;
            THitPart part = hpNothing;
            if (GetItemAt(p.X, p.Y, column, part) != hintedItem_) HideLineHint();
        } else if (t.HideHintOnMove && (IsKeyMessage(m) || m == gui::CM_APPKEYDOWN ||
                                        m == gui::CM_APPSYSCOMMAND || m == WM_COMMAND)) {
            HideLineHint();
        }
        // Activation changes and non-client moves hide the hint whatever HideHintOnMove says.
        if (m == gui::CM_ACTIVATE || m == gui::CM_DEACTIVATE || m == WM_NCMOUSEMOVE) HideLineHint();
    }

    switch (m) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            // Any press cancels a pending edit and closes the line hint before the normal
            // handling.
            StopPendingEdit();
            HideLineHint();
            if (m == WM_LBUTTONDOWN) dragStarted_ = false;
            break;
        case WM_LBUTTONUP: {
            StopPendingEdit();
            HideLineHint();
            const gui::TPoint p = gui::PointFromLParam(msg.LParam);
            // The release is handed over in client coordinates, then handled as usual below.
            ClickReleased(p.X, p.Y);
            break;
        }
        case WM_RBUTTONUP:
            StopPendingEdit();
            HideLineHint();
            break;
        case WM_LBUTTONDBLCLK: {
            const gui::TPoint p = gui::PointFromLParam(msg.LParam);
            DoubleClicked(p.X, p.Y);
            break;
        }
        case WM_RBUTTONDBLCLK:
            StopPendingEdit();
            break;
        case WM_MOUSEMOVE: {
            // While a drag object exists, moves skip the tree's own steps and go straight to the
            // inherited handling.
            if (gui::CurrentDragObject() != nullptr) break;
            const gui::TPoint p = gui::PointFromLParam(msg.LParam);
            // A drag that starts here swallows the move: no inherited handling and no hint step.
            if (buttonPressed_ && TryStartDrag(p.X, p.Y)) return;
            // The inherited handling runs before the hint step and returns, so it is not run
            // twice.
            gui::TCustomControl::WndProc(msg);
            HintMouseMove(p.X, p.Y);
            return;
        }
        case WM_KILLFOCUS:
            t.Refs().HintItem = nullptr;
            HideLineHint();
            break;
        case gui::CM_MOUSELEAVE:
            // While editing, leaving the view is swallowed entirely, so the edit keeps its hint
            // state.
            if (t.IsEditing()) return;
            t.Refs().HintItem = nullptr;
            HideLineHint();
            break;
        case gui::CM_HINTSHOW:
            // The hint request is answered fully here, without the inherited handling.
            HintShowRequest(*reinterpret_cast<gui::THintInfo*>(msg.LParam));
            return;
        case gui::CM_DRAG:
            DragNotice(msg);
            return;
        case WM_DESTROY:
            // Interaction ends before the inherited destroy handling runs.
            EndInteraction();
            break;
        default:
            break;
    }
    gui::TCustomControl::WndProc(msg);
}

}  // namespace controls::tree
