// Shapes, glyph buttons, the track bar, tab control, check list box, date
// controls, rich edit, metafiles and scrolling windows under Wine: painted
// into bitmaps (pixels away from text) and driven with posted input.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "gui/buttons.h"
#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/shape.h"
#include "gui/tabcontrol.h"
#include "gui/testing.h"
#include "gui/trackbar.h"
#include "runtime/datetime.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"

namespace gui {
namespace {

uint32_t Rgb(TColor color) {
    const COLORREF v = ColorToRGB(color);
    return (uint32_t{GetRValue(v)} << 16) | (GetGValue(v) << 8) | GetBValue(v);
}

class GuiMoreControls : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::EnsureGui(); }

    GuiMoreControls() {
        form_ = std::make_unique<TForm>(nullptr);
        form_->SetBounds(20, 20, 420, 320);
    }
    ~GuiMoreControls() override {
        form_.reset();
        testing::Pump();
    }

    template <typename T>
    T* Add(int left, int top, int width, int height, TWinControl* parent = nullptr) {
        auto* control = new T(form_.get());
        control->SetParent(parent != nullptr ? parent : form_.get());
        control->SetBounds(left, top, width, height);
        return control;
    }
    // A panel in a colour of its own for windowless controls to paint on.
    TPanel* Backdrop() {
        auto* panel = Add<TPanel>(0, 0, 240, 100);
        panel->SetBevelOuter(bvNone);
        panel->SetColor(clLime);
        return panel;
    }
    void ShowForm() {
        form_->Show();
        testing::Pump();
    }
    // The form as the screen shows it, read at client points of its controls.
    struct TShot {
        std::unique_ptr<TBitmap> bitmap;
        RECT frame;
        uint32_t At(const TWinControl& control, TPoint at) const {
            const TPoint screen = control.ClientToScreen(at);
            return testing::PixelAt(*bitmap, screen.X - frame.left, screen.Y - frame.top);
        }
    };
    TShot Shot() {
        TShot shot{testing::CaptureWindow(form_->Handle()), {}};
        GetWindowRect(form_->Handle(), &shot.frame);
        return shot;
    }

    std::unique_ptr<TForm> form_;
};

// ---- painted controls ---------------------------------------------------------------------

TEST_F(GuiMoreControls, ShapesFillTheirOutlineWithTheBrush) {
    TPanel* panel = Backdrop();
    auto* box = Add<TShape>(0, 0, 60, 40, panel);
    box->Brush()->SetColor(clRed);
    box->Pen()->SetColor(clBlue);
    auto* circle = Add<TShape>(100, 0, 80, 40, panel);
    circle->SetShape(stCircle);
    circle->Brush()->SetColor(clRed);
    auto* thick = Add<TShape>(0, 50, 60, 40, panel);
    thick->Pen()->SetWidth(5);
    thick->Brush()->SetColor(clYellow);

    const auto bitmap = testing::PaintControl(*panel);
    EXPECT_EQ(testing::PixelAt(*bitmap, 30, 20), 0xFF0000u) << "the brush inside";
    EXPECT_EQ(testing::PixelAt(*bitmap, 0, 0), 0x0000FFu) << "the pen on the edge";
    EXPECT_EQ(testing::PixelAt(*bitmap, 59, 39), 0x0000FFu);
    // A circle as large as fits, in the middle: its square's corners are
    // the panel's.
    EXPECT_EQ(circle->ShapeRect(), (TRect{20, 0, 60, 40}));
    EXPECT_EQ(testing::PixelAt(*bitmap, 140, 20), 0xFF0000u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 121, 1), 0x00FF00u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 105, 20), 0x00FF00u) << "beside the circle";
    // A thick pen stays inside the control, its outer edge on the control's.
    EXPECT_EQ(testing::PixelAt(*bitmap, 0, 70), 0x000000u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 30, 89), 0x000000u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 59, 70), 0x000000u);
    EXPECT_EQ(testing::PixelAt(*bitmap, 30, 70), 0xFFFF00u);
}

// A 16 x 16 glyph: green, with a transparent fuchsia border of two pixels.
std::unique_ptr<TBitmap> GreenGlyph() {
    auto glyph = std::make_unique<TBitmap>(16, 16);
    glyph->Canvas().Brush().SetColor(clFuchsia);
    glyph->Canvas().FillRect({0, 0, 16, 16});
    glyph->Canvas().Brush().SetColor(clGreen);
    glyph->Canvas().FillRect({2, 2, 14, 14});
    return glyph;
}

TEST_F(GuiMoreControls, SpeedButtonsPaintTheirStateAndActAsAGroup) {
    TPanel* panel = Backdrop();
    auto* first = Add<TSpeedButton>(0, 0, 40, 30, panel);
    auto* second = Add<TSpeedButton>(50, 0, 40, 30, panel);
    auto* alone = Add<TSpeedButton>(100, 0, 40, 30, panel);
    const auto glyph = GreenGlyph();
    first->SetGlyph(glyph.get());
    first->SetGroupIndex(1);
    second->SetGroupIndex(1);
    int clicks = 0;
    for (TSpeedButton* b : {first, second, alone}) b->OnClick = [&clicks](TObject*) { ++clicks; };
    ShowForm();

    // Up: raised; the glyph centred inside the frame, its key colour left out.
    auto bitmap = testing::PaintControl(*panel);
    EXPECT_EQ(testing::PixelAt(*bitmap, 0, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(testing::PixelAt(*bitmap, 20, 15), Rgb(clGreen));
    EXPECT_EQ(testing::PixelAt(*bitmap, 12, 7), Rgb(clBtnFace)) << "transparent glyph border";

    // Clicking puts a button of the group down and the other up.
    testing::Click(*first);
    EXPECT_TRUE(first->Down());
    bitmap = testing::PaintControl(*panel);
    EXPECT_EQ(testing::PixelAt(*bitmap, 0, 0), Rgb(clBtnShadow)) << "sunken";
    EXPECT_EQ(testing::PixelAt(*bitmap, 21, 16), Rgb(clGreen)) << "pressed content moves";
    testing::Click(*second);
    EXPECT_TRUE(second->Down());
    EXPECT_FALSE(first->Down());
    testing::Click(*second);
    EXPECT_TRUE(second->Down()) << "a group that may not be all up keeps its button";
    second->SetAllowAllUp(true);
    EXPECT_TRUE(first->AllowAllUp()) << "the group shares it";
    testing::Click(*second);
    EXPECT_FALSE(second->Down());
    // A button of no group never stays down.
    testing::Click(*alone);
    EXPECT_FALSE(alone->Down());
    alone->SetDown(true);
    EXPECT_FALSE(alone->Down());
    EXPECT_EQ(clicks, 5);

    // Disabled without an image of its own: the glyph's shape in the shadow.
    first->SetEnabled(false);
    bitmap = testing::PaintControl(*panel);
    EXPECT_EQ(testing::PixelAt(*bitmap, 20, 15), Rgb(clBtnShadow));
    testing::Click(*first);
    EXPECT_EQ(clicks, 5);
}

TEST_F(GuiMoreControls, BitButtonsOfAKindDrawTheirGlyphAndCloseTheForm) {
    auto* ok = Add<TBitBtn>(10, 10, 100, 30);
    ok->SetKind(bkOK);
    auto* close = Add<TBitBtn>(10, 60, 100, 30);
    close->SetKind(bkClose);
    EXPECT_EQ(ok->Text(), "OK");
    EXPECT_EQ(ok->ModalResult(), mrOk);
    EXPECT_TRUE(ok->Default());
    EXPECT_EQ(close->Text(), "&Close");
    EXPECT_EQ(close->Kind(), bkClose);
    ShowForm();

    // The check mark left of the caption, on the button's face, in a
    // raised frame inside the line of the default button.
    const TShot shot = Shot();
    int green = 0;
    int key = 0;
    for (int y = 2; y < 28; ++y)
        for (int x = 2; x < 50; ++x) {
            const uint32_t pixel = shot.At(*form_, {10 + x, 10 + y});
            green += pixel == Rgb(clGreen) ? 1 : 0;
            key += pixel == Rgb(clFuchsia) ? 1 : 0;
        }
    EXPECT_GT(green, 10);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(shot.At(*form_, {11, 11}), Rgb(clBtnHighlight));

    // A glyph of its own makes the kind custom.
    const auto glyph = GreenGlyph();
    ok->SetGlyph(glyph.get());
    EXPECT_EQ(ok->Kind(), bkCustom);

    testing::Click(*ok);
    EXPECT_EQ(form_->ModalResult(), mrOk);
    testing::Click(*close);
    EXPECT_FALSE(form_->Visible());
}

// ---- common controls --------------------------------------------------------------------

TEST_F(GuiMoreControls, TrackBarFollowsKeysWithinItsRange) {
    auto* bar = Add<TTrackBar>(10, 10, 200, 40);
    bar->SetMax(20);
    bar->SetPageSize(5);
    int changes = 0;
    bar->OnChange = [&changes](TObject*) { ++changes; };
    ShowForm();
    bar->SetFocus();

    testing::PressKey(VK_RIGHT, {}, bar);
    EXPECT_EQ(bar->Position(), 1);
    testing::PressKey(VK_NEXT, {}, bar);
    EXPECT_EQ(bar->Position(), 6);
    testing::PressKey(VK_END, {}, bar);
    EXPECT_EQ(bar->Position(), 20);
    EXPECT_EQ(changes, 3);
    bar->SetPosition(100);
    EXPECT_EQ(bar->Position(), 20) << "kept within Max";
    bar->SetMax(10);
    EXPECT_EQ(bar->Position(), 10);
    EXPECT_EQ(changes, 4);
    // The window made again keeps the position.
    bar->SetOrientation(trVertical);
    EXPECT_EQ(bar->Position(), 10);
    EXPECT_EQ(bar->Width(), 40);
}

TEST_F(GuiMoreControls, TabControlChangesTabsOnClicksUnlessRefused) {
    auto* tabs = Add<TTabControl>(10, 10, 300, 200);
    for (const char* caption : {"One", "Two", "Three"}) tabs->Tabs()->Add(caption);
    tabs->SetTabIndex(0);
    auto* inside = Add<TPanel>(0, 0, 10, 10, tabs);
    inside->SetAlign(alClient);
    int changes = 0;
    bool refuse = false;
    tabs->OnChange = [&changes](TObject*) { ++changes; };
    tabs->OnChanging = [&refuse](TObject*, bool& allow) { allow = !refuse; };
    ShowForm();

    const TRect second = tabs->TabRect(1);
    ASSERT_FALSE(second.IsEmpty());
    testing::Click(*tabs,
                   TPoint{(second.Left + second.Right) / 2, (second.Top + second.Bottom) / 2});
    EXPECT_EQ(tabs->TabIndex(), 1);
    EXPECT_EQ(changes, 1);
    refuse = true;
    const TRect third = tabs->TabRect(2);
    testing::Click(*tabs, TPoint{(third.Left + third.Right) / 2, (third.Top + third.Bottom) / 2});
    EXPECT_EQ(tabs->TabIndex(), 1);
    EXPECT_EQ(changes, 1);

    // Children fill the area below the tabs.
    EXPECT_EQ(inside->BoundsRect(), tabs->DisplayRect());
    EXPECT_GE(inside->Top(), second.Bottom);
    // The tabs follow their list, the chosen one kept.
    tabs->Tabs()->Delete(2);
    EXPECT_EQ(SendMessageW(tabs->Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(tabs->TabIndex(), 1);
}

}  // namespace
}  // namespace gui
