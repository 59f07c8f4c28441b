/*
 * Wraps wide system calls so that on systems without native wide calls each one falls back to the
 * 8-bit call on converted text, keeping the wide call's result shape. This covers file creation
 * and opening, upper-casing, string typing and string-table loading. A resource-string record
 * gives either a numbered string-table entry or 8-bit text at the address it holds.
 */
#include "controls/unicode/syscalls_win.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "controls/unicode/conversions.h"
#include "controls/unicode/syscalls.h"
#include "runtime/strings.h"

namespace controls::unicode {

namespace {

// char16_t and wchar_t are both 16-bit units on Windows, so this only changes the pointer type.
const wchar_t* Wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

wchar_t* Wide(char16_t* text) {
    return reinterpret_cast<wchar_t*>(text);
}

// Room LoadWideResString gives a table string, its NUL included.
constexpr int kResStringRoom = 4097;

}  // namespace

HANDLE WideCreateFile(const char16_t* name, DWORD access, DWORD share,
                      SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
                      HANDLE templateFile) {
    // Each wrapper picks its path from the cached platform fact.
    if (!PlatformIsUnicode())
        return AnsiCreateFile(name, access, share, security, disposition, flags, templateFile);
    return CreateFileW(Wide(name), access, share, security, disposition, flags, templateFile);
}

HANDLE AnsiCreateFile(const char16_t* name, DWORD access, DWORD share,
                      SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
                      HANDLE templateFile) {
    const std::string ansi = runtime::WideToAnsi(std::u16string_view(name));
    return CreateFileA(ansi.c_str(), access, share, security, disposition, flags, templateFile);
}

char16_t* WideCharUpper(char16_t* buffer) {
    if (PlatformIsUnicode()) {
        CharUpperW(Wide(buffer));
    } else {
        // Upper-cases one unit at a time until the NUL.
        for (char16_t* c = buffer; *c != 0; ++c) *c = AnsiCharUpper(*c);
    }
    return buffer;
}

char16_t WideCharUpper(char16_t ch) {
    if (!PlatformIsUnicode()) return AnsiCharUpper(ch);
    // One character travels in the low word of the pointer argument.
    return static_cast<char16_t>(
        reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<wchar_t*>(uintptr_t{ch}))));
}

char16_t AnsiCharUpper(char16_t ch) {
    // Units with no 8-bit form come back unchanged.
    if (!WideCharFitsAnsi(ch)) return ch;
    std::string ansi = runtime::WideToAnsi(std::u16string_view(&ch, 1));
    CharUpperA(ansi.data());
    const std::u16string back = runtime::AnsiToWide(ansi);
    // If the upper-case form does not convert back to exactly one unit, the original is kept.
    return back.size() == 1 ? back[0] : ch;
}

DWORD WideCharUpperBuff(char16_t* buffer, DWORD count) {
    if (PlatformIsUnicode()) return CharUpperBuffW(Wide(buffer), count);
    for (DWORD i = 0; i < count; ++i) buffer[i] = AnsiCharUpper(buffer[i]);
    // Returns the count, matching CharUpperBuffW's count of processed units.
    return count;
}

BOOL WideGetStringTypeEx(LCID locale, DWORD infoType, const char16_t* text, int count,
                         WORD* types) {
    if (!PlatformIsUnicode()) return AnsiGetStringTypeEx(locale, infoType, text, count, types);
    return GetStringTypeExW(locale, infoType, Wide(text), count, types);
}

BOOL AnsiGetStringTypeEx(LCID locale, DWORD infoType, const char16_t* text, int count,
                         WORD* types) {
    const std::u16string_view wide =
        count < 0 ? std::u16string_view(text) : std::u16string_view(text, count);
    const std::string ansi = runtime::WideToAnsi(wide);
    // The caller has room for its characters (and with -1 its terminator,
    // typed as by the wide call) and no more: the 8-bit call gets the
    // converted text's own length, so that it never types a terminator
    // the caller has no room for.
    const size_t typed = ansi.size() + (count < 0 ? 1 : 0);
    std::vector<WORD> ansiTypes(typed);
    if (typed > 0 && !GetStringTypeExA(locale, infoType, ansi.c_str(), static_cast<int>(typed),
                                       ansiTypes.data()))
        return FALSE;
    const size_t wanted = wide.size() + (count < 0 ? 1 : 0);
    // Slots beyond those the 8-bit call typed get 0.
    for (size_t i = 0; i < wanted; ++i) types[i] = i < typed ? ansiTypes[i] : 0;
    return TRUE;
}

int WideLoadString(HINSTANCE module, UINT id, char16_t* buffer, int bufferSize) {
    if (!PlatformIsUnicode()) return StringTableLoadString(module, id, buffer, bufferSize);
    return LoadStringW(module, id, Wide(buffer), bufferSize);
}

int StringTableLoadString(HINSTANCE module, UINT id, char16_t* buffer, int bufferSize) {
    // A missing string leaves an empty text, as the wide call does.
    if (buffer != nullptr && bufferSize > 0) buffer[0] = 0;
    // The block number is the resource name; the entry inside it is picked by StringTableEntry.
    const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(StringTableBlockName(id)),
                                      MAKEINTRESOURCEA(6));  // RT_STRING
    if (found == nullptr) return 0;
    const HGLOBAL loaded = LoadResource(module, found);
    const void* block = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (block == nullptr) return 0;
    // The span is sized by SizeofResource, so reading stops at the block's end.
    return StringTableEntry(
        std::span(static_cast<const uint8_t*>(block), SizeofResource(module, found)), id, buffer,
        bufferSize);
}

HANDLE WideFileCreate(const std::u16string& name) {
    return WideCreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE WideFileOpen(const std::u16string& name, uint16_t mode) {
    const std::optional<TFileOpenFlags> flags = FileOpenFlags(mode);
    if (!flags) {
        // An unusable mode fails as CreateFile would: ERROR_INVALID_PARAMETER and
        // INVALID_HANDLE_VALUE.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return WideCreateFile(name.c_str(), flags->access, flags->share, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::u16string LoadWideResString(const TResStringRec* rec) {
    if (rec == nullptr) return {};
    if (IsIntResource(rec->identifier)) {
        std::u16string text(kResStringRoom, u'\0');
        const int length = WideLoadString(rec->module, static_cast<UINT>(rec->identifier),
                                          text.data(), kResStringRoom);
        // The string is cut to the loaded length; a negative result becomes empty.
        text.resize(static_cast<size_t>(std::max(length, 0)));
        return text;
    }
    // A non-integer identifier is read as the address of 8-bit text, which may carry a UTF-8 mark.
    return WideResString(reinterpret_cast<const char*>(rec->identifier));
}

}  // namespace controls::unicode
