// A mail client's Simple MAPI DLL for the tests: it writes what it is given
// to the file named by SERPLOW_FAKE_MAPI_LOG and answers MAPISendMail with
// the code in SERPLOW_FAKE_MAPI_SEND_CODE (0 when unset). A name holding
// "unknown" does not resolve. Built with FAKE_MAPI_WITHOUT_FREE it lacks
// MAPIFreeBuffer, as Wine's own mail client does.

#include <windows.h>

#include <mapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Record(const std::string& line) {
    char path[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("SERPLOW_FAKE_MAPI_LOG", path, MAX_PATH)) return;
    if (FILE* f = std::fopen(path, "ab")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

std::string Text(const char* s) {
    return s ? s : "<null>";
}

// The variant without MAPIFreeBuffer gets its buffers from the system's
// MAPI, which frees them, as a real client of that kind does.
void* Allocate(size_t size) {
#ifdef FAKE_MAPI_WITHOUT_FREE
    using TAllocate = LONG(WINAPI*)(ULONG, LPVOID*);
    auto allocate = reinterpret_cast<TAllocate>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("mapi32.dll"), "MAPIAllocateBuffer")));
    void* buffer = nullptr;
    if (!allocate || allocate(static_cast<ULONG>(size), &buffer) != 0) return nullptr;
    std::memset(buffer, 0, size);
    return buffer;
#else
    return std::calloc(1, size);
#endif
}

struct TResolved {
    MapiRecipDesc desc;
    char name[128];
    char address[128];
    char entry[8];
};

}  // namespace

extern "C" {

ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS flags, ULONG, LPLHANDLE session) {
    Record("logon " + std::to_string(flags));
    *session = 77;
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
    Record("logoff " + std::to_string(session));
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPIResolveName(LHANDLE, ULONG_PTR, LPSTR name, FLAGS, ULONG, lpMapiRecipDesc* recip) {
    Record("resolve " + Text(name));
    if (std::strstr(name, "unknown")) return MAPI_E_UNKNOWN_RECIPIENT;
    auto* r = static_cast<TResolved*>(Allocate(sizeof(TResolved)));
    if (r == nullptr) return MAPI_E_INSUFFICIENT_MEMORY;
    std::snprintf(r->name, sizeof r->name, "Name of %s", name);
    std::snprintf(r->address, sizeof r->address, "SMTP:%s", name);
    std::memcpy(r->entry, "EID", 4);
    r->desc.ulRecipClass = MAPI_TO;
    r->desc.lpszName = r->name;
    r->desc.lpszAddress = r->address;
    r->desc.ulEIDSize = 4;
    r->desc.lpEntryID = r->entry;
    *recip = &r->desc;
    return SUCCESS_SUCCESS;
}

#ifndef FAKE_MAPI_WITHOUT_FREE
ULONG WINAPI MAPIFreeBuffer(LPVOID buffer) {
    Record("free");
    std::free(buffer);
    return SUCCESS_SUCCESS;
}
#endif

ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG) {
    Record("send " + std::to_string(flags) + " subject=" + Text(message->lpszSubject) +
           " note=" + Text(message->lpszNoteText));
    for (ULONG i = 0; i < message->nRecipCount; ++i) {
        const MapiRecipDesc& r = message->lpRecips[i];
        Record("to " + std::to_string(r.ulRecipClass) + "|" + Text(r.lpszName) + "|" +
               Text(r.lpszAddress) + "|" + std::to_string(r.ulEIDSize));
    }
    for (ULONG i = 0; i < message->nFileCount; ++i) {
        const MapiFileDesc& f = message->lpFiles[i];
        Record("file " + std::to_string(static_cast<LONG>(f.nPosition)) + "|" +
               Text(f.lpszPathName) + "|" + Text(f.lpszFileName));
    }
    char code[16] = {};
    GetEnvironmentVariableA("SERPLOW_FAKE_MAPI_SEND_CODE", code, sizeof code);
    return static_cast<ULONG>(std::atoi(code));
}

}  // extern "C"
