/*
 * Classifies one UTF-16 unit under the user's default locale through the wide string-type wrapper;
 * `type` starts at 0.
 */
#include <windows.h>

#include "controls/unicode/chartype.h"
#include "controls/unicode/syscalls_win.h"

namespace controls::unicode {

uint16_t GetWideCharType(char16_t ch, uint32_t infoType) {
    WORD type = 0;
    (void)WideWin32Check(WideGetStringTypeEx(LOCALE_USER_DEFAULT, infoType, &ch, 1, &type));
    return type;
}

}  // namespace controls::unicode
