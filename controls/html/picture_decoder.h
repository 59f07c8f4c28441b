#pragma once

// The decoders documents load pictures with: BMP, JPEG and GIF data into
// the pictures the viewer paints. Nothing here raises: data that cannot be
// read gives null, and the document shows the error picture.

#include <cstdint>
#include <memory>
#include <string_view>

#include "controls/html/images.h"
#include "controls/html/still_picture.h"

namespace html {

// BMP or JPEG data from a stream: null for 19 bytes or fewer and for any
// other kind (GIF data included). kind: 1 in asks for a mask from the
// lower-left pixel; JPEG data sets it to 0.
std::unique_ptr<TStillPicture> LoadImageStream(std::string_view bytes, uint8_t& kind);

// A GIF's first frame as a still picture, without its transparency.
std::unique_ptr<TStillPicture> LoadGifFirstFrame(std::string_view bytes);

class TPictureDecoder : public TImageDecoder {
  public:
    std::unique_ptr<THtmlPicture> DecodeGif(std::string_view bytes) override;
    std::unique_ptr<THtmlPicture> DecodeStill(std::string_view bytes) override;
};

}  // namespace html
