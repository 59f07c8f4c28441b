// Workers whose thread ends in the middle of a search, as the exception
// reporter ends a thread whose fault it has reported: where it stands,
// without unwinding, the script lock held and the script running.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/keyword.h"
#include "core/search.h"
#include "core/search_test_support.h"
#include "core/site.h"
#include "net/testing/scripted_peer.h"
#include "runtime/strings.h"

namespace core {
namespace {

using testing::ScopedCallbacks;
using testing::ScopedSearchProgram;

constexpr const char* kSite = "www.example-site.test";

// EndThread ends the calling thread as the reporter does after a fault.
void DeclareEndThread() {
    script::TscScript& global = *script::GlobalScript();
    if (global.FindLocal("EndThread") != nullptr) return;
    global.DeclareMethod("procedure EndThread", [](runtime::TObject*, const runtime::TClassInfo*,
                                                   const std::string&, runtime::Variant&) {
        ::ExitThread(1);
        return runtime::Variant();
    });
}

// An engine whose keywords with "die" in them end their thread, and whose
// others fetch `fetched` (none: no fetch) and find the site first.
std::string Engine(const std::string& fetched) {
    const std::string fetch =
        fetched.empty() ? std::string() : "  DownloadURL('" + fetched + "');\r\n";
    return "const\r\n  Name = 'Dying';\r\n"
           "function Search(Keyword: WideString; Depth: Integer; Links, Extra: TLinkList): "
           "Boolean;\r\nbegin\r\n"
           "  Links.Add(TLink.Create('http://www.example-site.test/', Keyword, '', 1, 1, 0));\r\n"
           "  if Pos('die', Keyword) > 0 then EndThread;\r\n" +
           fetch + "  Result := True;\r\nend;\r\nbegin\r\nend.\r\n";
}

class DyingWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override { DeclareEndThread(); }

    // Checks a site of `keywords` with `engine`; the log lines. With
    // `stopAfterTheDeath` the check is stopped once a keyword's thread has
    // ended and a fetch waits.
    std::vector<std::string> Check(const std::string& engine,
                                   std::initializer_list<const char16_t*> keywords,
                                   bool stopAfterTheDeath) {
        program_.WriteEngine("dying.se", engine);
        TSE dying(EnginesDir() + u"dying.se");
        CurrentEngine = &dying;
        TSite site(kSite);
        for (const char16_t* keyword : keywords) site.AddKeyword(keyword).Position = 9;
        std::vector<std::string> lines;
        bool died = false;
        CoreCallbacks callbacks;
        callbacks.KeywordDone = [&](const std::u16string& line) {
            lines.push_back(runtime::WideToUtf8(line));
            died = died || line.starts_with(u"die");
        };
        callbacks.ProcessPending = [&] {
            if (stopAfterTheDeath && died && !LongestFetchWait().Address.empty()) StopCheck();
        };
        ScopedCallbacks scoped(std::move(callbacks));
        // A silent server's fetch that took the lock before the death ends
        // soon by itself.
        TCheckLimits limits;
        limits.FetchTimeout = 2000;
        EXPECT_TRUE(CheckSite(site, limits));
        EXPECT_EQ(RunningThreads, 0);
        EXPECT_FALSE(CheckRunning());
        for (int i = 0; i < site.Keywords.Count(); ++i) {
            const TKeyword& keyword = *site.Keywords.Items(i);
            if (keyword.Name.starts_with(u"die")) {
                EXPECT_EQ(keyword.Position, 9);
            }
        }
        CurrentEngine = nullptr;
        return lines;
    }

    ScopedSearchProgram program_{"1"};
};

// The keyword whose thread ended fails with a reason, and the script lock
// and the script serve the keywords after it.
TEST_F(DyingWorkerTest, TheOtherKeywordsAreChecked) {
    std::vector<std::string> lines =
        Check(Engine(""), {u"first", u"die one", u"second", u"die two", u"third"}, false);
    std::sort(lines.begin(), lines.end());
    const std::string failed = " - Failed: The search ended with a fault of the program";
    EXPECT_EQ(lines, (std::vector<std::string>{"die one" + failed, "die two" + failed, "first - OK",
                                               "second - OK", "third - OK"}));
}

// A stop after the death ends the fetches the other keywords wait for,
// from a server that never answers, and the check.
TEST_F(DyingWorkerTest, AStopAfterADeathEndsTheCheck) {
    net::testing::TScriptedPeer peer;
    for (int i = 0; i < 4; ++i) peer.Connection().ReadRequest().WaitClose();
    peer.Start();
    const std::vector<std::string> lines =
        Check(Engine("http://127.0.0.1:" + peer.Port() + "/"),
              {u"die", u"silent one", u"silent two", u"silent three", u"silent four"}, true);
    int stopped = 0;
    for (const std::string& line : lines) {
        if (line.starts_with("die")) {
            EXPECT_EQ(line, "die - Failed: The search ended with a fault of the program");
        } else if (line.ends_with(" - Failed: Stopped")) {
            ++stopped;
        } else {
            EXPECT_NE(line.find("timed out"), std::string::npos) << line;
        }
    }
    EXPECT_GT(stopped, 0);
}

}  // namespace
}  // namespace core
