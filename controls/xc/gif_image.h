#pragma once

// The GIF picture's container: a GIF87a or GIF89a file as a logical screen
// with its global colours and comment, and frames that keep their LZW data
// exactly as read, with their graphic control and comment extensions. A
// file read and written again comes out the same; frames made from bitmaps
// are reduced to 256 colours and LZW-encoded. Copies of an image share its
// data (shared ownership); the picture that draws a frame is the Windows
// half's.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/xc/bitmap.h"
#include "runtime/streams.h"

namespace xc {

inline constexpr const char* SGifUnknownVersion = "Unknown GIF version";
inline constexpr const char* SGifEncodeError = "GIF image encoding error";
inline constexpr const char* SGifColorCount = "Wrong number of colors; must be a power of 2";
inline constexpr const char* SGifNoData = "No GIF Data to write";
inline constexpr const char* SGifCannotResize = "Cannot change the Size of a GIF image";

// A colour value as the class library keeps it (red in the low byte), and
// the value for none.
inline constexpr uint32_t kGifNoColor = 0x1FFFFFFF;

// Damaged data are tolerated and flagged instead of raising.
extern bool DecodeTolerant;
// The colour reduction for frames made from bitmaps of more than 256 colours.
extern uint8_t DefaultReductionMethod;

struct TGifColorTable {
    int32_t Count = 0;
    std::array<std::array<uint8_t, 3>, 256> Colors{};  // red, green, blue

    [[nodiscard]] uint32_t ColorValue(int32_t index) const {
        const auto& c = Colors[size_t(index)];
        return c[0] | (uint32_t(c[1]) << 8) | (uint32_t(c[2]) << 16);
    }
    // The first entry of that colour value, -1 when none.
    [[nodiscard]] int32_t Find(uint32_t color) const;
};

// The bits that hold `count` colours: 2 -> 1, 4 -> 2, ..., 256 -> 8;
// EInvalidGraphicOperation SGifColorCount for any other count.
[[nodiscard]] uint8_t ColorCountBits(int32_t count);

enum TExtensionKind : uint8_t { ekGraphicControl, ekPlainText, ekApplication, ekComment };

struct TExtension {
    TExtensionKind Kind = ekGraphicControl;
    // The block size byte and what follows it before the sub-blocks.
    std::vector<uint8_t> HeaderBytes;
    std::vector<std::string> SubBlocks;

    // A NETSCAPE2.0 or ANIMEXTS1.0 loop block.
    [[nodiscard]] bool IsRepeatBlock() const;
};

// What copies of an image share.
struct TGifData {
    std::vector<std::string> CommentLines;
    uint8_t AspectByte = 0;
    uint8_t GlobalBits = 0;
    uint8_t ColorResolution = 0;
    TGifColorTable GlobalColors;
};

// What copies of a frame share.
struct TGifItem {
    // The LZW minimum code size and the data sub-blocks, as in the file.
    std::string LzwData;
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t DescriptorFlags = 0;
    uint8_t ImageBits = 0;
    TGifColorTable ImageColors;
};

class TGifContainer;
namespace detail {
class TGifReader;
}

class TGifFrame {
  public:
    explicit TGifFrame(TGifContainer& owner);

    TGifContainer& OwnerImage() const { return *owner_; }
    const TGifItem& Data() const { return *data_; }
    const std::vector<std::unique_ptr<TExtension>>& Extensions() const { return extensions_; }

    int32_t Left = 0;
    int32_t Top = 0;
    bool IsInterlaced = false;
    bool IsDamaged = false;
    bool IsGrayscale = false;
    // The transparent colour's index, -1 for none. Kept as the index so that
    // a palette holding the colour twice leaves only that entry out.
    int32_t TransparentIndex = -1;
    // Milliseconds; wide enough for any delay a file can hold.
    uint32_t DelayTime = 0;
    uint8_t DisposalMethod = 0;
    bool HasLocalColors = false;
    // The transparent colour of a frame made from a picture: encoding turns
    // it into the index of that colour (none when the colours lack it).
    uint32_t PictureKey = kGifNoColor;

    // The transparent colour value, kGifNoColor for none.
    [[nodiscard]] uint32_t TransparentKey() const;
    // Reads the frame after its "," separator.
    void ReadFrom(runtime::TStream& stream);
    // The picture: 1, 4 or 8 bits with the frame's colours, decoded once.
    const TDibBitmap& DecodedBitmap();
    // The frame's picture becomes `bitmap` (encoded when the file is written).
    void SetBitmap(const TDibBitmap& bitmap);
    bool HasBitmap() const { return bitmap_ != nullptr; }
    // LZW data from the bitmap, reduced to 256 colours first when needed.
    void EncodeBitmap();
    // The graphic control extension made or brought up to date.
    void SyncControlBlock();
    // Shares the other frame's data and copies its settings.
    void Assign(const TGifFrame& source);

  private:
    friend class TGifContainer;
    TGifItem& MutableData();
    void ReadFrame(detail::TGifReader& in);

    TGifContainer* owner_;
    std::shared_ptr<TGifItem> data_;
    std::vector<std::unique_ptr<TExtension>> extensions_;
    std::shared_ptr<const TDibBitmap> bitmap_;
};

class TGifContainer {
  public:
    TGifContainer();
    TGifContainer(const TGifContainer&) = delete;
    TGifContainer& operator=(const TGifContainer&) = delete;

    const TGifData& Data() const { return *data_; }
    // The data, copied first when another image shares them.
    TGifData& MutableData();
    const std::vector<std::unique_ptr<TGifFrame>>& Frames() const { return frames_; }
    TGifFrame& Frame(int index) const { return *frames_.at(size_t(index)); }

    int GifVersion = 0;  // 1 "87a", 2 "89a"
    int32_t CurrentFrame = -1;
    uint16_t LogicalWidth = 0;
    uint16_t LogicalHeight = 0;
    uint32_t Background = kGifNoColor;
    bool Loops = false;
    bool IsDamaged = false;
    bool PaletteDirty = false;
    uint16_t Repeats = 1;

    void Clear();
    // Reads `size` bytes of GIF (EReadError when fewer remain, with no more
    // memory taken than the bytes that came); the first frame decoded at
    // once when asked.
    void DecodeStream(int64_t size, runtime::TStream& stream, bool decodeFirst);
    // The file, after a 32-bit size when asked.
    void EncodeStream(runtime::TStream& stream, bool withSize);
    // Appends a frame of the bitmap, `key` its transparent colour, and makes
    // it current; its index.
    int AddFrame(const TDibBitmap& bitmap, uint32_t key = kGifNoColor);
    // Appends a frame sharing the other frame's data and makes it current.
    int AddFrame(const TGifFrame& source);
    // The image becomes the one frame with its owner's screen and colours.
    void AssignFrame(const TGifFrame& source);
    // Shares the source's data and rebuilds its frames.
    void Assign(const TGifContainer& source);
    // Both hold the same shared data.
    [[nodiscard]] bool SameData(const TGifContainer& other) const { return data_ == other.data_; }
    // Size and emptiness of the current frame.
    [[nodiscard]] bool Empty() const;
    [[nodiscard]] int32_t Width() const;
    [[nodiscard]] int32_t Height() const;
    // Grows the logical screen over every frame.
    void FitLogicalSize();

  private:
    friend class TGifFrame;
    int Append(std::unique_ptr<TGifFrame> frame);

    std::shared_ptr<TGifData> data_;
    std::vector<std::unique_ptr<TGifFrame>> frames_;
};

}  // namespace xc
