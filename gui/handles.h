#pragma once

// Owners of Win32 handles: each closes its handle with the call that
// belongs to it when it goes out of scope, and can be moved but not copied.
// The owner is the runtime's (runtime/os/unique_handle.h), which owns the
// kernel handles below this library too; windows have the runtime's owner
// (runtime/os/kernel_handles.h), so that code below gui holds them the same
// way.

#include <utility>

#include "gui/win.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/os/unique_handle.h"

namespace gui {

template <class Traits>
using TUniqueHandle = runtime::os::TUniqueHandle<Traits>;

namespace detail {
template <class H>
struct GdiObjectTraits {
    using Handle = H;
    static void Close(H h) { DeleteObject(h); }
};
struct DCTraits {
    using Handle = HDC;
    static void Close(HDC h) { DeleteDC(h); }
};
struct MenuTraits {
    using Handle = HMENU;
    static void Close(HMENU h) { DestroyMenu(h); }
};
struct ImageListTraits {
    using Handle = HIMAGELIST;
    static void Close(HIMAGELIST h) { ImageList_Destroy(h); }
};
struct IconTraits {
    using Handle = HICON;
    static void Close(HICON h) { DestroyIcon(h); }
};
struct CursorTraits {
    using Handle = HCURSOR;
    static void Close(HCURSOR h) { DestroyCursor(h); }
};
struct HookTraits {
    using Handle = HHOOK;
    static void Close(HHOOK h) { UnhookWindowsHookEx(h); }
};
}  // namespace detail

using TFontHandle = TUniqueHandle<detail::GdiObjectTraits<HFONT>>;
using TPenHandle = TUniqueHandle<detail::GdiObjectTraits<HPEN>>;
using TBrushHandle = TUniqueHandle<detail::GdiObjectTraits<HBRUSH>>;
using TBitmapHandle = TUniqueHandle<detail::GdiObjectTraits<HBITMAP>>;
using TRegionHandle = TUniqueHandle<detail::GdiObjectTraits<HRGN>>;
using TPaletteHandle = TUniqueHandle<detail::GdiObjectTraits<HPALETTE>>;
using TDCHandle = TUniqueHandle<detail::DCTraits>;
using TWindowHandle = runtime::os::TWindowHandle;
using TMenuHandle = TUniqueHandle<detail::MenuTraits>;
using TImageListHandle = TUniqueHandle<detail::ImageListTraits>;
using TIconHandle = TUniqueHandle<detail::IconTraits>;
using TCursorHandle = TUniqueHandle<detail::CursorTraits>;
using THookHandle = TUniqueHandle<detail::HookTraits>;

// A window's device context from GetDC (its client area), or with
// wholeWindow from GetWindowDC (frame included), or from GetDCEx with its
// flags, or one the window's context was got by another way (Adopt),
// released with ReleaseDC. Movable, so a context held over several messages
// lives in its owner's members.
class TWindowDC {
  public:
    TWindowDC() = default;
    explicit TWindowDC(HWND window, bool wholeWindow = false)
        : window_(window), dc_(wholeWindow ? GetWindowDC(window) : GetDC(window)) {}
    TWindowDC(HWND window, HRGN clip, DWORD flags)
        : window_(window), dc_(GetDCEx(window, clip, flags)) {}
    static TWindowDC Adopt(HWND window, HDC dc) {
        TWindowDC owner;
        owner.window_ = window;
        owner.dc_ = dc;
        return owner;
    }
    TWindowDC(TWindowDC&& other) noexcept
        : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
    TWindowDC& operator=(TWindowDC&& other) noexcept {
        if (this != &other) {
            Reset();
            window_ = other.window_;
            dc_ = std::exchange(other.dc_, nullptr);
        }
        return *this;
    }
    ~TWindowDC() { Reset(); }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }
    // Releases the context now.
    void Reset() {
        if (dc_ != nullptr) ReleaseDC(window_, std::exchange(dc_, nullptr));
    }

  private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

// Selects an object into a device context and selects the previous one back.
class TSelectObject {
  public:
    TSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~TSelectObject() {
        if (old_ != nullptr && old_ != HGDI_ERROR) SelectObject(dc_, old_);
    }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// Saves a device context's state and restores it.
class TSaveDC {
  public:
    explicit TSaveDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~TSaveDC() {
        if (saved_ != 0) RestoreDC(dc_, saved_);
    }
    TSaveDC(const TSaveDC&) = delete;
    TSaveDC& operator=(const TSaveDC&) = delete;

  private:
    HDC dc_;
    int saved_;
};

}  // namespace gui
