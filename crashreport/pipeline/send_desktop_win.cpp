/*
 * Binds the sending sequence's abstract channels and desktop to the real ones. Each channel method
 * forwards to the free function of the same name. Message boxes go through the desktop services
 * with caption and text widened, and the clipboard copy goes to CopyReportToClipboard. The static
 * asserts tie the box flags and the yes answer used by the sending sequence to the Windows values,
 * so they can be passed to MessageBox unchanged.
 */
#include "crashreport/pipeline/send_desktop_win.h"

#include <windows.h>

#include <cstring>

#include "crashreport/capture/modules_win.h"
#include "crashreport/dialog/dialog_common_win.h"
#include "crashreport/dialog/send_progress_win.h"
#include "crashreport/pipeline/webprogram_win.h"
#include "crashreport/sending/box_flags.h"
#include "crashreport/sending/mail_client_win.h"
#include "crashreport/sending/smtp_client.h"
#include "crashreport/sending/upload_win.h"
#include "gui/desktop.h"

namespace crashreport {

static_assert(kInformationBoxFlags ==
              (MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION));
static_assert(kErrorBoxFlags ==
              (MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION));
static_assert(kQuestionBoxFlags == (MB_YESNO | kErrorBoxFlags));
static_assert(kAnswerYes == IDYES);

bool TWinSendChannels::SendBySMTP(const TSmtpJob& job, bool exchangerMode,
                                  const std::string& server, const std::string& recipients) {
    return crashreport::SendBySMTP(job, exchangerMode, server, recipients);
}

TMapiResult TWinSendChannels::SendByMAPI(const TMailClientJob& job) {
    return crashreport::SendByMAPI(job);
}

bool TWinSendChannels::SendByShellMailto(const TMailClientJob& job) {
    return crashreport::SendByShellMailto(job);
}

bool TWinSendChannels::UploadByHTTP(const TUploadJob& job, bool secure) {
    return crashreport::UploadByHTTP(job, secure);
}

bool TWinSendChannels::UploadByFTP(const TUploadJob& job) {
    return crashreport::UploadByFTP(job);
}

TWinSendDesktop::TWinSendDesktop(const TVvModuleOptions& options) : options_(options) {}

TWinSendDesktop::~TWinSendDesktop() = default;

// Returns null outside a windowed program, or when the window did not show. The previous window is
// destroyed first. A window that failed to show is still kept in window_ until the next call or
// the end of this object.
TSendProgress* TWinSendDesktop::ShowSendProgress() {
    if (!IsWindowedProgram()) return nullptr;
    window_.reset();
    auto window = std::make_unique<TSendProgressWindow>(options_);
    const bool shown = window->Show();
    window_ = std::move(window);
    return shown ? window_.get() : nullptr;
}

int TWinSendDesktop::ShowMessage(const std::string& caption, const std::string& text,
                                 uint32_t flags) {
    return gui::Desktop().MessageBox(nullptr, WideText(text), WideText(caption), flags);
}

void TWinSendDesktop::CopyToClipboard(const std::string& text) {
    CopyReportToClipboard(text);
}

void CopyReportToClipboard(const std::string& text) {
    // When the clipboard cannot be opened, the copy is dropped without a word.
    if (!::OpenClipboard(FindMainWindow(::GetCurrentProcessId()))) return;
    ::EmptyClipboard();
    // The size is text.size() + 1 so that the terminating zero of c_str is copied too, which
    // CF_TEXT needs.
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* bytes = ::GlobalLock(memory)) {
            std::memcpy(bytes, text.c_str(), text.size() + 1);
            ::GlobalUnlock(memory);
            // After a successful SetClipboardData the system owns the memory, so it is freed here
            // only on failure.
            if (::SetClipboardData(CF_TEXT, memory) == nullptr) ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

}  // namespace crashreport
