/*
 * Turns the rows currently shown into a TGtDisplayList. DrawItems clears the list and lays down
 * the background. For each row meeting the clip box it calls StartRow to settle the row's colours,
 * then DrawItem to put each visible column's cell into that column's own list, then
 * DrawRowDecorations. DrawRowDecorations adds the strike line, focus rectangle, tints and
 * drop-target marks to a shared list. Afterwards each non-empty column list inside the clip is
 * wrapped in Clip/Unclip and appended, then the whole-row items and the grid lines. Steps share
 * member state: rowColors_ per row, fontColor_ and font_ rewritten by each cell in turn, and
 * layout_ reused by every text layout. The main column goes through DrawMainCell, which adds
 * lines, button, check box and images and records the item's TextRect; other columns go through
 * DrawCell.
 */
#include "controls/tree/rowpaint.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "controls/tree/headersections.h"
#include "controls/tree/helpers.h"
#include "controls/tree/treeitem.h"

namespace controls::tree {

namespace {

using common::kDtCenter;
using common::kDtHidePrefix;
using common::kDtNoClip;
using common::kDtPrefixOnly;
using common::kDtRight;
using common::kDtRtlReading;
using common::kDtTabStop;

// Comparisons are strict, so rectangles that only touch along an edge do not overlap, e.g.
// {0,0,10,10} and {10,0,20,10}.
bool Overlaps(const gui::TRect& a, const gui::TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// a * b / c rounded half away from zero, as the system's MulDiv.
int MulDiv(int a, int b, int c) {
    // The product is taken in 64 bits so it cannot overflow int before the division. Example with
    // all values positive: MulDiv(3, 3, 2) gives p = 9, half = 1, then (9 + 1) / 2 = 5.
    const int64_t p = static_cast<int64_t>(a) * b;
    const int64_t half = std::abs(c) / 2;
    return static_cast<int>((p >= 0) == (c > 0) ? (p + (p >= 0 ? half : -half)) / c
                                                : (p - (p >= 0 ? half : -half)) / c);
}

// Maps the item's bold, italic, underline and strike-out states one to one onto the font style
// bits. DecideMainText uses it only when the item does not take its parent's style.
uint8_t ItemStyleBits(const TGtTreeItem& item) {
    uint8_t bits = 0;
    if (item.GetState(kStateBold)) bits |= kFontBold;
    if (item.GetState(kStateItalic)) bits |= kFontItalic;
    if (item.GetState(kStateUnderlined)) bits |= kFontUnderline;
    if (item.GetState(kStateStrikeOut)) bits |= kFontStrikeOut;
    return bits;
}

// The item's background as the grid lines compare it: its BkColor, or its
// main style's cell background when it uses styles.
TGtColor ItemBackground(const TGtTreeItem& item) {
    // When UseStyles is set but MainStyle returns null, BkColor is used as well.
    if (item.UseStyles())
        if (const TGtCellStyle* style = item.MainStyle()) return style->CellBkColor;
    return item.BkColor;
}

// DT_LEFT (0), DT_CENTER or DT_RIGHT of a column's alignment.
uint32_t AlignmentFormat(TGtSAlignment alignment, bool rightToLeft) {
    // In a right-to-left tree left and right swap: left alignment yields kDtRight and right
    // alignment yields 0. Centre stays centred.
    switch (alignment) {
        case hsaCenter:
            return kDtCenter;
        case hsaRight:
            return rightToLeft ? 0 : kDtRight;
        default:
            return rightToLeft ? kDtRight : 0;
    }
}

// The next sibling a viewer sees (siblings hidden by the filter skipped).
TGtTreeItem* NextVisibleSibling(const TGtTreeModel& t, const TGtTreeItem* item) {
    // Hidden siblings are skipped only when the model filters visibility. Otherwise the plain next
    // sibling is returned, hidden or not.
    TGtTreeItem* next = item->NextSibling();
    if (t.FilteredVisibility())
        while (next != nullptr && next->Hidden()) next = next->NextSibling();
    return next;
}

// The backward counterpart of NextVisibleSibling. DrawLines uses it to decide whether a root
// item's line reaches up to the row above.
TGtTreeItem* PrevVisibleSibling(const TGtTreeModel& t, const TGtTreeItem* item) {
    TGtTreeItem* prev = item->PrevSibling();
    if (t.FilteredVisibility())
        while (prev != nullptr && prev->Hidden()) prev = prev->PrevSibling();
    return prev;
}

// A later sibling that draws lines: the vertical line below goes on to it.
bool LaterSiblingWithLines(const TGtTreeItem* item) {
    // Filtering is not considered here, unlike NextVisibleSibling: any later sibling without
    // ifNoLines counts, hidden or not.
    for (TGtTreeItem* next = item->NextSibling(); next != nullptr; next = next->NextSibling())
        if (!next->HasFlag(ifNoLines)) return true;
    return false;
}

// Where a pixel column of the left-to-right drawing shows: itself, or
// its mirror image in a right-aligned tree (view coordinates).
struct TMirror {
    bool on = false;
    int sum = 0;
    // With on set, x maps to sum - 1 - x. E.g. sum 200 sends pixel 0 to 199 and pixel 10 to 189,
    // so a one-pixel column stays one pixel wide.
    int X(int x) const { return on ? sum - 1 - x : x; }
};

}  // namespace

// Keeps references to the model, settings, host, text cache and measurer, which must outlive the
// painter. font_ and fontColor_ start from the tree's font and text colour, then each row and cell
// overwrites them.
TGtRowPainter::TGtRowPainter(TGtTreeModel& model, const TGtPaintSettings& settings,
                             TGtPaintHost& host, TGtTextCache& cache, TGtFontMeasurer& measurer)
    : model_(model),
      s_(settings),
      host_(host),
      cache_(cache),
      measurer_(measurer),
      font_(settings.Font),
      fontColor_(settings.TextColor) {}

// ---- small decisions ----------------------------------------------------------------------

bool TGtRowPainter::Selected(const TGtTreeItem& item) const {
    // With multi-select the item's own flag decides. Otherwise only the current item counts as
    // selected.
    return model_.MultiSelect() ? item.Selected() : &item == model_.CurrentItem();
}

bool TGtRowPainter::PlainRow(const TGtTreeItem& item) const {
    // A plain row has no frame: bar style is off and BorderStyle is 0. Selection colouring and
    // tints go only to plain rows; framed rows get an Edge instead.
    return !s_.BarStyle && item.BorderStyle == 0;
}

TGtRowPainter::TDropFill TGtRowPainter::DropFillOf(const TGtTreeItem& item) const {
    // Only the drop target gets a fill, and only in the two rectangle drop modes. The default
    // value, with On false, fills nothing. dmColorRect pairs the accept or deny colour with the
    // button-text colour; dmSelColorRect uses the highlight pair.
    if (model_.Refs().DropTarget != &item) return {};
    switch (s_.DropMode) {
        case dmColorRect:
            return {true, s_.DropAccepted ? s_.DragRectAcceptColor : s_.DragRectDenyColor,
                    kClBtnText};
        case dmSelColorRect:
            return {true, kClHighlight, kClHighlightText};
        default:
            return {};
    }
}

TGtCellStyle* TGtRowPainter::ScratchStyle() {
    // Created on first use and then reused. A virtual tree refills this one style for every cell,
    // so a pointer returned earlier changes at the next call.
    if (!scratchStyle_) scratchStyle_ = std::make_unique<TGtCellStyle>();
    return scratchStyle_.get();
}

// At 96 pixels per inch, 9 points gives MulDiv(9, 96, 72) = (864 + 36) / 72 = 12, so the height is
// -12.
int TGtRowPainter::PointsToHeight(int points) const {
    return -MulDiv(points, s_.PixelsPerInch, 72);
}

gui::TRect TGtRowPainter::Measure(std::u16string_view text) {
    // Lays the text out with the current font in an empty rectangle using kMeasureFormat; callers
    // read r's width and height as the text's size. This overwrites layout_.
    TGtTextCache::TMeasurer measurer(cache_, measurer_, FontId());
    gui::TRect r{0, 0, 0, 0};
    common::LayoutTextWide(text, kMeasureFormat, r, nullptr, measurer, layout_);
    return r;
}

void TGtRowPainter::EmitText(std::u16string_view text, uint32_t format, gui::TRect r,
                             TGtDisplayList& out) {
    // Lays the text out into r, then adds one Text item per laid-out line. Where a line has a
    // prefix mark, it also adds a one-pixel underline Fill.
    const int font = FontId();
    TGtTextCache::TMeasurer measurer(cache_, measurer_, font);
    common::LayoutTextWide(text, format, r, nullptr, measurer, layout_);
    // Without extra parameters DT_TABSTOP's high byte is the tab length.
    const uint32_t flags = (format & kDtTabStop) != 0 ? format & ~0xFF00u : format;
    // Clipping stays on unless kDtNoClip is given. RTL reading is passed on as kTextRtl.
    const uint32_t options = ((flags & kDtNoClip) == 0 ? kTextClipped : 0) |
                             ((flags & kDtRtlReading) != 0 ? kTextRtl : 0);
    // Every Text item carries the layout box grown by one pixel on each side as its clip
    // rectangle.
    const gui::TRect clip = r.Inflate(1, 1);
    for (const common::TTextLine& line : layout_.Lines) {
        // With kDtPrefixOnly only the prefix underlines are emitted, no text.
        if ((flags & kDtPrefixOnly) == 0) {
            TGtPaintItem& item = out.Add(TGtPaintOp::Text);
            item.Rect = clip;
            item.X = line.X;
            item.Y = line.Y;
            item.Font = font;
            item.Color = fontColor_;
            item.Flags = options;
            item.Text = layout_.Text.substr(line.Start, line.Length);
        }
        if (line.PrefixX >= 0 && (flags & kDtHidePrefix) == 0) {
            // The underline lies at Ascent + 1 below the line's top and is PrefixWidth wide. E.g.
            // a line at Y 4 with ascent 11 puts it on pixel row 16.
            const int x = line.X + line.PrefixX, y = line.Y + layout_.Metrics.Ascent + 1;
            Fill({x, y, x + line.PrefixWidth, y + 1}, fontColor_, out);
        }
    }
}

void TGtRowPainter::Fill(const gui::TRect& r, TGtColor colour, TGtDisplayList& out,
                         uint32_t flags) {
    TGtPaintItem& item = out.Add(TGtPaintOp::Fill);
    item.Rect = r;
    item.Color = colour;
    item.Flags = flags;
}

void TGtRowPainter::Line(int x1, int y1, int x2, int y2, TGtColor colour, TGtDisplayList& out,
                         uint32_t flags) {
    // The pixels a pen of width 1 covers: from the start up to, without,
    // the end. Every line the tree draws is upright or level.
    gui::TRect r;
    // Line(5, 10, 5, 2) gives {5,3,6,11}, covering y 3 to 10 and leaving out the end pixel (5,2).
    // Line(2,7,8,7) gives {2,7,8,8}. A zero-length line adds nothing.
    if (x1 == x2) {
        if (y1 == y2) return;
        r = y2 > y1 ? gui::TRect{x1, y1, x1 + 1, y2} : gui::TRect{x1, y2 + 1, x1 + 1, y1 + 1};
    } else {
        // Any line that is not upright is taken as level at y1; y2 is not read.
        r = x2 > x1 ? gui::TRect{x1, y1, x2, y1 + 1} : gui::TRect{x2 + 1, y1, x1 + 1, y1 + 1};
    }
    Fill(r, colour, out, flags);
}

// ---- the whole view -----------------------------------------------------------------------

void TGtRowPainter::DrawItems(std::span<const TGtPaintRow> rows, TGtDisplayList& out) {
    // Starts from an empty list, so each call describes the whole paint from scratch.
    out.Clear();
    const bool columns = s_.Columns;
    const int lp = s_.LeftPosition;
    // While the form is sized every cell fills itself once instead.
    if (!s_.InSizeMove) Fill({0, 0, s_.ClientWidth, s_.ClientHeight}, s_.BkColor, out);

    // Each column's cells, then what belongs to whole rows.
    const int count = columns ? model_.SectionCount() : 1;
    // One list per section, indexed by section index, with at least one list when there are no
    // columns or no sections. Edges, row decorations and cell dividers go to whole, which is
    // appended after every column.
    std::vector<TGtDisplayList> cells(static_cast<size_t>(std::max(count, 1)));
    TGtDisplayList whole;
    const gui::TRect clip = s_.ClipBox;
    for (size_t i = 0; i < rows.size(); ++i) {
        TGtTreeItem* item = rows[i].Item;
        const bool framed = !PlainRow(*item);
        gui::TRect r = rows[i].Rect;
        // A plain row gives up its last pixel row to the divider that DrawGridLines puts there.
        if (s_.HorizontalLines && !framed) r.Bottom -= 1;
        // Rows not touching the clip box produce nothing. The test uses the shortened rectangle.
        if (!Overlaps(r, clip)) continue;
        // Without columns the row reaches across the whole content or the scrolled client width,
        // whichever is wider.
        if (!columns) r.Right = std::max(s_.ContentWidth, s_.ClientWidth + lp);
        // Resets the colours left by the previous row before StartRow recomputes them.
        if (!item->UseStyles()) fontColor_ = s_.TextColor;
        rowColors_.Text = s_.TextColor;
        // A framed row draws its content one pixel inside, leaving the border to the Edge added
        // below.
        if (framed) r = r.Inflate(-1, -1);
        // The row's index in rows is passed on for the stripe parity.
        DrawItem(item, r, static_cast<int>(i), cells, whole);
        DrawRowDecorations(item, r, rows[i].Rect, whole);
        if (framed) {
            r = r.Inflate(1, 1);
            // With columns the frame runs to the end of the last section.
            if (columns) r.Right = s_.SectionsWidth - lp;
            TGtPaintItem& edge = whole.Add(TGtPaintOp::Edge);
            edge.Rect = r;
            edge.Value = item->BorderStyle;
            // kEdgeSunken is set only for BorderStyle 0 on a selected item.
            edge.Flags = item->BorderStyle == 0 && Selected(*item) ? kEdgeSunken : 0;
            edge.Color = item->FrameColor;
        }
    }

    // Each column's items are bracketed by Clip/Unclip on that column's horizontal span, so
    // nothing spills into a neighbour.
    for (int c = 0; c < count; ++c) {
        TGtDisplayList& column = cells[static_cast<size_t>(c)];
        if (column.Items.empty()) continue;
        // Without columns the single list's span starts at -lp and covers the whole scrolled
        // content.
        gui::TRect across{-lp, 0, std::max(s_.ContentWidth, s_.ClientWidth + lp) - lp, 0};
        if (columns) {
            const TGtHeaderSection* section = model_.SectionByIndex(c);
            across.Left = section->Left() - lp;
            across.Right = section->Left() + section->Width() - lp;
            // Only the main column loses its last pixel here; DrawCell already narrows the other
            // cells by the line width.
            if (c == model_.MainTreeColumn() && s_.VerticalLines &&
                (!s_.BarStyle || s_.BarStyleVerticalLines))
                across.Right -= 1;
        }
        // A column outside what the paint covers has nothing to show (a
        // hot row repaints only its main column).
        if (across.Right <= clip.Left || across.Left >= clip.Right) continue;
        out.Add(TGtPaintOp::Clip).Rect = across;
        // Moved rather than copied: the per-column lists are locals discarded at the end of this
        // call.
        out.Items.insert(out.Items.end(), std::make_move_iterator(column.Items.begin()),
                         std::make_move_iterator(column.Items.end()));
        out.Add(TGtPaintOp::Unclip);
    }
    // Whole-row items follow every column, so edges, focus rectangles and drop marks lie over the
    // cell contents.
    out.Items.insert(out.Items.end(), std::make_move_iterator(whole.Items.begin()),
                     std::make_move_iterator(whole.Items.end()));

    // What lies below the rows and right of the columns: the background
    // was not laid down while the form is being sized.
    if (s_.InSizeMove) {
        // Rows are taken to stack from y 0, so their heights add up to where the blank area
        // begins. E.g. five rows of 18 start it at 90.
        int rowsHeight = 0;
        for (const TGtPaintRow& row : rows) rowsHeight += row.Rect.Height();
        Fill({0, rowsHeight, s_.ClientWidth + 1, s_.ClientHeight + 1}, s_.BkColor, out);
        if (columns)
            Fill({s_.SectionsWidth - lp, 0, s_.ClientWidth + 1, s_.ClientHeight + 1}, s_.BkColor,
                 out);
    }
    // Grid lines come last, over everything. In bar style they are drawn only with
    // BarStyleVerticalLines.
    if (!s_.BarStyle || s_.BarStyleVerticalLines) DrawGridLines(rows, out);
}

void TGtRowPainter::DrawGridLines(std::span<const TGtPaintRow> rows, TGtDisplayList& out) {
    const bool columns = s_.Columns;
    const gui::TRect clip = s_.ClipBox;
    const int height = s_.ClientHeight;
    const int lp = s_.LeftPosition;
    // One line on the last pixel row of each row whose item asks for it.
    if (s_.HorizontalLines && !s_.BarStyle && !rows.empty()) {
        const int width = columns ? s_.SectionsWidth - lp : s_.ClientWidth;
        // The first divider lies on the first row's last pixel row, and each step adds the next
        // row's height. E.g. heights 18 and 20 give y 17, then 37. The loop stops once y reaches
        // the client height.
        int y = rows[0].Rect.Height() - 1;
        for (size_t i = 0; i < rows.size() && y < height; ++i) {
            const TGtTreeItem* item = rows[i].Item;
            // Clamped to the sections' or client width and to the clip box.
            const int left = std::max(0, clip.Left), right = std::min(width, clip.Right);
            // A divider is emitted only for rows flagged ifDividerLine whose y lies in the clip.
            // It is marked kFillInverted when the item's background equals the divider colour.
            if (item->HasFlag(ifDividerLine) && y >= clip.Top && y < clip.Bottom && left < right)
                Line(left, y, right, y, s_.HorzDivLinesColor, out,
                     ItemBackground(*item) == s_.HorzDivLinesColor ? kFillInverted : 0);
            if (i + 1 < rows.size()) y += rows[i + 1].Rect.Height();
        }
    }
    // Below the rows the column lines run on to the bottom; inside them
    // each cell drew its own.
    if (s_.VerticalLines && columns && s_.VerticalLinesLong) {
        // Starts below the last row, at the sum of the row heights.
        int from = 0;
        for (const TGtPaintRow& row : rows) from += row.Rect.Height();
        const TGtHeaderSections* sections = model_.Sections();
        for (int i = 0; sections != nullptr && i < sections->Count(); ++i) {
            // Walked by position. Hidden and zero-width sections get no line.
            const TGtHeaderSection* s = sections->ItemByPosition(i);
            if (!s->Visible() || s->Width() <= 0) continue;
            // The line sits on the section's last pixel, x - 1, which must lie inside the clip's
            // horizontal range.
            const int x = s->Left() + s->Width() - lp;
            if (x - 1 < clip.Left || x - 1 >= clip.Right) continue;
            const int bottom = std::min(height, clip.Bottom);
            if (from < bottom) Line(x - 1, from, x - 1, bottom, s_.VertDivLinesColor, out);
        }
    }
}

// ---- one row ------------------------------------------------------------------------------

void TGtRowPainter::DrawItem(TGtTreeItem* item, const gui::TRect& r, int rowIndex,
                             std::span<TGtDisplayList> cells, TGtDisplayList& whole) {
    // Row colours are settled once, before any cell, and every cell of the row reads them.
    StartRow(item, rowIndex);
    // Without columns the main cell is the only one, in cells[0].
    if (!s_.Columns) {
        DrawMainCell(item, r, cells[0]);
        return;
    }
    const int lp = s_.LeftPosition;
    // cells is indexed by section index, matching how DrawItems sized it.
    for (int c = 0; c < model_.SectionCount(); ++c) {
        const TGtHeaderSection* section = model_.SectionByIndex(c);
        if (section == nullptr || !section->Visible()) continue;
        if (c == model_.MainTreeColumn())
            DrawMainCell(item, r, cells[static_cast<size_t>(c)]);
        else
            DrawCell(item, *section, r, cells[static_cast<size_t>(c)]);
        // The cell's grid line, the main cell's included.
        if (s_.VerticalLines &&
            (s_.BarStyle ? s_.BarStyleVerticalLines
                         : item->BorderStyle == 0 || s_.BarStyleVerticalLines)) {
            // The divider goes into whole rather than the column's list, so the column's Clip span
            // does not cut it away. It covers r.Top through r.Bottom inclusive. In bar style only
            // BarStyleVerticalLines enables it; otherwise framed rows need that setting too.
            const int x = section->Left() + section->Width() - lp - 1;
            Line(x, r.Top, x, r.Bottom + 1, s_.VertDivLinesColor, whole,
                 ItemBackground(*item) == s_.VertDivLinesColor ? kFillInverted : 0);
        }
    }
}

void TGtRowPainter::StartRow(TGtTreeItem* item, int rowIndex) {
    // An alpha level of 255 paints highlights solid. Any lower level leaves the background alone,
    // and DrawRowDecorations adds a Tint instead.
    const bool opaque = s_.HighlightAlphaLevel == 255;
    // Selection keeps its focused colours while the tree has focus or does not hide its selection.
    const bool focusLook = s_.HasFocus || !s_.HideSelection;
    TRowColors& rc = rowColors_;
    rc.Set = rc.FromItem = false;
    rc.Background = s_.BkColor;
    // The item's row colour applies only if it keeps its own colours and asks for ifUseBkColor.
    // FromItem records this for DecideMainText.
    if (!item->ParentColors() && item->HasFlag(ifUseBkColor)) {
        rc.Background = item->RowBkColor();
        rc.Set = rc.FromItem = true;
    }
    // Selection colours only plain rows with row select, and takes precedence over stripes. With a
    // translucent highlight only the text colour changes here. Stripes follow TopIndex + rowIndex:
    // with TopIndex 3, row 0 gets the odd colour and row 1 the even one.
    if (Selected(*item) && PlainRow(*item) && s_.RowSelect) {
        rc.Text = focusLook ? s_.FocusedSelectTextColor : s_.HideSelectTextColor;
        if (opaque) {
            rc.Background = focusLook ? s_.FocusedSelectColor : s_.HideSelectColor;
            rc.Set = true;
        }
    } else if (s_.StripedItems) {
        // The stripe follows the row's place in the whole list, so that
        // scrolling by one row swaps the colours of the rows that stay.
        rc.Background =
            (s_.TopIndex + rowIndex) % 2 == 0 ? s_.StripedEvenColor : s_.StripedOddColor;
        rc.Set = true;
    }
    const TDropFill drop = DropFillOf(*item);
    // The drop-target fill overrides selection and stripes, but only with row select and an opaque
    // highlight.
    if (drop.On && s_.RowSelect && opaque) {
        rc.Background = drop.Brush;
        rc.Text = drop.Text;
        rc.Set = true;
    }
    // Text emission reads its colour from fontColor_.
    fontColor_ = rc.Text;
}

void TGtRowPainter::DrawRowDecorations(TGtTreeItem* item, const gui::TRect& r,
                                       const gui::TRect& rowRect, TGtDisplayList& out) {
    const bool columns = s_.Columns;
    const bool plain = PlainRow(*item);
    const bool opaque = s_.HighlightAlphaLevel == 255;
    const bool focusLook = s_.HasFocus || !s_.HideSelection;
    // One pixel is kept for a divider only on unframed rows, and in bar style only when its lines
    // are on.
    const int lineWidth =
        s_.VerticalLines && item->BorderStyle == 0 && (!s_.BarStyle || s_.BarStyleVerticalLines)
            ? 1
            : 0;
    const int lp = s_.LeftPosition;
    const int sectionsWidth = columns ? s_.SectionsWidth : 0;
    // Uses TextRect as DrawMainCell recorded it for this row just before, converted back to view
    // coordinates by subtracting lp.
    if (item->HasFlag(ifStrikeLine)) {
        TGtColor colour = item->StrikeLineColor;
        // On a selected plain row with row select, the line takes the selection's text colour
        // instead of its own.
        if (Selected(*item) && s_.RowSelect && plain)
            colour = focusLook ? s_.FocusedSelectTextColor : s_.HideSelectTextColor;
        // One pixel below the row's middle: r from 20 to 38 gives y 30. The line starts two pixels
        // left of the text and ends at the text's end or, with columns, at the end of all
        // sections.
        const int y = (r.Top + r.Bottom) / 2 + 1;
        Line(item->TextRect.Left - lp - 2, y,
             columns ? sectionsWidth - lp : item->TextRect.Right - lp, y, colour, out);
    }

    // The focus rectangle: the selected column, the text, or the row.
    gui::TRect f{0, r.Top, 0, r.Bottom};
    // Without row select the rectangle is the select column's span, when columns show and a valid
    // select column is set. Otherwise it is the item's text rectangle.
    if (!s_.RowSelect) {
        const TGtHeaderSection* s =
            columns && s_.SelectColumn != -1 && s_.SelectColumn < model_.SectionCount()
                ? model_.SectionByIndex(s_.SelectColumn)
                : nullptr;
        if (s != nullptr) {
            f.Left = s->Left() - lp;
            f.Right = f.Left + s->Width() - (s_.VerticalLines ? 1 : 0);
        } else {
            f = {item->TextRect.Left - lp, item->TextRect.Top, item->TextRect.Right - lp,
                 item->TextRect.Bottom};
        }
    } else {
        f.Left = r.Left - lp;
        // With row select it runs from the row's left to the end of the sections, less the divider
        // pixel and one more for a framed row.
        f.Right = columns ? sectionsWidth - lp - lineWidth - (plain ? 0 : 1) : r.Right;
    }
    // PostDraw is emitted before the tints and the focus rectangle. The FocusRect item then says,
    // by its flag, whether it waits on the handler.
    if (s_.PostDraw) {
        TGtPaintItem& post = out.Add(TGtPaintOp::PostDraw);
        post.Item = item;
        post.Rect = f;
    }
    const TDropFill drop = DropFillOf(*item);
    const auto tint = [&](TGtColor colour, int level) {
        TGtPaintItem& t = out.Add(TGtPaintOp::Tint);
        t.Rect = f;
        t.Color = colour;
        t.Value = level;
    };
    // With a translucent highlight, selection and drop are tinted over the focus rectangle instead
    // of filled. The drop uses half the level, e.g. 128 gives 64.
    if (!opaque && Selected(*item) && plain)
        tint(focusLook ? s_.FocusedSelectColor : s_.HideSelectColor, s_.HighlightAlphaLevel);
    if (!opaque && drop.On) tint(drop.Brush, s_.HighlightAlphaLevel / 2);
    const bool drawFocus = s_.HasFocus || !s_.HideFocusRect;
    // Value records whether the rectangle would be drawn on its own account. With PostDraw it is
    // emitted even while focus is hidden, carrying kFocusAfterPostDraw.
    if (item == model_.FocusedItem() && (drawFocus || s_.PostDraw) && s_.DrawFocusRect) {
        TGtPaintItem& focus = out.Add(TGtPaintOp::FocusRect);
        focus.Rect = f;
        focus.Color = s_.BkColor;
        focus.TextColor = s_.TextColor;
        focus.Value = drawFocus;
        focus.Flags = s_.PostDraw ? kFocusAfterPostDraw : 0;
    }
    // Everything below applies only to the drop target.
    if (item != model_.Refs().DropTarget) return;
    gui::TRect g = f;
    // With row select the mark stretches to the client width (columns) or one pixel past the row
    // rectangle.
    if (s_.RowSelect) g.Right = columns ? s_.ClientWidth - (plain ? 0 : 1) : r.Right + 1;
    // One pixel below the focus rectangle, but never into the next row:
    // that row's repaint would not take the mark away.
    g.Bottom = std::min(f.Bottom + 1, rowRect.Bottom);
    const TGtColor colour = s_.DropAccepted ? s_.DragRectAcceptColor : s_.DragRectDenyColor;
    const TGtDropMode mode = s_.DropMode;
    // The frame is four one-pixel fills along g's edges.
    if (mode == dmColorFrame) {
        Fill({g.Left, g.Top, g.Right, g.Top + 1}, colour, out);
        Fill({g.Left, g.Bottom - 1, g.Right, g.Bottom}, colour, out);
        Fill({g.Left, g.Top, g.Left + 1, g.Bottom}, colour, out);
        Fill({g.Right - 1, g.Top, g.Right, g.Bottom}, colour, out);
        return;
    }
    // A sign is a line with short strokes at both ends, pointing down from
    // the top edge or up from the bottom one.
    const bool top = mode == dmUpColorLine || mode == dmUpSelColorLine;
    if (!top && mode != dmDownColorLine && mode != dmDownSelColorLine) return;
    const bool own = mode == dmUpColorLine || mode == dmDownColorLine;
    // The ColorLine modes use the accept or deny colour; the SelColorLine modes use the highlight
    // colour.
    const TGtColor pen = own ? colour : kClHighlight;
    // For an up mark y is g.Top and the strokes point down. With g.Top 40, the outer strokes at l
    // and rt - 1 cover y 41 to 43, and the inner ones at l + 1 and rt - 2 cover y 41. A down mark
    // mirrors this upwards from g.Bottom - 1.
    const int y = top ? g.Top : g.Bottom - 1;
    const int d = top ? 1 : -1;
    const int l = g.Left, rt = g.Right;
    Line(l, y, rt, y, pen, out);
    Line(l, y + 3 * d, l, y, pen, out);
    Line(l + 1, y + d, l + 1, y, pen, out);
    Line(rt - 1, y + 3 * d, rt - 1, y, pen, out);
    Line(rt - 2, y + d, rt - 2, y, pen, out);
}

// ---- a cell of a column other than the main one -------------------------------------------

// The item keeps no text of the main column among its column texts and
// styles, so the columns after it are one place further on.
int TGtRowPainter::TextIndexOf(int column) const {
    // With main column 1: column 0 maps to 0, column 2 to 1, column 3 to 2.
    return column > model_.MainTreeColumn() ? column - 1 : column;
}

std::u16string TGtRowPainter::CellText(TGtTreeItem* item, const TGtHeaderSection& section) {
    const int c = section.Index();
    const int k = TextIndexOf(c);
    if (model_.IsVirtual())
        return section.Password() ? u"******" : model_.DoVirtualTextNeeded(item, c);
    // A virtual tree asks the model for every cell's text; otherwise the item's column list is
    // read, and a missing entry gives an empty string. Password columns show the fixed mask
    // instead.
    if (const TGtWideStringList* texts = item->ColumnText(); texts != nullptr && k < texts->Count())
        return section.Password() ? u"******" : texts->Strings(k);
    return {};
}

TGtCellStyle* TGtRowPainter::CellStyle(TGtTreeItem* item, const TGtHeaderSection& section) {
    // Styles apply only when the item uses them. A virtual tree fills the shared scratch style for
    // each cell. Otherwise the column's own style is used, or the main style when the item has no
    // style for the column or the section asks for the main one.
    if (!item->UseStyles()) return nullptr;
    const int c = section.Index();
    const int k = TextIndexOf(c);
    if (model_.IsVirtual()) {
        TGtCellStyle* style = ScratchStyle();
        model_.DoVirtualStyleNeeded(item, c, style);
        return style;
    }
    return item->StylesCount() > k && !section.UseMainStyle() ? item->Styles(k) : item->MainStyle();
}

uint32_t TGtRowPainter::TakeCellFont(const TGtTreeItem& item, const TGtCellStyle* style,
                                     const TGtHeaderSection& section) {
    uint32_t format;
    // A style without OwnerProps supplies the font and the text format. An OwnerProps style, or
    // none, takes the tree's font, with the format from the column's alignment.
    if (style != nullptr && !style->OwnerProps()) {
        format = style->TextFlags;
        font_.Name = style->FontName.empty() ? "MS Sans Serif" : style->FontName;
        font_.Styles = style->FontStyles() & 0x0F;
        // The height changes only when the current height, turned back into points, differs from
        // the style's size. E.g. a 10-point style at 96 pixels per inch sets -(960 + 36) / 72 =
        // -13.
        if (style->FontSize > 0 && -MulDiv(font_.Height, 72, s_.PixelsPerInch) != style->FontSize)
            font_.Height = PointsToHeight(style->FontSize);
    } else {
        font_.Name = s_.Font.Name;
        font_.Height = s_.Font.Height;
        font_.Styles = s_.Font.Styles;
        format = AlignmentFormat(section.Alignment(), s_.RightAlignedText) | kCellFormat;
    }
    // Other columns underline the hot item only under row hot tracking.
    if (s_.Tracking && s_.UnderlineTracked && s_.RowHotTrack && &item == model_.Refs().HotItem)
        font_.Styles |= kFontUnderline;
    // The charset always comes from the tree's font.
    font_.Charset = s_.Font.Charset;
    return format;
}

gui::TRect TGtRowPainter::CellTextSpan(const gui::TRect& cell, uint32_t format,
                                       int textWidth) const {
    // With indent 18, a cell from 100 to 200 and text 50 wide: left-aligned gives right = min(156,
    // 200) = 156 and left = 103. Right-aligned gives left = max(144, 100) = 144 and right = 197.
    // Centred gives box = 53, left = 150 - 26 = 124 and right = 177.
    const int indent = s_.ItemIndent;
    int left = cell.Left, right = cell.Right;
    if ((format & kDtCenter) != 0) {
        const int box = std::min(right - left, textWidth + 3);
        left = (left + right) / 2 - box / 2;
        right = left + box;
    } else if ((format & kDtRight) != 0) {
        left = std::max(right - indent / 3 - textWidth, left);
        right = std::max(right - indent / 5, left);
    } else {
        right = std::min(left + indent / 3 + textWidth, right);
        left = std::min(left + indent / 5, right);
    }
    // Finally kept inside the cell.
    return {std::max(left, cell.Left), cell.Top, std::min(right, cell.Right), cell.Bottom};
}

// Long: the cell's colours pass through the background, an owner-drawn or
// picture cell, then the text, each step taking what the one before left.
void TGtRowPainter::DrawCell(TGtTreeItem* item, const TGtHeaderSection& section,
                             const gui::TRect& r, TGtDisplayList& out) {
    const int c = section.Index();
    const int lineWidth =
        s_.VerticalLines && item->BorderStyle == 0 && (!s_.BarStyle || s_.BarStyleVerticalLines)
            ? 1
            : 0;
    const std::u16string text = CellText(item, section);
    TGtCellStyle* style = CellStyle(item, section);

    const TRowColors& rc = rowColors_;
    const bool opaque = s_.HighlightAlphaLevel == 255;
    const bool focusLook = s_.HasFocus || !s_.HideSelection;
    const bool selected =
        Selected(*item) && PlainRow(*item) && (c == s_.SelectColumn || s_.RowSelect);
    const TGtColor selectColour = focusLook ? s_.FocusedSelectColor : s_.HideSelectColor;
    const TGtColor selectText = focusLook ? s_.FocusedSelectTextColor : s_.HideSelectTextColor;
    // fill says whether a brush is painted; transparent vetoes that fill while the brush is still
    // decided.
    bool fill = rc.Set;
    bool transparent = false;
    TGtColor brush = rc.Background;
    // A style takes over only when the row sets no colours and the style is not OwnerProps. Then,
    // unless an opaque selection will cover the cell, UseBkColor chooses between a filled and a
    // transparent cell.
    if (style != nullptr && !rc.Set && !style->OwnerProps()) {
        brush = style->CellBkColor;
        if (!(selected && opaque)) {
            if (style->UseBkColor)
                fill = true;
            else
                transparent = true;
        }
    } else {
        // Otherwise the text colour comes from the row.
        fontColor_ = rc.Text;
    }
    // An opaque selection, then the drop target, override the brush in that order.
    if (selected && opaque) {
        brush = selectColour;
        fill = true;
    }
    const TDropFill drop = DropFillOf(*item);
    const bool dropHere = drop.On && (s_.RowSelect || s_.SelectColumn == c);
    if (dropHere && opaque) {
        brush = drop.Brush;
        fill = true;
    }

    const int lp = s_.LeftPosition;
    const gui::TRect cell{section.Left() - lp, r.Top,
                          section.Left() + section.Width() - lp - lineWidth, r.Bottom};
    // While the form is sized, every cell lays down something, the tree's background if nothing
    // else, because DrawItems skipped the full-view fill.
    if (s_.InSizeMove)
        Fill(cell, fill ? brush : s_.BkColor, out);
    else if (fill && !transparent)
        Fill(cell, brush, out);

    // Owner drawing is decided by the column's style when OwnerDrawByColumn is set, else by the
    // text equalling the mask. A cell style can ask for it in either mode.
    const bool ownerDraw = (s_.OwnerDrawByColumn && section.Style() == ElhsOwnerDraw) ||
                           (!s_.OwnerDrawByColumn && text == s_.OwnerDrawMask) ||
                           (style != nullptr && style->Style() == ElhsOwnerDraw);
    if (ownerDraw) {
        // The handler gets the tree's own font: nothing of a neighbour's
        // cell (its style, the hot row's underline) carries over.
        TGtPaintItem& owner = out.Add(TGtPaintOp::OwnerDraw);
        owner.Item = item;
        // The handler gets the cell shrunk by one pixel on each side.
        owner.Rect = cell.Inflate(-1, -1);
        owner.Value = c;
        owner.Color = brush;
        owner.Font = cache_.FontId(s_.Font);
        owner.TextColor = fontColor_;
        return;
    }
    if (style != nullptr && style->Style() == ElhsPictureOnly) {
        // A picture with no size draws nothing. Otherwise it is centred and clipped to the cell,
        // e.g. a picture 40 wide in a cell 100 wide starts at Left + 30.
        const gui::TSize size = host_.PictureSize(style->Picture);
        if (size.Width <= 0 || size.Height <= 0) return;
        TGtPaintItem& picture = out.Add(TGtPaintOp::Picture);
        picture.Picture = style->Picture;
        const int x = cell.Left + (cell.Width() - size.Width) / 2;
        const int y = cell.Top + (cell.Height() - size.Height) / 2;
        picture.Rect = {x, y, x + size.Width, y + size.Height};
        picture.Clip = cell;
        return;
    }
    // Any style other than text, owner draw or picture draws no content.
    if (style != nullptr && style->Style() != ElhsText) return;

    // Taken only after the owner-draw branch, so the handler never sees this cell's style font.
    const uint32_t format = TakeCellFont(*item, style, section);
    // The style's text colours now replace the cell's. Selection and drop target then take over
    // the text colour even when translucent, and the brush only when opaque.
    if (style != nullptr && !style->OwnerProps() && !rc.Set) {
        brush = style->TextBkColor;
        fontColor_ = style->TextColor;
        transparent = !style->UseBkColor;
        fill = true;
    }
    if (selected) {
        if (opaque) {
            brush = selectColour;
            fill = true;
        }
        fontColor_ = selectText;
    }
    if (dropHere) {
        if (opaque) {
            brush = drop.Brush;
            fill = true;
        }
        fontColor_ = drop.Text;
    }

    const gui::TRect measured = Measure(text);
    // The measured width plus two is what CellTextSpan positions.
    const gui::TRect span = CellTextSpan(cell, format, measured.Width() + 2);
    const int left = span.Left, right = span.Right;
    if (fill && !transparent) Fill(span, brush, out);
    // The whole text box, not only the measured width: Wine's glyphs can
    // reach a few pixels past the extent GDI reports for them, which cut
    // the last character off. The box still ends inside the cell.
    const int width = right - left;
    // Vertically centred, then raised one pixel. E.g. a row from 20 to 38 with text 13 high gives
    // top = 20 + 2 - 1 = 21.
    const int top = r.Top + (r.Height() - measured.Height()) / 2 - 1;
    gui::TRect box = s_.RightAlignedText ? gui::TRect{right - width, top, right, top}
                                         : gui::TRect{left, top, left + width, top};
    box.Bottom = top + measured.Height();
    // A span with no width emits no text.
    if (width > 0) EmitText(text, format | kOutputFormat, box, out);
}

// ---- the main cell ------------------------------------------------------------------------

void TGtRowPainter::DrawLines(const TGtTreeItem& item, int base, const gui::TRect& m, bool mirrored,
                              int mirrorSum, TGtDisplayList& out) {
    const TMirror mirror{mirrored, mirrorSum};
    // With m from 20 to 37, bottom is 38 and mid = 20 + 19 / 2 = 29.
    const int indent = s_.ItemIndent, half = indent / 2;
    const int bottom = m.Bottom + 1;
    const int mid = m.Top + (bottom - m.Top + 1) / 2;
    // room checks an x against the cell's right edge, so no line starts past it.
    const auto room = [&](int x) { return x < m.Right; };
    // One connector line. Dotted lines fall on the pixels whose x + y is
    // even, so that the lines of neighbouring rows join into one pattern.
    const auto line = [&](int x1, int y1, int x2, int y2) {
        if (!s_.DottedLines) {
            Line(x1, y1, x2, y2, s_.LinesColor, out);
            return;
        }
        TGtPaintItem& dots = out.Add(TGtPaintOp::Dots);
        dots.Rect = {x1, y1, x2, y2};
        dots.Color = s_.LinesColor;
    };
    const auto vertical = [&](int x, int y1, int y2) { line(mirror.X(x), y1, mirror.X(x), y2); };
    // Both ends are mirrored, then re-sorted. E.g. pixels 10 to 19 with sum 200 become 180 to 189,
    // giving a span from 180 to 190.
    const auto horizontal = [&](int x1, int x2, int y) {
        if (x2 <= x1) return;
        line(std::min(mirror.X(x1), mirror.X(x2 - 1)), y,
             std::max(mirror.X(x1), mirror.X(x2 - 1)) + 1, y);
    };

    // Ancestors are listed from the root down. Each one decides one pass-through vertical line in
    // its own indent column.
    std::vector<const TGtTreeItem*> ancestors;
    for (const TGtTreeItem* p = item.Parent(); p != nullptr; p = p->Parent())
        ancestors.push_back(p);
    std::reverse(ancestors.begin(), ancestors.end());

    int left = base;
    // With ShowRoot, the top ancestor's column gets a line when that ancestor has a later visible
    // sibling.
    if (!ancestors.empty() && s_.ShowRoot && room(left - indent + half) &&
        NextVisibleSibling(model_, ancestors.front()) != nullptr)
        vertical(left - indent + half, m.Top, bottom + 1);
    for (size_t k = 0; k + 1 < ancestors.size(); ++k) {
        const TGtTreeItem* lower = ancestors[k + 1];
        // For each deeper ancestor the line continues when it has a later visible sibling and some
        // later sibling draws lines.
        if (room(left + half) && NextVisibleSibling(model_, lower) != nullptr &&
            LaterSiblingWithLines(lower))
            vertical(left + half, m.Top, m.Bottom + 1);
        left += indent;
    }
    // left ends at base + (depth - 1) × indent. E.g. base 20, indent 18, depth 2 gives 38; a root
    // item gets base - 18.
    if (!ancestors.empty()) left += indent;
    left -= indent;

    // The item's own connector: vertical at the middle of its indent, with an elbow running right
    // to the next indent or the cell's edge.
    const int x = left + half;
    const auto elbow = [&] { horizontal(x, std::min(left + indent, m.Right), mid); };
    // A root item draws only with ShowRoot; its line reaches up only to a previous visible sibling
    // and down only to a next one. A child always reaches up to its parent.
    if (ancestors.empty()) {
        if (!s_.ShowRoot || !room(x)) return;
        elbow();
        if (PrevVisibleSibling(model_, &item) != nullptr) vertical(x, m.Top, mid);
        if (NextVisibleSibling(model_, &item) != nullptr) vertical(x, mid, bottom + 1);
    } else if (room(x)) {
        vertical(x, m.Top, mid);
        elbow();
        if (NextVisibleSibling(model_, &item) != nullptr && LaterSiblingWithLines(&item))
            vertical(x, mid, bottom + 1);
    }
}

void TGtRowPainter::DrawButton(const TGtTreeItem& item, int left, const gui::TRect& m,
                               bool hasChildren, TGtDisplayList& out) {
    const int indent = s_.ItemIndent, height = m.Height();
    TGtRect box;
    if (s_.ButtonLook == TGtButtonLook::Themed) {
        // State 1 is collapsed and 2 expanded; it also picks the themed glyph size.
        const int state = item.Expanded() ? 2 : 1;
        const gui::TSize size = s_.ThemedButton[state - 1];
        // The size plus one is placed within the indent-wide, row-high area; box gives its offset
        // from the button's left and the row's top.
        CenterRects(size.Width + 1, indent, size.Height + 1, height, box);
        TGtPaintItem& button = out.Add(TGtPaintOp::Button);
        button.Rect = {left + box.Left, m.Top + box.Top, left + box.Left + size.Width,
                       m.Top + box.Top + size.Height};
        // Cut on the right at the cell's edge.
        button.Clip = {button.Rect.Left, button.Rect.Top, std::min(button.Rect.Right, m.Right),
                       button.Rect.Bottom};
        button.Value = !hasChildren ? gkLeaf : (item.Expanded() ? gkMinus : gkPlus);
        button.Value2 = state;
        button.Flags = static_cast<uint32_t>(s_.ButtonLook);
        return;
    }
    const TGtGlyphKind kind = !hasChildren ? gkLeaf : (item.Expanded() ? gkMinus : gkPlus);
    const gui::TSize glyph = s_.Glyph[kind];
    // An empty glyph size draws nothing.
    if (glyph.Width <= 0 || glyph.Height <= 0) return;
    const int w = s_.ButtonBox.Width, h = s_.ButtonBox.Height;
    CenterRects(w, indent, h, height, box);
    const int x = left + box.Left, y = m.Top + box.Top;
    // The width is cut to the glyph, the button box and what remains of the cell; nothing is drawn
    // when no room is left.
    const int width = std::min({glyph.Width, w, m.Right - x});
    if (width <= 0) return;
    TGtPaintItem& button = out.Add(TGtPaintOp::Button);
    button.Rect = {x, y, x + width, y + std::min(glyph.Height, h)};
    button.Clip = button.Rect;
    button.Value = kind;
    button.Flags = static_cast<uint32_t>(s_.ButtonLook);
}

void TGtRowPainter::DrawCheckBox(const TGtTreeItem& item, int left, const gui::TRect& m, int width,
                                 TGtDisplayList& out) {
    const int mid = m.Top + (m.Height() + 1) / 2;
    // Type 2 is a radio button and type 1 a three-state box.
    const bool radio = item.CheckBoxType() == 2;
    const bool threeState = item.CheckBoxType() == 1;
    const TCheckBoxState state = item.CheckBoxState();
    // A disabled tree shows every variant disabled, radio buttons and
    // custom glyphs too.
    const bool enabled = item.CheckBoxEnabled() && s_.Enabled;
    if (left >= m.Right) return;
    TGtPaintItem box;
    box.Op = TGtPaintOp::CheckBox;
    box.Flags = static_cast<uint32_t>(s_.CheckLook);
    box.Value2 = radio ? 1 : 0;
    switch (s_.CheckLook) {
        case TGtCheckLook::Custom: {
            // Frames: unchecked, checked, grayed; each enabled then disabled.
            const int h = s_.CheckGlyphHeight[radio ? 1 : 0];
            if (h <= 0) return;
            // Grayed counts only for three-state boxes, so a grayed two-state box shows the
            // unchecked frame. E.g. checked and disabled gives frame 3.
            int frame = state == cbChecked ? 2 : (state == cbGrayed && threeState ? 4 : 0);
            if (!enabled) ++frame;
            const int shown = std::min(width, m.Right - left);
            box.Rect = {left, mid - h / 2, left + shown, mid - h / 2 + h};
            box.Clip = box.Rect;
            // X is the frame's left in the strip of frames, which lie width apart: frame 3 at
            // width 13 starts at 39.
            box.X = frame * width;
            box.Value = frame;
            break;
        }
        case TGtCheckLook::Themed: {
            // A grayed radio button shows as unchecked, and disabled adds 3 to the look.
            int look = state == cbChecked ? 5 : (state == cbGrayed && !radio ? 9 : 1);
            if (!enabled) look += 3;
            const gui::TSize size = s_.ThemedCheck[radio ? 1 : 0];
            const int top = mid - size.Height / 2;
            box.Rect = {left, top, left + size.Width, top + size.Height};
            box.Clip = {left, top, std::min(box.Rect.Right, m.Right), box.Rect.Bottom};
            box.Value = look;
            break;
        }
        case TGtCheckLook::Classic: {
            // The system's frame-control flags: DFCS_BUTTONRADIO,
            // DFCS_CHECKED, DFCS_BUTTON3STATE, DFCS_INACTIVE.
            uint32_t look = radio ? 0x4 : 0;
            if (state == cbChecked) look |= 0x400;
            if (threeState && state == cbGrayed) look |= 0x408;
            if (!enabled) look |= 0x100;
            // The square is centred on mid, width - 1 on a side. Its clip allows the full width,
            // up to the cell's edge.
            const int top = mid - width / 2;
            box.Rect = {left, top, left + width - 1, top + width - 1};
            box.Clip = {left, top, std::min(left + width, m.Right), top + width};
            box.Value = static_cast<int32_t>(look);
            break;
        }
    }
    // Built as a local and pushed last, so the early return for an empty custom glyph adds
    // nothing.
    out.Items.push_back(std::move(box));
}

void TGtRowPainter::DrawImage(const TGtTreeItem& item, const TGtPaintHost::TImage& image, int left,
                              const gui::TRect& m, int overlay, TGtDisplayList& out) {
    // Reserved images, list 0 and images starting past the cell are skipped.
    if (image.Reserved || image.List == 0 || left >= m.Right) return;
    TGtImageStyle style = isList;
    // ChangeStateImage picks the drawing style from the item's state; otherwise the list's own
    // style is used. Without row select only cut items change.
    if (s_.ChangeStateImage) {
        const bool cut = item.GetState(kStateCut);
        if (s_.RowSelect)
            style = Selected(item) || cut ? isSelected : (item.Focused() ? isFocus : isNormal);
        else if (cut)
            style = isSelected;
    }
    const int mid = m.Top + (m.Height() + 1) / 2;
    const int top = mid - image.Height / 2;
    TGtPaintItem& drawn = out.Add(TGtPaintOp::Image);
    drawn.Rect = {left, top, left + image.Width, top + image.Height};
    drawn.Clip = {left, top, std::min(left + image.Width, m.Right), top + image.Height};
    drawn.Value = image.Index;
    drawn.Value2 = overlay;
    // X carries the drawing style for Image items.
    drawn.X = style;
    drawn.Flags = image.List == 2 ? kImageList2 : 0;
}

// Returns false when columns show but the main section is missing, and then the cell is skipped.
// Rect is in view coordinates, shifted left by the scroll position.
bool TGtRowPainter::StartMainCell(TGtTreeItem* item, const gui::TRect& r, TMainCell& c) {
    const int lp = s_.LeftPosition;
    c.Item = item;
    c.Columns = s_.Columns;
    c.Main = model_.MainTreeColumn();
    c.Section = c.Columns ? model_.SectionByIndex(c.Main) : nullptr;
    c.Rect = {r.Left - lp, r.Top, r.Right - lp, r.Bottom};
    if (c.Columns) {
        if (c.Section == nullptr) return false;
        // The bool counts as 1 or 0 pixels. Unlike DrawCell, framed rows do not change it here.
        const int lineWidth = s_.VerticalLines && (!s_.BarStyle || s_.BarStyleVerticalLines);
        c.Rect.Left = c.Section->Left() - lp;
        c.Rect.Right = c.Section->Left() + c.Section->Width() - lp - lineWidth;
    }
    c.Style = nullptr;
    if (item->UseStyles()) {
        // A virtual tree fills the scratch style, with column -1 when there are no columns.
        if (model_.IsVirtual()) {
            c.Style = ScratchStyle();
            model_.DoVirtualStyleNeeded(item, c.Columns ? c.Main : -1, c.Style);
        } else {
            c.Style = item->MainStyle();
        }
    }
    c.Plain = PlainRow(*item);
    c.Opaque = s_.HighlightAlphaLevel == 255;
    c.FocusLook = s_.HasFocus || !s_.HideSelection;
    c.Drop = DropFillOf(*item);
    return true;
}

void TGtRowPainter::DrawMainCellBackground(TMainCell& c, TGtDisplayList& out) {
    const TRowColors& rc = rowColors_;
    // The main cell takes selection and drop fills only when rows are selected whole or it is the
    // select column.
    const bool mainSelectable = s_.RowSelect || (c.Columns && s_.SelectColumn == c.Main);
    c.Fill = rc.Set;
    c.Brush = rc.Background;
    // The style's cell background applies only when the row sets no colours.
    if (c.Style != nullptr && !rc.Set && !c.Style->OwnerProps()) {
        c.Brush = c.Style->CellBkColor;
        c.Fill = c.Style->UseBkColor;
    } else {
        fontColor_ = rc.Text;
    }
    if (Selected(*c.Item) && c.Plain && c.Opaque && mainSelectable) {
        c.Brush = c.FocusLook ? s_.FocusedSelectColor : s_.HideSelectColor;
        c.Fill = true;
    }
    if (c.Drop.On && c.Opaque && mainSelectable) {
        c.Brush = c.Drop.Brush;
        c.Fill = true;
    }
    if (s_.InSizeMove)
        Fill(c.Rect, c.Fill ? c.Brush : s_.BkColor, out);
    else if (c.Fill)
        Fill(c.Rect, c.Brush, out);
}

// The tree part: lines, button, check box, images, all kept inside the cell
// (in a right-aligned tree they run out at its left).
void TGtRowPainter::DrawTreeParts(const TMainCell& c, const TGtMainCellLayout& l,
                                  TGtDisplayList& out) {
    TGtTreeItem& item = *c.Item;
    const int lp = s_.LeftPosition;
    const gui::TRect& m = c.Rect;
    // Base and mirror sum are both shifted by the scroll position; the sum moves by twice lp
    // because a mirrored x is sum - 1 - x.
    if (s_.ShowLines && !item.HasFlag(ifNoLines))
        DrawLines(item, l.Base - lp, m, l.MirrorSum != 0, l.MirrorSum - 2 * lp, out);
    const bool hasChildren = item.HasVisibleChildren() || item.HasFlag(ifForceButton);
    // A button needs ShowButtons, a child level or root buttons, children (or ifForceButton) or
    // ShowLeafButton, and no ifNoButton.
    const bool ownButtonGone = item.HasFlag(ifNoButton) && (item.Level() > 0 || s_.ShowRootButtons);
    if (s_.ShowButtons && !ownButtonGone && (s_.ShowRootButtons || item.Level() > 0) &&
        (hasChildren || s_.ShowLeafButton))
        DrawButton(item, l.Button.Left - lp, m, hasChildren, out);
    if (!l.CheckBox.Empty())
        DrawCheckBox(item, l.CheckBox.Left - lp, m, l.CheckBox.Right - l.CheckBox.Left, out);
    // The shown flags are cleared on every paint. They are set whenever the layout gives an image
    // a rectangle, even if DrawImage then skips it.
    item.SetFlag(ifImage1Shown, false);
    item.SetFlag(ifImage2Shown, false);
    if (!s_.ShowImages) return;
    // Image 2 is emitted before image 1.
    if (!l.Image2.Empty()) {
        DrawImage(item, host_.ImageOf(item, true), l.Image2.Left - lp, m, item.Overlay2, out);
        item.SetFlag(ifImage2Shown, true);
    }
    if (!l.Image1.Empty()) {
        DrawImage(item, host_.ImageOf(item, false), l.Image1.Left - lp, m, item.Overlay1, out);
        item.SetFlag(ifImage1Shown, true);
    }
}

// The text's colours and font by the style, the item or the tree, then by
// the selection, tracking and drop target: into fontColor_, font_ and the
// cell's brush; the text's format returned.
uint32_t TGtRowPainter::DecideMainText(TMainCell& c, bool rtl, bool& transparent) {
    const TRowColors& rc = rowColors_;
    TGtTreeItem& item = *c.Item;
    TGtCellStyle* style = c.Style;
    uint32_t format;
    // ParentStyle makes the item use the tree's font styles instead of its own state bits.
    const uint8_t ownStyles = item.ParentStyle() ? s_.Font.Styles : ItemStyleBits(item);
    const auto takeTreeFont = [&] {
        font_.Name = s_.Font.Name;
        font_.Height = s_.Font.Height;
        font_.Charset = s_.Font.Charset;
        font_.Styles = ownStyles;
    };
    transparent = false;
    if (style != nullptr) {
        // Row colours, or an OwnerProps style, win over the style's own text colours.
        if (rc.Set || style->OwnerProps()) {
            fontColor_ = rc.Text;
            c.Brush = rc.Background;
        } else {
            c.Brush = style->TextBkColor;
            fontColor_ = style->TextColor;
            transparent = !style->UseBkColor;
        }
        if (style->OwnerProps()) {
            takeTreeFont();
            format = kCellFormat;
            if (c.Section != nullptr && c.Section->Alignment() == hsaCenter) format |= kDtCenter;
            if (c.Section != nullptr && c.Section->Alignment() == hsaRight) format |= kDtRight;
        } else {
            font_.Name = style->FontName.empty() ? "MS Sans Serif" : style->FontName;
            font_.Styles = style->FontStyles() & 0x0F;
            if (style->FontSize > 0 &&
                -MulDiv(font_.Height, 72, s_.PixelsPerInch) != style->FontSize)
                font_.Height = PointsToHeight(style->FontSize);
            format = style->TextFlags;
        }
    } else {
        fontColor_ = rc.Text;
        c.Brush = rc.Background;
        takeTreeFont();
        // An item with its own colours takes its text colour. ifUseBkColor gives it its BkColor as
        // brush; otherwise the text is transparent. c.Fill is cleared only when the row's colours
        // came from elsewhere, e.g. stripes.
        if (!item.ParentColors()) {
            fontColor_ = item.Color;
            if (item.HasFlag(ifUseBkColor))
                c.Brush = item.BkColor;
            else
                transparent = true;
            c.Fill = !rc.Set || rc.FromItem;
        }
        // A right-to-left layout right-aligns the text, and RightAlignedText turns on RTL reading.
        format = kCellFormat | (rtl ? kDtRight : 0) | (s_.RightAlignedText ? kDtRtlReading : 0);
    }
    const bool hot = s_.Tracking && &item == model_.Refs().HotItem;
    if (hot && s_.UnderlineTracked) font_.Styles |= kFontUnderline;
    // The main cell counts as selectable when no select column is set, it is the select column,
    // rows are selected whole, or there are no columns.
    const bool inSelectColumn =
        s_.SelectColumn == -1 || s_.SelectColumn == c.Main || s_.RowSelect || !c.Columns;
    if (Selected(item) && c.Plain && inSelectColumn) {
        fontColor_ = c.FocusLook ? s_.FocusedSelectTextColor : s_.HideSelectTextColor;
        if (c.Opaque) {
            c.Brush = c.FocusLook ? s_.FocusedSelectColor : s_.HideSelectColor;
            // With the hidden-selection look, a transparent item still gets no fill box.
            if (c.FocusLook) transparent = false;
            c.Fill = true;
        }
    } else if (hot) {
        // The tracking colour applies only to unselected items.
        fontColor_ = s_.TrackColor;
    }
    if (c.Drop.On && inSelectColumn) {
        fontColor_ = c.Drop.Text;
        if (c.Opaque) {
            c.Brush = c.Drop.Brush;
            c.Fill = true;
        }
    }
    font_.Charset = s_.Font.Charset;
    return format;
}

// The background, the tree parts, then the text, an owner-drawn cell or a
// picture in what is left.
void TGtRowPainter::DrawMainCell(TGtTreeItem* item, const gui::TRect& r, TGtDisplayList& out) {
    TMainCell c;
    if (!StartMainCell(item, r, c)) return;
    const int lp = s_.LeftPosition;
    TGtCellStyle* style = c.Style;
    DrawMainCellBackground(c, out);
    const TGtMainCellLayout l = host_.MainCellLayout(item);
    const bool rtl = l.MirrorSum != 0;
    DrawTreeParts(c, l, out);

    // What is left for the text: the cell beside the parts. Without any
    // tree part the text rectangle reaches back over the gap.
    const bool bare =
        !s_.ShowButtons && !s_.ShowLines && !s_.ShowImages && !model_.ShowCheckboxes();
    const int gap = s_.ItemIndent / 3;
    // bare means no tree parts at all. Right-to-left, the text area ends at TextHitRight;
    // otherwise it starts a gap before the layout's text left, e.g. 6 pixels at indent 18.
    gui::TRect textCell = c.Rect;
    if (rtl)
        textCell.Right = l.TextHitRight + 1 - lp;
    else
        textCell.Left = l.Text.Left - gap - lp;
    // TextRect is kept in content coordinates by adding lp back. A bare item's rect also reaches
    // over the gap on its leading side.
    const auto recordText = [&](int left, int right) {
        item->TextRect.Left = left + lp - (bare && !rtl ? gap : 0);
        item->TextRect.Right = right + lp + (bare && rtl ? gap : 0);
    };
    const std::u16string text = item->Text();
    const bool ownerDraw = (s_.OwnerDrawByColumn && model_.SectionCount() > 0 &&
                            c.Section != nullptr && c.Section->Style() == ElhsOwnerDraw) ||
                           (!s_.OwnerDrawByColumn && text == s_.OwnerDrawMask) ||
                           (style != nullptr && style->Style() == ElhsOwnerDraw);
    if (ownerDraw) {
        TGtPaintItem& owner = out.Add(TGtPaintOp::OwnerDraw);
        owner.Item = item;
        owner.Rect = textCell;
        owner.Value = c.Main;
        owner.Color = c.Brush;
        owner.Font = cache_.FontId(s_.Font);
        owner.TextColor = fontColor_;
        // The recorded rect leaves out the gap on the leading side.
        if (rtl)
            recordText(textCell.Left, textCell.Right - gap);
        else
            recordText(textCell.Left + gap, textCell.Right);
        return;
    }
    if (rtl)
        textCell.Right -= gap;
    else
        textCell.Left += gap;
    const gui::TRect m = textCell;
    if (style != nullptr && style->Style() == ElhsPictureOnly) {
        const gui::TSize size = host_.PictureSize(style->Picture);
        if (size.Width <= 0 || size.Height <= 0) return;
        const int x = rtl ? m.Left + (m.Width() - size.Width) / 2 : m.Left;
        const int y = m.Top + (m.Height() - size.Height) / 2;
        TGtPaintItem& picture = out.Add(TGtPaintOp::Picture);
        picture.Picture = style->Picture;
        picture.Rect = {x, y, x + size.Width, y + size.Height};
        picture.Clip = m;
        // A picture cell records the whole remaining area as TextRect. Left-to-right it sits at
        // the area's left; right-to-left it is centred.
        item->TextRect.Left = m.Left + lp;
        item->TextRect.Right = m.Right + lp;
        return;
    }
    if (style != nullptr && style->Style() != ElhsText) return;

    bool transparent = false;
    const uint32_t format = DecideMainText(c, rtl, transparent);
    const gui::TRect measured = Measure(text);
    const int tw = measured.Width(), th = measured.Height();
    // The span the text may take: from the gap on, up to the cell's edge.
    const int x0 = rtl ? std::max(m.Left, m.Right - tw - 2) : m.Left - 1;
    const int x1 = rtl ? m.Right + 2 : std::min(m.Left + tw + 3, m.Right);
    // With no room, TextRect collapses to an empty span at x0 and nothing is drawn.
    if (x0 >= x1) {
        item->TextRect.Left = item->TextRect.Right = x0 + lp - 1;
        return;
    }
    const int width = std::min(x1 - m.Left, tw);
    const int height = std::min(th, m.Height());
    const int top = m.Top + (m.Height() - height) / 2;
    const gui::TRect box = s_.RightAlignedText ? gui::TRect{x1 - width, top, x1, top + height}
                                               : gui::TRect{x0, top, x0 + width, top + height};
    if (c.Fill && !transparent) Fill(box, c.Brush, out);
    EmitText(text, format | kOutputFormat, box, out);
    item->TextRect.Top = box.Top;
    item->TextRect.Bottom = box.Bottom;
    // TextRect reaches one pixel past the text box on each side. DrawRowDecorations bases the
    // focus rectangle and strike line on it.
    recordText(box.Left - 1, box.Right + 1);
}

}  // namespace controls::tree
