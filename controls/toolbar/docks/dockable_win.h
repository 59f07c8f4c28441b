#pragma once

// The base of every window that sits in a dock row or floats in a small
// tool window of its own (tool bars and menu bars): its three states -
// docked, floating, plainly on a form - and the moves between them, which
// keep the window handle; its docked frame with the drag handle and close
// button; and when a floating window is on screen.

#include <memory>
#include <string>

#include "controls/toolbar/docks/dock_win.h"
#include "controls/toolbar/docks/docknc.h"
#include "gui/controls.h"
#include "gui/forms.h"

namespace toolbar {

class TBarFloatingWindowParent;

RUNTIME_ENUM(TBarDockMode, dmCanFloat, dmCannotFloat, dmCannotFloatOrChangeDocks)
inline const runtime::TTypeInfo& TypeInfoFor(TBarDragHandleStyle*) {
    static const runtime::TTypeInfo info =
        runtime::TTypeInfo::MakeEnum("TBarDragHandleStyle", "dhDouble, dhNone, dhSingle");
    return info;
}
RUNTIME_ENUM(TBarFloatingMode, fmOnTopOfParentForm, fmOnTopOfAllForms)

RUNTIME_EVENT_TYPE(TBarDockChangingEvent, "Sender, Floating, DockingTo", runtime::TObject*, bool,
                   TBarDock*);
RUNTIME_EVENT_TYPE(TBarCloseQueryEvent, "Sender, CanClose", runtime::TObject*, bool&);

class TBarCustomDockableWindow : public gui::TCustomControl {
    RUNTIME_CLASS(TBarCustomDockableWindow)

  public:
    explicit TBarCustomDockableWindow(runtime::TComponent* owner);
    ~TBarCustomDockableWindow() override;

    // ---- published --------------------------------------------------------------------------
    bool ActivateParent() const { return activateParent_; }
    void SetActivateParent(bool value) { activateParent_ = value; }
    bool AutoResize() const { return autoResize_; }
    void SetAutoResize(bool value);
    gui::TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(gui::TBorderStyle value);
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(const std::u16string& value);
    bool CloseButton() const { return closeButton_; }
    void SetCloseButton(bool value);
    bool CloseButtonWhenDocked() const { return closeButtonWhenDocked_; }
    void SetCloseButtonWhenDocked(bool value);
    TBarDock* CurrentDock() const { return currentDock_; }
    void SetCurrentDock(TBarDock* value);
    bool DblClickUndock() const { return dblClickUndock_; }
    void SetDblClickUndock(bool value) { dblClickUndock_ = value; }
    TBarDock* DefaultDock() const { return defaultDock_; }
    void SetDefaultDock(TBarDock* value);
    TBarDockableTo DockableTo() const { return dockableTo_; }
    void SetDockableTo(TBarDockableTo value) { dockableTo_ = value; }
    TBarDockMode DockMode() const { return dockMode_; }
    void SetDockMode(TBarDockMode value) { dockMode_ = value; }
    int DockPos() const { return dockPos_; }
    void SetDockPos(int value);
    int DockRow() const { return dockRow_; }
    void SetDockRow(int value);
    TBarDragHandleStyle DragHandleStyle() const { return dragHandleStyle_; }
    void SetDragHandleStyle(TBarDragHandleStyle value);
    TBarFloatingMode FloatingMode() const { return floatingMode_; }
    void SetFloatingMode(TBarFloatingMode value);
    bool FullSize() const { return fullSize_; }
    void SetFullSize(bool value);
    bool HideWhenInactive() const { return hideWhenInactive_; }
    void SetHideWhenInactive(bool value);
    TBarDock* LastDock() const { return lastDock_; }
    void SetLastDock(TBarDock* value);
    bool Resizable() const { return resizable_; }
    void SetResizable(bool value);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool value);
    bool SmoothDrag() const { return smoothDrag_; }
    void SetSmoothDrag(bool value) { smoothDrag_ = value; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    bool UseLastDock() const { return useLastDock_; }
    void SetUseLastDock(bool value);

    TBarDockChangingEvent OnDockChanging;
    TBarDockChangingEvent OnDockChangingHidden;
    runtime::TNotifyEvent OnDockChanged;
    runtime::TNotifyEvent OnClose;
    TBarCloseQueryEvent OnCloseQuery;
    runtime::TNotifyEvent OnMove;
    runtime::TNotifyEvent OnRecreated;
    runtime::TNotifyEvent OnRecreating;
    runtime::TNotifyEvent OnVisibleChanged;

    // ---- state ------------------------------------------------------------------------------
    bool Docked() const { return docked_; }
    bool Floating() const { return floating_; }
    int EffectiveRow() const { return effectiveRow_; }
    int EffectivePos() const { return effectivePos_; }
    // The length the dock shrank the window to (0: its full size).
    int ShrunkSize() const { return shrunkSize_; }
    void ResetShrunkSize() { shrunkSize_ = 0; }
    int RowThickness() const { return rowThickness_; }
    // The floating host this window made, when it has one.
    TBarFloatingWindowParent* FloatingHost() const { return floatingParent_.get(); }
    // The form whose docks the window belongs to; nullptr when none.
    gui::TCustomForm* GetHostForm() const;
    gui::TCustomForm& GetHostFormOrRaise() const;

    // ---- transitions ------------------------------------------------------------------------
    void SetParent(gui::TWinControl* parent) override;
    void SetFloating(bool value);
    // Screen coordinates of the floating host's top-left.
    void SetFloatingPosition(const gui::TRect& rect);
    gui::TPoint FloatingPosition() const { return floatingPosition_; }
    void ToggleDocking();
    void CloseWindow();
    // Moves a floating host back onto its monitor's work area (with
    // onlyIfFullyOff, only when no part of it is on it).
    void KeepOnScreen(bool onlyIfFullyOff);

    // ---- content ----------------------------------------------------------------------------
    void Arrange();
    void BeginArrangeLock() { ++arrangeLock_; }
    void EndArrangeLock();
    bool WantsAutoResize() const { return autoResize_ && (docked_ || floating_); }
    void ApplyContentSize(gui::TSize size);

    // ---- on screen --------------------------------------------------------------------------
    bool ShouldBeShown() const;
    void UpdateVisibility();
    void UpdateTopmost();
    void UpdateCaptionState();
    bool InactiveCaption() const { return inactiveCaption_; }

    // ---- overridable ------------------------------------------------------------------------
    virtual gui::TSize GetDockedNCArea() const;
    virtual bool IsDockableTo(const TBarDock* dock) const;
    virtual bool IsPointOnChild(gui::TPoint clientPoint) const;
    // The size the content takes for the dock kind; moves it only when
    // asked (the present state).
    virtual gui::TSize OrderContents(bool canMove, TBarDockKind oldKind, TBarDock* dock,
                                     bool floating) = 0;
    // Paints the docked frame on dc (window coordinates).
    virtual void PaintNonClient(HDC dc);
    virtual gui::TSize GetBaseSize() = 0;
    virtual gui::TRect GetDockedCloseButtonRect(bool vertical) const;
    virtual void GetMinShrinkSize(int& /*length*/) {}
    virtual void GetMinMaxSize(int& /*minWidth*/, int& /*minHeight*/, int& /*maxWidth*/,
                               int& /*maxHeight*/) {}
    virtual TBarShrinkMode GetShrinkMode() const { return TBarShrinkMode::None; }
    virtual void SizeChanging(int /*width*/, int /*height*/) {}
    virtual gui::TSize GetFloatingBorderSize() const;
    // The floating frame's shape.
    TFloatingFrame FloatingFrame() const;
    virtual const runtime::TClassInfo& GetFloatingWindowParentClass() const;
    virtual bool IsIgnoredChild(const gui::TControl* /*child*/) const { return false; }
    virtual void AfterLoaded() {}
    // The sizing hooks of a floating window's size loop.
    virtual void BeginSizing(int /*edge*/) {}
    virtual void EndSizing() {}
    virtual void AdjustSizingRect(gui::TRect& /*rect*/, const gui::TRect& /*proposed*/) {}
    virtual void BeforeSizeApplied() {}

    // The drag and size loops (their own files).
    void MoveLoop(int x, int y);
    void SizeLoop(int edge);
    bool CanDrag() const;

    // Corner sizing and cursor clipping while sizing (toolbars clear both).
    bool CornerSizing() const { return cornerSizing_; }
    bool ClipCursorWhileSizing() const { return clipCursor_; }

    // The drag loop's flags, read by the dock's layout.
    bool Dragging = false;
    bool Slide = false;
    bool RowOverflowed = false;
    bool SmoothDragging = false;
    bool NewRowRequest = false;

    void SetBounds(int left, int top, int width, int height) override;
    void Loaded() override;
    runtime::TComponent* GetParentComponent() const override;

  protected:
    GUI_MESSAGE_MAP(TBarCustomDockableWindow, gui::TCustomControl)
    void WMNCCalcSize(gui::TMessage& msg);
    void WMNCHitTest(gui::TMessage& msg);
    void WMNCPaint(gui::TMessage& msg);
    void WMPrint(gui::TMessage& msg);
    void WMSetCursor(gui::TMessage& msg);
    void WMNCLButtonDown(gui::TMessage& msg);
    void WMNCLButtonDblClk(gui::TMessage& msg);
    void WMNCMouseMove(gui::TMessage& msg);
    void WMNCMouseLeave(gui::TMessage& msg);
    void WMNCRButtonUp(gui::TMessage& msg);
    void WMEraseBkgnd(gui::TMessage& msg);
    void WMMove(gui::TMessage& msg);
    void WMWindowPosChanged(gui::TMessage& msg);
    void WMEnable(gui::TMessage& msg);
    void CMTextChanged(gui::TMessage& msg);
    void CMVisibleChanged(gui::TMessage& msg);
    void CMColorChanged(gui::TMessage& msg);
    void CMShowingChanged(gui::TMessage& msg);
    void CMMouseLeave(gui::TMessage& msg);

  protected:
    void CreateParams(gui::TCreateParams& params) override;
    void VisibleChanged() override;
    void Notification(runtime::TComponent* component, runtime::TOperation operation) override;
    void MouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y) override;
    void MouseMove(runtime::TShiftState shift, int x, int y) override;
    void DefineProperties(runtime::TFiler& filer) override;
    virtual void DoDockChangingHidden(bool floating, TBarDock* dockingTo);
    void MoveEvent();
    void SetCornerSizing(bool value) { cornerSizing_ = value; }
    void SetClipCursorWhileSizing(bool value) { clipCursor_ = value; }
    // Repaints the docked frame.
    void RedrawNCArea();
    bool Arranging() const { return arranging_ > 0; }

  private:
    friend class TBarDock;
    friend class TBarFloatingWindowParent;
    friend class TDragSession;
    int HandleSize() const;
    // Stores a value the dock's rows depend on and lays them out again.
    template <class T>
    void SetRowValue(T& field, T value);
    // The docked frame's shape on the present dock.
    TDockedFrame DockedFrame() const;
    // Moves the window to the new parent, keeping its window handle.
    void ReparentWindow(gui::TWinControl* parent);
    // At design time a move of a docked window sets its row and position.
    bool DesignerMovesRows() const;
    void DesignerMoved(const gui::TRect& bounds);
    void SetClosePushed(bool value);
    void SetCloseHot(bool value);
    void RefreshFrame();
    void FloatingRegistration();
    void HostFormDestroyed();
    static void PaintNonClientOf(HWND window, HDC dc, void* self);

    // Laid out by the dock.
    int effectivePos_ = 0;
    int effectiveRow_ = -1;
    bool docked_ = false;
    TBarDock* currentDock_ = nullptr;
    TBarDock* defaultDock_ = nullptr;
    TBarDock* lastDock_ = nullptr;
    int shrunkSize_ = 0;
    bool floating_ = false;
    int rowThickness_ = 0;
    bool settingCaption_ = false;
    int arranging_ = 0;
    int arrangeLock_ = 0;
    int moveEventLock_ = 0;
    int hiddenForReparent_ = 0;
    bool needsArrange_ = false;
    bool moved_ = false;
    bool inactiveCaption_ = false;
    gui::TPoint floatingPosition_;
    bool savedAtRunTime_ = false;
    bool closePushed_ = false;
    bool closeHot_ = false;
    // The host made for floating, kept while the window floats again for
    // the same form.
    std::unique_ptr<TBarFloatingWindowParent> floatingParent_;
    gui::TCustomForm* hostFormWatched_ = nullptr;

    bool activateParent_ = true;
    bool autoResize_ = true;
    gui::TBorderStyle borderStyle_ = gui::bsSingle;
    std::u16string caption_;
    bool closeButton_ = true;
    bool closeButtonWhenDocked_ = false;
    bool dblClickUndock_ = false;
    TBarDockableTo dockableTo_{TBarDockPosition::dpTop, TBarDockPosition::dpBottom,
                               TBarDockPosition::dpLeft, TBarDockPosition::dpRight};
    TBarDockMode dockMode_ = dmCanFloat;
    int dockPos_ = -1;
    int dockRow_ = 0;
    TBarDragHandleStyle dragHandleStyle_ = TBarDragHandleStyle::dhSingle;
    TBarFloatingMode floatingMode_ = fmOnTopOfParentForm;
    bool fullSize_ = false;
    bool hideWhenInactive_ = true;
    bool resizable_ = true;
    bool showCaption_ = true;
    bool smoothDrag_ = true;
    bool stretch_ = false;
    bool useLastDock_ = true;
    bool cornerSizing_ = true;
    bool clipCursor_ = true;
};

// The system metrics of floating frames.
TFloatingMetrics FloatingSystemMetrics();

// The thread's floating windows, in the order they began floating.
const std::vector<TBarCustomDockableWindow*>& FloatingWindows();

}  // namespace toolbar
