#pragma once

// A socket library for tests that count the calls an operation makes
// through the socket interface's table (a TSocketLibrary made over this
// provider; sockets made with it use it).

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "net/socket_api.h"

namespace net::testing {

// The system's socket library with its calls counted: waits (select) apart,
// since their number depends on how long the peer takes, and among them
// those that may block, with a time limit above zero or none; and the other
// calls of a transfer.
class TCountingProvider : public TLibraryProvider {
  public:
    static inline std::atomic<int> waits{0};
    static inline std::atomic<int> blockingWaits{0};
    static inline std::atomic<int> others{0};

    void* Open(const std::string& name) override { return system_->Open(name); }
    void* Symbol(void* library, const char* name) override {
        void* real = system_->Symbol(library, name);
        std::string_view which = name;
        if (which == "select") return Wrap(real, realSelect_, &Select);
        if (which == "recv") return Wrap(real, realRecv_, &Recv);
        if (which == "send") return Wrap(real, realSend_, &Send);
        if (which == "ioctlsocket") return Wrap(real, realIoctl_, &Ioctl);
        return real;
    }
    void Close(void* library) override { system_->Close(library); }

  private:
    template <class F>
    static void* Wrap(void* real, F& slot, F counted) {
        slot = reinterpret_cast<F>(real);
        return reinterpret_cast<void*>(counted);
    }
    using TSelect = decltype(TSocketApi::select);
    using TRecv = decltype(TSocketApi::recv);
    using TSend = decltype(TSocketApi::send);
    using TIoctl = decltype(TSocketApi::ioctlsocket);
    static int NET_WSAAPI Select(int n, TFDSet* r, TFDSet* w, TFDSet* e, const TTimeVal* t) {
        ++waits;
        if (!t || t->tv_sec > 0 || t->tv_usec > 0) ++blockingWaits;
        return realSelect_(n, r, w, e, t);
    }
    static int NET_WSAAPI Recv(TSocket s, char* buffer, int length, int flags) {
        ++others;
        return realRecv_(s, buffer, length, flags);
    }
    static int NET_WSAAPI Send(TSocket s, const char* buffer, int length, int flags) {
        ++others;
        return realSend_(s, buffer, length, flags);
    }
    static int NET_WSAAPI Ioctl(TSocket s, int32_t command, uint32_t* value) {
        ++others;
        return realIoctl_(s, command, value);
    }
    static inline TSelect realSelect_ = nullptr;
    static inline TRecv realRecv_ = nullptr;
    static inline TSend realSend_ = nullptr;
    static inline TIoctl realIoctl_ = nullptr;
    std::unique_ptr<TLibraryProvider> system_ = SystemLibraryProvider();
};

}  // namespace net::testing
