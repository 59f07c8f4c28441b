/*
 * Runs the sending progress window on a thread of its own, and lets the sending thread drive it
 * only through window messages. Show starts progressThread with a shared TState and waits on its
 * Ready event until OnInit has published the window handle. SetLabel and SetPosition send with a
 * timeout, so a hung window cannot stall the sending. Close marks the state ended, posts
 * kEndSendProgress and waits for the thread. The state's lock orders the publication of the window
 * against Close, so a Close that comes before the window exists still ends it.
 */
#include "crashreport/dialog/send_progress_win.h"

#include <commctrl.h>

#include <algorithm>
#include <mutex>

#include "crashreport/capture/threadstate_win.h"
#include "crashreport/dialog/dialog_common_win.h"
#include "crashreport/dialog/dialog_template_win.h"

namespace crashreport {

namespace {

// The caption of the window.
constexpr int kCaptionText = 75;
// A window that does not take a label or a position within this time is
// not waited for.
constexpr UINT kLabelTimeoutMs = 1000;
// How long Close waits for the window's thread to end.
constexpr DWORD kThreadEndWaitMs = 5000;

TDialogTemplate progressTemplate() {
    TDialogTemplate t(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_3DLOOK | DS_CENTER,
                      WS_EX_TOOLWINDOW, 230, 42, u"VV_SERVER");
    t.AddItem(idProgressLabel, caStatic, u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 7, 7, 216, 10);
    t.AddItem(idProgressBar, u"msctls_progress32", u"", WS_VISIBLE | WS_BORDER, 7, 21, 216, 12);
    return t;
}

}  // namespace

struct TSendProgressWindow::TState {
    explicit TState(const TVvModuleOptions& options)
        : Options(std::make_unique<TVvModuleOptions>(options.ModuleName(), false)),
          Ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        Options->Assign(&options);
    }
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    std::unique_ptr<TVvModuleOptions> Options;
    runtime::os::TEventHandle Ready;
    // Guards Window and Ended between the window's thread and Close.
    std::mutex Lock;
    HWND Window = nullptr;
    // Close came before the window: it ends as soon as it is made.
    bool Ended = false;
};

namespace {

class TProgressDialog {
  public:
    explicit TProgressDialog(TSendProgressWindow::TState& state)
        : state_(state),
          o_(*state.Options),
          fonts_(CreateDialogFonts()),
          look_(o_),
          caption_(WideText(o_.GetText(kCaptionText))) {}

    void Run() {
        // The progress bar's window class must be registered before the template's control can be
        // made.
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&controls);
        const TDialogTemplate t = progressTemplate();
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.Get(), nullptr,
                                  ObjectDialogProcedure<TProgressDialog>,
                                  reinterpret_cast<LPARAM>(this));
    }

  private:
    friend INT_PTR CALLBACK ObjectDialogProcedure<TProgressDialog>(HWND, UINT, WPARAM,
                                                                   LPARAM) noexcept;

    void OnInit(HWND window) {
        window_ = window;
        InitSmallDialog(window_, look_);
        ::SetWindowTextW(window_, reinterpret_cast<const wchar_t*>(caption_.c_str()));
        ::SendDlgItemMessageW(window_, idProgressLabel, WM_SETFONT,
                              reinterpret_cast<WPARAM>(fonts_.Normal.Get()), FALSE);
        ::SendDlgItemMessageW(window_, idProgressBar, PBM_SETRANGE32, 0, 100);
        // It gets 0 seconds where the request dialog passes the options' auto-close time.
        guard_ = std::make_unique<TDialogGuard>(window_, 0, look_.TopMost);
        bool ended = false;
        {
            // Ended is read and Window published under one lock. Either Close sees the window and
            // posts the end, or this code sees Ended and posts the end itself, so neither order
            // loses it.
            const std::lock_guard lock(state_.Lock);
            ended = state_.Ended;
            if (!ended) state_.Window = window_;
        }
        if (ended) ::PostMessageW(window_, kEndSendProgress, 0, 0);
        ::SetEvent(state_.Ready.Get());
    }

    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        INT_PTR result = FALSE;
        if (HandleSmallDialogMessage(window_, message, wParam, lParam, look_, active_, caption_,
                                     fonts_.Caption.Get(), guard_.get(), result)) {
            return result;
        }
        switch (message) {
            case kEndSendProgress:
                ::EndDialog(window_, 0);
                return TRUE;
            case WM_DESTROY:
                guard_.reset();
                return FALSE;
            default:
                return FALSE;
        }
    }

    TSendProgressWindow::TState& state_;
    const TVvModuleOptions& o_;
    TDialogFonts fonts_;
    TDialogLook look_;
    std::u16string caption_;
    HWND window_ = nullptr;
    bool active_ = true;
    std::unique_ptr<TDialogGuard> guard_;
};

DWORD WINAPI progressThread(void* parameter) {
    // Takes ownership of the heap copy of the shared pointer that Show made. The local copy keeps
    // TState alive for this thread even after its owner has stopped waiting.
    const std::unique_ptr<std::shared_ptr<TSendProgressWindow::TState>> owned(
        static_cast<std::shared_ptr<TSendProgressWindow::TState>*>(parameter));
    const std::shared_ptr<TSendProgressWindow::TState> state = *owned;
    // A fault here is the reporter's own: it takes the last resort.
    if (TThreadState* self = ClaimCurrentThreadState()) self->Reporter = true;
    try {
        TProgressDialog(*state).Run();
    } catch (...) {
        // The window is only the sending's face: without it the sending
        // goes on, told nothing (Show answers false).
    }
    ::SetEvent(state->Ready.Get());
    return 0;
}

}  // namespace

TSendProgressWindow::TSendProgressWindow(const TVvModuleOptions& options)
    : state_(std::make_shared<TState>(options)) {}

TSendProgressWindow::~TSendProgressWindow() {
    Close();
}

bool TSendProgressWindow::Show() {
    // Already started: it only tells whether the window came up, and starts no second thread.
    if (thread_) return window_ != nullptr;
    // The thread gets a reference of its own. It is freed here when the thread cannot start, and
    // otherwise progressThread owns it.
    auto* parameter = new std::shared_ptr<TState>(state_);
    thread_.Reset(::CreateThread(nullptr, 0, progressThread, parameter, 0, nullptr));
    if (!thread_) {
        delete parameter;
        return false;
    }
    ::SetThreadPriority(thread_.Get(), THREAD_PRIORITY_HIGHEST);
    ::WaitForSingleObject(state_->Ready.Get(), kProgressStartWaitMs);
    const std::lock_guard lock(state_->Lock);
    window_ = state_->Window;
    return window_ != nullptr;
}

void TSendProgressWindow::SetLabel(const std::string& text) {
    if (window_ == nullptr) return;
    const std::u16string wide = WideText(text);
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(::GetDlgItem(window_, idProgressLabel), WM_SETTEXT, 0,
                          reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG, kLabelTimeoutMs,
                          &result);
}

void TSendProgressWindow::SetPosition(int percent) {
    if (window_ == nullptr) return;
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(::GetDlgItem(window_, idProgressBar), PBM_SETPOS,
                          static_cast<WPARAM>(std::clamp(percent, 0, 100)), 0, SMTO_ABORTIFHUNG,
                          kLabelTimeoutMs, &result);
}

void TSendProgressWindow::Close() {
    // Never shown, or already closed: there is nothing to do, so the destructor's call after an
    // explicit Close does nothing.
    if (!thread_) return;
    HWND window = nullptr;
    {
        const std::lock_guard lock(state_->Lock);
        state_->Ended = true;
        window = state_->Window;
    }
    // With no window yet, Ended alone makes OnInit end the window as soon as it is made.
    if (window != nullptr) ::PostMessageW(window, kEndSendProgress, 0, 0);
    ::WaitForSingleObject(thread_.Get(), kThreadEndWaitMs);
    // The handle is let go after at most kThreadEndWaitMs, whether or not the thread has ended.
    // The state outlives this object through the thread's own reference.
    thread_.Reset();
    window_ = nullptr;
}

}  // namespace crashreport
