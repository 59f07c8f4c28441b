/*
 * Wraps a decoded TGif as a document picture. LoadGifFromStream decodes the file and copies each
 * image's geometry, delay and disposal into FrameList, and Tick then moves FrameIndex forward on
 * the document's clock. Frames are composed on demand by a composer that is made at the first
 * paint. The decoded TGif is held through a shared pointer, so copies share it while each keeps
 * its own animation state and composer.
 */
#include "controls/html/gif_picture.h"

#include <algorithm>

#include "runtime/exceptions.h"
#include "runtime/streams.h"

namespace html {

TGifPicture::TGifPicture(std::shared_ptr<const TGif> gif) : gif_(std::move(gif)) {}

// FrameIndex, Animating, PassCount and the composer are not copied, so a copy starts at frame 1,
// stopped, and composes its own frames.
TGifPicture::TGifPicture(const TGifPicture& source)
    : THtmlPicture(),
      IsAnimated(source.IsAnimated),
      PictureWidth(source.PictureWidth),
      PictureHeight(source.PictureHeight),
      FrameCount_(source.FrameCount_),
      RepeatLimit(source.RepeatLimit),
      HasTransparency(source.HasTransparency),
      Shown(source.Shown),
      SharesStrip(true),
      FrameList(source.FrameList),
      gif_(source.gif_) {}

std::unique_ptr<TGifPicture> TGifPicture::LoadGifFromStream(std::string_view bytes, bool& single) {
    single = true;
    try {
        auto gif = std::make_shared<TGif>();
        runtime::TStringStream stream{std::string(bytes)};
        gif->Decode(stream);
        const int32_t count = gif->ImageCount();
        // A picture without pixels would divide its image's sizing by zero.
        if (count < 1 || gif->ScreenWidth() < 1 || gif->ScreenHeight() < 1) return nullptr;
        std::unique_ptr<TGifPicture> pic(new TGifPicture(gif));
        pic->FrameCount_ = count;
        pic->IsAnimated = count > 1;
        single = !pic->IsAnimated;
        pic->PictureWidth = gif->ScreenWidth();
        pic->PictureHeight = gif->ScreenHeight();
        // Both "no loop block" (-1) and a loop count of 0 give 0, which plays endlessly.
        pic->RepeatLimit = std::max(gif->LoopCount, 0);
        pic->HasTransparency = gif->AnyTransparency();
        pic->FrameList.reserve(static_cast<size_t>(count));
        // The file's delay is in hundredths of a second: 7 becomes 70 ms, while 1 becomes 10 and
        // is raised to kMinFrameDelayMs.
        for (int32_t i = 0; i < count; ++i)
            pic->FrameList.push_back({gif->LeftOf(i), gif->TopOf(i), gif->WidthOf(i),
                                      gif->HeightOf(i),
                                      std::max(kMinFrameDelayMs, gif->DelayOf(i) * 10),
                                      static_cast<uint8_t>(gif->DisposalOf(i))});
        return pic;
    } catch (const runtime::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<THtmlPicture> TGifPicture::Copy() const {
    return std::make_unique<TGifPicture>(*this);
}

void TGifPicture::SetFrameIndex(int32_t n) {
    if (n == FrameIndex) return;
    // With 3 frames, 4 wraps to 1 and 0 wraps to 3.
    FrameIndex = n > FrameCount_ ? 1 : n <= 0 ? FrameCount_ : n;
}

void TGifPicture::SetAnimating(bool on, uint32_t now) {
    if (on == Animating) return;
    Animating = on;
    // Starting and stopping both reset the pass count; the current frame's delay is taken only
    // when there is more than one frame.
    PassCount = 1;
    if (on && FrameCount_ > 1) {
        CurrentDelay = static_cast<uint32_t>(
            std::max(1, FrameList[static_cast<size_t>(FrameIndex - 1)].DelayMs));
        LastTick = now;
    }
}

bool TGifPicture::Tick(uint32_t now) {
    if (!Animating || FrameCount_ < 2) return false;
    // Unsigned: a clock that wraps round still measures the interval.
    if (now - LastTick < CurrentDelay) return false;
    LastTick = now;
    if (FrameIndex == FrameCount_) {
        // Leaving the last frame ends a pass; with RepeatLimit 2, the second time the animation
        // reaches the last frame it stops there.
        if (RepeatLimit > 0 && PassCount >= RepeatLimit) {
            SetAnimating(false, now);
            return false;
        }
        ++PassCount;
    }
    ++FrameIndex;
    if (FrameIndex > FrameCount_ || FrameIndex <= 0) FrameIndex = 1;
    CurrentDelay =
        static_cast<uint32_t>(std::max(1, FrameList[static_cast<size_t>(FrameIndex - 1)].DelayMs));
    return true;
}

TPictureFrame TGifPicture::FrameAt(int frame) const {
    if (!Shown || frame < 0 || frame >= FrameCount_) return {};
    try {
        // frame is 0-based here. The composer is made lazily because FrameAt is const, and the
        // returned pointers point into the composer's cell.
        if (!composer_) composer_ = std::make_unique<TGifComposer>(*gif_);
        const TGifCell& cell = composer_->Frame(frame);
        return {PictureWidth, PictureHeight, cell.Pixels.data(),
                cell.Mask.empty() ? nullptr : cell.Mask.data()};
    } catch (const runtime::Exception&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace html
