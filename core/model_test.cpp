#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/keyword.h"
#include "core/link.h"
#include "core/link_memory.h"
#include "core/site.h"
#include "core/site_match.h"
#include "core/state.h"
#include "runtime/classinfo.h"
#include "runtime/datetime.h"
#include "runtime/exceptions.h"

namespace core {
namespace {

// ---- positions --------------------------------------------------------------

TEST(KeywordTest, SetPositionKeepsHistory) {
    struct Row {
        int32_t position, expectedPosition, expectedLast, expectedBest;
    };
    // One keyword through a run of checks; 0 is "not found".
    const Row rows[] = {
        {5, 5, 5, 5}, {3, 3, 5, 3}, {0, 0, 3, 3}, {7, 7, 7, 3},
        {0, 0, 7, 3}, {0, 0, 0, 3}, {2, 2, 2, 2}, {9, 9, 2, 2},
    };
    TKeyword keyword(u"seo tools");
    for (const Row& row : rows) {
        const runtime::TDateTime before = runtime::Date();
        keyword.SetPosition(row.position);
        const runtime::TDateTime after = runtime::Date();
        SCOPED_TRACE(row.position);
        EXPECT_EQ(keyword.Position, row.expectedPosition);
        EXPECT_EQ(keyword.LastPosition, row.expectedLast);
        EXPECT_EQ(keyword.Best, row.expectedBest);
        // A whole day (the check may straddle midnight).
        EXPECT_TRUE(keyword.Date == before || keyword.Date == after);
        EXPECT_EQ(keyword.Date, static_cast<int64_t>(keyword.Date));
    }
}

TEST(KeywordTest, NewKeywordIsActiveAndUnchecked) {
    const TKeyword keyword(u"x");
    EXPECT_TRUE(keyword.Active);
    EXPECT_EQ(keyword.Position, 0);
    EXPECT_EQ(keyword.LastPosition, 0);
    EXPECT_EQ(keyword.Best, 0);
    EXPECT_EQ(keyword.Date, 0);
    EXPECT_EQ(keyword.Links.Count(), 0);
}

// ---- class information and owning lists -------------------------------------

TEST(ModelClassTest, ClassesAnswerTheirNames) {
    TLink link;
    TLinkList links;
    TKeyword keyword(u"k");
    TSite site("example.com");
    const std::pair<const runtime::TObject*, const char*> rows[] = {
        {&link, "TLink"}, {&links, "TLinkList"}, {&keyword, "TKeyword"}, {&site, "TSite"}};
    for (const auto& [object, name] : rows) EXPECT_EQ(object->ClassName(), name);
    EXPECT_TRUE(links.InheritsFrom(runtime::ClassInfoOf<runtime::TList>()));
}

// The script engine adds to a TLinkList through its TList face.
TEST(LinkListTest, RefusesAnItemThatIsNoLink) {
    TLinkList links;
    runtime::TList& list = links;
    links.Add(std::make_unique<TLink>(u"http://a/", u"", u"", 1, 1, 0.0));
    TKeyword stranger(u"not a link");  // would be freed as a TLink if stored
    void* item = static_cast<runtime::TObject*>(&stranger);
    EXPECT_THROW(list.Add(item), runtime::EInvalidCast);
    EXPECT_THROW(list.Insert(0, item), runtime::EInvalidCast);
    EXPECT_THROW(list.SetItems(0, item), runtime::EInvalidCast);
    ASSERT_EQ(links.Count(), 1);
    EXPECT_EQ(links.Links(0)->Name(), "http://a/");

    // A link and a null still go in.
    auto* link = new TLink(u"http://b/", u"", u"", 2, 1, 0.0);
    list.Add(static_cast<runtime::TObject*>(link));
    list.Add(nullptr);
    EXPECT_EQ(links.Count(), 3);
    EXPECT_EQ(links.Links(1), link);
}

// ---- lookups ----------------------------------------------------------------

TEST(LinkListTest, IndexOfFoldsAsciiOnly) {
    TLinkList links;
    // Names are in the system code page: "\xE9" is é, "\xC9" is É.
    for (const char16_t* name :
         {u"http://www.Example.com/a", u"http://caf\u00E9.fr/", u"https://example.com/b"}) {
        links.Add(std::make_unique<TLink>(name, u"", u"", 0, 1, 0.0));
    }
    struct Row {
        const char* text;
        int expected;
    };
    const Row rows[] = {
        {"example.com", 0},    // the first that contains it
        {"EXAMPLE.COM/B", 2},  // other case, ASCII letters
        {"CAF\xE9", 1},        // the ASCII part folds
        {"caf\xC9", -1},       // É is no ASCII letter
        {"", -1},              // an empty text matches nothing
        {"example.org", -1},
        {"http://www.example.com/a/", -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(links.IndexOf(row.text), row.expected) << row.text;
    }
}

// A site, a result, and whether the result is one of the site's pages.
struct TSitePage {
    const char* site;
    const char* result;
    bool page;
};

void ExpectPages(std::span<const TSitePage> rows) {
    for (const TSitePage& row : rows)
        EXPECT_EQ(IsPageOfSite(row.result, row.site), row.page) << row.site << " " << row.result;
}

TEST(SiteMatchTest, ASiteIsItsHostAndItsSubdomainsUnderItsPath) {
    const TSitePage rows[] = {
        {"shop.com", "http://shop.com/", true},
        {"shop.com", "https://www.shop.com/item?id=3", true},
        {"shop.com", "http://blog.shop.com", true},
        {"shop.com", "http://SHOP.COM/Page", true},
        {"shop.com", "http://myshop.com/", false},
        {"shop.com", "http://shop.com.au/", false},
        {"shop.com", "http://other.org/?ref=shop.com", false},
        {"shop.com", "http://other.org/shop.com/", false},
        {"e01.example.org", "http://site01.example.org/page1.html", false},
        {"e01.example.org", "http://e01.example.org/page1.html", true},
        {"www.shop.com", "http://shop.com/a", true},
        {"www.shop.com", "http://blog.shop.com/a", true},
        {"http://www.shop.com", "http://www.shop.com/a", true},
        {"https://Shop.com/", "http://www.shop.com", true},
        {"shop.com/en/", "http://www.shop.com/EN/page.html", true},
        {"shop.com/en/", "http://www.shop.com/de/page.html", false},
        {"shop.com/en/", "http://www.shop.com/", false},
        {"shop.com/?lang=en", "http://shop.com/?lang=en&x=1", true},
        {"shop.com?lang=en", "http://shop.com/?lang=en", true},
        {"localhost:8080", "http://localhost:8080/x", true},
        {"localhost:8080", "http://localhost:9090/x", false},
        {"localhost", "http://localhost:8080/x", true},
        {"shop.com", "http://user@shop.com/", true},
        {"shop.com", "http://shop.com@evil.org/", false},
        {"shop.com", "//cdn.shop.com/x", true},
        {"shop.com", "shop.com/relative", true},
        {"", "http://shop.com/", false},
        {"www.", "http://www.shop.com/", false},
        {"/en/", "http://shop.com/en/", false},
    };
    ExpectPages(rows);
}

// Both addresses are taken apart as a browser takes an http address: "\"
// ends the host as "/" does, an address without a port is on its scheme's,
// and a host may end with the root's ".".
TEST(SiteMatchTest, TheHostIsTheOneABrowserWouldReach) {
    const TSitePage rows[] = {
        // A backslash ends the host, before any "@" or "." after it.
        {"shop.com", "http://evil.com\\@shop.com/", false},
        {"shop.com", "http://evil.com\\.shop.com/", false},
        {"shop.com", "http://user@evil.com\\@shop.com/", false},
        {"shop.com", "http:\\\\evil.com\\@shop.com", false},
        {"shop.com", "HTTP:\\\\www.shop.com\\page", true},
        {"shop.com", "http://shop.com\\@evil.com/", true},
        {"shop.com/en/", "http://shop.com\\en\\page", true},
        {"shop.com/en/", "http://shop.com/de\\en/", false},
        // User information is no part of the host, in the site too.
        {"shop.com", "http://user:pw@shop.com/", true},
        {"shop.com", "http://shop.com:80@evil.org/", false},
        {"user@shop.com", "http://shop.com/", true},
        {"user@shop.com", "http://user@evil.org/", false},
        // A port the site names is the result's, or its scheme's default.
        {"shop.com:80", "http://shop.com/", true},
        {"shop.com:80", "http://shop.com:80/a", true},
        {"shop.com:80", "http://shop.com:080/a", true},
        {"shop.com:80", "shop.com/a", true},
        {"shop.com:80", "https://shop.com/", false},
        {"shop.com:80", "ftp://shop.com/", false},
        {"shop.com:443", "https://shop.com/", true},
        {"shop.com:443", "HTTPS://www.shop.com/a", true},
        {"shop.com:443", "http://shop.com/", false},
        {"https://shop.com:443/", "https://SHOP.com/a", true},
        {"http://shop.com:80/en/", "http://www.shop.com/en/a", true},
        {"http://shop.com:80/en/", "http://www.shop.com/de/a", false},
        {"shop.com:8080", "http://shop.com/", false},
        {"shop.com:8080", "https://shop.com/", false},
        {"shop.com:8080", "http://shop.com:8080/", true},
        {"shop.com:8080", "http://shop.com:80800/", false},
        {"shop.com:abc", "http://shop.com:abc/", false},
        {"shop.com:", "https://shop.com:8443/", true},
        {"SHOP.COM:80", "HTTP://Shop.Com./", true},
        // One trailing dot is the same host.
        {"shop.com", "http://shop.com./", true},
        {"shop.com", "http://www.shop.com.:8080/", true},
        {"shop.com.", "http://www.shop.com/", true},
        {"shop.com", "http://shop.com../", false},
        {"shop.com", "http://shop.com.au./", false},
        // A "://" in the site's query is no scheme.
        {"shop.com?u=http://x", "http://shop.com/?u=http://x", true},
        {"shop.com?u=http://x", "http://x/", false},
    };
    ExpectPages(rows);
}

// The position counts the site's pages only; scripts' IndexOf still finds
// a text anywhere in a result's URL.
TEST(LinkListTest, IndexOfSiteFindsTheFirstPageOfTheSite) {
    TLinkList links;
    for (const char16_t* name : {u"http://myshop.com/", u"http://shop.com.au/shop.com",
                                 u"http://www.shop.com/a", u"http://shop.com/b"})
        links.Add(std::make_unique<TLink>(name, u"", u"", 0, 1, 0.0));
    EXPECT_EQ(links.IndexOfSite("shop.com"), 2);
    EXPECT_EQ(links.IndexOfSite("shop.com/b"), 3);
    EXPECT_EQ(links.IndexOfSite("other.com"), -1);
    EXPECT_EQ(links.IndexOf("shop.com"), 0);
}

TEST(SiteListTest, FindURLIsExact) {
    TSiteList sites;
    sites.Add(std::make_unique<TSite>("www.example.com"));
    sites.Add(std::make_unique<TSite>("www.Example.com"));
    sites.Add(std::make_unique<TSite>("www.example.com"));
    EXPECT_EQ(sites.FindURL("www.example.com"), 0);
    EXPECT_EQ(sites.FindURL("www.Example.com"), 1);
    EXPECT_EQ(sites.FindURL("WWW.EXAMPLE.COM"), -1);
    EXPECT_EQ(sites.FindURL("example.com"), -1);
}

TEST(KeywordListTest, FindNameAndActiveCount) {
    TSite site("example.com");
    site.AddKeyword(u"Seo");
    site.AddKeyword(u"seo");
    site.AddKeyword(u"\u0441\u0435\u043E").Active = false;
    site.AddKeyword(u"rank");
    EXPECT_EQ(site.Keywords.FindName(u"seo"), 1);
    EXPECT_EQ(site.Keywords.FindName(u"SEO"), -1);
    EXPECT_EQ(site.Keywords.FindName(u"\u0441\u0435\u043E"), 2);
    EXPECT_EQ(site.Keywords.ActiveCount(), 3);
}

TEST(LinkTest, NameIsKeptInTheSystemCodePage) {
    const TLink link(u"http://caf\u00E9.fr/\u0436", u"Title \u0436", u"Desc", 3, 1, -1.0);
    EXPECT_EQ(link.Name(), "http://caf\xE9.fr/?");
    EXPECT_EQ(link.Title(), u"Title \u0436");
    EXPECT_EQ(link.Position, 3);
    EXPECT_EQ(link.Page, 1);
    EXPECT_EQ(link.Cost, -1.0);
}

#if defined(__linux__)
// The flags of the mapping that holds `address`, as /proc/self/smaps shows
// them ("rd wr mr ..."); empty when none holds it.
std::string MappingFlags(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-' &&
            line.find(':') > line.find(' ')) {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.substr(8);
        }
    }
    return {};
}

// The pool's memory is not asked for as large pages, whose first touch
// zeroes them whole and, on a machine whose memory holds its file cache,
// moves pages about to make them.
TEST(LinkTest, LinkMemoryIsNotAskedForAsLargePages) {
    auto link = std::make_unique<TLink>(std::string_view("http://www.example.org/"), u"A title",
                                        u"", 1, 1, -1.0);
    const std::string flags = MappingFlags(link.get());
    ASSERT_FALSE(flags.empty());
    EXPECT_EQ((" " + flags + " ").find(" hg "), std::string::npos) << flags;
}
#endif

// A project's links come from few large steps of memory, and the blocks of
// freed links serve new ones: a second project of the same size takes no
// more memory from the system.
TEST(LinkTest, LinksShareLargeStepsOfMemoryAndReuseFreedOnes) {
    constexpr int Count = 20000;
    auto fill = [](TLinkList& list) {
        for (int i = 0; i < Count; ++i)
            list.Add(std::make_unique<TLink>(std::string_view("http://www.example.org/page.html"),
                                             u"A result title", u"", i + 1, 1, -1.0));
    };
    const linkmemory::TStats before = linkmemory::Stats();
    auto list = std::make_unique<TLinkList>();
    fill(*list);
    const linkmemory::TStats filled = linkmemory::Stats();
    // Each link's object and text block (the title a byte a unit) are pooled.
    EXPECT_GE(filled.InUse - before.InUse, size_t(Count) * (sizeof(TLink) + 14 + 32));
    // About 2 MB at a time: a handful of steps for a few MB.
    EXPECT_LE(filled.Commits - before.Commits, (filled.InUse - before.InUse) / (1 << 20));
    list.reset();
    EXPECT_EQ(linkmemory::Stats().InUse, before.InUse);
    list = std::make_unique<TLinkList>();
    fill(*list);
    EXPECT_EQ(linkmemory::Stats().Committed, filled.Committed);
    EXPECT_EQ(list->Links(Count - 1)->Title(), u"A result title");
    EXPECT_EQ(list->Links(Count - 1)->Position, Count);
}

// The three texts share one block: setting one keeps the others, whatever
// their lengths (odd name lengths end inside a unit), and a setter may be
// handed a view of the link's own text.
TEST(LinkTest, EachTextIsSetOnItsOwn) {
    struct Row {
        const char* what;
        void (*change)(TLink&);
        std::string_view name;
        std::u16string_view title, description;
    };
    const Row rows[] = {
        {"name", [](TLink& l) { l.SetName("http://b/c"); }, "http://b/c", u"T\u0436", u"De"},
        {"odd name", [](TLink& l) { l.SetName("abc"); }, "abc", u"T\u0436", u"De"},
        {"no name", [](TLink& l) { l.SetName(""); }, "", u"T\u0436", u"De"},
        {"title", [](TLink& l) { l.SetTitle(u"longer title"); }, "http://a/x", u"longer title",
         u"De"},
        {"no title", [](TLink& l) { l.SetTitle(u""); }, "http://a/x", u"", u"De"},
        {"description", [](TLink& l) { l.SetDescription(u"\u00E9t\u00E9"); }, "http://a/x",
         u"T\u0436", u"\u00E9t\u00E9"},
        {"own title as name's neighbour", [](TLink& l) { l.SetDescription(l.Title()); },
         "http://a/x", u"T\u0436", u"T\u0436"},
        {"own name, part of it", [](TLink& l) { l.SetName(l.Name().substr(7)); }, "a/x", u"T\u0436",
         u"De"},
        {"all empty", [](TLink& l) { l.SetTexts("", u"", u""); }, "", u"", u""},
        {"Latin-1 title", [](TLink& l) { l.SetTitle(u"caf\u00E9 \u00FF"); }, "http://a/x",
         u"caf\u00E9 \u00FF", u"De"},
        {"Latin-1 title, odd name", [](TLink& l) { l.SetTexts("abc", u"\u00E9t\u00E9", u"D"); },
         "abc", u"\u00E9t\u00E9", u"D"},
        {"narrow title, then a wide one",
         [](TLink& l) {
             l.SetTitle(u"plain");
             l.SetTitle(u"\u0100x");
         },
         "http://a/x", u"\u0100x", u"De"},
        {"wide title, then a narrow one", [](TLink& l) { l.SetTitle(u"plain"); }, "http://a/x",
         u"plain", u"De"},
        {"own narrow title as description",
         [](TLink& l) {
             l.SetTitle(u"plain");
             l.SetDescription(l.Title());
         },
         "http://a/x", u"plain", u"plain"},
    };
    for (const Row& row : rows) {
        TLink link(std::string_view("http://a/x"), u"T\u0436", u"De", 1, 2, 0.5);
        row.change(link);
        EXPECT_EQ(link.Name(), row.name) << row.what;
        EXPECT_EQ(link.Title(), row.title) << row.what;
        EXPECT_EQ(link.Description(), row.description) << row.what;
        EXPECT_EQ(link.Position, 1) << row.what;
    }
}

// Search threads make links while another thread frees its own: every
// block is handed out to one link at a time, and every one comes back.
TEST(LinkTest, ThreadsMakeAndFreeLinksAtOnce) {
    constexpr int Threads = 4;
    constexpr int Rounds = 20;
    constexpr int Count = 500;
    const size_t before = linkmemory::Stats().InUse;
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([t, &damaged] {
            const std::string name = "http://thread" + std::to_string(t) + ".example/";
            for (int round = 0; round < Rounds; ++round) {
                TLinkList list;
                for (int i = 0; i < Count; ++i)
                    list.Add(
                        std::make_unique<TLink>(std::string_view(name), u"title", u"", i, t, -1.0));
                for (int i = 0; i < Count; ++i) {
                    const TLink& link = *list.Links(i);
                    if (link.Name() != name || link.Position != i || link.Page != t) ++damaged;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(linkmemory::Stats().InUse, before);
}

// A title of units below 256 takes a byte a unit: titles are most of a
// loaded project's memory.
TEST(LinkTest, ALatin1TitleTakesAByteAUnit) {
    const std::u16string title = u"A result title of a usual length, caf\u00E9";
    const std::string_view name = "http://a/";
    const auto rounded = [](size_t bytes) { return (bytes + 15) / 16 * 16; };
    const size_t before = linkmemory::Stats().InUse;
    auto link = std::make_unique<TLink>(name, title, u"", 1, 1, -1.0);
    EXPECT_LE(linkmemory::Stats().InUse - before,
              rounded(sizeof(TLink)) + rounded(title.size() + name.size()));
    EXPECT_EQ(link->Title(), title);
    std::u16string into = u"left over";
    link->TitleTo(into);
    EXPECT_EQ(into, title);
    EXPECT_EQ(link->Name(), name);
}

// ---- keywords of a site -----------------------------------------------------

class CurrentKeywordTest : public ::testing::Test {
  protected:
    void TearDown() override { CurrentKeyword = nullptr; }
};

TEST_F(CurrentKeywordTest, AddAndDeleteMoveTheSelection) {
    TSite site("example.com");
    TKeyword& first = site.AddKeyword(u"one");
    EXPECT_EQ(CurrentKeyword, &first);
    TKeyword& second = site.AddKeyword(u"two");
    EXPECT_EQ(CurrentKeyword, &second);

    site.DeleteKeyword(u"one");
    EXPECT_EQ(CurrentKeyword, nullptr);
    ASSERT_EQ(site.Keywords.Count(), 1);
    EXPECT_EQ(site.Keywords.Items(0), &second);
}

TEST_F(CurrentKeywordTest, DeletingAMissingNameChangesNothing) {
    TSite site("example.com");
    site.AddKeyword(u"one");
    TKeyword& two = site.AddKeyword(u"two");
    site.DeleteKeyword(u"three");
    site.DeleteKeyword(u"ONE");
    EXPECT_EQ(site.Keywords.Count(), 2);
    EXPECT_EQ(CurrentKeyword, &two);
}

// ---- ownership ----------------------------------------------------------------

// Objects that log their destruction.
std::vector<std::string> freed;

struct LoggedLink : TLink {
    explicit LoggedLink(std::string tag) : tag(std::move(tag)) {}
    ~LoggedLink() override { freed.push_back(tag); }
    std::string tag;
};
struct LoggedKeyword : TKeyword {
    explicit LoggedKeyword(std::string tag) : TKeyword(u""), tag(std::move(tag)) {}
    ~LoggedKeyword() override { freed.push_back(tag); }
    std::string tag;
};
struct LoggedSite : TSite {
    explicit LoggedSite(std::string tag) : TSite(""), tag(std::move(tag)) {}
    ~LoggedSite() override { freed.push_back(tag); }
    std::string tag;
};

TEST(OwnershipTest, ListsFreeLastToFirst) {
    freed.clear();
    {
        TSiteList sites;
        for (const std::string s : {"s0", "s1"}) {
            TSite& site = sites.Add(std::make_unique<LoggedSite>(s));
            for (const std::string k : {"k0", "k1"}) {
                TKeyword& keyword = site.Keywords.Add(std::make_unique<LoggedKeyword>(s + k));
                for (const std::string l : {"l0", "l1"}) {
                    keyword.Links.Add(std::make_unique<LoggedLink>(s + k + l));
                }
            }
        }
    }
    const std::vector<std::string> expected = {
        "s1", "s1k1", "s1k1l1", "s1k1l0", "s1k0", "s1k0l1", "s1k0l0",
        "s0", "s0k1", "s0k1l1", "s0k1l0", "s0k0", "s0k0l1", "s0k0l0",
    };
    EXPECT_EQ(freed, expected);
}

TEST(OwnershipTest, LinkListFreesWhatLeavesIt) {
    freed.clear();
    TKeyword keyword(u"k");
    for (const char* tag : {"a", "b", "c", "d"})
        keyword.Links.Add(std::make_unique<LoggedLink>(tag));
    // A script adds through the plain list interface; the list owns that too.
    keyword.Links.runtime::TList::Add(new LoggedLink("e"));

    keyword.Links.Delete(1);
    EXPECT_EQ(freed, std::vector<std::string>{"b"});
    auto* c = static_cast<TLink*>(keyword.Links.Extract(keyword.Links.Items(1)));
    EXPECT_EQ(freed.size(), 1u);  // taken back, not freed
    delete c;
    freed.clear();
    keyword.ClearLinks();
    EXPECT_EQ(freed, (std::vector<std::string>{"e", "d", "a"}));
    EXPECT_EQ(keyword.Links.Count(), 0);
}

TEST(OwnershipTest, IndexOutOfRangeIsAListError) {
    TSiteList sites;
    sites.Add(std::make_unique<TSite>("a"));
    EXPECT_THROW((void)sites.Items(1), runtime::EListError);
    EXPECT_THROW(sites.Delete(-1), runtime::EListError);
    EXPECT_THROW((void)TLinkList().Links(0), runtime::EListError);
    EXPECT_EQ(sites.Count(), 1);
}

}  // namespace
}  // namespace core
