/*
 * Implements the GIF graphic on Windows. Every loader (plain stream, layout data, clipboard)
 * decodes into the owned container and then calls Changed. Drawing and copying out both go through
 * FramePicture, which turns one frame into a bitmap plus a colour key. That bitmap is cached by
 * frame index in picture_, so each method here that changes the container resets picture_ first;
 * otherwise the old pixels would keep showing. Layout data and the clipboard's GIF block share one
 * shape, a 32-bit size and then the encoded file, while plain streams carry the file alone.
 */
#include "controls/xc/gif_picture.h"

#include <algorithm>
#include <cstring>

#include "controls/xc/bitmap.h"
#include "controls/xc/icon_clipboard.h"
#include "controls/xc/keyed_draw.h"
#include "gui/clipboard.h"
#include "runtime/classinfo.h"
#include "runtime/exceptions.h"
#include "runtime/messages.h"
#include "runtime/properties.h"

namespace xc {

namespace {

// A colour none of the table's entries has, so that keying it leaves out
// exactly the pixels given it.
uint32_t UnusedColor(const TGifColorTable& table) {
    // Four fixed candidates are tried first, then every value counting up from 1. The first value
    // Find reports as absent is returned, so the key can never equal the colour of a visible
    // pixel.
    for (uint32_t candidate : {0xFF00FFu, 0x00FF00u, 0xFFFF00u, 0x010203u})
        if (table.Find(candidate) < 0) return candidate;
    for (uint32_t c = 0x000001;; ++c)
        if (table.Find(c) < 0) return c;
}

// A packed DIB (info header, colour table, pixels) as CF_DIB holds it.
std::string PackedDib(const TDibBitmap& bitmap) {
    runtime::TStringStream bmp;
    SaveDibAsBmp(bitmap, bmp);
    // SaveDibAsBmp writes a whole .bmp file; dropping its leading file header leaves the info
    // header, colour table and pixels that CF_DIB expects.
    return bmp.DataString().substr(sizeof(BITMAPFILEHEADER));
}

}  // namespace

RUNTIME_BEGIN_CLASS(TGIFImage, gui::TGraphic)
RUNTIME_END_CLASS

TGIFImage::TGIFImage() : container_(std::make_unique<TGifContainer>()) {
    // Transparency is on by default, but Transparent() still reports false unless some frame also
    // has a key; clearing the flag makes Draw paint every pixel.
    SetTransparent(true);
}

TGIFImage::~TGIFImage() = default;

void TGIFImage::SetWidth(int) {
    throw runtime::EInvalidGraphicOperation(SGifCannotResize);
}

void TGIFImage::SetHeight(int) {
    throw runtime::EInvalidGraphicOperation(SGifCannotResize);
}

bool TGIFImage::Transparent() const {
    // Both conditions are needed: the property set by SetTransparent, and at least one frame whose
    // TransparentKey differs from kGifNoColor.
    if (!TGraphic::Transparent()) return false;
    const auto& frames = container_->Frames();
    return std::any_of(frames.begin(), frames.end(),
                       [](const auto& f) { return f->TransparentKey() != kGifNoColor; });
}

gui::TBitmap& TGIFImage::FramePicture(int index, gui::TColor& key) const {
    // On a cache hit the bitmap and key of the last frame built are reused. The cache knows only
    // the index, which is why mutating methods reset picture_ to drop it.
    if (picture_ && pictureFrame_ == index) {
        key = pictureKey_;
        return *picture_;
    }
    TGifFrame& frame = container_->Frame(index);
    TDibBitmap dib = frame.DecodedBitmap();
    pictureKey_ = gui::clNone;
    const int32_t transparent = frame.TransparentIndex;
    // Keying by pixel index needs a paletted image (8 bits or fewer) and an index inside its
    // colour table; otherwise the frame is shown as decoded.
    if (transparent >= 0 && transparent < int32_t(dib.Colors.size()) && dib.BitCount <= 8) {
        // The index's pixels alone take the key: a colour no entry has.
        const uint32_t unused = UnusedColor(frame.Data().ImageColors);
        // The output is 24-bit, so the key colour can be written exactly, whatever the palette
        // holds.
        TDibBitmap keyed(dib.Width, dib.Height, 24);
        for (int32_t y = 0; y < dib.Height; ++y)
            for (int32_t x = 0; x < dib.Width; ++x) {
                const int bits = dib.BitCount;
                const uint8_t* row = dib.Row(y);
                // Unpacks the palette index from the packed row. For 4 bits, even x takes the high
                // nibble and odd x the low one (x = 3 reads row[1] & 15). For 1 bit the most
                // significant bit comes first (x = 10 reads bit 5 of row[1]).
                const int value = bits == 8   ? row[x]
                                  : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                              : (row[x / 8] >> (7 - x % 8)) & 1;
                uint8_t* p = keyed.Row(y) + 3 * x;
                // The index is compared, not the colour, so an opaque entry whose colour equals
                // the transparent entry's stays visible.
                if (value == transparent) {
                    // 24-bit DIB rows store blue, green, red; the key is laid out as a TColor, so
                    // its high byte goes first as blue.
                    p[0] = uint8_t(unused >> 16);
                    p[1] = uint8_t(unused >> 8);
                    p[2] = uint8_t(unused);
                } else {
                    const TRGBQuad q = dib.PixelColor(x, y);
                    p[0] = q.Blue;
                    p[1] = q.Green;
                    p[2] = q.Red;
                }
            }
        dib = std::move(keyed);
        // The key reported is the unused colour, so CopyInto can hand it to a bitmap as its
        // transparent colour.
        pictureKey_ = static_cast<gui::TColor>(unused);
    } else if (frame.TransparentKey() != kGifNoColor) {
        // A frame made from a picture keeps its key until it is encoded.
        pictureKey_ = static_cast<gui::TColor>(frame.TransparentKey());
    }
    picture_ = std::make_unique<gui::TBitmap>();
    BitmapFromDib(dib, *picture_);
    // pictureFrame_ and pictureKey_ record what the cached bitmap shows, for the next call.
    pictureFrame_ = index;
    key = pictureKey_;
    return *picture_;
}

void TGIFImage::Draw(gui::TCanvas& canvas, const gui::TRect& r) {
    // Only the current frame is drawn; with no valid current frame (for example -1 on an empty
    // container) nothing is painted.
    const int current = container_->CurrentFrame;
    if (current < 0 || current >= int(container_->Frames().size())) return;
    gui::TColor key = gui::clNone;
    gui::TBitmap& picture = FramePicture(current, key);
    // The frame's key is dropped when the picture is not transparent, so PaintBitmapKeyed gets
    // clNone and draws every pixel.
    if (!Transparent()) key = gui::clNone;
    // A zero source size takes the whole bitmap, stretched to the rectangle, so a rectangle twice
    // the image's size doubles each pixel.
    PaintBitmapKeyed(canvas, r.Left, r.Top, r.Width(), r.Height(), picture, 0, 0, 0, 0, key);
}

void TGIFImage::LoadFromStream(runtime::TStream& stream) {
    picture_.reset();
    // The GIF runs to the end of the stream: every byte from the current position on is given to
    // the decoder.
    container_->DecodeStream(stream.Size() - stream.Position(), stream, true);
    Changed();
}

void TGIFImage::SaveToStream(runtime::TStream& stream) {
    // Writes the file alone, with no size in front, so a saved image reloads byte for byte through
    // LoadFromStream.
    container_->EncodeStream(stream, false);
}

void TGIFImage::ReadData(runtime::TStream& stream) {
    uint32_t size = 0;
    // Layout data begins with a 32-bit byte count in the machine's byte order. The decoder is
    // limited to that count, so the stream is left just after the image even when more bytes
    // follow.
    stream.ReadBuffer(&size, 4);
    picture_.reset();
    container_->DecodeStream(size, stream, true);
    Changed();
}

void TGIFImage::WriteData(runtime::TStream& stream) {
    // Mirrors ReadData: EncodeStream with true puts the size before the file.
    container_->EncodeStream(stream, true);
}

bool TGIFImage::Equals(const gui::TGraphic& other) const {
    const auto* gif = dynamic_cast<const TGIFImage*>(&other);
    // Only another GIF can compare equal, and only as SameData on the two containers judges; a
    // bitmap with the same pixels never does.
    return gif != nullptr && gif->container_->SameData(*container_);
}

void TGIFImage::SaveToClipboardData() {
    std::vector<std::pair<UINT, std::string>> blocks;
    const auto& frames = container_->Frames();
    // The first frame goes on as a DIB whatever the current frame is, so readers of plain bitmaps
    // still get a picture.
    if (!frames.empty()) blocks.emplace_back(CF_DIB, PackedDib(frames[0]->DecodedBitmap()));
    // The GIF block is added only when every frame has LZW data to write; with any frame lacking
    // it, only the DIB goes on.
    const bool encoded = std::all_of(frames.begin(), frames.end(),
                                     [](const auto& f) { return !f->Data().LzwData.empty(); });
    if (!frames.empty() && encoded) {
        runtime::TStringStream gif;
        container_->EncodeStream(gif, true);
        blocks.emplace_back(GifClipboardFormat(), gif.DataString());
    }
    gui::Clipboard().SetData(blocks);
}

void TGIFImage::LoadFromClipboardData() {
    picture_.reset();
    // The GIF block takes precedence over the DIB, and a loaded image starts at frame 0.
    if (std::optional<std::string> block = gui::Clipboard().Data(GifClipboardFormat())) {
        // The size in front is checked against the block: never read past it.
        runtime::TStringStream in(*block);
        uint32_t size = 0;
        in.ReadBuffer(&size, 4);
        container_->DecodeStream(size, in, false);
        if (!container_->Frames().empty()) container_->CurrentFrame = 0;
        Changed();
        return;
    }
    // Fallback: a packed DIB has no file header, so one is built in front to let the BMP reader
    // take it.
    if (std::optional<std::string> dib = gui::Clipboard().Data(CF_DIB)) {
        BITMAPFILEHEADER file{};
        // The BMP file type field.
        file.bfType = 0x4D42;
        const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(dib->data());
        if (dib->size() < sizeof(BITMAPINFOHEADER)) throw runtime::EInvalidGraphic(SInvalidBitmap);
        // Colour table size in entries: biClrUsed when set, otherwise 2^biBitCount for paletted
        // images, and none above 8 bits.
        uint32_t colors = info->biClrUsed != 0    ? info->biClrUsed
                          : info->biBitCount <= 8 ? (1u << info->biBitCount)
                                                  : 0;
        // Pixels start after the 14-byte file header, the info header and 4 bytes per colour. An
        // 8-bit DIB with a 40-byte header and biClrUsed 0 gives 14 + 40 + 256 * 4 = 1078.
        file.bfOffBits = uint32_t(sizeof file + info->biSize + colors * 4);
        file.bfSize = uint32_t(sizeof file + dib->size());
        std::string bmp(reinterpret_cast<const char*>(&file), sizeof file);
        bmp += *dib;
        runtime::TStringStream in(bmp);
        const TDibBitmap bitmap = LoadDibFromBmp(in);
        // The container is cleared only after the DIB has been read, so a reading error leaves the
        // old image in place.
        container_->Clear();
        container_->AddFrame(bitmap);
        Changed();
        return;
    }
    throw runtime::EInvalidGraphic(runtime::SUnknownClipboardFormat);
}

int TGIFImage::AddFrame(const gui::TGraphic& graphic) {
    picture_.reset();
    int index = -1;
    if (const auto* gif = dynamic_cast<const TGIFImage*>(&graphic)) {
        const TGifContainer& other = *gif->container_;
        if (other.Frames().empty())
            index = container_->AddFrame(TDibBitmap{});
        else
            index = container_->AddFrame(other.Frame(std::max(other.CurrentFrame, 0)));
    } else if (graphic.Empty()) {
        index = container_->AddFrame(TDibBitmap{});
    } else if (const auto* bitmap = dynamic_cast<const gui::TBitmap*>(&graphic)) {
        // A transparent bitmap's colour, as RGB, becomes the frame's key; otherwise the frame has
        // none.
        const uint32_t key = bitmap->Transparent()
                                 ? uint32_t(gui::ColorToRGB(bitmap->TransparentColor()))
                                 : kGifNoColor;
        index = container_->AddFrame(DibFromBitmap(*bitmap), key);
    } else if (graphic.Transparent()) {
        // Drawn on a colour it then leaves out.
        constexpr gui::TColor kMagenta = gui::RGBColor(255, 0, 255);
        // The shared bitmap is resized for each graphic, so frames of different sizes each keep
        // their own size.
        gui::TBitmap& canvas = SharedDrawBitmap();
        canvas.SetSize(graphic.Width(), graphic.Height());
        canvas.Canvas().Brush().SetColor(kMagenta);
        canvas.Canvas().FillRect({0, 0, graphic.Width(), graphic.Height()});
        // Draw is not const; the graphic is only drawn on here.
        const_cast<gui::TGraphic&>(graphic).Draw(canvas.Canvas(),
                                                 {0, 0, graphic.Width(), graphic.Height()});
        // Flushes GDI's batched drawing before the bitmap's bits are read.
        GdiFlush();
        // Magenta is passed as the key, so the pixels the graphic left untouched become
        // transparent.
        index = container_->AddFrame(DibFromBitmap(canvas), uint32_t(kMagenta));
    } else {
        gui::TBitmap picture;
        picture.Assign(&graphic);
        index = container_->AddFrame(DibFromBitmap(picture));
    }
    // Every branch ends in this single Changed, including the ones that add an empty frame.
    Changed();
    return index;
}

void TGIFImage::AssignFrame(const TGifFrame& frame) {
    picture_.reset();
    container_->AssignFrame(frame);
    Changed();
}

void TGIFImage::Assign(const runtime::TPersistent* source) {
    picture_.reset();
    if (source == nullptr) {
        container_->Clear();
        Changed();
    } else if (const auto* gif = dynamic_cast<const TGIFImage*>(source)) {
        // Another GIF's container is taken over, so the two then share data, as Equals reports.
        container_->Assign(*gif->container_);
        Changed();
    } else if (const auto* bitmap = dynamic_cast<const gui::TBitmap*>(source)) {
        container_->Clear();
        // AddFrame calls Changed itself.
        AddFrame(*bitmap);
    } else {
        TGraphic::Assign(source);
    }
}

bool TGIFImage::CopyInto(gui::TGraphic& dest) const {
    if (auto* gif = dynamic_cast<TGIFImage*>(&dest)) {
        // A GIF destination takes the whole container through Assign, not just one frame.
        gif->Assign(this);
        return true;
    }
    const auto& frames = container_->Frames();
    // With no frames, or an empty image, the destination is cleared and the copy still counts as
    // done.
    if (frames.empty() || Empty()) {
        dest.Assign(nullptr);
        return true;
    }
    gui::TColor key = gui::clNone;
    const int current = container_->CurrentFrame;
    const gui::TBitmap& picture =
        FramePicture(current >= 0 && current < int(frames.size()) ? current : 0, key);
    dest.Assign(&picture);
    // Only a bitmap destination takes the key; other graphics get the picture without it.
    if (auto* bitmap = dynamic_cast<gui::TBitmap*>(&dest);
        bitmap != nullptr && key != gui::clNone) {
        bitmap->SetTransparentColor(key);
        bitmap->SetTransparent(true);
    }
    return true;
}

void TGIFImage::AssignTo(runtime::TPersistent* dest) const {
    if (auto* graphic = dynamic_cast<gui::TGraphic*>(dest);
        graphic != nullptr && CopyInto(*graphic))
        return;
    TGraphic::AssignTo(dest);
}

UINT GifClipboardFormat() {
    // Registered on the first call and reused after that, so every caller gets the same format id.
    static const UINT format = gui::TClipboard::RegisterFormat(SGifClipboardFormat);
    return format;
}

void RegisterGifPicture() {
    runtime::RegisterClassInfo<TGIFImage>();
    gui::TPicture::RegisterFileFormat("gif", SGifDescription, "TGIFImage",
                                      [] { return std::make_unique<TGIFImage>(); });
    // The clipboard's block is the layout's data: a 32-bit size, then the file.
    gui::TPicture::RegisterClipboardFormat(GifClipboardFormat(), "TGIFImage",
                                           [] { return std::make_unique<TGIFImage>(); });
    // The icon format is registered together with the GIF one, so a single call sets up both.
    RegisterIconClipboardFormat();
}

}  // namespace xc
