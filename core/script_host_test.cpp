// The script host: the host functions and classes as engine scripts use
// them, RunSearch's outcomes, and the links scripts make.
#include "core/script_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "core/download.h"
#include "core/link.h"
#include "core/search.h"
#include "core/search_test_support.h"
#include "net/testing/scripted_peer.h"
#include "net/testing/stopper.h"
#include "runtime/strings.h"
#include "script/limits.h"
#include "script/scope.h"
#include "script/script.h"

namespace core {
namespace {

using testing::ScopedSearchProgram;

// An empty part is found in any text, so the table rows below whose reason is "" pass the reason
// check whatever the outcome says.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The parts every test script shares: the Search function's header.
std::string Engine(const std::string& body, const std::string& declarations = "") {
    // Declarations go between the constants and Search so that Search can call helpers such as Put
    // and New, and the empty main block lets Execute finish at once.
    return "const\r\n  Name = 'Test';\r\n  Country = 'Test';\r\n" + declarations +
           "function Search(Keyword: WideString; Depth: Integer; Links, Extra: TLinkList): "
           "Boolean;\r\n" +
           body + "\r\nbegin\r\nend.\r\n";
}

class ScriptHostTest : public ::testing::Test {
  protected:
    TSearchOutcome Run(const std::string& text, TLinkList& links,
                       std::u16string keyword = u"keyword") {
        // RunSearch takes the unit folder from the engine's FileName, so naming the engine inside
        // EnginesDir makes units resolve from the engines folder. Each call gets fresh extra and
        // fetch objects, so whatever a script puts in Extra is dropped with the call.
        const TSE engine(EnginesDir() + u"test.se", text);
        TLinkList extra;
        TFetchContext fetch;
        // Depth 30 is passed on to SearchDeadline and SearchRequestLimit; no test here reaches
        // either limit.
        return RunSearch(engine, keyword, 30, links, extra, fetch);
    }

    ScopedSearchProgram program_{"1"};
};

TEST_F(ScriptHostTest, OffersTheHostFunctions) {
    const std::string text =
        Engine(R"(var
  s: WideString;
begin
  s := '<b>bold</b> &amp;'#10'line';
  ClearText(s);
  Put(Links, 'cleartext', s);
  s := 'caf&#233; &lt;';
  ReplaceISOSymbols(s);
  Put(Links, 'iso', s);
  Put(Links, 'replace', WideStringReplace('aXbxc', 'x', '-', [rfReplaceAll, rfIgnoreCase]));
  Put(Links, 'replacefirst', WideStringReplace('aXbxc', 'x', '-', rfIgnoreCase));
  Put(Links, 'wholeword', WideStringReplace('cat catalog', 'cat', 'dog', [rfReplaceAll], True));
  Put(Links, 'posex', IntToStr(PosEx('b', 'abcb', 3)));
  Put(Links, 'posexdefault', IntToStr(PosEx('b', 'abcb')));
  Put(Links, 'posexback', IntToStr(PosExBack('ab', 'xxabyy', 6)));
  Put(Links, 'encode', EncodeURL(Keyword));
  Put(Links, 'encodeutf8', EncodeURL(Keyword + #2));
  Put(Links, 'decode', DecodeURL('%61%62'));
  if GoogleWebSearch then
    Put(Links, 'google', 'yes');
  DebugMessage('nothing happens');
  Put(Links, 'decimal', DecimalSeparator);
  Put(Links, 'indexof', IntToStr(Links.IndexOf('ISO')));
  Result := True;
end;)",
               R"(procedure Put(Links: TLinkList; const Name: string; Value: WideString);
begin
  Links.Add(TLink.Create(Name, Value, 'desc', Links.Count + 1, 2, 1.5));
end;
)");
    TLinkList links;
    // A keyword of é gives the EncodeURL rows something beyond ASCII: alone it is expected as the
    // single byte %E9, and with #2 appended as %C3%A9.
    const TSearchOutcome outcome = Run(text, links, u"\u00E9");
    ASSERT_TRUE(outcome.Succeeded) << outcome.Reason;

    std::map<std::string, std::u16string> titles;
    for (int i = 0; i < links.Count(); ++i)
        titles[std::string(links.Links(i)->Name())] = links.Links(i)->Title();
    // Traces: PosEx('b','abcb',3) starts at the third character and finds the second b, so it
    // gives 4. With no offset it gives 2. A lone rfIgnoreCase replaces only the first match, so
    // the result is 'a-bxc'. IndexOf('ISO') runs while Links holds cleartext and iso at places 0
    // and 1, so the expected 1 means names match without regard to case.
    const std::map<std::string, std::u16string> expected{
        {"cleartext", u"bold & line"},
        {"iso", u"caf\u00E9 <"},
        {"replace", u"a-b-c"},
        {"replacefirst", u"a-bxc"},
        {"wholeword", u"dog catalog"},
        {"posex", u"4"},
        {"posexdefault", u"2"},
        {"posexback", u"4"},
        {"encode", u"%E9"},
        {"encodeutf8", u"%C3%A9"},
        {"decode", u"ab"},
        {"google", u"yes"},
        {"decimal",
         runtime::AnsiToWide(std::string(1, runtime::FormatSettings().DecimalSeparator))},
        {"indexof", u"1"},
    };
    EXPECT_EQ(titles, expected);
    // Put gives each link Links.Count + 1 as its position, so the first link has 1; page 2 and
    // cost 1.5 come straight from Put.
    const TLink& first = *links.Links(0);
    EXPECT_EQ(first.Description(), u"desc");
    EXPECT_EQ(first.Position, 1);
    EXPECT_EQ(first.Page, 2);
    EXPECT_EQ(first.Cost, 1.5);
}

// However a script treats its links, each is freed once: by the list that
// holds it, or after the run when no list does.
TEST_F(ScriptHostTest, LinksAreFreedOnce) {
    struct Row {
        const char* what;
        const char* body;
        bool succeeds;
        const char* reason;  // part of it
        int links;
    };
    // The last field is the count left in Links. Adding to Extra and then to Links leaves 0 there,
    // because the second Add fails. In the caught-error row the second Add raises inside try, so
    // Search still succeeds with the one link. In the kept-by-the-script row the link is in no
    // list, so it is left for the script component to free after the run.
    const Row rows[] = {
        {"added twice", "l := New('a'); Links.Add(l); Links.Add(l); Result := True;", false,
         "The link is in a list already", 1},
        {"added to both lists", "l := New('a'); Extra.Add(l); Links.Add(l); Result := True;", false,
         "The link is in a list already", 0},
        {"freed after adding", "l := New('a'); Links.Add(l); l.Free; Result := True;", false,
         "owned by the host", 1},
        {"freed before adding", "l := New('a'); l.Free; Links.Add(l); Result := True;", false,
         "Invalid class typecast", 0},
        {"no link", "o := TStringList.Create; try Links.Add(o) finally o.Free end; Result := True;",
         false, "Invalid class typecast", 0},
        {"error caught",
         "l := New('a'); try Links.Add(l); Links.Add(l) except end; Result := True;", true, "", 1},
        {"kept by the script", "l := New('a'); Result := True;", true, "", 0},
        {"given to Extra", "Extra.Add(New('a')); Result := True;", true, "", 0},
        {"deleted", "Links.Add(New('a')); Links.Add(New('b')); Links.Delete(0); Result := True;",
         true, "", 1},
        {"cleared", "Links.Add(New('a')); Links.Clear; Links.Add(New('c')); Result := True;", true,
         "", 1},
    };
    for (const Row& row : rows) {
        const std::string text =
            Engine(std::string("var\r\n  l: TLink;\r\n  o: TStringList;\r\nbegin\r\n  ") +
                       row.body + "\r\nend;",
                   "function New(const Name: string): TLink;\r\nbegin\r\n  Result := "
                   "TLink.Create(Name, '', '', 1, 1, 0);\r\nend;\r\n");
        TLinkList links;
        const TSearchOutcome outcome = Run(text, links);
        EXPECT_EQ(outcome.Succeeded, row.succeeds) << row.what << ": " << outcome.Reason;
        // Each expectation names its row, because one failed row should not hide which case broke.
        EXPECT_TRUE(contains(outcome.Reason, row.reason)) << row.what << ": " << outcome.Reason;
        EXPECT_EQ(links.Count(), row.links) << row.what;
    }
}

// A script that fills host objects without end fails with the script's
// out-of-memory error instead of taking the program's memory; what it made
// goes with the run, so the next search runs, and the results a search
// leaves count against no later one.
TEST_F(ScriptHostTest, HostObjectsAreLimitedByTheScriptsMemory) {
    script::TscScript& script = testing::ProgramScript();
    // With a 4 MiB limit, a 64 KiB string repeated a thousand times cannot fit, whichever kind of
    // object holds it.
    script.SetMemoryLimit(size_t{4} << 20);
    struct Limit {
        script::TscScript& script;
        // Restoring the limit in a destructor also runs when the ASSERT_TRUE below leaves the test
        // early, so later tests never inherit 4 MiB.
        ~Limit() { script.SetMemoryLimit(script::kDefaultMemoryLimit); }
    } limit{script};
    const std::string declarations =
        "var\r\n  s: string;\r\n  i: Integer;\r\n  l: TStringList;\r\n";
    // Doubling 'x' sixteen times gives 65536 characters.
    const std::string fill = "begin\r\n  s := 'x';\r\n  for i := 1 to 16 do s := s + s;\r\n";
    struct Row {
        const char* what;
        const char* loop;
    };
    const Row rows[] = {
        {"a string list", "l := TStringList.Create; for i := 1 to 1000 do l.Add(s);"},
        {"the result list", "for i := 1 to 1000 do Links.Add(TLink.Create(s, s, s, i, 1, 0));"},
        {"links kept", "for i := 1 to 1000 do TLink.Create('u', s, '', i, 1, 0);"},
    };
    for (const Row& row : rows) {
        TLinkList links;
        const TSearchOutcome outcome = Run(
            Engine(fill + "  " + row.loop + "\r\n  Result := True;\r\nend;", declarations), links);
        EXPECT_FALSE(outcome.Succeeded) << row.what;
        EXPECT_EQ(outcome.Reason, "Out of memory") << row.what;
        // Once the run is over, what the failed script made has been freed, so the memory in use
        // is back within the limit.
        EXPECT_LE(script.Memory().Used(), size_t{4} << 20) << row.what;
    }
    // A search that keeps a megabyte of results, twenty times over.
    std::vector<std::unique_ptr<TLinkList>> kept;
    // Each run's list stays alive in kept. Eight links with a 64 KiB wide title hold 8 × 131072
    // bytes, that is 1 MiB; twenty runs hold 20 MiB. That total is far past the 4 MiB limit, so
    // the runs can only succeed if the results of earlier runs stop counting once those runs end.
    for (int run = 0; run < 20; ++run) {
        kept.push_back(std::make_unique<TLinkList>());
        const TSearchOutcome outcome = Run(
            Engine(fill + "  for i := 1 to 8 do Links.Add(TLink.Create('u', s, '', i, 1, 0));\r\n"
                          "  Result := True;\r\nend;",
                   declarations),
            *kept.back());
        ASSERT_TRUE(outcome.Succeeded) << run << ": " << outcome.Reason;
        EXPECT_EQ(kept.back()->Count(), 8);
    }
    // What is still in use after twenty runs stays under a megabyte, so the results kept in the
    // lists are not charged to the script.
    EXPECT_LT(script.Memory().Used(), size_t{1} << 20);
}

TEST_F(ScriptHostTest, ACompileErrorLeavesTheLockFree) {
    const std::string text = Engine("begin\r\n  Nowhere := 1;\r\nend;");
    TLinkList links;
    try {
        (void)Run(text, links);
        ADD_FAILURE() << "no compile error";
    } catch (const ESearchCompileError& e) {
        EXPECT_EQ(e.Message(),
                  "Unable to compile search engine script: " + runtime::WideToAnsi(EnginesDir()) +
                      "test.se\r\n\r\nUndeclared identifier: 'Nowhere' at 6:10");
    }
    bool entered = false;
    // The lock is tried from another thread, so the check does not depend on whether the lock lets
    // a thread that already holds it enter again.
    std::thread other([&entered] {
        entered = ScriptLock->TryEnter();
        if (entered) ScriptLock->Leave();
    });
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(ScriptHostTest, ReportsWhyASearchFailed) {
    struct Row {
        const char* what;
        std::string text;
        const char* reason;
    };
    // Port 1 on the loopback address serves as a page that fails. The failed-page row ends its
    // expected reason at ": " because the error text that follows is not pinned, and contains
    // matches only the prefix.
    const Row rows[] = {
        {"false", Engine("begin\r\n  Result := False;\r\nend;"), kSearchGaveUp},
        {"raises", Engine("begin\r\n  Result := StrToInt('x') > 0;\r\nend;"),
         "'x' is not a valid integer value"},
        {"no Search", "begin\r\nend.\r\n", "The engine script has no function Search"},
        {"left without a result", Engine("begin\r\n  Exit;\r\nend;"),
         "The engine script's Search ended without a result"},
        {"left without a result on a failed page",
         Engine("begin\r\n  if DownloadURL('http://127.0.0.1:1/') = '' then Exit;\r\n"
                "  Result := True;\r\nend;"),
         "The engine script's Search ended without a result (its last page failed: Unable to "
         "download http://127.0.0.1:1/: "},
        {"failed fetch",
         Engine("begin\r\n  Result := DownloadURL('http://127.0.0.1:1/') <> '';\r\nend;"),
         "Unable to download http://127.0.0.1:1/"},
    };
    for (const Row& row : rows) {
        TLinkList links;
        const TSearchOutcome outcome = Run(row.text, links);
        EXPECT_FALSE(outcome.Succeeded) << row.what;
        EXPECT_TRUE(contains(outcome.Reason, row.reason)) << row.what << ": " << outcome.Reason;
    }
    // An error in the main block leaves RunSearch.
    TLinkList links;
    // Errors in Search become a failed outcome, but an error in the main block is thrown out of
    // RunSearch.
    EXPECT_THROW((void)Run("begin\r\n  StrToInt('x');\r\nend.\r\n", links), ESearchScriptError);
}

TEST_F(ScriptHostTest, ReadsUnitsFromTheEnginesFolder) {
    program_.WriteEngine("helper.se",
                         "function Helper: Integer;\r\nbegin\r\n  Result := 42;\r\nend;\r\n"
                         "begin\r\nend.\r\n");
    const std::string body =
        "begin\r\n  Links.Add(TLink.Create(IntToStr(Helper), '', '', 1, 1, 0));\r\n"
        "  Result := True;\r\nend;";
    TLinkList links;
    // The uses clause is resolved through the script's OnGetUnit, which reads from the running
    // engine's folder, the folder WriteEngine wrote helper.se into.
    const TSearchOutcome outcome = Run("uses 'helper.pas';\r\n" + Engine(body), links);
    ASSERT_TRUE(outcome.Succeeded) << outcome.Reason;
    ASSERT_EQ(links.Count(), 1);
    EXPECT_EQ(links.Links(0)->Name(), "42");

    struct Row {
        const char* unit;
        const char* reason;
    };
    for (const Row& row :
         {Row{"../helper.pas", "Invalid unit name"}, Row{"missing.pas", "Unit file not found"}}) {
        const TSE engine(EnginesDir() + u"test.se",
                         std::string("uses '") + row.unit + "';\r\n" + Engine(body));
        TFetchContext fetch;
        TKeywordSearch search;
        // These cases go through SearchKeyword and read its TKeywordSearch, rather than calling
        // Run directly.
        SearchKeyword(engine, u"k", 10, fetch, search);
        EXPECT_FALSE(search.Succeeded);
        EXPECT_TRUE(contains(search.Reason, row.reason)) << row.unit << ": " << search.Reason;
    }
}

TEST_F(ScriptHostTest, EveryRunStartsAfresh) {
    // Runs is a global of the script. It reads 1 on both runs only because RunSearch clears the
    // script before each compile, and the title shows that each run got its own keyword.
    const std::string text = Engine(
        "begin\r\n  Runs := Runs + 1;\r\n"
        "  Links.Add(TLink.Create(IntToStr(Runs), Keyword, '', 1, 1, 0));\r\n"
        "  Result := True;\r\nend;",
        "var\r\n  Runs: Integer;\r\n");
    for (const char16_t* keyword : {u"first", u"second"}) {
        TLinkList links;
        ASSERT_TRUE(Run(text, links, keyword).Succeeded);
        EXPECT_EQ(links.Links(0)->Name(), "1");
        EXPECT_EQ(links.Links(0)->Title(), keyword);
    }
}

// Every engine shipped with the program compiles, with its units.
TEST_F(ScriptHostTest, TheShippedEnginesCompile) {
    script::TscScript& script = testing::ProgramScript();
    // The count pins the set of engines the test program ships, so an engine that is added or
    // dropped shows up here.
    ASSERT_EQ(EngineList->Count(), 4);
    for (int i = 0; i < EngineList->Count(); ++i) {
        const TSE& engine = *EngineList->Items(i);
        script.Clear();
        script.SetText(engine.Script.Text());
        EXPECT_TRUE(script.Compile())
            << runtime::WideToUtf8(engine.FileName) << ": " << script.ErrorMessage << " at "
            << script.ErrorPosition << " " << script.ErrorUnit;
        EXPECT_NE(script.FindLocal("Search"), nullptr) << runtime::WideToUtf8(engine.FileName);
    }
    // Clearing leaves the shared component holding no engine text for later tests.
    script.Clear();
}

// The network's waits are no time of the script's: with the run's clock
// a hundred times as fast as the system's, a page that comes after 0.4 s
// has taken 40 s of it, more than the script may take, and the search
// still succeeds, with the steps after it on the clock.
uint64_t HundredfoldClock() {
    // Microseconds divided by ten make a hundred ticks per real millisecond.
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count()) /
           10;
}

TEST_F(ScriptHostTest, AFetchsWaitIsNoTimeOfTheScript) {
    net::testing::TScriptedPeer peer;
    // The peer waits 400 ms after reading the request, then answers with the two-byte body "ok".
    peer.Connection().ReadRequest().Pause(400).Send(
        "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    peer.Start();
    struct TFastClock {
        // The destructor puts the normal run clock back even when an expectation fails.
        TFastClock() { script::SetRunClock(&HundredfoldClock); }
        ~TFastClock() { script::SetRunClock(nullptr); }
    } fastClock;
    // The 70000 empty loop steps after the fetch run on the fast clock, so they check that the
    // script's clock still counts once the fetch is over.
    const std::string text = Engine(
        "var\r\n  i: Integer;\r\n  s: string;\r\nbegin\r\n"
        "  s := DownloadURL('http://127.0.0.1:" +
        peer.Port() +
        "/');\r\n"
        "  for i := 1 to 70000 do ;\r\n"
        "  Result := s = 'ok';\r\nend;");
    TLinkList links;
    const TSearchOutcome outcome = Run(text, links);
    EXPECT_TRUE(outcome.Succeeded) << outcome.Reason;
}

TEST_F(ScriptHostTest, StopEndsARunningScript) {
    const TSE engine(EnginesDir() + u"test.se",
                     Engine("begin\r\n  while True do\r\n    Result := False;\r\nend;"));
    TLinkList links;
    TLinkList extra;
    TFetchContext fetch;
    // The stop comes once the script runs: a run starts afresh, so a stop
    // before it would be lost and the loop would never end.
    std::atomic<bool> running{false};
    script::TscScript& script = *ScriptComponent();
    // OnRunLine fires only once the script is executing lines, so running turns true only after
    // RunSearch has cleared the script.
    script.OnRunLine = script::TscRunLineEvent(
        [&running](runtime::TObject*, const std::string&, const std::string&) { running = true; });
    // Both are stopped: script.Stop ends the endless loop, and fetch.Stop is what RunSearch checks
    // when it reports "Stopped" rather than the script's error.
    net::testing::TStopper stopper(
        [&fetch, &script] {
            fetch.Stop();
            script.Stop();
        },
        [&running] { return running.load(); });
    const TSearchOutcome outcome = RunSearch(engine, u"k", 10, links, extra, fetch);
    stopper.Join();
    // The handler captures the local running flag, so it has to be detached before the test
    // returns and the flag goes.
    script.OnRunLine = nullptr;
    EXPECT_FALSE(outcome.Succeeded);
    EXPECT_EQ(outcome.Reason, "Stopped");
}

}  // namespace
}  // namespace core
