#pragma once

// The clipboard, through the desktop services: setting its text puts the
// 8-bit text (CF_TEXT) and the UTF-16 text (CF_UNICODETEXT) on it together;
// blocks of any other format (a bitmap as CF_DIB, a registered format) go
// on and come off as bytes.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/win.h"

namespace gui {

class TClipboard {
  public:
    // 8-bit text in the system code page.
    std::string AsText() const;
    void SetAsText(const std::string& text);
    std::u16string AsWideText() const;
    void SetAsWideText(const std::u16string& text);
    bool HasText() const;

    // Blocks of any formats, put on together.
    void SetData(const std::vector<std::pair<UINT, std::string>>& blocks);
    std::optional<std::string> Data(UINT format) const;
    bool HasFormat(UINT format) const { return Data(format).has_value(); }
    // The number of a format registered by name ("GIF Image").
    static UINT RegisterFormat(const std::string& name);
};

// The program's clipboard.
TClipboard& Clipboard();

}  // namespace gui
