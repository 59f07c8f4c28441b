#pragma once

// The wide system-call wrappers: each takes and returns what the wide
// system function does, and calls it on the Unicode platform
// (PlatformIsUnicode); elsewhere it converts to the ANSI code page and
// calls the 8-bit form (the Ansi functions below, also offered on their
// own). Also wide resource strings, and the file create and open by wide
// name.

#include <windows.h>

#include <cstdint>
#include <string>

#include "runtime/exceptions.h"

namespace controls::unicode {

HANDLE WideCreateFile(const char16_t* name, DWORD access, DWORD share,
                      SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
                      HANDLE templateFile);
// Upper-cases a NUL-terminated buffer in place (and returns it), or one
// character.
char16_t* WideCharUpper(char16_t* buffer);
char16_t WideCharUpper(char16_t ch);
// Upper-cases `count` characters in place; returns count.
DWORD WideCharUpperBuff(char16_t* buffer, DWORD count);
// The type words of `count` characters (-1: up to the NUL) into `types`.
BOOL WideGetStringTypeEx(LCID locale, DWORD infoType, const char16_t* text, int count, WORD* types);
// String `id` of the module's string table, as LoadStringW: up to
// bufferSize - 1 characters and a NUL; the number copied; 0 when the
// string is missing.
int WideLoadString(HINSTANCE module, UINT id, char16_t* buffer, int bufferSize);

// A new, empty file for reading and writing, shared with nobody (an
// existing one is emptied); INVALID_HANDLE_VALUE on failure, the reason in
// the last error.
HANDLE WideFileCreate(const std::u16string& name);
// An existing file in a file stream's open mode (controls/unicode/syscalls.h
// FileOpenFlags); INVALID_HANDLE_VALUE on failure, ERROR_INVALID_PARAMETER
// for a mode of no meaning.
HANDLE WideFileOpen(const std::u16string& name, uint16_t mode);

// `result` when it is not zero (nor null); raises the last OS error
// (EOSError) for zero.
template <class T>
T WideWin32Check(T result) {
    if (result == T{}) runtime::RaiseLastOSError();
    return result;
}

// A resource string: the module that holds it, and a string-table id
// (below 65536) or the address of a NUL-terminated 8-bit text.
struct TResStringRec {
    HMODULE module;
    uintptr_t identifier;
};
// The text of a resource string; empty for none. A table string is read
// into room for 4096 characters; an 8-bit text longer than three bytes
// that starts with the UTF-8 mark EF BB BF is UTF-8, any other is ANSI.
std::u16string LoadWideResString(const TResStringRec* rec);

// The 8-bit forms the wrappers fall back on, for systems without the wide
// calls.
HANDLE AnsiCreateFile(const char16_t* name, DWORD access, DWORD share,
                      SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
                      HANDLE templateFile);
// A character that has one of its own in the ANSI code page, upper-cased
// there (when that gives one character); any other stays as it is.
char16_t AnsiCharUpper(char16_t ch);
// The characters converted to ANSI and typed there; exactly `count` words
// are written (where the code page gives more bytes than characters, those
// of the first bytes).
BOOL AnsiGetStringTypeEx(LCID locale, DWORD infoType, const char16_t* text, int count, WORD* types);
// The string-table walk: the block FindResourceA finds, the string read
// out of it (StringTableEntry).
int StringTableLoadString(HINSTANCE module, UINT id, char16_t* buffer, int bufferSize);

}  // namespace controls::unicode
