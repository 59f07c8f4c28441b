/*
 * Reads facts about the running Windows once and caches them: whether wide calls are native (NT),
 * whether it is 5.1 or later, and which code page 8-bit text uses. An unknown version counts as a
 * current Unicode system on every point. The file also tells whether one UTF-16 unit converts to
 * the default code page without loss, and sorts the system's primary language into Far-East,
 * Middle-East or other.
 */
#include <windows.h>

#include "controls/unicode/conversions.h"
#include "controls/unicode/hotkeys.h"
#include "runtime/os/windows_version_win.h"

namespace controls::unicode {

namespace {

struct PlatformFacts {
    bool unicode;
    bool xpOrLater;
    unsigned defaultCodePage;
};

// The code page of a locale's 8-bit text, or the system's when the locale
// does not say.
unsigned AnsiCodePageOfLocale(LCID locale) {
    // Six bytes hold up to five digits and a NUL.
    char buffer[6] = {};
    if (GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE, buffer, sizeof buffer) > 0) {
        unsigned value = 0;
        // An empty answer counts as no digits and falls back to GetACP; "1252" gives 1252.
        bool digits = buffer[0] != 0;
        for (const char* p = buffer; *p != 0; ++p) {
            if (*p < '0' || *p > '9') {
                digits = false;
                break;
            }
            value = value * 10 + static_cast<unsigned>(*p - '0');
        }
        if (digits) return value;
    }
    return GetACP();
}

PlatformFacts ReadFacts() {
    const runtime::os::TWindowsVersion& version = runtime::os::WindowsVersion();
    const bool known = version.Known;
    PlatformFacts facts{};
    facts.unicode = !known || version.Nt;
    // Version 5.1, 5.x above that, or any major version over 5.
    facts.xpOrLater = !known || (version.Major == 5 && version.Minor >= 1) || version.Major > 5;
    // Unicode systems at major version 5 or later, or unknown ones, use the thread-ANSI constant;
    // older systems read the thread locale's code page.
    facts.defaultCodePage = facts.unicode && (!known || version.Major >= 5)
                                ? kCodePageThreadAnsi
                                : AnsiCodePageOfLocale(GetThreadLocale());
    return facts;
}

const PlatformFacts& Facts() {
    // A function-local static: the version is read on the first call only.
    static const PlatformFacts facts = ReadFacts();
    return facts;
}

}  // namespace

bool PlatformIsUnicode() {
    return Facts().unicode;
}

bool PlatformIsXPOrLater() {
    return Facts().xpOrLater;
}

unsigned DefaultCodePage() {
    return Facts().defaultCodePage;
}

bool WideCharFitsAnsi(char16_t ch) {
    const wchar_t wide = static_cast<wchar_t>(ch);
    char bytes[8];
    BOOL usedDefault = FALSE;
    const int written = WideCharToMultiByte(DefaultCodePage(), 0, &wide, 1, bytes, sizeof bytes,
                                            nullptr, &usedDefault);
    // Fails when nothing was written or the conversion had to put in a default character.
    return written > 0 && !usedDefault;
}

// Far East: Chinese, Japanese and Korean; Middle East: Arabic, Hebrew,
// Farsi and Urdu, the right-to-left scripts.
TSystemLocaleKind SystemLocaleKindOfPlatform() {
    switch (PRIMARYLANGID(GetSystemDefaultLangID())) {
        case LANG_CHINESE:
        case LANG_JAPANESE:
        case LANG_KOREAN:
            return TSystemLocaleKind::FarEast;
        case LANG_ARABIC:
        case LANG_HEBREW:
        case LANG_FARSI:
        case LANG_URDU:
            return TSystemLocaleKind::MiddleEast;
        default:
            return TSystemLocaleKind::Other;
    }
}

}  // namespace controls::unicode
