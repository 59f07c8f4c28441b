/*
 * TLink keeps its three texts in one block from linkmemory: the description's UTF-16 units first,
 * then the title (a byte a unit when narrow, UTF-16 otherwise), then the name's bytes, with the
 * three sizes and narrowTitle_ telling where each part starts; the constructors and all three
 * setters build that block through SetTexts. TLinkList holds links as untyped TList items:
 * CheckInsert screens what enters, and Notify keeps each link's list_ and frees a removed link
 * unless releasing_ is set, which TakeLinks uses to move links between lists without freeing them.
 */
#include "core/link.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/link_memory.h"
#include "core/site_match.h"
#include "runtime/exceptions.h"
#include "runtime/handles.h"
#include "runtime/messages.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace core {

RUNTIME_BEGIN_CLASS(TLink, runtime::TObject)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TLinkList, runtime::TList)
RUNTIME_END_CLASS

TLink::TLink(std::u16string_view name, std::u16string_view title, std::u16string_view description,
             int32_t position, int32_t page, double cost)
    : TLink(std::string_view(runtime::WideToAnsi(name)), title, description, position, page, cost) {
}

TLink::TLink(std::string_view name, std::u16string_view title, std::u16string_view description,
             int32_t position, int32_t page, double cost)
    : Position(position), Page(page), Cost(cost) {
    // text_ is still null here, so the Free inside SetTexts does nothing.
    SetTexts(name, title, description);
}

TLink::~TLink() {
    // TextBytes recomputes from the same sizes and narrow flag the size that Allocate got, as
    // linkmemory::Free requires.
    linkmemory::Free(text_, TextBytes());
}

void* TLink::operator new(size_t size) {
    return linkmemory::Allocate(size);
}

// The destructor is virtual, so the size given is that of the object's actual class, and a derived
// link returns to the size class it was taken from.
void TLink::operator delete(void* block, size_t size) noexcept {
    linkmemory::Free(block, size);
}

std::string_view TLink::Name() const {
    // With no texts at all text_ is null; the empty view avoids arithmetic on it.
    if (nameSize_ == 0) return {};
    // Example: a description of 2 units (4 bytes) and a narrow title of 3 units put the name at
    // byte 7, so the name may start at an odd address and is read only as chars.
    const size_t titleBytes = size_t(titleSize_) * (narrowTitle_ ? 1 : sizeof(char16_t));
    return {TitleBytes() + titleBytes, nameSize_};
}

std::u16string TLink::Title() const {
    std::u16string title;
    TitleTo(title);
    return title;
}

void TLink::TitleTo(std::u16string& into) const {
    if (titleSize_ == 0) {
        into.clear();
    } else if (narrowTitle_) {
        // Widened in place: assigning the byte range would build the wide
        // text in a string of its own first, an allocation per link.
        const auto* bytes = reinterpret_cast<const unsigned char*>(TitleBytes());
        // Each byte is read as unsigned, so 0xE9 becomes U+00E9 rather than a negative unit.
        into.resize(titleSize_);
        std::copy(bytes, bytes + titleSize_, into.data());
    } else {
        // text_ is char16_t, so this skips the description's units, not its bytes.
        into.assign(text_ + descriptionSize_, titleSize_);
    }
}

std::u16string_view TLink::Description() const {
    if (descriptionSize_ == 0) return {};
    return {text_, descriptionSize_};
}

void TLink::SetName(std::string_view name) {
    // Title() makes a copy, while Name() and Description() are views into the old block, which
    // SetTexts keeps until the new one is filled.
    SetTexts(name, Title(), Description());
}

void TLink::SetTitle(std::u16string_view title) {
    SetTexts(Name(), title, Description());
}

void TLink::SetDescription(std::u16string_view description) {
    SetTexts(Name(), Title(), description);
}

void TLink::SetTexts(std::string_view name, std::u16string_view title,
                     std::u16string_view description) {
    // The sizes are kept as uint32_t.
    constexpr size_t Limit = UINT32_MAX;
    if (name.size() > Limit || title.size() > Limit || description.size() > Limit)
        throw runtime::Exception("A link's text is too long.");
    // An empty title counts as narrow.
    const bool narrow =
        std::all_of(title.begin(), title.end(), [](char16_t unit) { return unit < 0x100; });
    // The new block is filled before the old one goes: the texts given may
    // be views of it.
    const size_t titleBytes = title.size() * (narrow ? 1 : sizeof(char16_t));
    const size_t bytes = description.size() * sizeof(char16_t) + titleBytes + name.size();
    char16_t* text = nullptr;
    // With no bytes nothing is allocated and text_ becomes null.
    if (bytes > 0) {
        text = static_cast<char16_t*>(linkmemory::Allocate(bytes));
        std::copy(description.begin(), description.end(), text);
        char* at = reinterpret_cast<char*>(text + description.size());
        if (narrow)
            std::transform(title.begin(), title.end(), at,
                           [](char16_t unit) { return static_cast<char>(unit); });
        else
            std::copy(title.begin(), title.end(), text + description.size());
        std::memcpy(at + titleBytes, name.data(), name.size());
    }
    // Must run before the sizes below change: TextBytes reads them to give the old block's size.
    linkmemory::Free(text_, TextBytes());
    text_ = text;
    titleSize_ = uint32_t(title.size());
    descriptionSize_ = uint32_t(description.size());
    nameSize_ = uint32_t(name.size());
    narrowTitle_ = narrow;
}

TLinkList::~TLinkList() {
    // The base destructor would only run the base's Notify.
    Clear();
}

int TLinkList::Add(std::unique_ptr<TLink> link) {
    // The base Add runs CheckInsert first; if it throws, the unique_ptr still owns the link and
    // frees it.
    const int index = runtime::TList::Add(link.get());
    link.release();
    return index;
}

int TLinkList::IndexOf(std::string_view name) const {
    if (name.empty()) return -1;
    const std::string wanted = runtime::LowerCase(name);
    for (int i = 0; i < Count(); ++i) {
        const TLink* link = Links(i);
        if (link != nullptr && runtime::LowerCase(link->Name()).find(wanted) != std::string::npos) {
            return i;
        }
    }
    return -1;
}

int TLinkList::IndexOfSite(std::string_view siteURL) const {
    for (int i = 0; i < Count(); ++i) {
        const TLink* link = Links(i);
        if (link != nullptr && IsPageOfSite(link->Name(), siteURL)) return i;
    }
    return -1;
}

void TLinkList::TakeLinks(TLinkList& source) {
    if (&source == this) return;
    std::vector<TLink*> links;
    links.reserve(static_cast<size_t>(source.Count()));
    // The pointers are taken before Clear empties `source`.
    for (int i = 0; i < source.Count(); ++i) links.push_back(source.Links(i));
    // With releasing_ set, Notify only clears each link's list_, so Add's CheckInsert accepts the
    // link again.
    source.releasing_ = true;
    source.Clear();
    source.releasing_ = false;
    for (TLink* link : links) {
        // Null items of `source` are dropped, so this list may grow by fewer than `source` held.
        if (link != nullptr) Add(std::unique_ptr<TLink>(link));
    }
}

void TLinkList::CheckInsert(void* item) const {
    const auto* link = dynamic_cast<TLink*>(static_cast<runtime::TObject*>(item));
    if (link == nullptr) throw runtime::EInvalidCast(runtime::SInvalidCast);
    // This refuses a link already held by this same list as well.
    if (link->list_ != nullptr) throw runtime::EListError("The link is in a list already");
}

void TLinkList::Notify(void* ptr, runtime::TListNotification action) {
    runtime::TList::Notify(ptr, action);
    auto* link = static_cast<TLink*>(ptr);
    switch (action) {
        case runtime::lnAdded:
            // Setting list_ makes a second insertion of the same link fail in CheckInsert.
            link->list_ = this;
            // The list owns what it holds, also a link a script made.
            if (runtime::IsScriptOwned(*link)) {
                runtime::TakeScriptObject(runtime::HandleOf(link)).release();
            }
            break;
        case runtime::lnExtracted:
            // An extracted link belongs to the caller again and may enter another list.
            link->list_ = nullptr;
            break;
        case runtime::lnDeleted:
            link->list_ = nullptr;
            // The delete goes through TLink's operator delete, back to the pool.
            if (!releasing_) delete link;
            break;
    }
}

}  // namespace core
