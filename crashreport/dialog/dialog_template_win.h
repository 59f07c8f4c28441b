#pragma once

// Dialog templates made in memory, so every program that links the
// reporter shows its dialogs without a resource file.

#include <windows.h>

#include <string_view>
#include <vector>

namespace crashreport {

// Predefined control classes of a template item.
enum TControlAtom : WORD { caButton = 0x80, caEdit = 0x81, caStatic = 0x82 };

class TDialogTemplate {
  public:
    // Dialog units; the font is the template's (DS_SETFONT is added).
    TDialogTemplate(DWORD style, DWORD exStyle, short cx, short cy, std::u16string_view caption,
                    std::u16string_view fontFace = u"MS Sans Serif", WORD fontPoints = 8);

    void AddItem(WORD id, TControlAtom atom, std::u16string_view text, DWORD style, short x,
                 short y, short cx, short cy, DWORD exStyle = 0);
    void AddItem(WORD id, std::u16string_view className, std::u16string_view text, DWORD style,
                 short x, short y, short cx, short cy, DWORD exStyle = 0);

    [[nodiscard]] const DLGTEMPLATE* Get() const {
        return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
    }

  private:
    void word(WORD value) { words_.push_back(value); }
    void dword(DWORD value);
    void text(std::u16string_view value);
    void alignToDword();
    void item(WORD id, DWORD style, DWORD exStyle, short x, short y, short cx, short cy);

    // Words from a DWORD boundary (the allocator aligns the start).
    std::vector<WORD> words_;
};

}  // namespace crashreport
