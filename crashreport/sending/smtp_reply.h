#pragma once

// The reply of an SMTP server, read line by line from any split of the
// bytes: lines "NNN-text" go on, a line "NNN text" or "NNN" ends the reply.

#include <cstddef>
#include <string>
#include <string_view>

namespace crashreport {

// A reply longer than this is a protocol error, whatever the server means.
inline constexpr size_t kMaxSmtpReplySize = 64 * 1024;

class TSmtpReplyReader {
  public:
    enum class TState { Reading, Done, Failed };

    // Takes bytes up to the end of the reply and returns how many it took;
    // the rest belongs to what follows. Takes nothing once done or failed.
    size_t Feed(std::string_view bytes);

    TState State() const { return state_; }
    // The three-digit code, once done.
    int Code() const { return code_; }
    // The reply's lines as received, line breaks included.
    const std::string& Text() const { return text_; }
    // Why the reply is not one, once failed.
    const std::string& Error() const { return error_; }

  private:
    // Checks a whole line (without its line break); true when it ends the reply.
    bool TakeLine(std::string_view line);
    void Fail(std::string why);

    TState state_ = TState::Reading;
    std::string text_;
    std::string line_;
    std::string error_;
    int code_ = 0;
};

}  // namespace crashreport
