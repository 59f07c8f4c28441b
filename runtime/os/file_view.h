#pragma once

// A read-only view of a whole open file, mapped into memory: the file's
// bytes are read where the system caches them, without being copied into
// a buffer of the reader's. The file must not shrink while it is viewed (a
// writer locked out, as by fmShareDenyWrite on Windows).

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include "runtime/os/kernel_handles.h"
#endif

namespace runtime::os {

class TFileView {
  public:
    // Views the file open on `handle` (a THandleStream's handle) from its
    // start. An empty file, or one the system will not map, gives an empty
    // view: the caller reads it as it would without one.
    explicit TFileView(std::intptr_t handle);
    ~TFileView();
    TFileView(const TFileView&) = delete;
    TFileView& operator=(const TFileView&) = delete;

    [[nodiscard]] const char* Data() const { return data_; }
    [[nodiscard]] size_t Size() const { return size_; }
    [[nodiscard]] explicit operator bool() const { return data_ != nullptr; }

  private:
    const char* data_ = nullptr;
    size_t size_ = 0;
#ifdef _WIN32
    TMappingHandle mapping_;
    TMappedView view_;
#endif
};

}  // namespace runtime::os
