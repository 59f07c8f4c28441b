#include <array>
#include <memory>

#include "gui/buttons.h"
#include "gui/forms.h"
#include "runtime/properties.h"

namespace gui {

namespace {

// The glyphs of the standard kinds: 18 x 18 pictures on a transparent key
// colour, drawn here rather than read from files.
constexpr int kGlyphSize = 18;
constexpr TColor kGlyphKey = clFuchsia;

using TGlyphPainter = void (*)(TCanvas& canvas);

void Lines(TCanvas& canvas, TColor color, int width, std::initializer_list<TPoint> points) {
    canvas.Pen().SetColor(color);
    canvas.Pen().SetWidth(width);
    canvas.Polyline({points.begin(), points.size()});
}

void PaintCheck(TCanvas& canvas) {
    Lines(canvas, clGreen, 3, {{3, 9}, {7, 13}, {14, 4}});
}

void PaintCross(TCanvas& canvas) {
    Lines(canvas, clRed, 3, {{4, 4}, {13, 13}});
    Lines(canvas, clRed, 3, {{13, 4}, {4, 13}});
}

void PaintNo(TCanvas& canvas) {
    canvas.Brush().SetStyle(bsClear);
    canvas.Pen().SetColor(clRed);
    canvas.Pen().SetWidth(2);
    canvas.Ellipse({2, 2, 16, 16});
    Lines(canvas, clRed, 2, {{5, 12}, {12, 5}});
}

void PaintHelp(TCanvas& canvas) {
    Lines(canvas, clNavy, 2, {{5, 5}, {7, 3}, {11, 3}, {13, 5}, {13, 7}, {9, 10}, {9, 12}});
    canvas.Brush().SetColor(clNavy);
    canvas.FillRect({8, 14, 11, 17});
}

void PaintClose(TCanvas& canvas) {
    canvas.Brush().SetColor(clOlive);
    canvas.FillRect({4, 2, 14, 16});
    canvas.Brush().SetColor(clYellow);
    canvas.FillRect({11, 8, 13, 10});
}

void PaintRetry(TCanvas& canvas) {
    Lines(canvas, clGreen, 2,
          {{14, 9}, {13, 13}, {9, 15}, {5, 13}, {3, 9}, {5, 5}, {9, 3}, {13, 5}});
    Lines(canvas, clGreen, 2, {{13, 1}, {13, 5}, {9, 5}});
}

void PaintIgnore(TCanvas& canvas) {
    Lines(canvas, clNavy, 2, {{3, 9}, {14, 9}});
    Lines(canvas, clNavy, 2, {{10, 5}, {14, 9}, {10, 13}});
}

void PaintAll(TCanvas& canvas) {
    Lines(canvas, clGreen, 2, {{1, 9}, {4, 12}, {9, 5}});
    Lines(canvas, clGreen, 2, {{7, 11}, {9, 13}, {16, 4}});
}

struct TKindRow {
    TBitBtnKind kind;
    const char16_t* caption;
    TModalResult modalResult;
    bool isDefault;
    bool isCancel;
    TGlyphPainter paint;
};

constexpr TKindRow kKinds[] = {
    {bkCustom, u"", mrNone, false, false, nullptr},
    {bkOK, u"OK", mrOk, true, false, PaintCheck},
    {bkCancel, u"Cancel", mrCancel, false, true, PaintCross},
    {bkHelp, u"&Help", mrNone, false, false, PaintHelp},
    {bkYes, u"&Yes", mrYes, true, false, PaintCheck},
    {bkNo, u"&No", mrNo, false, true, PaintNo},
    {bkClose, u"&Close", mrNone, false, false, PaintClose},
    {bkAbort, u"Abort", mrAbort, false, true, PaintCross},
    {bkRetry, u"&Retry", mrRetry, false, false, PaintRetry},
    {bkIgnore, u"&Ignore", mrIgnore, false, false, PaintIgnore},
    {bkAll, u"&All", mrAll, true, false, PaintAll},
};
static_assert(std::size(kKinds) == bkAll + 1);

std::unique_ptr<TBitmap> KindGlyph(const TKindRow& row) {
    auto glyph = std::make_unique<TBitmap>(kGlyphSize, kGlyphSize);
    TCanvas& canvas = glyph->Canvas();
    canvas.Brush().SetColor(kGlyphKey);
    canvas.FillRect({0, 0, kGlyphSize, kGlyphSize});
    row.paint(canvas);
    return glyph;
}

}  // namespace

RUNTIME_BEGIN_CLASS(TBitBtn, TButton)
RUNTIME_PROPERTY(Glyph, Glyph, SetGlyph);
RUNTIME_PROPERTY(Kind, Kind, SetKind).Default(bkCustom);
RUNTIME_PROPERTY(Layout, Layout, SetLayout).Default(blGlyphLeft);
RUNTIME_PROPERTY(Margin, Margin, SetMargin).Default(-1);
RUNTIME_PROPERTY(NumGlyphs, NumGlyphs, SetNumGlyphs).Default(1);
RUNTIME_PROPERTY(Spacing, Spacing, SetSpacing).Default(4);
RUNTIME_PROPERTY(Style, Style, SetStyle).Default(bsAutoDetect);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBitBtn)
GUI_MESSAGE(CN_DRAWITEM, CNDrawItem)
GUI_MESSAGE(CM_TEXTCHANGED, CMTextChanged)
GUI_MESSAGE(WM_LBUTTONDBLCLK, WMLButtonDblClk)
GUI_MESSAGE(BM_SETSTYLE, BMSetStyle)
GUI_END_MESSAGE_MAP

TBitBtn::TBitBtn(TComponent* owner) : TGlyphButton(owner) {}

TBitBtn::~TBitBtn() = default;

void TBitBtn::CreateParams(TCreateParams& params) {
    TGlyphButton::CreateParams(params);
    active_ = (params.Style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    params.Style = (params.Style & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW;
}

void TBitBtn::BMSetStyle(TMessage& msg) {
    active_ = (msg.WParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    msg.WParam = BS_OWNERDRAW;
    GUI_INHERITED(msg);
    GlyphChanged();
}

void TBitBtn::WMLButtonDblClk(TMessage& msg) {
    // A button drawn by its owner reports double clicks apart; a second
    // click is one more press.
    msg.Msg = WM_LBUTTONDOWN;
    DefaultHandler(msg);
}

void TBitBtn::SetKind(TBitBtnKind value) {
    kind_ = value;
    if (value == bkCustom) return;
    const TKindRow& row = kKinds[value];
    SetTextW(row.caption);
    SetModalResult(row.modalResult);
    if (row.isDefault) SetDefault(true);
    if (row.isCancel) SetCancel(true);
    glyph_.SetGlyph(KindGlyph(row).get());
    glyph_.SetNumGlyphs(1);
    kind_ = value;
    GlyphChanged();
}

void TBitBtn::SetGlyph(TBitmap* value) {
    TGlyphButton::SetGlyph(value);
    kind_ = bkCustom;
}

void TBitBtn::GlyphChanged() {
    if (HandleAllocated()) InvalidateRect(WindowHandle(), nullptr, FALSE);
}

void TBitBtn::EnabledChanged() {
    TGlyphButton::EnabledChanged();
    GlyphChanged();
}

void TBitBtn::CMTextChanged(TMessage& msg) {
    GUI_INHERITED(msg);
    GlyphChanged();
}

void TBitBtn::Click() {
    if (kind_ == bkClose) {
        if (TCustomForm* form = GetParentForm(this)) {
            form->Close();
            return;
        }
    }
    TGlyphButton::Click();
}

void TBitBtn::CNDrawItem(TMessage& msg) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
    TCanvas canvas;
    canvas.SetHandle(item.hDC);
    const bool down = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    TRect r{item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
    // The button that takes Enter has a dark line round it.
    if (active_ || focused) {
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(cl3DDkShadow);
        canvas.FrameRect(r);
        r = r.Inflate(-1, -1);
    }
    const TRect inside = DrawButtonFace(canvas, r, down, false, true);
    canvas.Font().Assign(Font());
    const TButtonState state = !Enabled() ? bsDisabled : down ? bsDown : bsUp;
    glyph_.Draw(canvas, inside, TextW(), state, down);
    if (focused) canvas.DrawFocusRect(inside.Inflate(-1, -1));
    canvas.SetHandle(nullptr);
    msg.Result = TRUE;
}

}  // namespace gui
