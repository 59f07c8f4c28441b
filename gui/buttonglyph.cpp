/*
 * Draws the parts of glyph buttons. DrawButtonFace paints the raised, sunken or flat frame and the
 * face, and TButtonGlyph owns the glyph bitmap, works out how many images it holds and which one a
 * state shows. It draws image and caption where LayoutButtonContent puts them. The images sit side
 * by side in one bitmap, so a state selects a horizontal slice of width ImageSize().Width.
 */
#include <algorithm>

#include "gui/buttons.h"

namespace gui {

TRect DrawButtonFace(TCanvas& canvas, TRect r, bool down, bool flat, bool fill) {
    // Flat draws one ring; down swaps the colours so the shadow is top-left and the button looks
    // sunken.
    if (flat) {
        r = Frame3D(canvas, r, down ? clBtnShadow : clBtnHighlight,
                    down ? clBtnHighlight : clBtnShadow, 1);
    } else if (down) {
        // A down button gets two rings, each drawn inside the rectangle the previous call
        // returned: shadow over highlight outside, dark shadow over face inside.
        r = Frame3D(canvas, r, clBtnShadow, clBtnHighlight, 1);
        r = Frame3D(canvas, r, cl3DDkShadow, clBtnFace, 1);
    } else {
        r = Frame3D(canvas, r, clBtnHighlight, cl3DDkShadow, 1);
        r = Frame3D(canvas, r, clBtnFace, clBtnShadow, 1);
    }
    if (fill) {
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(clBtnFace);
        canvas.FillRect(r);
    }
    return r;
}

TButtonGlyph::TButtonGlyph() : glyph_(std::make_unique<TBitmap>()) {}

TButtonGlyph::~TButtonGlyph() = default;

void TButtonGlyph::SetGlyph(const TBitmap* value) {
    glyph_->Assign(value);
    // A height of 0 is skipped to avoid dividing by it. For example, 64×16 gives 4 images and
    // 48×16 gives 3; 80×16 (5) or 40×16 (not a multiple) leave the count unchanged.
    if (glyph_->Height() > 0 && glyph_->Width() % glyph_->Height() == 0) {
        const int count = glyph_->Width() / glyph_->Height();
        if (count >= 1 && count <= 4) numGlyphs_ = count;
    }
}

void TButtonGlyph::SetNumGlyphs(TNumGlyphs value) {
    // Out-of-range counts are pulled in: 0 becomes 1 and 7 becomes 4.
    numGlyphs_ = std::clamp(value, 1, 4);
}

TSize TButtonGlyph::ImageSize() const {
    if (glyph_->Empty()) return {};
    // One slice of the strip: a 64×16 bitmap holding 4 images gives 16×16. An empty bitmap gives a
    // zero size.
    return {glyph_->Width() / numGlyphs_, glyph_->Height()};
}

TButtonContent TButtonGlyph::Draw(TCanvas& canvas, const TRect& client, std::u16string_view caption,
                                  TButtonState state, bool pressed) const {
    TSize text;
    if (!caption.empty()) {
        TRect measured{0, 0, 0, 0};
        // Only measures the single-line caption; the size it finds is what the layout places.
        canvas.DrawText(caption, measured, DT_CALCRECT | DT_SINGLELINE);
        text = measured.Size();
    }
    // Pressed content shifts one pixel right and down, so it appears pushed in.
    const TRect area = pressed ? client.Offset(1, 1) : client;
    const TButtonContent content =
        LayoutButtonContent(area, ImageSize(), text, layout_, margin_, spacing_);
    if (!glyph_->Empty()) DrawImage(canvas, {content.Glyph.Left, content.Glyph.Top}, state);
    if (!caption.empty()) {
        canvas.Brush().SetStyle(bsClear);
        TRect r = content.Caption;
        constexpr UINT kFlags = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
        if (state == bsDisabled) {
            // Engraved: a light copy below right, the shadow colour on it.
            const TColor color = canvas.Font().Color();
            canvas.Font().SetColor(clBtnHighlight);
            TRect light = r.Offset(1, 1);
            canvas.DrawText(caption, light, kFlags);
            canvas.Font().SetColor(clBtnShadow);
            canvas.DrawText(caption, r, kFlags);
            // The caller's font colour is restored for later drawing.
            canvas.Font().SetColor(color);
        } else {
            canvas.DrawText(caption, r, kFlags);
        }
    }
    return content;
}

void TButtonGlyph::DrawImage(TCanvas& canvas, TPoint at, TButtonState state) const {
    const TSize size = ImageSize();
    const int wanted = static_cast<int>(state);
    // A state with no image of its own falls back to image 0. With 2 images, bsDown (2) uses image
    // 0 and bsDisabled (1) uses image 1.
    const int index = wanted < numGlyphs_ ? wanted : 0;
    HDC target = canvas.Handle();
    // Pending GDI drawing is flushed before the blits write straight to the canvas handle.
    GdiFlush();
    if (state == bsDisabled && index == 0) {
        // No image of its own: the first one's shape in the shadow colour.
        const TBitmapHandle mask = glyph_->CreateMask(glyph_->TransparentColor());
        const TDCHandle maskDC(CreateCompatibleDC(target));
        const TSelectObject selectMask(maskDC.Get(), mask.Get());
        TBrush shadow;
        shadow.SetColor(clBtnShadow);
        const TSelectObject selectBrush(target, shadow.Handle());
        // Black text and a white background make the monochrome mask map predictably into the
        // colour target; both are restored afterwards.
        const COLORREF text = SetTextColor(target, RGB(0, 0, 0));
        const COLORREF back = SetBkColor(target, RGB(255, 255, 255));
        // Where the mask is white the target stays, elsewhere the brush.
        constexpr DWORD kBrushWhereBlack = 0x00B8074A;
        BitBlt(target, at.X, at.Y, size.Width, size.Height, maskDC.Get(), 0, 0, kBrushWhereBlack);
        SetTextColor(target, text);
        SetBkColor(target, back);
        return;
    }
    // The image at index starts index widths in, and its transparent colour is keyed out.
    TransparentBlt(target, at.X, at.Y, size.Width, size.Height, glyph_->Canvas().Handle(),
                   index * size.Width, 0, size.Width, size.Height,
                   ColorToRGB(glyph_->TransparentColor()));
}

}  // namespace gui
