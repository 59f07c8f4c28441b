/*
 * Recognises image data by its first bytes, reads picture files up to a size limit, and keeps the
 * shared cache of decoded pictures. Cache entries count their users and their age in document
 * clears: TakeImage resets the age and adds a use, ReleaseUse removes one, and AgeAll, SetMaxAge
 * and DropUnused remove entries that no image holds.
 */
#include "controls/html/images.h"

#include "controls/html/urlpath.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace html {

int SniffImageType(std::string_view b) {
    // "GIF89" gives 3; any other "GIF8" start gives 2.
    if (b.substr(0, 4) == "GIF8") return b.size() > 4 && b[4] == '9' ? 3 : 2;
    if (b.substr(0, 2) == "BM") return 1;
    if (b.substr(0, 4) == std::string_view("\x89PNG", 4)) return 4;
    if (b.substr(0, 2) == std::string_view("\xFF\xD8", 2)) return 5;
    return 0;
}

bool ReadImageFile(const std::string& name, std::string& bytes) {
    try {
        runtime::TFileStream file(name, runtime::fmOpenRead | runtime::fmShareDenyWrite);
        const int64_t size = file.Size();
        if (size < 0 || size > kMaxImageFileBytes) return false;
        bytes.resize(static_cast<size_t>(size));
        return file.Read(bytes.data(), size) == size;
    } catch (const runtime::Exception&) {
        return false;
    }
}

std::unique_ptr<THtmlPicture> TImageDecoder::DecodeFile(const std::string& fileName,
                                                        uint8_t& kind) {
    (void)kind;
    std::string bytes;
    if (!ReadImageFile(fileName, bytes)) return nullptr;
    const int type = SniffImageType(bytes);
    // PNG and unrecognised data give null, and GIF data is decoded as a still.
    if (type != 1 && type != 2 && type != 3 && type != 5) return nullptr;
    return DecodeStill(bytes);
}

std::string ImageCacheKey(std::string_view name) {
    return runtime::UpperCase(TrimBlanks(name));
}

TBitmapItem* TStringBitmapList::Find(const std::string& name) {
    const auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second.get();
}

TBitmapItem& TStringBitmapList::AddObject(const std::string& name,
                                          std::unique_ptr<TBitmapItem> entry) {
    // An entry already under the name is replaced, and the new entry starts held by its caller.
    auto& slot = items_[name];
    slot = std::move(entry);
    ++slot->UseCount;
    return *slot;
}

THtmlPicture* TStringBitmapList::TakeImage(TBitmapItem& entry) {
    entry.Age = 0;
    ++entry.UseCount;
    return entry.Image.get();
}

void TStringBitmapList::ReleaseUse(const std::string& name) {
    if (TBitmapItem* e = Find(name)) --e->UseCount;
}

template <typename Drop>
void TStringBitmapList::RemoveIf(Drop drop) {
    // Walks backward from the end: erase returns the following element, and the decrement at the
    // top of the next pass steps to the one before the erased entry.
    for (auto it = items_.end(); it != items_.begin();) {
        --it;
        if (drop(*it->second)) it = items_.erase(it);
    }
}

void TStringBitmapList::AgeAll() {
    // Every entry ages, held or not, but only unheld ones go: with MaxAge 4, an entry not taken
    // again leaves on the fifth call.
    RemoveIf([this](TBitmapItem& e) { return ++e.Age > MaxAge && e.UseCount < 1; });
}

void TStringBitmapList::SetMaxAge(int32_t n) {
    // Removes entries already older than n without aging them.
    RemoveIf([n](TBitmapItem& e) { return e.Age > n && e.UseCount <= 0; });
    MaxAge = n;
}

void TStringBitmapList::DropUnused() {
    RemoveIf([](TBitmapItem& e) { return e.UseCount < 1; });
}

TStringBitmapList& ImageCache() {
    static TStringBitmapList cache;
    return cache;
}

}  // namespace html
