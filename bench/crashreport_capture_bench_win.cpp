// Taking the screen's picture and writing it as PNG, as a report does, on
// the display Wine runs on (Xvfb at 1280 x 1024 for the figures). An empty
// Xvfb screen compresses to almost nothing, so the PNG writer is also
// measured on a desktop-like picture of the same size. Measure with:
//
//   cmake --build build/windows --target crashreport_capture_bench
//   DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/crashreport_capture_bench.exe

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "crashreport/report/pngwriter.h"
#include "crashreport/report/screenshot_win.h"
#include "crashreport_desktop.h"

namespace {

constexpr int rounds = 10;

double milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

}  // namespace

int main() {
    crashreport::TVvModuleOptions options("bench.exe", false);
    double capture = 1e9, png = 1e9;
    size_t bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        if (!crashreport::CaptureScreen(options, ::GetCurrentThreadId())) {
            std::fprintf(stderr, "no picture: is there a display?\n");
            return 1;
        }
        capture = std::min(capture, milliseconds(start));
        start = std::chrono::steady_clock::now();
        runtime::TStringStream stream;
        crashreport::WriteScreenshotPNG(stream);
        png = std::min(png, milliseconds(start));
        bytes = stream.DataString().size();
        crashreport::ReleaseScreenshot();
    }
    const SIZE size{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};

    const std::string rows = bench::DesktopRows(size.cx, size.cy);
    const crashreport::TPalettePicture desktop = bench::DesktopPicture(size.cx, size.cy, rows);
    double desktopPng = 1e9;
    size_t desktopBytes = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        runtime::TStringStream stream;
        crashreport::WritePalettePng(stream, desktop);
        desktopPng = std::min(desktopPng, milliseconds(start));
        desktopBytes = stream.DataString().size();
    }

    std::printf("screen                       %ld x %ld\n", size.cx, size.cy);
    std::printf("capture                      %8.1f ms\n", capture);
    std::printf("PNG of the screen (8 bits)   %8.1f ms  %8.0f KB\n", png, bytes / 1024.0);
    std::printf("PNG of a desktop-like one    %8.1f ms  %8.0f KB\n", desktopPng,
                desktopBytes / 1024.0);
    std::printf("capture and desktop PNG      %8.1f ms   (aim: under 400 ms)\n",
                capture + std::max(png, desktopPng));
    return 0;
}
