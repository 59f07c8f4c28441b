// The view's paint: the tree's settings taken once, the rows shown decided
// into a display list by the row painter (rowpaint.h), then played on the
// view's device context (rowplay_win.cpp).
#include <algorithm>

#include "controls/common/textdraw.h"
#include "controls/tree/headersections.h"
#include "controls/tree/tree.h"
#include "controls/tree/treeglyphs_win.h"
#include "controls/tree/treepaint_win.h"
#include "controls/tree/treeview.h"
#include "gui/themes.h"

namespace controls::tree {

namespace {

// This check makes the cast of DragTrgDrawMode into TGtDropMode below valid.
static_assert(static_cast<int>(dmDownSelColorLine) == static_cast<int>(dtdDownSelColorLine) &&
                  static_cast<int>(dmColorRect) == static_cast<int>(ColorRect),
              "the painter's drop modes follow TDragTargetDraw");

// A null or empty bitmap measures 0 by 0, so missing glyphs take no room.
gui::TSize SizeOf(const gui::TBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->Empty()) return {0, 0};
    return {bitmap->Width(), bitmap->Height()};
}

// What the painter asks of the window.
class TViewPaintHost : public TGtPaintHost {
  public:
    explicit TViewPaintHost(TCustomGtTree& tree) : tree_(tree) {}
    TGtMainCellLayout MainCellLayout(TGtTreeItem* item) override {
        return tree_.MainCellLayout(item);
    }
    TImage ImageOf(TGtTreeItem& item, bool second) override {
        const TGtImageSlot slot = ImageSlotOf(tree_, item, second);
        TImage image;
        // With no image list the painter gets a default TImage. Otherwise List is 1 or 2, telling
        // which of the item's two images it is.
        if (slot.List == nullptr) return image;
        image.List = second ? 2 : 1;
        image.Index = slot.Index;
        image.Width = slot.List->Width();
        image.Height = slot.List->Height();
        image.Reserved = slot.Reserved;
        return image;
    }
    gui::TSize PictureSize(const runtime::TObject* picture) override {
        // Only bitmaps have a size here. Any other picture type fails the cast and measures 0 by
        // 0.
        return SizeOf(dynamic_cast<const gui::TBitmap*>(picture));
    }

  private:
    TCustomGtTree& tree_;
};

// Measures on the device context; the font it selected goes when it does.
class TDcMeasurer : public TGtFontMeasurer {
  public:
    TDcMeasurer(TGtTreeView& view, HDC dc) : view_(view), dc_(dc) {}
    ~TDcMeasurer() override {
        // original_ is the font that was in the context before the first Select, so the destructor
        // puts back exactly that one.
        if (original_ != nullptr) SelectObject(dc_, original_);
    }
    TDcMeasurer(const TDcMeasurer&) = delete;
    TDcMeasurer& operator=(const TDcMeasurer&) = delete;
    common::TTextMetrics Metrics(int font) override {
        Select(font);
        return common::TGdiTextMeasurer(dc_).Metrics();
    }
    void MeasureRun(int font, std::u16string_view text, int* ends) override {
        Select(font);
        common::TGdiTextMeasurer(dc_).MeasureRun(text, ends);
    }

  private:
    void Select(int font) {
        // Repeated calls with the same font select nothing: Metrics(3) then MeasureRun(3) selects
        // once.
        if (font == selected_) return;
        HGDIOBJ old = SelectObject(dc_, view_.FontObject(font).Handle());
        if (original_ == nullptr) original_ = old;
        selected_ = font;
    }
    TGtTreeView& view_;
    HDC dc_;
    HGDIOBJ original_ = nullptr;
    int selected_ = -1;
};

// Measures on a screen context made at the first miss.
class TScreenMeasurer : public TGtFontMeasurer {
  public:
    explicit TScreenMeasurer(TGtTreeView& view) : view_(view) {}
    common::TTextMetrics Metrics(int font) override { return Dc().Metrics(font); }
    void MeasureRun(int font, std::u16string_view text, int* ends) override {
        Dc().MeasureRun(font, text, ends);
    }

  private:
    TDcMeasurer& Dc() {
        if (!screen_) {
            screen_ = std::make_unique<gui::TWindowDC>(nullptr);
            measurer_ = std::make_unique<TDcMeasurer>(view_, screen_->Get());
        }
        return *measurer_;
    }
    TGtTreeView& view_;
    std::unique_ptr<gui::TWindowDC> screen_;
    // measurer_ is declared after screen_, so it is destroyed first and restores the font before
    // the screen context goes.
    std::unique_ptr<TDcMeasurer> measurer_;
};

// The tree's settings are copied once per paint, so the painter reads plain values instead of
// calling the tree per row.
TGtPaintSettings SettingsOf(TGtTreeView& view, TCustomGtTree& t, HDC dc) {
    TGtPaintSettings s;
    TCustomGtHeader* header = t.Header();
    s.LeftPosition = view.LeftPosition();
    s.ClientWidth = view.ClientWidth();
    s.ClientHeight = view.ClientHeight();
    s.ContentWidth = view.ContentWidth();
    s.TopIndex = view.TopIndex();
    s.HasFocus = view.HasFocus();
    s.InSizeMove = t.InSizeMove();
    s.Enabled = t.Enabled();
    // Columns count only when a header exists, and without columns the sections' width is 0.
    s.Columns = t.ShowColumns() && header != nullptr;
    s.SectionsWidth = s.Columns ? header->SectionsWidth() : 0;
    s.HorizontalLines = t.HorizontalLines();
    s.VerticalLines = t.VerticalLines();
    s.VerticalLinesLong = t.VerticalLinesLong;
    s.BarStyle = t.BarStyle();
    s.BarStyleVerticalLines = t.BarStyleVerticalLines();
    s.HorzDivLinesColor = t.HorzDivLinesColor();
    s.VertDivLinesColor = t.VertDivLinesColor();
    s.BkColor = t.BkColor();
    s.TextColor = t.TextColor();
    s.FocusedSelectColor = t.FocusedSelectColor();
    s.FocusedSelectTextColor = t.FocusedSelectTextColor();
    s.HideSelectColor = t.HideSelectColor();
    s.HideSelectTextColor = t.HideSelectTextColor();
    s.HideSelection = t.HideSelection();
    s.HideFocusRect = t.HideFocusRect();
    s.DrawFocusRect = t.DrawFocusRect();
    s.HighlightAlphaLevel = t.HighlightAlphaLevel();
    s.RowSelect = t.RowSelect();
    s.SelectColumn = t.SelectColumn();
    s.StripedItems = t.StripedItems();
    s.StripedOddColor = t.StripedOddColor();
    s.StripedEvenColor = t.StripedEvenColor();
    s.Tracking = t.Tracking;
    s.UnderlineTracked = t.UnderlineTracked();
    s.RowHotTrack = t.RowHotTrack();
    s.TrackColor = t.TrackColor();
    s.DropMode = static_cast<TGtDropMode>(t.DragTrgDrawMode());
    s.DragRectAcceptColor = t.DragRectAcceptColor();
    s.DragRectDenyColor = t.DragRectDenyColor();
    s.DropAccepted = view.DropAccepted();
    s.OwnerDrawByColumn = t.OwnerDrawByColumn;
    s.OwnerDrawMask = t.OwnerDrawMask;
    s.RightAlignedText = t.RightAlignedText();
    s.ItemIndent = t.ItemIndent();
    s.ShowLines = t.ShowLines();
    s.ShowRoot = t.ShowRoot();
    s.ShowButtons = t.ShowButtons();
    s.ShowRootButtons = t.ShowRootButtons();
    s.ShowLeafButton = t.ShowLeafButton();
    s.ShowImages = t.ShowImages();
    s.DottedLines = t.LinesStyle() == gui::psDot;
    s.LinesColor = t.LinesColor();
    s.ChangeStateImage = t.ChangeStateImage();
    if (t.ShowButtons()) {
        if (t.ThemeInUse()) {
            s.ButtonLook = TGtButtonLook::Themed;
            // The themed button is queried for states 1 and 2, each size starting at 9 by 9 before
            // the theme call.
            for (int state = 1; state <= 2; ++state) {
                gui::TSize size{9, 9};
                gui::TThemeServices::Instance().PartSize(t.Theme(), dc, 2, state, size);
                s.ThemedButton[state - 1] = size;
            }
        } else if (t.CustomPlusMinus()) {
            // The custom button box takes the plus picture's size, while each glyph keeps its own
            // size.
            s.ButtonLook = TGtButtonLook::Custom;
            s.ButtonBox = {t.PlusPicture()->Width(), t.PlusPicture()->Height()};
            s.Glyph[gkPlus] = SizeOf(t.PlusPicture());
            s.Glyph[gkMinus] = SizeOf(t.MinusPicture());
            s.Glyph[gkLeaf] = SizeOf(t.LeafPicture());
        } else {
            for (TGtGlyphKind kind : {gkPlus, gkMinus, gkLeaf})
                s.Glyph[kind] = SizeOf(&DefaultGlyph(kind));
        }
    }
    // Custom check glyphs win over themes. With neither, CheckLook keeps its default.
    if (t.ShowCheckboxes()) {
        if (t.CustomCheckboxes()) {
            s.CheckLook = TGtCheckLook::Custom;
            s.CheckGlyphHeight[0] = SizeOf(t.CheckBoxGlyph()).Height;
            s.CheckGlyphHeight[1] = SizeOf(t.RadioButtonGlyph()).Height;
        } else if (t.ThemeInUse()) {
            s.CheckLook = TGtCheckLook::Themed;
            s.ThemedCheck[0] = t.ThemedCheckSize(false);
            s.ThemedCheck[1] = t.ThemedCheckSize(true);
        }
    }
    s.Font = paint::FontKeyOf(*t.Font());
    s.PixelsPerInch = gui::ScreenPixelsPerInch();
    // Post-draw work is requested only when a handler is assigned.
    s.PostDraw = static_cast<bool>(t.OnItemPostDraw);
    return s;
}

}  // namespace

namespace paint {

TGtFontKey FontKeyOf(const gui::TFont& font) {
    TGtFontKey key;
    key.Name = font.Name();
    key.Height = font.Height();
    // Only the low four style bits are kept in the key.
    key.Styles = static_cast<uint8_t>(font.Style().Mask() & 0x0F);
    key.Charset = font.Charset();
    key.Pitch = static_cast<uint8_t>(font.Pitch());
    return key;
}

void DrawGlyph(gui::TCanvas& canvas, gui::TBitmap& bitmap, int x, int y, const gui::TRect& source,
               bool transparent, gui::TColor transparentColour) {
    const int w = source.Width(), h = source.Height();
    // An empty source draws nothing.
    if (w <= 0 || h <= 0) return;
    // Through the bitmap's own canvas: its handle may be selected there.
    HDC from = bitmap.Canvas().Handle();
    // TransparentBlt leaves out pixels of the given colour, while BitBlt copies every pixel.
    if (transparent)
        TransparentBlt(canvas.Handle(), x, y, w, h, from, source.Left, source.Top, w, h,
                       gui::ColorToRGB(transparentColour));
    else
        BitBlt(canvas.Handle(), x, y, w, h, from, source.Left, source.Top, SRCCOPY);
}

}  // namespace paint

// ---- the whole view ---------------------------------------------------------------------

void TGtTreeView::Paint() {
    painting_ = true;
    // The guard clears painting_ on every way out of DrawItems, exceptions included.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{painting_};
    DrawItems(Canvas(), leftPosition_);
}

gui::TFont& TGtTreeView::FontObject(int font) {
    // The font objects grow to the cache's font count, and each font is made from its key on first
    // use and then kept. font must be below that count.
    if (fontObjects_.size() < static_cast<size_t>(textCache_.FontCount()))
        fontObjects_.resize(static_cast<size_t>(textCache_.FontCount()));
    std::unique_ptr<gui::TFont>& object = fontObjects_[static_cast<size_t>(font)];
    if (!object) {
        const TGtFontKey& key = textCache_.Font(font);
        object = std::make_unique<gui::TFont>();
        object->SetName(key.Name);
        object->SetHeight(key.Height);
        object->SetCharset(key.Charset);
        object->SetPitch(static_cast<gui::TFontPitch>(key.Pitch));
        object->SetStyle(gui::TFontStyles::FromMask(key.Styles));
    }
    return *object;
}

gui::TRect TGtTreeView::MeasureText(const TGtFontKey& font, std::u16string_view text,
                                    uint32_t format) {
    // While a paint decides, on its context; otherwise on the screen's.
    TScreenMeasurer screen(*this);
    // During a paint, text is measured on the paint's context with its font already selected.
    // Otherwise a screen context is made only if the cache misses.
    TGtFontMeasurer& source = paintMeasurer_ != nullptr ? *paintMeasurer_ : screen;
    TGtTextCache::TMeasurer measurer(textCache_, source, textCache_.FontId(font));
    common::TTextLayout layout;
    gui::TRect r{0, 0, 0, 0};
    // kDtCalcRect makes the layout compute the rectangle, which starts empty, instead of drawing
    // the text.
    common::LayoutTextWide(text, format | common::kDtCalcRect, r, nullptr, measurer, layout);
    return r;
}

void TGtTreeView::DrawItems(gui::TCanvas& canvas, int origin) {
    TCustomGtTree& t = *tree_;
    TCustomGtHeader* header = t.Header();
    const bool columns = t.ShowColumns() && header != nullptr;
    // Painting at another origin moves the header along for the time.
    struct Origin {
        TGtTreeView& view;
        TCustomGtHeader* header;
        int saved;
        ~Origin() {
            view.leftPosition_ = saved;
            if (header != nullptr && header->LeftPos() != saved) header->SetLeftPos(saved);
        }
    } restore{*this, columns ? header : nullptr, leftPosition_};
    leftPosition_ = origin;
    if (columns && header->LeftPos() != origin) header->SetLeftPos(origin);
    // An out-of-range main column falls back to 0 before anything is laid out.
    if (t.MainTreeColumn() != 0 && t.MainTreeColumn() >= t.SectionCount()) t.SetMainTreeColumn(0);

    HDC dc = canvas.Handle();
    TGtPaintSettings settings = SettingsOf(*this, t, dc);
    settings.ClipBox = canvas.ClipRect();
    paintRows_.clear();
    // The row list is rebuilt on each paint from the view's current rows and their rectangles.
    for (int i = 0; i < rows_.Count(); ++i) paintRows_.push_back({Row(i), GetRowRect(i)});
    {
        TViewPaintHost host(t);
        TDcMeasurer measurer(*this, dc);
        // MeasureText calls made while the painter decides use this measurer. The Done guard
        // resets it to null when the block ends.
        paintMeasurer_ = &measurer;
        struct Done {
            TGtFontMeasurer*& measurer;
            ~Done() { measurer = nullptr; }
        } done{paintMeasurer_};
        TGtRowPainter(t, settings, host, textCache_, measurer).DrawItems(paintRows_, displayList_);
    }
    // The list is played after the measurer's destructor has restored the context's font.
    paint::PlayDisplayList(canvas, *this, displayList_);
}

}  // namespace controls::tree
