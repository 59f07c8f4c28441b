/*
 * Paints the default theme on Windows. Each painter either draws visual-style theme parts through
 * DrawPart while styles are in use, or draws the classic look with edges, solid fills, dithering
 * and system frame controls; flat menus change how menu bars and menu items are highlighted. The
 * painters share state only through ThemeEnv() and the colour fields set by RefreshColors. Several
 * build on one another: DrawChevronGlyph and DrawMenuItemBack first draw a button through
 * DrawItemButton, the classic DrawItemButton adds DrawDropArrow for combo part 3, and DrawEditBox
 * draws the frame, then the field, then DrawEditBoxButton.
 */
#include "controls/toolbar/themes/themedefault.h"

#include "controls/toolbar/themes/themedraw_win.h"
#include "controls/toolbar/themes/thememanager_win.h"
#include "gui/geometry_win.h"

namespace toolbar {

namespace {

using gui::clDefault;
using gui::clNone;

bool Styled() {
    return ThemeEnv().UsingVisualStyles;
}
bool Flat() {
    return ThemeEnv().FlatMenusActive;
}
bool MenuStyle(const TItemPaintState& s) {
    return !(s.ItemOptions & ioToolbarStyle);
}
bool IsKind(const TItemPaintState& s, int32_t kind) {
    return ViewKindOf(s.ViewType) == kind;
}

// Returns whether theme drawing succeeded; only DrawStatusBarPart uses the result, to fall back to
// classic drawing.
bool DrawPart(TThemeClass cls, HDC dc, int part, int state, const gui::TRect& r) {
    return SUCCEEDED(gui::TThemeServices::Instance().DrawBackground(ThemeHandle(cls), dc, part,
                                                                    state, r, nullptr));
}

// Disabled is tested first, then pushed, then checked, then hot, so a pushed and checked item
// takes the pushed state.
int ButtonPartState(const TItemPaintState& s) {
    const bool hot = IsHot(s);
    if (!s.Enabled) return s.HoverKind == 1 ? 2 : 4;
    if (s.Pushed) return 3;
    if (s.Checked) return hot ? 6 : 5;
    return hot ? 2 : 1;
}

// Paints the pattern at (1, 1) in the highlight and then in the shadow
// when disabled, else in `enabled`.
template <class Paint>
void Embossed(bool isEnabled, TColor enabled, Paint paint) {
    // Enabled glyphs are painted once. Disabled ones get a highlight copy one pixel down and
    // right, with the shadow copy drawn over it, so only the highlight's lower-right fringe shows.
    if (isEnabled) {
        paint(0, enabled);
        return;
    }
    paint(1, SysColor(sciBtnHighlight));
    paint(0, SysColor(sciBtnShadow));
}

// Frames r once for each colour, in list order, passing r by reference and true on every call.
void Rings(HDC dc, gui::TRect& r, std::initializer_list<TColor> colours) {
    for (TColor c : colours) FrameRectEx(dc, r, c, true);
}

}  // namespace

gui::TPoint TBarXDefaultTheme::GetImageShift(HDC, const TItemPaintState& s, IBarImageList*) {
    // Matches the one-pixel offset that DrawItemImage and DrawItemText give pushed or checked
    // items.
    return s.Pushed || s.Checked ? gui::TPoint{1, 1} : gui::TPoint{0, 0};
}

void TBarXTheme::DrawViewBackground(HDC dc, const gui::TRect&, const gui::TRect& clip,
                                    const gui::TRect& paint, TColor colour, int32_t viewType) {
    // The fill covers only the overlap of the clip and paint rectangles.
    const gui::TRect area{std::max(clip.Left, paint.Left), std::max(clip.Top, paint.Top),
                          std::min(clip.Right, paint.Right), std::min(clip.Bottom, paint.Bottom)};
    // clDefault means the view type's own fill colour.
    FillSolid(dc, area, colour == clDefault ? GetViewFillColor(viewType) : colour);
}

void TBarXDefaultTheme::DrawItemButton(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    const bool hot = IsHot(s);
    const bool menuBar = IsKind(s, vtMenuBar);
    if (Styled() && !menuBar) {
        static constexpr int kParts[4] = {1, 2, 3, 4};
        // Masking with 3 keeps the index inside the table for any ComboPart value.
        const int part = kParts[s.ComboPart & 3];
        const bool opaque = s.ViewType & vtItemsOpaque;
        // Opaque or designing items get a shadow outline of the part's region; for combo part 3
        // the region is taken one pixel to the left.
        if (opaque || (s.ItemOptions & ioDesigning)) {
            const gui::TRect area = s.ComboPart == 3 ? r.Offset(-1, 0) : r;
            gui::TRegionHandle region(gui::TThemeServices::Instance().BackgroundRegion(
                ThemeHandle(thToolbar), dc, part, 2, area));
            // When the theme yields no region, the plain rectangle is used instead.
            if (!region)
                region =
                    gui::TRegionHandle(CreateRectRgn(area.Left, area.Top, area.Right, area.Bottom));
            gui::TBrushHandle shadow(CreateSolidBrush(ToColorRef(SysColor(sciBtnShadow))));
            if (opaque) {
                gui::TBrushHandle face(CreateSolidBrush(ToColorRef(ThemeToolbarColor)));
                // Only opaque items get the face fill; designing transparent items get just the
                // outline.
                FillRgn(dc, region.Get(), face.Get());
            }
            FrameRgn(dc, region.Get(), shadow.Get(), 1, 1);
        }
        // The theme part is drawn last, over the fill and outline.
        DrawPart(thToolbar, dc, part, ButtonPartState(s), r);
        return;
    }
    const bool active = s.Enabled && (s.Pushed || s.Checked);
    // On a flat menu bar, the button is only a highlight fill while active or hot, with no edges.
    if (menuBar && Flat()) {
        if (active || hot) FillSolid(dc, r, SysColor(sciHighlight));
        return;
    }
    gui::TRect face = r;
    // Combo part 3 gives up 2 pixels on the right, except on a menu bar.
    if (s.ComboPart == 3 && !menuBar) face.Right -= 2;
    if (Flat() && (active || hot)) FillSolid(dc, face, ThemeToolbarColor);
    if (s.ViewType & vtItemsOpaque) {
        // The edge is raised only when hot, enabled and neither pushed nor checked; in every other
        // case it is flat.
        const bool raised = hot && s.Enabled && !s.Pushed && !s.Checked;
        gui::TRect edge = face;
        // An idle combo part 2 extends its edge one pixel to the right.
        if (s.ComboPart == 2 && !hot && !s.Pushed) edge.Right += 1;
        DrawEdgeEx(dc, edge, EDGE_RAISED,
                   BF_RECT | BF_MIDDLE | BF_ADJUST | (raised ? 0u : static_cast<UINT>(BF_FLAT)));
        // Enabled checked buttons that are not hot get the dithered face.
        if (s.Enabled && s.Checked && !hot) {
            DitherRect(dc, edge, ThemeToolbarColor, SysColor(sciBtnHighlight));
        }
    } else if (active) {
        gui::TRect inside = face;
        DrawEdgeEx(dc, inside, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        if (s.Checked && !s.Pushed && s.HoverKind == 0) {
            DitherRect(dc, inside, ThemeToolbarColor, SysColor(sciBtnHighlight));
        }
    } else if (hot || (s.ItemOptions & ioDesigning)) {
        gui::TRect edge = face;
        DrawEdgeEx(dc, edge, BDR_RAISEDINNER, BF_RECT);
    }
    // The classic path adds the arrow inside the narrowed face; the styled path returns before
    // this line.
    if (s.ComboPart == 3) DrawDropArrow(dc, face, s);
}

void TBarXDefaultTheme::DrawItemText(HDC dc, const gui::TRect& r, const TItemPaintState& s,
                                     std::u16string_view caption, uint32_t format, TColor colour) {
    if (colour == clDefault) colour = GetItemFontColor(s);
    // clDefault from GetItemFontColor is resolved first; an explicit clNone then falls through to
    // the device colour.
    if (colour == clNone) colour = clDefault;  // the device's own colour
    gui::TRect box = r;
    // Disabled menu-style items with HoverKind 1 skip both the offset and the emboss, so they are
    // drawn once in the given colour.
    if (!(!s.Enabled && MenuStyle(s) && s.HoverKind == 1)) {
        // Pushed or checked toolbar-style text shifts with its image, except on a flat menu bar,
        // where the highlight fill marks the state instead.
        if (s.Enabled && !MenuStyle(s) && (s.Pushed || s.Checked) &&
            !(IsKind(s, vtMenuBar) && Flat())) {
            box = box.Offset(1, 1);
        }
        // Classic disabled text: a highlight copy one pixel down and right, then the shadow colour
        // over it.
        if (!s.Enabled && !Styled()) {
            ThemeDrawText(dc, caption, box.Offset(1, 1), SysColor(sciBtnHighlight), format);
            colour = SysColor(sciBtnShadow);
        }
    }
    ThemeDrawText(dc, caption, box, colour, format);
}

void TBarXDefaultTheme::DrawCheckGlyph(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    if (s.ItemOptions & ioRadioItem) {
        // A radio item is a filled 5 by 5 dot in button text, surrounded by an unfilled 7 by 7
        // highlight ring.
        RoundRectEx(dc, {x - 2, y - 2, x + 3, y + 3}, SysColor(sciBtnText), SysColor(sciBtnText), 2,
                    2);
        RoundRectEx(dc, {x - 3, y - 3, x + 4, y + 4}, SysColor(sciBtnHighlight), clNone, 6, 6);
        return;
    }
    // The check mark polygon is closed by repeating its first point.
    const POINT mark[] = {{x - 3, y},     {x - 1, y + 2}, {x + 3, y - 2}, {x + 3, y - 1},
                          {x - 1, y + 3}, {x - 3, y + 1}, {x - 3, y}};
    const TColor c = s.Enabled ? SysColor(sciBtnText) : SysColor(sciGrayText);
    PolygonEx(dc, mark, c, c);
    // Only enabled marks get the highlight line along their lower outline; disabled marks stay
    // gray-text only.
    if (s.Enabled) {
        const POINT light[] = {
            {x - 4, y}, {x - 4, y + 1}, {x - 1, y + 4}, {x + 4, y - 1}, {x + 4, y - 3}};
        PolyLineEx(dc, light, SysColor(sciBtnHighlight));
    }
}

void TBarXDefaultTheme::DrawChevronGlyph(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    // The button is drawn first, and the glyph is painted over it.
    DrawItemButton(dc, r, s);
    const int shift = s.Pushed ? 1 : 0;
    Embossed(s.Enabled, SysColor(sciBtnText), [&](int d, TColor c) {
        if (s.IsVertical) {
            // Vertical chevrons sit in a 5-pixel column 9 to 4 pixels in from the right edge;
            // horizontal ones sit in a 5-pixel band starting 4 pixels down.
            const gui::TRect at{r.Right - 9, r.Top, r.Right - 4, r.Bottom};
            DrawGlyphPattern(dc, at.Offset(shift + d, shift + d), 5, c, kChevronVertBits, 8);
        } else {
            const gui::TRect at{r.Left, r.Top + 4, r.Right, r.Top + 9};
            DrawGlyphPattern(dc, at.Offset(shift + d, shift + d), 8, c, kChevronHorzBits, 5);
        }
    });
}

void TBarXDefaultTheme::DrawDropArrow(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2 - 1;
    // Pushed or checked arrows shift one pixel, except on combo part 3.
    if ((s.Pushed || s.Checked) && s.ComboPart != 3) {
        ++x;
        ++y;
    }
    // Menu-style items use button text and toolbar-style items use the menu text colour.
    const TColor enabled = MenuStyle(s) ? SysColor(sciBtnText) : ThemeEnv().MenuTextColor;
    Embossed(s.Enabled, enabled, [&](int d, TColor c) {
        if (s.IsVertical) {
            // The vertical arrow's tip points left to x - 2; the horizontal one points down to y +
            // 2.
            TriangleEx(dc, {x + d, y + 2 + d}, {x + d, y - 2 + d}, {x - 2 + d, y + d}, c);
        } else {
            TriangleEx(dc, {x - 2 + d, y + d}, {x + 2 + d, y + d}, {x + d, y + 2 + d}, c);
        }
    });
}

void TBarXDefaultTheme::DrawMenuItemBack(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    const int w = ThemeEnv().Metrics.MenuCheckWidth;
    const bool hot = IsHot(s);
    const bool split = s.ItemOptions & ioCombo;
    const bool imageArea = s.ImageWidth > 0 || s.Checked;
    // The hot area begins after the image gap and the popup margin; enabled split items also leave
    // out the w-pixel column on the right.
    gui::TRect rest{r.Left + GetMetricInt(tmiMenuImageGap) + s.PopupMargin, r.Top, r.Right,
                    r.Bottom};
    if (split && s.Enabled) rest.Right -= w;
    DrawMenuItemHot(dc, rest, s);
    if (split) {
        gui::TRect area{r.Right - w, r.Top, r.Right, r.Bottom};
        // The split column is sunken while enabled and hovered; otherwise it gets a left edge,
        // sunken when hot and etched when not.
        if (s.Enabled && s.HoverKind != 0) {
            DrawEdgeEx(dc, area, BDR_SUNKENOUTER, BF_RECT);
        } else {
            DrawEdgeEx(dc, area, hot ? EDGE_SUNKEN : EDGE_ETCHED, BF_LEFT);
        }
    }
    if (s.ItemOptions & ioSubmenu) {
        // With w = 15, the arrow's base sits at Right - 10 - 2 = Right - 12 and its tip points
        // right at x + 3.
        const int x = r.Right - 2 * w / 3 - 2, y = (r.Top + r.Bottom) / 2;
        TColor c = ThemeEnv().MenuTextColor;
        // Split items keep the menu text colour, because their arrow column lies outside the
        // highlighted area.
        if (hot && !split) c = SysColor(sciHighlightText);
        const auto arrow = [&](int d, TColor colour) {
            TriangleEx(dc, {x + d, y - 3 + d}, {x + d, y + 3 + d}, {x + 3 + d, y + d}, colour);
        };
        if (s.Enabled) {
            arrow(0, c);
        } else {
            // Disabled arrows get the emboss's highlight copy unless HoverKind is 1.
            if (s.HoverKind != 1) arrow(1, SysColor(sciBtnHighlight));
            arrow(0, SysColor(sciBtnShadow));
        }
    }
    // The image column is drawn as a toolbar-style button so that DrawItemButton takes its toolbar
    // path; under flat menus the column is filled with the toolbar colour first.
    if (s.Enabled && imageArea && (hot || s.Checked)) {
        const gui::TRect column{r.Left, r.Top, r.Left + s.PopupMargin, r.Bottom};
        if (Flat()) FillSolid(dc, column, ThemeToolbarColor);
        TItemPaintState button = s;
        button.ItemOptions |= ioToolbarStyle;
        DrawItemButton(dc, column, button);
    }
}

void TBarXDefaultTheme::DrawMenuItemHot(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    if (IsHot(s)) FillSolid(dc, r, SysColor(sciHighlight));
}

void TBarXDefaultTheme::DrawItemImage(HDC dc, const gui::TRect& r, const TItemPaintState& s,
                                      IBarImageList* images, int index) {
    const bool menuLine = IsKind(s, vtPopupMenu) && MenuStyle(s);
    const gui::TRect at = s.Pushed || s.Checked ? r.Offset(1, 1) : r;
    // The themed image path is used for menu lines under flat menus and for non-menu lines under
    // visual styles; everything else is drawn plainly.
    if ((Flat() && menuLine) || (Styled() && !menuLine)) {
        if (!s.Enabled) {
            DrawImageDimmed(dc, at, images, 0, index);
            return;
        }
        // A lightness below 100 behind a non-menu image counts as dark and is passed on to the
        // themed draw.
        const bool dark = !menuLine && IsDarkColor(GetImageBackColor(s), 100);
        if (s.Pushed || s.Checked || s.HoverKind != 0 || dark || ThemeEnv().ButtonFaceIsWhite ||
            ThemeEnv().LowColorDisplay) {
            DrawThemedImage(dc, at, images, dark, index);
        } else {
            // Idle images on ordinary faces are drawn faded by 178 towards the window colour.
            DrawImageFaded(dc, at, images, 178, SysColor(sciWindow), index);
        }
        return;
    }
    DrawImagePlain(dc, at, images, index, s.Enabled);
}

void TBarXDefaultTheme::DrawPopupNonClient(HDC dc, const gui::TRect& r, const TPopupFrameState& f) {
    gui::TRect ring = r;
    const int32_t kind = ViewKindOf(f.ViewType);
    // List popups: a window-frame ring, then two window-colour rings.
    if (kind == vtListPopup) {
        Rings(dc, ring, {SysColor(sciWindowFrame), SysColor(sciWindow), SysColor(sciWindow)});
    } else if (kind == vtToolboxPopup || !Flat()) {
        DrawEdgeEx(dc, ring, EDGE_RAISED, BF_RECT | BF_ADJUST);
        Rings(dc, ring, {kind == vtToolboxPopup ? ThemeToolbarColor : ThemeEnv().MenuColor});
    } else {
        // Flat menus: a shadow ring, then two menu-colour rings.
        Rings(dc, ring, {SysColor(sciBtnShadow), ThemeEnv().MenuColor, ThemeEnv().MenuColor});
    }
}

void TBarXDefaultTheme::DrawSeparatorLine(HDC dc, const gui::TRect& r, const TItemPaintState& s,
                                          bool horizontal, bool shortenEnds) {
    // Disabled separators draw nothing.
    if (!s.Enabled) return;
    if (Styled() && !IsKind(s, vtPopupMenu)) {
        DrawPart(thToolbar, dc, horizontal ? 5 : 6, 1, r);
        return;
    }
    // When shortened, line ends are cut by 1 pixel in floating views and 4 elsewhere; horizontal
    // menu-style separators are always cut by 12.
    int cut = shortenEnds ? ((s.ViewType & vtFloating) ? 1 : 4) : 0;
    if (horizontal && MenuStyle(s)) cut = 12;
    if (horizontal) {
        // A 2-pixel band centred across the rectangle carries the etched line.
        const int y = (r.Top + r.Bottom) / 2 - 1;
        gui::TRect line{r.Left + cut, y, r.Right - cut, y + 2};
        DrawEdgeEx(dc, line, EDGE_ETCHED, BF_TOP);
    } else {
        const int x = (r.Left + r.Right) / 2 - 1;
        gui::TRect line{x, r.Top + cut, x + 2, r.Bottom - cut};
        DrawEdgeEx(dc, line, EDGE_ETCHED, BF_LEFT);
    }
}

void TBarXDefaultTheme::DrawToolbarNonClient(HDC dc, const gui::TRect& r,
                                             const TToolbarFrameState& f) {
    const TColor colour = f.Color == clDefault ? GetViewFillColor(f.ViewType) : f.Color;
    gui::TRect area = r;
    if (f.BorderStyle == 1) {
        if (Styled()) {
            // clNone falls back to button face; with base 240, the light side is 255 (264 clamped)
            // and the dark side is 208.
            const TColor base = colour == clNone ? SysColor(sciBtnFace) : colour;
            Draw3DRect(dc, area, gui::MakeColor(ShiftColorChannels(base, 24)),
                       gui::MakeColor(ShiftColorChannels(base, -32)));
            // The fill goes inside the one-pixel 3D border.
            area = area.Inflate(-1, -1);
        } else {
            DrawEdgeEx(dc, area, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        }
    }
    FillSolid(dc, area, colour);
    if (!f.AllowDrag) return;
    const int size = DragHandleSize(f);
    const bool close = f.CloseButtonState & cbsShown;
    // The handle runs along the left edge, or the top of a vertical toolbar;
    // a close button takes its first square.
    const int start = close ? size : 0;
    if (f.DragHandleStyle != dhsNone) {
        if (Styled()) {
            if (f.IsVertical) {
                // The length is rounded down to a multiple of 4, plus 3: a width of 50 gives 48 +
                // 3 = 51. The horizontal case adds 1, so a height of 26 gives 25.
                const int length = (area.Width() - start) / 4 * 4 + 1 + 2;
                // The 6-pixel-thick handle is centred within the handle size.
                const int top = area.Top + (size - 6) / 2;
                DrawPart(thRebar, dc, 2, 0,
                         {area.Left + start, top, area.Left + start + length, top + 6});
            } else {
                const int length = (area.Height() - start) / 4 * 4 + 1;
                const int left = area.Left + (size - 6) / 2;
                DrawPart(thRebar, dc, 1, 0,
                         {left, area.Top + start, left + 6, area.Top + start + length});
            }
        } else {
            // Classic bars start 2 pixels in, or 3 (double) or 5 (single) when a close button is
            // shown; double bars are 3 wide and 3 apart.
            const int offset = !close ? 2 : (f.DragHandleStyle == dhsDouble ? 3 : 5);
            const int bars = f.DragHandleStyle == dhsDouble ? 2 : 1;
            for (int i = 0; i < bars; ++i) {
                gui::TRect bar = f.IsVertical
                                     ? gui::TRect{area.Left + start + 1, area.Top + offset + 3 * i,
                                                  area.Right - 1, area.Top + offset + 3 * i + 3}
                                     : gui::TRect{area.Left + offset + 3 * i, area.Top + start + 1,
                                                  area.Left + offset + 3 * i + 3, area.Bottom - 1};
                DrawEdgeEx(dc, bar, BDR_RAISEDINNER, BF_RECT);
            }
        }
    }
    if (close) {
        const int trim = Styled() ? 1 : 2;
        // The close rectangle is made absolute by r's origin, trimmed at the bottom, and moved
        // along the toolbar by the same trim.
        gui::TRect button = DockedCloseButtonRect(f).Offset(r.Left, r.Top);
        button.Bottom -= trim;
        button = f.IsVertical ? button.Offset(0, trim) : button.Offset(trim, 0);
        const bool pressed = f.CloseButtonState & cbsPressed;
        const bool hot = f.CloseButtonState & cbsHot;
        if (Styled()) {
            DrawPart(thToolbar, dc, 1, pressed ? 3 : hot ? 2 : 1, button);
        } else if (pressed) {
            gui::TRect edge = button;
            DrawEdgeEx(dc, edge, BDR_SUNKENOUTER, BF_RECT);
        } else if (hot) {
            gui::TRect edge = button;
            DrawEdgeEx(dc, edge, BDR_RAISEDINNER, BF_RECT);
        }
        // A pressed glyph shifts one pixel down and right.
        DrawGlyphPattern(dc, pressed ? button.Offset(1, 1) : button, 7, SysColor(sciBtnText),
                         kToolbarCloseBits, 7);
    }
}

void TBarXDefaultTheme::DrawFloatingFrame(HDC dc, const gui::TRect& r,
                                          const TFloatingFrameState& f) {
    const int captionHeight = ThemeEnv().Metrics.SmallCaptionHeight;
    // The caption is the part of the inner rectangle above the client height.
    const gui::TRect inner = r.Inflate(-f.BorderSize.X, -f.BorderSize.Y);
    gui::TRect caption{inner.Left, inner.Top, inner.Right, inner.Bottom - f.ClientHeight};
    const bool closeShown = f.CloseButtonState & cbsShown;
    // The close button is a square at the right end of the caption.
    gui::TRect button{caption.Right - caption.Height(), caption.Top, caption.Right, caption.Bottom};
    if (Styled()) {
        const int state = f.Active ? 1 : 2;
        // Only when the border is requested are the bottom, the top through the caption height,
        // the left and the right drawn.
        if (f.RedrawParts & rpBorder) {
            DrawPart(thWindow, dc, 12, state, {r.Left, inner.Bottom, r.Right, r.Bottom});
            DrawPart(thWindow, dc, 2, state, {r.Left, r.Top, r.Right, inner.Top + captionHeight});
            DrawPart(thWindow, dc, 10, state, {r.Left, inner.Top, inner.Left, inner.Bottom});
            DrawPart(thWindow, dc, 11, state, {inner.Right, inner.Top, r.Right, inner.Bottom});
        }
        // Caption text needs a non-null caption and is narrowed by the close button when one is
        // shown.
        if (f.ShowCaption && (f.RedrawParts & rpCaption) && f.Caption != nullptr) {
            // The previous font is selected back after drawing.
            HGDIOBJ old = SelectObject(dc, SmallCaptionFont());
            gui::TRect text = caption;
            if (closeShown) text.Right -= caption.Height();
            ThemeDrawText(dc, f.Caption, text,
                          SysColor(f.Active ? sciCaptionText : sciInactiveCaptionText),
                          tfVCenter | DT_SINGLELINE | tfEndEllipsis | tfHidePrefix);
            SelectObject(dc, old);
        }
        if (f.ShowCaption && closeShown) {
            const int state = (f.CloseButtonState & cbsPressed) ? 3
                              : (f.CloseButtonState & cbsHot)   ? 2
                                                                : 1;
            DrawPart(thWindow, dc, 19, state, button.Inflate(-2, -2));
        }
        return;
    }
    if (f.RedrawParts & rpBorder) {
        gui::TRect edge = r;
        DrawEdgeEx(dc, edge, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    if (!f.ShowCaption) return;
    BOOL gradient = FALSE;
    // gradient stays FALSE if the query fails.
    SystemParametersInfoW(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
    if (f.RedrawParts & rpCaption) {
        // The bar stops one pixel short of the caption bottom; that row is filled with button
        // face.
        gui::TRect bar{caption.Left, caption.Top, caption.Right, caption.Bottom - 1};
        if (closeShown) bar.Right -= caption.Height();
        const RECT rc = gui::ToRECT(bar);
        UINT flags =
            DC_SMALLCAP | DC_TEXT | (f.Active ? DC_ACTIVE : 0u) | (gradient ? DC_GRADIENT : 0u);
        HWND window = f.WindowHandle;
        // DrawCaption is only called when there is a window handle.
        if (window != nullptr) DrawCaption(window, dc, &rc, flags);
        FillSolid(dc, {caption.Left, caption.Bottom - 1, caption.Right, caption.Bottom},
                  SysColor(sciBtnFace));
    }
    if (closeShown) {
        // The button background matches the caption colour: the gradient end colour when gradients
        // are on, otherwise the plain caption colour.
        const TSysColorIndex fill =
            gradient ? (f.Active ? sciGradientActiveCaption : sciGradientInactiveCaption)
                     : (f.Active ? sciActiveCaption : sciInactiveCaption);
        // The background is filled whenever a close button is shown; the frame control is drawn
        // only when rpCloseButton is requested.
        FillSolid(dc, {button.Left, button.Top, button.Right, button.Bottom - 1}, SysColor(fill));
        if (f.RedrawParts & rpCloseButton) {
            RECT rc = gui::ToRECT(button.Inflate(-2, -2));
            DrawFrameControl(
                dc, &rc, DFC_CAPTION,
                DFCS_CAPTIONCLOSE | ((f.CloseButtonState & cbsPressed) ? DFCS_PUSHED : 0u));
        }
    }
}

void TBarXDefaultTheme::DrawDockArea(HDC dc, const gui::TRect&, const gui::TRect& dock,
                                     int position) {
    // Classic dock areas draw nothing.
    if (!Styled()) return;
    gui::TRect area = dock;
    // Positions 3 and 4 extend one pixel further down.
    if (position == 3 || position == 4) area.Bottom += 1;
    DrawPart(thRebar, dc, 0, 0, area);
}

void TBarXDefaultTheme::DrawEditItemFrame(HDC dc, const gui::TRect& r, const TItemPaintState& s) {
    const bool active = IsHot(s) || s.Pushed || s.Checked;
    const bool opaque = s.ViewType & vtItemsOpaque;
    gui::TRect ring = r;
    if (Styled()) {
        // Styled frames get an outer ring (shadow when opaque, toolbar colour otherwise), the
        // combo border part while active or designing, and a window-colour frame 2 pixels in.
        Rings(dc, ring, {opaque ? SysColor(sciBtnShadow) : ThemeToolbarColor});
        if (active || (s.ItemOptions & ioDesigning)) DrawPart(thComboBox, dc, 0, 0, ring);
        gui::TRect inner = r.Inflate(-2, -2);
        FrameRectEx(dc, inner, SysColor(sciWindow), false);
        return;
    }
    // Opaque classic frames are sunken while active and flat one pixel in otherwise.
    if (opaque) {
        if (active) {
            DrawEdgeEx(dc, ring, EDGE_SUNKEN, BF_RECT);
        } else {
            gui::TRect inset = r.Inflate(-1, -1);
            DrawEdgeEx(dc, inset, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
        }
        return;
    }
    // Transparent classic frames get a sunken border while active or designing, otherwise they
    // shrink by one pixel; both then add a toolbar-colour ring and a window-colour ring.
    if (active || (s.ItemOptions & ioDesigning)) {
        DrawEdgeEx(dc, ring, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    } else {
        ring = ring.Inflate(-1, -1);
    }
    Rings(dc, ring, {ThemeToolbarColor, SysColor(sciWindow)});
}

void TBarXDefaultTheme::DrawEditBox(HDC dc, const gui::TRect& r, const TItemPaintState& s,
                                    const TEditBoxState& box) {
    // The frame is drawn first, so the field fill and the button sit inside it.
    DrawEditItemFrame(dc, r, s);
    const gui::TRect field =
        r.Inflate(-GetMetricInt(tmiEditFrameInset), -GetMetricInt(tmiEditFrameInset));
    if (box.FillField) FillSolid(dc, field, SysColor(sciWindow));
    if (box.RightButtonWidth > 0) {
        // The button occupies the rightmost RightButtonWidth pixels of the field.
        DrawEditBoxButton(
            dc, {field.Right - box.RightButtonWidth, field.Top, field.Right, field.Bottom}, s,
            box.RightButton);
    }
}

void TBarXDefaultTheme::DrawEditBoxButton(HDC dc, const gui::TRect& r, const TItemPaintState&,
                                          const TEditButtonState& b) {
    // Bit 1 outranks bit 4, which outranks bit 2: State 6 gives 3, and State 3 gives 4.
    const int state = (b.State & 1) ? 4 : (b.State & 4) ? 3 : (b.State & 2) ? 2 : 1;
    const bool hot = b.State & 2;
    const TColor arrow = hot ? ThemeEnv().MenuTextColor : SysColor(sciBtnText);
    // Kind 2 splits the button into two halves; styled halves switch individually to state 3
    // through bit 4 (upper) and bit 8 (lower).
    if (b.ButtonKind == 2) {
        const gui::TRect up{r.Left, r.Top, r.Right, (r.Top + r.Bottom) / 2};
        const gui::TRect down{r.Left, up.Bottom, r.Right, r.Bottom};
        if (Styled()) {
            DrawPart(thSpin, dc, 1, (b.State & 4) ? 3 : state, up);
            DrawPart(thSpin, dc, 2, (b.State & 8) ? 3 : state, down);
            return;
        }
        // Classic drawing puts a shadow line down the left edge, then the arrows.
        DrawLineEx(dc, r.Left, r.Top, r.Left, r.Bottom, SysColor(sciBtnShadow));
        DrawScrollArrow(dc, up, 1, arrow);
        DrawScrollArrow(dc, down, 2, arrow);
        return;
    }
    if (Styled()) {
        DrawPart(thComboBox, dc, 1, state, r);
        return;
    }
    DrawLineEx(dc, r.Left, r.Top, r.Left, r.Bottom, SysColor(sciBtnShadow));
    // The single arrow moves one pixel right, clear of the line.
    DrawScrollArrow(dc, r.Offset(1, 0), 2, arrow);
}

void TBarXDefaultTheme::DrawMdiButton(HDC dc, const gui::TRect& r, const TItemPaintState& s,
                                      int kind) {
    static constexpr int kParts[4] = {20, 16, 0, 22};
    static constexpr UINT kCaptionButtons[4] = {DFCS_CAPTIONCLOSE, DFCS_CAPTIONMIN, DFCS_CAPTIONMAX,
                                                DFCS_CAPTIONRESTORE};
    // Kinds outside 0..3 draw nothing, which keeps both table lookups in range.
    if (kind < 0 || kind > 3) return;
    if (Styled()) {
        // Kind 2 maps to part 0, so nothing is drawn for it while styled.
        if (kParts[kind] != 0)
            DrawPart(thWindow, dc, kParts[kind], s.Pushed ? 3 : IsHot(s) ? 2 : 1, r);
        return;
    }
    RECT rc = gui::ToRECT(r);
    DrawFrameControl(dc, &rc, DFC_CAPTION, kCaptionButtons[kind] | (s.Pushed ? DFCS_PUSHED : 0u));
}

void TBarXDefaultTheme::DrawScrollArrowButton(HDC dc, const gui::TRect& r, int arrow, bool hot) {
    if (Styled()) {
        DrawPart(thToolbar, dc, 1, hot ? 3 : 2, r);
        DrawScrollArrow(dc, r, arrow, SysColor(sciBtnText));
        return;
    }
    static constexpr UINT kScroll[5] = {DFCS_SCROLLUP, DFCS_SCROLLUP, DFCS_SCROLLDOWN,
                                        DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT};
    RECT rc = gui::ToRECT(r);
    DrawFrameControl(
        dc, &rc, DFC_SCROLL,
        kScroll[(arrow >= 1 && arrow <= 4) ? arrow : 0] | (hot ? DFCS_PUSHED | DFCS_FLAT : 0u));
}

void TBarXDefaultTheme::DrawCheckOrRadio(HDC dc, const gui::TRect& r, int kind, int state, int) {
    const bool checked = state & cfChecked, mixed = state & cfMixed;
    const bool disabled = state & cfDisabled, hot = state & cfHot, pressed = state & cfPressed;
    if (Styled()) {
        // The mixed base applies only to kind 1; the offset ranks disabled over pressed over hot,
        // so checked and hot gives 5 + 1 = 6.
        const int base = kind == 1 && mixed ? 9 : checked ? 5 : 1;
        const int offset = disabled ? 3 : pressed ? 2 : hot ? 1 : 0;
        DrawPart(thButton, dc, kind == 1 ? 3 : 2, base + offset, r);
        return;
    }
    RECT rc = gui::ToRECT(r);
    // Classic drawing has no mixed state, so a mixed box is drawn checked.
    DrawFrameControl(dc, &rc, DFC_BUTTON,
                     (kind == 1 ? DFCS_BUTTONCHECK : DFCS_BUTTONRADIO) |
                         (checked || mixed ? DFCS_CHECKED : 0u) | (pressed ? DFCS_PUSHED : 0u) |
                         (disabled ? DFCS_INACTIVE : 0u));
}

void TBarXDefaultTheme::DrawStatusBarPart(HDC dc, const gui::TRect& r, int part) {
    // Classic drawing is used when styles are off or the theme draw fails.
    if (Styled() && DrawPart(thStatus, dc, part, 0, r)) return;
    switch (part) {
        case 0:
            FillSolid(dc, r, ThemeStatusColor);
            break;
        case 1:
        case 2:
            Draw3DRect(dc, r, SysColor(sciBtnShadow), SysColor(sciBtnHighlight));
            break;
        default: {
            // Three grip groups at d = 2, 6 and 10 from the bottom-right corner, each a highlight
            // diagonal followed by two shadow diagonals 1 and 2 pixels further out.
            for (int i = 0; i < 3; ++i) {
                const int d = 4 * i + 2;
                DrawLineEx(dc, r.Right - d, r.Bottom, r.Right, r.Bottom - d,
                           SysColor(sciBtnHighlight));
                DrawLineEx(dc, r.Right - d - 1, r.Bottom, r.Right, r.Bottom - d - 1,
                           SysColor(sciBtnShadow));
                DrawLineEx(dc, r.Right - d - 2, r.Bottom, r.Right, r.Bottom - d - 2,
                           SysColor(sciBtnShadow));
            }
        }
    }
}

void TBarXDefaultTheme::DrawPanelNonClient(HDC dc, const gui::TRect& r, const TPanelFrameState& f) {
    gui::TRect ring = r;
    // Two rings around the panel, then a caption bar SmallCaptionHeight thick along the left edge
    // (vertical) or the top.
    Rings(dc, ring, {ThemeToolbarColor, SysColor(sciWindow)});
    if (!f.ShowCaption) return;
    const int height = ThemeEnv().Metrics.SmallCaptionHeight;
    gui::TRect bar = f.VerticalCaption
                         ? gui::TRect{ring.Left, ring.Top, ring.Left + height, ring.Bottom}
                         : gui::TRect{ring.Left, ring.Top, ring.Right, ring.Top + height};
    gui::TRect edge = bar;
    DrawEdgeEx(dc, edge, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    if (Styled()) {
        // A gradient from 12 above to 12 below the toolbar colour, running in the caption's
        // direction.
        GradFill(dc, edge, gui::MakeColor(ShiftColorChannels(ThemeToolbarColor, 12)),
                 f.VerticalCaption, gui::MakeColor(ShiftColorChannels(ThemeToolbarColor, -12)));
    } else {
        FillSolid(dc, edge, ThemeToolbarColor);
    }
    gui::TRect text = edge;
    if (f.CloseButtonState & cbsShown) {
        // The close button is a square at the top of a vertical caption or at the right end of a
        // horizontal one.
        const gui::TRect button =
            f.VerticalCaption
                ? gui::TRect{edge.Left, edge.Top, edge.Right, edge.Top + edge.Width()}
                : gui::TRect{edge.Right - edge.Height(), edge.Top, edge.Right, edge.Bottom};
        if (f.CloseButtonState & (cbsHot | cbsPressed)) {
            gui::TRect e = button;
            DrawEdgeEx(dc, e, (f.CloseButtonState & cbsPressed) ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
                       BF_RECT);
        }
        DrawGlyphPattern(dc, button, 7, SysColor(sciBtnText), kPanelCloseBits, 6);
        // The caption text is limited to what PanelCaptionRest leaves beside the button.
        text = PanelCaptionRest(text, button, f.VerticalCaption);
    }
    DrawPanelCaption(dc, f, text, SysColor(sciBtnText));
}

}  // namespace toolbar
