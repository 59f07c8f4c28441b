// Fuzzes script text through the whole engine as the program runs it: the
// built-in functions and host classes loaded, on a thread with the stack the
// program gives script threads; compile, run the main program and call
// every procedure it declares. A step limit ends endless loops, the stack
// budget endless recursion and a memory limit runaway strings and arrays.
// Units named in "uses" are empty.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/threads.h"
#include "script/engine_test_support.h"
#include "script/limits.h"
#include "script/script.h"
#include "tests/support/fuzz_end.h"

namespace {

constexpr uint64_t kStepLimit = 20000;
constexpr size_t kMemoryLimit = size_t{64} << 20;

struct Host {
    Host() {
        script::init();
        global.ParentScript = script::GlobalScript();
        global.DeclareMethodEx(
            "function Echo(v: Variant): Variant",
            [](runtime::TObject*, const runtime::TClassInfo*, const std::string&,
               script::TscMethodHelper& caller) { return caller.GetParamValue(0); });
        global.DeclareMethodEx(
            "procedure Raise(s: String)",
            [](runtime::TObject*, const runtime::TClassInfo*, const std::string&,
               script::TscMethodHelper& caller) -> runtime::Variant {
                throw runtime::EConvertError(runtime::VarToStr(caller.GetParamValue(0)));
            });
    }
    script::TscScript global;
};

// Raised out of a run on purpose: the ends a host expects.
template <typename Work>
void Tolerating(Work work) {
    try {
        work();
    } catch (const runtime::Exception&) {
    } catch (const script::EScriptStepLimit&) {
    }
}

void RunText(Host& host, std::string text) {
    script::TscScript script;
    script.ParentScript = &host.global;
    script.SetStepLimit(kStepLimit);
    script.SetMemoryLimit(kMemoryLimit);
    script.OnGetUnit = script::TscGetUnitEvent(
        [](runtime::TObject*, const std::string&, std::string& unit) { unit.clear(); });
    script.SetText(std::move(text));
    bool compiled = false;
    Tolerating([&] { compiled = script.Compile(); });  // "#language" naming no grammar
    if (!compiled) return;
    Tolerating([&] {
        script.Execute();
        serplow::fuzz::ReachedEnd();
    });
    std::vector<std::string> procedures;
    for (int i = 0; i < script.ItemCount(); ++i) {
        auto* item = dynamic_cast<script::TscProcVariable*>(script.GetItem(i));
        if (item != nullptr) procedures.push_back(item->Name);
    }
    for (const std::string& name : procedures)
        Tolerating([&] {
            (void)script.CallScriptFunction(name, runtime::Variant::ArrayOf({runtime::Variant(1)}));
        });
}

// One thread with the script stack runs every input in turn, as the
// program's worker runs keyword after keyword: a thread started per input
// (its stack mapped, faulted in and unmapped each time) cost more than most
// inputs' scripts.
class ScriptThread : public runtime::TThread {
  public:
    ScriptThread() {
        SetStackSize(script::kScriptStackSize);
        Start();
    }

    // Runs `work` on the thread; what it raises is raised again here.
    void Run(std::function<void()> work) {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ = std::move(work);
        done_ = false;
        wake_.notify_all();
        wake_.wait(lock, [this] { return done_; });
        if (const std::exception_ptr failure = std::exchange(failure_, nullptr))
            std::rethrow_exception(failure);
    }

  protected:
    void Execute() override {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return static_cast<bool>(work_); });
            const std::function<void()> work = std::exchange(work_, nullptr);
            lock.unlock();
            std::exception_ptr failure;
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            failure_ = failure;
            done_ = true;
            wake_.notify_all();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> work_;
    std::exception_ptr failure_;
    bool done_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both live to the end of the process: the thread never ends.
    static Host* host = new Host;
    static ScriptThread* thread = new ScriptThread;
    std::string text(reinterpret_cast<const char*>(data), size);
    thread->Run([&] { RunText(*host, std::move(text)); });
    return 0;
}
