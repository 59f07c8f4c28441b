#pragma once

// The document's text measured and its display list played on GDI: fonts
// made once per descriptor and kept while they are among the most recently
// used, each run's bytes turned into UTF-16 by its character set's code
// page.

#include <list>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "controls/html/display.h"
#include "controls/html/fonts.h"
#include "gui/colors.h"
#include "gui/handles.h"
#include "gui/win.h"

namespace html {

class TGdiMeasure : public TTextMeasure {
  public:
    // Measures on a memory device context compatible with the screen.
    TGdiMeasure();
    ~TGdiMeasure() override;
    TGdiMeasure(const TGdiMeasure&) = delete;
    TGdiMeasure& operator=(const TGdiMeasure&) = delete;

    TFontMetrics Metrics(const TMyFont& font) override;
    int32_t Extent(const TMyFont& font, std::string_view bytes) override;
    int32_t FitCount(const TMyFont& font, std::string_view bytes, int32_t width) override;

    // Fonts kept at most: a page of thousands of faces must not use up the
    // GDI objects the process shares with its other windows.
    static constexpr size_t kMaxFonts = 64;

    // The cached font of a descriptor (owned by the measurer: good until
    // kMaxFonts other descriptors have been used after it, unless pinned).
    HFONT Font(const TMyFont& font);
    // A font selected into another device context is kept until unpinned
    // (null), however many others are used meanwhile.
    void Pin(HFONT font) { pinned_ = font; }
    // The run's bytes as UTF-16 in its character set's code page, 160 as a
    // blank.
    static std::u16string Wide(const TMyFont& font, std::string_view bytes);
    // Fonts held now.
    size_t FontCount() const { return fonts_.size(); }

  private:
    // Colour does not change a font; everything else does.
    using Key = std::tuple<std::string, bool, int32_t, uint8_t, uint8_t>;
    struct Entry {
        Key Descriptor;
        gui::TFontHandle Handle;
        TFontMetrics Metrics;
        // The advance of each byte in the font's code page, when the font's
        // extents are the sums of its advances (checked when it is made);
        // empty otherwise, and runs are measured by the platform.
        std::vector<int32_t> Widths;
    };
    Entry& Lookup(const TMyFont& font);
    // Drops the least recently used font that nothing has selected.
    void Evict();
    // Selects the entry's font into the measuring context. It stays there
    // until another is needed: selecting a font costs the platform a search
    // of its faces, more than measuring a run.
    void Use(const Entry& entry);
    // Fills the entry's advance table when the platform's own extents
    // agree with it.
    void MakeWidths(Entry& entry, uint8_t charSet);
    // The width of bytes when they begin the run measured last, from that
    // run's partial extents; -1 when they do not.
    int32_t KnownExtent(const Entry& entry, std::string_view bytes) const;

    gui::TDCHandle dc_;
    HFONT selected_ = nullptr;
    HGDIOBJ originalFont_ = nullptr;
    int pixelsPerInch_ = 96;
    // Most recently used first; the index finds an entry by descriptor.
    std::list<Entry> fonts_;
    std::map<Key, std::list<Entry>::iterator> index_;
    HFONT pinned_ = nullptr;
    // Line breaking asks for the widths of the prefix that fits right after
    // fitting it: the last run fitted and its partial extents answer those
    // without another trip to the device context.
    const Entry* lastEntry_ = nullptr;
    std::string lastRun_;
    std::vector<int> lastExtents_;
};

// Colours between the class library and the document: the document marks
// a system colour by the high bit and its index in the low byte.
TColor DocumentColor(gui::TColor color);
gui::TColor GuiColor(TColor color);
COLORREF DocumentColorToRGB(TColor color);

// The display palette as a palette of the platform, made when first asked
// for and again after the palette changed; null when there is none.
[[nodiscard]] HPALETTE DisplayPaletteHandle();

// Plays display items on a device context as they come.
class TGdiCanvas : public THtmlCanvas {
  public:
    TGdiCanvas(HDC dc, TGdiMeasure& measure);
    // Leaves the device context's font, alignment and colours as they were.
    ~TGdiCanvas() override;
    TGdiCanvas(const TGdiCanvas&) = delete;
    TGdiCanvas& operator=(const TGdiCanvas&) = delete;
    void Emit(const TDisplayItem& item) override;

  private:
    void Draw(const TDisplayItem& item);
    void Text(const TDisplayItem& item);
    HDC dc_;
    TGdiMeasure& measure_;
    // Text pieces mostly share font and colours with the piece before, so
    // the device context's state changes only when they differ.
    int saved_ = 0;
    HFONT font_ = nullptr;
    COLORREF color_ = CLR_INVALID;
    COLORREF bkColor_ = CLR_INVALID;
    int bkMode_ = 0;
};

}  // namespace html
