#pragma once

// Texts measured once: the tree paints the same cell texts screen after
// screen, so the width of every prefix of a text (what the wide-text
// layout asks of a measurer) is kept per font and text until either
// changes. Fonts are interned: a font's id names it in the cache and in
// the display list, and the Windows half keeps one font object per id.
// The cache is bounded: past kMaxCachedTexts texts it starts afresh.
// Portable; the measuring itself comes from a TGtFontMeasurer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "controls/common/textlayout.h"

namespace controls::tree {

// A font as the painter chooses it.
struct TGtFontKey {
    std::string Name;
    int32_t Height = 0;  // logical height, negative for the character height
    uint8_t Styles = 0;  // kFontBold, kFontItalic, kFontUnderline, kFontStrikeOut
    uint8_t Charset = 1;
    uint8_t Pitch = 0;
    bool operator==(const TGtFontKey&) const = default;
};

// What really measures: the platform's font metrics and text extents.
class TGtFontMeasurer {
  public:
    virtual ~TGtFontMeasurer() = default;
    virtual common::TTextMetrics Metrics(int font) = 0;
    // ends[i] = the width of text[0..i]; text is never empty.
    virtual void MeasureRun(int font, std::u16string_view text, int* ends) = 0;
};

class TGtTextCache {
  public:
    // More texts than this and the cache starts afresh (a tree scrolled
    // through a million rows keeps no million widths).
    static constexpr size_t kMaxCachedTexts = 16384;

    // The id of the font, added when new.
    int FontId(const TGtFontKey& key);
    const TGtFontKey& Font(int id) const { return fonts_[static_cast<size_t>(id)]; }
    int FontCount() const { return static_cast<int>(fonts_.size()); }

    // The layout's measurer for one font: answers from the cache, asks
    // `source` on a miss.
    class TMeasurer : public common::TTextMeasurer {
      public:
        TMeasurer(TGtTextCache& cache, TGtFontMeasurer& source, int font)
            : cache_(cache), source_(source), font_(font) {}
        common::TTextMetrics Metrics() override;
        void MeasureRun(std::u16string_view text, int* ends) override;

      private:
        TGtTextCache& cache_;
        TGtFontMeasurer& source_;
        int font_;
    };

    // Forgets every measurement (the fonts keep their ids).
    void Clear();
    size_t TextCount() const { return runs_.size(); }
    // How often the source was asked: what a repaint should not do again.
    uint64_t Misses() const { return misses_; }

  private:
    struct TKey {
        int Font;
        std::u16string Text;
    };
    struct TKeyView {
        int Font;
        std::u16string_view Text;
    };
    struct THash {
        using is_transparent = void;
        size_t operator()(const TKeyView& k) const;
        size_t operator()(const TKey& k) const { return (*this)(TKeyView{k.Font, k.Text}); }
    };
    struct TEqual {
        using is_transparent = void;
        static TKeyView View(const TKey& k) { return {k.Font, k.Text}; }
        static TKeyView View(const TKeyView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return View(a).Font == View(b).Font && View(a).Text == View(b).Text;
        }
    };

    std::vector<TGtFontKey> fonts_;
    std::vector<common::TTextMetrics> metrics_;
    std::vector<bool> metricsKnown_;
    std::unordered_map<TKey, std::vector<int>, THash, TEqual> runs_;
    uint64_t misses_ = 0;
};

}  // namespace controls::tree
