#pragma once

// Image lists whose images come from a bitmap resource of the program: one
// strip of 32-bit images with alpha, side by side, each Width x Height
// (the program's strips are drawn by resources/images/draw_images.py). A
// layout names the resource; the images are loaded once the layout is read.
// Also the classic copy of a PNG image list that the platform's menus and
// tool bar draw from.

#include <string>

#include "controls/toolbar/barimagelist_win.h"
#include "gui/imagelist.h"

namespace ui {

// The platform's menus and tool bar draw from the system image list, where
// a TBarXImageList keeps only empty placeholders: they get a classic list,
// owned by `owner`, that holds the list's images themselves with alpha.
gui::TCustomImageList& ClassicImagesOf(const toolbar::TBarXImageList& images,
                                       runtime::TComponent& owner);

class TResourceImageList : public gui::TCustomImageList {
    RUNTIME_CLASS(TResourceImageList)

  public:
    explicit TResourceImageList(runtime::TComponent* owner);

    const std::string& ResourceName() const { return resourceName_; }
    // Replaces the images with those of the resource (at once, or once the
    // layout is read). EInvalidGraphic when the program has no such
    // bitmap or its width is no multiple of Width.
    void SetResourceName(std::string value);

    void Loaded() override;

  private:
    void LoadImages();
    std::string resourceName_;
};

}  // namespace ui
