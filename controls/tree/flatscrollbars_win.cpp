// The tree's standard scroll bars drawn flat over the system's.
#include <algorithm>

#include "controls/tree/drawing.h"
#include "controls/tree/helpers.h"
#include "controls/tree/scrollgeometry.h"

namespace controls::tree {

void DrawFlatScrollBars(HWND window, HDC dc, const gui::TRect& windowRect, DWORD exStyle,
                        DWORD style, bool trackingHorz, bool trackingVert, bool raised, int which) {
    // WS_BORDER wins over WS_EX_CLIENTEDGE; the bars are laid out inside that frame.
    const int edge = (style & WS_BORDER) != 0            ? GetSystemMetrics(SM_CXBORDER)
                     : (exStyle & WS_EX_CLIENTEDGE) != 0 ? GetSystemMetrics(SM_CXEDGE)
                                                         : 0;
    const bool horz = (style & WS_HSCROLL) != 0;
    const bool vert = (style & WS_VSCROLL) != 0;
    const bool left = (exStyle & WS_EX_LEFTSCROLLBAR) != 0;
    const int vWidth = GetSystemMetrics(SM_CXVSCROLL);
    const int hHeight = GetSystemMetrics(SM_CYHSCROLL);
    const gui::TRect inner = windowRect.Inflate(-edge, -edge);
    // The vertical bar stops above the horizontal one, so the corner square belongs to neither
    // bar.
    const gui::TRect vBar = left ? gui::TRect{inner.Left, inner.Top, inner.Left + vWidth,
                                              inner.Bottom - (horz ? hHeight : 0)}
                                 : gui::TRect{inner.Right - vWidth, inner.Top, inner.Right,
                                              inner.Bottom - (horz ? hHeight : 0)};
    const gui::TRect hBar{inner.Left + (vert && left ? vWidth : 0), inner.Bottom - hHeight,
                          inner.Right - (vert && !left ? vWidth : 0), inner.Bottom};
    // The corner is filled only when both bars exist and each has room.
    if (horz && vert && vBar.Height() > 0 && hBar.Width() > 0) {
        const gui::TRect corner{left ? inner.Left : inner.Right - vWidth, inner.Bottom - hHeight,
                                left ? inner.Left + vWidth : inner.Right, inner.Bottom};
        FillSolid(dc, corner.Left, corner.Top, gui::clBtnFace, corner.Height(), corner.Width());
    }
    auto bar = [&](bool vertical, const gui::TRect& r, bool tracking) {
        const int length = vertical ? r.Height() : r.Width();
        if (length <= 0) return;
        int button = vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
        // When the bar is too short for two full buttons, each button takes half; vertical rounds
        // down and horizontal rounds up, so length 25 gives 12 or 13.
        if (length < 2 * button) button = vertical ? length / 2 : (length + 1) / 2;
        auto span = [&](int from, int to) {
            return vertical ? gui::TRect{r.Left, r.Top + from, r.Right, r.Top + to}
                            : gui::TRect{r.Left + from, r.Top, r.Left + to, r.Bottom};
        };
        // While the thumb is being tracked the buttons are left alone and only the thumb is
        // redrawn.
        if (!tracking) {
            DrawScrollButtonFrame(dc, span(0, button), raised);
            DrawScrollButtonFrame(dc, span(length - button, length), raised);
        }
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        // Without scroll info the buttons stay drawn but no thumb is.
        if (!GetScrollInfo(window, vertical ? SB_VERT : SB_HORZ, &si)) return;
        const int range = si.nMax - si.nMin + 1;
        if (si.nPage == 0 || range <= 0) return;
        const int track = length - 2 * button;
        const int page = static_cast<int>(si.nPage);
        // The thumb takes the page's share of the track, but is at least half a button on Win98
        // and later, else 8 pixels. With track 99, page 10 and range 100 it is 10.
        int thumb = std::max(MulDivRound(page, track, range), IsWin98Up() ? button / 2 : 8);
        // A thumb that would fill the track is not drawn.
        if (thumb >= track) return;
        int offset;
        // A page covering the whole range pins the thumb to the start, one pixel shorter.
        if (page >= range) {
            offset = 0;
            --thumb;
        } else {
            // nTrackPos makes the thumb follow a drag in progress.
            const int p = tracking ? si.nTrackPos : si.nPos;
            // The last position, nMax - nPage + 1, gives offset track - thumb, so the thumb then
            // touches the far button.
            offset = MulDivRound(p - si.nMin, track - thumb, range - page);
        }
        // The thumb is drawn only when it lies wholly between the buttons.
        if (offset >= 0 && button + offset + thumb <= length - button)
            DrawScrollButtonFrame(dc, span(button + offset, button + offset + thumb), raised);
    };
    // `which` picks the bars, but a bar the style lacks is never drawn.
    if ((which == 1 || which == 3) && horz) bar(false, hBar, trackingHorz);
    if ((which == 2 || which == 3) && vert) bar(true, vBar, trackingVert);
}

}  // namespace controls::tree
