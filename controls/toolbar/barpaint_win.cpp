// The classic look of the item viewers: system colours and edges, the
// check mark, radio bullet, submenu arrow, separators and the chevron.

#include <array>
#include <optional>
#include <vector>

#include "controls/common/textdraw.h"
#include "controls/toolbar/barcommon_win.h"
#include "controls/toolbar/barpaint_win.h"
#include "controls/toolbar/barview.h"
#include "gui/geometry_win.h"

namespace toolbar {

namespace {

// Converts the rectangle and passes it to DrawEdge. Flags default to BF_RECT, so all four sides
// are drawn unless a caller asks for one side, as the separators do with BF_LEFT or BF_TOP.
void Edge(HDC dc, gui::TRect r, UINT edge, UINT flags = BF_RECT) {
    RECT rect = gui::ToRECT(r);
    DrawEdge(dc, &rect, edge, flags);
}

// The clBtnFace / clBtnHighlight dither of a checked button.
void FillDither(HDC dc, const gui::TRect& r) {
    // The text and background colours set below give the halftone brush its two colours. TSaveDC
    // puts the DC's own colours back when the function returns, so callers see no colour change.
    gui::TBrushHandle brush = CreateHalftoneBrush();
    gui::TSaveDC saved(dc);
    SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
    SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT rect = gui::ToRECT(r);
    FillRect(dc, &rect, brush.Get());
}

// The colour is a COLOR_ index. GetSysColorBrush returns a system-owned brush, so nothing is
// created or deleted here.
void FillSys(HDC dc, const gui::TRect& r, int colour) {
    RECT rect = gui::ToRECT(r);
    FillRect(dc, &rect, GetSysColorBrush(colour));
}

// A one-bit pattern drawn in a system colour through DSPDxax.
void DrawPattern(HDC dc, const uint8_t* rows, int x, int y, int width, int height, int colour) {
    // CreateBitmap needs each scan line padded to 16 bits, so each row byte is widened to a WORD.
    // On little-endian Windows the byte fills the first eight pixels of its line. Only the
    // top-left width by height part of the 8x8 mask is blitted, so neither may exceed 8.
    std::array<WORD, 8> words{};
    for (int i = 0; i < 8; ++i) words[static_cast<size_t>(i)] = rows[i];
    gui::TBitmapHandle mask(CreateBitmap(8, 8, 1, 1, words.data()));
    gui::TDCHandle memory(CreateCompatibleDC(dc));
    gui::TSelectObject selectMask(memory.Get(), mask.Get());
    gui::TSaveDC saved(dc);
    // With black text and a white background on the destination, the monochrome source blits as
    // black and white. Under the raster op, set mask bits take the selected system brush and clear
    // bits leave the destination as it was.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    SelectObject(dc, GetSysColorBrush(colour));
    BitBlt(dc, x, y, width, height, memory.Get(), 0, 0, 0x00E20746);
}

// Draws three one-pixel lines of length 5, 3 and 1, because LineTo stops before its end point.
// Pointing down, the lines are horizontal, giving a triangle 5 wide and 3 tall. Otherwise they are
// vertical, giving a right-pointing triangle 3 wide and 5 tall. Callers centre the arrow on that 5
// by 3 size.
void DrawTriangle(HDC dc, int x, int y, bool down, COLORREF colour) {
    gui::TPenHandle pen(CreatePen(PS_SOLID, 1, colour));
    gui::TSelectObject usePen(dc, pen.Get());
    for (int i = 0; i < 3; ++i) {
        if (down) {
            MoveToEx(dc, x + i, y + i, nullptr);
            LineTo(dc, x + 5 - i, y + i);
        } else {
            MoveToEx(dc, x + i, y + i, nullptr);
            LineTo(dc, x + i, y + 5 - i);
        }
    }
}

// The arrow of a dropdown, in the font colour (disabled: embossed).
void DrawArrow(HDC dc, int x, int y, bool down, bool enabled, COLORREF fontColour) {
    if (enabled) {
        DrawTriangle(dc, x, y, down, fontColour);
        return;
    }
    // The highlight copy is drawn one pixel down and right first, and the shadow copy goes on top
    // at the true position. Reversing the order would hide the shadow under the highlight.
    DrawTriangle(dc, x + 1, y + 1, down, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTriangle(dc, x, y, down, GetSysColor(COLOR_BTNSHADOW));
}

void DrawMenuArrow(HDC dc, const gui::TRect& r, COLORREF colour) {
    // The glyph is made square on the rectangle's height, so r's width is not used. The mask lives
    // in its own memory DC and is recoloured later by the blit.
    const int size = r.Height();
    gui::TBitmapHandle mask(CreateBitmap(size, size, 1, 1, nullptr));
    gui::TDCHandle memory(CreateCompatibleDC(dc));
    gui::TSelectObject selectMask(memory.Get(), mask.Get());
    RECT all{0, 0, size, size};
    DrawFrameControl(memory.Get(), &all, DFC_MENU, DFCS_MENUARROW);
    // The glyph comes black on white; the brush goes where the mask is white.
    PatBlt(memory.Get(), 0, 0, size, size, DSTINVERT);
    gui::TSaveDC saved(dc);
    gui::TBrushHandle brush(CreateSolidBrush(colour));
    SelectObject(dc, brush.Get());
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    // Uses the same raster op as DrawPattern: after the inversion the glyph pixels are white, so
    // only they take the caller's colour from the solid brush.
    BitBlt(dc, r.Left, r.Top, size, size, memory.Get(), 0, 0, 0x00E20746);
}

// The points are offsets from (cx, cy), and colour is a COLOR_ index turned into a pen. The global
// ::Polyline is named explicitly because this helper hides it.
void Polyline(HDC dc, int cx, int cy, std::initializer_list<POINT> points, int colour) {
    std::vector<POINT> moved;
    for (POINT p : points) moved.push_back({cx + p.x, cy + p.y});
    gui::TPenHandle pen(CreatePen(PS_SOLID, 1, GetSysColor(colour)));
    gui::TSelectObject usePen(dc, pen.Get());
    ::Polyline(dc, moved.data(), static_cast<int>(moved.size()));
}

// Both marks are centred on the column. For a radio item, a 7x7 ring is drawn in the highlight
// colour with a hollow brush, then a 5x5 dot is filled in the button-text colour inside it.
// RoundRect excludes the right and bottom edges, so cx-3..cx+4 covers 7 pixels.
void DrawCheck(HDC dc, const gui::TRect& column, bool radio) {
    const int cx = (column.Left + column.Right) / 2;
    const int cy = (column.Top + column.Bottom) / 2;
    if (radio) {
        gui::TSaveDC saved(dc);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        gui::TPenHandle light(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
        SelectObject(dc, light.Get());
        RoundRect(dc, cx - 3, cy - 3, cx + 4, cy + 4, 6, 6);
        gui::TPenHandle dark(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT)));
        SelectObject(dc, dark.Get());
        SelectObject(dc, GetSysColorBrush(COLOR_BTNTEXT));
        RoundRect(dc, cx - 2, cy - 2, cx + 3, cy + 3, 2, 2);
        return;
    }
    // The tick is anchored 2 pixels left of and 1 below the centre. The first polyline traces its
    // closed outline in the text colour; the second runs just outside its lower-left edge in the
    // highlight colour.
    const int x = cx - 2, y = cy + 1;
    Polyline(dc, x, y, {{-2, -2}, {0, 0}, {4, -4}, {4, -3}, {0, 1}, {-2, -1}, {-2, -2}},
             COLOR_BTNTEXT);
    Polyline(dc, x, y, {{-3, -2}, {-3, -1}, {0, 2}, {5, -3}, {5, -5}}, COLOR_BTNHIGHLIGHT);
}

// Makes the image column as wide as the row is tall, scaled by the images' aspect with 3 pixels of
// padding on each dimension. For example, 24x16 images in a 22-pixel row give 27*22/19 = 31. With
// no image list the column is square.
int MenuImageColumn(IBarImageList* images, int height) {
    if (images == nullptr) return height;
    return (images->Width() + 3) * height / (images->Height() + 3);
}

}  // namespace

// Toolbar style draws the frame, dither and dropdown arrow, then the image and centred caption
// inside content, and returns. Menu style fills the highlight, then draws the caption, shortcut,
// submenu arrow and finally the image or check mark in the left column.
void TBarItemViewer::PaintViewer(TBarPaintContext& context, const gui::TRect& r, bool isSelected,
                                 bool isPushed, bool useDisabledShadow) {
    HDC dc = context.Dc();
    TBarCustomItem* item = Item();
    TBarView* view = View();
    // While the view is customizing, every item paints as enabled.
    const bool enabled = item->Enabled() || view->Customizing();
    const bool toolbarStyle = UsesToolbarStyle();
    const bool vertical = view->Orientation() == boVertical;
    const bool split = item->HasItemStyle(styleSplitButton);
    // An arrow shows only for submenu items, and then only when the item is split or has the
    // dropdown-arrow option.
    const bool arrow = item->HasItemStyle(styleSubmenu) &&
                       (split || item->EffectiveOptions().Contains(tboDropdownArrow));
    IBarImageList* images = EffectiveImageList();
    // Read before anything is drawn so the arrow matches the caption colour.
    const COLORREF fontColour = GetTextColor(dc);
    gui::TRect content = r;
    const bool checked = item->Checked();

    if (toolbarStyle) {
        gui::TRect arrowRect;
        if (split) {
            // A split button gives an 11-pixel strip on the right to its arrow. Content loses that
            // strip now, so the button half and the arrow half get separate edges below.
            arrowRect = {r.Right - 11, r.Top, r.Right - 2, r.Bottom};
            content.Right = r.Right - 11;
        } else if (arrow) {
            // A non-split arrow sits in the bottom 11 pixels of a vertical bar or the right 11 of
            // a horizontal one. Content is trimmed only later, at the arrow drawing step.
            arrowRect = vertical ? gui::TRect{r.Left, r.Bottom - 11, r.Right, r.Bottom - 3}
                                 : gui::TRect{r.Right - 11, r.Top, r.Right - 3, r.Bottom};
        }
        // A frame shows when the item is hovered and enabled, or whenever it is checked.
        const bool framed = (isSelected && enabled) || checked;
        if (framed) {
            if (split) {
                // The button half sinks when pushed while view->Capture() is true, or when
                // checked. The arrow half sinks only when pushed while it is false, so one push
                // never sinks both halves.
                const bool buttonDown = (isPushed && view->Capture()) || checked;
                Edge(dc, content, buttonDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
                const bool arrowDown = isPushed && !view->Capture();
                Edge(dc, {content.Right, r.Top, r.Right, r.Bottom},
                     arrowDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
            } else {
                Edge(dc, r, isPushed || checked ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
            }
        }
        // The dither fills inside the one-pixel edge, and only for a checked item that is not
        // hovered. A hovered checked item keeps the plain face.
        if (checked && !isSelected) FillDither(dc, content.Inflate(-1, -1));
        // Pressed or checked contents move one pixel down and right. The shift applies to the
        // arrow and, through content, to the image and caption.
        const int shift = checked || isPushed ? 1 : 0;
        if (arrow) {
            // Centres the 5x3 triangle. For example, a split arrow rect is 9 wide; with a 22-pixel
            // height, ax = Left+2 and ay = Top+9, plus the shift.
            const int ax = arrowRect.Left + (arrowRect.Width() - 5) / 2 + shift;
            const int ay = arrowRect.Top + (arrowRect.Height() - 3) / 2 + shift;
            DrawArrow(dc, ax, ay, true, enabled, fontColour);
            // The split case already trimmed content, so only a plain arrow is cut out here, by
            // orientation.
            if (!split) {
                if (vertical)
                    content.Bottom = arrowRect.Top;
                else
                    content.Right = arrowRect.Left;
            }
        }
        content = content.Offset(shift, shift);
    } else if (isSelected) {
        // When an image or check is shown, the fill starts after the image column so that column
        // keeps its own frame. Enabled split items leave the check-width strip on the right
        // unfilled.
        const int column = MenuImageColumn(images, r.Height());
        gui::TRect fill = r;
        if (ImageShown() || checked) fill.Left = column + 1;
        if (split && enabled) fill.Right -= MenuCheckWidth();
        FillSys(dc, fill, FlatMenusEnabled() ? COLOR_MENUHILIGHT : COLOR_HIGHLIGHT);
    }

    // Transparent mode keeps text from painting its background over the frame or the dither.
    SetBkMode(dc, TRANSPARENT);
    const bool bold = item->EffectiveOptions().Contains(tboDefault);
    gui::TFontHandle boldFont;
    // Copies the DC's current font and raises only its weight. boldFont is declared before
    // selectBold, so selectBold is destroyed first and the font is deselected before its handle is
    // freed.
    if (bold) {
        LOGFONTW font{};
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
        font.lfWeight = FW_BOLD;
        boldFont = gui::TFontHandle(CreateFontIndirectW(&font));
    }
    std::optional<gui::TSelectObject> selectBold;
    if (bold) selectBold.emplace(dc, boldFont.Get());
    // The prefix underline is hidden only when the view's style asks for hidden accelerators and
    // tracking has not made them visible.
    UINT hide = view->HasTrackingFlag(tsAccelsVisible) || (view->ViewStyle() & vsHiddenAccels) == 0
                    ? 0
                    : DT_HIDEPREFIX;
    const bool showImage = ImageShown() && images != nullptr;
    const std::u16string caption = CaptionText();
    if (toolbarStyle) {
        gui::TRect textRect = content;
        if (showImage) {
            // The image goes above the caption when the item is rotated or has the option. That
            // area has a 3-pixel top margin and is the image height plus 2; the side-by-side area
            // uses a 3-pixel left margin and the width plus 2. The caption starts past the area.
            // With no caption, the whole content is used.
            const bool above =
                IsRotated() || item->EffectiveOptions().Contains(tboImageAboveCaption);
            gui::TRect imageArea;
            if (above) {
                imageArea = {content.Left, content.Top + 3, content.Right,
                             content.Top + 3 + images->Height() + 2};
                textRect.Top = imageArea.Bottom;
            } else {
                imageArea = {content.Left + 3, content.Top, content.Left + 3 + images->Width() + 2,
                             content.Bottom};
                textRect.Left = imageArea.Right;
            }
            if (!ShowsCaption()) imageArea = content;
            // Centres the image in its area.
            images->Draw(context, imageArea.Left + (imageArea.Width() - images->Width()) / 2,
                         imageArea.Top + (imageArea.Height() - images->Height()) / 2,
                         item->ImageIndex(), enabled);
        }
        if (ShowsCaption())
            DrawCaption(context, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | hide,
                        useDisabledShadow, caption);
        return;
    }
    // Menu text starts 3 pixels past the image column and stops one row height from the right,
    // leaving a square for the submenu arrow.
    const int column = MenuImageColumn(images, r.Height());
    gui::TRect textRect{column + 3, r.Top, r.Right - r.Height(), r.Bottom};
    if (ShowsCaption())
        DrawCaption(context, textRect, DT_VCENTER | DT_SINGLELINE | hide, useDisabledShadow,
                    caption);
    const std::u16string shortCut = item->ShortCutDisplayText();
    // The shortcut uses the same rectangle, right-aligned. DT_NOPREFIX draws an ampersand
    // literally.
    if (!shortCut.empty()) {
        gui::TRect keys{column + 3, r.Top, r.Right - r.Height(), r.Bottom};
        DrawCaption(context, keys, DT_RIGHT | DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE,
                    useDisabledShadow, shortCut);
    }
    if (item->HasItemStyle(styleSubmenu)) {
        const int check = MenuCheckWidth();
        // A MenuCheckWidth square at the right, centred vertically. For example, a 22-pixel row
        // with a 15-pixel check gives Top+3..Top+18.
        gui::TRect arrowRect{r.Right - check, r.Top + (r.Height() - check) / 2, r.Right,
                             r.Top + (r.Height() - check) / 2 + check};
        if (split) {
            // A 2-pixel strip left of the arrow square. BF_LEFT draws only its left side as the
            // divider, sunken while selected and etched otherwise.
            gui::TRect line{r.Right - check - 2, r.Top, r.Right - check, r.Bottom};
            Edge(dc, line, isSelected ? BDR_SUNKENOUTER : EDGE_ETCHED, BF_LEFT);
        }
        if (enabled) {
            DrawMenuArrow(dc, arrowRect, GetTextColor(dc));
        } else {
            // Disabled arrows are embossed like DrawArrow: a highlight copy one pixel down and
            // right, with the shadow drawn on top.
            DrawMenuArrow(dc, arrowRect.Offset(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
            DrawMenuArrow(dc, arrowRect, GetSysColor(COLOR_BTNSHADOW));
        }
    }
    const gui::TRect imageColumn{r.Left, r.Top, r.Left + column, r.Bottom};
    if (showImage) {
        // The image column gets a raised edge when hovered and enabled, and a sunken edge plus
        // dither when checked. A checked image shifts one pixel. Without an image, a checked item
        // shows the tick or the radio dot instead.
        if ((isSelected && enabled) || checked)
            Edge(dc, imageColumn, checked ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
        if (checked && !isSelected) FillDither(dc, imageColumn.Inflate(-1, -1));
        const int shift = checked ? 1 : 0;
        images->Draw(context, imageColumn.Left + (column - images->Width()) / 2 + shift,
                     imageColumn.Top + (r.Height() - images->Height()) / 2 + shift,
                     item->ImageIndex(), enabled);
    } else if (checked) {
        DrawCheck(dc, imageColumn, item->RadioItem());
    }
}

// Draws rotated or plain text through the shared lambda. For the disabled shadow, a highlight copy
// goes one pixel down and right, then a shadow copy at r, and the DC's text colour is restored
// afterwards.
void TBarItemViewer::DrawCaption(TBarPaintContext& context, gui::TRect r, unsigned format,
                                 bool useDisabledShadow, const std::u16string& text) {
    HDC dc = context.Dc();
    auto draw = [&](gui::TRect at) {
        if (IsRotated())
            DrawRotatedText(dc, text, at, format);
        else
            controls::common::DrawTextWide(dc, text.c_str(), static_cast<int>(text.size()), format,
                                           at);
    };
    if (!useDisabledShadow) {
        draw(r);
        return;
    }
    const COLORREF saved = GetTextColor(dc);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    draw(r.Offset(1, 1));
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    draw(r);
    SetTextColor(dc, saved);
}

// Blank separators draw nothing.
void TBarSeparatorItemViewer::PaintViewer(TBarPaintContext& context, const gui::TRect& r, bool,
                                          bool, bool) {
    auto* separator = dynamic_cast<TBarSeparatorItem*>(Item());
    if (separator != nullptr && separator->Blank()) return;
    HDC dc = context.Dc();
    const bool menuStyle = !UsesToolbarStyle();
    const bool vertical = View()->Orientation() == boVertical;
    // A vertical etched line is drawn when LineBreak differs from the horizontal case. That means
    // a plain separator in a horizontal toolbar, or a line-break separator in a menu or vertical
    // bar; every other case gets a horizontal line.
    if ((menuStyle || vertical) == LineBreak) {
        // x is taken as half the width. BF_LEFT draws only the rect's left side, giving a thin
        // etched line. For a line break, the line is inset 4 pixels at top and bottom.
        gui::TRect line{r.Width() / 2 - 1, r.Top, r.Right, r.Bottom};
        if (LineBreak) line = {line.Left, line.Top + 4, line.Right, line.Bottom - 4};
        Edge(dc, line, EDGE_ETCHED, BF_LEFT);
        return;
    }
    // Horizontal insets: menus use 12 on each side, line breaks use 1 in a floating view and 4
    // otherwise, and plain separators in a vertical bar use 0. BF_TOP draws only the top side,
    // half-way down.
    int inset = 0;
    if (menuStyle)
        inset = 12;
    else if (LineBreak)
        inset = View()->Orientation() == boFloating ? 1 : 4;
    const int y = r.Height() / 2 - 1;
    Edge(dc, {r.Left + inset, y, r.Right - inset, r.Bottom}, EDGE_ETCHED, BF_TOP);
}

void TBarChevronItemViewer::PaintViewer(TBarPaintContext& context, const gui::TRect& r,
                                        bool isSelected, bool isPushed, bool) {
    static constexpr uint8_t kRight[8] = {0xCC, 0x66, 0x33, 0x66, 0xCC, 0, 0, 0};
    static constexpr uint8_t kDown[8] = {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20};
    HDC dc = context.Dc();
    // The edge shows only on enabled chevrons: sunken when pushed, raised when hovered.
    const bool enabled = Item()->Enabled();
    if (enabled) {
        if (isPushed)
            Edge(dc, r, BDR_SUNKENOUTER);
        else if (isSelected)
            Edge(dc, r, BDR_RAISEDINNER);
    }
    const bool vertical = View()->Orientation() == boVertical;
    const int shift = isPushed ? 1 : 0;
    // A vertical bar draws the pattern as 5 wide by 8 tall near the right edge; a horizontal bar
    // draws it as 8 by 5 near the left. A push shifts it one pixel.
    const int x = (vertical ? r.Right - 9 : r.Left + 2) + shift;
    const int y = (vertical ? r.Top + 2 : r.Top + 4) + shift;
    const int width = vertical ? 5 : 8, height = vertical ? 8 : 5;
    const uint8_t* rows = vertical ? kDown : kRight;
    if (enabled) {
        DrawPattern(dc, rows, x, y, width, height, COLOR_BTNTEXT);
    } else {
        // Disabled chevrons draw a highlight copy one pixel lower, then the shadow copy at the
        // true position.
        DrawPattern(dc, rows, x, y + 1, width, height, COLOR_BTNHIGHLIGHT);
        DrawPattern(dc, rows, x, y, width, height, COLOR_BTNSHADOW);
    }
}

}  // namespace toolbar
