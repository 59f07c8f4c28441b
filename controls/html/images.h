#pragma once

// Pictures in documents: recognising image data, the decoding interface
// the viewer control fills with the repository's codecs, and the one
// process-wide cache of loaded pictures that all documents share.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace html {

// What the first bytes of image data say: 0 unknown, 1 BMP, 2 GIF87a,
// 3 GIF89a, 4 PNG, 5 JPEG.
int SniffImageType(std::string_view bytes);

// Image files beyond this are not read (a picture of the largest GIF
// screen the decoder takes is far smaller).
inline constexpr int64_t kMaxImageFileBytes = int64_t{64} << 20;

// A picture file's bytes (read denying others write access), or false
// when it cannot be read or is beyond kMaxImageFileBytes.
bool ReadImageFile(const std::string& name, std::string& bytes);

// A frame as painted: Width x Height pixels 0x00RRGGBB, top row first,
// and a mask (1 = transparent) or null. The pointers stay valid until the
// picture shows another frame or goes.
struct TPictureFrame {
    int32_t Width = 0, Height = 0;
    const uint32_t* Pixels = nullptr;
    const uint8_t* Mask = nullptr;
};

// A decoded picture, with its transparency mask when it has one. An
// animated GIF steps through its frames as the document's timer ticks.
class THtmlPicture {
  public:
    virtual ~THtmlPicture() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual bool IsGif() const { return false; }
    virtual int FrameCount() const { return 1; }
    virtual int CurrentFrame() const { return 0; }
    virtual void SetCurrentFrame(int frame) { (void)frame; }
    // Starts or stops the animation; now is the millisecond clock.
    virtual void SetAnimating(bool on, uint32_t now) {
        (void)on;
        (void)now;
    }
    // Moves the animation on when the frame shown has had its time; true
    // when another frame shows.
    virtual bool Tick(uint32_t now) {
        (void)now;
        return false;
    }
    // A frame's pixels for painting (empty when it has none).
    virtual TPictureFrame FrameAt(int frame) const {
        (void)frame;
        return {};
    }
    virtual bool HasMask() const { return false; }
    // Makes the mask from the colour of the lower-left pixel; false when
    // no mask could be made.
    virtual bool MakeTransparencyMask() { return false; }
    // An independent copy (each use of an animated GIF animates alone).
    virtual std::unique_ptr<THtmlPicture> Copy() const = 0;

    bool Animated() const { return IsGif() && FrameCount() > 1; }
};

// Turns image data into pictures. Loaders never raise: data they cannot
// read gives null.
class TImageDecoder {
  public:
    virtual ~TImageDecoder() = default;
    // GIF data as a GIF picture, its own transparency as its mask.
    virtual std::unique_ptr<THtmlPicture> DecodeGif(std::string_view bytes) = 0;
    // BMP or JPEG data (a GIF's first frame too, without its mask) as a
    // still picture.
    virtual std::unique_ptr<THtmlPicture> DecodeStill(std::string_view bytes) = 0;
    // A picture file other than a ".gif" one. kind: 1 in asks for
    // transparency where the lower-left pixel's colour is; a decoder that
    // finds the file's own transparent colour sets 2 or 3. This one reads
    // the file and decodes it as a still, leaving the kind alone.
    virtual std::unique_ptr<THtmlPicture> DecodeFile(const std::string& fileName, uint8_t& kind);
};

// One cache entry.
class TBitmapItem {
  public:
    TBitmapItem(std::unique_ptr<THtmlPicture> image, uint8_t transparencyKind)
        : TransparencyKind(transparencyKind), Image(std::move(image)) {}

    int32_t Age = 0;       // document clears since it was last taken
    int32_t UseCount = 0;  // images of shown documents that hold it
    // 0 none, 1 the lower-left pixel's colour, 2 the GIF's, 3 the PNG's.
    uint8_t TransparencyKind;
    std::unique_ptr<THtmlPicture> Image;
};

// Loaded pictures by name (trimmed and upper-cased), sorted.
class TStringBitmapList {
  public:
    TBitmapItem* Find(const std::string& name);
    // Adds the entry, held once by the caller.
    TBitmapItem& AddObject(const std::string& name, std::unique_ptr<TBitmapItem> entry);
    // The entry's picture, now held once more and young again.
    THtmlPicture* TakeImage(TBitmapItem& entry);
    void ReleaseUse(const std::string& name);
    // One more document change: entries unused for more than MaxAge of
    // them go.
    void AgeAll();
    void SetMaxAge(int32_t n);
    void DropUnused();
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }

    int32_t MaxAge = 4;

  private:
    template <typename Drop>
    void RemoveIf(Drop drop);
    std::map<std::string, std::unique_ptr<TBitmapItem>> items_;
};

// The process-wide cache that documents take pictures from unless given
// another.
TStringBitmapList& ImageCache();

// The cache key of an image name.
std::string ImageCacheKey(std::string_view name);

}  // namespace html
