// Builds and lays out pages with IMG tags whose pictures come from a fake
// source of arbitrary sizes, zero included: sizing, floats, painting,
// hit tests and animation ticks must hold whatever a decoder hands back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/html/document_test_support.h"
#include "tests/support/fuzz_end.h"

namespace {

// Pictures of the sizes the input names, as a decoder that does not check
// them would hand back.
class TAnySizeDecoder : public html::TImageDecoder {
  public:
    std::unique_ptr<html::THtmlPicture> DecodeGif(std::string_view bytes) override {
        return Make(bytes, true);
    }
    std::unique_ptr<html::THtmlPicture> DecodeStill(std::string_view bytes) override {
        return Make(bytes, false);
    }

  private:
    static std::unique_ptr<html::THtmlPicture> Make(std::string_view bytes, bool gif) {
        if (bytes.size() < 9) return nullptr;
        const auto at = [&](size_t i) { return int32_t(uint8_t(bytes[i])); };
        const int32_t w = (at(4) | at(5) << 8) % 3000, h = (at(6) | at(7) << 8) % 3000;
        const int frames = gif ? 1 + at(8) % 4 : 1;
        return std::make_unique<html::testing::TFakePicture>(w, h, frames, gif, (at(8) & 4) != 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 40) return 0;
    const auto word = [&](size_t i) { return int32_t(data[i] | data[i + 1] << 8); };
    auto page = std::make_unique<html::testing::TPage>();
    TAnySizeDecoder decoder;
    page->List.Decoder = &decoder;
    // Eight pictures "0.gif" .. "7.bmp", each from four bytes of the input
    // (width, height, frames and mask): GIF or BMP by its name.
    for (int i = 0; i < 8; ++i) {
        const char* kind = i % 2 ? "BM89" : "GIF8";
        std::string bytes = std::string(kind) +
                            std::string(reinterpret_cast<const char*>(data) + 4 * i, 4) +
                            char(data[32 + i]);
        page->Images[std::to_string(i) + (i % 2 ? ".bmp" : ".gif")] = bytes;
    }
    page->Images["p.gif"] = "pending";
    const std::string html(reinterpret_cast<const char*>(data) + 40, size - 40);
    html::TSectionList& list = page->List;
    list.Measure = &page->Measure;
    page->Parser.CatchAll = false;
    page->Parser.ParseHtml(html, list, &page->Names);
    for (int32_t width : {1 + word(0) % 1500, 1 + word(2) % 200}) {
        page->Layout(width);
        html::TDisplayList display;
        list.Draw(display, {0, 0, width, 3000}, 6000, 0, 0);
        html::TUrlTarget link;
        (void)list.UrlAt(word(4) % 1600, word(6), link);
        page->Now += 100;
        list.AnimationTick();
    }
    serplow::fuzz::ReachedEnd();
    return 0;
}
