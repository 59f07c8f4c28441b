/*
 * Measures and paints toolbar items, separators and chevrons through the current theme, and falls
 * back to the base viewers' own measuring and painting while no theme is current. Item measuring
 * gathers the item's style, image, caption, shortcut and layout into TThemedItemFacts. It passes
 * these facts, with a callback that measures text, to ThemedItemMeasureSize. Item painting runs in
 * a fixed order: view font, popup margin, paint state, theme font colour, font adjustments,
 * measured facts, plan, then playback. TScopedCanvas attaches a borrowed DC for each pass and
 * detaches it at scope end.
 */
#include "controls/toolbar/themed/themedview_win.h"

#include <algorithm>
#include <optional>

#include "controls/common/textlayout.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/items/barpaint_win.h"
#include "controls/toolbar/items/barview.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "controls/toolbar/themed/themeditem_win.h"
#include "controls/toolbar/themed/themeditemplan.h"
#include "controls/toolbar/themed/themeditems.h"
#include "controls/toolbar/themed/themenexus.h"
#include "gui/handles.h"
#include "runtime/strings.h"

namespace toolbar {

namespace {

// Role answered by a submenu-style item of a toolbox popup; every other item answers the base
// viewer's role.
constexpr int kRoleButtonDropDownGrid = 0x3A;

// Tests the item's effective option set rather than only the options set on the item itself.
bool HasOption(const TBarCustomItem* item, TBarItemOption option) {
    return item->EffectiveOptions().Contains(option);
}

bool IsVerticalView(const TBarView& view) {
    return view.Orientation() == boVertical;
}

// A canvas on a device context for one measuring or painting; the DC gets
// its own objects back at the end.
class TScopedCanvas {
  public:
    explicit TScopedCanvas(HDC dc) { canvas_.SetHandle(dc); }
    // Detaching before the canvas is destroyed leaves it with no handle at the end; copying is
    // deleted so one attachment is never detached twice.
    ~TScopedCanvas() { canvas_.SetHandle(nullptr); }
    TScopedCanvas(const TScopedCanvas&) = delete;
    TScopedCanvas& operator=(const TScopedCanvas&) = delete;
    gui::TCanvas& operator*() { return canvas_; }

  private:
    gui::TCanvas canvas_;
};

// Reads whatever font is selected into the text handle at the moment of the call, so callers read
// it after SetFont or font adjustments to see their effect.
TEXTMETRICW MetricsOf(gui::TCanvas& canvas) {
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas.TextHandle(), &tm);
    return tm;
}

// Snapshots the font into plain traits so ApplyFontSettings can edit them without touching the
// font object.
TFontTraits TraitsOf(const gui::TFont& font) {
    const gui::TFontStyles style = font.Style();
    return {font.Size(),
            font.Color(),
            font.Name(),
            style.Contains(gui::fsBold),
            style.Contains(gui::fsItalic),
            style.Contains(gui::fsUnderline),
            style.Contains(gui::fsStrikeOut)};
}

// Writes back only the properties that differ; the style is rebuilt from the four flags and set
// only when it differs from the font's current style.
void TakeTraits(gui::TFont& font, const TFontTraits& t) {
    if (font.Size() != t.Size) font.SetSize(t.Size);
    if (font.Color() != t.Color) font.SetColor(t.Color);
    if (font.Name() != t.Name) font.SetName(t.Name);
    gui::TFontStyles style;
    if (t.Bold) style.Include(gui::fsBold);
    if (t.Italic) style.Include(gui::fsItalic);
    if (t.Underline) style.Include(gui::fsUnderline);
    if (t.StrikeOut) style.Include(gui::fsStrikeOut);
    if (font.Style() != style) font.SetStyle(style);
}

// Unselected gives 0, and selected and enabled gives 2; selected but disabled gives 1, or 0 when
// the view selects on mouse-over.
uint8_t HoverKindOf(const TBarItemViewer& viewer, bool selected, bool enabled) {
    if (!selected) return 0;
    if (enabled) return 2;
    return viewer.View()->MouseOverSelected() ? 0 : 1;
}

}  // namespace

// GetWinViewType answers 0 when the control does not report a type, so 0 also triggers the
// fallback on IsPopup.
int32_t ViewTypeOfView(const TBarView& view) {
    int32_t type = 0;
    if (auto* window = dynamic_cast<const TBarViewWindow*>(view.Window()))
        type = GetWinViewType(window->Control());
    if (type != 0) return type;
    return view.IsPopup() ? vtPopupMenu : vtToolbar;
}

// Falls back in order: the view window's font, then the menu font, then a default-constructed
// static font that lives for the whole program.
const gui::TFont& ViewFontOf(const TBarView& view) {
    if (auto* window = dynamic_cast<const TBarViewWindow*>(view.Window()))
        return window->ViewFont();
    if (const gui::TFont* menu = MenuFont()) return *menu;
    static const gui::TFont plain;
    return plain;
}

// ---- item viewer ----------------------------------------------------------------------------

TBarXItemViewer::TBarXItemViewer(TBarView* view, TBarCustomItem* item, int groupLevel)
    : TBarItemViewer(view, item, groupLevel) {}

// A toolbox-popup view forces toolbar style even though it is a popup.
bool TBarXItemViewer::UsesToolbarStyle() const {
    return TBarItemViewer::UsesToolbarStyle() ||
           ViewKindOf(ViewTypeOfView(*View())) == vtToolboxPopup;
}

// Same toolbox-popup rule as UsesToolbarStyle, applied to sizing.
bool TBarXItemViewer::UsesToolbarSize() const {
    return TBarItemViewer::UsesToolbarSize() ||
           ViewKindOf(ViewTypeOfView(*View())) == vtToolboxPopup;
}

int TBarXItemViewer::AccessibleRole() const {
    auto* item = dynamic_cast<const TBarXCustomItem*>(Item());
    if (item != nullptr && item->ToolBoxPopup() && item->HasItemStyle(styleSubmenu))
        return kRoleButtonDropDownGrid;
    return TBarItemViewer::AccessibleRole();
}

// With a theme, an item that is not split is all button unless it is a submenu, in which case none
// of it is. For a split button the right strip as wide as the arrow is excluded: width 40 with
// arrow 12 makes x < 28 the button. The arrow width is the theme's split-arrow metric in toolbar
// style, else the menu check width.
bool TBarXItemViewer::InButtonPart(int x, int y) const {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) return TBarItemViewer::InButtonPart(x, y);
    if (!Item()->HasItemStyle(styleSplitButton)) return !Item()->HasItemStyle(styleSubmenu);
    const int arrow =
        UsesToolbarStyle() ? theme->GetMetricInt(tmiSplitArrowWidth) : MenuCheckWidth();
    return x < BoundsRect.Width() - arrow;
}

// The base handling runs first. Activation then needs the item enabled and released on the button
// part (any point of a non-submenu). The view must still have this viewer selected with mouse-over
// selection, so a release on a split arrow or off the item does not activate.
void TBarXItemViewer::MouseReleased(int x, int y, bool mouseWasDownOnMenu) {
    TBarItemViewer::MouseReleased(x, y, mouseWasDownOnMenu);
    TBarView& view = *View();
    if (Item()->Enabled() && (!Item()->HasItemStyle(styleSubmenu) || InButtonPart(x, y)) &&
        view.Selected() == this && view.MouseOverSelected())
        Activate(true);
}

// An image shows for a valid index in default or image-and-text mode; in text-only-in-menus mode
// toolbar style alone turns it on, and PaintImage then draws nothing for a negative index.
bool TBarXItemViewer::ShowsImage() const {
    const TBarItemDisplayMode mode = Item()->DisplayMode();
    return (Item()->ImageIndex() >= 0 && (mode == nbdmDefault || mode == nbdmImageAndText)) ||
           (mode == nbdmTextOnlyInMenus && UsesToolbarStyle());
}

gui::TSize TBarXItemViewer::ImageSize() const {
    IBarImageList* images = EffectiveImageList();
    if (images == nullptr) return {};
    return {images->Width(), images->Height()};
}

unsigned TBarXItemViewer::TextFormatFlags() const {
    const TBarView& view = *View();
    if (!KeyboardCuesAlwaysShown() && (view.ViewStyle() & vsHiddenAccels) != 0 &&
        !view.HasTrackingFlag(tsAccelsVisible))
        return DT_HIDEPREFIX;
    return 0;
}

int TBarXItemViewer::MarginKind() const {
    return UsesToolbarStyle() ? mkToolbarItem : mkMenuItem;
}

// The default leaves drawIt true and the caption rectangle unchanged.
void TBarXItemViewer::CaptionPaintHook(gui::TCanvas&, const gui::TRect&, bool&, bool, gui::TRect&) {
}

// Bold is applied first, then the item's font settings, so OnAdjustFont sees and may override
// both; items that are not TBarXCustomItem get only the bold.
void TBarXItemViewer::ApplyFontAdjustments(gui::TFont& font, int stateFlags) {
    if (HasOption(Item(), tboDefault)) {
        gui::TFontStyles style = font.Style();
        font.SetStyle(style.Include(gui::fsBold));
    }
    auto* item = dynamic_cast<TBarXCustomItem*>(Item());
    if (item == nullptr) return;
    TFontTraits traits = TraitsOf(font);
    ApplyFontSettings(*item->FontSettings(), traits);
    TakeTraits(font, traits);
    item->OnAdjustFont(item, this, &font, stateFlags);
}

// Empty text measures (0, 0) without touching the font. Otherwise the canvas font is reset to the
// view font and adjusted again, so font changes a caller made before are replaced.
gui::TSize TBarXItemViewer::MeasureText(gui::TCanvas& canvas, std::u16string_view text,
                                        int stateFlags, bool rotated, unsigned flags) {
    if (text.empty()) return {};
    canvas.SetFont(ViewFontOf(*View()));
    ApplyFontAdjustments(canvas.Font(), stateFlags);
    HDC dc = canvas.TextHandle();
    // A rotated caption runs along the vertical axis, so the size is (font height, text width)
    // with the axes swapped.
    if (rotated) {
        gui::TFontHandle turned = CreateRotatedFont(dc);
        gui::TSelectObject use(dc, turned.Get());
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        return {tm.tmHeight, WideTextWidth(dc, text, true)};
    }
    // DT_CALCRECT grows the rectangle from the origin, so Right and Bottom give the text's extent.
    gui::TRect r{0, 0, 1, 0};
    canvas.DrawText(text, r, DT_CALCRECT | flags);
    return {r.Right, r.Bottom};
}

int TBarXItemViewer::MeasureStateFlags() const {
    return Item()->Enabled() ? 0 : sfDisabled;
}

// An image with a non-positive dimension counts as no image; without a theme the margins are all
// zero.
int TBarXItemViewer::PopupMargin(const TEXTMETRICW& viewFont) {
    TBarXTheme* theme = CurrentTheme();
    gui::TSize image = ImageSize();
    if (image.Width <= 0 || image.Height <= 0) image = {};
    const TEdgeMargins margins =
        theme != nullptr ? theme->GetMarginSet(mkMenuItem) : TEdgeMargins{};
    return toolbar::PopupMargin(image, viewFont.tmHeight, viewFont.tmExternalLeading, margins);
}

void TBarXItemViewer::MeasureSize(IBarMeasureCanvas& measure, int& width, int& height) {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) {
        TBarItemViewer::MeasureSize(measure, width, height);
        return;
    }
    TBarCustomItem* item = Item();
    auto* themed = dynamic_cast<TBarXCustomItem*>(item);
    // Every fact is filled before ThemedItemMeasureSize, which sizes the item from these facts
    // alone plus the text callback.
    TThemedItemFacts f;
    f.ToolbarStyle = UsesToolbarStyle();
    f.VerticalView = IsVerticalView(*View());
    f.ShowsCaption = ShowsCaption();
    f.ShowsImage = ShowsImage();
    f.ImageAboveCaption = HasOption(item, tboImageAboveCaption);
    f.DropdownArrow = HasOption(item, tboDropdownArrow);
    f.Submenu = item->HasItemStyle(styleSubmenu);
    f.Split = item->HasItemStyle(styleSplitButton);
    f.Wide = wide_;
    f.Layout = themed != nullptr ? themed->Layout() : barxlAuto;
    f.Image = ImageSize();
    if (f.Image.Width <= 0 || f.Image.Height <= 0) f.Image = {};
    f.ThemedItem = themed != nullptr;
    f.MinWidth = themed != nullptr ? themed->MinWidth() : 0;
    f.MinHeight = themed != nullptr ? themed->MinHeight() : 0;

    // The layout's DC when it has one.
    std::optional<gui::TWindowDC> screen;
    // When the measure canvas offers its own DC it is used. Otherwise a screen DC is created; it
    // is declared before the canvas, so the canvas detaches before that DC goes away.
    auto* layoutDC = dynamic_cast<IBarMeasureDC*>(&measure);
    TScopedCanvas canvas(layoutDC != nullptr ? layoutDC->MeasureDC()
                                             : screen.emplace(nullptr).Get());
    const int flags = MeasureStateFlags();
    (*canvas).SetFont(ViewFontOf(*View()));
    // The popup margin uses the plain view font before item adjustments, so a bold or resized item
    // keeps the same image column as its neighbours.
    if (!f.ToolbarStyle) f.PopupMargin = PopupMargin(MetricsOf(*canvas));
    ApplyFontAdjustments((*canvas).Font(), flags);
    // These metrics follow the adjustments, so leading and shortcut height match the item's own
    // font.
    const TEXTMETRICW tm = MetricsOf(*canvas);
    f.ExternalLeading = tm.tmExternalLeading;
    if (!f.ToolbarStyle) {
        // The shortcut width is measured after conversion to ANSI text; an empty shortcut leaves
        // ShortCutText at its default.
        const std::u16string shortCut = item->ShortCutDisplayText();
        if (!shortCut.empty())
            f.ShortCutText = {
                AnsiTextWidth((*canvas).TextHandle(), runtime::WideToAnsi(shortCut), true),
                tm.tmHeight};
    }
    const std::u16string caption = CaptionText();
    // The keyboard-cue flag is computed once and ORed into every text measurement the callback
    // makes.
    const unsigned cues = TextFormatFlags();
    // The callback captures by reference, so it is valid only during this call.
    const gui::TSize size = ThemedItemMeasureSize(
        f, ThemedItemMetricsOf(*theme), [&](bool rotated, unsigned textFlags) {
            return MeasureText(*canvas, caption, flags, rotated, textFlags | cues);
        });
    width = size.Width;
    height = size.Height;
}

// Draws nothing without an image list, a valid index or a theme; OnDrawImage receives the theme's
// image shift so custom drawing can line up with the themed image.
void TBarXItemViewer::PaintImage(gui::TCanvas& canvas, const gui::TRect& r,
                                 const TItemPaintState& state) {
    IBarImageList* images = EffectiveImageList();
    const int index = Item()->ImageIndex();
    if (images == nullptr || index < 0) return;
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) return;
    HDC dc = canvas.Handle();
    theme->DrawItemImage(dc, r, state, images, index);
    auto* item = dynamic_cast<TBarXCustomItem*>(Item());
    if (item == nullptr || !item->OnDrawImage) return;
    const gui::TPoint shift = theme->GetImageShift(dc, state, images);
    item->OnDrawImage(item, this, &canvas, TBarEventRect{r}, TBarEventPoint{shift},
                      StateFlagsOf(state));
}

// Collects the view and item state into facts and lets BuildItemPaintState derive the paint state;
// the image is only counted as shown when its width is positive, since callers zero a non-positive
// size.
TThemedPaintStart TBarXItemViewer::PaintStart(bool isSelected, bool isPushed, gui::TSize image,
                                              int popupMargin, bool appActive) {
    TBarView& view = *View();
    TBarCustomItem* item = Item();
    TThemedPaintFacts f;
    f.ViewType = ViewTypeOfView(view);
    f.ToolbarStyle = UsesToolbarStyle();
    f.Split = item->HasItemStyle(styleSplitButton);
    f.Submenu = item->HasItemStyle(styleSubmenu);
    f.Designing = item->ComponentState().Contains(runtime::csDesigning);
    f.AppActive = appActive;
    f.ItemEnabled = item->Enabled();
    f.Customizing = view.Customizing();
    f.Selected = isSelected;
    f.Pushed = isPushed;
    f.ViewHasCapture = view.Capture();
    f.ViewSelectsOnMouseOver = view.MouseOverSelected();
    f.Checked = item->Checked();
    f.ShowsImage = ShowsImage() && image.Width > 0;
    f.Image = image;
    // True only while the view tracks and this viewer is the one whose submenu is open.
    f.TrackingOpenSubmenu = view.HasTrackingFlag(tsTracking) && view.OpenViewer() == this;
    f.VerticalView = IsVerticalView(view);
    f.PopupMargin = popupMargin;
    return BuildItemPaintState(f);
}

// The canvas must already carry the adjusted font, because metrics are read from it after any
// caption measuring.
TThemedItemPaintFacts TBarXItemViewer::MeasurePaint(gui::TCanvas& canvas, TBarXTheme& theme,
                                                    const TItemPaintState& state,
                                                    const gui::TRect& clientRect, gui::TSize image,
                                                    int popupMargin, int stateFlags) {
    TBarCustomItem* item = Item();
    auto* themed = dynamic_cast<TBarXCustomItem*>(item);
    TThemedItemPaintFacts f;
    f.Client = clientRect;
    f.ToolbarStyle = UsesToolbarStyle();
    f.VerticalView = IsVerticalView(*View());
    f.Split = item->HasItemStyle(styleSplitButton);
    // The arrow appears only on submenus, and only when they are split or ask for a dropdown
    // arrow.
    f.Arrow = item->HasItemStyle(styleSubmenu) && (f.Split || HasOption(item, tboDropdownArrow));
    f.ImageShown = state.ImageShown;
    // Check glyphs are laid out only in menu style.
    f.CheckShown = !f.ToolbarStyle && state.Checked;
    f.Image = image;
    f.PopupMargin = popupMargin;
    f.ItemMargins = theme.GetMarginSet(MarginKind());
    f.Metrics = ThemedItemMetricsOf(theme);

    // The caption as measuring sees it.
    TThemedItemFacts facts;
    facts.VerticalView = f.VerticalView;
    facts.ImageAboveCaption = HasOption(item, tboImageAboveCaption);
    facts.Layout = themed != nullptr ? themed->Layout() : barxlAuto;
    f.Layout = facts.Layout;
    f.ImageAboveCaption = facts.ImageAboveCaption;
    f.Resolved = ResolvedLayout(facts);
    f.ShowsCaption = ShowsCaption();
    // Rotation happens only for a shown caption on a vertical toolbar with automatic layout and no
    // image above the caption, matching what measuring resolves.
    f.Rotated = f.VerticalView && f.ToolbarStyle && f.ShowsCaption && f.Layout == barxlAuto &&
                !f.ImageAboveCaption;
    f.TextFlags = TextFormatFlags();
    // Rotated or menu captions are kept to one line.
    if (f.Rotated || !f.ToolbarStyle) f.TextFlags |= controls::common::kDtSingleLine;
    if (f.ShowsCaption)
        f.Caption = MeasureText(canvas, CaptionText(), stateFlags, f.Rotated, f.TextFlags);
    // If no caption was measured, these are the metrics of the font the caller left on the canvas.
    const TEXTMETRICW tm = MetricsOf(canvas);
    f.FontHeight = tm.tmHeight;
    f.ExternalLeading = tm.tmExternalLeading;
    if (!f.ToolbarStyle) {
        const std::u16string shortCut = item->ShortCutDisplayText();
        f.ShortCut = !shortCut.empty();
        if (f.ShortCut)
            f.ShortCutWidth =
                AnsiTextWidth(canvas.TextHandle(), runtime::WideToAnsi(shortCut), true);
    }
    return f;
}

// Parts are drawn in order: button, split arrow, drop arrow, menu background, caption, shortcut,
// glyph. Each later part lands on top of the earlier ones.
void TBarXItemViewer::PlayPaint(const TThemedItemPaintPlan& plan, gui::TCanvas& canvas,
                                TBarXTheme& theme, TThemedPaintStart& start,
                                const gui::TRect& clientRect, bool rotated, TColor textColour) {
    HDC dc = canvas.Handle();
    TItemPaintState& state = start.State;
    state.ComboPart = plan.ComboPart;
    if (plan.Button) theme.DrawItemButton(dc, plan.ButtonRect, state);
    if (plan.SplitArrow) {
        // The split arrow gets its own state copy: pushed from ArrowPressed, never checked, with
        // its own combo part.
        TItemPaintState arrow = state;
        arrow.Pushed = start.ArrowPressed;
        arrow.Checked = false;
        arrow.ComboPart = 3;
        theme.DrawItemButton(dc, plan.SplitArrowRect, arrow);
    }
    if (plan.DropArrow) theme.DrawDropArrow(dc, plan.DropArrowRect, state);
    if (plan.MenuBack) theme.DrawMenuItemBack(dc, clientRect, state);
    if (plan.Caption) {
        gui::TRect at = plan.CaptionRect;
        bool drawIt = true;
        CaptionPaintHook(canvas, clientRect, drawIt, rotated, at);
        HDC textDc = canvas.TextHandle();
        if (drawIt)
            theme.DrawItemText(textDc, at, state, CaptionText(), plan.CaptionFlags, textColour);
        if (plan.ShortCut) {
            // The shortcut takes its horizontal span from the plan but its vertical span from the
            // caption rectangle after the hook. It therefore follows a moved caption and is drawn
            // even when the hook suppresses the caption.
            const gui::TRect r{plan.ShortCutRect.Left, at.Top, plan.ShortCutRect.Right, at.Bottom};
            theme.DrawItemText(textDc, r, state, Item()->ShortCutDisplayText(), plan.ShortCutFlags,
                               textColour);
        }
    }
    if (plan.Glyph == TItemGlyph::Image) {
        PaintImage(canvas, plan.GlyphRect, state);
    } else if (plan.Glyph == TItemGlyph::Check) {
        TItemPaintState check = state;
        // A radio item adds ioRadioItem to a copy of the state, so the check glyph is drawn in its
        // radio form.
        if (Item()->RadioItem()) check.ItemOptions |= ioRadioItem;
        theme.DrawCheckGlyph(dc, plan.GlyphRect, check);
    }
}

void TBarXItemViewer::PaintViewer(TBarPaintContext& context, const gui::TRect& clientRect,
                                  bool isSelected, bool isPushed, bool useDisabledShadow) {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) {
        TBarItemViewer::PaintViewer(context, clientRect, isSelected, isPushed, useDisabledShadow);
        return;
    }
    gui::TSize image = ImageSize();
    if (image.Width <= 0 || image.Height <= 0) image = {};
    // The DC painted on measures as the screen does.
    TScopedCanvas scoped(context.Dc());
    gui::TCanvas& canvas = *scoped;
    canvas.SetFont(ViewFontOf(*View()));
    // The margin comes from the plain view font, as in MeasureSize, so painted and measured
    // columns agree.
    const int popupMargin = UsesToolbarStyle() ? 0 : PopupMargin(MetricsOf(canvas));
    TThemedPaintStart start =
        PaintStart(isSelected, isPushed, image, popupMargin, context.AppActive());
    // The theme colour is set before the font adjustments, so font settings and OnAdjustFont can
    // override it.
    canvas.Font().SetColor(theme->GetItemFontColor(start.State));
    const int stateFlags = StateFlagsOf(start.State);
    ApplyFontAdjustments(canvas.Font(), stateFlags);
    // The colour is read here because MeasureText later resets the canvas font to the view font.
    const TColor textColour = canvas.Font().Color();
    const TThemedItemPaintFacts facts =
        MeasurePaint(canvas, *theme, start.State, clientRect, image, popupMargin, stateFlags);
    PlayPaint(PlanThemedItemPaint(facts), canvas, *theme, start, clientRect, facts.Rotated,
              textColour);
}

// ---- separator and chevron ------------------------------------------------------------------

bool TBarXSeparatorItemViewer::UsesToolbarStyle() const {
    return TBarSeparatorItemViewer::UsesToolbarStyle() ||
           ViewKindOf(ViewTypeOfView(*View())) == vtToolboxPopup;
}

bool TBarXSeparatorItemViewer::UsesToolbarSize() const {
    return TBarSeparatorItemViewer::UsesToolbarSize() ||
           ViewKindOf(ViewTypeOfView(*View())) == vtToolboxPopup;
}

// The theme's separator metric depends on style; if ThemedSeparatorSize gives no size, base
// measuring is used instead.
void TBarXSeparatorItemViewer::MeasureSize(IBarMeasureCanvas& canvas, int& width, int& height) {
    TBarXTheme* theme = CurrentTheme();
    auto* item = dynamic_cast<TBarXSeparatorItem*>(Item());
    if (theme == nullptr || item == nullptr) {
        TBarSeparatorItemViewer::MeasureSize(canvas, width, height);
        return;
    }
    const bool toolbarStyle = UsesToolbarStyle();
    const int themeSize =
        theme->GetMetricInt(toolbarStyle ? tmiToolbarSeparatorSize : tmiMenuSeparatorSize);
    const std::optional<gui::TSize> size =
        ThemedSeparatorSize(item->Size(), toolbarStyle, themeSize);
    if (!size) {
        TBarSeparatorItemViewer::MeasureSize(canvas, width, height);
        return;
    }
    width = size->Width;
    height = size->Height;
}

void TBarXSeparatorItemViewer::PaintViewer(TBarPaintContext& context, const gui::TRect& clientRect,
                                           bool isSelected, bool isPushed, bool useDisabledShadow) {
    TBarXTheme* theme = CurrentTheme();
    auto* item = dynamic_cast<TBarXSeparatorItem*>(Item());
    if (theme == nullptr || item == nullptr) {
        TBarSeparatorItemViewer::PaintViewer(context, clientRect, isSelected, isPushed,
                                             useDisabledShadow);
        return;
    }
    // A separator of size 0 paints nothing.
    if (item->Size() == 0) return;
    const TBarView& view = *View();
    const bool toolbarStyle = UsesToolbarStyle();
    TItemPaintState state;
    state.ViewType = ViewTypeOfView(view);
    if (toolbarStyle) state.ItemOptions |= ioToolbarStyle;
    if (item->ComponentState().Contains(runtime::csDesigning)) state.ItemOptions |= ioDesigning;
    // A blank separator is painted as disabled.
    state.Enabled = !item->Blank();
    state.Pushed = isPushed;
    state.IsVertical = IsVerticalView(view);
    // Only menu-style separators need the popup margin, computed as for an item with no image.
    if (!toolbarStyle) {
        TBarXTheme& t = *theme;
        TScopedCanvas canvas(context.Dc());
        (*canvas).SetFont(ViewFontOf(view));
        const TEXTMETRICW tm = MetricsOf(*canvas);
        state.PopupMargin =
            toolbar::PopupMargin({}, tm.tmHeight, tm.tmExternalLeading, t.GetMarginSet(mkMenuItem));
    }
    // In a vertical toolbar without a line break, false != true gives a horizontal line; a
    // horizontal toolbar without a break gets a vertical one unless the view is a popup.
    bool horizontal = LineBreak != state.IsVertical || view.IsPopup();
    // In a chevron popup only a line break yields a horizontal line.
    if (view.IsChevronPopup()) horizontal = horizontal && LineBreak;
    theme->DrawSeparatorLine(context.Dc(), clientRect, state, horizontal, LineBreak);
}

void TBarXChevronItemViewer::PaintViewer(TBarPaintContext& context, const gui::TRect& clientRect,
                                         bool isSelected, bool isPushed, bool useDisabledShadow) {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) {
        TBarChevronItemViewer::PaintViewer(context, clientRect, isSelected, isPushed,
                                           useDisabledShadow);
        return;
    }
    const TBarView& view = *View();
    TItemPaintState state;
    state.ViewType = ViewTypeOfView(view);
    state.ItemOptions = ioToolbarStyle;
    if (Item()->ComponentState().Contains(runtime::csDesigning)) state.ItemOptions |= ioDesigning;
    // A disabled chevron still paints enabled while the view is being customized.
    state.Enabled = Item()->Enabled() || view.Customizing();
    state.Pushed = isPushed;
    state.HoverKind = HoverKindOf(*this, isSelected, state.Enabled);
    state.IsVertical = IsVerticalView(view);
    theme->DrawChevronGlyph(context.Dc(), clientRect, state);
}

}  // namespace toolbar
