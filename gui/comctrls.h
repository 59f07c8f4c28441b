/*
 * Declares wrappers for the platform's common controls: a page control with sheets, a status bar,
 * a progress bar, an up-down, a list view, a tree view and a tool bar. Each keeps its settings in
 * fields with defaults, so they can be set before a window exists, and overrides CreateParams and
 * CreateHandleDone to shape its window. Child objects reach their container through friendship:
 * sheets call the page control's private page list, and rows, columns, nodes and buttons call into
 * their view or bar. Ownership differs by kind. The page control and tool bar hold raw pointers to
 * sheets and buttons. List rows, tree nodes, status panels and list columns are owned through
 * unique_ptr.
 */
#pragma once

// The common controls: page control with tab sheets, status bar with
// panels, progress bar, up-down, list view, tree view and the platform tool
// bar. The list view, tree view and tool bar stand in for the program's own
// tree and tool bar controls until those exist.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/iconoptions.h"
#include "gui/imagelist.h"
#include "gui/stdctrls.h"
#include "runtime/collection.h"
#include "runtime/persistent.h"
#include "runtime/stringlist.h"

namespace gui {

class TPageControl;
class TBasicAction;

// ---- page control --------------------------------------------------------------------------

class TTabSheet : public TWinControl {
    RUNTIME_CLASS(TTabSheet)

  public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;

    // The page control listing this sheet; a raw pointer that the sheet does not own, and nullptr
    // while the sheet is unattached.
    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* value);
    // A sheet without its tab still shows when it is the active page.
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool value);
    // No field holds the index, so each call obtains it from the page control rather than from the
    // sheet itself.
    int PageIndex() const;
    void SetPageIndex(int value);
    int32_t ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int32_t value);

    void SetParent(TWinControl* parent) override;

  protected:
    void TextChanged() override;

  private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
    // Defaults to -1 until SetImageIndex gives the tab an image from the page control's Images.
    int32_t imageIndex_ = -1;
};

// Handlers get AllowChange by reference; setting it to false refuses the switch of tab.
RUNTIME_EVENT_TYPE(TTabChangingEvent, "Sender, AllowChange", TObject*, bool&);

// The area below the tabs of a window of the system's tab class, in client
// coordinates.
TRect TabDisplayRect(const TWinControl& tabs);
// A notification of such a window: `onChanging` may refuse a change of the
// chosen tab (the answer goes back in msg.Result); `changed` runs once it
// changed.
void TabNotify(TMessage& msg, TObject* sender, const TTabChangingEvent& onChanging,
               const std::function<void()>& changed);

// Hosts tab sheets and shows one of them, the active page, in the display area below the tabs. A
// sheet whose tab is hidden has no tab, so tab positions and page positions can differ, and
// PageOfTab and TabOfPage translate between them. For example, with pages A, B and C and B's tab
// hidden, C is page 2 but sits at tab 1.
class TPageControl : public TWinControl {
    RUNTIME_CLASS(TPageControl)

  public:
    explicit TPageControl(TComponent* owner);

    // Counts every sheet, including those whose tab is hidden, so it can exceed the number of tabs
    // shown.
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // Uses vector::at, so an index past the end throws std::out_of_range. A negative index also
    // throws, because it converts to a huge size_t.
    TTabSheet* Pages(int index) const { return pages_.at(static_cast<size_t>(index)); }
    TTabSheet* ActivePage() const { return activePage_; }
    void SetActivePage(TTabSheet* page);
    // No field stores the index; it is derived from activePage_ and may be -1 when there is no
    // active page.
    int ActivePageIndex() const;
    void SetActivePageIndex(int value);
    // The next (or previous) page with a visible tab after the active one.
    void SelectNextPage(bool forward);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    // The area the pages fill, in client coordinates.
    TRect DisplayRect() const;

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

  protected:
    GUI_MESSAGE_MAP(TPageControl, TWinControl)
    void CNNotify(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    // Together with ArrangesChildren returning true, the page control places its sheets itself
    // instead of leaving their layout to the base class.
    void AlignControls(TControl* control, TRect& rect) override;
    bool ArrangesChildren() const override { return true; }
    // Overridden because the control keeps raw pointers to other components (images_, the sheets
    // in pages_), which must not outlive those components.
    void Notification(TComponent* component, runtime::TOperation operation) override;
    void Loaded() override;

  private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void UpdateTabs();
    void ShowActivePage();
    TTabSheet* PageOfTab(int tab) const;
    int TabOfPage(const TTabSheet* page) const;

    // Not owned; the order is the page order that PageIndex and Pages use.
    std::vector<TTabSheet*> pages_;
    TTabSheet* activePage_ = nullptr;
    TCustomImageList* images_ = nullptr;
    // The link through which the control is told about changes to images_.
    TChangeLink imagesLink_;
};

// ---- status bar ----------------------------------------------------------------------------

RUNTIME_ENUM(TStatusPanelBevel, pbNone, pbLowered, pbRaised)

class TStatusPanel : public runtime::TCollectionItem {
    RUNTIME_CLASS(TStatusPanel)

  public:
    const std::string& Text() const { return text_; }
    void SetText(const std::string& value);
    int Width() const { return width_; }
    void SetWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TStatusPanelBevel Bevel() const { return bevel_; }
    void SetBevel(TStatusPanelBevel value);
    void Assign(const runtime::TPersistent* source) override;

  private:
    std::string text_;
    // Defaults to 50, with a lowered bevel and left alignment.
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
    TStatusPanelBevel bevel_ = pbLowered;
};

class TStatusBar;

// The status bar's panel collection. Add and Items downcast the base collection's items, so every
// item in it must be a TStatusPanel.
class TStatusPanels : public runtime::TCollection {
    RUNTIME_CLASS(TStatusPanels)

  public:
    explicit TStatusPanels(TStatusBar& bar);
    TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
    TStatusPanel* Items(int index) const {
        return static_cast<TStatusPanel*>(TCollection::Items(index));
    }

  protected:
    // Overridden so that a change to a panel reaches the collection. bar_ gives it the status bar
    // those panels belong to.
    void Update(runtime::TCollectionItem* item) override;

  private:
    // A reference, so the collection can never be rebound to another bar. The bar owns the
    // collection through panels_.
    TStatusBar& bar_;
};

// A status bar with panels (or one simple text); other controls may lie on it.
class TStatusBar : public TWinControl {
    RUNTIME_CLASS(TStatusBar)

  public:
    explicit TStatusBar(TComponent* owner);
    ~TStatusBar() override;

    // A non-owning pointer into panels_; it stays valid as long as the bar lives.
    TStatusPanels* Panels() const { return panels_.get(); }
    // When true, the bar shows SimpleText as one text instead of the panels.
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool value);
    const std::string& SimpleText() const { return simpleText_; }
    void SetSimpleText(const std::string& value);
    bool SizeGrip() const { return sizeGrip_; }
    void SetSizeGrip(bool value);
    // The rectangle of panel `index` in client coordinates.
    TRect PanelRect(int index) const;

    // Brings the window in step with the panels.
    void UpdatePanels();

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void Resize() override;

  private:
    std::unique_ptr<TStatusPanels> panels_;
    bool simplePanel_ = false;
    std::string simpleText_;
    bool sizeGrip_ = true;
};

// ---- progress bar and up-down --------------------------------------------------------------

RUNTIME_ENUM(TProgressBarOrientation, pbHorizontal, pbVertical)

class TProgressBar : public TWinControl {
    RUNTIME_CLASS(TProgressBar)

  public:
    explicit TProgressBar(TComponent* owner);

    int Min() const { return min_; }
    void SetMin(int value);
    int Max() const { return max_; }
    void SetMax(int value);
    // Unlike Min and Max, this is not an inline read of its field.
    int Position() const;
    void SetPosition(int value);
    int Step() const { return step_; }
    void SetStep(int value);
    bool Smooth() const { return smooth_; }
    void SetSmooth(bool value);
    TProgressBarOrientation Orientation() const { return orientation_; }
    void SetOrientation(TProgressBarOrientation value);
    // Advances by Step (or by delta), wrapping past Max to Min as the bar does.
    void StepIt();
    void StepBy(int delta);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;

  private:
    // The defaults are a range of 0 to 100, a position of 0, and a step of 10 per StepIt.
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int step_ = 10;
    bool smooth_ = false;
    TProgressBarOrientation orientation_ = pbHorizontal;
};

RUNTIME_ENUM(TUDBtnType, btNext, btPrev)
RUNTIME_ENUM(TUDOrientation, udHorizontal, udVertical)
RUNTIME_EVENT_TYPE(TUDClickEvent, "Sender, Button", TObject*, TUDBtnType);
// Handlers get AllowChange by reference; setting it to false refuses the new position.
RUNTIME_EVENT_TYPE(TUDChangingEvent, "Sender, AllowChange", TObject*, bool&);

// Up and down arrows that step a number, shown in their associated edit.
class TUpDown : public TWinControl {
    RUNTIME_CLASS(TUpDown)

  public:
    explicit TUpDown(TComponent* owner);

    // The control whose text shows the number. It is a raw pointer the up-down does not own, which
    // is why Notification is overridden.
    TWinControl* Associate() const { return associate_; }
    void SetAssociate(TWinControl* value);
    int Min() const { return min_; }
    void SetMin(int value);
    int Max() const { return max_; }
    void SetMax(int value);
    // Unlike Min and Max, this is not an inline read of its field.
    int Position() const;
    void SetPosition(int value);
    int Increment() const { return increment_; }
    void SetIncrement(int value);
    bool Wrap() const { return wrap_; }
    void SetWrap(bool value);
    bool ArrowKeys() const { return arrowKeys_; }
    void SetArrowKeys(bool value);
    // Defaults to true; the flag says whether the number shown is grouped by thousands.
    bool Thousands() const { return thousands_; }
    void SetThousands(bool value);
    TUDOrientation Orientation() const { return orientation_; }
    void SetOrientation(TUDOrientation value);

    TUDClickEvent OnClick;
    TUDChangingEvent OnChanging;

  protected:
    // CNNotify and CNScroll are the handlers for the notification and scroll messages of the
    // up-down window.
    GUI_MESSAGE_MAP(TUpDown, TWinControl)
    void CNNotify(TMessage& msg);
    void CNScroll(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void Notification(TComponent* component, runtime::TOperation operation) override;

  private:
    // The defaults are a range of 0 to 100 stepped by 1, with arrow keys on, no wrapping and a
    // vertical orientation.
    TWinControl* associate_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int increment_ = 1;
    bool wrap_ = false;
    bool arrowKeys_ = true;
    bool thousands_ = true;
    TUDOrientation orientation_ = udVertical;
};

// ---- list view -----------------------------------------------------------------------------

RUNTIME_ENUM(TViewStyle, vsIcon, vsSmallIcon, vsList, vsReport)
RUNTIME_ENUM(TItemChange, ctText, ctImage, ctState)

class TListView;
class TListItems;

// A report-view column. The caption and alignment come from their fields, but Width is not an
// inline read of width_. TListView is a friend so that it can read the column's fields directly.
class TListColumn : public runtime::TCollectionItem {
    RUNTIME_CLASS(TListColumn)

  public:
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    int Width() const;
    void SetWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    void Assign(const runtime::TPersistent* source) override;

  private:
    friend class TListView;
    std::string caption_;
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
};

class TListColumns : public runtime::TCollection {
    RUNTIME_CLASS(TListColumns)

  public:
    // Holds a reference to the view, so a column collection is bound for life to the TListView
    // that owns it.
    explicit TListColumns(TListView& view);
    TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
    TListColumn* Items(int index) const {
        return static_cast<TListColumn*>(TCollection::Items(index));
    }
    TListView& View() const { return view_; }

  protected:
    void Update(runtime::TCollectionItem* item) override;

  private:
    TListView& view_;
};

// A row of a list view. owner_ is the row collection, and Changed reports edits back through it.
class TListItem : public runtime::TPersistent {
    RUNTIME_CLASS(TListItem)

  public:
    // Not explicit, so a TListItems pointer converts to a TListItem implicitly.
    TListItem(TListItems* owner) : owner_(owner) {}

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    // The texts of the columns after the first.
    runtime::TStrings* SubItems() const { return subItems_.get(); }
    // Checked keeps a checked_ field but is not read inline. Selected and Focused have no field at
    // all, so their value comes from the view.
    bool Checked() const;
    void SetChecked(bool value);
    bool Selected() const;
    void SetSelected(bool value);
    bool Focused() const;
    void SetFocused(bool value);
    int32_t ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int32_t value);
    // The row's state image: 0-based in the view's state images (the
    // check boxes' 0 and 1 among them); -1: none.
    int32_t StateIndex() const;
    void SetStateIndex(int32_t value);
    // Starts editing the caption in place; false when the view cannot
    // (read-only, or without a window).
    bool EditCaption();
    // The program's object behind the row (not owned).
    void* Data() const { return data_; }
    void SetData(void* value) { data_ = value; }
    // No field stores the position; it is looked up in the owner's list.
    int Index() const;
    void MakeVisible();
    void Delete();

  private:
    friend class TListItems;
    friend class TListView;
    void Changed();
    TListItems* owner_;
    std::string caption_;
    // Created with the row, so SubItems never returns nullptr for a constructed item. The
    // unique_ptr also makes the row non-copyable.
    std::unique_ptr<runtime::TStringList> subItems_ = std::make_unique<runtime::TStringList>();
    bool checked_ = false;
    int32_t imageIndex_ = -1;
    int32_t stateIndex_ = -1;
    void* data_ = nullptr;
};

// The rows of one list view. Ordinary rows are owned in items_. An OwnerData view keeps only
// virtualCount_ and has OnData fill rows on demand.
class TListItems : public runtime::TPersistent {
    RUNTIME_CLASS(TListItems)

  public:
    explicit TListItems(TListView& view) : view_(view) {}
    // Copying is deleted because the object holds a reference to its view and owns its rows.
    TListItems(const TListItems&) = delete;
    TListItems& operator=(const TListItems&) = delete;

    // With OwnerData the count is set and the rows are asked for (OnData).
    int Count() const;
    void SetCount(int value);
    TListItem* Item(int index) const;
    TListItem* Add();
    TListItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int IndexOf(const TListItem* item) const;
    // Meant to bracket a batch of changes; EndUpdate closes what BeginUpdate opened.
    void BeginUpdate();
    void EndUpdate();

  private:
    friend class TListView;
    friend class TListItem;
    TListView& view_;
    std::vector<std::unique_ptr<TListItem>> items_;
    // The row count used while the view is OwnerData; items_ is not sized to match it.
    int virtualCount_ = 0;
};

RUNTIME_EVENT_TYPE(TLVChangeEvent, "Sender, Item, Change", TObject*, TListItem*, TItemChange);
RUNTIME_EVENT_TYPE(TLVSelectItemEvent, "Sender, Item, Selected", TObject*, TListItem*, bool);
RUNTIME_EVENT_TYPE(TLVOwnerDataEvent, "Sender, Item", TObject*, TListItem*);

// A list view with columns, rows and icon options. Settings live in fields while there is no
// window; UpdateColumns, UpdateItems and UpdateExStyle bring the window in step with them.
class TListView : public TWinControl {
    RUNTIME_CLASS(TListView)

  public:
    explicit TListView(TComponent* owner);
    ~TListView() override;

    TListColumns* Columns() const { return columns_.get(); }
    // Dereferences items_ without a check, so the view must always hold its row collection.
    TListItems& Items() const { return *items_; }
    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle value);
    bool Checkboxes() const { return checkboxes_; }
    void SetCheckboxes(bool value);
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool value);
    bool GridLines() const { return gridLines_; }
    void SetGridLines(bool value);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value);
    bool ReadOnly() const { return readOnly_; }
    // Only stores the flag; no window update follows, unlike the other setters.
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value);
    bool ShowColumnHeaders() const { return showColumnHeaders_; }
    void SetShowColumnHeaders(bool value);
    // The rows are the program's: OnData fills them when they show.
    bool OwnerData() const { return ownerData_; }
    void SetOwnerData(bool value);
    TCustomImageList* SmallImages() const { return smallImages_; }
    void SetSmallImages(TCustomImageList* value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    TIconOptions* IconOptions() const { return iconOptions_.get(); }
    // Copies the settings into the view's own TIconOptions through Assign; the caller keeps value.
    void SetIconOptions(TIconOptions* value) { iconOptions_->Assign(value); }

    // A row pointer, or nullptr when no row is selected.
    TListItem* Selected() const;
    void SetSelected(TListItem* item);
    TListItem* ItemFocused() const;
    int SelCount() const;
    // The next selected row after `start` (nullptr: from the top).
    TListItem* GetNextSelected(const TListItem* start) const;
    TListItem* ItemAt(int x, int y) const;

    TLVChangeEvent OnChange;
    TLVSelectItemEvent OnSelectItem;
    TLVOwnerDataEvent OnData;

  protected:
    GUI_MESSAGE_MAP(TListView, TWinControl)
    void CNNotify(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    // Overridden, as in TTreeView, so that state can be kept when the window is destroyed.
    void DestroyWnd() override;
    void Notification(TComponent* component, runtime::TOperation operation) override;
    std::unique_ptr<TControlActionLink> CreateActionLink() override;

  private:
    friend class TListItems;
    friend class TListItem;
    friend class TListColumns;
    friend class TListColumn;
    void UpdateColumns();
    void UpdateItems();
    void UpdateExStyle();
    void ItemChanged(TListItem* item);
    // The row of an owner-data view, filled by OnData.
    TListItem* DataItem(int index) const;

    std::unique_ptr<TListColumns> columns_;
    std::unique_ptr<TListItems> items_;
    std::unique_ptr<TIconOptions> iconOptions_;
    TViewStyle viewStyle_ = vsIcon;
    bool checkboxes_ = false;
    bool rowSelect_ = false;
    bool gridLines_ = false;
    bool multiSelect_ = false;
    bool readOnly_ = false;
    bool hideSelection_ = true;
    bool showColumnHeaders_ = true;
    bool ownerData_ = false;
    TBorderStyle borderStyle_ = bsSingle;
    TCustomImageList* smallImages_ = nullptr;
    int selected_ = -1;  // the selection while there is no window
    // At most one owner-data row is held at a time. It is mutable so that the const DataItem can
    // fill it.
    mutable std::unique_ptr<TListItem> dataItem_;
    // Holds a check state per row while the window is away, when the window is destroyed.
    std::vector<bool> checkedSaved_;
};

// ---- tree view -----------------------------------------------------------------------------

class TTreeNodes;
class TTreeView;

// A tree node. It owns its children through children_ and points back to its parent (nullptr at
// the top level) and to its collection. item_ is the node's handle in the window; it is nullptr
// until the node is inserted there.
class TTreeNode : public runtime::TPersistent {
    RUNTIME_CLASS(TTreeNode)

  public:
    TTreeNode(TTreeNodes& owner, TTreeNode* parent) : owner_(owner), parent_(parent) {}
    // Destroying a node also destroys its children, because children_ holds unique_ptrs.
    ~TTreeNode() override;

    const std::string& Text() const { return text_; }
    void SetText(const std::string& value);
    void* Data() const { return data_; }
    void SetData(void* value) { data_ = value; }
    TTreeNode* Parent() const { return parent_; }
    int Count() const { return static_cast<int>(children_.size()); }
    // Uses vector::at, so an index out of range throws std::out_of_range.
    TTreeNode* Item(int index) const { return children_.at(static_cast<size_t>(index)).get(); }
    int Index() const;
    // No field stores the depth; it is derived from the node's parents.
    int Level() const;
    bool Expanded() const;
    void SetExpanded(bool value);
    bool Selected() const;
    void SetSelected(bool value);
    int32_t ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int32_t value);
    // The image shown while the node is selected; -1: its ImageIndex.
    int32_t SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int32_t value);
    // The node's state image: 1-based in the view's state images; -1 or 0:
    // none.
    int32_t StateIndex() const { return stateIndex_; }
    void SetStateIndex(int32_t value);
    // Starts editing the text in place; false when the view cannot
    // (read-only, or without a window).
    bool EditText();
    void MakeVisible();
    // Frees the node with its children.
    void Delete();
    HTREEITEM ItemId() const { return item_; }

  private:
    friend class TTreeNodes;
    friend class TTreeView;
    TTreeNodes& owner_;
    TTreeNode* parent_;
    std::vector<std::unique_ptr<TTreeNode>> children_;
    std::string text_;
    void* data_ = nullptr;
    int32_t imageIndex_ = -1;
    int32_t selectedIndex_ = -1;
    int32_t stateIndex_ = -1;
    bool expanded_ = false;
    HTREEITEM item_ = nullptr;
    void ApplyState();
};

// The nodes of one tree view. It owns the top-level nodes in roots_, and each node owns its own
// children.
class TTreeNodes : public runtime::TPersistent {
    RUNTIME_CLASS(TTreeNodes)

  public:
    explicit TTreeNodes(TTreeView& view) : view_(view) {}
    TTreeNodes(const TTreeNodes&) = delete;
    TTreeNodes& operator=(const TTreeNodes&) = delete;

    // A node after the last child of `parent` (nullptr: a top-level node).
    TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
    // A node after `sibling` among its siblings' (nullptr: at the top level).
    TTreeNode* Add(TTreeNode* sibling, const std::string& text);
    // Unlike TopCount, this is not the size of roots_.
    int Count() const;
    // The top-level nodes.
    int TopCount() const { return static_cast<int>(roots_.size()); }
    TTreeNode* TopItem(int index) const { return roots_.at(static_cast<size_t>(index)).get(); }
    TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
    void Clear();
    void Delete(TTreeNode* node);
    void BeginUpdate();
    void EndUpdate();

  private:
    friend class TTreeView;
    friend class TTreeNode;
    // AddChild and Add both come down to placing a node at a position in a list of siblings.
    TTreeNode* Insert(TTreeNode* parent, size_t position, const std::string& text);
    // roots_ and every children_ have the same type, so one reference can stand for either list.
    std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* parent);
    TTreeView& view_;
    std::vector<std::unique_ptr<TTreeNode>> roots_;
};

RUNTIME_EVENT_TYPE(TTVChangedEvent, "Sender, Node", TObject*, TTreeNode*);

// A tree view over TTreeNodes. Nodes carry their window handle in item_, and NodeOf maps a handle
// back to its node. InsertItem, InsertAll and ForgetItems handle the nodes' presence in the
// window.
class TTreeView : public TWinControl {
    RUNTIME_CLASS(TTreeView)

  public:
    explicit TTreeView(TComponent* owner);
    ~TTreeView() override;

    TTreeNodes& Items() const { return *items_; }
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);
    bool ShowLines() const { return showLines_; }
    void SetShowLines(bool value);
    bool ShowButtons() const { return showButtons_; }
    void SetShowButtons(bool value);
    bool ShowRoot() const { return showRoot_; }
    void SetShowRoot(bool value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    TTreeNode* GetNodeAt(int x, int y) const;
    // Every node expanded (collapsed).
    void FullExpand();
    void FullCollapse();
    // The node shown first at the top; nullptr without nodes or window.
    TTreeNode* TopItem() const;
    // Scrolls the node to the top.
    void SetTopItem(TTreeNode* node);

    TTVChangedEvent OnChange;

  protected:
    GUI_MESSAGE_MAP(TTreeView, TWinControl)
    void CNNotify(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void DestroyWnd() override;
    void Notification(TComponent* component, runtime::TOperation operation) override;

  private:
    friend class TTreeNodes;
    friend class TTreeNode;
    void InsertItem(TTreeNode* node);
    void InsertAll(std::vector<std::unique_ptr<TTreeNode>>& nodes);
    void ForgetItems(std::vector<std::unique_ptr<TTreeNode>>& nodes);
    TTreeNode* NodeOf(HTREEITEM item) const;

    std::unique_ptr<TTreeNodes> items_;
    bool showLines_ = true;
    bool showButtons_ = true;
    bool showRoot_ = true;
    bool readOnly_ = false;
    bool hideSelection_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    TCustomImageList* images_ = nullptr;
    // The selected node as a raw pointer to a node owned by items_.
    TTreeNode* selected_ = nullptr;
};

// ---- tool bar ------------------------------------------------------------------------------

RUNTIME_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider)

class TToolBar;
class TToolButtonActionLink;

// A button of a tool bar (the platform's tool bar draws and presses it).
class TToolButton : public TComponent {
    RUNTIME_CLASS(TToolButton)

  public:
    explicit TToolButton(TComponent* owner);
    ~TToolButton() override;

    TToolBar* ToolBar() const { return toolBar_; }
    void SetToolBar(TToolBar* value);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& value) { hint_ = value; }
    int32_t ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int32_t value);
    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Down() const { return down_; }
    void SetDown(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // The width of a separator.
    int Width() const { return width_; }
    void SetWidth(int value);
    TBasicAction* Action() const;
    void SetAction(TBasicAction* value);
    // There is no public setter; only the class and its friends TToolBar and TToolButtonActionLink
    // can set command_.
    uint16_t Command() const { return command_; }

    virtual void Click();
    TNotifyEvent OnClick;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;

  protected:
    void Notification(TComponent* component, runtime::TOperation operation) override;

  private:
    friend class TToolBar;
    friend class TToolButtonActionLink;
    void Changed();

    TToolBar* toolBar_ = nullptr;
    std::string caption_;
    std::string hint_;
    int32_t imageIndex_ = -1;
    TToolButtonStyle style_ = tbsButton;
    bool enabled_ = true;
    bool down_ = false;
    bool visible_ = true;
    // Defaults to 8; the value matters for separators, per Width's comment.
    int width_ = 8;
    uint16_t command_ = 0;
    // Owned by the button; TToolButtonActionLink is a friend so it can set the button's fields.
    std::unique_ptr<TToolButtonActionLink> actionLink_;
};

// Hosts TToolButtons in the platform's tool bar window. buttons_ holds raw pointers the bar does
// not own. Buttons join and leave through the friend calls InsertButton and RemoveButton, and
// RebuildButtons rebuilds the window's buttons from them.
class TToolBar : public TWinControl {
    RUNTIME_CLASS(TToolBar)

  public:
    explicit TToolBar(TComponent* owner);
    ~TToolBar() override;

    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    TToolButton* Buttons(int index) const { return buttons_.at(static_cast<size_t>(index)); }
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    bool ShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    // The button's rectangle in client coordinates.
    TRect ButtonRect(const TToolButton* button) const;
    TToolButton* ButtonAt(TPoint p) const;

    // Overridden so the bar hands its buttons to proc; buttons are components, not child windows.
    void GetChildren(const runtime::TGetChildProc& proc, TComponent* root) override;

  protected:
    GUI_MESSAGE_MAP(TToolBar, TWinControl)
    void CNCommand(TMessage& msg);
    // The hint message handler; each button keeps its own hint_.
    void CMHintShow(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void Notification(TComponent* component, runtime::TOperation operation) override;

  private:
    friend class TToolButton;
    void InsertButton(TToolButton* button);
    void RemoveButton(TToolButton* button);
    void RebuildButtons();

    std::vector<TToolButton*> buttons_;
    TCustomImageList* images_ = nullptr;
    TChangeLink imagesLink_;
    bool showCaptions_ = false;
    bool flat_ = true;
    // Set while RebuildButtons runs; starts false.
    bool rebuilding_ = false;
};

}  // namespace gui
