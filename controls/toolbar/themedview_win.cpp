/*
 * Themed viewers for toolbar and menu items. They measure and paint items through the current
 * theme, and their measuring and painting methods fall back to the base viewers when no theme is
 * in use. A view's type comes from its window's answer to the view-type query, else from whether
 * it is a popup. Items in a tool-box popup take toolbar style from it. Measuring collects plain
 * facts into TThemedItemFacts and hands caption measuring back to MeasureText through a callback.
 * Painting builds a paint state from TThemedPaintFacts, then draws the button or menu background,
 * the caption, and the image or check. Both passes run ApplyFontAdjustments on the view font.
 */
#include "controls/toolbar/themedview_win.h"

#include <algorithm>

#include "controls/common/textlayout.h"
#include "controls/toolbar/barcommon_win.h"
#include "controls/toolbar/barpaint_win.h"
#include "controls/toolbar/barview.h"
#include "controls/toolbar/barviewwindow_win.h"
#include "controls/toolbar/themeditem_win.h"
#include "controls/toolbar/themeditems.h"
#include "controls/toolbar/themenexus.h"
#include "gui/handles.h"
#include "runtime/strings.h"

namespace toolbar {

namespace {

constexpr int kRoleButtonDropDownGrid = 0x3A;
// The caption reads downwards.
constexpr uint32_t kTextRotatedDown = 0x2000000;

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
    // The destructor detaches the canvas from the DC, so a TScopedCanvas must not outlive the DC
    // it is given. Copying is deleted so that only one canvas detaches it.
    explicit TScopedCanvas(HDC dc) { canvas_.SetHandle(dc); }
    ~TScopedCanvas() { canvas_.SetHandle(nullptr); }
    TScopedCanvas(const TScopedCanvas&) = delete;
    TScopedCanvas& operator=(const TScopedCanvas&) = delete;
    gui::TCanvas& operator*() { return canvas_; }

  private:
    gui::TCanvas canvas_;
};

// Reads the metrics of the font selected through the canvas, so callers set the font first.
TEXTMETRICW MetricsOf(gui::TCanvas& canvas) {
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas.TextHandle(), &tm);
    return tm;
}

// TraitsOf and TakeTraits convert between the gui font and the plain TFontTraits record that
// ApplyFontSettings works on. TakeTraits calls a setter only where a value differs.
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

// Example: r (0,0,100,20) with margins left 4, top 2, right 4, bottom 2 gives (4,2,96,18).
gui::TRect Shrunk(const gui::TRect& r, const TEdgeMargins& m) {
    return {r.Left + m.LeftWidth, r.Top + m.TopHeight, r.Right - m.RightWidth,
            r.Bottom - m.BottomHeight};
}

// Integer halves. Example: column (0,0,24,22) and a 16x16 size give (4,3,20,19).
gui::TRect CentredIn(const gui::TRect& column, gui::TSize size) {
    const int left = (column.Left + column.Right - size.Width) / 2;
    const int top = (column.Top + column.Bottom - size.Height) / 2;
    return {left, top, left + size.Width, top + size.Height};
}

// 0 when not selected, 2 when selected and enabled. A selected but disabled item gives 1 only if
// the view does not select on mouse over.
uint8_t HoverKindOf(const TBarItemViewer& viewer, bool selected, bool enabled) {
    if (!selected) return 0;
    if (enabled) return 2;
    return viewer.View()->MouseOverSelected() ? 0 : 1;
}

}  // namespace

// A window that answers the query wins. A view without a TBarViewWindow, or one whose control
// answers 0, gets vtPopupMenu or vtToolbar by IsPopup.
int32_t ViewTypeOfView(const TBarView& view) {
    int32_t type = 0;
    if (auto* window = dynamic_cast<const TBarViewWindow*>(view.Window()))
        type = GetWinViewType(window->Control());
    if (type != 0) return type;
    return view.IsPopup() ? vtPopupMenu : vtToolbar;
}

// Falls back to the menu font, then to a default-constructed static font, so every call returns a
// valid reference.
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

// A tool-box popup gives its items toolbar style, and likewise toolbar size below, even though it
// is a popup.
bool TBarXItemViewer::UsesToolbarStyle() const {
    return TBarItemViewer::UsesToolbarStyle() ||
           ViewKindOf(ViewTypeOfView(*View())) == vtToolboxPopup;
}

bool TBarXItemViewer::UsesToolbarSize() const {
    return TBarItemViewer::UsesToolbarSize() ||
           ViewKindOf(ViewTypeOfView(*View())) == vtToolboxPopup;
}

// A themed item whose submenu shows as a tool box reports kRoleButtonDropDownGrid. All other items
// keep the base role.
int TBarXItemViewer::AccessibleRole() const {
    auto* item = dynamic_cast<const TBarXCustomItem*>(Item());
    if (item != nullptr && item->ToolBoxPopup() && item->HasItemStyle(styleSubmenu))
        return kRoleButtonDropDownGrid;
    return TBarItemViewer::AccessibleRole();
}

// Without a split button, the whole item is button part unless it has a submenu. With one, the
// button part is left of the arrow: in toolbar style the arrow width is theme metric 10, in menus
// the check width. Example: width 40 and an arrow of 12 put x below 28 in the button.
bool TBarXItemViewer::InButtonPart(int x, int y) const {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) return TBarItemViewer::InButtonPart(x, y);
    if (!Item()->HasItemStyle(styleSplitButton)) return !Item()->HasItemStyle(styleSubmenu);
    const int arrow = UsesToolbarStyle() ? theme->GetMetricInt(10) : MenuCheckWidth();
    return x < BoundsRect.Width() - arrow;
}

// After the base handling, an enabled item activates only if the release is in its button part (or
// it has no submenu), it is still the selected viewer, and the view selects on mouse over.
void TBarXItemViewer::MouseReleased(int x, int y, bool mouseWasDownOnMenu) {
    TBarItemViewer::MouseReleased(x, y, mouseWasDownOnMenu);
    TBarView& view = *View();
    if (Item()->Enabled() && (!Item()->HasItemStyle(styleSubmenu) || InButtonPart(x, y)) &&
        view.Selected() == this && view.MouseOverSelected())
        Activate(true);
}

// In default or image-and-text mode an item shows an image only when it has an index. In
// text-only-in-menus mode, toolbar style alone decides, without looking at the index.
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

// Accelerator underlines are hidden only when keyboard cues are not always shown, the view style
// asks for hidden accels, and the view is not tracking with accels visible.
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

// PaintViewer calls this with drawIt set to true and the caption rectangle, so an override can
// move the caption or stop it from being drawn.
void TBarXItemViewer::CaptionPaintHook(gui::TCanvas&, const gui::TRect&, bool&, bool, gui::TRect&) {
}

// Order matters: the default item's bold comes first, then the item's font settings, and
// OnAdjustFont sees the result last and may change it. A non-themed item gets only the bold.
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

// Empty text measures 0x0 without touching the canvas. Rotated text is measured with a rotated
// font, giving the font height as width and the text width as height, which are already the
// vertical view's axes. Otherwise DT_CALCRECT starts from a rectangle 1 pixel wide, and the extent
// is read back from Right and Bottom.
gui::TSize TBarXItemViewer::MeasureText(gui::TCanvas& canvas, std::u16string_view text,
                                        int stateFlags, bool rotated, unsigned flags) {
    if (text.empty()) return {};
    // The font is reset before it is adjusted, so an adjustment the caller already made is not
    // applied twice.
    canvas.SetFont(ViewFontOf(*View()));
    ApplyFontAdjustments(canvas.Font(), stateFlags);
    HDC dc = canvas.TextHandle();
    if (rotated) {
        gui::TFontHandle turned = CreateRotatedFont(dc);
        gui::TSelectObject use(dc, turned.Get());
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        return {tm.tmHeight, WideTextWidth(dc, text, true)};
    }
    gui::TRect r{0, 0, 1, 0};
    canvas.DrawText(text, r, DT_CALCRECT | flags);
    return {r.Right, r.Bottom};
}

int TBarXItemViewer::MeasureStateFlags() const {
    return Item()->Enabled() ? 0 : sfDisabled;
}

// Sizes the image column of a menu line from the image size, the view font's height and leading,
// and the theme's menu margins. An image with a side of 0 or less counts as no image. With no
// theme, default-constructed margins are used.
int TBarXItemViewer::PopupMargin() {
    TBarXTheme* theme = CurrentTheme();
    gui::TSize image = ImageSize();
    if (image.Width <= 0 || image.Height <= 0) image = {};
    gui::TWindowDC screen(nullptr);
    TScopedCanvas canvas(screen.Get());
    (*canvas).SetFont(ViewFontOf(*View()));
    const TEXTMETRICW tm = MetricsOf(*canvas);
    const TEdgeMargins margins =
        theme != nullptr ? theme->GetMarginSet(mkMenuItem) : TEdgeMargins{};
    return toolbar::PopupMargin(image, tm.tmHeight, tm.tmExternalLeading, margins);
}

// Collects plain facts about the item and lets ThemedItemMeasureSize combine them with the theme's
// metrics. Its callback measures the caption in the same adjusted font, adding the keyboard-cue
// flags.
void TBarXItemViewer::MeasureSize(IBarMeasureCanvas& measure, int& width, int& height) {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) {
        TBarItemViewer::MeasureSize(measure, width, height);
        return;
    }
    TBarCustomItem* item = Item();
    auto* themed = dynamic_cast<TBarXCustomItem*>(item);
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

    gui::TWindowDC screen(nullptr);
    TScopedCanvas canvas(screen.Get());
    const int flags = MeasureStateFlags();
    (*canvas).SetFont(ViewFontOf(*View()));
    ApplyFontAdjustments((*canvas).Font(), flags);
    const TEXTMETRICW tm = MetricsOf(*canvas);
    f.ExternalLeading = tm.tmExternalLeading;
    // Only menu lines reserve the image column and a shortcut width. The shortcut is measured as
    // ANSI text, the same way PaintViewer measures it before drawing.
    if (!f.ToolbarStyle) {
        f.PopupMargin = PopupMargin();
        const std::u16string shortCut = item->ShortCutDisplayText();
        if (!shortCut.empty())
            f.ShortCutText = {
                AnsiTextWidth((*canvas).TextHandle(), runtime::WideToAnsi(shortCut), true),
                tm.tmHeight};
    }
    const std::u16string caption = CaptionText();
    const unsigned cues = TextFormatFlags();
    const gui::TSize size = ThemedItemMeasureSize(
        f, ThemedItemMetricsOf(*theme), [&](bool rotated, unsigned textFlags) {
            return MeasureText(*canvas, caption, flags, rotated, textFlags | cues);
        });
    width = size.Width;
    height = size.Height;
}

void TBarXItemViewer::PaintImage(gui::TCanvas& canvas, const gui::TRect& r,
                                 const TItemPaintState& state) {
    IBarImageList* images = EffectiveImageList();
    const int index = Item()->ImageIndex();
    // Nothing is drawn without an image list, with a negative index, or without a theme.
    if (images == nullptr || index < 0) return;
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) return;
    HDC dc = canvas.Handle();
    theme->DrawItemImage(dc, r, state, images, index);
    auto* item = dynamic_cast<TBarXCustomItem*>(Item());
    if (item == nullptr || !item->OnDrawImage) return;
    // OnDrawImage gets the theme's image shift for this state, so a handler can draw at the point
    // where the theme drew.
    const gui::TPoint shift = theme->GetImageShift(dc, state, images);
    item->OnDrawImage(item, this, &canvas, TBarEventRect{r}, TBarEventPoint{shift},
                      StateFlagsOf(state));
}

// Paints in this order: the button or menu background, the caption, then the image or check.
// Toolbar-style items take the arrow's width off r, and then a 2-pixel inset, before the caption
// and image are placed.
void TBarXItemViewer::PaintViewer(TBarPaintContext& context, const gui::TRect& clientRect,
                                  bool isSelected, bool isPushed, bool useDisabledShadow) {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) {
        TBarItemViewer::PaintViewer(context, clientRect, isSelected, isPushed, useDisabledShadow);
        return;
    }
    TBarView& view = *View();
    TBarCustomItem* item = Item();
    auto* themed = dynamic_cast<TBarXCustomItem*>(item);
    const bool toolbarStyle = UsesToolbarStyle();
    const bool vertical = IsVerticalView(view);
    const bool split = item->HasItemStyle(styleSplitButton);
    const bool submenu = item->HasItemStyle(styleSubmenu);
    gui::TSize image = ImageSize();
    if (image.Width <= 0 || image.Height <= 0) image = {};
    const int popupMargin = toolbarStyle ? 0 : PopupMargin();

    TThemedPaintFacts f;
    f.ViewType = ViewTypeOfView(view);
    f.ToolbarStyle = toolbarStyle;
    f.Split = split;
    f.Submenu = submenu;
    f.Designing = item->ComponentState().Contains(runtime::csDesigning);
    f.AppActive = HasActiveWindow();
    f.ItemEnabled = item->Enabled();
    f.Customizing = view.Customizing();
    f.Selected = isSelected;
    f.Pushed = isPushed;
    f.ViewHasCapture = view.Capture();
    f.ViewSelectsOnMouseOver = view.MouseOverSelected();
    f.Checked = item->Checked();
    f.ShowsImage = ShowsImage() && image.Width > 0;
    f.Image = image;
    f.TrackingOpenSubmenu = view.HasTrackingFlag(tsTracking) && view.OpenViewer() == this;
    f.VerticalView = vertical;
    f.PopupMargin = popupMargin;
    // The state built here is passed to every theme call below. ArrowPressed is kept aside for the
    // split arrow.
    TThemedPaintStart start = BuildItemPaintState(f);
    TItemPaintState& state = start.State;

    // A submenu shows an arrow when it is split or has the dropdown-arrow option.
    const bool arrow = submenu && (split || HasOption(item, tboDropdownArrow));
    const bool imageOrCheck = state.ImageShown || (!toolbarStyle && state.Checked);

    TScopedCanvas scoped(context.Dc());
    gui::TCanvas& canvas = *scoped;
    HDC dc = canvas.Handle();
    canvas.SetFont(ViewFontOf(view));
    canvas.Font().SetColor(theme->GetItemFontColor(state));
    const int stateFlags = StateFlagsOf(state);
    ApplyFontAdjustments(canvas.Font(), stateFlags);
    const TColor textColour = canvas.Font().Color();
    unsigned textFlags = TextFormatFlags();

    // The caption as measuring sees it.
    const TBarXItemLayout layout = themed != nullptr ? themed->Layout() : barxlAuto;
    TThemedItemFacts facts;
    facts.VerticalView = vertical;
    facts.ImageAboveCaption = HasOption(item, tboImageAboveCaption);
    facts.Layout = layout;
    const TBarXItemLayout resolved = ResolvedLayout(facts);
    const bool showsCaption = ShowsCaption();
    // The caption reads downwards only for a toolbar-style item with a caption in a vertical view,
    // with automatic layout and no image above the caption. Such text, and every menu caption, is
    // single-line.
    bool rotated =
        vertical && toolbarStyle && showsCaption && layout == barxlAuto && !facts.ImageAboveCaption;
    if (rotated || !toolbarStyle) textFlags |= controls::common::kDtSingleLine;
    const std::u16string caption = CaptionText();
    const gui::TSize text =
        showsCaption ? MeasureText(canvas, caption, stateFlags, rotated, textFlags) : gui::TSize{};
    const TEXTMETRICW tm = MetricsOf(canvas);
    // The arrow goes beneath the image only for a non-split item laid out glyph-top, with both an
    // image and horizontal text.
    const bool arrowUnderImage =
        arrow && !split && toolbarStyle &&
        (layout == barxlGlyphTop || (layout == barxlAuto && facts.ImageAboveCaption)) &&
        image.Width > 0 && text.Width > 0 && !rotated;

    gui::TRect r = clientRect;
    // Centres the image-plus-text block inside a 2-pixel inset, with a 2-pixel gap between them.
    // Example: r from 0 to 40, image 16 and text 13 give (2+38-16-13-2)/2 = 4.
    const int imageTop = (r.Top + 2 + r.Bottom - 2 - image.Height - text.Height - 2) / 2;
    if (toolbarStyle) {
        gui::TRect arrowRect{};
        if (arrow) state.ComboPart = 1;
        // The split arrow is the last GetMetricInt(10) pixels. It is drawn as combo part 3 with
        // its own pressed state and no check. The state is then restored, so the caption and image
        // use the button's state.
        if (split) {
            state.ComboPart = 2;
            arrowRect = r;
            arrowRect.Left = r.Right - theme->GetMetricInt(10);
            r.Right = arrowRect.Left;
            theme->DrawItemButton(dc, r, state);
            const TItemPaintState saved = state;
            state.Pushed = start.ArrowPressed;
            state.Checked = false;
            state.ComboPart = 3;
            theme->DrawItemButton(dc, arrowRect, state);
            state = saved;
        } else {
            theme->DrawItemButton(dc, r, state);
            if (arrow) {
                const int width = theme->GetMetricInt(20);
                if (arrowUnderImage) {
                    // Example: arrow width 8, image 16 and r from 0 to 40 give Right
                    // (8+16+0+40+4)/2 = 34 and Left 26, just right of the image, which is shifted
                    // left below to make room.
                    arrowRect.Right = (width + image.Width + r.Left + r.Right + 4) / 2;
                    arrowRect.Left = arrowRect.Right - width;
                    arrowRect.Top = imageTop;
                    arrowRect.Bottom = imageTop + image.Height;
                } else {
                    const int margin = theme->GetMetricInt(21);
                    if (vertical)
                        arrowRect = {0, r.Bottom - width - margin, r.Right, r.Bottom - margin};
                    else
                        arrowRect = {r.Right - width - margin, 0, r.Right - margin, r.Bottom};
                }
                theme->DrawDropArrow(dc, arrowRect, state);
                // A side arrow's width is taken off the end of r so the caption and image keep
                // clear of it. An arrow under the image takes no room.
                if (!arrowUnderImage) (vertical ? r.Bottom : r.Right) -= width;
            }
        }
        r = {r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
    } else {
        theme->DrawMenuItemBack(dc, clientRect, state);
        // A menu line draws its background on the whole client rectangle, then lays out inside the
        // theme's menu margins.
        r = Shrunk(r, theme->GetMarginSet(MarginKind()));
    }

    // The caption.
    if (showsCaption) {
        gui::TRect at = r;
        unsigned flags = textFlags;
        if (toolbarStyle) {
            flags |= DT_CENTER | DT_VCENTER;
            // Glyph-left puts the caption to the right of the image. Example: r from 2 to 78,
            // image 16 and text 40 give Left (16+2+78-40+3)/2 = 29 and Right 69.
            if (state.ImageShown && resolved == barxlGlyphLeft) {
                flags &= ~static_cast<unsigned>(DT_CENTER);
                at.Left = (image.Width + r.Left + r.Right - text.Width + 3) / 2;
                at.Right = at.Left + text.Width;
            } else if (state.ImageShown) {
                // Otherwise the image sits above the caption, which starts below the image plus 4
                // pixels when rotated and 1 pixel when not.
                at.Top = r.Top + image.Height + (rotated ? 4 : 1);
            }
        } else {
            flags |= DT_VCENTER;
            const TEdgeMargins m = theme->GetMarginSet(MarginKind());
            // A menu caption starts after theme metric 32, the image column and metric 33, and is
            // exactly as wide as its text.
            at.Left = r.Left + theme->GetMetricInt(32) + popupMargin + theme->GetMetricInt(33);
            if (at.Height() == tm.tmHeight + m.BottomHeight) --at.Bottom;
            at.Top += tm.tmExternalLeading;
            at.Right = at.Left + text.Width;
        }
        bool drawIt = true;
        CaptionPaintHook(canvas, clientRect, drawIt, rotated, at);
        HDC textDc = canvas.TextHandle();
        if (drawIt)
            theme->DrawItemText(textDc, at, state, caption,
                                flags | (rotated ? kTextRotatedDown : 0), textColour);
        // Toolbar items draw no shortcut. A menu shortcut is right-aligned at a point one row
        // height in from the right edge.
        const std::u16string shortCut = toolbarStyle ? u"" : item->ShortCutDisplayText();
        if (!shortCut.empty()) {
            const int width = AnsiTextWidth(textDc, runtime::WideToAnsi(shortCut), true);
            const int right = r.Right - (r.Bottom - r.Top);
            theme->DrawItemText(textDc, {right - width, at.Top, right, at.Bottom}, state, shortCut,
                                flags, textColour);
        }
    }

    // The image, or the check of a menu line.
    if (!imageOrCheck) return;
    gui::TRect column = r;
    if (toolbarStyle) {
        // Matches the arrow placed under the image: the column moves left by half the arrow width
        // less one, e.g. (8-1)/2 = 3.
        if (arrowUnderImage) {
            const int shift = (theme->GetMetricInt(20) - 1) / 2;
            column.Left -= shift;
            column.Right -= shift;
        }
        if (showsCaption && resolved == barxlGlyphLeft) {
            column.Right = column.Left + image.Width + 2;
        } else if (showsCaption) {
            // For an image above its caption, the column is the image's share of the centred
            // image-plus-text block, worked out like imageTop but on r, which already carries the
            // inset.
            column.Top = (r.Top + r.Bottom - image.Height - text.Height - 2) / 2;
            column.Bottom = column.Top + image.Height;
        }
    } else {
        // In a menu line, the image or check sits in the popup-margin column after metric 32.
        column.Left = r.Left + theme->GetMetricInt(32);
        column.Right = column.Left + popupMargin;
    }
    if (state.ImageShown) {
        PaintImage(canvas, CentredIn(column, image), state);
    } else {
        // A menu line without an image draws a check, or a radio glyph for a radio item, using a
        // copy of the state.
        TItemPaintState check = state;
        if (item->RadioItem()) check.ItemOptions |= ioRadioItem;
        theme->DrawCheckGlyph(dc, column, check);
    }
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

// Falls back to the base measure without a theme, for a separator that is not themed, or when
// ThemedSeparatorSize gives no size. The theme size is metric 50 in toolbar style and 35 in menus.
void TBarXSeparatorItemViewer::MeasureSize(IBarMeasureCanvas& canvas, int& width, int& height) {
    TBarXTheme* theme = CurrentTheme();
    auto* item = dynamic_cast<TBarXSeparatorItem*>(Item());
    if (theme == nullptr || item == nullptr) {
        TBarSeparatorItemViewer::MeasureSize(canvas, width, height);
        return;
    }
    const bool toolbarStyle = UsesToolbarStyle();
    const int themeSize = theme->GetMetricInt(toolbarStyle ? 50 : 35);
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
    // A separator of size 0 draws nothing.
    if (item->Size() == 0) return;
    const TBarView& view = *View();
    const bool toolbarStyle = UsesToolbarStyle();
    TItemPaintState state;
    state.ViewType = ViewTypeOfView(view);
    if (toolbarStyle) state.ItemOptions |= ioToolbarStyle;
    if (item->ComponentState().Contains(runtime::csDesigning)) state.ItemOptions |= ioDesigning;
    // A blank separator draws as disabled.
    state.Enabled = !item->Blank();
    state.Pushed = isPushed;
    state.IsVertical = IsVerticalView(view);
    // A menu separator gets the popup margin of a menu line with no image.
    if (!toolbarStyle) {
        TBarXTheme& t = *theme;
        gui::TWindowDC screen(nullptr);
        TScopedCanvas canvas(screen.Get());
        (*canvas).SetFont(ViewFontOf(view));
        const TEXTMETRICW tm = MetricsOf(*canvas);
        state.PopupMargin =
            toolbar::PopupMargin({}, tm.tmHeight, tm.tmExternalLeading, t.GetMarginSet(mkMenuItem));
    }
    // A plain separator draws across the bar (vertical on a horizontal bar), and a line break
    // draws along it. Popups draw horizontal lines, except that in a chevron popup only line
    // breaks stay horizontal.
    bool horizontal = LineBreak != state.IsVertical || view.IsPopup();
    if (view.IsChevronPopup()) horizontal = horizontal && LineBreak;
    theme->DrawSeparatorLine(context.Dc(), clientRect, state, horizontal, LineBreak);
}

// A chevron always paints with toolbar-style options and stays enabled while the view is being
// customised.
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
    state.Enabled = Item()->Enabled() || view.Customizing();
    state.Pushed = isPushed;
    // Uses the enabled state just computed, so a disabled chevron counts as enabled while
    // customising.
    state.HoverKind = HoverKindOf(*this, isSelected, state.Enabled);
    state.IsVertical = IsVerticalView(view);
    theme->DrawChevronGlyph(context.Dc(), clientRect, state);
}

}  // namespace toolbar
