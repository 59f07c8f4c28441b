// The XC GIF container beside Debian's giflib in the same run:
//   - a 1024 x 768 picture of 256 colours and a 100-frame 320 x 240
//     animation, both written by giflib: loading them with every frame
//     decoded, ours against giflib's DGifSlurp;
//   - writing the same frames: ours (LZW-encoding each frame's indices)
//     against giflib's, with the sizes of both files.
//
//   xc_gif_bench [runs]
//
// Prints the median time of each, the ratio ours / peer, and the sizes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/median.h"
#include "controls/xc/gif_image.h"
#include "runtime/streams.h"
#include "tests/oracles/giflib_support.h"

namespace {

void Report(const char* what, double ours, double theirs) {
    std::printf("%-28s ours %8.1f ms   giflib %8.1f ms   ratio %.2f\n", what, ours * 1000,
                theirs * 1000, ours / theirs);
}

// Smooth bands with a little noise: what a reduced photo looks like.
std::vector<uint8_t> Indices(int w, int h, int seed) {
    std::mt19937 rng{uint32_t(seed)};
    std::vector<uint8_t> v(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[size_t(y) * size_t(w) + size_t(x)] =
                uint8_t((x / 5 + y / 7 + seed * 3 + (rng() % 4 == 0 ? rng() % 3 : 0)) & 0xFF);
    return v;
}

oracles::GifFile Picture(int w, int h, int frames) {
    oracles::GifFile file;
    file.width = w;
    file.height = h;
    for (int i = 0; i < 256; ++i)
        file.globalColours.insert(file.globalColours.end(),
                                  {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    if (frames > 1) file.loopCount = 0;
    for (int f = 0; f < frames; ++f)
        file.frames.push_back({0, 0, w, h, false, Indices(w, h, f), {}, std::nullopt});
    return file;
}

// The frames as 8-bit bitmaps with the file's colours.
std::vector<xc::TDibBitmap> Bitmaps(const oracles::GifFile& file) {
    std::vector<xc::TDibBitmap> bitmaps;
    for (const auto& f : file.frames) {
        xc::TDibBitmap b(f.width, f.height, 8);
        b.Colors.resize(256);
        for (size_t i = 0; i < 256; ++i)
            b.Colors[i] = {file.globalColours[3 * i + 2], file.globalColours[3 * i + 1],
                           file.globalColours[3 * i]};
        for (int y = 0; y < f.height; ++y)
            std::copy_n(&f.pixels[size_t(y) * size_t(f.width)], f.width, b.Row(y));
        bitmaps.push_back(std::move(b));
    }
    return bitmaps;
}

void Measure(const char* name, const oracles::GifFile& file, int runs) {
    const std::string bytes = oracles::GiflibWrite(file);
    const double loadOurs = bench::MedianSeconds(runs, [&] {
        xc::TGifContainer gif;
        runtime::TStringStream in(bytes);
        gif.DecodeStream(int64_t(bytes.size()), in, false);
        for (const auto& f : gif.Frames()) (void)f->DecodedBitmap();
    });
    const double loadTheirs = bench::MedianSeconds(runs, [&] { (void)oracles::GiflibRead(bytes); });
    Report((std::string(name) + ": load").c_str(), loadOurs, loadTheirs);

    const std::vector<xc::TDibBitmap> bitmaps = Bitmaps(file);
    std::string written;
    const double saveOurs = bench::MedianSeconds(runs, [&] {
        xc::TGifContainer gif;
        for (const auto& b : bitmaps) gif.AddFrame(b);
        gif.Loops = bitmaps.size() > 1;
        gif.Repeats = 0;
        runtime::TStringStream out;
        gif.EncodeStream(out, false);
        written = out.DataString();
    });
    const double saveTheirs = bench::MedianSeconds(runs, [&] { (void)oracles::GiflibWrite(file); });
    Report((std::string(name) + ": save").c_str(), saveOurs, saveTheirs);
    std::printf("%-28s ours %8zu bytes giflib %8zu bytes ratio %.3f\n",
                (std::string(name) + ": size").c_str(), written.size(), bytes.size(),
                double(written.size()) / double(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Measure("1024 x 768", Picture(1024, 768, 1), runs);
    Measure("100 frames 320 x 240", Picture(320, 240, 100), runs);
    return 0;
}
