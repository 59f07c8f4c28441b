#include "gui/richedit.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/exceptions.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

namespace {

// The rich edit window class lives in its library, loaded on first use and
// kept for the program's life (windows of its class may exist until the end).
void LoadRichEditLibrary() {
    static const HMODULE library = LoadLibraryW(L"riched20.dll");
    if (library == nullptr)
        throw runtime::EInvalidOperation("The rich edit control is not available");
}

// Rich text handed to the control piece by piece.
struct TRichTextSource {
    std::string text;
    size_t at = 0;
};

DWORD CALLBACK ReadRichText(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* read) noexcept {
    auto& source = *reinterpret_cast<TRichTextSource*>(cookie);
    const size_t n =
        std::min(static_cast<size_t>(std::max(count, LONG{0})), source.text.size() - source.at);
    std::memcpy(buffer, source.text.data() + source.at, n);
    source.at += n;
    *read = static_cast<LONG>(n);
    return 0;
}

}  // namespace

RUNTIME_BEGIN_CLASS(TCustomRichEdit, TCustomMemo)
RUNTIME_PROPERTY(HideSelection, HideSelection, SetHideSelection).Default(true);
RUNTIME_PROPERTY(PlainText, PlainText, SetPlainText).Default(false);
RUNTIME_FIELD(OnSelectionChange);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TRichEdit, TCustomRichEdit)
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TCustomRichEdit)
GUI_MESSAGE(CN_NOTIFY, CNNotify)
GUI_MESSAGE(WM_SETTEXT, WMSetText)
GUI_END_MESSAGE_MAP

TCustomRichEdit::TCustomRichEdit(TComponent* owner) : TCustomMemo(owner) {}

void TCustomRichEdit::CreateParams(TCreateParams& params) {
    LoadRichEditLibrary();
    TCustomMemo::CreateParams(params);
    params.SystemClassName = u"RichEdit20W";
    if (!hideSelection_) params.Style |= ES_NOHIDESEL;
}

void TCustomRichEdit::CreateHandleDone() {
    TCustomMemo::CreateHandleDone();
    HWND window = WindowHandle();
    if (plainText_) {
        // The mode changes only while the control is empty.
        const std::u16string text = TextW();
        CallWindowProcW(DefWndProc(), window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        SendMessageW(window, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE,
                     0);
        Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Changes and selection moves are told only when asked for.
    SendMessageW(window, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
}

void TCustomRichEdit::SetPlainText(bool value) {
    if (plainText_ == value) return;
    plainText_ = value;
    RecreateWnd();
}

void TCustomRichEdit::SetHideSelection(bool value) {
    if (hideSelection_ == value) return;
    hideSelection_ = value;
    RecreateWnd();
}

// Text set to the control that starts as rich text is read as such (the
// markup is 7-bit ASCII), unless the control is plain; plain text goes in as
// typed text does.
void TCustomRichEdit::WMSetText(TMessage& msg) {
    const std::u16string_view text =
        msg.LParam != 0 ? reinterpret_cast<const char16_t*>(msg.LParam) : u"";
    HWND window = WindowHandle();
    if (!plainText_ && text.starts_with(u"{\\rtf")) {
        TRichTextSource source{runtime::WideToAnsi(text)};
        EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, &ReadRichText};
        SendMessageW(window, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
        msg.Result = TRUE;
        return;
    }
    if (!plainText_) {
        GUI_INHERITED(msg);
        return;
    }
    SendMessageW(window, EM_SETSEL, 0, -1);
    SendMessageW(window, EM_REPLACESEL, FALSE, msg.LParam);
    msg.Result = TRUE;
}

void TCustomRichEdit::CNNotify(TMessage& msg) {
    const auto* header = reinterpret_cast<const NMHDR*>(msg.LParam);
    if (header->code == EN_SELCHANGE) OnSelectionChange(this);
}

}  // namespace gui
