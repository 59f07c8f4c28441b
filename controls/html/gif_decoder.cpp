/*
 * Parses a whole GIF held in memory into a screen descriptor, a list of colour tables, and a list
 * of images, each with its decoded index bytes and the extensions read before it. Decode resets
 * all state, copies the stream into source_, then walks the blocks with at_ as the single read
 * cursor. ReadBytes, ReadInteger and ReadSubBlocks all advance that cursor and raise an error
 * rather than read past the end. Extensions collect in pending_ until the next image takes them.
 * Damage after at least one image, or a later image that exceeds the pixel budget, ends decoding
 * and keeps the images read so far; the query methods then read images_ and tables_.
 */
#include "controls/html/gif_decoder.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "codecs/gif_lzw_decoder.h"
#include "controls/html/limits.h"
#include "runtime/exceptions.h"

namespace html {

namespace {

// Wraps RaiseGifError, which always throws, so branches and switch cases can end with a call to
// Fail.
[[noreturn]] void Fail(TGifError error) {
    RaiseGifError(error);
}

// Thrown inside the decoder when a comment is cut short after an image:
// decoding ends there and the images read stand.
struct EndOfUsableData {};

// Images refuse a code beyond the next free one, and an end code right
// after a clear code; a code there beyond the literals reads as literal 0.
// Damage raises "Invalid LZW Data Format".
constexpr codecs::TGifLzwRules kImageLzwRules{codecs::TLzwCodePastNextFree::lzwDamage,
                                              codecs::TLzwCodeAfterClear::lzwLiteralOrZero};

}  // namespace

// The message is the error's text with a TGif prefix, and this is the exception type that the
// decoder and the picture loader catch.
void RaiseGifError(TGifError error) {
    throw runtime::EInvalidGraphicOperation(std::string("TGif: ") + kGifErrorTexts[error]);
}

// Returns every member to its empty state so the same TGif can decode again; LoopCount -1 means no
// loop block has been seen.
void TGif::Reset() {
    source_.clear();
    at_ = 0;
    signature_ = "------";
    screen_ = TGifScreenDescriptor{};
    pending_.clear();
    images_.clear();
    tables_.clear();
    LoopCount = -1;
    decodedPixels_ = 0;
}

// at_ never exceeds source_.size(), so the subtraction cannot wrap, and this check also refuses
// counts that would carry at_ past the end.
void TGif::ReadBytes(void* buffer, size_t count) {
    if (count > source_.size() - at_) Fail(geUnexpectedEnd);
    std::memcpy(buffer, source_.data() + at_, count);
    at_ += count;
}

// Little-endian: the bytes 0x34 0x12 give 0x1234. Any size other than 1 or 2 is refused before
// anything is read.
uint32_t TGif::ReadInteger(int size) {
    uint8_t b[2] = {0, 0};
    if (size != 1 && size != 2) Fail(geInvalidIntegerSize);
    ReadBytes(b, size_t(size));
    return size == 1 ? b[0] : uint32_t(b[0]) | uint32_t(b[1]) << 8;
}

// size comes from 2 << (packed & 7), so it lies between 2 and 256 and its bytes fit in rgb; for
// example, low bits of 1 give 4 entries and 12 bytes. Red goes in the low byte, so 255, 0, 0
// becomes 0x0000FF. The table is appended, which is why callers take its index as tables_.size() -
// 1.
void TGif::ReadColorTable(int32_t size) {
    TGifColorTable table;
    table.Count = size;
    uint8_t rgb[768];
    ReadBytes(rgb, size_t(size) * 3);
    for (int32_t i = 0; i < size; ++i)
        table.Colors[size_t(i)] =
            uint32_t(rgb[3 * i]) | uint32_t(rgb[3 * i + 1]) << 8 | uint32_t(rgb[3 * i + 2]) << 16;
    tables_.push_back(table);
}

// Reads length-prefixed chunks until a zero length. Either target may be null, and with both null
// the data is just skipped. A chunk longer than what remains raises an unexpected end before any
// of it is stored.
void TGif::ReadSubBlocks(std::vector<std::string>* blocks, std::vector<uint8_t>* data) {
    for (;;) {
        uint32_t n = ReadInteger(1);
        if (n == 0) return;
        if (n > source_.size() - at_) Fail(geUnexpectedEnd);
        const uint8_t* p = source_.data() + at_;
        if (blocks) blocks->emplace_back(reinterpret_cast<const char*>(p), n);
        if (data) data->insert(data->end(), p, p + n);
        at_ += n;
    }
}

// Reads one extension after its introducer and queues it in pending_ for the next image; labels
// not listed here are consumed but never queued.
void TGif::ParseExtension() {
    TGifExtension ext;
    ext.Label = uint8_t(ReadInteger(1));
    switch (ext.Label) {
        // A fixed four-byte body holds packed flags, a two-byte delay and a transparent index,
        // followed by a required zero terminator. Disposal keeps three bits here; DisposalOf
        // narrows it later.
        case 249: {
            ext.BlockSize = uint8_t(ReadInteger(1));
            if (ext.BlockSize != 4) Fail(geInvalidExtensionSize);
            uint8_t packed = uint8_t(ReadInteger(1));
            ext.Disposal = (packed >> 2) & 7;
            ext.UserInput = packed & 2;
            ext.Transparent = packed & 1;
            ext.Delay = uint16_t(ReadInteger(2));
            ext.TransparentIndex = uint8_t(ReadInteger(1));
            if (ReadInteger(1) != 0) Fail(geInvalidExtensionTerminator);
            break;
        }
        case 254:
            // A comment cut short after an image ends decoding quietly with the images read so
            // far; before any image, the error stands.
            try {
                ReadSubBlocks(&ext.SubBlocks, nullptr);
            } catch (const runtime::EInvalidGraphicOperation&) {
                if (!images_.empty()) throw EndOfUsableData{};
                throw;
            }
            break;
        case 1:
            ext.BlockSize = uint8_t(ReadInteger(1));
            if (ext.BlockSize != 12) Fail(geInvalidExtensionSize);
            for (uint16_t& v : ext.TextGrid) v = uint16_t(ReadInteger(2));
            for (uint8_t& v : ext.TextCells) v = uint8_t(ReadInteger(1));
            ReadSubBlocks(&ext.SubBlocks, nullptr);
            break;
        case 255: {
            ext.BlockSize = uint8_t(ReadInteger(1));
            if (ext.BlockSize != 11) Fail(geInvalidExtensionSize);
            char id[11];
            ReadBytes(id, 11);
            ext.Identifier.assign(id, 8);
            ext.Authentication.assign(id + 8, 3);
            ReadSubBlocks(&ext.SubBlocks, nullptr);
            // Only a first sub-block of exactly three bytes counts. Its bytes 1 and 2 form the
            // little-endian loop count, so the chunk 1, 0, 0 gives 0.
            if (ext.Identifier == "NETSCAPE" && !ext.SubBlocks.empty() &&
                ext.SubBlocks[0].size() == 3)
                LoopCount = uint8_t(ext.SubBlocks[0][1]) | uint8_t(ext.SubBlocks[0][2]) << 8;
            break;
        }
        default:
            // Extensions of kinds we do not know carry nothing for us: their
            // data are skipped.
            ReadSubBlocks(nullptr, nullptr);
            return;
    }
    pending_.push_back(std::move(ext));
}

void TGif::ParseImage() {
    TGifImage image;
    image.Index = int32_t(images_.size());
    // The extensions queued since the last image become this image's own; pending_ is cleared
    // after the move so that its state is defined.
    image.Extensions = std::move(pending_);
    pending_.clear();
    image.Left = uint16_t(ReadInteger(2));
    image.Top = uint16_t(ReadInteger(2));
    image.Width = uint16_t(ReadInteger(2));
    image.Height = uint16_t(ReadInteger(2));
    uint8_t packed = uint8_t(ReadInteger(1));
    image.LocalTable = packed & 0x80;
    image.Interlaced = packed & 0x40;
    image.Sorted = packed & 0x20;
    // This uses the same size rule as the screen's table, so low bits of 7 give 256 entries. With
    // neither a local nor a global table the file is refused, so every stored image has a valid
    // TableIndex.
    image.LocalTableSize = 2 << (packed & 7);
    if (image.LocalTable) {
        ReadColorTable(image.LocalTableSize);
        image.TableIndex = int32_t(tables_.size()) - 1;
    } else if (screen_.GlobalTableIndex >= 0) {
        image.TableIndex = screen_.GlobalTableIndex;
    } else {
        Fail(geNoColorTable);
    }
    image.CodeSize = uint8_t(ReadInteger(1));
    std::vector<uint8_t> data;
    ReadSubBlocks(nullptr, &data);
    const uint64_t pixels = uint64_t(image.Width) * image.Height;
    // decodedPixels_ sums every image so far, so many small images count too. The first image over
    // the limit fails the file; a later one ends decoding and keeps the earlier images. Pixels
    // start at 0, so data that runs short leaves the remaining pixels at 0.
    if (decodedPixels_ + pixels > PixelLimit) {
        if (images_.empty()) Fail(geImageTooLarge);
        throw EndOfUsableData{};
    }
    decodedPixels_ += pixels;
    image.Pixels.assign(size_t(pixels), 0);
    DecodePixels(image, data);
    images_.push_back(std::move(image));
}

// Index bytes top row first, whole (not masked to the table's size).
void TGif::DecodePixels(TGifImage& image, const std::vector<uint8_t>& data) {
    codecs::TGifRows rows;
    rows.TopRow = image.Pixels.data();
    rows.RowStep = image.Width;
    rows.Width = image.Width;
    // An image with zero width or height gets an empty buffer and a height of 0, so no row is
    // written.
    rows.Height = image.Pixels.empty() ? 0 : image.Height;
    rows.Interlaced = image.Interlaced;
    codecs::TGifLzwBytes input(data.data(), data.size());
    // Each fault maps to its own error; kImageLzwRules decides which unusual codes count as faults
    // at all.
    switch (codecs::DecodeGifLzw(image.CodeSize, input, rows, kImageLzwRules)) {
        case codecs::TGifLzwFault::lzwNone:
            return;
        case codecs::TGifLzwFault::lzwCodeSize:
            Fail(geInvalidLzwCodeSize);
        case codecs::TGifLzwFault::lzwData:
            Fail(geInvalidLzwData);
    }
}

void TGif::Decode(runtime::TStream& stream) {
    Reset();
    // The whole stream is read into memory from its start; a negative size reads as empty and then
    // fails at the signature.
    stream.SetPosition(0);
    const int64_t size = stream.Size();
    source_.resize(size_t(std::max<int64_t>(size, 0)));
    if (!source_.empty()) stream.ReadBuffer(source_.data(), int64_t(source_.size()));
    try {
        char sig[6];
        ReadBytes(sig, 6);
        signature_.assign(sig, 6);
        std::string upper = signature_;
        // The comparison ignores case, so gif89a is accepted, while signature_ keeps the bytes as
        // read.
        for (char& c : upper) c = char(std::toupper(uint8_t(c)));
        if (upper != "GIF87A" && upper != "GIF89A") Fail(geInvalidSignature);
        screen_.Width = uint16_t(ReadInteger(2));
        screen_.Height = uint16_t(ReadInteger(2));
        // Every frame is composed on a canvas of the screen's size.
        if (uint64_t{screen_.Width} * screen_.Height > ScreenPixelLimit) Fail(geImageTooLarge);
        uint8_t packed = uint8_t(ReadInteger(1));
        screen_.BackgroundIndex = uint8_t(ReadInteger(1));
        screen_.Aspect = uint8_t(ReadInteger(1));
        screen_.GlobalTable = packed & 0x80;
        // Each field is three bits: the resolution runs from 1 to 8, and the table size is 2 << n,
        // so from 2 to 256.
        screen_.ColorResolution = uint8_t(((packed >> 4) & 7) + 1);
        screen_.Sorted = packed & 8;
        screen_.GlobalTableSize = 2 << (packed & 7);
        if (screen_.GlobalTable) {
            ReadColorTable(screen_.GlobalTableSize);
            screen_.GlobalTableIndex = int32_t(tables_.size()) - 1;
        }
        for (;;) {
            // Running out of data reads as 0, which ends the loop like a trailer, so a file
            // without a trailer is accepted.
            uint8_t block = at_ < source_.size() ? source_[at_++] : 0;
            if (block == 0 || block == ';') break;
            if (block == ',') {
                ParseImage();
            } else if (block == '!') {
                ParseExtension();
            } else {
                // Whatever follows the last image is not ours to judge.
                if (!images_.empty()) break;
                Fail(geUnknownOperationCode);
            }
        }
    } catch (const EndOfUsableData&) {
    }
    // This check applies after an early stop too, so a stop before any image still fails.
    if (images_.empty()) {
        source_.clear();
        Fail(geNoImageDescription);
    }
    // Extensions after the last image are dropped, and the raw bytes are released, since images_
    // and tables_ hold everything the queries need.
    pending_.clear();
    source_.clear();
    source_.shrink_to_fit();
}

const TGifImage& TGif::Image(int32_t i) const {
    // Every per-image query goes through here, so any index out of range raises the same error.
    if (i < 0 || i >= ImageCount()) Fail(geValueOutOfRange);
    return images_[size_t(i)];
}

const TGifExtension* TGif::GraphicControlOf(int32_t i) const {
    // When several control blocks precede one image, the first one wins.
    for (const TGifExtension& e : Image(i).Extensions)
        if (e.Label == 249) return &e;
    return nullptr;
}

int32_t TGif::DelayOf(int32_t i) const {
    const TGifExtension* gc = GraphicControlOf(i);
    // A missing control block and a zero delay both give 1.
    return gc == nullptr || gc->Delay == 0 ? 1 : gc->Delay;
}

int32_t TGif::DisposalOf(int32_t i) const {
    const TGifExtension* gc = GraphicControlOf(i);
    // Only the low two bits count, so a stored 7 gives 3.
    return gc == nullptr ? 0 : gc->Disposal & 3;
}

int32_t TGif::TransparentIndexOf(int32_t i) const {
    const TGifExtension* gc = GraphicControlOf(i);
    // -1 means no transparency, since 0 is a real transparent index.
    return gc != nullptr && gc->Transparent ? gc->TransparentIndex : -1;
}

bool TGif::AnyTransparency() const {
    for (int32_t i = 0; i < ImageCount(); ++i)
        if (TransparentIndexOf(i) >= 0) return true;
    return false;
}

const TGifColorTable& TGif::ColorTableOf(int32_t i) const {
    return tables_[size_t(Image(i).TableIndex)];
}

const TGifColorTable* TGif::GlobalColorTable() const {
    // Null unless a global table was read and its index stored.
    return screen_.GlobalTableIndex >= 0 ? &tables_[size_t(screen_.GlobalTableIndex)] : nullptr;
}

}  // namespace html
