// A thread that ends inside Execute without unwinding, as the exception
// reporter ends a thread whose fault it reported.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "runtime/exceptions.h"
#include "runtime/os/thread_info.h"
#include "runtime/threads.h"

namespace runtime {
namespace {

class TEndedThread final : public TThread {
  public:
    ~TEndedThread() override { TerminateAndWait(); }

    std::atomic<TThreadID> abandonedOn{0};

  protected:
    void Execute() override { ::ExitThread(1); }
    void Abandoned() noexcept override { abandonedOn = os::CurrentThreadID(); }
};

// It tells its end on its own thread, then counts as finished, with an
// error that says so; waits for it and its deletion return, and its
// OnTerminate handler, which would wait for the main thread from inside
// the end, does not run.
TEST(AbandonedThreadTest, AThreadEndedInsideExecuteStillFinishes) {
    InitThreads();
    for (const bool deleteAtOnce : {false, true}) {
        SCOPED_TRACE(deleteAtOnce ? "deleted at once" : "waited for");
        auto thread = std::make_unique<TEndedThread>();
        bool handled = false;
        thread->SetOnTerminate([&](TObject*) { handled = true; });
        thread->Start();
        const TThreadID id = thread->ThreadID();
        if (deleteAtOnce) {
            thread.reset();
            continue;
        }
        (void)thread->WaitFor();
        EXPECT_TRUE(thread->Finished());
        EXPECT_EQ(thread->abandonedOn, id);
        ASSERT_TRUE(thread->FatalException());
        EXPECT_THROW(std::rethrow_exception(thread->FatalException()), EThread);
        EXPECT_FALSE(handled);
    }
}

}  // namespace
}  // namespace runtime
