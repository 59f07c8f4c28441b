/*
 * Measures themed toolbar buttons and menu lines and prepares their paint state.
 * ThemedItemMeasureSize resolves the layout and measures the caption through the caller's
 * callback. It then adds fixed padding, image and arrow room for a button, or margins, gaps and
 * shortcut room for a menu line, using metrics that ThemedItemMetricsOf gathers from the theme.
 * BuildItemPaintState and StateFlagsOf turn press, hover and check facts into theme state, and
 * ThemedSeparatorSize and OverlapParentItem size separators and adjust popup placement.
 */
#include "controls/toolbar/themed/themeditems.h"

#include <algorithm>

#include "controls/common/textlayout.h"

namespace toolbar {

namespace {

using controls::common::kDtSingleLine;

// Side used when the item has no image size, for both line height and popup margin.
constexpr int kDefaultImageSide = 16;

// Shared by both size paths: the resolved layout, whether the caption reads downwards, whether a
// nonempty image shows, and the measured caption ({0,0} without one).
struct TMeasureState {
    TBarXItemLayout Layout;
    bool Rotated;
    bool ImageShown;
    gui::TSize Text;
};

TMeasureState MeasureCaptionAndLayout(const TThemedItemFacts& f, const TCaptionMeasure& caption) {
    TMeasureState m{ResolvedLayout(f),
                    f.VerticalView && f.ToolbarStyle,
                    f.ShowsImage && f.Image.Width > 0 && f.Image.Height > 0,
                    {}};
    // Without a caption the callback is never called and Text stays zero.
    if (!f.ShowsCaption) {
        m.Rotated = false;
        return m;
    }
    // Only an auto layout without tboImageAboveCaption rotates; a vertical toolbar with an
    // explicit layout measures upright.
    if (f.Layout != barxlAuto || f.ImageAboveCaption) m.Rotated = false;
    // Rotated captions and all menu captions are measured single-line.
    unsigned flags = m.Rotated || !f.ToolbarStyle ? kDtSingleLine : 0;
    m.Text = caption(m.Rotated, flags);
    return m;
}

gui::TSize ToolbarSize(const TThemedItemFacts& f, const TThemedItemMetrics& metrics,
                       const TMeasureState& m) {
    // 6 pixels of padding each way, plus 4 along the reading direction when a caption shows: a
    // 30x13 caption gives 40x19.
    gui::TSize s{6 + m.Text.Width, 6 + m.Text.Height};
    if (f.ShowsCaption) (m.Rotated ? s.Height : s.Width) += 4;
    const gui::TSize image = m.ImageShown ? f.Image : gui::TSize{};
    if (m.ImageShown) {
        // Glyph-left adds the image width (one more when Wide) and needs image height + 6, so
        // 40x19 with a 16x16 image becomes 56x22; stacked layouts add the image height and need
        // image width + 7.
        if (m.Layout == barxlGlyphLeft) {
            s.Width += image.Width + (f.Wide ? 1 : 0);
            s.Height = std::max(s.Height, image.Height + 6);
        } else {
            s.Height += image.Height;
            s.Width = std::max(s.Width, image.Width + 7);
        }
    }
    // Only submenus get arrow room; a split adds its arrow width to the width in either view.
    if (!f.Submenu) return s;
    if (f.Split) {
        s.Width += metrics.SplitArrowWidth;
    } else if (f.DropdownArrow) {
        const int arrow = metrics.DropArrowWidth;
        // For an upright glyph-top image the arrow goes beside the image, so the size only has to
        // reach image + arrow + 9 along the row's direction (height in a vertical view); otherwise
        // the arrow width is added along that direction.
        if (m.Layout == barxlGlyphTop && m.ImageShown && !m.Rotated) {
            if (f.VerticalView)
                s.Height = std::max(s.Height, image.Height + arrow + 9);
            else
                s.Width = std::max(s.Width, image.Width + arrow + 9);
        } else {
            (f.VerticalView ? s.Height : s.Width) += arrow;
        }
    }
    return s;
}

gui::TSize MenuLineSize(const TThemedItemFacts& f, const TThemedItemMetrics& metrics,
                        const TMeasureState& m) {
    const TEdgeMargins& margins = metrics.MenuMargins;
    // The larger of caption plus leading and the image height (16 with no image), plus the top and
    // bottom margins: a 13-high caption, no image and 2+2 margins give 20.
    int height = std::max(m.Text.Height + f.ExternalLeading,
                          f.Image.Height > 0 ? f.Image.Height : kDefaultImageSide);
    height += margins.TopHeight + margins.BottomHeight;
    int width = m.Text.Width + margins.LeftWidth + margins.RightWidth + metrics.MenuImageGap +
                f.PopupMargin + metrics.MenuTextGap + metrics.MenuRightGap;
    // A shortcut adds its width plus its height less 6; the returned width also includes the line
    // height itself.
    if (f.ShortCutText.Width > 0) width += f.ShortCutText.Width + f.ShortCutText.Height - 6;
    return {width + height, height};
}

}  // namespace

TThemedItemMetrics ThemedItemMetricsOf(TBarXTheme& theme) {
    TThemedItemMetrics m;
    m.SplitArrowWidth = theme.GetMetricInt(tmiSplitArrowWidth);
    m.DropArrowWidth = theme.GetMetricInt(tmiDropArrowWidth);
    m.ArrowMargin = theme.GetMetricInt(tmiDropArrowMargin);
    m.MenuImageGap = theme.GetMetricInt(tmiMenuImageGap);
    m.MenuTextGap = theme.GetMetricInt(tmiMenuTextGap);
    m.MenuRightGap = theme.GetMetricInt(tmiMenuRightGap);
    m.MenuMargins = theme.GetMarginSet(mkMenuItem);
    return m;
}

TBarXItemLayout ResolvedLayout(const TThemedItemFacts& facts) {
    // An explicit layout wins; auto puts the image on top when asked to or in a vertical view, and
    // to the left otherwise.
    if (facts.Layout != barxlAuto) return facts.Layout;
    return facts.ImageAboveCaption || facts.VerticalView ? barxlGlyphTop : barxlGlyphLeft;
}

gui::TSize ThemedItemMeasureSize(const TThemedItemFacts& facts, const TThemedItemMetrics& metrics,
                                 const TCaptionMeasure& caption) {
    const TMeasureState m = MeasureCaptionAndLayout(facts, caption);
    gui::TSize s =
        facts.ToolbarStyle ? ToolbarSize(facts, metrics, m) : MenuLineSize(facts, metrics, m);
    // Minimum sizes apply only to themed items.
    if (facts.ThemedItem) {
        s.Width = std::max(s.Width, facts.MinWidth);
        s.Height = std::max(s.Height, facts.MinHeight);
    }
    return s;
}

int PopupMargin(gui::TSize image, int fontHeight, int externalLeading,
                const TEdgeMargins& menuMargins) {
    // A missing or empty image counts as 16x16.
    if (image.Width <= 0 || image.Height <= 0) image = {kDefaultImageSide, kDefaultImageSide};
    const int a = menuMargins.TopHeight + menuMargins.BottomHeight;
    const int line = fontHeight + externalLeading + a;
    // The column is as tall as the larger of the text line and the image, each with margins, and
    // widened in the image's proportion, margins included, multiplying before dividing: margins
    // 2+2, font 13 and a 16x16 image give max(17,20) * 20 / 20 = 20.
    return std::max(line, a + image.Height) * (a + image.Width) / (a + image.Height);
}

TThemedPaintStart BuildItemPaintState(const TThemedPaintFacts& f) {
    TThemedPaintStart start;
    // The arrow part counts as pressed only for a pushed split item while the view holds no
    // capture; the button then shows unpushed.
    start.ArrowPressed = f.Split && f.Pushed && !f.ViewHasCapture;
    TItemPaintState& s = start.State;
    s.ViewType = f.ViewType;
    if (f.ToolbarStyle) s.ItemOptions |= ioToolbarStyle;
    if (f.Split) s.ItemOptions |= ioCombo;
    if (f.Submenu) s.ItemOptions |= ioSubmenu;
    if (f.Designing) s.ItemOptions |= ioDesigning;
    if (f.AppActive) s.ItemOptions |= ioAppActive;
    // While customizing, disabled items draw as enabled.
    s.Enabled = f.ItemEnabled || f.Customizing;
    s.Pushed = f.Pushed && !start.ArrowPressed;
    // A selected enabled item gets hover kind 2; a selected disabled one gets 0 when the view
    // selects on mouse over and 1 otherwise; an unselected item keeps the default.
    if (f.Selected) s.HoverKind = s.Enabled ? 2 : (f.ViewSelectsOnMouseOver ? 0 : 1);
    s.Checked = f.Checked;
    s.ImageShown = f.ShowsImage;
    s.ImageWidth = f.Image.Width;
    s.ImageHeight = f.Image.Height;
    // A toolbar submenu, or an item tracking an open one, owns the popup when its arrow part is
    // pressed (split) or it is pushed (not split).
    s.OwnsOpenPopup = f.ToolbarStyle && (f.TrackingOpenSubmenu || f.Submenu) &&
                      ((f.Split && start.ArrowPressed) || (f.Pushed && !f.Split));
    // Split items are never drawn vertical.
    s.IsVertical = f.VerticalView && !f.Split;
    s.PopupMargin = f.PopupMargin;
    return start;
}

int StateFlagsOf(const TItemPaintState& state) {
    int flags = 0;
    if (!state.Enabled) flags |= sfDisabled;
    // Only hover kind 2 maps to hot.
    if (state.HoverKind == 2) flags |= sfHot;
    if (state.Pushed) flags |= sfPushed;
    if (state.Checked) flags |= sfChecked;
    return flags;
}

std::optional<gui::TSize> ThemedSeparatorSize(int size, bool toolbarStyle, int themeSize) {
    // -1 takes the theme's size, and a negative result means no separator; an explicit size in a
    // menu gives {0,size}, every other case a square, so -1 with theme size 6 gives {6,6} even in
    // a menu.
    const bool explicitSize = size != -1;
    if (!explicitSize) size = themeSize;
    if (size < 0) return std::nullopt;
    if (explicitSize && !toolbarStyle) return gui::TSize{0, size};
    return gui::TSize{size, size};
}

void OverlapParentItem(TBarPopupPlacement& p, bool themedItem, const TPopupPlacer& base) {
    // A submenu folds its frame offset into the position before the base places it.
    if (p.AsSubmenu) {
        p.X += p.FrameX;
        p.Y += p.FrameY;
        p.FrameX = p.FrameY = 0;
        base(p);
    } else {
        // Otherwise the parent's right and bottom move in by one, a popup starting on an old edge
        // moves back one, one ending at or before the parent's left or top moves one toward it,
        // and the base places a popup one pixel smaller each way; only the size is restored
        // afterwards.
        p.FrameX = p.FrameY = 0;
        gui::TRect& r = p.ParentRect;
        const int oldRight = r.Right;
        const int oldBottom = r.Bottom;
        --r.Right;
        --r.Bottom;
        if (p.X == oldRight) --p.X;
        if (p.X + p.Width <= r.Left) ++p.X;
        if (p.Y == oldBottom) --p.Y;
        if (p.Y + p.Height <= r.Top) ++p.Y;
        --p.Width;
        --p.Height;
        base(p);
        ++p.Width;
        ++p.Height;
    }
    // Themed items ask for the popup sound in both cases.
    if (themedItem) p.PlayPopupSound = true;
}

}  // namespace toolbar
