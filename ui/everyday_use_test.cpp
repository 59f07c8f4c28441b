// The windows as a user meets them in a day's use, under Wine: a file
// dialog over the main window, Escape in each dialog, the status bar of a
// maximized window, the tool bar's hints, a long keyword's hint, and
// pictures of each for a person to look at (written into the build tree).

#include <gtest/gtest.h>

// The Windows headers as the class library has them, without the A/W macros
// that would rename the string lists' methods.
#include "gui/win.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/tree/hintwindow.h"
#include "core/engines.h"
#include "core/options.h"
#include "core/site.h"
#include "core/state.h"
#include "gui/dialogs.h"
#include "gui/handles.h"
#include "gui/hints.h"
#include "gui/screen.h"
#include "gui/testing.h"
#include "runtime/strings.h"
#include "ui/news_form.h"
#include "ui/options_form.h"
#include "ui/progress_form.h"
#include "ui/project_form.h"
#include "ui/ui_test_support.h"

namespace ui {
namespace {

namespace gt = gui::testing;
using testing::ShownForm;
using testing::TIdleAction;
using testing::TScriptedDesktop;
using testing::TTempFolder;

// What a window itself holds, its children's painting included. Wine keeps
// each top-level window's pixels apart from the screen's, so other programs'
// windows over it (other tests run beside this one) are not in the picture.
std::unique_ptr<gui::TBitmap> OwnPixelsOf(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    auto bitmap = std::make_unique<gui::TBitmap>(r.right - r.left, r.bottom - r.top);
    gui::TWindowDC dc(window, true);
    BitBlt(bitmap->Canvas().Handle(), 0, 0, bitmap->Width(), bitmap->Height(), dc.Get(), 0, 0,
           SRCCOPY);
    GdiFlush();
    return bitmap;
}

void SavePicture(const gui::TBitmap& picture, const std::string& name) {
    gt::SavePng(picture, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/" + name));
}

// The share of the pixels of `area` (in both pictures' coordinates) that
// differ between them.
double ChangedShare(const gui::TBitmap& a, const gui::TBitmap& b, const gui::TRect& area) {
    int changed = 0;
    int all = 0;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x, ++all)
            if (gt::PixelAt(a, x, y) != gt::PixelAt(b, x, y)) ++changed;
    return all == 0 ? 0.0 : static_cast<double>(changed) / all;
}

class UiEveryday : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::StartProgramLayers(); }
    void SetUp() override { desktop_ = std::make_unique<gui::TDesktopOverride>(fake_); }
    void TearDown() override {
        testing::FreeProgram(windows_);
        desktop_.reset();
        core::EngineList.reset();
        core::CurrentEngine = nullptr;
    }
    // A started program with a project of two sites of 30 keywords, its
    // window at a known place.
    TForm1& StartWithProject() {
        testing::WriteSettings(
            data_.Path(), {{"FirstRun", "0"},
                           {"Country", "Local"},
                           {"Lang", "English"},
                           {"SEFileName", testing::ProgramFolder() + "SearchEngines\\local.se"},
                           {"PosX", "150"},
                           {"PosY", "120"},
                           {"SizeX", "760"},
                           {"SizeY", "480"}});
        testing::BuildProject(2, 30, 10);
        testing::SaveBuiltProject(data_.Path());
        TForm1& main = testing::StartProgram(
            testing::WideFolders(testing::ProgramFolder(), data_.Path()), windows_);
        testing::ClickRow(*main.GtTree1, 0);
        return main;
    }

    TTempFolder data_;
    TScriptedDesktop fake_;
    std::unique_ptr<gui::TDesktopOverride> desktop_;
    TProgramWindows windows_;
};

// ---- file dialogs --------------------------------------------------------------------------

// Whether `window` or any window in it waits to be painted.
bool AwaitsPainting(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) return true;
    bool waits = false;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM found) -> BOOL {
            if (!GetUpdateRect(child, nullptr, FALSE)) return TRUE;
            *reinterpret_cast<bool*>(found) = true;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&waits));
    return waits;
}

// Watches the first dialog box this thread shows: `shown` runs as the box
// activates, `settled` once the box's loop has run dry (a timer's message
// comes only when no window of the thread waits to be painted and nothing
// else is queued); then the box is answered with `answer`.
class TDialogWatch {
  public:
    TDialogWatch(std::function<void(HWND)> shown, std::function<void(HWND)> settled,
                 int answer = IDCANCEL)
        : shown_(std::move(shown)), settled_(std::move(settled)), answer_(answer) {
        current_ = this;
        hook_.Reset(SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId()));
    }
    ~TDialogWatch() {
        hook_.Reset();
        current_ = nullptr;
    }
    TDialogWatch(const TDialogWatch&) = delete;
    TDialogWatch& operator=(const TDialogWatch&) = delete;

    bool Settled() const { return settled_ == nullptr; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        // The hooks installed later (the desktop's, which places the box)
        // have run when this one is called.
        const LRESULT result = CallNextHookEx(nullptr, code, wParam, lParam);
        TDialogWatch* self = current_;
        if (code == HCBT_ACTIVATE && self != nullptr && self->dialog_ == nullptr) {
            auto* window = reinterpret_cast<HWND>(wParam);
            wchar_t className[8] = {};
            GetClassNameW(window, className, 8);
            if (lstrcmpW(className, L"#32770") == 0) {
                self->dialog_ = window;
                if (self->shown_) self->shown_(window);
                SetTimer(nullptr, 0, 0, Tick);
            }
        }
        return result;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        TDialogWatch* self = current_;
        if (self == nullptr || self->settled_ == nullptr) return;
        std::exchange(self->settled_, nullptr)(self->dialog_);
        PostMessageW(self->dialog_, WM_COMMAND, self->answer_, 0);
    }

    std::function<void(HWND)> shown_;
    std::function<void(HWND)> settled_;
    int answer_;
    HWND dialog_ = nullptr;
    gui::THookHandle hook_;
    static inline TDialogWatch* current_ = nullptr;
};

TEST_F(UiEveryday, FileDialogOpensOverTheMainWindowWhichKeepsPainting) {
    TForm1& main = StartWithProject();
    HWND window = main.Handle();
    constexpr UINT kRepaintAll = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
    RedrawWindow(window, nullptr, nullptr, kRepaintAll | RDW_UPDATENOW);
    const std::unique_ptr<gui::TBitmap> before = OwnPixelsOf(window);
    RECT frame;
    GetWindowRect(window, &frame);
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // The client area and the menu bar in the window's picture.
    const gui::TRect whole = {
        origin.x - frame.left, origin.y - frame.top - GetSystemMetrics(SM_CYMENU),
        origin.x - frame.left + client.right, origin.y - frame.top + client.bottom};

    gui::TDesktopOverride system(gui::SystemDesktop());
    RECT dialogRect{};
    bool painted = false;
    std::unique_ptr<gui::TBitmap> during;
    TDialogWatch watch(
        // All of the window to paint again, as when a window over it goes.
        [&](HWND) { RedrawWindow(window, nullptr, nullptr, kRepaintAll); },
        [&](HWND dialog) {
            GetWindowRect(dialog, &dialogRect);
            painted = !AwaitsPainting(window);
            during = OwnPixelsOf(window);
            // The picture for a person: the dialog over the window.
            gui::TBitmap shot(during->Width(), during->Height());
            BitBlt(shot.Canvas().Handle(), 0, 0, shot.Width(), shot.Height(),
                   during->Canvas().Handle(), 0, 0, SRCCOPY);
            const std::unique_ptr<gui::TBitmap> box = OwnPixelsOf(dialog);
            BitBlt(shot.Canvas().Handle(), dialogRect.left - frame.left, dialogRect.top - frame.top,
                   box->Width(), box->Height(), box->Canvas().Handle(), 0, 0, SRCCOPY);
            GdiFlush();
            SavePicture(shot, "main_window_file_dialog.png");
        });
    main.ExporttoCSV1Click(nullptr);
    ASSERT_TRUE(watch.Settled());
    EXPECT_TRUE(painted) << "the window behind the dialog is not painted";
    ASSERT_NE(during, nullptr);
    // What the window shows is what it showed before, behind the dialog too
    // (its focused list's selection may change colour).
    EXPECT_LT(ChangedShare(*before, *during, whole), 0.05);
    const int ownerX = (frame.left + frame.right) / 2;
    const int ownerY = (frame.top + frame.bottom) / 2;
    // The dialog may settle its own size once shown.
    EXPECT_NEAR((dialogRect.left + dialogRect.right) / 2, ownerX, 16);
    EXPECT_NEAR((dialogRect.top + dialogRect.bottom) / 2, ownerY, 16);
}

// ---- message boxes -------------------------------------------------------------------------

TEST_F(UiEveryday, MessageBoxShowsAllOfItsText) {
    TForm1& main = StartWithProject();
    const std::u16string question = runtime::AnsiToWide(SDeleteKeywordsQuestion);
    RECT room{};
    RECT needed{};
    int spare = 0;
    bool found = false;
    bool asked = false;
    TIdleAction press(
        [] { return ShownForm<TForm2>() != nullptr; },
        [&] {
            TForm2& dialog = *ShownForm<TForm2>();
            testing::ClickRow(*dialog.GtTree1, 0);
            gui::TDesktopOverride system(gui::SystemDesktop());
            TDialogWatch watch(
                nullptr,
                [&](HWND box) {
                    const HWND text = gui::MessageTextControl(box, question);
                    found = text != nullptr;
                    if (!found) return;
                    GetClientRect(text, &room);
                    // Wrapped at the control's width in its own font, as
                    // the control draws it.
                    needed = {0, 0, room.right, 0};
                    gui::TWindowDC dc(text);
                    const gui::TSelectObject font(
                        dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(text, WM_GETFONT, 0, 0)));
                    DrawTextW(dc.Get(), reinterpret_cast<const wchar_t*>(question.c_str()), -1,
                              &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
                    TEXTMETRICW metrics{};
                    GetTextMetricsW(dc.Get(), &metrics);
                    spare = metrics.tmAveCharWidth;
                    SavePicture(*OwnPixelsOf(box), "message_box.png");
                },
                IDNO);
            gt::Click(*dialog.Button5);
            asked = watch.Settled();
            dialog.SetModalResult(gui::mrCancel);
        });
    main.ActionKeywords->Execute();
    ASSERT_TRUE(press.Done());
    ASSERT_TRUE(asked);
    ASSERT_TRUE(found);
    // Every line ends a character short of the edge, so that no rendering
    // of its last glyph is cut.
    EXPECT_LE(needed.right + spare, room.right);
    EXPECT_LE(needed.bottom, room.bottom) << "lines below the text's room";
}

// ---- Escape --------------------------------------------------------------------------------

TEST_F(UiEveryday, EscapeClosesAnOpenListBeforeTheOptionsDialog) {
    TForm1& main = StartWithProject();
    bool listClosedDialogShown = false;
    bool dialogClosed = false;
    TIdleAction press([] { return ShownForm<TForm5>() != nullptr; },
                      [&] {
                          TForm5& dialog = *ShownForm<TForm5>();
                          dialog.ComboBox1->SetFocus();
                          dialog.ComboBox1->SetDroppedDown(true);
                          gt::Pump();
                          ASSERT_TRUE(dialog.ComboBox1->DroppedDown());
                          gt::PressKey(VK_ESCAPE);
                          listClosedDialogShown = !dialog.ComboBox1->DroppedDown() &&
                                                  dialog.ModalResult() == gui::mrNone;
                          gt::PressKey(VK_ESCAPE);
                          dialogClosed = dialog.ModalResult() == gui::mrCancel;
                      });
    main.ActionOptions->Execute();
    ASSERT_TRUE(press.Done());
    EXPECT_TRUE(listClosedDialogShown);
    EXPECT_TRUE(dialogClosed);
}

TEST_F(UiEveryday, EscapeInTheNotesCancelsTheProjectDialog) {
    TForm1& main = StartWithProject();
    const std::u16string notes = core::CurrentSite->Notes;
    bool inNotes = false;
    TIdleAction press([] { return ShownForm<TForm2>() != nullptr; },
                      [&] {
                          TForm2& dialog = *ShownForm<TForm2>();
                          inNotes = gt::FocusedControl() == dialog.Memo1;
                          gt::TypeText(u"typed, then abandoned");
                          gt::PressKey(VK_ESCAPE);
                      });
    main.ActionNotes->Execute();
    ASSERT_TRUE(press.Done());
    EXPECT_TRUE(inNotes);
    EXPECT_EQ(ShownForm<TForm2>(), nullptr);
    EXPECT_EQ(core::CurrentSite->Notes, notes);
}

TEST_F(UiEveryday, EscapeClosesTheNewsWindow) {
    TForm1& main = StartWithProject();
    bool closed = false;
    TIdleAction press([] { return ShownForm<TForm9>() != nullptr; },
                      [&] {
                          TForm9& news = *ShownForm<TForm9>();
                          news.htmlView1->SetFocus();
                          gt::PressKey(VK_ESCAPE);
                          closed = news.ModalResult() != gui::mrNone;
                      });
    main.ShowNews("<p>Some news</p>");
    ASSERT_TRUE(press.Done());
    EXPECT_TRUE(closed);
}

TEST_F(UiEveryday, EscapeInTheCheckLogStopsTheCheck) {
    TForm1& main = StartWithProject();
    TForm6& progress = *main.Form6;
    progress.Show();
    gt::Pump();
    // What Stop (and closing the dialog) does is the dialog's own; Escape
    // only has to ask for it, from wherever the focus is.
    int stops = 0;
    progress.Button1->OnClick = [&stops](runtime::TObject*) { ++stops; };
    progress.Memo1->SetFocus();
    gt::PressKey(VK_ESCAPE);
    EXPECT_EQ(stops, 1);
    progress.Hide();
    gt::Pump();
}

// ---- text in any script --------------------------------------------------------------------

TEST_F(UiEveryday, ChineseAndJapaneseKeywordsShowTheirGlyphs) {
    TForm1& main = StartWithProject();
    const std::u16string keywords[] = {u"日本語のキーワード", u"中文关键词"};
    for (const std::u16string& keyword : keywords) core::CurrentSite->AddKeyword(keyword);
    main.FillKeywordTree();
    gt::Pump();
    controls::tree::TGtTree& tree = *main.GtTree1;
    // A code point no font has shows the box every missing glyph shows: each
    // character draws other pixels than that box (the box may be as wide as
    // a glyph of the font that serves the CJK text).
    gui::TBitmap canvas(64, 32);
    HDC dc = canvas.Canvas().Handle();
    SelectObject(dc, tree.Font()->Handle());
    const auto drawn = [&](std::u16string_view text) {
        PatBlt(dc, 0, 0, canvas.Width(), canvas.Height(), WHITENESS);
        TextOutW(dc, 2, 2, reinterpret_cast<const wchar_t*>(text.data()),
                 static_cast<int>(text.size()));
        GdiFlush();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x) pixels.push_back(gt::PixelAt(canvas, x, y));
        return pixels;
    };
    const std::vector<uint32_t> box = drawn(u"\u0378");
    for (const std::u16string& keyword : keywords) {
        SCOPED_TRACE(runtime::WideToUtf8(keyword));
        for (const char16_t c : keyword) EXPECT_TRUE(drawn(std::u16string(1, c)) != box);
    }

    const int row = testing::RowOf(tree, core::CurrentSite->Keywords.Items(30));
    ASSERT_GE(row, 0);
    testing::ClickRow(tree, row);
    SavePicture(*gt::CaptureWindow(main.Handle()), "keyword_list_cjk.png");
}

// ---- the status bar ------------------------------------------------------------------------

// Pixels of the bar's own colours only: no grip's lines there.
bool PlainBand(const gui::TBitmap& picture, int left, int right, int top, int bottom) {
    const uint32_t face = gt::PixelAt(picture, left, top);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (gt::PixelAt(picture, x, y) != face) return false;
    return true;
}

TEST_F(UiEveryday, MaximizedWindowShowsNoSizeGrip) {
    TForm1& main = StartWithProject();
    gui::TStatusBar& bar = *main.StatusBar1;
    const int normalWidth = bar.Width();
    main.SetWindowState(gui::wsMaximized);
    gt::Pump();
    ASSERT_GT(bar.Width(), normalWidth + 100);
    const std::unique_ptr<gui::TBitmap> shown = OwnPixelsOf(bar.Handle());
    SavePicture(*shown, "status_bar_maximized.png");
    const int h = bar.Height();
    // Where the grip was before, and at the bar's right end now.
    EXPECT_TRUE(PlainBand(*shown, normalWidth - 14, normalWidth - 3, 4, h - 3));
    EXPECT_TRUE(PlainBand(*shown, bar.Width() - 14, bar.Width() - 3, 4, h - 3));
    main.SetWindowState(gui::wsNormal);
    gt::Pump();
}

// ---- hints ---------------------------------------------------------------------------------

TEST_F(UiEveryday, ToolBarButtonsShowTheirHintsAtEveryHover) {
    TForm1& main = StartWithProject();
    gui::Application->HintPause = 1;
    gui::Application->HintShortPause = 1;
    gui::Application->HintHidePause = 1;
    toolbar::TBarXToolbar& bar = *main.BarXToolbar2;
    toolbar::TBarView& view = bar.View();
    const auto hover = [&](int viewer) {
        const gui::TRect r = view.Viewers(viewer)->BoundsRect;
        gt::MouseMove(bar, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    };
    const auto showing = [] {
        return gt::PumpUntil([] {
            return gui::Application->HintWindow() != nullptr &&
                   gui::Application->HintWindow()->IsShowing();
        });
    };
    int first = -1;
    int second = -1;
    for (int i = 0; i < view.ViewerCount(); ++i) {
        if (!view.Viewers(i)->Shown || view.Viewers(i)->Item()->Hint().empty()) continue;
        (first < 0 ? first : second) = i;
        if (second >= 0) break;
    }
    ASSERT_GE(second, 0);
    hover(first);
    ASSERT_TRUE(showing());
    ASSERT_TRUE(gt::PumpUntil([] { return !gui::Application->HintWindow()->IsShowing(); }))
        << "the hint goes by itself";
    gui::Application->HintHidePause = 0;
    hover(second);
    ASSERT_TRUE(showing()) << "the next button's hint shows as well";
    EXPECT_EQ(runtime::Utf8ToWide(gui::Application->HintWindow()->Text()),
              view.Viewers(second)->Item()->Hint());
    // The window and the hint over it.
    gt::Pump();
    RECT hint;
    GetWindowRect(gui::Application->HintWindow()->Handle(), &hint);
    RECT frame;
    GetWindowRect(main.Handle(), &frame);
    gui::TBitmap shot(std::max(frame.right, hint.right) - frame.left,
                      std::max(frame.bottom, hint.bottom) - frame.top);
    const std::unique_ptr<gui::TBitmap> below = OwnPixelsOf(main.Handle());
    const std::unique_ptr<gui::TBitmap> over =
        OwnPixelsOf(gui::Application->HintWindow()->Handle());
    BitBlt(shot.Canvas().Handle(), 0, 0, below->Width(), below->Height(), below->Canvas().Handle(),
           0, 0, SRCCOPY);
    BitBlt(shot.Canvas().Handle(), hint.left - frame.left, hint.top - frame.top, over->Width(),
           over->Height(), over->Canvas().Handle(), 0, 0, SRCCOPY);
    GdiFlush();
    SavePicture(shot, "tool_bar_hint_second.png");
    gui::Application->CancelHint();
    gui::Application->HintPause = 500;
    gui::Application->HintShortPause = 50;
    gui::Application->HintHidePause = 2500;
}

// A keyword of thousands of characters (a pasted paragraph, or one word)
// shows in its list's hint broken into lines within the screen: the hint
// holds all of it and stays inside the work area.
TEST_F(UiEveryday, AKeywordWiderThanTheScreenShowsItsHintInLines) {
    TForm1& main = StartWithProject();
    gui::Application->HintShortPause = 1;
    std::u16string words;
    for (int i = 0; words.size() < 5000; ++i)
        words += u"word" + runtime::AnsiToWide(std::to_string(i)) + u" ";
    words.pop_back();
    const std::u16string oneWord(5000, u'x');
    struct Case {
        const char* list;
        std::u16string keyword;
        // Shows the keyword in the list, which it answers.
        std::function<controls::tree::TGtTree*(const std::u16string&)> show;
    };
    const Case cases[] = {
        {"keyword list", words,
         [&](const std::u16string& keyword) {
             core::CurrentSite->AddKeyword(keyword);
             main.FillKeywordTree();
             return main.GtTree1;
         }},
        {"project dialog", oneWord,
         [&](const std::u16string& keyword) {
             TForm2& dialog = *windows_.ProjectProperties;
             dialog.PageControl1->SetActivePage(dialog.TabSheet1);
             dialog.SetKeywords({u"seo", keyword});
             dialog.Show();
             return dialog.GtTree1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        controls::tree::TGtTree* tree = c.show(c.keyword);
        gt::Pump();
        auto* row = tree->Items().LookForItem(nullptr, c.keyword, nullptr, -1, false, true, false,
                                              false, false);
        ASSERT_NE(row, nullptr);
        tree->EnsureVisible(row);
        gt::Pump();
        controls::tree::TGtTreeView& view = *tree->View();
        const gui::TRect r = view.GetRowRect(view.RowIndexOf(row));
        gt::MouseMove(view, {r.Left + 40, (r.Top + r.Bottom) / 2});
        ASSERT_TRUE(gt::PumpUntil([&] { return view.HintedItem() == row; }));
        controls::tree::TGtHintWindow& hint = *view.LineHintWindow();
        RECT shown;
        GetWindowRect(hint.Handle(), &shown);
        const gui::TRect area =
            gui::Screen->WorkAreaFor(gui::TRect{shown.left, shown.top, shown.right, shown.bottom});
        EXPECT_GE(shown.left, area.Left);
        EXPECT_LE(shown.right, area.Right);
        EXPECT_GT(shown.bottom - shown.top, 2 * hint.CalcHintRectWide(1000, u"x").Height())
            << "in lines";
        std::u16string held = hint.WideCaption();
        std::u16string whole = c.keyword;
        for (std::u16string* text : {&held, &whole})
            std::erase_if(*text,
                          [](char16_t ch) { return ch == u' ' || ch == u'\r' || ch == u'\n'; });
        EXPECT_EQ(held, whole);
        view.HideLineHint();
    }
    windows_.ProjectProperties->Hide();
    gui::Application->HintShortPause = 50;
}

}  // namespace
}  // namespace ui
