/*
 * Runs the project dialog's keyword list and notes. The keywords are GtTree1's rows, and every add
 * path compares core::KeywordKey values, so a keyword is refused when a row already has its key.
 * SelectedRows feeds Delete, Copy and the popup menu's gate. Import reads the whole file before it
 * asks anything and then merges through AddNewKeywords; Export writes the rows as keyword-file
 * bytes. Bulk changes hold a TGtTreeLock on the tree.
 */
#include "ui/project_form.h"

#include <unordered_set>

#include "controls/unicode/uniapp_win.h"
#include "core/keyword_file.h"
#include "core/keyword_names.h"
#include "core/state.h"
#include "gui/clipboard.h"
#include "runtime/exceptions.h"
#include "runtime/properties.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "ui/line_hints.h"

namespace ui {

namespace {

using controls::tree::TGtTreeItem;
using controls::tree::TGtTreeLock;

// True only for Yes; closing the box counts as No.
bool AskYesNo(const char* question) {
    return gui::MessageBox(question, "Confirm", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

RUNTIME_BEGIN_CLASS(TForm2, gui::TForm)
RUNTIME_HANDLER(FormShow);
RUNTIME_HANDLER(Button3Click);
RUNTIME_HANDLER(Button5Click);
RUNTIME_HANDLER(Button6Click);
RUNTIME_HANDLER(Button4Click);
RUNTIME_HANDLER(Copytoclipboard1Click);
RUNTIME_HANDLER(PopupMenu1Popup);
RUNTIME_HANDLER(GtTree1ShowLineHint);
RUNTIME_END_CLASS

TForm2::TForm2(runtime::TComponent* owner) : TForm(owner) {
    // Fields are tied to layout components by name; the handlers use them without null checks.
    Bind(PageControl1, "PageControl1");
    Bind(TabSheet1, "TabSheet1");
    Bind(TabSheet2, "TabSheet2");
    Bind(Edit1, "Edit1");
    Bind(GtTree1, "GtTree1");
    Bind(Memo1, "Memo1");
    Bind(Button3, "Button3");
    Bind(Button4, "Button4");
    Bind(Button5, "Button5");
    Bind(Button6, "Button6");
    Bind(PopupMenu1, "PopupMenu1");
    Bind(OpenDialog1, "OpenDialog1");
    Bind(SaveDialog1, "SaveDialog1");
}

void TForm2::Loaded() {
    // Runs after the layout has loaded, so its values cannot overwrite this setting.
    TForm::Loaded();
    // Layouts carry no setting for it: the list sorts without regard to case.
    if (GtTree1 != nullptr) GtTree1->SetSortUseCase(false);
}

void TForm2::FormShow(runtime::TObject*) {
    // Every opening starts afresh: nothing typed, Add taking Enter.
    Edit1->Clear();
    const gui::TTabSheet* page = PageControl1->ActivePage();
    // The active page is found by its caption; any other page, or none, focuses the notes memo.
    if (page != nullptr && page->Text() == "Keywords")
        FocusControl(Edit1);
    else
        FocusControl(Memo1);
}

// ---- the list ------------------------------------------------------------------------------

std::vector<std::u16string> TForm2::Keywords() const {
    std::vector<std::u16string> keywords;
    const controls::tree::TGtTreeItems& items = GtTree1->Items();
    keywords.reserve(static_cast<size_t>(items.Count()));
    for (int i = 0; i < items.Count(); ++i) keywords.push_back(items.Item(i)->Text());
    return keywords;
}

void TForm2::SetKeywords(const std::vector<std::u16string>& keywords) {
    // One lock covers both the clearing and the adding.
    TGtTreeLock lock(*GtTree1);
    GtTree1->Items().Clear();
    // The list is empty at this point, so only duplicates within the input are dropped; the first
    // of them is kept.
    AddNewKeywords(keywords);
}

void TForm2::AddNewKeywords(const std::vector<std::u16string>& keywords) {
    // One look-up per keyword: an import of thousands stays quick.
    TGtTreeLock lock(*GtTree1);
    std::unordered_set<std::u16string> seen;
    // The existing rows' keys seed the set. insert().second is false for a key already seen, e.g.
    // the input {"a", "", "a"} on an empty list adds one row.
    for (const std::u16string& row : Keywords()) seen.insert(core::KeywordKey(row));
    for (const std::u16string& keyword : keywords)
        if (!keyword.empty() && seen.insert(core::KeywordKey(keyword)).second)
            GtTree1->Items().Add(nullptr, keyword);
}

// A linear scan that computes each row's key again; it suits a single keyword, not bulk adds.
bool TForm2::HasKeyword(std::u16string_view keyword) const {
    const std::u16string key = core::KeywordKey(keyword);
    const controls::tree::TGtTreeItems& items = GtTree1->Items();
    for (int i = 0; i < items.Count(); ++i)
        if (core::KeywordKey(items.Item(i)->Text()) == key) return true;
    return false;
}

bool TForm2::AddKeyword(std::u16string_view keyword) {
    if (keyword.empty() || HasKeyword(keyword)) return false;
    GtTree1->Items().Add(nullptr, keyword);
    return true;
}

std::vector<TGtTreeItem*> TForm2::SelectedRows() const {
    std::vector<TGtTreeItem*> rows;
    // With multi-select the selection list gives the rows; otherwise only the focused row counts;
    // with neither the result is empty.
    if (GtTree1->MultiSelect()) {
        controls::tree::TGtList* selection = GtTree1->SelectionList();
        for (int i = 0; selection != nullptr && i < selection->Count(); ++i)
            rows.push_back(static_cast<TGtTreeItem*>(selection->Get(i)));
    } else if (GtTree1->ItemFocused() != nullptr) {
        rows.push_back(GtTree1->ItemFocused());
    }
    return rows;
}

// ---- buttons -------------------------------------------------------------------------------

void TForm2::Button3Click(runtime::TObject*) {
    // A keyword refused (blank, or in the list already) stays to be seen,
    // selected: what is typed next takes its place instead of joining it.
    if (!AddTypedKeyword()) Edit1->SelectAll();
    FocusControl(Edit1);
}

bool TForm2::AddTypedKeyword() {
    // Blanks around a typed keyword are no part of it; blanks alone are none.
    std::u16string text = Edit1->TextW();
    // Only spaces and tabs are trimmed, e.g. "  seo\t" becomes "seo"; a blank text becomes empty,
    // which AddKeyword refuses.
    const size_t first = text.find_first_not_of(u" \t");
    text = first == std::u16string::npos
               ? std::u16string()
               : text.substr(first, text.find_last_not_of(u" \t") - first + 1);
    if (!AddKeyword(text)) return false;
    // The edit empties only on success, so a refused text stays for Button3Click to select.
    Edit1->Clear();
    return true;
}

void TForm2::Button5Click(runtime::TObject*) {
    const std::vector<TGtTreeItem*> rows = SelectedRows();
    // With nothing selected, no question is asked.
    if (rows.empty() || !AskYesNo(SDeleteKeywordsQuestion)) return;
    TGtTreeLock lock(*GtTree1);
    // The rows are collected before any deletion, so deleting does not disturb the walk.
    for (TGtTreeItem* row : rows) GtTree1->Items().DeleteItem(row);
}

void TForm2::Button6Click(runtime::TObject*) {
    // A cancelled file dialog changes nothing.
    if (!OpenDialog1->Execute()) return;
    // Read first: a file that cannot be read changes nothing.
    const std::vector<std::u16string> keywords =
        core::ReadKeywordLines(runtime::ReadWholeFile(OpenDialog1->FileNameW()));
    const int answer =
        gui::MessageBox(SClearBeforeImportQuestion, "Confirm", MB_YESNOCANCEL | MB_ICONQUESTION);
    // Cancel, even after the read, leaves the list as it was.
    if (answer == IDCANCEL) return;
    TGtTreeLock lock(*GtTree1);
    // Yes clears the list first, and No merges; both paths skip keys already present.
    if (answer == IDYES) GtTree1->Items().Clear();
    AddNewKeywords(keywords);
}

void TForm2::Button4Click(runtime::TObject*) {
    if (!SaveDialog1->Execute()) return;
    const std::string bytes = core::KeywordFileBytes(Keywords());
    // The chosen name passes through core::ExportFileName before the bytes are written.
    runtime::WriteWholeFile(core::ExportFileName(SaveDialog1->FileNameW()), bytes);
}

void TForm2::Copytoclipboard1Click(runtime::TObject*) {
    const std::vector<TGtTreeItem*> rows = SelectedRows();
    if (rows.empty()) return;
    std::u16string text;
    for (const TGtTreeItem* row : rows) {
        // Rows are joined with CRLF and no trailing break, e.g. three rows give "a\r\nb\r\nc".
        if (!text.empty()) text += u"\r\n";
        text += row->Text();
    }
    // On old Windows the text goes to the clipboard as UTF-8; otherwise it goes as wide text.
    if (core::OldWindows)
        gui::Clipboard().SetAsText(runtime::WideToUtf8(text));
    else
        controls::unicode::TUniClipboard().SetAsWideText(text);
}

void TForm2::PopupMenu1Popup(runtime::TObject*) {
    // Throwing EAbort with nothing selected keeps the menu from opening.
    if (SelectedRows().empty()) throw runtime::EAbort("");
}

void TForm2::GtTree1ShowLineHint(runtime::TObject*, controls::tree::TGtTreeItem*,
                                 controls::tree::TGtHeaderSection*, std::u16string& text,
                                 controls::tree::TGtHintWindow* hintWindow, gui::TPoint, bool&) {
    // The text is fitted only when a hint window is given.
    if (hintWindow != nullptr) FitLineHintToScreen(*GtTree1, text, *hintWindow);
}

}  // namespace ui
