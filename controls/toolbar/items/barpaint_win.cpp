// The classic look of the item viewers: system colours and edges, the
// check mark, radio bullet, submenu arrow, separators and the chevron.

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "controls/common/textdraw.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/items/barpaint_win.h"
#include "controls/toolbar/items/barpaintplan.h"
#include "controls/toolbar/items/barview.h"
#include "gui/geometry_win.h"

namespace toolbar {

namespace {

// Draws a system edge of the given kind around r, on all four sides unless flags name fewer.
void Edge(HDC dc, gui::TRect r, UINT edge, UINT flags = BF_RECT) {
    RECT rect = gui::ToRECT(r);
    DrawEdge(dc, &rect, edge, flags);
}

// The clBtnFace / clBtnHighlight dither of a checked button.
void FillDither(HDC dc, const gui::TRect& r) {
    // A monochrome pattern brush paints its set and clear bits in the DC's text and background
    // colours, so those two are set just for this fill, and TSaveDC brings the caller's colours
    // back.
    gui::TBrushHandle brush = CreateHalftoneBrush();
    gui::TSaveDC saved(dc);
    SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
    SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT rect = gui::ToRECT(r);
    FillRect(dc, &rect, brush.Get());
}

// System colour brushes are owned by the system, so nothing is created or freed here.
void FillSys(HDC dc, const gui::TRect& r, int colour) {
    RECT rect = gui::ToRECT(r);
    FillRect(dc, &rect, GetSysColorBrush(colour));
}

// A one-bit pattern drawn in a system colour through DSPDxax.
void DrawPattern(HDC dc, const uint8_t* rows, int x, int y, int width, int height, int colour) {
    // CreateBitmap expects each scan line of a monochrome bitmap padded to 16 bits, so each
    // pattern byte is widened into its own WORD. Only width by height of the 8x8 mask is copied to
    // dc.
    std::array<WORD, 8> words{};
    for (int i = 0; i < 8; ++i) words[static_cast<size_t>(i)] = rows[i];
    gui::TBitmapHandle mask(CreateBitmap(8, 8, 1, 1, words.data()));
    gui::TDCHandle memory(CreateCompatibleDC(dc));
    gui::TSelectObject selectMask(memory.Get(), mask.Get());
    gui::TSaveDC saved(dc);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    SelectObject(dc, GetSysColorBrush(colour));
    BitBlt(dc, x, y, width, height, memory.Get(), 0, 0, 0x00E20746);
}

// Three lines, each shorter by one pixel at both ends, make a 5 by 3 triangle pointing down, or a
// 3 by 5 one pointing right. LineTo leaves out its end point, so row 0 covers x to x + 4.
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
    // A disabled arrow is embossed: a highlight copy one pixel down and right, then the shadow
    // copy over it.
    if (enabled) {
        DrawTriangle(dc, x, y, down, fontColour);
        return;
    }
    DrawTriangle(dc, x + 1, y + 1, down, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTriangle(dc, x, y, down, GetSysColor(COLOR_BTNSHADOW));
}

// The mask is a square the height of r, so the rectangle's width does not change the glyph's size.
void DrawMenuArrow(HDC dc, const gui::TRect& r, COLORREF colour) {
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
    BitBlt(dc, r.Left, r.Top, size, size, memory.Get(), 0, 0, 0x00E20746);
}

// The points are offsets from (cx, cy). This helper shadows the GDI function of the same name, so
// the call below names the global one explicitly.
void Polyline(HDC dc, int cx, int cy, std::initializer_list<POINT> points, int colour) {
    std::vector<POINT> moved;
    for (POINT p : points) moved.push_back({cx + p.x, cy + p.y});
    gui::TPenHandle pen(CreatePen(PS_SOLID, 1, GetSysColor(colour)));
    gui::TSelectObject usePen(dc, pen.Get());
    ::Polyline(dc, moved.data(), static_cast<int>(moved.size()));
}

// The mark is centred on the column. cx and cy are integer midpoints, so an even-sized column puts
// them right of and below the true centre.
void DrawCheck(HDC dc, const gui::TRect& column, bool radio) {
    const int cx = (column.Left + column.Right) / 2;
    const int cy = (column.Top + column.Bottom) / 2;
    // The radio bullet is a 7x7 highlight outline drawn with a null brush, then a filled 5x5 dot
    // in the button text colour inside it. TSaveDC puts back the pen and brush selected here.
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
    // The check is a dark outline around (cx - 2, cy + 1) with a highlight stroke just outside it
    // along the left and bottom.
    const int x = cx - 2, y = cy + 1;
    Polyline(dc, x, y, {{-2, -2}, {0, 0}, {4, -4}, {4, -3}, {0, 1}, {-2, -1}, {-2, -2}},
             COLOR_BTNTEXT);
    Polyline(dc, x, y, {{-3, -2}, {-3, -1}, {0, 2}, {5, -3}, {5, -5}}, COLOR_BTNHIGHLIGHT);
}

// By TClassicEdge.
constexpr std::array<UINT, 3> kEdges{BDR_RAISEDINNER, BDR_SUNKENOUTER, EDGE_ETCHED};

}  // namespace

// The answer is cached in the context, so only the first call during one paint asks the system,
// and later viewers reuse it.
bool TBarPaintContext::AppActive() {
    if (!appActive_) appActive_ = HasActiveWindow();
    return *appActive_;
}

// Gathers everything the classic plan needs into plain facts, so PlanClassicItemPaint can work out
// rectangles without touching the item, the view or a DC.
TClassicItemFacts TBarItemViewer::ClassicPaintFacts(const gui::TRect& r, bool isSelected,
                                                    bool isPushed) {
    TBarCustomItem* item = Item();
    TBarView* view = View();
    IBarImageList* images = EffectiveImageList();
    TClassicItemFacts f;
    f.Client = r;
    f.ToolbarStyle = UsesToolbarStyle();
    f.VerticalView = view->Orientation() == boVertical;
    f.Split = item->HasItemStyle(styleSplitButton);
    f.Submenu = item->HasItemStyle(styleSubmenu);
    // The drop arrow is shown only on submenu items, and then only for split buttons or when
    // tboDropdownArrow is set.
    f.Arrow = f.Submenu && (f.Split || item->EffectiveOptions().Contains(tboDropdownArrow));
    // While the view is customizing, disabled items are planned and drawn as enabled.
    f.Enabled = item->Enabled() || view->Customizing();
    f.Selected = isSelected;
    f.Pushed = isPushed;
    f.ViewCapture = view->Capture();
    f.Checked = item->Checked();
    f.Radio = item->RadioItem();
    f.ImageShown = ImageShown();
    f.HasImages = images != nullptr;
    if (images != nullptr) f.ImageSize = {images->Width(), images->Height()};
    f.ImageAbove = IsRotated() || item->EffectiveOptions().Contains(tboImageAboveCaption);
    f.ShowsCaption = ShowsCaption();
    // A shortcut column exists only in menu style and only when there is shortcut text to show.
    f.ShortCut = !f.ToolbarStyle && !item->ShortCutDisplayText().empty();
    // The accelerator prefix is hidden only when the view style hides accelerators and tracking
    // has not made them visible.
    f.HidePrefix =
        !view->HasTrackingFlag(tsAccelsVisible) && (view->ViewStyle() & vsHiddenAccels) != 0;
    f.MenuCheckWidth = MenuCheckWidth();
    return f;
}

void TBarItemViewer::PaintViewer(TBarPaintContext& context, const gui::TRect& r, bool isSelected,
                                 bool isPushed, bool useDisabledShadow) {
    HDC dc = context.Dc();
    const TClassicItemFacts facts = ClassicPaintFacts(r, isSelected, isPushed);
    // The colour is read before any step changes the DC, so the drop arrow uses the caller's text
    // colour.
    const COLORREF fontColour = GetTextColor(dc);
    // Text is drawn transparent, bold for the default item, from the first
    // thing drawn after the button's frame and arrow or the line's fill.
    gui::TFontHandle boldFont;
    // boldFont is declared before selectBold, so C++ destroys selectBold first when the method
    // returns.
    std::optional<gui::TSelectObject> selectBold;
    // Runs at most once per paint, because std::exchange returns the old flag. It sets a
    // transparent background and, for tboDefault items, selects a bold copy of the current font.
    auto textSetUp = [&, done = false]() mutable {
        if (std::exchange(done, true)) return;
        SetBkMode(dc, TRANSPARENT);
        if (!Item()->EffectiveOptions().Contains(tboDefault)) return;
        LOGFONTW font{};
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
        font.lfWeight = FW_BOLD;
        boldFont = gui::TFontHandle(CreateFontIndirectW(&font));
        selectBold.emplace(dc, boldFont.Get());
    };
    // Steps are drawn in plan order, so later ones paint over earlier ones. Text set-up waits
    // until the first step that is not a frame, dither, drop arrow or selection fill.
    for (const TClassicPaintItem& p : PlanClassicItemPaint(facts)) {
        if (p.Op != TClassicOp::Edge && p.Op != TClassicOp::Dither &&
            p.Op != TClassicOp::DropArrow && p.Op != TClassicOp::SelectionFill)
            textSetUp();
        switch (p.Op) {
            case TClassicOp::Edge:
                // The step's edge kind is used directly as an index into kEdges, so it has to fall
                // within the three entries.
                Edge(dc, p.Rect, kEdges[static_cast<size_t>(p.Edge)],
                     p.Sides == TClassicSides::Left ? BF_LEFT : BF_RECT);
                break;
            case TClassicOp::Dither:
                FillDither(dc, p.Rect);
                break;
            case TClassicOp::DropArrow:
                DrawArrow(dc, p.Rect.Left, p.Rect.Top, true, facts.Enabled, fontColour);
                break;
            case TClassicOp::SelectionFill:
                // With flat menus enabled the selection uses the menu highlight colour; otherwise
                // it uses the general highlight colour.
                FillSys(dc, p.Rect, FlatMenusEnabled() ? COLOR_MENUHILIGHT : COLOR_HIGHLIGHT);
                break;
            case TClassicOp::Caption:
                DrawCaption(context, p.Rect, p.TextFlags, useDisabledShadow, CaptionText());
                break;
            case TClassicOp::ShortCut:
                DrawCaption(context, p.Rect, p.TextFlags, useDisabledShadow,
                            Item()->ShortCutDisplayText());
                break;
            case TClassicOp::MenuArrow:
                // A disabled submenu arrow is embossed like the drop arrow: a highlight copy one
                // pixel down and right, then the shadow copy on top.
                if (facts.Enabled) {
                    DrawMenuArrow(dc, p.Rect, GetTextColor(dc));
                } else {
                    DrawMenuArrow(dc, p.Rect.Offset(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
                    DrawMenuArrow(dc, p.Rect, GetSysColor(COLOR_BTNSHADOW));
                }
                break;
            case TClassicOp::Image:
                EffectiveImageList()->Draw(context, p.Rect.Left, p.Rect.Top, Item()->ImageIndex(),
                                           facts.Enabled);
                break;
            case TClassicOp::Check:
                DrawCheck(dc, p.Rect, p.Radio);
                break;
        }
    }
    // This final call does the set-up even when the plan held only frames, fills and a drop arrow.
    textSetUp();
}

// Rotated viewers go through DrawRotatedText and all others through DrawTextWide, with the same
// rectangle and format.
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
    // The disabled shadow draws the text twice, a highlight copy offset by (1, 1) and then a
    // shadow copy in place. The text colour is then restored.
    const COLORREF saved = GetTextColor(dc);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    draw(r.Offset(1, 1));
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    draw(r);
    SetTextColor(dc, saved);
}

void TBarSeparatorItemViewer::PaintViewer(TBarPaintContext& context, const gui::TRect& r, bool,
                                          bool, bool) {
    auto* separator = dynamic_cast<TBarSeparatorItem*>(Item());
    // A blank separator draws nothing at all.
    if (separator != nullptr && separator->Blank()) return;
    HDC dc = context.Dc();
    const bool menuStyle = !UsesToolbarStyle();
    const bool vertical = View()->Orientation() == boVertical;
    // The line is vertical for a normal separator in a horizontal toolbar and for a line break in
    // a menu or vertical view; otherwise it is horizontal. Coordinates are taken from r's width
    // and height, so a 6x22 separator gets its line at x = 2.
    if ((menuStyle || vertical) == LineBreak) {
        gui::TRect line{r.Width() / 2 - 1, r.Top, r.Right, r.Bottom};
        if (LineBreak) line = {line.Left, line.Top + 4, line.Right, line.Bottom - 4};
        Edge(dc, line, EDGE_ETCHED, BF_LEFT);
        return;
    }
    // Horizontal lines stop short of both ends: 12 pixels in menus, 4 for a toolbar line break,
    // and 1 for a line break in a floating view.
    int inset = 0;
    if (menuStyle)
        inset = 12;
    else if (LineBreak)
        inset = View()->Orientation() == boFloating ? 1 : 4;
    const int y = r.Height() / 2 - 1;
    Edge(dc, {r.Left + inset, y, r.Right - inset, r.Bottom}, EDGE_ETCHED, BF_TOP);
}

// kDown is used in vertical toolbars and kRight otherwise. The pattern sits near the top-right
// corner vertically and the top-left horizontally, and moves one pixel down and right while
// pushed.
void TBarChevronItemViewer::PaintViewer(TBarPaintContext& context, const gui::TRect& r,
                                        bool isSelected, bool isPushed, bool) {
    static constexpr uint8_t kRight[8] = {0xCC, 0x66, 0x33, 0x66, 0xCC, 0, 0, 0};
    static constexpr uint8_t kDown[8] = {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20};
    HDC dc = context.Dc();
    const bool enabled = Item()->Enabled();
    // A disabled chevron gets no frame. An enabled one is sunken while pushed and raised while
    // hovered.
    if (enabled) {
        if (isPushed)
            Edge(dc, r, BDR_SUNKENOUTER);
        else if (isSelected)
            Edge(dc, r, BDR_RAISEDINNER);
    }
    const bool vertical = View()->Orientation() == boVertical;
    const int shift = isPushed ? 1 : 0;
    const int x = (vertical ? r.Right - 9 : r.Left + 2) + shift;
    const int y = (vertical ? r.Top + 2 : r.Top + 4) + shift;
    const int width = vertical ? 5 : 8, height = vertical ? 8 : 5;
    const uint8_t* rows = vertical ? kDown : kRight;
    // A disabled glyph is a highlight copy one pixel lower with the shadow copy over it.
    if (enabled) {
        DrawPattern(dc, rows, x, y, width, height, COLOR_BTNTEXT);
    } else {
        DrawPattern(dc, rows, x, y + 1, width, height, COLOR_BTNHIGHLIGHT);
        DrawPattern(dc, rows, x, y, width, height, COLOR_BTNSHADOW);
    }
}

}  // namespace toolbar
