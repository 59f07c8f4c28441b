// The tree's layout: where the header, the view, the bars and the corner
// go, what the bars show, the default row height, measuring cells and
// sizing columns to their content, and the header's events.
#include <algorithm>

#include "controls/tree/drawing.h"
#include "controls/tree/headersections.h"
#include "controls/tree/tree.h"
#include "controls/tree/treegeometry.h"
#include "controls/tree/treepaint_win.h"
#include "controls/tree/treeview.h"
#include "gui/handles.h"

namespace controls::tree {

namespace {

// The most extra passes a layout runs and the most times the bars can trigger a new layout; this
// stops a loop where one bar appearing shrinks the view and makes the other bar flip.
constexpr int kMaxBarRelayouts = 4;

// Marks the bars being set from the view's state: their own scroll
// reports then change nothing.
struct BarSync {
    // The old value is saved and put back, so nested syncs leave the flag as it was set by the
    // outer one.
    explicit BarSync(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~BarSync() { flag_ = old_; }
    bool& flag_;
    bool old_;
};

// A hidden part keeps its old bounds; only a visible one is moved.
void Place(gui::TControl& control, const gui::TRect& r, bool visible) {
    if (visible) control.SetBounds(r.Left, r.Top, r.Width(), r.Height());
    control.SetVisible(visible);
}

}  // namespace

// ---- layout -----------------------------------------------------------------------------

void TCustomGtTree::UpdateLayout() {
    // Until a window handle and the view exist there is nothing to place.
    if (!HandleAllocated() || view_ == nullptr) return;
    // Placing a part can report back (the header's resize updates the bars,
    // which can ask for a layout): the layout then runs once more.
    if (inLayout_) {
        layoutAgain_ = true;
        return;
    }
    // The Leave guard clears the flag on every exit, including an early one.
    inLayout_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inLayout_};
    // Runs at most five passes (0 through 4); each pass clears the flag, and a nested call during
    // the pass sets it again.
    for (int pass = 0; pass <= kMaxBarRelayouts; ++pass) {
        layoutAgain_ = false;
        LayoutOnce();
        if (!layoutAgain_) break;
    }
}

void TCustomGtTree::LayoutOnce() {
    // Gathers the sizes into one input, lets ComputeLayout place the parts, and then applies its
    // rectangles in order: header, view, bars.
    TGtLayoutInput in;
    in.Client = ClientRect();
    in.ShowColumns = ShowColumns();
    if (in.ShowColumns) {
        // The header's height is adjusted before it is read; the height is saved so that
        // HeaderResized can tell when it changes.
        header_->AdjustHeight();
        in.HeaderHeight = header_->Height();
        headerHeightAtLayout_ = in.HeaderHeight;
        in.StickyHeader = header_->StickySections();
    }
    // The window's own bars take their room outside the client area.
    in.HorzBarVisible = horzBarVisible_ && useCustomScrollBars_;
    in.VertBarVisible = vertBarVisible_ && useCustomScrollBars_;
    // The bars' sizes are passed even when the bars are hidden; the visibility flags decide
    // whether they take up room.
    in.HorzBarHeight = horzBar_->Height();
    in.VertBarWidth = vertBar_->Width();
    in.ScrollbarOpposite = scrollbarOpposite_;
    const TGtLayout l = ComputeLayout(in);

    Place(*header_, l.Header, in.ShowColumns);
    view_->SetBounds(l.View.Left, l.View.Top, l.View.Width(), l.View.Height());
    view_->SetVisible(true);
    Place(*horzBar_, l.HorzBar, in.HorzBarVisible);
    Place(*vertBar_, l.VertBar, in.VertBarVisible);
    // The corner between the two bars belongs to no part, so it is invalidated with erasing to
    // repaint it.
    if (!l.Corner.IsEmpty()) {
        const RECT r{l.Corner.Left, l.Corner.Top, l.Corner.Right, l.Corner.Bottom};
        InvalidateRect(WindowHandle(), &r, TRUE);
    }
}

// ---- scroll bars ------------------------------------------------------------------------

void TCustomGtTree::UpdateScrollBars() {
    // The horizontal bar is updated first, and the vertical one only when the horizontal bar did
    // not change its visibility; each change triggers a new layout and another round. Example: the
    // horizontal bar appears, then a layout runs; the vertical bar appears, then another layout;
    // nothing changes, so the loop stops. The fifth change ends the loop.
    if (view_ == nullptr) return;
    for (int relayouts = 0;;) {
        bool changed = UpdateHorzBar();
        if (!changed) changed = UpdateVertBar();
        if (!changed || ++relayouts > kMaxBarRelayouts) break;
        UpdateLayout();
    }
}

bool TCustomGtTree::UpdateHorzBar() {
    int content = view_->ContentWidth();
    // With columns, the content width is the header sections' width, and it is also given to the
    // view.
    if (ShowColumns()) {
        content = header_->SectionsWidth();
        view_->SetContentWidth(content);
    }
    const TGtBarState s =
        HorzBarState(content, view_->ClientWidth(), hideHorzBar_, view_->LeftPosition());
    const bool forced = Forced(gui::ssHorizontal);
    // Only a visibility flip of a bar that is not forced counts as a change, and so triggers a
    // relayout; a forced bar always stays visible.
    const bool changed = s.Visible != horzBarVisible_ && !forced;
    horzBarVisible_ = s.Visible || forced;
    horzBar_->SetMin(0);
    horzBar_->SetMax(s.Max);
    horzBar_->SetPage(s.Page);
    {
        // The sync flag makes the bar's own scroll report, raised when its position is set, do
        // nothing.
        BarSync sync(barSync_);
        horzBar_->SetPosition(s.Position);
    }
    SetWindowBar(SB_HORZ, {0, s.Max}, s.Page, s.Position, forced);
    // Clipping to the new range is no scroll of the user's.
    if (s.Position != view_->LeftPosition()) view_->SetLeftPosition(s.Position);
    return changed;
}

bool TCustomGtTree::UpdateVertBar() {
    int total = TotalVisible();
    int rowsShown = view_->RowCount();
    const TGtBarState s = VertBarState(total, view_->TopIndex(), view_->ClientHeight(),
                                       LineHeight(), view_->RowsHeight(), rowsShown, hideVertBar_);
    const bool forced = Forced(gui::ssVertical);
    const bool changed = s.Visible != vertBarVisible_ && !forced;
    vertBarVisible_ = s.Visible || forced;
    vertBar_->SetMin(0);
    // An empty or short tree can produce a negative max or a zero page; both bars get a max of at
    // least 0 and a page of at least 1.
    vertBar_->SetMax(std::max(s.Max, 0));
    vertBar_->SetPage(std::max(s.Page, 1));
    // This sync lasts until the function returns, so it also covers the window bar update.
    BarSync sync(barSync_);
    vertBar_->SetPosition(s.Position);
    SetWindowBar(SB_VERT, {0, std::max(s.Max, 0)}, std::max(s.Page, 1), s.Position, forced);
    return changed;
}

void TCustomGtTree::SetWindowBar(int bar, const gui::TPoint& range, int page, int position,
                                 bool forced) {
    // The window's own bars are set only when the custom bars are not used and a handle exists.
    if (useCustomScrollBars_ || !HandleAllocated()) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // With SIF_DISABLENOSCROLL, a forced bar stays shown but disabled when it has nothing to
    // scroll.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS | (forced ? SIF_DISABLENOSCROLL : 0);
    // A page that covers the range hides the bar, unless it is forced.
    si.nMin = range.X;
    si.nMax = range.Y;
    si.nPage = static_cast<UINT>(page);
    si.nPos = si.nTrackPos = position;
    SetScrollInfo(WindowHandle(), bar, &si, TRUE);
}

// ---- measuring --------------------------------------------------------------------------

int TCustomGtTree::DefaultLineHeight() {
    TGtLineHeightInput in;
    // The line height is derived from the font, the indent, the image heights (only when images
    // are shown), the check glyphs and the style flags.
    in.FontHeight = Font()->Height();
    in.ItemIndent = itemIndent_;
    if (showImages_) {
        in.ImagesHeight = images_ != nullptr ? images_->Height() : 0;
        in.Images2Height = images2_ != nullptr ? images2_->Height() : 0;
    }
    in.ShowCheckboxes = ShowCheckboxes();
    in.CustomCheckboxes = customCheckboxes_;
    if (customCheckboxes_)
        in.CheckGlyphHeight = std::max(CheckBoxGlyph()->Height(), RadioButtonGlyph()->Height());
    in.BarStyle = barStyle_;
    in.HorizontalLines = horizontalLines_;
    return controls::tree::DefaultLineHeight(in);
}

bool TCustomGtTree::MeasureCellSize(TGtTreeItem* item, int column, gui::TPoint& size) {
    // Example for the main cell: with an indent of 20, no root lines and no root buttons, a row at
    // level 2 starts at 20/5 + 2*20 = 44, before the check box, the images and the text are added.
    size = {0, LineHeight()};
    if (column == -1 || column == MainTreeColumn()) {
        size.X = (showRoot_ && showLines_) || (showButtons_ && showRootButtons_) ? itemIndent_
                                                                                 : itemIndent_ / 5;
        size.X += item->Level() * itemIndent_;
        const bool checkBox = ShowCheckboxes() && item->ShowCheckBox();
        if (checkBox) size.X += CheckBoxWidth(item);
        bool second = false;
        if (showImages_) {
            // A focused, selected or open parent row is measured with its state images.
            const bool stateLook = item->Focused() || item->Selected() ||
                                   (item->Expanded() && item->HasVisibleChildren());
            // The second image uses images2_ and falls back to images_ when images2_ is not set.
            if (gui::TCustomImageList* list2 = images2_ != nullptr ? images2_ : images_) {
                int index = stateLook ? item->StateImageIndex2 : item->ImageIndex2;
                // An index of -1 asks the draw event for one; any index outside the list adds no
                // width.
                if (index == -1) index = DoItemPicDraw2(item);
                if ((index >= 0 && index < list2->Count())) {
                    size.X += list2->Width() + (checkBox ? itemIndent_ / 3 : 0);
                    second = true;
                }
            }
            if (images_ != nullptr) {
                int index = stateLook ? item->StateImageIndex : item->ImageIndex;
                if (index == -1) index = DoItemPicDraw(item);
                if (index >= 0 && index < images_->Count())
                    size.X += images_->Width() + (second || checkBox ? itemIndent_ / 3 : 0);
            }
        }
    }
    gui::TPoint text;
    // The gap is added only when MeasureCellText returns true, that is, only for an owner-drawn
    // main cell.
    if (MeasureCellText(item, column, text)) size.X += itemIndent_ * 3 / 5;
    size.X += text.X;
    // The height comes from the text measurement, which is never less than the line height.
    size.Y = text.Y;
    return true;
}

bool TCustomGtTree::MeasureCellText(TGtTreeItem* item, int column, gui::TPoint& size) {
    const bool main = column == -1 || column == MainTreeColumn();
    TGtHeaderSection* section = main ? SectionByIndex(MainTreeColumn()) : SectionByIndex(column);
    const std::u16string text = item->CellText(main ? -1 : column);
    // A cell is owner-drawn by its section's style when OwnerDrawByColumn is set; otherwise it is
    // owner-drawn when its text equals OwnerDrawMask.
    const bool ownerDraw =
        (OwnerDrawByColumn && section != nullptr && section->Style() == ElhsOwnerDraw) ||
        (!OwnerDrawByColumn && text == OwnerDrawMask);
    size = {0, LineHeight()};
    if (ownerDraw) {
        gui::TPoint part{0, 0};
        DoMeasureItemPart(item, main ? -1 : column, part);
        size.X = part.X;
        // Returns true only for an owner-drawn main cell, whose width then comes only from
        // DoMeasureItemPart.
        return main;
    }
    const std::u16string shown =
        !main && section != nullptr && section->Password() ? u"******" : text;
    // Measured once per text and font, through the view's text cache.
    const gui::TRect r = view_->MeasureText(paint::FontKeyOf(*Font()), shown,
                                            DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    if (main) {
        size.X = r.Width();
        size.Y = std::max(LineHeight(), r.Height() + 1);
    } else {
        // A cell in another column gets 2 pixels of margin on each side and 3 extra pixels of
        // height.
        size.X = r.Width() + 2 + 2;
        size.Y = std::max(LineHeight(), r.Height() + 2 + 1);
    }
    return false;
}

// ---- columns ----------------------------------------------------------------------------

int TCustomGtTree::GetColumnWidth(int column, bool visibleOnly) {
    // A column at or past the last section has no width.
    if (column >= SectionCount()) return 0;
    int widest = 0;
    const TGtList& all = AllItems();
    for (int i = 0; i < all.Count(); ++i) {
        auto* item = static_cast<TGtTreeItem*>(all.Get(i));
        if (visibleOnly && FilteredVisibility() && item->Hidden()) {
            // Setting i to the last descendant makes the loop's increment move past the whole
            // hidden subtree.
            i = item->LastDescendant()->AbsoluteIndex();
            continue;
        }
        gui::TPoint size;
        MeasureCellSize(item, column, size);
        widest = std::max(widest, size.X);
        // A collapsed row is measured, but its descendants are skipped when only visible rows
        // count.
        if (visibleOnly && !item->Expanded() && item->ChildrenCount() > 0)
            i = item->LastDescendant()->AbsoluteIndex();
    }
    return widest;
}

void TCustomGtTree::AutoSizeColumn(int column) {
    // During an update the sizing is put off by setting a flag and asking for a pending update.
    if (IsUpdating()) {
        autoSizePending_ = true;
        Request(rfUpdatePending);
        return;
    }
    TGtHeaderSection* section = SectionByIndex(column);
    if (section == nullptr || !section->AutoSize()) return;
    int textWidth = 0, textHeight = 0;
    // The column becomes as wide as the wider of its header caption and its widest visible cell.
    section->SetWidth(std::max(header_->MeasureSection(section, textWidth, textHeight),
                               GetColumnWidth(column, true)));
    SectionResized(section);
}

void TCustomGtTree::AutoSizeAllColumns() {
    // This guard stops a nested call from starting a second pass over the columns.
    if (inAutoSizeAll_) return;
    if (IsUpdating()) {
        autoSizePending_ = true;
        Request(rfUpdatePending);
        return;
    }
    inAutoSizeAll_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inAutoSizeAll_};
    for (int i = 0; i < SectionCount(); ++i) AutoSizeColumn(i);
}

gui::TRect TCustomGtTree::GetItemRect(int index) const {
    // The view returns row rectangles in its own coordinates; only the top and bottom are moved by
    // the view's offset to give tree coordinates.
    gui::TRect r = view_->GetRowRect(index);
    r.Top += view_->Top();
    r.Bottom += view_->Top();
    return r;
}

TGtTreeItem* TCustomGtTree::GetItemAtY(int y) const {
    return view_->GetItemAtY(y - view_->Top());
}

// ---- header and bar wiring ----------------------------------------------------------------

void TCustomGtTree::SectionResized(TGtHeaderSection* section) {
    TGtTreeLock lock(*this);
    DoHeaderColumnResize(section->Index());
    // With vertical lines, the whole view is repainted, since the column's grid lines move.
    Request(rfRepaintRows | rfRowsStale | (verticalLines_ ? rfRepaintAll : 0));
}

void TCustomGtTree::HeaderResized() {
    // A resize while the view is painting is ignored.
    if (view_ == nullptr || view_->Painting()) return;
    {
        TGtTreeLock lock(*this);
        Request(rfRepaintRows | rfRowsStale);
        // Only a change in the header's height needs a new layout, because the view's top moves.
        if (header_->Height() != headerHeightAtLayout_) {
            Request(rfRepaintAll | rfCountStale);
            UpdateLayout();
        }
        // The header is scrolled to match the view's horizontal position.
        header_->SetLeftPos(view_->LeftPosition());
    }
    if (OnHeaderResize) OnHeaderResize(this);
}

void TCustomGtTree::SectionAutoSizeRequest(TGtHeaderSection* section) {
    // The section's own auto-size comes first; otherwise the tree-wide setting sizes the column
    // directly, without checking the section's flag; otherwise the event is raised.
    if (section->AutoSize()) {
        AutoSizeColumn(section->Index());
    } else if (AutoResizeColumns) {
        int textWidth = 0, textHeight = 0;
        section->SetWidth(std::max(header_->MeasureSection(section, textWidth, textHeight),
                                   GetColumnWidth(section->Index(), true)));
        SectionResized(section);
    } else if (OnHeaderSectionAutoSize) {
        OnHeaderSectionAutoSize(this, section->Index());
    }
}

void TCustomGtTree::WireHeader() {
    TCustomGtHeader& h = *header_;
    h.OnSectionClick = [this](runtime::TObject*, TGtHeaderSection* s) {
        DoHeaderColumnClick(s->Index());
        SortByHeaderClick(s);
    };
    h.OnSectionDelete = [this](runtime::TObject*, TGtHeaderSection* s) {
        HeaderSectionsDeleted(s);
    };
    h.OnSectionResize = [this](runtime::TObject*, TGtHeaderSection* s) { SectionResized(s); };
    h.OnSectionDraw = [this](runtime::TObject*, gui::TCanvas* c, TGtHeaderSection* s, gui::TRect r,
                             bool pressed) { DoHeaderColumnDraw(c, s, r, pressed); };
    h.OnSectionMove = [this](runtime::TObject*, TGtHeaderSection* s, int oldPos, int newPos) {
        {
            SetUpdating(true);
            Request(rfRepaintAll);
            SetUpdating(false);
        }
        DoHeaderColumnMove(s, oldPos, newPos);
    };
    h.OnSectionShowHide = [this](runtime::TObject*, TGtHeaderSection*) {
        SetUpdating(true);
        // After a show or hide, a header narrower than the view invalidates the header and scrolls
        // the view back to its left edge.
        view_->SetContentWidth(-1);
        if (header_->SectionsWidth() < view_->ClientWidth()) {
            header_->Invalidate();
            if (view_->LeftPosition() != 0) view_->SetLeftPosition(0);
        }
        Request(rfRepaintAll);
        SetUpdating(false);
    };
    h.OnSectionChange = [this](runtime::TObject*, TGtHeaderSection* s, TSectionChangeMode mode) {
        // Alignment changes, and style changes when cells are owner-drawn by column, repaint
        // everything; a password change only invalidates the view; hidden sections change nothing.
        const bool repaint = (mode == scmAlign && s->Visible()) ||
                             (mode == scmStyle && s->Visible() && OwnerDrawByColumn);
        if (repaint) {
            SetUpdating(true);
            Request(rfRepaintAll);
            SetUpdating(false);
        } else if (mode == scmPassword && s->Visible()) {
            view_->Invalidate();
        }
    };
    h.OnSectionCreate = [this](runtime::TObject*, TGtHeaderSection*) {
        SetUpdating(true);
        Request(rfUpdatePending);
        // A new section needs a new layout, since the header may now be shown or have another
        // height.
        UpdateLayout();
        SetUpdating(false);
    };
    h.OnHeaderLookup = [this](runtime::TObject*, TGtHeaderSection* s, std::u16string& text) {
        DoHeaderLookup(s, text);
        // The application's handler runs first, then the tree's own lookup on the text that the
        // handler may have changed.
        LookupText(s, text);
    };
    h.OnHeaderLookupDone = [this](runtime::TObject*, TGtHeaderSection* s, std::u16string text,
                                  bool accepted) { DoHeaderLookupDone(s, text, accepted); };
    // The lambda is shared and copied into both handlers; it raises the event first and then
    // repaints under the tree lock.
    auto expandCollapse = [this](TGtHeaderSection* s, bool expand) {
        if (expand)
            DoHeaderSectionExpand(s);
        else
            DoHeaderSectionCollapse(s);
        TGtTreeLock lock(*this);
        Request(rfRepaintAll);
    };
    h.OnSectionExpand = [expandCollapse](runtime::TObject*, TGtHeaderSection* s) {
        expandCollapse(s, true);
    };
    h.OnSectionCollapse = [expandCollapse](runtime::TObject*, TGtHeaderSection* s) {
        expandCollapse(s, false);
    };
    h.OnSectionAutoSize = [this](runtime::TObject*, TGtHeaderSection* s) {
        SectionAutoSizeRequest(s);
    };
    h.OnFilterCall = [this](runtime::TObject*, TGtHeaderSection* s) {
        if (OnHeaderSectionFilterCall) OnHeaderSectionFilterCall(this, s->Index());
    };
    h.OnMouseDown = [this](runtime::TObject*, runtime::TMouseButton button,
                           runtime::TShiftState shift, int x, int y) {
        // Pressing the mouse on the header ends any in-place edit with false before the
        // application's handler runs.
        view_->DoEndEdit(false);
        if (OnHeaderMouseDown) OnHeaderMouseDown(header_, button, shift, x, y);
    };
    h.OnResize = [this](runtime::TObject*) { HeaderResized(); };
}

void TCustomGtTree::SyncBarPosition(TGtScrollBar* bar, int position) {
    if (bar == nullptr) return;
    // Under the sync flag, the bar's scroll report does nothing; the window bar gets the position
    // too when the window's own bars are in use.
    BarSync sync(barSync_);
    bar->SetPosition(position);
    if (!useCustomScrollBars_ && HandleAllocated())
        SetScrollPos(WindowHandle(), bar == vertBar_ ? SB_VERT : SB_HORZ, position, TRUE);
}

void TCustomGtTree::WireBar(TGtScrollBar& bar, bool vertical) {
    bar.SetOwnerDraw(true);
    bar.SetTabStop(false);
    // A drag reports to the view through OnScroll alone: a WM_?SCROLL with
    // SB_THUMBPOSITION on every move would move the rows without ScrollTracking.
    bar.NoScrollMessages = true;
    bar.OnDrawPart = [this, vertical](runtime::TObject*, gui::TCanvas* c, gui::TRect r,
                                      TGtScrollBarPart part, bool enabled, bool focused,
                                      bool pressed, bool& defaultDraw) {
        // The orientation chooses which of the tree's two draw events gets the part.
        const TGtScrollDrawPartEvent& e = vertical ? OnVertScrollDrawPart : OnHorzScrollDrawPart;
        if (e) e(this, c, r, part, enabled, focused, pressed, defaultDraw);
    };
    bar.OnScrollHintNeeded = [this, vertical](runtime::TObject*, int position,
                                              std::u16string& hint) {
        const TGtScrollHintNeededEvent& e =
            vertical ? OnVertScrollHintNeeded : OnHorzScrollHintNeeded;
        if (e) e(this, position, hint);
        // When the handler leaves a vertical hint empty, the hint becomes the text of the row at
        // that position: the sort column's text, or the main text when no sort column is set.
        if (!vertical || !hint.empty()) return;
        if (TGtTreeItem* item = Items().GetVisItem(position))
            hint = item->CellText(SortSection() < 0 ? -1 : SortSection());
    };
    bar.OnScroll = [this, vertical](runtime::TObject*, TGtScrollCode code, int& position,
                                    bool& doChange) {
        // A report that was already refused, or one caused by code setting the position under the
        // sync flag, does not scroll the view.
        if (!doChange || barSync_) return;
        if (vertical)
            view_->VertScroll(code, position, doChange);
        else
            view_->HorzScroll(code, position, doChange);
    };
    bar.OnMouseDown = [this](runtime::TObject*, runtime::TMouseButton, runtime::TShiftState, int,
                             int) {
        // Clicking a bar gives the focus to the view when both the view and the tree can take it.
        if (!view_->HasFocus() && view_->CanFocus() && CanFocus()) view_->SetFocus();
    };
}

}  // namespace controls::tree
