/*
 * Looks up fonts by linear search, and each font's id indexes the parallel metrics and known-flag
 * vectors. Measurers answer metrics and prefix widths from the cache, ask the source only on a
 * miss, and count every miss.
 */
#include "controls/tree/textcache.h"

#include <algorithm>
#include <functional>

namespace controls::tree {

int TGtTextCache::FontId(const TGtFontKey& key) {
    // The first equal key wins and entries are only ever appended, so a font's id stays fixed for
    // the cache's life.
    const auto found = std::find(fonts_.begin(), fonts_.end(), key);
    if (found != fonts_.end()) return static_cast<int>(found - fonts_.begin());
    fonts_.push_back(key);
    metrics_.emplace_back();
    metricsKnown_.push_back(false);
    return static_cast<int>(fonts_.size() - 1);
}

void TGtTextCache::Clear() {
    runs_.clear();
    // Ids stay valid; only the known flags reset, so each font's metrics are fetched again on next
    // use.
    std::fill(metricsKnown_.begin(), metricsKnown_.end(), false);
}

size_t TGtTextCache::THash::operator()(const TKeyView& k) const {
    return std::hash<std::u16string_view>{}(k.Text) * 31 + static_cast<size_t>(k.Font);
}

common::TTextMetrics TGtTextCache::TMeasurer::Metrics() {
    const auto i = static_cast<size_t>(font_);
    if (!cache_.metricsKnown_[i]) {
        cache_.metrics_[i] = source_.Metrics(font_);
        cache_.metricsKnown_[i] = true;
        ++cache_.misses_;
    }
    return cache_.metrics_[i];
}

void TGtTextCache::TMeasurer::MeasureRun(std::u16string_view text, int* ends) {
    auto found = cache_.runs_.find(TKeyView{font_, text});
    if (found == cache_.runs_.end()) {
        // At the bound the whole map is dropped rather than one entry evicted; the new text then
        // starts a fresh cache.
        if (cache_.runs_.size() >= kMaxCachedTexts) cache_.runs_.clear();
        std::vector<int> measured(text.size());
        source_.MeasureRun(font_, text, measured.data());
        ++cache_.misses_;
        // The stored key owns a copy of the text, while the lookup above used a view through the
        // transparent hash and equality.
        found = cache_.runs_.emplace(TKey{font_, std::u16string(text)}, std::move(measured)).first;
    }
    std::copy(found->second.begin(), found->second.end(), ends);
}

}  // namespace controls::tree
