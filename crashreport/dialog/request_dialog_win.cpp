/*
 * Asks the user, in a small modal window, for free text about the failure, and hands it back
 * trimmed and converted to 8-bit text. ShowRequestDialog builds a TRequestDialog. Its Run builds
 * the in-memory template and runs it modally, with the object as the dialog's parameter. OnInit
 * then sets the caption, the texts, the fonts and the guard. Handle gives the shared small-dialog
 * handling the first look at each message, and ends the dialog on the OK command after reading the
 * edit box. The answer waits in answer_ until Run returns it.
 */
#include "crashreport/dialog/request_dialog_win.h"

#include <memory>

#include "crashreport/dialog/dialog_common_win.h"
#include "crashreport/dialog/dialog_template_win.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

TDialogTemplate requestTemplate() {
    // Sizes and positions are dialog units; the caption given here is replaced in OnInit by the
    // options' text.
    TDialogTemplate t(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_3DLOOK, WS_EX_TOOLWINDOW, 316, 153,
                      u"Request.");
    t.AddItem(idRequestLabel, caStatic, u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 7, 7, 302, 10);
    t.AddItem(idRequestText, caEdit, u"",
              WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
                  ES_WANTRETURN,
              7, 20, 302, 106);
    // The OK identifier is 2, the value IDCANCEL also has, so a cancel command takes the same path
    // as the button: the text is still read and kept.
    t.AddItem(idRequestOk, caButton, u"", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 133, 132, 50,
              14);
    return t;
}

class TRequestDialog {
  public:
    explicit TRequestDialog(const TReportView& view)
        : o_(*view.Options),
          fonts_(CreateDialogFonts()),
          look_(o_),
          caption_(WideText(o_.GetText(81))) {}

    std::string Run() {
        const TDialogTemplate t = requestTemplate();
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.Get(), nullptr,
                                  ObjectDialogProcedure<TRequestDialog>,
                                  reinterpret_cast<LPARAM>(this));
        // answer_ stays empty unless the OK command came before the dialog ended.
        return answer_;
    }

  private:
    friend INT_PTR CALLBACK ObjectDialogProcedure<TRequestDialog>(HWND, UINT, WPARAM,
                                                                  LPARAM) noexcept;

    void OnInit(HWND window) {
        window_ = window;
        InitSmallDialog(window_, look_);
        ::SetWindowTextW(window_, reinterpret_cast<const wchar_t*>(caption_.c_str()));
        SetDialogText(window_, idRequestLabel, o_.GetText(82));
        SetDialogText(window_, idRequestOk, o_.GetText(83));
        for (const int id : {idRequestLabel, idRequestOk}) {
            ::SendDlgItemMessageW(window_, id, WM_SETFONT,
                                  reinterpret_cast<WPARAM>(fonts_.Normal.Get()), FALSE);
        }
        ::SendDlgItemMessageW(window_, idRequestText, WM_SETFONT,
                              reinterpret_cast<WPARAM>(fonts_.Text.Get()), FALSE);
        // The guard is made once the controls are filled, with the options' auto-close seconds;
        // WM_DESTROY lets it go.
        guard_ = std::make_unique<TDialogGuard>(window_, o_.DialogAutoCloseSecs(), look_.TopMost);
        ::SetFocus(::GetDlgItem(window_, idRequestText));
    }

    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        INT_PTR result = FALSE;
        if (HandleSmallDialogMessage(window_, message, wParam, lParam, look_, active_, caption_,
                                     fonts_.Caption.Get(), guard_.get(), result)) {
            return result;
        }
        switch (message) {
            case WM_COMMAND:
                // Every command counts as the user's doing, the edit box's change notifications
                // included, so typing keeps resetting the auto-close.
                if (guard_) guard_->ResetAutoClose();
                if (LOWORD(wParam) == idRequestOk) {
                    answer_ = runtime::Trim(readText());
                    ::EndDialog(window_, idRequestOk);
                }
                return TRUE;
            case WM_DESTROY:
                guard_.reset();
                return FALSE;
            default:
                return FALSE;
        }
    }

    std::string readText() const {
        const HWND edit = ::GetDlgItem(window_, idRequestText);
        // One unit more than the length leaves GetWindowTextW room for its terminating zero; the
        // string is then cut to the count actually copied, zero when nothing was.
        std::u16string text(static_cast<size_t>(::GetWindowTextLengthW(edit)) + 1, u'\0');
        const int length = ::GetWindowTextW(edit, reinterpret_cast<wchar_t*>(text.data()),
                                            static_cast<int>(text.size()));
        text.resize(static_cast<size_t>(std::max(length, 0)));
        return runtime::WideToAnsi(text);
    }

    const TVvModuleOptions& o_;
    TDialogFonts fonts_;
    TDialogLook look_;
    std::u16string caption_;
    HWND window_ = nullptr;
    bool active_ = true;
    std::unique_ptr<TDialogGuard> guard_;
    std::string answer_;
};

}  // namespace

std::string ShowRequestDialog(const TReportView& view) {
    // Without options there is no text to show: no window is made and the answer is empty.
    if (view.Options == nullptr) return {};
    TRequestDialog dialog(view);
    return dialog.Run();
}

}  // namespace crashreport
