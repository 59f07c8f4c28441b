#include "core/entity_table.h"

#include <array>

namespace core {

namespace {

// Names older than HTML 4.01 that pages still use.
constexpr std::array<TXhtmlEntity, 3> kOlderNames{{
    {u"epsi", 0x03B5},
    {u"hyphen", 0x2010},
    {u"phiv", 0x03D5},
}};

// The references of HTML 4.01 and the older names, in ordinal order of
// their names.
constexpr auto kEntities = [] {
    const auto& html4 = runtime::kHtml4Entities;
    std::array<TXhtmlEntity, html4.size() + kOlderNames.size()> all{};
    size_t i = 0, j = 0;
    for (TXhtmlEntity& row : all)
        row = j == kOlderNames.size() || (i < html4.size() && html4[i].Name < kOlderNames[j].Name)
                  ? html4[i++]
                  : kOlderNames[j++];
    return all;
}();
static_assert(kEntities.size() == 255);
static_assert(runtime::SortedByName(kEntities), "the lookup is a binary search");

}  // namespace

std::span<const TXhtmlEntity> XhtmlEntities() {
    return kEntities;
}

std::optional<char16_t> FindXhtmlEntity(std::u16string_view name) {
    return runtime::FindHtmlEntity(kEntities, name);
}

}  // namespace core
