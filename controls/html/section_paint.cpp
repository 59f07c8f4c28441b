// Painting a text block into the display list.
#include <algorithm>

#include "controls/html/limits.h"
#include "controls/html/section.h"

namespace html {

namespace {

// Colours repeat every five levels. Levels 1, 4, 6 and 9 give navy, levels 2, 5 and 7 give dark
// red, and level 3 gives red. The caller passes at least 1.
TColor BulletColor(int32_t level) {
    switch ((level - 1) % 5 + 1) {
        case 1:
        case 4:
            return RGB(0, 0, 128);
        case 2:
        case 5:
            return RGB(128, 0, 0);
        default:
            return RGB(255, 0, 0);
    }
}

}  // namespace

// Paints the marker left of the text at LeftIndent + x for the given line. ListType 1 gives a
// number and ListType 2 a bullet. Other types paint nothing.
void TSection::DrawListMark(THtmlCanvas& canvas, const LineRec& line, int32_t x, int32_t top) {
    TSectionList& list = *ParentSectionList;
    const int32_t mid = top + line.Height() / 2;
    if (ListType == 1) {
        TDisplayItem item;
        // For example, style 'A' with number 28 gives "AB.".
        item.Text = ListNumberText(ListStyle, ListNumb) + ".";
        item.Font = FirstFont;
        item.Color = FirstFont.Color;
        // Without a measurer the width is 0, so the number starts 5 pixels left of the indent.
        const int32_t w = list.Measure ? list.Measure->Extent(FirstFont, item.Text) : 0;
        // Right-aligns the number so that it ends 5 pixels before the indent.
        item.X = LeftIndent + x - 5 - w;
        item.Y = top + line.SpaceBefore + line.LineHt - line.Descent;
        canvas.Emit(item);
    } else if (ListType == 2 && !Plain) {
        TDisplayItem item;
        // A box 5 pixels square centred about 8 pixels left of the indent and on the line's
        // vertical middle.
        const int32_t cx = LeftIndent + x - 8;
        item.X = cx - 2;
        item.Y = mid - 2;
        item.X2 = cx + 3;
        item.Y2 = mid + 3;
        // A light background gets a filled disc in the level colour. Any other background gets an
        // outline circle in the text colour.
        if (list.BackgroundIsLight()) {
            item.What = TDisplayItem::Kind::Disc;
            item.Color = BulletColor(std::max(1, Level));
        } else {
            item.What = TDisplayItem::Kind::Circle;
            item.Color = FirstFont.Color;
        }
        canvas.Emit(item);
    }
}

// Emits one display item per piece of each visible line. A piece ends at a font-run change, an
// object character or a selection boundary. The function always returns y + SectionHeight, painted
// or not, so the caller can stack blocks.
int32_t TSection::Draw(THtmlCanvas& canvas, const gui::TRect& clip, IndentManager& imgr, int32_t x,
                       int32_t y) {
    TSectionList& list = *ParentSectionList;
    const int32_t result = y + SectionHeight;
    if (Len == 0 || !list.Measure) return result;
    TTextMeasure& measure = *list.Measure;
    // Layout placed the lines in document coordinates from the cell's left
    // edge; painting shifts them by the cell's position and the scroll offset.
    const int32_t dy = y - YValue - list.YOff;
    // Uses DrawHeight rather than SectionHeight because a float can reach below the last line.
    if (YValue + DrawHeight + dy <= clip.Top || YValue + dy >= clip.Bottom) return result;
    // Converts the selection into Buff indices as a half-open range. For example, SelB 2 and SelE
    // 8 on "alpha beta" paint "al", then "pha be" inverted, then "ta".
    const int32_t selB = list.SelB - StartCurs;
    const int32_t selE = list.SelE - StartCurs;
    for (size_t li = 0; li < Lines.size(); ++li) {
        const LineRec& line = Lines[li];
        const int32_t top = line.DrawY + dy;
        if (top + line.Height() <= clip.Top || top >= clip.Bottom) continue;
        // Only the first line carries the list marker.
        if (li == 0 && ListType != 0) DrawListMark(canvas, line, x, top);
        const int32_t baseline = top + line.SpaceBefore + line.LineHt - line.Descent;
        int32_t cx = line.DrawX + x;
        const int32_t end = line.Start + line.Ln;
        for (int32_t i = line.Start; i < end;) {
            const char c = Buff[static_cast<size_t>(i)];
            // An object paints at its own laid-out position. Only an inline object advances the
            // pen, by its width plus HSpace on both sides. Floats take no room in the line.
            if (IsObjectChar(c)) {
                if (TFloatingObj* o = ObjectAt(i)) {
                    o->Draw(canvas, o->DrawX + x, o->DrawY + dy);
                    if (!o->Floats()) cx = LayoutAdd(cx, o->ObjWidth + 2 * o->HSpace);
                }
                // An object character uses up one index even when no object is found for it.
                ++i;
                continue;
            }
            int32_t pieceEnd = i + 1;
            // Runs are compared by address, so the piece extends only while the same run object
            // covers each character.
            while (pieceEnd < end && !IsObjectChar(Buff[static_cast<size_t>(pieceEnd)]) &&
                   &FontAt(pieceEnd) == &FontAt(i))
                ++pieceEnd;
            // Selection boundaries split the piece.
            const bool selected = i >= selB && i < selE;
            // Inside the selection the piece stops at selE. Before it, the piece stops at selB so
            // that the selected text starts its own piece. An empty selection splits nothing.
            if (selected)
                pieceEnd = std::min(pieceEnd, selE);
            else if (selB > i && selB < pieceEnd && selB < selE)
                pieceEnd = selB;
            const TFontObj& f = FontAt(i);
            TDisplayItem item;
            item.Font = f.TheFont;
            item.Text = Buff.substr(static_cast<size_t>(i), static_cast<size_t>(pieceEnd - i));
            ShowNonBreakingBlanks(item.Font, item.Text);
            // Shifts the text left by half the overhang. The advance below subtracts the whole
            // overhang.
            item.X = cx - f.Overhang / 2;
            item.Y = baseline;
            // SScript 1 lowers the text by half the descent plus 1, and 2 raises it by a third of
            // the line height.
            if (f.SScript == 1)
                item.Y += f.Descent / 2 + 1;
            else if (f.SScript == 2)
                item.Y -= f.LineHeight / 3;
            // Selected text is inverted: an opaque background in the text colour behind text in
            // the list background colour.
            if (selected) {
                item.Opaque = true;
                item.BkColor = f.TheFont.Color;
                item.Color = list.Background;
            } else {
                item.Color = f.TheFont.Color;
            }
            // Preformatted lines never wrap, so each piece is clipped to PaintClip pixels from the
            // cell's x.
            if (Preformatted) {
                item.Clipped = true;
                item.Clip = {x, top, x + imgr.PaintClip, top + line.Height()};
            }
            // A one-pixel bar of the font's line height in the text colour. It appears only when
            // the caret index is the start of an unselected piece.
            if (list.ShowDummyCaret && !selected && list.CaretPos == StartCurs + i) {
                TDisplayItem caret;
                caret.What = TDisplayItem::Kind::FillRect;
                caret.X = cx;
                caret.Y = top + line.SpaceBefore;
                caret.X2 = cx + 1;
                caret.Y2 = caret.Y + f.LineHeight;
                caret.Color = item.Color;
                canvas.Emit(caret);
            }
            canvas.Emit(item);
            // Advances the pen by the piece's measured width less the overhang, added through
            // LayoutAdd as object advances are.
            cx = LayoutAdd(cx, measure.Extent(f.TheFont, std::string_view(Buff).substr(
                                                             static_cast<size_t>(i),
                                                             static_cast<size_t>(pieceEnd - i))) -
                                   f.Overhang);
            i = pieceEnd;
        }
    }
    return result;
}

}  // namespace html
