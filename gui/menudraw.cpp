// Owner-drawn menu items: measuring and drawing an item of a menu whose
// OwnerDraw is set, and the routing of WM_MEASUREITEM and WM_DRAWITEM to it.

#include <algorithm>
#include <utility>

#include "gui/colors.h"
#include "gui/geometry_win.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/imagelist.h"
#include "gui/menus.h"
#include "gui/shortcuts.h"
#include "runtime/strings.h"

namespace gui {

namespace {

// The check mark's bitmap of a menu without images.
constexpr int kCheckBitmapWidth = 16;
// Room between the caption and the shortcut, and after the shortcut.
constexpr int kShortCutGap = 10;

// Single-line text with tabs expanded, used both to measure and to draw, so measured sizes match
// drawn ones.
constexpr UINT kTextFormat = DT_EXPANDTABS | DT_SINGLELINE | DT_LEFT;

// The system's menu font.
void AssignMenuFont(TFont& font) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // If the metrics can't be read, the canvas font is left as it was.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
    const LOGFONTW& menu = metrics.lfMenuFont;
    font.SetName(runtime::WideToAnsi(reinterpret_cast<const char16_t*>(menu.lfFaceName)));
    font.SetHeight(menu.lfHeight);
    // Only weight is carried over: FW_BOLD or heavier becomes bold, and other styles such as
    // italic are dropped.
    font.SetStyle(menu.lfWeight >= FW_BOLD ? TFontStyles{fsBold} : TFontStyles{});
}

// The extent of a line of menu text as DT_CALCRECT gives it; an empty text
// or a lone "&" measures as a space.
TRect MeasureText(TCanvas& canvas, std::u16string text, UINT flags) {
    // A lone "&" shows nothing once prefixes are processed, so the space gives it a full line
    // height instead of none.
    if (text.empty() || text == u"&") text += u' ';
    TRect r{0, 0, 0, 0};
    // DT_CALCRECT only measures. Starting from a zero rectangle, the resulting right and bottom
    // are the text's width and height.
    canvas.DrawText(text, r, flags | DT_CALCRECT | DT_NOCLIP);
    return r;
}

// Text of an item: embossed when disabled, else in the canvas's font colour.
void DrawMenuText(TCanvas& canvas, const std::u16string& text, TRect r, UINT flags, bool enabled,
                  bool selected) {
    // A clear brush draws the text over the background already filled.
    canvas.Brush().SetStyle(bsClear);
    if (!enabled) {
        if (!selected) {
            // A highlight copy one pixel down and right, covered by the shadow copy, gives the
            // embossed look.
            TRect raised = r.Offset(1, 1);
            canvas.Font().SetColor(clBtnHighlight);
            canvas.DrawText(text, raised, flags);
            canvas.Font().SetColor(clBtnShadow);
        } else {
            // A selected disabled item is drawn once in shadow, unless the highlight colour equals
            // the shadow colour, where btnHighlight is used so the text stays visible.
            canvas.Font().SetColor(
                ColorToRGB(clHighlight) == ColorToRGB(clBtnShadow) ? clBtnHighlight : clBtnShadow);
        }
    }
    canvas.DrawText(text, r, flags);
}

}  // namespace

std::u16string TMenuItem::ShownCaption() const {
    return runtime::AnsiToWide(caption_);
}

std::u16string TMenuItem::ShownShortCut() const {
    // A shortcut of 0 gives empty text, so no shortcut column is measured or drawn.
    return shortCut_ == 0 ? std::u16string() : runtime::AnsiToWide(ShortCutToText(shortCut_));
}

bool TMenuItem::IsTopLevelOfMainMenu() const {
    return parent_ != nullptr && dynamic_cast<TMainMenu*>(parent_->menu_) != nullptr;
}

TRect TMenuItem::GlyphArea(const TRect& rect, bool topLevel) const {
    const TMenu* menu = GetParentMenu();
    const TCustomImageList* images = menu != nullptr ? menu->Images() : nullptr;
    const bool hasImage = images != nullptr && imageIndex_ >= 0 && imageIndex_ < images->Count();
    int width = 0;
    // Width choice: the image width when the item has a valid image, or is checked and images
    // exist. Otherwise 16 for a checked item below the top level, the image width for any other
    // item below it when images exist, and 0 else. For example, a top-level unchecked item without
    // an image has width 0.
    if (hasImage || (checked_ && images != nullptr))
        width = images->Width();
    else if (checked_ && !topLevel)
        width = kCheckBitmapWidth;
    else if (images != nullptr && !topLevel)
        width = images->Width();
    TRect glyph{rect.Left + 1, rect.Top, rect.Left + 1 + width, rect.Bottom};
    // A checked glyph sits one pixel further right.
    if (checked_) glyph.Left += 1;
    return glyph;
}

// With 16-pixel images, unchecked, and a 40-pixel caption, width is 17 + 2 + 3 + 40 + 1 = 63. A
// 30-pixel shortcut adds 10 + 30 + 10, giving 113. Height is the caption height plus 4, or the
// image height plus 3 if larger. OnMeasureItem may then change both.
void TMenuItem::MeasureItem(TCanvas& canvas, int& width, int& height) {
    const bool topLevel = IsTopLevelOfMainMenu();
    AssignMenuFont(canvas.Font());
    // The default item is measured in bold because it is drawn in bold.
    if (default_) canvas.Font().SetStyle(canvas.Font().Style().Include(fsBold));
    const TRect glyph = GlyphArea({0, 0, 0, 0}, topLevel);
    const TRect caption = MeasureText(canvas, ShownCaption(), kTextFormat);
    // The text starts 3 pixels right of the glyph area widened by 1 on the
    // left and 2 on the right, and ends a pixel before the item's edge.
    width = glyph.Right + 2 + 3 + caption.Width() + 1;
    const std::u16string shortCut = topLevel ? std::u16string() : ShownShortCut();
    if (!shortCut.empty())
        width += kShortCutGap + MeasureText(canvas, shortCut, kTextFormat).Width() + kShortCutGap;
    const TMenu* menu = GetParentMenu();
    const int imageHeight =
        menu != nullptr && menu->Images() != nullptr ? menu->Images()->Height() + 3 : 0;
    height = std::max(caption.Height() + 4, imageHeight);
    if (OnMeasureItem) OnMeasureItem(this, canvas, width, height);
}

void TMenuItem::AdvancedDrawItem(TCanvas& canvas, const TRect& rect, TOwnerDrawState state,
                                 bool topLevel) {
    // A handler replaces all drawing below, the background fill included.
    if (OnAdvancedDrawItem) {
        OnAdvancedDrawItem(this, canvas, rect, state);
        return;
    }
    const bool selected = state.Contains(odSelected);
    // Top-level main-menu items are not highlighted when selected.
    const bool highlighted = selected && !topLevel;
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(highlighted ? clHighlight : clMenu);
    canvas.FillRect(rect);
    AssignMenuFont(canvas.Font());
    canvas.Font().SetColor(highlighted ? clHighlightText : clMenuText);
    if (default_) canvas.Font().SetStyle(canvas.Font().Style().Include(fsBold));

    TRect glyph = GlyphArea(rect, topLevel);
    const TMenu* menu = GetParentMenu();
    TCustomImageList* images = menu != nullptr ? menu->Images() : nullptr;
    // A valid image wins over the check mark and is centred vertically. A check or radio bullet is
    // drawn only when the glyph area has width.
    if (images != nullptr && imageIndex_ >= 0 && imageIndex_ < images->Count()) {
        images->Draw(canvas, glyph.Left, glyph.Top + (glyph.Height() - images->Height()) / 2,
                     imageIndex_, enabled_);
    } else if (checked_ && glyph.Width() > 0) {
        RECT mark = ToRECT(glyph);
        DrawFrameControl(canvas.Handle(), &mark, DFC_MENU,
                         radioItem_ ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    }
    // Widened by 1 left and 2 right, as MeasureItem allows, and the text starts 3 pixels past it.
    glyph.Left -= 1;
    glyph.Right += 2;

    TRect text{glyph.Right + 1 + 2, rect.Top, rect.Right - 1, rect.Bottom};
    UINT format = kTextFormat;
    // Underlined access keys are hidden when the system asks for no accelerators.
    if (state.Contains(odNoAccel)) format |= DT_HIDEPREFIX;
    const std::u16string caption = ShownCaption();
    TRect measured = MeasureText(canvas, caption, format);
    // The caption is centred vertically in the item.
    const int top = rect.Top + (rect.Height() - measured.Height()) / 2;
    measured = {text.Left, top, text.Left + measured.Width(), top + measured.Height()};
    DrawMenuText(canvas, caption, measured, format, enabled_, highlighted);
    const std::u16string shortCut = topLevel ? std::u16string() : ShownShortCut();
    if (!shortCut.empty()) {
        // The shortcut is right-aligned in the space from the caption's end to kShortCutGap before
        // the text area's right edge.
        const TRect right{measured.Right, measured.Top, text.Right - kShortCutGap, measured.Bottom};
        DrawMenuText(canvas, shortCut, right, format | DT_RIGHT, enabled_, highlighted);
    }
}

namespace {

// A canvas over a device context it does not own, let go when it ends.
class TBorrowedCanvas {
  public:
    explicit TBorrowedCanvas(HDC dc) { canvas_.SetHandle(dc); }
    // The handle is set back to null so the canvas never keeps a device context it doesn't own;
    // copying is deleted so this happens once.
    ~TBorrowedCanvas() { canvas_.SetHandle(nullptr); }
    TBorrowedCanvas(const TBorrowedCanvas&) = delete;
    TBorrowedCanvas& operator=(const TBorrowedCanvas&) = delete;
    TCanvas& Get() { return canvas_; }

  private:
    TCanvas canvas_;
};

// The item an owner-drawn entry stands for, when it is one of ours: other
// owner-drawn menus of the process carry data of their own.
TMenuItem* OwnerDrawnItem(UINT type, UINT id, ULONG_PTR data) {
    // Accepts only menu entries with data and a 16-bit id, and only when the data equals the
    // pointer of the item found for that id. Another menu's entry with the same id but other data
    // is left alone.
    if (type != ODT_MENU || data == 0 || id > 0xFFFF) return nullptr;
    TMenuItem* item = FindMenuItem(static_cast<uint16_t>(id));
    return item != nullptr && reinterpret_cast<ULONG_PTR>(item) == data ? item : nullptr;
}

}  // namespace

bool MeasureMenuItem(MEASUREITEMSTRUCT& item) {
    TMenuItem* menuItem = OwnerDrawnItem(item.CtlType, item.itemID, item.itemData);
    if (menuItem == nullptr) return false;
    // Measured on a screen device context, since no item DC exists yet when the menu is measured.
    TWindowDC screen(nullptr);
    TBorrowedCanvas canvas(screen.Get());
    int width = 0;
    int height = 0;
    menuItem->MeasureItem(canvas.Get(), width, height);
    // Negative sizes, which OnMeasureItem could set, are clamped to 0.
    item.itemWidth = static_cast<UINT>(std::max(0, width));
    item.itemHeight = static_cast<UINT>(std::max(0, height));
    return true;
}

bool DrawMenuItem(const DRAWITEMSTRUCT& item) {
    TMenuItem* menuItem = OwnerDrawnItem(item.CtlType, item.itemID, item.itemData);
    if (menuItem == nullptr) return false;
    TOwnerDrawState state;
    // Each system ODS_ flag set on the item is carried over into the framework's state set.
    static constexpr std::pair<UINT, TOwnerDrawStateFlag> kStates[] = {
        {ODS_SELECTED, odSelected},      {ODS_GRAYED, odGrayed},     {ODS_DISABLED, odDisabled},
        {ODS_CHECKED, odChecked},        {ODS_FOCUS, odFocused},     {ODS_DEFAULT, odDefault},
        {ODS_HOTLIGHT, odHotLight},      {ODS_INACTIVE, odInactive}, {ODS_NOACCEL, odNoAccel},
        {ODS_NOFOCUSRECT, odNoFocusRect}};
    for (const auto& [bit, flag] : kStates)
        if ((item.itemState & bit) != 0) state.Include(flag);
    TBorrowedCanvas canvas(item.hDC);
    menuItem->AdvancedDrawItem(canvas.Get(), ToTRect(item.rcItem), state,
                               menuItem->IsTopLevelOfMainMenu());
    return true;
}

}  // namespace gui
