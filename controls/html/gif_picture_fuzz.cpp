// Builds an animated GIF picture from arbitrary bytes and plays it: frames
// stepped on a clock, painted as they show, a copy stepped apart, and the
// source freed before the copy.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "controls/html/gif_picture.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool single = false;
    auto gif = html::TGifPicture::LoadGifFromStream(bytes, single);
    if (!gif) return 0;
    // Paint only while the work stays modest.
    const bool paint =
        uint64_t(gif->Width()) * uint64_t(gif->Height()) * uint64_t(gif->FrameCount()) <=
        (1u << 22);
    auto copy = gif->Copy();
    uint32_t now = 0;
    gif->SetAnimating(true, now);
    copy->SetAnimating(true, now);
    for (int i = 0; i < 2 * gif->FrameCount() + 2 && i < 64; ++i) {
        now += 97;
        if (gif->Tick(now) && paint) (void)gif->FrameAt(gif->CurrentFrame());
        if (i % 3 == 0 && copy->Tick(now + 500) && paint) (void)copy->FrameAt(copy->CurrentFrame());
    }
    gif->SetCurrentFrame(0);
    gif->SetCurrentFrame(gif->FrameCount() + 1);
    if (paint) (void)gif->FrameAt(gif->CurrentFrame());
    gif.reset();
    copy->SetCurrentFrame(-1);
    if (paint) (void)copy->FrameAt(copy->CurrentFrame());
    serplow::fuzz::ReachedEnd();
    return 0;
}
