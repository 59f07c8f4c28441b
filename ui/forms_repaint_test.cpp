// Every form of the program as the user sees it, under Wine: the main
// window and each dialog, made from their layouts, filled and shown, with
// visual styles on and off. The keyboard cues come and go as Alt does it
// (Alt down, the cue change, Alt up); afterwards each visible control shows
// what a fresh paint shows, and once the cues are hidden again the form
// looks as it did before. The pixels are the window's own, read as they
// are without asking the windows to paint first, so a control left
// unpainted is seen as the user would see it. Wine's controls paint their
// cues whole, so the faults newer Windows has at a cue change are made
// here: the parts it leaves unpainted are stained before the windows get
// their chance to paint again. Also each form's first frame, read the
// moment it has shown, and the depth edits' arrows as the focus comes and
// goes.

#include <gtest/gtest.h>

// The Windows headers as the class library has them, without the A/W macros
// that would rename the string lists' methods.
#include "gui/handles.h"
#include "gui/win.h"

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/xc/spin_edit.h"
#include "core/engines.h"
#include "core/options.h"
#include "core/state.h"
#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/graphic.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "gui/themes.h"
#include "runtime/strings.h"
#include "ui/about_form.h"
#include "ui/addurl_form.h"
#include "ui/first_run_form.h"
#include "ui/news_form.h"
#include "ui/options_form.h"
#include "ui/progress_form.h"
#include "ui/project_form.h"
#include "ui/project_progress_form.h"
#include "ui/signup_form.h"
#include "ui/ui_test_support.h"
#include "ui/vista_fix.h"

namespace ui {
namespace {

namespace gt = gui::testing;
using testing::TTempFolder;

// ---- the screen ----------------------------------------------------------------------------

// What a top-level window holds now, frame and children included. Nothing
// is asked to paint first. Wine keeps each top-level window's pixels apart
// from the screen's, so other programs' windows over it (other tests run
// beside this one) are not in the picture.
std::unique_ptr<gui::TBitmap> ScreenPixels(HWND window) {
    GdiFlush();
    RECT r;
    GetWindowRect(window, &r);
    auto bitmap = std::make_unique<gui::TBitmap>(r.right - r.left, r.bottom - r.top);
    const gui::TWindowDC own(window, true);
    BitBlt(bitmap->Canvas().Handle(), 0, 0, r.right - r.left, r.bottom - r.top, own.Get(), 0, 0,
           SRCCOPY);
    GdiFlush();
    return bitmap;
}

// A stain over the window and what it holds, as a part the platform left
// unpainted shows; only painting it again takes the stain away.
void Stain(HWND window) {
    {
        const gui::TWindowDC dc(window, nullptr, DCX_CACHE);
        RECT client;
        GetClientRect(window, &client);
        const gui::TBrushHandle brush(CreateSolidBrush(RGB(255, 0, 255)));
        FillRect(dc.Get(), &client, brush.Get());
    }
    GdiFlush();
}

// Waiting paints done, then the main-thread calls and the idle work.
void Settle() {
    gt::Pump();
    gui::Application->ProcessIdle();
    gt::Pump();
}

// Every part of the window painted afresh.
void RepaintAll(HWND window) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle();
}

// Visits the controls inside `parent`, parents before their children;
// with `showingOnly` the hidden ones and what they hold are left out.
void ForEachControl(gui::TWinControl& parent, bool showingOnly,
                    const std::function<void(gui::TControl&)>& visit) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        gui::TControl& control = *parent.Controls(i);
        if (showingOnly && !control.Visible()) continue;
        visit(control);
        if (auto* windowed = dynamic_cast<gui::TWinControl*>(&control))
            ForEachControl(*windowed, showingOnly, visit);
    }
}

void ForEachShowing(gui::TWinControl& parent, const std::function<void(gui::TControl&)>& visit) {
    ForEachControl(parent, true, visit);
}

// The part of the control that shows, in the coordinates of its form's
// window rectangle: its bounds cut by every parent's client area.
gui::TRect VisibleArea(const gui::TControl& control, HWND form) {
    RECT window;
    GetWindowRect(form, &window);
    auto toWindow = [&](const gui::TControl& parentOf, gui::TRect r) {
        const gui::TPoint origin = parentOf.ClientOrigin();
        return gui::TRect{r.Left + origin.X - window.left, r.Top + origin.Y - window.top,
                          r.Right + origin.X - window.left, r.Bottom + origin.Y - window.top};
    };
    gui::TRect area = toWindow(*control.Parent(), control.BoundsRect());
    for (const gui::TWinControl* p = control.Parent(); p != nullptr; p = p->Parent()) {
        const gui::TRect client = toWindow(*p, p->ClientRect());
        area = gui::TRect{std::max(area.Left, client.Left), std::max(area.Top, client.Top),
                          std::min(area.Right, client.Right), std::min(area.Bottom, client.Bottom)};
    }
    return area;
}

// A control that has something to show: a windowed control that is not
// a bare container, a label with a caption, an image with a picture.
bool ShowsSomething(gui::TControl& control) {
    if (auto* label = dynamic_cast<gui::TCustomLabel*>(&control)) return !label->TextW().empty();
    if (auto* image = dynamic_cast<gui::TImage*>(&control)) {
        const gui::TGraphic* graphic = image->Picture()->Graphic();
        return graphic != nullptr && !graphic->Empty();
    }
    if (dynamic_cast<gui::TSplitter*>(&control) != nullptr) return false;
    auto* windowed = dynamic_cast<gui::TWinControl*>(&control);
    if (windowed == nullptr) return false;
    if (!windowed->ControlStyle().Contains(gui::csAcceptsControls)) return true;
    bool children = false;
    ForEachShowing(*windowed, [&](gui::TControl&) { children = true; });
    return children || !windowed->TextW().empty();
}

std::string Describe(const gui::TControl& control) {
    return (control.Name().empty() ? std::string("(unnamed)") : control.Name()) + ": " +
           control.ClassName();
}

// The controls of the form that show a single colour where they have
// something to show.
std::vector<std::string> BlankControls(gui::TForm& form, const gui::TBitmap& pixels) {
    std::vector<std::string> blank;
    ForEachShowing(form, [&](gui::TControl& control) {
        if (!ShowsSomething(control)) return;
        const gui::TRect area = VisibleArea(control, form.Handle());
        if (area.Width() < 4 || area.Height() < 4) return;
        const uint32_t first = gt::PixelAt(pixels, area.Left, area.Top);
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x)
                if (gt::PixelAt(pixels, x, y) != first) return;
        blank.push_back(Describe(control));
    });
    return blank;
}

// The form and the windowed controls on it that the window system does
// not show though the form shows them (a redraw lock left on hides a
// window without taking it off the screen: it stops painting).
std::vector<std::string> HiddenWindows(gui::TForm& form) {
    std::vector<std::string> hidden;
    if (!IsWindowVisible(form.Handle())) hidden.push_back(Describe(form));
    ForEachShowing(form, [&](gui::TControl& control) {
        auto* windowed = dynamic_cast<gui::TWinControl*>(&control);
        if (windowed != nullptr && windowed->HandleAllocated() &&
            !IsWindowVisible(windowed->Handle()))
            hidden.push_back(Describe(control));
    });
    return hidden;
}

// Whether a pixel of one picture counts as differing from the other's.
using TPixelsDiffer = std::function<bool(uint32_t seen, uint32_t fresh)>;

bool NotEqual(uint32_t seen, uint32_t fresh) {
    return seen != fresh;
}

// Where two pictures of the form differ: none, or the innermost controls
// under the differing pixels and how many pixels differ.
std::string Differences(gui::TForm& form, const gui::TBitmap& seen, const gui::TBitmap& fresh,
                        const TPixelsDiffer& differ = NotEqual) {
    if (seen.Width() != fresh.Width() || seen.Height() != fresh.Height()) return "size differs";
    std::vector<std::pair<gui::TControl*, gui::TRect>> areas;
    ForEachShowing(form, [&](gui::TControl& control) {
        areas.emplace_back(&control, VisibleArea(control, form.Handle()));
    });
    std::vector<std::pair<std::string, int>> counts;
    for (int y = 0; y < fresh.Height(); ++y) {
        for (int x = 0; x < fresh.Width(); ++x) {
            if (!differ(gt::PixelAt(seen, x, y), gt::PixelAt(fresh, x, y))) continue;
            // Children follow their parents: the last area holding the pixel is the innermost.
            std::string where = "the form";
            for (const auto& [control, area] : areas)
                if (x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom)
                    where = Describe(*control);
            auto found = std::find_if(counts.begin(), counts.end(),
                                      [&](const auto& entry) { return entry.first == where; });
            if (found == counts.end())
                counts.emplace_back(where, 1);
            else
                ++found->second;
        }
    }
    std::ostringstream text;
    for (const auto& [where, count] : counts) text << where << " (" << count << " pixels) ";
    return text.str();
}

// ---- the keyboard cues, as Alt changes them ------------------------------------------------

HWND KeyWindow(gui::TForm& form) {
    gui::TWinControl* active = form.ActiveControl();
    return active != nullptr && active->HandleAllocated() ? active->Handle() : form.Handle();
}

// The cues shown (UIS_CLEAR) or hidden (UIS_SET) as the system does it:
// the window with the focus asks, and the form tells every window on it.
// Wine leaves the second step out when the cues always show, so the test
// takes it itself.
void ChangeCues(gui::TForm& form, WORD action) {
    const WPARAM cues = MAKEWPARAM(action, UISF_HIDEACCEL | UISF_HIDEFOCUS);
    SendMessageW(KeyWindow(form), WM_CHANGEUISTATE, cues, 0);
    SendMessageW(form.Handle(), WM_UPDATEUISTATE, cues, 0);
    // Newer Windows leaves styled buttons, check boxes and radio buttons
    // unpainted after a cue change.
    if (CurrentWindowFixPlatform().Themed) {
        ForEachShowing(form, [](gui::TControl& control) {
            auto* button = dynamic_cast<gui::TButtonControl*>(&control);
            if (button != nullptr && button->ClassName() != std::string_view("TBitBtn") &&
                button->HandleAllocated() && IsWindowVisible(button->Handle()))
                Stain(button->Handle());
        });
    }
    Settle();
}

// Alt pressed: the key reaches the window with the focus, and the cues show
// (access keys underlined, focus rectangles drawn) across the form. Held
// long enough to repeat, so letting go opens no menu; then let go.
void PressAndReleaseAlt(gui::TForm& form) {
    const HWND target = KeyWindow(form);
    // What the cues do to the main window while Alt is down (it paints
    // them piecemeal, control by control) is left for after Alt.
    if (dynamic_cast<TVistaForm*>(&form) != nullptr) Stain(form.Handle());
    PostMessageW(target, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    gt::Pump();
    // The main window holds its drawing while Alt is down.
    if (auto* vista = dynamic_cast<TVistaForm*>(&form)) {
        EXPECT_TRUE(vista->AltLocked());
    }
    ChangeCues(form, UIS_CLEAR);
    PostMessageW(target, WM_SYSKEYDOWN, VK_MENU, 0x60380001);
    PostMessageW(target, WM_KEYUP, VK_MENU, 0xC0380001);
    Settle();
}

// The cues hidden again, as a mouse click hides them.
void HideCues(gui::TForm& form) {
    ChangeCues(form, UIS_SET);
}

// A picture of a form for a person to look at, in the build tree.
void SavePicture(const gui::TBitmap& picture, const std::string& name) {
    const std::string folder = std::string(SERPLOW_BINARY_DIR) + "/forms";
    CreateDirectoryW(reinterpret_cast<const wchar_t*>(runtime::AnsiToWide(folder).c_str()),
                     nullptr);
    gt::SavePng(picture, runtime::AnsiToWide(folder + "/" + name + ".png"));
}

void SetThemedEverywhere(gui::TWinControl& parent, bool themed) {
    gui::SetControlThemed(parent, themed);
    ForEachControl(parent, false, [themed](gui::TControl& control) {
        if (auto* windowed = dynamic_cast<gui::TWinControl*>(&control))
            gui::SetControlThemed(*windowed, themed);
    });
}

// ---- the forms -----------------------------------------------------------------------------

class UiForms : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::StartProgramLayers(); }
    void SetUp() override { desktop_ = std::make_unique<gui::TDesktopOverride>(fake_); }
    void TearDown() override {
        dialogs_.clear();
        testing::FreeProgram(windows_);
        desktop_.reset();
        core::EngineList.reset();
        core::CurrentEngine = nullptr;
    }

    // The program started as the user starts it, with a site of a few
    // keywords checked before.
    TForm1& StartProgram() {
        WriteProgramData();
        return testing::StartProgram(testing::WideFolders(testing::ProgramFolder(), data_.Path()),
                                     windows_);
    }
    // The same program, its windows made and not yet shown.
    TForm1& MakeProgram() {
        WriteProgramData();
        std::optional<TProgramWindows> made =
            CreateProgramWindows(testing::WideFolders(testing::ProgramFolder(), data_.Path()));
        if (!made) throw std::runtime_error("the start ended");
        windows_ = *made;
        return *windows_.Main;
    }
    void WriteProgramData() {
        testing::WriteSettings(
            data_.Path(), {{"FirstRun", "0"},
                           {"Country", "Local"},
                           {"Lang", "English"},
                           {"SEFileName", testing::ProgramFolder() + "SearchEngines\\local.se"}});
        testing::BuildProject(1, 8, 10);
        testing::SaveBuiltProject(data_.Path());
    }

    struct TFormCase {
        const char* name;
        std::function<gui::TForm&()> make;
    };
    // The dialogs, each filled as the program fills it before showing it.
    std::vector<TFormCase> Dialogs() {
        const std::string page =
            "<h1>Serplow 2.6</h1><p>Read <a href=\"http://www.tarvenixco.example/news\">the "
            "news</a> or <a href=\"mailto:support@tarvenixco.example\">write to us</a>.</p>";
        return {
            {"project properties",
             [this]() -> gui::TForm& {
                 TForm2& dialog = *windows_.ProjectProperties;
                 dialog.PageControl1->SetActivePage(dialog.TabSheet1);
                 dialog.SetKeywords({u"rank tracker", u"seo", u"web tools"});
                 return dialog;
             }},
            {"add URL", [this]() -> gui::TForm& { return *windows_.AddURL; }},
            {"about", [this]() -> gui::TForm& { return *windows_.About; }},
            {"check progress",
             [this]() -> gui::TForm& {
                 TForm6& dialog = *windows_.Progress;
                 dialog.LogLine(u"Checking \"seo\"");
                 return dialog;
             }},
            {"options",
             [this]() -> gui::TForm& {
                 TForm5& dialog = Dialog<TForm5>();
                 FillOptionsDialog(dialog, *core::Options);
                 return dialog;
             }},
            {"key sign-up", [this]() -> gui::TForm& { return Dialog<TForm8>(); }},
            {"news",
             [this, page]() -> gui::TForm& {
                 TForm9& dialog = Dialog<TForm9>();
                 dialog.htmlView1->LoadFromString(page);
                 return dialog;
             }},
            {"loading",
             [this]() -> gui::TForm& {
                 TForm10& dialog = Dialog<TForm10>();
                 dialog.SetProgress(3, 10);
                 return dialog;
             }},
            {"first run", [this]() -> gui::TForm& { return Dialog<TForm11>(); }},
        };
    }
    template <class T>
    T& Dialog() {
        dialogs_.emplace_back(&gui::NewForm<T>(*gui::Application));
        return static_cast<T&>(*dialogs_.back());
    }

    TTempFolder data_;
    gt::TFakeDesktop fake_;
    std::unique_ptr<gui::TDesktopOverride> desktop_;
    TProgramWindows windows_;
    std::vector<std::unique_ptr<gui::TForm>> dialogs_;
};

TEST_F(UiForms, EveryFormRepaintsAfterAltWithAndWithoutVisualStyles) {
    for (const bool themed : {true, false}) {
        SCOPED_TRACE(themed ? "visual styles on" : "visual styles off");
        // The main window's fix sees the platform when it is made.
        TWindowFixPlatformOverride platform({true, themed});
        TForm1& main = StartProgram();
        std::vector<TFormCase> cases = Dialogs();
        cases.insert(cases.begin(), {"main window", [&]() -> gui::TForm& { return main; }});
        for (const TFormCase& c : cases) {
            SCOPED_TRACE(c.name);
            gui::TForm& form = c.make();
            SetThemedEverywhere(form, themed);
            form.Show();
            // On top of the program's other windows, whichever has the foreground.
            SetWindowPos(form.Handle(), HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            HideCues(form);
            // A blinking caret would change the pictures between two looks.
            HideCaret(nullptr);
            RepaintAll(form.Handle());
            const std::unique_ptr<gui::TBitmap> before = ScreenPixels(form.Handle());
            SavePicture(*before, std::string(c.name) + (themed ? " (styled)" : " (classic)"));
            EXPECT_EQ(BlankControls(form, *before), std::vector<std::string>{});

            PressAndReleaseAlt(form);
            EXPECT_EQ(HiddenWindows(form), std::vector<std::string>{});
            const std::unique_ptr<gui::TBitmap> cued = ScreenPixels(form.Handle());
            EXPECT_EQ(BlankControls(form, *cued), std::vector<std::string>{});
            RepaintAll(form.Handle());
            const std::unique_ptr<gui::TBitmap> fresh = ScreenPixels(form.Handle());
            EXPECT_EQ(Differences(form, *cued, *fresh), "") << "with the cues shown";

            HideCues(form);
            const std::unique_ptr<gui::TBitmap> after = ScreenPixels(form.Handle());
            EXPECT_EQ(Differences(form, *after, *before), "") << "with the cues hidden again";
            if (&form != &main) form.Hide();
            Settle();
        }
        dialogs_.clear();
        testing::FreeProgram(windows_);
    }
}

// ---- the first frame ----------------------------------------------------------------------

// What a form holds the moment it has shown, before any message is let in,
// is what the screen shows of it while its caller works on (a project
// loading behind the loading dialog, a check behind its progress): every
// control painted, nothing black where the settled form is not. (The
// focus and the cues it brings still come after.)
TEST_F(UiForms, EveryFormIsWholeInItsFirstFrame) {
    TForm1& main = MakeProgram();
    std::vector<TFormCase> cases = Dialogs();
    cases.insert(cases.begin(), {"main window", [&]() -> gui::TForm& { return main; }});
    for (const TFormCase& c : cases) {
        SCOPED_TRACE(c.name);
        gui::TForm& form = c.make();
        form.Show();
        // A blinking caret would change the pictures between two looks.
        HideCaret(nullptr);
        const std::unique_ptr<gui::TBitmap> first = ScreenPixels(form.Handle());
        Settle();
        HideCaret(nullptr);
        const std::unique_ptr<gui::TBitmap> settled = ScreenPixels(form.Handle());
        EXPECT_EQ(BlankControls(form, *first), std::vector<std::string>{});
        // The control that takes the focus paints again as it comes (the
        // caret, a highlight): its pixels are left out.
        gui::TWinControl* focused = gt::FocusedControl();
        if (focused != nullptr && focused != &form) {
            const gui::TRect area = VisibleArea(*focused, form.Handle());
            BitBlt(first->Canvas().Handle(), area.Left, area.Top, area.Width(), area.Height(),
                   settled->Canvas().Handle(), area.Left, area.Top, SRCCOPY);
        }
        const auto unpainted = [](uint32_t seen, uint32_t fresh) {
            return seen == 0x000000 && fresh != 0x000000;
        };
        EXPECT_EQ(Differences(form, *first, *settled, unpainted), "");
        if (&form != &main) form.Hide();
        Settle();
    }
}

// ---- the depth's arrows ---------------------------------------------------------------------

int DifferingPixels(const gui::TBitmap& a, const gui::TBitmap& b, const gui::TRect& area) {
    int count = 0;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (gt::PixelAt(a, x, y) != gt::PixelAt(b, x, y)) ++count;
    return count;
}

// The search depth's arrows inside the edit's right edge look the same
// while the edit has the focus and after it has left it as before it
// came: the edit repaints its frame at each focus change.
TEST_F(UiForms, DepthArrowsStayAsTheFocusComesAndGoes) {
    StartProgram();
    struct Case {
        const char* name;
        std::function<std::pair<gui::TForm*, xc::TXcSpinEdit*>()> make;
    };
    const Case cases[] = {
        {"options",
         [this] {
             TForm5& dialog = Dialog<TForm5>();
             FillOptionsDialog(dialog, *core::Options);
             return std::pair<gui::TForm*, xc::TXcSpinEdit*>{&dialog, dialog.SpinEdit1};
         }},
        {"first run",
         [this] {
             TForm11& dialog = Dialog<TForm11>();
             return std::pair<gui::TForm*, xc::TXcSpinEdit*>{&dialog, dialog.SpinEdit1};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [form, depth] = c.make();
        form->Show();
        Settle();
        ASSERT_NE(depth->UpDown(), nullptr);
        const gui::TRect arrows = VisibleArea(*depth->UpDown(), form->Handle());
        const std::unique_ptr<gui::TBitmap> before = ScreenPixels(form->Handle());
        ASSERT_EQ(BlankControls(*form, *before), std::vector<std::string>{});

        depth->SetFocus();
        Settle();
        EXPECT_EQ(DifferingPixels(*before, *ScreenPixels(form->Handle()), arrows), 0)
            << "with the focus";
        gt::PressKey(VK_TAB);
        Settle();
        ASSERT_NE(gt::FocusedControl(), depth);
        EXPECT_EQ(DifferingPixels(*before, *ScreenPixels(form->Handle()), arrows), 0)
            << "after the focus has left";
        form->Hide();
        Settle();
    }
}

// Pixels of the text colour inside the control's visible area.
int InkPixels(gui::TControl& control, HWND form, const gui::TBitmap& pixels, uint32_t ink) {
    const gui::TRect area = VisibleArea(control, form);
    int count = 0;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (gt::PixelAt(pixels, x, y) == ink) ++count;
    return count;
}

// The news window's picture, taken as the screenshot takes it when the
// window has just opened, shows the page's text and its links. Taking the
// picture repaints the window, and the screen has shown the text erased
// and not yet drawn again in some of the pictures: the window opens
// several times.
TEST_F(UiForms, NewsWindowShowsItsTextOnTheScreen) {
    for (int opened = 0; opened < 20; ++opened) {
        SCOPED_TRACE("opened " + std::to_string(opened + 1) + " times");
        TForm9& news = Dialog<TForm9>();
        news.htmlView1->LoadFromString(
            "<h1>Serplow 2.6</h1><p>Version 2.6 is out: <a "
            "href=\"http://www.tarvenixco.example/download\">download it</a>.</p>");
        news.Show();
        news.htmlView1->SetFocus();
        gt::Pump();
        const std::unique_ptr<gui::TBitmap> shown = gt::CaptureWindow(news.Handle());
        // A line of text is some hundreds of pixels.
        EXPECT_GT(InkPixels(*news.htmlView1->PaintPanel(), news.Handle(), *shown, 0x000000), 100);
        EXPECT_GT(InkPixels(*news.htmlView1->PaintPanel(), news.Handle(), *shown, 0x0000FF), 50);
        dialogs_.clear();
        gt::Pump();
    }
}

}  // namespace
}  // namespace ui
