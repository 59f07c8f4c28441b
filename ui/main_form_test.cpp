// The main window under Wine, made as the program makes it, in a data
// folder of the test's own: the first start, a project of three sites, a
// project that cannot be read, close and start again, a save that fails, a
// close during a check, the window's placement, the single-instance answer,
// and a picture of the window for a person to look at.

#include <gtest/gtest.h>
// The common controls' header needs windows.h before it.
// clang-format off
#include <windows.h>
#include <oleacc.h>
#include <commctrl.h>
// clang-format on

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "codecs/zstream.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "controls/toolbar/themed/shadows_testing.h"
#include "controls/tree/treeview.h"
#include "core/engines.h"
#include "core/options.h"
#include "core/project_test_support.h"
#include "core/search.h"
#include "core/single_instance_win.h"
#include "core/soap_client.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "gui/screen.h"
#include "gui/testing.h"
#include "runtime/inifile.h"
#include "runtime/os/file_faults.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"
#include "runtime/strings.h"
#include "ui/addurl_form.h"
#include "ui/first_run_form.h"
#include "ui/links.h"
#include "ui/menu_test_support.h"
#include "ui/news_form.h"
#include "ui/options_form.h"
#include "ui/program_win.h"
#include "ui/progress_form.h"
#include "ui/project_form.h"
#include "ui/project_progress_form.h"
#include "ui/signup_form.h"
#include "ui/ui_test_support.h"

namespace ui {
namespace {

namespace gt = gui::testing;
using namespace std::literals;
using testing::CellRect;
using testing::ClickRow;
using testing::ItemOnScreen;
using testing::MadeUpKeyword;
using testing::MadeUpKeywordName;
using testing::MadeUpSite;
using testing::Middle;
using testing::RowBold;
using testing::RowCount;
using testing::RowText;
using testing::ScreenRectOf;
using testing::ShownForm;
using testing::ShownPopup;
using testing::TIdleAction;
using testing::TScriptedDesktop;
using testing::TTempFolder;

bool RowChecked(const controls::tree::TGtTree& tree, int row) {
    return testing::Row(tree, row).Checked();
}

class UiMain : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::StartProgramLayers(); }
    void SetUp() override { desktop_ = std::make_unique<gui::TDesktopOverride>(fake_); }
    void TearDown() override {
        Free();
        desktop_.reset();
        core::EngineList.reset();
        core::CurrentEngine = nullptr;
    }

    TProgramFolders Folders() const {
        return testing::WideFolders(testing::ProgramFolder(), data_.Path());
    }
    // Settings of a start that is not the first.
    void NotFirstStart(std::initializer_list<std::pair<const char*, std::string>> more = {}) {
        testing::WriteSettings(data_.Path(), {{"FirstRun", "0"},
                                              {"Country", "Local"},
                                              {"Lang", "English"},
                                              {"SEFileName", engineFile("local.se")}});
        testing::WriteSettings(data_.Path(), more);
    }
    static std::string engineFile(const std::string& name) {
        return testing::ProgramFolder() + "SearchEngines\\" + name;
    }
    // Makes the windows as the program does, and shows the main one.
    TForm1& Start() { return testing::StartProgram(Folders(), windows_); }
    void Close() { testing::CloseProgram(windows_); }
    void Free() { testing::FreeProgram(windows_); }
    std::string Settings(const char* name) const {
        const runtime::TIniFile ini(data_.File("serplow.ini"));
        return ini.ReadString("General", name, "");
    }

    TTempFolder data_;
    TScriptedDesktop fake_;
    std::unique_ptr<gui::TDesktopOverride> desktop_;
    TProgramWindows windows_;
};

// ---- the first start -----------------------------------------------------------------------

TEST_F(UiMain, FirstStartAsksForPreferencesOnce) {
    // Its values count however the dialog was closed.
    for (const bool closeBox : {false, true}) {
        TTempFolder data;
        const TProgramFolders folders = testing::WideFolders(testing::ProgramFolder(), data.Path());
        TIdleAction answer([] { return ShownForm<TForm11>() != nullptr; },
                           [closeBox] {
                               TForm11& dialog = *ShownForm<TForm11>();
                               EXPECT_GT(dialog.ComboBox1->Items()->Count(), 2);
                               EXPECT_EQ(dialog.ComboBox1->Text(), "USA (English)")
                                   << "the settings' engine is chosen";
                               dialog.SpinEdit1->SetValue(50);
                               dialog.ComboBox1->SelectEntry("Local (English)");
                               if (closeBox)
                                   PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
                               else
                                   gt::Click(*dialog.Button1);
                           });
        std::optional<TProgramWindows> made = CreateProgramWindows(folders);
        ASSERT_TRUE(made);
        windows_ = *made;
        EXPECT_TRUE(answer.Done());
        const core::TOptions& options = *core::Options;
        EXPECT_FALSE(options.FirstRun);
        EXPECT_EQ(options.SearchResults, 50);
        EXPECT_EQ(options.Country, "Local");
        EXPECT_EQ(options.Lang, "English");
        EXPECT_EQ(runtime::os::ExtractFileName(options.SEFileName), "local.se");
        ASSERT_NE(core::CurrentEngine, nullptr);
        EXPECT_EQ(core::CurrentEngine->Name, "Local");
        // Written at once.
        const runtime::TIniFile ini(data.File("serplow.ini"));
        EXPECT_EQ(ini.ReadString("General", "FirstRun", ""), "0");
        EXPECT_EQ(ini.ReadString("General", "SearchResults", ""), "50");

        TForm1& main = *windows_.Main;
        main.Show();
        gt::Pump();
        EXPECT_EQ(main.PageControl1->ActivePage(), main.TabSheet2) << "nothing to show yet";
        EXPECT_EQ(main.ComboBox1->Items()->Count(), 0);
        EXPECT_EQ(main.TopLabel->Text(),
                  "Top 50 results are shown. Click here to change the defaults.");
        EXPECT_EQ(main.StatusLink->Text(), MakerWebAddress);
        // The address fits its panel as the status bar draws it, at the
        // designed font and at a larger one (a larger screen setting): no
        // panel edge cuts it, and the panel is never narrower than designed.
        for (const int size : {main.StatusLink->Font()->Size(), 16}) {
            SCOPED_TRACE(size);
            main.StatusLink->Font()->SetSize(size);
            main.SetWidth(main.Width() + 1);
            gt::Pump();
            const gui::TRect first = main.StatusBar1->PanelRect(0);
            EXPECT_GT(main.StatusLink->Width(), 0);
            EXPECT_LT(main.StatusLink->Left() + main.StatusLink->Width(), first.Right)
                << "the panel edge cuts the address";
            EXPECT_GE(first.Width(), 150 - 2);
        }
        main.SetWidth(694);
        // The first start shows the window's designed size in the middle.
        const gui::TRect area = gui::Screen->WorkAreaFor(main.BoundsRect());
        EXPECT_EQ(main.Width(), 694);
        EXPECT_LE(std::abs(main.Left() - (area.Left + (area.Width() - 694) / 2)), 1);
        Free();

        // The second start asks nothing.
        bool asked = false;
        TIdleAction watch([] { return ShownForm<TForm11>() != nullptr; },
                          [&asked] {
                              asked = true;
                              ShownForm<TForm11>()->Close();
                          });
        made = CreateProgramWindows(folders);
        ASSERT_TRUE(made);
        windows_ = *made;
        windows_.Main->Show();
        gt::Pump();
        EXPECT_FALSE(asked);
        EXPECT_EQ(core::CurrentEngine->Name, "Local");
        Free();
    }
}

TEST_F(UiMain, FirstStartStoresATypedDepthWithinItsLimits) {
    // Escape has no Cancel button to reach: the dialog stays with what was
    // typed. Enter then confirms it, stored clamped.
    bool stayed = false;
    TIdleAction answer([] { return ShownForm<TForm11>() != nullptr; },
                       [&stayed] {
                           TForm11& dialog = *ShownForm<TForm11>();
                           dialog.SpinEdit1->SetFocus();
                           dialog.SpinEdit1->SelectAll();
                           gt::TypeText(u"20000", dialog.SpinEdit1);
                           gt::PressKey(VK_ESCAPE, {}, dialog.SpinEdit1);
                           gt::Pump();
                           stayed = dialog.Showing() && dialog.ModalResult() == gui::mrNone &&
                                    dialog.SpinEdit1->Text() == "20000";
                           gt::PressKey(VK_RETURN, {}, dialog.SpinEdit1);
                       });
    std::optional<TProgramWindows> made = CreateProgramWindows(Folders());
    ASSERT_TRUE(made);
    windows_ = *made;
    ASSERT_TRUE(answer.Done());
    EXPECT_TRUE(stayed) << "Escape closed the dialog or lost the text";
    EXPECT_EQ(core::Options->SearchResults, 10000);
    EXPECT_EQ(Settings("SearchResults"), "10000");
}

TEST_F(UiMain, NoEnginesEndsTheStartWithAMessage) {
    TTempFolder program;  // a program folder without "SearchEngines"
    const int forms = gui::Screen->FormCount();
    const std::optional<TProgramWindows> made =
        CreateProgramWindows(testing::WideFolders(program.Path(), data_.Path()));
    EXPECT_FALSE(made);
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].text,
              u"Unable to load search engines data. Please reinstall the application.");
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Serplow");
    EXPECT_EQ(fake_.MessageBoxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(gui::Screen->FormCount(), forms) << "no window is left";
    EXPECT_FALSE(runtime::os::FileExists(data_.File("serplow.ini"))) << "nothing is written";
    EXPECT_FALSE(core::Callbacks.GetGeometry);
}

// ---- a project -----------------------------------------------------------------------------

// The loading dialog's text each time it paints, while set.
thread_local std::string* t_loadingPainted = nullptr;

LRESULT CALLBACK WatchLoadingPaint(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_PAINT && t_loadingPainted != nullptr)
        if (auto* loading = dynamic_cast<TForm10*>(gui::TWinControl::FindControl(sent->hwnd)))
            *t_loadingPainted = loading->Label1->Text();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(UiMain, ProjectOfThreeSitesShowsItsKeywordsAndResults) {
    NotFirstStart({{"SizeX", "900"}, {"SizeY", "560"}, {"PosX", "60"}, {"PosY", "40"}});
    testing::BuildProject(3, 50, 10);
    testing::SaveBuiltProject(data_.Path());

    // The loading dialog shows while the project loads: it paints.
    std::string loadingText;
    t_loadingPainted = &loadingText;
    const gui::THookHandle watch(
        SetWindowsHookExW(WH_CALLWNDPROC, WatchLoadingPaint, nullptr, GetCurrentThreadId()));
    TForm1& main = Start();
    t_loadingPainted = nullptr;
    EXPECT_EQ(loadingText, "Loading... Please wait");
    EXPECT_EQ(ShownForm<TForm10>(), nullptr) << "and goes when it is loaded";

    EXPECT_TRUE(fake_.MessageBoxes.empty());
    EXPECT_EQ(main.PageControl1->ActivePage(), main.TabSheet1);
    ASSERT_EQ(main.ComboBox1->Items()->Count(), 3);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(main.ComboBox1->Items()->Strings(s), MadeUpSite(s));
    EXPECT_EQ(main.ComboBox1->ItemIndex(), 0);
    EXPECT_EQ(main.BoundsRect(), gui::BoundsRect(60, 40, 900, 560));

    // The first site's keywords, checked as they are active.
    controls::tree::TGtTree& keywords = *main.GtTree1;
    ASSERT_EQ(RowCount(keywords), 50);
    int active = 0;
    for (int k = 0; k < 50; ++k) {
        const core::TKeyword* keyword = core::Sites->Items(0)->Keywords.Items(k);
        const int row = testing::RowOf(keywords, keyword);
        ASSERT_GE(row, 0) << k;
        EXPECT_EQ(RowText(keywords, row, 0), MadeUpKeywordName(0, k));
        EXPECT_EQ(RowChecked(keywords, row), MadeUpKeyword(0, k).Active) << k;
        if (MadeUpKeyword(0, k).Active) ++active;
    }
    // Sorted by name, as the list sorts itself, without regard to case.
    for (int row = 1; row < 50; ++row)
        EXPECT_LE(
            runtime::WideCompareText(RowText(keywords, row - 1, 0), RowText(keywords, row, 0)), 0)
            << row;
    EXPECT_EQ(main.StatusBar1->Panels()->Items(1)->Text(),
              "Keywords: 50 | Checked: " + std::to_string(active));

    // A keyword's results, its site's own in bold.
    const auto keywordRow = [&](int s, int k) {
        return testing::RowOf(keywords, core::Sites->Items(s)->Keywords.Items(k));
    };
    ClickRow(keywords, keywordRow(0, 3));
    gt::Pump();
    EXPECT_EQ(main.PageControl2->ActivePage(), main.TabSheet3);
    controls::tree::TGtTree& results = *main.GtTree2;
    ASSERT_EQ(RowCount(results), 10);
    const int position = MadeUpKeyword(0, 3).Position;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(RowText(results, i, 0), runtime::AnsiToWide(std::to_string(i + 1)));
        EXPECT_EQ(RowBold(results, i), i + 1 == position) << i;
    }
    EXPECT_EQ(RowText(results, position - 1, 1),
              runtime::AnsiToWide("http://" + MadeUpSite(0) + "/page3"));
    // A keyword never checked has none.
    ClickRow(keywords, keywordRow(0, 6));
    gt::Pump();
    EXPECT_EQ(main.PageControl2->ActivePage(), main.TabSheet4);

    // Another site, chosen in the selector as the user does.
    HWND selector = main.ComboBox1->Handle();
    SendMessageW(selector, CB_SETCURSEL, 1, 0);
    SendMessageW(GetParent(selector), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(selector), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(selector));
    gt::Pump();
    EXPECT_EQ(core::CurrentSite, core::Sites->Items(1));
    EXPECT_EQ(RowCount(keywords), 50);
    EXPECT_GE(keywordRow(1, 0), 0);
    EXPECT_EQ(main.PageControl2->ActivePage(), main.TabSheet4) << "no keyword chosen yet";

    // A picture of the window for a person to look at.
    ClickRow(keywords, 2);
    keywords.SetFocus();
    gt::Pump();
    std::unique_ptr<gui::TBitmap> window = gt::CaptureWindow(main.Handle());
    gt::SavePng(*window, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/main_window.png"));
}

// Little-endian bytes of UTF-16 text.
std::string Utf16Bytes(std::u16string_view text) {
    std::string bytes;
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::string LengthField(uint32_t length) {
    return {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
            static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)};
}

// A project file of the newest format holding `text`.
std::string TaggedProject(std::u16string_view text) {
    return std::string(core::ProjectMagic2008) + LengthField(0) + Utf16Bytes(text);
}

// A file of a compressed format: `magic`, the length field, and `payload`
// compressed.
std::string PackedProject(std::string_view magic, uint32_t length, std::string_view payload) {
    runtime::TMemoryStream packed;
    codecs::TZCompressionStream deflater(packed);
    deflater.WriteBuffer(payload.data(), static_cast<int64_t>(payload.size()));
    deflater.Finish();
    return std::string(magic) + LengthField(length) +
           std::string(static_cast<const char*>(packed.Memory()),
                       static_cast<size_t>(packed.Size()));
}

// An earlier project that loads whole, as an automatic backup.
std::string EarlierProject() {
    return TaggedProject(
        u"<DocumentRoot><Sites><Site0><URL>\0b.example</URL></Site0></Sites></DocumentRoot>"s);
}

// What the user is told of a project cut short in this data folder, whose
// backup was kept.
std::u16string DamagedText(const TTempFolder& data, int sites) {
    core::TProjectLoadReport report;
    report.Incomplete = true;
    report.CompleteSites = sites;
    report.DamagedCopy = runtime::AnsiToWide(data.File("project.spj.damaged"));
    report.KeptBackup = runtime::AnsiToWide(data.File("project.spj.backup.kept"));
    return DamagedProjectText(runtime::AnsiToWide(data.File("project.spj")), report, {});
}

// Whether a message box said `text` on its own, as the program's error
// handling says an exception it did not expect.
bool SaidAlone(const gui::testing::TFakeDesktop& desktop, std::string_view text) {
    for (const auto& box : desktop.MessageBoxes)
        if (box.text.rfind(runtime::AnsiToWide(text), 0) == 0) return true;
    return false;
}

// A damaged project is never shown as an empty one nor written over: a
// start and a close leave the file byte for byte as it was, the file is
// kept aside at once and the backup kept, and the user is told where, with
// the load error, in one message.
TEST_F(UiMain, ProjectThatCannotBeReadIsNeitherShownNorSavedOver) {
    const std::string xml = Utf16Bytes(u"<Project><Sites/></Project>");
    const std::string backup = EarlierProject();
    struct Case {
        const char* what;
        std::string bytes;
        const char* said;
        // The load raised its error: the notice carries it, and nothing
        // else says it.
        bool raised;
    };
    for (const Case& c : {
             Case{"no project at all", "plain text, not a project", core::SProjectWrongFormat,
                  false},
             Case{"a damaged project (a keyword without its date)",
                  TaggedProject(u"<DocumentRoot><Sites><Site0><URL>a.example</URL><Keywords>"
                                u"<Keyword0></Keyword0></Keywords></Site0></Sites>"
                                u"</DocumentRoot>"),
                  "Error while loading project.", true},
             Case{"cut to its header", TaggedProject(u""), "The file holds no list of sites.",
                  true},
             Case{"no list of sites", TaggedProject(u"<DocumentRoot></DocumentRoot>"),
                  "The file holds no list of sites.", true},
             Case{"cut inside the first site",
                  TaggedProject(u"<DocumentRoot><Sites><Site0><URL>\0a.exa"s),
                  "Error while loading project.", true},
             Case{"compressed, length 0", PackedProject(core::ProjectMagic2007, 0, backup), "",
                  true},
             Case{"compressed, length 1", PackedProject(core::ProjectMagic2007, 1, backup), "",
                  true},
             Case{"oldest, length 0", PackedProject(core::ProjectMagic2004, 0, xml), "", true},
             Case{"oldest, length 1", PackedProject(core::ProjectMagic2004, 1, xml), "", true},
             Case{"oldest, length 2", PackedProject(core::ProjectMagic2004, 2, xml), "", true},
         }) {
        SCOPED_TRACE(c.what);
        TTempFolder data;
        testing::WriteSettings(data.Path(), {{"FirstRun", "0"}});
        testing::WriteFileBytes(data.File("project.spj"), c.bytes);
        testing::WriteFileBytes(data.File("project.spj.backup"), backup);
        fake_.MessageBoxes.clear();
        std::optional<TProgramWindows> made =
            CreateProgramWindows(testing::WideFolders(testing::ProgramFolder(), data.Path()));
        ASSERT_TRUE(made);
        windows_ = *made;
        windows_.Main->Show();
        gt::Pump();
        TForm1& main = *windows_.Main;
        EXPECT_FALSE(main.ProjectMaySave());
        EXPECT_EQ(core::Sites->Count(), 0);
        EXPECT_EQ(main.PageControl1->ActivePage(), main.TabSheet2);
        ASSERT_FALSE(fake_.MessageBoxes.empty());
        const std::u16string& notice = fake_.MessageBoxes.back().text;
        const std::u16string start = u"Serplow could not load its project file:\r\n" +
                                     runtime::AnsiToWide(data.File("project.spj")) + u"\r\n\r\n";
        EXPECT_EQ(notice.rfind(start, 0), 0u) << runtime::WideToAnsi(notice);
        if (c.raised) {
            EXPECT_NE(notice.find(runtime::AnsiToWide(c.said)), std::u16string::npos)
                << runtime::WideToAnsi(notice);
            EXPECT_FALSE(SaidAlone(fake_, "Error while loading project."))
                << "the load error is told in the notice only";
        } else {
            EXPECT_TRUE(fake_.Said(c.said));
        }
        EXPECT_NE(notice.find(u"A copy of the file as it is was kept as:\r\n" +
                              runtime::AnsiToWide(data.File("project.spj.damaged"))),
                  std::u16string::npos);
        EXPECT_NE(notice.find(u"is kept as:\r\n" +
                              runtime::AnsiToWide(data.File("project.spj.backup.kept"))),
                  std::u16string::npos);
        EXPECT_EQ(main.StatusBar1->Panels()->Items(1)->Text(), "Project not loaded");
        EXPECT_EQ(testing::ReadFileBytes(data.File("project.spj.damaged")), c.bytes);

        Close();
        EXPECT_EQ(testing::ReadFileBytes(data.File("project.spj")), c.bytes)
            << "the file is as it was";
        EXPECT_EQ(testing::ReadFileBytes(data.File("project.spj.backup.kept")), backup)
            << "the backup is kept";
        Free();
    }
}

// A project file the disk cannot read is not called damaged: the user is
// told it could not be read, nothing is kept aside of it, the backup is
// kept, and the close asks before it saves over the file.
TEST_F(UiMain, AProjectFileThatCannotBeReadIsLeftAsItIs) {
    NotFirstStart();
    testing::BuildProject(1, 2, 1);
    testing::SaveBuiltProject(data_.Path());
    const std::string project = data_.File("project.spj");
    const std::string good = testing::ReadFileBytes(project);
    testing::WriteFileBytes(data_.File("project.spj.backup"), EarlierProject());
    struct Faults {
        ~Faults() { runtime::os::SetFileFaults({}); }
    } faults;
    runtime::os::SetFileFaults({{runtime::AnsiToWide(project)}, {}});
    TForm1& main = Start();
    runtime::os::SetFileFaults({});
    EXPECT_FALSE(main.ProjectMaySave());
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    const std::u16string& notice = fake_.MessageBoxes[0].text;
    EXPECT_EQ(notice.rfind(u"Serplow could not read its project file:\r\n" +
                               runtime::AnsiToWide(project) + u"\r\nCannot read file ",
                           0),
              0u)
        << runtime::WideToAnsi(notice);
    EXPECT_NE(notice.find(u"is kept as:\r\n" +
                          runtime::AnsiToWide(data_.File("project.spj.backup.kept"))),
              std::u16string::npos);
    EXPECT_FALSE(runtime::os::FileExists(runtime::AnsiToWide(data_.File("project.spj.damaged"))));
    EXPECT_FALSE(runtime::os::FileExists(runtime::AnsiToWide(data_.File("debug.xml"))));

    core::Sites->Add(std::make_unique<core::TSite>("www.added.example"));
    fake_.MessageBoxes.clear();
    fake_.MessageBoxAnswers = {IDNO};
    Close();
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].text, CloseQuestion({.FileUnread = true}));
    EXPECT_EQ(testing::ReadFileBytes(project), good);
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj.backup.kept")), EarlierProject());
}

// Sites added after a failed load are saved at close; the damaged file
// stays in its copy, the last whole project in the kept backup.
TEST_F(UiMain, WorkAfterAFailedLoadIsSavedAndTheDamagedFileKept) {
    NotFirstStart();
    const std::string damaged = TaggedProject(u"<DocumentRoot><Sites><Site0><URL>\0gone"s);
    const std::string backup = EarlierProject();
    testing::WriteFileBytes(data_.File("project.spj"), damaged);
    testing::WriteFileBytes(data_.File("project.spj.backup"), backup);
    TForm1& main = Start();
    ASSERT_FALSE(main.ProjectMaySave());
    TIdleAction url([] { return ShownForm<TForm3>() != nullptr; },
                    [] {
                        TForm3& dialog = *ShownForm<TForm3>();
                        dialog.LabeledEdit1->SetText("www.new.example");
                        dialog.SetModalResult(gui::mrOk);
                    });
    TIdleAction keywords([] { return ShownForm<TForm2>() != nullptr; },
                         [] {
                             TForm2& dialog = *ShownForm<TForm2>();
                             dialog.SetKeywords({u"fresh keyword"});
                             dialog.SetModalResult(gui::mrOk);
                         });
    main.ActionAddURL->Execute();
    ASSERT_TRUE(url.Done());
    ASSERT_TRUE(keywords.Done());
    fake_.MessageBoxes.clear();
    Close();
    EXPECT_TRUE(fake_.MessageBoxes.empty()) << "the file was kept aside: nothing to ask";
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj.damaged")), damaged);
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj.backup.kept")), backup);
    // The save found no backup, and made one of the project it wrote.
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj.backup")),
              testing::ReadFileBytes(data_.File("project.spj")));
    Free();

    TForm1& again = Start();
    ASSERT_TRUE(again.ProjectMaySave());
    ASSERT_EQ(core::Sites->Count(), 1);
    EXPECT_EQ(core::Sites->Items(0)->URL, "www.new.example");
    EXPECT_EQ(core::Sites->Items(0)->Keywords.Items(0)->Name, u"fresh keyword");
}

// A file cut short shows the sites complete in it and tells so; the close
// saves them (with what was added), the file as it was kept aside.
TEST_F(UiMain, ACutProjectShowsItsCompleteSitesAndIsKeptAside) {
    NotFirstStart();
    testing::BuildProject(3, 4, 2);
    testing::SaveBuiltProject(data_.Path());
    const std::string whole = testing::ReadFileBytes(data_.File("project.spj"));
    const size_t site1 = whole.find(Utf16Bytes(u"</Site1>"));
    ASSERT_NE(site1, std::string::npos);
    const std::string cut = whole.substr(0, site1 + 40);
    testing::WriteFileBytes(data_.File("project.spj"), cut);
    const std::string backup = EarlierProject();
    testing::WriteFileBytes(data_.File("project.spj.backup"), backup);

    TForm1& main = Start();
    ASSERT_EQ(core::Sites->Count(), 2);
    EXPECT_EQ(main.ComboBox1->Items()->Count(), 2);
    EXPECT_EQ(main.PageControl1->ActivePage(), main.TabSheet1);
    EXPECT_EQ(RowCount(*main.GtTree1), 4);
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes.back().text, DamagedText(data_, 2));
    EXPECT_TRUE(main.ProjectMaySave());
    core::Sites->Items(1)->AddKeyword(u"added after the load");

    Close();
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj.damaged")), cut);
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj.backup.kept")), backup);
    Free();
    Start();
    ASSERT_EQ(core::Sites->Count(), 2);
    EXPECT_EQ(core::Sites->Items(1)->Keywords.Count(), 5);
    core::FinishProjectBackup();
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj.backup")),
              testing::ReadFileBytes(data_.File("project.spj")))
        << "the project being worked on is backed up again";
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj.backup.kept")), backup);
}

// The last whole project, the automatic backup, is kept under a name of
// its own at a damaged start or one without a project file, and no start
// after replaces it, while backups go on from the project worked on; the
// restore dialog of that start opens on it, and it restores.
TEST_F(UiMain, TheLastWholeProjectIsKeptByNameAndBackupsGoOn) {
    testing::BuildProject(2, 3, 2);
    struct Case {
        const char* what;
        // None: the file is gone (the user starting over).
        std::optional<std::string> damage;
        // What the user is told at the damaged start.
        const char* said;
    };
    TTempFolder made;
    testing::SaveBuiltProject(made.Path());
    const std::string good = testing::ReadFileBytes(made.File("project.spj"));
    const size_t site1 = good.find(Utf16Bytes(u"</Site1>"));
    ASSERT_NE(site1, std::string::npos);
    const std::string flipped = core::testing::FlippedProject2007(good.substr(29));
    ASSERT_FALSE(flipped.empty());
    for (const Case& c :
         {Case{"zeroed", std::string(4096, '\0'), core::SProjectWrongFormat},
          Case{"truncated", good.substr(0, site1 - 10), "The project file was cut short"},
          Case{"compressed, failing its checksum", flipped,
               "The project file is damaged: its compressed data fails its check."},
          Case{"missing", std::nullopt, "Serplow found no project file:"}}) {
        SCOPED_TRACE(c.what);
        TTempFolder data;
        testing::WriteSettings(data.Path(), {{"FirstRun", "0"}});
        const TProgramFolders folders = testing::WideFolders(testing::ProgramFolder(), data.Path());
        const std::string project = data.File("project.spj");
        const std::string backup = data.File("project.spj.backup");
        const std::string kept = data.File("project.spj.backup.kept");
        auto session = [&](const std::function<void(TForm1&)>& work) {
            testing::StartProgram(folders, windows_);
            work(*windows_.Main);
            Close();
            Free();
        };
        auto nothing = [](TForm1&) {};
        testing::WriteFileBytes(project, good);
        session(nothing);
        ASSERT_EQ(testing::ReadFileBytes(backup), good);

        if (c.damage)
            testing::WriteFileBytes(project, *c.damage);
        else
            ASSERT_TRUE(runtime::os::DeleteFile(runtime::AnsiToWide(project)));
        fake_.MessageBoxes.clear();
        fake_.FileDialogs.clear();
        session([](TForm1& main) {
            TIdleAction url([] { return ShownForm<TForm3>() != nullptr; },
                            [] {
                                ShownForm<TForm3>()->LabeledEdit1->SetText("www.added.example");
                                ShownForm<TForm3>()->SetModalResult(gui::mrOk);
                            });
            TIdleAction keywords([] { return ShownForm<TForm2>() != nullptr; },
                                 [] { ShownForm<TForm2>()->SetModalResult(gui::mrOk); });
            main.ActionAddURL->Execute();
            EXPECT_TRUE(url.Done());
            // The restore dialog, cancelled: it opens where the kept backup
            // is, on it, and shows every kept copy.
            main.BarXItem28Click(&main);
        });
        EXPECT_TRUE(fake_.Said(c.said));
        EXPECT_TRUE(fake_.Said(runtime::WideToAnsi(
            u"The automatic backup, " + KeptCopyText(runtime::AnsiToWide(kept)) +
            u", is kept as:\r\n" + runtime::AnsiToWide(kept))));
        if (!c.damage) {
            ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
            core::TProjectLoadReport report;
            report.KeptBackup = runtime::AnsiToWide(kept);
            EXPECT_EQ(fake_.MessageBoxes[0].text,
                      MissingProjectText(runtime::AnsiToWide(project), report));
        }
        ASSERT_EQ(fake_.FileDialogs.size(), 1u);
        const gui::TFileDialogRequest& request = fake_.FileDialogs[0];
        EXPECT_EQ(request.InitialDir, runtime::AnsiToWide(data.Path()));
        EXPECT_EQ(request.FileName, u"project.spj.backup.kept");
        EXPECT_NE(request.Filter.find(u"*.spj.*"), std::u16string::npos)
            << runtime::WideToAnsi(request.Filter);
        EXPECT_EQ(testing::ReadFileBytes(kept), good) << "the damaged start";
        EXPECT_NE(testing::ReadFileBytes(project), c.damage.value_or(""))
            << "the site added was saved";
        for (int start = 1; start <= 2; ++start) {
            session(nothing);
            core::FinishProjectBackup();
            EXPECT_EQ(testing::ReadFileBytes(backup), testing::ReadFileBytes(project))
                << "backed up again, start " << start;
            EXPECT_EQ(testing::ReadFileBytes(kept), good) << "start " << start;
        }

        fake_.FileDialogAnswers = {runtime::AnsiToWide(kept)};
        fake_.MessageBoxAnswers = {IDYES};
        session([](TForm1& main) { main.BarXItem28Click(&main); });
        EXPECT_EQ(testing::ReadFileBytes(project), good) << "restored, and saved as it was";
        EXPECT_EQ(testing::ReadFileBytes(kept), good);
    }
}

// A backup an earlier release held (a hold file beside it) is moved to its
// kept name at the first start, told once, and the hold removed; that
// start's whole load makes a new backup.
TEST_F(UiMain, ABackupAnEarlierReleaseHeldIsKeptByNameAndToldOnce) {
    NotFirstStart();
    testing::BuildProject(2, 3, 1);
    testing::SaveBuiltProject(data_.Path());
    const std::string project = data_.File("project.spj");
    const std::string backup = data_.File("project.spj.backup");
    const std::string kept = data_.File("project.spj.backup.kept");
    const std::string hold = data_.File("project.spj.backup.hold");
    testing::WriteFileBytes(backup, EarlierProject());
    testing::WriteFileBytes(hold, "Serplow found its project file damaged when it loaded it.\r\n");

    Start();
    ASSERT_EQ(core::Sites->Count(), 2);
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    core::TProjectLoadReport report;
    report.KeptBackup = runtime::AnsiToWide(kept);
    EXPECT_EQ(fake_.MessageBoxes[0].text, KeptBackupText(report));
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Information");
    Close();
    Free();
    EXPECT_EQ(testing::ReadFileBytes(kept), EarlierProject());
    EXPECT_EQ(testing::ReadFileBytes(backup), testing::ReadFileBytes(project));
    EXPECT_FALSE(runtime::os::FileExists(runtime::AnsiToWide(hold)));

    fake_.MessageBoxes.clear();
    Start();
    EXPECT_TRUE(fake_.MessageBoxes.empty()) << "told once";
}

// A second start on the same damaged project file, with nothing saved
// between, finds no backup: it names the newest one an earlier start kept,
// with what that copy is, and the restore opens on it.
TEST_F(UiMain, ASecondDamagedStartNamesTheNewestKeptBackup) {
    NotFirstStart();
    const std::string project = data_.File("project.spj");
    const std::string kept = data_.File("project.spj.backup.kept");
    testing::WriteFileBytes(project, std::string(4096, '\0'));
    testing::WriteFileBytes(data_.File("project.spj.backup"), EarlierProject());
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        fake_.MessageBoxes.clear();
        fake_.FileDialogs.clear();
        TForm1& main = Start();
        main.BarXItem28Click(&main);
        Close();
        Free();
        ASSERT_EQ(fake_.FileDialogs.size(), 1u);
        EXPECT_EQ(fake_.FileDialogs[0].FileName, u"project.spj.backup.kept");
        ASSERT_FALSE(fake_.MessageBoxes.empty());
        const std::u16string& notice = fake_.MessageBoxes.back().text;
        const std::u16string what = KeptCopyText(runtime::AnsiToWide(kept));
        EXPECT_NE(notice.find(what +
                              (start == 1 ? u", is kept as:\r\n"
                                          : u", was kept at an earlier start as:\r\n") +
                              runtime::AnsiToWide(kept)),
                  std::u16string::npos)
            << runtime::WideToAnsi(notice);
        EXPECT_EQ(notice.find(u"There is no"), std::u16string::npos) << runtime::WideToAnsi(notice);
    }
    EXPECT_EQ(KeptCopyText(runtime::AnsiToWide(kept)).rfind(u"the project as it was saved at ", 0),
              0u);
}

// A start that could neither read the project file nor keep the backup
// asks one question at close that names both; answered Yes, the unread
// file is moved aside before the project is saved in its place.
TEST_F(UiMain, TheCloseAsksOnceAboutEverythingTheStartCouldNotKeepSafe) {
    NotFirstStart();
    testing::BuildProject(1, 2, 1);
    testing::SaveBuiltProject(data_.Path());
    const std::string project = data_.File("project.spj");
    const std::string good = testing::ReadFileBytes(project);
    const std::string backup = data_.File("project.spj.backup");
    testing::WriteFileBytes(backup, EarlierProject());
    struct Faults {
        ~Faults() { runtime::os::SetFileFaults({}); }
    } faults;
    // The backup held by another program and no room for its copy.
    runtime::os::SetFileFaults(
        {.FailReads = {runtime::AnsiToWide(project)},
         .FailCreates = {runtime::AnsiToWide(data_.File("project.spj.backup.kept.saving"))},
         .Held = {runtime::AnsiToWide(backup)}});
    Start();
    runtime::os::SetFileFaults({});
    core::Sites->Add(std::make_unique<core::TSite>("www.added.example"));
    fake_.MessageBoxes.clear();
    fake_.MessageBoxAnswers = {IDYES};
    Close();
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    const std::u16string question = CloseQuestion({.FileUnread = true, .BackupNotKept = true});
    EXPECT_EQ(fake_.MessageBoxes[0].text, question);
    EXPECT_NE(question.find(u"could not be read"), std::u16string::npos);
    EXPECT_NE(question.find(u"automatic backup"), std::u16string::npos);
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj.unread")), good);
    EXPECT_NE(testing::ReadFileBytes(project).find(Utf16Bytes(u"www.added.example")),
              std::string::npos);
    EXPECT_EQ(testing::ReadFileBytes(backup), EarlierProject()) << "the backup as it was";
}

// A backup that cannot be made (no room for its copy) is told once, when
// the window is at rest, however often it fails in the session.
TEST_F(UiMain, ABackupThatCannotBeMadeIsToldOnce) {
    NotFirstStart();
    testing::BuildProject(1, 2, 1);
    testing::SaveBuiltProject(data_.Path());
    struct Faults {
        ~Faults() { runtime::os::SetFileFaults({}); }
    } faults;
    runtime::os::SetFileFaults(
        {.FailCreates = {runtime::AnsiToWide(data_.File("project.spj.backup.saving"))}});
    fake_.MessageBoxes.clear();
    Start();
    // The copy fails on a thread of its own, told once the window is at
    // rest after the failure.
    ASSERT_TRUE(gt::PumpUntil([&] { return !fake_.MessageBoxes.empty(); }));
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].text.rfind(
                  u"The automatic backup of the project could not be made:\r\nCannot copy ", 0),
              0u)
        << runtime::WideToAnsi(fake_.MessageBoxes[0].text);
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Error");
    Close();
    EXPECT_EQ(fake_.MessageBoxes.size(), 1u) << "told once";
}

// What a save or a restore that was killed left is gone at the next start.
TEST_F(UiMain, AStartRemovesWhatAKilledSaveLeft) {
    NotFirstStart();
    testing::BuildProject(1, 2, 1);
    testing::SaveBuiltProject(data_.Path());
    const std::string good = testing::ReadFileBytes(data_.File("project.spj"));
    testing::WriteFileBytes(data_.File("project.spj.saving"), "half a project");
    testing::WriteFileBytes(data_.File("project.spj.restoring"), "half a restore");
    Start();
    EXPECT_FALSE(runtime::os::FileExists(runtime::AnsiToWide(data_.File("project.spj.saving"))));
    EXPECT_FALSE(runtime::os::FileExists(runtime::AnsiToWide(data_.File("project.spj.restoring"))));
    EXPECT_EQ(core::Sites->Count(), 1);
    EXPECT_EQ(testing::ReadFileBytes(data_.File("project.spj")), good);
}

// ---- close and start again -------------------------------------------------------------------

TEST_F(UiMain, CloseSavesAndTheNextStartShowsTheSame) {
    NotFirstStart();
    testing::BuildProject(3, 50, 5);
    testing::SaveBuiltProject(data_.Path());
    TForm1& main = Start();
    controls::tree::TGtTree& keywords = *main.GtTree1;
    // The user unchecks the second keyword.
    ASSERT_TRUE(MadeUpKeyword(0, 1).Active);
    testing::ClickCheckBox(keywords,
                           testing::RowOf(keywords, core::Sites->Items(0)->Keywords.Items(1)));
    ASSERT_TRUE(gt::PumpUntil([&] { return !core::Sites->Items(0)->Keywords.Items(1)->Active; }));
    const std::string status = main.StatusBar1->Panels()->Items(1)->Text();
    EXPECT_EQ(status, "Keywords: 50 | Checked: 39");
    main.SetBounds(40, 30, 760, 480);
    keywords.SetWidth(260);
    gt::Pump();
    const std::string before = testing::ReadFileBytes(data_.File("project.spj"));

    Close();
    EXPECT_FALSE(main.Showing());
    EXPECT_EQ(core::Sites, nullptr) << "the sites go with the close";
    EXPECT_NE(testing::ReadFileBytes(data_.File("project.spj")), before);
    Free();
    EXPECT_EQ(Settings("PosX"), "40");
    EXPECT_EQ(Settings("SizeX"), "760");
    EXPECT_EQ(Settings("Splitter"), "260");

    TForm1& again = Start();
    EXPECT_EQ(again.BoundsRect(), gui::BoundsRect(40, 30, 760, 480));
    EXPECT_EQ(again.GtTree1->Width(), 260);
    const core::TKeywordList& kept = core::Sites->Items(0)->Keywords;
    EXPECT_FALSE(RowChecked(*again.GtTree1, testing::RowOf(*again.GtTree1, kept.Items(1))));
    EXPECT_TRUE(RowChecked(*again.GtTree1, testing::RowOf(*again.GtTree1, kept.Items(2))));
    EXPECT_EQ(again.StatusBar1->Panels()->Items(1)->Text(), status);
    EXPECT_EQ(again.ComboBox1->Items()->Count(), 3);
}

// The user closes the window: it leaves the screen before the project is
// written, and the progress dialog alone shows each stage of the save.
TEST_F(UiMain, CloseHidesTheWindowAtOnceAndSavesBehindTheProgressDialog) {
    NotFirstStart();
    testing::BuildProject(2, 40, 5);
    testing::SaveBuiltProject(data_.Path());
    TForm1& main = Start();
    ASSERT_TRUE(IsWindowVisible(main.Handle()));
    struct Stage {
        std::string text;
        bool mainVisible;
        std::string dialogText;
    };
    std::vector<Stage> stages;
    const std::function<void(const std::string&)> shown = core::Callbacks.StageText;
    core::Callbacks.StageText = [&](const std::string& text) {
        shown(text);
        TForm10* dialog = ShownForm<TForm10>();
        stages.push_back({text, IsWindowVisible(main.Handle()) != FALSE,
                          dialog != nullptr ? dialog->Label1->Text() : std::string()});
    };

    Close();
    const std::vector<std::string> expected = {"Preparing data for save... please wait",
                                               "Saving... please wait"};
    ASSERT_EQ(stages.size(), expected.size());
    for (size_t i = 0; i < stages.size(); ++i) {
        EXPECT_EQ(stages[i].text, expected[i]);
        EXPECT_FALSE(stages[i].mainVisible) << stages[i].text;
        EXPECT_EQ(stages[i].dialogText, expected[i]) << "shown in the progress dialog";
    }
    EXPECT_EQ(ShownForm<TForm10>(), nullptr) << "the dialog goes with the save";
    ASSERT_TRUE(core::LoadProject(runtime::AnsiToWide(data_.File("project.spj")),
                                  core::ProjectBackup::None));
    EXPECT_EQ(core::Sites->Count(), 2) << "the project was written whole";
}

// A user profile whose name the code page cannot spell: the settings and
// the project are read from it and written back to it.
TEST_F(UiMain, DataFolderOutsideTheCodePageKeepsSettingsAndProject) {
    const std::u16string data =
        runtime::AnsiToWide(data_.Path()) + u"\u041f\u0451\u0442\u0440 \u6771\u4eac\\";
    ASSERT_TRUE(runtime::os::ForceDirectories(data));
    {
        runtime::TIniFile ini(data + u"serplow.ini");
        for (const auto& [name, value] : {std::pair<const char*, std::string>{"FirstRun", "0"},
                                          {"Country", "Local"},
                                          {"Lang", "English"},
                                          {"SEFileName", engineFile("local.se")},
                                          {"PosX", "55"}})
            ini.WriteString("General", name, value);
    }
    testing::BuildProject(2, 6, 1);
    const core::CoreCallbacks callbacks = std::exchange(core::Callbacks, {});
    core::SaveProject(data + u"project.spj");
    core::Callbacks = callbacks;
    core::Sites.reset();
    core::WaitForReleasedProjects();

    std::optional<TProgramWindows> made =
        CreateProgramWindows({runtime::AnsiToWide(testing::ProgramFolder()), data});
    ASSERT_TRUE(made);
    windows_ = *made;
    windows_.Main->Show();
    gt::Pump();
    EXPECT_EQ(core::Options->PosX, 55);
    EXPECT_EQ(windows_.Main->StatusBar1->Panels()->Items(1)->Text().rfind("Keywords: 6 |", 0), 0u);
    EXPECT_TRUE(runtime::os::FileExists(data + u"project.spj.backup"));
    windows_.Main->SetBounds(70, 30, 760, 480);
    gt::Pump();
    Close();
    Free();
    EXPECT_EQ(runtime::TIniFile(data + u"serplow.ini").ReadString("General", "PosX", ""), "70");
    EXPECT_GT(runtime::os::FileSize(data + u"project.spj"), 0);
    // Nothing went beside it, to the name's lossy spelling.
    EXPECT_FALSE(runtime::os::FileExists(runtime::AnsiToWide(data_.Path()) + u"serplow.ini"));
}

TEST_F(UiMain, MaximizedWindowComesBackMaximizedOverItsNormalPlace) {
    NotFirstStart({{"PosX", "70"}, {"PosY", "50"}, {"SizeX", "720"}, {"SizeY", "420"}});
    TForm1& main = Start();
    main.SetWindowState(gui::wsMaximized);
    gt::Pump();
    ASSERT_TRUE(IsZoomed(main.Handle()));
    Close();
    Free();
    EXPECT_EQ(Settings("Maximized"), "1");
    EXPECT_EQ(Settings("PosX"), "70") << "the normal place, not the maximized one";
    EXPECT_EQ(Settings("SizeX"), "720");

    TForm1& again = Start();
    EXPECT_TRUE(IsZoomed(again.Handle()));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(again.Handle(), &placement);
    EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, 720);
}

TEST_F(UiMain, WindowOpensWholeOnAMonitorThatIsThere) {
    struct Case {
        int left, top, width, height;
    };
    for (const Case& c : {Case{5000, 200, 700, 400}, Case{-3000, -2000, 700, 400},
                          Case{100, 100, 9000, 7000}, Case{300, 900, 700, 400}}) {
        TTempFolder data;
        testing::WriteSettings(data.Path(), {{"FirstRun", "0"},
                                             {"PosX", std::to_string(c.left)},
                                             {"PosY", std::to_string(c.top)},
                                             {"SizeX", std::to_string(c.width)},
                                             {"SizeY", std::to_string(c.height)}});
        std::optional<TProgramWindows> made =
            CreateProgramWindows(testing::WideFolders(testing::ProgramFolder(), data.Path()));
        ASSERT_TRUE(made);
        windows_ = *made;
        windows_.Main->Show();
        gt::Pump();
        const gui::TRect r = windows_.Main->BoundsRect();
        const gui::TRect area = gui::Screen->WorkAreaFor(r);
        EXPECT_TRUE(r.Left >= area.Left && r.Top >= area.Top && r.Right <= area.Right &&
                    r.Bottom <= area.Bottom)
            << c.left << "," << c.top << " " << c.width << "x" << c.height;
        EXPECT_EQ(r.Width(), std::min(c.width, area.Width()));
        Free();
    }
}

// ---- failures at close ---------------------------------------------------------------------

TEST_F(UiMain, FailedSaveOffersToTryAgainOrToCloseWithoutSaving) {
    for (const int answer : {IDRETRY, IDCANCEL}) {
        TTempFolder data;
        testing::WriteSettings(data.Path(), {{"FirstRun", "0"}});
        std::optional<TProgramWindows> made =
            CreateProgramWindows(testing::WideFolders(testing::ProgramFolder(), data.Path()));
        ASSERT_TRUE(made);
        windows_ = *made;
        TForm1& main = *windows_.Main;
        main.Show();
        gt::Pump();
        core::Sites->Add(std::make_unique<core::TSite>("www.kept.example"));
        // A folder where the project file goes: the save cannot replace it.
        const std::string blocked = data.File("project.spj");
        ASSERT_TRUE(CreateDirectoryW(
            reinterpret_cast<const wchar_t*>(runtime::AnsiToWide(blocked).c_str()), nullptr));
        fake_.MessageBoxes.clear();
        fake_.MessageBoxAnswers = {answer};
        bool enabledWhileAsked = false;
        bool shownWhileAsked = false;
        fake_.OnMessageBox = [&](const gt::TFakeDesktop::MessageBoxCall& call) {
            enabledWhileAsked = main.Enabled();
            shownWhileAsked = IsWindowVisible(main.Handle()) != FALSE;
            EXPECT_EQ(call.caption, u"Error");
            EXPECT_EQ(call.flags, static_cast<UINT>(MB_RETRYCANCEL | MB_ICONERROR));
            // The user makes room before trying again.
            if (answer == IDRETRY)
                RemoveDirectoryW(
                    reinterpret_cast<const wchar_t*>(runtime::AnsiToWide(blocked).c_str()));
        };
        Close();
        fake_.OnMessageBox = nullptr;
        ASSERT_EQ(fake_.MessageBoxes.size(), 1u) << answer;
        EXPECT_TRUE(fake_.Said("Unable to save the project:"));
        EXPECT_TRUE(enabledWhileAsked) << "the window is usable while it asks";
        EXPECT_TRUE(shownWhileAsked) << "the window the close hid comes back to ask";
        EXPECT_FALSE(main.Showing()) << "the close goes on either way";
        if (answer == IDRETRY) {
            ASSERT_TRUE(runtime::os::FileExists(blocked));
            EXPECT_TRUE(core::LoadProject(runtime::AnsiToWide(blocked), core::ProjectBackup::None));
            ASSERT_EQ(core::Sites->Count(), 1);
            EXPECT_EQ(core::Sites->Items(0)->URL, "www.kept.example");
        } else {
            EXPECT_FALSE(runtime::os::FileExists(blocked)) << "nothing was saved";
        }
        Free();
    }
}

TEST_F(UiMain, ClosingDuringACheckStopsItBeforeSaving) {
    // The friendliest mode waits seconds before each request: the check
    // is still running when the window closes.
    NotFirstStart({{"HumanActivitySimulation", "3"}});
    testing::BuildProject(1, 8, 0);
    for (int k = 0; k < 8; ++k) core::Sites->Items(0)->Keywords.Items(k)->Active = true;
    testing::SaveBuiltProject(data_.Path());
    TForm1& main = Start();
    ASSERT_NE(core::CurrentEngine, nullptr);
    ASSERT_NE(core::CurrentSite, nullptr);
    gui::Application->SetMainForm(nullptr);
    // No news is fetched from the maker's host before the check.
    core::Options->NeedToShowNews = true;

    // The user closes the window once a worker runs: the close is taken
    // from the check's own message loop.
    bool posted = false;
    HWND window = main.Handle();
    std::function<void()> pending = core::Callbacks.ProcessPending;
    core::Callbacks.ProcessPending = [&posted, window, pending] {
        if (!posted && core::RunningThreads > 0)
            posted = PostMessageW(window, WM_CLOSE, 0, 0) != FALSE;
        pending();
    };
    const bool completed = core::CheckSite(*core::CurrentSite);
    ASSERT_TRUE(posted);
    EXPECT_FALSE(completed) << "the close ended the check";
    EXPECT_EQ(core::RunningThreads, 0) << "every worker ended before the sites went";
    EXPECT_FALSE(core::CheckRunning());
    EXPECT_FALSE(main.Showing());
    ASSERT_TRUE(core::LoadProject(runtime::AnsiToWide(data_.File("project.spj")),
                                  core::ProjectBackup::None));
    ASSERT_EQ(core::Sites->Count(), 1);
    EXPECT_EQ(core::Sites->Items(0)->Keywords.Count(), 8);
}

// ---- what the core reaches through the window ---------------------------------------------------

TEST_F(UiMain, CoreReachesTheWindowsSoapClientAndCheckLog) {
    NotFirstStart();
    TForm1& main = Start();
    ASSERT_NE(main.SoapClient(), nullptr);
    EXPECT_EQ(core::SoapClient(), main.SoapClient());

    // A news check that went wrong writes to the check's log; the bar
    // stays where the keywords have brought it.
    TForm6& progress = *windows_.Progress;
    progress.Show();
    gt::Pump();
    ASSERT_TRUE(core::Callbacks.KeywordDone);
    ASSERT_TRUE(core::Callbacks.LogLine);
    core::Callbacks.KeywordDone(u"keyword one - OK");
    const int position = progress.ProgressBar1->Position();
    core::Callbacks.LogLine(u"The version file holds no version");
    EXPECT_EQ(progress.ProgressBar1->Position(), position);
    EXPECT_EQ(progress.Memo1->TextW(),
              u"keyword one - OK\r\nThe version file holds no version\r\n");
    progress.Hide();

    Free();
    EXPECT_EQ(core::SoapClient(), nullptr) << "the client goes with the window";
}

// ---- the running copy ----------------------------------------------------------------------

TEST_F(UiMain, AnotherCopyBringsThisOneBack) {
    NotFirstStart();
    TForm1& main = Start();
    core::SwitchAppMessage = RegisterWindowMessageW(core::SwitchAppMessageName);
    ShowWindow(main.Handle(), SW_MINIMIZE);
    gt::Pump();
    ASSERT_TRUE(IsIconic(main.Handle()));
    SendMessageW(main.Handle(), core::SwitchAppMessage, 0, 0);
    gt::Pump();
    EXPECT_FALSE(IsIconic(main.Handle()));
    EXPECT_TRUE(gt::PumpUntil([&] { return GetForegroundWindow() == main.Handle(); }));
    core::SwitchAppMessage = 0;
}

// ---- the keyword tree's menu and checks ------------------------------------------------------

TEST_F(UiMain, KeywordMenuFollowsTheSelection) {
    NotFirstStart();
    TForm1& main = Start();
    // Without a site the menu does not open.
    EXPECT_THROW(main.PopupMenu1Popup(nullptr), runtime::EAbort);
    Free();

    testing::BuildProject(1, 5, 0);
    core::Sites->Items(0)->Keywords.Items(0)->Active = false;
    core::Sites->Items(0)->Keywords.Items(1)->Active = true;
    testing::SaveBuiltProject(data_.Path());
    TForm1& shown = Start();
    controls::tree::TGtTree& keywords = *shown.GtTree1;
    shown.PopupMenu1Popup(nullptr);
    EXPECT_FALSE(shown.CheckItem->Enabled()) << "nothing selected";

    ClickRow(keywords, 0);
    shown.PopupMenu1Popup(nullptr);
    EXPECT_TRUE(shown.CheckItem->Enabled());
    EXPECT_EQ(shown.CheckItem->Caption(), u"Check");
    EXPECT_EQ(shown.CheckItem->ImageIndex(), 2);
    shown.CheckItem->Click();
    EXPECT_TRUE(RowChecked(keywords, 0));
    EXPECT_TRUE(core::Sites->Items(0)->Keywords.Items(0)->Active);

    shown.PopupMenu1Popup(nullptr);
    EXPECT_EQ(shown.CheckItem->Caption(), u"Uncheck");
    EXPECT_EQ(shown.CheckItem->ImageIndex(), 8);
    shown.ActionUncheckAll->Execute();
    EXPECT_EQ(shown.StatusBar1->Panels()->Items(1)->Text(), "Keywords: 5 | Checked: 0");
    shown.ActionCheckAll->Execute();
    EXPECT_EQ(shown.StatusBar1->Panels()->Items(1)->Text(), "Keywords: 5 | Checked: 5");
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(core::Sites->Items(0)->Keywords.Items(k)->Active);
    // The result menu opens only over results.
    EXPECT_THROW(shown.PopupMenu2Popup(nullptr), runtime::EAbort);
}

// The window holds what its layout promises: the toolbar library's menu
// bar and tool bar in two docks, the items, separators, submenus and
// control items of every menu and bar, two context menus, the PNG lists,
// and the switcher with the flat OfficeXP look; no platform menu bar.
TEST_F(UiMain, LayoutHoldsTheToolbarLibrarysBarsAndMenus) {
    NotFirstStart();
    TForm1& main = Start();
    std::map<std::string, int> counts;
    for (int i = 0; i < main.ComponentCount(); ++i) ++counts[main.Components(i)->ClassName()];
    EXPECT_EQ(counts["TBarXItem"], 33);
    EXPECT_EQ(counts["TBarXSeparatorItem"], 10);
    EXPECT_EQ(counts["TBarXSubmenuItem"], 3);
    EXPECT_EQ(counts["TBarControlItem"], 2);
    EXPECT_EQ(counts["TBarXDock"], 2);
    EXPECT_EQ(counts["TBarXToolbar"], 2);
    EXPECT_EQ(counts["TBarXPopupMenu"], 2);
    EXPECT_EQ(counts["TBarXImageList"], 2);
    EXPECT_EQ(counts["TBarXLabel"], 1);
    EXPECT_EQ(GetMenu(main.Handle()), nullptr);

    toolbar::TBarXToolbar& menuBar = *main.BarXToolbar1;
    EXPECT_TRUE(menuBar.MenuBar());
    EXPECT_TRUE(menuBar.ProcessShortCuts());
    EXPECT_TRUE(menuBar.FullSize());
    EXPECT_FALSE(menuBar.CloseButton());
    EXPECT_EQ(menuBar.ShrinkMode(), toolbar::tbsmWrap);
    std::vector<std::u16string> entries;
    for (int i = 0; i < menuBar.Items()->Count(); ++i)
        entries.push_back(menuBar.Items()->Items(i)->Caption());
    EXPECT_EQ(entries, (std::vector<std::u16string>{u"&Project", u"&Options", u"&Help"}));
    const auto* tutorial = dynamic_cast<toolbar::TBarXItem*>(main.FindComponent("SEOTutorialItem"));
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->FontSettings()->Bold(), toolbar::tsTrue);
    const auto* help = dynamic_cast<toolbar::TBarXItem*>(main.FindComponent("OnlineHelpItem"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->ShortCut(), 112);

    toolbar::TBarXToolbar& bar = *main.BarXToolbar2;
    EXPECT_TRUE(bar.ShowHint());
    EXPECT_EQ(bar.Images(), main.ImageList32);
    EXPECT_EQ(bar.Items()->Count(), 10);
    const auto* label = dynamic_cast<toolbar::TBarControlItem*>(bar.Items()->Items(0));
    const auto* selector = dynamic_cast<toolbar::TBarControlItem*>(bar.Items()->Items(1));
    ASSERT_TRUE(label != nullptr && selector != nullptr);
    EXPECT_EQ(label->Control(), main.BarXLabel1);
    EXPECT_EQ(selector->Control(), main.ComboBox1);
    EXPECT_EQ(main.BarXLabel1->Caption(), u"Site URL");
    EXPECT_EQ(main.BarXLabel1->Margins()->Left(), 4);
    const auto* gap = dynamic_cast<toolbar::TBarXSeparatorItem*>(bar.Items()->Items(8));
    ASSERT_NE(gap, nullptr);
    EXPECT_TRUE(gap->Blank());
    EXPECT_EQ(gap->Size(), 30);
    for (int i : {2, 4, 5, 7, 9})
        EXPECT_TRUE(bar.Items()->Items(i)->Options().Contains(toolbar::tboShowHint)) << i;

    EXPECT_EQ(main.GtTree1->PopupMenu(), main.BarXPopupMenu1);
    EXPECT_EQ(main.GtTree2->PopupMenu(), main.BarXPopupMenu2);
    EXPECT_EQ(main.BarXPopupMenu1->Items()->Count(), 10);
    EXPECT_EQ(main.BarXPopupMenu2->Items()->Count(), 4);
    EXPECT_EQ(main.BarXSwitcher1->Theme(), "OfficeXP");
    EXPECT_EQ(main.BarXSwitcher1->FlatMenuStyle(), toolbar::fmsEnable);
}

// The tool bar's label fits its caption once it has a window: on the
// screen its client area holds ink darker than the bar behind it.
TEST_F(UiMain, SiteUrlLabelShowsItsCaptionBesideTheSiteSelector) {
    NotFirstStart();
    TForm1& main = Start();
    gt::Pump();
    toolbar::TBarXLabel& label = *main.BarXLabel1;
    ASSERT_TRUE(label.HandleAllocated());
    ASSERT_TRUE(IsWindowVisible(label.Handle()));
    ASSERT_GT(label.Height(), 0);
    RECT client{}, window{};
    GetClientRect(label.Handle(), &client);
    MapWindowPoints(label.Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    GetWindowRect(main.Handle(), &window);
    const std::unique_ptr<gui::TBitmap> picture = gt::CaptureWindow(main.Handle());
    const auto lightness = [&](int x, int y) {
        const uint32_t c = gt::PixelAt(*picture, x - window.left, y - window.top);
        return static_cast<int>((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF));
    };
    // The top left corner lies within the left margin, on the bar.
    const int back = lightness(client.left, client.top);
    int ink = 0;
    for (int y = client.top; y < client.bottom; ++y)
        for (int x = client.left; x < client.right; ++x)
            if (lightness(x, y) + 96 < back) ++ink;
    EXPECT_GT(ink, 20);

    // It stands in the middle of the bar's row, beside the site selector's
    // middle: the row is laid out again once the label has its height.
    const gui::TRect selector = ScreenRectOf(main.ComboBox1->Handle());
    const int labelMiddle = (client.top + client.bottom) / 2;
    EXPECT_LE(std::abs(labelMiddle - (selector.Top + selector.Bottom) / 2), 1);
    const gui::TRect bar = ScreenRectOf(main.BarXToolbar2->Handle());
    EXPECT_GT(client.top - bar.Top, 4) << "not at the bar's top";
}

// The layout's image strips are the images draw_images.py draws (written
// beside them in the build tree as 32-bit BMP strips, side by side and
// bottom-up), and the menus and the tool bar show those lists.
TEST_F(UiMain, ImageListsHoldTheDrawnImages) {
    NotFirstStart();
    TForm1& main = Start();
    struct Case {
        toolbar::TBarXImageList* list;
        const runtime::TComponent* shown;
        const char* file;
        int size, count;
    };
    auto le32 = [](const std::string& bytes, size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= uint32_t(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
        return value;
    };
    for (const Case& c :
         {Case{main.ImageList16, main.BarXToolbar1->Images(), "menu16.bmp", 16, 11},
          Case{main.ImageList32, main.BarXToolbar2->Images(), "toolbar32.bmp", 32, 5}}) {
        const std::string bmp =
            testing::ReadFileBytes(std::string(SERPLOW_BINARY_DIR) + "/images/" + c.file);
        ASSERT_GT(bmp.size(), 54u) << c.file;
        ASSERT_EQ(le32(bmp, 18), uint32_t(c.size * c.count)) << c.file;
        ASSERT_EQ(le32(bmp, 22), uint32_t(c.size)) << c.file;
        const uint32_t pixels = le32(bmp, 10);
        ASSERT_EQ(bmp.size(), pixels + size_t(c.size) * c.size * c.count * 4) << c.file;
        auto drawn = [&](int image, int x, int y) {
            return le32(bmp, pixels + (size_t(c.size - 1 - y) * c.size * c.count +
                                       size_t(image) * c.size + x) *
                                          4);
        };

        ASSERT_EQ(c.list->Width(), c.size) << c.file;
        ASSERT_EQ(c.list->Height(), c.size) << c.file;
        ASSERT_EQ(c.list->Count(), c.count) << c.file;
        const toolbar::TDIB32& strip = c.list->Strip().Strip();
        int differing = 0;
        for (int image = 0; image < c.count; ++image)
            for (int y = 0; y < c.size; ++y)
                for (int x = 0; x < c.size; ++x)
                    if (strip.Pixel(x, image * c.size + y) != drawn(image, x, y)) ++differing;
        EXPECT_EQ(differing, 0) << c.file << ": pixels unlike the drawn images";

        EXPECT_EQ(c.shown, c.list) << c.file;
    }
    EXPECT_EQ(main.BarXPopupMenu1->Images(), main.ImageList16);
}

// A header click orders the keywords by that column, a second click the
// other way; keywords not found (and without a best place) come after every
// place found.
TEST_F(UiMain, HeaderClicksSortKeywordsByEachColumn) {
    NotFirstStart();
    struct Keyword {
        const char16_t* name;
        int32_t position, best;
        double date;
    };
    const Keyword made[] = {{u"delta", 5, 5, 45003},
                            {u"Alpha", 0, 3, 45001},
                            {u"charlie", 2, 0, 45002.6},
                            {u"bravo", 9, 1, 0}};
    testing::BuildProject(1, 0, 0);
    core::TSite& site = *core::Sites->Items(0);
    for (const Keyword& k : made) {
        core::TKeyword& keyword = site.AddKeyword(k.name);
        keyword.Position = k.position;
        keyword.Best = k.best;
        keyword.Date = k.date;
    }
    testing::SaveBuiltProject(data_.Path());
    TForm1& main = Start();
    controls::tree::TGtTree& keywords = *main.GtTree1;
    const auto order = [&] {
        std::u16string names;
        for (int row = 0; row < RowCount(keywords); ++row)
            names += RowText(keywords, row, 0).substr(0, 1);
        return names;
    };
    struct Case {
        int column;
        const char16_t* first;
        const char16_t* second;
    };
    // The first click on a column sorts it ascending, whichever way the
    // column before went; the second click reverses it.
    EXPECT_EQ(order(), u"Abcd") << "sorted by name from the start";
    for (const Case& c : {Case{0, u"Abcd", u"dcbA"}, Case{1, u"cdbA", u"Abdc"},
                          Case{2, u"bAdc", u"cdAb"}, Case{3, u"bAcd", u"dcAb"}}) {
        testing::ClickHeader(keywords, c.column);
        EXPECT_EQ(order(), c.first) << "column " << c.column;
        testing::ClickHeader(keywords, c.column);
        EXPECT_EQ(order(), c.second) << "column " << c.column;
    }
    // Sorted rows still carry their own keywords.
    for (int row = 0; row < RowCount(keywords); ++row)
        EXPECT_EQ(KeywordOf(&testing::Row(keywords, row))->Name, RowText(keywords, row, 0));
}

// With its sort arrow shown every caption of the keyword list stays whole:
// each section holds its caption's extent with the 6 pixels before it, 3
// between it and the 9-pixel arrow and 4 after the arrow.
TEST_F(UiMain, SortArrowLeavesEveryKeywordCaptionWhole) {
    NotFirstStart();
    testing::BuildProject(1, 3, 0);
    testing::SaveBuiltProject(data_.Path());
    TForm1& main = Start();
    controls::tree::TGtTree& keywords = *main.GtTree1;
    controls::tree::TCustomGtHeader& header = *keywords.Header();
    for (int column = 0; column < keywords.HeaderSections()->Count(); ++column) {
        testing::ClickHeader(keywords, column);
        const controls::tree::TGtHeaderSection& section =
            *keywords.HeaderSections()->GetSection(column);
        std::unique_ptr<gui::TBitmap> picture = gt::PaintControl(header);
        // The arrow's pixels: clearly darker or lighter than the face beside
        // the caption, on both of the triangle's slopes and its base (a
        // white slope on a light themed face is not in sight).
        const int centre = header.Height() / 2;
        const auto grey = [](uint32_t p) {
            return (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
        };
        const int face = static_cast<int>(grey(gt::PixelAt(*picture, section.Left() + 3, centre)));
        int arrow = 0;
        for (int y = centre - 4; y <= centre + 4; ++y)
            for (int x = section.Left() + section.Width() - 13;
                 x < section.Left() + section.Width() - 4; ++x)
                if (std::abs(static_cast<int>(grey(gt::PixelAt(*picture, x, y))) - face) >= 48)
                    ++arrow;
        EXPECT_GE(arrow, 15) << "the sort arrow of column " << column;
        picture->Canvas().Font().Assign(header.Font());
        const int caption = picture->Canvas().TextExtent(section.Text()).Width;
        EXPECT_GE(section.Width(), 6 + caption + 3 + 9 + 4)
            << runtime::WideToUtf8(section.Text()) << " is cut short by its arrow";
    }
    std::unique_ptr<gui::TBitmap> window = gt::CaptureWindow(main.Handle());
    gt::SavePng(*window, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) +
                                             "/keyword_header_sorted.png"));
}

// The window's panes at every size: a keyword list widened while the
// window is maximised gives way when it is restored, so that the results
// pane and the list's own scroll bar stay in sight; at the smallest window
// the "No results" message starts with its heading whole. The pictures of
// each state are kept in the build tree.
TEST_F(UiMain, KeywordListAndResultsPaneFitTheWindowAtEverySize) {
    NotFirstStart({{"PosX", "40"}, {"PosY", "30"}, {"SizeX", "760"}, {"SizeY", "480"}});
    testing::BuildProject(1, 50, 10);
    testing::SaveBuiltProject(data_.Path());
    TForm1& main = Start();
    gt::Pump();
    const auto save = [&](const char* name) {
        gt::Pump();
        gt::SavePng(*gt::CaptureWindow(main.Handle()),
                    runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/" + name));
    };
    controls::tree::TGtTree& keywords = *main.GtTree1;
    const auto panesFit = [&] {
        // The list, its scroll bar included, ends inside its page, and the
        // results pane keeps the splitter's smallest width.
        EXPECT_LE(keywords.Left() + keywords.Width(), main.TabSheet1->ClientWidth());
        EXPECT_GE(main.Panel1->Width(), main.Splitter1->MinSize() - main.Splitter1->Width());
        EXPECT_TRUE(keywords.VertBarVisible());
    };
    panesFit();
    save("main_window_50_keywords.png");

    main.SetWindowState(gui::wsMaximized);
    gt::Pump();
    // Widened as a drag of the splitter does.
    keywords.SetWidth(main.Panel3->Width() - main.Splitter1->MinSize() - 40);
    gt::Pump();
    save("main_window_maximized_wide_list.png");
    main.SetWindowState(gui::wsNormal);
    gt::Pump();
    panesFit();
    save("main_window_restored_after_wide_list.png");

    // The smallest window, with the "No results" message.
    main.SetBounds(main.Left(), main.Top(), 100, 100);
    main.PageControl2->SetActivePage(main.TabSheet4);
    gt::Pump();
    EXPECT_GE(main.Panel4->Top(), 0);
    EXPECT_GE(main.Panel4->Left(), 0);
    panesFit();
    save("main_window_smallest_no_results.png");
}

// A click with Shift held, as the key state and the message both say.
// On the Best cell, or on the keyword's text.
void ShiftClickRow(controls::tree::TGtTree& tree, int row, bool onText = false) {
    const gui::TRect cell = CellRect(tree, row, onText ? 0 : 2);
    const controls::tree::TGtSpan text = tree.MainCellLayout(&testing::Row(tree, row)).Text;
    const int x = onText ? (text.Left + text.Right) / 2 - tree.LeftPosition() : cell.Left + 5;
    const LPARAM at = gui::PointToLParam({x, (cell.Top + cell.Bottom) / 2});
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = 0x80;
    SetKeyboardState(state);
    const HWND view = tree.View()->Handle();
    PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at);
    PostMessageW(view, WM_LBUTTONUP, MK_SHIFT, at);
    gt::Pump();
    state[VK_SHIFT] = 0;
    SetKeyboardState(state);
}

// The keyword list behaves as the platform's lists do: Shift extends the
// selection from the last plain click, with the pointer and with End;
// typed letters find a keyword; Delete offers to delete the selected
// keywords; the selection greys while another control has the focus; the
// hover underline leaves the row the pointer has left.
TEST_F(UiMain, KeywordListSelectsFindsAndDeletesLikeThePlatformsLists) {
    NotFirstStart();
    testing::BuildProject(1, 0, 0);
    core::TSite& site = *core::Sites->Items(0);
    for (const char16_t* name : {u"alpha", u"bravo", u"charlie", u"delta", u"echo"})
        site.AddKeyword(name);
    testing::SaveBuiltProject(data_.Path());
    TForm1& main = Start();
    controls::tree::TGtTree& keywords = *main.GtTree1;
    controls::tree::TGtTreeView& view = *keywords.View();
    const auto selected = [&] {
        std::u16string out;
        for (int row = 0; row < RowCount(keywords); ++row)
            if (testing::Row(keywords, row).Selected())
                out += RowText(keywords, row, 0).substr(0, 1);
        return runtime::WideToUtf8(out);
    };
    const auto focused = [&] {
        const controls::tree::TGtTreeItem* item = keywords.ItemFocused();
        return item != nullptr ? runtime::WideToUtf8(item->Text()) : std::string();
    };

    ClickRow(keywords, 1);
    EXPECT_EQ(selected(), "b");
    ShiftClickRow(keywords, 3);
    EXPECT_EQ(selected(), "bcd");
    // On the keyword itself too.
    ShiftClickRow(keywords, 2, true);
    EXPECT_EQ(selected(), "bc");
    gt::PressKey(VK_END, {runtime::ssShift}, &view);
    EXPECT_EQ(selected(), "bcde");
    EXPECT_EQ(focused(), "echo");

    ClickRow(keywords, 0);
    gt::TypeText(u"ch", &view);
    EXPECT_EQ(focused(), "charlie");
    // The highlight moves with the found keyword, and the results follow.
    EXPECT_EQ(selected(), "c");
    EXPECT_EQ(core::CurrentKeyword, core::Sites->Items(0)->Keywords.Items(2));

    // The hover underline follows the pointer and leaves with it; only the
    // keyword's own text is underlined, never the Position, Best and Date
    // cells, which a pointer leaving the row does not repaint.
    const auto middle = [&](int row) {
        const gui::TRect cell = CellRect(keywords, row, 0);
        return gui::TPoint{cell.Right - 10, (cell.Top + cell.Bottom) / 2};
    };
    const auto ownerCells = [&] {
        std::unique_ptr<gui::TBitmap> shot = gt::PaintControl(keywords);
        std::vector<uint32_t> pixels;
        const gui::TRect first = CellRect(keywords, 1, 1), last = CellRect(keywords, 1, 3);
        for (int y = first.Top; y < first.Bottom; ++y)
            for (int x = first.Left; x < last.Right; ++x)
                pixels.push_back(gt::PixelAt(*shot, view.Left() + x, view.Top() + y));
        return pixels;
    };
    const std::vector<uint32_t> cold = ownerCells();
    gt::MouseMove(view, middle(1));
    EXPECT_EQ(view.HotItem(), &testing::Row(keywords, 1));
    EXPECT_EQ(ownerCells(), cold) << "the hot row's Position, Best and Date cells";
    gt::MouseMove(view, middle(2));
    EXPECT_EQ(view.HotItem(), &testing::Row(keywords, 2));
    gt::MouseMove(*main.ComboBox1, {5, 5});
    EXPECT_EQ(view.HotItem(), nullptr);

    // Greyed without the focus, away from the keyword's text.
    ClickRow(keywords, 1);
    const auto keywordCell = [&] {
        auto shot = gt::PaintControl(keywords);
        const gui::TRect cell = CellRect(keywords, 1, 0);
        return gt::PixelAt(*shot, view.Left() + cell.Right - 4,
                           view.Top() + (cell.Top + cell.Bottom) / 2);
    };
    const uint32_t focusedColour = keywordCell();
    main.ComboBox1->SetFocus();
    gt::Pump();
    const uint32_t unfocusedColour = keywordCell();
    EXPECT_NE(unfocusedColour, focusedColour);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(unfocusedColour,
              uint32_t{GetRValue(face)} << 16 | uint32_t{GetGValue(face)} << 8 | GetBValue(face));

    // Delete asks first, then deletes the selected keywords.
    view.SetFocus();
    ClickRow(keywords, 3);
    ShiftClickRow(keywords, 4);
    fake_.MessageBoxes.clear();
    fake_.MessageBoxAnswers = {IDYES};
    gt::PressKey(VK_DELETE, {}, &view);
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Confirm");
    EXPECT_EQ(core::Sites->Items(0)->Keywords.Count(), 3);
    EXPECT_EQ(RowCount(keywords), 3);
}

// What a position cell shows: the ink of its number, of its change arrow
// and of the difference, each in its own stretch of the cell.
struct TPositionCell {
    int NumberWidth = 0, DifferenceWidth = 0;  // 0: nothing drawn there
    bool GreyNumber = false;
    int ArrowInk = 0, Green = 0, Red = 0;
};

TPositionCell ReadPositionCell(const gui::TBitmap& picture, const gui::TRect& cell) {
    // The row's own colour, where nothing is drawn: the cell's last pixels.
    const uint32_t paper = gt::PixelAt(picture, cell.Right - 3, cell.Top + 2);
    TPositionCell read;
    const auto span = [&](int from, int to, auto&& look) {
        int first = -1, last = -1;
        for (int x = from; x < to; ++x)
            for (int y = cell.Top + 1; y < cell.Bottom - 1; ++y) {
                const uint32_t p = gt::PixelAt(picture, x, y);
                if (p == paper) continue;
                if (first < 0) first = x;
                last = x;
                look(p);
            }
        return first < 0 ? 0 : last - first + 1;
    };
    int darkest = 255;
    read.NumberWidth = span(cell.Left + 1, cell.Left + 33, [&](uint32_t p) {
        darkest = std::min(darkest, static_cast<int>(p & 0xFF));
    });
    read.GreyNumber = darkest >= 0x90;
    span(cell.Left + 33, cell.Left + 49, [&](uint32_t p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        ++read.ArrowInk;
        if (g > r + 60 && g > b + 40) ++read.Green;
        if (r > g + 60 && r > b + 60) ++read.Red;
    });
    read.DifferenceWidth = span(cell.Left + 49, cell.Right - 4, [](uint32_t) {});
    return read;
}

// Each keyword's Position cell shows its place (or a grey "--"), the arrow
// of its move (green up, red down, grey level) once it has a best place,
// and how far it moved: read from the painted pixels, the numbers by
// their extents in the list's font.
TEST_F(UiMain, PositionCellsShowThePlaceTheMoveAndItsSize) {
    NotFirstStart();
    enum Arrow { None, Up, Level, Down };
    struct Case {
        const char16_t* name;
        int32_t position, last, best;
        const char16_t* number;
        Arrow arrow;
        const char16_t* difference;  // nullptr: none drawn
    };
    const Case cases[] = {
        {u"a moved up", 3, 27, 3, u"3", Up, u"24"},
        {u"b stayed", 15, 15, 15, u"15", Level, u"0"},
        {u"c fell", 100, 3, 3, u"100", Down, u"97"},
        {u"d not found", 0, 4, 4, u"--", Down, nullptr},
        {u"e found at last", 12, 0, 12, u"12", Up, nullptr},
        {u"f never checked", 0, 0, 0, u"--", None, nullptr},
    };
    testing::BuildProject(1, 0, 0);
    core::TSite& site = *core::Sites->Items(0);
    for (const Case& c : cases) {
        core::TKeyword& keyword = site.AddKeyword(c.name);
        keyword.Position = c.position;
        keyword.LastPosition = c.last;
        keyword.Best = c.best;
        keyword.Date = c.best > 0 ? 45000 : 0;
    }
    testing::SaveBuiltProject(data_.Path());
    TForm1& main = Start();
    controls::tree::TGtTree& keywords = *main.GtTree1;
    std::unique_ptr<gui::TBitmap> picture = gt::PaintControl(*keywords.View());
    gui::TCanvas& measure = picture->Canvas();
    measure.Font().SetName("Microsoft Sans Serif");
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
        const Case& c = cases[k];
        const int row = testing::RowOf(keywords, core::Sites->Items(0)->Keywords.Items(k));
        ASSERT_GE(row, 0);
        const TPositionCell read = ReadPositionCell(*picture, CellRect(keywords, row, 1));
        const std::string name = runtime::WideToUtf8(c.name);
        measure.Font().SetSize(8);
        EXPECT_NEAR(read.NumberWidth, measure.TextExtent(c.number).Width, 2) << name;
        EXPECT_EQ(read.GreyNumber, c.position == 0) << name;
        EXPECT_EQ(read.ArrowInk > 10, c.arrow != None) << name;
        EXPECT_EQ(read.Green > 10, c.arrow == Up) << name;
        EXPECT_EQ(read.Red > 10, c.arrow == Down) << name;
        measure.Font().SetSize(7);
        EXPECT_NEAR(read.DifferenceWidth,
                    c.difference != nullptr ? measure.TextExtent(c.difference).Width : 0, 2)
            << name;
    }
}

TEST(MainWindowTest, ArrowsShowEachMove) {
    struct Case {
        int32_t position, last;
        int arrow;
    };
    for (const Case& c : {Case{3, 7, 1}, Case{5, 5, 2}, Case{9, 3, 0}, Case{0, 4, 0}, Case{4, 0, 1},
                          Case{0, 0, 0}}) {
        core::TKeyword keyword(u"k");
        keyword.Position = c.position;
        keyword.LastPosition = c.last;
        EXPECT_EQ(ChangeArrow(keyword), c.arrow) << c.position << " after " << c.last;
    }
}

// ---- the dialogs the commands open -----------------------------------------------------------

// Writes a picture of a shown dialog into the build tree.
void SaveDialogPicture(gui::TForm& dialog, const std::string& name) {
    gt::Pump();
    std::unique_ptr<gui::TBitmap> picture = gt::CaptureWindow(dialog.Handle());
    gt::SavePng(*picture, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/" + name));
}

TEST_F(UiMain, EnterAndEscapeInTheDepthEditCloseThePreferences) {
    NotFirstStart({{"SearchResults", "20"}});
    TForm1& main = Start();
    // Enter confirms what was typed, within the limits.
    TIdleAction enter([] { return ShownForm<TForm5>() != nullptr; },
                      [] {
                          TForm5& dialog = *ShownForm<TForm5>();
                          dialog.SpinEdit1->SetFocus();
                          dialog.SpinEdit1->SelectAll();
                          gt::TypeText(u"20000", dialog.SpinEdit1);
                          gt::PressKey(VK_RETURN, {}, dialog.SpinEdit1);
                      });
    main.ActionOptions->Execute();
    ASSERT_TRUE(enter.Done());
    EXPECT_EQ(core::Options->SearchResults, 10000);

    TIdleAction escape([] { return ShownForm<TForm5>() != nullptr; },
                       [] {
                           TForm5& dialog = *ShownForm<TForm5>();
                           dialog.SpinEdit1->SetFocus();
                           dialog.SpinEdit1->SelectAll();
                           gt::TypeText(u"500", dialog.SpinEdit1);
                           gt::PressKey(VK_ESCAPE, {}, dialog.SpinEdit1);
                       });
    main.ActionOptions->Execute();
    ASSERT_TRUE(escape.Done());
    EXPECT_EQ(core::Options->SearchResults, 10000) << "cancelled";
}

TEST_F(UiMain, PreferencesChangeTheSettingsTheEngineAndTheStatusLineOnOkOnly) {
    NotFirstStart({{"SearchResults", "20"}});
    TForm1& main = Start();
    ASSERT_NE(core::CurrentEngine, nullptr);
    EXPECT_EQ(core::CurrentEngine->Country, "Local");

    // Cancel keeps everything.
    TIdleAction cancel([] { return ShownForm<TForm5>() != nullptr; },
                       [] {
                           TForm5& dialog = *ShownForm<TForm5>();
                           dialog.SpinEdit1->SetAsInteger(70);
                           gt::Click(*dialog.Button2);
                       });
    main.ActionOptions->Execute();
    EXPECT_TRUE(cancel.Done());
    EXPECT_EQ(core::Options->SearchResults, 20);

    TIdleAction ok([] { return ShownForm<TForm5>() != nullptr; },
                   [] {
                       TForm5& dialog = *ShownForm<TForm5>();
                       EXPECT_EQ(dialog.ComboBox1->Text(), "Local (English)");
                       EXPECT_EQ(dialog.SpinEdit1->GetAsInteger(), 20);
                       dialog.SpinEdit1->SetAsInteger(30);
                       dialog.ComboBox1->SelectEntry("USA (English)");
                       dialog.LabeledEdit2->SetText("proxy.example");
                       dialog.LabeledEdit1->SetText("3128");
                       dialog.ComboBox2->SetItemIndex(2);
                       gt::Pump();
                       SaveDialogPicture(dialog, "options_dialog.png");
                       gt::Click(*dialog.Button1);
                   });
    main.ActionOptions->Execute();
    ASSERT_TRUE(ok.Done());
    const core::TOptions& options = *core::Options;
    EXPECT_EQ(options.SearchResults, 30);
    EXPECT_EQ(options.Country, "USA");
    EXPECT_EQ(options.ProxyHost, "proxy.example");
    EXPECT_EQ(options.HumanActivitySimulation, 2);
    EXPECT_EQ(runtime::os::ExtractFileName(options.SEFileName), "google_usa.se");
    ASSERT_NE(core::CurrentEngine, nullptr);
    EXPECT_EQ(core::CurrentEngine->Country, "USA");
    // Written at once.
    EXPECT_EQ(Settings("SearchResults"), "30");
    EXPECT_EQ(Settings("ProxyPort"), "3128");
    EXPECT_EQ(main.TopLabel->Text(),
              "Top 30 results are shown. Click here to change the defaults.");
}

// The link to the defaults keeps right of the keyword counts' panel at every
// width of the window, also when a larger screen setting widens the panels
// before it: a narrow window shows less of its text.
TEST_F(UiMain, TopLabelKeepsClearOfTheKeywordCounts) {
    NotFirstStart();
    TForm1& main = Start();
    core::Options->SearchResults = 1000;
    main.StatusLink->Font()->SetSize(16);
    main.Show();
    for (const int width : {1000, main.Constraints()->MinWidth(), 1000}) {
        main.SetWidth(width);
        gt::Pump();
        SCOPED_TRACE(width);
        EXPECT_TRUE(main.TopLabel->Text().starts_with("Top 1000")) << main.TopLabel->Text();
        EXPECT_GE(main.TopLabel->Left(), main.StatusBar1->PanelRect(1).Right)
            << main.TopLabel->Text() << " covers the keyword counts";
        if (width == 1000) {
            EXPECT_EQ(main.TopLabel->Text(),
                      "Top 1000 results are shown. Click here to change the defaults.");
        }
    }
}

TEST_F(UiMain, LatestNewsShowsTheKeptPageElseTheNewsTextElseSaysThereIsNone) {
    NotFirstStart();
    TForm1& main = Start();
    TTempFolder temp;
    std::u16string savedTemp = std::exchange(core::TempDir, runtime::AnsiToWide(temp.Path()));
    struct TRestore {
        std::u16string dir;
        ~TRestore() { core::TempDir = dir; }
    } restore{savedTemp};

    // Neither: no window, but the user is told.
    core::Options->NewsText.clear();
    TIdleAction none([] { return ShownForm<TForm9>() != nullptr; },
                     [] { ShownForm<TForm9>()->Close(); });
    main.NewsfromTarvenixco1Click(nullptr);
    EXPECT_FALSE(none.Done());
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].text, runtime::AnsiToWide(SNoNews));
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Information");

    std::string shown;
    auto readAndClose = [&shown] {
        TForm9& news = *ShownForm<TForm9>();
        shown = testing::ShownText(*news.htmlView1);
        news.Close();
    };
    core::Options->NewsText = "<p>News of the last check</p>";
    {
        TIdleAction read([] { return ShownForm<TForm9>() != nullptr; }, readAndClose);
        main.NewsfromTarvenixco1Click(nullptr);
        EXPECT_TRUE(read.Done());
        EXPECT_EQ(shown, "News of the last check");
    }

    testing::WriteFileBytes(temp.File("newsblock.txt"),
                            "<h1>Serplow news</h1><p>Version 2.6 is out: <a "
                            "href=\"http://www.tarvenixco.example/download\">download it</a>.</p>");
    {
        TIdleAction click([] { return ShownForm<TForm9>() != nullptr; },
                          [&shown] {
                              TForm9& news = *ShownForm<TForm9>();
                              shown = testing::ShownText(*news.htmlView1);
                              SaveDialogPicture(news, "news_window.png");
                              EXPECT_TRUE(testing::ClickText(*news.htmlView1, "download"));
                              news.Close();
                          });
        main.NewsfromTarvenixco1Click(nullptr);
        EXPECT_TRUE(click.Done());
    }
    EXPECT_EQ(shown, "Serplow news\nVersion 2.6 is out: download it.");
    ASSERT_EQ(fake_.ShellCalls.size(), 1u);
    EXPECT_EQ(fake_.ShellCalls[0].target, u"http://www.tarvenixco.example/download");

    // What a check brings is shown the same way.
    TIdleAction read([] { return ShownForm<TForm9>() != nullptr; }, readAndClose);
    main.ShowNews("<p>After a check</p>");
    EXPECT_TRUE(read.Done());
    EXPECT_EQ(shown, "After a check");
}

TEST_F(UiMain, RegisterWithGoogleOpensTheSignUpPage) {
    NotFirstStart();
    TForm1& main = Start();
    TIdleAction press([] { return ShownForm<TForm8>() != nullptr; },
                      [] { gt::Click(*ShownForm<TForm8>()->Button1); });
    main.ActionRegisterWithGoogle->Execute();
    EXPECT_TRUE(press.Done());
    ASSERT_EQ(fake_.ShellCalls.size(), 1u);
    EXPECT_EQ(fake_.ShellCalls[0].target, runtime::AnsiToWide(kSoapSignUpPage));
}

// ---- the menus and bars, driven like a user ------------------------------------------------

namespace {

using Steps = testing::MenuSteps;

// What the screen shows over `area`, with the menus' shadows beside it.
void SaveScreen(const gui::TRect& area, const std::string& name) {
    gui::TBitmap shot(area.Width(), area.Height());
    gui::TWindowDC screen(nullptr);
    BitBlt(shot.Canvas().Handle(), 0, 0, area.Width(), area.Height(), screen.Get(), area.Left,
           area.Top, SRCCOPY);
    GdiFlush();
    gt::SavePng(shot, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/" + name));
}

// The text put on the clipboard as Unicode text, without its terminating zero.
std::u16string ClipboardUnicode(const gt::TFakeDesktop& desktop) {
    if (desktop.ClipboardSet) return desktop.ClipboardWide;
    const auto it = desktop.ClipboardBlocks.find(CF_UNICODETEXT);
    if (it == desktop.ClipboardBlocks.end()) return u"<none>";
    std::u16string text(it->second.size() / 2, u'\0');
    std::memcpy(text.data(), it->second.data(), text.size() * 2);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

}  // namespace

class UiMainDriven : public UiMain {
  protected:
    void SetUp() override {
        UiMain::SetUp();
        SystemParametersInfoW(SPI_GETMENUANIMATION, 0, &animation_, 0);
        SystemParametersInfoW(SPI_SETMENUANIMATION, 0, nullptr, 0);
    }
    void TearDown() override {
        SystemParametersInfoW(SPI_SETMENUANIMATION, 0,
                              reinterpret_cast<void*>(static_cast<intptr_t>(animation_)), 0);
        gt::SendMouseMove({2, 2});
        gt::Pump();
        UiMain::TearDown();
    }
    // The window started on a project of one site with `keywords` keywords,
    // in front with the keyword tree focused.
    TForm1& StartInFront(int keywords) {
        NotFirstStart();
        if (keywords >= 0) {
            testing::BuildProject(1, keywords, 3);
            testing::SaveBuiltProject(data_.Path());
        }
        TForm1& main = Start();
        SetForegroundWindow(main.Handle());
        EXPECT_TRUE(gt::PumpUntil([&] { return GetForegroundWindow() == main.Handle(); }));
        if (main.GtTree1->CanFocus()) main.GtTree1->View()->SetFocus();
        gt::Pump();
        return main;
    }
    // Runs the steps inside the menu loop that `open` starts; the watchdog
    // closes the menu when they do not finish.
    void RunInMenu(const std::function<void()>& open, Steps steps) {
        EXPECT_EQ(testing::RunInMenu(open, std::move(steps)), "");
    }
    // A right click on the keyword row, the row selected first.
    void RightClickRow(TForm1& main, int row) {
        ClickRow(*main.GtTree1, row);
        const gui::TRect cell = CellRect(*main.GtTree1, row, 2);
        gt::SendClick(
            main.GtTree1->View()->ClientToScreen({cell.Left + 5, (cell.Top + cell.Bottom) / 2}),
            runtime::mbRight);
    }

    BOOL animation_ = FALSE;
};

// Search's action is recorded through its links, so no dialog of its own
// opens: the action must find the menu gone when it runs.
TEST_F(UiMainDriven, ProjectOpensAtItsEntryAndSearchRunsOnceItHasClosed) {
    TForm1& main = StartInFront(3);
    toolbar::TBarXToolbar& menuBar = *main.BarXToolbar1;
    const gui::TRect entry =
        ItemOnScreen(menuBar.View(), menuBar, main.FindComponent("ProjectMenu"));
    ASSERT_GT(entry.Width(), 0);
    int searches = 0;
    bool menuGone = false;
    main.ActionSearch->SetOnExecute([&](runtime::TObject*) {
        ++searches;
        menuGone = ShownPopup() == nullptr;
    });
    gui::TRect popup;
    RunInMenu([&] { gt::SendClick(Middle(entry)); },
              {[&] {
                   toolbar::TBarXPopupWindow* shown = ShownPopup();
                   if (shown == nullptr) return false;
                   popup = ScreenRectOf(shown->Handle());
                   return true;
               },
               [&] {
                   gt::Pump();
                   SaveScreen(gui::TRect{popup.Left - 8, entry.Top - 8, popup.Right + 12,
                                         popup.Bottom + 12},
                              "main_window_project_menu.png");
                   return true;
               },
               [&] {
                   toolbar::TBarXPopupWindow& shown = *ShownPopup();
                   const gui::TRect search =
                       ItemOnScreen(shown.View(), shown, main.FindComponent("SearchItem"));
                   if (search.Width() == 0) return false;
                   gt::SendClick(Middle(search));
                   return true;
               }});
    // Joined: the menu hangs from the entry's lower edge, its left edges in line.
    EXPECT_EQ(popup.Left, entry.Left);
    EXPECT_GE(popup.Top, entry.Bottom - 2);
    EXPECT_LE(popup.Top, entry.Bottom);
    ASSERT_TRUE(gt::PumpUntil([&] { return searches > 0; }));
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(menuGone) << "Search ran while its menu was still open";
}

// A menu opened from the keyboard starts on its first item: Enter runs
// Search, once the menu has closed; Down and Enter run the next one.
// While Alt is held the window's Alt fix locks its drawing, which takes
// WS_VISIBLE away: the menu bar must still count as showing.
TEST_F(UiMainDriven, AltAndPOpenProjectAtItsEntryAndEnterRunsItsItemOnceClosed) {
    struct Case {
        const char* name;
        bool fromCombo;  // the site selector focused, else the keyword tree
        bool altHeld;    // Alt+P, else Alt pressed and released, then P
        bool down;       // Down before Enter: Add URL instead of Search
    };
    for (const Case& c : {Case{"Alt+P in the tree", false, true, false},
                          Case{"Alt, then P in the tree", false, false, false},
                          Case{"Alt+P in the site selector", true, true, false},
                          Case{"Alt+P, Down in the tree", false, true, true}}) {
        SCOPED_TRACE(c.name);
        TForm1& main = StartInFront(3);
        if (c.fromCombo) {
            main.ComboBox1->SetFocus();
            gt::Pump();
        }
        toolbar::TBarXToolbar& menuBar = *main.BarXToolbar1;
        const gui::TRect entry =
            ItemOnScreen(menuBar.View(), menuBar, main.FindComponent("ProjectMenu"));
        ASSERT_GT(entry.Width(), 0);
        // The actions as the menu runs them: each must find the menu gone.
        std::vector<std::string> ran;
        bool menuGone = true;
        const auto record = [&](const char* name) {
            return [&, name](runtime::TObject*) {
                ran.emplace_back(name);
                menuGone = menuGone && ShownPopup() == nullptr;
            };
        };
        main.ActionSearch->SetOnExecute(record("Search"));
        main.ActionAddURL->SetOnExecute(record("Add URL"));
        gui::TRect popup;
        RunInMenu(
            [&] {
                gt::SendKey(VK_MENU, true);
                if (!c.altHeld) gt::SendKey(VK_MENU, false);
            },
            {[&] {
                 // Released, Alt puts the menu bar in keyboard mode first.
                 if (!c.altHeld && GetCapture() == nullptr) return false;
                 gt::SendKeyPress('P');
                 if (c.altHeld) gt::SendKey(VK_MENU, false);
                 return true;
             },
             [&] {
                 toolbar::TBarXPopupWindow* shown = ShownPopup();
                 if (shown == nullptr) return false;
                 popup = ScreenRectOf(shown->Handle());
                 return true;
             },
             [&] {
                 if (c.down) gt::SendKeyPress(VK_DOWN);
                 gt::SendKeyPress(VK_RETURN);
                 return true;
             }});
        // Joined: the menu hangs from the entry's lower edge, its left edges in line.
        EXPECT_EQ(popup.Left, entry.Left);
        EXPECT_GE(popup.Top, entry.Bottom - 2);
        EXPECT_LE(popup.Top, entry.Bottom);
        ASSERT_TRUE(gt::PumpUntil([&] { return !ran.empty(); }));
        EXPECT_EQ(ran, std::vector<std::string>{c.down ? "Add URL" : "Search"});
        EXPECT_TRUE(menuGone) << "the item ran while its menu was still open";
        Free();
    }
}

namespace {

NONCLIENTMETRICSW SystemMetrics() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return metrics;
}

// The font's face, height and weight, as a text to compare.
std::string FontKey(const LOGFONTW& font) {
    return runtime::WideToUtf8(reinterpret_cast<const char16_t*>(font.lfFaceName)) + " " +
           std::to_string(font.lfHeight) + " " + std::to_string(font.lfWeight);
}

std::string ViewFontKey(toolbar::TBarView& view) {
    const auto* window = dynamic_cast<const toolbar::TBarViewWindow*>(view.Window());
    return window != nullptr ? FontKey(window->ViewFont().LogFont()) : "<none>";
}

// What the screen shows over `area`.
std::unique_ptr<gui::TBitmap> ScreenShot(const gui::TRect& area) {
    auto shot = std::make_unique<gui::TBitmap>(area.Width(), area.Height());
    gui::TWindowDC screen(nullptr);
    BitBlt(shot->Canvas().Handle(), 0, 0, area.Width(), area.Height(), screen.Get(), area.Left,
           area.Top, SRCCOPY);
    GdiFlush();
    return shot;
}

}  // namespace

// Every menu of the window shows the system's menu font: the menu bar, its
// drop-downs and the lists' context menus alike. The picture holds the
// window with its "Project" menu open beside it with the keyword list's
// context menu open.
TEST_F(UiMainDriven, MenuBarDropDownsAndContextMenusShowTheSystemsMenuFont) {
    TForm1& main = StartInFront(3);
    const std::string menuFont = FontKey(SystemMetrics().lfMenuFont);
    ASSERT_NE(toolbar::MenuFont(), nullptr) << "made when the library started";
    EXPECT_EQ(FontKey(toolbar::MenuFont()->LogFont()), menuFont);
    toolbar::TBarXToolbar& menuBar = *main.BarXToolbar1;
    EXPECT_EQ(ViewFontKey(menuBar.View()), menuFont);
    EXPECT_EQ(ViewFontKey(main.BarXToolbar2->View()), menuFont);

    const gui::TRect window = ScreenRectOf(main.Handle());
    const gui::TRect entry =
        ItemOnScreen(menuBar.View(), menuBar, main.FindComponent("ProjectMenu"));
    std::string dropDownFont, contextFont;
    std::unique_ptr<gui::TBitmap> withDropDown, withContextMenu;
    const auto shoot = [&](std::string& font, std::unique_ptr<gui::TBitmap>& shot) {
        return [&] {
            toolbar::TBarXPopupWindow* shown = ShownPopup();
            if (shown == nullptr) return false;
            gt::Pump();
            font = ViewFontKey(shown->View());
            shot = ScreenShot(window);
            gt::SendKeyPress(VK_ESCAPE);
            gt::SendKeyPress(VK_ESCAPE);
            return true;
        };
    };
    RunInMenu([&] { gt::SendClick(Middle(entry)); }, {shoot(dropDownFont, withDropDown)});
    RunInMenu([&] { RightClickRow(main, 1); }, {shoot(contextFont, withContextMenu)});
    EXPECT_EQ(dropDownFont, menuFont);
    EXPECT_EQ(contextFont, menuFont);
    ASSERT_TRUE(withDropDown && withContextMenu);
    gui::TBitmap both(window.Width() * 2, window.Height());
    BitBlt(both.Canvas().Handle(), 0, 0, window.Width(), window.Height(),
           withDropDown->Canvas().Handle(), 0, 0, SRCCOPY);
    BitBlt(both.Canvas().Handle(), window.Width(), 0, window.Width(), window.Height(),
           withContextMenu->Canvas().Handle(), 0, 0, SRCCOPY);
    gt::SavePng(
        both, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/main_window_menu_fonts.png"));
}

// The first opening of "Project" (here after a switch of theme) makes its
// shadow's window after the menu's own, where later openings take the
// hidden one: the shadow leaves the menu uncovered all the same, and the
// menu's top rows show as on the second opening. Both openings' pictures
// go to the build tree.
TEST_F(UiMainDriven, ProjectsShadowLeavesTheMenuUncoveredFromTheFirstOpening) {
    TForm1& main = StartInFront(2);
    // The thread's first shadow, as at the program's start.
    toolbar::DestroyShadowPool();
    toolbar::SetCurrentTheme("OfficeXP");
    gt::Pump();
    toolbar::TBarXToolbar& menuBar = *main.BarXToolbar1;
    const gui::TRect entry =
        ItemOnScreen(menuBar.View(), menuBar, main.FindComponent("ProjectMenu"));
    ASSERT_GT(entry.Width(), 0);
    // The menu's frame and the line below it.
    constexpr int kTopRows = 4;
    struct Opening {
        gui::TRect popup;
        std::vector<gui::TRect> pieces, shown;
        std::vector<uint32_t> topRows;
    } openings[2];
    for (Opening& o : openings) {
        const std::string name = &o == &openings[0] ? "first" : "second";
        SCOPED_TRACE(name);
        RunInMenu([&] { gt::SendClick(Middle(entry)); }, {[&] {
                      toolbar::TBarXPopupWindow* shown = ShownPopup();
                      if (shown == nullptr || shown->Shadows() == nullptr) return false;
                      o.popup = ScreenRectOf(shown->Handle());
                      for (const toolbar::TShadowPiece& piece : shown->Shadows()->Pieces())
                          o.pieces.push_back(piece.Bounds);
                      o.shown = toolbar::ShownShadowRects(shown->Shadows()->Handle());
                      gt::Pump();
                      const gui::TRect area{o.popup.Left - 8, entry.Top - 8, o.popup.Right + 12,
                                            o.popup.Bottom + 12};
                      const std::unique_ptr<gui::TBitmap> shot = ScreenShot(area);
                      for (int y = o.popup.Top; y < o.popup.Top + kTopRows; ++y)
                          for (int x = o.popup.Left; x < o.popup.Right; ++x)
                              o.topRows.push_back(gt::PixelAt(*shot, x - area.Left, y - area.Top));
                      gt::SavePng(*shot, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) +
                                                             "/main_window_project_shadow_" + name +
                                                             ".png"));
                      gt::SendKeyPress(VK_ESCAPE);
                      gt::SendKeyPress(VK_ESCAPE);
                      return true;
                  }});
        // Joined to the entry, the menu shares its bottom row, which the
        // piece along the entry reaches.
        EXPECT_TRUE(toolbar::testing::AnyIntersects(o.pieces, o.popup));
        EXPECT_FALSE(toolbar::testing::AnyIntersects(o.shown, o.popup));
        EXPECT_TRUE(toolbar::testing::SameArea(o.shown, toolbar::testing::Less(o.pieces, o.popup)));
    }
    ASSERT_EQ(openings[0].popup, openings[1].popup);
    EXPECT_EQ(openings[0].topRows, openings[1].topRows);
}

// A new menu font of the system reaches the menus at its notice: the font
// is made again and the menu bar laid out in it.
TEST_F(UiMainDriven, ANewSystemMenuFontIsTakenAtTheSettingsNotice) {
    TForm1& main = StartInFront(0);
    const NONCLIENTMETRICSW saved = SystemMetrics();
    struct Restore {
        NONCLIENTMETRICSW metrics;
        HWND window;
        ~Restore() {
            SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
            SendMessageW(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
        }
    } restore{saved, main.Handle()};
    toolbar::TBarXToolbar& menuBar = *main.BarXToolbar1;
    auto* project = dynamic_cast<toolbar::TBarCustomItem*>(main.FindComponent("ProjectMenu"));
    ASSERT_NE(project, nullptr);
    const int before = menuBar.View().Find(project)->BoundsRect.Height();

    NONCLIENTMETRICSW larger = saved;
    larger.lfMenuFont.lfHeight =
        saved.lfMenuFont.lfHeight < 0 ? saved.lfMenuFont.lfHeight - 10 : -24;
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof larger, &larger, 0));
    SendMessageW(main.Handle(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    ASSERT_NE(toolbar::MenuFont(), nullptr);
    EXPECT_EQ(toolbar::MenuFont()->LogFont().lfHeight, larger.lfMenuFont.lfHeight);
    EXPECT_EQ(ViewFontKey(menuBar.View()), FontKey(larger.lfMenuFont));
    EXPECT_GT(menuBar.View().Find(project)->BoundsRect.Height(), before);
}

namespace {

// IAccessible's, {618736E0-3C3D-11CF-810C-00AA00389B71}: the toolchain's
// IID_IAccessible does not compare equal to it.
constexpr IID kIIDAccessible = {
    0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// An accessible object's child, its name and role.
struct AccChild {
    std::u16string name;
    LONG role = 0;
};

std::vector<AccChild> AccChildren(IAccessible& parent) {
    std::vector<AccChild> children;
    LONG count = 0;
    if (parent.get_accChildCount(&count) != S_OK) return children;
    for (LONG i = 1; i <= count; ++i) {
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = i;
        IDispatch* dispatch = nullptr;
        AccChild child;
        if (parent.get_accChild(id, &dispatch) == S_OK && dispatch != nullptr) {
            IAccessible* acc = nullptr;
            if (dispatch->QueryInterface(kIIDAccessible, reinterpret_cast<void**>(&acc)) == S_OK) {
                VARIANT self;
                VariantInit(&self);
                self.vt = VT_I4;
                self.lVal = CHILDID_SELF;
                BSTR name = nullptr;
                if (acc->get_accName(self, &name) == S_OK && name != nullptr)
                    child.name = reinterpret_cast<const char16_t*>(name);
                SysFreeString(name);
                VARIANT role;
                VariantInit(&role);
                if (acc->get_accRole(self, &role) == S_OK && role.vt == VT_I4)
                    child.role = role.lVal;
                acc->Release();
            }
            dispatch->Release();
        }
        children.push_back(child);
    }
    return children;
}

IAccessible* AccOfWindow(HWND window) {
    IAccessible* acc = nullptr;
    if (AccessibleObjectFromWindow(window, OBJID_CLIENT, kIIDAccessible,
                                   reinterpret_cast<void**>(&acc)) != S_OK)
        return nullptr;
    return acc;
}

LONG RoleOf(IAccessible& acc) {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role;
    VariantInit(&role);
    return acc.get_accRole(self, &role) == S_OK && role.vt == VT_I4 ? role.lVal : 0;
}

// The child of `parent` named `name`, or nullptr.
IAccessible* AccChildNamed(IAccessible& parent, std::u16string_view name) {
    LONG count = 0;
    parent.get_accChildCount(&count);
    for (LONG i = 1; i <= count; ++i) {
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = i;
        IDispatch* dispatch = nullptr;
        if (parent.get_accChild(id, &dispatch) != S_OK || dispatch == nullptr) continue;
        IAccessible* acc = nullptr;
        dispatch->QueryInterface(kIIDAccessible, reinterpret_cast<void**>(&acc));
        dispatch->Release();
        if (acc == nullptr) continue;
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        const bool found =
            acc->get_accName(self, &text) == S_OK && text != nullptr &&
            std::u16string_view(reinterpret_cast<const char16_t*>(text)).substr(0, name.size()) ==
                name;
        SysFreeString(text);
        if (found) return acc;
        acc->Release();
    }
    return nullptr;
}

}  // namespace

// A screen reader finds the menu bar and the tool bar of the window and
// their entries, and what it runs runs as a click would: after the call,
// and from a menu only once the menu has closed.
TEST_F(UiMainDriven, AScreenReaderWalksTheBarsAndRunsTheirItems) {
    TForm1& main = StartInFront(3);
    IAccessible* menuBar = AccOfWindow(main.BarXToolbar1->Handle());
    ASSERT_NE(menuBar, nullptr) << "the menu bar answers WM_GETOBJECT";
    EXPECT_EQ(RoleOf(*menuBar), ROLE_SYSTEM_MENUBAR);
    std::vector<std::u16string> entries;
    for (const AccChild& c : AccChildren(*menuBar)) {
        entries.push_back(c.name);
        EXPECT_EQ(c.role, ROLE_SYSTEM_MENUITEM) << runtime::WideToUtf8(c.name);
    }
    EXPECT_EQ(entries, (std::vector<std::u16string>{u"Project", u"Options", u"Help"}));

    IAccessible* toolBar = AccOfWindow(main.BarXToolbar2->Handle());
    ASSERT_NE(toolBar, nullptr) << "the tool bar answers WM_GETOBJECT";
    EXPECT_EQ(RoleOf(*toolBar), ROLE_SYSTEM_TOOLBAR);
    std::vector<std::u16string> buttons;
    for (const AccChild& c : AccChildren(*toolBar))
        if (c.role == ROLE_SYSTEM_PUSHBUTTON) buttons.push_back(c.name);
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), u"Search"), buttons.end());

    // The tool bar's Search button, pressed by the screen reader.
    int searches = 0;
    bool menuGone = true;
    main.ActionSearch->SetOnExecute([&](runtime::TObject*) {
        ++searches;
        menuGone = menuGone && ShownPopup() == nullptr;
    });
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    IAccessible* search = AccChildNamed(*toolBar, u"Search");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->accDoDefaultAction(self), S_OK);
    EXPECT_EQ(searches, 0) << "run after the call";
    ASSERT_TRUE(gt::PumpUntil([&] { return searches == 1; }));
    search->Release();

    // Search in the open "Project" menu: it runs once the menu has closed.
    toolbar::TBarXToolbar& bar = *main.BarXToolbar1;
    const gui::TRect entry = ItemOnScreen(bar.View(), bar, main.FindComponent("ProjectMenu"));
    bool ranInMenu = false;
    RunInMenu([&] { gt::SendClick(Middle(entry)); }, {[&] {
                  toolbar::TBarXPopupWindow* shown = ShownPopup();
                  if (shown == nullptr) return false;
                  IAccessible* popup = AccOfWindow(shown->Handle());
                  if (popup == nullptr) return false;
                  EXPECT_EQ(RoleOf(*popup), ROLE_SYSTEM_MENUPOPUP);
                  IAccessible* item = AccChildNamed(*popup, u"Search");
                  popup->Release();
                  if (item == nullptr) return false;
                  EXPECT_EQ(item->accDoDefaultAction(self), S_OK);
                  item->Release();
                  ranInMenu = searches > 1;
                  return true;
              }});
    ASSERT_TRUE(gt::PumpUntil([&] { return searches == 2; }));
    EXPECT_FALSE(ranInMenu);
    EXPECT_TRUE(menuGone) << "Search ran while its menu was still open";
    menuBar->Release();
    toolBar->Release();
}

TEST_F(UiMainDriven, F1FromTheKeywordTreeOpensTheOnlineHelp) {
    TForm1& main = StartInFront(3);
    ASSERT_EQ(gt::FocusedControl(), main.GtTree1->View());
    gt::SendKeyPress(VK_F1);
    ASSERT_TRUE(gt::PumpUntil([&] { return !fake_.ShellCalls.empty(); }));
    EXPECT_NE(fake_.ShellCalls[0].target.find(u"/google-help.htm"), std::u16string::npos)
        << runtime::WideToAnsi(fake_.ShellCalls[0].target);
    EXPECT_EQ(fake_.ShellCalls.size(), 1u);
}

TEST_F(UiMainDriven, KeywordMenuFollowsTheSelectionAndCopiesTheRow) {
    TForm1& main = StartInFront(5);
    controls::tree::TGtTree& keywords = *main.GtTree1;
    core::TKeyword* unchecked = KeywordOf(&testing::Row(keywords, 0));
    ASSERT_NE(unchecked, nullptr);
    testing::Row(keywords, 0).SetChecked(false);
    unchecked->Active = false;
    testing::Row(keywords, 1).SetChecked(true);
    toolbar::TBarXItem& check = *main.CheckItem;
    struct Case {
        int row;
        const char16_t* caption;
        int image;
    };
    for (const Case& c : {Case{0, u"Check", 2}, Case{1, u"Uncheck", 8}}) {
        std::u16string caption;
        int image = -1;
        RunInMenu([&] { RightClickRow(main, c.row); },
                  {[] { return ShownPopup() != nullptr; },
                   [&] {
                       caption = check.Caption();
                       image = check.ImageIndex();
                       if (c.row == 1) {
                           gt::Pump();
                           const gui::TRect r = ScreenRectOf(ShownPopup()->Handle());
                           SaveScreen(
                               gui::TRect{r.Left - 8, r.Top - 8, r.Right + 12, r.Bottom + 12},
                               "main_window_keyword_menu.png");
                       }
                       gt::SendKeyPress(VK_ESCAPE);
                       return true;
                   }});
        EXPECT_EQ(caption, c.caption) << c.row;
        EXPECT_EQ(image, c.image) << c.row;
    }

    // "Copy to Clipboard", clicked in the menu, copies the selected row.
    const std::u16string text = testing::Row(keywords, 1).Text();
    RunInMenu([&] { RightClickRow(main, 1); },
              {[] { return ShownPopup() != nullptr; },
               [&] {
                   toolbar::TBarXPopupWindow& popup = *ShownPopup();
                   const gui::TRect copy =
                       ItemOnScreen(popup.View(), popup, main.FindComponent("BarXItem30"));
                   if (copy.Width() == 0) return false;
                   gt::SendClick(Middle(copy));
                   return true;
               }});
    ASSERT_TRUE(gt::PumpUntil([&] { return ClipboardUnicode(fake_) != u"<none>"; }));
    EXPECT_EQ(ClipboardUnicode(fake_), text);
}

TEST_F(UiMainDriven, KeywordMenuStaysShutWithoutKeywords) {
    TForm1& main = StartInFront(0);
    main.PageControl1->SetActivePage(main.TabSheet1);
    gt::Pump();
    int asked = 0;
    bool aborted = false;
    main.BarXPopupMenu1->OnPopup = [&](runtime::TObject* sender) {
        ++asked;
        try {
            main.PopupMenu1Popup(sender);
        } catch (const runtime::EAbort&) {
            aborted = true;
            throw;
        }
    };
    // Should the menu open all the same, the script closes it.
    gt::TModalScript watchdog({[] { return ShownPopup() != nullptr; },
                               [] {
                                   gt::SendKeyPress(VK_ESCAPE);
                                   return true;
                               }},
                              [] {});
    gt::SendClick(main.GtTree1->View()->ClientToScreen({40, 40}), runtime::mbRight);
    ASSERT_TRUE(gt::PumpUntil([&] { return asked > 0; }));
    gt::Pump();
    EXPECT_TRUE(aborted);
    EXPECT_EQ(ShownPopup(), nullptr);
    EXPECT_EQ(asked, 1);
}

TEST_F(UiMainDriven, ToolBarAtTheSmallestWindowKeepsTheSiteSelectorUsable) {
    NotFirstStart();
    testing::BuildProject(3, 2, 0);
    testing::SaveBuiltProject(data_.Path());
    TForm1& main = Start();
    SetForegroundWindow(main.Handle());
    ASSERT_TRUE(gt::PumpUntil([&] { return GetForegroundWindow() == main.Handle(); }));
    main.SetBounds(main.Left(), main.Top(), 100, 100);
    gt::Pump();
    EXPECT_EQ(main.Width(), 680) << "the window's smallest width";

    // Every item shows in the bar's rows, or its chevron offers the rest.
    toolbar::TBarXToolbar& bar = *main.BarXToolbar2;
    toolbar::TBarView& view = bar.View();
    bool allShown = true;
    bool chevronShown = false;
    for (int i = 0; i < view.ViewerCount(); ++i) {
        const toolbar::TBarItemViewer& viewer = *view.Viewers(i);
        if (viewer.Item() == bar.Chevron())
            chevronShown = viewer.Shown;
        else if (!viewer.Shown)
            allShown = false;
    }
    EXPECT_TRUE(allShown || chevronShown);
    const gui::TRect client = ScreenRectOf(bar.Handle());
    const gui::TRect selector = ScreenRectOf(main.ComboBox1->Handle());
    EXPECT_TRUE(selector.Left >= client.Left && selector.Right <= client.Right &&
                selector.Top >= client.Top && selector.Bottom <= client.Bottom)
        << "the site selector lies on the bar";

    // It drops down and chooses another site.
    const std::string before = core::CurrentSite->URL;
    gt::SendClick(Middle(selector));
    ASSERT_TRUE(gt::PumpUntil(
        [&] { return SendMessageW(main.ComboBox1->Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    gt::SendKeyPress(VK_DOWN);
    gt::SendKeyPress(VK_RETURN);
    ASSERT_TRUE(gt::PumpUntil([&] { return core::CurrentSite->URL != before; }));
    EXPECT_EQ(main.ComboBox1->Text(), core::CurrentSite->URL);
}

TEST_F(UiMainDriven, ToolBarFloatsAndDocksBack) {
    TForm1& main = StartInFront(2);
    toolbar::TBarXToolbar& bar = *main.BarXToolbar2;
    ASSERT_EQ(bar.CurrentDock(), main.BarXDock2);
    bar.SetHideWhenInactive(false);
    // Presses at `at`, runs the steps inside the drag that the press starts
    // and lets go.
    const auto drag = [&](gui::TPoint at, gui::TPoint to, std::function<bool()> done) {
        gt::SendMouseMove(at);
        gt::Pump();
        gt::TModalScript script({[] { return GetCapture() != nullptr; },
                                 [&] {
                                     gt::SendMouseMove({(at.X + to.X) / 2, (at.Y + to.Y) / 2});
                                     gt::SendMouseMove(to);
                                     return true;
                                 },
                                 done,
                                 [] {
                                     gt::SendButton(runtime::mbLeft, false);
                                     return true;
                                 }},
                                [] {
                                    gt::SendKeyPress(VK_ESCAPE);
                                    gt::SendButton(runtime::mbLeft, false);
                                });
        gt::SendButton(runtime::mbLeft, true);
        EXPECT_TRUE(gt::PumpUntil([&] { return script.Finished() || script.Failed(); }));
        EXPECT_FALSE(script.Failed()) << "step " << script.FailedStep();
        EXPECT_TRUE(gt::PumpUntil([] { return GetCapture() == nullptr; }));
    };
    const gui::TRect docked = ScreenRectOf(bar.Handle());
    const gui::TRect window = ScreenRectOf(main.Handle());
    drag({docked.Left + 3, docked.Top + 10}, {window.Left + 200, window.Top + 220},
         [&] { return bar.Floating(); });
    ASSERT_TRUE(bar.Floating());
    ASSERT_NE(bar.FloatingHost(), nullptr);
    EXPECT_TRUE(IsWindowVisible(bar.FloatingHost()->WindowHandle()));

    const gui::TRect host = ScreenRectOf(bar.FloatingHost()->WindowHandle());
    const gui::TRect dock = ScreenRectOf(main.BarXDock1->Handle());
    drag({host.Left + 30, host.Top + 8}, {dock.Left + 300, dock.Bottom + 2},
         [&] { return !bar.Floating(); });
    EXPECT_FALSE(bar.Floating());
    EXPECT_NE(bar.CurrentDock(), nullptr);
    // Docked again, its site selector still works from the keyboard.
    main.ComboBox1->SetFocus();
    gt::Pump();
    EXPECT_EQ(gt::FocusedControl(), main.ComboBox1);
}

}  // namespace
}  // namespace ui
