// Tool bar hints under Wine: wide text reaches the tool bar's hint window
// whole, whatever the code page, and the application's 8-bit long hint
// stays in the code page.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/common/widehint.h"
#include "controls/toolbar/popups/barhint_win.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace toolbar {
namespace {

// Shows a wide hint the way a tool bar does for the item under the mouse.
class TWideHintProbe : public gui::TCustomControl {
    RUNTIME_CLASS(TWideHintProbe)
    GUI_MESSAGE_MAP(TWideHintProbe, gui::TCustomControl)
    void CMHintShow(gui::TMessage& msg) {
        HandOverBarHint(*reinterpret_cast<gui::THintInfo*>(msg.LParam), WideHint);
    }

  public:
    explicit TWideHintProbe(runtime::TComponent* owner) : TCustomControl(owner) {}
    std::u16string WideHint;
};

RUNTIME_BEGIN_CLASS(TWideHintProbe, gui::TCustomControl)
RUNTIME_END_CLASS
GUI_BEGIN_MESSAGE_MAP(TWideHintProbe)
GUI_MESSAGE(gui::CM_HINTSHOW, CMHintShow)
GUI_END_MESSAGE_MAP

// The text's extent on one line in the font.
gui::TSize Extent(gui::TFont& font, const std::u16string& text) {
    gui::TWindowDC screen(nullptr);
    HGDIOBJ old = SelectObject(screen.Get(), font.Handle());
    SIZE size{};
    GetTextExtentPoint32W(screen.Get(), reinterpret_cast<const wchar_t*>(text.c_str()),
                          static_cast<int>(text.size()), &size);
    SelectObject(screen.Get(), old);
    return {size.cx, size.cy};
}

TEST(BarHintWindow, NonLatinHintsShowWholeInTheToolbarsHintWindow) {
    gui::testing::EnsureGui();
    auto form = std::make_unique<gui::TForm>(nullptr);
    form->SetBounds(60, 60, 400, 200);
    auto* probe = new TWideHintProbe(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(10, 10, 100, 40);
    probe->SetShowHint(true);
    auto* plain = new gui::TPanel(form.get());
    plain->SetParent(form.get());
    plain->SetBounds(150, 10, 100, 40);
    plain->SetShowHint(true);
    plain->SetHint("Caf\xE9|Long caf\xE9");
    // Taken before the form shows: the shared pointer may be on the probe
    // already, and may leave it at any time.
    gui::testing::THintRecorder longHints;
    const std::u16string shown = u"Ελληνικά Кириллица";
    probe->WideHint = shown;
    probe->SetHint(BarHintAsControlHint(u"Gr\u00F6\u00DFe|\u00C4ndert die Gr\u00F6\u00DFe"));
    form->Show();
    gui::testing::Pump();
    gui::Application->HintPause = 1;
    gui::Application->HintShortPause = 1;

    // The hint window class handed over shows the wide text.
    TBarHintWindow* window = nullptr;
    ASSERT_TRUE(gui::testing::HoverUntil(*probe, {20, 20}, [&] {
        window = dynamic_cast<TBarHintWindow*>(gui::Application->HintWindow());
        return window != nullptr && window->IsShowing() && window->TextW() == shown;
    }));
    const gui::TSize text = Extent(*window->Font(), shown);
    const gui::TSize garbled =
        Extent(*window->Font(), runtime::AnsiToWide(runtime::WideToUtf8(shown)));
    ASSERT_NE(text.Width, garbled.Width);
    EXPECT_EQ(window->Width(), text.Width + 6);
    EXPECT_EQ(window->Height(), text.Height + 2);
    // The application's long hint is the code page's text, not UTF-8.
    EXPECT_TRUE(
        longHints.Took("\xC4ndert die Gr\xF6\xDF"
                       "e"));

    // Text set from elsewhere sizes the window to it.
    window->SetTextW(u"Ω");
    EXPECT_EQ(window->Width(), Extent(*window->Font(), u"Ω").Width + 6);
    EXPECT_EQ(window->Height(), Extent(*window->Font(), u"Ω").Height + 4);

    // A control with a plain hint gets the plain hint window back, which
    // reads the code page.
    EXPECT_TRUE(gui::testing::HoverUntil(*plain, {20, 20}, [] {
        auto* w = gui::Application->HintWindow();
        return w != nullptr && dynamic_cast<TBarHintWindow*>(w) == nullptr && w->IsShowing() &&
               w->TextW() == u"Caf\u00E9";
    }));

    gui::Application->HintPause = 500;
    gui::Application->HintShortPause = 50;
    gui::Application->CancelHint();
    form.reset();
    gui::testing::Pump();
}

// A hint string carrying a wide hint the way the other control libraries
// hand theirs over shows whole too, measured as its wide text.
TEST(BarHintWindow, AHintCarriedWideShowsWhole) {
    gui::testing::EnsureGui();
    TBarHintWindow window(nullptr);
    const std::u16string shown = u"\u0421\u043E\u0445\u0440\u0430\u043D\u0438\u0442\u044C";
    const std::string carried = controls::common::EncodeWideHint(shown);
    const gui::TRect measured = window.MeasureHintRect(1000, carried, nullptr);
    const gui::TSize text = Extent(*window.Font(), shown);
    EXPECT_EQ(measured.Right, text.Width + 6);
    EXPECT_EQ(measured.Bottom, text.Height + 2);
    window.ShowHintText({300, 300, 500, 330}, carried);
    EXPECT_EQ(window.TextW(), shown);
    window.HideHint();
}

}  // namespace
}  // namespace toolbar
