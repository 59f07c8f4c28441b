#pragma once

// TPNGBitmap: the picture class of PNG files, holding one 32-bit image with
// alpha and always drawn transparently, blended and smoothed into its
// rectangle; and the toolbar library's start-up, which registers it for
// the extension "png".

#include <memory>

#include "controls/toolbar/pictures/dib32.h"
#include "gui/graphic.h"

namespace toolbar {

inline constexpr const char* SPngDescription = "Portable network graphic images";

class TPNGBitmap : public gui::TGraphic {
    RUNTIME_CLASS(TPNGBitmap)

  public:
    TPNGBitmap();
    ~TPNGBitmap() override;

    void Assign(const runtime::TPersistent* source) override;
    void Draw(gui::TCanvas& canvas, const gui::TRect& r) override;
    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    bool Transparent() const override { return true; }
    void SetTransparent(bool value) override;
    // Negative sizes count as 0; a new size makes a new, clear image.
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    void LoadFromStream(runtime::TStream& stream) override;
    // Nothing without an image; "Invalid image dimensions" for an empty one.
    void SaveToStream(runtime::TStream& stream) override;

    // Null until the picture has a size or pixels.
    const TDIB32* Image() const { return image_.get(); }

  private:
    void Resize(int width, int height);

    std::unique_ptr<TDIB32> image_;
};

// The "png" picture format joins and leaves the pictures' file formats
// (the library's init() and shutdown() do both).
void RegisterPngPicture();
void UnregisterPngPicture();

}  // namespace toolbar
