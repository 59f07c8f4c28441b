#pragma once

// The 32-bit image on a device context: a top-down DIB section made for the
// screen (0x00RRGGBB pixels, the top row first, the alpha byte free),
// selected into a memory device context of its own while it lives. It is
// the surface of the class library's bitmaps, of the double buffers and of
// pixel work done on what a device context shows.

#include <cstdint>

#include "gui/handles.h"
#include "gui/win.h"

namespace gui {

class TDibSection {
  public:
    TDibSection() = default;
    // Empty when the system has no room for it (or a side is 0 or less).
    TDibSection(int width, int height);
    ~TDibSection();
    TDibSection(TDibSection&& other) noexcept;
    TDibSection& operator=(TDibSection&& other) noexcept;
    TDibSection(const TDibSection&) = delete;
    TDibSection& operator=(const TDibSection&) = delete;

    explicit operator bool() const { return bits_ != nullptr; }
    HDC DC() const { return dc_.Get(); }
    HBITMAP Handle() const { return bitmap_.Get(); }
    // Pixels drawn by GDI show here once GdiFlush() has run.
    uint32_t* Pixels() const { return bits_; }

  private:
    void Release() noexcept;

    TBitmapHandle bitmap_;
    TDCHandle dc_;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

// The header of that form (a top-down 32-bit DIB), for GetDIBits and BMP
// files too.
BITMAPINFO Dib32Info(int width, int height);

// A DIB section of the same form selected into no device context (image
// lists copy their images from such bitmaps); null when there is no room.
TBitmapHandle NewDibSection(int width, int height, uint32_t*& bits);

}  // namespace gui
