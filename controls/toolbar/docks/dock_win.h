#pragma once

// The strip along one edge of a form that holds tool bars and menu bars in
// rows: which window sits in which row, where along it, how much each may
// shrink when its row is short, and how thick the rows and the dock are.

#include <vector>

#include "controls/toolbar/docks/dockrows.h"
#include "gui/controls.h"
#include "runtime/component.h"

namespace toolbar {

class TBarCustomDockableWindow;
class TBarDock;

// The positions as published properties name them.
inline const runtime::TTypeInfo& TypeInfoFor(TBarDockPosition*) {
    static const runtime::TTypeInfo info =
        runtime::TTypeInfo::MakeEnum("TBarDockPosition", "dpTop, dpBottom, dpLeft, dpRight");
    return info;
}
RUNTIME_SET(TBarDockableTo, TBarDockPosition)
// What a window's content is arranged for on the dock (nullptr: none).
TBarDockKind DockKindOf(const TBarDock* dock, bool floating);

RUNTIME_ENUM(TBarDockBoundLine, blTop, blBottom, blLeft, blRight)
RUNTIME_SET(TBarDockBoundLines, TBarDockBoundLine)

RUNTIME_EVENT_TYPE(TBarInsertRemoveEvent, "Sender, Inserting, Bar", runtime::TObject*, bool,
                   TBarCustomDockableWindow*);
RUNTIME_EVENT_TYPE(TBarRequestDockEvent, "Sender, Bar, Accept", runtime::TObject*,
                   TBarCustomDockableWindow*, bool&);

// A picture behind a dock and its windows. No concrete one is part of the
// library; the dock only calls these.
class TBarBasicBackground : public runtime::TComponent {
    RUNTIME_CLASS(TBarBasicBackground)

  public:
    using TChangeCallback = void (*)(void* owner);
    using runtime::TComponent::TComponent;
    virtual void Draw(HDC dc, const gui::TRect& rect) = 0;
    virtual HPALETTE GetPalette() = 0;
    virtual void RegisterChangeCallback(TChangeCallback callback, void* owner) = 0;
    virtual void SysColorChanged() = 0;
    virtual void UnregisterChanges(TChangeCallback callback, void* owner) = 0;
    virtual bool UsingBackground() = 0;
};

// WM_NCPAINT of the library's framed windows: the painter draws on the
// window's DC limited to the update region (the message's wParam).
void PaintNonClientOnWindowDC(HWND window, WPARAM updateRegion,
                              void (*painter)(HWND window, HDC dc, void* self), void* self);

class TBarDock : public gui::TCustomControl {
    RUNTIME_CLASS(TBarDock)

  public:
    explicit TBarDock(runtime::TComponent* owner);
    ~TBarDock() override;

    // ---- published --------------------------------------------------------------------------
    bool AllowDrag() const { return allowDrag_; }
    void SetAllowDrag(bool value);
    TBarBasicBackground* Background() const { return background_; }
    void SetBackground(TBarBasicBackground* value);
    bool BackgroundOnToolbars() const { return backgroundOnToolbars_; }
    void SetBackgroundOnToolbars(bool value);
    TBarDockBoundLines BoundLines() const { return boundLines_; }
    void SetBoundLines(TBarDockBoundLines value);
    bool FixAlign() const { return fixAlign_; }
    void SetFixAlign(bool value);
    bool LimitToOneRow() const { return limitToOneRow_; }
    void SetLimitToOneRow(bool value) { limitToOneRow_ = value; }
    TBarDockPosition Position() const { return position_; }
    // EInvalidOperation while the dock holds a control.
    void SetPosition(TBarDockPosition value);
    TBarInsertRemoveEvent OnInsertRemoveBar;
    TBarRequestDockEvent OnRequestDock;

    bool Vertical() const { return IsVerticalDock(position_); }

    // ---- rows -------------------------------------------------------------------------------
    virtual bool AllowsDrag(TBarCustomDockableWindow* window) const;
    virtual void DrawBackground(HDC dc, const gui::TRect& rect);
    virtual bool UsingBackground() const;
    // Arranges the visible windows in rows and sizes the dock across.
    virtual void LayoutRows();

    // Nested; the last EndUpdate runs a layout asked for meanwhile.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();

    bool HasVisibleWindows() const;
    // The thickest window of the effective row (its Height across a
    // horizontal dock); fullSize tells whether the last one is FullSize.
    int GetRowThickness(int row, bool& fullSize) const;
    int GetRowThicknessExcept(int row, const TBarCustomDockableWindow* except) const;
    int RowAtPosition(int coordinate) const;
    int GetHighestRow(bool effective) const;
    void CommitPositions();
    // The next layout writes its rows and positions back (drag loops).
    void SetCommitPositions() { commitPositions_ = true; }
    void ChangeDockList(bool add, TBarCustomDockableWindow* window);
    void ChangeVisibleList(TBarCustomDockableWindow* window, bool leaving);
    const std::vector<TBarCustomDockableWindow*>& DockList() const { return dockList_; }
    int VisibleWindowCount() const { return static_cast<int>(visibleList_.size()); }
    TBarCustomDockableWindow* VisibleWindows(int index) const {
        return visibleList_.at(static_cast<size_t>(index));
    }
    void ResizeKeepingEdge(int width, int height);
    void InvalidateBackground();
    // The non-client extra of the bound lines, across each axis.
    gui::TSize NonClientExtra() const { return {ncExtraWidth_, ncExtraHeight_}; }

    void SetParent(gui::TWinControl* parent) override;
    void Loaded() override;

  protected:
    GUI_MESSAGE_MAP(TBarDock, gui::TCustomControl)
    void WMNCCalcSize(gui::TMessage& msg);
    void WMNCPaint(gui::TMessage& msg);
    void WMPrint(gui::TMessage& msg);
    void WMEraseBkgnd(gui::TMessage& msg);
    void WMMove(gui::TMessage& msg);
    void WMSysCommand(gui::TMessage& msg);
    void CMDialogKey(gui::TMessage& msg);
    void CMDialogChar(gui::TMessage& msg);
    void CMSysColorChange(gui::TMessage& msg);

  protected:
    void Notification(runtime::TComponent* component, runtime::TOperation operation) override;
    void CreateParams(gui::TCreateParams& params) override;
    bool ArrangesChildren() const override { return true; }
    void AlignControls(gui::TControl* control, gui::TRect& rect) override;
    void Paint() override;

  private:
    friend class TBarCustomDockableWindow;
    // Passes a menu message to the floating windows of the dock list; true
    // when one answered.
    bool ForwardMenuMessage(gui::TMessage& msg);
    void PaintBoundLines(HDC dc);
    static void PaintNonClientOf(HWND window, HDC dc, void* self);
    static void BackgroundChanged(void* self);
    void RemoveDestroyed();
    // The row layout proper, over the dock list.
    void RunRowLayout();

    int updateCount_ = 0;
    bool layoutPending_ = false;
    bool commitPositions_ = false;
    int ncExtraWidth_ = 0;
    int ncExtraHeight_ = 0;
    std::vector<TBarCustomDockableWindow*> dockList_;
    std::vector<TBarCustomDockableWindow*> visibleList_;

    bool allowDrag_ = true;
    TBarBasicBackground* background_ = nullptr;
    bool backgroundOnToolbars_ = true;
    TBarDockBoundLines boundLines_;
    bool fixAlign_ = false;
    bool limitToOneRow_ = false;
    TBarDockPosition position_ = TBarDockPosition::dpTop;
};

}  // namespace toolbar
