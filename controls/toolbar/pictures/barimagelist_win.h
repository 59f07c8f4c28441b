#pragma once

// TBarXImageList: an image list whose images keep full alpha in a
// TDIBList32 strip, stored in layouts as one PNG ("PngDIB"). The class
// library's own store keeps an empty placeholder per image, so counts and
// change links work as for any image list, and every client draws through
// the list's Draw.

#include "controls/toolbar/pictures/diblist.h"
#include "gui/imagelist.h"

namespace toolbar {

class TBarXImageList : public gui::TCustomImageList {
    RUNTIME_CLASS(TBarXImageList)

  public:
    explicit TBarXImageList(runtime::TComponent* owner);
    ~TBarXImageList() override;

    TDIBList32& Strip() { return strip_; }

    // Another TBarXImageList: its size and strip; another image list: its
    // size and images, their alpha recovered; null: no images. One change
    // notice at most.
    void Assign(const runtime::TPersistent* source) override;

    // Changes between the outermost BeginUpdate and EndUpdate are told once,
    // at its end.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();

    // The list's place on its form while designed: Left in the low 16 bits,
    // Top in the high ones; layouts keep them as "Left" and "Top".
    [[nodiscard]] int32_t DesignInfo() const { return designInfo_; }
    void SetDesignInfo(int32_t value) { designInfo_ = value; }

    // The base list's overlays 0..3 are the strip's overlay numbers 1..4.
    void Overlay(int imageIndex, int overlay) override;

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
    // A classic image list takes the images themselves, with their alpha,
    // where its own store would get the empty placeholders.
    void AssignTo(runtime::TPersistent* dest) const override;
    // Older layouts' "Bitmap" data: the images come to the strip from the
    // system image list, their alpha recovered.
    void ReadImages(runtime::TStream& stream) override;
    // Outside an update the strip follows a new Width or Height (losing its
    // images, as the base list does).
    void Changed() override;

  private:
    // The strip follows the list's Width and Height.
    void SyncStripSize();
    void AddPlaceholders(int count);

    TDIBList32 strip_;
    bool imageDataRead_ = false;
    int updateCount_ = 0;
    bool changed_ = false;
    int32_t designInfo_ = 0;
};

}  // namespace toolbar
