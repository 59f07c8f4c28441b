// The viewer's pictures: the decoder and clock the document loads and
// animates them with, the image request event, names refused when they
// reach another machine, the cache's ages and the animation timer's
// repaints of only the pictures that changed.
#include "controls/html/htmlview_win.h"

#include <mmsystem.h>

#include "controls/html/picture_decoder.h"
#include "controls/html/picture_play_win.h"
#include "runtime/streams.h"

namespace html {

runtime::TMemoryStream* PendingImageStream() {
    static runtime::TMemoryStream pending;
    return &pending;
}

void ThtmlView::ResetImages() {
    static TPictureDecoder decoder;
    TSectionList& s = *sections_;
    s.Decoder = &decoder;
    if (!s.Clock) s.Clock = [] { return static_cast<uint32_t>(timeGetTime()); };
    // The document has released the old page's pictures: the cache ages.
    if (s.Cache) s.Cache->AgeAll();
    s.ExpandURLToFileName = [this](std::string_view name) {
        const std::string path = ExpandURLToFileName(name);
        // A page never makes the program open a file on another machine.
        return IsLocalPath(name) && IsLocalPath(path) ? path : std::string();
    };
    s.OnRepaintRect = [this](const gui::TRect& r) {
        // Document coordinates to the panel's (the top margin is part of
        // the document's).
        const int32_t dx = workMarginWidth_ - hScrollBar_->Position();
        const int32_t dy = -sections_->YOff;
        const RECT box{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
        if (paintPanel_->HandleAllocated()) InvalidateRect(paintPanel_->Handle(), &box, TRUE);
    };
    if (!OnImageRequest) {
        s.OnImageRequest = nullptr;
        return;
    }
    s.OnImageRequest = [this](std::string_view name, std::string& data) {
        runtime::TMemoryStream* stream = nullptr;
        OnImageRequest(this, std::string(name), stream);
        if (stream == PendingImageStream()) return TSectionList::TImageRequest::Pending;
        if (!stream || stream->Size() <= 0 || !stream->Memory())
            return TSectionList::TImageRequest::None;
        data.assign(static_cast<const char*>(stream->Memory()), size_t(stream->Size()));
        return TSectionList::TImageRequest::Data;
    };
}

void ThtmlView::AnimationTick() {
    sections_->AnimationTick();
}

}  // namespace html
