#pragma once

// The reporter's pictures ("VV_Error", "VV_DLL", "VV_BPL", "VV_VCL",
// "VV_PAS", "VV_PLUS", "VV_MINUS"), drawn at build time into the program
// itself, and their drawing with the colour of the top-left pixel left out.

#include <windows.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "gui/handles.h"

namespace crashreport {

struct TPictureData {
    const char* Name;
    int Width;
    int Height;
    // Rows from the top, 0xRRGGBB.
    const uint32_t* Pixels;
};
std::span<const TPictureData> ReporterPictures();

// A device-independent bitmap of the picture; none for an unknown name.
gui::TBitmapHandle LoadReporterPicture(std::string_view name);

// A bitmap drawn with the colour of its top-left pixel transparent: its
// monochrome mask is made once, and each drawing is two plain copies
// (the system's transparent copy costs a good part of a millisecond under
// Wine, more than the rest of a list row's drawing).
class TTransparentPicture {
  public:
    explicit TTransparentPicture(HBITMAP bitmap);
    // Pixels of the transparent colour leave the background as it was.
    void Draw(HDC dc, int x, int y) const;

  private:
    int width_ = 0;
    int height_ = 0;
    // The picture with its transparent pixels black, and the mask: white
    // where the picture is transparent.
    gui::TBitmapHandle colour_;
    gui::TBitmapHandle mask_;
};

// Draws the bitmap at x, y once, as TTransparentPicture does.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y);

}  // namespace crashreport
