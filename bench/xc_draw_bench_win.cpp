// The keyed paint beside the platform's own in the same run: the sign-up
// dialog's banner (276 x 110, magenta where it is transparent), read from
// its layout, drawn stretched x2 onto a 552 x 220 bitmap 1,000 times by
// PaintBitmapKeyed and by TransparentBlt; then the pixels both left are
// compared.
//
//   cmake --build build/windows --target xc_draw_bench
//   DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/xc_draw_bench.exe [runs]
//
// Prints the median time of each, the ratio ours / platform and the number
// of pixels where the two pictures differ.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/median.h"
#include "controls/xc/gif_picture.h"
#include "controls/xc/keyed_draw.h"
#include "gui/graphics.h"
#include "gui/init.h"
#include "runtime/streams.h"

namespace {

constexpr int kDraws = 1000;
constexpr gui::TColor kMagenta = gui::RGBColor(255, 0, 255);

// The bytes of the banner's "Picture.Data" in the layout: the class name,
// then the GIF with its size in front.
std::string LayoutPictureData(const char* layout) {
    std::ifstream in(layout);
    std::string line;
    std::string hex;
    bool inData = false;
    while (std::getline(in, line)) {
        if (!inData) {
            inData = line.find("Picture.Data = {") != std::string::npos;
            continue;
        }
        for (char c : line)
            if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
        if (line.find('}') != std::string::npos) break;
    }
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

void Fill(gui::TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint32_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) row[x] = 0xFF000000u | uint32_t(x * 3 ^ y * 5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    gui::init();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string data = LayoutPictureData(SERPLOW_SIGNUP_LAYOUT);
    const size_t nameLength = data.empty() ? 0 : size_t(uint8_t(data[0]));
    if (data.size() < 1 + nameLength + 4) {
        std::fprintf(stderr, "no banner in %s\n", SERPLOW_SIGNUP_LAYOUT);
        return 1;
    }
    runtime::TStringStream in(data.substr(1 + nameLength));
    xc::TGIFImage banner;
    banner.ReadData(in);

    // The banner as a bitmap with its transparent pixels magenta, as the
    // layout's palette has them.
    gui::TBitmap source(banner.Width(), banner.Height());
    banner.SetTransparent(false);
    banner.Draw(source.Canvas(), {0, 0, banner.Width(), banner.Height()});
    const int w = 2 * source.Width();
    const int h = 2 * source.Height();

    gui::TBitmap ours(w, h);
    gui::TBitmap theirs(w, h);
    Fill(ours);
    Fill(theirs);
    const double oursSeconds = bench::MedianSeconds(runs, [&] {
        for (int i = 0; i < kDraws; ++i)
            xc::PaintBitmapKeyed(ours.Canvas(), 0, 0, w, h, source, 0, 0, 0, 0, kMagenta);
        GdiFlush();
    });
    const double theirsSeconds = bench::MedianSeconds(runs, [&] {
        HDC target = theirs.Canvas().Handle();
        HDC from = source.Canvas().Handle();
        SetStretchBltMode(target, STRETCH_DELETESCANS);
        for (int i = 0; i < kDraws; ++i)
            TransparentBlt(target, 0, 0, w, h, from, 0, 0, source.Width(), source.Height(),
                           RGB(255, 0, 255));
        GdiFlush();
    });

    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((ours.ScanLine(y)[x] & 0xFFFFFF) != (theirs.ScanLine(y)[x] & 0xFFFFFF)) ++differing;
    std::printf("banner %dx%d stretched to %dx%d, %d draws, median of %d runs\n", source.Width(),
                source.Height(), w, h, kDraws, runs);
    std::printf("PaintBitmapKeyed %8.1f ms   TransparentBlt %8.1f ms   ratio %.2f\n",
                oursSeconds * 1000, theirsSeconds * 1000, oursSeconds / theirsSeconds);
    std::printf("pixels that differ: %d of %d\n", differing, w * h);
    return 0;
}
