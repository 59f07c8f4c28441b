#include "crashreport/capture/libdata_win.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

#include "crashreport/options/debugformat.h"
#include "crashreport/options/limits.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/streams.h"

namespace crashreport {

namespace {

// The first read of a file's appended data: it holds the whole head of the
// data our build writes (the options pack into about a kilobyte), so the
// options cost one read.
constexpr uint64_t firstReadSize = 4096;

std::mutex passwordLock;
TPasswordRequest& passwordRequest() {
    static TPasswordRequest request;
    return request;
}

std::atomic<uint64_t> bytesRead{0};
std::atomic<int> debugUnpacked{0};

// The module's "VVDATA" resource when it holds library data; empty else.
std::string_view resourceData(HMODULE module) {
    HRSRC resource = ::FindResourceA(module, "VVDATA", MAKEINTRESOURCEA(10));
    if (resource == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(module, resource);
    const DWORD size = ::SizeofResource(module, resource);
    const auto* bytes = static_cast<const char*>(loaded ? ::LockResource(loaded) : nullptr);
    if (bytes == nullptr || size < 4) return {};
    uint32_t magic;
    std::memcpy(&magic, bytes, 4);
    return magic == LibraryDataMagic ? std::string_view(bytes, size) : std::string_view();
}

bool readFileAt(HANDLE file, uint64_t offset, std::string& into) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD read = 0;
    if (into.size() > MAXDWORD || !::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !::ReadFile(file, into.data(), static_cast<DWORD>(into.size()), &read, nullptr)) {
        return false;
    }
    bytesRead += read;
    return read == into.size();
}

// Where the module's library data lies: its resource, else the block
// appended to its file.
std::optional<TLibraryDataPlace> placeOf(HMODULE module, const std::string& fileName) {
    TLibraryDataPlace place;
    if (const std::string_view resource = resourceData(module); !resource.empty()) {
        place.Size = resource.size();
        return place;
    }
    place.File.Reset(::CreateFileA(fileName.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!place.File || !::GetFileSizeEx(place.File.Get(), &size) || size.QuadPart < 8) {
        return std::nullopt;
    }
    const auto fileSize = static_cast<uint64_t>(size.QuadPart);
    std::string trailer(8, '\0');
    if (!readFileAt(place.File.Get(), fileSize - 8, trailer)) return std::nullopt;
    uint32_t blockSize, magic;
    std::memcpy(&blockSize, trailer.data(), 4);
    std::memcpy(&magic, trailer.data() + 4, 4);
    if (magic != LibraryDataMagic || blockSize > fileSize - 8) return std::nullopt;
    place.Start = fileSize - 8 - blockSize;
    place.Size = blockSize;
    return place;
}

// `count` bytes from `offset` of the module's library data; nullopt when
// they cannot be read (or the module has gone, for data in its resource).
std::optional<std::string> readData(const TVvModuleInfo& info, const TLibraryDataPlace& place,
                                    uint64_t offset, uint64_t count) {
    if (offset > place.Size || count > place.Size - offset) return std::nullopt;
    if (!place.File) {
        if (ModuleFileName(info.Handle) != info.FileName) return std::nullopt;
        const std::string_view data = resourceData(reinterpret_cast<HMODULE>(info.Handle));
        if (data.size() != place.Size) return std::nullopt;
        return std::string(data.substr(offset, count));
    }
    std::string bytes(count, '\0');
    if (!readFileAt(place.File.Get(), place.Start + offset, bytes)) return std::nullopt;
    return bytes;
}

// The head of split library data (all but its debug information), read in
// as few pieces as its sizes allow; nullopt when it cannot be read.
// EDebugDataError when the data is damaged or not split.
std::optional<std::string> readHead(const TVvModuleInfo& info, const TLibraryDataPlace& place) {
    std::optional<std::string> head = readData(info, place, 0, std::min(place.Size, firstReadSize));
    while (head) {
        const size_t size = LibraryDataHeadSize(*head);
        if (size <= head->size()) {
            head->resize(size);
            return head;
        }
        const std::optional<std::string> more =
            readData(info, place, head->size(), size - head->size());
        if (!more) return std::nullopt;
        *head += *more;
    }
    return head;
}

TPasswordRequest currentRequest() {
    std::lock_guard lock(passwordLock);
    return passwordRequest();
}

// The password of a module's protected data: its own answer, then the
// reporter's event. The running module's own answer is that event.
std::string passwordOf(const TVvModuleInfo& info) {
    std::string password;
    using Export = void(char* destination, int maxLength);
    const auto module = reinterpret_cast<HMODULE>(info.Handle);
    if (auto* ask = module == RunningModule()
                        ? nullptr
                        : reinterpret_cast<Export*>(reinterpret_cast<void*>(
                              ::GetProcAddress(module, "VuvuvuVoz_PasswordRequestEvent")))) {
        char buffer[256] = {};
        ask(buffer, 255);
        password.assign(buffer + 1, static_cast<uint8_t>(buffer[0]));
    }
    if (const TPasswordRequest request = currentRequest()) request(info, password);
    return password;
}

// Data older than version 500: the options stream, then uint32 N and N bytes
// of debug information; `data` is what follows the version and the date.
bool loadOldData(TVvModuleInfo& info, uint16_t version, std::string_view data, bool namesOnly) {
    TMemoryByteSource source(data);
    TVvOptionsValues values = info.Options->Values();
    LoadOptions(source, version, values);
    runtime::TStringStream options(std::string(data.substr(0, source.Position())));
    info.Options->LoadFromStream(options, version);
    if (namesOnly) return true;
    uint32_t length = 0;
    source.Read(&length, 4);
    if (length > data.size() - source.Position()) return false;
    info.DebugData = std::make_unique<TDebugInformation>(
        std::string(data.substr(source.Position(), length)), version, std::nullopt);
    ++debugUnpacked;
    return true;
}

// Data older than the split version, read whole: the options and the debug
// information lie in one stream.
bool loadWholeData(TVvModuleInfo& info, std::string_view data, bool namesOnly) {
    if (data.size() < 10) return false;
    uint16_t version;
    if (const std::optional<uint16_t> tagged = LibraryDataVersionOf(data)) {
        if (data.size() < 14) return false;
        std::memcpy(&info.CompileDate, data.data() + 6, 8);
        version = *tagged;
        data.remove_prefix(14);
        // Compressed from version 450 on.
        if (version >= 450) {
            info.DataVersion = version;
            return loadOldData(info, version, Decompress(data, kMaxInflatedPart), namesOnly);
        }
    } else {
        // The older appended block: version, date, options, debug data.
        std::memcpy(&version, data.data(), 2);
        std::memcpy(&info.CompileDate, data.data() + 2, 8);
        data.remove_prefix(10);
    }
    info.DataVersion = version;
    return loadOldData(info, version, data, namesOnly);
}

// Notes why the module goes without debug information. With no memory left
// even for the reason, it goes without one: the report matters more.
void noteProblem(TVvModuleInfo& info, std::string_view why) noexcept {
    try {
        info.DebugDataProblem = why;
    } catch (...) {
        info.DebugDataProblem.clear();
    }
}

bool lacking(TVvModuleInfo& info, std::string_view why) {
    noteProblem(info, why);
    return false;
}

// Damaged data: the module is used as one without library data.
bool withoutData(TVvModuleInfo& info, std::string_view why) {
    info.Options->SetDefaults();
    info.DebugData.reset();
    info.PendingDebugData.reset();
    return lacking(info, why);
}

}  // namespace

void SetPasswordRequest(TPasswordRequest request) {
    std::lock_guard lock(passwordLock);
    passwordRequest() = std::move(request);
}

// The running module's answer, asked for by name: the text given (a
// length byte, then the characters) is the password so far, the request
// event may change it, and the result is cut to maxLength (at most 255).
extern "C" __declspec(dllexport) void VuvuvuVoz_PasswordRequestEvent(char* destination,
                                                                     int maxLength) {
    if (destination == nullptr || maxLength < 0) return;
    TVvModuleInfo info;
    info.Handle = reinterpret_cast<uintptr_t>(RunningModule());
    info.FileName = ModuleFileName(info.Handle);
    std::string password(destination + 1, static_cast<uint8_t>(destination[0]));
    try {
        if (const TPasswordRequest request = currentRequest()) request(info, password);
    } catch (...) {
        // A failing event leaves the password as it came.
    }
    const size_t length = std::min<size_t>(password.size(), std::min(maxLength, 255));
    destination[0] = static_cast<char>(length);
    std::memcpy(destination + 1, password.data(), length);
}

bool LoadModuleDebugData(TVvModuleInfo& info, bool namesOnly) {
    info.PendingDebugData.reset();
    info.DebugDataProblem.clear();
    std::optional<TLibraryDataPlace> place =
        placeOf(reinterpret_cast<HMODULE>(info.Handle), info.FileName);
    if (!place || place->Size < 6) return lacking(info, "it carries no debug data");
    try {
        const std::optional<std::string> tag = readData(info, *place, 0, 6);
        if (!tag) return lacking(info, "its library data cannot be read");
        const std::optional<uint16_t> version = LibraryDataVersionOf(*tag);
        if (!version || *version < SplitDataVersion) {
            const std::optional<std::string> data = readData(info, *place, 0, place->Size);
            if (!data) return lacking(info, "its library data cannot be read");
            return loadWholeData(info, *data, namesOnly) ||
                   lacking(info, "its library data is cut short");
        }
        const std::optional<std::string> head = readHead(info, *place);
        if (!head) return lacking(info, "its library data cannot be read");
        const TLibraryDataParts parts = ParseLibraryData(*head, CipherKeyOf(""), false);
        info.DataVersion = parts.Version;
        info.CompileDate = parts.CompileDate;
        runtime::TStringStream options(parts.Options);
        info.Options->LoadFromStream(options, parts.Version);
        if (!namesOnly) {
            info.PendingDebugData =
                TPendingDebugData{std::move(*place), head->size() - CheckValueSize};
        }
        return true;
    } catch (const std::exception& e) {
        return withoutData(info, e.what());
    } catch (...) {
        return withoutData(info, "its library data is damaged");
    }
}

const TDebugInformation* ModuleDebugData(TVvModuleInfo& info) {
    if (!info.PendingDebugData) return info.DebugData.get();
    const TPendingDebugData pending = std::move(*info.PendingDebugData);
    info.PendingDebugData.reset();
    const TLibraryDataPlace& place = pending.Place;
    // Whatever goes wrong, the module's exports name its code, and the
    // report lists the rest of its frames by address.
    try {
        // The check value, then the compressed debug information.
        const std::optional<std::string> rest =
            readData(info, place, pending.CheckAt, place.Size - pending.CheckAt);
        if (!rest) {
            noteProblem(info, "its debug information cannot be read");
            return nullptr;
        }
        const std::string password = passwordOf(info);
        const TCipherKey key = CipherKeyOf(password);
        const std::string_view tail = *rest;
        const bool readable = CheckValueMatches(tail.substr(0, CheckValueSize), key);
        info.DebugData = std::make_unique<TDebugInformation>(
            UnpackDebugInformation(tail.substr(CheckValueSize)), info.DataVersion,
            readable ? std::optional<TCipherKey>(key) : std::nullopt);
        info.Password = password;
        info.NamesReadable = readable;
        ++debugUnpacked;
    } catch (const std::bad_alloc&) {
        info.DebugData.reset();
        noteProblem(info, "there was not enough memory to unpack its debug information");
    } catch (const std::exception& e) {
        info.DebugData.reset();
        noteProblem(info, e.what());
    } catch (...) {
        // A password event that throws what is no exception of ours.
        info.DebugData.reset();
        noteProblem(info, "its debug information cannot be read");
    }
    return info.DebugData.get();
}

TLibraryDataWork LibraryDataWork() {
    return {bytesRead.load(), debugUnpacked.load()};
}

uintptr_t FindDebugSymbol(uint8_t id) {
    TVvModuleInfo program;
    program.Handle = reinterpret_cast<uintptr_t>(::GetModuleHandleW(nullptr));
    program.FileName = ModuleFileName(program.Handle);
    const std::optional<TLibraryDataPlace> place =
        placeOf(reinterpret_cast<HMODULE>(program.Handle), program.FileName);
    if (!place) return 0;
    try {
        const std::optional<std::string> head = readHead(program, *place);
        if (!head) return 0;
        for (const TDebugSymbol& s : ParseLibraryData(*head, CipherKeyOf(""), false).Symbols) {
            if (s.Id == id) return program.Handle + CodeBaseOffset + s.Offset;
        }
    } catch (...) {
        // Damaged data names no symbol: the caller goes on without it, as
        // for a program without library data.
    }
    return 0;
}

}  // namespace crashreport
