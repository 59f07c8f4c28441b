/*
 * Reads and writes GIF images as a container of frames. DecodeStream parses the signature, logical
 * screen and global colour table, then collects extension blocks until each image descriptor hands
 * them to a new TGifFrame. That frame's ReadFrame keeps the LZW bytes undecoded, and DecodedBitmap
 * decodes them into a TDibBitmap on demand, while EncodeBitmap turns a bitmap set on a frame back
 * into indexed LZW data. EncodeStream encodes frames that hold only a bitmap, syncs their graphic
 * control blocks and writes the whole file. Screen data (TGifData) and frame data (TGifItem) sit
 * behind shared_ptr and are copied by MutableData only while shared, so Assign copies cost little
 * until one side is changed.
 */
#include "controls/xc/gif_image.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "codecs/gif_lzw.h"
#include "controls/xc/color_reduction.h"
#include "controls/xc/limits.h"
#include "runtime/exceptions.h"

namespace xc {

// When true, damaged frames are kept and flagged IsDamaged instead of raising EReadError; the flag
// is also passed to the LZW decoder.
bool DecodeTolerant = true;
// The method EncodeBitmap uses to reduce bitmaps deeper than 8 bits, unless the frame is
// grayscale.
uint8_t DefaultReductionMethod = rmPopularity;

namespace {

// Frames read what lenient encoders write: a code beyond the next free one
// is taken as the string being defined, and whatever follows a clear code
// is a pixel of its own value, or the end of the image.
constexpr codecs::TGifLzwRules kFrameLzwRules{codecs::TLzwCodePastNextFree::lzwDefining,
                                              codecs::TLzwCodeAfterClear::lzwAnyCodeIsPixel};

// Block introducers of the GIF stream: extension, image descriptor and trailer.
constexpr uint8_t kExtensionIntroducer = '!';
constexpr uint8_t kImageSeparator = ',';
constexpr uint8_t kTrailer = ';';

// HeaderSize includes the block-size byte. The graphic control block has no sub-blocks, so its 6
// bytes are: size 4, packed, delay low, delay high, transparent index, and the zero terminator.
struct TLabel {
    uint8_t Label;
    TExtensionKind Kind;
    uint8_t HeaderSize;  // block size byte included
    bool HasSubBlocks;
};
// The extensions the container knows, by kind.
constexpr TLabel kLabels[] = {
    {249, ekGraphicControl, 6, false},
    {1, ekPlainText, 13, true},
    {255, ekApplication, 12, true},
    {254, ekComment, 0, true},
};
// EncodeStream indexes this table by TExtensionKind (kLabels[e->Kind]), so its order must follow
// the enum, with one entry per kind through ekComment.
static_assert(std::size(kLabels) == ekComment + 1);

const TLabel* FindLabel(uint8_t label) {
    for (const TLabel& l : kLabels)
        if (l.Label == label) return &l;
    return nullptr;
}

[[noreturn]] void ReadError() {
    throw runtime::EReadError(runtime::SReadError);
}

[[noreturn]] void GraphicError(const char* text) {
    throw runtime::EInvalidGraphicOperation(text);
}

}  // namespace

// The GIF's bytes with a position; nothing reads past their end.
class detail::TGifReader {
  public:
    // The reader keeps a reference, so the string must outlive it; every caller here keeps the
    // bytes in a local.
    explicit TGifReader(const std::string& bytes) : bytes_(bytes) {}
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    // The min guard gives 0 rather than wrapping when the position is at or past the end.
    size_t Remaining() const { return bytes_.size() - std::min(pos_, bytes_.size()); }
    size_t Position() const { return pos_; }
    void SkipToEnd() { pos_ = bytes_.size(); }
    uint8_t Byte() {
        if (AtEnd()) ReadError();
        return static_cast<uint8_t>(bytes_[pos_++]);
    }
    uint16_t Word() {
        // The low byte is read in its own statement, which fixes the order of the two reads; GIF
        // words are little-endian.
        const uint8_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    std::string Take(size_t n) {
        // A request for more bytes than remain raises EReadError rather than returning a short
        // string.
        if (n > Remaining()) ReadError();
        std::string s = bytes_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    // The next separator: zero bytes skipped; 0 at the end.
    uint8_t NextSeparator() {
        while (!AtEnd() && bytes_[pos_] == 0) ++pos_;
        // Zero padding between blocks is skipped; a return of 0 means no further block.
        return AtEnd() ? 0 : Byte();
    }
    // Data sub-blocks up to their 0 terminator or the end of the bytes; a
    // block longer than the bytes left is dropped and flagged. Each block
    // goes to `block` (length byte included in `raw` when given).
    bool SubBlocks(std::vector<std::string>* blocks, std::string* raw) {
        // Returns true only when a length byte claims more than the bytes left. Running out of
        // bytes right after a whole block returns false, with no terminator seen. Example: blocks
        // of 3 and then 200 with only 50 bytes left keeps the first block, skips the rest and
        // returns true.
        while (!AtEnd()) {
            const uint8_t length = Byte();
            if (length == 0) {
                // The terminator is kept in raw so that the stored LZW data can be written back
                // unchanged.
                if (raw != nullptr) raw->push_back('\0');
                return false;
            }
            if (length > Remaining()) {
                SkipToEnd();
                return true;
            }
            std::string block = Take(length);
            if (raw != nullptr) {
                raw->push_back(static_cast<char>(length));
                raw->append(block);
            }
            if (blocks != nullptr) blocks->push_back(std::move(block));
        }
        return false;
    }

  private:
    const std::string& bytes_;
    size_t pos_ = 0;
};

namespace {

using detail::TGifReader;

// Always reads a full table of 2^bits entries, 3 bytes each (red, green, blue). bits comes from a
// 3-bit field plus one, so the count runs from 2 to 256.
void ReadColorTable(TGifReader& in, int bits, TGifColorTable& table) {
    table.Count = 1 << bits;
    for (int32_t i = 0; i < table.Count; ++i)
        for (int c = 0; c < 3; ++c) table.Colors[size_t(i)][size_t(c)] = in.Byte();
}

void WriteColorTable(std::string& out, const TGifColorTable& table) {
    for (int32_t i = 0; i < table.Count; ++i)
        for (int c = 0; c < 3; ++c)
            out.push_back(static_cast<char>(table.Colors[size_t(i)][size_t(c)]));
}

void PutWord(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Empty blocks are skipped, since a zero length byte would end the data early. At most 255 bytes
// of each block are written, and the 0 terminator always follows.
void PutSubBlocks(std::string& out, const std::vector<std::string>& blocks) {
    for (const std::string& b : blocks) {
        if (b.empty()) continue;
        const size_t n = std::min<size_t>(b.size(), 255);
        out.push_back(static_cast<char>(n));
        out.append(b, 0, n);
    }
    out.push_back('\0');
}

// The smallest n >= 1 with 2^n >= count.
uint8_t BitsFor(int32_t count) {
    // Capped at 8. For example, 16 gives 4, 17 gives 5, and 256 or more gives 8.
    uint8_t n = 1;
    while ((1 << n) < count && n < 8) ++n;
    return n;
}

// The frame's extension block read after "!": nullptr for one the
// container does not keep a record of (unknown labels are skipped).
std::unique_ptr<TExtension> ReadExtension(TGifReader& in, bool& damaged) {
    // damaged only accumulates across calls; it is never reset here.
    const uint8_t label = in.Byte();
    const TLabel* known = FindLabel(label);
    if (known == nullptr) {
        // A private extension: its sub-blocks are passed over.
        damaged |= in.SubBlocks(nullptr, nullptr);
        return nullptr;
    }
    auto ext = std::make_unique<TExtension>();
    ext->Kind = known->Kind;
    // For known kinds the fixed header is kept whole, and Take raises EReadError if it is cut
    // short.
    const std::string header = in.Take(known->HeaderSize);
    ext->HeaderBytes.assign(header.begin(), header.end());
    if (known->HasSubBlocks) damaged |= in.SubBlocks(&ext->SubBlocks, nullptr);
    return ext;
}

// The collected comment extensions become the image's comment, a line
// "\r\n\r\n" between two of them; the collection is emptied.
void TakeComments(std::vector<std::unique_ptr<TExtension>>& collected,
                  std::vector<std::string>& lines) {
    // For example, two comments with blocks A and B become the lines A, "\r\n\r\n", B. Non-comment
    // extensions are dropped by the final clear as well.
    bool first = true;
    for (const auto& ext : collected) {
        if (ext->Kind != ekComment) continue;
        if (!first) lines.push_back("\r\n\r\n");
        first = false;
        lines.insert(lines.end(), ext->SubBlocks.begin(), ext->SubBlocks.end());
    }
    collected.clear();
}

// The `size` bytes that a length in front says follow in `stream`
// (EReadError when fewer do), taken in growing pieces so that a damaged
// length costs no more memory than the bytes that really came.
std::string ReadClaimed(runtime::TStream& stream, int64_t size) {
    // Each piece is at most the size read so far and at least kGifFirstReadPiece, so the buffer
    // doubles per step. A huge claimed size backed by few real bytes fails in ReadBuffer after
    // only a modest allocation.
    std::string bytes;
    while (int64_t(bytes.size()) < size) {
        const int64_t have = int64_t(bytes.size());
        const int64_t piece = std::min(size - have, std::max(have, kGifFirstReadPiece));
        bytes.resize(size_t(have + piece));
        stream.ReadBuffer(bytes.data() + have, piece);
    }
    return bytes;
}

}  // namespace

// Returns the first index whose ColorValue matches, or -1 if none does.
int32_t TGifColorTable::Find(uint32_t color) const {
    for (int32_t i = 0; i < Count; ++i)
        if (ColorValue(i) == color) return i;
    return -1;
}

// Only exact powers of two from 2 to 256 are accepted, e.g. 16 gives 4; any other count raises
// SGifColorCount.
uint8_t ColorCountBits(int32_t count) {
    for (uint8_t bits = 1; bits <= 8; ++bits)
        if (count == (1 << bits)) return bits;
    GraphicError(SGifColorCount);
}

bool TExtension::IsRepeatBlock() const {
    // HeaderBytes[0] is the identifier length, clamped to the bytes present. The identifier must
    // be one of the two looping names at full length 11, and the first sub-block must have at
    // least 3 bytes and start with 1, the loop count following in bytes 1-2.
    if (Kind != ekApplication || SubBlocks.empty() || HeaderBytes.empty()) return false;
    const size_t length = std::min<size_t>(HeaderBytes[0], HeaderBytes.size() - 1);
    const std::string id(HeaderBytes.begin() + 1, HeaderBytes.begin() + 1 + ptrdiff_t(length));
    if (id != std::string("NETSCAPE2.0").substr(0, length) &&
        id != std::string("ANIMEXTS1.0").substr(0, length))
        return false;
    if (length != 11) return false;
    return SubBlocks[0].size() >= 3 && SubBlocks[0][0] == 1;
}

// ---- TGifFrame -----------------------------------------------------------------------------

TGifFrame::TGifFrame(TGifContainer& owner) : owner_(&owner), data_(std::make_shared<TGifItem>()) {}

// Frames copied by Assign share data_. The first write detaches a private copy, so the other frame
// keeps its data.
TGifItem& TGifFrame::MutableData() {
    if (data_.use_count() > 1) data_ = std::make_shared<TGifItem>(*data_);
    return *data_;
}

uint32_t TGifFrame::TransparentKey() const {
    // Without a valid transparent index, the colour key given to AddFrame is returned.
    if (TransparentIndex < 0 || TransparentIndex >= data_->ImageColors.Count) return PictureKey;
    return data_->ImageColors.ColorValue(TransparentIndex);
}

void TGifFrame::ReadFrom(runtime::TStream& stream) {
    // Everything from the current position to the end of the stream is read into memory and one
    // frame is parsed from it. The Reposition guard then leaves the stream just after the bytes
    // consumed, also when ReadFrame throws.
    const int64_t start = stream.Position();
    std::string bytes(size_t(std::max<int64_t>(0, stream.Size() - start)), '\0');
    stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    TGifReader in(bytes);
    struct Reposition {
        runtime::TStream& stream;
        int64_t start;
        TGifReader& in;
        ~Reposition() { stream.SetPosition(start + int64_t(in.Position())); }
    } reposition{stream, start, in};
    ReadFrame(in);
}

void TGifFrame::ReadFrame(TGifReader& in) {
    try {
        // The reader is expected just after the ',' image separator.
        TGifItem& item = MutableData();
        Left = in.Word();
        Top = in.Word();
        item.Width = in.Word();
        item.Height = in.Word();
        // In the descriptor flags, 0x80 means a local colour table, 0x40 means interlaced rows,
        // and the low 3 bits give the table size.
        const uint8_t flags = in.Byte();
        IsInterlaced = (flags & 0x40) != 0;
        if ((flags & 0x80) != 0) {
            item.ImageBits = static_cast<uint8_t>((flags & 7) + 1);
            HasLocalColors = true;
            ReadColorTable(in, item.ImageBits, item.ImageColors);
        } else {
            HasLocalColors = false;
            item.ImageColors = TGifColorTable{};
        }
        item.LzwData.clear();
        // The first byte is the LZW minimum code size. It is stored with the raw sub-blocks,
        // including their length bytes and terminator, as LzwData.
        if (!in.AtEnd()) item.LzwData.push_back(static_cast<char>(in.Byte()));
        const bool damaged = in.SubBlocks(nullptr, &item.LzwData);
        if (damaged) {
            IsDamaged = true;
            if (!DecodeTolerant) ReadError();
        }
        const TGifData& screen = owner_->Data();
        // A zero width or height takes the logical screen size.
        if (item.Width == 0) item.Width = owner_->LogicalWidth;
        if (item.Height == 0) item.Height = owner_->LogicalHeight;
        item.DescriptorFlags = flags;
        // Without a local table, the frame gets a copy of the global table as it is at read time.
        if (!HasLocalColors) item.ImageColors = screen.GlobalColors;

        // Every graphic control block collected before the frame is applied. With several,
        // transparency and disposal come from the last one and the delay is the largest. Delays
        // are stored in hundredths of a second and kept here in milliseconds, e.g. 5 becomes 50.
        for (const auto& ext : extensions_) {
            if (ext->Kind != ekGraphicControl || ext->HeaderBytes.size() < 5) continue;
            const uint8_t packed = ext->HeaderBytes[1];
            const uint32_t delay = ext->HeaderBytes[2] | (uint32_t(ext->HeaderBytes[3]) << 8);
            const uint8_t index = ext->HeaderBytes[4];
            if ((packed & 1) != 0) {
                // An index outside the colour table is ignored, so the previous TransparentIndex
                // stays.
                if (index < item.ImageColors.Count) TransparentIndex = index;
            } else {
                TransparentIndex = -1;
            }
            DelayTime = std::max(delay * 10, DelayTime);
            // The disposal method is bits 2-4 of the packed byte.
            DisposalMethod = static_cast<uint8_t>((packed >> 2) & 7);
        }
    } catch (...) {
        // On any failure the LZW bytes are cleared, so a partly read frame counts as Empty; the
        // error is then rethrown.
        MutableData().LzwData.clear();
        throw;
    }
}

const TDibBitmap& TGifFrame::DecodedBitmap() {
    // A decoded or set bitmap of non-zero size is returned from the cache without decoding again.
    if (bitmap_ && bitmap_->Width > 0 && bitmap_->Height > 0) return *bitmap_;
    const TGifItem& item = *data_;
    uint16_t bits = 0;
    // The DIB depth follows the GIF code size: 1 gives 1 bit, 2-4 give 4 bits, and 5-8 give 8
    // bits. For example, a 32-colour frame (ImageBits 5) decodes to 8 bits per pixel.
    if (item.ImageBits == 1)
        bits = 1;
    else if (item.ImageBits >= 2 && item.ImageBits <= 4)
        bits = 4;
    else if (item.ImageBits >= 5 && item.ImageBits <= 8)
        bits = 8;
    else
        GraphicError(SGifColorCount);
    auto bitmap = std::make_shared<TDibBitmap>();
    // With no LZW data the cached bitmap stays zero-sized, so the next call tries again.
    if (!item.LzwData.empty()) {
        *bitmap = TDibBitmap(item.Width, item.Height, bits);
        bitmap->Colors.resize(size_t(1) << bits);
        for (size_t i = 0; i < bitmap->Colors.size(); ++i) {
            // GIF entries are red, green, blue, while a quad stores blue first. Indices beyond the
            // frame's table get grey with the reserved byte set to 128.
            if (int32_t(i) < item.ImageColors.Count) {
                const auto& c = item.ImageColors.Colors[i];
                bitmap->Colors[i] = TRGBQuad{c[2], c[1], c[0], 0};
            } else {
                bitmap->Colors[i] = TRGBQuad{128, 128, 128, 128};
            }
        }
        // The LZW bytes are copied into a memory stream for the codec, which writes straight into
        // the zero-filled Bits.
        runtime::TMemoryStream lzw;
        lzw.WriteBuffer(item.LzwData.data(), int64_t(item.LzwData.size()));
        lzw.SetPosition(0);
        bool damaged = false;
        codecs::DecodeGIFImageData(lzw, item.Width, item.Height, bits, IsInterlaced, nullptr,
                                   damaged, bitmap->Bits.data(), item.ImageBits, DecodeTolerant,
                                   kFrameLzwRules);
        if (damaged) IsDamaged = true;
    }
    bitmap_ = std::move(bitmap);
    return *bitmap_;
}

void TGifFrame::SetBitmap(const TDibBitmap& bitmap) {
    bitmap_ = std::make_shared<TDibBitmap>(bitmap);
    // Clearing the LZW data makes EncodeStream re-encode this frame through EncodeBitmap.
    MutableData().LzwData.clear();
}

void TGifFrame::EncodeBitmap() {
    if (!bitmap_ || bitmap_->Width == 0 || bitmap_->Height == 0) GraphicError(SGifNoData);
    TDibBitmap indexed;
    // Indexed bitmaps are used as they are. Deeper ones are reduced to 8 bits through a BMP in
    // memory and read back.
    if (bitmap_->BitCount == 1 || bitmap_->BitCount == 4 || bitmap_->BitCount == 8) {
        indexed = *bitmap_;
    } else {
        const uint8_t method = IsGrayscale ? uint8_t(rmGrayscale) : DefaultReductionMethod;
        // Once grayscale reduction is used, the frame keeps IsGrayscale set.
        if (method == rmGrayscale) IsGrayscale = true;
        auto bmp = ConvertBitmapPixelFormat(*bitmap_, pf8bit, method);
        bmp->SetPosition(0);
        indexed = LoadDibFromBmp(*bmp);
    }
    if (indexed.BitCount != 1 && indexed.BitCount != 4 && indexed.BitCount != 8)
        GraphicError(SGifEncodeError);
    // count is the full palette of the bit depth, and the table's Count always ends equal to it.
    // Entries past the bitmap's own colours stay as in a fresh table.
    const int32_t count = 1 << indexed.BitCount;
    TGifItem& item = MutableData();
    IsInterlaced = false;
    item.ImageColors = TGifColorTable{};
    item.ImageColors.Count = std::min<int32_t>(count, int32_t(indexed.Colors.size()));
    if (item.ImageColors.Count < count) item.ImageColors.Count = count;
    for (int32_t i = 0; i < item.ImageColors.Count && i < int32_t(indexed.Colors.size()); ++i) {
        const TRGBQuad& q = indexed.Colors[size_t(i)];
        item.ImageColors.Colors[size_t(i)] = {q.Red, q.Green, q.Blue};
    }
    runtime::TMemoryStream out;
    try {
        codecs::EncodeGIFImageData(out, indexed.Width, indexed.Height, indexed.BitCount, false,
                                   nullptr, indexed.Bits.data());
    } catch (const runtime::EAbort&) {
        // On abort the frame's data is replaced by an empty item, dropping the old LZW data and
        // colours, and the abort is rethrown.
        data_ = std::make_shared<TGifItem>();
        throw;
    }
    item.LzwData.assign(static_cast<const char*>(out.Memory()), size_t(out.Size()));
    // For example, a count of 2 gives 1, 16 gives 4, and 256 gives 8.
    item.ImageBits = BitsFor(count);
    // A colour key given to AddFrame becomes the transparent index here, or -1 when that colour is
    // not in the table; the key is then cleared.
    if (PictureKey != kGifNoColor) {
        TransparentIndex = item.ImageColors.Find(PictureKey);
        PictureKey = kGifNoColor;
    }
    TGifData& screen = owner_->MutableData();
    // The first frame encoded into an image without a global table supplies that table; later
    // frames keep local tables.
    if (screen.GlobalColors.Count == 0) {
        screen.GlobalColors = item.ImageColors;
        screen.GlobalBits = item.ImageBits;
        HasLocalColors = false;
    } else {
        HasLocalColors = true;
    }
    item.Width = indexed.Width;
    item.Height = indexed.Height;
    owner_->FitLogicalSize();
}

void TGifFrame::SyncControlBlock() {
    // Writes the frame's delay, transparency and disposal back into its graphic control block. A
    // new block is created only when one of them is set.
    auto control = std::find_if(extensions_.begin(), extensions_.end(), [](const auto& e) {
        return e->Kind == ekGraphicControl && e->HeaderBytes.size() >= 6;
    });
    if (control == extensions_.end() &&
        (DelayTime != 0 || TransparentIndex >= 0 || DisposalMethod != 0)) {
        auto ext = std::make_unique<TExtension>();
        ext->Kind = ekGraphicControl;
        // The new block holds size byte 4, packed, two delay bytes, index, and the terminator.
        ext->HeaderBytes = {4, 0, 0, 0, 0, 0};
        extensions_.push_back(std::move(ext));
        control = extensions_.end() - 1;
    }
    if (control != extensions_.end()) {
        std::vector<uint8_t>& h = (*control)->HeaderBytes;
        // Milliseconds go back to hundredths, capped at 0xFFFF; e.g. 1234 ms becomes 123.
        const uint32_t delay = std::min<uint32_t>(DelayTime / 10, 0xFFFF);
        h[2] = static_cast<uint8_t>(delay & 0xFF);
        h[3] = static_cast<uint8_t>(delay >> 8);
        if (TransparentIndex >= 0 && TransparentIndex < data_->ImageColors.Count) {
            h[4] = static_cast<uint8_t>(TransparentIndex);
            h[1] |= 1;
        } else {
            h[1] &= static_cast<uint8_t>(~1);
        }
        // Disposal goes into bits 2-4, and the other packed bits are kept.
        h[1] = static_cast<uint8_t>((h[1] & ~0x1C) | ((DisposalMethod & 7) << 2));
    }
    // Comments whose blocks are all empty are dropped, since PutSubBlocks would write nothing of
    // them.
    std::erase_if(extensions_, [](const auto& e) {
        return e->Kind == ekComment && std::all_of(e->SubBlocks.begin(), e->SubBlocks.end(),
                                                   [](const std::string& b) { return b.empty(); });
    });
    // Any extension requires the GIF89a signature.
    if (!extensions_.empty()) owner_->GifVersion = 2;
}

void TGifFrame::Assign(const TGifFrame& source) {
    if (&source == this) return;
    // The source's item and bitmap are shared, not copied. A frame from another image gets a local
    // table, since that image's global table may differ.
    data_ = source.data_;
    HasLocalColors = source.owner_ == owner_ ? source.HasLocalColors : true;
    Left = source.Left;
    Top = source.Top;
    IsInterlaced = source.IsInterlaced;
    bitmap_ = source.bitmap_;
    TransparentIndex = source.TransparentIndex;
    PictureKey = source.PictureKey;
    DelayTime = source.DelayTime;
    DisposalMethod = source.DisposalMethod;
    IsGrayscale = source.IsGrayscale;
    IsDamaged = source.IsDamaged;
    // Only comment extensions are copied; SyncControlBlock rebuilds the graphic control block from
    // the fields.
    extensions_.clear();
    for (const auto& e : source.extensions_)
        if (e->Kind == ekComment) extensions_.push_back(std::make_unique<TExtension>(*e));
    owner_->FitLogicalSize();
}

// ---- TGifContainer -----------------------------------------------------------------------------

TGifContainer::TGifContainer() {
    Clear();
}

TGifData& TGifContainer::MutableData() {
    if (data_.use_count() > 1) data_ = std::make_shared<TGifData>(*data_);
    return *data_;
}

void TGifContainer::Clear() {
    data_ = std::make_shared<TGifData>();
    frames_.clear();
    IsDamaged = false;
    CurrentFrame = -1;
    Background = kGifNoColor;
    Repeats = 1;
    Loops = false;
    GifVersion = 0;
}

void TGifContainer::FitLogicalSize() {
    int32_t width = 0;
    int32_t height = 0;
    for (const auto& f : frames_) {
        // The logical screen covers every frame's offset plus size, capped at 0xFFFF. For example,
        // frames at (0,0) sized 10×10 and at (5,8) sized 20×4 give 25×12.
        width = std::max(width, f->Left + f->data_->Width);
        height = std::max(height, f->Top + f->data_->Height);
    }
    LogicalWidth = static_cast<uint16_t>(std::min(width, 0xFFFF));
    LogicalHeight = static_cast<uint16_t>(std::min(height, 0xFFFF));
}

bool TGifContainer::Empty() const {
    if (CurrentFrame < 0 || CurrentFrame >= int32_t(frames_.size())) return true;
    const TGifFrame& f = *frames_[size_t(CurrentFrame)];
    // The image counts as empty when there is no current frame, or when that frame has neither a
    // bitmap nor LZW data.
    return !f.bitmap_ && f.data_->LzwData.empty();
}

int32_t TGifContainer::Width() const {
    if (CurrentFrame < 0 || CurrentFrame >= int32_t(frames_.size())) return 0;
    return frames_[size_t(CurrentFrame)]->data_->Width;
}

int32_t TGifContainer::Height() const {
    if (CurrentFrame < 0 || CurrentFrame >= int32_t(frames_.size())) return 0;
    return frames_[size_t(CurrentFrame)]->data_->Height;
}

void TGifContainer::DecodeStream(int64_t size, runtime::TStream& stream, bool decodeFirst) {
    Clear();
    if (size <= 0) return;
    // All size bytes are read first, and parsing then works only on this copy.
    const std::string bytes = ReadClaimed(stream, size);
    TGifReader in(bytes);
    // The signature is compared case-insensitively, and input shorter than 6 bytes fails the
    // comparison.
    const std::string signature = in.Take(std::min<size_t>(6, in.Remaining()));
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    if (lower(signature) == "gif87a")
        GifVersion = 1;
    else if (lower(signature) == "gif89a")
        GifVersion = 2;
    else
        GraphicError(SGifUnknownVersion);

    TGifData& screen = *data_;
    LogicalWidth = in.Word();
    LogicalHeight = in.Word();
    const uint8_t packed = in.Byte();
    const uint8_t backgroundIndex = in.Byte();
    screen.AspectByte = in.Byte();
    // GlobalBits is set from the packed field even when there is no global table.
    screen.GlobalBits = static_cast<uint8_t>((packed & 7) + 1);
    screen.ColorResolution = static_cast<uint8_t>(((packed >> 4) & 7) + 1);
    if ((packed & 0x80) != 0) {
        ReadColorTable(in, screen.GlobalBits, screen.GlobalColors);
        // The background is kept as a colour value, not an index, so EncodeStream looks it up
        // again.
        if (backgroundIndex < screen.GlobalColors.Count)
            Background = screen.GlobalColors.ColorValue(backgroundIndex);
    }

    std::vector<std::unique_ptr<TExtension>> collected;
    bool damaged = false;
    uint8_t separator = in.NextSeparator();
    // Extensions accumulate in collected until an image descriptor claims them. A plain-text
    // extension discards what was collected and is not kept itself, and an application extension
    // is kept only as Loops and Repeats.
    while (separator != 0 && separator != kTrailer && !in.AtEnd()) {
        while (separator == kExtensionIntroducer) {
            std::unique_ptr<TExtension> ext = ReadExtension(in, damaged);
            if (ext) {
                if (ext->Kind == ekPlainText) collected.clear();
                if (ext->Kind == ekApplication) {
                    if (ext->IsRepeatBlock()) {
                        Loops = true;
                        const std::string& b = ext->SubBlocks[0];
                        // The loop count is bytes 1-2 of the sub-block, little-endian, capped at
                        // 30000.
                        const uint16_t count = static_cast<uint16_t>(
                            static_cast<uint8_t>(b[1]) | (static_cast<uint8_t>(b[2]) << 8));
                        Repeats = std::min<uint16_t>(30000, count);
                    }
                } else if (ext->Kind != ekPlainText) {
                    collected.push_back(std::move(ext));
                }
            }
            separator = in.AtEnd() ? kTrailer : in.NextSeparator();
        }
        if (separator == kImageSeparator) {
            auto frame = std::make_unique<TGifFrame>(*this);
            // ImageBits starts from the global table; ReadFrame overrides it when the frame has a
            // local table.
            if (screen.GlobalColors.Count > 0)
                frame->MutableData().ImageBits = ColorCountBits(screen.GlobalColors.Count);
            frame->extensions_ = std::move(collected);
            collected.clear();
            frame->ReadFrame(in);
            if (frame->IsDamaged) IsDamaged = true;
            frames_.push_back(std::move(frame));
            if (in.AtEnd()) {
                separator = kTrailer;
            } else {
                separator = in.NextSeparator();
                // Any byte other than a known introducer after a frame ends the loop as if at the
                // end.
                if (separator != kExtensionIntroducer && separator != kImageSeparator &&
                    separator != kTrailer)
                    separator = 0;
            }
        } else if (separator != 0 && separator != kTrailer) {
            // The separator is not advanced here. Pending comments become the image comment, and
            // the next pass raises EReadError unless the stray byte was the last one.
            if (!collected.empty() && screen.CommentLines.empty()) {
                TakeComments(collected, screen.CommentLines);
            } else {
                ReadError();
            }
        }
    }
    // Comments before the trailer belong to the whole image.
    if (!collected.empty() && screen.CommentLines.empty())
        TakeComments(collected, screen.CommentLines);
    if (damaged) IsDamaged = true;

    if (!frames_.empty()) {
        CurrentFrame = 0;
        // With decodeFirst, the first frame is decoded now. A failure removes that frame and
        // rethrows.
        if (decodeFirst) {
            try {
                (void)frames_[0]->DecodedBitmap();
            } catch (...) {
                frames_.erase(frames_.begin());
                CurrentFrame = frames_.empty() ? -1 : 0;
                throw;
            }
        }
    }
    PaletteDirty = true;
}

void TGifContainer::EncodeStream(runtime::TStream& stream, bool withSize) {
    if (frames_.empty()) GraphicError(SGifNoData);
    // Frames that have only a bitmap are encoded first, which may create the global table, before
    // the header is built.
    for (auto& f : frames_)
        if (f->data_->LzwData.empty()) f->EncodeBitmap();
    for (auto& f : frames_) f->SyncControlBlock();
    const TGifData& screen = *data_;
    if (!screen.CommentLines.empty()) GifVersion = 2;

    std::string out = GifVersion == 2 ? "GIF89a" : "GIF87a";
    FitLogicalSize();
    PutWord(out, LogicalWidth);
    PutWord(out, LogicalHeight);
    uint8_t packed = 0;
    // The packed byte holds the global table flag, a resolution field from the table size, and a
    // size field from GlobalBits. For example, 256 colours with GlobalBits 8 give 128 + 112 + 7 =
    // 247. ColorCountBits raises if Count is not a power of two.
    if (screen.GlobalColors.Count > 0)
        packed = static_cast<uint8_t>(128 + 16 * (ColorCountBits(screen.GlobalColors.Count) - 1) +
                                      (std::max<uint8_t>(screen.GlobalBits, 1) - 1));
    out.push_back(static_cast<char>(packed));
    // The background index is the colour's position in the global table; 0 is written when no
    // background is set or its colour is not in the table.
    int32_t backgroundIndex = Background == kGifNoColor ? -1 : screen.GlobalColors.Find(Background);
    out.push_back(static_cast<char>(std::max(backgroundIndex, 0)));
    out.push_back(static_cast<char>(screen.AspectByte));
    WriteColorTable(out, screen.GlobalColors);

    // The looping block is written only for more than one frame: the application header, a 3-byte
    // sub-block of 1 followed by Repeats, and a terminator.
    if (Loops && frames_.size() > 1) {
        out += "!\xFF\x0BNETSCAPE2.0";
        out.push_back(3);
        out.push_back(1);
        PutWord(out, Repeats);
        out.push_back('\0');
    }
    for (const auto& f : frames_) {
        for (const auto& e : f->extensions_) {
            out.push_back('!');
            // Each kept extension is written with its label, its stored header bytes and, for
            // kinds that have them, its sub-blocks.
            out.push_back(static_cast<char>(kLabels[e->Kind].Label));
            out.append(e->HeaderBytes.begin(), e->HeaderBytes.end());
            if (kLabels[e->Kind].HasSubBlocks) PutSubBlocks(out, e->SubBlocks);
        }
        const TGifItem& item = *f->data_;
        out.push_back(',');
        PutWord(out, uint32_t(f->Left));
        PutWord(out, uint32_t(f->Top));
        PutWord(out, uint32_t(item.Width));
        PutWord(out, uint32_t(item.Height));
        uint8_t flags = 0;
        if (f->HasLocalColors) {
            // The local table size comes from the colour count and is stored back into ImageBits.
            // For example, Count 16 gives 4 bits and flags of 131, and the table is written padded
            // to 2^ImageBits entries.
            const uint8_t bits = BitsFor(item.ImageColors.Count);
            f->data_->ImageBits = bits;
            flags = static_cast<uint8_t>(128 + bits - 1);
        }
        if (f->IsInterlaced) flags |= 64;
        out.push_back(static_cast<char>(flags));
        if (f->HasLocalColors) {
            TGifColorTable table = item.ImageColors;
            table.Count = 1 << item.ImageBits;
            WriteColorTable(out, table);
        }
        // LzwData already holds the code size byte, the sub-blocks and the terminator.
        out += item.LzwData;
    }
    // The image comment is written after all frames, just before the trailer.
    if (!screen.CommentLines.empty()) {
        out += "!\xFE";
        PutSubBlocks(out, screen.CommentLines);
    }
    out.push_back(';');
    if (withSize) {
        // With withSize, the byte count is written first as 4 bytes in host byte order.
        const uint32_t size = static_cast<uint32_t>(out.size());
        stream.WriteBuffer(&size, 4);
    }
    stream.WriteBuffer(out.data(), int64_t(out.size()));
}

int TGifContainer::AddFrame(const TDibBitmap& bitmap, uint32_t key) {
    auto frame = std::make_unique<TGifFrame>(*this);
    // The bitmap is stored undecoded. EncodeStream produces the LZW data and turns key into the
    // transparent index.
    frame->SetBitmap(bitmap);
    frame->MutableData().Width = bitmap.Width;
    frame->MutableData().Height = bitmap.Height;
    frame->PictureKey = key;
    return Append(std::move(frame));
}

int TGifContainer::AddFrame(const TGifFrame& source) {
    auto frame = std::make_unique<TGifFrame>(*this);
    frame->Assign(source);
    return Append(std::move(frame));
}

void TGifContainer::AssignFrame(const TGifFrame& source) {
    // Copied before clearing: the source may be one of this image's frames.
    const TGifData screen = source.OwnerImage().Data();
    auto frame = std::make_unique<TGifFrame>(*this);
    frame->Assign(source);
    // Clear drops the frames and the screen data, so the screen fields are restored from the copy
    // taken above.
    Clear();
    TGifData& data = MutableData();
    data.AspectByte = screen.AspectByte;
    data.GlobalBits = screen.GlobalBits;
    data.ColorResolution = screen.ColorResolution;
    data.GlobalColors = screen.GlobalColors;
    Append(std::move(frame));
}

int TGifContainer::Append(std::unique_ptr<TGifFrame> frame) {
    // The new frame becomes current. The version is at least GIF87a, and GIF89a once there are
    // several frames.
    frames_.push_back(std::move(frame));
    FitLogicalSize();
    CurrentFrame = int32_t(frames_.size()) - 1;
    GifVersion = std::max(GifVersion, 1);
    if (frames_.size() > 1) GifVersion = 2;
    return CurrentFrame;
}

void TGifContainer::Assign(const TGifContainer& source) {
    if (&source == this) return;
    // The screen data is shared. Unlike TGifFrame::Assign alone, the frames here keep the source's
    // HasLocalColors and every extension, not just the comments.
    data_ = source.data_;
    GifVersion = source.GifVersion;
    Background = source.Background;
    Repeats = source.Repeats;
    Loops = source.Loops;
    IsDamaged = source.IsDamaged;
    frames_.clear();
    for (const auto& f : source.frames_) {
        auto frame = std::make_unique<TGifFrame>(*this);
        frame->Assign(*f);
        frame->HasLocalColors = f->HasLocalColors;
        frame->extensions_.clear();
        for (const auto& e : f->extensions_)
            frame->extensions_.push_back(std::make_unique<TExtension>(*e));
        frames_.push_back(std::move(frame));
    }
    LogicalWidth = source.LogicalWidth;
    LogicalHeight = source.LogicalHeight;
    CurrentFrame = source.CurrentFrame;
}

}  // namespace xc
