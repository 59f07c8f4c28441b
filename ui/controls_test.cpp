// The program's own controls as the windows use them (XC resources, the
// HTML view), the image lists from resources, the engine selector's entry
// texts, and the window fixes for newer Windows, under Wine.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "controls/html/htmlview_win.h"
#include "controls/toolbar/themed/init_win.h"
#include "controls/tree/init.h"
#include "controls/xc/spin_edit.h"
#include "gui/comctrls.h"
#include "gui/errors.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/graphic.h"
#include "gui/screen.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "gui/themes.h"
#include "runtime/exceptions.h"
#include "runtime/strings.h"
#include "ui/engine_selector.h"
#include "ui/image_lists.h"
#include "ui/init.h"
#include "ui/links.h"
#include "ui/ui_test_support.h"
#include "ui/vista_fix.h"

namespace ui {
namespace {

namespace gt = gui::testing;

class UiControls : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gt::EnsureGui();
        static bool registered = false;
        if (!registered) {
            controls::tree::init();
            toolbar::init();
            ui::init();
        }
        registered = true;
    }
    void SetUp() override {
        form_ = &gui::NewForm<gui::TForm>(*gui::Application);
        form_->SetBounds(50, 50, 500, 400);
    }
    void TearDown() override {
        delete form_;
        gt::Pump();
    }
    void ShowForm() {
        form_->Show();
        gt::Pump();
    }
    template <class T>
    T& Add() {
        T& control = runtime::NewComponent<T>(*form_);
        control.SetParent(form_);
        return control;
    }

    gui::TForm* form_ = nullptr;
};

// ---- XC resources --------------------------------------------------------------------------

TEST_F(UiControls, SpinButtonGlyphsAndXcCursorsComeFromTheResources) {
    // The spin button sits in a borderless panel at (10,10), so the panel's painted picture holds
    // the button at a known place with no bevel pixels shifting it.
    auto& holder = Add<gui::TPanel>();
    holder.SetBevelOuter(gui::bvNone);
    holder.SetBounds(10, 10, 40, 20);
    // Its parent is the panel, not the form, so it is made with the form as owner and parented
    // here by hand rather than through Add.
    auto& button = runtime::NewComponent<xc::TXcSpinButton>(*form_);
    button.SetParent(&holder);
    button.SetBounds(0, 0, 40, 20);
    // ASSERT stops the test here if the up glyph is empty, before its width or the painted pixels
    // are read.
    ASSERT_FALSE(button.UpGlyph()->Empty());
    EXPECT_EQ(button.UpGlyph()->Width(), 9);
    EXPECT_FALSE(button.DownGlyph()->Empty());
    // The form is shown and pumped before painting, so the button has a window and its glyphs are
    // laid out when the panel is painted.
    ShowForm();
    auto picture = gt::PaintControl(holder);
    // ColorToRGB gives a COLORREF with red in its low byte; it is rebuilt as 0xRRGGBB, the order
    // the pixel compared with it is read in.
    const COLORREF face = gui::ColorToRGB(gui::clBtnFace);
    const uint32_t faceRgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    // The up arrow's tip, and its key-coloured corner left out.
    EXPECT_EQ(gt::PixelAt(*picture, 11, 4), 0x000000u);
    // Where the glyph's key colour lies, the button face shows through, so that pixel equals the
    // face colour and not the glyph's.
    EXPECT_EQ(gt::PixelAt(*picture, 7, 3), faceRgb);

    // Each XC cursor must differ from the stock arrow and from the other, which shows that each
    // one was loaded on its own.
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_NE(gui::Screen->Cursors(xc::crXcHand), arrow);
    EXPECT_NE(gui::Screen->Cursors(xc::crXcDrag), arrow);
    EXPECT_NE(gui::Screen->Cursors(xc::crXcHand), gui::Screen->Cursors(xc::crXcDrag));
}

// ---- image lists ---------------------------------------------------------------------------

TEST_F(UiControls, ImageListsComeFromTheProgramsStrips) {
    // The list is made with the form as owner and filled from the named strip when its resource
    // name is set.
    auto& arrows = runtime::NewComponent<TResourceImageList>(*form_);
    // The strip is cut into images of the list's size, three of them here.
    arrows.SetResourceName("ARROWIMAGES16");
    EXPECT_EQ(arrows.Count(), 3);
    gui::TBitmap image;
    arrows.GetBitmap(0, image);
    // The top byte of each pixel is its alpha: 0 at the corner (0,0) means transparent, and 0xFF
    // at the centre (8,8) means opaque.
    EXPECT_EQ(image.ScanLine(0)[0] >> 24, 0u) << "corners are transparent";
    EXPECT_EQ(image.ScanLine(8)[8] >> 24, 0xFFu);
    // Worse is red, better green.
    const uint32_t worse = image.ScanLine(8)[8];
    EXPECT_GT((worse >> 16) & 0xFF, (worse >> 8) & 0xFF);
    arrows.GetBitmap(1, image);
    const uint32_t better = image.ScanLine(8)[8];
    EXPECT_GT((better >> 8) & 0xFF, (better >> 16) & 0xFF);

    // A strip is refused with EInvalidGraphic in three ways: a name that is not a resource, a
    // width the strip cannot be cut into, and a height other than the strip's.
    auto& wrong = runtime::NewComponent<TResourceImageList>(*form_);
    EXPECT_THROW(wrong.SetResourceName("NOSUCHSTRIP"), gui::EInvalidGraphic);
    // The width is set on the same list after the first failure, so each later throw is caused by
    // the size alone.
    wrong.SetWidth(32);
    EXPECT_THROW(wrong.SetResourceName("ARROWIMAGES16"), gui::EInvalidGraphic)
        << "a strip that is no row of 32-pixel-wide images";
    wrong.SetWidth(16);
    wrong.SetHeight(24);
    EXPECT_THROW(wrong.SetResourceName("ARROWIMAGES16"), gui::EInvalidGraphic)
        << "a strip of another height";
}

// ---- HTML view -----------------------------------------------------------------------------

TEST_F(UiControls, HtmlViewShowsPagesAndNamesMissingFiles) {
    auto& view = Add<html::ThtmlView>();
    view.SetBounds(0, 0, 300, 200);
    ShowForm();
    // A page made from a string of two paragraphs gives the block count that the three-paragraph
    // file must exceed.
    view.LoadFromString("<p>Latest news</p><p>Serplow 2.5</p>");
    const int blocks = view.Document().Count();
    EXPECT_GT(blocks, 0);

    // The temporary folder gives LoadFromFile a real path to read.
    testing::TTempFolder folder;
    testing::WriteFileBytes(
        folder.File("news.htm"),
        "<html><body><p>From a file</p><p>second</p><p>third</p></body></html>");
    view.LoadFromFile(folder.File("news.htm"));
    // SameText compares without case, so a path with a different spelling of case still matches.
    EXPECT_TRUE(runtime::SameText(view.CurrentFile(), folder.File("news.htm")));
    const int fromFile = view.Document().Count();
    EXPECT_GT(fromFile, blocks);
    // The failed load must throw with the full path in its message; the count check afterwards
    // shows that the file's page is still shown.
    try {
        view.LoadFromFile(folder.File("missing.htm"));
        FAIL() << "a missing file loads";
    } catch (const runtime::Exception& e) {
        EXPECT_EQ(e.Message(), "Can't locate file: " + folder.File("missing.htm"));
    }
    // The document still holds the file's blocks, so a missing file leaves the view as it was.
    EXPECT_EQ(view.Document().Count(), fromFile);
}

// Only web and mail links reach the shell; file URLs, bare paths, script links and relative names
// return false and make no shell call. The fake desktop records each call instead of opening
// anything.
TEST(NewsLinkTest, NewsLinksOpenOnlyWebAndMailAddresses) {
    gui::testing::TFakeDesktop desktop;
    gui::TDesktopOverride faked(desktop);
    struct Case {
        const char* link;
        bool opened;
    };
    for (const Case& c :
         {Case{"http://www.example.com/news?id=1", true}, Case{"https://www.example.com/", true},
          Case{"mailto:support@example.com", true},
          Case{"file:///C:/windows/system32/calc.exe", false},
          Case{"C:\\windows\\system32\\cmd.exe", false}, Case{"javascript:alert(1)", false},
          Case{"news.htm", false}}) {
        // Cleared for each case, so the size check counts this link's calls only.
        desktop.ShellCalls.clear();
        EXPECT_EQ(OpenNewsLink(c.link), c.opened) << c.link;
        ASSERT_EQ(desktop.ShellCalls.size(), c.opened ? 1u : 0u) << c.link;
        if (c.opened) {
            // The shell gets the link unchanged, only widened to UTF-16.
            EXPECT_EQ(desktop.ShellCalls[0].target, runtime::AnsiToWide(c.link));
        }
    }
}

// ---- the engine selector's entries -----------------------------------------------------------

TEST(EngineEntryTest, EntriesSplitIntoCountryAndLanguage) {
    // The last part in parentheses is the language, and everything before it, parentheses
    // included, is the country: "USA (Bing) (English)" gives the country "USA (Bing)". An entry
    // with no parentheses is all country, with an empty language.
    struct Case {
        const char* entry;
        const char* country;
        const char* lang;
    };
    for (const Case& c :
         {Case{"USA (English)", "USA", "English"},
          Case{"USA (Bing) (English)", "USA (Bing)", "English"},
          Case{"International (DuckDuckGo) (English)", "International (DuckDuckGo)", "English"},
          Case{"Local", "Local", ""}, Case{"", "", ""}}) {
        EXPECT_EQ(CountryOfEntry(c.entry), c.country) << c.entry;
        EXPECT_EQ(LangOfEntry(c.entry), c.lang) << c.entry;
        // Only entries with a language are rebuilt, because "Local" and "" give none to join.
        if (*c.lang != '\0') {
            EXPECT_EQ(EngineEntryText(c.country, c.lang), c.entry);
        }
    }
}

// ---- the window fixes for newer Windows -------------------------------------------------------

// A form with buttons on a page control's two sheets and an edit, each
// windowed control's paints counted.
struct CueForm {
    // The form is a TVistaForm made with the given owner, so it stands apart from the fixture's
    // form.
    explicit CueForm(gui::TComponent& owner) : form(gui::NewForm<TVistaForm>(owner)) {
        form.SetBounds(100, 100, 420, 300);
        // Both sheets are on one page control, and only the first is active, so the button on the
        // second is not showing.
        pages = &Make<gui::TPageControl>(form, 10, 10, 300, 200);
        shown = &runtime::NewComponent<gui::TTabSheet>(form);
        shown->SetPageControl(pages);
        hidden = &runtime::NewComponent<gui::TTabSheet>(form);
        hidden->SetPageControl(pages);
        pages->SetActivePage(shown);
        onShown = &Make<gui::TButton>(*shown, 10, 10, 90, 25);
        check = &Make<gui::TCheckBox>(*shown, 10, 50, 120, 20);
        onHidden = &Make<gui::TButton>(*hidden, 10, 10, 90, 25);
        edit = &Make<gui::TEdit>(form, 320, 10, 80, 21);
        onForm = &Make<gui::TButton>(form, 320, 50, 80, 25);
        // The ampersand gives the button an accelerator underline, which is what the keyboard cues
        // show or hide.
        onShown->SetText("&Go");
        // Each windowed control's procedure is wrapped: a WM_PAINT is counted for that control,
        // then the earlier procedure runs, so painting itself is unchanged.
        for (gui::TWinControl* c : Windowed()) {
            auto inherited = c->WindowProc();
            c->SetWindowProc([this, c, inherited](gui::TMessage& msg) {
                if (msg.Msg == WM_PAINT) ++paints[c];
                inherited(msg);
            });
        }
    }
    // The controls are made with the form as owner, so deleting the form ends them too.
    ~CueForm() { delete &form; }

    template <class T>
    T& Make(gui::TWinControl& parent, int x, int y, int w, int h) {
        T& c = runtime::NewComponent<T>(form);
        c.SetParent(&parent);
        c.SetBounds(x, y, w, h);
        return c;
    }
    // Only these five are counted; the page control and the sheets have no entry in paints.
    std::vector<gui::TWinControl*> Windowed() const {
        return {onShown, check, onHidden, edit, onForm};
    }
    // Everything painted, then nothing waiting to paint.
    void Settle() {
        gt::Pump();
        // RDW_UPDATENOW with RDW_ALLCHILDREN paints the form and every child before the call
        // returns, so no paint is left waiting when the counts are cleared.
        RedrawWindow(form.Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        gt::Pump();
        // Counts start from zero after this, so they hold only what a later step caused.
        paints.clear();
    }
    // The keyboard cues change (as Alt does); then the program idles.
    void CuesChange() {
        // UIS_CLEAR with UISF_HIDEACCEL clears the hide-accelerators state, as a first Alt press
        // does. The idle pass between the pumps gives the fix its turn, and the second pump runs
        // the paints it asked for.
        SendMessageW(form.Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
        gt::Pump();
        gui::Application->ProcessIdle();
        gt::Pump();
    }

    TVistaForm& form;
    gui::TPageControl* pages;
    gui::TTabSheet* shown;
    gui::TTabSheet* hidden;
    gui::TButton* onShown;
    gui::TCheckBox* check;
    gui::TButton* onHidden;
    gui::TEdit* edit;
    gui::TButton* onForm;
    // Counts are per control; operator[] on a control with no paint gives 0.
    std::map<gui::TWinControl*, int> paints;
};

// With the fix active, a cue change repaints the buttons and the check box on the shown sheet and
// on the form, but not the button on the hidden sheet or the edit.
TEST_F(UiControls, CueChangesRepaintTheButtonsOfShownPages) {
    TWindowFixPlatformOverride platform({true, true});
    auto& fix = runtime::NewComponent<TVistaAltFix>(*form_);
    ASSERT_TRUE(fix.Active());
    // The form is owned by the application rather than the fixture's form, so it is a separate
    // top-level form that the fix must find on its own.
    CueForm f(*gui::Application);
    f.form.Show();
    // The fix hooks forms during idle processing, so this call must come before Watches is
    // checked.
    gui::Application->ProcessIdle();
    EXPECT_TRUE(fix.Watches(&f.form)) << "forms are hooked when the program idles";
    f.Settle();
    f.CuesChange();
    EXPECT_GE(f.paints[f.onShown], 1);
    EXPECT_GE(f.paints[f.check], 1);
    EXPECT_GE(f.paints[f.onForm], 1);
    EXPECT_EQ(f.paints[f.onHidden], 0) << "its page does not show";
    EXPECT_EQ(f.paints[f.edit], 0) << "not a button";

    // Every windowed control with RepaintAll.
    fix.SetRepaintAll(true);
    CueForm all(*gui::Application);
    all.form.Show();
    gui::Application->ProcessIdle();
    all.Settle();
    all.CuesChange();
    EXPECT_GE(all.paints[all.edit], 1);
}

// WatchedCount must follow forms as they are made and destroyed, and the fix must be able to go
// before a form it watches.
TEST_F(UiControls, CueFixFollowsFormsAsTheyComeAndGo) {
    TWindowFixPlatformOverride platform({true, true});
    auto& fix = runtime::NewComponent<TVistaAltFix>(*form_);
    gui::Application->ProcessIdle();
    // Taken after an idle pass, so whatever the fix already watches is counted in the baseline.
    const int before = fix.WatchedCount();
    auto* f = new CueForm(*gui::Application);
    f->form.Show();
    gui::Application->ProcessIdle();
    EXPECT_EQ(fix.WatchedCount(), before + 1);
    // A form that goes takes its entry (and its hook) along at once.
    delete f;
    EXPECT_EQ(fix.WatchedCount(), before);
    gui::Application->ProcessIdle();
    EXPECT_EQ(fix.WatchedCount(), before);

    // A fix that goes first unhooks the forms, which go on working.
    CueForm kept(*gui::Application);
    kept.form.Show();
    gui::Application->ProcessIdle();
    // Deleting the fix before the form: afterwards a cue change repaints nothing, and the form
    // still answers WM_SETTEXT, so its window procedure chain still works.
    delete &fix;
    kept.Settle();
    kept.CuesChange();
    EXPECT_EQ(kept.paints[kept.onShown], 0);
    SendMessageW(kept.form.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"still here"));
    EXPECT_EQ(kept.form.Text(), "still here");
}

// An exception thrown by a window procedure below the fix's hook must reach Application's
// OnException once.
TEST_F(UiControls, ErrorsInHookedWindowProceduresReachTheApplication) {
    TWindowFixPlatformOverride platform({true, true});
    runtime::NewComponent<TVistaAltFix>(*form_);
    CueForm f(*gui::Application);
    f.form.Show();
    gui::Application->ProcessIdle();
    // A handler below the hook fails.
    const UINT failing = RegisterWindowMessageW(L"serplow-test-failing");
    auto below = f.form.WindowProc();
    // The failing handler replaces the form's procedure and passes every other message to the
    // previous one, captured as below.
    f.form.SetWindowProc([below, failing](gui::TMessage& msg) {
        if (msg.Msg == failing) throw runtime::Exception("handler failed");
        below(msg);
    });
    gui::Application->ProcessIdle();
    std::vector<std::string> reported;
    // The old handler is saved and put back, so later tests keep the application's own handling;
    // the new one rethrows the exception_ptr to read its message.
    auto saved = gui::Application->OnException;
    gui::Application->OnException = [&](runtime::TObject*, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const runtime::Exception& e) {
            reported.push_back(e.Message());
        }
    };
    // SendMessageW runs the procedures before it returns, so the report is already made when it is
    // checked.
    SendMessageW(f.form.Handle(), failing, 0, 0);
    gui::Application->OnException = saved;
    // Exactly one report: the error is neither lost nor reported twice.
    EXPECT_EQ(reported, std::vector<std::string>{"handler failed"});
}

// Four platforms. The fix is active, hooks forms and repaints on cue changes only when both flags
// are set. The form's Alt lock comes whenever the first flag is set, with or without the fix.
TEST_F(UiControls, CueFixNeedsNewerWindowsWithVisualStyles) {
    struct Case {
        TWindowFixPlatform platform;
        bool fixActive;
        bool formLocks;
    };
    for (const Case& c : {Case{{true, true}, true, true}, Case{{true, false}, false, true},
                          Case{{false, true}, false, false}, Case{{false, false}, false, false}}) {
        TWindowFixPlatformOverride platform(c.platform);
        auto& fix = runtime::NewComponent<TVistaAltFix>(*form_);
        EXPECT_EQ(fix.Active(), c.fixActive);
        CueForm f(*gui::Application);
        // KeyPreview makes the keys posted to the edit pass through the form as well.
        f.form.SetKeyPreview(true);
        f.form.Show();
        gui::Application->ProcessIdle();
        EXPECT_EQ(fix.Watches(&f.form), c.fixActive);
        f.Settle();
        f.CuesChange();
        EXPECT_EQ(f.paints[f.onShown] > 0, c.fixActive);
        // Alt held: the form's drawing waits while the platform needs it.
        f.edit->SetFocus();
        // A first Alt press: bit 29 (Alt held) is set and bit 30 (previous state) is clear, so it
        // is no repeat.
        PostMessageW(f.edit->Handle(), WM_SYSKEYDOWN, VK_MENU, 0x20380001);
        gt::Pump();
        EXPECT_EQ(f.form.AltLocked(), c.formLocks);
        // A redraw lock clears the window's visible style, so IsWindowVisible is FALSE exactly
        // while the form is locked.
        EXPECT_EQ(IsWindowVisible(f.form.Handle()) == FALSE, c.formLocks)
            << "the form's own redraw lock";
        // Auto-repeat takes no second lock; Alt coming up releases it (after
        // a repeat the system opens no menu on it, which would wait for the
        // user).
        PostMessageW(f.edit->Handle(), WM_SYSKEYDOWN, VK_MENU, 0x60380001);
        PostMessageW(f.edit->Handle(), WM_SYSKEYUP, VK_MENU, 0xC0380001);
        gt::Pump();
        EXPECT_FALSE(f.form.AltLocked());
        EXPECT_TRUE(IsWindowVisible(f.form.Handle()));
        // Other keys never lock.
        PostMessageW(f.edit->Handle(), WM_KEYDOWN, 'A', 0x001E0001);
        gt::Pump();
        EXPECT_FALSE(f.form.AltLocked());
        // Each case's fix is deleted, so the next case's fix is the only one present.
        delete &fix;
    }
}

// A lock taken on Alt must end when the form loses activation, even if Alt is never released in
// it.
TEST_F(UiControls, AltLockEndsWhenTheFormIsLeft) {
    TWindowFixPlatformOverride platform({true, true});
    CueForm f(*gui::Application);
    f.form.SetKeyPreview(true);
    f.form.Show();
    gt::Pump();
    f.edit->SetFocus();
    // A first Alt press, as in the platform cases, takes the lock.
    PostMessageW(f.edit->Handle(), WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    gt::Pump();
    ASSERT_TRUE(f.form.AltLocked());
    // Alt comes up in another window: the form must not stay frozen.
    form_->Show();
    // Activation moves to the fixture's form, so the locked form is left while Alt is still down.
    SetForegroundWindow(form_->Handle());
    SetActiveWindow(form_->Handle());
    // The ASSERT stops the test if the lock never ends, so it does not go on with a frozen form.
    ASSERT_TRUE(gt::PumpUntil([&] { return !f.form.AltLocked(); }));
    EXPECT_TRUE(IsWindowVisible(f.form.Handle()));
    // Alt comes up (after a repeat, which keeps the system from opening a menu).
    PostMessageW(form_->Handle(), WM_SYSKEYDOWN, VK_MENU, 0x60380001);
    PostMessageW(form_->Handle(), WM_SYSKEYUP, VK_MENU, 0xC0380001);
    gt::Pump();
}

// After Alt, every control shows as it would painted afresh, with visual
// styles on and off.
TEST_F(UiControls, ControlsLookTheSameAfterAlt) {
    // Each pass uses a new fix and form, first with visual styles and then without.
    for (const bool themed : {true, false}) {
        TWindowFixPlatformOverride platform({true, true});
        auto& fix = runtime::NewComponent<TVistaAltFix>(*form_);
        CueForm f(*gui::Application);
        f.form.SetKeyPreview(true);
        for (gui::TWinControl* c : f.Windowed()) gui::SetControlThemed(*c, themed);
        f.form.Show();
        gui::Application->ProcessIdle();
        f.Settle();
        // A button has the focus: an edit's blinking caret would differ.
        f.onForm->SetFocus();
        PostMessageW(f.onForm->Handle(), WM_SYSKEYDOWN, VK_MENU, 0x20380001);
        gt::Pump();
        f.CuesChange();
        // Held long enough to repeat, so that letting go opens no menu.
        PostMessageW(f.onForm->Handle(), WM_SYSKEYDOWN, VK_MENU, 0x60380001);
        PostMessageW(f.onForm->Handle(), WM_KEYUP, VK_MENU, 0xC0380001);
        gt::Pump();
        // The idle pass and the pump let the fix finish its repaints before the capture.
        gui::Application->ProcessIdle();
        gt::Pump();
        // The capture after Alt is compared with one taken after Settle forces a full repaint; any
        // pixel that differs is counted.
        std::unique_ptr<gui::TBitmap> after = gt::CaptureWindow(f.form.Handle());
        f.Settle();
        std::unique_ptr<gui::TBitmap> fresh = gt::CaptureWindow(f.form.Handle());
        // The width must match before the pixel loop, which walks the fresh capture's size.
        ASSERT_EQ(after->Width(), fresh->Width());
        int differing = 0;
        for (int y = 0; y < fresh->Height(); ++y)
            for (int x = 0; x < fresh->Width(); ++x)
                if (gt::PixelAt(*after, x, y) != gt::PixelAt(*fresh, x, y)) ++differing;
        EXPECT_EQ(differing, 0) << (themed ? "themed" : "classic");
        delete &fix;
    }
}

}  // namespace
}  // namespace ui
