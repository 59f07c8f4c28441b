// What comes to the front of the main window, under Wine: the window the
// user works in when another copy of the program starts (an open question,
// file dialog or modal form stays above the main window it disables), and
// the maker's news page, shown once whichever road shows it.

#include <gtest/gtest.h>

// The Windows headers as the class library has them, without the A/W macros
// that would rename the string lists' methods.
#include "gui/win.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engines.h"
#include "core/options.h"
#include "core/single_instance_win.h"
#include "core/soap_test_support.h"
#include "core/state.h"
#include "gui/appevents.h"
#include "gui/desktop.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "runtime/inifile.h"
#include "runtime/strings.h"
#include "ui/menu_test_support.h"
#include "ui/news_form.h"
#include "ui/project_form.h"
#include "ui/ui_test_support.h"

namespace ui {
namespace {

namespace gt = gui::testing;
using testing::ShownForm;
using testing::TTempFolder;

// The visible message box or common dialog of this thread (a #32770
// window); null when none shows.
HWND ShownDialogBox() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t className[8] = {};
            GetClassNameW(window, className, 8);
            if (!IsWindowVisible(window) || lstrcmpW(className, L"#32770") != 0) return TRUE;
            *reinterpret_cast<HWND*>(data) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Ends whatever modal window is open: the dialog box with its No (else
// its Cancel), then Project properties with Cancel.
void DismissModalWindows() {
    if (HWND box = ShownDialogBox())
        PostMessageW(box, WM_COMMAND, GetDlgItem(box, IDNO) != nullptr ? IDNO : IDCANCEL, 0);
    if (TForm2* dialog = ShownForm<TForm2>()) dialog->SetModalResult(gui::mrCancel);
}

class UiFront : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::StartProgramLayers(); }
    void SetUp() override {
        savedTempDir_ = core::TempDir;
        core::TempDir = runtime::AnsiToWide(temp_.Path());
        desktop_ = std::make_unique<gui::TDesktopOverride>(fake_);
    }
    void TearDown() override {
        // No request to the maker's server outlives the test.
        core::AbortMakerChecks();
        testing::FreeProgram(windows_);
        desktop_.reset();
        core::EngineList.reset();
        core::CurrentEngine = nullptr;
        core::TempDir = savedTempDir_;
        core::SwitchAppMessage = 0;
    }
    // The program started on a project of one site of three keywords, its
    // window in front.
    TForm1& StartInFront() {
        testing::WriteSettings(
            data_.Path(), {{"FirstRun", "0"},
                           {"Country", "Local"},
                           {"Lang", "English"},
                           {"SEFileName", testing::ProgramFolder() + "SearchEngines\\local.se"}});
        testing::BuildProject(1, 3, 0);
        testing::SaveBuiltProject(data_.Path());
        TForm1& main = testing::StartProgram(
            testing::WideFolders(testing::ProgramFolder(), data_.Path()), windows_);
        SetForegroundWindow(main.Handle());
        EXPECT_TRUE(gt::PumpUntil([&main] { return GetForegroundWindow() == main.Handle(); }));
        return main;
    }

    TTempFolder temp_;
    TTempFolder data_;
    std::u16string savedTempDir_;
    gt::TFakeDesktop fake_;
    std::unique_ptr<gui::TDesktopOverride> desktop_;
    TProgramWindows windows_;
};

// ---- another copy started ----------------------------------------------------------------------

// The program's windows as they lie after another copy has started while
// the user worked in another program.
struct TSwitchOutcome {
    std::string Foreground;
    std::string Order;  // the named windows from the top down
};

// The named windows from the top down.
std::vector<HWND> ZOrderOf(const std::vector<std::pair<HWND, std::string>>& named) {
    std::vector<HWND> order;
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (std::any_of(named.begin(), named.end(), [w](const auto& n) { return n.first == w; }))
            order.push_back(w);
    return order;
}

// Another program's window takes the foreground over everything of this
// one; then another copy starts, as its start-up does. `named` are this
// program's windows of interest with their names.
TSwitchOutcome SwitchFromAnotherProgram(std::vector<std::pair<HWND, std::string>> named) {
    const gui::TWindowHandle other(CreateWindowExW(0, L"STATIC", L"Another program",
                                                   WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000,
                                                   800, nullptr, nullptr, nullptr, nullptr));
    named.emplace_back(other.Get(), "another program");
    SetForegroundWindow(other.Get());
    EXPECT_TRUE(gt::PumpUntil([&other] { return GetForegroundWindow() == other.Get(); }));
    core::BroadcastSwitchApp();
    // Wine may raise an activated window only once the display has told it
    // so: the windows have settled when the foreground one is on top.
    (void)gt::PumpUntil([&] {
        const HWND foreground = GetForegroundWindow();
        return foreground != other.Get() && ZOrderOf(named).front() == foreground;
    });
    const auto nameOf = [&named](HWND window) -> std::string {
        for (const auto& [handle, name] : named)
            if (handle == window) return name;
        return "another window";
    };
    TSwitchOutcome outcome;
    outcome.Foreground = nameOf(GetForegroundWindow());
    for (HWND w : ZOrderOf(named)) outcome.Order += (outcome.Order.empty() ? "" : ", ") + nameOf(w);
    return outcome;
}

// The window that holds the user comes to the front with the main window
// it belongs to: above it, active, so that the main window, disabled while
// it is open, never covers it. With nothing open, the main window does.
TEST_F(UiFront, AnotherCopyBringsTheWindowTheUserWorksInAboveTheMainWindow) {
    struct Case {
        const char* what;
        // Opens the modal window as the user does; returns once it closed.
        std::function<void(TForm1&)> open;
        // The window that holds the user once it shows; null before.
        std::function<HWND()> holder;
        std::string order;  // expected, from the top down
    };
    bool deleteClicked = false;
    const Case cases[] = {
        {"the Delete URL question", [](TForm1& main) { main.ActionDeleteURL->Execute(); },
         ShownDialogBox, "box, main, another program"},
        {"the Restore file dialog", [](TForm1& main) { main.BarXItem28Click(nullptr); },
         ShownDialogBox, "box, main, another program"},
        {"Project properties", [](TForm1& main) { main.ActionKeywords->Execute(); },
         [] {
             TForm2* dialog = ShownForm<TForm2>();
             return dialog != nullptr ? dialog->Handle() : nullptr;
         },
         "form, main, another program"},
        {"a question over Project properties", [](TForm1& main) { main.ActionKeywords->Execute(); },
         [&deleteClicked]() -> HWND {
             TForm2* dialog = ShownForm<TForm2>();
             if (dialog == nullptr) return nullptr;
             if (!std::exchange(deleteClicked, true)) {
                 testing::ClickRow(*dialog->GtTree1, 0);
                 // Posted: the question's own loop runs outside this step.
                 PostMessageW(dialog->Button5->Handle(), BM_CLICK, 0, 0);
             }
             return ShownDialogBox();
         },
         "box, form, main, another program"},
        {"nothing", nullptr, nullptr, "main, another program"},
    };
    TForm1& main = StartInFront();
    core::SwitchAppMessage = RegisterWindowMessageW(core::SwitchAppMessageName);
    gui::TDesktopOverride system(gui::SystemDesktop());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deleteClicked = false;
        TSwitchOutcome outcome;
        const auto switchOver = [&] {
            std::vector<std::pair<HWND, std::string>> named = {{main.Handle(), "main"}};
            if (TForm2* dialog = ShownForm<TForm2>()) named.emplace_back(dialog->Handle(), "form");
            if (HWND box = ShownDialogBox()) named.emplace_back(box, "box");
            outcome = SwitchFromAnotherProgram(named);
        };
        if (c.open == nullptr) {
            switchOver();
        } else {
            HWND holder = nullptr;
            gt::TModalScript script({[&] {
                                         holder = c.holder();
                                         return holder != nullptr &&
                                                GetForegroundWindow() == holder;
                                     },
                                     [&] {
                                         switchOver();
                                         DismissModalWindows();
                                         return true;
                                     }},
                                    DismissModalWindows);
            c.open(main);
            EXPECT_FALSE(script.Failed()) << "step " << script.FailedStep() << " never came";
        }
        EXPECT_EQ(outcome.Order, c.order);
        EXPECT_EQ(outcome.Foreground, c.order.substr(0, c.order.find(','))) << "has the keys";
        ASSERT_TRUE(gt::PumpUntil([] { return ShownDialogBox() == nullptr; }));
        EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    }
}

// ---- the news page ----------------------------------------------------------------------------

// What the maker's server answers to the news request: a page of its own.
std::string NewsAnswer(const std::string& page) {
    return "HTTP/1.0 200 OK\r\nDate: Mon, 01 Jan 2024 10:00:00 GMT\r\nContent-Length: " +
           std::to_string(page.size()) + "\r\n\r\n" + page;
}

// Help > Latest News chosen while a news page that came late waits for the
// window to be at rest shows that page, and its wait ends there: the window
// at rest afterwards shows it no second time, nor does the next start.
TEST_F(UiFront, LatestNewsChosenWhileALatePageWaitsShowsItOnce) {
    core::testing::THeldMakerServer late(1, NewsAnswer("<p>Fresh news</p>"));
    core::testing::ScopedEnvironment environment;
    environment.Set(core::kMakerHostVariable, late.Host());
    TForm1& main = StartInFront();
    core::Options->NeedToShowNews = false;
    core::Options->SkipNews = false;
    // As a check ends with the news request still out: its answer is told
    // when it comes.
    core::StartNewsCheck();
    core::TellMakerAnswersWhenIn();

    // Every news window the user sees, closed as the user reads it.
    int newsShown = 0;
    int idlesAfterTheNews = 0;
    gui::TApplicationEvents reader(nullptr);
    reader.OnIdle = [&](runtime::TObject*, bool& idleDone) {
        TForm9* news = ShownForm<TForm9>();
        if (news == nullptr) {
            if (newsShown > 0) ++idlesAfterTheNews;
            return;
        }
        if (news->ModalResult() != gui::mrNone) return;
        ++newsShown;
        news->SetModalResult(gui::mrOk);
        idleDone = false;
    };

    toolbar::TBarXToolbar& menuBar = *main.BarXToolbar1;
    const gui::TRect help =
        testing::ItemOnScreen(menuBar.View(), menuBar, main.FindComponent("HelpMenu"));
    ASSERT_GT(help.Width(), 0);
    bool waiting = false;
    EXPECT_EQ(testing::RunInMenu([&] { gt::SendClick(testing::Middle(help)); },
                                 {[&] {
                                      if (testing::ShownPopup() == nullptr) return false;
                                      late.Release();
                                      return true;
                                  },
                                  [&] {
                                      // The page has come and waits for the
                                      // menu to close.
                                      if (core::MakerChecksOut()) return false;
                                      waiting = core::Options->NeedToShowNews && newsShown == 0;
                                      toolbar::TBarXPopupWindow& popup = *testing::ShownPopup();
                                      const gui::TRect item = testing::ItemOnScreen(
                                          popup.View(), popup,
                                          main.FindComponent("NewsfromTarvenixco1"));
                                      if (item.Width() == 0) return false;
                                      gt::SendClick(testing::Middle(item));
                                      return true;
                                  }}),
              "");
    ASSERT_TRUE(waiting);
    ASSERT_TRUE(gt::PumpUntil([&] { return idlesAfterTheNews > 1; }));
    EXPECT_EQ(newsShown, 1);
    EXPECT_FALSE(core::Options->NeedToShowNews);
    const runtime::TIniFile settings(data_.File("serplow.ini"));
    EXPECT_FALSE(settings.ReadBool("News", "NeedToShowNews", true)) << "waits for the next start";
    EXPECT_TRUE(fake_.MessageBoxes.empty());
}

}  // namespace
}  // namespace ui
