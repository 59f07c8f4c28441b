// The document's pictures: loading through the image request handler or
// from files, the shared cache, the background picture and animation.
#include <algorithm>

#include "controls/html/document.h"
#include "controls/html/imageobj.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace html {

namespace {

bool HasGifExtension(std::string_view name) {
    // Only the last four characters are compared, ignoring case.
    return name.size() >= 4 && runtime::LowerCase(name.substr(name.size() - 4)) == ".gif";
}

}  // namespace

std::string TSectionList::ExpandImageName(std::string_view name) const {
    // Without a request handler, names go through the viewer's URL-to-file expansion (or stay as
    // given); with one, they go through the name-expansion handler.
    if (!OnImageRequest) return ExpandURLToFileName ? ExpandURLToFileName(name) : std::string(name);
    return OnExpandName ? OnExpandName(name) : std::string(name);
}

THtmlPicture* TSectionList::GetTheBitmap(std::string_view name, uint8_t& transparent, bool& pending,
                                         bool& fromCache) {
    pending = fromCache = false;
    // An empty name or a missing cache gives null without trying to load.
    if (name.empty() || !Cache) return nullptr;
    const std::string key = ImageCacheKey(name);
    // On a cache hit, a non-GIF entry's stored transparency of 2 or more overrides the caller's
    // value. A request for 1 builds the mask once and records it in the entry.
    if (TBitmapItem* entry = Cache->Find(key)) {
        fromCache = true;
        THtmlPicture* pic = Cache->TakeImage(*entry);
        if (!pic->IsGif()) {
            if (entry->TransparencyKind >= 2) transparent = entry->TransparencyKind;
            if (transparent == 1 && !pic->HasMask() && pic->MakeTransparencyMask())
                entry->TransparencyKind = 1;
        }
        return pic;
    }
    std::unique_ptr<THtmlPicture> pic;
    try {
        std::string bytes;
        if (OnImageRequest) {
            // Pending sets the flag; None gives null with the flag clear.
            switch (OnImageRequest(name, bytes)) {
                case TImageRequest::Pending:
                    pending = true;
                    return nullptr;
                case TImageRequest::None:
                    return nullptr;
                case TImageRequest::Data:
                    break;
            }
            const int kind = SniffImageType(bytes);
            const bool animate = kind == 2 || kind == 3;
            // Only sniffed kinds 1, 2, 3 and 5 are decoded, with 2 and 3 going to the GIF decoder;
            // other kinds give null.
            if (!Decoder || (!animate && kind != 1 && kind != 5)) return nullptr;
            pic = animate ? Decoder->DecodeGif(bytes) : Decoder->DecodeStill(bytes);
        } else if (!Decoder) {
            return nullptr;
        } else if (HasGifExtension(name)) {
            // A file named .gif must also sniff as kind 2 or 3.
            if (!ReadImageFile(std::string(name), bytes)) return nullptr;
            const int kind = SniffImageType(bytes);
            if (kind != 2 && kind != 3) return nullptr;
            pic = Decoder->DecodeGif(bytes);
        } else {
            // Any other file is decoded by name, and the decoder may change transparent.
            pic = Decoder->DecodeFile(std::string(name), transparent);
        }
    } catch (const runtime::Exception&) {
        // Loaders never raise: the image shows the error picture.
        return nullptr;
    }
    if (!pic) return nullptr;
    // A GIF with its own mask reports 2; a request for 1 whose mask cannot be built falls back to
    // 0, so the entry records no transparency.
    if (pic->IsGif() && pic->HasMask())
        transparent = 2;
    else if (transparent == 1 && !pic->HasMask() && !pic->MakeTransparencyMask())
        transparent = 0;
    auto entry = std::make_unique<TBitmapItem>(std::move(pic), transparent);
    // The cache owns the picture; the caller gets a plain pointer into the entry.
    return Cache->AddObject(key, std::move(entry)).Image.get();
}

void TSectionList::SetBackgroundBitmap(std::string_view name) {
    // A use is released only if a picture was actually obtained.
    if (BackgroundBitmap && Cache) Cache->ReleaseUse(BackgroundKey);
    BitmapName = std::string(name);
    BitmapLoaded = false;
    BackgroundBitmap = nullptr;
}

THtmlPicture* TSectionList::GetBackgroundBitmap() {
    // BitmapLoaded is set even when loading fails or is pending, so there is no retry until
    // SetBackgroundBitmap names a picture again.
    if (ShowImages && !BitmapName.empty() && !BitmapLoaded) {
        const std::string name = ExpandImageName(BitmapName);
        uint8_t transparent = 0;
        bool pending = false, fromCache = false;
        BackgroundBitmap = GetTheBitmap(name, transparent, pending, fromCache);
        BackgroundKey = ImageCacheKey(name);
        // A pending background waits under its key with no image object.
        if (pending) PendingImages.emplace(BackgroundKey, nullptr);
        BitmapLoaded = true;
    }
    return BackgroundBitmap;
}

void TSectionList::AnimationTick() {
    // One clock reading serves every image in this tick.
    const uint32_t now = Now();
    for (TFloatingObj* o : AnimatedImages) {
        auto* image = dynamic_cast<TImageObj*>(o);
        // An image that changed frame asks for its own rectangle, in document coordinates, to be
        // repainted.
        if (image && image->Tick(now) && OnRepaintRect)
            OnRepaintRect({image->DrawX, image->DrawY, image->DrawX + image->ObjWidth,
                           image->DrawY + image->ObjHeight});
    }
}

}  // namespace html
