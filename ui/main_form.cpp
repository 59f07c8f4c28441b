#include "ui/main_form.h"

#include <algorithm>
#include <utility>

#include "core/engines.h"
#include "core/old_windows.h"
#include "core/options.h"
#include "core/project_file.h"
#include "core/script_host.h"
#include "core/search.h"
#include "core/single_instance_win.h"
#include "core/site.h"
#include "core/soap_client.h"
#include "core/state.h"
#include "gui/desktop.h"
#include "gui/dialogs.h"
#include "gui/screen.h"
#include "runtime/datetime.h"
#include "runtime/os/files.h"
#include "runtime/properties.h"
#include "runtime/strings.h"
#include "script/script.h"
#include "ui/about_form.h"
#include "ui/addurl_form.h"
#include "ui/engine_selector.h"
#include "ui/first_run_form.h"
#include "ui/links.h"
#include "ui/program_icon.h"
#include "ui/progress_form.h"
#include "ui/project_form.h"
#include "ui/project_progress_form.h"

namespace ui {

namespace {

// How far the hidden-tab page controls reach past their panel, so that the
// frame the tab control draws around its pages stays out of sight.
constexpr int kPageFrameLeft = 4;
constexpr int kPageFrameTop = 6;
constexpr int kPageFrameExtraWidth = 7;
constexpr int kPageFrameExtraHeight = 10;
// The top-results link keeps this far from the status bar's right edge.
constexpr int kTopLabelRightMargin = 20;
// The web address owns the status bar's first panel: the panel grows to
// hold it, with the same space after it as before it.
constexpr int kStatusLinkPanel = 0;

// A rectangle moved (and shrunk where needed) to lie wholly in `area`.
gui::TRect FitInto(const gui::TRect& r, const gui::TRect& area) {
    const int width = std::min(r.Width(), area.Width());
    const int height = std::min(r.Height(), area.Height());
    const int left = std::clamp(r.Left, area.Left, area.Right - width);
    const int top = std::clamp(r.Top, area.Top, area.Bottom - height);
    return gui::BoundsRect(left, top, width, height);
}

// Fills the hidden-tab page control over its panel and centres the message
// panel of its empty page; a panel too small for the message shows its
// start, never cuts its heading off at the top.
void PlacePages(const gui::TPanel& panel, gui::TPageControl& pages, gui::TPanel& message) {
    pages.SetBounds(-kPageFrameLeft, -kPageFrameTop, panel.Width() + kPageFrameExtraWidth,
                    panel.Height() + kPageFrameExtraHeight);
    message.SetBounds(std::max(0, (panel.Width() - message.Width()) / 2),
                      std::max(0, (panel.Height() - message.Height()) / 2), message.Width(),
                      message.Height());
}

}  // namespace

std::string KeywordStatusText(int keywords, int checked) {
    return "Keywords: " + std::to_string(keywords) + " | Checked: " + std::to_string(checked);
}

RUNTIME_BEGIN_CLASS(TForm1, TVistaForm)
RUNTIME_HANDLER(FormCreate);
RUNTIME_HANDLER(FormShow);
RUNTIME_HANDLER(FormClose);
RUNTIME_HANDLER(FormDestroy);
RUNTIME_HANDLER(FormResize);
RUNTIME_HANDLER(Panel1Resize);
RUNTIME_HANDLER(Panel3Resize);
RUNTIME_HANDLER(StatusLinkClick);
RUNTIME_HANDLER(TopLabelClick);
RUNTIME_HANDLER(ComboBox1Change);
RUNTIME_HANDLER(ActionExitExecute);
RUNTIME_HANDLER(About1Click);
RUNTIME_HANDLER(GtTree1ItemDraw);
RUNTIME_HANDLER(GtTree1CompareItems);
RUNTIME_HANDLER(GtTree1ItemChecked);
RUNTIME_HANDLER(GtTree1ItemSelectedChange);
RUNTIME_HANDLER(GtTree1Resize);
RUNTIME_HANDLER(GtTree2Resize);
RUNTIME_HANDLER(GtTreeShowLineHint);
RUNTIME_HANDLER(PopupMenu1Popup);
RUNTIME_HANDLER(PopupMenu2Popup);
RUNTIME_HANDLER(ActionCheckExecute);
RUNTIME_HANDLER(ActionCheckAllExecute);
RUNTIME_HANDLER(ActionUncheckAllExecute);
TForm1::AddCommandHandlers(builder);
// main_form_dialogs.cpp
RUNTIME_HANDLER(ActionOptionsExecute);
RUNTIME_HANDLER(ActionRegisterWithGoogleExecute);
RUNTIME_HANDLER(NewsfromTarvenixco1Click);
RUNTIME_END_CLASS

TForm1::TForm1(runtime::TComponent* owner, TProgramFolders folders)
    : TVistaForm(owner), folders_(std::move(folders)) {
    Bind(BarXDock1, "BarXDock1");
    Bind(BarXDock2, "BarXDock2");
    Bind(BarXToolbar1, "BarXToolbar1");
    Bind(BarXToolbar2, "BarXToolbar2");
    Bind(BarXLabel1, "BarXLabel1");
    Bind(ComboBox1, "ComboBox1");
    Bind(ToolButtonTweet, "ToolButtonTweet");
    Bind(StatusBar1, "StatusBar1");
    Bind(StatusLink, "StatusLink");
    Bind(TopLabel, "TopLabel");
    Bind(Panel3, "Panel3");
    Bind(PageControl1, "PageControl1");
    Bind(TabSheet1, "TabSheet1");
    Bind(TabSheet2, "TabSheet2");
    Bind(GtTree1, "GtTree1");
    Bind(Splitter1, "Splitter1");
    Bind(Panel1, "Panel1");
    Bind(PageControl2, "PageControl2");
    Bind(TabSheet3, "TabSheet3");
    Bind(TabSheet4, "TabSheet4");
    Bind(GtTree2, "GtTree2");
    Bind(Panel2, "Panel2");
    Bind(Panel4, "Panel4");
    Bind(Label4, "Label4");
    Bind(Label5, "Label5");
    Bind(Label7, "Label7");
    Bind(ActionAddURL, "ActionAddURL");
    Bind(ActionDeleteURL, "ActionDeleteURL");
    Bind(ActionKeywords, "ActionKeywords");
    Bind(ActionNotes, "ActionNotes");
    Bind(ActionSearch, "ActionSearch");
    Bind(ActionOptions, "ActionOptions");
    Bind(ActionExit, "ActionExit");
    Bind(ActionRegisterWithGoogle, "ActionRegisterWithGoogle");
    Bind(ActionCheck, "ActionCheck");
    Bind(ActionCheckAll, "ActionCheckAll");
    Bind(ActionUncheckAll, "ActionUncheckAll");
    Bind(BarXPopupMenu1, "BarXPopupMenu1");
    Bind(BarXPopupMenu2, "BarXPopupMenu2");
    Bind(CheckItem, "CheckItem");
    Bind(ImageList16, "ImageList16");
    Bind(ImageList32, "ImageList32");
    Bind(ImageList3, "ImageList3");
    Bind(VistaAltFix1, "VistaAltFix1");
    Bind(BarXSwitcher1, "BarXSwitcher1");
    Bind(scScript1, "scScript1");
}

TForm1::~TForm1() = default;

void TForm1::SetDialogs(TForm2* projectProperties, TForm3* addURL, TForm4* about,
                        TForm6* progress) {
    Form2 = projectProperties;
    Form3 = addURL;
    Form4 = about;
    Form6 = progress;
    for (runtime::TComponent* dialog :
         std::initializer_list<runtime::TComponent*>{projectProperties, addURL, about, progress})
        if (dialog != nullptr) dialog->FreeNotification(this);
}

void TForm1::Notification(runtime::TComponent* component, runtime::TOperation operation) {
    TVistaForm::Notification(component, operation);
    if (operation != runtime::opRemove) return;
    if (component == Form2) Form2 = nullptr;
    if (component == Form3) Form3 = nullptr;
    if (component == Form4) Form4 = nullptr;
    if (component == Form6) Form6 = nullptr;
    if (component == projectProgress_) projectProgress_ = nullptr;
}

void TForm1::CreateHandleDone() {
    TVistaForm::CreateHandleDone();
    ShowProgramIcon(WindowHandle());
}

// ---- creation ------------------------------------------------------------------------------

void TForm1::FormCreate(runtime::TObject*) {
    // The hook holds what it calls, not this form: the window's last
    // messages (WM_DESTROY, WM_NCDESTROY) come while the form's base class
    // destroys the window, after this part of the form is gone.
    SetWindowProc(
        [inherited = WindowProc()](gui::TMessage& msg) { FormWindowProc(msg, inherited); });
    core::CheckOldWindows();
    StatusLink->SetText(MakerWebAddress);
    FitStatusLinkPanel();
    Label4->SetText(std::string("Open the FAQ section at ") + MakerWebAddress);

    core::Sites = std::make_unique<core::TSiteList>();
    core::CurrentSite = nullptr;
    core::CurrentKeyword = nullptr;
    core::ExeDir = folders_.ExeDir;
    // The settings apply the stored column widths through the callbacks.
    InstallCoreCallbacks();
    core::Options = std::make_unique<core::TOptions>(folders_.DataDir);
    core::Options->UINotReady = true;
    firstStart_ = core::Options->FirstRun;

    core::EngineList = core::LoadSearchEngines();
    if (core::EngineList->Count() == 0) {
        gui::Desktop().MessageBox(nullptr, runtime::AnsiToWide(SNoSearchEngines),
                                  runtime::AnsiToWide(core::ApplicationTitle),
                                  MB_OK | MB_ICONERROR);
        // Nothing of this start is written: not the settings, not the
        // placement of a window never shown.
        core::Callbacks = {};
        throw EStartupEnded(SNoSearchEngines);
    }
    if (core::Options->FirstRun) RunFirstRun();
    UpdateTopLabel();

    soapClient_ = std::make_unique<core::TSoapClient>();
    core::SetSoapClient(soapClient_.get());
    core::RegisterScriptHost(*scScript1);
    script::GlobalScript()->DeclareForm(*this);
    core::ChooseEngine();
    core::ScriptLock = std::make_unique<runtime::TCriticalSection>();

    GtTree1->SetWidth(core::Options->Splitter);
    PageControl2->SetActivePage(TabSheet4);
    // This is the one copy running: nothing else saves the project now.
    core::RemoveInterruptedSaves(ProjectFileName());
    // Only a file the system says is not there is missing: one it cannot
    // tell about (access denied, a share that does not answer) is a file
    // that cannot be read.
    if (runtime::os::PathKind(ProjectFileName()) == runtime::os::TPathKind::None)
        ProjectMissingAtStart();
    else
        LoadProjectAtStart();
    EnableSiteSelector();
}

void TForm1::RunFirstRun() {
    core::TOptions& options = *core::Options;
    std::unique_ptr<TForm11> dialog(&gui::NewForm<TForm11>(*this));
    dialog->SpinEdit1->SetAsInteger(options.SearchResults);
    dialog->ComboBox1->SelectEntry(EngineEntryText(options.Country, options.Lang));
    dialog->ShowModal();
    // Whatever closed the dialog, its values are the settings now.
    // Within the limits even when the edit still holds what was typed.
    options.SearchResults =
        static_cast<int>(dialog->SpinEdit1->ClampValue(dialog->SpinEdit1->AsInteger()));
    const std::string entry = dialog->ComboBox1->Text();
    options.Country = CountryOfEntry(entry);
    options.Lang = LangOfEntry(entry);
    options.SEFileName = dialog->ComboBox1->EngineFile();
    options.FirstRun = false;
    options.Save();
}

std::u16string TForm1::ProjectFileName() const {
    return core::Options->DataDir + u"project.spj";
}

void TForm1::Inform(const std::u16string& text) {
    gui::Desktop().MessageBox(nullptr, text, u"Information", MB_OK | MB_ICONINFORMATION);
}

void TForm1::ProjectMissingAtStart() {
    PageControl1->SetActivePage(TabSheet2);
    core::TProjectLoadReport report;
    core::KeepBackupOfMissingProject(report);
    Remember(report);
    // Said when this start kept something, or could not.
    if (!report.KeptBackup.empty() || !report.BackupNotKept.empty() ||
        !report.DamagedBackup.empty())
        Inform(MissingProjectText(ProjectFileName(), report));
}

void TForm1::LoadProjectAtStart() {
    auto progress = std::unique_ptr<TForm10>(&gui::NewForm<TForm10>(*this));
    projectProgress_ = progress.get();
    progress->Show();
    bool loaded = false;
    core::TProjectLoadReport report;
    std::string loadError;
    try {
        gui::Application->ProcessMessages();
        loaded = core::LoadProject(ProjectFileName(), core::ProjectBackup::Make, &report);
    } catch (const runtime::Exception& e) {
        // A damaged or unreadable file: one event, told in one message.
        loadError = e.Message();
    } catch (const std::bad_alloc& e) {
        loadError = core::LoadFailureText(e);
    } catch (...) {
        projectProgress_ = nullptr;
        progress.reset();
        // Anything else is a fault of the program, which its error handling
        // reports.
        gui::Application->HandleException(this);
        ProjectNotLoaded(report, {});
        return;
    }
    projectProgress_ = nullptr;
    progress.reset();
    if (!loaded) {
        // Without a load error, the core has said why (a file of no known
        // format).
        ProjectNotLoaded(report, loadError);
        return;
    }
    PageControl1->SetActivePage(TabSheet1);
    Remember(report);
    if (report.Incomplete) {
        // The complete sites are saved at close: over the file unasked only
        // once it is kept aside (core::ProjectRisks); a backup of the
        // window's project is the file itself till then.
        if (report.DamagedCopy.empty()) projectMaySave_ = false;
        Inform(DamagedProjectText(ProjectFileName(), report, {}));
    } else if (!report.KeptBackup.empty() || !report.DamagedBackup.empty() ||
               !report.BackupNotKept.empty()) {
        Inform(KeptBackupText(report));
    }
}

void TForm1::ProjectNotLoaded(const core::TProjectLoadReport& report,
                              const std::string& loadError) {
    projectMaySave_ = false;
    Remember(report);
    PageControl1->SetActivePage(TabSheet2);
    ShowStatus("Project not loaded");
    Inform(DamagedProjectText(ProjectFileName(), report, loadError));
}

void TForm1::Remember(const core::TProjectLoadReport& report) {
    keptBackup_ = report.KeptBackup.empty() ? report.EarlierKeptBackup : report.KeptBackup;
}

std::u16string SitesText(int count) {
    return runtime::AnsiToWide(std::to_string(count)) + (count == 1 ? u" site" : u" sites");
}

std::u16string MayBeAlteredText(int sites) {
    return sites == 1 ? u"what it holds may have been altered."
                      : u"what they hold may have been altered.";
}

std::u16string KeptCopyText(const std::u16string& file) {
    runtime::TDateTime age = 0;
    if (!runtime::os::FileAge(file, age)) return u"the project as it was last saved";
    return runtime::AnsiToWide("the project as it was saved at " +
                               runtime::FormatDateTime("ddddd tt", age));
}

namespace {

constexpr std::u16string_view kHowToRestore =
    u"To bring it back, choose Project > Restore project and open that file.";

// The newest backup an earlier start kept, when this one kept no whole one.
std::u16string EarlierBackupText(const core::TProjectLoadReport& report) {
    if (report.EarlierKeptBackup.empty())
        return u"There is no whole automatic backup of an earlier project.";
    return u"The last whole automatic backup, " + KeptCopyText(report.EarlierKeptBackup) +
           u", was kept at an earlier start as:\r\n" + report.EarlierKeptBackup + u"\r\n" +
           std::u16string(kHowToRestore);
}

// A backup that no longer loads whole, and where it went.
std::u16string DamagedBackupText(const core::TProjectLoadReport& report) {
    return u"The automatic backup does not load whole, and is no whole project:\r\n" +
           runtime::AnsiToWide(report.BackupDamage) + u"\r\nIt is kept aside as:\r\n" +
           report.DamagedBackup;
}

// Where the automatic backup went, and how it comes back.
std::u16string BackupText(const core::TProjectLoadReport& report) {
    if (!report.KeptBackup.empty())
        return u"The automatic backup, " + KeptCopyText(report.KeptBackup) + u", is kept as:\r\n" +
               report.KeptBackup + u"\r\nNo later start replaces it. " +
               std::u16string(kHowToRestore);
    if (!report.BackupNotKept.empty())
        return u"The automatic backup of the project could not be kept aside:\r\n" +
               runtime::AnsiToWide(report.BackupNotKept) +
               u"\r\nCopy it to a safe place: the next start that loads the project whole "
               u"replaces it.";
    if (!report.DamagedBackup.empty())
        return DamagedBackupText(report) + u"\r\n\r\n" + EarlierBackupText(report);
    if (!report.EarlierKeptBackup.empty()) return EarlierBackupText(report);
    return u"There is no automatic backup of an earlier project.";
}

}  // namespace

std::u16string MissingProjectText(const std::u16string& project,
                                  const core::TProjectLoadReport& report) {
    return u"Serplow found no project file:\r\n" + project +
           u"\r\n\r\nIt starts with an empty project; what you add is saved in that file "
           u"when Serplow closes.\r\n\r\n" +
           BackupText(report);
}

std::u16string KeptBackupText(const core::TProjectLoadReport& report) {
    const std::u16string held =
        u"The automatic backup of the project was held as it was since the project file was "
        u"found damaged or missing.\r\n\r\n";
    const std::u16string fresh =
        u"\r\n\r\nSerplow makes a new automatic backup from the project as it loaded now.";
    if (!report.KeptBackup.empty())
        return held + u"It is " + KeptCopyText(report.KeptBackup) +
               u", and is moved to a name of its own:\r\n" + report.KeptBackup +
               u"\r\nNo later start replaces it. " + std::u16string(kHowToRestore) + fresh;
    if (!report.DamagedBackup.empty()) return held + DamagedBackupText(report) + fresh;
    return held + u"It could not be moved to a name of its own:\r\n" +
           runtime::AnsiToWide(report.BackupNotKept) +
           u"\r\nIt stays held, and no start replaces it; the next one tries again.";
}

std::u16string DamagedProjectText(const std::u16string& project,
                                  const core::TProjectLoadReport& report,
                                  const std::string& loadError) {
    const std::u16string copy = report.DamagedCopy;
    const std::u16string sites = SitesText(report.CompleteSites);
    std::u16string text;
    if (report.Unread) {
        text = u"Serplow could not read its project file:\r\n" + project + u"\r\n" +
               runtime::AnsiToWide(report.Problem) +
               u"\r\n\r\nNothing is known of what the file holds: it is left as it is. Serplow "
               u"starts with an empty project, and asks before it saves over the file.";
    } else if (report.Incomplete) {
        text = report.ChecksumFailed
                   ? u"The project file is damaged: its compressed data fails its check.\r\n" +
                         project + u"\r\n\r\nSerplow loaded the " + sites + u" read from it; " +
                         MayBeAlteredText(report.CompleteSites)
                   : u"The project file was cut short:\r\n" + project +
                         u"\r\n\r\nSerplow loaded the " + sites +
                         u" complete in it; what followed in the file is missing.";
        text += copy.empty() ? u" No copy of the file could be kept aside: Serplow asks before "
                               u"it saves over it."
                             : u" The file as it was is kept as:\r\n" + copy +
                                   u"\r\n\r\nThe loaded project is saved when Serplow closes.";
    } else {
        text = u"Serplow could not load its project file:\r\n" + project + u"\r\n\r\n";
        if (!loadError.empty()) text += runtime::AnsiToWide(loadError) + u"\r\n\r\n";
        text += copy.empty()
                    ? u"No copy of it could be kept aside: Serplow asks before it saves over it."
                    : u"A copy of the file as it is was kept as:\r\n" + copy +
                          u"\r\n\r\nSerplow starts with an empty project and leaves the "
                          u"project file as it is, unless you add sites: then the project is "
                          u"saved in it when Serplow closes.";
    }
    return text + u"\r\n\r\n" + BackupText(report);
}

std::u16string CloseQuestion(const core::TProjectRisks& risks) {
    std::u16string text;
    if (risks.FileUnread)
        text +=
            u"The project file could not be read when Serplow started. Saving moves it aside "
            u"first, unread, as project.spj.unread (numbered when that name is taken), where "
            u"Project > Restore project finds it.\r\n";
    if (risks.FileNotKept)
        text +=
            u"The project file did not load whole, and no copy of it could be kept aside: "
            u"saving replaces it.\r\n";
    if (risks.BackupNotKept)
        text +=
            u"The automatic backup of the project could not be kept aside when Serplow "
            u"started: the next start that loads the saved project replaces it.\r\n";
    return text +
           u"\r\nSave the project?\r\n\r\nChoose No to leave the project file and the "
           u"backup as they are; what was added in this session is then lost.";
}

std::u16string BackupNotMadeText(const std::string& reason) {
    return u"The automatic backup of the project could not be made:\r\n" +
           runtime::AnsiToWide(reason) +
           u"\r\n\r\nThe project file is as Serplow found or saved it; until a start that "
           u"loads it whole makes a backup, it is the only copy. Project > Backup project "
           u"keeps a copy where you choose.";
}

// ---- showing -------------------------------------------------------------------------------

void TForm1::FormShow(runtime::TObject*) {
    PlaceFromSettings();
    FormResize(this);
    core::Options->UINotReady = false;
    GtTree1->Invalidate();
}

void TForm1::PlaceFromSettings() {
    const core::TOptions& options = *core::Options;
    gui::TRect wanted =
        firstStart_ ? gui::BoundsRect(Left(), Top(), Width(), Height())
                    : gui::BoundsRect(options.PosX, options.PosY, options.SizeX, options.SizeY);
    const gui::TSizeLimits& limits = Constraints()->Limits();
    wanted.Right = wanted.Left + std::max(wanted.Width(), limits.MinWidth);
    wanted.Bottom = wanted.Top + std::max(wanted.Height(), limits.MinHeight);
    const gui::TRect area = gui::Screen != nullptr ? gui::Screen->WorkAreaFor(wanted) : wanted;
    if (firstStart_) {
        // The first start: the designed size in the middle of the screen.
        wanted = gui::BoundsRect(area.Left + (area.Width() - wanted.Width()) / 2,
                                 area.Top + (area.Height() - wanted.Height()) / 2, wanted.Width(),
                                 wanted.Height());
    }
    // A monitor that held the window may be gone: the window comes back
    // whole on the nearest one there is.
    SetBoundsRect(FitInto(wanted, area));
    if (options.Maximized) SetWindowState(gui::wsMaximized);
}

void TForm1::FormResize(runtime::TObject*) {
    FitStatusLinkPanel();
    UpdateTopLabel();
}

void TForm1::FitStatusLinkPanel() {
    // A larger font (a larger screen setting) widens the address past the
    // designed width; the panel grows with it and never shrinks below it.
    gui::TStatusPanel* panel = StatusBar1->Panels()->Items(kStatusLinkPanel);
    panel->SetWidth(std::max(panel->Width(), StatusLink->Left() * 2 + StatusLink->Width()));
}

void TForm1::UpdateTopLabel() {
    if (core::Options == nullptr) return;
    // Right of the keyword counts' panel: where the window is too narrow for
    // the whole text, the hint to click goes first, then all but the count.
    const gui::TRect counts = StatusBar1->PanelRect(kStatusLinkPanel + 1);
    const std::string top = "Top " + std::to_string(core::Options->SearchResults);
    for (const std::string& text : {top + " results are shown. Click here to change the defaults.",
                                    top + " results are shown.", top}) {
        TopLabel->SetText(text);
        if (StatusBar1->Width() - TopLabel->Width() - kTopLabelRightMargin >= counts.Right) break;
    }
    TopLabel->SetLeft(StatusBar1->Width() - TopLabel->Width() - kTopLabelRightMargin);
}

void TForm1::Panel1Resize(runtime::TObject*) {
    PlacePages(*Panel1, *PageControl2, *Panel4);
}

void TForm1::Panel3Resize(runtime::TObject*) {
    PlacePages(*Panel3, *PageControl1, *Panel2);
    KeepResultsPane();
}

void TForm1::KeepResultsPane() {
    // A keyword list widened in a larger window (maximised) would push the
    // results pane out of a smaller one, and its own scroll bar with it:
    // the list gives way down to its smallest width.
    const int room = Panel3->Width() - Splitter1->Width() - Splitter1->MinSize();
    if (GtTree1->Width() > room)
        GtTree1->SetWidth(std::max(GtTree1->Constraints()->MinWidth(), room));
}

void TForm1::EnableSiteSelector() {
    // Empty, it would take the focus as a bare highlight and drop down an
    // empty list of its full height.
    ComboBox1->SetEnabled(ComboBox1->Items()->Count() > 0);
}

void TForm1::ShowStatus(const std::string& text) {
    StatusBar1->Panels()->Items(1)->SetText(text);
}

// ---- the single-instance answer and links ----------------------------------------------------

void TForm1::FormWindowProc(gui::TMessage& msg, const gui::TWndMethod& inherited) {
    if (core::SwitchAppMessage != 0 && msg.Msg == core::SwitchAppMessage) {
        // Another copy was started: this one comes to the front instead.
        gui::Application->Restore();
        gui::Application->BringToFront();
        msg.Result = 0;
        return;
    }
    inherited(msg);
}

void TForm1::StatusLinkClick(runtime::TObject*) {
    OpenLink(MakerHomePage());
}

void TForm1::TopLabelClick(runtime::TObject*) {
    ActionOptions->Execute();
}

void TForm1::ComboBox1Change(runtime::TObject*) {
    if (ComboBox1->Items()->Count() == 0 || core::Sites == nullptr || core::Sites->Count() == 0)
        return;
    const int index = core::Sites->FindURL(ComboBox1->Text());
    core::CurrentSite = core::Sites->Items(std::max(index, 0));
    FillKeywordTree();
}

void TForm1::ActionExitExecute(runtime::TObject*) {
    Close();
}

void TForm1::About1Click(runtime::TObject*) {
    if (Form4 != nullptr) Form4->ShowModal();
}

// ---- closing -------------------------------------------------------------------------------

void TForm1::FormClose(runtime::TObject*, runtime::TCloseAction& action) {
    // A close asked for while the first one still saves.
    if (core::Options == nullptr || core::Options->Closing) {
        action = runtime::caNone;
        return;
    }
    core::Options->Closing = true;
    core::Options->UINotReady = true;
    // A check may run below this close (its loop lets messages in): it
    // stops, and its workers end before the sites go.
    core::AbortCheck();
    const bool save = SaveOnClose();
    // The user is done with the window: it leaves the screen now, and only
    // the progress dialog stays while the project is written.
    Hide();
    if (save) SaveAtClose();
    // A backup that failed and waited for the window to be at rest, which
    // it will not be again.
    if (!backupFailure_.empty()) Inform(BackupNotMadeText(std::exchange(backupFailure_, {})));

    // The rows point into the sites.
    core::Options->TreeEventsEnabled = false;
    GtTree2->Items().Clear();
    GtTree1->Items().Clear();
    // Freeing a large project takes long: the window need not wait for it.
    core::ReleaseProject();
    core::ScriptLock.reset();
}

bool TForm1::SaveOnClose() {
    if (core::ProjectSavesUnasked()) return true;
    if (core::Sites == nullptr || core::Sites->Count() == 0) return false;
    return gui::Desktop().MessageBox(HandleAllocated() ? WindowHandle() : nullptr,
                                     CloseQuestion(core::ProjectRisks()), u"Confirm",
                                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TForm1::SaveAfterCheck() {
    // Where the close would ask first, the close asks.
    if (!core::ProjectSavesUnasked()) return;
    std::string failure;
    try {
        WithProjectProgress(
            [&] { core::SaveProject(ProjectFileName(), core::ProjectBackup::Make); });
        return;
    } catch (const runtime::Exception& e) {
        failure = e.Message();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // The save left the file as it was; the results stay in the window.
    gui::Desktop().MessageBox(
        HandleAllocated() ? WindowHandle() : nullptr,
        runtime::AnsiToWide(std::string(SUnsavedCheck) + failure +
                            "\r\n\r\nThe results are kept, and saved again when Serplow "
                            "closes."),
        u"Error", MB_OK | MB_ICONERROR);
}

void TForm1::SaveAtClose() {
    for (;;) {
        ShowStatus("Saving... please wait");
        auto progress = std::unique_ptr<TForm10>(&gui::NewForm<TForm10>(*this));
        projectProgress_ = progress.get();
        progress->Show();
        SetEnabled(false);
        gui::Application->ProcessMessages();
        std::string failure;
        try {
            core::SaveProject(ProjectFileName(), core::ProjectBackup::Make);
        } catch (const runtime::Exception& e) {
            failure = e.Message();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        projectProgress_ = nullptr;
        progress.reset();
        if (failure.empty()) return;
        // The save left the file as it was; the user decides, with the
        // window and its data back in sight.
        SetEnabled(true);
        Show();
        ShowStatus("Project not saved");
        const int answer = gui::Desktop().MessageBox(
            HandleAllocated() ? WindowHandle() : nullptr,
            runtime::AnsiToWide("Unable to save the project:\r\n" + failure +
                                "\r\n\r\nChoose Retry to try again, or Cancel to close Serplow "
                                "without saving."),
            u"Error", MB_RETRYCANCEL | MB_ICONERROR);
        if (answer != IDRETRY) return;
        Hide();
    }
}

void TForm1::FormDestroy(runtime::TObject*) {
    // The settings write the window's placement as they go.
    core::Options.reset();
    core::Callbacks = {};
    if (core::SoapClient() == soapClient_.get()) core::SetSoapClient(nullptr);
    core::ReleaseSingleInstance();
}

}  // namespace ui
