#include "core/keyword_names.h"

#include <unordered_map>
#include <unordered_set>

#include "core/keyword.h"
#include "core/site.h"
#include "core/state.h"
#include "runtime/strings.h"

namespace core {

std::u16string KeywordKey(std::u16string_view name) {
    return runtime::WideUpperCase(name);
}

bool SameKeyword(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && KeywordKey(a) == KeywordKey(b);
}

void ApplyKeywordNames(TSite& site, const std::vector<std::u16string>& names) {
    TKeywordList& keywords = site.Keywords;
    const size_t rows = names.size();
    const int count = keywords.Count();
    std::vector<TKeyword*> matched(rows, nullptr);
    std::vector<bool> kept(static_cast<size_t>(count), false);
    // Each row takes the first keyword not taken yet of its name: looked up
    // by name, so that lists of thousands stay quick.
    auto match = [&](bool exact) {
        std::unordered_map<std::u16string, std::vector<int>> byName;
        for (int k = count - 1; k >= 0; --k) {
            const std::u16string& name = keywords.Items(k)->Name;
            byName[exact ? name : KeywordKey(name)].push_back(k);
        }
        for (size_t r = 0; r < rows; ++r) {
            if (matched[r] != nullptr) continue;
            const auto found = byName.find(exact ? names[r] : KeywordKey(names[r]));
            if (found == byName.end()) continue;
            std::vector<int>& candidates = found->second;
            while (!candidates.empty() && kept[static_cast<size_t>(candidates.back())])
                candidates.pop_back();
            if (candidates.empty()) continue;
            kept[static_cast<size_t>(candidates.back())] = true;
            matched[r] = keywords.Items(candidates.back());
            candidates.pop_back();
        }
    };
    // A row keeps the keyword of its exact name first; only then does a
    // row in other letter case claim a keyword left over, which it renames.
    match(true);
    match(false);
    for (size_t r = 0; r < rows; ++r)
        if (matched[r] != nullptr) matched[r]->Name = names[r];
    for (int k = keywords.Count() - 1; k >= 0; --k)
        if (!kept[static_cast<size_t>(k)]) keywords.Delete(k);
    CurrentKeyword = nullptr;
    std::unordered_set<std::u16string> known;
    for (int k = 0; k < keywords.Count(); ++k) known.insert(KeywordKey(keywords.Items(k)->Name));
    for (size_t r = 0; r < rows; ++r) {
        if (matched[r] != nullptr || names[r].empty()) continue;
        if (known.insert(KeywordKey(names[r])).second) site.AddKeyword(names[r]);
    }
}

}  // namespace core
