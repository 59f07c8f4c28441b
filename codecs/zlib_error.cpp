/*
 * Maps zlib return codes to fixed texts through a small table searched in order, and builds the
 * exception messages from those texts; ZlibCheck turns only negative codes into an EZlibError.
 */
#include "codecs/zlib_error.h"

#include <zlib.h>

#include <array>

namespace codecs {

namespace {

struct ZLibCodeText {
    int code;
    const char* text;
};

constexpr std::array<ZLibCodeText, 9> kZLibCodeTexts{{
    {Z_NEED_DICT, "need dictionary"},
    {Z_STREAM_END, "stream end"},
    {Z_OK, "ok"},
    {Z_ERRNO, "file error"},
    {Z_STREAM_ERROR, "stream error"},
    {Z_DATA_ERROR, "data error"},
    {Z_MEM_ERROR, "insufficient memory"},
    {Z_BUF_ERROR, "buffer error"},
    {Z_VERSION_ERROR, "incompatible version"},
}};
// Checks the two end rows against zlib's codes (2 and -6), so a zlib whose code numbers differ
// fails to build instead of giving wrong texts.
static_assert(Z_NEED_DICT == 2 && Z_VERSION_ERROR == -6, "zlib's codes as the texts expect");

}  // namespace

std::string ZLibErrorText(int code) {
    for (const ZLibCodeText& row : kZLibCodeTexts) {
        if (row.code == code) return row.text;
    }
    return "unknown error";
}

EZLibError::EZLibError(int errorCode)
    : runtime::Exception(ZLibErrorText(errorCode)), errorCode_(errorCode) {}

EZlibError::EZlibError(int errorCode)
    : EZLibError(errorCode, "Compression error: " + ZLibErrorText(errorCode)) {}

int ZlibCheck(int code) {
    // Positive codes such as Z_STREAM_END (1) and Z_NEED_DICT (2) pass through unchanged; only
    // codes below zero raise.
    if (code < 0) throw EZlibError(code);
    return code;
}

}  // namespace codecs
