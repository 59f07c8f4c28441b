// The search driver end to end: sites checked through the "Local" engine
// against tests/servers/serp, directly and through tinyproxy.
#include "core/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/core_test_support.h"
#include "core/host_text.h"
#include "core/keyword.h"
#include "core/limits.h"
#include "core/maker.h"
#include "core/news.h"
#include "core/search_test_support.h"
#include "core/site.h"
#include "core/soap_test_support.h"
#include "net/testing/peers.h"
#include "net/testing/scripted_peer.h"
#include "net/testing/tick_source.h"
#include "runtime/datetime.h"
#include "runtime/os/files.h"
#include "runtime/strings.h"
#include "script/scope.h"

namespace core {
namespace {

using testing::ScopedCallbacks;
using testing::ScopedSearchProgram;

constexpr const char* kSite = "www.example-site.test";
// Short, so that the page that never comes fails fast.
constexpr int kFetchTimeout = 700;

std::string show(const std::u16string& s) {
    return runtime::WideToUtf8(s);
}

// What one keyword is expected to come to.
struct Expected {
    std::u16string keyword;
    int position;         // after the check; -1: the check fails
    std::string failure;  // the log line's reason when it fails
    bool active = true;
};

class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        bool absent = false;
        port_ = net::testing::PeerPort("SERPLOW_TEST_SERP_PORT", "serp_server.py", why, absent);
        ASSERT_FALSE(port_.empty()) << why;
        program_ = std::make_unique<ScopedSearchProgram>(port_);
        Options->SearchResults = 30;
    }

    // The address the Local engine asks first for a keyword.
    std::string FirstPage(const std::u16string& keyword) const {
        return "http://127.0.0.1:" + port_ + "/search?q=" + EncodeURL(keyword + u'\x0002') +
               "&start=0";
    }

    // Checks the site, collecting the log lines.
    // `onPump` runs each time the waiting check pumps the window's messages.
    bool Check(TSite& site, std::vector<std::u16string>& lines,
               std::function<void(const std::u16string&)> onLine = {},
               std::function<void()> onPump = {}) {
        CoreCallbacks callbacks;
        callbacks.KeywordDone = [&](const std::u16string& line) {
            lines.push_back(line);
            if (onLine) onLine(line);
        };
        callbacks.LogLine = [this](const std::u16string& line) { log_.push_back(show(line)); };
        if (onPump) callbacks.ProcessPending = std::move(onPump);
        callbacks.ShowMessage = [this](const std::string& text, const std::string&, MessageKind,
                                       MessageOwner) { messages_.push_back(text); };
        ScopedCallbacks scoped(std::move(callbacks));
        TCheckLimits limits;
        limits.FetchTimeout = kFetchTimeout;
        return CheckSite(site, limits);
    }

    std::string port_;
    std::unique_ptr<ScopedSearchProgram> program_;
    std::vector<std::string> messages_;
    // The check log's lines that are no keyword's report.
    std::vector<std::string> log_;
};

std::multiset<std::string> shown(const std::vector<std::u16string>& lines) {
    std::multiset<std::string> set;
    for (const auto& line : lines) set.insert(show(line));
    return set;
}

// Twenty keywords: found on the first page and on the third, not found,
// beyond the depth, three kinds of redirect, cookies that must come back,
// cookies per host, HTTPS, a page that never comes, a server error, a
// Content-Location header, the other page layouts, keywords beyond the
// system code page, an inactive keyword, fewer results than the depth, NUL
// bytes in the page, and a result only a proxy sees. The check runs
// directly, then through tinyproxy.
// Long: one check end to end, run directly and then through the proxy.
TEST_F(SearchTest, ChecksASiteEndToEnd) {
    NET_REQUIRE_PEER(tlsPort, "SERPLOW_TEST_SERP_TLS_PORT", "openssl");
    NET_REQUIRE_PEER(proxyPort, "SERPLOW_TEST_PROXY_PORT", "tinyproxy");
    const std::string timeout = "Connection timed out";
    std::vector<Expected> expected{
        {u"alpha at:3", 3, ""},
        {u"beta at:25", 25, ""},
        {u"gamma", 0, ""},
        {u"delta at:45", 0, ""},
        {u"absolute redirect:abs at:2", 2, ""},
        {u"relative redirect:rel at:4", 4, ""},
        {u"port redirect:port at:6", 6, ""},
        {u"biscuit cookie at:7", 7, ""},
        {u"jars hosts at:8", 8, ""},
        {u"secure https at:9", 9, ""},
        {u"never slow:3 at:1", -1, ""},
        {u"broken error:500 at:1", -1, ""},
        {u"header contentloc at:5", 5, ""},
        {u"cards layout:cards at:11", 11, ""},
        {u"table layout:table at:21", 21, ""},
        {u"\u041F\u0440\u0438\u0432\u0435\u0442 at:12", 12, ""},
        {u"inactive at:1", 0, "", false},
        {u"short total:5", 0, ""},
        {u"zeros nul at:10", 10, ""},
        {u"proxied via-proxy at:14", 0, ""},
    };
    ASSERT_EQ(expected.size(), 20u);

    TSite site(kSite);
    for (const Expected& row : expected) {
        TKeyword& keyword = site.AddKeyword(row.keyword);
        keyword.Active = row.active;
        // A history: position 5 before, best 2, checked on day 100.
        keyword.Position = 5;
        keyword.LastPosition = 7;
        keyword.Best = 2;
        keyword.Date = 100;
        keyword.Links.Add(std::make_unique<TLink>(u"http://old.test/", u"old", u"", 1, 1, 0.0));
    }
    const runtime::TDateTime today = runtime::Date();

    for (const bool proxied : {false, true}) {
        if (proxied) {
            Options->ProxyHost = "127.0.0.1";
            Options->ProxyPort = proxyPort;
            Options->ProxyUser = net::testing::kProxyUser;
            Options->ProxyPass = net::testing::kProxyPassword;
            expected[19].position = 14;
        }
        // The failures name the page as the keyword was typed, and the proxy.
        const std::string page = "http://127.0.0.1:" + port_ + "/search?q=";
        const std::string via = proxied ? " through the proxy 127.0.0.1:" + proxyPort : "";
        expected[10].failure =
            "Unable to download " + page + "never slow:3 at:1&start=0" + via + ": " + timeout;
        expected[11].failure = "Unable to download " + page + "broken error:500 at:1&start=0" +
                               via + ": HTTP 500 Internal Server Error";
        std::vector<std::u16string> lines;
        ASSERT_TRUE(Check(site, lines)) << (messages_.empty() ? "" : messages_.front());

        std::multiset<std::string> wantedLines;
        for (const Expected& row : expected) {
            if (!row.active) continue;
            wantedLines.insert(show(row.keyword) +
                               (row.position < 0 ? " - Failed: " + row.failure : " - OK"));
        }
        EXPECT_EQ(shown(lines), wantedLines) << (proxied ? "through the proxy" : "directly");

        for (int i = 0; i < site.Keywords.Count(); ++i) {
            const TKeyword& keyword = *site.Keywords.Items(i);
            const Expected& row = expected[static_cast<size_t>(i)];
            SCOPED_TRACE(show(row.keyword) + (proxied ? " through the proxy" : " directly"));
            if (row.position < 0 || !row.active) {
                // Failed or not checked: nothing changed.
                EXPECT_EQ(keyword.Position, 5);
                EXPECT_EQ(keyword.LastPosition, 7);
                EXPECT_EQ(keyword.Best, 2);
                EXPECT_EQ(keyword.Date, 100);
                ASSERT_EQ(keyword.Links.Count(), 1);
                EXPECT_EQ(keyword.Links.Links(0)->Name(), "http://old.test/");
                continue;
            }
            EXPECT_EQ(keyword.Position, row.position);
            EXPECT_EQ(keyword.Date, today);
            if (!proxied) {
                EXPECT_EQ(keyword.LastPosition, 5);
                EXPECT_EQ(keyword.Best, row.position > 0 ? std::min(2, row.position) : 2);
            }
            const int results = row.keyword == u"short total:5" ? 5 : 30;
            ASSERT_EQ(keyword.Links.Count(), results);
            if (row.position > 0) {
                const TLink& found = *keyword.Links.Links(row.position - 1);
                EXPECT_EQ(found.Name(), std::string("http://") + kSite + "/home.html");
                EXPECT_EQ(found.Position, row.position);
                EXPECT_EQ(found.Page, (row.position + 9) / 10);
                EXPECT_EQ(found.Title().substr(0, 15), u"Example site & ");
            }
        }
    }
    // The keyword beyond the code page keeps its letters in the results.
    const TKeyword& cyrillic = *site.Keywords.Items(15);
    EXPECT_EQ(cyrillic.Links.Links(0)->Title(),
              u"Result 1 for \u041F\u0440\u0438\u0432\u0435\u0442 & more");
    // Through the proxy the proxied keyword went from 0 to 14.
    const TKeyword& proxiedKeyword = *site.Keywords.Items(19);
    EXPECT_EQ(proxiedKeyword.LastPosition, 14);
    EXPECT_EQ(proxiedKeyword.Best, 2);
}

TEST_F(SearchTest, RefusesToCheckWithoutAnEngine) {
    CurrentEngine = nullptr;
    TSite site(kSite);
    site.AddKeyword(u"alpha at:1");
    std::vector<std::u16string> lines;
    EXPECT_FALSE(Check(site, lines));
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("No search engine"), std::string::npos);
}

TEST_F(SearchTest, ReportsACompileErrorPerKeyword) {
    program_->WriteEngine("broken.se",
                          "const\r\n  Name = 'Broken';\r\nbegin\r\n  Nowhere;\r\nend.\r\n");
    TSE broken(EnginesDir() + u"broken.se");
    CurrentEngine = &broken;
    TSite site(kSite);
    site.AddKeyword(u"one");
    site.AddKeyword(u"two");
    std::vector<std::u16string> lines;
    ASSERT_TRUE(Check(site, lines));
    const std::string reason =
        "Unable to compile search engine script: " + runtime::WideToAnsi(EnginesDir()) +
        "broken.se Undeclared identifier: 'Nowhere' at 4:10";
    EXPECT_EQ(shown(lines),
              (std::multiset<std::string>{"one - Failed: " + reason, "two - Failed: " + reason}));
}

// A clock of the scripts' time limits that runs a minute at every reading:
// a run that looks at it after its start has used its time.
uint64_t AMinuteAReading() {
    static std::atomic<uint64_t> now{0};
    return now += 60000;
}

// However an engine script fails, its keyword fails with the reason and
// the others are checked: nil or another object in the result list, an
// exception, recursion without end, a loop without end, a loop whose
// every step raises and catches an exception. The check ends each time.
TEST_F(SearchTest, EveryWayAScriptFailsEndsOnlyItsKeyword) {
    program_->WriteEngine(
        "failing.se",
        "const\r\n  Name = 'Failing';\r\n"
        "function Deep(n: Integer): Integer;\r\nbegin\r\n  Result := Deep(n + 1) + 1;\r\nend;\r\n"
        "function Search(Keyword: WideString; Depth: Integer; Links, Extra: TLinkList): "
        "Boolean;\r\nvar\r\n  i: Integer;\r\nbegin\r\n"
        "  Links.Add(TLink.Create('http://www.example-site.test/', Keyword, '', 1, 1, 0));\r\n"
        "  if Keyword = 'nil' then Links.Add(nil);\r\n"
        "  if Keyword = 'foreign' then Links.Add(Extra);\r\n"
        "  if Keyword = 'error' then i := StrToInt('x');\r\n"
        "  if Keyword = 'deep' then i := Deep(0);\r\n"
        "  if Keyword = 'endless' then while True do ;\r\n"
        "  if Keyword = 'slow steps' then\r\n"
        "    while True do try i := StrToInt('x') except end;\r\n"
        "  Result := True;\r\nend;\r\nbegin\r\nend.\r\n");
    TSE failing(EnginesDir() + u"failing.se");
    CurrentEngine = &failing;
    struct Row {
        const char16_t* keyword;
        std::string line;
    };
    const auto check = [this](std::initializer_list<Row> rows) {
        TSite site(kSite);
        for (const Row& row : rows) site.AddKeyword(row.keyword).Position = 9;
        std::vector<std::u16string> lines;
        ASSERT_TRUE(Check(site, lines));
        EXPECT_EQ(RunningThreads, 0);
        ASSERT_EQ(lines.size(), rows.size());
        std::string all;
        for (const std::u16string& line : lines) all += show(line) + "\n";
        for (const Row& row : rows) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), runtime::Utf8ToWide(row.line)),
                      lines.end())
                << row.line << " in\n"
                << all;
        }
        for (int i = 0; i < site.Keywords.Count(); ++i) {
            const TKeyword& keyword = *site.Keywords.Items(i);
            const bool fine = keyword.Name == u"first" || keyword.Name == u"last";
            EXPECT_EQ(keyword.Position, fine ? 1 : 9) << show(keyword.Name);
        }
    };
    check({
        {u"first", "first - OK"},
        {u"nil", "nil - Failed: Search put nil in the result list, at index 1"},
        {u"foreign", "foreign - Failed: Invalid class typecast"},
        {u"error", "error - Failed: 'x' is not a valid integer value"},
        {u"deep", "deep - Failed: Stack overflow"},
        {u"last", "last - OK"},
    });
    // On a clock that runs a minute at each reading.
    script::SetRunClock(&AMinuteAReading);
    struct TSystemClock {
        ~TSystemClock() { script::SetRunClock(nullptr); }
    } systemClock;
    check({
        {u"first", "first - OK"},
        {u"endless", "endless - Failed: Script time limit exceeded"},
        {u"slow steps", "slow steps - Failed: Script time limit exceeded"},
        {u"last", "last - OK"},
    });
}

// An engine whose Search fetches `url` again and again, and catches
// whatever the fetch raises.
std::string LoopingEngine(const std::string& url) {
    return "const\r\n  Name = 'Looping';\r\n"
           "function Search(Keyword: WideString; Depth: Integer; Links, Extra: TLinkList): "
           "Boolean;\r\nvar\r\n  page: string;\r\nbegin\r\n"
           "  while True do\r\n    try\r\n      page := DownloadURL('" +
           url +
           "');\r\n    except\r\n    end;\r\n"
           "  Result := True;\r\nend;\r\nbegin\r\nend.\r\n";
}

// A script that fetches page after page without end from a server that
// answers at once: its own time pauses in every fetch, and a fetch is a
// few of its steps, so only the fetch limit of the keyword's search ends
// it. The keyword fails with a reason that names the limit, which the
// script's try/except does not hold back, once the server has seen every
// request its depth can use, and none more.
TEST_F(SearchTest, AScriptThatFetchesWithoutEndMeetsTheFetchLimit) {
    program_->WriteEngine("looping.se", LoopingEngine(testing::SerpSearchURL(port_, "loop")));
    TSE looping(EnginesDir() + u"looping.se");
    CurrentEngine = &looping;
    Options->SearchResults = 10;
    const int limit = SearchRequestLimit(Options->SearchResults);
    TSite site(kSite);
    site.AddKeyword(u"loop at:1").Position = 9;
    testing::ResetSerpRequests(port_);

    std::vector<std::u16string> lines;
    CoreCallbacks callbacks;
    callbacks.KeywordDone = [&lines](const std::u16string& line) { lines.push_back(line); };
    // Far past the limit the check is stopped here, so that a search
    // without one fails instead of running for minutes.
    callbacks.ProcessPending = [this, limit] {
        if (testing::SerpRequests(port_)["/search"] > 4 * limit) StopCheck();
    };
    ScopedCallbacks scoped(std::move(callbacks));
    ASSERT_TRUE(CheckSite(site));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(show(lines[0]),
              "loop at:1 - Failed: Fetch limit exceeded: the search asked for more than 12 "
              "requests, all its depth can use (its pages and the spare ones, with their "
              "redirects)");
    EXPECT_EQ(site.Keywords.Items(0)->Position, 9);
    EXPECT_EQ(testing::SerpRequests(port_)["/search"], limit);
}

// A clock of the network that leaps ten seconds at every reading: a request
// that its server holds runs out its time-out within a few readings.
constexpr uint32_t kLeapMs = 10000;
std::atomic<uint32_t> leapReadings{0};
uint32_t LeapingTick() {
    return (leapReadings.fetch_add(1) + 1) * kLeapMs;
}

// A script that fetches page after page without end from a server that
// holds every request until the client gives up: each page takes its whole
// time, so the deadline of the keyword's whole search ends it, on the
// network's clock, long before its fetch limit. The keyword fails with a
// reason that names the deadline, which the script's try/except does not
// hold back, after a few pages.
TEST_F(SearchTest, AScriptWhosePagesTakeTheirWholeTimeMeetsTheSearchDeadline) {
    Options->SearchResults = 10;
    const int deadline = SearchDeadline(Options->SearchResults);
    const int limit = SearchRequestLimit(Options->SearchResults);
    net::testing::TScriptedPeer holding;
    for (int i = 0; i < limit; ++i) holding.Connection().ReadRequest().WaitClose();
    holding.Start();
    program_->WriteEngine("looping.se",
                          LoopingEngine("http://127.0.0.1:" + holding.Port() + "/search?q=loop"));
    TSE looping(EnginesDir() + u"looping.se");
    CurrentEngine = &looping;
    TSite site(kSite);
    site.AddKeyword(u"loop at:1").Position = 9;

    std::vector<std::u16string> lines;
    {
        leapReadings = 0;
        const net::testing::TScopedTickSource leapingClock(&LeapingTick);
        // Far past the deadline the check is stopped here, so that a search
        // without one fails instead of running for ever.
        const uint32_t farPast = 4 * static_cast<uint32_t>(deadline) / kLeapMs;
        CoreCallbacks callbacks;
        callbacks.KeywordDone = [&lines](const std::u16string& line) { lines.push_back(line); };
        callbacks.ProcessPending = [farPast] {
            if (leapReadings > farPast) StopCheck();
        };
        ScopedCallbacks scoped(std::move(callbacks));
        ASSERT_TRUE(CheckSite(site));
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(show(lines[0]),
              "loop at:1 - Failed: Search time limit exceeded: the search, its pages and waits "
              "included, took more than 426 seconds");
    EXPECT_EQ(site.Keywords.Items(0)->Position, 9);
    EXPECT_GE(holding.WaitAccepted(2), 2u) << "it fetched page after page";
    EXPECT_LT(holding.Accepted(), static_cast<size_t>(limit));
}

// A maker's server that takes the news and the version requests and never
// answers holds no check: the check of a few keywords returns as soon as
// they are done, with both requests still out, on the network's clock held
// still, where no time-out could have ended them. It waited for its
// keywords only (far fewer waits than the bound at which the test would
// stop it). AbortCheck, as the window's close calls it, then ends the
// requests and waits for their threads.
TEST_F(SearchTest, AMakersServerThatNeverAnswersHoldsNoCheck) {
    testing::THeldMakerServer silent(2);
    testing::ScopedEnvironment environment;
    environment.Set(kMakerHostVariable, silent.Host());
    struct TAbortMaker {
        ~TAbortMaker() { AbortMakerChecks(); }
    } abortMaker;
    Options->NeedToShowNews = false;
    Options->SearchResults = 10;
    TSite site(kSite);
    for (const char16_t* name : {u"one at:1", u"two at:2", u"three at:3"}) site.AddKeyword(name);
    const net::testing::TScopedTickSource stillClock(&net::testing::StillTick);

    // Waits of 50 ms slices: a wait for the maker's time-out would take
    // two hundred of them, one that never ends more.
    constexpr int kTooManyWaits = 200;
    int waits = 0;
    StartVersionCheck();
    std::vector<std::u16string> lines;
    ASSERT_TRUE(Check(site, lines, {}, [&] {
        if (++waits > kTooManyWaits) site.Stop = true;
    }));
    EXPECT_LE(waits, kTooManyWaits);
    EXPECT_EQ(shown(lines),
              (std::multiset<std::string>{"one at:1 - OK", "two at:2 - OK", "three at:3 - OK"}));
    EXPECT_TRUE(MakerChecksOut());

    ASSERT_TRUE(silent.AwaitReceived(2)) << "the maker's server never had both requests";
    AbortCheck();
    EXPECT_FALSE(MakerChecksOut());
    silent.Release();
    silent.Peer().Wait();
    EXPECT_EQ(silent.Peer().Accepted(), 2u);
}

// A cookie jar that cannot be saved (its file's name is a folder's) or
// read (it is there but opens for no one) fails no keyword: the pages came
// whole, with the cookie they asked for kept through the fetch. The log
// says so once, however many keywords met it.
TEST_F(SearchTest, ACookieJarThatCannotBeReadOrSavedIsALineInTheLog) {
    struct Row {
        const char* what;
        bool unreadable;                  // else a folder has the jar's name
        std::vector<const char*> failed;  // what the log's lines say of the jar
    };
    const Row rows[] = {{"a folder", false, {"saved"}}, {"unreadable", true, {"read", "saved"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const testing::ScopedFetchOptions options;
        Options->SearchResults = 10;
        const std::u16string jar = options.CookieFile("127.0.0.1_" + port_ + ".txt");
        std::unique_ptr<testing::TUnreadableFile> unreadable;
        if (row.unreadable) {
            unreadable = std::make_unique<testing::TUnreadableFile>(jar);
            ASSERT_TRUE(unreadable->Made());
        } else {
            ASSERT_TRUE(runtime::os::ForceDirectories(jar));
        }
        log_.clear();
        TSite site(kSite);
        site.AddKeyword(u"biscuit cookie at:2");
        site.AddKeyword(u"crumb cookie at:3");
        std::vector<std::u16string> lines;
        ASSERT_TRUE(Check(site, lines));
        EXPECT_EQ(shown(lines), (std::multiset<std::string>{"biscuit cookie at:2 - OK",
                                                            "crumb cookie at:3 - OK"}));
        EXPECT_EQ(site.Keywords.Items(0)->Position, 2);
        EXPECT_EQ(site.Keywords.Items(1)->Position, 3);
        ASSERT_EQ(log_.size(), row.failed.size());
        for (size_t i = 0; i < log_.size(); ++i) {
            EXPECT_TRUE(log_[i].starts_with("The cookies of 127.0.0.1:" + port_ + " could not be " +
                                            row.failed[i] + ": "))
                << log_[i];
        }
    }
}

// At most six workers run; a Stop in the middle starts no more, ends the
// ones in progress, and the check returns when they have ended.
TEST_F(SearchTest, StopsInTheMiddle) {
    // Three keywords answered at once, the rest held by the server for ten
    // minutes; on the network's clock held still, no time-out or deadline
    // ends a held request: only the stop can. The engine runs one keyword
    // at a time and the workers take their turns in no set order, so a held
    // keyword may run before a quick one: the stop comes once a held request
    // is under way and every quick keyword that ran before it has reported.
    TSite site(kSite);
    for (int i = 0; i < 20; ++i) {
        const std::u16string options = i < 3 ? u" at:1" : u" slow:600 at:1";
        TKeyword& keyword =
            site.AddKeyword(u"kw" + runtime::AnsiToWide(std::to_string(i)) + options);
        keyword.Position = 9;
    }
    Options->SearchResults = 10;
    net::testing::TScopedTickSource stillClock(&net::testing::StillTick);
    testing::ResetSerpRequests(port_);
    int most = 0;
    bool stopped = false;
    int quickRuns = 0;
    std::vector<std::u16string> lines;
    const bool checked = Check(
        site, lines, [&](const std::u16string&) { most = std::max(most, RunningThreads.load()); },
        [&] {
            if (stopped) return;
            std::map<std::string, int> requests = testing::SerpRequests(port_);
            if (requests["/search slow"] == 0) return;
            quickRuns = requests["/search"] - requests["/search slow"];
            if (static_cast<int>(lines.size()) < quickRuns) return;
            stopped = true;
            StopCheck();
        });
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(checked);
    EXPECT_LE(most, kMaxSearchWorkers);
    EXPECT_EQ(RunningThreads, 0);
    EXPECT_FALSE(CheckRunning());

    // The quick keywords that ran found it; every later report, the held
    // request's among them, says it stopped; the rest never started, and
    // none of those changed.
    int ok = 0;
    int stoppedLines = 0;
    for (const std::u16string& line : lines) {
        if (line.ends_with(u" - OK")) ++ok;
        if (line.ends_with(u" - Failed: Stopped")) ++stoppedLines;
    }
    EXPECT_EQ(ok, quickRuns);
    EXPECT_GE(stoppedLines, 1);
    EXPECT_EQ(ok + stoppedLines, static_cast<int>(lines.size()));
    EXPECT_LT(lines.size(), 20u);
    int found = 0;
    for (int i = 0; i < site.Keywords.Count(); ++i) {
        const int position = site.Keywords.Items(i)->Position;
        EXPECT_TRUE(position == 1 || position == 9) << i;
        if (position == 1) ++found;
    }
    EXPECT_EQ(found, quickRuns);
}

// The summary the window tells the user from: failures apart from stops.
// A request that hangs is named, with how long it has waited, until a stop
// ends it.
TEST_F(SearchTest, TheSummaryCountsFailuresAndAHangingRequestIsNamed) {
    Options->SearchResults = 10;
    TCheckLimits limits;
    limits.FetchTimeout = 600000;
    {
        TSite site(kSite);
        site.AddKeyword(u"fine at:1");
        site.AddKeyword(u"broken error:500");
        site.AddKeyword(u"looping redirect:loop");
        TCheckSummary summary;
        ASSERT_TRUE(CheckSite(site, limits, &summary));
        EXPECT_EQ(summary.Reported, 3);
        EXPECT_EQ(summary.Failed, 2);
        EXPECT_EQ(LongestFetchWait().Address, "") << "no check runs";
    }
    TSite site(kSite);
    site.AddKeyword(u"hung slow:600");
    TFetchWait seen;
    CoreCallbacks callbacks;
    callbacks.ProcessPending = [&] {
        const TFetchWait wait = LongestFetchWait();
        if (seen.Address.empty() && !wait.Address.empty() && wait.Seconds >= 1) {
            seen = wait;
            StopCheck();
        }
    };
    ScopedCallbacks scoped(std::move(callbacks));
    TCheckSummary summary;
    ASSERT_TRUE(CheckSite(site, limits, &summary));
    EXPECT_EQ(seen.Address, FirstPage(u"hung slow:600"));
    EXPECT_EQ(summary.Reported, 1);
    EXPECT_EQ(summary.Failed, 0) << "a stop is no failure";
}

// A close or a project load while the check runs (here: from a report)
// stops and joins the workers before the site goes; the check below then
// returns without touching it.
TEST_F(SearchTest, AbortJoinsTheWorkersBeforeTheSiteGoes) {
    auto site = std::make_unique<TSite>(kSite);
    for (int i = 0; i < 12; ++i) {
        site->AddKeyword(u"abort" + runtime::AnsiToWide(std::to_string(i)) + u" slow:0.1 at:2");
    }
    Options->SearchResults = 10;
    std::vector<std::u16string> lines;
    size_t linesAtAbort = 0;
    const bool checked = Check(*site, lines, [&](const std::u16string&) {
        if (lines.size() == 2 && site) {
            AbortCheck();
            EXPECT_EQ(RunningThreads, 0);
            EXPECT_FALSE(CheckRunning());
            linesAtAbort = lines.size();
            site.reset();
        }
    });
    EXPECT_FALSE(checked);
    EXPECT_EQ(site, nullptr);
    // Reports that came while AbortCheck waited are the last ones.
    EXPECT_GE(lines.size(), 2u);
    EXPECT_LT(lines.size(), 12u);
    (void)linesAtAbort;
}

// A close that comes as soon as the workers start finds some threads that
// have not begun their search; they are stopped and joined without a
// report, and the check must not count them as running afterwards (the
// next project load would be refused for ever).
TEST_F(SearchTest, AbortRightAfterTheWorkersStartLeavesNoneCounted) {
    for (int round = 0; round < 20; ++round) {
        TSite site(kSite);
        for (int i = 0; i < 4; ++i) {
            site.AddKeyword(u"early" + runtime::AnsiToWide(std::to_string(i)) + u" slow:0.1");
        }
        CoreCallbacks callbacks;
        callbacks.ProcessPending = [] {
            if (RunningThreads > 0) AbortCheck();
        };
        ScopedCallbacks scoped(std::move(callbacks));
        TCheckLimits limits;
        limits.FetchTimeout = kFetchTimeout;
        EXPECT_FALSE(CheckSite(site, limits)) << round;
        EXPECT_EQ(RunningThreads, 0) << round;
        EXPECT_FALSE(CheckRunning()) << round;
    }
}

// The position is the first result on the site's host (or under it) and
// path, not the first whose address holds the site's text.
TEST_F(SearchTest, ThePositionCountsOnlyTheSitesPages) {
    struct Row {
        const char* site;
        int position;
    } rows[] = {
        {"sult-3.test", 0},  // www.result-3.test is another host
        {"page-5.html", 0},  // a path is no host
        {"result-3.test", 3},         {"www.result-12.test/page-12", 12},
        {"result-12.test/page-2", 0}, {"example-site.test", 4},
    };
    for (const Row& row : rows) {
        TSite site(row.site);
        site.AddKeyword(u"plain at:4");
        std::vector<std::u16string> lines;
        ASSERT_TRUE(Check(site, lines)) << row.site;
        EXPECT_EQ(site.Keywords.Items(0)->Position, row.position) << row.site;
    }
}

}  // namespace
}  // namespace core
