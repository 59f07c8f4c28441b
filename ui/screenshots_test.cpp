// Pictures of every window of the program as a user meets it, written into
// the build tree's "screenshots" folder for a person to look at: the first
// run, the main window empty and with keywords in Latin, Cyrillic, Greek
// and CJK script, a tool bar button's hint, every menu of its bar, both
// context menus, every dialog, the news with a page of headings, lists, a
// table, a picture aligned right and UTF-8 text, and the exception
// reporter's dialog in its detailed form. The program runs in this
// process, in the build tree's Wine prefix, the one "./build.sh run"
// starts it in. What is checked is only that each window showed something.

#include <gtest/gtest.h>

// The Windows headers as the class library has them, without the A/W macros
// that would rename the string lists' methods.
#include "gui/win.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/engines.h"
#include "core/options.h"
#include "core/state.h"
#include "crashreport/dialog/dialog_win.h"
#include "crashreport/pipeline/reporter.h"
#include "gui/application.h"
#include "gui/handles.h"
#include "gui/hints.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"
#include "runtime/strings.h"
#include "ui/about_form.h"
#include "ui/addurl_form.h"
#include "ui/first_run_form.h"
#include "ui/menu_test_support.h"
#include "ui/news_form.h"
#include "ui/options_form.h"
#include "ui/progress_form.h"
#include "ui/project_form.h"
#include "ui/project_progress_form.h"
#include "ui/signup_form.h"
#include "ui/ui_test_support.h"

namespace ui {
namespace {

namespace gt = gui::testing;
namespace fs = std::filesystem;
using testing::ItemOnScreen;
using testing::Middle;
using testing::ScreenRectOf;
using testing::ShownForm;
using testing::ShownPopup;
using testing::TIdleAction;
using testing::TScriptedDesktop;
using testing::TTempFolder;

// Space around a menu in its picture: its shadow and the entry it hangs from.
constexpr int kMenuMargin = 12;
// What each picture of the news page shows again of the one before it.
constexpr int kNewsOverlap = 40;

fs::path ShotsFolder() {
    return fs::path(SERPLOW_SCREENSHOTS_DIR);
}

// More than one colour: the picture shows something.
bool ShowsSomething(const gui::TBitmap& picture) {
    const uint32_t first = gt::PixelAt(picture, 0, 0);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (gt::PixelAt(picture, x, y) != first) return true;
    return false;
}

void Save(const gui::TBitmap& picture, const std::string& name) {
    fs::create_directories(ShotsFolder());
    gt::SavePng(picture, (ShotsFolder() / (name + ".png")).u16string());
}

// A window as the screen shows it, painted afresh.
void SaveWindow(HWND window, const std::string& name) {
    gt::Pump();
    const std::unique_ptr<gui::TBitmap> picture = gt::CaptureWindow(window);
    EXPECT_TRUE(ShowsSomething(*picture)) << name;
    Save(*picture, name);
}

// What the screen shows over `area` (a menu with its shadow).
void SaveScreen(const gui::TRect& area, const std::string& name) {
    gt::Pump();
    gui::TBitmap shot(area.Width(), area.Height());
    gui::TWindowDC screen(nullptr);
    BitBlt(shot.Canvas().Handle(), 0, 0, area.Width(), area.Height(), screen.Get(), area.Left,
           area.Top, SRCCOPY);
    GdiFlush();
    EXPECT_TRUE(ShowsSomething(shot)) << name;
    Save(shot, name);
}

// Keywords in four scripts, numbered to make fifty.
std::u16string ScriptKeyword(int k) {
    static const std::u16string kNames[] = {
        u"rank tracker",
        u"seo tools",
        u"\u043F\u0440\u043E\u0434\u0432\u0438\u0436\u0435\u043D\u0438\u0435 "
        u"\u0441\u0430\u0439\u0442\u0430",
        u"\u043F\u043E\u0438\u0441\u043A\u043E\u0432\u0430\u044F "
        u"\u043E\u043F\u0442\u0438\u043C\u0438\u0437\u0430\u0446\u0438\u044F",
        u"\u03B2\u03B5\u03BB\u03C4\u03B9\u03C3\u03C4\u03BF\u03C0\u03BF\u03AF\u03B7\u03C3\u03B7",
        u"\u03BC\u03B7\u03C7\u03B1\u03BD\u03AE "
        u"\u03B1\u03BD\u03B1\u03B6\u03AE\u03C4\u03B7\u03C3\u03B7"
        u"\u03C2",
        u"\u641C\u7D22\u5F15\u64CE\u4F18\u5316",
        u"\u691C\u7D22\u30A8\u30F3\u30B8\u30F3",
    };
    constexpr int kCount = sizeof kNames / sizeof kNames[0];
    return kNames[k % kCount] + u" " + runtime::AnsiToWide(std::to_string(k / kCount + 1));
}

// A news page of headings, lists, a table, a picture aligned right and
// text beyond the code page, in UTF-8.
constexpr const char* kNewsPage =
    "<html><head><meta charset=\"utf-8\"><title>News</title></head><body>\n"
    "<h1>Serplow 2.6 is out</h1>\n"
    "<p><img src=\"news_picture.bmp\" align=\"right\" width=\"96\" height=\"64\">"
    "The new version checks your keywords faster, keeps a backup of every project that "
    "loaded whole, and tells you why a check failed. The text of this paragraph runs beside "
    "the picture on its right and goes on below it once the picture ends.</p>\n"
    "<h2>What is new</h2>\n"
    "<ul><li>Checks run up to six keywords at once</li><li>Failures name the page and the "
    "proxy</li><li>Keyword import reads CSV files</li></ul>\n"
    "<ol><li>Download the new version</li><li>Close Serplow</li><li>Run the setup</li></ol>\n"
    "<h2>Positions this month</h2>\n"
    "<table border=\"1\" cellpadding=\"3\"><tr><th>Engine</th><th>Keywords</th><th>In the "
    "top 10</th></tr><tr><td>Google</td><td align=\"right\">120</td><td "
    "align=\"right\">37</td></tr><tr><td>Bing</td><td align=\"right\">80</td><td "
    "align=\"right\">29</td></tr></table>\n"
    "<h3>\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xC2\xB7 "
    "\xCE\x9D\xCE\xAD\xCE\xB1 \xC2\xB7 \xE6\x96\xB0\xE9\x97\xBB</h3>\n"
    "<p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
    "\xCE\xB3\xCE\xB5\xCE\xB9\xCE\xB1 \xCF\x83\xCE\xB1\xCF\x82, "
    "\xE4\xBD\xA0\xE5\xA5\xBD \xE2\x80\x94 caf\xC3\xA9, na\xC3\xAFve.</p>\n"
    "</body></html>\n";

class UiScreenshots : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::StartProgramLayers(); }
    void SetUp() override {
        desktop_ = std::make_unique<gui::TDesktopOverride>(fake_);
        SystemParametersInfoW(SPI_GETMENUANIMATION, 0, &animation_, 0);
        SystemParametersInfoW(SPI_SETMENUANIMATION, 0, nullptr, 0);
    }
    void TearDown() override {
        SystemParametersInfoW(SPI_SETMENUANIMATION, 0,
                              reinterpret_cast<void*>(static_cast<intptr_t>(animation_)), 0);
        testing::FreeProgram(windows_);
        desktop_.reset();
        core::EngineList.reset();
        core::CurrentEngine = nullptr;
    }

    TForm1& Start() {
        TForm1& main = testing::StartProgram(
            testing::WideFolders(testing::ProgramFolder(), data_.Path()), windows_);
        SetForegroundWindow(main.Handle());
        EXPECT_TRUE(gt::PumpUntil([&] { return GetForegroundWindow() == main.Handle(); }));
        return main;
    }

    // A started program whose site has fifty keywords in four scripts,
    // with their positions and results, one of them selected; its window
    // tall enough to show them all.
    TForm1& StartWithKeywords() {
        testing::WriteSettings(
            data_.Path(), {{"FirstRun", "0"},
                           {"Country", "Local"},
                           {"Lang", "English"},
                           {"SEFileName", testing::ProgramFolder() + "SearchEngines\\local.se"},
                           {"PosX", "40"},
                           {"PosY", "10"},
                           {"SizeX", "1000"},
                           {"SizeY", "1000"}});
        testing::BuildProject(1, 50, 10);
        core::TSite& site = *core::Sites->Items(0);
        for (int k = 0; k < site.Keywords.Count(); ++k)
            site.Keywords.Items(k)->Name = ScriptKeyword(k);
        testing::SaveBuiltProject(data_.Path());
        TForm1& main = Start();
        testing::ClickRow(*main.GtTree1, 2);
        return main;
    }

    // Runs `command`, whose modal dialog of class T is pictured as `name`
    // (after `prepare`, when given) and then cancelled.
    template <class T>
    void SaveDialog(const std::function<void()>& command, const std::string& name,
                    const std::function<void(T&)>& prepare = {}) {
        TIdleAction shot([] { return ShownForm<T>() != nullptr; },
                         [&] {
                             T& dialog = *ShownForm<T>();
                             if (prepare) prepare(dialog);
                             SaveWindow(dialog.Handle(), name);
                             dialog.SetModalResult(gui::mrCancel);
                         });
        command();
        EXPECT_TRUE(shot.Done()) << name;
    }

    // Opens a menu with `open`, pictures it with the space around it, and
    // leaves it with Escape: twice for a menu of the bar, whose first
    // Escape leaves the bar's entry selected.
    void SaveMenu(const std::function<void()>& open, const gui::TRect& from,
                  const std::string& name, bool ofTheBar) {
        testing::MenuSteps steps{
            [] { return ShownPopup() != nullptr; },
            [&] {
                const gui::TRect menu = ScreenRectOf(ShownPopup()->Handle());
                SaveScreen(gui::TRect{std::min(menu.Left, from.Left) - kMenuMargin,
                                      std::min(menu.Top, from.Top) - kMenuMargin,
                                      menu.Right + kMenuMargin, menu.Bottom + kMenuMargin},
                           name);
                gt::SendKeyPress(VK_ESCAPE);
                return true;
            },
            [] { return ShownPopup() == nullptr; },
        };
        if (ofTheBar) {
            steps.push_back([] {
                gt::SendKeyPress(VK_ESCAPE);
                return true;
            });
        }
        EXPECT_EQ(testing::RunInMenu(open, std::move(steps)), "") << name;
    }

    TTempFolder data_;
    TScriptedDesktop fake_;
    std::unique_ptr<gui::TDesktopOverride> desktop_;
    TProgramWindows windows_;
    BOOL animation_ = FALSE;
};

TEST_F(UiScreenshots, FirstStartAndTheEmptyWindow) {
    TIdleAction firstRun([] { return ShownForm<TForm11>() != nullptr; },
                         [] {
                             TForm11& dialog = *ShownForm<TForm11>();
                             SaveWindow(dialog.Handle(), "first_run");
                             dialog.Close();
                         });
    TForm1& main = Start();
    EXPECT_TRUE(firstRun.Done());
    SaveWindow(main.Handle(), "main_window_empty");
}

TEST_F(UiScreenshots, TheWindowWithKeywordsItsMenusAndItsLists) {
    TForm1& main = StartWithKeywords();
    SaveWindow(main.Handle(), "main_window_keywords");

    // A button's hint on the tool bar, whole in the font the prefix gives it.
    toolbar::TBarXToolbar& tools = *main.BarXToolbar2;
    const gui::TRect button =
        ItemOnScreen(tools.View(), tools, main.FindComponent("ToolButtonKeywords"));
    ASSERT_GT(button.Width(), 0);
    gui::THintWindow* hint = nullptr;
    EXPECT_TRUE(gt::HoverUntil(tools, tools.ScreenToClient(Middle(button)), [&] {
        hint = gui::Application->HintWindow();
        return hint != nullptr && hint->IsShowing() && hint->TextW() == u"Edit keywords";
    }));
    if (hint != nullptr && hint->IsShowing()) SaveWindow(hint->Handle(), "toolbar_hint");
    gui::Application->CancelHint();

    toolbar::TBarXToolbar& bar = *main.BarXToolbar1;
    for (const char* menu : {"ProjectMenu", "OptionsMenu", "HelpMenu"}) {
        const gui::TRect entry = ItemOnScreen(bar.View(), bar, main.FindComponent(menu));
        ASSERT_GT(entry.Width(), 0) << menu;
        SaveMenu([&] { gt::SendClick(Middle(entry)); }, entry,
                 std::string("menu_") + runtime::LowerCase(menu), true);
    }

    // A right click on a row's cell opens its list's menu.
    const auto contextMenu = [&](controls::tree::TGtTree& tree, int row, int column,
                                 const std::string& name) {
        testing::ClickRow(tree, row);
        const gui::TRect cell = testing::CellRect(tree, row, column);
        const gui::TPoint at = tree.View()->ClientToScreen({cell.Left + 5, Middle(cell).Y});
        SaveMenu([at] { gt::SendClick(at, runtime::mbRight); }, gui::BoundsRect(at.X, at.Y, 1, 1),
                 name, false);
    };
    contextMenu(*main.GtTree1, 4, 2, "menu_keyword_list");
    // A keyword with results.
    testing::ClickRow(*main.GtTree1, 2);
    ASSERT_GT(testing::RowCount(*main.GtTree2), 3);
    contextMenu(*main.GtTree2, 3, 1, "menu_result_list");
}

TEST_F(UiScreenshots, EveryDialog) {
    TForm1& main = StartWithKeywords();
    SaveDialog<TForm2>([&] { main.ActionKeywords->Execute(); }, "project_properties_keywords");
    SaveDialog<TForm2>([&] { main.ActionNotes->Execute(); }, "project_properties_notes");
    SaveDialog<TForm3>([&] { main.ActionAddURL->Execute(); }, "add_url");
    SaveDialog<TForm4>([&] { main.About1Click(nullptr); }, "about");
    SaveDialog<TForm5>([&] { main.ActionOptions->Execute(); }, "options");
    SaveDialog<TForm8>([&] { main.ActionRegisterWithGoogle->Execute(); }, "register_with_google");

    // The check's progress as a check that met failures leaves it.
    TForm6& progress = *windows_.Progress;
    progress.Show();
    for (int k = 0; k < 6; ++k) {
        const std::u16string name = ScriptKeyword(k);
        progress.KeywordDone(k % 3 == 2 ? name +
                                              u" - Failed: Unable to download "
                                              u"http://127.0.0.1:8080/search?q=" +
                                              name + u"&start=0: Connection refused"
                                        : name + u" - OK");
    }
    progress.ShowEnded({6, 2});
    SaveWindow(progress.Handle(), "check_progress");
    progress.Hide();

    // The loading dialog, as a project loads behind it.
    std::unique_ptr<TForm10> loading(&gui::NewForm<TForm10>(main));
    loading->SetProgress(40, 100);
    loading->Show();
    SaveWindow(loading->Handle(), "loading");
    loading.reset();
}

TEST_F(UiScreenshots, TheNewsPage) {
    TForm1& main = StartWithKeywords();
    TTempFolder temp;
    const std::u16string saved = core::TempDir;
    core::TempDir = runtime::AnsiToWide(temp.Path());
    gui::TBitmap picture(96, 64);
    gui::TCanvas& canvas = picture.Canvas();
    canvas.Brush().SetColor(gui::TColor(0x00C08040));
    canvas.FillRect({0, 0, 96, 64});
    canvas.Brush().SetColor(gui::TColor(0x0040C0F0));
    canvas.FillRect({12, 12, 84, 52});
    picture.SaveToFile(runtime::AnsiToWide(temp.File("news_picture.bmp")));
    testing::WriteFileBytes(temp.File("newsblock.txt"), kNewsPage);
    // The page in window heights, from its top to its end.
    int pictures = 0;
    TIdleAction shots([] { return ShownForm<TForm9>() != nullptr; },
                      [&] {
                          TForm9& news = *ShownForm<TForm9>();
                          html::ThtmlView& view = *news.htmlView1;
                          const int page = std::max(1, view.PaintPanel()->Height() - kNewsOverlap);
                          for (int top = 0; pictures == 0 || top < view.DocHeight() - kNewsOverlap;
                               top += page) {
                              view.ScrollTo(top);
                              SaveWindow(news.Handle(), "news_" + std::to_string(++pictures));
                          }
                          news.Close();
                      });
    main.NewsfromTarvenixco1Click(nullptr);
    EXPECT_TRUE(shots.Done());
    EXPECT_GT(pictures, 1) << "the page is longer than the window";
    core::TempDir = saved;
}

TEST_F(UiScreenshots, TheReportDialogInDetail) {
    TTempFolder reports;
    crashreport::InitExceptionReporting({runtime::AnsiToWide(reports.Path())});
    std::atomic<bool> done = false;
    bool pictured = false;
    std::thread user([&] {
        HWND dialog = nullptr;
        const auto waitFor = [&](const std::function<bool()>& condition) {
            for (int i = 0; i < 2000 && !done; ++i) {
                if (condition()) return true;
                Sleep(10);
            }
            return false;
        };
        if (waitFor([&] {
                dialog = crashreport::ShownReportDialog();
                return dialog != nullptr && crashreport::ReportDialogPainted();
            })) {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(crashreport::idDetails, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, crashreport::idDetails)));
            if (waitFor([&] { return IsWindowVisible(GetDlgItem(dialog, crashreport::idTabs)); })) {
                RedrawWindow(
                    dialog, nullptr, nullptr,
                    RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
                // The dialog's thread hands its painting over when it waits again.
                SendMessageW(dialog, WM_NULL, 0, 0);
                SendMessageW(dialog, WM_NULL, 0, 0);
                RECT r;
                GetWindowRect(dialog, &r);
                gui::TBitmap shot(r.right - r.left, r.bottom - r.top);
                gui::TWindowDC screen(nullptr);
                BitBlt(shot.Canvas().Handle(), 0, 0, shot.Width(), shot.Height(), screen.Get(),
                       r.left, r.top, SRCCOPY);
                GdiFlush();
                pictured = ShowsSomething(shot);
                Save(shot, "report_dialog_detailed");
            }
        }
        while (!done) {
            if (HWND open = crashreport::ShownReportDialog())
                PostMessageW(open, WM_COMMAND, MAKEWPARAM(crashreport::idOk, BN_CLICKED), 0);
            Sleep(20);
        }
    });
    try {
        throw runtime::EConvertError("'seven' is not a valid integer value");
    } catch (...) {
        (void)crashreport::ExceptionManager(std::current_exception());
    }
    done = true;
    user.join();
    crashreport::DoneExceptionReporting();
    EXPECT_TRUE(pictured);
}

}  // namespace
}  // namespace ui
