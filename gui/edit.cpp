/*
 * Implements the single-line edit and the multi-line memo over the system EDIT window class, plus
 * a string-list view of a memo's lines. Style settings feed CreateParams. Settings the window
 * cannot change in place call RecreateWnd; the others send an EM_ message when a handle exists and
 * otherwise wait in a field that CreateHandleDone pushes onto each new window. TMemoStrings keeps
 * no lines of its own: every read splits the memo's Text, and every change joins all the lines and
 * writes the whole text back.
 */
#include <algorithm>

#include "gui/stdctrls.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

// ---- TCustomEdit ---------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TCustomEdit, TWinControl)
RUNTIME_PROPERTY(BorderStyle, BorderStyle, SetBorderStyle).Default(bsSingle);
RUNTIME_PROPERTY(CharCase, CharCase, SetCharCase).Default(ecNormal);
RUNTIME_PROPERTY(Color, Color, SetColor).Default(clWindow);
RUNTIME_PROPERTY(MaxLength, MaxLength, SetMaxLength).Default(0);
RUNTIME_PROPERTY(PasswordChar, PasswordChar, SetPasswordChar).Default('\0');
RUNTIME_PROPERTY(ReadOnly, ReadOnly, SetReadOnly).Default(false);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_PROPERTY(Text, Text, SetText);
RUNTIME_FIELD(OnChange);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TCustomEdit)
GUI_MESSAGE(CN_COMMAND, CNCommand)
GUI_END_MESSAGE_MAP

RUNTIME_BEGIN_CLASS(TEdit, TCustomEdit)
RUNTIME_END_CLASS

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    // Color and TabStop get the same values the property table above declares as their defaults.
    SetControlStyle({csClickEvents, csSetCaption, csDoubleClicks});
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
}

void TCustomEdit::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.SystemClassName = u"EDIT";
    params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    // The read-only, password and case styles are fixed when the window is made. Only one case
    // style can be set, since charCase_ holds one value.
    if (readOnly_) params.Style |= ES_READONLY;
    if (passwordChar_ != '\0') params.Style |= ES_PASSWORD;
    if (charCase_ == ecUpperCase) params.Style |= ES_UPPERCASE;
    if (charCase_ == ecLowerCase) params.Style |= ES_LOWERCASE;
    // A single border is drawn as the sunken client edge.
    if (borderStyle_ == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::CreateHandleDone() {
    HWND window = WindowHandle();
    // A new window, first or remade, starts without the limit, mask character or modified flag, so
    // they are restored from the fields. A limit of 0 means the system's largest limit.
    SendMessageW(window, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
    if (passwordChar_ != '\0') {
        // The mask is a narrow char widened through AnsiToWide. When the conversion yields
        // nothing, '*' is used.
        const std::u16string c = runtime::AnsiToWide(std::string(1, passwordChar_));
        SendMessageW(window, EM_SETPASSWORDCHAR, c.empty() ? u'*' : c[0], 0);
    }
    SendMessageW(window, EM_SETMODIFY, modified_, 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
    if (borderStyle_ == value) return;
    borderStyle_ = value;
    // The border is part of the create style, so the window is made again.
    RecreateWnd();
}

void TCustomEdit::SetReadOnly(bool value) {
    if (readOnly_ == value) return;
    readOnly_ = value;
    // EM_SETREADONLY changes the window in place, so no recreation is needed.
    if (HandleAllocated()) SendMessageW(WindowHandle(), EM_SETREADONLY, value, 0);
}

void TCustomEdit::SetMaxLength(int value) {
    // Negative values become 0. For example, SetMaxLength(-5) stores 0, which EM_LIMITTEXT reads
    // as the system maximum.
    maxLength_ = std::max(0, value);
    if (HandleAllocated())
        SendMessageW(WindowHandle(), EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomEdit::SetPasswordChar(char value) {
    if (passwordChar_ == value) return;
    // ES_PASSWORD exists only at creation, so only switching between no mask and some mask remakes
    // the window. For example, '\0'→'#' recreates, while '#'→'*' just sends the new character.
    const bool styleChanges = (passwordChar_ == '\0') != (value == '\0');
    passwordChar_ = value;
    // Without a window, the new character waits for CreateHandleDone.
    if (!HandleAllocated()) return;
    if (styleChanges) {
        RecreateWnd();
    } else {
        const std::u16string c = runtime::AnsiToWide(std::string(1, value));
        SendMessageW(WindowHandle(), EM_SETPASSWORDCHAR, c.empty() ? u'*' : c[0], 0);
        // Repaints so the text already shown is drawn with the new mask.
        Invalidate();
    }
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
    if (charCase_ == value) return;
    charCase_ = value;
    RecreateWnd();
}

bool TCustomEdit::Modified() const {
    // Once a window exists, its own modify flag is what counts; modified_ only covers the time
    // before that.
    if (HandleAllocated()) return SendMessageW(WindowHandle(), EM_GETMODIFY, 0, 0) != 0;
    return modified_;
}

void TCustomEdit::SetModified(bool value) {
    modified_ = value;
    if (HandleAllocated()) SendMessageW(WindowHandle(), EM_SETMODIFY, value, 0);
}

int TCustomEdit::SelStart() const {
    if (!HandleAllocated()) return 0;
    DWORD start = 0;
    // EM_GETSEL writes the selection start into the DWORD whose address is passed as wParam.
    SendMessageW(WindowHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int value) {
    // Equal start and end collapse the selection to a caret at value.
    SendMessageW(const_cast<TCustomEdit*>(this)->Handle(), EM_SETSEL, value, value);
}

int TCustomEdit::SelLength() const {
    if (!HandleAllocated()) return 0;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(WindowHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    // For example, a selection from 3 to 7 gives a length of 4.
    return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int value) {
    // Keeps the current start and moves the end. For example, start 2 and value 5 send EM_SETSEL
    // 2, 7.
    const int start = SelStart();
    SendMessageW(Handle(), EM_SETSEL, start, start + value);
}

std::string TCustomEdit::SelText() const {
    const std::u16string text = TextW();
    // The start is clamped to the text size so that substr cannot throw; substr also clamps the
    // count.
    const size_t start = std::min<size_t>(static_cast<size_t>(SelStart()), text.size());
    return runtime::WideToAnsi(text.substr(start, static_cast<size_t>(SelLength())));
}

void TCustomEdit::SetSelText(const std::string& value) {
    const std::u16string text = runtime::AnsiToWide(value);
    // TRUE makes the replacement undoable. It replaces the selection, or inserts at the caret when
    // nothing is selected.
    SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TCustomEdit::SelectAll() {
    if (HandleAllocated()) SendMessageW(WindowHandle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::CNCommand(TMessage& msg) {
    // Only EN_CHANGE is acted on; all other edit notifications are ignored.
    if (HIWORD(msg.WParam) == EN_CHANGE) Change();
}

void TCustomEdit::Change() {
    OnChange(this);
}

// ---- TCustomMemo
// ---------------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TCustomMemo, TCustomEdit)
RUNTIME_PROPERTY(Alignment, Alignment, SetAlignment).Default(taLeftJustify);
RUNTIME_READONLY(Lines, Lines);
RUNTIME_PROPERTY(ScrollBars, ScrollBars, SetScrollBars).Default(ssNone);
// Text is not stored for a memo, so its content is not written through this property.
RUNTIME_PROPERTY(Text, Text, SetText).Stored(false);
RUNTIME_PROPERTY(WantReturns, WantReturns, SetWantReturns).Default(true);
RUNTIME_PROPERTY(WantTabs, WantTabs, SetWantTabs).Default(false);
RUNTIME_PROPERTY(WordWrap, WordWrap, SetWordWrap).Default(true);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TCustomMemo)
GUI_MESSAGE(WM_GETDLGCODE, WMGetDlgCode)
GUI_MESSAGE(CN_KEYDOWN, CNKeyDown)
GUI_END_MESSAGE_MAP

TCustomMemo::TCustomMemo(TComponent* owner)
    : TCustomEdit(owner), lines_(std::make_unique<TMemoStrings>(*this)) {
    SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::CreateParams(TCreateParams& params) {
    TCustomEdit::CreateParams(params);
    static constexpr DWORD kAlign[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    // kAlign is indexed by alignment_, so its order must follow TAlignment: left, right, centre.
    params.Style |= ES_MULTILINE | kAlign[alignment_];
    // The inherited ES_AUTOHSCROLL has to go, or long lines would scroll sideways instead of
    // wrapping.
    if (wordWrap_) params.Style &= ~ES_AUTOHSCROLL;
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= WS_VSCROLL;
    // A horizontal bar is added only without word wrap. For example, ssBoth with WordWrap on gives
    // only the vertical bar.
    if ((scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) && !wordWrap_)
        params.Style |= WS_HSCROLL;
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
    if (scrollBars_ == value) return;
    scrollBars_ = value;
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool value) {
    if (wordWrap_ == value) return;
    wordWrap_ = value;
    RecreateWnd();
}

void TCustomMemo::SetAlignment(TAlignment value) {
    if (alignment_ == value) return;
    alignment_ = value;
    RecreateWnd();
}

void TCustomMemo::WMGetDlgCode(TMessage& msg) {
    // The EDIT class's own answer comes first; the tab and Enter bits are then adjusted to the
    // memo's settings.
    DefaultHandler(msg);
    if (wantTabs_)
        msg.Result |= DLGC_WANTTAB;
    else
        msg.Result &= ~DLGC_WANTTAB;
    // Escape stays the dialog's (its Cancel button), as in the platform's
    // dialogs: a memo has no use for it.
    if (!wantReturns_ || keyAsked_ == VK_ESCAPE) msg.Result &= ~DLGC_WANTALLKEYS;
}

void TCustomMemo::CNKeyDown(TMessage& msg) {
    // Records the key while the inherited handling runs, so a WM_GETDLGCODE sent meanwhile can
    // tell that Escape is being asked about. It is reset to 0 afterwards.
    keyAsked_ = static_cast<uint16_t>(msg.WParam);
    GUI_INHERITED(msg);
    keyAsked_ = 0;
}

RUNTIME_BEGIN_CLASS(TMemo, TCustomMemo)
RUNTIME_END_CLASS

// ---- TMemoStrings --------------------------------------------------------------------------

std::vector<std::string> TMemoStrings::Lines() const {
    // Splits on CR LF, lone CR or lone LF. For example, "a\r\nb\nc" gives "a","b","c". A final
    // terminator adds no empty line, so "a\r\n" gives one line and empty text gives none.
    std::vector<std::string> lines;
    const std::string text = memo_.Text();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // A CR LF pair is skipped as one terminator. For example, "\r\r" yields two empty lines.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

void TMemoStrings::SetLines(const std::vector<std::string>& lines) {
    std::string text;
    // Every line, the last one included, gets a CR LF. Lines drops the final one on reading, so
    // {"a",""} round-trips as two lines.
    for (const std::string& line : lines) text += line + "\r\n";
    memo_.SetText(text);
}

std::string TMemoStrings::Get(int index) const {
    // Each access splits the whole text again, so a loop over all indexes reparses the text on
    // every step.
    const auto lines = Lines();
    if (index < 0 || index >= static_cast<int>(lines.size()))
        Error(runtime::SListIndexError, index);
    return lines[static_cast<size_t>(index)];
}

int TMemoStrings::GetCount() const {
    return static_cast<int>(Lines().size());
}

void TMemoStrings::Put(int index, std::string_view s) {
    auto lines = Lines();
    if (index < 0 || index >= static_cast<int>(lines.size()))
        Error(runtime::SListIndexError, index);
    lines[static_cast<size_t>(index)] = std::string(s);
    SetLines(lines);
}

void TMemoStrings::Insert(int index, std::string_view s) {
    auto lines = Lines();
    // Index may equal Count here, which appends a line.
    if (index < 0 || index > static_cast<int>(lines.size())) Error(runtime::SListIndexError, index);
    lines.insert(lines.begin() + index, std::string(s));
    SetLines(lines);
}

void TMemoStrings::Delete(int index) {
    auto lines = Lines();
    if (index < 0 || index >= static_cast<int>(lines.size()))
        Error(runtime::SListIndexError, index);
    lines.erase(lines.begin() + index);
    SetLines(lines);
}

void TMemoStrings::Clear() {
    memo_.SetText({});
}

std::string TMemoStrings::GetTextStr() const {
    std::string text;
    // Because it goes through Lines, lone CR or LF come back as CR LF, and a missing final
    // terminator is added.
    for (const std::string& line : Lines()) text += line + "\r\n";
    return text;
}

void TMemoStrings::SetTextStr(std::string_view text) {
    // CR, LF and CR LF all end a line; the memo wants CR LF.
    std::string normal;
    // For example, "a\nb\r\nc\r" becomes "a\r\nb\r\nc\r\n".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            normal += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            normal += text[i];
        }
    }
    memo_.SetText(normal);
}

}  // namespace gui
