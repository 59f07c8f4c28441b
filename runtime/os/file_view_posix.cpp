/*
 * Maps a regular file read-only with mmap, leaves the view empty for anything else, and unmaps it
 * on destruction.
 */
#include <sys/mman.h>
#include <sys/stat.h>

#include "runtime/os/file_view.h"

namespace runtime::os {

TFileView::TFileView(std::intptr_t handle) {
    const int fd = static_cast<int>(handle);
    struct stat info;
    // A pipe, a device or an empty file gives no view, since mmap refuses zero bytes.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return;
    const auto size = static_cast<size_t>(info.st_size);
    // Every page at once: the whole file is read, front to back.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED) return;
    (void)::madvise(mapped, size, MADV_SEQUENTIAL);
    data_ = static_cast<const char*>(mapped);
    size_ = size;
}

TFileView::~TFileView() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
}

}  // namespace runtime::os
