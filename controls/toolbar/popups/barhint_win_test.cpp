// Tool bar hints under Wine: wide text reaches the tool bar's hint window
// whole, whatever the code page, and shows whole inside its border, and the
// application's 8-bit long hint stays in the code page.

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
    EXPECT_EQ(window->Height(), text.Height + 6);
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

// The rows of a picture's area that hold a pixel other than `background`.
struct TInkRows {
    int First = -1;
    int Last = -1;
    int Count() const { return First < 0 ? 0 : Last - First + 1; }
};
TInkRows InkRows(const gui::TBitmap& picture, const gui::TRect& area, uint32_t background) {
    TInkRows ink;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) {
            if (gui::testing::PixelAt(picture, x, y) == background) continue;
            if (ink.First < 0) ink.First = y;
            ink.Last = y;
            break;
        }
    return ink;
}

// The ink of the text in the font, drawn free of any window.
TInkRows FreeInk(gui::TFont& font, const std::u16string& text) {
    const gui::TSize extent = Extent(font, text);
    constexpr int kRoom = 8;
    gui::TBitmap picture(extent.Width + 2 * kRoom, extent.Height + 2 * kRoom);
    gui::TCanvas& canvas = picture.Canvas();
    canvas.Brush().SetColor(gui::clWhite);
    canvas.FillRect({0, 0, picture.Width(), picture.Height()});
    canvas.Font().Assign(&font);
    canvas.Font().SetColor(gui::clBlack);
    canvas.Brush().SetStyle(gui::bsClear);
    canvas.TextOut(kRoom, kRoom, text);
    return InkRows(picture, {0, 0, picture.Width(), picture.Height()}, 0xFFFFFF);
}

// A hint is shown whole in the font the window draws with (the font the
// user's prefix gives its face): the ink of text with descenders lies wholly
// inside the border, as many rows of it as the text has drawn freely, and
// the border is whole around it, its bottom row too.
TEST(BarHintWindow, AHintShowsItsTextWholeInsideItsBorder) {
    gui::testing::EnsureGui();
    const struct {
        std::u16string text;
        const char* shot;
    } cases[] = {
        {u"Edit keywords", "bar_hint_edit_keywords.png"},
        {u"gjpqy", "bar_hint_descenders.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        TBarHintWindow window(nullptr);
        const std::string hint = runtime::WideToUtf8(c.text);
        const gui::TRect size = window.MeasureHintRect(400, hint, nullptr);
        window.ShowHintText(size.Offset(200, 200), hint);
        ASSERT_TRUE(window.IsShowing());
        const std::unique_ptr<gui::TBitmap> shot = gui::testing::CaptureWindow(window.Handle());
        gui::testing::SavePng(*shot,
                              runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR "/") + c.shot));
        const int w = shot->Width(), h = shot->Height();
        ASSERT_EQ(h, size.Height());
        const uint32_t border = gui::testing::PixelAt(*shot, 0, h - 1);
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(gui::testing::PixelAt(*shot, x, 0), border) << "top, at " << x;
            EXPECT_EQ(gui::testing::PixelAt(*shot, x, h - 1), border) << "bottom, at " << x;
        }
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(gui::testing::PixelAt(*shot, 0, y), border) << "left, at " << y;
            EXPECT_EQ(gui::testing::PixelAt(*shot, w - 1, y), border) << "right, at " << y;
        }
        const uint32_t background = gui::testing::PixelAt(*shot, 1, 1);
        ASSERT_NE(background, border);
        const TInkRows drawn = FreeInk(*window.Font(), c.text);
        ASSERT_GT(drawn.Count(), 0);
        EXPECT_EQ(InkRows(*shot, {1, 1, w - 1, h - 1}, background).Count(), drawn.Count());
        window.HideHint();
    }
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
    EXPECT_EQ(measured.Bottom, text.Height + 6);
    window.ShowHintText({300, 300, 500, 330}, carried);
    EXPECT_EQ(window.TextW(), shown);
    window.HideHint();
}

}  // namespace
}  // namespace toolbar
