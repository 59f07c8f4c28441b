/*
 * Keeps each module's options in a per-process named file mapping and switches the freeze watch
 * when the running module's Active or FreezeCheckActive change. A shared block holds a four-byte
 * total size followed by the data; CreateSharedBlock writes it, ReadSharedBlock reads it back, and
 * SharedBlockName ties both to the process ID and the module handle. Only options whose module
 * holds this code publish, reset or switch the watch. The switch itself is a callback stored
 * behind a mutex.
 */
#include "crashreport/options/options_ex_win.h"

#include <cstring>
#include <mutex>

#include "runtime/streams.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// Guards the watch-switch callback, which setters on any thread may read while
// SetFreezeWatchSwitch replaces it.
std::mutex watchSwitchLock;
std::function<void(bool)>& watchSwitch() {
    // A function-local static is built on first use, so it exists before any caller whatever the
    // order of static initialization.
    static std::function<void(bool)> value;
    return value;
}

// Maps a block and calls use(view, size) with the mapping's first bytes.
template <class Use>
bool withMappedView(HANDLE mapping, DWORD access, size_t size, Use use) {
    // A size of 0 maps the whole mapping; the view is released when `view` leaves scope, so `use`
    // must not keep the pointer.
    const runtime::os::TMappedView view(::MapViewOfFile(mapping, access, 0, 0, size));
    if (!view) return false;
    use(static_cast<uint8_t*>(view.Get()));
    return true;
}

}  // namespace

std::string SharedBlockName(HMODULE module) {
    return runtime::IntToHex(::GetCurrentProcessId(), 8) +
           runtime::IntToHex(static_cast<int64_t>(reinterpret_cast<uintptr_t>(module)), 16) +
           "MODULE";
}

runtime::os::TMappingHandle CreateSharedBlock(HMODULE module, const std::string& data) {
    // Four extra bytes for the size prefix, which counts itself: 10 bytes of data give a total of
    // 14.
    const uint32_t total = static_cast<uint32_t>(data.size() + 4);
    runtime::os::TMappingHandle mapping(::CreateFileMappingA(
        INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, total, SharedBlockName(module).c_str()));
    if (!mapping) return mapping;
    // A reader may hold an earlier block open at this moment, so the name
    // still stands for it: it is written in place when the data fits, else
    // emptied (nothing published) rather than left stale.
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    const bool written =
        withMappedView(mapping.Get(), FILE_MAP_WRITE, existed ? 0 : total, [&](uint8_t* view) {
            MEMORY_BASIC_INFORMATION m;
            // A new block has exactly total bytes; an existing one is mapped whole and its room is
            // the region size VirtualQuery reports, which is rounded to pages.
            const size_t room = !existed                                         ? total
                                : ::VirtualQuery(view, &m, sizeof m) == sizeof m ? m.RegionSize
                                                                                 : 0;
            if (total <= room) {
                std::memcpy(view, &total, 4);
                std::memcpy(view + 4, data.data(), data.size());
            } else if (room > 4) {
                const uint32_t empty = 5;
                std::memcpy(view, &empty, 4);
                view[4] = 0;
            }
        });
    // A block that could not be mapped is closed and an empty handle returned.
    if (!written) mapping.Reset();
    return mapping;
}

std::optional<std::string> ReadSharedBlock(HMODULE module) {
    const runtime::os::TMappingHandle mapping(
        ::OpenFileMappingA(FILE_MAP_READ, FALSE, SharedBlockName(module).c_str()));
    if (!mapping) return std::nullopt;
    uint32_t total = 0;
    std::optional<std::string> data;
    // Maps only the prefix first to learn the size, then maps total bytes and skips the prefix; a
    // total below 4 or a failed mapping leaves nullopt.
    withMappedView(mapping.Get(), FILE_MAP_READ, 4,
                   [&](uint8_t* view) { std::memcpy(&total, view, 4); });
    if (total >= 4) {
        withMappedView(mapping.Get(), FILE_MAP_READ, total, [&](uint8_t* view) {
            data = std::string(reinterpret_cast<const char*>(view) + 4, total - 4);
        });
    }
    return data;
}

TVvModuleOptionsEx::TVvModuleOptionsEx(std::string moduleName, bool saveSharedData, HMODULE module)
    : TVvModuleOptions(std::move(moduleName), saveSharedData), module_(module) {}

HMODULE RunningModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&RunningModule)), &module);
    return module;
}

void TVvModuleOptionsEx::Publish() {
    // Other modules' options are read from their blocks, never written.
    if (module_ == nullptr || module_ != RunningModule()) return;
    runtime::TMemoryStream stream;
    // The leading 1 marks options published at run time; the single 0 from ResetSharedBlock means
    // none.
    const uint8_t published = 1;
    stream.WriteBuffer(&published, 1);
    SaveToStream(stream);
    // The block held goes first: with no reader holding it, the name goes
    // with it and the new block is made whole rather than written in place.
    block_.Reset();
    block_ = CreateSharedBlock(
        module_, std::string(static_cast<const char*>(stream.Memory()), stream.Size()));
}

void TVvModuleOptionsEx::ResetSharedBlock() {
    if (module_ == nullptr || module_ != RunningModule()) return;
    block_.Reset();
    block_ = CreateSharedBlock(module_, std::string(1, '\0'));
}

void TVvModuleOptionsEx::SwitchWatch(bool wasOn) {
    if (module_ == nullptr || module_ != RunningModule()) return;
    const bool on = Active() != 0 && FreezeCheckActive() != 0;
    // Only a transition calls back: with Active 1 and FreezeCheckActive going from 0 to 1, wasOn
    // is false and on is true, so change(true) runs; setting the same value again does nothing.
    if (on == wasOn) return;
    std::function<void(bool)> change;
    {
        std::lock_guard lock(watchSwitchLock);
        // Copied under the lock and called outside it, so the callback may itself call
        // SetFreezeWatchSwitch without deadlocking on the non-recursive mutex.
        change = watchSwitch();
    }
    if (change) change(on);
}

void TVvModuleOptionsEx::SetActive(uint8_t value) {
    // Captured before the base setter changes the value; SwitchWatch compares it with the state
    // after.
    const bool wasOn = Active() != 0 && FreezeCheckActive() != 0;
    TVvModuleOptions::SetActive(value);
    SwitchWatch(wasOn);
}

void TVvModuleOptionsEx::SetFreezeCheckActive(uint8_t value) {
    const bool wasOn = Active() != 0 && FreezeCheckActive() != 0;
    TVvModuleOptions::SetFreezeCheckActive(value);
    SwitchWatch(wasOn);
}

void TVvModuleOptionsEx::SetFreezeWatchSwitch(std::function<void(bool run)> change) {
    std::lock_guard lock(watchSwitchLock);
    watchSwitch() = std::move(change);
}

}  // namespace crashreport
