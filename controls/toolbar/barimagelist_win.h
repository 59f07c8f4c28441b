#pragma once

// TBarXImageList: an image list whose images keep full alpha in a
// TDIBList32 strip, stored in layouts as one PNG ("PngDIB"). The class
// library's own store keeps an empty placeholder per image, so counts and
// change links work as for any image list, and every client draws through
// the list's Draw.

#include "controls/toolbar/diblist.h"
#include "gui/imagelist.h"

namespace toolbar {

class TBarXImageList : public gui::TCustomImageList {
    RUNTIME_CLASS(TBarXImageList)

  public:
    explicit TBarXImageList(runtime::TComponent* owner);
    ~TBarXImageList() override;

    TDIBList32& Strip() { return strip_; }

    using gui::TCustomImageList::Draw;
    // Enabled images with alpha, in the list's background and blend
    // colours; disabled ones embossed.
    void Draw(gui::TCanvas& canvas, int x, int y, int index, gui::TDrawingStyle style,
              bool enabled = true, int overlay = -1) override;
    void DefineProperties(runtime::TFiler& filer) override;

    // Only the first image data a list reads is applied.
    void LoadPngStrip(runtime::TStream& stream);
    void SavePngStrip(runtime::TStream& stream);

  protected:
    // Older layouts' "Bitmap" data: the images come to the strip from the
    // system image list, their alpha recovered.
    void ReadImages(runtime::TStream& stream) override;

  private:
    // The strip follows the list's Width and Height.
    void SyncStripSize();
    void AddPlaceholders(int count);

    TDIBList32 strip_;
    bool imageDataRead_ = false;
};

}  // namespace toolbar
