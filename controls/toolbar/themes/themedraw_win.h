#pragma once

// The themes' drawing on device contexts: shapes in colour values that may
// be system colours or clNone, glyph patterns, gradients, captions with
// rotation and accelerators, and item images in their looks (normal,
// faded, dimmed, silhouette) from ordinary or 32-bit image lists. Also the
// shared scratch objects and the entry points bound at run time. Windows
// only.

#include <span>
#include <string_view>

#include "controls/common/drawing.h"
#include "controls/toolbar/items/baractions_win.h"
#include "controls/toolbar/pictures/dib32.h"
#include "controls/toolbar/themes/theme.h"
#include "controls/toolbar/themes/themecolor.h"
#include "controls/toolbar/themes/themetext.h"
#include "gui/geometry.h"
#include "gui/handles.h"
#include "gui/win.h"

namespace toolbar {

class IBarImageList;

// ---- image sources ------------------------------------------------------------------
// What the themes need of an image list beyond the item's drawing: the
// system image list of an ordinary list, or the 32-bit images of a PNG
// list. A list that offers neither is drawn through IBarImageList::Draw.
class IThemeImageSource {
  public:
    virtual ~IThemeImageSource() = default;
    // The system image list, or nullptr.
    virtual HIMAGELIST SystemImageList() { return nullptr; }
    // The 32-bit strip holding image `index` and the image's rectangle in
    // it; nullptr when the list has no such image or is not 32-bit.
    virtual const TDIB32* Image32(int /*index*/, TRect& /*source*/) { return nullptr; }
};

// An ordinary image list of the class library as items and themes see it.
class TThemedImageListAdapter : public TBarImageListAdapter, public IThemeImageSource {
  public:
    explicit TThemedImageListAdapter(gui::TCustomImageList& list)
        : TBarImageListAdapter(list), images_(list) {}
    HIMAGELIST SystemImageList() override { return images_.Handle(); }

  private:
    gui::TCustomImageList& images_;
};

// ---- colour resolution --------------------------------------------------------------
inline COLORREF ToColorRef(TColor c) {
    return ResolveColor(c);
}

// ---- shapes -------------------------------------------------------------------------
// Fills and 3-D frames are the kit's (controls/common/drawing.h).
using controls::common::Draw3DRect;
using controls::common::FillSolid;
gui::TPenHandle CreatePenFor(TColor c);
gui::TBrushHandle CreateBrushFor(TColor c);
void FrameRectEx(HDC dc, gui::TRect& r, TColor c, bool shrink);
void DrawLineEx(HDC dc, int x1, int y1, int x2, int y2, TColor c);
void PolyLineEx(HDC dc, std::span<const POINT> points, TColor c);
void PolygonEx(HDC dc, std::span<const POINT> points, TColor fill, TColor line);
void RoundRectEx(HDC dc, const gui::TRect& r, TColor line, TColor fill, int cornerWidth,
                 int cornerHeight);
void DitherRect(HDC dc, const gui::TRect& r, TColor c1, TColor c2);
void DrawFocusRectBW(HDC dc, const gui::TRect& r);
// A width x height one-bit pattern (rows of one byte, or two when wider
// than 8, most significant bit leftmost) in c, centred in r.
void DrawGlyphPattern(HDC dc, const gui::TRect& r, int width, TColor c,
                      std::span<const uint8_t> pattern, int height);
// A linear gradient, left to right or top to bottom.
void GradFill(HDC dc, const gui::TRect& r, TColor c1, bool vertical, TColor c2);

// ---- text ---------------------------------------------------------------------------
int TextWidthW(HDC dc, std::u16string_view s);
// A copy of the DC's font turned for rotation 1 (900) or 2 (2700) of the
// flags; null for any other rotation.
gui::TFontHandle CreateRotatedFont(HDC dc, uint32_t flags);
// The caption in c (clDefault: the device's colour), transparent, rotated
// by the flags' rotation.
void ThemeDrawText(HDC dc, std::u16string_view s, const gui::TRect& r, TColor c, uint32_t flags);

// ---- item images --------------------------------------------------------------------
void DrawImageListFiltered(HIMAGELIST list, int index, HDC dc, const TImageFilter& filter,
                           int width, int height, int y, int x);
void DrawThemedImage(HDC dc, const gui::TRect& r, IBarImageList* list, bool onDark, int index);
void DrawImageFaded(HDC dc, const gui::TRect& r, IBarImageList* list, int amount, TColor c,
                    int index);
void DrawImageDimmed(HDC dc, const gui::TRect& r, IBarImageList* list, int kind, int index);
void DrawImageSilhouette(HDC dc, const gui::TRect& r, IBarImageList* list, TColor c, int index);
void DrawImageMono(HDC dc, int x, int y, TColor c, int index, HIMAGELIST list);
// The list's own drawing of the image, enabled or disabled.
void DrawImagePlain(HDC dc, const gui::TRect& r, IBarImageList* list, int index, bool enabled);

// ---- shared by both themes' painters --------------------------------------------------
// DrawEdge on a theme rectangle; with BF_ADJUST r receives the inside.
void DrawEdgeEx(HDC dc, gui::TRect& r, UINT edge, UINT flags);
// A triangle filled and outlined in c.
void TriangleEx(HDC dc, POINT a, POINT b, POINT c, TColor colour);
// The caption bar of a dockable panel less its close button's square.
gui::TRect PanelCaptionRest(const gui::TRect& bar, const gui::TRect& button, bool vertical);
// The panel's caption in the small caption font, turned for a vertical bar.
void DrawPanelCaption(HDC dc, const TPanelFrameState& f, const gui::TRect& text, TColor c);
// A filled triangle pointing in the arrow's direction (1 up, 2 down, 3 left,
// 4 right), sized 3/4 of the smaller side, centred in r.
void DrawScrollArrow(HDC dc, const gui::TRect& r, int arrow, TColor c);

// ---- scratch objects and bindings ---------------------------------------------------
// Remade on every re-detection; while a paint is running the remaking waits
// for its end, so no painter sees an object go mid-paint.
void CreateScratchObjects();
void FreeScratchObjects();
// Marks a paint in progress for its scope.
class TScratchUse {
  public:
    TScratchUse();
    ~TScratchUse();
    TScratchUse(const TScratchUse&) = delete;
    TScratchUse& operator=(const TScratchUse&) = delete;
};
// How often the scratch objects were made.
int ScratchGeneration();
// The nearest colour the screen shows (colour matching on the scratch DC).
TRgb ScreenNearestColor(TRgb rgb);
// The small caption font of the non-client metrics.
HFONT SmallCaptionFont();

struct TDrawBindings {
    FARPROC UpdateLayeredWindow = nullptr;
    FARPROC AlphaBlend = nullptr;
    FARPROC GradientFill = nullptr;
    // The system composes a layered window's pixels with what lies below
    // it. Wine's X11 driver does not without a compositing manager (Xvfb
    // has none): it shows the pixels as they are, so a black shadow of low
    // alpha would be a solid black strip.
    bool LayeredWindowsComposed = false;
};
// Bound at start; tests may clear an entry to take the fallback.
TDrawBindings& DrawBindings();
void BindDrawEntries();
void UnbindDrawEntries();

}  // namespace toolbar
