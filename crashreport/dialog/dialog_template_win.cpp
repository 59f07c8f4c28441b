/*
 * Builds a dialog template and its control items in memory as one flat vector of 16-bit words, in
 * the layout that DLGTEMPLATE and DLGITEMTEMPLATE expect. The constructor writes the header with
 * an item count of zero, followed by the caption and the font. Each AddItem pads to a DWORD
 * boundary, writes the item's fixed fields through item(), increments the header's count word, and
 * then appends the class, caption and creation-data words. Get returns the vector's buffer, so a
 * pointer taken before a later AddItem can be left dangling when the vector grows.
 */
#include "crashreport/dialog/dialog_template_win.h"

namespace crashreport {

namespace {

// The item count sits after the styles.
constexpr size_t countWord = 4;

}  // namespace

TDialogTemplate::TDialogTemplate(DWORD style, DWORD exStyle, short cx, short cy,
                                 std::u16string_view caption, std::u16string_view fontFace,
                                 WORD fontPoints) {
    // DS_SETFONT makes the system read the point size and face that follow the caption.
    dword(style | DS_SETFONT);
    dword(exStyle);
    word(0);  // items
    word(0);  // x
    word(0);  // y
    word(static_cast<WORD>(cx));
    word(static_cast<WORD>(cy));
    word(0);  // no menu
    word(0);  // the standard class
    text(caption);
    word(fontPoints);
    text(fontFace);
}

void TDialogTemplate::dword(DWORD value) {
    // The low word goes first, matching the in-memory order of a little-endian DWORD.
    word(LOWORD(value));
    word(HIWORD(value));
}

void TDialogTemplate::text(std::u16string_view value) {
    for (char16_t c : value) word(c);
    word(0);
}

void TDialogTemplate::alignToDword() {
    // Every item must start on a DWORD boundary; for example, 23 words so far get one zero word of
    // padding.
    if (words_.size() % 2 != 0) word(0);
}

void TDialogTemplate::item(WORD id, DWORD style, DWORD exStyle, short x, short y, short cx,
                           short cy) {
    alignToDword();
    dword(style | WS_CHILD);
    dword(exStyle);
    word(static_cast<WORD>(x));
    word(static_cast<WORD>(y));
    word(static_cast<WORD>(cx));
    word(static_cast<WORD>(cy));
    word(id);
    // Keeps the header's item count equal to the number of items written.
    ++words_[countWord];
}

void TDialogTemplate::AddItem(WORD id, TControlAtom atom, std::u16string_view caption, DWORD style,
                              short x, short y, short cx, short cy, DWORD exStyle) {
    item(id, style, exStyle, x, y, cx, cy);
    word(0xFFFF);
    word(atom);
    text(caption);
    word(0);  // no creation data
}

void TDialogTemplate::AddItem(WORD id, std::u16string_view className, std::u16string_view caption,
                              DWORD style, short x, short y, short cx, short cy, DWORD exStyle) {
    item(id, style, exStyle, x, y, cx, cy);
    text(className);
    text(caption);
    word(0);
}

}  // namespace crashreport
