#pragma once

// The zlib failures of every stream and block coder here: EZLibError
// carries zlib's return code and its text; the classes below it tell where
// a failure came from, for the callers that name those classes.

#include <string>

#include "runtime/exceptions.h"

namespace codecs {

// The text of a zlib return code, from "need dictionary" (2) to
// "incompatible version" (-6); "unknown error" for any other.
[[nodiscard]] std::string ZLibErrorText(int code);

// A zlib failure: the message text and zlib's return code.
class EZLibError : public runtime::Exception {
  public:
    // The message is the code's text ("data error" for Z_DATA_ERROR).
    explicit EZLibError(int errorCode);
    EZLibError(int errorCode, std::string message)
        : runtime::Exception(std::move(message)), errorCode_(errorCode) {}

    [[nodiscard]] int ErrorCode() const noexcept { return errorCode_; }
    const char* ClassName() const noexcept override { return "EZLibError"; }

  private:
    int errorCode_;
};

// Raised by the inflating stream.
class EZDecompressionError : public EZLibError {
  public:
    using EZLibError::EZLibError;
    const char* ClassName() const noexcept override { return "EZDecompressionError"; }
};

// Raised by the deflating stream.
class EZCompressionError : public EZLibError {
  public:
    using EZLibError::EZLibError;
    const char* ClassName() const noexcept override { return "EZCompressionError"; }
};

// Raised by the PNG codec: "Compression error: " and the code's text.
class EZlibError : public EZLibError {
  public:
    explicit EZlibError(int errorCode);
    const char* ClassName() const noexcept override { return "EZlibError"; }
};

// Returns `code` when it is not negative; raises EZlibError otherwise.
int ZlibCheck(int code);

}  // namespace codecs
