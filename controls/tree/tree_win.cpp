// The tree control: construction, the update lock, settings and their
// effects, events and the control window's messages.
#include <algorithm>

#include "controls/tree/errors.h"
#include "controls/tree/headersections.h"
#include "controls/tree/tree.h"
#include "controls/tree/treeview.h"
#include "gui/forms.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace controls::tree {

// ---- life cycle -------------------------------------------------------------------------

TCustomGtTree::TCustomGtTree(runtime::TComponent* owner, const TGtTreeParts& parts)
    : TGtXPThemedControl(owner) {
    // The tree serves as its own event sender and display; the destructor sets the display back to
    // nullptr before the items are cleared.
    SetEventSender(this);
    SetDisplay(this);
    SetBounds(Left(), Top(), 200, 100);
    SetTabStop(true);

    // A view factory in parts replaces the default TGtTreeView. The unique_ptr is only used to
    // take the result; ownership then passes to the component tree on the next line.
    auto view = parts.View ? parts.View(this) : std::make_unique<TGtTreeView>(this);
    view_ = view.release();  // owned as a component of the tree
    view_->SetParent(this);
    view_->SetTabStop(true);
    WireViewInput();

    // Each bar gets its styles object and its event wiring straight away. The thickness of each
    // bar comes from the system thumb metrics.
    horzBar_ = new TGtScrollBar(this);
    horzBar_->SetKind(gui::sbHorizontal);
    horzBar_->SetHeight(GetSystemMetrics(SM_CYVTHUMB));
    horzStyles_ = std::make_unique<TGtScrollBarStyles>(horzBar_, this);
    WireBar(*horzBar_, false);
    vertBar_ = new TGtScrollBar(this);
    vertBar_->SetKind(gui::sbVertical);
    vertBar_->SetWidth(GetSystemMetrics(SM_CXHTHUMB));
    vertStyles_ = std::make_unique<TGtScrollBarStyles>(vertBar_, this);
    WireBar(*vertBar_, true);

    // The header is built like the view: from the parts factory if one is given, otherwise a
    // TGtHeader owned as a component. It stays hidden until the layout shows it.
    auto header = parts.Header ? parts.Header(this) : std::make_unique<TGtHeader>(this);
    header_ = header.release();
    header_->SetAlign(gui::alNone);
    header_->SetTracking(headerHotTrack_);
    header_->AllowDrag = false;
    header_->SetVisible(false);
    header_->Font()->Assign(Font());
    // The model is pointed at the header's own section collection, so header and rows work from
    // one set of sections.
    SetSections(header_->Sections());
    WireHeader();

    SetLineHeight(DefaultLineHeight());
    imageLink_ = std::make_unique<gui::TChangeLink>();
    // Runs when an image list registered through SetImageList changes. It is ignored while the
    // view is painting, so that a change raised during a paint does not remeasure rows and request
    // a repaint in the middle of it.
    imageLink_->OnChange = [this](runtime::TObject*) {
        if (view_ != nullptr && view_->Painting()) return;
        // The requests below are made inside the lock and are handled together in EndUpdate when
        // the lock is released.
        TGtTreeLock lock(*this);
        Remeasure();
        Request(rfRepaintRows | RowsWidthFlag());
    };
    CreateFormParts();
    // Bars and header are hidden and then parented, after CreateFormParts. Visibility is decided
    // later by the layout.
    horzBar_->SetVisible(false);
    vertBar_->SetVisible(false);
    horzBar_->SetParent(this);
    vertBar_->SetParent(this);
    header_->SetParent(this);
}

TCustomGtTree::~TCustomGtTree() {
    // Any edit in progress is ended, with true, while the view and items still exist.
    if (view_ != nullptr) view_->DoEndEdit(true);
    // This marks the destruction first. From then on, EndUpdate, SetImageList and the selection
    // and focus events return early, so clearing the images and items below triggers no relayout
    // or events.
    BeginDestroy();
    StopChangeTimer();
    SetDisplay(nullptr);
    // Setting both lists to nullptr unregisters the change link and the free notification from
    // each list.
    SetImages(nullptr);
    SetImages2(nullptr);
    Items().Clear();
    SetSections(nullptr);
}

void TCustomGtTree::CreateParams(gui::TCreateParams& params) {
    TGtXPThemedControl::CreateParams(params);
    // The class redraw bits are removed so that a resize does not invalidate the whole window.
    // Resize instead relayouts and requests only the work that is pending.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
    params.Style |= WS_CLIPCHILDREN;
    // Native window scroll bars are requested only when the custom bar controls are off. Because
    // this happens only when the window is created, SetUseCustomScrollBars recreates the window.
    if (!useCustomScrollBars_) params.Style |= WS_HSCROLL | WS_VSCROLL;
    // A single border becomes a client edge with Ctl3D, and a plain WS_BORDER without it. Any
    // other style adds neither.
    if (borderStyle_ == gui::bsSingle) {
        if (Ctl3D())
            params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            params.Style |= WS_BORDER;
    }
}

void TCustomGtTree::CreateWnd() {
    TGtXPThemedControl::CreateWnd();
    // The form may have come later than the parent (a tree on a panel).
    AttachFormHook();
    UpdateLayout();
    TGtTreeLock lock(*this);
    // The window is new, so counts, rows and the whole picture are all marked stale.
    Request(rfRowsStale | rfCountStale | rfRepaintAll);
}

void TCustomGtTree::Loaded() {
    TGtXPThemedControl::Loaded();
    // The loading flag is cleared before the lock, so that the setters and EndUpdate run below as
    // they would at run time.
    SetLoading(false);
    TGtTreeLock lock(*this);
    header_->Loaded();
    if (rightAlignedTree_) header_->SetRightAlignedOrder(true);
    if (AutoSorts()) Sort(true);
    // SetSelectColumn accepts indexes past the sections while loading, because the sections may
    // not be read yet. For example, 5 with 3 sections becomes -1, meaning no select column.
    if (selectColumn_ >= SectionCount()) selectColumn_ = -1;
    // A height stored by SetHeaderHeight during loading is applied only if it differs from the
    // header's current height. The value -1 means no height was stored.
    if (loadedHeaderHeight_ >= 0 && loadedHeaderHeight_ != header_->Height()) {
        header_->SetHeight(loadedHeaderHeight_);
        UpdateLayout();
    }
    loadedHeaderHeight_ = -1;
    Request(rfRepaintAll | rfRowsStale | rfCountStale);
    ApplyHeaderFont();
    AutoSizeAllColumns();
}

void TCustomGtTree::Notification(runtime::TComponent* component, runtime::TOperation operation) {
    TGtXPThemedControl::Notification(component, operation);
    // Only removals matter here. Each pointer to a component that is going away is cleared, so
    // that no later call reaches a freed object.
    if (operation != runtime::opRemove) return;
    // Image lists are dropped through their setters, which also unregister the change link.
    if (component == images_) SetImages(nullptr);
    if (component == images2_) SetImages2(nullptr);
    if (component == header_) header_ = nullptr;
    if (component == view_) view_ = nullptr;
    if (component == horzBar_) horzBar_ = nullptr;
    if (component == vertBar_) vertBar_ = nullptr;
}

bool TCustomGtTree::Designing() const {
    return ComponentState().Contains(runtime::csDesigning);
}

// ---- update lock and the display --------------------------------------------------------

void TCustomGtTree::SetUpdating(bool updating) {
    // The header is locked before the model. On unlock the order is reversed, as the existing
    // comment says.
    if (updating) {
        if (header_ != nullptr) header_->BeginUpdate();
        TGtTreeModel::SetUpdating(true);
    } else {
        // The header's lock goes last, also when the end-of-update work raises.
        struct HeaderUnlock {
            TCustomGtHeader* header;
            // noexcept(false) lets an exception from the header's EndUpdate leave the destructor,
            // instead of terminating the program.
            ~HeaderUnlock() noexcept(false) {
                if (header != nullptr && header->Updating()) header->EndUpdate();
            }
        } unlock{header_};
        // A count of 1 means the outermost lock is being released. Sort sections are pruned once
        // there, not at every nested unlock.
        if (UpdateCount() == 1) PruneSortSections();
        TGtTreeModel::SetUpdating(false);
    }
}

void TCustomGtTree::Remeasure() {
    // Only an automatic line height follows the default. A fixed height set through SetLineHeight
    // is left alone.
    if (!autoLineHeight_) return;
    const int h = DefaultLineHeight();
    // For example, after a larger font the default may be 18 against a current 16. The height is
    // then set to 18, and the rows are marked stale and repainted.
    if (h == LineHeight()) return;
    TGtTreeModel::SetLineHeight(h);
    Request(rfRowsStale | rfRepaintAll);
}

// The end-of-lock work. It receives the flags gathered by Request while locked, and applies them
// in a fixed order: line height, content width, scroll bars, top row, column auto-size, scroll
// bars again, then the redraw.
void TCustomGtTree::EndUpdate(TGtTreeModel&, TGtRefreshFlags refresh) {
    // During destruction, or once the view is gone, the gathered work is dropped.
    if (IsDestroying() || view_ == nullptr) return;
    if (autoLineHeight_) {
        const int h = DefaultLineHeight();
        if (h != LineHeight()) {
            TGtTreeModel::SetLineHeight(h);
            refresh |= rfRowsStale | rfRepaintAll;
        }
    }
    // -1 marks the content width as unknown. Without columns it is measured again on the next
    // line, because the horizontal range then comes from the content.
    if ((refresh & rfContentWidth) != 0) view_->SetContentWidth(-1);
    if (!ShowColumns() && view_->ContentWidth() == -1) view_->UpdateContentWidth();
    // An auto-size request is kept in autoSizePending_ across locks until columns are shown on a
    // tree that is not virtual.
    if ((refresh & (rfAutoSizeAll | rfAutoSizeMain)) != 0) autoSizePending_ = true;
    // Scroll bars are updated only with a view window and not while loading. They are updated both
    // before and after the column auto-size, because new column widths change the horizontal
    // range.
    const bool barsPossible = view_->HandleAllocated() && !IsLoading();
    if (barsPossible) UpdateScrollBars();
    // When rows are stale, the current top index is applied again to the view.
    if ((refresh & rfRowsStale) != 0 && view_->HandleAllocated())
        view_->ApplyTopIndex(view_->TopIndex());
    if (ShowColumns() && !IsVirtual() && autoSizePending_) {
        autoSizePending_ = false;
        AutoSizeAllColumns();
    }
    if (barsPossible) UpdateScrollBars();
    // The redraw comes last, once sizes, bars and top row are settled.
    view_->FlushRedraw(refresh);
}

void TCustomGtTree::RedrawItem(TGtTreeItem* item, bool) {
    // The whole row is invalidated with 0 and -1, where RedrawItemPart passes the caller's left
    // and right bounds. The second argument is ignored.
    if (view_ != nullptr) view_->InvalidateRow(item, 0, -1);
}

void TCustomGtTree::RedrawItemPart(TGtTreeItem* item, bool, int left, int right) {
    if (view_ != nullptr) view_->InvalidateRow(item, left, right);
}

void TCustomGtTree::PaintNow() {
    // Forces the view's pending paint to happen now. Without a view window there is nothing to
    // paint.
    if (view_ != nullptr && view_->HandleAllocated()) view_->Update();
}

void TCustomGtTree::ItemDeleted(TGtTreeItem* item) {
    // The view drops both its interaction state and its row reference for the item being deleted,
    // so it keeps no pointer to it.
    if (view_ != nullptr) view_->ForgetInteraction(item);
    if (view_ != nullptr) view_->ForgetItem(item);
}

void TCustomGtTree::ClearDisplayedRows() {
    if (view_ != nullptr) view_->ClearRows();
}

int TCustomGtTree::MeasureCellSize(TGtTreeItem* item, int column) {
    gui::TPoint size;
    // Only the width (X) of the measured size is returned.
    MeasureCellSize(item, column, size);
    return size.X;
}

TGtFontInfo TCustomGtTree::DefaultFont() const {
    // Font() is not const, so const_cast is needed to read the font from a const method. The font
    // is only read.
    const gui::TFont& font = *const_cast<TCustomGtTree*>(this)->Font();
    TGtFontInfo info;
    info.Name = font.Name();
    info.Size = font.Size();
    return info;
}

bool TCustomGtTree::DefaultFontIs(const TGtFontInfo& info) const {
    const gui::TFont& font = *const_cast<TCustomGtTree*>(this)->Font();
    // Only information without styles, and with the tree font's exact size and name, counts as the
    // default font.
    return info.Styles == 0 && info.Size == font.Size() && info.Name == font.Name();
}

// ---- items and columns ------------------------------------------------------------------

TGtHeaderSections* TCustomGtTree::HeaderSections() const {
    return header_ != nullptr ? header_->Sections() : nullptr;
}

void TCustomGtTree::SetHeaderSections(TGtHeaderSections* value) {
    TGtTreeLock lock(*this);
    // The header may adopt or copy the given sections. The model is therefore pointed at whatever
    // the header holds afterwards, not at value.
    header_->SetSections(value);
    SetSections(header_->Sections());
    Request(rfRepaintRows);
}

void TCustomGtTree::SetShowColumns(bool value) {
    if (header_ == nullptr || value == ShowColumns()) return;
    // Columns cannot be turned on when there are no sections, except while loading, when the
    // sections may still be read.
    if (value && !IsLoading() && SectionCount() == 0) return;
    TGtTreeLock lock(*this);
    TGtTreeModel::SetShowColumns(value);
    // Turning columns off also resets the content width, because the tree's width then comes from
    // its content.
    Request(rfCountStale | rfRowsStale | rfRepaintAll | (value ? 0 : rfContentWidth));
    UpdateLayout();
}

void TCustomGtTree::SetMainTreeColumn(int value) {
    // Negative values are ignored. Values past the sections fall back to 0; for example, 7 with 3
    // sections gives column 0.
    if (value < 0) return;
    if (value >= SectionCount()) value = 0;
    if (value == MainTreeColumn()) return;
    TGtTreeLock lock(*this);
    TGtTreeModel::SetMainTreeColumn(value);
    Request(rfRepaintRows);
}

int TCustomGtTree::DefaultSectionWidth() const {
    return header_->DefaultWidth();
}
void TCustomGtTree::SetDefaultSectionWidth(int value) {
    header_->SetDefaultWidth(value);
}

void TCustomGtTree::SetSelectColumn(int value) {
    // -1 means no select column, and anything below -1 is ignored.
    if (value == selectColumn_ || value < -1) return;
    if (value >= SectionCount() && !IsLoading()) return;
    // With row select on, only the value is stored and nothing is repainted.
    if (rowSelect_) {
        selectColumn_ = value;
        return;
    }
    TGtTreeLock lock(*this);
    selectColumn_ = value;
    // With multi-select every row may show the column, so everything is repainted. Otherwise only
    // the focused row is redrawn.
    if (MultiSelect())
        Request(rfRepaintAll);
    else if (FocusedItem() != nullptr)
        FocusedItem()->RedrawItem(true);
}

// ---- rows, lines and buttons ------------------------------------------------------------

void TCustomGtTree::SetLineHeight(int value) {
    // While the height is automatic, only the default value is accepted.
    if (autoLineHeight_ && value != DefaultLineHeight()) return;
    // Zero or a negative value means the default height; for example, 0 becomes
    // DefaultLineHeight().
    if (value <= 0) value = DefaultLineHeight();
    if (value == LineHeight()) return;
    TGtTreeLock lock(*this);
    TGtTreeModel::SetLineHeight(value);
    Request(rfRowsStale | rfRepaintAll);
}

void TCustomGtTree::SetAutoLineHeight(bool value) {
    if (value == autoLineHeight_) return;
    TGtTreeLock lock(*this);
    autoLineHeight_ = value;
    // Turning the automatic height on applies the default at once. Turning it off keeps the
    // current height.
    if (value) TGtTreeModel::SetLineHeight(DefaultLineHeight());
    Request(rfRowsStale | rfRepaintAll);
}

void TCustomGtTree::SetItemIndent(int value) {
    if (value == itemIndent_) return;
    TGtTreeLock lock(*this);
    itemIndent_ = value;
    Remeasure();
    Request(rfRepaintAll | RowsWidthFlag());
}

void TCustomGtTree::SetLinesColor(TGtColor value) {
    // The value goes through ChangeAll only while lines are shown. When they are hidden it is just
    // stored, to be used once they appear.
    if (showLines_)
        ChangeAll(linesColor_, value);
    else
        linesColor_ = value;
}

void TCustomGtTree::SetHorizontalLines(bool value) {
    if (value == horizontalLines_) return;
    TGtTreeLock lock(*this);
    horizontalLines_ = value;
    Remeasure();
    Request(rfRepaintRows);
}

void TCustomGtTree::SetHorzDivLinesColor(TGtColor value) {
    if (horizontalLines_)
        ChangeAll(horzDivLinesColor_, value);
    else
        horzDivLinesColor_ = value;
}

void TCustomGtTree::SetVertDivLinesColor(TGtColor value) {
    if (verticalLines_)
        ChangeAll(vertDivLinesColor_, value);
    else
        vertDivLinesColor_ = value;
}

void TCustomGtTree::SetBarStyle(bool value) {
    if (value == barStyle_) return;
    TGtTreeLock lock(*this);
    barStyle_ = value;
    if (value) {
        // Turning the bar style on overwrites the background, text and line colours. Turning it
        // off leaves them as they are.
        bkColor_ = 0xFF00000F;
        textColor_ = 0xFF000012;
        linesColor_ = 0xFF000010;
    }
    Remeasure();
    Request(rfRepaintAll);
}

void TCustomGtTree::SetStripedOddColor(TGtColor value) {
    if (stripedItems_)
        ChangeAll(stripedOddColor_, value);
    else
        stripedOddColor_ = value;
}

void TCustomGtTree::SetStripedEvenColor(TGtColor value) {
    if (stripedItems_)
        ChangeAll(stripedEvenColor_, value);
    else
        stripedEvenColor_ = value;
}

void TCustomGtTree::SetFilteredVisibility(bool value) {
    if (value == FilteredVisibility()) return;
    TGtTreeLock lock(*this);
    TGtTreeModel::SetFilteredVisibility(value);
    Request(RowsWidthFlag());
}

// ---- colours and appearance -------------------------------------------------------------

void TCustomGtTree::SetBkColor(TGtColor value) {
    // A background or text colour change marks counts, rows and the whole picture stale.
    Change(bkColor_, value, rfCountStale | rfRowsStale | rfRepaintAll);
}

void TCustomGtTree::SetTextColor(TGtColor value) {
    Change(textColor_, value, rfCountStale | rfRowsStale | rfRepaintAll);
}

void TCustomGtTree::SetHighlightAlphaLevel(int value) {
    // Levels outside 0..255 are ignored; for example, 300 leaves the level unchanged.
    if (value < 0 || value > 255) return;
    ChangeAll(highlightAlphaLevel_, value);
}

void TCustomGtTree::SetRowSelect(bool value) {
    if (value == rowSelect_) return;
    TGtTreeLock lock(*this);
    rowSelect_ = value;
    // Turning row select off also clears FullRowSelect.
    if (!value) FullRowSelect = false;
    Request(rfRowsStale | rfRepaintAll);
}

void TCustomGtTree::SetBorderStyle(gui::TBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    // The border is applied only in CreateParams, so an existing window has to be recreated for
    // the change to show.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomGtTree::SetUseXPThemes(bool value) {
    // The theme setting is passed on to each child control that still exists.
    TGtXPThemedControl::SetUseXPThemes(value);
    if (horzBar_ != nullptr) horzBar_->SetUseXPThemes(value);
    if (vertBar_ != nullptr) vertBar_->SetUseXPThemes(value);
    if (header_ != nullptr) header_->SetUseXPThemes(value);
}

// ---- images and check boxes -------------------------------------------------------------

void TCustomGtTree::SetImageList(gui::TCustomImageList*& field, gui::TCustomImageList* value) {
    // field is images_ or images2_. The old list is fully unregistered before the new one is
    // registered, so only the current list drives imageLink_.
    if (field == value) return;
    if (field != nullptr) {
        field->UnRegisterChanges(imageLink_.get());
        field->RemoveFreeNotification(this);
    }
    field = value;
    if (value != nullptr) {
        value->RegisterChanges(imageLink_.get());
        value->FreeNotification(this);
    }
    // During destruction only the unlinking is done; no measuring or repaint follows.
    if (IsDestroying()) return;
    TGtTreeLock lock(*this);
    Remeasure();
    // Without columns the picture width changes the content width, so the content width is marked
    // unknown.
    if (!ShowColumns()) {
        view_->SetContentWidth(-1);
        // The rows grew or shrank by the pictures: a right-aligned tree
        // takes its position anew, as when it was turned on.
        if (rightAlignedTree_) {
            view_->UpdateContentWidth();
            view_->SetLeftPosition(view_->ContentWidth());
        }
    } else if (&field == &images_) {
        if (TGtHeaderSection* main = SectionByIndex(MainTreeColumn()); main && main->AutoSize())
            AutoSizeColumn(MainTreeColumn());
    }
    Request(rfRepaintRows | RowsWidthFlag());
}

void TCustomGtTree::SetImages(gui::TCustomImageList* value) {
    SetImageList(images_, value);
}
void TCustomGtTree::SetImages2(gui::TCustomImageList* value) {
    SetImageList(images2_, value);
}

void TCustomGtTree::SetShowImages(bool value) {
    if (value == showImages_) return;
    TGtTreeLock lock(*this);
    showImages_ = value;
    Remeasure();
    Request(rfRepaintRows | RowsWidthFlag());
}

void TCustomGtTree::SetShowCheckboxes(bool value) {
    if (value == ShowCheckboxes()) return;
    TGtTreeLock lock(*this);
    TGtTreeModel::SetShowCheckboxes(value);
    Remeasure();
    Request(rfRepaintAll | RowsWidthFlag());
}

// ---- selection and focus ----------------------------------------------------------------

void TCustomGtTree::SetMultiSelect(bool value) {
    if (value == MultiSelect()) return;
    TGtTreeLock lock(*this);
    TGtTreeModel::SetMultiSelect(value);
    Request(rfRepaintAll);
}

void TCustomGtTree::SetSelected(TGtTreeItem* item) {
    // In single-select mode this focuses the item; with multi-select it makes the item the current
    // one.
    if (!MultiSelect())
        SetItemFocused(item);
    else
        SetCurrentItem(item);
}

void TCustomGtTree::SetExpandOnDblClick(bool value) {
    // Passing false resets only the expand mode. Any other double-click mode is kept.
    if (value)
        dblClickMode_ = dcmExpand;
    else if (dblClickMode_ == dcmExpand)
        dblClickMode_ = dcmNone;
}

bool TCustomGtTree::HasFocus() const {
    return view_ != nullptr && view_->HasFocus();
}

// ---- header and bars ---------------------------------------------------------------------

int TCustomGtTree::HeaderHeight() const {
    return header_->Height();
}

void TCustomGtTree::SetHeaderHeight(int value) {
    // While loading, the height is only stored; Loaded applies it once the header is ready.
    if (IsLoading() || ComponentState().Contains(runtime::csLoading)) {
        loadedHeaderHeight_ = value;
        return;
    }
    TGtTreeLock lock(*this);
    header_->SetHeight(value);
    UpdateLayout();
    Request(rfRowsStale | rfRepaintAll);
}

void TCustomGtTree::SetHeaderHotTrack(bool value) {
    // The field is kept as well, because the constructor sets up the header's tracking from it.
    headerHotTrack_ = value;
    header_->SetTracking(value);
}

TGtColor TCustomGtTree::HeaderColor() const {
    // Header colours are converted between TGtColor and the GUI colour type in both directions.
    return gui::ColorValue(header_->Color());
}
void TCustomGtTree::SetHeaderColor(TGtColor value) {
    header_->SetColor(gui::MakeColor(value));
}
TGtColor TCustomGtTree::HeaderFilterColor() const {
    return gui::ColorValue(header_->FilterColor());
}
void TCustomGtTree::SetHeaderFilterColor(TGtColor value) {
    header_->SetFilterColor(gui::MakeColor(value));
}
TGtColor TCustomGtTree::HeaderActiveFilterColor() const {
    return gui::ColorValue(header_->ActiveFilterColor());
}
void TCustomGtTree::SetHeaderActiveFilterColor(TGtColor value) {
    header_->SetActiveFilterColor(gui::MakeColor(value));
}

void TCustomGtTree::SetHideHorzScrollBar(bool value) {
    if (value == hideHorzBar_) return;
    TGtTreeLock lock(*this);
    hideHorzBar_ = value;
    // Hiding or showing a bar changes the client area. Counts and rows are marked stale before the
    // layout is redone.
    Request(rfCountStale | rfRowsStale | rfRepaintAll);
    UpdateLayout();
}

void TCustomGtTree::SetHideVertScrollBar(bool value) {
    if (value == hideVertBar_) return;
    TGtTreeLock lock(*this);
    hideVertBar_ = value;
    Request(rfCountStale | rfRowsStale | rfRepaintAll);
    UpdateLayout();
}

void TCustomGtTree::SetUseCustomScrollBars(bool value) {
    if (value == useCustomScrollBars_) return;
    useCustomScrollBars_ = value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomGtTree::SetForcedScrollBars(gui::TScrollStyle value) {
    if (value == forcedScrollBars_) return;
    forcedScrollBars_ = value;
    // The window is recreated only when it exists and native bars are in use. The pending-update
    // request and the layout follow in both cases.
    if (HandleAllocated() && !useCustomScrollBars_) RecreateWnd();
    TGtTreeLock lock(*this);
    Request(rfUpdatePending);
    UpdateLayout();
}

void TCustomGtTree::SetScrollbarOpposite(bool value) {
    if (value == scrollbarOpposite_) return;
    scrollbarOpposite_ = value;
    // This needs only a new layout, so no lock is taken.
    UpdateLayout();
}

int TCustomGtTree::LeftPosition() const {
    // The scroll position belongs to the view; these accessors just forward to it.
    return view_->LeftPosition();
}
void TCustomGtTree::SetLeftPosition(int value) {
    view_->SetLeftPosition(value);
}
int TCustomGtTree::TopIndex() const {
    return view_->TopIndex();
}
void TCustomGtTree::SetTopIndex(int value) {
    view_->SetTopIndex(value);
}

TGtTreeItem* TCustomGtTree::GetTopItem() const {
    return Items().GetVisItem(TopIndex());
}

void TCustomGtTree::SetTopItem(TGtTreeItem* item) {
    // A null item raises EGtTreeError. Otherwise the item's visible index becomes the top index.
    if (item == nullptr) throw EGtTreeError("GtTree item not specified");
    SetTopIndex(item->VisIndex());
}

// ---- other operations -------------------------------------------------------------------

void TCustomGtTree::SaveStringsToStream(runtime::TStream& stream) const {
    std::string out;
    // Writes one line per item in AllItems order, indented by Level()-1 spaces and ended with
    // CRLF. For example, an item at level 3 gets two spaces; level 1 or below gets none.
    for (int i = 0; i < AllItems().Count(); ++i) {
        auto* item = static_cast<TGtTreeItem*>(AllItems().Get(i));
        out.assign(static_cast<size_t>(std::max(item->Level() - 1, 0)), ' ');
        out += runtime::WideToAnsi(item->Text());
        out += "\r\n";
        // Each line is written as soon as it is built, and out is reused for the next item.
        stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    }
}

// ---- events -----------------------------------------------------------------------------

void TCustomGtTree::DoItemDraw(TGtTreeItem* item, gui::TCanvas* surface, const gui::TRect& r,
                               int sectionIndex) {
    if (OnItemDraw) OnItemDraw(this, item, surface, r, sectionIndex);
}

void TCustomGtTree::DoItemChecked(TGtTreeItem* item) {
    if (OnItemChecked) OnItemChecked(this, item);
}

void TCustomGtTree::DoAfterSelectionChange() {
    if (OnAfterSelectionChange) OnAfterSelectionChange(this);
}

int TCustomGtTree::DoItemPicDraw(TGtTreeItem* item) {
    // The item's own index is the default. A handler may replace it, and the value it leaves is
    // returned.
    int index = item->ImageIndex;
    if (OnItemPicDraw) OnItemPicDraw(this, item, index);
    return index;
}

int TCustomGtTree::DoItemPicDraw2(TGtTreeItem* item) {
    int index = item->ImageIndex2;
    if (OnItemPicDraw2) OnItemPicDraw2(this, item, index);
    return index;
}

void TCustomGtTree::DoItemPostDraw(gui::TCanvas* canvas, TGtTreeItem* item, const gui::TRect& r,
                                   bool& drawFocusRect) {
    if (OnItemPostDraw) OnItemPostDraw(this, canvas, item, r, drawFocusRect);
}

void TCustomGtTree::DoHotTrack(TGtTreeItem* oldItem, TGtTreeItem* newItem) {
    if (OnHotTrack) OnHotTrack(this, oldItem, newItem);
}

void TCustomGtTree::DoScroll(gui::TScrollBarKind kind, int code) {
    if (OnScroll) OnScroll(this, kind, code);
}

void TCustomGtTree::DoMeasureItemPart(TGtTreeItem* item, int partIndex, gui::TPoint& size) {
    if (OnMeasureItemPart) OnMeasureItemPart(this, item, partIndex, size);
}

void TCustomGtTree::DoHeaderColumnClick(int sectionIndex) {
    if (OnHeaderColumnClick) OnHeaderColumnClick(this, sectionIndex);
}

void TCustomGtTree::DoHeaderColumnResize(int sectionIndex) {
    if (OnHeaderColumnResize) OnHeaderColumnResize(this, sectionIndex);
}

void TCustomGtTree::DoHeaderColumnDraw(gui::TCanvas* canvas, TGtHeaderSection* section,
                                       const gui::TRect& r, bool pressed) {
    // This event is sent with the header as the sender, not the tree.
    if (OnHeaderColumnDraw) OnHeaderColumnDraw(header_, canvas, section, r, pressed);
}

void TCustomGtTree::DoHeaderColumnMove(TGtHeaderSection* section, int oldPos, int newPos) {
    if (OnHeaderColumnMove) OnHeaderColumnMove(this, section, oldPos, newPos);
}

void TCustomGtTree::DoHeaderLookup(TGtHeaderSection* section, std::u16string& text) {
    if (OnHeaderLookup) OnHeaderLookup(this, section, text);
}

void TCustomGtTree::DoHeaderLookupDone(TGtHeaderSection* section, const std::u16string& text,
                                       bool accepted) {
    if (OnHeaderLookupDone) OnHeaderLookupDone(this, section, text, accepted);
}

void TCustomGtTree::DoHeaderSectionExpand(TGtHeaderSection* section) {
    if (OnHeaderSectionExpand) OnHeaderSectionExpand(this, section);
}

void TCustomGtTree::DoHeaderSectionCollapse(TGtHeaderSection* section) {
    if (OnHeaderSectionCollapse) OnHeaderSectionCollapse(this, section);
}

void TCustomGtTree::DoItemSelectedChange(TGtTreeItem* item) {
    // During destruction, selection and focus events are not passed to the model, so no handler
    // runs while items are being cleared.
    if (IsDestroying()) return;
    TGtTreeModel::DoItemSelectedChange(item);
}

void TCustomGtTree::DoItemFocused() {
    if (IsDestroying()) return;
    TGtTreeModel::DoItemFocused();
}

// ---- the control window -----------------------------------------------------------------

GUI_BEGIN_MESSAGE_MAP(TCustomGtTree)
GUI_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd)
GUI_MESSAGE(WM_SETFOCUS, WMSetFocus)
GUI_MESSAGE(WM_HSCROLL, WMScroll)
GUI_MESSAGE(WM_VSCROLL, WMScroll)
GUI_MESSAGE(gui::CM_FONTCHANGED, CMFontChanged)
GUI_MESSAGE(gui::CM_ENABLEDCHANGED, CMEnabledChanged)
GUI_MESSAGE(WM_NCCALCSIZE, WMNCCalcSize)
GUI_MESSAGE(WM_NCPAINT, WMNCPaint)
GUI_MESSAGE(WM_NCHITTEST, WMNCHitTest)
GUI_MESSAGE(WM_SYSCOLORCHANGE, WMSysColorChange)
GUI_MESSAGE(gui::CM_SYSCOLORCHANGE, WMSysColorChange)
GUI_END_MESSAGE_MAP

void TCustomGtTree::WMEraseBkgnd(gui::TMessage& msg) {
    // A result of 1 reports the background as erased, so no default erase happens. The only
    // painting of the tree window itself is the bar corner in Paint.
    msg.Result = 1;
}

void TCustomGtTree::WMSetFocus(gui::TMessage& msg) {
    DefaultHandler(msg);
    if (view_ == nullptr || !view_->CanFocus()) return;
    // WParam holds the window losing focus. If that is the view, focus is moving backwards out of
    // the view.
    if (reinterpret_cast<HWND>(msg.WParam) == view_->WindowHandle()) {
        // Shift+Tab out of the view: on to the control before the tree.
        if (gui::TCustomForm* form = gui::GetParentForm(this)) form->SelectNext(this, false, true);
        return;
    }
    // Otherwise the tree window passes focus straight on to the view.
    view_->SetFocus();
}

void TCustomGtTree::Resize() {
    TGtXPThemedControl::Resize();
    TGtTreeLock lock(*this);
    UpdateLayout();
    // A new size changes the layout and the visible row count, so the update is requested inside
    // the lock.
    Request(rfUpdatePending);
}

void TCustomGtTree::WMScroll(gui::TMessage& msg) {
    const int code = LOWORD(msg.WParam);
    // Codes above SB_ENDSCROLL are ignored, so only codes that match TGtScrollCode reach the cast.
    if (code > SB_ENDSCROLL) return;
    // The checks make sure that casting the Windows code keeps its meaning as a TGtScrollCode.
    static_assert(SB_LINEUP == escLineUp && SB_THUMBPOSITION == escPosition &&
                  SB_THUMBTRACK == escTrack && SB_ENDSCROLL == escEndScroll);
    const auto scrollCode = static_cast<TGtScrollCode>(code);
    bool doChange = true;
    if (msg.Msg == WM_VSCROLL) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_POS | SIF_TRACKPOS;
        // The vertical position is read from the bar's scroll information: from the custom bar
        // control when it is used, otherwise from the window's own bar.
        if (useCustomScrollBars_)
            vertBar_->Perform(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
        else
            GetScrollInfo(WindowHandle(), SB_VERT, &si);
        // While dragging, or at the thumb position, the track position is used; otherwise the
        // current position is used.
        int pos = code == SB_THUMBPOSITION || code == SB_THUMBTRACK ? si.nTrackPos : si.nPos;
        view_->VertScroll(scrollCode, pos, doChange);
    } else {
        // The horizontal position is taken from the high word of WParam, read as a signed 16-bit
        // value.
        int pos = static_cast<int16_t>(HIWORD(msg.WParam));
        view_->HorzScroll(scrollCode, pos, doChange);
    }
    msg.Result = 0;
}

void TCustomGtTree::CMFontChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    if (header_ == nullptr) return;
    TGtTreeLock lock(*this);
    // The header font follows the tree font only when headerUseTreeFont_ is set.
    if (headerUseTreeFont_) {
        headerFont_->Assign(Font());
        ApplyHeaderFont();
    }
    Remeasure();
    Request(rfRepaintRows | RowsWidthFlag());
}

void TCustomGtTree::CMEnabledChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Both bar controls follow the enabled state of the tree.
    if (horzBar_ != nullptr) horzBar_->SetEnabled(Enabled());
    if (vertBar_ != nullptr) vertBar_->SetEnabled(Enabled());
}

void TCustomGtTree::Paint() {
    gui::TCanvas& canvas = Canvas();
    // The two bars leave a square empty where they meet. It is filled with the button face colour,
    // using the vertical bar's left and width and the horizontal bar's top and height.
    if (horzBarVisible_ && vertBarVisible_) {
        const gui::TRect corner{vertBar_->Left(), horzBar_->Top(),
                                vertBar_->Left() + vertBar_->Width(),
                                horzBar_->Top() + horzBar_->Height()};
        canvas.Brush().SetColor(gui::clBtnFace);
        canvas.FillRect(corner);
    }
}

}  // namespace controls::tree
