#pragma once

// Caps on what a picture can make the HTML viewer's picture code allocate.

#include <cstdint>

namespace html {

// Index pixels of all images of one GIF together (one byte each). Images
// beyond it end the decoding; a first image beyond it is an error.
inline constexpr uint64_t kMaxGifDecodedPixels = uint64_t{1} << 26;

// Pixels of the logical screen (4096 x 4096): a frame is composed on a
// canvas of that size (4 bytes a pixel and a mask byte), and an animation
// holds at most two of them whatever its number of frames. A larger screen
// is refused as soon as it is read.
inline constexpr uint64_t kMaxGifScreenPixels = uint64_t{1} << 24;

// Pixels of all frames together when every frame is composed at once
// (TGif::BuildFrames); an animation shown frame by frame needs no such cap.
inline constexpr uint64_t kMaxGifFramePixels = uint64_t{1} << 25;

}  // namespace html

namespace html {

// Lengths a page states (WIDTH, HEIGHT, SIZE, HSPACE, VSPACE, START, ...)
// are clamped before layout sees them, so that the sums the layout forms
// (a line of objects, a float stack, a block's height) stay far inside
// 32 bits: 2^15 objects of kMaxPageLength fit in 2^31.
inline constexpr int kMaxPageLength = 30000;
// Margins of the document (MARGINWIDTH, MARGINHEIGHT).
inline constexpr int kMaxPageMargin = 200;
// List numbers (OL START, counters): a list of kMaxListNumber items is
// far beyond a page, and its numbers still print in a few characters.
inline constexpr int kMaxListNumber = 1000000000;

// Nested lists, BLOCKQUOTE, CENTER and DIV deeper than this are read as if
// at this depth, so a page of nested tags costs no deeper recursion.
inline constexpr int kMaxNesting = 64;
// The form controls a page may make: each visible one is a window, and a
// process has a limited number of those.
inline constexpr size_t kMaxFormControls = 1000;

// Include texts handed back by OnInclude: their bytes join the document.
inline constexpr size_t kMaxIncludeText = size_t{1} << 24;
// A SCRIPT body handed to the script handler; the rest is read past.
inline constexpr size_t kMaxScriptText = size_t{1} << 24;

}  // namespace html

namespace html {

// Positions in a laid-out document (Y down the page, X along a line) stop
// growing here, so no sum of heights or widths leaves 32 bits however many
// objects of kMaxPageLength a page stacks.
inline constexpr int32_t kMaxLayoutPosition = 1 << 30;

// a + b, held below kMaxLayoutPosition.
inline int32_t LayoutAdd(int64_t a, int64_t b) {
    const int64_t sum = a + b;
    return static_cast<int32_t>(sum < kMaxLayoutPosition ? sum : kMaxLayoutPosition);
}

}  // namespace html
