// The dialogs under Wine, each made from its layout as the program makes
// it and driven as the user drives it, with message boxes, file dialogs,
// the shell and the clipboard answered by a recording fake: the keyword
// list of the project properties (add, delete, import, export, copy), the
// options and their port check, the key sign-up, the news window and its
// links, the check progress and About. Also keyword files and page links
// without a window.

#include <gtest/gtest.h>

// The Windows headers as the class library has them, without the A/W macros
// that would rename the string lists' methods.
#include "gui/win.h"

// After windows.h, which it needs.
#include <commdlg.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/toolbar/themed/init_win.h"
#include "controls/tree/init.h"
#include "controls/xc/gif_picture.h"
#include "core/engines.h"
#include "core/options.h"
#include "core/site.h"
#include "core/state.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"
#include "runtime/strings.h"
#include "runtime/textmarks.h"
#include "ui/about_form.h"
#include "ui/addurl_form.h"
#include "ui/first_run_form.h"
#include "ui/init.h"
#include "ui/links.h"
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
using testing::TTempFolder;
using Keywords = std::vector<std::u16string>;

// Gives the bytes of a UTF-16LE text file: its text mark followed by the text's UTF-16 bytes.
std::string Utf16LE(const std::u16string& text) {
    return std::string(runtime::TextMarkBytes(runtime::TTextMark::Utf16LE)) +
           runtime::Utf16Bytes(text);
}

// ---- the dialogs ----------------------------------------------------------------------------

class UiDialogs : public ::testing::Test {
  protected:
    // The GUI is made ready and the control classes registered before any dialog is made from its
    // layout.
    static void SetUpTestSuite() {
        gt::EnsureGui();
        controls::tree::init();
        toolbar::init();
        ui::init();
    }
    // Each test gets the recording fake as the desktop, so message boxes, file dialogs, shell
    // calls and the clipboard go to fake_ and take their answers from its queues.
    void SetUp() override { desktop_ = std::make_unique<gui::TDesktopOverride>(fake_); }
    void TearDown() override {
        // The forms are destroyed and their messages pumped while the fake is still in place, then
        // the override ends.
        forms_.clear();
        gt::Pump();
        desktop_.reset();
    }
    template <class T>
    T& Make() {
        // Each form is kept in forms_, so TearDown destroys it even if the test fails early.
        forms_.emplace_back(&gui::NewForm<T>(*gui::Application));
        return static_cast<T&>(*forms_.back());
    }
    template <class T>
    T& Shown() {
        T& form = Make<T>();
        form.Show();
        gt::Pump();
        return form;
    }
    // The project-properties dialog on its keyword page, holding `keywords`.
    TForm2& KeywordDialog(const Keywords& keywords = {}) {
        // The keyword page is made active before Show, so the focus goes to a control on that
        // page.
        TForm2& dialog = Make<TForm2>();
        dialog.PageControl1->SetActivePage(dialog.TabSheet1);
        dialog.SetKeywords(keywords);
        dialog.Show();
        gt::Pump();
        return dialog;
    }
    // Clears the selection, then finds each row by its text and selects it. The rows are selected
    // in the order given, and copying follows that order. ASSERT fails the test if a text has no
    // row.
    static void Select(TForm2& dialog, const Keywords& rows) {
        dialog.GtTree1->DeselectAll();
        for (const std::u16string& text : rows) {
            auto* row = dialog.GtTree1->Items().LookForItem(nullptr, text, nullptr, -1, false, true,
                                                            false, false, false);
            ASSERT_NE(row, nullptr) << runtime::WideToAnsi(text);
            row->SetSelected(true);
        }
    }

    gt::TFakeDesktop fake_;
    TTempFolder folder_;

  private:
    std::unique_ptr<gui::TDesktopOverride> desktop_;
    std::vector<std::unique_ptr<gui::TForm>> forms_;
};

// Adding trims the text, refuses blank and duplicate keywords without regard to case, accented
// letters included, and keeps the list sorted.
TEST_F(UiDialogs, TypedKeywordsJoinTheSortedListOnceWhateverTheirCase) {
    TForm2& dialog = KeywordDialog();
    EXPECT_EQ(gt::FocusedControl(), dialog.Edit1);
    struct Step {
        std::u16string typed;
        bool added;
    };
    for (const Step& step :
         {Step{u"beta", true}, Step{u"Alpha", true}, Step{u"ALPHA", false}, Step{u"alpha", false},
          Step{u"   ", false}, Step{u"", false}, Step{u"  gamma  ", true},
          Step{u"\u00c9t\u00e9", true}, Step{u"\u00e9T\u00c9", false}}) {
        dialog.Edit1->SetTextW(step.typed);
        gt::Click(*dialog.Button3);
        // An added keyword empties the edit; a refused one stays as typed.
        EXPECT_EQ(dialog.Edit1->TextW(), step.added ? u"" : step.typed)
            << runtime::WideToUtf8(step.typed);
        // A refused keyword stays, selected, in the edit that has the focus.
        EXPECT_EQ(gt::FocusedControl(), dialog.Edit1) << runtime::WideToUtf8(step.typed);
        // EM_GETSEL writes the selection's start and end into the two DWORDs.
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(dialog.Edit1->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u) << runtime::WideToUtf8(step.typed);
        // The end is the typed length when refused, meaning the whole text is selected, and 0 when
        // added. For example, "ALPHA" gives 5 × 1 = 5, and "beta" gives 4 × 0 = 0.
        EXPECT_EQ(end, step.typed.size() * !step.added) << runtime::WideToUtf8(step.typed);
    }
    // Sorted without case: "Alpha" before "beta", and the accented word after "gamma".
    EXPECT_EQ(dialog.Keywords(), (Keywords{u"Alpha", u"beta", u"gamma", u"\u00c9t\u00e9"}));
    // The Add button is the default one: Enter in the edit adds too, and
    // what is typed after a keyword Enter refused replaces it.
    for (const char16_t* typed : {u"delta", u"DELTA", u"epsilon"}) {
        gt::TypeText(typed, dialog.Edit1);
        gt::PressKey(VK_RETURN, {}, dialog.Edit1);
    }
    EXPECT_EQ(dialog.Keywords(),
              (Keywords{u"Alpha", u"beta", u"delta", u"epsilon", u"gamma", u"\u00c9t\u00e9"}));
}

// Delete asks once, Yes or No, for all the selected rows: No keeps the list, and Yes removes every
// selected row.
TEST_F(UiDialogs, DeleteAsksAndTakesEverySelectedRow) {
    TForm2& dialog = KeywordDialog({u"one", u"two", u"three", u"four"});
    // Nothing selected: nothing to ask.
    gt::Click(*dialog.Button5);
    // With nothing selected, no question is shown at all.
    EXPECT_TRUE(fake_.MessageBoxes.empty());

    Select(dialog, {u"two", u"four"});
    // The queue answers the first click's question with No and the second's with Yes.
    fake_.MessageBoxAnswers = {IDNO, IDYES};
    gt::Click(*dialog.Button5);
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].text, runtime::AnsiToWide(SDeleteKeywordsQuestion));
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Confirm");
    EXPECT_EQ(fake_.MessageBoxes[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(dialog.Keywords().size(), 4u);

    gt::Click(*dialog.Button5);
    EXPECT_EQ(dialog.Keywords(), (Keywords{u"one", u"three"}));
}

// Import asks Yes, No or Cancel. Yes replaces the list, No merges into it, and Cancel changes
// nothing. Blank lines and keywords that differ only in case are dropped.
TEST_F(UiDialogs, ImportAddsNewKeywordsOrReplacesTheListAndRefusesNothingToRead) {
    const std::u16string russian = u"\u043a\u043b\u044e\u0447";
    const std::string file = folder_.File("keywords.txt");
    testing::WriteFileBytes(
        file, Utf16LE(u"SEO\r\n" + russian + u"\r\n\r\n  \r\nnew one, more\r\nseo\r\n"));
    TForm2& dialog = KeywordDialog({u"seo", u"old"});

    // Cancel at the question: nothing changes.
    fake_.FileDialogAnswers = {runtime::AnsiToWide(file)};
    fake_.MessageBoxAnswers = {IDCANCEL};
    gt::Click(*dialog.Button6);
    ASSERT_EQ(fake_.FileDialogs.size(), 1u);
    // Save false means an open dialog; its title and filter are checked as shown to the user.
    EXPECT_FALSE(fake_.FileDialogs[0].Save);
    EXPECT_EQ(fake_.FileDialogs[0].Title, u"Import keywords");
    EXPECT_EQ(fake_.FileDialogs[0].Filter, u"Text files (*.txt)|*.txt|All files (*.*)|*.*");
    ASSERT_EQ(fake_.MessageBoxes.size(), 1u);
    EXPECT_EQ(fake_.MessageBoxes[0].text, runtime::AnsiToWide(SClearBeforeImportQuestion));
    EXPECT_EQ(fake_.MessageBoxes[0].caption, u"Confirm");
    EXPECT_EQ(fake_.MessageBoxes[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_EQ(dialog.Keywords(), (Keywords{u"old", u"seo"}));

    // No: the new keywords join; "SEO" is there already as "seo".
    fake_.FileDialogAnswers = {runtime::AnsiToWide(file)};
    fake_.MessageBoxAnswers = {IDNO};
    gt::Click(*dialog.Button6);
    // No merges: "SEO" is dropped because "seo" is already listed, and the blank lines add
    // nothing.
    EXPECT_EQ(dialog.Keywords(), (Keywords{u"new one", u"old", u"seo", russian}));

    // Yes: the file's keywords alone, the first spelling kept.
    fake_.FileDialogAnswers = {runtime::AnsiToWide(file)};
    fake_.MessageBoxAnswers = {IDYES};
    gt::Click(*dialog.Button6);
    // Yes clears the list first; of "SEO" and "seo" in the file, the first spelling is kept.
    EXPECT_EQ(dialog.Keywords(), (Keywords{u"new one", u"SEO", russian}));

    // A file that cannot be read: its error passes on, nothing is asked or lost.
    fake_.MessageBoxes.clear();
    fake_.FileDialogAnswers = {runtime::AnsiToWide(folder_.File("missing.txt"))};
    // The handler is called directly, so its exception reaches EXPECT_THROW.
    EXPECT_THROW(dialog.Button6Click(nullptr), runtime::Exception);
    EXPECT_TRUE(fake_.MessageBoxes.empty());
    // The three keywords from the last import remain.
    EXPECT_EQ(dialog.Keywords().size(), 3u);

    // The file dialog cancelled.
    gt::Click(*dialog.Button6);
    EXPECT_EQ(dialog.Keywords().size(), 3u);
}

// Export writes the sorted list as UTF-8 with no text mark and a CRLF after every line, the last
// included. It adds ".txt" to a name without it and asks before overwriting a file.
TEST_F(UiDialogs, ExportWritesTheListAsUtf8TextAndAddsTxt) {
    TForm2& dialog = KeywordDialog({u"beta", u"caf\u00e9", u"Alpha"});
    fake_.FileDialogAnswers = {runtime::AnsiToWide(folder_.File("exported"))};
    gt::Click(*dialog.Button4);
    ASSERT_EQ(fake_.FileDialogs.size(), 1u);
    EXPECT_TRUE(fake_.FileDialogs[0].Save);
    EXPECT_EQ(fake_.FileDialogs[0].Title, u"Export keywords");
    EXPECT_NE(fake_.FileDialogs[0].Flags & OFN_OVERWRITEPROMPT, 0u);
    // "é" is written as its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(testing::ReadFileBytes(folder_.File("exported.txt")),
              "Alpha\r\nbeta\r\ncaf\xC3\xA9\r\n");

    // An unwritable name: the error passes on.
    fake_.FileDialogAnswers = {runtime::AnsiToWide(folder_.File("no folder\\list.txt"))};
    EXPECT_THROW(dialog.Button4Click(nullptr), runtime::Exception);
}

// What the dialog exports, it imports as the same list: dots, separators,
// quotes and blanks inside keywords, and text of any script.
TEST_F(UiDialogs, ExportThenImportGivesBackTheSameList) {
    // Keywords holding quotes, dots, commas, semicolons, a tab, Cyrillic and Japanese text, none
    // of which may split or change in the round trip.
    const Keywords list = {u"\"quoted\" start",
                           u"3.5 inch floppy",
                           u"amazon.com reviews",
                           u"shoes, red",
                           u"size;9",
                           u"tab\there",
                           u"\u043a\u043b\u044e\u0447.\u0440\u0444",
                           u"\u65e5\u672c\u8a9e, \u6771\u4eac"};
    TForm2& dialog = KeywordDialog(list);
    // The comparison uses the list as the dialog shows it, sorted, rather than in the given order.
    const Keywords shown = dialog.Keywords();
    ASSERT_EQ(shown.size(), list.size());
    const std::string file = folder_.File("round trip.txt");
    fake_.FileDialogAnswers = {runtime::AnsiToWide(file)};
    gt::Click(*dialog.Button4);
    fake_.FileDialogAnswers = {runtime::AnsiToWide(file)};
    // Yes replaces the list with the file's keywords, so the result must equal what was exported.
    fake_.MessageBoxAnswers = {IDYES};
    gt::Click(*dialog.Button6);
    EXPECT_EQ(dialog.Keywords(), shown);
}

TEST_F(UiDialogs, CopyAndItsMenuNeedASelection) {
    TForm2& dialog = KeywordDialog({u"one", u"two", u"\u043a\u043b\u044e\u0447"});
    // With no selection, the menu's handler raises EAbort, and copying puts nothing on the
    // clipboard.
    EXPECT_THROW(dialog.PopupMenu1Popup(nullptr), runtime::EAbort);
    dialog.Copytoclipboard1Click(nullptr);
    EXPECT_FALSE(fake_.ClipboardSet);

    // In the order the rows were selected, no line end after the last.
    Select(dialog, {u"two", u"\u043a\u043b\u044e\u0447", u"one"});
    EXPECT_NO_THROW(dialog.PopupMenu1Popup(nullptr));
    dialog.Copytoclipboard1Click(nullptr);
    ASSERT_TRUE(fake_.ClipboardSet);
    EXPECT_EQ(fake_.ClipboardWide, u"two\r\n\u043a\u043b\u044e\u0447\r\none");
}

TEST_F(UiDialogs, ARightClickOnTheListAsksItsMenu) {
    TForm2& dialog = KeywordDialog({u"one"});
    int asked = 0;
    // The test's own OnPopup counts the calls and then runs the dialog's handler.
    dialog.PopupMenu1->OnPopup = [&](runtime::TObject* sender) {
        ++asked;
        dialog.PopupMenu1Popup(sender);
    };
    // Below the only row: nothing is selected, so no menu opens.
    gt::ContextClick(*dialog.GtTree1, gui::TPoint{20, dialog.GtTree1->ClientHeight() - 10});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog.GtTree1->SelectedCount(), 0);
}

// Where a scroll bar's thumb lies along it: the first and last pixel, on
// the bar's middle line between its buttons, unlike the track's colour.
struct TThumbSpan {
    // -1 means no thumb pixel was found.
    int First = -1, Last = -1;
    bool Dark = false;  // a pixel of it near black
};

// Paints the bar and walks its middle line between the two arrow buttons, whose length comes from
// the system metrics. Every pixel unlike the track is thumb. For example, a 200-pixel vertical bar
// with 17-pixel buttons is scanned from 17 to 182, with the track read at 181.
TThumbSpan ThumbSpan(gui::TWinControl& bar, bool vertical) {
    std::unique_ptr<gui::TBitmap> picture = gt::PaintControl(bar);
    const int length = vertical ? picture->Height() : picture->Width();
    const int button = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    const auto at = [&](int along) {
        return vertical ? gt::PixelAt(*picture, picture->Width() / 2, along)
                        : gt::PixelAt(*picture, along, picture->Height() / 2);
    };
    // The track colour is read two pixels inside the far button, so the thumb must not cover that
    // point for the span to be found.
    const uint32_t track = at(length - button - 2);
    TThumbSpan span;
    for (int along = button; along < length - button; ++along) {
        const uint32_t p = at(along);
        if (p == track) continue;
        if (span.First < 0) span.First = along;
        span.Last = along;
        // A pixel counts as dark when all three colour bytes are below 0x60.
        if ((p >> 16 & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60 && (p & 0xFF) < 0x60)
            span.Dark = true;
    }
    return span;
}

// The keyword list shows every row's text to its last letter, and the
// thumbs of its scroll bars are buttons at least half a button long, for
// 500 keywords and one of 2,000 characters, scrolled with the wheel.
TEST_F(UiDialogs, KeywordListShowsWholeRowsAndSolidThumbs) {
    // The 500 rows make the vertical bar scroll, and the 2,000-character row makes the horizontal
    // one scroll.
    Keywords many;
    for (int i = 0; i < 500; ++i)
        many.push_back(runtime::AnsiToWide("keyword " + std::to_string(100 + i) + " at:5"));
    many.push_back(u"a long keyword " + std::u16string(2000, u'x'));
    TForm2& dialog = KeywordDialog(many);
    controls::tree::TGtTree& list = *dialog.GtTree1;
    controls::tree::TGtTreeView& view = *list.View();
    // Ten notches down scroll the view, so TopIndex must leave 0.
    for (int notch = 0; notch < 10; ++notch) gt::Wheel(view, -WHEEL_DELTA);
    EXPECT_GT(list.TopIndex(), 0);

    for (const bool vertical : {true, false}) {
        gui::TWinControl& bar = vertical ? static_cast<gui::TWinControl&>(*list.VertScrollBar())
                                         : *list.HorzScrollBar();
        const TThumbSpan thumb = ThumbSpan(bar, vertical);
        const int button = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
        ASSERT_GE(thumb.First, 0) << "vertical " << vertical;
        // The thumb must be at least half a button long and have no near-black pixel.
        EXPECT_GE(thumb.Last - thumb.First + 1, button / 2) << "vertical " << vertical;
        EXPECT_FALSE(thumb.Dark) << "vertical " << vertical;
    }

    // Each row's text is painted as wide as its extent, its ink inside.
    std::unique_ptr<gui::TBitmap> rows = gt::PaintControl(view);
    // The canvas takes the list's font, so TextExtent measures the rows as they are drawn.
    rows->Canvas().Font().Assign(list.Font());
    // Starts at y=2 and steps by the line height, stopping before a partial last line, so each
    // sample falls within a whole row.
    for (int y = 2; y < view.ClientHeight() - list.LineHeight(); y += list.LineHeight()) {
        const controls::tree::TGtTreeItem* row = view.GetItemAtY(y);
        ASSERT_NE(row, nullptr);
        const int extent = rows->Canvas().TextExtent(row->Text()).Width;
        const controls::tree::TGtRect box = row->TextRect;
        EXPECT_GE(box.Right - box.Left, extent) << runtime::WideToUtf8(row->Text());
        // Row rectangles are in list coordinates; subtracting LeftPosition maps them into the
        // painted picture, which is scrolled sideways.
        const int left = list.LeftPosition();
        // The paper colour is read 6 pixels past the text box's right edge.
        const uint32_t paper = gt::PixelAt(*rows, box.Right + 6 - left, box.Top + 1);
        int inkRight = -1;
        // inkRight is the rightmost column, from the box's left edge to 4 pixels past its right
        // edge, that holds any pixel unlike the paper.
        for (int x = box.Left; x < box.Right + 4; ++x)
            for (int yy = box.Top; yy < box.Bottom; ++yy)
                if (gt::PixelAt(*rows, x - left, yy) != paper) inkRight = x;
        // The ink reaches as far as the text's own ink, drawn alone.
        gui::TBitmap alone(extent + 8, list.LineHeight());
        HDC dc = alone.Canvas().Handle();
        PatBlt(dc, 0, 0, alone.Width(), alone.Height(), WHITENESS);
        const HGDIOBJ font = SelectObject(dc, list.Font()->Handle());
        SetBkMode(dc, TRANSPARENT);
        const std::u16string text = row->Text();
        TextOutW(dc, 0, 0, reinterpret_cast<const wchar_t*>(text.c_str()),
                 static_cast<int>(text.size()));
        SelectObject(dc, font);
        // GdiFlush finishes the batched drawing before the bitmap's pixels are read.
        GdiFlush();
        int ownInk = -1;
        for (int x = 0; x < alone.Width(); ++x)
            for (int yy = 0; yy < alone.Height(); ++yy)
                if ((gt::PixelAt(alone, x, yy) & 0xFFFFFF) != 0xFFFFFF) ownInk = x;
        // One pixel of slack is allowed: with box.Left 20 and ownInk 50, the row needs ink at x 69
        // or beyond.
        EXPECT_GE(inkRight, box.Left + ownInk - 1) << runtime::WideToUtf8(row->Text());
    }
    std::unique_ptr<gui::TBitmap> picture = gt::CaptureWindow(dialog.Handle());
    // The capture is saved to the build folder to be looked at; it is compared with nothing.
    gt::SavePng(*picture, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) +
                                              "/project_keywords_scrolled.png"));
}

TEST_F(UiDialogs, ProjectPropertiesFocusTheirPage) {
    TForm2& dialog = Make<TForm2>();
    // With the second sheet active before Show, the focus goes to its memo.
    dialog.PageControl1->SetActivePage(dialog.TabSheet2);
    dialog.Show();
    gt::Pump();
    EXPECT_EQ(gt::FocusedControl(), dialog.Memo1);
    EXPECT_EQ(dialog.Text(), "Project properties");
    EXPECT_EQ(dialog.ClientWidth(), 324);
    EXPECT_EQ(dialog.ClientHeight(), 289);
}

TEST_F(UiDialogs, EachDialogHasItsCaptionAndSize) {
    struct Case {
        gui::TForm* form;
        const char* caption;
        int width, height;
        // client picks between the client size and the outer window size; the news and first-run
        // forms are checked by their outer size.
        bool client;
    };
    // The add-URL dialog is kept by name, so its focus can be checked after the loop.
    TForm3& addURL = Make<TForm3>();
    for (const Case& c : {
             Case{&Make<TForm2>(), "Project properties", 324, 289, true},
             Case{&addURL, "Add URL", 315, 86, true},
             Case{&Make<TForm4>(), "About", 401, 254, true},
             Case{&Make<TForm5>(), "Options", 549, 303, true},
             Case{&Make<TForm8>(), "Register with Google", 452, 352, true},
             Case{&Make<TForm9>(), "Latest News from Tarvenixco", 638, 350, false},
             Case{&Make<TForm10>(), "Serplow - Progress", 436, 73, true},
             Case{&Make<TForm11>(), "Preferences (first run)", 626, 421, false},
         }) {
        EXPECT_EQ(c.form->Text(), c.caption);
        EXPECT_EQ(c.client ? c.form->ClientWidth() : c.form->Width(), c.width) << c.caption;
        EXPECT_EQ(c.client ? c.form->ClientHeight() : c.form->Height(), c.height) << c.caption;
    }
    // The progress form is checked by its minimum size constraints rather than a fixed size.
    TForm6& progress = Make<TForm6>();
    EXPECT_EQ(progress.Text(), "Progress");
    EXPECT_EQ(progress.Constraints()->Limits().MinWidth, 258);
    EXPECT_EQ(progress.Constraints()->Limits().MinHeight, 212);

    // The add-URL dialog waits in its edit.
    addURL.Show();
    gt::Pump();
    EXPECT_EQ(gt::FocusedControl(), addURL.LabeledEdit1);
}

// ---- options -------------------------------------------------------------------------------

class UiOptions : public UiDialogs {
  protected:
    void SetUp() override {
        UiDialogs::SetUp();
        // The engine list is loaded from the program folder; at least two entries are needed, so
        // Items(1) exists.
        core::EngineList = core::LoadSearchEngines(
            runtime::AnsiToWide(testing::ProgramFolder() + "SearchEngines\\"));
        ASSERT_GT(core::EngineList->Count(), 1);
    }
    void TearDown() override {
        UiDialogs::TearDown();
        // The list is reset after the base TearDown has destroyed the forms.
        core::EngineList.reset();
    }
};

TEST_F(UiOptions, SettingsGoIntoTheDialogAndComeBack) {
    core::TOptions options(runtime::AnsiToWide(folder_.Path()));
    const core::TSE& engine = *core::EngineList->Items(1);
    options.ProxyHost = "proxy.example";
    options.ProxyPort = "3128";
    options.ProxyUser = "me";
    options.ProxyPass = "secret";
    options.SearchResults = 50;
    options.GoogleKey = "key-123";
    options.GoogleKeyActive = true;
    options.Country = engine.Country;
    options.Lang = engine.Lang;
    // A stored engine file name that the dialog must not hand back.
    options.SEFileName = "whatever was stored";
    options.CheckForNewVersion = false;
    options.HumanActivitySimulation = 3;

    TForm5& dialog = Make<TForm5>();
    EXPECT_EQ(dialog.Text(), "Options");
    EXPECT_EQ(dialog.ClientWidth(), 549);
    EXPECT_EQ(dialog.ClientHeight(), 303);
    EXPECT_EQ(dialog.ComboBox1->Items()->Count(), core::EngineList->Count());
    // FillOptionsDialog copies every option into its control, and StoreOptionsDialog reads them
    // back into a TOptions.
    FillOptionsDialog(dialog, options);
    EXPECT_EQ(dialog.LabeledEdit2->Text(), "proxy.example");
    EXPECT_EQ(dialog.LabeledEdit1->Text(), "3128");
    EXPECT_EQ(dialog.LabeledEdit4->PasswordChar(), '*');
    EXPECT_EQ(dialog.SpinEdit1->GetAsInteger(), 50);
    EXPECT_EQ(dialog.ComboBox1->Text(), EngineEntryText(engine.Country, engine.Lang));
    EXPECT_TRUE(dialog.CheckBox1->Checked());
    EXPECT_TRUE(dialog.Edit1->Enabled());
    EXPECT_FALSE(dialog.CheckBox2->Checked());
    // Mode 3 shows as "Safe".
    EXPECT_EQ(dialog.ComboBox2->Text(), "Safe");

    core::TOptions back(runtime::AnsiToWide(folder_.Path()));
    StoreOptionsDialog(dialog, back);
    EXPECT_EQ(back.ProxyHost, options.ProxyHost);
    EXPECT_EQ(back.ProxyPort, options.ProxyPort);
    EXPECT_EQ(back.ProxyUser, options.ProxyUser);
    EXPECT_EQ(back.ProxyPass, options.ProxyPass);
    EXPECT_EQ(back.SearchResults, 50);
    EXPECT_EQ(back.GoogleKey, "key-123");
    EXPECT_TRUE(back.GoogleKeyActive);
    EXPECT_EQ(back.Country, engine.Country);
    EXPECT_EQ(back.Lang, engine.Lang);
    // The entry's engine file, not what was stored.
    EXPECT_EQ(back.SEFileName, runtime::WideToAnsi(engine.FileName));
    EXPECT_FALSE(back.CheckForNewVersion);
    EXPECT_EQ(back.HumanActivitySimulation, 3);

    // Depth within 10..10000; a mode the list lacks shows as the nearest.
    options.SearchResults = 5;
    options.HumanActivitySimulation = 9;
    options.GoogleKeyActive = false;
    options.Country = "Nowhere";
    FillOptionsDialog(dialog, options);
    EXPECT_EQ(dialog.SpinEdit1->GetAsInteger(), 10);
    EXPECT_EQ(dialog.ComboBox2->ItemIndex(), 3);
    // With GoogleKeyActive false, the key's edit is disabled.
    EXPECT_FALSE(dialog.Edit1->Enabled());
    EXPECT_EQ(dialog.ComboBox1->ItemIndex(), -1);
    StoreOptionsDialog(dialog, back);
    EXPECT_EQ(back.SEFileName, "");
}

TEST_F(UiOptions, SearchDepthStaysWithinItsLimits) {
    TForm5& dialog = Shown<TForm5>();
    xc::TXcSpinEdit& depth = *dialog.SpinEdit1;
    EXPECT_NE(depth.UpDown(), nullptr) << "the standard arrows";
    struct Case {
        const char16_t* typed;
        const char* left;
    };
    // Typed text is clamped when the edit loses the focus: 5 becomes 10, 20000 becomes 10000, and
    // 70 stays 70.
    for (const Case& c : {Case{u"5", "10"}, Case{u"20000", "10000"}, Case{u"70", "70"}}) {
        depth.SetFocus();
        depth.SelectAll();
        gt::TypeText(c.typed, &depth);
        gt::PressKey(VK_TAB);
        EXPECT_NE(gt::FocusedControl(), &depth);
        EXPECT_EQ(depth.Text(), c.left);
    }
    int changes = 0;
    // OnChange is counted from here. Each arrow step of 10 changes the text once; at 10000 the up
    // key changes nothing and fires nothing.
    depth.OnChange = [&changes](runtime::TObject*) { ++changes; };
    depth.SetFocus();
    gt::PressKey(VK_UP, {}, &depth);
    EXPECT_EQ(depth.Text(), "80");
    gt::Click(*depth.UpDown(), gui::TPoint{depth.UpDown()->Width() / 2, 2});
    EXPECT_EQ(depth.Text(), "90");
    EXPECT_EQ(changes, 2);
    depth.SetAsInteger(10000);
    changes = 0;
    gt::PressKey(VK_UP, {}, &depth);
    EXPECT_EQ(depth.Text(), "10000");
    EXPECT_EQ(changes, 0) << "nothing changed";

    // Confirmed while the edit still holds what was typed: stored clamped.
    depth.SelectAll();
    gt::TypeText(u"20000", &depth);
    core::TOptions back(runtime::AnsiToWide(folder_.Path()));
    StoreOptionsDialog(dialog, back);
    EXPECT_EQ(back.SearchResults, 10000);
}

TEST_F(UiDialogs, FirstRunDepthHasTheOptionsLimits) {
    TForm11& dialog = Shown<TForm11>();
    xc::TXcSpinEdit& depth = *dialog.SpinEdit1;
    EXPECT_EQ(depth.MinValue(), 10);
    EXPECT_EQ(depth.MaxValue(), 10000);
    // From 10, the down key leaves 10, then the up key and one click on the upper arrow give 20
    // and 30.
    depth.SetAsInteger(10);
    depth.SetFocus();
    gt::PressKey(VK_DOWN, {}, &depth);
    EXPECT_EQ(depth.Text(), "10") << "no depth below 10";
    gt::PressKey(VK_UP, {}, &depth);
    gt::Click(*depth.UpDown(), gui::TPoint{depth.UpDown()->Width() / 2, 2});
    EXPECT_EQ(depth.Text(), "30");
    depth.SelectAll();
    gt::TypeText(u"5", &depth);
    gt::PressKey(VK_TAB);
    EXPECT_EQ(depth.Text(), "10");
    gt::Pump();
    std::unique_ptr<gui::TBitmap> picture = gt::CaptureWindow(dialog.Handle());
    gt::SavePng(*picture,
                runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/first_run_dialog.png"));
}

TEST_F(UiOptions, PortTakesDigitsAndOkChecksItsRange) {
    TForm5& dialog = Shown<TForm5>();
    dialog.LabeledEdit1->SetFocus();
    // Only digits and backspace pass the key filter: "8a0-8 x" leaves "808", and the backspace
    // then leaves "80".
    gt::TypeText(u"8a0-8 x", dialog.LabeledEdit1);
    EXPECT_EQ(dialog.LabeledEdit1->Text(), "808");
    gt::TypeText(u"\b", dialog.LabeledEdit1);
    EXPECT_EQ(dialog.LabeledEdit1->Text(), "80");

    // Pasted texts bypass the keys: OK checks them.
    struct Case {
        const char* port;
        bool accepted;
    };
    // SetText bypasses the key filter, so OK checks the text itself. It accepts digits from 1 to
    // 65535 or an empty text. A space, a letter, 0, 00000 and anything above 65535 bring the
    // SBadProxyPort box and leave the modal result at mrNone.
    for (const Case& c : {Case{"70000", false}, Case{"0", false}, Case{"00000", false},
                          Case{"8o80", false}, Case{"65536", false}, Case{" 80", false},
                          Case{"65535", true}, Case{"1", true}, Case{"", true}}) {
        fake_.MessageBoxes.clear();
        // The modal result is reset for each case, so an earlier accept does not carry over.
        dialog.SetModalResult(gui::mrNone);
        dialog.LabeledEdit1->SetText(c.port);
        gt::Click(*dialog.Button1);
        EXPECT_EQ(dialog.ModalResult(), c.accepted ? gui::mrOk : gui::mrNone) << c.port;
        ASSERT_EQ(fake_.MessageBoxes.size(), c.accepted ? 0u : 1u) << c.port;
        if (!c.accepted) {
            EXPECT_EQ(fake_.MessageBoxes[0].text, runtime::AnsiToWide(SBadProxyPort));
        }
    }
}

TEST_F(UiOptions, TheKeyIsEditableOnlyWithItsBoxChecked) {
    TForm5& dialog = Shown<TForm5>();
    EXPECT_FALSE(dialog.Edit1->Enabled());
    // Checking the box enables the key's edit and moves the focus into it; unchecking disables it
    // again.
    gt::Click(*dialog.CheckBox1);
    EXPECT_TRUE(dialog.CheckBox1->Checked());
    EXPECT_TRUE(dialog.Edit1->Enabled());
    EXPECT_EQ(gt::FocusedControl(), dialog.Edit1);
    gt::Click(*dialog.CheckBox1);
    EXPECT_FALSE(dialog.Edit1->Enabled());
}

// ---- key sign-up, news, progress, About -------------------------------------------------------

TEST_F(UiDialogs, SignUpOpensTheSignUpPageAndCloses) {
    TForm8& dialog = Shown<TForm8>();
    EXPECT_EQ(dialog.Text(), "Register with Google");
    EXPECT_EQ(dialog.ClientWidth(), 452);
    EXPECT_EQ(dialog.ClientHeight(), 352);

    // The banner: a GIF from the layout, the dialog's white through its
    // transparent corners, its band drawn.
    auto* banner = dynamic_cast<xc::TGIFImage*>(dialog.Image1->Picture()->Graphic());
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->Width(), 276);
    EXPECT_EQ(banner->Height(), 110);
    EXPECT_EQ(banner->Container().GifVersion, 2);
    EXPECT_TRUE(banner->Transparent());
    gt::Pump();
    std::unique_ptr<gui::TBitmap> picture = gt::CaptureWindow(dialog.Handle());
    gt::SavePng(*picture,
                runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/signup_dialog.png"));
    // The image's screen origin is made relative to the window rectangle, because the capture's
    // pixels are measured from the window's own corner.
    const gui::TPoint origin = dialog.Image1->ClientToScreen({0, 0});
    RECT window{};
    GetWindowRect(dialog.Handle(), &window);
    const int x0 = origin.X - window.left;
    const int y0 = origin.Y - window.top;
    EXPECT_EQ(gt::PixelAt(*picture, x0 + 1, y0 + 1), 0xFFFFFFu) << "transparent corner";
    EXPECT_EQ(gt::PixelAt(*picture, x0 + 1, y0 + 55), 0xFFFFFFu) << "left of the band";
    EXPECT_EQ(gt::PixelAt(*picture, x0 + 4, y0 + 55), 0x174A91u) << "the band's edge";
    EXPECT_EQ(gt::PixelAt(*picture, x0 + 120, y0 + 20), 0x4F95ECu) << "inside the band";
    // The button opens the sign-up page through the shell, then the dialog closes.
    gt::Click(*dialog.Button1);
    ASSERT_EQ(fake_.ShellCalls.size(), 1u);
    EXPECT_EQ(fake_.ShellCalls[0].target, runtime::AnsiToWide(kSoapSignUpPage));
    EXPECT_TRUE(gt::PumpUntil([&] { return !dialog.Showing(); }));
}

TEST_F(UiDialogs, SignUpHasNoCancelForEscapeAndEnterPressesItsButton) {
    TForm8& dialog = Shown<TForm8>();
    dialog.Button1->SetFocus();
    // Escape neither closes the dialog nor opens anything, and Enter on the focused button does
    // what its click does.
    gt::PressKey(VK_ESCAPE, {}, dialog.Button1);
    gt::Pump();
    EXPECT_TRUE(dialog.Showing());
    EXPECT_EQ(dialog.ModalResult(), gui::mrNone);
    EXPECT_TRUE(fake_.ShellCalls.empty());
    gt::PressKey(VK_RETURN, {}, dialog.Button1);
    ASSERT_EQ(fake_.ShellCalls.size(), 1u);
    EXPECT_EQ(fake_.ShellCalls[0].target, runtime::AnsiToWide(kSoapSignUpPage));
    EXPECT_TRUE(gt::PumpUntil([&] { return !dialog.Showing(); }));
}

TEST_F(UiDialogs, NewsShowsThePageAndOpensOnlyWebAndMailLinks) {
    TForm9& news = Shown<TForm9>();
    EXPECT_EQ(news.Text(), "Latest News from Tarvenixco");
    // The program's icon, big and small, not the platform's default.
    for (const auto& [which, metric] :
         {std::pair{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}}) {
        const HANDLE icon =
            LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, GetSystemMetrics(metric),
                       GetSystemMetrics(metric), LR_SHARED);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(SendMessageW(news.Handle(), WM_GETICON, which, 0),
                  reinterpret_cast<LRESULT>(icon));
    }
    html::ThtmlView& view = *news.htmlView1;
    // The layout's settings.
    EXPECT_EQ(view.BorderStyle(), html::htSingle);
    EXPECT_EQ(view.ScrollBars(), gui::ssVertical);
    EXPECT_EQ(view.DefBackground(), gui::clWhite);
    // A history count of 0 means no pages are kept for going back.
    EXPECT_EQ(view.HistoryMaxCount(), 0);
    view.LoadFromString(
        "<h1>Serplow 2.6</h1><p>Read <a href=\"http://www.tarvenixco.example/news\">the "
        "news</a>, <a href=\"file:///C:/windows/notepad.exe\">a file</a> or "
        "<a href=\"mailto:support@tarvenixco.example\">write</a>.</p>");
    gt::Pump();
    const int blocks = view.Document().Count();
    ASSERT_GT(blocks, 0);

    // ShownText gives the blocks' text joined by newlines.
    EXPECT_EQ(testing::ShownText(view), "Serplow 2.6\nRead the news, a file or write.");

    // Clicks on the links, as the user makes them.
    for (const char* text : {"the news", "a file", "write"})
        EXPECT_TRUE(testing::ClickText(view, text)) << text;
    ASSERT_EQ(fake_.ShellCalls.size(), 2u);
    EXPECT_EQ(fake_.ShellCalls[0].target, u"http://www.tarvenixco.example/news");
    EXPECT_EQ(fake_.ShellCalls[1].target, u"mailto:support@tarvenixco.example");
    // The viewer followed none of them: the page stays.
    EXPECT_EQ(view.Document().Count(), blocks);
    EXPECT_EQ(view.CurrentFile(), "");
}

TEST_F(UiDialogs, ProgressShowsStopsAndLetsTheMainWindowBack) {
    gui::TForm& main = Shown<gui::TForm>();
    auto site = std::make_unique<core::TSite>("www.example.com");
    // TRestore clears the main form and the current site on every way out, failed ASSERTs
    // included. Declared after site, it runs before site is freed, so CurrentSite never points at
    // a freed site.
    struct TRestore {
        ~TRestore() {
            gui::Application->SetMainForm(nullptr);
            core::CurrentSite = nullptr;
        }
    } restore;
    gui::Application->SetMainForm(&main);
    // Stop is set beforehand, to show that showing the progress form clears it.
    site->Stop = true;
    core::CurrentSite = site.get();
    TForm6& progress = Make<TForm6>();
    progress.Memo1->SetTextW(u"old log");
    progress.Show();
    gt::Pump();
    // Showing the progress form disables the main form, and hiding it enables the main form again.
    EXPECT_FALSE(main.Enabled());
    EXPECT_FALSE(site->Stop);
    EXPECT_TRUE(progress.Button1->Enabled());
    EXPECT_EQ(progress.Label1->Text(), "Quering Google... Please wait.");
    EXPECT_EQ(progress.Memo1->TextW(), u"");
    // Each finished keyword steps the bar by one and adds its line to the log with CRLF.
    progress.KeywordDone(u"seo - OK");
    EXPECT_EQ(progress.ProgressBar1->Position(), 1);
    EXPECT_EQ(progress.Memo1->TextW(), u"seo - OK\r\n");

    // The stop button sets the site's Stop flag, disables itself and changes the label.
    gt::Click(*progress.Button1);
    EXPECT_TRUE(site->Stop);
    EXPECT_FALSE(progress.Button1->Enabled());
    EXPECT_EQ(progress.Label1->Text(), "Stopping... Please wait.");

    progress.Hide();
    gt::Pump();
    EXPECT_TRUE(main.Enabled());
}

// The ended check's text shows whole in the label at every width of the
// dialog, down to its smallest: the counts always, why when there is room.
TEST_F(UiDialogs, ProgressEndedTextFitsTheDialogsWidth) {
    TForm6& progress = Make<TForm6>();
    progress.Show();
    gt::Pump();
    progress.ShowEnded({1000, 999});
    // fits measures the label's text on a screen DC in the label's font; it holds when the label's
    // left edge plus that width is within the client width.
    const auto fits = [&] {
        gui::TCanvas canvas;
        gui::TWindowDC screen(nullptr);
        canvas.SetHandle(screen.Get());
        canvas.Font().Assign(progress.Label1->Font());
        const int width = canvas.TextWidth(progress.Label1->Text());
        canvas.SetHandle(nullptr);
        return progress.Label1->Left() + width <= progress.ClientWidth();
    };
    const std::string whole = CheckEndedText({1000, 999});
    // 600, then the minimum width, then 600 again: the text shrinks, then must come back whole.
    for (const int width : {600, progress.Constraints()->MinWidth(), 600}) {
        progress.SetWidth(width);
        gt::Pump();
        EXPECT_TRUE(fits()) << progress.Label1->Text() << " is cut at width " << width;
        if (width == 600)
            EXPECT_EQ(progress.Label1->Text(), whole);
        else
            EXPECT_TRUE(progress.Label1->Text().ends_with("999 of 1000 keywords failed."))
                << progress.Label1->Text();
    }
    progress.Hide();
}

TEST(WaitingTextTest, NamesTheWaitAndCutsTheAddressToFit) {
    const core::TFetchWait wait{"http://h.test/search?q=%6D%6F%76%69%65&start=0", 29};
    // within(n) gives a test that accepts texts of at most n characters; a row with an empty test
    // sets no limit.
    const auto within = [](size_t characters) {
        return [characters](const std::string& text) { return text.size() <= characters; };
    };
    struct Row {
        const char* what;
        std::string proxy;
        std::function<bool(const std::string&)> fits;
        const char* text;
    };
    // A cut address ends in "..." while the proxy part stays whole; with no room, the whole
    // address goes.
    const Row rows[] = {
        {"room for all",
         "",
         {},
         "Waiting 29 s for an answer from http://h.test/search?q=movie&start=0..."},
        {"through a proxy", "127.0.0.1:9", within(200),
         "Waiting 29 s for an answer from http://h.test/search?q=movie&start=0 through the proxy "
         "127.0.0.1:9..."},
        {"cut", "", within(55), "Waiting 29 s for an answer from http://h.test/search..."},
        {"cut before the proxy", "127.0.0.1:9", within(76),
         "Waiting 29 s for an answer from http://h... through the proxy 127.0.0.1:9..."},
        {"no room", "", within(10), "Waiting 29 s for an answer from ..."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WaitingText(wait, row.proxy, row.fits), row.text) << row.what;
}

TEST_F(UiDialogs, AboutShowsTheVersionAndOpensTheMakersAddresses) {
    TForm4& about = Shown<TForm4>();
    EXPECT_EQ(about.Label2->Text(), "ver 2.5.32.93");
    gt::Click(*about.Label4);
    gt::Click(*about.Label6);
    ASSERT_EQ(fake_.ShellCalls.size(), 2u);
    EXPECT_EQ(fake_.ShellCalls[0].target, runtime::AnsiToWide(MakerHomePage()));
    // Only the start of the mail link is checked, by rfind at position 0.
    EXPECT_EQ(fake_.ShellCalls[1].target.rfind(
                  u"mailto:support@tarvenixco.example?subject=Serplow&body=Hello%20support!", 0),
              0u);
    // The button is found by its component name and must be a TButton; clicking it closes About.
    gt::Click(*dynamic_cast<gui::TButton*>(about.FindComponent("Button1")));
    EXPECT_TRUE(gt::PumpUntil([&] { return !about.Showing(); }));
}

}  // namespace
}  // namespace ui
