// The scroll bar's painting: each part in turn, by the owner's handler,
// the visual styles or the classic look.
#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/tree/drawing.h"
#include "controls/tree/scrollbar.h"
#include "gui/geometry_win.h"

namespace controls::tree {

namespace {

// Matches the four arrow buttons: the two end arrows and the two secondary ones.
bool IsButton(TGtScrollBarPart part) {
    return part == sbpLeftArrow || part == sbpRightArrow || part == sbpLeftSndArrow ||
           part == sbpRightSndArrow;
}

// Matches the track pieces on either side of the thumb, and sbpNowhere, the whole track when no
// thumb is drawn.
bool IsTrackArea(TGtScrollBarPart part) {
    return part == sbpLeftTop || part == sbpRightBottom || part == sbpNowhere;
}

// The 8 x 8 checkerboard of a colour and its lighter shade.
gui::TBrushHandle MakeBlendBrush(TRgb colour, TRgb lighter) {
    // The buffer holds the header followed by 64 32-bit pixels; with BI_RGB at 32 bits, no colour
    // table follows.
    std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + 8 * 8 * 4);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = 8;
    // A negative height makes the rows top-down, so row j of the buffer is row j of the pattern.
    header->biHeight = -8;
    header->biPlanes = 1;
    header->biBitCount = 32;
    header->biCompression = BI_RGB;
    auto* pixels = reinterpret_cast<uint32_t*>(dib.data() + sizeof(BITMAPINFOHEADER));
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            pixels[j * 8 + i] = common::DibPixelOf(((i ^ j) & 1) != 0 ? colour : lighter);
    return gui::TBrushHandle(CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS));
}

}  // namespace

// Holds what one Paint needs: the bar, its canvas and DC, the metrics and layout computed once,
// and whether visual styles and focus are in use.
struct TCustomGtScrollBar::Painter {
    TCustomGtScrollBar& bar;
    gui::TCanvas& canvas;
    HDC dc;
    TGtScrollMetrics m;
    TGtScrollBarLayout layout;
    bool themed;
    bool focused;

    void Run() {
        const std::pair<TGtScrollBarPart, gui::TRect> buttons[] = {
            {sbpLeftArrow, layout.LeftArrow},
            {sbpRightArrow, layout.RightArrow},
            {sbpLeftSndArrow, layout.LeftSndArrow},
            {sbpRightSndArrow, layout.RightSndArrow},
        };
        // Buttons are painted first, and an empty rectangle means an absent button, which is
        // skipped.
        for (const auto& [part, r] : buttons)
            if (!r.IsEmpty()) Part(part, r);
        // The pieces around the thumb and the thumb itself are drawn only when there is a thumb
        // and the bar is enabled; otherwise the whole track is drawn as sbpNowhere.
        if (layout.HasThumb && bar.Enabled()) {
            if (!layout.BeforeThumb.IsEmpty()) Part(sbpLeftTop, layout.BeforeThumb);
            Part(sbpThumb, layout.Thumb);
            if (!layout.AfterThumb.IsEmpty()) Part(sbpRightBottom, layout.AfterThumb);
        } else if (!layout.Track.IsEmpty()) {
            Part(sbpNowhere, layout.Track);
        }
    }

    void Part(TGtScrollBarPart part, const gui::TRect& r) {
        // sbpNowhere is never enabled, so a bar without a thumb paints its track disabled.
        const bool enabled = part != sbpNowhere && bar.PartCanAct(part);
        // The thumb counts as pressed while tracking. A button counts as pressed only while its
        // press is held and the pointer is still over it.
        const bool pressed = part == sbpThumb
                                 ? bar.tracking_
                                 : bar.pressing_ && bar.pressed_ == part && bar.hot_ == part;
        // Hover shows only while no button is held.
        const bool hot = bar.mouseInside_ && !bar.pressing_ && bar.hot_ == part;
        const bool raised = Raised(part, enabled, hot);
        if (bar.ownerDraw_ && bar.OnDrawPart) {
            bool defaultDraw = true;
            // Track areas pass the focus state where other parts pass raised. If the handler sets
            // defaultDraw to false the part ends there; otherwise default painting follows over
            // the owner's.
            bar.OnDrawPart(&bar, &canvas, r, part, enabled, IsTrackArea(part) ? focused : raised,
                           pressed, defaultDraw);
            if (!defaultDraw) return;
        }
        if (themed)
            Themed(part, r, !enabled ? 4 : pressed ? 3 : hot ? 2 : 1);
        else
            Classic(part, r, enabled, hot, pressed, raised);
    }

    bool Raised(TGtScrollBarPart part, bool enabled, bool hot) const {
        if (part == sbpThumb) {
            // The bar can scroll when its range is at least a page, e.g. Min 0, Max 100, Page 20.
            const bool scrollable = m.Max - m.Min >= m.Page;
            // A flat thumb still shows raised when focused with activeFlat_ off, or when hovered
            // on a bar that can scroll.
            return !bar.flat_ || (focused && !bar.activeFlat_) ||
                   (bar.mouseInside_ && bar.hot_ == sbpThumb && scrollable);
        }
        // Other flat parts show raised only when hot, enabled, and activeFlat_ is off.
        return !bar.flat_ || (hot && !bar.activeFlat_ && enabled);
    }

    // ---- visual styles -----------------------------------------------------------------------

    void Background(int part, int state, const gui::TRect& r) {
        gui::TThemeServices::Instance().DrawBackground(bar.Theme(), dc, part, state, r, nullptr);
    }

    void Track(int part, int state, const gui::TRect& r) {
        COLORREF colour;
        // When the theme gives a colour for the part, the rectangle is filled solid with it before
        // the themed background is drawn over it. FillSolid takes height before width.
        if (gui::TThemeServices::Instance().Color(bar.Theme(), part, state, 1601, colour))
            FillSolid(dc, r.Left, r.Top, RgbToColor(colour), r.Height(), r.Width());
        Background(part, state, r);
    }

    void Themed(TGtScrollBarPart part, const gui::TRect& r, int state) {
        const bool v = m.Vertical;
        switch (part) {
            case sbpLeftArrow:
                Background(v ? 3 : 2, 0, r);
                Background(1, (v ? 0 : 8) + state, r);
                break;
            case sbpRightArrow:
                Background(v ? 3 : 2, 0, r);
                Background(1, (v ? 4 : 12) + state, r);
                break;
            case sbpLeftSndArrow:
            case sbpRightSndArrow: {
                const bool left = part == sbpLeftSndArrow;
                // On a horizontal bar with sbkOpposite, each second button uses the other
                // direction's arrow states: the left one the right arrow's, the right one the left
                // arrow's.
                if (!v && bar.SecondBtnKind == sbkOpposite) {
                    Background(1, (left ? 12 : 8) + state, r);
                    break;
                }
                // Other second buttons draw a plain themed button and then their own glyphs,
                // enabled unless in state 4 and hot in state 2.
                Background(2, state, r);
                SecondaryGlyphs(part, r, state != 4, state == 2);
                break;
            }
            case sbpLeftTop:
                Track(v ? 7 : 5, state, r);
                break;
            case sbpRightBottom:
                Track(v ? 6 : 4, state, r);
                break;
            case sbpThumb: {
                Background(v ? 3 : 2, state, r);
                gui::TRect content;
                // The grip goes into the thumb's content rectangle only when drawBars_ is set and
                // the theme returns that rectangle.
                if (bar.drawBars_ && gui::TThemeServices::Instance().BackgroundContentRect(
                                         bar.Theme(), dc, v ? 3 : 2, state, r, content))
                    Background(v ? 9 : 8, state, content);
                break;
            }
            case sbpNowhere:
                // The track of a bar without a thumb is always drawn in state 4.
                Track(v ? 6 : 4, 4, r);
                break;
        }
    }

    // ---- the classic look ----------------------------------------------------------------------

    HBRUSH TrackBrush() {
        // Used so that a system-coloured bar blends only when the system scroll bar colour matches
        // the button face.
        const bool faceColoured = GetSysColor(COLOR_SCROLLBAR) == GetSysColor(COLOR_BTNFACE);
        // Blends when the bar blends its own colour, or when it uses the system colour and that
        // colour equals the face.
        if ((bar.blendBackground_ && !bar.systemBkColor_) || (bar.systemBkColor_ && faceColoured)) {
            // The brush is built once and cached on the bar. Its lighter shade is the button
            // highlight for a button-face bar, and otherwise is derived from the bar colour.
            if (!bar.blendBrush_) {
                const gui::TColor colour = bar.Color();
                const TRgb lighter = colour == gui::clBtnFace ? ColorToRgb(gui::clBtnHighlight)
                                                              : LighterShade(ColorToRgb(colour));
                bar.blendBrush_ = MakeBlendBrush(ColorToRgb(colour), lighter);
            }
            // If the brush could not be created, null is returned and the track is filled solid.
            if (bar.blendBrush_) return bar.blendBrush_.Get();
        }
        return nullptr;
    }

    void FillTrack(const gui::TRect& r) {
        if (HBRUSH brush = TrackBrush()) {
            const RECT rc = gui::ToRECT(r);
            // The pattern lines up with the bar, not the buffer.
            SetBrushOrgEx(dc, 0, 0, nullptr);
            FillRect(dc, &rc, brush);
            return;
        }
        // The solid fill uses the system scroll bar colour or the bar's own colour.
        const gui::TColor colour = bar.systemBkColor_ ? gui::clScrollBar : bar.Color();
        FillSolid(dc, r.Left, r.Top, colour, r.Height(), r.Width());
    }

    // Gives the shade for a held track piece: button shadow for a button-face bar, otherwise a
    // darker shade of the bar colour.
    gui::TColor Darker() const {
        const gui::TColor colour = bar.Color();
        return colour == gui::clBtnFace ? gui::clBtnShadow
                                        : RgbToColor(DarkerShade(ColorToRgb(colour)));
    }

    void Glyph(int direction, const gui::TRect& r, bool enabled, bool hot) {
        // The arrow keeps its enabled look when noDisableButtons_ is set, even on a disabled part.
        DrawArrow(canvas, direction, r, hot ? bar.arrowHotTrackColor_ : bar.arrowColor_,
                  enabled || bar.noDisableButtons_);
    }

    void SecondaryGlyphs(TGtScrollBarPart part, const gui::TRect& r, bool enabled, bool hot) {
        const bool v = m.Vertical;
        const bool left = part == sbpLeftSndArrow;
        const int back = v ? adUp : adLeft;
        const int forward = v ? adDown : adRight;
        if (bar.SecondBtnKind == sbkPage) {
            // Two glyphs pointing outwards, three pixels apart.
            const int direction = left ? back : forward;
            for (int shift : {-2, 1})
                Glyph(direction, v ? r.Offset(0, shift) : r.Offset(shift, 0), enabled, hot);
            return;
        }
        // Other second-button kinds draw one glyph pointing away from their own end: the left one
        // forward, the right one back.
        Glyph(left ? forward : back, r, enabled, hot);
    }

    void Classic(TGtScrollBarPart part, const gui::TRect& r, bool enabled, bool hot, bool pressed,
                 bool raised) {
        const bool v = m.Vertical;
        if (IsTrackArea(part)) {
            // A held track piece turns darker when changeColorsOnScroll_ is set; sbpNowhere never
            // does.
            if (pressed && bar.changeColorsOnScroll_ && part != sbpNowhere)
                FillSolid(dc, r.Left, r.Top, Darker(), r.Height(), r.Width());
            else
                FillTrack(r);
            return;
        }
        if (IsButton(part)) {
            // With arrow frames the button is face-filled and framed, and sunk while pressed;
            // without them it takes the track's fill.
            if (bar.drawArrowFrames_) {
                FillSolid(dc, r.Left, r.Top, bar.Color(), r.Height(), r.Width());
                DrawButtonFrame(dc, r, raised, bar.thinFrames_, bar.Color(), pressed);
            } else {
                FillTrack(r);
            }
            if (part == sbpLeftArrow)
                Glyph(v ? adUp : adLeft, r, enabled, hot);
            else if (part == sbpRightArrow)
                Glyph(v ? adDown : adRight, r, enabled, hot);
            else
                SecondaryGlyphs(part, r, enabled, hot);
            return;
        }
        // The thumb.
        FillSolid(dc, r.Left, r.Top, bar.Color(), r.Height(), r.Width());
        // The thumb's frame shows sunk while tracking unless noSunkenThumb_ is set.
        const bool sunk = bar.tracking_ && !bar.noSunkenThumb_;
        if (bar.drawFrames_) DrawButtonFrame(dc, r, raised, bar.thinFrames_, bar.Color(), sunk);
        const int length = v ? r.Height() : r.Width();
        const int thickness = v ? r.Width() : r.Height();
        // Grip lines stay inset from the thumb's sides by barOffset_, plus one when a frame is
        // drawn.
        const int inset = static_cast<int>(bar.barOffset_) + (bar.drawFrames_ ? 1 : 0);
        // A thumb too short or too thin gets no grip. With barOffset_ 2 and frames the inset is 3,
        // so the thickness must be at least 9 and the length over 14.
        if (!bar.drawBars_ || length <= 14 || thickness < 2 * inset + 3) return;
        // A sunk thumb moves its grip one pixel right and down.
        const int shift = sunk ? 1 : 0;
        const int centre = (v ? (r.Top + r.Bottom) : (r.Left + r.Right)) / 2;
        // Draws four one-pixel lines at the centre -3, -1, +1 and +3. A vertical thumb from 20 to
        // 60 has centre 40 and lines at 37, 39, 41 and 43.
        for (int d : {-3, -1, 1, 3}) {
            if (v)
                FillSolid(dc, r.Left + inset + shift, centre + d + shift, bar.barColor_, 1,
                          thickness - 2 * inset);
            else
                FillSolid(dc, centre + d + shift, r.Top + inset + shift, bar.barColor_,
                          thickness - 2 * inset, 1);
        }
    }
};

void TCustomGtScrollBar::Paint() {
    gui::TCanvas& canvas = Canvas();
    // The metrics are read once so that the layout and the painter work from the same values.
    const TGtScrollMetrics m = Metrics();
    Painter painter{*this,        canvas,   canvas.Handle(), m, LayoutScrollBar(m, thumbOffset_),
                    ThemeInUse(), Focused()};
    painter.Run();
}

}  // namespace controls::tree
