// The viewer's display and input: layout to its width, the panel and the
// bars, painting, scrolling, the mouse and the keys.
#include <algorithm>
#include <cstdlib>

#include "controls/common/timers.h"
#include "controls/html/formcontrols_win.h"
#include "controls/html/forms.h"
#include "controls/html/htmlview_win.h"
#include "controls/html/imageobj.h"
#include "gui/screen.h"
#include "runtime/properties.h"

namespace html {

namespace {

constexpr int32_t kLineStep = 16;
constexpr int32_t kHorzStep = 15;
constexpr int32_t kMaxHorzExtent = 6000;
constexpr int kAutoScrollMs = 100;
constexpr int kOverTimerMs = 200;
// Middle-button mode: distances from where it started, and the steps.
constexpr int32_t kMiddleNear = 20;
constexpr int32_t kMiddleFar = 60;
constexpr int32_t kMiddleSlowStep = 8;
constexpr int32_t kMiddleFastStep = 32;
// Selection drag: beyond this distance outside the panel the step is 8 lines.
constexpr int32_t kSelectFar = 15;

// The system's vertical scroll bar width, used as the thickness of both bars and as the room a
// vertical bar takes from the layout width.
int ScrollBarWidth() {
    return GetSystemMetrics(SM_CXVSCROLL);
}

// ASCII digits and letters are word characters, and so is any byte of 192 or above. Spaces,
// punctuation and bytes 128 to 191 end a word.
bool IsWordChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || u >= 192;
}

}  // namespace

// ---- the paint panel -------------------------------------------------------------------

GUI_BEGIN_MESSAGE_MAP(TPaintPanel)
GUI_MESSAGE(WM_LBUTTONDBLCLK, WMLButtonDblClk)
GUI_MESSAGE(gui::CM_MOUSELEAVE, CMMouseLeave)
GUI_END_MESSAGE_MAP

TPaintPanel::TPaintPanel(runtime::TComponent* owner, ThtmlView* viewer)
    : TPanel(owner), viewer_(viewer) {}

// An empty clip box skips the paint. Otherwise the clip box, in panel coordinates, is the area the
// viewer paints.
void TPaintPanel::Paint() {
    HDC dc = Canvas().Handle();
    RECT box{};
    if (GetClipBox(dc, &box) == NULLREGION) return;
    viewer_->HTMLPaint(dc, {box.left, box.top, box.right, box.bottom});
}

// A display palette, when there is one, is selected and realized into the device context before
// the base paints. The local restore object puts the old palette back and ends the paint on every
// way out, exceptions included. WParam 0 means this handler called BeginPaint; otherwise the
// message already carries the device context.
void TPaintPanel::PaintHandler(gui::TMessage& msg) {
    const HPALETTE palette = DisplayPaletteHandle();
    if (palette == nullptr) return TPanel::PaintHandler(msg);
    PAINTSTRUCT ps{};
    const bool own = msg.WParam == 0;
    HDC dc = own ? BeginPaint(WindowHandle(), &ps) : reinterpret_cast<HDC>(msg.WParam);
    const HPALETTE old = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    struct TRestore {
        HWND Window;
        HDC Dc;
        HPALETTE Old;
        const PAINTSTRUCT* Ps;
        ~TRestore() {
            SelectPalette(Dc, Old, TRUE);
            if (Ps != nullptr) EndPaint(Window, Ps);
        }
    } restore{WindowHandle(), dc, old, own ? &ps : nullptr};
    // The base paints the device context it is handed, clipped to its
    // clip box, which BeginPaint made the region to paint.
    gui::TMessage inner = msg;
    inner.WParam = reinterpret_cast<WPARAM>(dc);
    TPanel::PaintHandler(inner);
}

// The drop is accepted by default only when the viewer has a drag-over handler; that handler may
// change the answer.
void TPaintPanel::DragOver(runtime::TObject* source, int x, int y, gui::TDragState state,
                           bool& accept) {
    accept = static_cast<bool>(viewer_->OnDragOver);
    viewer_->OnDragOver(viewer_, source, x, y, state, accept);
}

void TPaintPanel::DragDrop(runtime::TObject* source, int x, int y) {
    viewer_->OnDragDrop(viewer_, source, x, y);
}

void TPaintPanel::MouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                            int y) {
    TPanel::MouseDown(button, shift, x, y);
    viewer_->HTMLMouseDown(button, shift, x, y);
}

// The flag set here is cleared by CMMouseLeave. It lets the hover timer tell whether the pointer
// is still over the panel.
void TPaintPanel::MouseMove(runtime::TShiftState shift, int x, int y) {
    mouseInside_ = true;
    TPanel::MouseMove(shift, x, y);
    viewer_->HTMLMouseMove(shift, x, y);
}

void TPaintPanel::MouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y) {
    TPanel::MouseUp(button, shift, x, y);
    viewer_->HTMLMouseUp(button, shift, x, y);
}

// The coordinates are signed 16-bit values, so a point left of or above the panel stays negative.
// Only Shift and Ctrl are passed on.
void TPaintPanel::WMLButtonDblClk(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    const int x = static_cast<short>(LOWORD(msg.LParam));
    const int y = static_cast<short>(HIWORD(msg.LParam));
    runtime::TShiftState shift;
    if (msg.WParam & MK_SHIFT) shift.Include(runtime::ssShift);
    if (msg.WParam & MK_CONTROL) shift.Include(runtime::ssCtrl);
    viewer_->HTMLDoubleClick(shift, x, y);
}

void TPaintPanel::CMMouseLeave(gui::TMessage& msg) {
    mouseInside_ = false;
    GUI_INHERITED(msg);
}

// ---- the 32-bit scroll bar ------------------------------------------------------------

GUI_BEGIN_MESSAGE_MAP(T32ScrollBar)
GUI_MESSAGE(gui::CN_HSCROLL, CNScroll)
GUI_MESSAGE(gui::CN_VSCROLL, CNScroll)
GUI_END_MESSAGE_MAP

T32ScrollBar::T32ScrollBar(runtime::TComponent* owner) : TScrollBar(owner) {}

// top is the highest position that still shows a whole page. For example, min 0, max 1000 and page
// 301 give top 700, so a request for 900 becomes 700. A page below 1 counts as 1, so top is max.
// Nothing is applied again when the bar has been applied and no value changed.
void T32ScrollBar::SetParams32(int32_t position, int32_t min, int32_t max, int32_t page,
                               bool disableNoScroll) {
    const int32_t top = std::max(min, max - std::max(page, 1) + 1);
    position = std::clamp(position, min, top);
    if (applied_ && position == position_ && min == min_ && max == max_ && page == page_ &&
        disableNoScroll == disableNoScroll_)
        return;
    position_ = position;
    min_ = min;
    max_ = max;
    page_ = page;
    disableNoScroll_ = disableNoScroll;
    Apply(false);
}

void T32ScrollBar::RestorePosition(int32_t position) {
    SetParams32(position, min_, max_, page_, disableNoScroll_);
}

void T32ScrollBar::WriteMax(int32_t max) {
    SetParams32(position_, min_, max, page_, disableNoScroll_);
}

// Without a window the values are only stored. applied_ goes false so that a later call with the
// same values is not skipped, and CreateHandleDone applies them once the window exists.
void T32ScrollBar::Apply(bool force) {
    if (!HandleAllocated()) {
        applied_ = false;
        return;
    }
    (void)force;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // SIF_DISABLENOSCROLL keeps the bar visible but disabled when the range fits the page.
    info.fMask = SIF_ALL | (disableNoScroll_ ? SIF_DISABLENOSCROLL : 0);
    info.nMin = min_;
    info.nMax = max_;
    info.nPage = static_cast<UINT>(std::max(page_, 0));
    info.nPos = position_;
    // Painting the bar costs more than the page's own paint (under Wine
    // about 10 ms): it paints with the next update, and only when its thumb
    // or state changed, which a step through a long page often does not.
    SCROLLBARINFO before{};
    before.cbSize = sizeof before;
    const bool known = GetScrollBarInfo(WindowHandle(), OBJID_CLIENT, &before) != FALSE;
    SetScrollInfo(WindowHandle(), SB_CTL, &info, FALSE);
    SCROLLBARINFO after{};
    after.cbSize = sizeof after;
    // If either query fails, the bar is invalidated anyway.
    if (!known || !GetScrollBarInfo(WindowHandle(), OBJID_CLIENT, &after) ||
        before.xyThumbTop != after.xyThumbTop || before.xyThumbBottom != after.xyThumbBottom ||
        !std::equal(std::begin(before.rgstate), std::end(before.rgstate),
                    std::begin(after.rgstate)))
        InvalidateRect(WindowHandle(), nullptr, FALSE);
    applied_ = true;
}

void T32ScrollBar::CreateHandleDone() {
    TScrollBar::CreateHandleDone();
    Apply(true);
}

// Passes the scroll code (the low word, such as SB_LINEDOWN) to OnScrollRequest. Without a handler
// the notification does nothing.
void T32ScrollBar::CNScroll(gui::TMessage& msg) {
    if (OnScrollRequest) OnScrollRequest(LOWORD(msg.WParam));
}

// ---- layout -------------------------------------------------------------------------

GUI_BEGIN_MESSAGE_MAP(ThtmlView)
GUI_MESSAGE(WM_SIZE, WMSize)
GUI_MESSAGE(WM_GETDLGCODE, WMGetDlgCode)
GUI_MESSAGE(kFormSubmitMessage, WMFormSubmit)
GUI_END_MESSAGE_MAP

int32_t ThtmlView::FrameWidth() const {
    return borderStyle_ == htNone ? 0 : 2;
}

int32_t ThtmlView::PanelHeight() const {
    return paintPanel_->Height();
}

// A 2000-pixel document in a 500-pixel panel gives 1500. A document shorter than the panel gives
// 0.
int32_t ThtmlView::MaxScroll() const {
    return std::max(0, docHeight_ - PanelHeight());
}

int32_t ThtmlView::ClampScroll(int32_t y) const {
    return std::clamp(y, 0, MaxScroll());
}

// The layout width is the control width minus the frame allowance, both side margins and, when
// vertical bars are allowed, a bar's width, even if no bar will show. For example, 800 wide with a
// border, 10-pixel margins and a 17-pixel bar gives 800-3-20-17 = 760. At least 1 is passed. The
// document height adds the margin height once, or twice with vertical bars.
void ThtmlView::DoLogic() {
    maxHorzExtent_ = 0;
    const int32_t frame = borderStyle_ == htNone ? 1 : 3;
    const bool vertical = scrollBars_ == gui::ssVertical || scrollBars_ == gui::ssBoth;
    int32_t width = Width() - frame - 2 * workMarginWidth_;
    if (vertical) width -= ScrollBarWidth();
    int32_t curs = 0;
    int32_t widest = 0;
    const int32_t height =
        sections_->DoLogic(*measure_, workMarginHeight_, std::max(width, 1), widest, curs);
    maxHorzExtent_ = widest;
    docHeight_ = height + (vertical ? 2 : 1) * marginHeight_;
    DoScrollBars();
    if (Cursor() == gui::crIBeam) SetCursor(crHtmlText);
}

void ThtmlView::DoScrollBars() {
    maxHorzExtent_ = std::min(maxHorzExtent_, kMaxHorzExtent);
    const int32_t frame = FrameWidth();
    const int32_t offset = frame == 0 ? 0 : 1;
    borderPanel_->SetVisible(frame != 0);
    const int32_t w = Width(), h = Height(), b = ScrollBarWidth();
    const bool showV = htOptions_.Contains(htShowVScroll);
    const bool vertical = scrollBars_ == gui::ssVertical || scrollBars_ == gui::ssBoth;
    bool needV = false, showVert = false, showHorz = false;
    // No bar shows when bars are off, or when htShowVScroll is not set and the document fits both
    // ways.
    if (scrollBars_ == gui::ssNone ||
        (!showV && docHeight_ < h - frame && w - frame >= maxHorzExtent_)) {
    } else if (scrollBars_ == gui::ssHorizontal) {
        showHorz = w - frame < maxHorzExtent_;
    } else {
        // The vertical bar is needed when the document is taller than the client area. With both
        // bars allowed, it is also needed when a horizontal bar would take its height away. For
        // example, with h 600, frame 2 and bar 17, a 590-pixel document fits 598 but not 581, once
        // the width overflows.
        needV =
            docHeight_ >= h - frame || (scrollBars_ == gui::ssBoth && docHeight_ >= h - frame - b &&
                                        w - b - frame < maxHorzExtent_);
        showVert = needV || showV;
        if (scrollBars_ == gui::ssBoth)
            showHorz = w - frame < maxHorzExtent_ || (showVert && w - b - frame < maxHorzExtent_);
    }
    // The panel leaves room for the vertical bar whenever that bar shows or htShowVScroll forces
    // it.
    const int32_t pw = std::max(0, w - frame - (showVert || (showV && vertical) ? b : 0));
    const int32_t ph = std::max(0, h - frame - (showHorz ? b : 0));
    paintPanel_->SetBounds(offset, offset, pw, ph);

    hScrollBar_->SetBounds(offset, offset + ph, pw, b);
    hScrollBar_->SetLargeChange(std::max(1, pw - 20));
    // Each of these is a trip to the bar's window: only a new range or page
    // makes them.
    const int32_t hMax = std::max({maxHorzExtent_, pw, 0});
    if (hScrollBar_->Max() != hMax || hScrollBar_->PageSize() != pw || hScrollBar_->Min() != 0) {
        hScrollBar_->SetPageSize(0);
        hScrollBar_->SetParams(hScrollBar_->Position(), 0, hMax);
        hScrollBar_->SetPageSize(pw);
    }
    hScrollBar_->SetVisible(showHorz);

    vScrollBar_->SetBounds(offset + pw, offset, b, ph);
    // A page step is one line shorter than the panel, so one line of the old view stays in sight.
    // For example, a 500-pixel panel steps 484.
    vScrollBar_->SetLargeChange(ph - kLineStep);
    // With page ph+1, the bar's top position equals MaxScroll. For example, a 2000-pixel document
    // and a 500-pixel panel give page 501 and top 2000-501+1 = 1500.
    vScrollBar_->SetParams32(vScrollBar_->Position32(), 0, docHeight_, ph + 1, showV);
    // With htShowVScroll the bar can show while disabled, because the document fits.
    vScrollBar_->SetEnabled(needV);
    vScrollBar_->SetVisible(showVert);
}

// While the component is loading nothing is laid out. While processing, or with an empty document,
// only the bars are fitted to the current size.
bool ThtmlView::CanRelayout() {
    if (ComponentState().Contains(runtime::csLoading)) return false;
    if (processing_ || sections_->Count() == 0) {
        DoScrollBars();
        return false;
    }
    return true;
}

// The reading position is taken before the layout changes line heights and is restored afterwards.
// A document that now fits the panel goes to the top.
void ThtmlView::LayoutKeepingPosition() {
    const TPosition position = PositionNow();
    DoLogic();
    if (docHeight_ <= PanelHeight())
        ScrollTo(0);
    else
        RestorePosition(position);
    paintPanel_->Invalidate();
}

void ThtmlView::Relayout() {
    if (CanRelayout()) LayoutKeepingPosition();
}

void ThtmlView::WMSize(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    if (!CanRelayout()) return;
    LayoutKeepingPosition();
    // Reclamps the horizontal position against the new range and panel width.
    ScrollHorz(hScrollBar_->Position());
}

// Asks the dialog manager to pass arrow keys to KeyDown instead of using them to move focus.
void ThtmlView::WMGetDlgCode(gui::TMessage& msg) {
    msg.Result = DLGC_WANTARROWS;
}

// ---- painting -----------------------------------------------------------------------

void ThtmlView::HTMLPaint(HDC dc, const gui::TRect& clip) {
    if (layoutBusy_) return;
    // The background tiles are painted first and the document is painted over them.
    PaintBackgroundImage(dc, clip);
    TGdiCanvas canvas(dc, *measure_);
    PaintDocument(canvas, clip);
}

void ThtmlView::PaintDocument(THtmlCanvas& canvas, const gui::TRect& clip) {
    // The document is drawn with its x origin at the margin less the horizontal scroll position,
    // limited to the panel's area.
    const gui::TRect area = clip.Intersect({0, 0, paintPanel_->Width(), paintPanel_->Height()});
    if (area.IsEmpty()) return;
    sections_->Draw(canvas, area, kMaxHorzExtent, workMarginWidth_ - hScrollBar_->Position(),
                    workMarginHeight_);
}

HPALETTE ThtmlView::PaletteQuery() {
    Invalidate();
    paintPanel_->Invalidate();
    return DisplayPaletteHandle();
}

void ThtmlView::Repaint() {
    // The paint shows again the form controls it reaches.
    for (TFormControlObj* c : sections_->FormControlList) c->Hide();
    paintPanel_->Invalidate();
    TWinControl::Repaint();
}

// ---- scrolling ----------------------------------------------------------------------

void ThtmlView::ScrollTo(int32_t y) {
    // Jumps repaint the whole panel. ScrollStep is the cheaper path for short moves.
    y = ClampScroll(y);
    vScrollBar_->RestorePosition(y);
    sections_->SetYOffset(y);
    paintPanel_->Invalidate();
}

// Moves the view to y: a move shorter than the panel scrolls the pixels
// already painted and paints the strip that came into view.
void ThtmlView::ScrollStep(int32_t y) {
    // For example, with YOff 100 and a target of 116, delta is 16. The painted pixels move up 16,
    // and only the 16-pixel strip at the bottom is invalidated. Update paints that strip at once
    // instead of waiting.
    y = ClampScroll(y);
    const int32_t delta = y - sections_->YOff;
    if (delta == 0) return;
    vScrollBar_->RestorePosition(y);
    sections_->SetYOffset(y);
    // Without a window, or when the move is at least a panel high, none of the painted pixels stay
    // in view, so all of it repaints.
    if (paintPanel_->HandleAllocated() && std::abs(delta) < PanelHeight()) {
        ScrollWindowEx(paintPanel_->WindowHandle(), 0, -delta, nullptr, nullptr, nullptr, nullptr,
                       SW_INVALIDATE);
        paintPanel_->Update();
    } else {
        paintPanel_->Invalidate();
    }
}

void ThtmlView::ScrollHorz(int32_t x) {
    // The position is kept between 0 and the range less the panel width. For example, a range of
    // 1200 and an 800-pixel panel give 0 to 400.
    x = std::clamp(x, 0, std::max(0, hScrollBar_->Max() - paintPanel_->Width()));
    if (x == hScrollBar_->Position()) return;
    hScrollBar_->SetPosition(x);
    paintPanel_->Invalidate();
}

// Maps bar codes to a target that ScrollStep clamps. Codes not listed, such as the end-of-scroll
// notice, do nothing.
void ThtmlView::VScrollRequest(UINT code) {
    const int32_t pos = sections_->YOff;
    const int32_t page = vScrollBar_->LargeChange();
    int32_t y = pos;
    switch (code) {
        case SB_LINEUP:
            y = pos - kLineStep;
            break;
        case SB_LINEDOWN:
            y = pos + kLineStep;
            break;
        case SB_PAGEUP:
            y = pos - page;
            break;
        case SB_PAGEDOWN:
            y = pos + page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_TRACKPOS;
            // The track position is read from the bar as a full 32-bit value, not from the
            // message.
            GetScrollInfo(vScrollBar_->WindowHandle(), SB_CTL, &info);
            y = info.nTrackPos;
            break;
        }
        case SB_TOP:
            y = 0;
            break;
        case SB_BOTTOM:
            y = MaxScroll();
            break;
        default:
            return;
    }
    ScrollStep(y);
}

void ThtmlView::KeyDown(uint16_t& key, runtime::TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // A key that the base consumed comes back as 0.
    if (key == 0) return;
    // In middle-button mode, any key only ends the mode.
    if (middleScrollMode_) {
        EndMiddleScroll();
        return;
    }
    const int32_t pos = sections_->YOff;
    int32_t y = pos;
    switch (key) {
        case VK_PRIOR:
            y = pos - vScrollBar_->LargeChange();
            break;
        case VK_NEXT:
            y = pos + vScrollBar_->LargeChange();
            break;
        case VK_HOME:
            y = 0;
            break;
        case VK_END:
            // End asks for the document height, which ClampScroll brings down to MaxScroll.
            y = docHeight_;
            break;
        case VK_UP:
            y = pos - kLineStep;
            break;
        case VK_DOWN:
            y = pos + kLineStep;
            break;
        case VK_LEFT:
            ScrollHorz(hScrollBar_->Position() - kHorzStep);
            return;
        case VK_RIGHT:
            ScrollHorz(hScrollBar_->Position() + kHorzStep);
            return;
        default:
            return;
    }
    y = ClampScroll(y);
    // Only a full one-line step takes the partial repaint. For example, at YOff 10 Up clamps to 0,
    // which moves 10 and repaints everything.
    if (std::abs(y - pos) == kLineStep)
        ScrollStep(y);
    else
        ScrollTo(y);
}

bool ThtmlView::DoMouseWheel(runtime::TShiftState shift, int wheelDelta, gui::TPoint mousePos) {
    if (TWinControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    // Half the wheel delta in pixels. One notch of 120 forward moves the view 60 pixels up. The
    // wheel is always reported as handled.
    ScrollStep(sections_->YOff - wheelDelta / 2);
    return true;
}

// ---- the mouse ----------------------------------------------------------------------

gui::TPoint ThtmlView::DocPoint(int x, int y) const {
    // Panel to document: for example, margin 10, no horizontal scroll and YOff 300 turn (50,20)
    // into (40,320).
    return {x - workMarginWidth_ + hScrollBar_->Position(), y + sections_->YOff};
}

void ThtmlView::SetPanelCursor(gui::TCursor cursor) {
    // Returning when the cursor is unchanged avoids sending a cursor message on every mouse move.
    if (paintPanel_->Cursor() == cursor) return;
    paintPanel_->SetCursor(cursor);
    // The system set the cursor before the move that changed it reached the
    // panel: under the pointer the new one shows now, not a move later.
    POINT p;
    if (paintPanel_->HandleAllocated() && GetCursorPos(&p) &&
        WindowFromPoint(p) == paintPanel_->Handle())
        SendMessageW(paintPanel_->Handle(), WM_SETCURSOR, WPARAM(paintPanel_->Handle()),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

// SelB can lie after SelE. SelB 40 and SelE 25 give start 25 and length 15.
int32_t ThtmlView::SelStart() const {
    return std::min(sections_->SelB, sections_->SelE);
}

int32_t ThtmlView::SelLength() const {
    return std::abs(sections_->SelE - sections_->SelB);
}

// Any press ends middle-button mode. A middle press starts it, remembers the y, and captures the
// mouse so that moves outside the panel still arrive. A left press collapses the selection to the
// text position under the pointer; a negative position leaves the selection as it was.
void ThtmlView::HTMLMouseDown(runtime::TMouseButton button, runtime::TShiftState, int x, int y) {
    if (CanFocus()) SetFocus();
    hotSpotFromMouse_ = false;
    lastMouse_ = {x, y};
    if (middleScrollMode_) {
        EndMiddleScroll();
        return;
    }
    if (button == runtime::mbMiddle) {
        middleScrollMode_ = true;
        middleY_ = y;
        SetPanelCursor(crHtmlUpDown);
        paintPanel_->SetMouseCapture(true);
        return;
    }
    if (button != runtime::mbLeft) return;
    leftButtonDown_ = true;
    mouseSelecting_ = true;
    const gui::TPoint p = DocPoint(x, y);
    bool inText = false;
    int32_t caretHt = 0, caretX = 0, caretY = 0;
    selectAnchor_ = sections_->FindCursor(p.X, p.Y, inText, caretHt, caretX, caretY);
    if (selectAnchor_ >= 0 && !noSelect_) {
        sections_->SelB = sections_->SelE = selectAnchor_;
        sections_->CaretPos = selectAnchor_;
        paintPanel_->Invalidate();
    }
}

void ThtmlView::HTMLMouseMove(runtime::TShiftState shift, int x, int y) {
    lastMouse_ = {x, y};
    if (middleScrollMode_) {
        // Past 20 pixels from the start point the timer runs; AutoScrollTick picks the speed.
        if (std::abs(y - middleY_) > kMiddleNear) StartAutoScroll();
        return;
    }
    // Image hover events go out first, and their answer decides the arrow cursor.
    const bool overImage = ImageMouseMove(shift, x, y);
    TUrlTarget link;
    const gui::TPoint p = DocPoint(x, y);
    const bool overLink = sections_->UrlAt(p.X, p.Y, link);
    // An image button takes clicks as a link does; a picture that answers
    // the image events shows the arrow, not the text cursor.
    SetPanelCursor(overLink || sections_->UrlFormControl ? crHtmlHand
                   : overImage                           ? gui::crArrow
                                                         : Cursor());
    // The hover timer runs while the pointer is over a link and stops when it moves off one.
    if (overLink)
        StartOverTimer();
    else if (overTimerOn_) {
        controls::common::Timers().Stop(OverTimerId());
        overTimerOn_ = false;
    }
    // OnHotSpotCovered fires only when the link or its target differs from the last one reported.
    if (link.Url != url_ || link.Target != target_) {
        url_ = link.Url;
        target_ = link.Target;
        OnHotSpotCovered(this, url_);
    }
    if (leftButtonDown_ && mouseSelecting_ && !noSelect_) {
        // Dragging above or below the panel starts the timer that scrolls and keeps extending the
        // selection.
        if (y < 0 || y >= PanelHeight()) StartAutoScroll();
        ExtendSelection(x, y);
    }
}

void ThtmlView::HTMLMouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                            int y) {
    lastMouse_ = {x, y};
    if (middleScrollMode_) {
        // A middle release at the press's y leaves the mode on. Any other release ends it.
        if (button != runtime::mbMiddle || y != middleY_) EndMiddleScroll();
        return;
    }
    // The right-click handler runs before the image click handler. The image handler gets every
    // button.
    if (button == runtime::mbRight && OnRightClick) RightClick(x, y);
    ImageMouseUp(button, shift, x, y);
    if (button != runtime::mbLeft) return;
    StopAutoScroll();
    // began limits link clicks to presses that started in this panel.
    const bool began = leftButtonDown_;
    leftButtonDown_ = false;
    if (mouseSelecting_ && !noSelect_) ExtendSelection(x, y);
    mouseSelecting_ = false;
    if (!began) return;
    TUrlTarget link;
    const gui::TPoint p = DocPoint(x, y);
    const bool found = sections_->UrlAt(p.X, p.Y, link);
    // An image form control under the pointer takes the click instead of a link.
    if (sections_->UrlFormControl) {
        ClickImageControl(*sections_);
        return;
    }
    // A drag that selected text does not follow the link under it.
    if (!found || SelLength() != 0) return;
    url_ = link.Url;
    target_ = link.Target;
    // Marks the click as a mouse-followed link, so the double click that can follow does not
    // select a word. The next mouse down clears it.
    hotSpotFromMouse_ = true;
    HotSpotClick(url_);
}

void ThtmlView::HTMLDoubleClick(runtime::TShiftState shift, int x, int y) {
    // A word is selected only when no link was just followed. OnMouseDouble fires either way.
    if (!processing_ && !hotSpotFromMouse_ && !noSelect_) {
        int32_t start = 0, end = 0;
        if (!GetWordAtCursor(x, y, start, end).empty()) {
            sections_->SelB = start;
            sections_->SelE = end;
            sections_->CaretPos = start;
            paintPanel_->Invalidate();
        }
    }
    OnMouseDouble(this, runtime::mbLeft, shift, x, y);
}

// Grows left and right from the character under the pointer while IsWordChar holds. end ends up
// one past the word. For example, in "foo bar" with the pointer on 'a' at 5, the result is start
// 4, end 7 and "bar". Off a word, start and end both stay at the found position and the result is
// empty.
std::string ThtmlView::GetWordAtCursor(int x, int y, int32_t& start, int32_t& end) {
    const gui::TPoint p = DocPoint(x, y);
    bool inText = false;
    int32_t caretHt = 0, caretX = 0, caretY = 0;
    const int32_t at = sections_->FindCursor(p.X, p.Y, inText, caretHt, caretX, caretY);
    start = end = at;
    char ch = 0;
    if (at < 0 || !sections_->GetChAtPos(at, ch) || !IsWordChar(ch)) return {};
    while (start > 0 && sections_->GetChAtPos(start - 1, ch) && IsWordChar(ch)) --start;
    std::string word;
    for (end = start; sections_->GetChAtPos(end, ch) && IsWordChar(ch); ++end) word += ch;
    return word;
}

void ThtmlView::RightClick(int x, int y) {
    TRightClickParameters parameters;
    const gui::TPoint p = DocPoint(x, y);
    TFloatingObj* object = nullptr;
    int32_t ix = 0, iy = 0;
    if (sections_->PtInObject(p.X, p.Y, object, ix, iy)) {
        // An object that is not an image leaves Image null, but its offsets are still copied.
        parameters.Image = dynamic_cast<TImageObj*>(object);
        parameters.ImageX = ix;
        parameters.ImageY = iy;
    }
    TUrlTarget link;
    if (sections_->UrlAt(p.X, p.Y, link)) {
        parameters.URL = link.Url;
        parameters.Target = link.Target;
    }
    int32_t start = 0, end = 0;
    parameters.ClickWord = GetWordAtCursor(x, y, start, end);
    OnRightClick(this, &parameters);
}

void ThtmlView::ExtendSelection(int x, int y) {
    if (selectAnchor_ < 0 || noSelect_) return;
    // y is clamped into the panel, so a pointer above or below selects along the edge row.
    const gui::TPoint p = DocPoint(x, std::clamp(y, 0, std::max(0, PanelHeight() - 1)));
    bool inText = false;
    int32_t caretHt = 0, caretX = 0, caretY = 0;
    const int32_t at = sections_->FindCursor(p.X, p.Y, inText, caretHt, caretX, caretY);
    if (at < 0) return;
    // The selection spans the anchor and the new point in order, with the caret at the pointer. An
    // unchanged span skips the repaint.
    const int32_t b = std::min(selectAnchor_, at), e = std::max(selectAnchor_, at);
    if (b == sections_->SelB && e == sections_->SelE) return;
    sections_->SelB = b;
    sections_->SelE = e;
    sections_->CaretPos = at;
    paintPanel_->Invalidate();
}

// ---- timers -------------------------------------------------------------------------

void ThtmlView::StartAutoScroll() {
    // Repeated starts while the timer runs are ignored.
    if (autoScrolling_) return;
    autoScrolling_ = true;
    controls::common::Timers().Start(AutoScrollTimerId(), kAutoScrollMs,
                                     [this] { AutoScrollTick(); });
}

void ThtmlView::StopAutoScroll() {
    if (!autoScrolling_) return;
    autoScrolling_ = false;
    controls::common::Timers().Stop(AutoScrollTimerId());
    // Still in middle mode, the up-only or down-only cursor goes back to the two-way one.
    if (middleScrollMode_) SetPanelCursor(crHtmlUpDown);
}

// Selecting: up to 15 pixels outside the panel steps one line of 16; farther steps 8 lines, 128
// pixels. Middle mode: more than 60 pixels from the start steps 32, more than 20 steps 8. For
// example, a start y of 100 and a pointer at 150 give d 50, so the view steps 8 down with the
// down-only cursor. A zero step stops the timer until a move starts it again.
void ThtmlView::AutoScrollTick() {
    const int32_t y = lastMouse_.Y;
    const int32_t ph = PanelHeight();
    int32_t step = 0;
    if (leftButtonDown_ && mouseSelecting_) {
        if (y < 0)
            step = y < -kSelectFar ? -8 * kLineStep : -kLineStep;
        else if (y >= ph)
            step = y - ph > kSelectFar ? 8 * kLineStep : kLineStep;
    } else if (middleScrollMode_) {
        const int32_t d = y - middleY_;
        const int32_t distance = std::abs(d);
        if (distance > kMiddleFar)
            step = kMiddleFastStep;
        else if (distance > kMiddleNear)
            step = kMiddleSlowStep;
        if (d < 0) step = -step;
        if (step != 0) SetPanelCursor(d < 0 ? crHtmlUpOnly : crHtmlDownOnly);
    }
    if (step == 0) {
        StopAutoScroll();
        return;
    }
    ScrollTo(sections_->YOff + step);
    // Rows that scrolled into view join the selection.
    if (leftButtonDown_ && mouseSelecting_) ExtendSelection(lastMouse_.X, y);
}

void ThtmlView::EndMiddleScroll() {
    if (!middleScrollMode_) return;
    middleScrollMode_ = false;
    StopAutoScroll();
    SetPanelCursor(Cursor());
    // Releases the capture taken when the mode began.
    paintPanel_->SetMouseCapture(false);
}

void ThtmlView::StartOverTimer() {
    if (overTimerOn_) return;
    overTimerOn_ = true;
    controls::common::Timers().Start(OverTimerId(), kOverTimerMs, [this] { OverTimerTick(); });
}

// Each tick with the pointer outside the panel cancels the active items, stops the timer and
// reports an empty hot spot once. While the pointer is inside, the tick does nothing and the timer
// keeps running.
void ThtmlView::OverTimerTick() {
    if (paintPanel_->MouseInside()) return;
    sections_->CancelActives();
    controls::common::Timers().Stop(OverTimerId());
    overTimerOn_ = false;
    SetPanelCursor(Cursor());
    if (url_.empty()) return;
    url_.clear();
    target_.clear();
    OnHotSpotCovered(this, std::string());
}

}  // namespace html
