/*
 * Hands a mail to the user's mail program in one of two ways. SendByMAPI finds the default mail
 * client's DLL in the registry and falls back to the system's mapi32.dll when that DLL is missing
 * or lacks a function. It then logs on, resolves every recipient, attaches the files that exist
 * and calls MAPISendMail; after a successful logon the session is logged off on every path.
 * SendByShellMailto reads the shell's mailto command, fills each "%1" with a mail link sized to
 * fit the command line, starts that program, raises its window and waits for it to end. Failures
 * reach the job's OnFailure as text.
 */
#include "crashreport/sending/mail_client_win.h"

#include <windows.h>

#include <mapi.h>

#include <array>
#include <memory>

#include "crashreport/capture/modules_win.h"
#include "runtime/os/dynlib.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// The command line's limit (32,767 with its terminator).
constexpr size_t kMaxCommandLine = 32766;
// Up to 10 s for the mail program to become ready for input, then 2 s more before its window is
// raised.
constexpr DWORD kInputIdleWaitMs = 10000;
constexpr DWORD kSettleMs = 2000;
// Recipient texts hold at most 256 characters plus the terminator.
constexpr size_t kRecipientText = 257;

// Returns a string value's text, or empty when the key or value is missing, of another type or
// unreadable. A null value name reads the key's default value.
std::string ReadRegistryString(HKEY root, const std::string& key, const char* value) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return {};
    const runtime::os::TRegistryKey handle(opened);
    DWORD type = 0;
    DWORD size = 0;
    std::string text;
    if (RegQueryValueExA(handle.Get(), value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        // The first query only gave the size in bytes, terminator included. The second query fills
        // the buffer, and the size it returns trims the text before trailing NULs are dropped.
        text.resize(size);
        if (RegQueryValueExA(handle.Get(), value, nullptr, &type,
                             reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
            text.clear();
        text.resize(std::min<size_t>(size, text.size()));
        while (!text.empty() && text.back() == '\0') text.pop_back();
    }
    return text;
}

// Expands %NAME% references. When the size query fails, the text comes back unexpanded. The
// returned size counts the terminator, which the final resize drops.
std::string ExpandEnvironment(const std::string& text) {
    const DWORD size = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (size == 0) return text;
    std::string expanded(size, '\0');
    ExpandEnvironmentStringsA(text.c_str(), expanded.data(), size);
    expanded.resize(size - 1);
    return expanded;
}

// The Simple MAPI entry points of one mail DLL.
struct TMapi {
    runtime::os::DynamicLibrary Library;
    LPMAPILOGON Logon = nullptr;
    LPMAPILOGOFF Logoff = nullptr;
    LPMAPISENDMAIL SendMail = nullptr;
    LPMAPIRESOLVENAME ResolveName = nullptr;
    LPMAPIFREEBUFFER FreeBuffer = nullptr;
    // Loads `name` and binds the five functions; false (and nothing kept)
    // when either fails. `loaded` tells whether the DLL itself loaded.
    bool Bind(const std::string& name, bool& loaded) {
        // The library is bound to a local first and moved into Library only when all five names
        // resolve. A failed Bind therefore keeps no DLL, and Library.Loaded() stays false.
        runtime::os::DynamicLibrary library(name);
        loaded = library.Loaded();
        if (!loaded) return false;
        auto find = [&](const char* f) { return library.Symbol(f); };
        Logon = reinterpret_cast<LPMAPILOGON>(find("MAPILogon"));
        Logoff = reinterpret_cast<LPMAPILOGOFF>(find("MAPILogoff"));
        SendMail = reinterpret_cast<LPMAPISENDMAIL>(find("MAPISendMail"));
        ResolveName = reinterpret_cast<LPMAPIRESOLVENAME>(find("MAPIResolveName"));
        FreeBuffer = reinterpret_cast<LPMAPIFREEBUFFER>(find("MAPIFreeBuffer"));
        if (Logon && Logoff && SendMail && ResolveName && FreeBuffer) {
            Library = std::move(library);
            return true;
        }
        return false;
    }
};

// Resolved recipients, given back to the mail DLL when done.
class TResolvedRecipients {
  public:
    // Holds mapi by reference, so the TMapi must outlive this object: the destructor calls its
    // FreeBuffer.
    explicit TResolvedRecipients(const TMapi& mapi) : mapi_(mapi) {}
    // Every entry ResolveName returned is freed here, including those kept before a later name
    // failed.
    ~TResolvedRecipients() {
        for (MapiRecipDesc* r : resolved_) mapi_.FreeBuffer(r);
    }
    TResolvedRecipients(const TResolvedRecipients&) = delete;
    TResolvedRecipients& operator=(const TResolvedRecipients&) = delete;

    // False when a name does not resolve, or resolves to nothing.
    bool Resolve(LHANDLE session, const std::vector<std::string>& names) {
        for (const auto& name : names) {
            MapiRecipDesc* entry = nullptr;
            // A failing call or a null entry stops the loop; entries already resolved stay in
            // resolved_ for the destructor to free.
            if (mapi_.ResolveName(session, 0, const_cast<char*>(name.c_str()), 0, 0, &entry) !=
                    SUCCESS_SUCCESS ||
                !entry)
                return false;
            resolved_.push_back(entry);
            const char* shown = entry->lpszName ? entry->lpszName : "";
            // An empty address falls back to the shown name, so a recipient with only a name still
            // gets an address. When both are empty, Resolve fails.
            const char* address =
                entry->lpszAddress && *entry->lpszAddress ? entry->lpszAddress : shown;
            if (!*shown && !*address) return false;
            auto& copy = texts_.emplace_back();
            // Copies are cut to 256 characters so each fits kRecipientText with its terminator.
            copy.first.assign(shown, std::min(strlen(shown), kRecipientText - 1));
            copy.second.assign(address, std::min(strlen(address), kRecipientText - 1));
            MapiRecipDesc d{};
            d.ulRecipClass = MAPI_TO;
            // The entry ID points into the resolved entry, so the descriptors stay valid only
            // while resolved_ holds it.
            d.ulEIDSize = entry->ulEIDSize;
            d.lpEntryID = entry->lpEntryID;
            descriptors_.push_back(d);
        }
        // The texts no longer move: point the descriptors at them.
        for (size_t i = 0; i < descriptors_.size(); ++i) {
            // Until the loop ends, each emplace_back could reallocate texts_ and move short
            // strings' in-place buffers, which would leave earlier pointers dangling.
            descriptors_[i].lpszName = texts_[i].first.data();
            descriptors_[i].lpszAddress = texts_[i].second.data();
        }
        return true;
    }
    std::vector<MapiRecipDesc>& Descriptors() { return descriptors_; }

  private:
    const TMapi& mapi_;
    std::vector<MapiRecipDesc*> resolved_;
    std::vector<std::pair<std::string, std::string>> texts_;
    std::vector<MapiRecipDesc> descriptors_;
};

// A job without OnFailure drops its warnings.
void Warn(const TMailClientJob& job, const std::string& message) {
    if (job.OnFailure) job.OnFailure(message);
}

}  // namespace

TMapiResult SendByMAPI(const TMailClientJob& job) {
    const std::vector<std::string> names = SplitRecipients(job.Recipients);
    TMapi mapi;
    // anyLoaded records that the client's DLL opened but lacked a function; this picks the
    // warning's wording if mapi32.dll fails too.
    bool anyLoaded = false;
    bool loaded = false;
    const std::string client =
        ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", nullptr);
    if (!client.empty()) {
        const std::string dll = ExpandEnvironment(ReadRegistryString(
            HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\" + client, "DLLPath"));
        // An empty client name or DLLPath skips straight to the system's DLL.
        if (!dll.empty() && !mapi.Bind(dll, loaded)) anyLoaded = loaded;
    }
    // A default client that lacks a function leaves the system's own DLL.
    if (!mapi.Library.Loaded() && !mapi.Bind("mapi32.dll", loaded)) {
        // "Cannot found the MAPI functions." means one of the DLLs loaded without all five
        // functions; "Cannot open the MAPI dll." means neither loaded.
        Warn(job, anyLoaded || loaded ? "Cannot found the MAPI functions."
                                      : "Cannot open the MAPI dll.");
        return TMapiResult::Failed;
    }
    LHANDLE session = 0;
    // MAPI_LOGON_UI lets the DLL show a logon dialog. A failed logon returns before any session
    // exists to log off.
    if (mapi.Logon(0, nullptr, nullptr, MAPI_LOGON_UI, 0, &session) != SUCCESS_SUCCESS) {
        Warn(job, "Cannot LogOn into the MAPI service.");
        return TMapiResult::Failed;
    }
    // Stays Failed, with no warning, when a recipient does not resolve.
    TMapiResult result = TMapiResult::Failed;
    {
        std::vector<std::string> paths;
        std::vector<std::string> fileNames;
        for (const auto& a : job.Attachments) {
            // Attachments whose file does not exist are left out rather than failing the mail.
            if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(a.File.c_str())) ==
                INVALID_FILE_ATTRIBUTES)
                continue;
            paths.push_back(runtime::WideToAnsi(a.File));
            fileNames.push_back(runtime::WideToAnsi(a.Name));
        }
        // paths and fileNames are complete before files points into them, so their strings no
        // longer move.
        std::vector<MapiFileDesc> files(paths.size());
        for (size_t i = 0; i < files.size(); ++i) {
            files[i].nPosition = static_cast<ULONG>(-1);
            files[i].lpszPathName = paths[i].data();
            files[i].lpszFileName = fileNames[i].data();
        }
        TResolvedRecipients recipients(mapi);
        if (recipients.Resolve(session, names)) {
            // MapiMessage takes non-const char*, so the subject and body are copied into strings
            // this scope owns.
            std::string subject = job.Subject;
            std::string body = job.Body;
            MapiMessage message{};
            message.lpszSubject = subject.data();
            message.lpszNoteText = body.data();
            message.nRecipCount = static_cast<ULONG>(recipients.Descriptors().size());
            message.lpRecips = recipients.Descriptors().data();
            message.nFileCount = static_cast<ULONG>(files.size());
            // A mail without attachments passes a null list with a count of zero.
            message.lpFiles = files.empty() ? nullptr : files.data();
            // MAPI_LOGON_UI is 1 and MAPI_DIALOG is 8, so the flags are 1 or 9.
            const ULONG flags = MAPI_LOGON_UI | (job.ShowDialog ? MAPI_DIALOG : 0);
            const ULONG code = mapi.SendMail(session, 0, &message, flags, 0);
            if (code == SUCCESS_SUCCESS) {
                result = TMapiResult::Sent;
            } else if (code == MAPI_USER_ABORT) {
                result = TMapiResult::Cancelled;
            } else {
                Warn(job, "Cannot send the MAPI message.");
            }
        }
    }
    // The inner scope has already freed the resolved recipients before logoff ends the session
    // that made them.
    mapi.Logoff(session, 0, 0, 0);
    return result;
}

bool SendByShellMailto(const TMailClientJob& job) {
    // A missing command gives an empty string. That skips CreateProcess and reports
    // ERROR_FILE_NOT_FOUND.
    const std::string command = ExpandEnvironment(
        ReadRegistryString(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", nullptr));
    size_t links = 0;
    // Counts each "%1"; the search resumes past the match.
    for (size_t at = command.find("%1"); at != std::string::npos; at = command.find("%1", at + 2))
        ++links;
    // Each "%1" is two characters that the link replaces, and room is each link's share of what
    // the limit leaves. For example, a 20-character command with one "%1" leaves 32766 - 18 =
    // 32748. With no "%1", or a command already at the limit, room is 0.
    const size_t fixed = command.size() - 2 * links;
    const size_t room =
        links == 0 || fixed >= kMaxCommandLine ? 0 : (kMaxCommandLine - fixed) / links;
    const std::string link = MailtoLink(job.Recipients, job.Subject, job.Body, job.Report, room);
    std::string line;
    // Copies the command, putting the link in place of every "%1".
    for (size_t at = 0; at < command.size();) {
        if (command.compare(at, 2, "%1") == 0) {
            line += link;
            at += 2;
        } else {
            line += command[at++];
        }
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    // The mail program opens maximized.
    startup.wShowWindow = SW_SHOWMAXIMIZED;
    PROCESS_INFORMATION process{};
    if (command.empty() || !CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                                           CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS,
                                           nullptr, nullptr, &startup, &process)) {
        // FormatMessage turns the error code into the system's text, which is trimmed and becomes
        // the warning.
        const DWORD error = command.empty() ? ERROR_FILE_NOT_FOUND : GetLastError();
        char text[512] = {};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, text, sizeof text, nullptr);
        Warn(job, runtime::Trim(text));
        return false;
    }
    const runtime::os::TThreadHandle thread(process.hThread);
    const runtime::os::TProcessHandle program(process.hProcess);
    bool ended = false;
    // WaitForInputIdle returns 0 once the program is ready for input. If the program is still
    // running kSettleMs later, its main window is placed top-most.
    if (WaitForInputIdle(process.hProcess, kInputIdleWaitMs) == 0 &&
        WaitForSingleObject(process.hProcess, kSettleMs) == WAIT_TIMEOUT) {
        if (HWND main = FindMainWindow(process.dwProcessId))
            SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    // A mail program that never ends must not hold the report forever.
    if (WaitForSingleObject(process.hProcess, kMailProgramWaitMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        // True only when the program ended within kMailProgramWaitMs and its exit code could be
        // read; the code's value itself is not checked. A program still running after ten minutes
        // gives false.
        ended = GetExitCodeProcess(process.hProcess, &code) != 0;
    }
    return ended;
}

}  // namespace crashreport
