#pragma once

// The animated GIF of documents: the decoded file, its frames' delays and
// geometry, and the animation state the document's timer moves on. Frames
// are composed as they are shown (TGifComposer), so an animation of any
// length takes the memory of two frames. Copies animate on their own and
// share the decoded file with their source: whichever goes first, the file
// stays for the others.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "controls/html/gif_decoder.h"
#include "controls/html/gif_frames.h"
#include "controls/html/images.h"

namespace html {

struct TgfFrame {
    int32_t FrameLeft = 0, FrameTop = 0, FrameWidth = 0, FrameHeight = 0;
    int32_t DelayMs = 0;  // the GIF's delay x 10, at least kMinFrameDelayMs
    uint8_t Disposal = 0;
};

// A frame shows at least this long, whatever the file says.
inline constexpr int32_t kMinFrameDelayMs = 30;

class TGifPicture : public THtmlPicture {
  public:
    // A picture of the GIF data, or null when it cannot be read or its
    // screen is empty. single: the file holds one image (true too when
    // decoding fails).
    static std::unique_ptr<TGifPicture> LoadGifFromStream(std::string_view bytes, bool& single);

    // A copy at frame 1 that shares the decoded file.
    TGifPicture(const TGifPicture& source);
    TGifPicture& operator=(const TGifPicture&) = delete;

    // Frame n (1-based) shows; above the count frame 1, 0 or below the
    // last.
    void SetFrameIndex(int32_t n);

    int32_t Width() const override { return PictureWidth; }
    int32_t Height() const override { return PictureHeight; }
    bool IsGif() const override { return true; }
    int FrameCount() const override { return FrameCount_; }
    int CurrentFrame() const override { return FrameIndex - 1; }
    void SetCurrentFrame(int frame) override { SetFrameIndex(frame + 1); }
    void SetAnimating(bool on, uint32_t now) override;
    bool Tick(uint32_t now) override;
    TPictureFrame FrameAt(int frame) const override;
    bool HasMask() const override { return HasTransparency; }
    std::unique_ptr<THtmlPicture> Copy() const override;

    bool IsAnimated = false;
    int32_t FrameIndex = 1;
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    int32_t FrameCount_ = 0;
    int32_t RepeatLimit = 0;  // passes to play; 0 endless
    bool HasTransparency = false;
    bool Shown = true;  // false: nothing is painted
    bool Animating = false;
    int32_t PassCount = 1;
    uint32_t LastTick = 0;
    uint32_t CurrentDelay = 0;
    bool SharesStrip = false;  // a copy
    std::vector<TgfFrame> FrameList;

  private:
    explicit TGifPicture(std::shared_ptr<const TGif> gif);

    std::shared_ptr<const TGif> gif_;
    // Made on the first paint: each copy composes its own frames.
    mutable std::unique_ptr<TGifComposer> composer_;
};

}  // namespace html
