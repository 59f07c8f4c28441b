/*
 * Builds the program's start-up pieces: it finds the executable's folder, creates the main window
 * and its four dialogs, and packs the start, window creation, run and shutdown steps into lambdas
 * for the core to call. ProgramParts fixes their order: StartApplication initialises the GUI
 * layers and the application object that CreateProgramWindows then uses, and EndApplication shuts
 * those layers down. FreeProgramWindows deletes what CreateProgramWindows made, dialogs first and
 * the main window last. The globals core::ExeDir and core::OldWindows are shared with the rest of
 * the program.
 */
#include "ui/program_win.h"

#include "controls/toolbar/themed/init_win.h"
#include "controls/tree/init.h"
#include "controls/unicode/uniapp_win.h"
#include "core/options.h"
#include "core/state.h"
#include "gui/application.h"
#include "gui/init.h"
#include "runtime/os/paths.h"
#include "runtime/strings.h"
#include "ui/about_form.h"
#include "ui/addurl_form.h"
#include "ui/init.h"
#include "ui/progress_form.h"
#include "ui/project_form.h"

namespace ui {

namespace {

// The font of the program's text views where the newer faces are missing.
constexpr const char* kOldWindowsFont = "MS Sans Serif";

// Starts with a MAX_PATH buffer and doubles it until the module name fits, e.g. 260, then 520,
// then 1040 characters.
std::u16string ProgramFolder() {
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()),
                                           static_cast<DWORD>(path.size()));
        // A name that fits returns its length without the terminator, which is below the buffer
        // size; a truncated name returns the full size, so equality means retry with a bigger
        // buffer.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return runtime::os::ExtractFilePath(path);
}

}  // namespace

TProgramFolders DefaultProgramFolders() {
    TProgramFolders folders;
    // The folder gets a trailing delimiter so file names can be appended to it directly.
    folders.ExeDir = runtime::os::IncludeTrailingPathDelimiter(ProgramFolder());
    // Without an application-data folder the data lives beside the program.
    core::ExeDir = folders.ExeDir;
    folders.DataDir = core::DefaultDataDir();
    return folders;
}

std::optional<TProgramWindows> CreateProgramWindows(const TProgramFolders& folders) {
    TProgramWindows windows;
    // The main form is created with new and stays unowned until it is set as the main form, so
    // each failure path below must delete it.
    auto* main = new TForm1(gui::Application, folders);
    try {
        main->InitializeForm();
    } catch (const EStartupEnded&) {
        delete main;
        return std::nullopt;
    } catch (...) {
        delete main;
        throw;
    }
    // The form becomes the application's main form only after it has initialised, and before the
    // dialogs are created.
    gui::Application->SetMainForm(main);
    windows.Main = main;
    windows.ProjectProperties = &gui::Application->CreateForm<TForm2>();
    windows.AddURL = &gui::Application->CreateForm<TForm3>();
    windows.About = &gui::Application->CreateForm<TForm4>();
    windows.Progress = &gui::Application->CreateForm<TForm6>();
    main->SetDialogs(windows.ProjectProperties, windows.AddURL, windows.About, windows.Progress);
    // On old Windows, the main window's two trees and the project dialog's tree, edit and memo get
    // the older font.
    if (core::OldWindows) {
        for (gui::TControl* control : std::initializer_list<gui::TControl*>{
                 main->GtTree1, main->GtTree2, windows.ProjectProperties->GtTree1,
                 windows.ProjectProperties->Edit1, windows.ProjectProperties->Memo1})
            control->Font()->SetName(kOldWindowsFont);
    }
    return windows;
}

void FreeProgramWindows(TProgramWindows& windows) {
    delete windows.Progress;
    delete windows.About;
    delete windows.AddURL;
    delete windows.ProjectProperties;
    // The application's main-form pointer is cleared only when it still points at this window, so
    // it is not left pointing at a deleted form.
    if (gui::Application->MainForm() == windows.Main) gui::Application->SetMainForm(nullptr);
    delete windows.Main;
    // The pointers are reset, so a second call deletes only null pointers and does nothing.
    windows = {};
}

core::TProgramParts ProgramParts() {
    core::TProgramParts parts;
    parts.StartApplication = [] {
        gui::init();
        controls::tree::init();
        toolbar::init();
        ui::init();
        gui::Application->SetTitle(core::ApplicationTitle);
    };
    parts.CreateWindows = [] { return CreateProgramWindows(DefaultProgramFolders()).has_value(); };
    parts.Run = [] { gui::Application->Run(); };
    // Shutdown runs in the reverse order of StartApplication's init calls, with the Unicode
    // controls finished first.
    parts.EndApplication = [] {
        controls::unicode::done();
        toolbar::shutdown();
        controls::tree::shutdown();
        gui::shutdown();
    };
    return parts;
}

}  // namespace ui
