/*
 * Shows message boxes, opens targets through the shell and runs the common file dialogs, all
 * through the desktop services, converting the library's narrow strings to UTF-16 on the way in
 * and back on the way out. MessageDlg turns a button set and a message type into MessageBox flags,
 * an icon and a caption. TOpenDialog::Execute packs its properties into a TFileDialogRequest. Once
 * the user chooses a file, it stores the answers and keeps that file's folder in one shared
 * static, so later dialogs with no InitialDir open there.
 */
#include "gui/dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include <array>

#include "gui/application.h"
#include "gui/desktop.h"
#include "gui/forms.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

int MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    // GetActiveWindow is read at call time, so the box is modal to whichever window of this thread
    // is active then.
    return Desktop().MessageBox(GetActiveWindow(), runtime::AnsiToWide(text),
                                runtime::AnsiToWide(caption), flags);
}

namespace {

struct ButtonSet {
    TMsgDlgButtons buttons;
    UINT flags;
};

// The button sets a Windows message box offers.
const std::array<ButtonSet, 6> kButtonSets = {{
    {{mbYes, mbNo, mbCancel}, MB_YESNOCANCEL},
    {{mbYes, mbNo}, MB_YESNO},
    {{mbOK, mbCancel}, MB_OKCANCEL},
    {{mbAbort, mbRetry, mbIgnore}, MB_ABORTRETRYIGNORE},
    {{mbRetry, mbCancel}, MB_RETRYCANCEL},
    {{mbOK}, MB_OK},
}};

struct TypeLook {
    UINT icon;
    const char* caption;
};

constexpr std::array<TypeLook, 5> kTypes = {{
    {MB_ICONWARNING, "Warning"},
    {MB_ICONERROR, "Error"},
    {MB_ICONINFORMATION, "Information"},
    {MB_ICONQUESTION, "Confirm"},
    {0, ""},
}};

}  // namespace

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    UINT flags = MB_OK;
    // Only an exact match of the whole set counts, so a set that appears in no row, such as
    // {mbYes, mbCancel}, falls back to MB_OK.
    for (const ButtonSet& set : kButtonSets) {
        if (set.buttons == buttons) {
            flags = set.flags;
            break;
        }
    }
    // The rows of kTypes follow the order of TMsgDlgType, so mtCustom reaches the last row: no
    // icon and an empty caption.
    const TypeLook& look = kTypes[type];
    std::string caption = look.caption;
    // An empty caption, as for mtCustom, takes the application's title; with no Application it
    // stays empty.
    if (caption.empty() && Application != nullptr) caption = Application->Title();
    return MessageBox(text, caption, flags | look.icon);
}

void ShowMessage(const std::string& text) {
    // Unlike MessageDlg, no icon flag is added.
    MessageBox(text, Application != nullptr ? Application->Title() : std::string(), MB_OK);
}

bool ShellOpen(const std::string& target, const std::string& parameters) {
    // There is no owner window and the window is shown normally; the bool is passed through
    // unchanged from the desktop.
    return Desktop().ShellOpen(nullptr, runtime::AnsiToWide(target),
                               runtime::AnsiToWide(parameters), SW_SHOWNORMAL);
}

// ---- TOpenDialog ---------------------------------------------------------------------------

namespace {

// Kept for the program's run, as the platform's dialogs keep theirs.
std::u16string& LastDialogFolder() {
    static std::u16string folder;
    return folder;
}

}  // namespace

std::u16string FileDialogFolder() {
    // A remembered folder wins over the documents folder, which is only the first default.
    if (!LastDialogFolder().empty()) return LastDialogFolder();
    wchar_t documents[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) != S_OK)
        return {};
    // On Windows wchar_t and char16_t are both 16-bit UTF-16 units, so the buffer is read in place
    // up to its terminating zero.
    return reinterpret_cast<const char16_t*>(documents);
}

void SetFileDialogFolder(std::u16string folder) {
    LastDialogFolder() = std::move(folder);
}

RUNTIME_BEGIN_CLASS(TOpenDialog, runtime::TComponent)
RUNTIME_PROPERTY(DefaultExt, DefaultExt, SetDefaultExt);
RUNTIME_PROPERTY(FileName, FileName, SetFileName);
RUNTIME_PROPERTY(Filter, Filter, SetFilter);
RUNTIME_PROPERTY(FilterIndex, FilterIndex, SetFilterIndex).Default(1);
RUNTIME_PROPERTY(InitialDir, InitialDir, SetInitialDir);
RUNTIME_PROPERTY(Options, Options, SetOptions)
    .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing});
RUNTIME_PROPERTY(Title, Title, SetTitle);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TSaveDialog, TOpenDialog)
RUNTIME_END_CLASS

TOpenDialog::TOpenDialog(runtime::TComponent* owner)
    : TComponent(owner), files_(std::make_unique<runtime::TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

TSaveDialog::TSaveDialog(runtime::TComponent* owner) : TOpenDialog(owner) {
    // The only difference from an open dialog: Execute passes save_ on as request.Save.
    save_ = true;
}

std::string TOpenDialog::InitialDir() const {
    return runtime::WideToAnsi(initialDir_);
}

void TOpenDialog::SetInitialDir(const std::string& value) {
    initialDir_ = runtime::AnsiToWide(value);
}

bool TOpenDialog::Execute() {
    // The entries follow the order of TOpenOption, so option i maps to kFlags[i]; the loop below
    // relies on the enum having exactly 10 values.
    static constexpr DWORD kFlags[] = {
        OFN_READONLY,         OFN_OVERWRITEPROMPT, OFN_HIDEREADONLY,  OFN_NOCHANGEDIR,
        OFN_ALLOWMULTISELECT, OFN_PATHMUSTEXIST,   OFN_FILEMUSTEXIST, OFN_CREATEPROMPT,
        OFN_NOREADONLYRETURN, OFN_ENABLESIZING};
    TFileDialogRequest request;
    request.Save = save_;
    request.Owner = GetActiveWindow();
    request.Title = runtime::AnsiToWide(title_);
    request.Filter = runtime::AnsiToWide(filter_);
    request.FilterIndex = filterIndex_;
    request.DefaultExt = runtime::AnsiToWide(defaultExt_);
    // An empty InitialDir falls back to the remembered folder, then to the user's documents.
    request.InitialDir = initialDir_.empty() ? FileDialogFolder() : initialDir_;
    request.FileName = runtime::AnsiToWide(fileName_);
    for (int i = 0; i < 10; ++i)
        if (options_.Contains(static_cast<TOpenOption>(i))) request.Flags |= kFlags[i];
    // On cancel or failure nothing below runs: FileName, FilterIndex, Files and the remembered
    // folder keep their old values.
    if (!Desktop().FileDialog(request)) return false;
    // For example, u"C:\docs\a.txt" has its last separator at index 7, so "C:\docs" is remembered;
    // a bare name with no separator leaves the folder as it was.
    if (const size_t end = request.FileName.find_last_of(u"\\/"); end != std::u16string::npos)
        SetFileDialogFolder(request.FileName.substr(0, end));
    fileNameW_ = request.FileName;
    fileName_ = runtime::WideToAnsi(request.FileName);
    // The filter the user last picked is kept, so the next Execute preselects it.
    filterIndex_ = request.FilterIndex;
    // Files is cleared first so it holds only this run's choices, never those of an earlier run.
    files_->Clear();
    for (const std::u16string& file : request.Files) files_->Add(runtime::WideToAnsi(file));
    return true;
}

}  // namespace gui
