#pragma once

// JPEG pictures through libjpeg. The library's errors end the decoding
// with an exception instead of ending the process; its warnings (data it
// mends: stray bytes, a file cut short) do not, and the picture shows.

#include <memory>
#include <string_view>

#include "controls/html/still_picture.h"
#include "runtime/exceptions.h"

namespace html {

class EJpegError : public runtime::EInvalidGraphic {
  public:
    using EInvalidGraphic::EInvalidGraphic;
    const char* ClassName() const noexcept override { return "EJpegError"; }
};

// The picture (colour or grey), or EJpegError; data whose header asks for
// more than kMaxStillImagePixels raises before the pixels are allocated.
std::unique_ptr<TStillPicture> DecodeJpeg(std::string_view bytes,
                                          uint64_t pixelBudget = kMaxStillImagePixels);

// The same, null instead of any error.
std::unique_ptr<TStillPicture> LoadJpeg(std::string_view bytes,
                                        uint64_t pixelBudget = kMaxStillImagePixels);

}  // namespace html
