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

// Draws the bitmap at x, y: pixels of the top-left pixel's colour leave the
// background as it was.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y);

}  // namespace crashreport
