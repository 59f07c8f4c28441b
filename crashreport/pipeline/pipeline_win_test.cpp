#include "crashreport/pipeline/pipeline_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "crashreport/capture/libdata_win.h"
#include "crashreport/pipeline/internal_error_win.h"
#include "crashreport/pipeline/reporter.h"
#include "crashreport/report/logfile.h"
#include "crashreport/report/screenshot_win.h"
#include "crashreport/report/sysinfo_win.h"
#include "gui/application.h"
#include "gui/handles.h"
#include "gui/init.h"
#include "net/testing/scripted_peer.h"
#include "runtime/exceptions.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/strings.h"

namespace crashreport {
namespace {

namespace fs = std::filesystem;

// The reporter runs in this test program from the first test on; each test
// has a log folder of its own and starts from default options.
class ReporterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const TLibraryDataWork before = LibraryDataWork();
        InitExceptionReporting({});
        startWork_ = LibraryDataWork();
        startWork_.BytesRead -= before.BytesRead;
        startWork_.DebugUnpacked -= before.DebugUnpacked;
        unpackedAtStart_ = LibraryDataWork().DebugUnpacked;
    }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("crashreport_pipeline_" + std::string(info->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
        o.SetDefaults();
        o.SetOutputPath(folder_.string());
        o.SetDialogFlags(o.DialogFlags() & ~dfShowReport);
        SetReporterEvents({});
    }
    void TearDown() override {
        SetReporterEvents({});
        fs::remove_all(folder_);
    }

    std::string logName() const { return (folder_ / ("crashreport_win_test.elf")).string(); }
    std::vector<std::string> entries() const {
        const TLogFile log(logName());
        std::vector<std::string> result;
        for (int i = 0; i < log.Count(); ++i) result.push_back(log.Entry(i));
        return result;
    }

    fs::path folder_;
    // What the reporter's start did with the program's library data.
    static inline TLibraryDataWork startWork_;
    static inline int unpackedAtStart_ = 0;
};

// Throws from one place per class, so the same failure can be made twice.
template <class E>
__attribute__((noinline)) void Fail(const std::string& message) {
    throw E(message);
}

template <class E>
bool Report(const std::string& message) {
    try {
        Fail<E>(message);
    } catch (...) {
        return ExceptionManager(std::current_exception());
    }
    return true;
}

TEST_F(ReporterTest, ReportsAnExceptionOnceWithItsTypeMessageAndStack) {
    EXPECT_FALSE(Report<runtime::EConvertError>("Not a number"));
    const auto logged = entries();
    ASSERT_EQ(logged.size(), 1u);
    const TLogFile log(logName());
    EXPECT_EQ(log.ItemValue("2.4", 0), "EConvertError");
    EXPECT_EQ(log.ItemValue("2.5", 0), "Not a number.");
    EXPECT_EQ(log.ItemValue("2.3", 0), "crashreport_win_test.exe");
    EXPECT_NE(logged[0].find("Fail<runtime::EConvertError>"), std::string::npos);
    EXPECT_NE(logged[0].find("| Exception Thread: ID=" + std::to_string(::GetCurrentThreadId())),
              std::string::npos);
    EXPECT_NE(logged[0].find("; [Main]"), std::string::npos);
}

// The size of the library data appended to this program's file.
uint64_t programDataSize() {
    char name[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, name, MAX_PATH);
    std::ifstream in(std::string(name, length), std::ios::binary | std::ios::ate);
    in.seekg(-8, std::ios::end);
    uint32_t size = 0;
    in.read(reinterpret_cast<char*>(&size), 4);
    return size;
}

// The start reads the program's options, a kilobyte at the data's head, and
// leaves its debug information, megabytes, to the first report that names
// code; that report reads it once for every report after it.
TEST_F(ReporterTest, TheStartReadsTheOptionsAndTheFirstReportTheDebugData) {
    // The head's share of the file: far below the debug information's.
    constexpr uint64_t headRead = 64 * 1024;
    ASSERT_GT(programDataSize(), 16 * headRead);
    EXPECT_EQ(startWork_.DebugUnpacked, 0);
    EXPECT_LE(startWork_.BytesRead, headRead);
    // So does a look-up of a symbol (this build stores none).
    const uint64_t readBefore = LibraryDataWork().BytesRead;
    EXPECT_EQ(FindDebugSymbol(4), 0u);
    EXPECT_LE(LibraryDataWork().BytesRead - readBefore, headRead);

    EXPECT_FALSE(Report<runtime::EConvertError>("Named from the debug data"));
    EXPECT_FALSE(Report<runtime::EConvertError>("Named from the same data"));
    EXPECT_EQ(LibraryDataWork().DebugUnpacked - unpackedAtStart_, 1);
    const auto logged = entries();
    ASSERT_EQ(logged.size(), 2u);
    for (const std::string& entry : logged) {
        EXPECT_NE(entry.find("Fail<runtime::EConvertError>"), std::string::npos) << entry;
        EXPECT_NE(entry.find("pipeline_win_test.cpp"), std::string::npos) << entry;
    }
}

// The text of the reporter's own log ("" when it has none).
std::string internalLog(const fs::path& folder) {
    std::ifstream in(folder / "crashreport_win_test.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A show or log step that fails lets the report go on, tells the action
// event of the failed show, and leaves its warning in the reporter's own
// log beside the report log.
TEST_F(ReporterTest, AFailedShowOrLogStepGoesOnAndLeavesItsWarningInTheLog) {
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    std::vector<bool> shown;
    TReporterEvents events;
    events.OnAction = [&](const TReportEvent&, int action, bool& success) {
        if (action == 1) shown.push_back(success);
    };
    SetReporterEvents(events);

    // Standard output that refuses writes: a file open for reading.
    { std::ofstream(folder_ / "readonly.txt") << "x"; }
    runtime::os::TFileHandle readOnly(::CreateFileW((folder_ / "readonly.txt").wstring().c_str(),
                                                    GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(readOnly);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    o.SetDialogFlags(o.DialogFlags() | dfShowReport);
    ::SetStdHandle(STD_OUTPUT_HANDLE, readOnly.Get());
    EXPECT_FALSE(Report<runtime::EConvertError>("Nobody reads this"));
    ::SetStdHandle(STD_OUTPUT_HANDLE, out);
    EXPECT_EQ(shown, std::vector<bool>{false});
    EXPECT_EQ(entries().size(), 1u);
    std::string log = internalLog(folder_);
    EXPECT_NE(log.find("[WARNING] - Code: eeShowError - Address: "), std::string::npos) << log;
    EXPECT_NE(log.find(" - Message: \"[Console] "), std::string::npos) << log;

    // A folder where the log file should be.
    o.SetDialogFlags(o.DialogFlags() & ~dfShowReport);
    fs::remove(logName());
    fs::create_directories(logName());
    EXPECT_FALSE(Report<runtime::EConvertError>("Not logged"));
    log = internalLog(folder_);
    EXPECT_NE(log.find("[WARNING] - Code: eeLogError - Address: "), std::string::npos) << log;
    EXPECT_NE(log.find(" - Message: \"[Log] "), std::string::npos) << log;
}

TEST_F(ReporterTest, SilentAbortsAndFilteredClassesAreNotReported) {
    EXPECT_TRUE(Report<runtime::EAbort>(""));
    CurrentVuvuvuVozOptions().SetFilters({"EIntError"}, {""});
    // EDivByZero descends from EIntError.
    Report<runtime::EDivByZero>("Division by zero");
    EXPECT_TRUE(entries().empty());
    CurrentVuvuvuVozOptions().SetFilterActive(0);
    Report<runtime::EDivByZero>("Division by zero");
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(ReporterTest, DuplicatesAreLoggedOnceAndTheLogKeepsItsNewest) {
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    o.SetLogFlags(o.LogFlags() | lfSuppressDuplicates);
    Report<runtime::EConvertError>("Same");
    Report<runtime::EConvertError>("Same");
    EXPECT_EQ(entries().size(), 1u);
    Report<runtime::EConvertError>("Other");
    EXPECT_EQ(entries().size(), 2u);

    o.SetLogFlags(o.LogFlags() & ~lfSuppressDuplicates);
    o.SetLogEntriesKept(2);
    Report<runtime::EConvertError>("Third");
    const TLogFile log(logName());
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(log.ItemValue("2.5", 0), "Other.");
    EXPECT_EQ(log.ItemValue("2.5", 1), "Third.");
}

TEST_F(ReporterTest, EventsRunOnTheFailingThreadAndMayCancel) {
    DWORD notifiedOn = 0;
    int actions = 0;
    TReporterEvents events;
    events.OnExceptionNotify = [&](const TReportEvent& e, bool& handle) {
        notifiedOn = ::GetCurrentThreadId();
        handle = e.Exception->Message != "Cancel me";
    };
    events.OnAction = [&](const TReportEvent&, int action, bool&) { actions |= 1 << action; };
    events.OnCustomData = [](const TReportEvent&, std::string& text) { text = "Custom\r\nlines"; };
    SetReporterEvents(events);

    DWORD failingId = 0;
    std::thread failing([&failingId] {
        failingId = ::GetCurrentThreadId();
        EXPECT_TRUE(Report<runtime::EConvertError>("Cancel me"));
    });
    failing.join();
    EXPECT_EQ(notifiedOn, failingId);
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(actions, 0);

    EXPECT_FALSE(Report<runtime::EConvertError>("Keep me"));
    EXPECT_EQ(actions, 1 << 2 | 1 << 3);  // around saving; nothing shown
    const auto logged = entries();
    ASSERT_EQ(logged.size(), 1u);
    // The custom text is section 7, right after the header.
    const size_t custom = logged[0].find("Other Information:\r\n");
    ASSERT_NE(custom, std::string::npos);
    EXPECT_NE(logged[0].find("  7.1 : Custom\r\n"), std::string::npos);
    EXPECT_LT(custom, logged[0].find("Call Stack Information:"));
}

// Sending's events run on the failing thread too; a failed upload is the
// report's FTP warning and leaves the report's files packed beside the log.
TEST_F(ReporterTest, SendingEventsRunOnTheFailingThreadAndAFailedUploadIsKept) {
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    o.SetUploadMode(3);
    // Nothing listens there: the connection is refused at once.
    o.SetUploadURL("ftp://127.0.0.1/");
    o.SetUploadPort(1);
    o.SetSendFlags(sfXmlLog);
    o.SetBehaviourFlags(bfKeepPackedFiles);
    std::vector<DWORD> threads;
    std::vector<std::string> files;
    std::vector<int> actions;
    TReporterEvents events;
    events.OnAttachedFiles = [&](const TReportEvent&, std::vector<std::u16string>& list) {
        threads.push_back(::GetCurrentThreadId());
        for (const auto& f : list) files.push_back(fs::path(f).filename().string());
    };
    events.OnAction = [&](const TReportEvent&, int action, bool&) {
        threads.push_back(::GetCurrentThreadId());
        actions.push_back(action);
    };
    events.OnError = [&](const TReportEvent&, int action, bool&) {
        threads.push_back(::GetCurrentThreadId());
        actions.push_back(-action);
    };
    SetReporterEvents(events);
    DWORD failingId = 0;
    std::thread failing([&failingId] {
        failingId = ::GetCurrentThreadId();
        EXPECT_FALSE(Report<runtime::EConvertError>("Upload me"));
    });
    failing.join();
    EXPECT_EQ(actions, (std::vector<int>{2, 3, 6, -7, 7}));
    EXPECT_EQ(threads, std::vector<DWORD>(6, failingId));
    EXPECT_EQ(files,
              (std::vector<std::string>{"crashreport_win_test.elf", "crashreport_win_test.xml"}));
    EXPECT_EQ(ProcessContext().LastWarningCode, eeWebFTPError);
    EXPECT_TRUE(ProcessContext().LastWarning.starts_with("FTP error code: 12029"))
        << ProcessContext().LastWarning;
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(folder_))
        kept += entry.path().filename().string().starts_with("CompressFiles_");
    EXPECT_EQ(kept, 1);
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "crashreport_win_test.xml"));
}

// The web form's fields come from the failing thread's event and go to the
// server with the report.
TEST_F(ReporterTest, TheWebFieldsEventRunsOnTheFailingThreadAndItsFieldsAreSent) {
    net::testing::TScriptedPeer server;
    server.Connection().ReadRequest().Send(
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    server.Start();
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    o.SetUploadMode(1);
    o.SetUploadURL("http://127.0.0.1:" + server.Port() + "/upload");
    o.SetSendFlags(0);
    std::vector<DWORD> threads;
    TReporterEvents events;
    events.OnWebFields = [&](const TReportEvent&, std::vector<std::string>& names,
                             std::vector<std::string>& values) {
        threads.push_back(::GetCurrentThreadId());
        names.push_back("ticket");
        values.push_back("web-field-4711");
    };
    SetReporterEvents(events);
    DWORD failingId = 0;
    std::thread failing([&failingId] {
        failingId = ::GetCurrentThreadId();
        (void)Report<runtime::EConvertError>("Upload me");
    });
    failing.join();
    server.Wait();
    EXPECT_EQ(threads, std::vector<DWORD>{failingId});
    const std::string request = server.Received(0);
    EXPECT_TRUE(request.starts_with("POST /upload ")) << request.substr(0, 200);
    EXPECT_NE(request.find("name=\"ticket\"\r\n\r\nweb-field-4711\r\n"), std::string::npos)
        << request.substr(0, 2000);
}

// The picture is of the screen as the failure left it: taken before the
// events and the dialog, and let go when the report ends.
TEST_F(ReporterTest, TheScreenIsTakenForAReportThatMaySendItAndLetGoAfter) {
    std::vector<bool> taken;
    TReporterEvents events;
    events.OnExceptionNotify = [&](const TReportEvent&, bool&) {
        taken.push_back(ScreenshotTaken());
    };
    SetReporterEvents(events);
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    o.SetSendFlags(o.SendFlags() | sfScreenshot);
    EXPECT_FALSE(Report<runtime::EConvertError>("With a picture"));
    EXPECT_FALSE(ScreenshotTaken());
    o.SetSendFlags(o.SendFlags() & ~sfScreenshot);
    EXPECT_FALSE(Report<runtime::EConvertError>("Without one"));
    EXPECT_EQ(taken, (std::vector<bool>{true, false}));
}

TEST_F(ReporterTest, OtherThreadsAreListedAsTheOptionsAsk) {
    runtime::os::TEventHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    runtime::os::TEventHandle started(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    DWORD id = 0;
    std::thread waiting([stop = stop.Get(), started = started.Get(), &id] {
        id = ::GetCurrentThreadId();
        ::SetEvent(started);
        ::WaitForSingleObject(stop, INFINITE);
    });
    ::WaitForSingleObject(started.Get(), INFINITE);
    started.Reset();
    const std::string waitingId = std::to_string(id);
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    Report<runtime::EConvertError>("With threads");
    o.SetCallStackFlags(o.CallStackFlags() & ~csOtherThreads);
    Report<runtime::EConvertError>("Without");
    ::SetEvent(stop.Get());
    waiting.join();
    stop.Reset();
    const auto logged = entries();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("| Running Thread: ID=" + waitingId), std::string::npos);
    EXPECT_EQ(logged[1].find("| Running Thread: ID=" + waitingId), std::string::npos);
}

// The rows of a thread's group in a logged report: from its caption to the
// next caption.
std::string threadGroup(const std::string& entry, const std::string& caption) {
    const size_t at = entry.find(caption);
    if (at == std::string::npos) return {};
    const size_t next = entry.find(" Thread: ID=", at + caption.size());
    return entry.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

// Polls until condition holds, for at most 20 seconds.
template <class Condition>
bool waitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < deadline) ::Sleep(5);
    return condition();
}

// Threads that wait for `Stop`, counting those that have begun to run.
struct TWaiters {
    HANDLE Stop;
    std::atomic<int> Running{0};
};

// A thread of `waiters`, made suspended.
__attribute__((noinline)) HANDLE startSuspended(TWaiters& waiters, DWORD& id) {
    const HANDLE thread = ::CreateThread(
        nullptr, 0,
        [](void* context) -> DWORD {
            auto& waiters = *static_cast<TWaiters*>(context);
            ++waiters.Running;
            ::WaitForSingleObject(waiters.Stop, INFINITE);
            return 0;
        },
        &waiters, CREATE_SUSPENDED, &id);
    // Keeps the call above from becoming a jump.
    asm volatile("" ::: "memory");
    return thread;
}

__attribute__((noinline)) void letItRun(HANDLE thread) {
    ::ResumeThread(thread);
    asm volatile("" ::: "memory");
}

// A thread made suspended shows, as its calling thread, the stack of the
// thread that let it run, not of the one that made it.
TEST_F(ReporterTest, ASuspendedThreadShowsTheStackThatResumedIt) {
    runtime::os::TEventHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    TWaiters waiters{stop.Get()};
    DWORD id = 0;
    runtime::os::TThreadHandle waiting(startSuspended(waiters, id));
    ASSERT_TRUE(waiting);
    DWORD resumerId = 0;
    std::thread resumer([&] {
        resumerId = ::GetCurrentThreadId();
        letItRun(waiting.Get());
    });
    resumer.join();
    // A thread let run but not yet running has no stack to show: under
    // load it may not have begun by the report.
    ASSERT_TRUE(waitUntil([&] { return waiters.Running == 1; }));
    Report<runtime::EConvertError>("With a thread made suspended");
    ::SetEvent(stop.Get());
    ::WaitForSingleObject(waiting.Get(), INFINITE);
    const auto logged = entries();
    ASSERT_EQ(logged.size(), 1u);
    const std::string group = threadGroup(logged[0], "| Calling Thread: ID=" + std::to_string(id));
    ASSERT_FALSE(group.empty()) << logged[0];
    EXPECT_NE(group.find("letItRun"), std::string::npos) << group;
    EXPECT_EQ(group.find("startSuspended"), std::string::npos) << group;
    EXPECT_NE(resumerId, ::GetCurrentThreadId());
}

// Threads made suspended keep nothing of the resumes' pool while they do
// not run: after many of them, a new thread still shows the stack that
// started it.
TEST_F(ReporterTest, ThreadsThatDoNotRunKeepNoRecordOfTheirStarter) {
    runtime::os::TEventHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    TWaiters waiters{stop.Get()};
    std::vector<runtime::os::TThreadHandle> suspended;
    for (int i = 0; i < 100; ++i) {
        DWORD unused = 0;
        suspended.emplace_back(startSuspended(waiters, unused));
        ASSERT_TRUE(suspended.back());
    }
    std::atomic<DWORD> id{0};
    std::thread waiting([&] {
        id = ::GetCurrentThreadId();
        ::WaitForSingleObject(stop.Get(), INFINITE);
    });
    ASSERT_TRUE(waitUntil([&] { return id != 0; }));
    Report<runtime::EConvertError>("While threads wait to run");
    ::SetEvent(stop.Get());
    waiting.join();
    for (const auto& thread : suspended) {
        ::ResumeThread(thread.Get());
        ::WaitForSingleObject(thread.Get(), INFINITE);
    }
    const auto logged = entries();
    ASSERT_EQ(logged.size(), 1u);
    const std::string group = threadGroup(logged[0], "| Calling Thread: ID=" + std::to_string(id));
    EXPECT_NE(group.find("ThreadsThatDoNotRunKeepNoRecordOfTheirStarter"), std::string::npos)
        << logged[0];
}

// Every report stops the other threads to walk their stacks, and these
// options keep them stopped while the report is shown and saved: a thread
// stopped inside the heap would block the report for good. This one
// allocates all the time.
TEST_F(ReporterTest, ThreadsStoppedForAReportDoNotHoldTheHeap) {
    std::atomic<bool> stop{false};
    std::atomic<long> count{0};
    std::atomic<DWORD> busyId{0};
    std::thread busy([&] {
        busyId = ::GetCurrentThreadId();
        while (!stop) {
            std::string text(1000, 'x');
            delete[] new char[64 + count % 512];
            ++count;
        }
    });
    ASSERT_TRUE(waitUntil([&] { return count > 1000; }));
    runtime::os::TThreadHandle busyThread(::OpenThread(THREAD_SUSPEND_RESUME, FALSE, busyId));
    ASSERT_TRUE(busyThread);
    const HANDLE busyHandle = busyThread.Get();
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    o.SetBehaviourFlags(o.BehaviourFlags() | bfSuspendOtherThreads);
    int stoppedWhileSaved = 0;
    TReporterEvents events;
    events.OnAction = [&](const TReportEvent&, int action, bool&) {
        if (action != 2) return;
        // A suspend count above 0 before this call: the report holds it.
        if (::SuspendThread(busyHandle) >= 1) ++stoppedWhileSaved;
        ::ResumeThread(busyHandle);
    };
    SetReporterEvents(events);
    for (int i = 0; i < 5; ++i) Report<runtime::EConvertError>("Round " + std::to_string(i));
    EXPECT_EQ(stoppedWhileSaved, 5);
    // And going again.
    const long after = count;
    EXPECT_TRUE(waitUntil([&] { return count > after + 1000; }));
    stop = true;
    busy.join();
    busyThread.Reset();
    EXPECT_EQ(entries().size(), 5u);
}

TEST_F(ReporterTest, EveryThreadKeepsStackForTheHandlersOfAnOverflow) {
    const auto guaranteed = [] {
        ULONG size = 0;  // 0 asks without changing
        ::SetThreadStackGuarantee(&size);
        return size;
    };
    EXPECT_GE(guaranteed(), 64u * 1024);  // the main thread, which started first
    ULONG other = 0;
    std::thread worker([&] { other = guaranteed(); });
    worker.join();
    EXPECT_GE(other, 64u * 1024);
}

// The system's own code handles faults of its own (a pointer probed for
// reading): the reporter records them and lets them pass.
TEST_F(ReporterTest, AFaultThatTheSystemHandlesIsNotReported) {
    EXPECT_TRUE(::IsBadReadPtr(nullptr, 4));
    bool handledThere = false;
    std::thread worker([&] { handledThere = ::IsBadReadPtr(nullptr, 4) != 0; });
    worker.join();
    EXPECT_TRUE(handledThere);
    EXPECT_TRUE(entries().empty());
}

volatile int opaqueZero = 0;

// Spins with its frame pointer overwritten until stop is set: a thread
// whose stack cannot be unwound.
__attribute__((noinline)) void spinWithDamagedFrame(volatile bool* stop, volatile bool* spinning) {
    volatile char* area = static_cast<volatile char*>(__builtin_alloca(32 + opaqueZero));
    area[0] = 0;
    asm volatile(
        "movq %%rbp, %%r12\n\t"
        "movabsq $0x0000BAD0BAD0BAD0, %%rbp\n\t"
        "movb $1, (%1)\n\t"
        "1: pause\n\t"
        "cmpb $0, (%0)\n\t"
        "je 1b\n\t"
        "movq %%r12, %%rbp\n\t" ::"r"(stop),
        "r"(spinning)
        : "r12", "memory", "cc");
    area[1] = 1;
}

// Walking another thread's damaged stack faults on the reporter's own
// thread; the walk ends there and the report goes on.
TEST_F(ReporterTest, AnotherThreadsDamagedStackEndsItsWalkNotTheReport) {
    volatile bool stop = false;
    volatile bool spinning = false;
    std::atomic<DWORD> id{0};
    std::thread damaged([&] {
        id = ::GetCurrentThreadId();
        spinWithDamagedFrame(&stop, &spinning);
    });
    ASSERT_TRUE(waitUntil([&] { return spinning; }));
    Report<runtime::EConvertError>("While a stack is damaged");
    stop = true;
    damaged.join();
    const auto logged = entries();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("| Running Thread: ID=" + std::to_string(id)), std::string::npos);
    EXPECT_NE(logged[0].find("spinWithDamagedFrame"), std::string::npos);
}

// A visible window of the test's own, for the freeze watch to probe.
class ProbedWindow {
  public:
    ProbedWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CrashreportProbedWindow";
        ::RegisterClassW(&wc);
        window_.Reset(::CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, L"Probed",
                                        WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                        wc.hInstance, nullptr));
        // Shown without taking the focus from tests running beside this one.
        ::ShowWindow(window_.Get(), SW_SHOWNOACTIVATE);
    }
    HWND Handle() const { return window_.Get(); }

  private:
    gui::TWindowHandle window_;
};

// A hang is reported with the main thread's stack, the main thread stopped
// while its report is made and going on after it. An event of that report
// turns the watch off: the watch waits for the report, so it must not be
// waited for.
TEST_F(ReporterTest, AHangIsReportedAndItsOwnEventsMayStopTheWatch) {
    ProbedWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    runtime::os::TEventHandle hangSaved(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const HANDLE release = hangSaved.Get();
    runtime::os::TThreadHandle mainThread(
        ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, ::GetCurrentThreadId()));
    ASSERT_TRUE(mainThread);
    std::vector<bool> stoppedWhileReported;
    TReporterEvents events;
    events.OnCustomData = [](const TReportEvent&, std::string&) {
        CurrentVuvuvuVozOptions().SetFreezeCheckActive(0);
    };
    events.OnAction = [&stoppedWhileReported, release, main = mainThread.Get()](const TReportEvent&,
                                                                                int action, bool&) {
        // A suspend count above 0 before this call: the report holds it.
        stoppedWhileReported.push_back(::SuspendThread(main) >= 1);
        ::ResumeThread(main);
        if (action == 3) ::SetEvent(release);
    };
    SetReporterEvents(events);
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    o.SetFreezeTimeoutSecs(1);
    o.SetFreezeCheckActive(1);
    // Hung until the report has been saved (a minute at most).
    EXPECT_EQ(::WaitForSingleObject(release, 60000), WAIT_OBJECT_0);
    hangSaved.Reset();
    EXPECT_TRUE(waitUntil([] { return !ReportInProgress(); }));
    const TLogFile log(logName());
    ASSERT_EQ(log.Count(), 1);
    EXPECT_EQ(log.ItemValue("2.4", 0), "EFrozenApplication");
    EXPECT_NE(log.Entry(0).find("| Exception Thread: ID=" + std::to_string(::GetCurrentThreadId())),
              std::string::npos);
    EXPECT_NE(log.Entry(0).find("AHangIsReportedAndItsOwnEventsMayStopTheWatch"),
              std::string::npos);
    EXPECT_EQ(o.FreezeCheckActive(), 0);
    // Around saving.
    EXPECT_EQ(stoppedWhileReported, (std::vector<bool>{true, true}));
}

TEST_F(ReporterTest, ALogOfAnotherVersionIsStartedAnew) {
    {
        TLogFile old(logName());
        old.AddEntry(
            "VuvuvuVoz 5.0.2\r\n\r\nApplication:\r\n-\r\n  1.3 Version Number: 0.9.0.0\r\n", 10);
        old.Save();
    }
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    o.SetLogFlags(o.LogFlags() | lfDeleteOnNewVersion);
    Report<runtime::EConvertError>("After the update");
    const TLogFile log(logName());
    ASSERT_EQ(log.Count(), 1);
    EXPECT_EQ(log.ItemValue("2.5", 0), "After the update.");
}

// The program hands what the class library's message handling catches to
// the reporter, and lets the library show it only when nothing was reported.
TEST_F(ReporterTest, TheClassLibrarysCatchReportsThroughTheProgramsHook) {
    gui::init();
    int shown = 0;
    gui::Application->OnException = [&shown](runtime::TObject*, std::exception_ptr error) {
        if (ExceptionManager(error)) ++shown;
    };
    const auto handle = [](auto raise) {
        try {
            raise();
        } catch (...) {
            gui::Application->HandleException(nullptr);
        }
    };
    handle([] { Fail<runtime::EConvertError>("From a handler"); });
    handle([] { Fail<runtime::EAbort>(""); });
    EXPECT_EQ(shown, 0);
    const TLogFile log(logName());
    ASSERT_EQ(log.Count(), 1);
    EXPECT_EQ(log.ItemValue("2.5", 0), "From a handler.");
    EXPECT_NE(log.Entry(0).find("Fail<runtime::EConvertError>"), std::string::npos);
    gui::shutdown();
}

// A failure of the reporter's own: the file names the step, where the
// exception was raised with the code bytes there, and its message.
TEST(InternalError, TheFileNamesTheStepAddressMessageAndCodeBytes) {
    static const uint8_t code[32] = {0x55, 0x48, 0x89, 0xE5, 0xC3, 0x0F};
    const auto address = reinterpret_cast<uintptr_t>(code);
    const auto describe = [&](auto raise, uintptr_t at) {
        try {
            raise();
        } catch (...) {
            return DescribeInternalError("7", std::current_exception(), at);
        }
        return TInternalError();
    };
    const TInternalError e =
        describe([] { throw runtime::EConvertError("A broken step"); }, address);
    EXPECT_FALSE(e.Abort);
    std::string dump = "$55 $48 $89 $E5 $C3 $0F ";
    for (int i = 6; i < 32; ++i) dump += "$00 ";
    EXPECT_EQ(InternalErrorText(e, "Fri, 11 Dec 2026 10:00:00 +0000", OperatingSystemName()),
              "Version: 5.0.2\r\nDate   : Fri, 11 Dec 2026 10:00:00 +0000\r\nOS     : " +
                  OperatingSystemName() + "\r\nRAD    : mingw-w64 g++\r\nDump   : " + dump +
                  "\r\nSection: 7\r\nAddress: $" +
                  runtime::IntToHex(static_cast<int64_t>(address), 16) +
                  "\r\nMessage: A broken step");

    // Nothing readable there, nothing to tell: no dump, the general message.
    const TInternalError unknown = describe([] { throw 42; }, 0);
    EXPECT_EQ(unknown.Dump, "");
    EXPECT_EQ(unknown.Message, "General internal error.");
    EXPECT_TRUE(describe([] { throw runtime::EAbort(""); }, 0).Abort);
}

TEST(LibraryData, TheProgramAnswersPasswordRequestsByName) {
    using Export = void(char* destination, int maxLength);
    const HMODULE self = ::GetModuleHandleW(nullptr);
    auto* ask = reinterpret_cast<Export*>(
        reinterpret_cast<void*>(::GetProcAddress(self, "VuvuvuVoz_PasswordRequestEvent")));
    ASSERT_NE(ask, nullptr);
    SetPasswordRequest([self](const TVvModuleInfo& module, std::string& password) {
        EXPECT_EQ(module.Handle, reinterpret_cast<uintptr_t>(self));
        password += "-42";
    });
    char buffer[256] = "\x05start";
    ask(buffer, 255);
    EXPECT_EQ(std::string(buffer + 1, static_cast<uint8_t>(buffer[0])), "start-42");
    ask(buffer, 4);
    EXPECT_EQ(std::string(buffer + 1, static_cast<uint8_t>(buffer[0])), "star");
    SetPasswordRequest(nullptr);
}

}  // namespace
}  // namespace crashreport
