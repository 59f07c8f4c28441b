#pragma once

// The small window that shows how sending goes ("VV_SERVER"): a caption, a
// label and a progress bar, on a thread of its own so that it stays
// painted while the sending thread blocks in its channels. The sending
// thread only sends it window messages.

#include <windows.h>

#include <memory>
#include <string>

#include "crashreport/options/options.h"
#include "crashreport/sending/send_parts.h"
#include "runtime/os/kernel_handles.h"

namespace crashreport {

// Identifiers of the window's controls, and the message that ends it.
enum TSendProgressId : int { idProgressLabel = 100, idProgressBar = 101 };
inline constexpr UINT kEndSendProgress = WM_USER + 1234;

// How long Show waits for the window to exist.
inline constexpr DWORD kProgressStartWaitMs = 5000;

class TSendProgressWindow final : public TSendProgress {
  public:
    explicit TSendProgressWindow(const TVvModuleOptions& options);
    ~TSendProgressWindow() override;
    TSendProgressWindow(const TSendProgressWindow&) = delete;
    TSendProgressWindow& operator=(const TSendProgressWindow&) = delete;

    // Starts the window's thread and waits until the window exists (not
    // until it has the focus: another program in front must not hold the
    // report); false when it did not come up in time.
    bool Show();
    [[nodiscard]] HWND Window() const { return window_; }

    void SetLabel(const std::string& text) override;
    void SetPosition(int percent) override;
    // Ends the window and waits for its thread.
    void Close() override;

    // What the window's thread shares with this object.
    struct TState;

  private:
    std::shared_ptr<TState> state_;
    runtime::os::TThreadHandle thread_;
    HWND window_ = nullptr;
};

}  // namespace crashreport
