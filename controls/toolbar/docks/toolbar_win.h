#pragma once

// The tool bar: a dockable window showing a root item's children through a
// toolbar view. It takes embedded controls as control items, shrinks by
// wrapping or behind a chevron when its row is short, steps through whole
// layouts when sized floating, and as a menu bar answers Alt, F10,
// Alt+letter and the system-menu key. Its items' shortcuts work anywhere in
// its form through a hook on the application's window.

#include <memory>
#include <string>
#include <vector>

#include "controls/toolbar/docks/dockable_win.h"
#include "controls/toolbar/docks/floatsize.h"
#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/barview.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "gui/application.h"

namespace toolbar {

class TBarCustomToolbar;

RUNTIME_ENUM(TBarChevronPriorityForNewItems, tbcpHighest, tbcpLowest)
RUNTIME_ENUM(TBarToolbarShrinkMode, tbsmNone, tbsmWrap, tbsmChevron)

// The item whose popup lists the tool bar's items pushed off its end.
class TBarChevronItem : public TBarCustomItem {
    RUNTIME_CLASS(TBarChevronItem)

  public:
    // EInvalidOperation unless the owner is a tool bar.
    explicit TBarChevronItem(runtime::TComponent* owner);
    TBarCustomToolbar& Toolbar() const { return *toolbar_; }
    std::unique_ptr<TBarItemViewer> CreateViewer(TBarView* view, int groupLevel) override;
    // The popup mirrors the tool bar's view, so a button chosen there gets
    // the first place on the tool bar.
    TBarView* ChevronParentViewOf() const override;

  private:
    TBarCustomToolbar* toolbar_;
};

class TBarToolbarView : public TBarView {
  public:
    TBarToolbarView(runtime::TComponent* owner, TBarCustomToolbar& toolbar, IBarViewWindow* window);
    void FitWindow(int width, int height) override;
    void InvalidateLayout() override;
    TBarCustomItem* ChevronItem() const override;
    TBarCustomToolbar& Toolbar() const { return toolbar_; }
    // Lays out with the content at least as thick as the row.
    void RecalcToolbarLayout();

  private:
    TBarCustomToolbar& toolbar_;
};

// The tool bar's side of its view: its font is the menu font or, without
// SystemFont, the tool bar's own.
class TBarToolbarViewWindow : public TBarViewWindow {
  public:
    explicit TBarToolbarViewWindow(TBarCustomToolbar& toolbar);
    const gui::TFont& ViewFont() const override;

  private:
    TBarCustomToolbar& toolbar_;
};

class TBarCustomToolbar : public TBarCustomDockableWindow, public IRootItemProvider {
    RUNTIME_CLASS(TBarCustomToolbar)

  public:
    explicit TBarCustomToolbar(runtime::TComponent* owner);
    ~TBarCustomToolbar() override;

    // ---- published --------------------------------------------------------------------------
    TBarRootItem* Items() const { return items_; }
    // The root's: the images of items without their own, and the options
    // the items inherit.
    runtime::TComponent* Images() const { return items_->SubMenuImagesComponent(); }
    void SetImages(runtime::TComponent* value) { items_->SetSubMenuImagesComponent(value); }
    TBarItemOptions Options() const { return items_->Options(); }
    void SetOptions(TBarItemOptions value) { items_->SetOptions(value); }
    TBarChevronItem* Chevron() const { return chevron_; }
    const std::u16string& ChevronHint() const;
    void SetChevronHint(const std::u16string& value);
    // The chevron's hint is not the default "More Buttons|" (only then is it
    // written to layouts).
    bool HasCustomChevronHint() const;
    // The root's: the tool bar shows that item's children instead.
    TBarCustomItem* LinkSubitems() const { return items_->LinkSubitems(); }
    void SetLinkSubitems(TBarCustomItem* value) { items_->SetLinkSubitems(value); }
    bool ChevronMoveItems() const { return chevronMoveItems_; }
    void SetChevronMoveItems(bool value);
    TBarChevronPriorityForNewItems ChevronPriorityForNewItems() const { return chevronPriority_; }
    void SetChevronPriorityForNewItems(TBarChevronPriorityForNewItems value);
    bool MenuBar() const { return menuBar_; }
    void SetMenuBar(bool value);
    bool ProcessShortCuts() const { return processShortCuts_; }
    void SetProcessShortCuts(bool value);
    TBarToolbarShrinkMode ShrinkMode() const { return shrinkMode_; }
    void SetShrinkMode(TBarToolbarShrinkMode value);
    bool SystemFont() const { return systemFont_; }
    void SetSystemFont(bool value);
    bool UpdateActions() const { return updateActions_; }
    void SetUpdateActions(bool value) { updateActions_ = value; }
    // The key (with its shift bits) before the items are asked.
    gui::TShortCutEvent OnShortCut;

    TBarToolbarView& View() const { return *view_; }
    int FloatingRightX() const { return floatingRightX_; }
    void SetFloatingRightX(int value);
    // A control item at index for the control (a child of the tool bar).
    TBarControlItem& AddControlItem(int index, gui::TControl* control);
    // The key (0: the first entry) opens its menu; false when nothing did.
    bool TrackFromKey(char16_t key, bool explicitOnly);
    // Tries the shortcut on the items; true when one ran.
    bool IsShortCut(gui::TMessage& msg);
    // The sizes a floating tool bar steps through, widest first.
    std::vector<TFloatingSize> GetFloatingSizes();

    // ---- the dockable window's --------------------------------------------------------------
    bool IsPointOnChild(gui::TPoint clientPoint) const override;
    gui::TSize OrderContents(bool canMove, TBarDockKind oldKind, TBarDock* dock,
                             bool floating) override;
    gui::TSize GetBaseSize() override;
    void GetMinShrinkSize(int& length) override;
    TBarShrinkMode GetShrinkMode() const override;
    void BeginSizing(int edge) override;
    void EndSizing() override;
    void AdjustSizingRect(gui::TRect& rect, const gui::TRect& proposed) override;
    void BeforeSizeApplied() override;

    void GetTabOrderList(std::vector<gui::TWinControl*>& list) const override;
    void UpdateActionState() override;
    void Loaded() override;
    // Layouts place their items in the root item and write them first.
    TBarCustomItem* GetRootItem() override { return items_; }
    void GetChildren(const runtime::TGetChildProc& proc, runtime::TComponent* root) override;
    void DefineProperties(runtime::TFiler& filer) override;

  protected:
    GUI_MESSAGE_MAP(TBarCustomToolbar, TBarCustomDockableWindow)
    void WMSetCursor(gui::TMessage& msg);
    void WMGetObject(gui::TMessage& msg);
    void WMWinIniChange(gui::TMessage& msg);
    void WMCancelMode(gui::TMessage& msg);
    void WMSysCommand(gui::TMessage& msg);
    void WMMouseLeave(gui::TMessage& msg);
    void WMNCMouseMove(gui::TMessage& msg);
    void CMDialogKey(gui::TMessage& msg);
    void CMDialogChar(gui::TMessage& msg);
    void CMHintShow(gui::TMessage& msg);
    void CMMouseLeave(gui::TMessage& msg);
    void CMFontChanged(gui::TMessage& msg);
    void CMColorChanged(gui::TMessage& msg);
    void CMControlChange(gui::TMessage& msg);
    void CMControlListChange(gui::TMessage& msg);
    void CMShowHintChanged(gui::TMessage& msg);

  protected:
    // Derived tool bars show their own chevron item and view: the
    // constructor's are replaced before anything else refers to them.
    using TViewFactory = std::unique_ptr<TBarToolbarView> (*)(TBarCustomToolbar& toolbar,
                                                              IBarViewWindow* window);
    void ReplaceChevronAndView(TBarChevronItem& chevron, TViewFactory makeView);

    bool ArrangesChildren() const override { return true; }
    void AlignControls(gui::TControl* control, gui::TRect& rect) override;
    void ChildBoundsChanged(gui::TControl* control) override;
    void Paint() override;
    void MouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y) override;
    void MouseMove(runtime::TShiftState shift, int x, int y) override;
    void DoContextPopup(gui::TPoint screenPos, bool& handled) override;

  private:
    friend class TBarToolbarView;
    void UpdateViewGeometry();
    void ApplyGeometryFor(TBarDock* dock, bool floating);
    int ChevronOffsetFor(const TBarDock* dock, TBarOrientation orientation) const;
    int WrapOffsetFor(const TBarDock* dock) const;
    void AdoptChildControls();
    void MouseLeft();
    void RunMenuTracking(bool startedByMouse, bool executeSelected);
    void UpdateShortcutHook();

    gui::TSize unwrappedSize_;
    TBarChevronItem* chevron_ = nullptr;
    bool chevronMoveItems_ = true;
    TBarChevronPriorityForNewItems chevronPriority_ = tbcpHighest;
    int disableAlign_ = 0;
    int floatingRightX_ = 0;
    bool inMousePress_ = false;
    TBarRootItem* items_ = nullptr;
    int lastRowCount_ = 1;
    bool menuBar_ = false;
    bool processShortCuts_ = false;
    bool shortcutHookRegistered_ = false;
    TBarToolbarShrinkMode shrinkMode_ = tbsmChevron;
    std::unique_ptr<TFloatingSizing> sizing_;
    bool systemFont_ = true;
    bool updateActions_ = true;
    TBarToolbarViewWindow viewWindow_{*this};
    std::unique_ptr<TBarToolbarView> view_;
};

// The tool bar as window layouts create it.
class TBarToolbar : public TBarCustomToolbar {
    RUNTIME_CLASS(TBarToolbar)

  public:
    using TBarCustomToolbar::TBarCustomToolbar;
};

// The tool bars registered for the application window's shortcut hook.
const std::vector<TBarCustomToolbar*>& ShortcutHookList();

void RegisterToolbarClasses();

}  // namespace toolbar
