/*
 * Takes, holds and writes out a single screen picture for the report. CaptureScreen chooses the
 * foreground window's rectangle or its monitor's. It copies the screen there into a bitmap made
 * for a memory context and draws the focus frames and the cursor onto it. Only then does it store
 * the result in the file-level picture. WriteScreenshotPNG reads that bitmap back at 8 bits per
 * pixel with a 256-entry colour table and hands the rows and palette to WritePalettePng.
 * ReleaseScreenshot, and every new capture, drop the held picture.
 */
#include "crashreport/report/screenshot_win.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "crashreport/report/pngwriter.h"
#include "gui/handles.h"
#include "runtime/exceptions.h"
#include "runtime/os/files.h"

namespace crashreport {

namespace {

constexpr COLORREF focusFrameColor = RGB(255, 0, 0);
// The cursor is drawn at this size, whatever its own.
constexpr int cursorSize = 32;
// Used both for the system palette read on palette screens and for the colour table of the 8-bit
// read-back.
constexpr int paletteSize = 256;

// The picture of the report being processed: the bitmap (not selected into
// a context, so it can be read), with the palette of a palette screen.
struct TPicture {
    gui::TBitmapHandle Bitmap;
    gui::TPaletteHandle Palette;
    gui::TDCHandle Memory;
    int Width = 0;
    int Height = 0;
};

// The one picture held; it is null while none is taken or after release.
std::unique_ptr<TPicture> picture;

using MonitorFromWindowProc = HMONITOR(WINAPI*)(HWND, DWORD);
using GetMonitorInfoProc = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);

// The monitor nearest to the window, through the monitor functions where
// the system has them; else the whole desktop.
RECT monitorRect(HWND window) {
    RECT rect{};
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    // Both functions are looked up at run time. The desktop is used when either is absent or when
    // the query fails.
    const auto fromWindow = reinterpret_cast<MonitorFromWindowProc>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "MonitorFromWindow")));
    const auto monitorInfo = reinterpret_cast<GetMonitorInfoProc>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetMonitorInfoA")));
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (fromWindow != nullptr && monitorInfo != nullptr &&
        monitorInfo(fromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
        return info.rcMonitor;
    }
    ::GetWindowRect(::GetDesktopWindow(), &rect);
    return rect;
}

// On a palette screen the picture keeps the system palette's colours.
void selectSystemPalette(TPicture& p, HDC screen) {
    if ((::GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) == 0) return;
    // LOGPALETTE declares a single entry, so the buffer adds room for all 256 entries behind its
    // header.
    std::vector<uint8_t> memory(sizeof(LOGPALETTE) + paletteSize * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(memory.data());
    palette->palVersion = 0x300;
    // This is the count the system actually returned; zero leaves the picture without a palette.
    palette->palNumEntries =
        static_cast<WORD>(::GetSystemPaletteEntries(screen, 0, paletteSize, palette->palPalEntry));
    if (palette->palNumEntries == 0) return;
    p.Palette.Reset(::CreatePalette(palette));
    // The palette is selected into the memory context, which CaptureScreen does before it copies
    // the screen into the bitmap.
    if (p.Palette) {
        ::SelectPalette(p.Memory.Get(), p.Palette.Get(), FALSE);
        ::RealizePalette(p.Memory.Get());
    }
}

// Two red outlines, the second one pixel inside the first, around the
// focused window, in the picture's coordinates.
void frameFocus(HDC dc, DWORD focusThread, const RECT& captured) {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    if (!::GetGUIThreadInfo(focusThread, &gui) || gui.hwndFocus == nullptr) return;
    RECT frame;
    if (!::GetWindowRect(gui.hwndFocus, &frame)) return;
    ::OffsetRect(&frame, -captured.left, -captured.top);
    const gui::TBrushHandle red(::CreateSolidBrush(focusFrameColor));
    ::FrameRect(dc, &frame, red.Get());
    ::InflateRect(&frame, -1, -1);
    ::FrameRect(dc, &frame, red.Get());
}

void drawCursor(HDC dc, const RECT& captured) {
    CURSORINFO cursor{};
    cursor.cbSize = sizeof cursor;
    POINT at;
    if (!::GetCursorInfo(&cursor) || cursor.hCursor == nullptr ||
        (cursor.flags & CURSOR_SHOWING) == 0 || !::GetCursorPos(&at)) {
        return;
    }
    ICONINFO icon{};
    if (!::GetIconInfo(cursor.hCursor, &icon)) return;
    // GetIconInfo hands over copies of the cursor's bitmaps.
    const gui::TBitmapHandle mask(icon.hbmMask), color(icon.hbmColor);
    ::DrawIconEx(dc, at.x - static_cast<int>(icon.xHotspot) - captured.left,
                 at.y - static_cast<int>(icon.yHotspot) - captured.top, cursor.hCursor, cursorSize,
                 cursorSize, 0, nullptr, DI_NORMAL);
}

}  // namespace

bool CaptureScreen(const TVvModuleOptions& options, DWORD focusThread) {
    // Releasing first means that every early false return below leaves no picture held.
    ReleaseScreenshot();
    HWND foreground = ::GetForegroundWindow();
    const bool windowOnly =
        (options.SendFlags() & sfForegroundWindowOnly) != 0 && foreground != nullptr;
    RECT rect{};
    if (windowOnly) {
        if (!::GetWindowRect(foreground, &rect)) return false;
    } else {
        rect = monitorRect(foreground);
    }
    // What the screen shows there, windows above the captured one included.
    const gui::TWindowDC screen(nullptr);
    if (screen.Get() == nullptr) return false;

    auto p = std::make_unique<TPicture>();
    // Clamped to one pixel so that a zero-sized window still gives a bitmap: a window whose left
    // and right are both 10 gives a width of 1.
    p->Width = std::max<int>(rect.right - rect.left, 1);
    p->Height = std::max<int>(rect.bottom - rect.top, 1);
    p->Memory.Reset(::CreateCompatibleDC(screen.Get()));
    p->Bitmap.Reset(::CreateCompatibleBitmap(screen.Get(), p->Width, p->Height));
    // Returning here drops p, so nothing is kept.
    if (!p->Memory || !p->Bitmap) return false;
    selectSystemPalette(*p, screen.Get());
    {
        // The bitmap stays selected only inside this block. Leaving the block deselects it, so
        // WriteScreenshotPNG can read it later.
        const gui::TSelectObject selected(p->Memory.Get(), p->Bitmap.Get());
        // CAPTUREBLT also copies layered windows that lie over the area.
        if (!::BitBlt(p->Memory.Get(), 0, 0, p->Width, p->Height, screen.Get(), rect.left, rect.top,
                      SRCCOPY | CAPTUREBLT)) {
            return false;
        }
        // The frame is drawn before the cursor, so the cursor lies over the frame where the two
        // meet.
        frameFocus(p->Memory.Get(), focusThread, rect);
        drawCursor(p->Memory.Get(), rect);
    }
    picture = std::move(p);
    return true;
}

bool ScreenshotTaken() {
    return picture != nullptr;
}

SIZE ScreenshotSize() {
    return picture ? SIZE{picture->Width, picture->Height} : SIZE{0, 0};
}

void WriteScreenshotPNG(runtime::TStream& stream) {
    if (!picture) throw runtime::EInvalidOperation("No screenshot was taken");
    // Laid out as a BITMAPINFO with room for a full 8-bit colour table, which GetDIBits fills.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[paletteSize];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = picture->Width;
    info.header.biHeight = picture->Height;  // rows from the bottom up
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    // DIB rows are padded to a multiple of four bytes, at one byte per pixel here: a width of 301
    // gives 304, and a width of 1 gives 4.
    const size_t stride = (static_cast<size_t>(picture->Width) + 3) & ~size_t{3};
    std::string rows(stride * picture->Height, '\0');
    // GetDIBits returns the number of rows it copied; fewer than the height, or zero on failure,
    // throws.
    if (::GetDIBits(picture->Memory.Get(), picture->Bitmap.Get(), 0, picture->Height, rows.data(),
                    reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) != picture->Height) {
        throw runtime::EConvertError("The screenshot cannot be read");
    }
    TPalettePicture png;
    png.Width = picture->Width;
    png.Height = picture->Height;
    png.Stride = stride;
    png.BottomUpRows = rows;
    // RGBQUAD stores blue first, so each of the 256 entries is reordered into red, green and blue.
    for (int i = 0; i < paletteSize; ++i) {
        png.Palette[i] = {info.colors[i].rgbRed, info.colors[i].rgbGreen, info.colors[i].rgbBlue};
    }
    WritePalettePng(stream, png);
}

bool SaveScreenshotPNG(const std::u16string& fileName) {
    if (fileName.empty() || !picture) return false;
    try {
        // Made whole first, so a picture that cannot be read leaves no file.
        runtime::TStringStream png;
        WriteScreenshotPNG(png);
        runtime::TFileStream file(fileName, runtime::fmCreate);
        file.WriteBuffer(png.DataString().data(), static_cast<int64_t>(png.DataString().size()));
        return true;
    } catch (const runtime::Exception&) {
        (void)runtime::os::DeleteFile(fileName);
        return false;
    }
}

void ReleaseScreenshot() {
    picture.reset();
}

}  // namespace crashreport
