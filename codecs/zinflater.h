#pragma once

// An inflater fed in pieces: deflate data in a zlib stream, raw, or in gzip
// members one after the other, inflated into the caller's buffer as its
// pieces come (a response body as it arrives, in whatever splits), with
// zlib's reason when the data is damaged.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace codecs {

enum class TInflateFormat {
    // gzip members one after the other; bytes after the last are dropped.
    Gzip,
    // A zlib stream, or raw deflate data as some writers send it: the
    // first two bytes tell which. Bytes after the data are dropped.
    ZlibOrRaw,
};

class TZInflater {
  public:
    explicit TZInflater(TInflateFormat format);
    ~TZInflater();
    TZInflater(const TZInflater&) = delete;
    TZInflater& operator=(const TZInflater&) = delete;

    // Inflates from `input`, which it advances past the bytes taken, into
    // `output`, up to `room` bytes; `written` tells how many. When it fills
    // the room, zlib may hold more output: call again, with no more input
    // if need be. False, with Error() set, when the data is damaged.
    [[nodiscard]] bool Inflate(std::string_view& input, char* output, size_t room, size_t& written);
    // Some of the body was given.
    bool Started() const { return state_ != TState::Start || !head_.empty(); }
    // The coded data is whole: what follows is dropped.
    bool Ended() const { return state_ == TState::Between || state_ == TState::Done; }
    // zlib's reason for a failure.
    const std::string& Error() const { return error_; }

  private:
    enum class TState {
        Start,    // the first two bytes, which tell the format
        Inside,   // the coded data
        Between,  // a gzip member ended: another one, or the end
        Done,     // the coded data ended
    };
    struct TZlib;

    // Gathers the two bytes that start the data or a gzip member into
    // head_; false while they are not all there.
    bool GatherHead(std::string_view& input);
    // Starts zlib on the format head_ shows (Start), or a next gzip member
    // or the end (Between).
    bool Begin();

    const TInflateFormat format_;
    std::unique_ptr<TZlib> zlib_;
    TState state_ = TState::Start;
    // The bytes that start the data or a member, held until both are here,
    // then given to zlib before the rest.
    std::string head_;
    size_t headGiven_ = 0;
    std::string error_;
};

}  // namespace codecs
