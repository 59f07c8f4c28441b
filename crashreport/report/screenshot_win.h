#pragma once

// The picture of the screen a report can carry: taken once per report
// before the report is shown, written as an 8-bit PNG when the report is
// sent, and released at the end of every report. One picture at a time,
// for the report being processed.

#include <windows.h>

#include <string>

#include "crashreport/options/options.h"
#include "runtime/streams.h"

namespace crashreport {

// Takes the picture: with SendFlags 0x20 the foreground window, else the
// monitor nearest to it (the whole desktop where the system has no monitor
// functions). The window with the keyboard focus in `focusThread` is framed
// in red and the mouse cursor is drawn where it is. A picture taken before
// is released first. False, with nothing held, when it cannot be taken.
bool CaptureScreen(const TVvModuleOptions& options, DWORD focusThread);

// Whether a picture is held, and its size.
[[nodiscard]] bool ScreenshotTaken();
[[nodiscard]] SIZE ScreenshotSize();

// The picture as PNG: 8 bits per pixel with the colour table the system
// gives the bitmap read at 8 bits. EInvalidOperation without a picture;
// EConvertError when the system cannot read the bitmap.
void WriteScreenshotPNG(runtime::TStream& stream);
// Writes the PNG file when a picture is held and the name is not empty.
// False, leaving no file, when it cannot be written.
bool SaveScreenshotPNG(const std::u16string& fileName);

void ReleaseScreenshot();

}  // namespace crashreport
