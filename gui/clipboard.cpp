/*
 * Passes clipboard calls through to the desktop services. Text is always read as UTF-16 and
 * converted when asked for as 8-bit. Text is written in both forms at once, converted from
 * whichever form the caller passes. Data blocks and format registration pass straight through.
 */
#include "gui/clipboard.h"

#include "gui/desktop.h"
#include "runtime/strings.h"

namespace gui {

std::string TClipboard::AsText() const {
    return runtime::WideToAnsi(AsWideText());
}

void TClipboard::SetAsText(const std::string& text) {
    Desktop().SetClipboardText(text, runtime::AnsiToWide(text));
}

std::u16string TClipboard::AsWideText() const {
    // With no text on the clipboard this reads as empty; HasText tells that apart from empty text.
    return Desktop().ClipboardText().value_or(std::u16string());
}

void TClipboard::SetAsWideText(const std::u16string& text) {
    Desktop().SetClipboardText(runtime::WideToAnsi(text), text);
}

bool TClipboard::HasText() const {
    return Desktop().ClipboardText().has_value();
}

void TClipboard::SetData(const std::vector<std::pair<UINT, std::string>>& blocks) {
    Desktop().SetClipboardData(blocks);
}

std::optional<std::string> TClipboard::Data(UINT format) const {
    return Desktop().ClipboardData(format);
}

UINT TClipboard::RegisterFormat(const std::string& name) {
    return RegisterClipboardFormatA(name.c_str());
}

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

}  // namespace gui
