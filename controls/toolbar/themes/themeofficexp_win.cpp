/*
 * Paints the OfficeXP theme with GDI helpers, taking every colour from the cached table or from
 * ItemColors, so the painted result matches the portable colour logic. Item painters follow one
 * pattern: pick the state's row, frame it and fill inside, then draw a glyph or image in the row's
 * text colour. The non-client painters for popups, toolbars, floating frames and panels draw
 * border bands around the client area, plus captions and close buttons. Close-button rows come
 * from the pressed and hot flags. Caption glyphs are built lazily into one shared static array,
 * which ReleaseOfficeXPGlyphs empties.
 */
#include "controls/toolbar/themes/themeofficexp.h"

#include <array>
#include <memory>

#include "controls/toolbar/pictures/mono_glyph.h"
#include "controls/toolbar/themes/themecolor.h"
#include "controls/toolbar/themes/themedefault.h"
#include "controls/toolbar/themes/themedraw_win.h"

namespace toolbar {

namespace {

using gui::clDefault;
using gui::clNone;

// The caption glyphs: 16 x 16, sixteen rows of two bytes each, most
// significant bit leftmost.
enum : int { xgClose = 0, xgMaximise = 1, xgMinimise = 2, xgRestore = 3, kGlyphCount = 4 };
constexpr uint16_t kGlyphRows[kGlyphCount][16] = {
    {0, 0, 0, 0, 0, 0x0C30, 0x0660, 0x03C0, 0x0180, 0x03C0, 0x0660, 0x0C30, 0, 0, 0, 0},
    {0, 0, 0, 0, 0x1FF0, 0x1FF0, 0x1010, 0x1010, 0x1010, 0x1010, 0x1010, 0x1010, 0x1FF0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0FC0, 0x0FC0, 0, 0, 0},
    {0, 0, 0, 0, 0x07F0, 0x07F0, 0x0410, 0x1FD0, 0x1FD0, 0x1070, 0x1040, 0x1040, 0x1FC0, 0, 0, 0},
};
constexpr uint8_t kCloseBits[] = {0xC3, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0xC3};

// The caption glyphs as one-bit images, shared by every instance and
// released with the theme units.
std::array<std::unique_ptr<TMonoGlyph>, kGlyphCount>& Glyphs() {
    // Each entry stays null until Glyph first needs it, and returns to null after
    // ReleaseOfficeXPGlyphs, so the next use rebuilds it.
    static std::array<std::unique_ptr<TMonoGlyph>, kGlyphCount> glyphs;
    return glyphs;
}

// The index is used unchecked, so it must lie in 0 to kGlyphCount - 1.
const TMonoGlyph& Glyph(int index) {
    auto& glyph = Glyphs()[static_cast<size_t>(index)];
    if (!glyph) {
        uint8_t bits[32];
        for (int row = 0; row < 16; ++row) {
            // Each 16-bit row is split high byte first, so the byte holding the leftmost pixels
            // comes first in the 32-byte buffer.
            bits[2 * row] = static_cast<uint8_t>(kGlyphRows[index][row] >> 8);
            bits[2 * row + 1] = static_cast<uint8_t>(kGlyphRows[index][row] & 0xFF);
        }
        glyph = std::make_unique<TMonoGlyph>(16, 16, bits);
    }
    return *glyph;
}

// Centres the 16 by 16 glyph: for r from 0 to 20 across, x is (0 + 20 - 16) / 2 = 2.
void DrawCaptionGlyph(HDC dc, const gui::TRect& r, int index, TColor c) {
    const TMonoGlyph& glyph = Glyph(index);
    glyph.Draw(dc, (r.Left + r.Right - 16) / 2, (r.Top + r.Bottom - 16) / 2, c);
}

// Unlike IsMenuStyleItem, this ignores the view kind and tests only the ioToolbarStyle flag.
bool MenuStyle(const TItemPaintState& s) {
    return !(s.ItemOptions & ioToolbarStyle);
}

// The rect is handed to FrameRectEx by reference, and the fill then covers the rect as FrameRectEx
// leaves it.
void FrameAndFill(HDC dc, const gui::TRect& r, const TItemColors& c) {
    gui::TRect inside = r;
    FrameRectEx(dc, inside, c.Frame, true);
    FillSolid(dc, inside, c.Fill);
}

// The outline of r with one-pixel cut corners.
std::array<POINT, 9> Octagon(const gui::TRect& r) {
    // rr and b are the last pixel column and row inside r. For r = {0, 0, 10, 6} the points run
    // (1,0), (8,0), (9,1), (9,4), (8,5), (1,5), (0,4), (0,1) and back to (1,0). Polygons use the
    // first eight points and close the shape themselves, while PolyLineEx uses all nine to close
    // the outline.
    const int l = r.Left, t = r.Top, rr = r.Right - 1, b = r.Bottom - 1;
    return {{{l + 1, t},
             {rr - 1, t},
             {rr, t + 1},
             {rr, b - 1},
             {rr - 1, b},
             {l + 1, b},
             {l, b - 1},
             {l, t + 1},
             {l + 1, t}}};
}

}  // namespace

void ReleaseOfficeXPGlyphs() {
    for (auto& glyph : Glyphs()) glyph.reset();
}

gui::TPoint TBarXOfficeXPTheme::GetImageShift(HDC, const TItemPaintState& s, IBarImageList*) {
    return OfficeXPImageShift(s);
}

void TBarXOfficeXPTheme::DrawItemButton(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    // ComboPart 3 widens the frame one pixel to the left and, at the end, adds the drop arrow.
    const gui::TRect frame =
        s.ComboPart == 3 ? gui::TRect{r.Left - 1, r.Top, r.Right, r.Bottom} : r;
    // While designing, an unchecked item gets only an outline mixed from shadow and face, with no
    // fill.
    if ((s.ItemOptions & ioDesigning) && !s.Checked) {
        gui::TRect outline = frame;
        const TRgb c =
            NearestColor(MixColorsByte(SysColor(sciBtnShadow), SysColor(sciBtnFace), 100));
        FrameRectEx(dc, outline, gui::MakeColor(c), false);
        return;
    }
    const TItemColors c = ItemColors(s, true);
    gui::TRect inside = frame;
    FrameRectEx(dc, inside, c.Frame, true);
    // When ComboPart is 2 and the item owns an open popup, the fill runs one pixel further right,
    // over the right frame line.
    if (s.ComboPart == 2 && s.OwnsOpenPopup) inside.Right += 1;
    FillSolid(dc, inside, c.Fill);
    if (s.ComboPart == 3) DrawDropArrow(dc, r, s);
}

void TBarXOfficeXPTheme::DrawItemText(HDC dc, const gui::TRect& r, const TItemPaintState& s,
                                      std::u16string_view caption, uint32_t format, TColor colour) {
    // A disabled state always overrides the caller's colour, and clDefault asks for the state's
    // text colour. A clNone text in the row is then passed on as clDefault.
    if (!s.Enabled || colour == clDefault) colour = ItemColors(s, false).Text;
    if (colour == clNone) colour = clDefault;
    ThemeDrawText(dc, caption, r, colour, format);
}

void TBarXOfficeXPTheme::DrawCheckGlyph(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    const TColor c = ItemColors(s, true).Text;
    if (s.ItemOptions & ioRadioItem) {
        // A radio mark is a 5 by 5 rounded square centred on r.
        RoundRectEx(dc, {x - 2, y - 2, x + 3, y + 3}, c, c, 2, 2);
        return;
    }
    // The check mark is one closed seven-point polygon around the centre (x, y), and
    // DrawCheckOrRadio uses the same shape.
    const POINT mark[] = {{x - 4, y - 1}, {x - 2, y + 1}, {x + 2, y - 3}, {x + 2, y - 2},
                          {x - 2, y + 2}, {x - 4, y},     {x - 4, y - 1}};
    PolygonEx(dc, mark, c, c);
}

void TBarXOfficeXPTheme::DrawChevronGlyph(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    // The button is painted first so the chevron pattern lies on the state's fill.
    DrawItemButton(dc, r, s);
    const TColor c = ItemColors(s, false).Text;
    if (s.IsVertical) {
        DrawGlyphPattern(dc, {r.Right - 9, r.Top, r.Right - 4, r.Bottom}, 5, c, kChevronVertBits,
                         8);
    } else {
        DrawGlyphPattern(dc, {r.Left, r.Top + 4, r.Right, r.Top + 9}, 8, c, kChevronHorzBits, 5);
    }
}

void TBarXOfficeXPTheme::DrawDropArrow(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    const TColor c = ItemColors(s, false).Text;
    if (s.IsVertical) {
        // Vertical items get a small triangle pointing left. The horizontal one points down,
        // spanning x - 2 to x + 2.
        TriangleEx(dc, {x, y + 1}, {x, y - 3}, {x - 2, y - 1}, c);
    } else {
        TriangleEx(dc, {x - 2, y - 1}, {x + 2, y - 1}, {x, y + 1}, c);
    }
}

void TBarXOfficeXPTheme::DrawItemImage(HDC dc, const gui::TRect& r, const TItemPaintState& s,
                                       IBarImageList* images, int index) {
    // Lightness under 80 counts as a dark background and switches the image drawing below to its
    // dark variants.
    const bool dark = ColorLightness(GetImageBackColor(s)) < 80;
    if (s.Enabled && (s.Checked || s.Pushed || s.HoverKind != 0)) {
        gui::TRect at = r;
        // This matches OfficeXPImageShift. A dimmed copy is drawn at r and one pixel down-right as
        // a shadow, and the full image is drawn one pixel up-left.
        if (!s.Checked && (!s.Pushed || s.OwnsOpenPopup)) {
            DrawImageDimmed(dc, r, images, 1, index);
            DrawImageDimmed(dc, r.Offset(1, 1), images, 1, index);
            at = r.Offset(-1, -1);
        }
        DrawThemedImage(dc, at, images, dark, index);
    } else if (s.Enabled) {
        // At rest the image is drawn in full only on dark or white faces or on low-colour
        // displays. Otherwise it is faded toward the window colour.
        if (dark || ThemeEnv().ButtonFaceIsWhite || ThemeEnv().LowColorDisplay) {
            DrawThemedImage(dc, r, images, dark, index);
        } else {
            DrawImageFaded(dc, r, images, 200, SysColor(sciWindow), index);
        }
    } else if (dark) {
        DrawImageSilhouette(dc, r, images, SysColor(sciBtnShadow), index);
    } else {
        DrawImageDimmed(dc, r, images, 0, index);
    }
}

void TBarXOfficeXPTheme::DrawMenuItemHot(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    // The image column (PopupMargin + 2 wide) is filled with the toolbar background, except in
    // toolbox popups.
    if (ViewKindOf(s.ViewType) != vtToolboxPopup) {
        FillSolid(dc, {r.Left, r.Top, r.Left + s.PopupMargin + 2, r.Bottom}, colors_.ToolbarBack);
    }
    // The frame is inset one pixel left and right, and its colours come from the non-button table.
    DrawEditItemFrame(dc, {r.Left + 1, r.Top, r.Right - 1, r.Bottom}, s);
}

void TBarXOfficeXPTheme::DrawEditItemFrame(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    FrameAndFill(dc, r, ItemColors(s, false));
}

void TBarXOfficeXPTheme::DrawMenuItemBack(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    // The check width sets both the combo split line and the submenu arrow position.
    const int w = ThemeEnv().Metrics.MenuCheckWidth;
    const TItemColors c = ItemColors(s, false);
    DrawMenuItemHot(dc, r, s);
    if (s.ItemOptions & ioCombo) {
        // The split line takes the frame colour for HoverKind 2, the separator colour when
        // enabled, and the text colour when disabled.
        const TColor line = s.HoverKind == 2 ? c.Frame : s.Enabled ? colors_.MenuSeparator : c.Text;
        DrawLineEx(dc, r.Right - w - 1, r.Top + 1, r.Right - w - 1, r.Bottom - 1, line);
    }
    if (s.ItemOptions & ioSubmenu) {
        // For w = 15 the arrow's x is r.Right - 10, and its triangle spans y - 3 to y + 3.
        const int x = r.Right - 2 * w / 3, y = (r.Top + r.Bottom) / 2;
        TriangleEx(dc, {x - 1, y - 3}, {x - 1, y + 3}, {x + 2, y}, c.Text);
    }
    // Checked, enabled lines get a box over the image column, inset by one pixel, in the button
    // table's colours.
    if (s.Checked && s.Enabled) {
        const gui::TRect box{r.Left + 1, r.Top, r.Left + 1 + s.PopupMargin, r.Bottom};
        FrameAndFill(dc, box.Inflate(-1, -1), ItemColors(s, true));
    }
}

void TBarXOfficeXPTheme::DrawSeparatorLine(HDC dc, const gui::TRect& r, const TItemPaintState& s,
                                           bool horizontal, bool) {
    // Vertical separators are drawn only for enabled items, as one line at the horizontal centre.
    if (!horizontal) {
        if (s.Enabled) {
            const int x = (r.Left + r.Right) / 2;
            DrawLineEx(dc, x, r.Top, x, r.Bottom, colors_.ToolbarSeparator);
        }
        return;
    }
    const int y = (r.Top + r.Bottom) / 2;
    // Toolbar-style items and toolbox popups get a full-width line with no image column.
    if (!MenuStyle(s) || ViewKindOf(s.ViewType) == vtToolboxPopup) {
        if (s.Enabled) DrawLineEx(dc, r.Left, y, r.Right, y, colors_.ToolbarSeparator);
        return;
    }
    FillSolid(dc, {r.Left, r.Top, r.Left + s.PopupMargin + 2, r.Bottom}, colors_.ToolbarBack);
    // Menu separators start 9 pixels past the image column margin, so they clear the image column.
    if (s.Enabled) DrawLineEx(dc, r.Left + s.PopupMargin + 9, y, r.Right, y, colors_.MenuSeparator);
}

void TBarXOfficeXPTheme::DrawPopupNonClient(HDC dc, const gui::TRect& r,
                                            const TPopupFrameState& f) {
    gui::TRect inside = r;
    // Only the bands between the frame and the client rect are filled, so the client area is left
    // for the items.
    FrameRectEx(dc, inside, colors_.PopupFrame, true);
    const gui::TRect client = r.Inflate(-f.BorderSize.X, -f.BorderSize.Y);
    FillSolid(dc, {inside.Left, inside.Top, inside.Right, client.Top}, colors_.PopupBack);
    FillSolid(dc, {inside.Left, client.Bottom, inside.Right, inside.Bottom}, colors_.PopupBack);
    FillSolid(dc, {inside.Left, client.Top, client.Left, client.Bottom}, colors_.PopupBack);
    FillSolid(dc, {client.Right, client.Top, inside.Right, client.Bottom}, colors_.PopupBack);

    const gui::TRect& item = f.ParentItemRect;
    // An empty parent rect means there is no item to join to.
    if (item.Right <= item.Left || item.Bottom <= item.Top) return;
    // The frame along the item that the popup hangs from goes, so the two
    // read as one shape.
    const TColor t = colors_.ToolbarBack;
    // Each test compares with an inside edge, but the erased pixels lie on r's outer frame row or
    // column. Each segment is inset one pixel at both ends: for an item from x 10 to 50, pixels 11
    // to 48 are repainted. Only the first matching edge is handled.
    if (item.Bottom == inside.Top) {
        FillSolid(dc, {item.Left + 1, r.Top, item.Right - 1, r.Top + 1}, t);
    } else if (item.Top == inside.Bottom) {
        FillSolid(dc, {item.Left + 1, r.Bottom - 1, item.Right - 1, r.Bottom}, t);
    } else if (item.Right == inside.Left) {
        FillSolid(dc, {r.Left, item.Top + 1, r.Left + 1, item.Bottom - 1}, t);
    } else if (item.Left == inside.Right) {
        FillSolid(dc, {r.Right - 1, item.Top + 1, r.Right, item.Bottom - 1}, t);
    }
}

void TBarXOfficeXPTheme::DrawToolbarNonClient(HDC dc, const gui::TRect& r,
                                              const TToolbarFrameState& f) {
    // clDefault means the view's own fill colour.
    const TColor colour = f.Color == clDefault ? GetViewFillColor(f.ViewType) : f.Color;
    gui::TRect area = r;
    if (f.BorderStyle == 1) {
        const int lightness = ColorLightness(SysColor(sciBtnFace));
        const gui::TRect inner = r.Inflate(-1, -1);
        // A menu bar always gets the octagon. Other toolbars get it only when the display is not
        // low colour and the face lightness lies from 50 to 254.
        if ((!ThemeEnv().LowColorDisplay && lightness >= 50 && lightness <= 254) ||
            ViewKindOf(f.ViewType) == vtMenuBar) {
            const auto octagon = Octagon(inner);
            PolygonEx(dc, std::span<const POINT>(octagon.data(), 8), colour, colour);
        } else {
            // Low colour, or a face too dark or too light for the mixed
            // colours: the sides in a checker of the colour and the
            // disabled text, then the face.
            const TColor other = colors_.Items[1].Text;
            DitherRect(dc, {r.Left + 1, r.Top, r.Right - 1, r.Top + 1}, colour, other);
            DitherRect(dc, {r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom}, colour, other);
            DitherRect(dc, {r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, colour, other);
            DitherRect(dc, {r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, colour, other);
            FillSolid(dc, inner, colour);
        }
        // A bordered toolbar draws its content two pixels in from r.
        area = r.Inflate(-2, -2);
    } else {
        FillSolid(dc, area, colour);
    }
    if (!f.AllowDrag) return;
    const int size = DragHandleSize(f);
    const bool close = f.CloseButtonState & cbsShown;
    if (f.DragHandleStyle != dhsNone || close) {
        // A close button moves the handle to offset 5 and pushes its dots past the button by
        // `size`. Without one, double handles sit at offset 2 and single handles at offset 1.
        const int offset = close ? 5 : f.DragHandleStyle == dhsDouble ? 2 : 1;
        const int start = close ? size : 0;
        if (f.DragHandleStyle != dhsNone) {
            if (f.IsVertical) {
                const int y = area.Top + offset;
                for (int x = area.Left + start + 3; x < area.Right - 3; x += 2) {
                    FillSolid(dc, {x, y, x + 1, y + 3}, colors_.DragHandle);
                }
            } else {
                const int x = area.Left + offset;
                // The dots are spaced 2 pixels apart with 3-pixel margins: for an area from 2 to
                // 30, y runs 5, 7 up to 25, giving 11 dots.
                for (int y = area.Top + start + 3; y < area.Bottom - 3; y += 2) {
                    FillSolid(dc, {x, y, x + 3, y + 1}, colors_.DragHandle);
                }
            }
        }
    }
    if (close) {
        // Rows 3 and 4 are the pushed and hot rows, and pressed wins over hot.
        const int state = (f.CloseButtonState & cbsPressed) ? 3
                          : (f.CloseButtonState & cbsHot)   ? 4
                                                            : 0;
        const TItemColors& c = colors_.Items[static_cast<size_t>(state)];
        // DockedCloseButtonRect is relative to r, so it is shifted by r's origin.
        const gui::TRect button = DockedCloseButtonRect(f).Offset(r.Left, r.Top);
        FrameAndFill(dc, button, c);
        DrawGlyphPattern(dc, button, 8, c.Text, kCloseBits, 7);
    }
}

void TBarXOfficeXPTheme::DrawFloatingFrame(HDC dc, const gui::TRect& r,
                                           const TFloatingFrameState& f) {
    // kActive and kInactive double as the indexes into the two-entry caption colour arrays.
    const int active = f.Active ? kActive : kInactive;
    const bool panel = f.ViewType & 0x400;
    const TCaptionColors& border =
        panel ? colors_.FloatingPanel[active] : colors_.FloatingToolbar[active];
    // The border is the four bands between r and inner, filled separately so inner is untouched.
    const gui::TRect inner = r.Inflate(-f.BorderSize.X, -f.BorderSize.Y);
    if (f.RedrawParts & rpBorder) {
        FillSolid(dc, {r.Left, r.Top, r.Right, inner.Top}, border.Border);
        FillSolid(dc, {r.Left, inner.Bottom, r.Right, r.Bottom}, border.Border);
        FillSolid(dc, {r.Left, inner.Top, inner.Left, inner.Bottom}, border.Border);
        FillSolid(dc, {inner.Right, inner.Top, r.Right, inner.Bottom}, border.Border);
        // A one-pixel outline just outside inner, in the frame's own colour, is square for panels
        // and has cut corners for toolbars.
        const gui::TRect outline = inner.Inflate(1, 1);
        if (panel) {
            gui::TRect o = outline;
            FrameRectEx(dc, o, f.Color, false);
        } else {
            const auto octagon = Octagon(outline);
            PolyLineEx(dc, octagon, f.Color);
        }
    }
    if (!f.ShowCaption) return;
    // The caption set is chosen by view class, whereas the border set above is chosen by the 0x400
    // bit, so the two can differ.
    const TCaptionColors& caption = ViewClassOf(f.ViewType) == 1 ? colors_.FloatingToolbar[active]
                                                                 : colors_.FloatingPanel[active];
    const int height = ThemeEnv().Metrics.SmallCaptionHeight;
    const gui::TRect bar = FloatingCaptionRect(f, true, false, height).Offset(r.Left, r.Top);
    const bool closeShown = f.CloseButtonState & cbsShown;
    const gui::TRect button{bar.Right - bar.Height(), bar.Top, bar.Right, bar.Bottom};
    if (f.RedrawParts & rpCaption) {
        DrawLineEx(dc, bar.Left, bar.Bottom, bar.Right, bar.Bottom, f.Color);
        gui::TRect text = bar;
        // With a close button shown, the caption text stops at the button's left edge, and the
        // button is a square as wide as the bar is tall.
        if (closeShown) text.Right = button.Left;
        FillSolid(dc, text, caption.Caption);
        if (f.Caption != nullptr) {
            HGDIOBJ old = SelectObject(dc, SmallCaptionFont());
            ThemeDrawText(dc, f.Caption, text.Inflate(-2, 0), caption.Text,
                          DT_SINGLELINE | tfVCenter | tfNoPrefix | tfEndEllipsis);
            SelectObject(dc, old);
        }
    }
    if (closeShown) {
        DrawLineEx(dc, button.Left, button.Top, button.Left, button.Bottom, f.Color);
        const gui::TRect square{button.Left + 1, button.Top, button.Right, button.Bottom};
        FillSolid(dc, square, caption.Caption);
        // An inactive frame shows its close button with the disabled row.
        const int state = !f.Active                           ? 1
                          : (f.CloseButtonState & cbsPressed) ? 3
                          : (f.CloseButtonState & cbsHot)     ? 4
                                                              : 0;
        const TItemColors& c = colors_.Items[static_cast<size_t>(state)];
        FrameAndFill(dc, square, c);
        // Rows with no fill would leave the glyph on the caption colour, so the caption's text
        // colour is used instead.
        DrawCaptionGlyph(dc, square, xgClose, c.Fill != clNone ? c.Text : caption.Text);
    }
}

void TBarXOfficeXPTheme::DrawMdiButton(HDC dc, const gui::TRect& r, const TItemPaintState& s,
                                       int kind) {
    // The button is drawn one pixel shorter than r, but the glyph is centred on the full r.
    DrawItemButton(dc, {r.Left, r.Top, r.Right, r.Bottom - 1}, s);
    // Kind 2 has no glyph (-1); out-of-range kinds draw only the button.
    static constexpr int kGlyphs[4] = {xgClose, xgMinimise, -1, xgRestore};
    if (kind < 0 || kind > 3 || kGlyphs[kind] < 0) return;
    DrawCaptionGlyph(dc, r, kGlyphs[kind], ItemColors(s, false).Text);
}

void TBarXOfficeXPTheme::DrawScrollArrowButton(HDC dc, const gui::TRect& r, int arrow, bool hot) {
    // Row 4 is the hot row. At rest the button has a face fill, a shadow frame and the normal text
    // colour.
    const TItemColors& h = colors_.Items[4];
    FrameAndFill(dc, r,
                 {hot ? h.Fill : SysColor(sciBtnFace), hot ? h.Text : colors_.Items[0].Text,
                  hot ? h.Frame : SysColor(sciBtnShadow)});
    DrawScrollArrow(dc, r, arrow, hot ? h.Text : colors_.Items[0].Text);
}

void TBarXOfficeXPTheme::DrawCheckOrRadio(HDC dc, const gui::TRect& r, int kind, int state, int) {
    const bool checked = state & cfChecked, mixed = state & cfMixed;
    const bool disabled = state & cfDisabled, hot = state & cfHot, pressed = state & cfPressed;
    const auto& items = colors_.Items;
    const TColor frame = disabled  ? SysColor(sciBtnShadow)
                         : pressed ? items[3].Frame
                         : hot     ? items[4].Frame
                                   : SysColor(sciBtnShadow);
    // Only pressed or hot boxes get a fill; the rest keep clNone.
    const TColor fill = disabled ? clNone : pressed ? items[3].Fill : hot ? items[4].Fill : clNone;
    // A mixed mark is shadow-coloured unless the box is disabled or pressed.
    const TColor mark = disabled  ? items[1].Text
                        : pressed ? items[3].Text
                        : mixed   ? SysColor(sciBtnShadow)
                        : hot     ? items[4].Text
                                  : items[0].Text;
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    if (kind == 2) {
        RoundRectEx(dc, r, frame, fill, r.Width(), r.Height());
        // The checked dot is the box inset by three pixels on each side.
        if (checked) RoundRectEx(dc, r.Inflate(-3, -3), mark, mark, r.Width(), r.Height());
        return;
    }
    gui::TRect inside = r;
    FrameRectEx(dc, inside, frame, true);
    // A mixed box at rest gets a window-and-face checker instead of a fill.
    if (mixed && !disabled && !pressed && !hot) {
        DitherRect(dc, inside, SysColor(sciWindow), SysColor(sciBtnFace));
    } else {
        FillSolid(dc, inside, fill);
    }
    if (checked || mixed) {
        const POINT points[] = {{x - 4, y - 1}, {x - 2, y + 1}, {x + 2, y - 3}, {x + 2, y - 2},
                                {x - 2, y + 2}, {x - 4, y},     {x - 4, y - 1}};
        PolygonEx(dc, points, mark, mark);
    }
}

void TBarXOfficeXPTheme::DrawStatusBarPart(HDC dc, const gui::TRect& r, int part) {
    switch (part) {
        case 0:
            FillSolid(dc, r, SysColor(sciBtnFace));
            break;
        case 1:
        case 2: {
            // Part 1's frame ends two pixels short of r's right edge; part 2's spans all of r.
            gui::TRect frame{r.Left, r.Top, part == 1 ? r.Right - 2 : r.Right, r.Bottom};
            FrameRectEx(dc, frame, colors_.StatusPaneFrame, false);
            break;
        }
        default: {
            const bool large = r.Width() > 8;
            for (int i = 0; i < 3; ++i) {
                // This draws the grip's diagonal steps from the bottom-right corner. Large grips
                // use d = 2, 6, 10 and small ones use d = 2, 5, 8. Each step is a shadow line, a
                // highlight line one pixel further out, and on large grips a face line beyond
                // that.
                const int d = (large ? 4 : 3) * i + 2;
                DrawLineEx(dc, r.Right - d, r.Bottom, r.Right, r.Bottom - d,
                           SysColor(sciBtnShadow));
                DrawLineEx(dc, r.Right - d - 1, r.Bottom, r.Right, r.Bottom - d - 1,
                           SysColor(sciBtnHighlight));
                if (large) {
                    DrawLineEx(dc, r.Right - d - 2, r.Bottom, r.Right, r.Bottom - d - 2,
                               SysColor(sciBtnFace));
                }
            }
        }
    }
}

void TBarXOfficeXPTheme::DrawEditBox(HDC dc, const gui::TRect& r, const TItemPaintState& s,
                                     const TEditBoxState& box) {
    DrawEditItemFrame(dc, r, s);
    // The field sits inside the item frame, inset by the tmiEditFrameInset metric on every side.
    gui::TRect field =
        r.Inflate(-GetMetricInt(tmiEditFrameInset), -GetMetricInt(tmiEditFrameInset));
    // The ring shows the disabled text colour when disabled, the window colour when hot, and
    // otherwise blends into the toolbar background.
    const TColor ring = !s.Enabled ? colors_.Items[1].Text
                        : IsHot(s) ? SysColor(sciWindow)
                                   : colors_.ToolbarBack;
    FrameRectEx(dc, field, ring, true);
    if (box.FillField) FillSolid(dc, field, SysColor(sciWindow));
    if (box.RightButtonWidth > 0) {
        // The button occupies the right end of the field, inside the ring.
        DrawEditBoxButton(
            dc, {field.Right - box.RightButtonWidth, field.Top, field.Right, field.Bottom}, s,
            box.RightButton);
    }
}

void TBarXOfficeXPTheme::DrawEditBoxButton(HDC dc, const gui::TRect& r, const TItemPaintState& s,
                                           const TEditButtonState& b) {
    TItemPaintState state = s;
    state.ItemOptions |= ioToolbarStyle;
    // State bits: 1 disables the button, 2 makes it hot (HoverKind 2), and 4 pushes it. For a spin
    // pair, 4 pushes the upper half and 8 the lower.
    state.Enabled = !(b.State & 1);
    state.HoverKind = (b.State & 2) ? 2 : 0;
    state.Pushed = b.State & 4;
    // The arrow colour comes from the combined state, with only bit 4 as pushed, so both halves
    // share it.
    const TColor arrow = ItemColors(state, false).Text;
    if (b.ButtonKind == 2) {
        // The split is rounded down: for top 0 and bottom 21, up covers 0 to 10 and down covers 10
        // to 21.
        const gui::TRect up{r.Left, r.Top, r.Right, (r.Top + r.Bottom) / 2};
        const gui::TRect down{r.Left, up.Bottom, r.Right, r.Bottom};
        TItemPaintState upper = state, lower = state;
        upper.Pushed = b.State & 4;
        lower.Pushed = b.State & 8;
        DrawItemButton(dc, up, upper);
        DrawItemButton(dc, down, lower);
        DrawScrollArrow(dc, up, 1, arrow);
        DrawScrollArrow(dc, down, 2, arrow);
        return;
    }
    DrawItemButton(dc, r, state);
    DrawScrollArrow(dc, r, 2, arrow);
}

void TBarXOfficeXPTheme::DrawPanelNonClient(HDC dc, const gui::TRect& r,
                                            const TPanelFrameState& f) {
    const TColor back = colors_.PanelBack;
    const int lightness = ColorLightness(SysColor(sciBtnFace));
    gui::TRect ring = r;
    // Dithering on low-colour or extreme faces takes up the outer pixel, so the octagon moves one
    // pixel in.
    if (ThemeEnv().LowColorDisplay || lightness < 50 || lightness > 254) {
        DitherRect(dc, r, back, colors_.Items[1].Text);
        ring = r.Inflate(-1, -1);
    }
    const auto octagon = Octagon(ring);
    PolygonEx(dc, std::span<const POINT>(octagon.data(), 8), back, back);
    if (!f.ShowCaption) return;
    const int height = ThemeEnv().Metrics.SmallCaptionHeight;
    const gui::TRect inner = ring.Inflate(-f.BorderSize.X, -f.BorderSize.Y);
    // A vertical caption runs down the left side, and a horizontal one across the top. Either is
    // one small-caption height thick, and a separator line marks its inner edge.
    const gui::TRect bar =
        f.VerticalCaption ? gui::TRect{inner.Left, inner.Top, inner.Left + height, inner.Bottom}
                          : gui::TRect{inner.Left, inner.Top, inner.Right, inner.Top + height};
    if (f.VerticalCaption) {
        DrawLineEx(dc, bar.Right, bar.Top, bar.Right, bar.Bottom, colors_.ToolbarSeparator);
    } else {
        DrawLineEx(dc, bar.Left, bar.Bottom, bar.Right, bar.Bottom, colors_.ToolbarSeparator);
    }
    gui::TRect text = bar;
    if (f.CloseButtonState & cbsShown) {
        // The close button is a square of the bar's thickness minus one. It sits at the top of a
        // vertical bar or the right end of a horizontal one.
        const int side = std::min(bar.Width(), bar.Height()) - 1;
        const gui::TRect button =
            f.VerticalCaption ? gui::TRect{bar.Left, bar.Top, bar.Left + side, bar.Top + side}
                              : gui::TRect{bar.Right - side, bar.Top, bar.Right, bar.Top + side};
        const int state = (f.CloseButtonState & cbsPressed) ? 3
                          : (f.CloseButtonState & cbsHot)   ? 4
                                                            : 0;
        const TItemColors& c = colors_.Items[static_cast<size_t>(state)];
        FrameAndFill(dc, button, c);
        DrawGlyphPattern(dc, button, 8, c.Text, kCloseBits, 7);
        // PanelCaptionRest shrinks the text rect so the caption does not run under the button.
        text = PanelCaptionRest(text, button, f.VerticalCaption);
    }
    DrawPanelCaption(dc, f, text, colors_.Items[0].Text);
}

}  // namespace toolbar
