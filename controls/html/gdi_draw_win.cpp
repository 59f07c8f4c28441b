/*
 * Measures document text and plays display items through GDI. TGdiMeasure keeps fonts in a list
 * ordered by last use, found by descriptor through a map of list iterators, and measures on its
 * own memory device context. It measures either from a per-byte advance table checked when the
 * font is made, or through the platform, keeping the last fitted run's partial extents to answer
 * the width query that follows. TGdiCanvas draws items on another device context, changing font,
 * colours and background mode only when they differ, and pins its selected font in the measurer
 * against eviction. The free functions convert colours between the document, the class library and
 * COLORREF, and build the display palette's handle.
 */
#include "controls/html/gdi_draw_win.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "controls/html/dither.h"
#include "controls/html/picture_play_win.h"
#include "gui/graphics.h"
#include "runtime/strings.h"

namespace html {

namespace {

COLORREF Rgb(TColor color) {
    return DocumentColorToRGB(color);
}

// Restricts drawing to an item's clip rectangle while it is drawn.
class TItemClip {
  public:
    // SaveDC comes before the clip is narrowed, so the destructor's RestoreDC undoes the clip and
    // anything else the item changed, such as text alignment. An unclipped item or a failed SaveDC
    // leaves saved_ at 0, and then nothing is restored.
    TItemClip(HDC dc, const TDisplayItem& item) : dc_(dc) {
        if (!item.Clipped) return;
        saved_ = SaveDC(dc);
        IntersectClipRect(dc, item.Clip.Left, item.Clip.Top, item.Clip.Right, item.Clip.Bottom);
    }
    ~TItemClip() {
        if (saved_ != 0) RestoreDC(dc_, saved_);
    }
    TItemClip(const TItemClip&) = delete;
    TItemClip& operator=(const TItemClip&) = delete;

  private:
    HDC dc_;
    int saved_ = 0;
};

}  // namespace

TColor DocumentColor(gui::TColor color) {
    // A system colour becomes the high bit plus its index, so index 5 gives 0x80000005. Other
    // colours pass through as their value.
    if (gui::IsSystemColor(color))
        return 0x80000000u | static_cast<TColor>(gui::SystemColorIndex(color));
    return gui::ColorValue(color);
}

gui::TColor GuiColor(TColor color) {
    // clNone is tested first so it is never read as a system colour; only the low byte is taken as
    // the index.
    if (color != clNone && (color & 0x80000000u) != 0)
        return gui::SystemColor(static_cast<int>(color & 0xFF));
    return gui::MakeColor(color);
}

COLORREF DocumentColorToRGB(TColor color) {
    return gui::ColorToRGB(GuiColor(color));
}

HPALETTE DisplayPaletteHandle() {
    // The handle belongs to the program-wide display palette, as long as
    // the process runs.
    static TPalette madeFrom;
    static gui::TPaletteHandle handle;
    const TPalette* palette = DisplayPalette();
    if (palette == nullptr || palette->empty()) return nullptr;
    if (!handle || madeFrom != *palette) {
        // At most 256 entries go into the platform palette. LOGPALETTE ends in a one-entry array,
        // so the block is sized for the header plus count entries. 0x300 is the palette version
        // GDI expects.
        const size_t count = std::min<size_t>(256, palette->size());
        std::vector<uint8_t> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
        auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = static_cast<WORD>(count);
        for (size_t i = 0; i < count; ++i) {
            const TPaletteEntry& e = (*palette)[i];
            logical->palPalEntry[i] = {e.Red, e.Green, e.Blue, e.Flags};
        }
        handle = gui::TPaletteHandle(CreatePalette(logical));
        madeFrom = *palette;
    }
    return handle.Get();
}

TGdiMeasure::TGdiMeasure() : dc_(CreateCompatibleDC(nullptr)) {
    if (!dc_) return;
    // LOGPIXELSY is kept at least 1 so a failed query cannot make every font height zero. The font
    // selected at creation is remembered so it can be put back before cached fonts are deleted.
    pixelsPerInch_ = std::max(1, GetDeviceCaps(dc_.Get(), LOGPIXELSY));
    originalFont_ = GetCurrentObject(dc_.Get(), OBJ_FONT);
}

TGdiMeasure::~TGdiMeasure() {
    // The cached fonts go before the context: none may stay selected.
    if (dc_ && selected_ != nullptr) SelectObject(dc_.Get(), originalFont_);
}

void TGdiMeasure::Use(const Entry& entry) {
    if (entry.Handle.Get() == selected_) return;
    SelectObject(dc_.Get(), entry.Handle.Get());
    selected_ = entry.Handle.Get();
}

TGdiMeasure::Entry& TGdiMeasure::Lookup(const TMyFont& font) {
    Key key{font.Name, font.Fixed, font.Size, font.Style, font.CharSet};
    // On a hit the entry moves to the front. splice keeps list iterators valid, so the index needs
    // no update.
    if (auto it = index_.find(key); it != index_.end()) {
        fonts_.splice(fonts_.begin(), fonts_, it->second);
        return fonts_.front();
    }
    LOGFONTW lf{};
    // A negative height asks for a character height, from points scaled by the screen's pixels per
    // inch: size 10 at 96 gives -MulDiv(10, 96, 72) = -13. The size is clamped to 1..2000 first.
    lf.lfHeight = -MulDiv(std::clamp<int32_t>(font.Size, 1, 2000), pixelsPerInch_, 72);
    lf.lfWeight = font.Style & fsBold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (font.Style & fsItalic) != 0;
    lf.lfUnderline = (font.Style & fsUnderline) != 0;
    lf.lfStrikeOut = (font.Style & fsStrikeOut) != 0;
    lf.lfCharSet = PlatformCharSet(font.CharSet);
    lf.lfPitchAndFamily = font.Fixed ? FIXED_PITCH : DEFAULT_PITCH;
    // The face is cut to LF_FACESIZE - 1 bytes so the zero-filled array keeps its terminator.
    const std::u16string face = runtime::AnsiToWide(font.Name.substr(0, LF_FACESIZE - 1));
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    // Evicting before the new entry is added keeps it from being the one dropped.
    if (fonts_.size() >= kMaxFonts) Evict();
    Entry& entry = fonts_.emplace_front();
    entry.Descriptor = key;
    entry.Handle = gui::TFontHandle(CreateFontIndirectW(&lf));
    index_.emplace(std::move(key), fonts_.begin());
    // Without a context or a handle, the entry keeps default metrics and an empty advance table.
    // MakeWidths measures with the font that Use selects.
    if (dc_ && entry.Handle) {
        Use(entry);
        TEXTMETRICW tm{};
        if (GetTextMetricsW(dc_.Get(), &tm))
            entry.Metrics = {tm.tmHeight, tm.tmExternalLeading, tm.tmDescent, tm.tmOverhang};
        MakeWidths(entry, font.CharSet);
    }
    return entry;
}

void TGdiMeasure::Evict() {
    // Walks from the back, where the least recently used entry sits, and skips a pinned font. At
    // most one entry goes per call.
    for (auto it = fonts_.end(); it != fonts_.begin();) {
        --it;
        if (it->Handle.Get() == pinned_ && pinned_ != nullptr) continue;
        // A font is deleted only when no device context holds it.
        if (it->Handle.Get() == selected_) {
            SelectObject(dc_.Get(), originalFont_);
            selected_ = nullptr;
        }
        // The fitted-run cache points at an entry, so the cache is dropped together with that
        // entry.
        if (&*it == lastEntry_) lastEntry_ = nullptr;
        index_.erase(it->Descriptor);
        fonts_.erase(it);
        return;
    }
}

// Under Wine a trip to the platform for a run's extents costs far more than
// adding up its advances, and line breaking makes one or more per line. So
// a font whose runs measure as the sum of their characters' advances (no
// kerning, no overhang: the usual case) is measured from a table. The check
// measures every byte in two orders through the platform and compares.
void TGdiMeasure::MakeWidths(Entry& entry, uint8_t charSet) {
    CPINFO info{};
    // Only single-byte code pages get a table, because it is indexed by byte.
    if (!GetCPInfo(CodePageOfCharSet(charSet), &info) || info.MaxCharSize != 1) return;
    constexpr size_t kBytes = 256;
    // Bytes 1 to 255 in order; zero is left out and keeps a width of 0. The conversion must give
    // one UTF-16 unit per byte, so wide[i] is byte i + 1.
    std::string bytes(kBytes - 1, '\0');
    for (size_t i = 1; i < kBytes; ++i) bytes[i - 1] = static_cast<char>(i);
    TMyFont font;
    font.CharSet = charSet;
    const std::u16string wide = Wide(font, bytes);
    if (wide.size() != bytes.size()) return;
    std::vector<int32_t> widths(kBytes, 0);
    for (size_t i = 0; i < wide.size(); ++i) {
        INT w = 0;
        if (!GetCharWidth32W(dc_.Get(), wide[i], wide[i], &w)) return;
        widths[i + 1] = w;
    }
    // Measures the whole text (INT_MAX never limits it), checking each partial extent against the
    // running sum of table widths and the total against the last sum. Advances 7, 8 and 9 must
    // give extents 7, 15, 24 and a width of 24. In reverse, neighbours meet in the other order, so
    // kerning either way shows up.
    const auto sumsAgree = [&](const std::u16string& text, const std::string& order) {
        std::vector<int> extents(text.size(), 0);
        int fit = 0;
        SIZE size{};
        if (!GetTextExtentExPointW(dc_.Get(), reinterpret_cast<const wchar_t*>(text.data()),
                                   static_cast<int>(text.size()), INT_MAX, &fit, extents.data(),
                                   &size) ||
            fit != static_cast<int>(text.size()))
            return false;
        int32_t sum = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            sum += widths[static_cast<uint8_t>(order[i])];
            if (extents[i] != sum) return false;
        }
        return size.cx == sum;
    };
    const std::string reversed(bytes.rbegin(), bytes.rend());
    const std::u16string wideReversed(wide.rbegin(), wide.rend());
    if (!sumsAgree(wide, bytes) || !sumsAgree(wideReversed, reversed)) return;
    entry.Widths = std::move(widths);
}

HFONT TGdiMeasure::Font(const TMyFont& font) {
    return Lookup(font).Handle.Get();
}

std::u16string TGdiMeasure::Wide(const TMyFont& font, std::string_view bytes) {
    return RunText(font, bytes);
}

TFontMetrics TGdiMeasure::Metrics(const TMyFont& font) {
    return Lookup(font).Metrics;
}

int32_t TGdiMeasure::KnownExtent(const Entry& entry, std::string_view bytes) const {
    // Answers only for the entry last fitted and for bytes that begin its stored run: after
    // fitting "abc" with extents 7, 14, 21, the query "ab" gets 14. Extent returns early on empty
    // bytes, so index size - 1 is never reached with zero.
    if (&entry != lastEntry_ || bytes.size() > lastExtents_.size() ||
        std::string_view(lastRun_).substr(0, bytes.size()) != bytes)
        return -1;
    return lastExtents_[bytes.size() - 1];
}

int32_t TGdiMeasure::Extent(const TMyFont& font, std::string_view bytes) {
    if (bytes.empty() || !dc_) return 0;
    Entry& entry = Lookup(font);
    if (!entry.Widths.empty()) {
        // With a table, the width is the sum of the byte advances: two bytes of 7 and 8 give 15.
        int32_t sum = 0;
        for (const char c : bytes) sum += entry.Widths[static_cast<uint8_t>(c)];
        return sum;
    }
    if (const int32_t known = KnownExtent(entry, bytes); known >= 0) return known;
    const std::u16string wide = Wide(font, bytes);
    Use(entry);
    SIZE size{};
    // A failed call leaves size.cx at 0.
    GetTextExtentPoint32W(dc_.Get(), reinterpret_cast<const wchar_t*>(wide.data()),
                          static_cast<int>(wide.size()), &size);
    return size.cx;
}

int32_t TGdiMeasure::FitCount(const TMyFont& font, std::string_view bytes, int32_t width) {
    if (bytes.empty() || width <= 0 || !dc_) return 0;
    Entry& entry = Lookup(font);
    if (!entry.Widths.empty()) {
        // Counts bytes while the running sum stays within the width: advances of 7 against a width
        // of 20 give 7, 14, then 21, so 2.
        int32_t sum = 0;
        int32_t fit = 0;
        for (const char c : bytes) {
            sum += entry.Widths[static_cast<uint8_t>(c)];
            if (sum > width) break;
            ++fit;
        }
        return fit;
    }
    Use(entry);
    // Only a prefix is converted and measured, grown while all of it fits,
    // so a line costs what fits on it and not the rest of the paragraph.
    // A UTF-8 prefix ends with a whole character, and what fits is counted
    // back in bytes.
    const bool utf8 = IsUtf8(font);
    const auto wholeCharacters = [&](size_t n) {
        while (utf8 && n < bytes.size() && (static_cast<uint8_t>(bytes[n]) & 0xC0) == 0x80) ++n;
        return n;
    };
    // The first prefix is a quarter of the width in bytes plus 16. Width 600 gives 166 bytes, then
    // 332, 664 and so on, until something does not fit or the whole run is in.
    size_t chunk =
        wholeCharacters(std::min<size_t>(bytes.size(), static_cast<size_t>(width) / 4 + 16));
    std::vector<int32_t> starts;
    for (;;) {
        const std::u16string wide = RunText(font, bytes.substr(0, chunk), utf8 ? &starts : nullptr);
        int fit = 0;
        SIZE size{};
        // The cache is cleared before the call so a failure leaves none behind.
        lastEntry_ = nullptr;
        lastExtents_.assign(wide.size(), 0);
        if (!GetTextExtentExPointW(dc_.Get(), reinterpret_cast<const wchar_t*>(wide.data()),
                                   static_cast<int>(wide.size()), width, &fit, lastExtents_.data(),
                                   &size))
            return 0;
        // The partial extents are filled only for the characters that fit.
        if (wide.size() == chunk) {
            lastEntry_ = &entry;
            lastRun_.assign(bytes.substr(0, std::min<size_t>(chunk, static_cast<size_t>(fit))));
            lastExtents_.resize(lastRun_.size());
        }
        // The single-byte code pages give one UTF-16 unit a byte.
        const auto units = static_cast<size_t>(std::max(fit, 0));
        // For UTF-8, starts[units] is taken as the byte count of the fitted units; when every unit
        // fits, the whole prefix fits.
        const size_t fitBytes = !utf8                   ? std::min(units, chunk)
                                : units < starts.size() ? static_cast<size_t>(starts[units])
                                                        : chunk;
        // A fit short of the prefix ends the search, as does a prefix that is already the whole
        // run; otherwise the prefix doubles.
        if (fitBytes < chunk || chunk == bytes.size()) return static_cast<int32_t>(fitBytes);
        chunk = wholeCharacters(std::min(bytes.size(), chunk * 2));
    }
}

TGdiCanvas::TGdiCanvas(HDC dc, TGdiMeasure& measure)
    : dc_(dc), measure_(measure), saved_(SaveDC(dc)) {
    // The context is saved before the baseline alignment is set, so each item's Y is a baseline
    // and the destructor gives the caller back its state.
    SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
}

TGdiCanvas::~TGdiCanvas() {
    if (saved_ != 0) RestoreDC(dc_, saved_);
    // Unpinning lets the measurer evict this font once the canvas no longer holds it.
    measure_.Pin(nullptr);
}

void TGdiCanvas::Text(const TDisplayItem& item) {
    HFONT font = measure_.Font(item.Font);
    if (font != font_) {
        SelectObject(dc_, font);
        font_ = font;
        // Pinning keeps the measurer from deleting the font while this device context holds it,
        // however many fonts are measured meanwhile.
        measure_.Pin(font);
    }
    const COLORREF color = Rgb(item.Color);
    if (color != color_) {
        SetTextColor(dc_, color);
        color_ = color;
    }
    const int mode = item.Opaque ? OPAQUE : TRANSPARENT;
    if (mode != bkMode_) {
        SetBkMode(dc_, mode);
        bkMode_ = mode;
    }
    // The background colour matters only for opaque text, so transparent pieces leave it alone.
    if (item.Opaque) {
        const COLORREF bk = Rgb(item.BkColor);
        if (bk != bkColor_) {
            SetBkColor(dc_, bk);
            bkColor_ = bk;
        }
    }
    const std::u16string wide = TGdiMeasure::Wide(item.Font, item.Text);
    if (item.Wrapped) {
        // An image's ALT text: word-wrapped from its top left inside the
        // clip (the item's clip restores the alignment afterwards).
        SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
        RECT box{item.X, item.Y, item.Clip.Right, item.Clip.Bottom};
        DrawTextW(dc_, reinterpret_cast<const wchar_t*>(wide.data()), static_cast<int>(wide.size()),
                  &box, DT_WORDBREAK | DT_NOPREFIX);
        return;
    }
    ExtTextOutW(dc_, item.X, item.Y, 0, nullptr, reinterpret_cast<const wchar_t*>(wide.data()),
                static_cast<UINT>(wide.size()), nullptr);
}

void TGdiCanvas::Emit(const TDisplayItem& item) {
    if (item.Clipped) {
        // The clip's end restores the device context to its state before
        // the item, and so must the record of it be.
        const HFONT font = font_;
        const COLORREF color = color_, bkColor = bkColor_;
        const int bkMode = bkMode_;
        // Without restoring the records, a font or colour set inside the clip would be taken as
        // current after RestoreDC. The next item using it would then skip the selection and draw
        // with the restored one.
        Draw(item);
        font_ = font;
        // The font back in the context is pinned again.
        measure_.Pin(font_);
        color_ = color;
        bkColor_ = bkColor;
        bkMode_ = bkMode;
        return;
    }
    Draw(item);
}

void TGdiCanvas::Draw(const TDisplayItem& item) {
    // The clip guard lives until the switch ends, so every kind draws inside it.
    TItemClip clip(dc_, item);
    switch (item.What) {
        case TDisplayItem::Kind::Text:
            Text(item);
            break;
        case TDisplayItem::Kind::FillRect: {
            const RECT r{item.X, item.Y, item.X2, item.Y2};
            // A new brush is made for each fill and released with its handle at the end of the
            // case.
            gui::TBrushHandle brush(CreateSolidBrush(Rgb(item.Color)));
            FillRect(dc_, &r, brush.Get());
            break;
        }
        case TDisplayItem::Kind::Line: {
            gui::TPenHandle pen(CreatePen(PS_SOLID, 1, Rgb(item.Color)));
            // The selection guard is declared after the pen, so it is destroyed before the pen's
            // handle.
            gui::TSelectObject select(dc_, pen.Get());
            MoveToEx(dc_, item.X, item.Y, nullptr);
            LineTo(dc_, item.X2, item.Y2);
            break;
        }
        case TDisplayItem::Kind::Disc:
        case TDisplayItem::Kind::Circle: {
            gui::TPenHandle pen(CreatePen(PS_SOLID, 1, Rgb(item.Color)));
            gui::TBrushHandle brush(item.What == TDisplayItem::Kind::Disc
                                        ? CreateSolidBrush(Rgb(item.Color))
                                        : nullptr);
            gui::TSelectObject selectPen(dc_, pen.Get());
            gui::TSelectObject selectBrush(
                dc_, brush ? static_cast<HGDIOBJ>(brush.Get()) : GetStockObject(NULL_BRUSH));
            Ellipse(dc_, item.X, item.Y, item.X2, item.Y2);
            break;
        }
        case TDisplayItem::Kind::Image:
            DrawPictureItem(dc_, item);
            break;
        case TDisplayItem::Kind::Control:
            // Form controls paint themselves through their own objects once
            // the document has them.
            break;
    }
}

}  // namespace html
