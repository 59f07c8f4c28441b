#pragma once

// The viewers of themed items: they measure through the themed arithmetic
// over the view's font as the item adjusts it, and paint through the
// current theme. Without a current theme they fall back to the plain
// viewers' measuring and painting.

#include <string_view>

#include "controls/toolbar/items/barviewer.h"
#include "controls/toolbar/themed/themeditemplan.h"
#include "controls/toolbar/themes/theme.h"
#include "gui/graphics.h"

namespace toolbar {

// The view type the view's window answers; a window that does not answer
// counts as a popup menu or a tool bar.
int32_t ViewTypeOfView(const TBarView& view);
// The font the view shows its items in.
const gui::TFont& ViewFontOf(const TBarView& view);

class TBarXItemViewer : public TBarItemViewer {
  public:
    TBarXItemViewer(TBarView* view, TBarCustomItem* item, int groupLevel);

    void MeasureSize(IBarMeasureCanvas& canvas, int& width, int& height) override;
    int AccessibleRole() const override;
    bool UsesToolbarSize() const override;
    bool InButtonPart(int x, int y) const override;
    void MouseReleased(int x, int y, bool mouseWasDownOnMenu) override;
    void PaintViewer(TBarPaintContext& context, const gui::TRect& clientRect, bool isSelected,
                     bool isPushed, bool useDisabledShadow) override;
    bool UsesToolbarStyle() const override;

    // May move the caption's rectangle or keep the caption from being drawn.
    virtual void CaptionPaintHook(gui::TCanvas& canvas, const gui::TRect& clientRect, bool& drawIt,
                                  bool rotated, gui::TRect& captionRect);
    // mkToolbarItem in toolbar style, else mkMenuItem.
    virtual int MarginKind() const;
    virtual void PaintImage(gui::TCanvas& canvas, const gui::TRect& r,
                            const TItemPaintState& state);
    // The default item is bold; then the item's font settings and its
    // OnAdjustFont.
    virtual void ApplyFontAdjustments(gui::TFont& font, int stateFlags);
    virtual bool ShowsImage() const;
    // The image list's size, (0, 0) without one.
    virtual gui::TSize ImageSize() const;
    // DT_HIDEPREFIX while the view hides its keyboard cues.
    virtual unsigned TextFormatFlags() const;
    virtual gui::TSize MeasureText(gui::TCanvas& canvas, std::u16string_view text, int stateFlags,
                                   bool rotated, unsigned flags);
    // The width of the image column of a menu line, from the metrics of the
    // view's font.
    int PopupMargin(const TEXTMETRICW& viewFont);
    bool Wide() const { return wide_; }

  protected:
    // A glyph-left button is one pixel wider.
    bool wide_ = true;

  private:
    int MeasureStateFlags() const;
    // Painting decides a plan from what the canvas measures, then plays it.
    TThemedPaintStart PaintStart(bool isSelected, bool isPushed, gui::TSize image, int popupMargin,
                                 bool appActive);
    TThemedItemPaintFacts MeasurePaint(gui::TCanvas& canvas, TBarXTheme& theme,
                                       const TItemPaintState& state, const gui::TRect& clientRect,
                                       gui::TSize image, int popupMargin, int stateFlags);
    void PlayPaint(const TThemedItemPaintPlan& plan, gui::TCanvas& canvas, TBarXTheme& theme,
                   TThemedPaintStart& start, const gui::TRect& clientRect, bool rotated,
                   TColor textColour);
};

class TBarXSeparatorItemViewer : public TBarSeparatorItemViewer {
  public:
    using TBarSeparatorItemViewer::TBarSeparatorItemViewer;
    void MeasureSize(IBarMeasureCanvas& canvas, int& width, int& height) override;
    void PaintViewer(TBarPaintContext& context, const gui::TRect& clientRect, bool isSelected,
                     bool isPushed, bool useDisabledShadow) override;
    bool UsesToolbarStyle() const override;
    bool UsesToolbarSize() const override;
};

class TBarXChevronItemViewer : public TBarChevronItemViewer {
  public:
    using TBarChevronItemViewer::TBarChevronItemViewer;
    void PaintViewer(TBarPaintContext& context, const gui::TRect& clientRect, bool isSelected,
                     bool isPushed, bool useDisabledShadow) override;
};

}  // namespace toolbar
