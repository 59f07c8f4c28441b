/*
 * Implements the drawing primitives the toolbar themes share: pens, brushes and shapes, gradients,
 * plain and rotated text, and item images with tint, dim, silhouette and mono looks. Image looks
 * prefer a 32-bit strip from an IThemeImageSource, then its system image list run through a
 * per-pixel filter, and otherwise the list's own Draw. The filtered paths share one lazily built
 * set of scratch bitmaps and DCs; TScratchUse counts active users, so a rebuild requested while
 * they draw waits until the last one ends. BindDrawEntries resolves optional system entry points
 * at run time, and GradFill falls back to cached colour ramps when GradientFill was not found.
 */
#include "controls/toolbar/themes/themedraw_win.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "controls/common/textdraw.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/barpaint_win.h"
#include "controls/toolbar/pictures/color_effects.h"
#include "gui/geometry_win.h"
#include "gui/graphics.h"
#include "runtime/os/kernel_handles.h"

namespace toolbar {

namespace {

bool IsNone(TColor c) {
    return c == gui::clNone;
}

// A brush of the colour: the system's own for a system colour.
HBRUSH BrushOf(TColor c, gui::TBrushHandle& owned) {
    // System colours use the shared system brush, which must not be deleted, so `owned` stays
    // empty; any other colour gets a new brush that `owned` holds, so the caller must keep `owned`
    // alive while the returned brush is in use.
    if (gui::IsSystemColor(c)) return GetSysColorBrush(gui::SystemColorIndex(c));
    owned = gui::TBrushHandle(CreateSolidBrush(ToColorRef(c)));
    return owned.Get();
}

// Objects reused by every filtered or silhouette draw, so bitmaps and DCs are not recreated per
// image.
struct TScratch {
    std::unique_ptr<TDIB32> Device;  // the device's pixels
    std::unique_ptr<TDIB32> Image;   // the image over the key colour
    gui::TDCHandle MatchDc;          // colour matching
    // An 8 x 8 screen-compatible bitmap kept selected into MatchDc, so GetNearestColor answers for
    // the screen's format; MatchOld is what it replaced.
    gui::TBitmapHandle MatchBitmap;
    HGDIOBJ MatchOld = nullptr;
    gui::TFontHandle SmallCaption;
};

// Users counts live TScratchUse guards, Pending marks a rebuild asked for while Users was above
// zero, and Generation rises on each rebuild so callers can spot new objects.
struct TScratchState {
    std::unique_ptr<TScratch> Objects;
    int Users = 0;
    bool Pending = false;
    int Generation = 0;
};

TScratchState& ScratchState() {
    static TScratchState state;
    return state;
}

void FreeScratch(std::unique_ptr<TScratch>& s) {
    // The original bitmap goes back into MatchDc before the handles are released, so the bitmap is
    // no longer selected when it is freed.
    if (s && s->MatchDc && s->MatchOld) SelectObject(s->MatchDc.Get(), s->MatchOld);
    s.reset();
}

void MakeScratch() {
    TScratchState& state = ScratchState();
    // Any previous set is released first, so a rebuild never leaves two sets alive.
    FreeScratch(state.Objects);
    auto s = std::make_unique<TScratch>();
    s->Device = std::make_unique<TDIB32>();
    s->Image = std::make_unique<TDIB32>();
    {
        const gui::TWindowDC screen(nullptr);
        s->MatchDc = gui::TDCHandle(CreateCompatibleDC(screen.Get()));
        s->MatchBitmap = gui::TBitmapHandle(CreateCompatibleBitmap(screen.Get(), 8, 8));
    }
    if (s->MatchDc && s->MatchBitmap)
        s->MatchOld = SelectObject(s->MatchDc.Get(), s->MatchBitmap.Get());
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    // If the metrics cannot be read, SmallCaption stays empty and SmallCaptionFont returns a null
    // font.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        s->SmallCaption = gui::TFontHandle(CreateFontIndirectW(&metrics.lfSmCaptionFont));
    }
    state.Objects = std::move(s);
    ++state.Generation;
}

TScratch& Scratch() {
    TScratchState& state = ScratchState();
    // Built on first use, so drawing works even if CreateScratchObjects was never called.
    if (!state.Objects) MakeScratch();
    return *state.Objects;
}

}  // namespace

// ---- scratch objects ----------------------------------------------------------------

void CreateScratchObjects() {
    TScratchState& state = ScratchState();
    // A rebuild now would replace the bitmaps a guarded draw is still reading; it is deferred and
    // run by the last TScratchUse destructor instead.
    if (state.Users > 0) {
        state.Pending = true;
        return;
    }
    MakeScratch();
}

void FreeScratchObjects() {
    FreeScratch(ScratchState().Objects);
}

TScratchUse::TScratchUse() {
    ++ScratchState().Users;
}

TScratchUse::~TScratchUse() {
    TScratchState& state = ScratchState();
    // Only the guard that brings the count back to zero runs a deferred rebuild, and only once,
    // because Pending is cleared first.
    if (--state.Users == 0 && state.Pending) {
        state.Pending = false;
        MakeScratch();
    }
}

int ScratchGeneration() {
    return ScratchState().Generation;
}

TRgb ScreenNearestColor(TRgb rgb) {
    HDC dc = Scratch().MatchDc.Get();
    if (dc == nullptr) return rgb;
    const COLORREF nearest = GetNearestColor(dc, rgb);
    // The top byte of the answer is masked off so only the three colour bytes are returned; on
    // failure or without a match DC the colour comes back unchanged.
    return nearest == CLR_INVALID ? rgb : nearest & 0xFFFFFF;
}

HFONT SmallCaptionFont() {
    return Scratch().SmallCaption.Get();
}

TDrawBindings& DrawBindings() {
    static TDrawBindings bindings;
    return bindings;
}

namespace {
struct TDrawModules {
    runtime::os::TModuleHandle User32;
    runtime::os::TModuleHandle Msimg32;
};
TDrawModules& DrawModules() {
    static TDrawModules modules;
    return modules;
}
}  // namespace

void BindDrawEntries() {
    TDrawModules& m = DrawModules();
    // Each library is loaded once and its handle kept in the static module table, so later calls
    // only look up the entries again.
    if (!m.User32) m.User32 = runtime::os::TModuleHandle(LoadLibraryW(L"user32.dll"));
    if (!m.Msimg32) m.Msimg32 = runtime::os::TModuleHandle(LoadLibraryW(L"msimg32.dll"));
    TDrawBindings& b = DrawBindings();
    // Each entry is null when its library failed to load or does not export it; callers such as
    // GradFill test for null and take a fallback.
    b.UpdateLayeredWindow =
        m.User32 ? GetProcAddress(m.User32.Get(), "UpdateLayeredWindow") : nullptr;
    b.AlphaBlend = m.Msimg32 ? GetProcAddress(m.Msimg32.Get(), "AlphaBlend") : nullptr;
    b.GradientFill = m.Msimg32 ? GetProcAddress(m.Msimg32.Get(), "GradientFill") : nullptr;
    // Wine's own export, which no Windows has.
    b.LayeredWindowsComposed =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}

void UnbindDrawEntries() {
    // The bindings are cleared before the modules, so no stored entry outlives the module it
    // points into; the gradient ramp cache is emptied too.
    DrawBindings() = {};
    TDrawModules& m = DrawModules();
    m = {};
    GradientRamps().Clear();
}

// ---- shapes -------------------------------------------------------------------------

gui::TPenHandle CreatePenFor(TColor c) {
    // clNone gives a null pen, so a shape drawn with it has no outline.
    if (IsNone(c)) return gui::TPenHandle(CreatePen(PS_NULL, 0, 0));
    return gui::TPenHandle(CreatePen(PS_SOLID, 1, ToColorRef(c)));
}

gui::TBrushHandle CreateBrushFor(TColor c) {
    if (IsNone(c)) {
        // clNone gives a hollow brush, so a shape drawn with it keeps its interior.
        LOGBRUSH hollow{BS_HOLLOW, 0, 0};
        return gui::TBrushHandle(CreateBrushIndirect(&hollow));
    }
    return gui::TBrushHandle(CreateSolidBrush(ToColorRef(c)));
}

void FrameRectEx(HDC dc, gui::TRect& r, TColor c, bool shrink) {
    // Empty or inverted rectangles and clNone draw nothing, but `shrink` still steps the rectangle
    // in by one pixel on each side, so layout code can call it whatever the colour.
    if (!IsNone(c) && r.Right > r.Left && r.Bottom > r.Top) {
        gui::TBrushHandle owned;
        const RECT rc = gui::ToRECT(r);
        FrameRect(dc, &rc, BrushOf(c, owned));
    }
    if (shrink) r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
}

void DrawLineEx(HDC dc, int x1, int y1, int x2, int y2, TColor c) {
    if (IsNone(c)) return;
    gui::TPenHandle pen = CreatePenFor(c);
    const gui::TSelectObject selected(dc, pen.Get());
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void PolyLineEx(HDC dc, std::span<const POINT> points, TColor c) {
    if (IsNone(c) || points.empty()) return;
    gui::TPenHandle pen = CreatePenFor(c);
    const gui::TSelectObject selected(dc, pen.Get());
    Polyline(dc, points.data(), static_cast<int>(points.size()));
}

void PolygonEx(HDC dc, std::span<const POINT> points, TColor fill, TColor line) {
    // Nothing is drawn only when both colours are clNone; with one of them clNone the shape gets
    // just an outline or just a fill.
    if ((IsNone(fill) && IsNone(line)) || points.empty()) return;
    gui::TPenHandle pen = CreatePenFor(line);
    gui::TBrushHandle brush = CreateBrushFor(fill);
    // Both selections are undone when the TSelectObject guards leave scope, before the pen and
    // brush handles are destroyed, since locals are destroyed in reverse order.
    const gui::TSelectObject p(dc, pen.Get()), b(dc, brush.Get());
    Polygon(dc, points.data(), static_cast<int>(points.size()));
}

void RoundRectEx(HDC dc, const gui::TRect& r, TColor line, TColor fill, int cornerWidth,
                 int cornerHeight) {
    if (IsNone(fill) && IsNone(line)) return;
    gui::TPenHandle pen = CreatePenFor(line);
    gui::TBrushHandle brush = CreateBrushFor(fill);
    const gui::TSelectObject p(dc, pen.Get()), b(dc, brush.Get());
    RoundRect(dc, r.Left, r.Top, r.Right, r.Bottom, cornerWidth, cornerHeight);
}

void DitherRect(HDC dc, const gui::TRect& r, TColor c1, TColor c2) {
    // The 8 x 8 checker: set bits take the text colour, clear ones the
    // background colour.
    static const WORD kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    // A 1-bit pattern brush takes its colours from the DC's text and background colours, which are
    // set around the fill and then restored.
    gui::TBitmapHandle pattern(CreateBitmap(8, 8, 1, 1, kChecker));
    gui::TBrushHandle brush(CreatePatternBrush(pattern.Get()));
    const COLORREF oldText = SetTextColor(dc, ToColorRef(c1));
    const COLORREF oldBack = SetBkColor(dc, ToColorRef(c2));
    const RECT rc = gui::ToRECT(r);
    FillRect(dc, &rc, brush.Get());
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

void DrawFocusRectBW(HDC dc, const gui::TRect& r) {
    // Black text and white background give DrawFocusRect's dotted frame fixed black-and-white
    // dots, whatever colours the DC held.
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    const RECT rc = gui::ToRECT(r);
    DrawFocusRect(dc, &rc);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

void DrawGlyphPattern(HDC dc, const gui::TRect& r, int width, TColor c,
                      std::span<const uint8_t> pattern, int height) {
    if (IsNone(c) || width <= 0 || height <= 0) return;
    // Rows are padded to whole bytes, most significant bit first: width 9 gives 2 bytes per row,
    // and pixel x = 8 is bit 0x80 of the second byte.
    const int bytesPerRow = (width + 7) / 8;
    // A pattern shorter than bytesPerRow * height draws nothing instead of reading past its end.
    if (pattern.size() < static_cast<size_t>(bytesPerRow * height)) return;
    // The glyph is centred in r; for r 0..20 and width 9 the left edge is (0 + 20 - 9) / 2 = 5.
    const int left = (r.Left + r.Right - width) / 2;
    const int top = (r.Top + r.Bottom - height) / 2;
    gui::TBrushHandle owned;
    HBRUSH brush = BrushOf(c, owned);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t bits = pattern[static_cast<size_t>(y * bytesPerRow + x / 8)];
            if (!(bits & (0x80 >> (x % 8)))) continue;
            // Runs of set bits go as one fill.
            int end = x + 1;
            while (end < width && (pattern[static_cast<size_t>(y * bytesPerRow + end / 8)] &
                                   (0x80 >> (end % 8)))) {
                ++end;
            }
            const RECT run{left + x, top + y, left + end, top + y + 1};
            FillRect(dc, &run, brush);
            // Jumps to the last pixel of the run, so the loop's ++x resumes just after it.
            x = end - 1;
        }
    }
}

void GradFill(HDC dc, const gui::TRect& r, TColor c1, bool vertical, TColor c2) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    const RECT rc = gui::ToRECT(r);
    // Skipped when no part of the rectangle is inside the clip region.
    if (!RectVisible(dc, &rc)) return;
    const TRgb a = ResolveColor(c1), b = ResolveColor(c2);
    using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
    if (FARPROC entry = DrawBindings().GradientFill) {
        const auto channel = [](TRgb c, int shift) {
            // Each 8-bit channel goes to the high byte of a 16-bit COLOR16: 0x80 becomes 0x8000.
            // Shift 0 feeds Red, so TRgb keeps red in its low byte.
            return static_cast<COLOR16>(((c >> shift) & 0xFF) << 8);
        };
        TRIVERTEX v[2] = {
            {r.Left, r.Top, channel(a, 0), channel(a, 8), channel(a, 16), 0},
            {r.Right, r.Bottom, channel(b, 0), channel(b, 8), channel(b, 16), 0},
        };
        GRADIENT_RECT g{0, 1};
        reinterpret_cast<GradientFillFn>(reinterpret_cast<void*>(entry))(
            dc, v, 2, &g, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
        return;
    }
    // Fallback: one solid 1-pixel line per step of a cached ramp, n lines for n pixels along the
    // gradient's direction.
    const int n = vertical ? r.Height() : r.Width();
    const std::vector<TRgb>& ramp = GradientRamps().Get(n, a, b);
    RECT clip;
    // Lines outside the clip box are skipped to save fills; if the box cannot be read, the
    // rectangle itself serves as the limit.
    if (GetClipBox(dc, &clip) == ERROR) clip = rc;
    for (int i = 0; i < n; ++i) {
        const int at = (vertical ? r.Top : r.Left) + i;
        if (vertical ? (at < clip.top || at >= clip.bottom)
                     : (at < clip.left || at >= clip.right)) {
            continue;
        }
        const gui::TRect line = vertical ? gui::TRect{r.Left, at, r.Right, at + 1}
                                         : gui::TRect{at, r.Top, at + 1, r.Bottom};
        FillSolid(dc, line, gui::MakeColor(ramp[static_cast<size_t>(i)]));
    }
}

// ---- text ---------------------------------------------------------------------------

int TextWidthW(HDC dc, std::u16string_view s) {
    return WideTextWidth(dc, s, false);
}

namespace {

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // Returning 0 stops enumeration at the first match, which is enough to know the face exists.
    return 0;
}

bool FaceExists(HDC dc, const wchar_t* face) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copies at most 31 characters; the zero-initialised LOGFONTW supplies the terminator.
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(dc, &lf, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

}  // namespace

gui::TFontHandle CreateRotatedFont(HDC dc, uint32_t flags) {
    const int rotation = RotationOf(flags);
    // Only up and down rotations get a font; any other rotation returns an empty handle, which
    // ThemeDrawText takes as a signal to draw nothing.
    if (rotation != trUp && rotation != trDown) return {};
    LOGFONTW lf{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof(lf), &lf);
    // Escapement is in tenths of a degree: 900 turns the text 90 degrees for up, 2700 turns it 270
    // degrees for down.
    lf.lfEscapement = lf.lfOrientation = rotation == trUp ? 900 : 2700;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    const std::wstring face = lf.lfFaceName;
    // MS Sans Serif is a bitmap face that GDI does not rotate, so Arial replaces it, with the
    // height taken from the current text metrics to keep the size close.
    if (face == L"MS Sans Serif" || face == L"Microsoft Sans Serif") {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        lf.lfHeight = tm.tmHeight;
        wcscpy(lf.lfFaceName, L"Arial");
    }
    const std::wstring vertical = std::wstring(L"@") + lf.lfFaceName;
    // The @ face is the vertical variant of the font. The length limit keeps it inside
    // LF_FACESIZE: 30 characters + '@' + terminator = 32.
    if (wcslen(lf.lfFaceName) <= 30 && FaceExists(dc, vertical.c_str())) {
        wcsncpy(lf.lfFaceName, vertical.c_str(), LF_FACESIZE - 1);
    }
    return gui::TFontHandle(CreateFontIndirectW(&lf));
}

void ThemeDrawText(HDC dc, std::u16string_view s, const gui::TRect& r, TColor c, uint32_t flags) {
    if (s.empty()) return;
    const COLORREF oldColour = GetTextColor(dc);
    if (c != gui::clDefault) SetTextColor(dc, ToColorRef(c));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // Horizontal text goes to DrawTextWide with the rotation bits removed, since those bits are
    // this code's own and not DrawText flags.
    if (RotationOf(flags) == trHorizontal) {
        gui::TRect box = r;
        controls::common::DrawTextWide(dc, s.data(), static_cast<int>(s.size()),
                                       flags & ~kRotationMask, box);
    } else if (gui::TFontHandle font = CreateRotatedFont(dc, flags)) {
        const gui::TSelectObject selected(dc, font.Get());
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        const auto width = [dc](std::u16string_view t) { return WideTextWidth(dc, t, false); };
        // LayoutRotatedText computes the baseline origin, the text to draw (it may shorten it) and
        // the underline position from the rotated font's height and descent.
        const TRotatedTextLayout layout =
            LayoutRotatedText(s, r, flags, tm.tmHeight, tm.tmDescent, width);
        // SaveDC/RestoreDC undo the clip set by IntersectClipRect; the font selection is undone
        // separately by its guard when the block ends.
        const int saved = SaveDC(dc);
        if (!(flags & tfNoClip)) IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
        const UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
        ExtTextOutW(dc, layout.X, layout.Y, 0, nullptr,
                    reinterpret_cast<const wchar_t*>(layout.Text.data()),
                    static_cast<UINT>(layout.Text.size()), nullptr);
        SetTextAlign(dc, oldAlign);
        if (layout.Underline) {
            // The underline is a line in the current text colour drawn at a fixed x, running
            // across the rotated text.
            DrawLineEx(dc, layout.UnderlineX, layout.UnderlineFrom, layout.UnderlineX,
                       layout.UnderlineTo, gui::MakeColor(GetTextColor(dc)));
        }
        RestoreDC(dc, saved);
    }
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
}

// ---- item images --------------------------------------------------------------------

namespace {

IThemeImageSource* SourceOf(IBarImageList* list) {
    // Null when the list does not implement IThemeImageSource, which sends callers to the system
    // list or plain drawing.
    return dynamic_cast<IThemeImageSource*>(list);
}

// Draws the list's image through the effects, or returns false when the
// list holds no 32-bit image.
bool DrawImage32(HDC dc, const gui::TRect& r, IThemeImageSource* source, int index,
                 const TColorEffects* effects) {
    if (source == nullptr) return false;
    TRect sourceRect;
    const TDIB32* strip = source->Image32(index, sourceRect);
    if (strip == nullptr) return false;
    if (effects != nullptr) {
        // With effects the strip is drawn through them; without them it is alpha-blended at full
        // opacity (255).
        strip->EffectsToDC(dc, r.Left, r.Top, sourceRect, *effects);
    } else {
        strip->BlendToDC(dc, r.Left, r.Top, sourceRect, 255);
    }
    return true;
}

HIMAGELIST SystemListOf(IThemeImageSource* source) {
    return source != nullptr ? source->SystemImageList() : nullptr;
}

// The list's own drawing, for lists that offer the themes nothing more.
void DrawThroughList(HDC dc, const gui::TRect& r, IBarImageList* list, int index, bool enabled) {
    gui::TCanvas canvas;
    canvas.SetHandle(dc);
    TBarPaintContext context(canvas);
    list->Draw(context, r.Left, r.Top, index, enabled);
    // The DC is detached again, so the canvas no longer refers to the caller's DC once drawing
    // ends.
    canvas.SetHandle(nullptr);
}

void AddEffects(TColorEffects& effects, std::initializer_list<std::pair<int, uint32_t>> steps) {
    for (const auto& [number, parameter] : steps) effects.Add(number, parameter);
}

uint32_t MixParameter(TColor c, int strength) {
    // Strength goes in the top byte and the colour, with red and blue swapped, in the low three:
    // strength 200 gives 0xC8 in the top byte.
    return static_cast<uint32_t>(strength & 0xFF) << 24 | SwapRedBlue(ResolveColor(c));
}

// The scratch images sized w x h: the device's pixels at (x, y) in the
// first, the second filled with `background` for an image to go on.
TScratch& ReadDeviceUnder(HDC dc, int x, int y, int w, int h, uint32_t background) {
    TScratch& s = Scratch();
    // Both scratch images are resized to w x h before use. Callers hold a TScratchUse, so a
    // CreateScratchObjects call made meanwhile does not replace these objects until they finish.
    s.Device->SetDimensions(w, h, false);
    s.Image->SetDimensions(w, h, false);
    BitBlt(s.Device->DC(), 0, 0, w, h, dc, x, y, SRCCOPY);
    s.Image->Fill(background);
    return s;
}

}  // namespace

void DrawImagePlain(HDC dc, const gui::TRect& r, IBarImageList* list, int index, bool enabled) {
    if (list != nullptr) DrawThroughList(dc, r, list, index, enabled);
}

void DrawEdgeEx(HDC dc, gui::TRect& r, UINT edge, UINT flags) {
    RECT rc = gui::ToRECT(r);
    DrawEdge(dc, &rc, edge, flags);
    if (flags & BF_ADJUST) r = gui::ToTRect(rc);
}

// Returns the part of the caption bar not covered by its button: below the button when vertical,
// to its left otherwise.
gui::TRect PanelCaptionRest(const gui::TRect& bar, const gui::TRect& button, bool vertical) {
    gui::TRect rest = bar;
    if (vertical) {
        rest.Top = button.Bottom;
    } else {
        rest.Right = button.Left;
    }
    return rest;
}

void DrawPanelCaption(HDC dc, const TPanelFrameState& f, const gui::TRect& text, TColor c) {
    if (f.Caption == nullptr) return;
    // The previous font goes back after drawing; when the small caption font could not be created,
    // a null font is selected.
    HGDIOBJ old = SelectObject(dc, SmallCaptionFont());
    ThemeDrawText(dc, f.Caption, text, c,
                  DT_SINGLELINE | tfVCenter | tfEndEllipsis |
                      (f.VerticalCaption ? WithRotation(0, trUp) : 0u));
    SelectObject(dc, old);
}

void TriangleEx(HDC dc, POINT a, POINT b, POINT c, TColor colour) {
    const POINT points[3] = {a, b, c};
    PolygonEx(dc, points, colour, colour);
}

void DrawScrollArrow(HDC dc, const gui::TRect& r, int arrow, TColor c) {
    // Example: r 16 x 12 gives side 9, half 4 and depth 2, so arrow 1 has its base at y + 2 and
    // its tip at y - 2, pointing up. Arrow 2 points down, 3 left, and any other value right.
    const int side = std::min(r.Width(), r.Height()) * 3 / 4;
    const int half = std::max(1, side / 2);
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    const int depth = half / 2;
    switch (arrow) {
        case 1:
            TriangleEx(dc, {x - half, y + depth}, {x + half, y + depth}, {x, y - depth}, c);
            break;
        case 2:
            TriangleEx(dc, {x - half, y - depth}, {x + half, y - depth}, {x, y + depth}, c);
            break;
        case 3:
            TriangleEx(dc, {x + depth, y - half}, {x + depth, y + half}, {x - depth, y}, c);
            break;
        default:
            TriangleEx(dc, {x - depth, y - half}, {x - depth, y + half}, {x + depth, y}, c);
            break;
    }
}

void DrawImageListFiltered(HIMAGELIST list, int index, HDC dc, const TImageFilter& filter,
                           int width, int height, int y, int x) {
    // An index outside the list, or an image wholly outside the clip region, draws nothing.
    if (list == nullptr || index < 0 || index >= ImageList_GetImageCount(list)) return;
    int listWidth = 0, listHeight = 0;
    ImageList_GetIconSize(list, &listWidth, &listHeight);
    const bool scaled = width > 0 || height > 0;
    const int w = width > 0 ? width : listWidth, h = height > 0 ? height : listHeight;
    const RECT target{x, y, x + w, y + h};
    if (w <= 0 || h <= 0 || !RectVisible(dc, &target)) return;
    const UINT style = ILD_NORMAL | (scaled ? 0x2000u : 0u);
    if (!filter.Any()) {
        ImageList_DrawEx(list, index, dc, x, y, w, h, CLR_NONE, CLR_NONE, style);
        return;
    }
    TScratchUse use;
    // The image is drawn over a key-coloured scratch image, and FilterImagePixels merges it into
    // the copy of the device pixels under it.
    TScratch& s = ReadDeviceUnder(dc, x, y, w, h, kFilterKeyPixel);
    ImageList_DrawEx(list, index, s.Image->DC(), 0, 0, w, h, CLR_NONE, CLR_NONE, style);
    // GDI may batch drawing, so the image list's output is flushed before its pixels are read
    // directly.
    GdiFlush();
    for (int row = 0; row < h; ++row) {
        FilterImagePixels(s.Image->ScanLine(row), s.Device->ScanLine(row), w, filter);
    }
    // The merged pixels go back over the same area they were read from.
    BitBlt(dc, x, y, w, h, s.Device->DC(), 0, 0, SRCCOPY);
}

void DrawThemedImage(HDC dc, const gui::TRect& r, IBarImageList* list, bool onDark, int index) {
    if (list == nullptr) return;
    IThemeImageSource* source = SourceOf(list);
    // 32-bit images are drawn unmodified; system lists use only the threshold filter, set from
    // onDark.
    if (DrawImage32(dc, r, source, index, nullptr)) return;
    if (HIMAGELIST handle = SystemListOf(source)) {
        DrawImageListFiltered(handle, index, dc, {.Threshold = onDark}, 0, 0, r.Top, r.Left);
        return;
    }
    DrawThroughList(dc, r, list, index, true);
}

namespace {

// A look of the image: the 32-bit list's through the effects, the system
// list's through the filter (moved by `offset`), else the list's own.
void DrawImageLook(HDC dc, const gui::TRect& r, IBarImageList* list, int index,
                   const TColorEffects& effects, const TImageFilter& filter, int offset,
                   bool enabled) {
    if (list == nullptr) return;
    IThemeImageSource* source = SourceOf(list);
    if (DrawImage32(dc, r, source, index, &effects)) return;
    if (HIMAGELIST handle = SystemListOf(source)) {
        DrawImageListFiltered(handle, index, dc, filter, 0, 0, r.Top + offset, r.Left + offset);
        return;
    }
    DrawThroughList(dc, r, list, index, enabled);
}

}  // namespace

// `amount` is inverted into the tint strength: amount 0 mixes fully toward c (255), and amount 255
// leaves the image untouched.
void DrawImageFaded(HDC dc, const gui::TRect& r, IBarImageList* list, int amount, TColor c,
                    int index) {
    TColorEffects effects;
    AddEffects(effects, {{6, MixParameter(c, 255 - amount)}});
    DrawImageLook(dc, r, list, index, effects,
                  {.Tint = ResolveColor(c), .TintAmount = 255 - amount}, 0, true);
}

void DrawImageDimmed(HDC dc, const gui::TRect& r, IBarImageList* list, int kind, int index) {
    // Ordinary lists draw the dimmed image one pixel right and down.
    TColorEffects effects;
    TImageFilter filter;
    if (kind == 0) {
        AddEffects(effects, {{2, 255}, {5, 95}, {6, 0x2F000000}});
        filter = {.Gray = 255, .TintAmount = 47, .Opacity = 95};
    } else if (kind == 1) {
        AddEffects(effects, {{5, 47}, {6, 0xFF000000}});
        filter = {.TintAmount = 255, .Opacity = 31};
    } else if (kind == 2) {
        AddEffects(effects, {{5, 95}, {6, 0xFF000000}});
        filter = {.TintAmount = 255, .Opacity = 95};
    }
    // The offset of 1 applies only on the system-list path; the disabled flag reaches only the
    // list's own Draw.
    DrawImageLook(dc, r, list, index, effects, filter, 1, false);
}

void DrawImageSilhouette(HDC dc, const gui::TRect& r, IBarImageList* list, TColor c, int index) {
    if (list == nullptr) return;
    IThemeImageSource* source = SourceOf(list);
    TColorEffects effects;
    AddEffects(effects, {{7, 0xFF000000u | SwapRedBlue(ResolveColor(c))}});
    if (DrawImage32(dc, r, source, index, &effects)) return;
    HIMAGELIST handle = SystemListOf(source);
    if (handle == nullptr) {
        DrawThroughList(dc, r, list, index, false);
        return;
    }
    // Same bounds, size and visibility checks as DrawImageListFiltered, using the list's own icon
    // size.
    if (index < 0 || index >= ImageList_GetImageCount(handle)) return;
    int w = 0, h = 0;
    ImageList_GetIconSize(handle, &w, &h);
    const RECT target{r.Left, r.Top, r.Left + w, r.Top + h};
    if (w <= 0 || h <= 0 || !RectVisible(dc, &target)) return;
    TScratchUse use;
    // The white background leaves untouched pixels at exactly 0xFFFFFF, so the loop can skip them.
    TScratch& s = ReadDeviceUnder(dc, r.Left, r.Top, w, h, 0xFFFFFF);
    ImageList_Draw(handle, index, s.Image->DC(), 0, 0, ILD_NORMAL);
    GdiFlush();
    // Every pixel dark enough is the silhouette; white and light ones are not.
    const uint32_t paint = SwapRedBlue(ResolveColor(c));
    for (int row = 0; row < h; ++row) {
        const uint32_t* image = s.Image->ScanLine(row);
        uint32_t* device = s.Device->ScanLine(row);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = image[x] & 0xFFFFFF;
            if (p == 0xFFFFFF) continue;
            // The weights sum to 255, so l runs from 0 to 65025; mid gray 0x808080 gives 255 * 128
            // = 32640, below the threshold, and is painted.
            const uint32_t l = 76 * (p >> 16 & 0xFF) + 150 * (p >> 8 & 0xFF) + 29 * (p & 0xFF);
            if (l < 46081) device[x] = paint;
        }
    }
    BitBlt(dc, r.Left, r.Top, w, h, s.Device->DC(), 0, 0, SRCCOPY);
}

void DrawImageMono(HDC dc, int x, int y, TColor c, int index, HIMAGELIST list) {
    // clNone, a null list or an index outside the list draws nothing.
    if (IsNone(c) || list == nullptr || index < 0 || index >= ImageList_GetImageCount(list)) return;
    int w = 0, h = 0;
    ImageList_GetIconSize(list, &w, &h);
    gui::TBitmapHandle mask(CreateBitmap(w, h, 1, 1, nullptr));
    gui::TDCHandle maskDc(CreateCompatibleDC(dc));
    const gui::TSelectObject selectedMask(maskDc.Get(), mask.Get());
    // The mask starts white so that only the image's own pixels come out dark after ILD_MASK.
    PatBlt(maskDc.Get(), 0, 0, w, h, WHITENESS);
    ImageList_Draw(list, index, maskDc.Get(), 0, 0, ILD_MASK);
    // The image's pixels become the set bits the raster operation paints.
    PatBlt(maskDc.Get(), 0, 0, w, h, DSTINVERT);
    gui::TBrushHandle owned;
    const gui::TSelectObject selectedBrush(dc, BrushOf(c, owned));
    // Black text and white background make the 1-bit mask convert to exactly black and white
    // during the colour BitBlt; both are restored after.
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    // Where the mask is set the brush goes down; elsewhere the device stays.
    BitBlt(dc, x, y, w, h, maskDc.Get(), 0, 0, 0xE20746);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

}  // namespace toolbar
