// The HTML viewer's pictures, beside Debian's libraries in the same run:
//   - a 100-frame 400 x 300 animated GIF (written by giflib): ours loads it
//     as the viewer's picture and steps through every frame, composing
//     each as it shows; giflib's DGifSlurp only decodes the frames' indices;
//   - a 2-megapixel colour JPEG (1,632 x 1,224, made by libjpeg): ours
//     decodes it into the viewer's pixels through libjpeg; the peer is a
//     bare libjpeg decode into RGB rows.
//
//   html_images_bench [runs]
//
// Prints the median time of each and the ratio ours / peer. Measure in a
// tree without sanitizers (see CMakeLists.txt here).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "bench/loadavg.h"
#include "bench/median.h"
#include "controls/html/gif_picture.h"
#include "controls/html/jpeg_picture.h"
#include "controls/html/jpeg_test_support.h"
#include "tests/oracles/giflib_support.h"

namespace {

void Report(const char* what, double ours, const char* peer, double theirs) {
    std::printf("%-40s ours %8.1f ms   %-9s %8.1f ms   ratio %.2f\n", what, ours * 1000, peer,
                theirs * 1000, ours / theirs);
}

// A ball moving over a gradient: every frame redraws a band of the
// screen, every tenth the whole of it.
std::string MakeAnimation(int frames, int w, int h) {
    oracles::GifFile file;
    file.width = w;
    file.height = h;
    file.loopCount = 0;
    for (int i = 0; i < 256; ++i)
        file.globalColours.insert(file.globalColours.end(),
                                  {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    for (int f = 0; f < frames; ++f) {
        oracles::GifFrame frame;
        const bool whole = f % 10 == 0;
        frame.width = w;
        frame.height = whole ? h : h / 3;
        frame.top = whole ? 0 : (f * 7) % (h - h / 3);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const int cx = (f * 5) % w, cy = (f * 3) % h;
                const int d = (x - cx) * (x - cx) + (frame.top + y - cy) * (frame.top + y - cy);
                frame.pixels.push_back(d < 1600 ? uint8_t(200 + f % 8)
                                                : uint8_t((x + frame.top + y) / 3));
            }
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.DelayTime = 4;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        frame.control = gcb;
        file.frames.push_back(std::move(frame));
    }
    return oracles::GiflibWrite(file);
}

void BenchGif(int runs) {
    const std::string file = MakeAnimation(100, 400, 300);
    std::printf("GIF: 100 frames of 400 x 300, %.1f MB\n", double(file.size()) / 1e6);
    bool single = true;
    if (!html::TGifPicture::LoadGifFromStream(file, single) || !oracles::GiflibRead(file)) {
        std::fprintf(stderr, "GIF: a decoder refused the file\n");
        std::exit(1);
    }
    const double ours = bench::MedianSeconds(runs, [&] {
        bool one = true;
        auto gif = html::TGifPicture::LoadGifFromStream(file, one);
        uint32_t now = 0;
        gif->SetAnimating(true, now);
        for (int i = 0; i < gif->FrameCount(); ++i) {
            (void)gif->FrameAt(gif->CurrentFrame());
            now += 1000;
            gif->Tick(now);
        }
    });
    const double peer = bench::MedianSeconds(runs, [&] { (void)oracles::GiflibRead(file); });
    Report("load and play a 100-frame GIF", ours, "DGifSlurp", peer);
}

// A bare libjpeg decode into RGB rows, the peer's whole work.
size_t BareJpegDecode(const std::string& data) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<JSAMPLE> image(size_t(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &image[size_t(info.output_scanline) * info.output_width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image.size();
}

void BenchJpeg(int runs) {
    const std::string file = html::testing::MakeJpeg(1632, 1224, false, false, 85);
    std::printf("JPEG: 1632 x 1224 colour, %.1f MB\n", double(file.size()) / 1e6);
    if (!html::LoadJpeg(file)) {
        std::fprintf(stderr, "JPEG: ours refused the file\n");
        std::exit(1);
    }
    // Ours and the peer alternate, so that the machine's load falls on both
    // alike.
    std::vector<double> ours, peer;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(bench::MedianSeconds(1, [&] { (void)html::LoadJpeg(file); }));
        peer.push_back(bench::MedianSeconds(1, [&] { (void)BareJpegDecode(file); }));
    }
    Report("decode a 2-megapixel JPEG", bench::Summarise(ours).median, "libjpeg",
           bench::Summarise(peer).median);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    std::printf("load %s\n", bench::LoadAverage().c_str());
    BenchGif(runs);
    BenchJpeg(runs);
    return 0;
}
