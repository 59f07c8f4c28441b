#include "runtime/flush_ahead_stream.h"

#include <system_error>

namespace runtime {

TFlushAheadStream::TFlushAheadStream(THandleStream& file, int64_t flushInterval)
    : file_(file), flushInterval_(flushInterval) {
    try {
        flusher_ = std::thread([this] { RunFlushes(); });
    } catch (const std::system_error&) {
        // No thread to be had: the caller's final flush does all the work.
    }
}

TFlushAheadStream::~TFlushAheadStream() {
    if (!flusher_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    asked_.notify_one();
    flusher_.join();
}

void TFlushAheadStream::RunFlushes() {
    std::unique_lock lock(mutex_);
    for (;;) {
        asked_.wait(lock, [this] { return stopping_ || flushAsked_; });
        if (stopping_) return;
        flushAsked_ = false;
        lock.unlock();
        // A refused flush costs only the head start: the final one is the
        // caller's, and it reports.
        const bool done = file_.FlushToDisk();
        lock.lock();
        if (done) ++flushes_;
    }
}

int64_t TFlushAheadStream::Read(void* buffer, int64_t count) {
    return file_.Read(buffer, count);
}

int64_t TFlushAheadStream::Write(const void* buffer, int64_t count) {
    const int64_t written = file_.Write(buffer, count);
    unflushed_ += written;
    if (unflushed_ >= flushInterval_ && flusher_.joinable()) {
        unflushed_ = 0;
        {
            std::lock_guard lock(mutex_);
            flushAsked_ = true;
        }
        asked_.notify_one();
    }
    return written;
}

int64_t TFlushAheadStream::Seek(int64_t offset, uint16_t origin) {
    return file_.Seek(offset, origin);
}

int TFlushAheadStream::Flushes() const {
    std::lock_guard lock(mutex_);
    return flushes_;
}

}  // namespace runtime
