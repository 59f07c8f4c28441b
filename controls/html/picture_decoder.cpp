#include "controls/html/picture_decoder.h"

#include <algorithm>

#include "controls/html/gif_picture.h"
#include "controls/html/jpeg_picture.h"

namespace html {

namespace {

// Streams this short hold no picture.
constexpr size_t kMinImageStream = 19;

}  // namespace

std::unique_ptr<TStillPicture> LoadImageStream(std::string_view bytes, uint8_t& kind) {
    if (bytes.size() <= kMinImageStream) return nullptr;
    std::unique_ptr<TStillPicture> pic;
    switch (SniffImageType(bytes)) {
        case 1:
            pic = LoadBmp(bytes);
            break;
        case 5:
            kind = 0;
            pic = LoadJpeg(bytes);
            break;
        default:
            return nullptr;
    }
    if (pic && kind == 1) pic->MakeTransparencyMask();
    return pic;
}

std::unique_ptr<TStillPicture> LoadGifFirstFrame(std::string_view bytes) {
    bool single = true;
    const auto gif = TGifPicture::LoadGifFromStream(bytes, single);
    if (!gif || !WithinPixelBudget(gif->Width(), gif->Height())) return nullptr;
    const TPictureFrame frame = gif->FrameAt(0);
    if (!frame.Pixels) return nullptr;
    auto pic = std::make_unique<TStillPicture>(frame.Width, frame.Height);
    std::copy_n(frame.Pixels, pic->Pixels.size(), pic->Pixels.begin());
    return pic;
}

std::unique_ptr<THtmlPicture> TPictureDecoder::DecodeGif(std::string_view bytes) {
    bool single = true;
    return TGifPicture::LoadGifFromStream(bytes, single);
}

std::unique_ptr<THtmlPicture> TPictureDecoder::DecodeStill(std::string_view bytes) {
    try {
        const int kind = SniffImageType(bytes);
        if (kind == 2 || kind == 3) return LoadGifFirstFrame(bytes);
        uint8_t none = 0;
        return LoadImageStream(bytes, none);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace html
