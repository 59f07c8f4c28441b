#pragma once

// A file stream whose writes go straight to the file while a thread of its
// own has the system write what is there through to the disk every
// FlushInterval bytes, beside the writing: the disk works while the caller
// makes the rest of the file, and the flush the caller makes at the end
// finds little left to write. The data is on the disk only after that final
// flush; the ones on the way only start it early.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "runtime/streams.h"

namespace runtime {

class TFlushAheadStream : public TStream {
  public:
    static constexpr int64_t DefaultFlushInterval = int64_t(32) << 20;

    // Works on `file`, which outlives this stream.
    explicit TFlushAheadStream(THandleStream& file, int64_t flushInterval = DefaultFlushInterval);
    // Waits for a flush under way.
    ~TFlushAheadStream() override;
    TFlushAheadStream(const TFlushAheadStream&) = delete;
    TFlushAheadStream& operator=(const TFlushAheadStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, uint16_t origin) override;

    // Flushes done so far.
    [[nodiscard]] int Flushes() const;

  private:
    void RunFlushes();

    THandleStream& file_;
    const int64_t flushInterval_;
    int64_t unflushed_ = 0;  // written since the last flush was asked for
    mutable std::mutex mutex_;
    std::condition_variable asked_;
    bool flushAsked_ = false;
    bool stopping_ = false;
    int flushes_ = 0;
    std::thread flusher_;
};

}  // namespace runtime
