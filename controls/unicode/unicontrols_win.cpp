/*
 * Implements the wide text and hint helpers for the class library's controls, and the hint window
 * that shows hints wide. A control's wide hint comes from its wide caption holder under the sync
 * rule; without a holder it is the 8-bit hint converted. A control with no hint takes the first
 * non-empty hint of its parents. PrepareWideHint turns the hint string into the ANSI form of the
 * wide short hint and stores the hint info's own address as its data. When TUniHintWindow's
 * MeasureHintRect and ShowHintWithData see that address, they recover the wide text through
 * WideHintText. Other data is tried as an encoded wide hint; if that fails, it goes to the base
 * window.
 */
#include "controls/unicode/unicontrols_win.h"

#include <array>
#include <utility>

#include "controls/common/widehint.h"
#include "controls/unicode/widecaption.h"
#include "gui/actions.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace controls::unicode {

namespace {

// The hint being shown: what CM_HINTSHOW was last prepared with. Only its
// address is compared; it is read while the application shows that hint.
const gui::THintInfo* taggedHint = nullptr;

// Keys whose names the class library gives the same in every language.
bool ClassLibraryNamesKey(unsigned key) {
    // VK_SPACE through VK_DOWN covers space, the page keys, End, Home and the four arrows.
    return key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE ||
           (key >= VK_SPACE && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE ||
           (key >= VK_F1 && key <= VK_F24);
}

std::u16string KeyName(unsigned key) {
    // Digits, letters and numpad digits are named by the character the keyboard layout maps them
    // to; the mask keeps the low 16 bits, which hold the character, and drops the high bit
    // MapVirtualKey uses for dead keys.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
        (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)) {
        const UINT ch = MapVirtualKeyW(key, MAPVK_VK_TO_CHAR) & 0xFFFF;
        return ch == 0 ? std::u16string() : std::u16string(1, static_cast<char16_t>(ch));
    }
    // Other keys are named through their scan code, which GetKeyNameTextW expects in bits 16 to
    // 23; a key with no scan code gets the empty name, which makes the whole shortcut text empty.
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    if (scan == 0) return {};
    std::array<wchar_t, 256> name{};
    const int length =
        GetKeyNameTextW(static_cast<LONG>(scan << 16), name.data(), static_cast<int>(name.size()));
    // GetKeyNameTextW returns 0 on failure, and the max keeps the length from going negative.
    return std::u16string(reinterpret_cast<const char16_t*>(name.data()),
                          static_cast<size_t>(std::max(0, length)));
}

// The extent of wide text drawn with DT_CALCRECT in the window's font.
gui::TRect MeasureWide(gui::TWinControl& window, const std::u16string& text, int maxWidth) {
    gui::TWindowDC screen(nullptr);
    gui::TSelectObject font(screen.Get(), window.Font()->Handle());
    // The rectangle starts maxWidth wide and 0 high; with DT_CALCRECT, DrawTextW writes the
    // wrapped text's extent into it instead of drawing.
    RECT r{0, 0, maxWidth, 0};
    DrawTextW(screen.Get(), reinterpret_cast<const wchar_t*>(text.c_str()),
              static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

std::u16string WideGetControlText(const gui::TControl& control) {
    return control.TextW();
}

void WideSetControlText(gui::TControl& control, std::u16string_view text) {
    control.SetTextW(std::u16string(text));
}

std::u16string WideGetControlHint(const gui::TControl& control) {
    TWideCaptionHolder* holder = FindWideCaptionHolder(control, false);
    if (holder == nullptr) return runtime::AnsiToWide(control.Hint());
    return SyncedWide(holder->Hint, control.Hint());
}

void WideSetControlHint(gui::TControl& control, std::u16string_view text) {
    TWideCaptionHolder* holder = FindWideCaptionHolder(control, true);
    SyncedAssign(text, holder->Hint, control.Hint(),
                 [&control](const std::string& s) { control.SetHint(s); });
}

std::u16string WideGetHintOfControlOrParent(const gui::TControl* control) {
    for (; control != nullptr; control = control->Parent()) {
        std::u16string hint = WideGetControlHint(*control);
        if (!hint.empty()) return hint;
    }
    return {};
}

std::u16string WideShortCutToText(gui::TShortCut shortCut) {
    // The low byte is the key and the higher bits are the modifiers; for scCtrl | 'S' the key is
    // 'S', which goes to KeyName.
    const unsigned key = shortCut & 0xFF;
    if (ClassLibraryNamesKey(key)) return runtime::AnsiToWide(gui::ShortCutToText(shortCut));
    const std::u16string name = KeyName(key);
    if (name.empty()) return {};
    return runtime::AnsiToWide(gui::ShortCutModifiersText(shortCut)) + name;
}

void PrepareWideHint(gui::THintInfo& info) {
    // The info points at itself, and its address is remembered, so TaggedHintInfo can later
    // recognise exactly this hint by pointer.
    info.HintData = &info;
    taggedHint = &info;
    info.HintStr =
        runtime::WideToAnsi(WideGetShortHint(WideGetHintOfControlOrParent(info.HintControl)));
}

const gui::THintInfo* TaggedHintInfo(const void* data) {
    return data != nullptr && data == taggedHint ? taggedHint : nullptr;
}

std::u16string WideHintText(const gui::THintInfo& info, const std::string& hint) {
    const std::u16string converted = runtime::AnsiToWide(hint);
    if (hint.empty()) return converted;
    const std::u16string wide = WideGetShortHint(WideGetHintOfControlOrParent(info.HintControl));
    // The hint is the ANSI form of the wide short hint, as PrepareWideHint left it, so the wide
    // text is shown in its place.
    if (runtime::WideToAnsi(wide) == hint) return wide;
    const auto* action = info.HintControl != nullptr
                             ? dynamic_cast<const gui::TCustomAction*>(info.HintControl->Action())
                             : nullptr;
    // With HintShortCuts set, the application appends the 8-bit shortcut text; that form is
    // rebuilt wide, for example the wide hint plus " (Ctrl+S)".
    if (gui::Application != nullptr && gui::Application->HintShortCuts && action != nullptr &&
        action->ShortCut() != gui::scNone &&
        runtime::WideToAnsi(wide) + " (" + gui::ShortCutToText(action->ShortCut()) + ")" == hint)
        return wide + u" (" + WideShortCutToText(action->ShortCut()) + u")";
    return converted;
}

// ---- TUniHintWindow ----------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TUniHintWindow, gui::THintWindow)
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TUniHintWindow)
GUI_MESSAGE(gui::CM_TEXTCHANGED, CMTextChanged)
GUI_END_MESSAGE_MAP

void TUniHintWindow::CMTextChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // While a hint is being shown, the rectangle it was given stands; only a text set at other
    // times resizes the window.
    if (activating_) return;
    const std::u16string text = TextW();
    gui::TWindowDC screen(nullptr);
    gui::TSelectObject font(screen.Get(), Font()->Handle());
    SIZE size{};
    GetTextExtentPoint32W(screen.Get(), reinterpret_cast<const wchar_t*>(text.c_str()),
                          static_cast<int>(text.size()), &size);
    SetBounds(Left(), Top(), size.cx + 6, size.cy + 6);
}

void TUniHintWindow::ShowHintText(const gui::TRect& rect, const std::string& hint) {
    // The previous flag is restored on return and on an exception, so a nested call leaves the
    // outer call's state intact.
    const bool was = std::exchange(activating_, true);
    try {
        gui::THintWindow::ShowHintText(rect, hint);
    } catch (...) {
        activating_ = was;
        throw;
    }
    activating_ = was;
}

void TUniHintWindow::Paint() {
    // Painting is blocked while ShowHintWithData puts the wide text in place.
    if (paintingBlocked_) return;
    const gui::TRect client = ClientRect();
    gui::TRect r{client.Left + 2, client.Top + 2, client.Right, client.Bottom};
    Canvas().Font().Assign(Font());
    Canvas().Brush().SetStyle(gui::bsClear);
    Canvas().DrawText(TextW(), r, DT_WORDBREAK | DT_NOPREFIX);
}

namespace {

// The wide text of a tagged hint, or of a hint string that carries a wide
// hint as every control library's hint windows read it; false for a plain
// 8-bit hint.
bool WideTextOf(const std::string& hint, void* data, std::u16string& text) {
    // A tagged hint is checked first; the encoded wide form is decoded only for other data.
    if (const gui::THintInfo* info = TaggedHintInfo(data)) {
        text = WideHintText(*info, hint);
        return true;
    }
    return common::DecodeWideHint(hint, text);
}

}  // namespace

gui::TRect TUniHintWindow::MeasureHintRect(int maxWidth, const std::string& hint, void* data) {
    std::u16string text;
    if (!WideTextOf(hint, data, text))
        return gui::THintWindow::MeasureHintRect(maxWidth, hint, data);
    const gui::TRect r = MeasureWide(*this, text, maxWidth);
    // For example, a measured right of 120 and bottom of 16 give {0, 0, 126, 18}.
    return {0, 0, r.Right + 6, r.Bottom + 2};
}

void TUniHintWindow::ShowHintWithData(const gui::TRect& rect, const std::string& hint, void* data) {
    std::u16string text;
    if (!WideTextOf(hint, data, text)) {
        gui::THintWindow::ShowHintWithData(rect, hint, data);
        return;
    }
    // activating_ keeps CMTextChanged from resizing the given rectangle, and paintingBlocked_
    // keeps Paint silent until the wide text has been set again after the base call.
    activating_ = paintingBlocked_ = true;
    try {
        SetTextW(text);
        gui::THintWindow::ShowHintText(rect, hint);
        SetTextW(text);
    } catch (...) {
        activating_ = paintingBlocked_ = false;
        throw;
    }
    activating_ = paintingBlocked_ = false;
    // Painting was blocked while the text changed, so the window is repainted once with the wide
    // text.
    Invalidate();
}

}  // namespace controls::unicode
