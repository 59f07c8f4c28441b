// The main window's commands under Wine, driven as the user drives them:
// the check against the local result pages (tests/servers/serp, the
// "Local" engine) with its progress, Stop and the new-version question;
// sites, keywords and notes; backup and restore; the exports to the
// clipboard and to CSV files; the links. Message boxes, file dialogs, the
// shell and the clipboard answer through the fake desktop.

#include <gtest/gtest.h>
// The dialog flags' header needs windows.h before it, here as the class
// library has it, without the A/W macros that would rename the string
// lists' methods.
// clang-format off
#include "gui/win.h"
#include <commdlg.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "codecs/allocation_cap_test_support.h"
#include "core/core_test_support.h"
#include "core/engines.h"
#include "core/maker.h"
#include "core/news.h"
#include "core/options.h"
#include "core/project_test_support.h"
#include "core/search.h"
#include "core/soap_test_support.h"
#include "gui/testing.h"
#include "net/testing/peers.h"
#include "net/testing/scripted_peer.h"
#include "net/testing/tick_source.h"
#include "net/url.h"
#include "runtime/datetime.h"
#include "runtime/os/file_faults.h"
#include "runtime/os/files.h"
#include "runtime/strings.h"
#include "ui/about_form.h"
#include "ui/addurl_form.h"
#include "ui/links.h"
#include "ui/menu_test_support.h"
#include "ui/news_form.h"
#include "ui/program_win.h"
#include "ui/progress_form.h"
#include "ui/project_form.h"
#include "ui/ui_test_support.h"

namespace ui {
namespace {

namespace gt = gui::testing;
using testing::ShownForm;
using testing::TScriptedDesktop;
using testing::TTempFolder;

// The site whose result the local result pages list where a keyword's
// "at:N" says.
constexpr const char* kServedSite = "www.example-site.test";

// Answers the modal dialogs the commands show, in order: each step waits
// until a form of its class shows, then acts on it (fills it, closes it).
class TDialogScript {
  public:
    TDialogScript() : events_(std::make_unique<gui::TApplicationEvents>(nullptr)) {
        events_->OnIdle = [this](runtime::TObject*, bool& idleDone) {
            if (next_ < steps_.size() && steps_[next_]()) {
                ++next_;
                idleDone = false;
            }
        };
    }
    template <class T>
    TDialogScript& Then(std::function<void(T&)> act) {
        steps_.push_back([act] {
            T* form = ShownForm<T>();
            if (form == nullptr) return false;
            act(*form);
            return true;
        });
        return *this;
    }
    // A step that waits until `ready` holds.
    TDialogScript& When(std::function<bool()> ready, std::function<void()> act) {
        steps_.push_back([ready, act] {
            if (!ready()) return false;
            act();
            return true;
        });
        return *this;
    }
    // Every step ran.
    bool Done() const { return next_ == steps_.size(); }
    size_t StepsRun() const { return next_; }

  private:
    std::unique_ptr<gui::TApplicationEvents> events_;
    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
};

// Closes a dialog as its OK or Cancel button does.
template <class T>
std::function<void(T&)> Answer(gui::TModalResult result) {
    return [result](T& form) { form.SetModalResult(result); };
}

// Runs `action` once, from the check's own message loop, as soon as
// `ready` holds there (idle time does not come while a check waits).
class TDuringCheck {
  public:
    TDuringCheck(std::function<bool()> ready, std::function<void()> action)
        : saved_(core::Callbacks.ProcessPending) {
        core::Callbacks.ProcessPending = [this, ready = std::move(ready),
                                          action = std::move(action)] {
            if (!done_ && ready()) {
                done_ = true;
                action();
            }
            if (saved_) saved_();
        };
    }
    ~TDuringCheck() {
        if (core::Callbacks.ProcessPending) core::Callbacks.ProcessPending = saved_;
    }
    bool Done() const { return done_; }

  private:
    std::function<void()> saved_;
    bool done_ = false;
};

// A CSV line split into its fields: "; " between them, a field in double
// quotes holds anything, its quotes doubled.
std::vector<std::u16string> ReadCsvLine(std::u16string_view line) {
    std::vector<std::u16string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                fields.back() += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (line.substr(i, 2) == u"; ") {
            fields.emplace_back();
            ++i;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Lines of a text, each ended by CR LF; a line break inside a quoted field
// stays in its line.
std::vector<std::u16string> CsvLines(std::u16string_view text, bool& endsWithLineBreak) {
    std::vector<std::u16string> lines;
    std::u16string line;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'"') quoted = !quoted;
        if (!quoted && text.substr(i, 2) == u"\r\n") {
            lines.push_back(line);
            line.clear();
            ++i;
        } else {
            line += text[i];
        }
    }
    endsWithLineBreak = line.empty();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::u16string Utf16LE(std::string_view bytes) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

// The decoded value of `name` in a link's query ("name=value&..."), UTF-8
// taken to UTF-16.
std::u16string LinkValue(const std::u16string& link, const std::string& name) {
    const std::string text = runtime::WideToAnsi(link);
    const size_t query = text.find('?');
    if (query == std::string::npos) return u"<none>";
    for (size_t at = query + 1; at <= text.size();) {
        size_t end = text.find('&', at);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(at, end - at);
        if (pair.rfind(name + "=", 0) == 0)
            return runtime::Utf8ToWide(net::DecodeURL(pair.substr(name.size() + 1)));
        at = end + 1;
    }
    return u"<none>";
}

// Clicks the window's menu item, tool button or link label of that name.
void ClickComponent(TForm1& main, const char* name) {
    runtime::TComponent* component = main.FindComponent(name);
    ASSERT_NE(component, nullptr) << name;
    if (auto* item = dynamic_cast<toolbar::TBarCustomItem*>(component))
        item->Click();
    else if (auto* label = dynamic_cast<gui::TLinkLabel*>(component))
        // A label on a page not shown is clicked as its page would be.
        label->Showing() ? gt::Click(*label) : label->Click();
    else
        FAIL() << name << " is no menu item, tool button or link";
}

class UiCommands : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::StartProgramLayers(); }

    void SetUp() override {
        std::string why;
        bool absent = false;
        serpPort_ = net::testing::PeerPort("SERPLOW_TEST_SERP_PORT", "serp_server.py", why, absent);
        ASSERT_FALSE(serpPort_.empty()) << why;
        makerPort_ =
            net::testing::PeerPort("SERPLOW_TEST_MAKER_PORT", "maker_server.py", why, absent);
        ASSERT_FALSE(makerPort_.empty()) << why;
        environment_.Set(core::kMakerHostVariable, "127.0.0.1:" + makerPort_);
        (void)core::testing::Fetch("GET", core::MakerURL("/reset"));
        savedTempDir_ = core::TempDir;
        core::TempDir = runtime::AnsiToWide(temp_.Path());

        // The program's engines, the Local one reading the local result
        // pages.
        std::filesystem::copy(testing::ProgramFolder() + "SearchEngines",
                              program_.Path() + "SearchEngines");
        testing::WriteFileBytes(program_.File("SearchEngines\\local_server.se"),
                                core::PackEngineText("const\r\n  LocalServer = 'http://127.0.0.1:" +
                                                     serpPort_ + "';\r\nbegin\r\nend.\r\n"));
        testing::WriteSettings(data_.Path(),
                               {{"FirstRun", "0"},
                                {"Country", "Local"},
                                {"Lang", "English"},
                                {"SEFileName", program_.File("SearchEngines\\local.se")},
                                {"HumanActivitySimulation", "0"},
                                {"CheckForNewVersion", "0"}});
        desktop_ = std::make_unique<gui::TDesktopOverride>(fake_);
    }

    void TearDown() override {
        // No request to the maker's server outlives the test.
        core::AbortMakerChecks();
        Free();
        desktop_.reset();
        core::EngineList.reset();
        core::CurrentEngine = nullptr;
        core::TempDir = savedTempDir_;
    }

    TForm1& Start() {
        return testing::StartProgram(testing::WideFolders(program_.Path(), data_.Path()), windows_);
    }
    void Close() { testing::CloseProgram(windows_); }
    void Free() { testing::FreeProgram(windows_); }
    // A project of one site with these keywords, written as the data
    // folder's project before the start.
    void SaveSite(const std::string& url, std::initializer_list<const char16_t*> keywords) {
        core::Sites = std::make_unique<core::TSiteList>();
        auto site = std::make_unique<core::TSite>(url);
        for (const char16_t* name : keywords) site->AddKeyword(name);
        core::Sites->Add(std::move(site));
        testing::SaveBuiltProject(data_.Path());
    }

    // Starts on a site of one keyword, with new versions asked for and no
    // news waiting; the maker's answers are `late`'s.
    TForm1& StartWithLateMakerAnswers(const core::testing::THeldMakerServer& late) {
        testing::WriteSettings(data_.Path(), {{"CheckForNewVersion", "1"}});
        SaveSite(kServedSite, {u"alpha at:2"});
        environment_.Set(core::kMakerHostVariable, late.Host());
        TForm1& main = Start();
        core::Options->NeedToShowNews = false;
        core::Options->SkipNews = false;
        return main;
    }

    std::string ProjectFile() const { return data_.File("project.spj"); }
    core::TSite& Site(int index = 0) const { return *core::Sites->Items(index); }
    std::vector<std::u16string> KeywordNames(int site = 0) const {
        std::vector<std::u16string> names;
        for (int i = 0; i < Site(site).Keywords.Count(); ++i)
            names.push_back(Site(site).Keywords.Items(i)->Name);
        return names;
    }
    std::string Status() const { return windows_.Main->StatusBar1->Panels()->Items(1)->Text(); }
    std::u16string LastShellTarget() const {
        return fake_.ShellCalls.empty() ? u"<none>" : fake_.ShellCalls.back().target;
    }

    std::string serpPort_;
    std::string makerPort_;
    core::testing::ScopedEnvironment environment_;
    std::u16string savedTempDir_;
    TTempFolder temp_;
    TTempFolder program_;
    TTempFolder data_;
    TScriptedDesktop fake_;
    std::unique_ptr<gui::TDesktopOverride> desktop_;
    TProgramWindows windows_;
};

// ---- the check ------------------------------------------------------------------------------

TEST_F(UiCommands, SearchAsksForASiteAndKeywordsFirst) {
    TForm1& main = Start();
    TDialogScript script;
    script.Then<TForm3>(Answer<TForm3>(gui::mrCancel));
    main.ActionSearch->Execute();
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].text, u"Please add at least one URL first");
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Information");
    EXPECT_EQ(fake_.MessageBoxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_TRUE(script.Done()) << "then the add-URL dialog";
    EXPECT_EQ(core::Sites->Count(), 0);

    core::Sites->Add(std::make_unique<core::TSite>("www.empty.example"));
    core::CurrentSite = &Site();
    std::string page;
    TDialogScript keywords;
    keywords.Then<TForm2>([&page](TForm2& dialog) {
        page = dialog.PageControl1->ActivePage()->Text();
        dialog.SetModalResult(gui::mrCancel);
    });
    main.ActionSearch->Execute();
    ASSERT_EQ(fake_.MessageBoxes.size(), 2u);
    EXPECT_EQ(fake_.MessageBoxes[1].text, u"Please add at least one keyword first");
    EXPECT_TRUE(keywords.Done()) << "then the keywords";
    EXPECT_EQ(page, "Keywords");
    EXPECT_FALSE(ShownForm<TForm6>()) << "no check ran";
}

TEST_F(UiCommands, SearchChecksTheSiteAndSelectsTheRememberedKeyword) {
    SaveSite(kServedSite, {u"alpha at:3", u"beta at:7", u"gamma total:20", u"delta at:1"});
    TForm1& main = Start();
    Site().Keywords.Items(3)->Active = false;
    main.FillKeywordTree();
    controls::tree::TGtTree& keywords = *main.GtTree1;
    testing::ClickRow(keywords, 1);
    gt::Pump();

    // What the user sees while the check runs.
    bool dialogShown = false;
    bool mainEnabled = true;
    std::string label;
    int barMax = 0;
    TDuringCheck watch([] { return core::RunningThreads > 0; },
                       [&] {
                           TForm6* progress = ShownForm<TForm6>();
                           dialogShown = progress != nullptr;
                           mainEnabled = main.Enabled();
                           if (progress == nullptr) return;
                           label = progress->Label1->Text();
                           barMax = progress->ProgressBar1->Max();
                       });
    main.ActionSearch->Execute();
    EXPECT_TRUE(watch.Done());
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(mainEnabled);
    EXPECT_EQ(label, "Quering Google... Please wait.");
    EXPECT_EQ(barMax, 3 + 1) << "the active keywords and one";

    EXPECT_FALSE(ShownForm<TForm6>()) << "hidden after the check";
    EXPECT_TRUE(main.Enabled());
    EXPECT_TRUE(fake_.MessageBoxes.empty());
    const TForm6& progress = *windows_.Progress;
    EXPECT_EQ(progress.ProgressBar1->Position(), 4);
    for (const char16_t* line : {u"alpha at:3 - OK", u"beta at:7 - OK", u"gamma total:20 - OK"})
        EXPECT_NE(progress.Memo1->TextW().find(line), std::u16string::npos)
            << runtime::WideToUtf8(line);
    const int positions[] = {3, 7, 0, 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Site().Keywords.Items(k)->Position, positions[k]) << k;
    EXPECT_EQ(Site().Keywords.Items(3)->Date, 0) << "an inactive keyword is not checked";

    // The keyword chosen before is chosen again, with its results.
    ASSERT_NE(keywords.Selected(), nullptr);
    EXPECT_EQ(keywords.Selected()->Text(), u"beta at:7");
    EXPECT_EQ(main.PageControl2->ActivePage(), main.TabSheet3);
    ASSERT_EQ(testing::RowCount(*main.GtTree2), 10);
    EXPECT_TRUE(testing::RowBold(*main.GtTree2, 6));

    // Nothing chosen: the first checked keyword is.
    Site().Keywords.Items(0)->Active = false;
    main.FillKeywordTree();
    ASSERT_EQ(keywords.Selected(), nullptr);
    main.ActionSearch->Execute();
    ASSERT_NE(keywords.Selected(), nullptr);
    EXPECT_EQ(keywords.Selected()->Text(), u"beta at:7");
}

TEST_F(UiCommands, NewsWaitingForTheUserShowsOnceAfterACheck) {
    SaveSite(kServedSite, {u"alpha at:3"});
    TForm1& main = Start();
    core::TOptions& options = *core::Options;
    options.SkipNews = false;
    options.NeedToShowNews = true;
    options.NewsText = "<p>Fresh news</p>";
    bool checked = false;
    TDialogScript news;
    news.Then<TForm9>([&](TForm9& dialog) {
        // The window opens only once the check is over.
        checked = Site().Keywords.Items(0)->Position == 3;
        dialog.SetModalResult(gui::mrOk);
    });
    main.ActionSearch->Execute();
    EXPECT_TRUE(news.Done());
    EXPECT_TRUE(checked);
    EXPECT_FALSE(options.NeedToShowNews) << "shown once";
}

// The maker's news page, fetched from the maker's server, in the news
// window's viewer: laid out, a click on a link reaches the desktop with
// exactly its address, and the page stays.
TEST_F(UiCommands, TheMakersNewsPageShowsInTheViewerAndItsLinksOpen) {
    const std::string page =
        "<html><head><title>News</title>"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
        "</head><body><h1>Serplow news</h1><h2>Version 2.6</h2>"
        "<ul><li>Faster checks<li>New engines</ul>"
        "<p>Read <a href=\"http://www.tarvenixco.example/news?id=26&amp;lang=en\">the notes</a>"
        " or <a href=\"mailto:support@tarvenixco.example\">write to us</a>.</p>"
        "<center>Thank you for using Serplow</center>"
        "<p>\xCD\xEE\xE2\xEE\xF1\xF2\xE8 \xE4\xEB\xFF \xE2\xE0\xF1</p></body></html>";
    ASSERT_EQ(core::testing::Fetch("POST", core::MakerURL("/set/news"), page), "set");
    TForm1& main = Start();
    core::Options->SkipNews = false;
    core::StartNewsCheck();
    core::testing::AwaitMakerChecks();
    ASSERT_TRUE(core::Options->NeedToShowNews);
    std::string shown;
    int blocks = 0, blocksAfter = 0;
    bool clicked = false;
    TDialogScript news;
    news.Then<TForm9>([&](TForm9& dialog) {
        html::ThtmlView& view = *dialog.htmlView1;
        gt::Pump();
        shown = testing::ShownText(view);
        blocks = view.Document().Count();
        gt::SavePng(
            *gt::CaptureWindow(dialog.Handle()),
            runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/news_window_maker.png"));
        clicked = testing::ClickText(view, "the notes");
        blocksAfter = view.Document().Count();
        dialog.Close();
    });
    main.NewsfromTarvenixco1Click(nullptr);
    EXPECT_TRUE(news.Done());
    EXPECT_EQ(shown,
              "Serplow news\nVersion 2.6\nFaster checks\nNew engines\n"
              "Read the notes or write to us.\nThank you for using Serplow\n"
              "\xCD\xEE\xE2\xEE\xF1\xF2\xE8 \xE4\xEB\xFF \xE2\xE0\xF1");
    EXPECT_TRUE(clicked);
    ASSERT_EQ(fake_.ShellCalls.size(), 1u);
    EXPECT_EQ(fake_.ShellCalls[0].target, u"http://www.tarvenixco.example/news?id=26&lang=en");
    EXPECT_EQ(blocksAfter, blocks);
}

TEST_F(UiCommands, SearchIsNeverStartedTwice) {
    SaveSite(kServedSite, {u"one at:1 slow:1", u"two at:2"});
    TForm1& main = Start();
    bool stillShown = false;
    TDuringCheck again([] { return core::RunningThreads > 0; },
                       [&] {
                           main.ActionSearch->Execute();
                           stillShown = ShownForm<TForm6>() != nullptr;
                       });
    main.ActionSearch->Execute();
    ASSERT_TRUE(again.Done());
    EXPECT_TRUE(stillShown) << "the second Search left the running check alone";
    const std::u16string log = windows_.Progress->Memo1->TextW();
    size_t reports = 0;
    for (size_t at = log.find(u" - OK"); at != std::u16string::npos;
         at = log.find(u" - OK", at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u) << "each keyword once: " << runtime::WideToUtf8(log);
    EXPECT_EQ(Site().Keywords.Items(0)->Position, 1);
    EXPECT_EQ(Site().Keywords.Items(1)->Position, 2);
    EXPECT_TRUE(main.Enabled());
}

TEST_F(UiCommands, StopEndsTheCheckAndTheWindowComesBack) {
    SaveSite(kServedSite,
             {u"k1 at:1 slow:4", u"k2 at:1 slow:4", u"k3 at:1 slow:4", u"k4 at:1 slow:4",
              u"k5 at:1 slow:4", u"k6 at:1 slow:4", u"k7 at:1 slow:4"});
    TForm1& main = Start();
    std::string label;
    bool stopEnabled = true;
    TDuringCheck stop([] { return core::RunningThreads > 0; },
                      [&] {
                          TForm6& progress = *ShownForm<TForm6>();
                          gt::Click(*progress.Button1);
                          label = progress.Label1->Text();
                          stopEnabled = progress.Button1->Enabled();
                      });
    main.ActionSearch->Execute();
    ASSERT_TRUE(stop.Done());
    EXPECT_EQ(label, "Stopping... Please wait.");
    EXPECT_FALSE(stopEnabled);
    EXPECT_EQ(core::RunningThreads, 0);
    int checked = 0;
    for (int k = 0; k < 7; ++k) checked += Site().Keywords.Items(k)->Date != 0;
    EXPECT_LT(checked, 7) << "the stop left keywords unchecked";
    EXPECT_FALSE(ShownForm<TForm6>());
    EXPECT_TRUE(main.Enabled());
    EXPECT_EQ(testing::RowCount(*main.GtTree1), 7);
}

// A check whose keywords fail (a redirect loop, an answer that is no HTTP,
// a connection closed without an answer, broken chunks; then a proxy that
// is not there) does not pass for one that went well: the dialog stays
// with its log and says how many failed, the keywords keep what they had,
// and the main window waits until the user closes the dialog.
TEST_F(UiCommands, AFailedCheckIsToldWithItsLog) {
    SaveSite(kServedSite, {u"fine at:2", u"loop redirect:loop", u"nonsense garbage",
                           u"dropped close", u"chunks badchunk"});
    TForm1& main = Start();
    for (int k = 0; k < 5; ++k) Site().Keywords.Items(k)->Position = 9;
    struct Round {
        const char* what;
        bool deadProxy;
        int failed;
    };
    for (const Round round : {Round{"bad servers", false, 4}, Round{"a dead proxy", true, 5}}) {
        if (round.deadProxy) {
            core::Options->ProxyHost = "127.0.0.1";
            core::Options->ProxyPort = "1";
        }
        main.ActionSearch->Execute();
        TForm6* progress = ShownForm<TForm6>();
        ASSERT_NE(progress, nullptr) << round.what << ": the dialog stays";
        EXPECT_FALSE(main.Enabled()) << round.what;
        EXPECT_EQ(progress->Label1->Text(), CheckEndedText({5, round.failed})) << round.what;
        EXPECT_EQ(progress->Button1->Text(), "Close");
        const std::u16string log = progress->Memo1->TextW();
        // What went wrong, and where: the proxy that refused is named.
        const std::vector<const char16_t*> lines =
            round.deadProxy
                ? std::vector<
                      const char16_t*>{u"fine at:2 - Failed: Unable to download ",
                                       u" through the proxy 127.0.0.1:1: Connection refused"}
                : std::vector<const char16_t*>{
                      u"fine at:2 - OK",
                      u"loop redirect:loop - Failed: Too many redirects",
                      u"nonsense garbage - Failed: Unable to download ",
                      u"q=nonsense garbage&start=0: the server's answer is not HTTP",
                      u"dropped close - Failed: ",
                      u"chunks badchunk - Failed: "};
        for (const char16_t* line : lines)
            EXPECT_NE(log.find(line), std::u16string::npos)
                << round.what << ": " << runtime::WideToUtf8(log);
        // The one that went well the first time keeps that.
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(Site().Keywords.Items(k)->Position, k == 0 ? 2 : 9)
                << round.what << " keeps " << k;

        gt::Click(*progress->Button1);
        EXPECT_FALSE(ShownForm<TForm6>()) << round.what;
        EXPECT_TRUE(main.Enabled()) << round.what;
    }
}

// A results page of no layout the engine knows (a changed or blocked page)
// is a failure, not "not found": the keywords keep their positions and
// results, and the project saved at close is the same as before.
TEST_F(UiCommands, AnUnreadableResultsPageKeepsThePreviousResults) {
    SaveSite(kServedSite, {u"alpha at:3", u"beta at:7"});
    const std::string server = "http://127.0.0.1:" + serpPort_;
    struct TUnblock {
        std::string reset;
        ~TUnblock() { (void)core::testing::Fetch("GET", reset); }
    } unblock{server + "/reset"};
    Start().ActionSearch->Execute();
    ASSERT_FALSE(ShownForm<TForm6>());
    ASSERT_EQ(Site().Keywords.Items(0)->Position, 3);
    ASSERT_EQ(Site().Keywords.Items(1)->Links.Count(), 10);
    Close();
    Free();
    const std::string checked = testing::ReadFileBytes(ProjectFile());

    ASSERT_EQ(core::testing::Fetch("GET", server + "/block"), "blocked");
    TForm1& main = Start();
    main.ActionSearch->Execute();
    TForm6* progress = ShownForm<TForm6>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->Label1->Text(), CheckEndedText({2, 2}));
    EXPECT_NE(
        progress->Memo1->TextW().find(u"alpha at:3 - Failed: the results page could not be read"),
        std::u16string::npos);
    gt::Click(*progress->Button1);
    EXPECT_EQ(Site().Keywords.Items(0)->Position, 3);
    EXPECT_EQ(Site().Keywords.Items(1)->Position, 7);
    EXPECT_EQ(Site().Keywords.Items(1)->Links.Count(), 10);
    Close();
    EXPECT_EQ(testing::ReadFileBytes(ProjectFile()).size(), checked.size());
    EXPECT_TRUE(testing::ReadFileBytes(ProjectFile()) == checked);
}

// Alt+F4 on the progress dialog while a request hangs: the dialog has
// named what it waits for; the close is Stop, the dialog and the disabled
// main window stay until the check has ended.
TEST_F(UiCommands, ClosingTheProgressDialogStopsTheCheck) {
    SaveSite(kServedSite, {u"hung slow:600", u"after at:1"});
    TForm1& main = Start();
    std::string waiting;
    int waitingRoom = -1;
    std::string afterClose;
    bool shownAfterClose = false;
    bool mainEnabledAfterClose = true;
    TDuringCheck close(
        [] {
            TForm6* progress = ShownForm<TForm6>();
            return progress != nullptr && progress->Label1->Text().starts_with("Waiting");
        },
        [&] {
            TForm6& progress = *ShownForm<TForm6>();
            waiting = progress.Label1->Text();
            waitingRoom = progress.ClientWidth() - progress.Label1->Left() -
                          progress.Label1->BoundsRect().Right;
            gt::PressKey(VK_F4, {runtime::ssAlt});
            shownAfterClose = progress.Showing();
            mainEnabledAfterClose = main.Enabled();
            afterClose = progress.Label1->Text();
        });
    main.ActionSearch->Execute();
    ASSERT_TRUE(close.Done());
    // The address as typed, cut short to keep within the dialog.
    const std::string address = "http://127.0.0.1:" + serpPort_ + "/search?q=hung slow:600&start=0";
    EXPECT_TRUE(waiting.starts_with("Waiting ")) << waiting;
    const size_t from = waiting.find(" s for an answer from http://127.0.0.1:" + serpPort_);
    ASSERT_NE(from, std::string::npos) << waiting;
    const std::string shown = waiting.substr(from + 22);
    EXPECT_TRUE(address.starts_with(shown.substr(0, shown.size() - 3))) << waiting;
    EXPECT_TRUE(shown.ends_with("...")) << waiting;
    EXPECT_GE(waitingRoom, 0) << waiting;
    EXPECT_TRUE(shownAfterClose);
    EXPECT_FALSE(mainEnabledAfterClose) << "the check had not ended";
    EXPECT_EQ(afterClose, "Stopping... Please wait.");
    EXPECT_EQ(core::RunningThreads, 0);
    EXPECT_FALSE(ShownForm<TForm6>()) << "a stop is no failure to tell";
    EXPECT_TRUE(main.Enabled());
    EXPECT_EQ(Site().Keywords.Items(0)->Date, 0);
}

TEST_F(UiCommands, ClosingDuringASearchStopsItAndSaves) {
    SaveSite(kServedSite, {u"k1 at:1 slow:4", u"k2 at:2 slow:4", u"k3 at:3 slow:4"});
    TForm1& main = Start();
    gui::Application->SetMainForm(nullptr);
    HWND window = main.Handle();
    TDuringCheck close([] { return core::RunningThreads > 0; },
                       [window] { PostMessageW(window, WM_CLOSE, 0, 0); });
    main.ActionSearch->Execute();
    ASSERT_TRUE(close.Done());
    EXPECT_FALSE(main.Showing());
    EXPECT_EQ(core::Sites, nullptr) << "the close went on";
    EXPECT_EQ(core::RunningThreads, 0);
    EXPECT_FALSE(ShownForm<TForm6>());
    ASSERT_TRUE(core::LoadProject(runtime::AnsiToWide(ProjectFile()), core::ProjectBackup::None));
    EXPECT_EQ(KeywordNames().size(), 3u);
}

// An engine that puts nil into its results (the program's engine file
// replaced): that keyword fails with the reason and the check ends, the
// others are checked; and a Stop after it ends the check too. The other
// keywords fetch their page from the local result server.
TEST_F(UiCommands, AnEngineThatPutsNilInItsResultsFailsOnlyThatKeyword) {
    testing::WriteFileBytes(
        program_.File("SearchEngines\\local.se"),
        core::PackEngineText(
            "const\r\n  Name = 'Nil';\r\n  Country = 'Local';\r\n  Lang = 'English';\r\n"
            "function Search(Keyword: WideString; Depth: Integer; Links, Extra: TLinkList): "
            "Boolean;\r\nbegin\r\n"
            "  Links.Add(TLink.Create('http://www.example-site.test/', Keyword, '', 1, 1, 0));\r\n"
            "  if Keyword = 'nil' then Links.Add(nil)\r\n"
            "  else DownloadURL('http://127.0.0.1:" +
            serpPort_ +
            "/search?q=' + EncodeURL(Keyword));\r\n"
            "  Result := True;\r\nend;\r\nbegin\r\nend.\r\n"));
    const std::u16string failed = u"nil - Failed: Search put nil in the result list, at index 1";

    SaveSite(kServedSite, {u"nil", u"fine"});
    TForm1& main = Start();
    main.ActionSearch->Execute();
    TForm6* progress = ShownForm<TForm6>();
    ASSERT_NE(progress, nullptr) << "the failure is told";
    EXPECT_EQ(progress->Label1->Text(), CheckEndedText({2, 1}));
    const std::u16string log = progress->Memo1->TextW();
    EXPECT_NE(log.find(failed), std::u16string::npos) << runtime::WideToUtf8(log);
    EXPECT_NE(log.find(u"fine - OK"), std::u16string::npos) << runtime::WideToUtf8(log);
    EXPECT_EQ(Site().Keywords.Items(0)->Date, 0);
    EXPECT_EQ(Site().Keywords.Items(1)->Position, 1);
    gt::Click(*progress->Button1);
    EXPECT_TRUE(main.Enabled());
    Close();
    Free();

    SaveSite(kServedSite, {u"nil", u"a slow:5", u"b slow:5", u"c slow:5", u"d slow:5"});
    TForm1& again = Start();
    TDuringCheck stop(
        [&] {
            TForm6* shown = ShownForm<TForm6>();
            return shown != nullptr && shown->Memo1->TextW().find(failed) != std::u16string::npos &&
                   !core::LongestFetchWait().Address.empty();
        },
        [] { gt::Click(*ShownForm<TForm6>()->Button1); });
    again.ActionSearch->Execute();
    ASSERT_TRUE(stop.Done());
    EXPECT_EQ(core::RunningThreads, 0);
    EXPECT_FALSE(core::CheckRunning());
    if (TForm6* shown = ShownForm<TForm6>()) gt::Click(*shown->Button1);
    EXPECT_TRUE(again.Enabled());
}

// A maker's server that takes the news and version requests and never
// answers holds nothing: the Search ends with its keyword checked and
// both requests still out (on the network's clock held still no time-out
// could end them), a second Search stopped at once sends neither again,
// and the window's close ends them without a hang. Nothing of theirs is
// ever shown.
TEST_F(UiCommands, ASilentMakersServerHoldsNoCheckAndTheCloseEndsItsRequests) {
    testing::WriteSettings(data_.Path(), {{"CheckForNewVersion", "1"}});
    SaveSite(kServedSite, {u"alpha at:2"});
    core::testing::THeldMakerServer silent(2);
    core::testing::ScopedEnvironment environment;
    environment.Set(core::kMakerHostVariable, silent.Host());
    const net::testing::TScopedTickSource stillClock(&net::testing::StillTick);
    TForm1& main = Start();
    core::Options->NeedToShowNews = false;
    core::Options->SkipNews = false;
    {
        // A Search that waited for the maker's server would be stopped
        // here, far past the waits of the check itself.
        constexpr int kTooManyWaits = 200;
        int waits = 0;
        TDuringCheck stop([&waits] { return ++waits > kTooManyWaits; },
                          [] { gt::Click(*ShownForm<TForm6>()->Button1); });
        main.ActionSearch->Execute();
        EXPECT_FALSE(stop.Done());
    }
    EXPECT_EQ(Site().Keywords.Items(0)->Position, 2);
    EXPECT_TRUE(core::MakerChecksOut());
    EXPECT_FALSE(ShownForm<TForm6>());
    EXPECT_TRUE(main.Enabled());
    ASSERT_TRUE(gt::PumpUntil([&silent] { return silent.Received(2); }));
    {
        TDuringCheck stop([] { return true; }, [] { gt::Click(*ShownForm<TForm6>()->Button1); });
        main.ActionSearch->Execute();
        EXPECT_TRUE(stop.Done());
    }
    if (TForm6* shown = ShownForm<TForm6>()) gt::Click(*shown->Button1);
    EXPECT_TRUE(core::MakerChecksOut());
    EXPECT_EQ(silent.Peer().Accepted(), 2u);

    Close();
    EXPECT_FALSE(core::MakerChecksOut());
    silent.Release();
    silent.Peer().Wait();
    EXPECT_EQ(silent.Peer().Accepted(), 2u);
    gt::Pump();
    EXPECT_TRUE(fake_.MessageBoxes.empty());
    EXPECT_FALSE(ShownForm<TForm9>());
    Free();
}

// The maker's answers that come after their check has ended are told when
// they come, as the check tells them: the version question first, then
// the news window.
TEST_F(UiCommands, MakersAnswersThatComeAfterTheCheckAreToldWhenTheyCome) {
    core::testing::THeldMakerServer late(2, testing::NewerVersionAnswer("Much faster checks"));
    TForm1& main = StartWithLateMakerAnswers(late);

    fake_.MessageBoxAnswers = {IDNO};
    bool newsShownAtTheQuestion = true;
    fake_.OnMessageBox = [&](const gt::TFakeDesktop::MessageBoxCall&) {
        newsShownAtTheQuestion = ShownForm<TForm9>() != nullptr;
    };
    size_t questionsBeforeTheNews = 0;
    TDialogScript news;
    news.Then<TForm9>([&](TForm9& dialog) {
        questionsBeforeTheNews = fake_.MessageBoxes.size();
        dialog.SetModalResult(gui::mrOk);
    });
    main.ActionSearch->Execute();
    EXPECT_EQ(Site().Keywords.Items(0)->Position, 2);
    EXPECT_TRUE(fake_.MessageBoxes.empty()) << "nothing came during the check";
    EXPECT_TRUE(core::MakerChecksOut());

    late.Release();
    ASSERT_TRUE(gt::PumpUntil([&news] { return news.Done(); }));
    fake_.OnMessageBox = nullptr;
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"New version is available");
    EXPECT_NE(fake_.MessageBoxes[0].text.find(u"Much faster checks"), std::u16string::npos);
    EXPECT_FALSE(newsShownAtTheQuestion);
    EXPECT_EQ(questionsBeforeTheNews, 1u);
    EXPECT_FALSE(core::Options->NeedToShowNews) << "shown once";
    EXPECT_FALSE(core::MakerChecksOut());
}

// The maker's answers that come while the user works in a dialog wait for
// it: nothing shows over Project properties; once it has closed, the
// version question and the news come, and no dialog stays behind an
// enabled main window.
TEST_F(UiCommands, LateMakersAnswersWaitForTheOpenDialogToClose) {
    core::testing::THeldMakerServer late(2, testing::NewerVersionAnswer("Much faster checks"));
    TForm1& main = StartWithLateMakerAnswers(late);
    main.ActionSearch->Execute();
    ASSERT_TRUE(core::MakerChecksOut());

    fake_.MessageBoxAnswers = {IDNO};
    bool dialogAtTheQuestion = true;
    fake_.OnMessageBox = [&](const gt::TFakeDesktop::MessageBoxCall&) {
        dialogAtTheQuestion = ShownForm<TForm2>() != nullptr;
    };
    bool toldInTheDialog = true;
    bool dialogAtTheNews = true;
    TDialogScript script;
    script.Then<TForm2>([&](TForm2&) { late.Release(); })
        .When([] { return !core::MakerChecksOut(); },
              [&] {
                  toldInTheDialog = !fake_.MessageBoxes.empty() || ShownForm<TForm9>() != nullptr;
                  ShownForm<TForm2>()->SetModalResult(gui::mrCancel);
              })
        .Then<TForm9>([&](TForm9& news) {
            dialogAtTheNews = ShownForm<TForm2>() != nullptr;
            news.SetModalResult(gui::mrOk);
        });
    main.ActionKeywordsExecute(nullptr);
    ASSERT_TRUE(gt::PumpUntil([&script] { return script.Done(); }))
        << "steps run: " << script.StepsRun();
    fake_.OnMessageBox = nullptr;
    EXPECT_FALSE(toldInTheDialog) << "told while the dialog was open";
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"New version is available");
    EXPECT_FALSE(dialogAtTheQuestion);
    EXPECT_FALSE(dialogAtTheNews);
    EXPECT_FALSE(core::Options->NeedToShowNews) << "shown once";
    gt::Pump();
    EXPECT_FALSE(ShownForm<TForm2>());
    EXPECT_FALSE(ShownForm<TForm9>());
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
}

// The maker's answers that come while a menu of the menu bar is open wait
// for it to close, then the version question and the news come.
TEST_F(UiCommands, LateMakersAnswersWaitForTheOpenMenuToClose) {
    core::testing::THeldMakerServer late(2, testing::NewerVersionAnswer("Much faster checks"));
    TForm1& main = StartWithLateMakerAnswers(late);
    main.ActionSearch->Execute();
    ASSERT_TRUE(core::MakerChecksOut());
    SetForegroundWindow(main.Handle());
    ASSERT_TRUE(gt::PumpUntil([&main] { return GetForegroundWindow() == main.Handle(); }));
    toolbar::TBarXToolbar& menuBar = *main.BarXToolbar1;
    const gui::TRect entry =
        testing::ItemOnScreen(menuBar.View(), menuBar, main.FindComponent("ProjectMenu"));
    ASSERT_GT(entry.Width(), 0);

    fake_.MessageBoxAnswers = {IDNO};
    bool menuAtTheQuestion = true;
    fake_.OnMessageBox = [&](const gt::TFakeDesktop::MessageBoxCall&) {
        menuAtTheQuestion = testing::ShownPopup() != nullptr;
    };
    bool menuAtTheNews = true;
    TDialogScript news;
    news.Then<TForm9>([&](TForm9& dialog) {
        menuAtTheNews = testing::ShownPopup() != nullptr;
        dialog.SetModalResult(gui::mrOk);
    });
    const auto told = [this] {
        return !fake_.MessageBoxes.empty() || ShownForm<TForm9>() != nullptr;
    };
    bool toldInTheMenu = true;
    EXPECT_EQ(testing::RunInMenu([&] { gt::SendClick(testing::Middle(entry)); },
                                 {[&] {
                                      if (testing::ShownPopup() == nullptr) return false;
                                      late.Release();
                                      return true;
                                  },
                                  [&] {
                                      if (core::MakerChecksOut()) return false;
                                      toldInTheMenu = told();
                                      gt::SendKeyPress(VK_ESCAPE);
                                      return true;
                                  },
                                  [&] {
                                      // The menu has closed, the menu bar
                                      // still has the keys; the next Escape
                                      // leaves it.
                                      if (testing::ShownPopup() != nullptr) return false;
                                      toldInTheMenu = toldInTheMenu || told();
                                      gt::SendKeyPress(VK_ESCAPE);
                                      return true;
                                  }}),
              "");
    EXPECT_FALSE(toldInTheMenu) << "told while the menu was open";
    ASSERT_TRUE(gt::PumpUntil([&news] { return news.Done(); }));
    fake_.OnMessageBox = nullptr;
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"New version is available");
    EXPECT_FALSE(menuAtTheQuestion);
    EXPECT_FALSE(menuAtTheNews);
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
}

// The version question comes once the check's progress has closed: at
// once after a check that went well, after the user's Close when the
// dialog stays to tell failures. Yes opens the home page.
TEST_F(UiCommands, NewVersionQuestionComesAfterTheProgressAndOpensTheHomePageOnYes) {
    testing::WriteSettings(data_.Path(), {{"CheckForNewVersion", "1"}});
    ASSERT_EQ(core::testing::Fetch("POST", core::MakerURL("/set/version"),
                                   "9.0.0.0\r\nMuch faster checks"),
              "set");
    SaveSite(kServedSite, {u"alpha at:2", u"dropped close"});
    TForm1& main = Start();
    struct Case {
        int answer;
        bool failing;  // a keyword fails: the dialog stays until Close
    };
    for (const Case c : {Case{IDNO, false}, Case{IDYES, false}, Case{IDYES, true}}) {
        SCOPED_TRACE(::testing::Message() << c.answer << (c.failing ? " failing" : ""));
        Site().Keywords.Items(1)->Active = c.failing;
        fake_.MessageBoxes.clear();
        fake_.ShellCalls.clear();
        fake_.MessageBoxAnswers = {c.answer};
        bool dialogShown = true;
        fake_.OnMessageBox = [&](const gt::TFakeDesktop::MessageBoxCall&) {
            dialogShown = ShownForm<TForm6>() != nullptr;
        };
        // The version file's answer comes during the check.
        TDuringCheck answered([] { return true; }, [] { core::testing::AwaitMakerChecks(); });
        main.ActionSearch->Execute();
        if (c.failing) {
            TForm6* progress = ShownForm<TForm6>();
            ASSERT_NE(progress, nullptr);
            EXPECT_TRUE(fake_.MessageBoxes.empty()) << "asked over the failures";
            gt::Click(*progress->Button1);
            ASSERT_TRUE(gt::PumpUntil([this] { return !fake_.MessageBoxes.empty(); }));
        }
        fake_.OnMessageBox = nullptr;
        ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
        EXPECT_EQ(fake_.MessageBoxes[0].caption, u"New version is available");
        EXPECT_EQ(fake_.MessageBoxes[0].text, runtime::AnsiToWide(core::NewVersionText));
        EXPECT_NE(fake_.MessageBoxes[0].text.find(u"Much faster checks"), std::u16string::npos);
        EXPECT_EQ(fake_.MessageBoxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_FALSE(dialogShown) << "asked over the progress";
        if (c.answer == IDYES) {
            ASSERT_EQ(fake_.ShellCalls.size(), 1u);
            EXPECT_EQ(fake_.ShellCalls[0].target, runtime::AnsiToWide(MakerHomePage()));
        } else {
            EXPECT_TRUE(fake_.ShellCalls.empty());
        }
        EXPECT_FALSE(ShownForm<TForm6>());
        EXPECT_EQ(Site().Keywords.Items(0)->Position, 2);
    }
}

// ---- sites ----------------------------------------------------------------------------------

TEST_F(UiCommands, AddURLAddsASiteOnceAndAsksForItsKeywords) {
    TForm1& main = Start();
    auto add = [&](const std::string& typed, gui::TModalResult result) {
        TDialogScript script;
        script.Then<TForm3>([typed, result](TForm3& dialog) {
            EXPECT_EQ(dialog.LabeledEdit1->Text(), "") << "the edit starts empty";
            dialog.LabeledEdit1->SetText(typed);
            dialog.SetModalResult(result);
        });
        script.Then<TForm2>(Answer<TForm2>(gui::mrCancel));
        main.ActionAddURL->Execute();
        return script.StepsRun();
    };
    // Without sites the selector has nothing to choose: it neither takes
    // the focus nor drops down.
    EXPECT_FALSE(main.ComboBox1->Enabled());
    EXPECT_NE(gt::FocusedControl(), main.ComboBox1);
    EXPECT_EQ(add("www.cancelled.example", gui::mrCancel), 1u);
    EXPECT_FALSE(main.ComboBox1->Enabled());
    EXPECT_EQ(add("www.first.example", gui::mrOk), 2u) << "the keywords are asked for next";
    EXPECT_TRUE(main.ComboBox1->Enabled());
    EXPECT_EQ(main.PageControl1->ActivePage(), main.TabSheet1);
    EXPECT_EQ(add(" www.second.example ", gui::mrOk), 2u);
    EXPECT_EQ(add("www.first.example", gui::mrOk), 2u);
    EXPECT_EQ(add("www.cancelled.example", gui::mrCancel), 1u);
    EXPECT_EQ(add("   ", gui::mrOk), 1u);

    ASSERT_EQ(core::Sites->Count(), 2) << "no second site of one address";
    EXPECT_EQ(Site(0).URL, "www.first.example");
    EXPECT_EQ(Site(1).URL, "www.second.example");
    EXPECT_EQ(core::CurrentSite, &Site(0));
    ASSERT_EQ(main.ComboBox1->Items()->Count(), 2);
    EXPECT_EQ(main.ComboBox1->Items()->Strings(0), "www.second.example") << "new sites on top";
    EXPECT_EQ(main.ComboBox1->Text(), "www.first.example");

    // After a restart the selector follows the project.
    Close();
    Free();
    TForm1& again = Start();
    EXPECT_EQ(again.ComboBox1->Items()->Strings(0), "www.first.example");
    EXPECT_EQ(again.ComboBox1->Items()->Strings(1), "www.second.example");
    EXPECT_TRUE(again.ComboBox1->Enabled());

    // The link of the empty page adds a site too.
    TDialogScript script;
    script.Then<TForm3>(Answer<TForm3>(gui::mrCancel));
    ClickComponent(again, "Label7");
    EXPECT_TRUE(script.Done());
}

TEST_F(UiCommands, DeleteURLAsksAndRemovesTheChosenSite) {
    core::Sites = std::make_unique<core::TSiteList>();
    for (const char* url : {"www.a.example", "www.b.example", "www.c.example"})
        core::Sites->Add(std::make_unique<core::TSite>(url)).AddKeyword(u"kw");
    testing::SaveBuiltProject(data_.Path());
    TForm1& main = Start();
    // The user picks the second site.
    main.ComboBox1->SetItemIndex(1);
    main.ComboBox1Change(nullptr);
    ASSERT_EQ(core::CurrentSite->URL, "www.b.example");

    fake_.MessageBoxAnswers = {IDNO};
    main.ActionDeleteURL->Execute();
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Confirm");
    EXPECT_EQ(fake_.MessageBoxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(core::Sites->Count(), 3);

    fake_.MessageBoxAnswers = {IDYES};
    main.ActionDeleteURL->Execute();
    ASSERT_EQ(core::Sites->Count(), 2);
    EXPECT_EQ(Site(0).URL, "www.a.example");
    EXPECT_EQ(Site(1).URL, "www.c.example");
    EXPECT_EQ(main.ComboBox1->Items()->Count(), 2);
    EXPECT_EQ(main.ComboBox1->ItemIndex(), 0);
    EXPECT_EQ(core::CurrentSite, &Site(0)) << "the first one is shown";
    EXPECT_EQ(testing::RowCount(*main.GtTree1), 1);

    for (int left = 2; left > 0; --left) {
        fake_.MessageBoxAnswers = {IDYES};
        main.ActionDeleteURL->Execute();
    }
    EXPECT_EQ(core::Sites->Count(), 0);
    EXPECT_EQ(core::CurrentSite, nullptr);
    EXPECT_EQ(main.ComboBox1->Items()->Count(), 0);
    EXPECT_FALSE(main.ComboBox1->Enabled()) << "nothing left to choose";
    EXPECT_EQ(testing::RowCount(*main.GtTree1), 0);
    EXPECT_EQ(testing::RowCount(*main.GtTree2), 0);
    EXPECT_EQ(main.PageControl1->ActivePage(), main.TabSheet2);
    const size_t asked = fake_.MessageBoxes.size();
    main.ActionDeleteURL->Execute();
    EXPECT_EQ(fake_.MessageBoxes.size(), asked) << "nothing to delete, nothing asked";
}

// ---- keywords and notes ---------------------------------------------------------------------

TEST_F(UiCommands, KeywordsAndNotesGoThroughTheProjectDialog) {
    SaveSite("www.kw.example", {u"seo", u"tools"});
    TForm1& main = Start();
    Site().Keywords.Items(0)->Position = 5;
    Site().Notes = u"old notes";

    // Cancel changes nothing.
    TDialogScript cancel;
    cancel.Then<TForm2>([](TForm2& dialog) {
        dialog.SetKeywords({});
        dialog.Memo1->SetTextW(u"lost");
        dialog.SetModalResult(gui::mrCancel);
    });
    main.ActionKeywords->Execute();
    ASSERT_TRUE(cancel.Done());
    EXPECT_EQ(KeywordNames(), (std::vector<std::u16string>{u"seo", u"tools"}));
    EXPECT_EQ(Site().Notes, u"old notes");

    std::vector<std::u16string> shown;
    std::string page;
    TDialogScript edit;
    edit.Then<TForm2>([&](TForm2& dialog) {
        page = dialog.PageControl1->ActivePage()->Text();
        shown = dialog.Keywords();
        EXPECT_EQ(dialog.Memo1->TextW(), u"old notes");
        dialog.SetKeywords({u"SEO", u"новое слово", u"NOVOE"});
        dialog.Memo1->SetTextW(u"Заметки\r\nline two");
        dialog.SetModalResult(gui::mrOk);
    });
    main.ActionNotes->Execute();
    ASSERT_TRUE(edit.Done());
    EXPECT_EQ(page, "Notes");
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"seo", u"tools"}));
    // New keywords are added in the dialog's order, which sorts its rows.
    EXPECT_EQ(KeywordNames(), (std::vector<std::u16string>{u"SEO", u"NOVOE", u"новое слово"}));
    EXPECT_EQ(Site().Keywords.Items(0)->Position, 5) << "the renamed keyword keeps its history";
    EXPECT_EQ(Site().Notes, u"Заметки\r\nline two");
    ASSERT_EQ(testing::RowCount(*main.GtTree1), 3);
    EXPECT_EQ(testing::RowText(*main.GtTree1, 2, 0), u"новое слово");
    EXPECT_EQ(Status(), "Keywords: 3 | Checked: 3");

    // Without a site the user is sent to add one.
    Free();
    std::filesystem::remove(std::filesystem::path(ProjectFile()));
    TForm1& empty = Start();
    TDialogScript addFirst;
    addFirst.Then<TForm3>(Answer<TForm3>(gui::mrCancel));
    fake_.MessageBoxes.clear();
    empty.ActionNotes->Execute();
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].text, u"You should add at least one URL first");
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Info");
    EXPECT_TRUE(addFirst.Done());
}

// The keyword box as the user works it: Enter adds what was typed at every
// opening of the dialog (after an Ok too), each opening starts with an
// empty box, and a keyword typed and never added is added by Ok.
TEST_F(UiCommands, EveryOpeningOfTheKeywordsTakesTheTypedKeyword) {
    SaveSite("www.kw.example", {u"seo"});
    TForm1& main = Start();
    struct Opening {
        const char16_t* typed;
        bool enter;  // else the keyword is typed and Ok clicked at once
    };
    // "SEO" is there already as "seo": it stays typed in the box at Ok.
    for (const Opening opening :
         {Opening{u"first", true}, Opening{u"second", true}, Opening{u"third", false},
          Opening{u"SEO", false}, Opening{u"fourth", true}}) {
        const std::string what = runtime::WideToUtf8(opening.typed);
        std::u16string boxAtOpening = u"<not shown>";
        bool shownAfterEnter = false;
        std::vector<std::u16string> rowsAfterEnter;
        TDialogScript script;
        script.Then<TForm2>([&](TForm2& dialog) {
            boxAtOpening = dialog.Edit1->TextW();
            gt::TypeText(opening.typed, dialog.Edit1);
            if (opening.enter) {
                gt::PressKey(VK_RETURN, {}, dialog.Edit1);
                shownAfterEnter = dialog.Showing();
                rowsAfterEnter = dialog.Keywords();
            }
            if (dialog.Showing()) {
                auto* ok = dynamic_cast<gui::TButton*>(dialog.FindComponent("Button1"));
                ASSERT_NE(ok, nullptr);
                gt::Click(*ok);
            }
        });
        main.ActionKeywords->Execute();
        ASSERT_TRUE(script.Done()) << what;
        EXPECT_EQ(boxAtOpening, u"") << what;
        if (opening.enter) {
            EXPECT_TRUE(shownAfterEnter) << what << ": Enter added, it did not close";
            EXPECT_NE(std::find(rowsAfterEnter.begin(), rowsAfterEnter.end(),
                                std::u16string(opening.typed)),
                      rowsAfterEnter.end())
                << what;
        }
        const std::vector<std::u16string> names = KeywordNames();
        EXPECT_TRUE(std::any_of(
            names.begin(), names.end(),
            [&](const std::u16string& name) { return runtime::WideSameText(name, opening.typed); }))
            << what << " was lost";
    }
    EXPECT_EQ(KeywordNames().size(), 5u);
}

TEST_F(UiCommands, CopyAndDeleteActOnEverySelectedKeyword) {
    SaveSite("www.kw.example", {u"first", u"второй", u"third", u"third"});
    TForm1& main = Start();
    Site().Keywords.Items(2)->Position = 1;
    Site().Keywords.Items(3)->Position = 2;
    controls::tree::TGtTree& keywords = *main.GtTree1;
    // The list sorts by name: first, third, third, второй. The last row and
    // the one above it are chosen.
    ASSERT_EQ(testing::RowText(keywords, 3, 0), u"второй");
    testing::ClickRow(keywords, 3);
    keywords.SetFocus();
    gt::PressKey(VK_UP, {runtime::ssShift}, keywords.View());
    ASSERT_TRUE(gt::PumpUntil([&] { return keywords.SelectedCount() == 2; }));
    const core::TKeyword* doomedThird = KeywordOf(&testing::Row(keywords, 2));
    const int keptPosition = doomedThird == Site().Keywords.Items(2) ? 2 : 1;

    ClickComponent(main, "BarXItem30");
    EXPECT_TRUE(fake_.ClipboardWide == u"второй\r\nthird" ||
                fake_.ClipboardWide == u"third\r\nвторой")
        << runtime::WideToUtf8(fake_.ClipboardWide);

    fake_.MessageBoxAnswers = {IDNO};
    ClickComponent(main, "BarXItem29");
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].text,
              u"Are you sure you want to delete the selected keywords?\r\n(All associated search "
              u"results will be deleted too)");
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Confirm");
    EXPECT_EQ(KeywordNames().size(), 4u);

    fake_.MessageBoxAnswers = {IDYES};
    ClickComponent(main, "BarXItem29");
    // The row's own keyword goes, not the first of its name.
    EXPECT_EQ(KeywordNames(), (std::vector<std::u16string>{u"first", u"third"}));
    EXPECT_EQ(Site().Keywords.Items(1)->Position, keptPosition);
    EXPECT_EQ(testing::RowCount(keywords), 2);
    EXPECT_EQ(keywords.SelectedCount(), 0);
    EXPECT_EQ(Status(), "Keywords: 2 | Checked: 2");
}

// ---- exports --------------------------------------------------------------------------------

// Keywords with every kind of field: a move from 5 to 3, never checked, a
// name with the separator and quotes, a name in other scripts.
void MakeExportKeywords(core::TSite& site) {
    core::TKeyword& moved = site.AddKeyword(u"moved up");
    moved.Position = 3;
    moved.LastPosition = 5;
    moved.Best = 2;
    moved.Date = runtime::EncodeDate(2024, 3, 15);
    site.AddKeyword(u"never checked");
    core::TKeyword& quoted = site.AddKeyword(u"say \"hi\"; now");
    quoted.Position = 12;
    quoted.LastPosition = 10;
    quoted.Best = 9;
    quoted.Date = runtime::EncodeDate(2024, 3, 16);
    site.AddKeyword(u"東京 поиск");
}

TEST_F(UiCommands, KeywordsExportToTheClipboardAndToCsv) {
    SaveSite("www.kw.example", {});
    TForm1& main = Start();
    MakeExportKeywords(Site());
    main.FillKeywordTree();
    const std::string march15 = runtime::FormatDateTime("c", runtime::EncodeDate(2024, 3, 15));
    const std::string march16 = runtime::FormatDateTime("c", runtime::EncodeDate(2024, 3, 16));
    const std::string never = runtime::FormatDateTime("c", 0);
    const std::vector<std::vector<std::u16string>> fields = {
        {u"moved up", u"3", u"2", u"2", runtime::AnsiToWide(march15)},
        {u"never checked", u"0", u"0", u"0", runtime::AnsiToWide(never)},
        {u"say \"hi\"; now", u"12", u"-2", u"9", runtime::AnsiToWide(march16)},
        {u"東京 поиск", u"0", u"0", u"0", runtime::AnsiToWide(never)},
    };

    // The clipboard: tab-separated lines, Unicode; UTF-8 as 8-bit text on
    // old Windows.
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old);
        const bool saved = core::OldWindows;
        core::OldWindows = old;
        fake_.ClipboardWide.clear();
        ClickComponent(main, "Export1");
        core::OldWindows = saved;
        std::u16string expected;
        for (const auto& row : fields) {
            if (!expected.empty()) expected += u"\r\n";
            for (size_t i = 0; i < row.size(); ++i) expected += (i > 0 ? u"\t" : u"") + row[i];
        }
        if (old)
            EXPECT_EQ(fake_.ClipboardAnsi, runtime::WideToUtf8(expected));
        else
            EXPECT_EQ(fake_.ClipboardWide, expected);
    }

    // CSV: UTF-16 with its byte-order mark, fields quoted where needed, and
    // it reads back.
    const std::string csv = data_.File("keywords.csv");
    fake_.FileDialogAnswers = {runtime::AnsiToWide(csv)};
    ClickComponent(main, "ExporttoCSV1");
    ASSERT_EQ(fake_.FileDialogs.size(), 1u);
    const gui::TFileDialogRequest& request = fake_.FileDialogs[0];
    EXPECT_TRUE(request.Save);
    EXPECT_EQ(request.Title, u"Export To CSV");
    EXPECT_EQ(request.Filter, u"Excel files (*.csv)|*.csv|All files (*.*)|*.*");
    EXPECT_EQ(request.DefaultExt, u"csv");
    EXPECT_TRUE(request.Flags & OFN_OVERWRITEPROMPT);
    const std::string bytes = testing::ReadFileBytes(csv);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::u16string text = Utf16LE(bytes.substr(2));
    EXPECT_NE(text.find(u"moved up; 3; 2; 2; "), std::u16string::npos) << "the Part's shape";
    EXPECT_NE(text.find(u"\"say \"\"hi\"\"; now\"; 12"), std::u16string::npos);
    bool ended = false;
    const std::vector<std::u16string> lines = CsvLines(text, ended);
    EXPECT_TRUE(ended) << "every line ends with CR LF";
    ASSERT_EQ(lines.size(), fields.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(ReadCsvLine(lines[i]), fields[i]) << i;

    // A cancelled dialog writes nothing.
    std::filesystem::remove(std::filesystem::path(csv));
    ClickComponent(main, "ExporttoCSV1");
    EXPECT_FALSE(runtime::os::FileExists(csv));
}

TEST_F(UiCommands, ResultsExportAndOpenOnlyWebAddresses) {
    SaveSite("www.kw.example", {u"results"});
    TForm1& main = Start();
    core::TKeyword& keyword = *Site().Keywords.Items(0);
    const char16_t* urls[] = {u"http://www.one.example/a",   u"https://two.example/b;c?d=\"e\"",
                              u"javascript:alert(1)",        u"file:///C:/windows/win.ini",
                              u"mailto:someone@example.com", u"HTTP://www.upper.example/"};
    for (int i = 0; i < 6; ++i)
        keyword.Links.Add(std::make_unique<core::TLink>(urls[i], u"t", u"d", i + 1, 1, 0.0));
    keyword.Position = 1;
    keyword.Date = runtime::EncodeDate(2024, 1, 1);
    main.FillKeywordTree();
    testing::ClickRow(*main.GtTree1, 0);
    gt::Pump();
    ASSERT_EQ(core::CurrentKeyword, &keyword);
    ASSERT_EQ(testing::RowCount(*main.GtTree2), 6);

    ClickComponent(main, "Exporttoclipboard1");
    std::string expected;
    for (const char16_t* url : urls) expected += runtime::WideToAnsi(url) + "\r\n";
    EXPECT_EQ(fake_.ClipboardAnsi, expected);

    const std::string csv = data_.File("results.csv");
    fake_.FileDialogAnswers = {runtime::AnsiToWide(csv)};
    ClickComponent(main, "ExporttoCSV2");
    EXPECT_EQ(testing::ReadFileBytes(csv),
              "1; http://www.one.example/a\r\n"
              "2; \"https://two.example/b;c?d=\"\"e\"\"\"\r\n"
              "3; javascript:alert(1)\r\n"
              "4; file:///C:/windows/win.ini\r\n"
              "5; mailto:someone@example.com\r\n"
              "6; HTTP://www.upper.example/\r\n");

    struct Visit {
        int row;
        bool opened;
    };
    for (const Visit& v : {Visit{0, true}, Visit{1, true}, Visit{2, false}, Visit{3, false},
                           Visit{4, false}, Visit{5, true}}) {
        SCOPED_TRACE(v.row);
        fake_.ShellCalls.clear();
        fake_.MessageBoxes.clear();
        testing::ClickRow(*main.GtTree2, v.row);
        ClickComponent(main, "VisitURL1");
        if (v.opened) {
            ASSERT_EQ(fake_.ShellCalls.size(), 1u);
            EXPECT_EQ(fake_.ShellCalls[0].target, std::u16string(urls[v.row]));
            EXPECT_EQ(fake_.ShellCalls[0].showCommand, SW_SHOWNORMAL);
        } else {
            EXPECT_TRUE(fake_.ShellCalls.empty());
            EXPECT_EQ(fake_.MessageBoxes.size(), 1u) << "the user is told why";
        }
    }
}

// A check that ends is saved at once, as the close saves: a kill right
// after it loses nothing. A save that fails says so, and the results stay
// for the close.
TEST_F(UiCommands, AFinishedCheckIsSavedBeforeTheWindowCloses) {
    SaveSite(kServedSite, {u"alpha at:3", u"beta at:7"});
    TForm1& main = Start();
    main.ActionSearch->Execute();
    ASSERT_EQ(Site().Keywords.Items(0)->Position, 3);
    EXPECT_TRUE(fake_.MessageBoxes.empty());
    EXPECT_TRUE(main.Enabled());
    EXPECT_FALSE(runtime::os::FileExists(runtime::AnsiToWide(ProjectFile() + ".saving")));
    // No close: the program is killed.
    Free();
    core::Sites.reset();
    ASSERT_TRUE(core::LoadProject(runtime::AnsiToWide(ProjectFile()), core::ProjectBackup::None));
    EXPECT_EQ(Site().Keywords.Items(0)->Position, 3);
    EXPECT_EQ(Site().Keywords.Items(1)->Position, 7);
    EXPECT_GT(Site().Keywords.Items(0)->Links.Count(), 0);
    core::WaitForReleasedProjects();

    const std::string saved = testing::ReadFileBytes(ProjectFile());
    TForm1& again = Start();
    // The save's temporary file cannot be made.
    std::filesystem::create_directory(std::filesystem::path(ProjectFile() + ".saving"));
    Site().Keywords.Items(1)->Name = u"beta at:2";
    again.ActionSearch->Execute();
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].text.rfind(runtime::AnsiToWide(SUnsavedCheck), 0), 0u)
        << runtime::WideToAnsi(fake_.MessageBoxes[0].text);
    EXPECT_EQ(fake_.MessageBoxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(testing::ReadFileBytes(ProjectFile()), saved);
    EXPECT_EQ(Site().Keywords.Items(1)->Position, 2) << "the results stay";
    std::filesystem::remove(std::filesystem::path(ProjectFile() + ".saving"));
    Close();
    Free();
    ASSERT_TRUE(core::LoadProject(runtime::AnsiToWide(ProjectFile()), core::ProjectBackup::None));
    EXPECT_EQ(Site().Keywords.Items(1)->Position, 2) << "saved at close";
}

// ---- backup and restore ---------------------------------------------------------------------

TEST_F(UiCommands, BackupKeepsTheProjectAsTheUserSeesIt) {
    SaveSite("www.kw.example", {u"saved"});
    TForm1& main = Start();
    Site().AddKeyword(u"added in this run");
    main.FillKeywordTree();
    const std::string backup = data_.File("my backup.spj");

    ClickComponent(main, "BarXItem27");  // cancelled
    EXPECT_TRUE(fake_.MessageBoxes.empty());
    ASSERT_EQ(fake_.FileDialogs.size(), 1u);
    const gui::TFileDialogRequest& request = fake_.FileDialogs[0];
    EXPECT_TRUE(request.Save);
    EXPECT_EQ(request.Title, u"Where whould you like to store the backuped project?");
    EXPECT_EQ(request.Filter, u"Serplow project (*.spj)|*.spj");
    EXPECT_EQ(request.FileName, u"project.spj");
    EXPECT_TRUE(request.Flags & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(request.Flags & OFN_PATHMUSTEXIST);

    fake_.FileDialogAnswers = {runtime::AnsiToWide(backup)};
    bool written = false;
    fake_.OnMessageBox = [&](const gt::TFakeDesktop::MessageBoxCall&) {
        written = runtime::os::FileExists(backup);
    };
    ClickComponent(main, "BarXItem27");
    fake_.OnMessageBox = nullptr;
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Backup is completed");
    EXPECT_EQ(fake_.MessageBoxes[0].text,
              u"Backup is completed. Please use the 'Restore project' menu item to restore the "
              u"contents of the project");
    EXPECT_TRUE(written) << "written before it says so";
    EXPECT_TRUE(main.Enabled());

    // The backup holds what the window showed, not the file of the last close.
    Free();
    ASSERT_TRUE(core::LoadProject(runtime::AnsiToWide(backup), core::ProjectBackup::None));
    EXPECT_EQ(KeywordNames(), (std::vector<std::u16string>{u"saved", u"added in this run"}));
}

TEST_F(UiCommands, BackupOfAProjectThatDidNotLoadKeepsItsFile) {
    const std::string unreadable = "plain text, not a project";
    testing::WriteFileBytes(ProjectFile(), unreadable);
    TForm1& main = Start();
    ASSERT_FALSE(main.ProjectMaySave());
    const std::string backup = data_.File("kept.spj");
    fake_.FileDialogAnswers = {runtime::AnsiToWide(backup)};
    ClickComponent(main, "BarXItem27");
    EXPECT_EQ(testing::ReadFileBytes(backup), unreadable);
}

TEST_F(UiCommands, RestoreReplacesTheProjectOnlyWithAProject) {
    // The backup to restore: another project.
    SaveSite("www.restored.example", {u"from the backup"});
    const std::string backup = data_.File("backup.spj");
    std::filesystem::rename(std::filesystem::path(ProjectFile()), std::filesystem::path(backup));
    const std::string backupBytes = testing::ReadFileBytes(backup);
    SaveSite("www.current.example", {u"current one", u"current two"});
    const std::string currentBytes = testing::ReadFileBytes(ProjectFile());

    TForm1& main = Start();
    testing::ClickRow(*main.GtTree1, 1);
    gt::Pump();
    core::TSite* const shown = core::CurrentSite;

    const std::string wrongFormat = data_.File("wrong.spj");
    testing::WriteFileBytes(wrongFormat, "plain text, not a project");
    const std::string damaged = data_.File("damaged.spj");
    {
        std::string bytes(core::ProjectMagic2008);
        bytes.append(4, '\0');
        for (const char16_t c :
             std::u16string_view(u"<DocumentRoot><Sites><Site0><URL>a.example"
                                 u"</URL><Keywords><Keyword0></Keyword0>"
                                 u"</Keywords></Site0></Sites></DocumentRoot>")) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        testing::WriteFileBytes(damaged, bytes);
    }

    // A file that is no project is refused before anything is asked.
    struct Refused {
        const char* what;
        std::string file;
        int answer;
        // How the one message box starts: the question, or why the file is
        // refused.
        std::u16string said;
    };
    for (const Refused& r :
         {Refused{"the user says No", backup, IDNO,
                  u"Do you want to restore the contents of the backup (created at: "},
          Refused{"a file of no known format", wrongFormat, IDYES,
                  u"Unable to read the file. The specified file has wrong format."},
          Refused{"a damaged project", damaged, IDYES,
                  u"The chosen file does not load:\r\n" + runtime::AnsiToWide(damaged) +
                      u"\r\n\r\nError while loading project."}}) {
        SCOPED_TRACE(r.what);
        fake_.MessageBoxes.clear();
        fake_.FileDialogAnswers = {runtime::AnsiToWide(r.file)};
        fake_.MessageBoxAnswers = {r.answer};
        ClickComponent(main, "BarXItem28");
        ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
        EXPECT_EQ(fake_.MessageBoxes[0].text.rfind(r.said, 0), 0u)
            << runtime::WideToAnsi(fake_.MessageBoxes[0].text);
        EXPECT_EQ(testing::ReadFileBytes(ProjectFile()), currentBytes) << "the file is as it was";
        EXPECT_EQ(KeywordNames(), (std::vector<std::u16string>{u"current one", u"current two"}));
        EXPECT_EQ(core::CurrentSite, shown) << "the selection too";
        EXPECT_TRUE(core::ProjectMaySave);
        EXPECT_EQ(testing::RowCount(*main.GtTree1), 2);
        EXPECT_TRUE(main.Enabled());
    }
    const gui::TFileDialogRequest& request = fake_.FileDialogs.back();
    EXPECT_FALSE(request.Save);
    EXPECT_EQ(request.Title, u"Please choose the backup file you would like to restore");
    EXPECT_TRUE(request.Flags & OFN_FILEMUSTEXIST);

    // The backup is accepted; the project it replaces is kept, and one
    // word says so.
    fake_.MessageBoxes.clear();
    fake_.FileDialogAnswers = {runtime::AnsiToWide(backup)};
    fake_.MessageBoxAnswers = {IDYES};
    ClickComponent(main, "BarXItem28");
    ASSERT_EQ(fake_.MessageBoxes.size(), 2u);
    const std::string replaced = data_.File("project.spj.replaced");
    EXPECT_EQ(fake_.MessageBoxes[1].text,
              u"Project restore is completed.\r\n\r\nThe project as Serplow showed it, unsaved "
              u"changes included, is kept as:\r\n" +
                  runtime::AnsiToWide(replaced));
    EXPECT_EQ(fake_.MessageBoxes[1].caption, u"Restore is completed");
    EXPECT_EQ(testing::ReadFileBytes(ProjectFile()), backupBytes);
    EXPECT_EQ(testing::ReadFileBytes(replaced), currentBytes);
    EXPECT_EQ(KeywordNames(), (std::vector<std::u16string>{u"from the backup"}));
    EXPECT_EQ(main.ComboBox1->Text(), "www.restored.example");
    ASSERT_EQ(testing::RowCount(*main.GtTree1), 1);
    EXPECT_EQ(testing::RowText(*main.GtTree1, 0, 0), u"from the backup");
    EXPECT_EQ(main.PageControl1->ActivePage(), main.TabSheet1);
}

// A backup damaged anywhere is the same kind of file to the restore: cut
// early or late, or bytes flipped in its text, it gets the restore's own
// question or refusal with the reader's words, never the program's error
// report; a refused file replaces nothing.
TEST_F(UiCommands, ADamagedBackupGetsTheRestoresOwnAnswerWhereverItIsDamaged) {
    testing::BuildProject(6, 30, 3);
    testing::SaveBuiltProject(data_.Path());
    const std::string whole = testing::ReadFileBytes(ProjectFile());
    const std::string backup = data_.File("damaged.spj");
    SaveSite("www.current.example", {u"current"});
    const std::string current = testing::ReadFileBytes(ProjectFile());
    // Four bytes flipped in mid-file, where they end a tag: the text no
    // longer reads.
    std::string flipped = whole;
    const std::u16string tag = u"</";
    const size_t at = whole.find(std::string(reinterpret_cast<const char*>(tag.data()), 4),
                                 whole.size() / 2 & ~size_t(1));
    ASSERT_NE(at, std::string::npos);
    for (size_t i = at; i < at + 4; ++i) flipped[i] = '\x7f';
    struct Row {
        const char* what;
        std::string bytes;
        // The restore asks (the file holds complete sites), else refuses.
        bool asks;
    };
    TForm1& main = Start();
    for (const Row& row : {Row{"cut at 40 percent", whole.substr(0, whole.size() * 4 / 10), true},
                           Row{"cut at 60 percent", whole.substr(0, whole.size() * 6 / 10), true},
                           Row{"cut at 94 percent", whole.substr(0, whole.size() * 94 / 100), true},
                           Row{"cut in its first site", whole.substr(0, 200), false},
                           Row{"4 bytes flipped in mid-file", flipped, false}}) {
        SCOPED_TRACE(row.what);
        testing::WriteFileBytes(backup, row.bytes);
        fake_.MessageBoxes.clear();
        fake_.FileDialogAnswers = {runtime::AnsiToWide(backup)};
        fake_.MessageBoxAnswers = {IDNO};
        ClickComponent(main, "BarXItem28");
        ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
        const auto& said = fake_.MessageBoxes[0];
        if (row.asks) {
            EXPECT_EQ(said.caption, u"Confirm restore");
            EXPECT_EQ(said.text.rfind(u"The chosen file was cut short:", 0), 0u)
                << runtime::WideToAnsi(said.text);
        } else {
            EXPECT_EQ(said.caption, u"Error");
            EXPECT_EQ(said.text.rfind(u"The chosen file does not load:\r\n" +
                                          runtime::AnsiToWide(backup) +
                                          u"\r\n\r\nError while loading project.",
                                      0),
                      0u)
                << runtime::WideToAnsi(said.text);
            EXPECT_NE(said.text.find(u"Nothing was restored"), std::u16string::npos);
        }
        EXPECT_EQ(testing::ReadFileBytes(ProjectFile()), current);
        EXPECT_EQ(KeywordNames(), std::vector<std::u16string>{u"current"});
        EXPECT_TRUE(main.Enabled());
    }
}

// What a restore replaces is kept before anything is replaced; where it
// cannot be kept (a full disk), the restore says so and replaces nothing.
TEST_F(UiCommands, ARestoreThatCannotKeepWhatItReplacesReplacesNothing) {
    SaveSite("www.restored.example", {u"from the backup"});
    const std::string backup = data_.File("backup.spj");
    std::filesystem::rename(std::filesystem::path(ProjectFile()), std::filesystem::path(backup));
    SaveSite("www.current.example", {u"current"});
    const std::string current = testing::ReadFileBytes(ProjectFile());
    TForm1& main = Start();
    struct Faults {
        ~Faults() { runtime::os::SetFileFaults({}); }
    } faults;
    runtime::os::SetFileFaults(
        {{}, {runtime::AnsiToWide(data_.File("project.spj.replaced.saving"))}});
    fake_.MessageBoxes.clear();
    fake_.FileDialogAnswers = {runtime::AnsiToWide(backup)};
    fake_.MessageBoxAnswers = {IDYES};
    ClickComponent(main, "BarXItem28");
    runtime::os::SetFileFaults({});
    ASSERT_EQ(fake_.MessageBoxes.size(), 2u);
    EXPECT_EQ(fake_.MessageBoxes[1].caption, u"Error");
    EXPECT_NE(fake_.MessageBoxes[1].text.find(u"Nothing was restored"), std::u16string::npos)
        << runtime::WideToAnsi(fake_.MessageBoxes[1].text);
    EXPECT_EQ(testing::ReadFileBytes(ProjectFile()), current);
    EXPECT_EQ(KeywordNames(), std::vector<std::u16string>{u"current"});
    EXPECT_TRUE(main.Enabled());
}

// A file that does not load whole says so in the restore's question,
// before anything is replaced; on Yes the project the window shows, its
// unsaved site included, is kept first, and the sites complete in the file
// are restored.
TEST_F(UiCommands, RestoreOfACutFileSaysSoFirstAndKeepsTheProjectTheWindowShowed) {
    // The backup: two sites, cut short inside the second.
    core::Sites = std::make_unique<core::TSiteList>();
    core::Sites->Add(std::make_unique<core::TSite>("www.first.example")).AddKeyword(u"kept");
    core::Sites->Add(std::make_unique<core::TSite>("www.second.example")).AddKeyword(u"lost");
    testing::SaveBuiltProject(data_.Path());
    const std::string whole = testing::ReadFileBytes(ProjectFile());
    const std::u16string secondEnd = u"</Site1>";
    const size_t cutAt = whole.find(
        std::string(reinterpret_cast<const char*>(secondEnd.data()), secondEnd.size() * 2));
    ASSERT_NE(cutAt, std::string::npos);
    const std::string cut = whole.substr(0, cutAt - 8);
    const std::string backup = data_.File("cut.spj");
    testing::WriteFileBytes(backup, cut);
    SaveSite("www.current.example", {u"current one", u"current two"});
    const std::string current = testing::ReadFileBytes(ProjectFile());
    const std::string replaced = data_.File("project.spj.replaced");

    TForm1& main = Start();
    // Added since the start: in no file yet.
    core::Sites->Add(std::make_unique<core::TSite>("www.unsaved.example"));
    // When the question comes, nothing has been replaced.
    int asked = 0;
    fake_.OnMessageBox = [&](const gt::TFakeDesktop::MessageBoxCall& call) {
        if (call.caption != u"Confirm restore") return;
        ++asked;
        EXPECT_EQ(testing::ReadFileBytes(ProjectFile()), current);
        EXPECT_FALSE(runtime::os::FileExists(runtime::AnsiToWide(replaced)));
        EXPECT_EQ(KeywordNames(), (std::vector<std::u16string>{u"current one", u"current two"}));
    };
    const std::u16string said = u"The chosen file was cut short:\r\n" +
                                runtime::AnsiToWide(backup) +
                                u"\r\n\r\nOnly the 1 site complete in it can be restored; "
                                u"what followed in the file is missing.\r\n\r\nDo you want to "
                                u"restore the contents of the backup (created at: ";
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        fake_.MessageBoxes.clear();
        fake_.FileDialogAnswers = {runtime::AnsiToWide(backup)};
        fake_.MessageBoxAnswers = {answer};
        ClickComponent(main, "BarXItem28");
        ASSERT_FALSE(fake_.MessageBoxes.empty());
        EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Confirm restore");
        EXPECT_EQ(fake_.MessageBoxes[0].text.rfind(said, 0), 0u)
            << runtime::WideToAnsi(fake_.MessageBoxes[0].text);
    }
    fake_.OnMessageBox = nullptr;
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(fake_.MessageBoxes.size(), 2u) << "one word after the restore";
    EXPECT_EQ(fake_.MessageBoxes[1].text,
              u"Project restore is completed.\r\n\r\nThe chosen file was cut short: Serplow "
              u"restored the 1 site complete in it.\r\n\r\nThe project as Serplow showed it, "
              u"unsaved changes included, is kept as:\r\n" +
                  runtime::AnsiToWide(replaced));
    EXPECT_EQ(testing::ReadFileBytes(ProjectFile()), cut);
    EXPECT_EQ(KeywordNames(), (std::vector<std::u16string>{u"kept"}));
    EXPECT_EQ(main.ComboBox1->Text(), "www.first.example");
    Close();
    Free();
    // What the window showed, the unsaved site with it.
    ASSERT_TRUE(core::LoadProject(runtime::AnsiToWide(replaced), core::ProjectBackup::None));
    ASSERT_EQ(core::Sites->Count(), 2);
    EXPECT_EQ(core::Sites->Items(0)->URL, "www.current.example");
    EXPECT_EQ(core::Sites->Items(1)->URL, "www.unsaved.example");
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj.backup")), current)
        << "the backup of the start, the project as it loaded whole";
}

// A file that reads whole but fails its checksum is no file cut short:
// both the question and the word after the restore say it is damaged.
TEST_F(UiCommands, RestoreOfAFileFailingItsChecksumSaysItIsDamaged) {
    core::Sites = std::make_unique<core::TSiteList>();
    core::Sites->Add(std::make_unique<core::TSite>("www.first.example")).AddKeyword(u"kept");
    testing::SaveBuiltProject(data_.Path());
    const std::string flipped =
        core::testing::FlippedProject2007(testing::ReadFileBytes(ProjectFile()).substr(29));
    ASSERT_FALSE(flipped.empty());
    const std::string backup = data_.File("flipped.spj");
    testing::WriteFileBytes(backup, flipped);
    SaveSite("www.current.example", {u"current"});

    TForm1& main = Start();
    fake_.MessageBoxes.clear();
    fake_.FileDialogAnswers = {runtime::AnsiToWide(backup)};
    fake_.MessageBoxAnswers = {IDYES};
    ClickComponent(main, "BarXItem28");
    // The inflater's own failure is told first, as at a start.
    ASSERT_EQ(fake_.MessageBoxes.size(), 3u);
    EXPECT_EQ(fake_.MessageBoxes[0].text.rfind(u"Unable to open project.", 0), 0u);
    EXPECT_EQ(fake_.MessageBoxes[1].text.rfind(
                  u"The chosen file is damaged: its compressed data fails its check.", 0),
              0u);
    EXPECT_EQ(fake_.MessageBoxes[2].text.rfind(
                  u"Project restore is completed.\r\n\r\nThe chosen file is damaged: Serplow "
                  u"restored the 1 site read from it; what it holds may have been altered.\r\n"
                  u"\r\nThe project as Serplow showed it, unsaved changes included, is kept as:",
                  0),
              0u)
        << runtime::WideToAnsi(fake_.MessageBoxes[2].text);
    // The flipped bit lands in the keyword's text: what the user was warned of.
    EXPECT_EQ(KeywordNames().size(), 1u);
    EXPECT_EQ(main.ComboBox1->Text(), "www.first.example");
}

// A file too large for the memory there is is refused in words, not by
// the allocator's name.
TEST_F(UiCommands, ARestoreWithoutTheMemoryForTheFileSaysSo) {
    core::Sites = std::make_unique<core::TSiteList>();
    core::Sites->Add(std::make_unique<core::TSite>("www.large.example")).Notes =
        std::u16string(4 << 20, u'n');
    const std::string large = data_.File("large.spj");
    core::SaveProject(runtime::AnsiToWide(large));
    SaveSite("www.current.example", {u"current"});
    const std::string current = testing::ReadFileBytes(ProjectFile());
    TForm1& main = Start();
    fake_.MessageBoxes.clear();
    fake_.FileDialogAnswers = {runtime::AnsiToWide(large)};
    {
        // The notes' 8 MB are more than may be had.
        const codecs::testing::TAllocationCap cap(4 << 20);
        ClickComponent(main, "BarXItem28");
    }
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].text,
              u"The chosen file could not be read:\r\n" + runtime::AnsiToWide(large) +
                  u"\r\n\r\nThere is not enough memory to load it.\r\n\r\nNothing was "
                  u"restored: the project and its file are as they were.");
    EXPECT_EQ(testing::ReadFileBytes(ProjectFile()), current);
}

// A restore after a start that did not load the project file keeps that
// file as it was and the sites added since, and its word after says which
// copy is which; the question says where the current contents go. The
// restored project is saved at close.
TEST_F(UiCommands, RestoreAfterAFailedStartIsSavedAtClose) {
    SaveSite("www.restored.example", {u"kept"});
    const std::string backup = data_.File("backup.spj");
    std::filesystem::rename(std::filesystem::path(ProjectFile()), std::filesystem::path(backup));
    testing::WriteFileBytes(ProjectFile(), "plain text, not a project");
    TForm1& main = Start();
    ASSERT_FALSE(main.ProjectMaySave());
    core::Sites->Add(std::make_unique<core::TSite>("www.added.example"));
    fake_.MessageBoxes.clear();
    fake_.FileDialogAnswers = {runtime::AnsiToWide(backup)};
    fake_.MessageBoxAnswers = {IDYES};
    ClickComponent(main, "BarXItem28");
    ASSERT_EQ(fake_.MessageBoxes.size(), 2u);
    EXPECT_NE(fake_.MessageBoxes[0].text.find(u"The current contents are kept first, in the data "
                                              u"folder, as project.spj.replaced"),
              std::u16string::npos)
        << runtime::WideToAnsi(fake_.MessageBoxes[0].text);
    EXPECT_EQ(fake_.MessageBoxes[1].text,
              u"Project restore is completed.\r\n\r\nThe project file as it was (it did not "
              u"load whole) is kept as:\r\n" +
                  runtime::AnsiToWide(data_.File("project.spj.replaced.2")) +
                  u"\r\n\r\nThe sites added since the project file did not load are kept "
                  u"as:\r\n" +
                  runtime::AnsiToWide(data_.File("project.spj.replaced")));
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj.replaced.2")),
              "plain text, not a project");
    EXPECT_TRUE(main.ProjectMaySave());
    Site().AddKeyword(u"added after the restore");
    Close();
    Free();
    ASSERT_TRUE(core::LoadProject(runtime::AnsiToWide(ProjectFile()), core::ProjectBackup::None));
    EXPECT_EQ(KeywordNames(), (std::vector<std::u16string>{u"kept", u"added after the restore"}));
}

// ---- links ----------------------------------------------------------------------------------

TEST_F(UiCommands, LinksOpenWellFormedAddressesOfTheMaker) {
    TForm1& main = Start();
    const std::string home = std::string("http://") + MakerWebAddress;
    struct Link {
        const char* item;
        std::string target;  // the whole address, or its start for the mails
        bool prefix;
    };
    const Link links[] = {
        {"VisitHomePageItem", home + "/?from=serplow&utm_nooverride=1", false},
        {"OnlineHelpItem", home + "/google-help.htm?utm_nooverride=1", false},
        {"OnlineForumItem", home + "/forum/?utm_nooverride=1", false},
        {"SEOTutorialItem", home + "/en/seo-ebook.htm?from=serplow&utm_nooverride=1", false},
        {"TellAFriendItem", "mailto:friend@example.com?subject=Serplow&body=", true},
        {"ToolButtonTweet", "http://twitter.com/home?status=", true},
        {"FollowTwitterItem", "http://twitter.com/tarvenixco", false},
        {"StatusLink", home + "/?from=serplow&utm_nooverride=1", false},
        {"Label4", home + "/forum/viewtopic.php?t=204&utm_nooverride=1", false},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.item);
        fake_.ShellCalls.clear();
        ClickComponent(main, link.item);
        ASSERT_EQ(fake_.ShellCalls.size(), 1u);
        const std::string target = runtime::WideToAnsi(fake_.ShellCalls[0].target);
        if (link.prefix)
            EXPECT_EQ(target.substr(0, link.target.size()), link.target);
        else
            EXPECT_EQ(target, link.target);
        // Well formed: a query starts with "?", and nothing in it is left
        // for a browser or mail program to guess.
        const size_t query = target.find('?');
        EXPECT_EQ(target.find('&'),
                  query == std::string::npos ? std::string::npos : target.find('&', query));
        EXPECT_EQ(target.find_first_of(" \"<>\r\n"), std::string::npos);
    }
    ClickComponent(main, "TellAFriendItem");
    EXPECT_NE(LinkValue(LastShellTarget(), "body").find(u"/?from=tellafriend"),
              std::u16string::npos);
    ClickComponent(main, "ToolButtonTweet");
    EXPECT_NE(LinkValue(LastShellTarget(), "status").find(u"Serplow"), std::u16string::npos);

    // Nothing but web and mail addresses is handed to the shell.
    struct Target {
        const char* link;
        bool opened;
    };
    for (const Target& t :
         {Target{"https://www.example.com/", true}, Target{"MAILTO:a@example.com", true},
          Target{"file:///C:/windows/notepad.exe", false},
          Target{"C:\\windows\\notepad.exe", false}, Target{"javascript:alert(1)", false},
          Target{"", false}}) {
        fake_.ShellCalls.clear();
        OpenLink(t.link);
        EXPECT_EQ(fake_.ShellCalls.size(), t.opened ? 1u : 0u) << t.link;
    }
}

TEST_F(UiCommands, WrongPositionReportKeepsEveryCharacterOfTheKeyword) {
    const std::u16string name = u"поиск & 東京 #1+2=3?";
    SaveSite("www.kw.example", {u"never checked"});
    TForm1& main = Start();
    core::TKeyword& checked = Site().AddKeyword(name);
    checked.Date = runtime::EncodeDate(2024, 5, 6);
    main.FillKeywordTree();

    ClickComponent(main, "Label5");
    testing::ClickRow(*main.GtTree1, 0);
    gt::Pump();
    ClickComponent(main, "Label5");
    ASSERT_EQ(fake_.MessageBoxes.size(), 2u);
    EXPECT_EQ(fake_.MessageBoxes[0].text, u"Please select some keyword at the left side first.");
    EXPECT_EQ(fake_.MessageBoxes[1].text,
              u"This keyword has never been checked. Please run a search at least once.");
    EXPECT_EQ(fake_.MessageBoxes[1].caption, u"Information");
    EXPECT_TRUE(fake_.ShellCalls.empty());

    testing::ClickRow(*main.GtTree1, 1);
    gt::Pump();
    ClickComponent(main, "Label5");
    ASSERT_EQ(fake_.ShellCalls.size(), 1u);
    const std::u16string& link = fake_.ShellCalls[0].target;
    EXPECT_EQ(
        runtime::WideToAnsi(link).rfind(std::string("mailto:") + MakerSupportAddress + "?", 0), 0u);
    EXPECT_EQ(LinkValue(link, "subject"), u"[SE bug report] No results");
    const std::u16string body = LinkValue(link, "body");
    EXPECT_NE(body.find(u"\r\nSelected keyword: " + name + u"\r\n"), std::u16string::npos)
        << runtime::WideToUtf8(body);
    EXPECT_EQ(body.find(u"*** Please send this report to "), 0u);
    for (const char16_t* line :
         {u"\r\nProduct: Serplow\r\n", u"\r\nVersion info: 2.5.32.93\r\n",
          u"\r\nActive Google: local.se\r\n", u"\r\nLast search performed at: "})
        EXPECT_NE(body.find(line), std::u16string::npos) << runtime::WideToUtf8(line);
    EXPECT_EQ(body.find(u">Google API key is used"), std::u16string::npos);
}

TEST_F(UiCommands, ExitClosesAndAboutShows) {
    TForm1& main = Start();
    TDialogScript about;
    about.Then<TForm4>([](TForm4& dialog) { dialog.Close(); });
    ClickComponent(main, "About1");
    EXPECT_TRUE(about.Done());
    gui::Application->SetMainForm(nullptr);
    main.ActionExit->Execute();
    gt::Pump();
    EXPECT_FALSE(main.Showing());
    EXPECT_EQ(core::Sites, nullptr) << "closed as the close box does";
}

// ---- from nothing to a kept project ----------------------------------------------------------

// The button of that name on a dialog, clicked as the user does.
void ClickButton(gui::TForm& dialog, const char* name) {
    auto* button = dynamic_cast<gui::TButton*>(dialog.FindComponent(name));
    ASSERT_NE(button, nullptr) << name;
    gt::Click(*button);
}

// Keywords and notes in any script through the Unicode edit and memo: a
// Chinese keyword typed is added, notes in three scripts and beyond the
// 16-bit plane come back from the project file, and the check's log lists
// every keyword once.
TEST_F(UiCommands, WideKeywordsNotesAndTheLogInTheProgram) {
    // The slow keyword keeps the check running while the dialog is pictured.
    SaveSite(kServedSite, {u"alpha at:3", u"\u043F\u043E\u0438\u0441\u043A at:4", u"zeta slow:1"});
    TForm1& main = Start();
    const std::u16string typed = u"\u4E2D\u6587 at:2";
    const std::u16string notes =
        u"\u0417\u0430\u043C\u0435\u0442\u043A\u0438\r\n\u4E2D\u6587\u7B14\u8BB0\r\n"
        u"\u0645\u0644\u0627\u062D\u0638\u0627\u062A \U0001F600";
    TDialogScript script;
    script.Then<TForm2>([&](TForm2& dialog) {
        dialog.PageControl1->SetActivePage(dialog.TabSheet1);
        gt::TypeText(typed, dialog.Edit1);
        EXPECT_EQ(dialog.Edit1->WideText(), typed);
        gt::PressKey(VK_RETURN, {}, dialog.Edit1);
        EXPECT_EQ(dialog.Edit1->WideText(), u"");
        dialog.Memo1->SetWideText(notes);
        gt::SavePng(
            *gt::CaptureWindow(dialog.Handle()),
            runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/project_dialog_wide.png"));
        ClickButton(dialog, "Button1");
    });
    main.ActionKeywords->Execute();
    ASSERT_TRUE(script.Done());
    const std::vector<std::u16string> names = KeywordNames();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[3], typed);
    EXPECT_EQ(Site().Notes, notes);

    // The dialog pictured once its log has a line.
    TDuringCheck watch(
        [] {
            const TForm6* progress = ShownForm<TForm6>();
            return core::RunningThreads > 0 && progress != nullptr &&
                   progress->Memo1->Lines()->Count() > 0;
        },
        [] {
            TForm6* progress = ShownForm<TForm6>();
            RedrawWindow(progress->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            gt::SavePng(
                *gt::CaptureWindow(progress->Handle()),
                runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/progress_dialog_wide.png"));
        });
    main.ActionSearch->Execute();
    EXPECT_TRUE(watch.Done());
    const controls::unicode::TUniStrings& log = *windows_.Progress->Memo1->Lines();
    // The workers run side by side, so the lines come in the order they end.
    ASSERT_EQ(log.Count(), 4) << runtime::WideToUtf8(log.Text());
    std::vector<std::u16string> logged, expected;
    for (int k = 0; k < 4; ++k) {
        logged.push_back(log.Strings(k));
        expected.push_back(names[static_cast<size_t>(k)] + u" - OK");
    }
    std::sort(logged.begin(), logged.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(logged, expected);
    EXPECT_EQ(Site().Keywords.Items(3)->Position, 2);

    Close();
    Free();
    Start();
    EXPECT_EQ(KeywordNames(), names);
    EXPECT_EQ(Site().Notes, notes);
}

// Long: one user's session from the first start to a kept project, step by step.
TEST_F(UiCommands, FromNothingToAProjectThatIsKept) {
    TForm1& main = Start();
    ASSERT_EQ(main.PageControl1->ActivePage(), main.TabSheet2) << "nothing to show yet";

    // A site and 30 keywords, some in other scripts, one that is not found.
    std::vector<std::u16string> names;
    std::vector<int> positions;
    for (int i = 0; i < 28; ++i) {
        positions.push_back(i % 10 + 1);
        names.push_back(runtime::AnsiToWide("keyword " + std::to_string(100 + i) +
                                            " at:" + std::to_string(positions.back())));
    }
    names.push_back(u"поиск at:4");
    positions.push_back(4);
    names.push_back(u"東京 nowhere total:5");
    positions.push_back(0);
    TDialogScript script;
    script.Then<TForm3>([](TForm3& dialog) {
        gt::TypeText(runtime::AnsiToWide(kServedSite), dialog.LabeledEdit1);
        ClickButton(dialog, "Button1");
    });
    script.Then<TForm2>([&names](TForm2& dialog) {
        dialog.SetKeywords(names);
        dialog.Memo1->SetTextW(u"Kept notes");
        ClickButton(dialog, "Button1");
    });
    gt::Click(*main.Label7);
    ASSERT_TRUE(gt::PumpUntil([&] { return script.Done(); }));
    ASSERT_EQ(KeywordNames(), names);
    EXPECT_EQ(main.PageControl1->ActivePage(), main.TabSheet1);
    EXPECT_EQ(Status(), "Keywords: 30 | Checked: 30");

    // A check stopped early, then a whole one.
    TDuringCheck stop([] { return core::RunningThreads > 0; },
                      [] { gt::Click(*ShownForm<TForm6>()->Button1); });
    main.ActionSearch->Execute();
    EXPECT_TRUE(stop.Done());
    main.ActionSearch->Execute();
    EXPECT_TRUE(fake_.MessageBoxes.empty());
    for (int k = 0; k < 30; ++k) {
        const core::TKeyword& keyword = *Site().Keywords.Items(k);
        EXPECT_EQ(keyword.Position, positions[static_cast<size_t>(k)]) << k;
        EXPECT_NE(keyword.Date, 0) << k;
    }
    EXPECT_EQ(Site().Keywords.Items(29)->Links.Count(), 5);

    // Sorted by Position: the places found in order, the keywords not found
    // last.
    controls::tree::TGtTree& keywords = *main.GtTree1;
    testing::ClickHeader(keywords, 1);
    std::vector<int> shownPositions;
    for (int row = 0; row < testing::RowCount(keywords); ++row)
        shownPositions.push_back(KeywordOf(&testing::Row(keywords, row))->Position);
    std::vector<int> sortedPositions(positions.begin(), positions.end());
    std::sort(sortedPositions.begin(), sortedPositions.end(),
              [](int a, int b) { return (a == 0 ? INT_MAX : a) < (b == 0 ? INT_MAX : b); });
    EXPECT_EQ(shownPositions, sortedPositions);

    // A keyword's results, its site's own in bold.
    testing::ClickRow(keywords, testing::RowOf(keywords, Site().Keywords.Items(28)));
    gt::Pump();
    ASSERT_EQ(testing::RowCount(*main.GtTree2), 10);
    EXPECT_TRUE(testing::RowBold(*main.GtTree2, 3));
    EXPECT_EQ(testing::RowText(*main.GtTree2, 3, 1),
              runtime::AnsiToWide(std::string("http://") + kServedSite + "/home.html"));
    keywords.SetFocus();
    gt::Pump();
    std::unique_ptr<gui::TBitmap> picture = gt::CaptureWindow(main.Handle());
    gt::SavePng(*picture, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) +
                                              "/main_window_after_check.png"));

    // The CSV, byte for byte.
    std::u16string lines;
    for (int k = 0; k < 30; ++k) {
        const core::TKeyword& keyword = *Site().Keywords.Items(k);
        const int position = positions[static_cast<size_t>(k)];
        lines += names[static_cast<size_t>(k)] + u"; " +
                 runtime::AnsiToWide(std::to_string(position)) + u"; " +
                 runtime::AnsiToWide(std::to_string(keyword.LastPosition - position)) + u"; " +
                 runtime::AnsiToWide(std::to_string(keyword.Best)) + u"; " +
                 runtime::AnsiToWide(runtime::FormatDateTime("c", keyword.Date)) + u"\r\n";
    }
    std::string expected = "\xFF\xFE";
    for (const char16_t c : lines) {
        expected += static_cast<char>(c & 0xFF);
        expected += static_cast<char>(c >> 8);
    }
    const std::string csv = data_.File("keywords.csv");
    fake_.FileDialogAnswers = {runtime::AnsiToWide(csv)};
    ClickComponent(main, "ExporttoCSV1");
    EXPECT_EQ(testing::ReadFileBytes(csv), expected);

    // A backup; a damaged file is refused, the backup is taken.
    const std::string backup = data_.File("backup.spj");
    const std::string corrupt = data_.File("corrupt.spj");
    testing::WriteFileBytes(
        corrupt, std::string(core::ProjectMagic2007) + std::string("\x10\0\0\0broken", 10));
    fake_.FileDialogAnswers = {runtime::AnsiToWide(backup)};
    ClickComponent(main, "BarXItem27");
    // The checks have saved the project.
    const std::string saved = testing::ReadFileBytes(ProjectFile());
    fake_.FileDialogAnswers = {runtime::AnsiToWide(corrupt)};
    fake_.MessageBoxAnswers = {IDYES};
    try {
        ClickComponent(main, "BarXItem28");
    } catch (const runtime::Exception&) {
        // The program-wide handling shows why.
    }
    EXPECT_EQ(testing::ReadFileBytes(ProjectFile()), saved) << "nothing was written over";
    EXPECT_EQ(KeywordNames(), names);
    fake_.FileDialogAnswers = {runtime::AnsiToWide(backup)};
    fake_.MessageBoxAnswers = {IDYES};
    ClickComponent(main, "BarXItem28");
    EXPECT_EQ(testing::ReadFileBytes(ProjectFile()), testing::ReadFileBytes(backup));
    EXPECT_TRUE(fake_.Said("Project restore is completed."));

    // Closed and started again, everything is there.
    Close();
    Free();
    TForm1& again = Start();
    ASSERT_EQ(again.ComboBox1->Items()->Count(), 1);
    EXPECT_EQ(again.ComboBox1->Text(), kServedSite);
    ASSERT_EQ(KeywordNames(), names);
    EXPECT_EQ(Site().Notes, u"Kept notes");
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(Site().Keywords.Items(k)->Position, positions[static_cast<size_t>(k)]) << k;
    EXPECT_EQ(testing::RowCount(*again.GtTree1), 30);
    EXPECT_EQ(again.StatusBar1->Panels()->Items(1)->Text(), "Keywords: 30 | Checked: 30");
}

}  // namespace
}  // namespace ui
