/*
 * Maps a file read-only through a mapping object and a view; the destructor is defaulted, so
 * releasing them is left to those members.
 */
#include <windows.h>

#include "runtime/os/file_view.h"

namespace runtime::os {

TFileView::TFileView(std::intptr_t handle) {
    HANDLE file = reinterpret_cast<HANDLE>(handle);
    LARGE_INTEGER size;
    // An empty file gives no view, since the system refuses to map one.
    if (!::GetFileSizeEx(file, &size) || size.QuadPart <= 0) return;
    mapping_.Reset(::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping_) return;
    view_.Reset(::MapViewOfFile(mapping_.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!view_) return;
    data_ = static_cast<const char*>(view_.Get());
    size_ = static_cast<size_t>(size.QuadPart);
}

TFileView::~TFileView() = default;

}  // namespace runtime::os
