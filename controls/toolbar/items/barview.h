#pragma once

// A view: the live presentation of one item's children in one window. It
// keeps one viewer per shown item, follows every change to the item tree,
// lays its viewers out, keeps the selection, answers keys and accelerators
// while a menu is tracked and records how tracking ended. The window is
// reached through IBarViewWindow, which the Windows half implements over a
// TWinControl and tests implement with a fake, so all of this is portable.

#include <cstdint>
#include <memory>
#include <vector>

#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/barlayout.h"
#include "controls/toolbar/items/barviewer.h"
#include "gui/colors.h"
#include "gui/geometry.h"
#include "runtime/component.h"

namespace toolbar {

// What a view needs of the window it shows in.
class IBarViewWindow {
  public:
    virtual ~IBarViewWindow() = default;
    virtual bool HasHandle() const = 0;
    virtual bool IsVisible() const = 0;
    virtual gui::TSize ClientSize() const = 0;
    // nullptr: the whole window.
    virtual void Invalidate(const gui::TRect* rect, bool erase) = 0;
    // A canvas with the view's font for measuring.
    virtual std::unique_ptr<IBarMeasureCanvas> MeasureCanvas() = 0;
    // The window is a popup window (the view's timers run only there).
    virtual bool IsPopupWindow() const = 0;
    virtual void StartTimer(int id, int milliseconds) = 0;
    virtual void StopTimer(int id) = 0;
    // The layout changed: what the window still had to paint is dropped
    // (the repaint after the layout paints it all)...
    virtual void ValidatePendingPaint() {}
    // ...and everything is painted now, in one go.
    virtual void RepaintAfterLayout() = 0;
    // Whether the control can show in this window, and its size.
    virtual bool ControlShowable(runtime::TComponent* control, gui::TSize& size) = 0;
    virtual void SetControlBounds(runtime::TComponent* control, const gui::TRect& bounds) = 0;
    // The mouse position in client coordinates; false when it is not over
    // this window.
    virtual bool CursorOverWindow(gui::TPoint& clientPoint) = 0;
    // Announces the focused viewer to accessibility clients (0: none).
    virtual void NotifyFocusEvent(int childId) = 0;
    // Hides the window when it is a popup window (others stay).
    virtual void HidePopup() {}
};

// Timers of popup windows.
enum TBarViewTimer { vtOpenSubmenu, vtCloseSubmenu, vtScrollUp, vtScrollDown };
inline constexpr int kViewTimerBase = 9000;
inline constexpr int kScrollTimerInterval = 100;

enum TBarTrackingFlag : uint8_t {
    tsTracking = 1 << 0,
    tsMouseOverWindow = 1 << 1,
    tsFullRedraw = 1 << 2,
    tsOpenedLeftward = 1 << 3,
    tsIgnoreFirstButtonUp = 1 << 4,
    tsAccelsVisible = 1 << 5,
    tsMenuMode = 1 << 6,
    tsChildClosed = 1 << 7,
};

enum TBarViewStyleFlag : uint8_t {
    vsMenuBar = 1 << 0,
    vsHiddenAccels = 1 << 1,
    vsShowHints = 1 << 2,
};

enum TBarTrackingAction { toNone, toCancel, toClickItem, toHelpContext, toSystemMenu };

struct TBarTrackingOutcome {
    TBarTrackingAction Action = toNone;
    TBarCustomItem* Target = nullptr;
    int32_t Extra = 0;  // help context, or the key of a system menu
    bool PlaySound = false;
    uintptr_t Window = 0;  // the window whose system menu is asked for
};

// Key codes the views answer (the Windows virtual keys).
inline constexpr uint16_t kVkTab = 0x09;
inline constexpr uint16_t kVkReturn = 0x0D;
inline constexpr uint16_t kVkMenu = 0x12;
inline constexpr uint16_t kVkEscape = 0x1B;
inline constexpr uint16_t kVkEnd = 0x23;
inline constexpr uint16_t kVkHome = 0x24;
inline constexpr uint16_t kVkLeft = 0x25;
inline constexpr uint16_t kVkUp = 0x26;
inline constexpr uint16_t kVkRight = 0x27;
inline constexpr uint16_t kVkDown = 0x28;
inline constexpr uint16_t kVkF1 = 0x70;
inline constexpr uint16_t kVkF10 = 0x79;

class TBarView;

// A popup a view opened for its selected viewer. Popup windows are the
// Windows half's: it installs the opener that makes them.
class IBarOpenPopup {
  public:
    virtual ~IBarOpenPopup() = default;
    virtual TBarView& PopupView() = 0;
    // Hidden without being freed (when tracking ends).
    virtual void Hide() = 0;
};
using TBarPopupOpener = std::unique_ptr<IBarOpenPopup> (*)(TBarView& parent, TBarItemViewer& viewer,
                                                           bool selectFirst);
// nullptr: views open nothing.
void SetBarPopupOpener(TBarPopupOpener opener);

class TBarView : public runtime::TComponent {
  public:
    TBarView(runtime::TComponent* owner, TBarView* parentView, TBarCustomItem* parentItem,
             IBarViewWindow* window, bool isToolbar, bool customizing, bool usePriorityList);
    ~TBarView() override;

    // ---- state --------------------------------------------------------------------
    TBarView* ParentView() const { return parentView_; }
    TBarCustomItem* ParentItem() const { return parentItem_; }
    TBarCustomItem* CurrentParentItem() const { return curParentItem_; }
    IBarViewWindow* Window() const { return window_; }
    bool IsToolbar() const { return isToolbar_; }
    bool IsPopup() const { return isPopup_; }
    bool Customizing() const { return customizing_; }
    TBarOrientation Orientation() const { return orientation_; }
    void SetOrientation(TBarOrientation value);
    int ViewerCount() const { return static_cast<int>(viewers_.size()); }
    TBarItemViewer* Viewers(int index) const { return viewers_[static_cast<size_t>(index)].get(); }
    TBarItemViewer* Selected() const { return selected_; }
    TBarItemViewer* OpenViewer() const { return openViewer_; }
    TBarView* OpenViewerView() const { return openViewerView_; }
    uint8_t TrackingState() const { return trackingState_; }
    void SetTrackingFlag(TBarTrackingFlag flag, bool on);
    bool HasTrackingFlag(TBarTrackingFlag flag) const { return (trackingState_ & flag) != 0; }
    uint8_t ViewStyle() const { return viewStyle_; }
    void SetViewStyle(uint8_t style) { viewStyle_ = style; }
    bool Validated() const { return validated_; }
    int MaxHeight() const { return maxHeight_; }
    void SetMaxHeight(int value);
    int ScrollOffset() const { return scrollOffset_; }
    bool ShowUpArrow() const { return showUpArrow_; }
    bool ShowDownArrow() const { return showDownArrow_; }
    int WrapOffset() const { return wrapOffset_; }
    void SetWrapOffset(int value);
    void SetChevron(int offset, int size);
    gui::TSize UnwrappedSize() const { return unwrappedSize_; }
    gui::TSize ContentSize() const { return contentSize_; }
    int RowCount() const { return rowCount_; }
    TBarView* ChevronParentView() const { return chevronParentView_; }
    // A chevron popup mirrors the tool bar view `toolbar`: it becomes a
    // tool bar view (still a popup) and takes its show-hints style.
    void SetChevronParentView(TBarView* toolbar);
    const TBarTrackingOutcome& Outcome() const { return RootView()->outcome_; }
    TBarView* RootView() const;
    // The nearest toolbar view up the parent chain (this one included).
    TBarView* ToolbarAncestor() const;
    bool Capture() const { return capture_; }
    bool MouseOverSelected() const { return mouseOverSelected_; }
    bool IsChevronPopup() const { return chevronParentView_ != nullptr; }
    const std::vector<TBarItemViewer*>* PriorityList() const { return priorityList_.get(); }
    // Whether viewers of items inserted later go first in the priority list
    // (true at creation), or last.
    bool NewViewersGetHighestPriority() const { return newViewersGetHighestPriority_; }
    void SetNewViewersGetHighestPriority(bool value) { newViewersGetHighestPriority_ = value; }
    // The colour behind the viewers: clDefault at creation; a tool bar
    // keeps its Color here.
    gui::TColor BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(gui::TColor value) { backgroundColor_ = value; }
    IBarAccessibleObject* AccessibleObject = nullptr;

    // ---- overridable ----------------------------------------------------------------
    virtual void FitWindow(int width, int height);
    virtual TBarCustomItem* ChevronItem() const { return nullptr; }
    virtual gui::TRect LayoutMargins(TBarOrientation orientation) const;
    virtual void HandleKey(uint16_t& key, runtime::TShiftState shift);
    virtual void InvalidateLayout();

    // ---- viewers --------------------------------------------------------------------
    void RefreshParentItem();
    void RecreateAllViewers();
    // Adds the viewer of item (and the contents of an inline group) at
    // index; how many viewers were added.
    int InsertViewers(int index, TBarCustomItem* item, bool priorityFront, bool usePriority,
                      int level);
    void RecreateViewer(TBarItemViewer* viewer);
    int IndexOf(const TBarItemViewer* viewer) const;
    // EBarItemError "An item viewer associated the specified item could
    // not be found".
    TBarItemViewer* Find(const TBarCustomItem* item) const;
    TBarItemViewer* ViewerAt(gui::TPoint clientPoint) const;
    TBarItemViewer* FirstShownViewer() const;
    // The controls of control items pushed off the view's end (into the
    // chevron's popup).
    std::vector<runtime::TComponent*> OverflowedControls() const;
    void SetUsePriorityList(bool value);
    // Each item's action updates it (its OnUpdate runs).
    void UpdateActionLinks();

    // ---- layout ---------------------------------------------------------------------
    void EnsureLayout();
    void TryValidate();
    void Relayout();
    // Lays the viewers out and commits; size is the minimum content size
    // in, the content size out.
    void RecalcLayout(gui::TSize& size);
    // A trial layout that changes nothing.
    TBarLayoutResult TrialLayout(TBarOrientation orientation, gui::TSize contentSize,
                                 int chevronOffset, int wrapOffset);
    void BeginUpdate();
    void EndUpdate();

    // ---- selection and tracking --------------------------------------------------------
    void Select(TBarItemViewer* viewer, bool viaMouse) { SelectEx(viewer, viaMouse); }
    void SelectEx(TBarItemViewer* viewer, bool viaMouse);
    void SelectFirstViewer();
    TBarItemViewer* NextSelectable(TBarItemViewer* from, bool forward) const;
    void SelectNext(bool forward);
    // The pointer moved: clientPoint is where it is over the view's window,
    // nullptr when it is elsewhere. Selects what is under it and runs the
    // scroll timers of the arrows.
    void TrackMouse(const gui::TPoint* clientPoint, bool byButton);
    void CaptureMouse();
    void ReleaseMouse();
    // Opens the selected item's popup; whether a popup is open.
    bool OpenSubmenu(bool selectFirst);
    IBarOpenPopup* OpenPopup() const { return openPopup_.get(); }
    // A popup window opened the child view for the viewer (a tool bar view
    // then enters menu mode), or it goes: the open references follow.
    void ChildPopupOpened(TBarItemViewer* viewer, TBarView* child);
    void ChildPopupClosing(TBarView* child);
    void CloseSubmenu();
    void CloseSubmenuAndLeaveMenuMode();
    void ExecuteSelected(bool givePriority);
    void PromoteViewer(TBarItemViewer* viewer);
    // The viewer whose accelerator (or, unless explicitOnly, first
    // character) is ch, searched after `from`.
    TBarItemViewer* FindAccelerator(TBarItemViewer* from, char16_t ch, bool& unique,
                                    bool explicitOnly);
    void ScrollStep(bool down);
    void ScrollSelectedIntoView();
    void StartTimer(TBarViewTimer id, int interval);
    void StopTimer(TBarViewTimer id);
    void StopAllTimers();
    bool TimerRunning(TBarViewTimer id) const { return (activeTimers_ & (1u << id)) != 0; }
    // What the modal loop does when a timer fires.
    void TimerFired(TBarViewTimer id);

    // ---- outcome -----------------------------------------------------------------------
    void CancelTracking();
    // A new tracking starts with no outcome.
    void ClearOutcome() { RootView()->outcome_ = {}; }
    void RequestClickOutcome(TBarItemViewer* viewer);
    void RequestHelpOutcome(int32_t context);
    void RequestSystemMenuOutcome(uintptr_t window, int32_t key);
    // Cancels tracking, then stops the timers of the open views from the
    // innermost up to this one and hides the popup windows among them.
    void EndTrackingAndHide();
    bool IsTrackingFinished() const;

    // ---- painting ----------------------------------------------------------------------
    // The order viewers are painted in: the selected one last.
    std::vector<TBarItemViewer*> PaintOrder();
    void InvalidateViewer(TBarItemViewer* viewer);
    void SetAccelsVisible(bool force);
    void NotifyFocus();

  protected:
    void Notification(runtime::TComponent* component, runtime::TOperation operation) override;

  private:
    void CurParentChanged(const TBarItemChange& change);
    void ParentItemChanged(const TBarItemChange& change);
    void RemoveViewersOf(TBarCustomItem* item);
    void InsertForNotice(TBarCustomItem* ancestor, TBarCustomItem* item, int index);
    void FreeViewers();
    void ForgetViewer(TBarItemViewer* viewer);
    TBarLayoutResult RunLayout(TBarOrientation orientation, gui::TSize contentSize,
                               int chevronOffset, int wrapOffset);
    bool IsLoadingParent() const;

    std::vector<std::unique_ptr<TBarItemViewer>> viewers_;
    int internalAtEnd_ = 0;
    int internalAtFront_ = 0;
    uint32_t activeTimers_ = 0;
    gui::TColor backgroundColor_ = gui::clDefault;
    bool capture_ = false;
    int chevronOffset_ = 0;
    int chevronSize_ = 0;
    TBarView* chevronParentView_ = nullptr;
    TBarCustomItem* curParentItem_ = nullptr;
    bool customizing_;
    TBarTrackingOutcome outcome_;
    bool isToolbar_;
    bool isPopup_;
    int maxHeight_ = 0;
    bool mouseOverSelected_ = false;
    bool newViewersGetHighestPriority_ = true;
    TBarItemViewer* openViewer_ = nullptr;
    TBarView* openViewerView_ = nullptr;
    std::unique_ptr<IBarOpenPopup> openPopup_;
    TBarView* parentView_;
    TBarCustomItem* parentItem_;
    std::unique_ptr<std::vector<TBarItemViewer*>> priorityList_;
    TBarOrientation orientation_ = boHorizontal;
    int scrollOffset_ = 0;
    TBarItemViewer* selected_ = nullptr;
    bool selectedViaMouse_ = false;
    bool showDownArrow_ = false;
    bool showUpArrow_ = false;
    uint8_t trackingState_ = 0;
    uint8_t viewStyle_ = 0;
    int updateCount_ = 0;
    bool usePriorityList_;
    bool validated_ = false;
    IBarViewWindow* window_;
    int wrapOffset_ = 0;
    gui::TSize unwrappedSize_;
    gui::TSize contentSize_;
    int rowCount_ = 1;
};

// Listener codes of a view on its items.
inline constexpr int kListenParentItem = 1;
inline constexpr int kListenCurParent = 2;

}  // namespace toolbar
