// The loop that plays a row display list on a device context: fills as
// opaque empty text outputs (no brush), lines the same way, one clip per
// column, a font selected only when the text's font changes. Glyphs,
// images and the event handlers go through the canvas, which then selects
// its own objects again.
#include "controls/common/drawing.h"
#include "controls/tree/tree.h"
#include "controls/tree/treeglyphs_win.h"
#include "controls/tree/treepaint_win.h"
#include "controls/tree/treeview.h"
#include "gui/handles.h"
#include "gui/themes.h"

namespace controls::tree::paint {

namespace {

// Converts through Col to a GUI colour, then to a COLORREF for the GDI calls.
COLORREF Rgb(TGtColor c) {
    return gui::ColorToRGB(Col(c));
}

// Maps an Image item's style, carried in its X field, to the list's drawing style; any other value
// keeps the list's own style.
gui::TDrawingStyle DrawingStyle(int style, const gui::TCustomImageList& list) {
    switch (style) {
        case isNormal:
            return gui::dsNormal;
        case isFocus:
            return gui::dsFocus;
        case isSelected:
            return gui::dsSelected;
        default:
            return list.DrawingStyle();
    }
}

// Holds one playback's device-context state. The constructor saves the clip region, font and
// background mode, Play changes them item by item, and the destructor puts them back and refreshes
// the canvas once the list is done.
class TPlayer {
  public:
    TPlayer(gui::TCanvas& canvas, TGtTreeView& view)
        : canvas_(canvas),
          view_(view),
          tree_(view.Tree()),
          dc_(canvas.Handle()),
          saved_(CreateRectRgn(0, 0, 0, 0)),
          originalFont_(GetCurrentObject(dc_, OBJ_FONT)),
          bkMode_(SetBkMode(dc_, TRANSPARENT)) {
        // GetClipRgn returns 1 only when the context has a clip region; otherwise the handle is
        // dropped, so restoring selects no region and removes clipping instead of leaving an empty
        // one.
        if (GetClipRgn(dc_, saved_.Get()) != 1) saved_.Reset();
    }
    ~TPlayer() {
        // Restores the saved region or, with none saved, clears clipping.
        SelectClipRgn(dc_, saved_.Get());
        SelectObject(dc_, originalFont_);
        SetBkMode(dc_, bkMode_);
        // Refreshing here, as HandOver does, makes the canvas select its own objects again the
        // next time it is used.
        canvas_.Refresh();
    }
    // A copy would restore the saved state a second time.
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    void Play(const TGtPaintItem& item);

  private:
    // Only across: what a row draws above or below its rectangle stays.
    static constexpr int kFar = 0x3FFF;
    void Clip(const gui::TRect* within);
    void ClipTo(const gui::TRect& r) { IntersectClipRect(dc_, r.Left, r.Top, r.Right, r.Bottom); }
    // The canvas draws next: it selects its own objects again, and after
    // it the loop selects its font and colours afresh.
    gui::TCanvas& HandOver() {
        canvas_.Refresh();
        ownFont_ = false;
        textKnown_ = false;
        return canvas_;
    }
    // The canvas may leave another background mode behind, so TRANSPARENT is set again to keep
    // later text outputs from painting backgrounds.
    void TakeBack() { SetBkMode(dc_, TRANSPARENT); }
    // ExtTextOutW with ETO_OPAQUE and no characters fills rc in the background colour, which stays
    // set afterwards.
    void Fill(const gui::TRect& r, COLORREF colour) {
        const RECT rc{r.Left, r.Top, r.Right, r.Bottom};
        SetBkColor(dc_, colour);
        ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    }
    void Text(const TGtPaintItem& item);
    void Button(const TGtPaintItem& item);
    void CheckBox(const TGtPaintItem& item);
    void Image(const TGtPaintItem& item);
    void Edge(const TGtPaintItem& item);

    gui::TCanvas& canvas_;
    TGtTreeView& view_;
    TCustomGtTree& tree_;
    HDC dc_;
    gui::TRegionHandle saved_;  // none: the context had no clip region
    HGDIOBJ originalFont_;      // what the context had, selected back at the end
    bool ownFont_ = false;      // selectedFont_ is in the context
    int bkMode_;
    int selectedFont_ = -1;
    COLORREF text_ = 0;
    bool textKnown_ = false;
    bool columnClip_ = false;
    gui::TRect column_;
    bool postDrawFocus_ = true;
};

// Each clip starts over from the saved region, so clips never pile up. The column band is
// intersected next and the item's own clip on top, so Clip(nullptr) drops back to the column band
// alone.
void TPlayer::Clip(const gui::TRect* within) {
    SelectClipRgn(dc_, saved_.Get());
    if (columnClip_) IntersectClipRect(dc_, column_.Left, -kFar, column_.Right, kFar);
    if (within != nullptr) ClipTo(*within);
}

void TPlayer::Text(const TGtPaintItem& item) {
    // The font is selected only when it differs from the last one selected here, or when a
    // hand-over cleared ownFont_, since the canvas may have selected its own.
    if (!ownFont_ || item.Font != selectedFont_) {
        SelectObject(dc_, view_.FontObject(item.Font).Handle());
        selectedFont_ = item.Font;
        ownFont_ = true;
    }
    const COLORREF colour = Rgb(item.Color);
    // The text colour follows the same rule: it is set only on a change or after a hand-over reset
    // textKnown_.
    if (!textKnown_ || colour != text_) {
        SetTextColor(dc_, colour);
        text_ = colour;
        textKnown_ = true;
    }
    const RECT clip{item.Rect.Left, item.Rect.Top, item.Rect.Right, item.Rect.Bottom};
    // Without kTextClipped the text is not clipped to its rectangle, and only the column clip
    // bounds it.
    const bool clipped = (item.Flags & kTextClipped) != 0;
    const UINT options =
        (clipped ? ETO_CLIPPED : 0) | ((item.Flags & kTextRtl) != 0 ? ETO_RTLREADING : 0);
    // Text holds UTF-16 units, read as wchar_t, which is 16 bits on Windows; the length counts
    // those units.
    ExtTextOutW(dc_, item.X, item.Y, options, clipped ? &clip : nullptr,
                reinterpret_cast<const wchar_t*>(item.Text.data()),
                static_cast<UINT>(item.Text.size()), nullptr);
}

void TPlayer::Button(const TGtPaintItem& item) {
    // Flags carry the button look. Themed buttons draw theme part 2 in the state Value2, clipped
    // to item.Clip.
    if (static_cast<TGtButtonLook>(item.Flags) == TGtButtonLook::Themed) {
        gui::TThemeServices::Instance().DrawBackground(tree_.Theme(), dc_, 2, item.Value2,
                                                       item.Rect, &item.Clip);
        return;
    }
    // For glyph looks, Value holds the glyph kind.
    const auto kind = static_cast<TGtGlyphKind>(item.Value);
    gui::TBitmap* glyph;
    gui::TColor transparent;
    if (static_cast<TGtButtonLook>(item.Flags) == TGtButtonLook::Custom) {
        glyph = kind == gkLeaf    ? tree_.LeafPicture()
                : kind == gkMinus ? tree_.MinusPicture()
                                  : tree_.PlusPicture();
        // Custom pictures take their transparent colour from the bottom-left pixel, while default
        // glyphs take it from one pixel in from that corner.
        transparent = glyph->PixelColor(0, glyph->Height() - 1);
    } else {
        glyph = &DefaultGlyph(kind);
        transparent = glyph->PixelColor(1, glyph->Height() - 2);
    }
    // Draws the glyph's top-left area, the size of the item's rectangle, at the rectangle's
    // position.
    DrawGlyph(canvas_, *glyph, item.Rect.Left, item.Rect.Top,
              {0, 0, item.Rect.Width(), item.Rect.Height()}, tree_.PlusMinusTransparent(),
              transparent);
}

void TPlayer::CheckBox(const TGtPaintItem& item) {
    // A non-zero Value2 selects the radio button look over the check box look.
    const bool radio = item.Value2 != 0;
    switch (static_cast<TGtCheckLook>(item.Flags)) {
        case TGtCheckLook::Custom: {
            gui::TBitmap* glyph = radio ? tree_.RadioButtonGlyph() : tree_.CheckBoxGlyph();
            // item.X is the horizontal offset into the glyph bitmap of the picture to copy; the
            // width and height copied are the rectangle's.
            DrawGlyph(canvas_, *glyph, item.Rect.Left, item.Rect.Top,
                      {item.X, 0, item.X + item.Rect.Width(), item.Rect.Height()}, true,
                      glyph->TransparentColor());
            break;
        }
        case TGtCheckLook::Themed:
            // Themed check boxes use part 3 and radios part 2, in the state Value, clipped to
            // item.Clip.
            DrawThemedBackground(L"BUTTON", dc_, radio ? 2 : 3, item.Value, item.Rect, &item.Clip);
            break;
        case TGtCheckLook::Classic: {
            RECT r{item.Rect.Left, item.Rect.Top, item.Rect.Right, item.Rect.Bottom};
            // DrawFrameControl takes no clip, so the item's clip is set around it and the column
            // band is restored afterwards.
            Clip(&item.Clip);
            // Value carries the DrawFrameControl state flags.
            DrawFrameControl(dc_, &r, DFC_BUTTON, static_cast<UINT>(item.Value));
            Clip(nullptr);
            break;
        }
    }
}

void TPlayer::Image(const TGtPaintItem& item) {
    gui::TCustomImageList* list = tree_.Images();
    // kImageList2 picks the second list only if the tree has one; otherwise the first list is
    // used, and with no list nothing is drawn.
    if ((item.Flags & kImageList2) != 0 && tree_.Images2() != nullptr) list = tree_.Images2();
    if (list == nullptr) return;
    Clip(&item.Clip);
    // The list draws through the canvas, so control is handed over for the call and taken back
    // before the clip drops back to the column band.
    list->Draw(HandOver(), item.Rect.Left, item.Rect.Top, item.Value, DrawingStyle(item.X, *list),
               true, item.Value2);
    TakeBack();
    Clip(nullptr);
}

// A row's frame by its BorderStyle: the system's 3-D edges, or a line in
// the frame colour.
void TPlayer::Edge(const TGtPaintItem& item) {
    RECT rc{item.Rect.Left, item.Rect.Top, item.Rect.Right, item.Rect.Bottom};
    // Value selects the frame: 0 is raised or sunken by kEdgeSunken, 1 to 3 are fixed system
    // edges, and 4 is a one-pixel line. Any other value draws nothing.
    switch (item.Value) {
        case 0:
            DrawEdge(dc_, &rc, (item.Flags & kEdgeSunken) != 0 ? BDR_SUNKENINNER : BDR_RAISEDINNER,
                     BF_RECT);
            break;
        case 1:
            DrawEdge(dc_, &rc, BDR_RAISEDINNER, BF_RECT);
            break;
        case 2:
            DrawEdge(dc_, &rc, BDR_SUNKENINNER, BF_RECT | BF_FLAT);
            break;
        case 3:
            DrawEdge(dc_, &rc, BDR_SUNKENINNER, BF_RECT);
            break;
        case 4: {
            const COLORREF colour = Rgb(item.Color);
            const gui::TRect& r = item.Rect;
            // For the rectangle 0,0,200,17 the four fills cover rows 0 and 16 and columns 0 and
            // 199, each one pixel thick.
            Fill({r.Left, r.Top, r.Right, r.Top + 1}, colour);
            Fill({r.Left, r.Bottom - 1, r.Right, r.Bottom}, colour);
            Fill({r.Left, r.Top, r.Left + 1, r.Bottom}, colour);
            Fill({r.Right - 1, r.Top, r.Right, r.Bottom}, colour);
            break;
        }
        default:
            break;
    }
}

void TPlayer::Play(const TGtPaintItem& item) {
    switch (item.Op) {
        case TGtPaintOp::Clip:
            // A Clip item sets the column band, which then holds for every following item until
            // Unclip.
            columnClip_ = true;
            column_ = item.Rect;
            Clip(nullptr);
            break;
        case TGtPaintOp::Unclip:
            columnClip_ = false;
            Clip(nullptr);
            break;
        case TGtPaintOp::Fill: {
            const gui::TColor colour = Col(item.Color);
            Fill(item.Rect,
                 gui::ColorToRGB((item.Flags & kFillInverted) != 0 ? common::InvertColor(colour)
                                                                   : colour));
            break;
        }
        case TGtPaintOp::Text:
            Text(item);
            break;
        case TGtPaintOp::Dots: {
            const COLORREF colour = Rgb(item.Color);
            const gui::TRect& r = item.Rect;
            // Dots fall where x + y is even, so adjacent dotted segments line up. For Left 3 and
            // Top 4 the phase is 1, so a horizontal line starts at x 4 (4 + 4 = 8).
            const int phase = (r.Left & 1) ^ (r.Top & 1);
            // Equal Left and Right mean a vertical line down column Left; otherwise the line runs
            // along row Top.
            if (r.Left == r.Right)
                for (int y = r.Top + phase; y < r.Bottom; y += 2) SetPixelV(dc_, r.Left, y, colour);
            else
                for (int x = r.Left + phase; x < r.Right; x += 2) SetPixelV(dc_, x, r.Top, colour);
            break;
        }
        case TGtPaintOp::Button:
            Button(item);
            break;
        case TGtPaintOp::CheckBox:
            CheckBox(item);
            break;
        case TGtPaintOp::Image:
            Image(item);
            break;
        case TGtPaintOp::Picture:
            // Only bitmap pictures are drawn; any other picture object is skipped.
            if (auto* picture =
                    dynamic_cast<gui::TBitmap*>(const_cast<runtime::TObject*>(item.Picture))) {
                Clip(&item.Clip);
                DrawGlyph(canvas_, *picture, item.Rect.Left, item.Rect.Top,
                          {0, 0, item.Rect.Width(), item.Rect.Height()}, picture->Transparent(),
                          picture->TransparentColor());
                Clip(nullptr);
            }
            break;
        case TGtPaintOp::OwnerDraw: {
            // The owner handler gets a canvas set up with the item's font, its text colour and a
            // solid brush of its colour, plus the item's rectangle and Value.
            gui::TCanvas& canvas = HandOver();
            canvas.Font().Assign(&view_.FontObject(item.Font));
            canvas.Font().SetColor(Col(item.TextColor));
            canvas.Brush().SetStyle(gui::bsSolid);
            canvas.Brush().SetColor(Col(item.Color));
            tree_.DoItemDraw(item.Item, &canvas, item.Rect, item.Value);
            TakeBack();
            break;
        }
        case TGtPaintOp::PostDraw:
            // The focus decision is kept so that a later FocusRect flagged kFocusAfterPostDraw
            // follows it instead of its own Value. It starts as true, for lists that have no
            // PostDraw.
            postDrawFocus_ = view_.HasFocus() || !tree_.HideFocusRect();
            tree_.DoItemPostDraw(&HandOver(), item.Item, item.Rect, postDrawFocus_);
            TakeBack();
            break;
        case TGtPaintOp::FocusRect: {
            if (!((item.Flags & kFocusAfterPostDraw) != 0 ? postDrawFocus_ : item.Value != 0))
                break;
            const RECT r{item.Rect.Left, item.Rect.Top, item.Rect.Right, item.Rect.Bottom};
            SetBkColor(dc_, Rgb(item.Color));
            // DrawFocusRect draws with the context's colours, so both are set. text_ is updated so
            // that a following Text does not set the same colour again.
            text_ = Rgb(item.TextColor);
            textKnown_ = true;
            SetTextColor(dc_, text_);
            DrawFocusRect(dc_, &r);
            break;
        }
        case TGtPaintOp::Tint:
            // Tint is drawn through the canvas, so the canvas is handed over and taken back.
            common::AlphaTint(HandOver(), item.Rect, Col(item.Color), item.Value);
            TakeBack();
            break;
        case TGtPaintOp::Edge:
            Edge(item);
            break;
    }
}

}  // namespace

void PlayDisplayList(gui::TCanvas& canvas, TGtTreeView& view, const TGtDisplayList& list) {
    // The player's lifetime spans the loop, so its destructor restores the context after the last
    // item.
    TPlayer player(canvas, view);
    for (const TGtPaintItem& item : list.Items) player.Play(item);
}

}  // namespace controls::tree::paint
