#pragma once

// Buttons that show a glyph beside their caption: TSpeedButton, a
// windowless button that may stay down (alone or as one of a group), and
// TBitBtn, a push button that draws itself and comes in standard kinds
// (OK, Cancel, Yes, ...) with their captions, glyphs and modal results.
//
// A glyph is a bitmap of NumGlyphs images side by side, for the button up,
// disabled, clicked and down; a missing one is drawn from the first (greyed
// for disabled). The colour of its bottom-left pixel is transparent.

#include <memory>

#include "gui/buttonlayout.h"
#include "gui/controls.h"
#include "gui/graphic.h"
#include "gui/stdctrls.h"

namespace gui {

RUNTIME_ENUM(TButtonState, bsUp, bsDisabled, bsDown, bsExclusive)
RUNTIME_ENUM(TButtonStyle, bsAutoDetect, bsWin31, bsNew)
RUNTIME_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry,
             bkIgnore, bkAll)
// 1 to 4.
using TNumGlyphs = int;

// The glyph and the layout a glyph button draws its content with.
class TButtonGlyph {
  public:
    TButtonGlyph();
    ~TButtonGlyph();

    TBitmap* Glyph() const { return glyph_.get(); }
    // A glyph of several square images side by side says how many it holds.
    void SetGlyph(const TBitmap* value);
    TNumGlyphs NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(TNumGlyphs value);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout value) { layout_ = value; }
    int Margin() const { return margin_; }
    void SetMargin(int value) { margin_ = value < -1 ? -1 : value; }
    int Spacing() const { return spacing_; }
    void SetSpacing(int value) { spacing_ = value < -1 ? -1 : value; }
    // The size of one image.
    TSize ImageSize() const;

    // Draws the image for `state` and the caption in `client`; pressed
    // content moves one pixel down and right. Returns where they went.
    TButtonContent Draw(TCanvas& canvas, const TRect& client, std::u16string_view caption,
                        TButtonState state, bool pressed) const;

  private:
    void DrawImage(TCanvas& canvas, TPoint at, TButtonState state) const;

    std::unique_ptr<TBitmap> glyph_;
    TNumGlyphs numGlyphs_ = 1;
    TButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
};

// Draws a button's raised (or, down, sunken) frame in `r`, a single line
// when flat, and fills the inside with the button face unless `fill` is
// off. Returns the inside.
TRect DrawButtonFace(TCanvas& canvas, TRect r, bool down, bool flat, bool fill);

// The glyph and its layout as a glyph button publishes them; a change
// repaints the button (GlyphChanged).
template <class Base>
class TGlyphButton : public Base {
  public:
    explicit TGlyphButton(runtime::TComponent* owner) : Base(owner) {
        glyph_.Glyph()->OnChange = [this](runtime::TObject*) { GlyphChanged(); };
    }

    TBitmap* Glyph() const { return glyph_.Glyph(); }
    void SetGlyph(TBitmap* value) {
        glyph_.SetGlyph(value);
        GlyphChanged();
    }
    TNumGlyphs NumGlyphs() const { return glyph_.NumGlyphs(); }
    void SetNumGlyphs(TNumGlyphs value) {
        glyph_.SetNumGlyphs(value);
        GlyphChanged();
    }
    TButtonLayout Layout() const { return glyph_.Layout(); }
    void SetLayout(TButtonLayout value) {
        glyph_.SetLayout(value);
        GlyphChanged();
    }
    int Margin() const { return glyph_.Margin(); }
    void SetMargin(int value) {
        glyph_.SetMargin(value);
        GlyphChanged();
    }
    int Spacing() const { return glyph_.Spacing(); }
    void SetSpacing(int value) {
        glyph_.SetSpacing(value);
        GlyphChanged();
    }

  protected:
    virtual void GlyphChanged() = 0;
    TButtonGlyph glyph_;
};

class TSpeedButton : public TGlyphButton<TGraphicControl> {
    RUNTIME_CLASS(TSpeedButton)

  public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;

    // The buttons of one parent with the same GroupIndex (not 0) act as
    // one: at most one of them is down, and clicking one puts it down.
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    // A button of a group may be clicked up again, leaving none down.
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value);
    // Only a button of a group stays down.
    bool Down() const { return down_; }
    void SetDown(bool value);
    // The frame shows only while the mouse is over the button (or it is down).
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    // A flat button shows its parent through.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);

    // What the button shows now.
    TButtonState State() const;

  protected:
    GUI_MESSAGE_MAP(TSpeedButton, TGraphicControl)
    void CMMouseEnter(TMessage& msg);
    void CMMouseLeave(TMessage& msg);
    void CMTextChanged(TMessage& msg);

  protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void EnabledChanged() override;
    void GlyphChanged() override { Invalidate(); }
    std::unique_ptr<TControlActionLink> CreateActionLink() override;

  private:
    // The other buttons of the group.
    template <typename F>
    void ForGroup(F&& f);
    void SetDownState(bool value);

    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool down_ = false;
    bool flat_ = false;
    bool transparent_ = true;
    // The left button went down on the button and has not come up.
    bool dragging_ = false;
    // The pointer is over the button while dragging_.
    bool pressed_ = false;
    bool hot_ = false;
};

class TBitBtn : public TGlyphButton<TButton> {
    RUNTIME_CLASS(TBitBtn)

  public:
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;

    // A standard kind sets the caption, the glyph, the modal result and
    // Default or Cancel; setting a glyph of its own makes the kind custom.
    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind value);
    TButtonStyle Style() const { return style_; }
    void SetStyle(TButtonStyle value) { style_ = value; }

    // A glyph of its own makes the kind custom.
    void SetGlyph(TBitmap* value);

    // A Close button closes its form.
    void Click() override;

  protected:
    GUI_MESSAGE_MAP(TBitBtn, TButton)
    void CNDrawItem(TMessage& msg);
    void CMTextChanged(TMessage& msg);
    void WMLButtonDblClk(TMessage& msg);
    void BMSetStyle(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void EnabledChanged() override;
    void GlyphChanged() override;

  private:
    // The button takes Enter (the frame shows it); the system's button
    // would lose its drawing by its owner if told so.
    bool active_ = false;

    TBitBtnKind kind_ = bkCustom;
    TButtonStyle style_ = bsAutoDetect;
};

}  // namespace gui
