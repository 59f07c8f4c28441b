#pragma once

// The GIF picture of the class library's graphic family: a GIF container
// shown one frame at a time (the current one, not animated), drawn with its
// transparent pixels left out, read from and written to files ("gif"),
// window layouts (a 32-bit size, then the file) and the clipboard ("GIF
// Image", beside the first frame as a bitmap). Copies share the container's
// data.

#include <memory>

#include "controls/xc/gif_image.h"
#include "gui/graphic.h"
#include "runtime/streams.h"

namespace xc {

inline constexpr const char* SGifDescription = "CompuServe GIF Image";
inline constexpr const char* SGifClipboardFormat = "GIF Image";

class TGIFImage : public gui::TGraphic {
    RUNTIME_CLASS(TGIFImage)

  public:
    TGIFImage();
    ~TGIFImage() override;

    TGifContainer& Container() { return *container_; }
    const TGifContainer& Container() const { return *container_; }

    bool Empty() const override { return container_->Empty(); }
    int Width() const override { return container_->Width(); }
    int Height() const override { return container_->Height(); }
    // EInvalidGraphicOperation "Cannot change the Size of a GIF image".
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    // Set, and some frame has a transparent colour.
    bool Transparent() const override;

    void Draw(gui::TCanvas& canvas, const gui::TRect& r) override;
    void LoadFromStream(runtime::TStream& stream) override;
    void SaveToStream(runtime::TStream& stream) override;
    void ReadData(runtime::TStream& stream) override;
    void WriteData(runtime::TStream& stream) override;
    // Both share one container's data.
    bool Equals(const gui::TGraphic& other) const override;
    void SaveToClipboardData() override;
    void LoadFromClipboardData() override;
    // Another GIF shares its data; a bitmap becomes the one frame; nullptr
    // clears.
    void Assign(const runtime::TPersistent* source) override;
    // The image becomes the one frame, with the screen and colours of the
    // frame's image.
    void AssignFrame(const TGifFrame& frame);
    // Appends a frame: another GIF's current frame (sharing its data), a
    // bitmap with its transparent colour, or any other graphic's picture
    // (a transparent one drawn on magenta, which it leaves out); an empty
    // graphic gives an empty frame. Its index.
    int AddFrame(const gui::TGraphic& graphic);
    // Another GIF takes this one; any other graphic takes the current
    // frame's picture (the first frame's when none is current), a bitmap
    // with the frame's transparent colour; an empty image empties it.
    bool CopyInto(gui::TGraphic& dest) const override;

  protected:
    void AssignTo(runtime::TPersistent* dest) const override;

  private:
    // The current frame's picture with the transparent index's pixels in a
    // key colour no palette entry has; the key in `key` (clNone for none).
    gui::TBitmap& FramePicture(int index, gui::TColor& key) const;

    std::unique_ptr<TGifContainer> container_;
    mutable std::unique_ptr<gui::TBitmap> picture_;
    mutable int pictureFrame_ = -1;
    mutable gui::TColor pictureKey_ = gui::clNone;
};

// The clipboard format "GIF Image".
UINT GifClipboardFormat();
// Registers the class for layouts, the "gif" file format and the "GIF
// Image" clipboard format, and the icons' clipboard format beside them.
void RegisterGifPicture();

}  // namespace xc
