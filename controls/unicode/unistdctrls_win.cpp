/*
 * Wraps the class library's edit and memo controls so their text, selection, hint and password
 * character work in UTF-16. A shared template base moves selection positions out of surrogate
 * pairs and shows wide hints. After the window is created, the base subclasses it so its WndProc
 * can tell text messages that came through the window from ones sent straight to the control's
 * dispatch; it passes the latter back to the window as 8-bit messages. The memo keeps a
 * TUniMemoStrings view of its text as CR LF lines. That view caches the count, the length and
 * whether the text ends with a break, and the memo's change notifications mark the cache stale
 * except during the view's own edits.
 */
#include "controls/unicode/unistdctrls_win.h"

#include <commctrl.h>

#include <algorithm>

#include "controls/unicode/uniactions_win.h"
#include "controls/unicode/unicontrols_win.h"
#include "controls/unicode/widecaption.h"
#include "controls/unicode/widetext.h"
#include "gui/actions.h"
#include "gui/application.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace controls::unicode {

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A position between the two halves of a pair moves before the pair (start)
// or after it (end).
size_t OffPair(const std::u16string& text, size_t at, bool forward) {
    // Example: for "a" followed by a surrogate pair (three units), 2 sits between the halves and
    // becomes 1 going back or 3 going forward; 0 and positions at or past the end come back
    // unchanged.
    if (at == 0 || at >= text.size() || !IsHighSurrogate(text[at - 1]) || !IsLowSurrogate(text[at]))
        return at;
    return forward ? at + 1 : at - 1;
}

void GetSelection(HWND window, size_t& start, size_t& end) {
    DWORD s = 0;
    DWORD e = 0;
    // EM_GETSEL fills two DWORDs with the start and end in UTF-16 units; they are widened into the
    // callers' size_t values.
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = s;
    end = e;
}

// Text messages the control's own dispatch receives from 8-bit callers
// (Perform) rather than from the window: the system converts them when
// they go to the window as 8-bit messages.
bool IsTextMessage(UINT msg) {
    return msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH;
}

// The last message that reached the window itself, per window: the
// control's dispatch tells by it whether a message came from the window.
LRESULT CALLBACK NoteWindowMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR lastMessage) noexcept {
    *reinterpret_cast<UINT*>(lastMessage) = msg;
    // WM_NCDESTROY is the last message a window gets, so the subclass is removed before the window
    // goes and the callback never outlives it.
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(window, NoteWindowMessage, 1);
    // The note is written before the message is passed on, so it is already set when the control's
    // dispatch sees the same message.
    return DefSubclassProc(window, msg, wParam, lParam);
}

// One per thread: a window's messages arrive on the thread that created it, whose variable
// CreateHandleDone hands to the subclass.
thread_local UINT lastWindowMessage = 0;

}  // namespace

// ---- TUniEditBase ------------------------------------------------------------------------

template <class Base>
std::u16string TUniEditBase<Base>::WideHint() const {
    return WideGetControlHint(*this);
}

template <class Base>
void TUniEditBase<Base>::SetWideHint(const std::u16string& value) {
    WideSetControlHint(*this, value);
}

template <class Base>
bool TUniEditBase<Base>::WideHintStored() const {
    const auto* action = dynamic_cast<const gui::TCustomAction*>(this->Action());
    return action == nullptr || WideActionHint(*action) != WideHint();
}

template <class Base>
int TUniEditBase<Base>::ReadSelStart() const {
    return this->SelStart();
}

template <class Base>
void TUniEditBase<Base>::WriteSelStart(int value) {
    const std::u16string text = this->TextW();
    // Negative values become 0 and values past the end become the text's length before the start
    // leaves a pair; start and end are equal, so the selection collapses to a caret.
    const size_t at = OffPair(text, std::clamp<size_t>(std::max(value, 0), 0, text.size()), false);
    SendMessageW(this->Handle(), EM_SETSEL, at, at);
}

template <class Base>
int TUniEditBase<Base>::ReadSelLength() const {
    return this->SelLength();
}

template <class Base>
void TUniEditBase<Base>::WriteSelLength(int value) {
    const std::u16string text = this->TextW();
    size_t start = 0;
    size_t end = 0;
    GetSelection(this->Handle(), start, end);
    // The current start is kept, and the end is start plus the length, capped at the text's length
    // and pushed forward out of a pair. Example: start 1 in "a" plus a pair with length 1 gives 2,
    // which becomes 3, so the whole pair is selected.
    end =
        OffPair(text, std::min(text.size(), start + static_cast<size_t>(std::max(value, 0))), true);
    SendMessageW(this->Handle(), EM_SETSEL, start, end);
}

template <class Base>
std::u16string TUniEditBase<Base>::ReadSelText() const {
    // Without a window there is no selection to read, so the result is empty.
    if (!this->HandleAllocated()) return {};
    const std::u16string text = this->TextW();
    size_t start = 0;
    size_t end = 0;
    GetSelection(this->WindowHandle(), start, end);
    // Both ends are clamped to the text read here, so a selection reported past it gives a shorter
    // or empty string instead of substr throwing.
    start = std::min(start, text.size());
    return text.substr(start, std::min(end, text.size()) - start);
}

template <class Base>
void TUniEditBase<Base>::DefineProperties(runtime::TFiler& filer) {
    Base::DefineProperties(filer);
    DefineWideProperties(filer, *this);
}

template <class Base>
void TUniEditBase<Base>::CreateHandleDone() {
    Base::CreateHandleDone();
    // The subclass is installed once the base has created the window, and it is given this
    // thread's lastWindowMessage to overwrite for each message.
    SetWindowSubclass(this->WindowHandle(), NoteWindowMessage, 1,
                      reinterpret_cast<DWORD_PTR>(&lastWindowMessage));
    // Until this point the window reports nothing, so WndProc handles text messages normally.
    trapped_ = true;
}

template <class Base>
void TUniEditBase<Base>::WndProc(gui::TMessage& msg) {
    // The note is taken and cleared at once: a message dispatched while this one is handled sets
    // it again, and a later direct call must not see a stale value.
    const UINT fromWindow = lastWindowMessage;
    lastWindowMessage = 0;
    // A text message whose number differs from the window's last note did not pass through the
    // window. It is sent again as an 8-bit message, and its result is returned without reaching
    // the base.
    if (trapped_ && IsTextMessage(msg.Msg) && fromWindow != msg.Msg) {
        msg.Result = SendMessageA(this->WindowHandle(), msg.Msg, msg.WParam, msg.LParam);
        return;
    }
    // After WM_NCDESTROY the subclass is gone and no notes arrive, so the redirect is switched
    // off.
    if (msg.Msg == WM_NCDESTROY) trapped_ = false;
    switch (msg.Msg) {
        case gui::CM_HINTSHOW:
            PrepareWideHint(*reinterpret_cast<gui::THintInfo*>(msg.LParam));
            break;
        case WM_NOTIFYFORMAT:
            if (msg.LParam == NF_QUERY) {
                // The answer follows the window named in WParam, and returning here keeps the base
                // from answering as well.
                msg.Result =
                    IsWindowUnicode(reinterpret_cast<HWND>(msg.WParam)) ? NFR_UNICODE : NFR_ANSI;
                return;
            }
            break;
        default:
            break;
    }
    Base::WndProc(msg);
}

template <class Base>
std::unique_ptr<gui::TControlActionLink> TUniEditBase<Base>::CreateActionLink() {
    return UniActionLinkClassOf(*this, Base::CreateActionLink());
}

template <class Base>
void TUniEditBase<Base>::ActionChange(runtime::TObject* sender, bool checkDefaults) {
    UniTakeActionValues(*this, sender, checkDefaults,
                        [&] { Base::ActionChange(sender, checkDefaults); });
}

// The member templates are defined only in this file, so both bases used by the controls are
// instantiated here.
template class TUniEditBase<gui::TCustomEdit>;
template class TUniEditBase<gui::TCustomMemo>;

// ---- TUniCustomEdit, TUniEdit ------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TUniCustomEdit, gui::TCustomEdit)
RUNTIME_PROPERTY(Hint, WideHint, SetWideHint).Stored(&Self::WideHintStored);
// The published PasswordChar and Text are wide strings in place of the base's 8-bit ones.
RUNTIME_PROPERTY(PasswordChar, WidePasswordChar, SetWidePasswordChar);
RUNTIME_PROPERTY(Text, WideText, SetWideText);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TUniEdit, TUniCustomEdit)
RUNTIME_END_CLASS

namespace {

char NarrowPasswordChar(char16_t wide) {
    // Characters below 256 keep their value as one byte; any wider character appears to the 8-bit
    // side as "*".
    return wide < 256 ? static_cast<char>(wide) : '*';
}

}  // namespace

std::u16string TUniCustomEdit::WidePasswordChar() const {
    // If the 8-bit character no longer matches what the wide one narrows to, it was changed
    // directly, and the wide one takes its value. The cast through unsigned char keeps bytes above
    // 127 from going negative. Example: wide U+2022 narrows to "*", and after "#" is set on the
    // 8-bit side this returns "#".
    if (PasswordChar() != NarrowPasswordChar(passwordChar_))
        passwordChar_ = static_cast<unsigned char>(PasswordChar());
    return passwordChar_ == 0 ? std::u16string() : std::u16string(1, passwordChar_);
}

void TUniCustomEdit::SetWidePasswordChar(const std::u16string& value) {
    const char16_t c = value.empty() ? 0 : value[0];
    // Only the first character of value counts, and an unchanged character returns early.
    if (WidePasswordChar() == value.substr(0, 1)) return;
    passwordChar_ = c;
    SetPasswordChar(NarrowPasswordChar(c));
    // A nonzero character is sent to a live window after the 8-bit setter, so the window shows the
    // wide one, and the control is then redrawn.
    if (HandleAllocated() && c != 0) {
        SendMessageW(WindowHandle(), EM_SETPASSWORDCHAR, c, 0);
        Invalidate();
    }
}

void TUniCustomEdit::CreateHandleDone() {
    TUniEditBase::CreateHandleDone();
    // A recreated window gets the wide character again once the base has set it up.
    if (passwordChar_ != 0) SendMessageW(WindowHandle(), EM_SETPASSWORDCHAR, passwordChar_, 0);
}

// ---- TUniCustomMemo, TUniMemo ------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TUniCustomMemo, gui::TCustomMemo)
RUNTIME_PROPERTY(Hint, WideHint, SetWideHint).Stored(&Self::WideHintStored);
RUNTIME_PROPERTY(Lines, Lines, SetLines);
// Not stored, because the published Lines carry the memo's text in the stream.
RUNTIME_PROPERTY(Text, WideText, SetWideText).Stored(false);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TUniMemo, TUniCustomMemo)
RUNTIME_END_CLASS

TUniCustomMemo::TUniCustomMemo(runtime::TComponent* owner)
    : TUniEditBase(owner), lines_(std::make_unique<TUniMemoStrings>(*this)) {}

TUniCustomMemo::~TUniCustomMemo() = default;

void TUniCustomMemo::SetWideText(const std::u16string& value) {
    SetTextW(value);
}

void TUniCustomMemo::SetTextW(const std::u16string& value) {
    // Every line break becomes CR LF, which is the only break the memo's lines split on.
    TUniEditBase::SetTextW(WideAdjustLineBreaks(value, TTextLineBreakStyle::tlbsCRLF));
}

void TUniCustomMemo::TextChanged() {
    TUniEditBase::TextChanged();
    // The cache is marked stale after the base has the new text; edits made through the lines keep
    // their cache.
    lines_->TextChangedOutside();
}

void TUniCustomMemo::Change() {
    // The cache is marked stale before the base runs, so change handlers that read Lines see the
    // new text.
    lines_->TextChangedOutside();
    TUniEditBase::Change();
}

// ---- TUniMemoStrings ---------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TUniMemoStrings, TUniStrings)
RUNTIME_END_CLASS

TUniMemoStrings::TLineStarts TUniMemoStrings::ReadLines() const {
    const std::u16string text = memo_.TextW();
    TLineStarts lines;
    lines.length = text.size();
    // The first line starts at 0 even for empty text, and each CR LF adds a start after its LF.
    // Example: "ab\r\ncd" gives starts 0 and 4 with length 6.
    lines.starts.push_back(0);
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'\r' && text[i + 1] == u'\n') lines.starts.push_back(++i + 1);
    return lines;
}

void TUniMemoStrings::Know() const {
    // Only the length is read from a live window; while it matches the cached length, the text is
    // not scanned again.
    const size_t length = memo_.HandleAllocated()
                              ? static_cast<size_t>(GetWindowTextLengthW(memo_.WindowHandle()))
                              : memo_.TextW().size();
    if (known_ && length == length_) return;
    const TLineStarts lines = ReadLines();
    length_ = lines.length;
    // Example: "ab\r\n" has starts 0 and 4 and length 4, so it ends with a break and counts one
    // line; empty text counts none.
    endsWithBreak_ = lines.length > 0 && lines.starts.back() == lines.length;
    count_ =
        lines.length == 0 ? 0 : static_cast<int>(lines.starts.size()) - (endsWithBreak_ ? 1 : 0);
    known_ = true;
}

void TUniMemoStrings::Replace(size_t from, size_t to, std::u16string_view text) {
    HWND window = memo_.Handle();
    // While this flag is set, TextChangedOutside leaves the cache alone, because the callers
    // update it themselves. It is cleared again whether or not the messages throw.
    changing_ = true;
    try {
        SendMessageW(window, EM_SETSEL, from, to);
        // A string_view need not end in a null, so a copy is passed to EM_REPLACESEL.
        const std::u16string copy(text);
        SendMessageW(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(copy.c_str()));
    } catch (...) {
        changing_ = false;
        throw;
    }
    changing_ = false;
}

void TUniMemoStrings::IndexError(int index) const {
    Error(runtime::SListIndexError, index);
}

int TUniMemoStrings::CountOf() const {
    Know();
    return count_;
}

std::u16string TUniMemoStrings::TextOf() const {
    return memo_.TextW();
}

void TUniMemoStrings::AssignText(std::u16string_view text) {
    memo_.SetTextW(std::u16string(text));
}

std::u16string TUniMemoStrings::Get(int index) const {
    // The text is scanned afresh instead of using the cache, and the count is worked out the same
    // way as in Know.
    const TLineStarts lines = ReadLines();
    const int count = lines.length == 0 ? 0
                                        : static_cast<int>(lines.starts.size()) -
                                              (lines.starts.back() == lines.length ? 1 : 0);
    if (index < 0 || index >= count) IndexError(index);
    const size_t start = lines.starts[static_cast<size_t>(index)];
    const size_t end = static_cast<size_t>(index) + 1 < lines.starts.size()
                           ? lines.starts[static_cast<size_t>(index) + 1] - 2
                           : lines.length;
    return memo_.TextW().substr(start, end - start);
}

int TUniMemoStrings::Add(std::u16string_view s) {
    Know();
    const int index = count_;
    // Empty text, or text ending with a break, takes the line plus CR LF. Otherwise the break goes
    // first, to end the old last line. Either way the cache grows by the line's length plus 2
    // without rescanning.
    if (length_ == 0 || endsWithBreak_) {
        Replace(length_, length_, std::u16string(s) + u"\r\n");
        endsWithBreak_ = true;
        length_ += s.size() + 2;
    } else {
        Replace(length_, length_, u"\r\n" + std::u16string(s));
        length_ += s.size() + 2;
    }
    count_ = index + 1;
    known_ = true;
    return index;
}

void TUniMemoStrings::Insert(int index, std::u16string_view s) {
    // A negative index or one past the count does nothing, and an index equal to the count appends
    // through Add.
    if (index < 0) return;
    Know();
    if (index == count_) {
        Add(s);
        return;
    }
    if (index > count_) return;
    const TLineStarts lines = ReadLines();
    const size_t at = lines.starts[static_cast<size_t>(index)];
    // The new line goes in at the start of the line it displaces, with its own CR LF, and the
    // cache is dropped.
    Replace(at, at, std::u16string(s) + u"\r\n");
    known_ = false;
}

void TUniMemoStrings::Put(int index, std::u16string_view s) {
    if (index < 0 || index >= CountOf()) return;
    const TLineStarts lines = ReadLines();
    const size_t start = lines.starts[static_cast<size_t>(index)];
    const size_t end = static_cast<size_t>(index) + 1 < lines.starts.size()
                           ? lines.starts[static_cast<size_t>(index) + 1] - 2
                           : lines.length;
    // Only the line's characters are replaced, and its CR LF stays.
    Replace(start, end, s);
    known_ = false;
}

void TUniMemoStrings::Delete(int index) {
    if (index < 0 || index >= CountOf()) IndexError(index);
    const TLineStarts lines = ReadLines();
    const size_t start = lines.starts[static_cast<size_t>(index)];
    // A line followed by another is removed together with its CR LF, up to the next start.
    const size_t end = static_cast<size_t>(index) + 1 < lines.starts.size()
                           ? lines.starts[static_cast<size_t>(index) + 1]
                           : lines.length;
    Replace(start, end, u"");
    known_ = false;
}

void TUniMemoStrings::Clear() {
    memo_.SetTextW({});
    known_ = false;
}

void TUniMemoStrings::UpdateStateChanged(bool updating) {
    // The lines' update bracket becomes the memo's redraw lock, so bulk edits are not drawn one by
    // one.
    if (updating)
        memo_.BeginRedrawLock();
    else
        memo_.EndRedrawLock();
}

}  // namespace controls::unicode
