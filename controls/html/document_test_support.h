#pragma once

// Builds a page the way the viewer will (parse, then lay out to a width
// with the fixed test metrics) for the document's tests, fuzz targets,
// benchmark and tool.

#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "controls/html/builder.h"

namespace html::testing {

// A picture of a given size and frame count; while it animates, each 100 ms
// of the clock shows the next frame.
class TFakePicture : public THtmlPicture {
  public:
    TFakePicture(int32_t w, int32_t h, int frames, bool gif, bool mask)
        : w_(w), h_(h), frames_(frames), gif_(gif), mask_(mask) {}
    int32_t Width() const override { return w_; }
    int32_t Height() const override { return h_; }
    bool IsGif() const override { return gif_; }
    int FrameCount() const override { return frames_; }
    int CurrentFrame() const override { return frame_; }
    void SetCurrentFrame(int frame) override { frame_ = frame; }
    void SetAnimating(bool on, uint32_t now) override {
        animating_ = on;
        last_ = now;
    }
    bool Tick(uint32_t now) override {
        if (!animating_ || frames_ < 2 || now - last_ < 100) return false;
        last_ = now;
        frame_ = (frame_ + 1) % frames_;
        return true;
    }
    bool HasMask() const override { return mask_; }
    bool MakeTransparencyMask() override { return mask_ = true; }
    std::unique_ptr<THtmlPicture> Copy() const override {
        return std::make_unique<TFakePicture>(*this);
    }

  private:
    int32_t w_, h_;
    int frames_;
    bool gif_, mask_;
    int frame_ = 0;
    bool animating_ = false;
    uint32_t last_ = 0;
};

// Decodes the fake image data the tests write: "BM 40x10" (a still) and
// "GIF89a 40x10 3 t" (a GIF of 3 frames, "t" when transparent). Counts
// what it decodes.
class TFakeDecoder : public TImageDecoder {
  public:
    std::unique_ptr<THtmlPicture> DecodeGif(std::string_view bytes) override {
        return Decode(bytes, true);
    }
    std::unique_ptr<THtmlPicture> DecodeStill(std::string_view bytes) override {
        return Decode(bytes, false);
    }
    int Decoded = 0;

  private:
    std::unique_ptr<THtmlPicture> Decode(std::string_view bytes, bool gif) {
        const std::string text(bytes);
        int w = 0, h = 0, frames = 1;
        char t = 0;
        const char* format = text.rfind("GIF", 0) == 0 ? "%*s %dx%d %d %c" : "%*s %dx%d";
        if (sscanf(text.c_str(), format, &w, &h, &frames, &t) < 2 || w <= 0 || h <= 0)
            return nullptr;
        ++Decoded;
        const bool isGif = gif && text.rfind("GIF", 0) == 0;
        return std::make_unique<TFakePicture>(w, h, isGif ? frames : 1, isGif, isGif && t == 't');
    }
};

struct TPage {
    TPage() {
        List.Decoder = &Decoder;
        List.Cache = &Cache;
        List.Clock = [this] { return Now; };
        List.OnImageRequest = [this](std::string_view name, std::string& data) {
            const auto it = Images.find(std::string(name));
            if (it == Images.end()) return TSectionList::TImageRequest::None;
            if (it->second == "pending") return TSectionList::TImageRequest::Pending;
            data = it->second;
            return TSectionList::TImageRequest::Data;
        };
    }

    // Declared first: the document releases its pictures into it.
    TStringBitmapList Cache;
    TFakeDecoder Decoder;
    // The data the image request handler serves by name ("pending" leaves
    // an image pending); other names fail to load.
    std::map<std::string, std::string> Images;
    TSectionList List;
    // The animations' clock.
    uint32_t Now = 0;
    TFakeMeasure Measure;
    TNameList Names;
    ThlParser Parser;
    int32_t Height = 0;
    int32_t MaxWidth = 0;

    // Lays the page out again at another width.
    void Layout(int32_t width) {
        MaxWidth = 0;
        int32_t curs = 0;
        Height = List.DoLogic(Measure, 0, width, MaxWidth, curs);
    }
};

// width 0: parse only.
inline std::unique_ptr<TPage> BuildPage(std::string_view html, int32_t width, bool catchAll = false,
                                        std::map<std::string, std::string> images = {}) {
    auto page = std::make_unique<TPage>();
    page->Images = std::move(images);
    page->List.Measure = &page->Measure;
    page->Parser.CatchAll = catchAll;
    page->Parser.ParseHtml(html, page->List, &page->Names);
    if (width > 0) page->Layout(width);
    return page;
}

// The layout dump, the height and widest line, and the display list of the
// whole page.
inline std::string LayoutDump(TPage& page) {
    std::string out = DumpLayout(page.List) + "height " + std::to_string(page.Height) + " max " +
                      std::to_string(page.MaxWidth) + "\n";
    TDisplayList display;
    page.List.Draw(display, {0, 0, 32000, INT_MAX / 2}, 6000, 0, 0);
    return out + display.Dump();
}

}  // namespace html::testing
