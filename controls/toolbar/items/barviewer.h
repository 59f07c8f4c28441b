#pragma once

// Item viewers: the visual of one item in one view. A viewer measures
// itself, decides what a press or release on it means, and supplies the
// item's caption, hint and image list. Measuring goes through a small
// canvas interface, so it is tested natively; the classic painting is the
// Windows half (barviewer_paint_win.cpp).

#include <cstdint>
#include <memory>
#include <string>

#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/deferredclick.h"
#include "gui/geometry.h"
#include "runtime/object.h"

namespace toolbar {

struct TClassicItemFacts;

class TBarView;
// What painting needs (a canvas and the view's colours): Windows only.
class TBarPaintContext;

// What measuring needs of a canvas carrying the view's font.
class IBarMeasureCanvas {
  public:
    virtual ~IBarMeasureCanvas() = default;
    // The width of the wide text as drawn.
    virtual int TextWidth(std::u16string_view text) = 0;
    // tmHeight and tmExternalLeading of the current font.
    virtual int TextHeight() = 0;
    virtual int ExternalLeading() = 0;
    // The text height of the rotated copy of the font.
    virtual int RotatedTextHeight() = 0;
    virtual void SetBold(bool bold) = 0;
};

// The accessible object of a view or viewer, made when a client first asks
// for it (Windows). Its holder tells it when the view or viewer goes; it
// then answers failure and drops the holder's reference.
class IBarAccessibleObject {
  public:
    virtual void ClientDestroyed() = 0;
    // What a client asked for earlier (a viewer's object): select the
    // viewer, or execute it, through the menu tracking of its view.
    virtual void AccSelectOrExecute(bool execute) = 0;

  protected:
    ~IBarAccessibleObject() = default;
};

inline constexpr int kRoleClient = 10;
inline constexpr int kRoleMenuItem = 12;
inline constexpr int kRoleSeparator = 21;
inline constexpr int kRolePushButton = 43;
inline constexpr int kRoleButtonMenu = 57;

class TBarItemViewer : public runtime::TObject, public IBarDeferredTarget {
  public:
    TBarItemViewer(TBarView* view, TBarCustomItem* item, int groupLevel);
    ~TBarItemViewer() override;

    gui::TRect BoundsRect;
    bool ScrolledOut = false;
    bool Overflowed = false;
    bool Shown = false;
    bool RepaintRequested = false;
    bool LineBreak = false;
    IBarAccessibleObject* AccessibleObject = nullptr;

    TBarView* View() const { return view_; }
    TBarCustomItem* Item() const { return item_; }
    int GroupLevel() const { return groupLevel_; }

    virtual void MeasureSize(IBarMeasureCanvas& canvas, int& width, int& height);
    virtual bool RequestClick();
    // The caption text in r (DT_ formats), embossed with the disabled shadow.
    virtual void DrawCaption(TBarPaintContext& context, gui::TRect r, unsigned format,
                             bool useDisabledShadow, const std::u16string& text);
    virtual void Entering(TBarItemViewer* previouslySelected);
    virtual int AccessibleRole() const;
    virtual std::u16string CaptionText() const;
    virtual bool UsesToolbarSize() const;
    virtual bool InButtonPart(int x, int y) const;
    virtual void Leaving();
    virtual void LosingCapture();
    virtual void MouseDown(bool doubleClick, int x, int y, bool& mouseDownOnMenu);
    virtual void MouseReleased(int x, int y, bool mouseWasDownOnMenu);
    // The pointer moved or the wheel turned over the viewer, at (x, y)
    // relative to it; plain viewers ignore both.
    virtual void MouseMove(int x, int y);
    virtual void MouseWheel(int delta, int x, int y);
    // A key while the viewer is selected in a tracked menu, before its
    // view's keys; a viewer that takes the key sets it to 0.
    virtual void KeyDown(uint16_t& key, runtime::TShiftState shift);
    // The cursor over (x, y), relative to the viewer: a cursor handle
    // (HCURSOR on Windows), left alone to keep the arrow.
    virtual void CursorAt(int x, int y, void*& cursor);
    virtual void PaintViewer(TBarPaintContext& context, const gui::TRect& clientRect,
                             bool isSelected, bool isPushed, bool useDisabledShadow);
    virtual bool UsesSameWidth() const;
    virtual bool UsesToolbarStyle() const;
    virtual bool ShowsCaption() const;

    void Activate(bool givePriority);
    bool ImageShown() const;
    IBarImageList* EffectiveImageList() const;
    bool IsRotated() const;
    // The short hint, or one made from the caption; the action's hint hook
    // may change it; the shortcut follows in parentheses when
    // showShortCutsInHints.
    std::u16string HintText(bool showShortCutsInHints) const;
    bool IsAccessibleVisible() const { return Shown || Overflowed || ScrolledOut; }
    void PostAccessibleAction(bool execute);
    // The viewer's accessible object carries out the posted action.
    void RunAccessibleAction(bool execute);
    void DeferredClick(bool execute) override;

  private:
    // What the classic paint decides its display list from (barpaintplan.h).
    TClassicItemFacts ClassicPaintFacts(const gui::TRect& r, bool isSelected, bool isPushed);

    TBarView* view_;
    TBarCustomItem* item_;
    int groupLevel_;
};

// Activates, with priority, the first viewer of the view that is shown or
// scrolled out and whose item has tboDefault and is selectable, enabled
// and visible; false when there is none.
bool ExecuteDefaultItem(TBarView& view);

class TBarSeparatorItemViewer : public TBarItemViewer {
  public:
    using TBarItemViewer::TBarItemViewer;
    void MeasureSize(IBarMeasureCanvas& canvas, int& width, int& height) override;
    void PaintViewer(TBarPaintContext& context, const gui::TRect& clientRect, bool isSelected,
                     bool isPushed, bool useDisabledShadow) override;
    bool UsesSameWidth() const override { return false; }
};

class TBarChevronItemViewer : public TBarItemViewer {
  public:
    using TBarItemViewer::TBarItemViewer;
    void PaintViewer(TBarPaintContext& context, const gui::TRect& clientRect, bool isSelected,
                     bool isPushed, bool useDisabledShadow) override;
};

}  // namespace toolbar
