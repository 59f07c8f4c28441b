/*
 * Keeps a check state for each list item in entries_, a vector that runs parallel to the list's
 * items, and draws every item itself. The owner-draw style hands painting to CNDrawItem, which
 * reads each state from entries_. The item hooks insert into, erase from or rebuild entries_
 * before handing on to the base class, so the vector stays in the list's order. A left click in
 * the check column or the space key moves a state on through ToggleByUser, which repaints through
 * SetState and then fires OnClickCheck; setting a state from code fires nothing.
 */
#include "gui/checklst.h"

#include <algorithm>
#include <deque>
#include <map>

#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "runtime/exceptions.h"
#include "runtime/list.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

RUNTIME_BEGIN_CLASS(TCheckListBox, TCustomListBox)
RUNTIME_PROPERTY(AllowGrayed, AllowGrayed, SetAllowGrayed).Default(false);
RUNTIME_FIELD(OnClickCheck);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TCheckListBox)
GUI_MESSAGE(CN_DRAWITEM, CNDrawItem)
GUI_MESSAGE(WM_LBUTTONDOWN, WMLButtonDown)
GUI_MESSAGE(WM_CHAR, WMChar)
GUI_END_MESSAGE_MAP

TCheckListBox::TCheckListBox(TComponent* owner) : TCustomListBox(owner) {}

TCheckListBox::~TCheckListBox() = default;

void TCheckListBox::CreateParams(TCreateParams& params) {
    TCustomListBox::CreateParams(params);
    // Owner-draw-fixed gives every row one height and has the list ask for each row to be painted,
    // which reaches CNDrawItem; has-strings keeps the texts in the window as well.
    params.Style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
}

void TCheckListBox::CreateHandleDone() {
    TCustomListBox::CreateHandleDone();
    // Room for the box and the text in the list's font.
    const TWindowDC dc(WindowHandle());
    TCanvas canvas;
    canvas.SetHandle(dc.Get());
    canvas.Font().Assign(Font());
    // The row height is the font's text height plus 2, but at least 16: a font 13 high gives 16
    // and one 20 high gives 22.
    const int height = std::max(canvas.TextHeight("Wg") + 2, 16);
    // Detached so the canvas keeps no handle once dc goes out of scope.
    canvas.SetHandle(nullptr);
    SendMessageW(WindowHandle(), LB_SETITEMHEIGHT, 0, height);
}

// Raises the list index error for any index outside entries_; State and SetState call it before
// touching the vector.
void TCheckListBox::CheckIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        runtime::TList::Error(runtime::SListIndexError, index);
}

TCheckBoxState TCheckListBox::State(int index) const {
    CheckIndex(index);
    return entries_[static_cast<size_t>(index)].state;
}

void TCheckListBox::SetState(int index, TCheckBoxState value) {
    CheckIndex(index);
    TCheckBoxState& state = entries_[static_cast<size_t>(index)].state;
    // An unchanged state returns here without a repaint.
    if (state == value) return;
    state = value;
    InvalidateItem(index);
}

void TCheckListBox::ItemInserted(int index, const std::string& text) {
    // entries_ changes before the base class handles the item, so the entry and the item share the
    // same index.
    entries_.insert(entries_.begin() + index, TEntry{text});
    TCustomListBox::ItemInserted(index, text);
}

void TCheckListBox::ItemDeleted(int index) {
    entries_.erase(entries_.begin() + index);
    TCustomListBox::ItemDeleted(index);
}

// The list was cleared or its items moved: each item takes the check of
// the entry that had its text (equal texts in their old order).
void TCheckListBox::ItemsReset() {
    std::map<std::string, std::deque<TCheckBoxState>> states;
    // Old states are queued per text. For example, old entries "a" checked, "b", "a" grayed give
    // a: [checked, grayed]; a new order "a", "a", "b" then reads checked, grayed, unchecked.
    for (const TEntry& entry : entries_) states[entry.text].push_back(entry.state);
    std::vector<TEntry> entries;
    entries.reserve(static_cast<size_t>(Items()->Count()));
    for (int i = 0; i < Items()->Count(); ++i) {
        TEntry entry{Items()->Strings(i)};
        // A text that is new, or that now appears more often than before, keeps the unchecked
        // default of TEntry.
        if (auto it = states.find(entry.text); it != states.end() && !it->second.empty()) {
            entry.state = it->second.front();
            it->second.pop_front();
        }
        entries.push_back(std::move(entry));
    }
    entries_ = std::move(entries);
    TCustomListBox::ItemsReset();
}

int TCheckListBox::CheckWidth() const {
    // With rows 16 high the column is 18 wide, and the box of at most 13 is centred in it.
    return ItemHeight() + 2;
}

void TCheckListBox::InvalidateItem(int index) {
    // Without a window there is nothing to repaint, and a failed item-rectangle query invalidates
    // nothing. FALSE skips erasing the background because CNDrawItem fills the whole row.
    if (!HandleAllocated()) return;
    RECT r;
    if (SendMessageW(WindowHandle(), LB_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&r)) != LB_ERR)
        InvalidateRect(WindowHandle(), &r, FALSE);
}

void TCheckListBox::ToggleByUser(int index) {
    // An index out of range, including the -1 ItemIndex gives with no selection, is ignored here
    // rather than raising the error.
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    const TCheckBoxState state = entries_[static_cast<size_t>(index)].state;
    // Unchecked goes to checked, grayed goes to unchecked, and checked goes to grayed only when
    // AllowGrayed is set, else to unchecked.
    TCheckBoxState next = cbChecked;
    if (state == cbChecked)
        next = allowGrayed_ ? cbGrayed : cbUnchecked;
    else if (state == cbGrayed)
        next = cbUnchecked;
    SetState(index, next);
    OnClickCheck(this);
}

void TCheckListBox::WMLButtonDown(TMessage& msg) {
    const TPoint p = PointFromLParam(msg.LParam);
    const auto hit =
        static_cast<DWORD>(SendMessageW(WindowHandle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(p.X, p.Y)));
    // The high word of the result is nonzero when the point lies below the last item, so the index
    // becomes -1 and nothing toggles.
    const int index = HIWORD(hit) == 0 ? LOWORD(hit) : -1;
    // The inherited handling can run handlers that destroy the control, so the guard is checked
    // before the control is used again.
    TAliveGuard guard(*this);
    GUI_INHERITED(msg);
    if (guard.Alive() && index >= 0 && p.X < CheckWidth() && Enabled()) ToggleByUser(index);
}

void TCheckListBox::WMChar(TMessage& msg) {
    // The space toggles the selected item and is not passed to the inherited handler.
    if (msg.WParam == ' ') {
        ToggleByUser(ItemIndex());
        return;
    }
    GUI_INHERITED(msg);
}

void TCheckListBox::CNDrawItem(TMessage& msg) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
    // Set first so the row-less request (itemID -1, sent for an empty list) also counts as
    // handled.
    msg.Result = TRUE;
    if (item.itemID == static_cast<UINT>(-1)) return;
    const int index = static_cast<int>(item.itemID);
    TCanvas canvas;
    canvas.SetHandle(item.hDC);
    canvas.Font().Assign(Font());
    const TRect r{item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    // The check box column keeps the list's colour; the text shows the selection.
    const TRect box{r.Left, r.Top, r.Left + CheckWidth(), r.Bottom};
    canvas.Brush().SetColor(Color());
    canvas.FillRect(box);
    // Rows 16 high give a 13-pixel square and rows 12 high a 10-pixel one. In an 18-wide column
    // the square starts (18-13)/2 = 2 pixels in.
    const int side = std::min(13, r.Height() - 2);
    const int left = box.Left + (box.Width() - side) / 2;
    const int top = box.Top + (box.Height() - side) / 2;
    const TRect square{left, top, left + side, top + side};
    // Falls back to unchecked if the list reports more rows than entries_ holds.
    const TCheckBoxState state = index < static_cast<int>(entries_.size())
                                     ? entries_[static_cast<size_t>(index)].state
                                     : cbUnchecked;
    canvas.Brush().SetColor(state == cbGrayed || !Enabled() ? clBtnFace : clWindow);
    canvas.FillRect(square);
    canvas.Brush().SetColor(clBtnShadow);
    canvas.FrameRect(square);
    if (state != cbUnchecked) {
        canvas.Pen().SetColor(state == cbGrayed ? clGrayText : clWindowText);
        canvas.Pen().SetWidth(2);
        // For side 13 with the square at 0,0, the tick runs through (3,6), (5,9) and (10,3).
        const TPoint mark[] = {{left + 3, top + side / 2},
                               {left + side / 2 - 1, top + side - 4},
                               {left + side - 3, top + 3}};
        canvas.Polyline(mark);
        // The width goes back to 1 so the later frames and the focus rectangle draw thin.
        canvas.Pen().SetWidth(1);
    }
    TRect text{box.Right, r.Top, r.Right, r.Bottom};
    canvas.Brush().SetColor(selected ? clHighlight : Color());
    canvas.FillRect(text);
    // A selected row uses the highlight text colour; otherwise the font's colour is used, or gray
    // text while the control is disabled.
    canvas.Font().SetColor(selected ? clHighlightText : Enabled() ? Font()->Color() : clGrayText);
    // The text part is already filled, so the text is drawn without a background of its own.
    canvas.Brush().SetStyle(bsClear);
    const std::u16string caption =
        runtime::AnsiToWide(index < Items()->Count() ? Items()->Strings(index) : std::string());
    TRect inner = text.Inflate(-2, 0);
    canvas.DrawText(caption, inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The focus rectangle covers only the text part, not the check column.
    if ((item.itemState & ODS_FOCUS) != 0) canvas.DrawFocusRect(text);
    // Detached because the device context belongs to the list's paint request, not to the canvas.
    canvas.SetHandle(nullptr);
}

}  // namespace gui
