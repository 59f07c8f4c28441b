#pragma once

// The decoders documents load pictures with: BMP, JPEG and GIF data into
// the pictures the viewer paints. Nothing here raises: data that cannot be
// read gives null, and the document shows the error picture.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "controls/html/images.h"
#include "controls/html/still_picture.h"

namespace html {

// The picture as the screen shows it (DisplayColorBits): on a screen of
// 256 colours or fewer dithered to its palette (the display palette, or
// the 20 stock colours on a 16-colour screen); on others unchanged when it
// came from 15 bits a pixel or more, else remapped. Takes ownership; the
// mask stays with the picture. Raises on failure (loaders catch it).
std::unique_ptr<TStillPicture> AdaptBitmapToDisplay(std::unique_ptr<TStillPicture> bitmap);

// Every pixel as its nearest display-palette colour (the same colours
// without a display palette), in a new picture of the screen's format.
std::unique_ptr<TStillPicture> RemapToDisplayPalette(std::unique_ptr<TStillPicture> bitmap);

// The kind (SniffImageType) the first bytes of a file say; errors raise.
int SniffImageFile(const std::string& fileName);

// A BMP, JPEG or GIF file (its first frame) as a picture, adapted to the
// screen when asked (a GIF of one image never is); null on any error.
std::unique_ptr<TStillPicture> LoadBitmapFromFile(const std::string& fileName, bool adapt);

// A picture file for a document, adapted to the screen; null on any
// error. kind: 1 in asks for transparency where the lower-left pixel's
// colour is; a ".gif" or ".png" file whose own transparent colour the
// probes find sets it to 2 or 3, transparent where that colour is. With a
// kind other than 0 a picture whose mask cannot be made gives null.
std::unique_ptr<TStillPicture> LoadImageFile(const std::string& fileName, uint8_t& kind);

// BMP or JPEG data from a stream: null for 19 bytes or fewer and for any
// other kind (GIF data included). kind: 1 in asks for a mask from the
// lower-left pixel; JPEG data sets it to 0. Adapted to the screen.
std::unique_ptr<TStillPicture> LoadImageStream(std::string_view bytes, uint8_t& kind);

// A GIF's first frame as a still picture, without its transparency.
std::unique_ptr<TStillPicture> LoadGifFirstFrame(std::string_view bytes);

class TPictureDecoder : public TImageDecoder {
  public:
    std::unique_ptr<THtmlPicture> DecodeGif(std::string_view bytes) override;
    std::unique_ptr<THtmlPicture> DecodeStill(std::string_view bytes) override;
    std::unique_ptr<THtmlPicture> DecodeFile(const std::string& fileName, uint8_t& kind) override;
};

}  // namespace html
