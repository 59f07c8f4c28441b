/*
 * Turns measured facts about one themed toolbar button or menu line into a TThemedItemPaintPlan of
 * flags and rectangles, without touching a canvas. PlanThemedItemPaint first lays out the frame: a
 * toolbar button with its split or drop arrow carved off, or a menu line's back with the item
 * margins taken off. The content rectangle left over then feeds PlanCaption and PlanGlyph. Both
 * read the same facts, so the caption and the image agree on being side by side or stacked. Each
 * helper sets only the plan fields it owns.
 */
#include "controls/toolbar/themed/themeditemplan.h"

#include "controls/common/textlayout.h"

namespace toolbar {

namespace {

using controls::common::kDtCenter;
using controls::common::kDtVCenter;

// The inset of a toolbar button's content from its edges.
constexpr int kButtonInset = 2;

// Moves each edge inward by its margin, so the menu test's client {0,0,200,22} with margins
// {1,1,2,2} becomes {1,2,199,20}.
gui::TRect Shrunk(const gui::TRect& r, const TEdgeMargins& m) {
    return {r.Left + m.LeftWidth, r.Top + m.TopHeight, r.Right - m.RightWidth,
            r.Bottom - m.BottomHeight};
}

gui::TRect CentredIn(const gui::TRect& column, gui::TSize size) {
    // Integer halving of the spare room; a 16x16 image in {2,2,26,20} gets left (2+26-16)/2 = 6
    // and top (2+20-16)/2 = 3.
    const int left = (column.Left + column.Right - size.Width) / 2;
    const int top = (column.Top + column.Bottom - size.Height) / 2;
    return {left, top, left + size.Width, top + size.Height};
}

// A drop arrow below the image of a glyph-top button with a caption.
bool ArrowUnderImage(const TThemedItemPaintFacts& f) {
    // Needs a measured caption and image width, not just the show flags, so a glyph-top button
    // without a caption keeps its arrow along the row.
    return f.Arrow && !f.Split && f.ToolbarStyle &&
           (f.Layout == barxlGlyphTop || (f.Layout == barxlAuto && f.ImageAboveCaption)) &&
           f.Image.Width > 0 && f.Caption.Width > 0 && !f.Rotated;
}

// The button and its arrows; the content rectangle is what is left.
gui::TRect PlanButton(const TThemedItemPaintFacts& f, TThemedItemPaintPlan& plan) {
    gui::TRect r = f.Client;
    const TThemedItemMetrics& m = f.Metrics;
    // Every toolbar item gets a button; ComboPart is 1 for a drop arrow and 2 for a split, the
    // split overwriting the 1 set just before.
    plan.Button = true;
    if (f.Arrow) plan.ComboPart = 1;
    if (f.Split) {
        plan.ComboPart = 2;
        plan.SplitArrow = true;
        plan.SplitArrowRect = r;
        // The split arrow takes the last SplitArrowWidth pixels, and the button and content keep
        // the rest: {0,0,40,22} with width 12 gives {28,0,40,22} and {0,0,28,22}.
        plan.SplitArrowRect.Left = r.Right - m.SplitArrowWidth;
        r.Right = plan.SplitArrowRect.Left;
        plan.ButtonRect = r;
    } else {
        // Without a split the button covers the whole client, arrow included; only the content
        // loses the arrow's room.
        plan.ButtonRect = r;
        if (f.Arrow) {
            const int width = m.DropArrowWidth;
            gui::TRect arrow{};
            if (ArrowUnderImage(f)) {
                // The image and caption, stacked with a 2-pixel gap, are centred in the inset
                // button, and the arrow sits right of the image: in {0,0,40,40} with a 16x16 image
                // and a 13-high caption, the top is (2+38-16-13-2)/2 = 4 and the right is
                // (8+16+0+40+4)/2 = 34.
                const int imageTop = (r.Top + kButtonInset + r.Bottom - kButtonInset -
                                      f.Image.Height - f.Caption.Height - 2) /
                                     2;
                arrow.Right = (width + f.Image.Width + r.Left + r.Right + 4) / 2;
                arrow.Left = arrow.Right - width;
                arrow.Top = imageTop;
                arrow.Bottom = imageTop + f.Image.Height;
            } else {
                const int margin = m.ArrowMargin;
                // Along the row the arrow spans the full cross size and ends ArrowMargin short of
                // the far edge; the content shrinks by the arrow width but not by the margin.
                if (f.VerticalView)
                    arrow = {0, r.Bottom - width - margin, r.Right, r.Bottom - margin};
                else
                    arrow = {r.Right - width - margin, 0, r.Right - margin, r.Bottom};
                (f.VerticalView ? r.Bottom : r.Right) -= width;
            }
            plan.DropArrow = true;
            plan.DropArrowRect = arrow;
        }
    }
    return r.Inflate(-kButtonInset, -kButtonInset);
}

void PlanCaption(const TThemedItemPaintFacts& f, const gui::TRect& r, TThemedItemPaintPlan& plan) {
    gui::TRect at = r;
    unsigned flags = f.TextFlags;
    if (f.ToolbarStyle) {
        flags |= kDtCenter | kDtVCenter;
        // Beside a glyph-left image the caption keeps its measured width, centred in the room
        // right of the image: in {2,2,58,20} with a 16-wide image and a 30-wide caption, the left
        // is (16+2+58-30+3)/2 = 24.
        if (f.ImageShown && f.Resolved == barxlGlyphLeft) {
            flags &= ~kDtCenter;
            at.Left = (f.Image.Width + r.Left + r.Right - f.Caption.Width + 3) / 2;
            at.Right = at.Left + f.Caption.Width;
        } else if (f.ImageShown) {
            // Stacked under an image, the caption starts below it after a 1-pixel gap, or 4 when
            // rotated, and keeps the content's bottom.
            at.Top = r.Top + f.Image.Height + (f.Rotated ? 4 : 1);
        }
    } else {
        flags |= kDtVCenter;
        // A menu caption starts after the image gap, the PopupMargin-wide column and the text gap,
        // and is exactly as wide as measured.
        at.Left = r.Left + f.Metrics.MenuImageGap + f.PopupMargin + f.Metrics.MenuTextGap;
        // A line exactly one font height plus the bottom margin tall loses the caption's last
        // pixel; the external leading then pushes its top down.
        if (at.Height() == f.FontHeight + f.ItemMargins.BottomHeight) --at.Bottom;
        at.Top += f.ExternalLeading;
        at.Right = at.Left + f.Caption.Width;
    }
    plan.Caption = true;
    plan.CaptionRect = at;
    // Only the caption gets the rotated bit; the shortcut takes the flags without it.
    plan.CaptionFlags = flags | (f.Rotated ? kTextRotatedDown : 0);
    if (f.ToolbarStyle || !f.ShortCut) return;
    // The shortcut ends a line's height before the right edge.
    const int right = r.Right - r.Height();
    // Height() is the content's: a 22-high line with 2-pixel top and bottom margins gives 18, so
    // the shortcut ends at 199 - 18 = 181, sharing the caption's top and bottom.
    plan.ShortCut = true;
    plan.ShortCutRect = {right - f.ShortCutWidth, at.Top, right, at.Bottom};
    plan.ShortCutFlags = flags;
}

void PlanGlyph(const TThemedItemPaintFacts& f, const gui::TRect& r, TThemedItemPaintPlan& plan) {
    gui::TRect column = r;
    if (f.ToolbarStyle) {
        // With the arrow under the image, the column moves left by (8-1)/2 = 3 for an 8-wide
        // arrow, to balance the arrow placed at its right.
        if (ArrowUnderImage(f)) {
            const int shift = (f.Metrics.DropArrowWidth - 1) / 2;
            column.Left -= shift;
            column.Right -= shift;
        }
        // Glyph-left makes the column the image width plus 2 from the content's left; stacked
        // repeats PlanButton's vertical centring, so the image lines up with the arrow.
        if (f.ShowsCaption && f.Resolved == barxlGlyphLeft) {
            column.Right = column.Left + f.Image.Width + 2;
        } else if (f.ShowsCaption) {
            column.Top = (r.Top + r.Bottom - f.Image.Height - f.Caption.Height - 2) / 2;
            column.Bottom = column.Top + f.Image.Height;
        }
    } else {
        // In a menu line the column is PopupMargin wide after MenuImageGap, over the content's
        // full height.
        column.Left = r.Left + f.Metrics.MenuImageGap;
        column.Right = column.Left + f.PopupMargin;
    }
    // Without an image the glyph is the check, filling the whole column.
    plan.Glyph = f.ImageShown ? TItemGlyph::Image : TItemGlyph::Check;
    plan.GlyphRect = f.ImageShown ? CentredIn(column, f.Image) : column;
}

}  // namespace

TThemedItemPaintPlan PlanThemedItemPaint(const TThemedItemPaintFacts& f) {
    TThemedItemPaintPlan plan;
    gui::TRect content;
    if (f.ToolbarStyle) {
        content = PlanButton(f, plan);
    } else {
        // Menu lines get no button or arrows, only the back; the caption and glyph use the
        // margin-shrunk client.
        plan.MenuBack = true;
        content = Shrunk(f.Client, f.ItemMargins);
    }
    if (f.ShowsCaption) PlanCaption(f, content, plan);
    if (f.ImageShown || f.CheckShown) PlanGlyph(f, content, plan);
    return plan;
}

}  // namespace toolbar
