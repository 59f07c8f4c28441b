#pragma once

// The main window: a menu bar, a tool bar with the site selector, the
// keyword and result trees side by side (or a page that says there is
// nothing to show), and a status bar. Its creation loads everything through
// the core (settings, engines, the script host, the project, behind the
// project-progress dialog; the first-run dialog on the first start); its
// close saves the project. It answers the single-instance message and is
// the window side of the core (CoreCallbacks).
//
// Start-up and close as the user sees them:
// - No engines beside the program: a message, and the program ends
//   (EStartupEnded leaves the creation).
// - A project file that cannot be loaded, or that was cut short (its
//   complete sites load), has been kept aside by the load as
//   "project.spj.damaged"; one that cannot be read is left as it is. The
//   automatic backup, the last whole project, has been kept by name
//   ("project.spj.backup.kept"; one that no longer loads whole as
//   "project.spj.backup.damaged"). The user is told all of it in one
//   notice, with how to restore. After a failed load the window starts
//   empty and closing leaves the file as it is, unless the user has added
//   sites: those are saved then, asking first where the start could not
//   keep the file or the backup safe (one question naming each; an unread
//   file is moved aside before the save replaces it).
// - No project file but an automatic backup: the backup is kept by name
//   too, and the user told where it is and how to restore it.
// - An automatic backup that could not be made is told once.
// - A check that ends saves the project as the close does, so that no
//   crash or kill after it loses its results (where the close would ask
//   first, only the close saves). A failed save is told.
// - Closing during a check stops it and waits for its workers first. A save
//   that fails is reported with the choice to try again or to close
//   without saving.
// - The window opens where it was, on a monitor that is there: the stored
//   placement is moved (and shrunk) into the nearest work area.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/toolbar/pictures/barimagelist_win.h"
#include "controls/toolbar/themed/barlabel_win.h"
#include "controls/toolbar/themed/barswitcher.h"
#include "controls/toolbar/themed/themeddock_win.h"
#include "controls/toolbar/themed/themeditem_win.h"
#include "controls/toolbar/themed/themedpopup_win.h"
#include "controls/toolbar/themed/themedtoolbar_win.h"
#include "controls/tree/tree.h"
#include "core/callbacks.h"
#include "core/project_file.h"
#include "gui/appevents.h"
#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/stdctrls.h"
#include "runtime/exceptions.h"
#include "ui/image_lists.h"
#include "ui/vista_fix.h"

namespace core {
class TKeyword;
class TSite;
class TSoapClient;
}  // namespace core
namespace script {
class TscScript;
}
namespace runtime {
template <typename C, typename P>
class TClassBuilder;
}

namespace ui {

class TForm2;
class TForm3;
class TForm4;
class TForm6;
class TForm10;

// Where the program's windows find its files.
struct TProgramFolders {
    // The program's folder (its engines lie in "SearchEngines" there), with
    // a trailing delimiter.
    std::u16string ExeDir;
    // The per-user data folder ("serplow.ini", "project.spj"), with a
    // trailing delimiter.
    std::u16string DataDir;
};

// The main window's creation ended the program: the user has been told why.
class EStartupEnded : public runtime::Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EStartupEnded"; }
};

inline constexpr const char* SNoSearchEngines =
    "Unable to load search engines data. Please reinstall the application.";
// What the user is told after the project file did not load (`report.
// Incomplete` false: `loadError` is the load error's text, empty when the
// core has told why), loaded cut short, or could not be read (`report.
// Unread`): the file, the copy kept aside, what happens at close, and where
// the automatic backup is kept and how to restore it.
std::u16string DamagedProjectText(const std::u16string& project,
                                  const core::TProjectLoadReport& report,
                                  const std::string& loadError);
// What the user is told when a start finds no project file: where the
// automatic backup is kept.
std::u16string MissingProjectText(const std::u16string& project,
                                  const core::TProjectLoadReport& report);
// What the user is told when a start that loaded the project whole found
// the backup an earlier release held (`report`): where it is kept now, or
// why it could not be.
std::u16string KeptBackupText(const core::TProjectLoadReport& report);
// The question the close asks before it saves the project over a file the
// start could not keep safe, or while the backup it could not keep stays
// the automatic one: one question naming each risk.
std::u16string CloseQuestion(const core::TProjectRisks& risks);
// What the user is told once when the automatic backup could not be made.
std::u16string BackupNotMadeText(const std::string& reason);
// "1 site", "3 sites".
std::u16string SitesText(int count);
// That the contents of `sites` sites read from a damaged file may be
// altered, as a clause ending in a full stop.
std::u16string MayBeAlteredText(int sites);
// What a kept copy of the project is, by its file's date: "the project as
// it was saved at ...".
std::u16string KeptCopyText(const std::u16string& file);
inline constexpr const char* SNoNews = "There is no news from Tarvenixco yet.";
// Said when the save after a check fails, before the reason.
inline constexpr const char* SUnsavedCheck = "Unable to save the project after the check:\r\n";

class TForm1 : public TVistaForm {
    RUNTIME_CLASS(TForm1)

  public:
    TForm1(runtime::TComponent* owner, TProgramFolders folders);
    ~TForm1() override;

    // The dialogs that live as long as the program, made after this window.
    void SetDialogs(TForm2* projectProperties, TForm3* addURL, TForm4* about, TForm6* progress);

    // ---- the window's events -------------------------------------------------------------
    void FormCreate(runtime::TObject* sender);
    void FormShow(runtime::TObject* sender);
    void FormClose(runtime::TObject* sender, runtime::TCloseAction& action);
    void FormDestroy(runtime::TObject* sender);
    void FormResize(runtime::TObject* sender);
    void Panel1Resize(runtime::TObject* sender);
    void Panel3Resize(runtime::TObject* sender);
    // The keyword list no wider than leaves the results pane its smallest width.
    void KeepResultsPane();
    void StatusLinkClick(runtime::TObject* sender);
    void TopLabelClick(runtime::TObject* sender);
    void ComboBox1Change(runtime::TObject* sender);
    void ActionExitExecute(runtime::TObject* sender);
    void About1Click(runtime::TObject* sender);

    // ---- the dialogs made on demand (main_form_dialogs.cpp) -------------------------------
    // Preferences: the options dialog; on OK the settings, the engine and the
    // status line follow it.
    void ActionOptionsExecute(runtime::TObject* sender);
    void ActionRegisterWithGoogleExecute(runtime::TObject* sender);
    // Latest News: the page kept from the last check, else the news text;
    // nothing without either.
    void NewsfromTarvenixco1Click(runtime::TObject* sender);
    // The news window on this page, modally.
    void ShowNews(const std::string& html);

    // ---- the trees (main_form_trees.cpp) ----------------------------------------------------
    // Refills the keyword tree from CurrentSite (emptied without one).
    void FillKeywordTree();
    void FillResultTree(core::TKeyword& keyword);
    void GtTree1ItemDraw(runtime::TObject* sender, controls::tree::TGtTreeItem* item,
                         gui::TCanvas* canvas, gui::TRect rect, int section);
    void GtTree1CompareItems(runtime::TObject* sender, controls::tree::TGtTreeItem* item1,
                             controls::tree::TGtTreeItem* item2, int& result);
    void GtTree1ItemChecked(runtime::TObject* sender, controls::tree::TGtTreeItem* item);
    void GtTree1ItemSelectedChange(runtime::TObject* sender, controls::tree::TGtTreeItem* item);
    void GtTree1Resize(runtime::TObject* sender);
    void GtTree2Resize(runtime::TObject* sender);
    // Both trees: a row's text too wide for the screen shows in lines.
    void GtTreeShowLineHint(runtime::TObject* sender, controls::tree::TGtTreeItem* item,
                            controls::tree::TGtHeaderSection* section, std::u16string& text,
                            controls::tree::TGtHintWindow* hintWindow, gui::TPoint mousePos,
                            bool& doShowHint);
    void PopupMenu1Popup(runtime::TObject* sender);
    void PopupMenu2Popup(runtime::TObject* sender);
    void ActionCheckExecute(runtime::TObject* sender);
    void ActionCheckAllExecute(runtime::TObject* sender);
    void ActionUncheckAllExecute(runtime::TObject* sender);
    // Checked keywords, as the status line shows them.
    int CheckedCount() const { return checkedCount_; }

    // ---- the commands (main_form_commands.cpp) ----------------------------------------------
    // Checks the current site's active keywords behind the check-progress
    // dialog; never twice at once.
    void ActionSearchExecute(runtime::TObject* sender);
    void ActionAddURLExecute(runtime::TObject* sender);
    void ActionDeleteURLExecute(runtime::TObject* sender);
    void ActionKeywordsExecute(runtime::TObject* sender);
    void ActionNotesExecute(runtime::TObject* sender);
    // Fills the project-properties dialog from CurrentSite, shows it and
    // takes its keywords and notes; false when the user cancelled.
    bool EditProjectProperties();
    void BarXItem27Click(runtime::TObject* sender);  // Backup project
    void BarXItem28Click(runtime::TObject* sender);  // Restore project
    // The keyword menu: Export to Clipboard, Export to CSV..., Copy to
    // Clipboard, Delete.
    void Export1Click(runtime::TObject* sender);
    void ExporttoCSV1Click(runtime::TObject* sender);
    void BarXItem30Click(runtime::TObject* sender);
    void BarXItem29Click(runtime::TObject* sender);
    // The result menu: Export to Clipboard, Export to CSV..., Visit URL.
    void Exporttoclipboard1Click(runtime::TObject* sender);
    void ExporttoCSV2Click(runtime::TObject* sender);
    void VisitURL1Click(runtime::TObject* sender);
    // The link labels of the empty pages: the FAQ, the wrong-position
    // report, and adding a site.
    void Label4Click(runtime::TObject* sender);
    void Label5Click(runtime::TObject* sender);
    void Label7Click(runtime::TObject* sender);
    // The menu items and the tool button that open one of the maker's
    // pages (or a prepared mail), by the sender's name.
    void LinkCommandClick(runtime::TObject* sender);
    static void AddCommandHandlers(runtime::TClassBuilder<TForm1, TVistaForm>& builder);

    // ---- state ---------------------------------------------------------------------------
    // False after the project failed to load at start: closing must not
    // write over the file.
    bool ProjectMaySave() const { return projectMaySave_; }
    const TProgramFolders& Folders() const { return folders_; }
    TForm10* ProjectProgress() const { return projectProgress_; }
    // The client of the search interface that the checks with a Google key
    // use; the core holds it from the creation to the destruction.
    core::TSoapClient* SoapClient() const { return soapClient_.get(); }

    // ---- components ----------------------------------------------------------------------
    toolbar::TBarXDock* BarXDock1 = nullptr;
    toolbar::TBarXDock* BarXDock2 = nullptr;
    // The menu bar and the tool bar.
    toolbar::TBarXToolbar* BarXToolbar1 = nullptr;
    toolbar::TBarXToolbar* BarXToolbar2 = nullptr;
    toolbar::TBarXLabel* BarXLabel1 = nullptr;
    gui::TComboBox* ComboBox1 = nullptr;
    toolbar::TBarXItem* ToolButtonTweet = nullptr;
    gui::TStatusBar* StatusBar1 = nullptr;
    gui::TLinkLabel* StatusLink = nullptr;
    gui::TLinkLabel* TopLabel = nullptr;
    gui::TPanel* Panel3 = nullptr;
    gui::TPageControl* PageControl1 = nullptr;
    gui::TTabSheet* TabSheet1 = nullptr;
    gui::TTabSheet* TabSheet2 = nullptr;
    controls::tree::TGtTree* GtTree1 = nullptr;
    gui::TSplitter* Splitter1 = nullptr;
    gui::TPanel* Panel1 = nullptr;
    gui::TPageControl* PageControl2 = nullptr;
    gui::TTabSheet* TabSheet3 = nullptr;
    gui::TTabSheet* TabSheet4 = nullptr;
    controls::tree::TGtTree* GtTree2 = nullptr;
    gui::TPanel* Panel2 = nullptr;
    gui::TPanel* Panel4 = nullptr;
    gui::TLinkLabel* Label4 = nullptr;
    gui::TLinkLabel* Label5 = nullptr;
    gui::TLinkLabel* Label7 = nullptr;
    gui::TAction* ActionAddURL = nullptr;
    gui::TAction* ActionDeleteURL = nullptr;
    gui::TAction* ActionKeywords = nullptr;
    gui::TAction* ActionNotes = nullptr;
    gui::TAction* ActionSearch = nullptr;
    gui::TAction* ActionOptions = nullptr;
    gui::TAction* ActionExit = nullptr;
    gui::TAction* ActionRegisterWithGoogle = nullptr;
    gui::TAction* ActionCheck = nullptr;
    gui::TAction* ActionCheckAll = nullptr;
    gui::TAction* ActionUncheckAll = nullptr;
    // The keyword tree's menu and the result tree's.
    toolbar::TBarXPopupMenu* BarXPopupMenu1 = nullptr;
    toolbar::TBarXPopupMenu* BarXPopupMenu2 = nullptr;
    toolbar::TBarXItem* CheckItem = nullptr;
    toolbar::TBarXImageList* ImageList16 = nullptr;
    toolbar::TBarXImageList* ImageList32 = nullptr;
    TResourceImageList* ImageList3 = nullptr;
    TVistaAltFix* VistaAltFix1 = nullptr;
    toolbar::TBarXSwitcher* BarXSwitcher1 = nullptr;
    script::TscScript* scScript1 = nullptr;

    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
    TForm4* Form4 = nullptr;
    TForm6* Form6 = nullptr;

  protected:
    void Notification(runtime::TComponent* component, runtime::TOperation operation) override;
    // The program's icon on the window's frame and task button.
    void CreateHandleDone() override;

  private:
    // ---- start and close (main_form.cpp) ---------------------------------------------------
    static void FormWindowProc(gui::TMessage& msg, const gui::TWndMethod& inherited);
    void RunFirstRun();
    void LoadProjectAtStart();
    void ProjectNotLoaded(const core::TProjectLoadReport& report, const std::string& loadError);
    // No project file: an automatic backup there is kept, and the user told.
    void ProjectMissingAtStart();
    // Which backup the restore opens on, from the start's report.
    void Remember(const core::TProjectLoadReport& report);
    // A message box of information, owned by the desktop (the window may
    // not show yet).
    static void Inform(const std::u16string& text);
    // Whether the close saves the project (asking first where the core
    // says saving risks something: core::ProjectSavesUnasked).
    bool SaveOnClose();
    // Saves the project after a check, as the close would without asking.
    void SaveAfterCheck();
    // Saves the project; a failure is offered again until it succeeds or the
    // user chooses to close without saving.
    void SaveAtClose();
    void PlaceFromSettings();
    void UpdateTopLabel();
    void FitStatusLinkPanel();
    // The site selector is enabled exactly while it has sites to choose.
    void EnableSiteSelector();
    void ShowStatus(const std::string& text);
    std::u16string ProjectFileName() const;

    // ---- the core's callbacks (main_form_callbacks.cpp) ------------------------------------
    void InstallCoreCallbacks();
    core::WindowGeometry Geometry() const;
    HWND MessageOwner(core::MessageOwner owner) const;
    controls::tree::TGtTree* TreeOf(int tree) const;

    // ---- the commands ----------------------------------------------------------------------
    // Runs `work` behind the project-progress dialog, the window disabled.
    void WithProjectProgress(const std::function<void()>& work);
    // Keywords and Notes: the dialog on that page, or a site asked for first.
    void EditProjectPage(const char* caption);
    void SelectAfterCheck(const std::u16string& remembered);
    // News the check before brought, once, unless the user skips news.
    void ShowPendingNews();
    // The version question, when the version file named a newer version.
    void AskForNewVersion();
    // The maker's answers that came after their check ended
    // (CoreCallbacks::MakerAnswered): told at once when the window is at
    // rest, else once it is back at rest.
    void TellMakerAnswers();
    // A backup that could not be made (CoreCallbacks::BackupFailed): told
    // once a session, when the window is at rest (at once while it closes).
    void BackupFailed(const std::string& reason);
    // Tells what waits for the window to be at rest, or waits on.
    void TellWhenAtRest();
    // Nothing holds the user: no modal dialog or message box of the
    // program, no menu or drag, no check or its progress, no close.
    bool AtRest() const;
    void RestoreProject(const std::u16string& fileName);

    // ---- the trees -----------------------------------------------------------------------
    void UpdateCheckedStatus();
    void SetAllChecked(bool checked);

    TProgramFolders folders_;
    std::unique_ptr<core::TSoapClient> soapClient_;
    TForm10* projectProgress_ = nullptr;
    int checkedCount_ = 0;
    // The window's project may be saved as it is: it loaded (whole, or in
    // part with the file kept aside), or a restore put it in place.
    bool projectMaySave_ = true;
    // The automatic backup this start kept aside, else the newest one an
    // earlier start kept: the restore opens on it.
    std::u16string keptBackup_;
    // A backup failure waiting to be told; whether one was told.
    std::string backupFailure_;
    bool backupFailureTold_ = false;
    // The settings had no placement yet (the first start): the window keeps
    // its designed size, centred.
    bool firstStart_ = false;
    // A check runs below a Search (also before the core's check starts).
    bool searching_ = false;
    // The maker's answers wait for the window to be at rest; the idle time
    // of the application tells them then.
    bool makerAnswersWaiting_ = false;
    std::unique_ptr<gui::TApplicationEvents> restWatch_;
};

// The keyword a row of the keyword tree shows (none for no row).
core::TKeyword* KeywordOf(const controls::tree::TGtTreeItem* row);
// The status line's keyword count.
std::string KeywordStatusText(int keywords, int checked);
// The keyword tree's arrow for a keyword's last move (an index into the
// arrow images): 1 improved (also when it was not found before), 2 the same,
// 0 worse or not found.
int ChangeArrow(const core::TKeyword& keyword);
}  // namespace ui
