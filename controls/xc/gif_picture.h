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
    // Appends a frame of the graphic's picture; its index.
    int AddFrame(const gui::TGraphic& graphic);

  private:
    // The current frame's picture with the transparent index's pixels in a
    // key colour no palette entry has; the key in `key` (clNone for none).
    gui::TBitmap& FramePicture(int index, gui::TColor& key);

    std::unique_ptr<TGifContainer> container_;
    std::unique_ptr<gui::TBitmap> picture_;
    int pictureFrame_ = -1;
    gui::TColor pictureKey_ = gui::clNone;
};

// The clipboard format "GIF Image".
UINT GifClipboardFormat();
// Registers the class for layouts and the "gif" file format.
void RegisterGifPicture();

}  // namespace xc
