// Themed tool bars, docks and floating hosts on a form under Wine: the view
// types they answer, a theme switch repainting them in the new colours
// (read back from the screen without forcing a repaint), colours of their
// own surviving a switch, and floating hosts snapping to the work area.

#include <gtest/gtest.h>

#include <memory>

#include "controls/toolbar/themed/init_win.h"
#include "controls/toolbar/themed/themeddock_win.h"
#include "controls/toolbar/themed/themedtoolbar_win.h"
#include "controls/toolbar/themed/themenexus.h"
#include "controls/toolbar/themes/themeofficexp.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "runtime/classinfo.h"

namespace toolbar {
namespace {

using gui::testing::PumpUntil;

// Three distinct colours, so one pixel tells a dock, a tool bar and a menu bar apart.
constexpr TColor kProbeDock = gui::RGBColor(200, 40, 40);
constexpr TColor kProbeToolbar = gui::RGBColor(40, 160, 40);
constexpr TColor kProbeMenuBar = gui::RGBColor(40, 40, 200);

// "OfficeXP" with colours no system scheme has, so that a pixel tells which
// theme painted it.
class TProbeTheme : public TBarXOfficeXPTheme {
  public:
    using TBarXOfficeXPTheme::TBarXOfficeXPTheme;
    TColor GetViewFillColor(int32_t viewType) override {
        if (ViewKindOf(viewType) == vtDock) return kProbeDock;
        if (ViewKindOf(viewType) == vtMenuBar) return kProbeMenuBar;
        if (ViewKindOf(viewType) == vtToolbar) return kProbeToolbar;
        // Any other view kind keeps OfficeXP's colour.
        return TBarXOfficeXPTheme::GetViewFillColor(viewType);
    }
};

std::unique_ptr<TBarXTheme> CreateProbeTheme(const std::string& name) {
    // Registered under the name "Probe" for the whole suite.
    return std::make_unique<TProbeTheme>(name);
}

uint32_t Rgb(TColor colour) {
    const COLORREF c = gui::ColorToRGB(colour);
    // The colour is packed as 0xRRGGBB so it can be compared with PixelAt's result.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// What the screen shows at a client point of the control, read after the
// queue has run empty: only what was invalidated has been repainted.
uint32_t ScreenPixel(gui::TControl& control, gui::TPoint client) {
    // Pending messages are run first, so paints that were already invalidated are finished before
    // the pixel is read.
    gui::testing::Pump();
    const gui::TPoint at = control.ClientToScreen(client);
    gui::TBitmap bitmap(1, 1);
    gui::TWindowDC screen(nullptr);
    BitBlt(bitmap.Canvas().Handle(), 0, 0, 1, 1, screen.Get(), at.X, at.Y, SRCCOPY);
    // GdiFlush makes the copy complete before the bitmap is read.
    GdiFlush();
    return gui::testing::PixelAt(bitmap, 0, 0);
}

class ThemedBars : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        RegisterBarItemClasses();
        init();
        // Flat: the system's visual styles draw docks and bars apart from
        // their colours.
        ThemeOptionSet(toVisualStyles, 2);
        ThemeRegistryAdd("Probe", CreateProbeTheme);
    }
    static void TearDownTestSuite() {
        ThemeRegistryRemove("Probe");
        ThemeOptionSet(toVisualStyles, 0);
        shutdown();
    }
    void SetUp() override {
        // Each test builds a fresh form, a menu dock at the top and a tool dock at y 60.
        form_ = new gui::TForm(nullptr);
        form_->SetBounds(80, 80, 520, 240);
        menuDock_ = new TBarXDock(form_);
        menuDock_->SetParent(form_);
        toolDock_ = new TBarXDock(form_);
        toolDock_->SetParent(form_);
        toolDock_->SetTop(60);

        menuBar_ = new TBarXToolbar(form_);
        menuBar_->SetParent(menuDock_);
        menuBar_->SetMenuBar(true);
        menuBar_->SetFullSize(true);
        Add(u"&Project", menuBar_);

        bar_ = new TBarXToolbar(form_);
        bar_->SetCaption(u"Tools");
        bar_->SetParent(toolDock_);
        Add(u"Search", bar_);
        form_->Show();
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(form_->Handle()) != FALSE; }));
        // The first paint is flushed so later reads show only what a theme switch invalidates.
        UpdateWindow(form_->Handle());
    }
    void TearDown() override {
        delete form_;
        // The theme goes back to Default so each test starts from the system face colour.
        SetCurrentTheme("Default");
    }
    static void Add(const char16_t* caption, TBarXToolbar* bar) {
        // Items are owned by the bar's owner, so deleting the form also frees them.
        auto& item = runtime::NewComponent<TBarCustomItem>(*bar->Owner());
        item.SetCaption(caption);
        bar->Items()->Add(&item);
    }
    void Float(TBarXToolbar* bar, int x, int y) {
        bar->SetFloatingPosition({x, y, x, y});
        bar->SetFloating(true);
        // Floating is asynchronous, so the test waits until the host exists and is visible.
        ASSERT_TRUE(PumpUntil([&] {
            return bar->FloatingHost() != nullptr && IsWindowVisible(bar->FloatingHost()->Handle());
        }));
    }
    // A point of the dock right of its tool bar, and one of the menu bar
    // right of its item.
    gui::TPoint DockPoint() const { return {toolDock_->ClientWidth() - 4, 4}; }
    gui::TPoint MenuBarPoint() const {
        // Six pixels in from the right and halfway down lies past the only menu item.
        return {menuBar_->ClientWidth() - 6, menuBar_->ClientHeight() / 2};
    }

    gui::TForm* form_ = nullptr;
    TBarXDock* menuDock_ = nullptr;
    TBarXDock* toolDock_ = nullptr;
    TBarXToolbar* menuBar_ = nullptr;
    TBarXToolbar* bar_ = nullptr;
};

TEST_F(ThemedBars, ViewTypesFollowTheBarsState) {
    SetCurrentTheme("OfficeXP");
    // A bar placed straight on the form, off any dock.
    auto* loose = new TBarXToolbar(form_);
    loose->SetParent(form_);
    loose->SetTop(150);
    struct Row {
        const char* what;
        runtime::TComponent* component;
        TBarXItemTransparency transparency;
        int32_t expected;
    };
    // Each row's expected value is checked both directly and through kMsgGetViewType sent to the
    // window.
    const Row rows[] = {
        {"menu bar", menuBar_, itAuto, 0x0102},
        {"docked tool bar", bar_, itAuto, 0x0101},
        {"docked, transparency off", bar_, itDisable, 0x40101},
        {"off a dock", loose, itAuto, 0x40101},
        {"off a dock, transparency on", loose, itEnable, 0x0101},
        {"dock", toolDock_, itAuto, 0x0601},
    };
    for (const Row& row : rows) {
        // Only bars take a transparency; the dock row skips this step.
        if (auto* bar = dynamic_cast<TBarXToolbar*>(row.component))
            bar->SetItemTransparency(row.transparency);
        EXPECT_EQ(GetWinViewType(*row.component), row.expected) << row.what;
        auto* control = dynamic_cast<gui::TWinControl*>(row.component);
        EXPECT_EQ(SendMessageW(control->Handle(), kMsgGetViewType, 0, 0), row.expected)
            << row.what << " through its window";
    }
    bar_->SetItemTransparency(itAuto);

    Float(bar_, 300, 420);
    auto* host = dynamic_cast<TBarXFloatingWindowParent*>(bar_->FloatingHost());
    ASSERT_NE(host, nullptr) << "a themed bar floats in a themed host";
    EXPECT_EQ(GetWinViewType(*bar_), 0x30101) << "floating and resizable";
    EXPECT_EQ(SendMessageW(host->Handle(), kMsgGetViewType, 0, 0), 0x30101) << "the host's";
    // Turning resizing off changes the floating bar's view type.
    bar_->SetResizable(false);
    EXPECT_EQ(GetWinViewType(*bar_), 0x10101);
}

TEST_F(ThemedBars, ASwitchRepaintsBarsAndDocksInTheNewColours) {
    // Under Default both the dock and the menu bar show the button face.
    const uint32_t face = Rgb(gui::clBtnFace);
    EXPECT_EQ(ScreenPixel(*toolDock_, DockPoint()), face);
    EXPECT_EQ(ScreenPixel(*menuBar_, MenuBarPoint()), face);

    SetCurrentTheme("Probe");
    // The switch itself sets the colours, before anything is painted.
    EXPECT_EQ(toolDock_->Color(), kProbeDock);
    EXPECT_EQ(bar_->Color(), kProbeToolbar);
    EXPECT_EQ(ScreenPixel(*toolDock_, DockPoint()), Rgb(kProbeDock));
    EXPECT_EQ(ScreenPixel(*menuBar_, MenuBarPoint()), Rgb(kProbeMenuBar));
    EXPECT_EQ(ScreenPixel(*bar_, {1, 1}), Rgb(kProbeToolbar));

    // Switching back to OfficeXP repaints in OfficeXP's own fill colours.
    SetCurrentTheme("OfficeXP");
    const uint32_t toolbarBack = Rgb(CurrentTheme()->GetViewFillColor(vtToolbar));
    EXPECT_NE(toolbarBack, face) << "OfficeXP's tool bars are lighter than the face";
    EXPECT_EQ(ScreenPixel(*toolDock_, DockPoint()), Rgb(CurrentTheme()->GetViewFillColor(vtDock)));
    EXPECT_EQ(ScreenPixel(*bar_, {1, 1}), toolbarBack);

    SetCurrentTheme("Default");
    EXPECT_EQ(ScreenPixel(*toolDock_, DockPoint()), face);
    EXPECT_EQ(ScreenPixel(*menuBar_, MenuBarPoint()), face);
}

TEST_F(ThemedBars, ASwitchRepaintsAFloatingBarAndItsFrame) {
    Float(bar_, 300, 420);
    HWND host = bar_->FloatingHost()->Handle();
    // The host is painted once before the switch, so the later read reflects only the switch.
    UpdateWindow(host);
    SetCurrentTheme("Probe");
    EXPECT_EQ(bar_->Color(), kProbeToolbar);
    EXPECT_EQ(ScreenPixel(*bar_, {1, 1}), Rgb(kProbeToolbar));
    // OfficeXP outlines the floating frame's inside in the tool bar's colour.
    RECT frame;
    GetWindowRect(host, &frame);
    const gui::TSize border = bar_->GetFloatingBorderSize();
    // One pixel inside the left border at the frame's vertical middle, given in the bar's client
    // coordinates.
    const gui::TPoint outline =
        bar_->ScreenToClient({frame.left + border.Width - 1, (frame.top + frame.bottom) / 2});
    EXPECT_EQ(ScreenPixel(*bar_, outline), Rgb(kProbeToolbar));
}

TEST_F(ThemedBars, LayoutsFindTheClasses) {
    for (const char* name : {"TBarXToolbar", "TBarXDock", "TBarXFloatingWindowParent"})
        EXPECT_NE(runtime::FindClass(name), nullptr) << name;
}

TEST_F(ThemedBars, AColourOfTheirOwnSurvivesASwitch) {
    // Setting a colour directly turns UseThemeColor off on both controls.
    bar_->SetColor(gui::clRed);
    toolDock_->SetColor(gui::clYellow);
    EXPECT_FALSE(bar_->UseThemeColor());
    EXPECT_FALSE(toolDock_->UseThemeColor());
    SetCurrentTheme("Probe");
    EXPECT_EQ(bar_->Color(), gui::clRed);
    EXPECT_EQ(toolDock_->Color(), gui::clYellow);
    // The menu dock kept the theme colour, so it follows the switch.
    EXPECT_EQ(menuDock_->Color(), kProbeDock);
    EXPECT_EQ(ScreenPixel(*toolDock_, DockPoint()), Rgb(gui::clYellow));

    toolDock_->SetUseThemeColor(true);
    EXPECT_EQ(toolDock_->Color(), kProbeDock) << "taking the theme's colour back at once";
}

TEST_F(ThemedBars, ADockWithParentBackgroundShowsItsParent) {
    form_->SetColor(gui::clTeal);
    // The form's teal shows through the dock and its docked bar, but not through the other dock.
    toolDock_->SetUseParentBackground(true);
    EXPECT_EQ(ScreenPixel(*toolDock_, DockPoint()), Rgb(gui::clTeal));
    EXPECT_EQ(ScreenPixel(*bar_, {1, 1}), Rgb(gui::clTeal)) << "through its tool bar";
    EXPECT_EQ(ScreenPixel(*menuDock_, {menuDock_->ClientWidth() - 2, 1}), Rgb(gui::clBtnFace));
}

TEST_F(ThemedBars, ADockWithoutACurrentThemeTakesTheFace) {
    // With the themed layer stopped no theme is current.
    StopThemedLayer();
    ASSERT_EQ(CurrentTheme(), nullptr);
    {
        TBarXDock dock(nullptr);
        dock.SetUseThemeColor(false);
        dock.SetColor(gui::clRed);
        // Turning the theme colour back on with no theme falls back to clBtnFace.
        dock.SetUseThemeColor(true);
        EXPECT_EQ(dock.Color(), gui::clBtnFace);
        dock.SetParent(form_);
        // A repaint asks for the colour again.
        UpdateWindow(form_->Handle());
        // A notice with WParam 3 is the end of a theme update, which asks for the colour again.
        TThemeNotice notice{kMsgComponentThemeNotice, 3, 1, 0};
        DispatchThemeMessage(dock, notice);
        EXPECT_EQ(dock.Color(), gui::clBtnFace);
    }
    // The layer is restarted for the tests that follow.
    StartThemedLayer();
}

TEST_F(ThemedBars, AFloatingHostSnapsToTheWorkAreaEdge) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(
        GetMonitorInfoW(MonitorFromWindow(form_->Handle(), MONITOR_DEFAULTTONEAREST), &info));
    const RECT work = info.rcWork;
    bar_->SetSnapDistance(10);
    Float(bar_, work.left + 200, work.top + 200);
    HWND host = bar_->FloatingHost()->Handle();
    EXPECT_EQ(dynamic_cast<TBarXFloatingWindowParent&>(*bar_->FloatingHost()).SnapDistance(), 10);
    auto place = [&](int x, int y, UINT flags, int cx = 0, int cy = 0) {
        SetWindowPos(host, nullptr, x, y, cx, cy, flags | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT r;
        GetWindowRect(host, &r);
        return r;
    };
    // With snap 10, a left edge 6 pixels from the work area moves onto it.
    RECT r = place(work.left + 6, work.top + 200, SWP_NOSIZE);
    EXPECT_EQ(r.left, work.left) << "6 pixels from the left edge with snap 10";
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // 7 pixels from the right and 3 from the bottom both lie within 10, so both edges snap.
    r = place(work.right - width - 7, work.bottom - height - 3, SWP_NOSIZE);
    EXPECT_EQ(r.right, work.right);
    EXPECT_EQ(r.bottom, work.bottom);
    // 30 and 12 pixels both exceed 10, so the position stays as requested.
    r = place(work.left + 30, work.top + 12, SWP_NOSIZE);
    EXPECT_EQ(r.left, work.left + 30) << "beyond the distance";
    EXPECT_EQ(r.top, work.top + 12);
    // A changed width makes this a resize, which keeps the requested left edge.
    r = place(work.left + 6, work.top + 200, 0, width + 20, height);
    EXPECT_EQ(r.left, work.left + 6) << "resizing does not snap";

    bar_->SetSnapDistance(0);
    // A distance of 0 fails the positive check in WMWindowPosChanging, so 4 pixels off the edge
    // stays put.
    r = place(work.left + 4, work.top + 200, SWP_NOSIZE);
    EXPECT_EQ(r.left, work.left + 4) << "no distance, no snapping";
    // A negative distance is stored as 0.
    bar_->SetSnapDistance(-5);
    EXPECT_EQ(bar_->SnapDistance(), 0);
}

}  // namespace
}  // namespace toolbar
