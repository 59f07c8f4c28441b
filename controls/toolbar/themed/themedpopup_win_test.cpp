// Themed popups under Wine with real input: a context menu opened by a
// right click on a panel, its sound, the window class each theme asks for,
// the shadows it casts and how they follow the popup and let clicks
// through and show on the screen as they paint themselves whatever menus
// came before, its frame and background painted by the theme and repainted on
// a theme switch (read back from the screen), and a frame with no device
// context to paint on. A screenshot of the open menu goes to the build tree.

#include "controls/toolbar/themed/themedpopup_win.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/toolbar/popups/barhint_win.h"
#include "controls/toolbar/popups/barpopupanim_win.h"
#include "controls/toolbar/themed/init_win.h"
#include "controls/toolbar/themed/shadows_testing.h"
#include "controls/toolbar/themed/themeddock_win.h"
#include "controls/toolbar/themed/themeditem_win.h"
#include "controls/toolbar/themed/themedtoolbar_win.h"
#include "controls/toolbar/themes/themedraw_win.h"
#include "controls/toolbar/themes/themeofficexp.h"
#include "gui/application.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/imagelist.h"
#include "gui/testing.h"
#include "runtime/classinfo.h"
#include "runtime/objecttext.h"
#include "runtime/strings.h"

namespace toolbar {
namespace {

using testing::ScreenPixel;

using gui::testing::PumpUntil;
using Steps = std::vector<gui::testing::TModalScript::TStep>;

// Both colours are compared with ScreenPixel only after Rgb() packs them, so a screen pixel equal
// to either one came from TProbeTheme.
constexpr TColor kProbeFill = gui::RGBColor(40, 160, 200);
constexpr TColor kProbeFrame = gui::RGBColor(200, 40, 160);

// Counts DrawPopupNonClient calls. It is global because the registry builds the theme from a name
// and gives the test no handle to it. SetUp resets it, and so does the device-context test before
// it redraws.
int framesPainted = 0;

// "OfficeXP" with a background and a frame no system scheme has, so that a
// pixel tells which theme painted it.
class TProbeTheme : public TBarXOfficeXPTheme {
  public:
    using TBarXOfficeXPTheme::TBarXOfficeXPTheme;
    // Only the popup-menu kind gets the probe fill. Every other view kind keeps the OfficeXP
    // colour, so the dock and tool bar of ThemedMenuBar paint as they would under OfficeXP.
    TColor GetViewFillColor(int32_t viewType) override {
        if (ViewKindOf(viewType) == vtPopupMenu) return kProbeFill;
        return TBarXOfficeXPTheme::GetViewFillColor(viewType);
    }
    // The frame and client rectangles and the colour passed in are ignored. Only the paint
    // rectangle is filled, with this theme's fill for the view type, so a pixel right of the
    // captions reads exactly kProbeFill.
    void DrawViewBackground(HDC dc, const gui::TRect&, const gui::TRect&, const gui::TRect& paint,
                            TColor, int32_t viewType) override {
        // Solid, without the image column.
        gui::TBrushHandle brush(CreateSolidBrush(gui::ColorToRGB(GetViewFillColor(viewType))));
        const RECT r = gui::ToRECT(paint);
        FillRect(dc, &r, brush.Get());
    }
    // Fills the whole frame rectangle, so the window's top-left pixel reads kProbeFrame. The count
    // shows whether the frame was painted at all.
    void DrawPopupNonClient(HDC dc, const gui::TRect& r, const TPopupFrameState&) override {
        ++framesPainted;
        gui::TBrushHandle brush(CreateSolidBrush(gui::ColorToRGB(kProbeFrame)));
        const RECT all = gui::ToRECT(r);
        FillRect(dc, &all, brush.Get());
    }
};

// The factory SetUpTestSuite registers under "PopupProbe". SetCurrentTheme("PopupProbe") builds a
// fresh TProbeTheme through it.
std::unique_ptr<TBarXTheme> CreateProbeTheme(const std::string& name) {
    return std::make_unique<TProbeTheme>(name);
}

// Reorders a colour into 0xRRGGBB, the layout these tests compare screen pixels in. A COLORREF
// keeps red in its low byte, so the channels are pulled out and shifted. For example, RGBColor(40,
// 160, 200) gives 0x28A0C8.
uint32_t Rgb(TColor colour) {
    const COLORREF c = gui::ColorToRGB(colour);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// Screen coordinates of the whole window, frame included. If the call fails, r stays zeroed and
// the result is an empty rectangle.
gui::TRect WindowRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return gui::ToTRect(r);
}

// The zeroed 128-character buffer makes a failed call give an empty name. The cast relies on
// wchar_t being 16 bits on Windows.
std::u16string ClassNameOf(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return std::u16string(reinterpret_cast<const char16_t*>(name));
}

// Callback for EnumThreadWindows. Returning FALSE stops the walk at the first visible themed
// popup. Windows the toolkit does not know, or that are not themed popups, cast to nullptr and the
// walk goes on. Hidden popups are skipped.
BOOL CALLBACK FindThemedPopup(HWND window, LPARAM data) {
    auto* popup = dynamic_cast<TBarXPopupWindow*>(gui::TWinControl::FindControl(window));
    if (popup != nullptr && IsWindowVisible(window)) {
        *reinterpret_cast<TBarXPopupWindow**>(data) = popup;
        return FALSE;
    }
    return TRUE;
}

// Looks only at the top-level windows of this thread and gives nullptr when none is visible. The
// steps poll it to learn when a menu has opened, and RightClickAndRun polls it to learn when the
// menu has closed.
TBarXPopupWindow* VisibleThemedPopup() {
    TBarXPopupWindow* found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindThemedPopup, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Filled by the PlayMenuSound hook SetUp installs, one alias per sound the popups asked for.
std::vector<std::wstring> sounds;

// The pieces the shadows of a popup standing at `popup` stand at.
std::vector<gui::TRect> ExpectedPieces(const gui::TRect& popup) {
    // The size is worked out from the same inputs the shadows are given: the popup shadow size, a
    // low-colour display, and whether layered windows and alpha blending are bound.
    const TDrawBindings& services = DrawBindings();
    const int size =
        ShadowSize(kPopupShadowSize, ThemeEnv().LowColorDisplay,
                   services.UpdateLayeredWindow != nullptr, services.AlphaBlend != nullptr);
    std::vector<gui::TRect> rects;
    // An empty rectangle stands in for the parent item, so no piece is cut back around an entry.
    // The submenu test passes the entry instead.
    for (const TShadowPiece& piece : ShadowPieces({}, popup, size)) rects.push_back(piece.Bounds);
    return rects;
}

std::vector<gui::TRect> PieceRects(const TBarXPopupWindow& popup) {
    std::vector<gui::TRect> rects;
    // Empty when the window casts no shadows of its own, which is the case with the system-shadow
    // class or once the popup is hidden.
    if (popup.Shadows() == nullptr) return rects;
    return ShownShadowRects(popup.Shadows()->Handle());
}

class ThemedPopups : public ::testing::Test {
  protected:
    // Runs once for the suite. The probe theme is registered here, after init(), so
    // SetCurrentTheme can find it by name in any test.
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        RegisterBarItemClasses();
        init();
        ThemeRegistryAdd("PopupProbe", CreateProbeTheme);
    }
    static void TearDownTestSuite() {
        ThemeRegistryRemove("PopupProbe");
        shutdown();
    }
    void SetUp() override {
        // Menu animation is saved, then switched off, so popups appear at once with no fade.
        // TearDown writes the saved value back, and the fade test turns animation on for itself.
        SystemParametersInfoW(SPI_GETMENUANIMATION, 0, &animation_, 0);
        SystemParametersInfoW(SPI_SETMENUANIMATION, 0, nullptr, 0);
        // The popup hooks are copied whole and given back in TearDown. Meanwhile sounds are always
        // enabled, and a sound is recorded instead of played.
        saved_ = PopupSystem();
        PopupSystem().SoundEventEnabled = [](const char*) { return true; };
        PopupSystem().PlayMenuSound = [](const wchar_t* alias) { sounds.push_back(alias); };
        // The first popup's sound waits for its paint; later ones do not.
        MenuPopupSoundPlayed() = true;
        // Cleared here so the count starts at zero, since the vector outlives each test.
        sounds.clear();
        framesPainted = 0;

        // A borderless form at (100, 100) whose panel fills it. This keeps the panel's client
        // points a fixed offset from the screen.
        form_.SetBorderStyle(gui::bsNone);
        form_.SetBounds(100, 100, 500, 360);
        panel_ = new gui::TPanel(&form_);
        panel_->SetParent(&form_);
        panel_->SetBounds(0, 0, 500, 360);
        panel_->SetPopupMenu(&menu_);
        // Left-button downs are recorded in client coordinates. A click through a shadow is
        // checked by converting one back to screen coordinates.
        panel_->OnMouseDown = [this](runtime::TObject*, runtime::TMouseButton button,
                                     runtime::TShiftState, int x, int y) {
            if (button == runtime::mbLeft) downs_.push_back({x, y});
        };
        // The items are owned by owner_ and added to the menu's root item, which gives the menu
        // three lines to lay out.
        for (const char16_t* caption : {u"Check", u"Copy to Clipboard", u"Delete"}) {
            auto& item = runtime::NewComponent<TBarCustomItem>(owner_);
            item.SetCaption(caption);
            menu_.Items()->Add(&item);
        }
        form_.Show();
        // Waits until the form is really on the screen, so later clicks and screen reads find it.
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(form_.Handle()) != FALSE; }));
    }
    void TearDown() override {
        // The device-context hook is put back first, in case a test left it returning nullptr.
        XPopupSystem().GetWindowDC = ::GetWindowDC;
        PopupSystem() = saved_;
        // SPI_SETMENUANIMATION takes its value in the pointer argument, so the saved BOOL goes
        // through intptr_t into a void*.
        SystemParametersInfoW(SPI_SETMENUANIMATION, 0,
                              reinterpret_cast<void*>(static_cast<intptr_t>(animation_)), 0);
        SetCurrentTheme("Default");
        // The pointer moves to (5, 5), which lies outside the form at (100, 100). Pumping then
        // lets the move and the theme switch settle before the next test.
        gui::testing::SendMouseMove({5, 5});
        gui::testing::Pump();
    }
    // The menu's popup shown at the screen point without tracking.
    std::unique_ptr<TBarPopupWindow> Show(gui::TPoint at) {
        // Only the point is set, with no parent view or viewer, so the popup stands freely at the
        // point.
        TBarPopupRequest request;
        request.Point = at;
        return ShowPopup(*menu_.Items(), request);
    }
    // Opens the menu with a right click at the panel's client point and runs
    // the steps inside its loop.
    void RightClickAndRun(gui::TPoint at, Steps steps) {
        // The steps run in order from inside the menu's loop. Releasing the capture is how the
        // steps close the menu, and the script's finishing callback does the same.
        gui::testing::TModalScript script(std::move(steps), [] { ReleaseCapture(); });
        gui::testing::SendClick(panel_->ClientToScreen(at), runtime::mbRight);
        // Both a finished and a failed script end the wait. A failure then names its step.
        EXPECT_TRUE(PumpUntil([&] { return script.Finished() || script.Failed(); }));
        EXPECT_FALSE(script.Failed()) << "step " << script.FailedStep();
        // Waits until no themed popup is visible, so the next case or test starts with the menu
        // closed.
        EXPECT_TRUE(PumpUntil([] { return VisibleThemedPopup() == nullptr; }));
    }

    gui::TForm form_{nullptr};
    gui::TPanel* panel_ = nullptr;
    runtime::TComponent owner_{nullptr};
    // Declared after owner_, so owner_ exists before the menu it owns and is destroyed after it.
    TBarXPopupMenu menu_{&owner_};
    std::vector<gui::TPoint> downs_;
    TBarPopupSystem saved_;
    // Holds the SPI_GETMENUANIMATION value SetUp read, so TearDown can restore it.
    BOOL animation_ = FALSE;
};

TEST_F(ThemedPopups, AContextMenuOpensSilentlyWithOfficeXPAndWithTheSoundOtherwise) {
    struct Case {
        const char* theme;
        size_t sounds;
    } cases[] = {{"OfficeXP", 0}, {"Default", 1}};
    // Each case clears sounds after switching theme. A sound left over from the previous case
    // can't count toward this one.
    for (const Case& c : cases) {
        SetCurrentTheme(c.theme);
        sounds.clear();
        // The first step waits for the popup. The second closes it by releasing the capture. Only
        // the sound of the opening is counted.
        RightClickAndRun({40, 40}, {[] { return VisibleThemedPopup() != nullptr; },
                                    [] {
                                        ReleaseCapture();
                                        return true;
                                    }});
        EXPECT_EQ(sounds.size(), c.sounds) << c.theme;
    }
}

TEST_F(ThemedPopups, OfficeXPShadowsStandAtTheirPiecesFollowTheMenuAndLetClicksThrough) {
    SetCurrentTheme("OfficeXP");
    gui::TRect shown, moved;
    std::vector<gui::TRect> atShow, atMove;
    HWND under = nullptr;
    gui::TPoint onShadow;
    RightClickAndRun(
        {40, 40},
        {[] { return VisibleThemedPopup() != nullptr; },
         [&] {
             TBarXPopupWindow* popup = VisibleThemedPopup();
             shown = WindowRectOf(popup->WindowHandle());
             atShow = PieceRects(*popup);
             // OfficeXP casts its own shadows, so its popup uses the class without the system
             // shadow.
             EXPECT_EQ(ClassNameOf(popup->WindowHandle()), u"TBarXPopupWindow");
             EXPECT_EQ(GetClassLongPtrW(popup->WindowHandle(), GCL_STYLE) & CS_DROPSHADOW, 0u);
             // The owner moves it: the shadows come along.
             SetWindowPos(popup->WindowHandle(), nullptr, shown.Left + 30, shown.Top + 20, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
             moved = WindowRectOf(popup->WindowHandle());
             atMove = PieceRects(*popup);
             // A point on the right piece, over the panel.
             EXPECT_FALSE(atMove.empty());
             // Stops the step here when there is no piece, so atMove[0] is never read from an
             // empty vector.
             if (atMove.empty()) return true;
             const gui::TRect& right = atMove[0];
             onShadow = {(right.Left + right.Right) / 2, (right.Top + right.Bottom) / 2};
             // The shadow answers HTTRANSPARENT to hit tests, so a point on it belongs to whatever
             // lies below.
             EXPECT_EQ(SendMessageW(popup->Shadows()->Handle(), WM_NCHITTEST, 0,
                                    MAKELPARAM(onShadow.X, onShadow.Y)),
                       HTTRANSPARENT);
             // WindowFromPoint skips windows of this thread that answer HTTRANSPARENT. The window
             // it names is the one the click should reach.
             under = WindowFromPoint({onShadow.X, onShadow.Y});
             return true;
         },
         [&] {
             // The click lands beside the menu, which closes; the panel
             // below the shadow gets it.
             POINT client{onShadow.X, onShadow.Y};
             // The point is turned into the client coordinates of the window below. The button
             // messages are posted, so they reach it through the queue while the menu loop runs.
             ScreenToClient(under, &client);
             PostMessageW(under, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
             PostMessageW(under, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
             return true;
         }});
    // "OfficeXP" joins a popup to its point: it overlaps it by a pixel.
    EXPECT_EQ(shown.TopLeft(), panel_->ClientToScreen({39, 39}));
    // SameArea compares the covered area, not the list of rectangles, both where the popup was
    // shown and after the move.
    EXPECT_TRUE(testing::SameArea(atShow, ExpectedPieces(shown)));
    EXPECT_TRUE(testing::SameArea(atMove, ExpectedPieces(moved)));
    EXPECT_EQ(under, panel_->Handle());
    // The panel's OnMouseDown fills downs_ only once the queue has run.
    ASSERT_TRUE(PumpUntil([&] { return !downs_.empty(); }));
    // The recorded client point, converted back to the screen, must be the very point on the
    // shadow.
    EXPECT_EQ(panel_->ClientToScreen(downs_[0]), onShadow);
}

TEST_F(ThemedPopups, EachThemeGetsTheShadowItAsksFor) {
    struct Case {
        const char* theme;
        const char16_t* className;
        bool systemShadow;
        bool ownShadows;
    } cases[] = {
        {"Default", u"TBarXPopupWindowS", true, false},
        {"OfficeXP", u"TBarXPopupWindow", false, true},
    };
    for (const Case& c : cases) {
        SetCurrentTheme(c.theme);
        auto popup = Show({200, 200});
        auto& themed = dynamic_cast<TBarXPopupWindow&>(*popup);
        HWND window = popup->WindowHandle();
        EXPECT_EQ(ClassNameOf(window), c.className) << c.theme;
        // The class style shows whether the system draws a drop shadow, and that double clicks are
        // off for both classes.
        const ULONG_PTR style = GetClassLongPtrW(window, GCL_STYLE);
        EXPECT_EQ((style & CS_DROPSHADOW) != 0, c.systemShadow) << c.theme;
        EXPECT_EQ(style & CS_DBLCLKS, 0u) << c.theme;
        EXPECT_EQ(themed.Shadows() != nullptr, c.ownShadows) << c.theme;
        // The window answers kMsgGetViewType itself, with the popup-menu kind under both themes.
        EXPECT_EQ(SendMessageW(window, kMsgGetViewType, 0, 0), vtPopupMenu) << c.theme;
        // Hidden, it leaves no shadow behind.
        popup->SetVisible(false);
        EXPECT_EQ(themed.Shadows(), nullptr) << c.theme;
    }
    // The menu component answers the same query through ThemedMessage.
    EXPECT_EQ(GetWinViewType(menu_), vtPopupMenu);
}

TEST_F(ThemedPopups, ASecondOpeningCastsItsShadowsWithTheWindowsOfTheFirst) {
    SetCurrentTheme("OfficeXP");
    // The first popup is a temporary, destroyed at the end of this statement. Its shadow windows
    // are left behind before the hook starts counting.
    Show({200, 200});
    testing::TShadowWindowsMade made;
    ASSERT_TRUE(made.Hooked());
    auto popup = Show({260, 240});
    auto& themed = dynamic_cast<TBarXPopupWindow&>(*popup);
    // No shadow window is created for the second popup. It casts its shadows with the windows the
    // first one left.
    EXPECT_EQ(made.Count(), 0);
    ASSERT_NE(themed.Shadows(), nullptr);
    EXPECT_TRUE(
        testing::SameArea(PieceRects(themed), ExpectedPieces(WindowRectOf(popup->WindowHandle()))));
    EXPECT_TRUE(IsWindowVisible(themed.Shadows()->Handle()));
}

TEST_F(ThemedPopups, ShadowsComeWhenTheOpeningFadeHasEnded) {
    SetCurrentTheme("OfficeXP");
    BOOL fade = FALSE;
    SystemParametersInfoW(SPI_GETMENUFADE, 0, &fade, 0);
    // Animation and fade are switched on only for this test. The fade setting is saved above and
    // restored at the end. Animation is restored by TearDown.
    SystemParametersInfoW(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
    SystemParametersInfoW(SPI_SETMENUFADE, 0, reinterpret_cast<void*>(1), 0);
    auto popup = Show({200, 200});
    auto& themed = dynamic_cast<TBarXPopupWindow&>(*popup);
    // While the fade runs, the popup has no shadows yet.
    EXPECT_EQ(themed.Shadows(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return themed.Shadows() != nullptr; }));
    EXPECT_EQ(PieceRects(themed), ExpectedPieces(WindowRectOf(popup->WindowHandle())));
    // Ends any animation still running before the fade setting changes back.
    FinishPopupAnimation(nullptr);
    SystemParametersInfoW(SPI_SETMENUFADE, 0, reinterpret_cast<void*>(static_cast<intptr_t>(fade)),
                          0);
}

TEST_F(ThemedPopups, TheThemePaintsTheFrameAndASwitchRepaintsAnOpenMenu) {
    SetCurrentTheme("OfficeXP");
    auto popup = Show({200, 200});
    const gui::TRect r = WindowRectOf(popup->WindowHandle());
    const gui::TPoint frame = r.TopLeft();
    // Right of the captions, in the last line.
    const gui::TPoint fill =
        popup->ClientToScreen({popup->ClientWidth() - 3, popup->ClientHeight() - 3});
    // Waits until the popup has painted something at that point before reading it.
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(fill) != 0; }));
    // Under OfficeXP neither pixel may already carry a probe colour, or the checks after the
    // switch would prove nothing.
    EXPECT_NE(ScreenPixel(frame), Rgb(kProbeFrame));
    EXPECT_NE(ScreenPixel(fill), Rgb(kProbeFill));

    // There is no pumping between the switch and the checks, so the switch itself must repaint the
    // open popup's frame and fill.
    SetCurrentTheme("PopupProbe");
    EXPECT_GT(framesPainted, 0);
    EXPECT_EQ(ScreenPixel(frame), Rgb(kProbeFrame));
    EXPECT_EQ(ScreenPixel(fill), Rgb(kProbeFill));
    // The window's colour follows the new theme's fill for its view type.
    EXPECT_EQ(popup->Color(), kProbeFill);

    // The same through PrintWindow.
    std::unique_ptr<gui::TBitmap> printed = gui::testing::CaptureWindow(popup->WindowHandle());
    // PrintWindow paints through WM_PRINT, so the frame there comes from PaintPopupFrame, not from
    // WM_NCPAINT.
    EXPECT_EQ(gui::testing::PixelAt(*printed, 0, 0), Rgb(kProbeFrame));
}

TEST_F(ThemedPopups, AFrameWithoutADeviceContextIsLeftUnpainted) {
    SetCurrentTheme("PopupProbe");
    auto popup = Show({200, 200});
    // Pumping first lets the opening paint run before the counter is reset, so only the redraw
    // below is counted.
    gui::testing::Pump();
    int reported = 0;
    // Any exception from the paint would reach this handler and be counted.
    gui::Application->OnException = [&](runtime::TObject*, std::exception_ptr) { ++reported; };
    XPopupSystem().GetWindowDC = [](HWND) -> HDC { return nullptr; };
    framesPainted = 0;
    // RDW_FRAME with RDW_UPDATENOW makes the frame repaint before the call returns, while
    // GetWindowDC still gives no device context.
    RedrawWindow(popup->WindowHandle(), nullptr, nullptr,
                 RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    gui::testing::Pump();
    gui::Application->OnException = nullptr;
    // With no device context, the frame is not painted and no exception is raised.
    EXPECT_EQ(framesPainted, 0);
    EXPECT_EQ(reported, 0);

    // With a device context again, the frame is painted.
    XPopupSystem().GetWindowDC = ::GetWindowDC;
    RedrawWindow(popup->WindowHandle(), nullptr, nullptr,
                 RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    gui::testing::Pump();
    EXPECT_GT(framesPainted, 0);
}

// A menu bar with a themed "Project" submenu above the panel.
class ThemedMenuBar : public ThemedPopups {
  protected:
    void SetUp() override {
        ThemedPopups::SetUp();
        // The panel moves down 60 pixels to leave room for the dock and bar above it. The context
        // menu still opens at the panel's point (40, 40).
        panel_->SetTop(60);
        dock_ = new TBarXDock(&form_);
        dock_->SetParent(&form_);
        bar_ = new TBarXToolbar(&form_);
        bar_->SetParent(dock_);
        // A full-size menu bar holding one "Project" entry whose submenu has three lines. The
        // items are owned by the form.
        bar_->SetMenuBar(true);
        bar_->SetFullSize(true);
        project_ = &runtime::NewComponent<TBarXSubmenuItem>(form_);
        project_->SetCaption(u"&Project");
        bar_->Items()->Add(project_);
        for (const char16_t* caption : {u"New Project", u"Open Project", u"Search"}) {
            auto& item = runtime::NewComponent<TBarXItem>(form_);
            item.SetCaption(caption);
            project_->Add(&item);
        }
        // Waits for the bar to be visible before its entry is measured or clicked.
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(bar_->Handle()) != FALSE; }));
    }
    // The entry's rectangle on the screen.
    gui::TRect EntryRect() {
        TBarView& view = bar_->View();
        // Lays the view out first, so the entry's bounds are current.
        view.EnsureLayout();
        const gui::TRect r = view.Find(project_)->BoundsRect;
        const gui::TPoint origin = bar_->ClientToScreen({0, 0});
        // The entry's bounds are in the bar's client coordinates, so they are moved by the screen
        // position of the bar's client origin.
        return r.Offset(origin.X, origin.Y);
    }
    // Opens "Project" with a click and runs the steps inside the menu loop.
    void ClickAndRun(Steps steps) {
        const gui::TRect entry = EntryRect();
        gui::testing::TModalScript script(std::move(steps), [] { ReleaseCapture(); });
        // A click at the centre of the entry opens the drop-down and the steps run inside its
        // loop.
        gui::testing::SendClick({(entry.Left + entry.Right) / 2, (entry.Top + entry.Bottom) / 2});
        EXPECT_TRUE(PumpUntil([&] { return script.Finished() || script.Failed(); }));
        EXPECT_FALSE(script.Failed()) << "step " << script.FailedStep();
        EXPECT_TRUE(PumpUntil([] { return VisibleThemedPopup() == nullptr; }));
    }

    TBarXDock* dock_ = nullptr;
    TBarXToolbar* bar_ = nullptr;
    TBarXSubmenuItem* project_ = nullptr;
};

TEST_F(ThemedMenuBar, ASubmenuPlaysItsSoundAndItsShadowsLeaveTheEntryUnshadowed) {
    SetCurrentTheme("OfficeXP");
    gui::TRect popupRect;
    std::vector<gui::TRect> pieces;
    // An OfficeXP context menu comes first and opens silently. The submenu afterwards must still
    // play its sound.
    RightClickAndRun({40, 40}, {[] { return VisibleThemedPopup() != nullptr; },
                                [] {
                                    ReleaseCapture();
                                    return true;
                                }});
    EXPECT_TRUE(sounds.empty());
    ClickAndRun({[] { return VisibleThemedPopup() != nullptr; },
                 [&] {
                     TBarXPopupWindow* popup = VisibleThemedPopup();
                     popupRect = WindowRectOf(popup->WindowHandle());
                     pieces = PieceRects(*popup);
                     ReleaseCapture();
                     return true;
                 }});
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], L"MenuPopup");
    const gui::TRect entry = EntryRect();
    // The menu hangs from the entry, sharing its bottom row of pixels.
    EXPECT_EQ(popupRect.Top, entry.Bottom - 1);
    const TDrawBindings& services = DrawBindings();
    const int size =
        ShadowSize(kPopupShadowSize, ThemeEnv().LowColorDisplay,
                   services.UpdateLayeredWindow != nullptr, services.AlphaBlend != nullptr);
    std::vector<gui::TRect> expected;
    // These are the expected pieces with the entry as the parent item, so the piece beside the
    // entry is cut back around it.
    for (const TShadowPiece& piece : ShadowPieces(entry, popupRect, size))
        expected.push_back(piece.Bounds);
    // The piece along the entry reaches the row the two share: the menu
    // keeps it.
    EXPECT_TRUE(testing::SameArea(pieces, testing::Less(expected, popupRect)));
    ASSERT_FALSE(pieces.empty());
    // Half-open overlap test. A piece touching the entry's edge does not count, but one reaching
    // into it does.
    for (const gui::TRect& piece : pieces) {
        const bool overlaps = piece.Left < entry.Right && entry.Left < piece.Right &&
                              piece.Top < entry.Bottom && entry.Top < piece.Bottom;
        EXPECT_FALSE(overlaps) << piece.Left << "," << piece.Top;
    }
}

TEST_F(ThemedMenuBar, APopupAnswersItsViewTypeAndHandsItsHintsOverAsUtf8) {
    SetCurrentTheme("OfficeXP");
    auto& box = runtime::NewComponent<TBarXSubmenuItem>(form_);
    // The box item asks for a tool-box popup, so a window opened for it answers the tool-box view
    // type.
    box.SetToolBoxPopup(true);
    struct Case {
        const char* name;
        std::unique_ptr<TBarXPopupWindow> window;
        int32_t viewType;
    } cases[] = {
        {"menu", std::make_unique<TBarXPopupWindow>(nullptr, nullptr, project_, false),
         vtPopupMenu},
        {"tool box", std::make_unique<TBarXPopupWindow>(nullptr, nullptr, &box, false),
         vtToolboxPopup},
        {"chevron", std::make_unique<TBarXChevronPopupWindow>(nullptr, nullptr, project_, false),
         vtChevronPopup},
    };
    for (Case& c : cases) {
        c.window->HandleNeeded();
        EXPECT_EQ(SendMessageW(c.window->WindowHandle(), kMsgGetViewType, 0, 0), c.viewType)
            << c.name;
        // GetWinViewType answers the same view type as the message sent to each window.
        EXPECT_EQ(GetWinViewType(*c.window), c.viewType) << c.name;
    }

    // The selected line's hint, in the library's hint window.
    TBarCustomItem* search = project_->Items(2);
    // The hint holds a character outside ASCII, so it shows whether the text is converted to
    // UTF-8.
    search->SetHint(u"Search \u00e9tapes");
    TBarXPopupWindow& popup = *cases[0].window;
    popup.View().EnsureLayout();
    gui::THintInfo info;
    // With no line selected, the stale text must be cleared to an empty hint.
    info.HintStr = "stale";
    SendMessageW(popup.WindowHandle(), gui::CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, "");
    popup.View().Select(popup.View().Find(search), false);
    SendMessageW(popup.WindowHandle(), gui::CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    // The selected line's hint arrives in UTF-8, and the cursor rectangle is that line's bounds.
    EXPECT_EQ(info.HintStr, "Search \xc3\xa9tapes");
    EXPECT_EQ(info.CursorRect, popup.View().Find(search)->BoundsRect);
    ASSERT_TRUE(info.HintWindowClass);
    // The hint window class builds the library's TBarHintWindow.
    std::unique_ptr<gui::THintWindow> hint = info.HintWindowClass(nullptr);
    EXPECT_NE(dynamic_cast<TBarHintWindow*>(hint.get()), nullptr);
}

TEST_F(ThemedMenuBar, AScreenshotOfTheOpenProjectMenuWithItsShadows) {
    SetCurrentTheme("OfficeXP");
    TBarPopupRequest request;
    // With the bar's view and the entry as parent, the popup hangs from the entry as a clicked
    // drop-down would.
    request.ParentView = &bar_->View();
    request.ParentViewer = bar_->View().Find(project_);
    auto popup = ShowPopup(*project_, request);
    gui::testing::Pump();
    const TShadows* shadows = dynamic_cast<TBarXPopupWindow&>(*popup).Shadows();
    ASSERT_NE(shadows, nullptr);
    EXPECT_FALSE(shadows->Pieces().empty());
    // The form's corner down to past the menu's shadows.
    const gui::TRect form = WindowRectOf(form_.Handle());
    const gui::TRect menu = WindowRectOf(popup->WindowHandle());
    // The shot runs from the form's top-left corner to 20 pixels past the menu's right and bottom
    // edges, so its shadows are included.
    const int w = menu.Right + 20 - form.Left, h = menu.Bottom + 20 - form.Top;
    gui::TBitmap shot(w, h);
    gui::TWindowDC screen(nullptr);
    BitBlt(shot.Canvas().Handle(), 0, 0, w, h, screen.Get(), form.Left, form.Top, SRCCOPY);
    // GdiFlush makes the copy finish before the bitmap is saved.
    GdiFlush();
    gui::testing::SavePng(shot, runtime::AnsiToWide(SERPLOW_BINARY_DIR "/themed_popup.png"));
}

// A shadow window as the screen shows it beside the image it paints itself
// (PrintWindow), over the window's bounds, with the rectangles of its shape
// and the pieces it casts.
struct TShadowSight {
    // bounds is the shadow window's rectangle and popup the popup's, both on the screen. shown is
    // the shape's rectangles and pieces the pieces the shadows cast. screen and own are the two
    // images, each the size of bounds.
    gui::TRect bounds, popup;
    std::vector<gui::TRect> shown;
    std::vector<TShadowPiece> pieces;
    std::unique_ptr<gui::TBitmap> screen, own;
};

TShadowSight SightOf(const TBarXPopupWindow& popup) {
    TShadowSight sight;
    HWND window = popup.Shadows()->Handle();
    sight.bounds = WindowRectOf(window);
    // WindowHandle is not const, hence the const_cast.
    sight.popup = WindowRectOf(const_cast<TBarXPopupWindow&>(popup).WindowHandle());
    sight.shown = ShownShadowRects(window);
    sight.pieces = popup.Shadows()->Pieces();
    const int w = sight.bounds.Width(), h = sight.bounds.Height();
    // What the window painted reaches the screen once the queue has run.
    gui::testing::Pump();
    sight.own = std::make_unique<gui::TBitmap>(w, h);
    // The window paints itself into own.
    PrintWindow(window, sight.own->Canvas().Handle(), 0);
    sight.screen = std::make_unique<gui::TBitmap>(w, h);
    gui::TWindowDC screen(nullptr);
    // The same area is copied from the screen for comparison.
    BitBlt(sight.screen->Canvas().Handle(), 0, 0, w, h, screen.Get(), sight.bounds.Left,
           sight.bounds.Top, SRCCOPY);
    GdiFlush();
    return sight;
}

// The screen beside the window's own image, side by side, into the build
// tree.
void SaveSight(const TShadowSight& sight, const std::string& name) {
    // An 8-pixel white gap separates the screen image on the left from the window's own image on
    // the right.
    constexpr int kGap = 8;
    const int w = sight.bounds.Width(), h = sight.bounds.Height();
    gui::TBitmap both(2 * w + kGap, h);
    HDC dc = both.Canvas().Handle();
    const RECT all{0, 0, both.Width(), h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    BitBlt(dc, 0, 0, w, h, sight.screen->Canvas().Handle(), 0, 0, SRCCOPY);
    BitBlt(dc, w + kGap, 0, w, h, sight.own->Canvas().Handle(), 0, 0, SRCCOPY);
    GdiFlush();
    gui::testing::SavePng(
        both, runtime::AnsiToWide(SERPLOW_BINARY_DIR "/themed_popup_shadow_" + name + ".png"));
}

// Every pixel of the shape shows on the screen as the window painted it,
// and each piece is a soft edge: darkest at the popup, lighter outwards,
// never black (what lies below is the light form).
void ExpectShownSoft(const TShadowSight& sight) {
    // Maps a screen point into the window's own image.
    const auto own = [&](int x, int y) {
        return gui::testing::PixelAt(*sight.own, x - sight.bounds.Left, y - sight.bounds.Top);
    };
    ASSERT_FALSE(sight.shown.empty());
    int covered = 0, pixels = 0;
    // Each pixel of every shown rectangle is compared between the screen and the window's own
    // image. covered counts the mismatches and pixels counts how many were checked.
    for (const gui::TRect& r : sight.shown)
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x, ++pixels)
                if (gui::testing::PixelAt(*sight.screen, x - sight.bounds.Left,
                                          y - sight.bounds.Top) != own(x, y))
                    ++covered;
    EXPECT_EQ(covered, 0) << "of " << pixels << " pixels of the shadow, the screen shows "
                          << covered << " otherwise than the shadow paints them";
    for (const TShadowPiece& piece : sight.pieces) {
        const gui::TRect& b = piece.Bounds;
        // Across the piece's middle, from the popup's edge outwards.
        const int depth = piece.Horizontal ? b.Height() : b.Width();
        std::vector<uint32_t> across;
        for (int i = 0; i < depth; ++i) {
            const gui::TPoint at = piece.Horizontal
                                       ? gui::TPoint{(b.Left + b.Right) / 2, b.Top + i}
                                       : gui::TPoint{b.Left + i, (b.Top + b.Bottom) / 2};
            // Points inside the popup are skipped. Only the low byte of each pixel is kept, as one
            // channel standing for the shade.
            if (!sight.popup.Contains(at)) across.push_back(own(at.X, at.Y) & 0xFF);
        }
        // At least two points are needed to tell whether the shade changes.
        ASSERT_GE(across.size(), 2u) << b.Left << "," << b.Top;
        EXPECT_GT(across.front(), 0u) << "black at " << b.Left << "," << b.Top;
        EXPECT_LT(across.front(), across.back()) << "flat at " << b.Left << "," << b.Top;
        for (size_t i = 1; i < across.size(); ++i)
            EXPECT_LE(across[i - 1], across[i]) << "darker outwards at " << b.Left << "," << b.Top;
    }
}

// A context menu opened after the user came back to the program from
// another window, then the menu bar's drop-down, twice: each shadow shows on
// the screen as its window paints it, a soft edge. (The one shadow window
// goes from popup to popup; the click that brings the program's window to
// the front must not leave it behind that window.)
TEST_F(ThemedMenuBar, EveryShadowShowsSoftWhateverMenusCameBefore) {
    SetCurrentTheme("OfficeXP");
    // The program's first shadow.
    DestroyShadowPool();
    gui::TForm other(nullptr);
    other.SetBorderStyle(gui::bsNone);
    other.SetBounds(700, 100, 200, 150);
    std::vector<std::pair<std::string, TShadowSight>> sights;
    const auto sight = [&](const std::string& name) {
        // sights is captured by reference and the name by value. The step returns false while no
        // popup has shadows yet, and records a sight when one has.
        return [&sights, name] {
            TBarXPopupWindow* popup = VisibleThemedPopup();
            if (popup == nullptr || popup->Shadows() == nullptr) return false;
            sights.emplace_back(name, SightOf(*popup));
            ReleaseCapture();
            return true;
        };
    };
    const auto dropDown = [&](const std::string& name) {
        // Opens "Project" by a click and records its shadow.
        ClickAndRun({[] { return VisibleThemedPopup() != nullptr; }, sight(name)});
    };
    dropDown("menu");
    for (const char* round : {"1", "2"}) {
        // Back from another window with a right click on the panel.
        other.Show();
        // The other window comes to the front before each right click, so the click has to bring
        // the program's form back.
        SetForegroundWindow(other.Handle());
        ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other.Handle(); }));
        RightClickAndRun({40, 40}, {[] { return VisibleThemedPopup() != nullptr; },
                                    sight(std::string("context_") + round)});
        // After the context menu the form is in front again, and the drop-down follows.
        ASSERT_EQ(GetForegroundWindow(), form_.Handle());
        dropDown(std::string("menu_after_context_") + round);
    }
    // Five sights: the first drop-down, then a context menu and a drop-down in each of two rounds.
    ASSERT_EQ(sights.size(), 5u);
    for (const auto& [name, s] : sights) {
        SCOPED_TRACE(name);
        SaveSight(s, name);
        ExpectShownSoft(s);
    }
}

// A layout holds the menu's items inside it and names its image list.
TEST(ThemedPopupMenu, ALayoutHoldsItsItemsAndImages) {
    // The classes are registered so the reader can build each object of the layout from its class
    // name.
    runtime::RegisterClassInfo<TBarCustomItem>();
    runtime::RegisterClassInfo<TBarSeparatorItem>();
    runtime::RegisterClassInfo<gui::TImageList>();
    RegisterThemedPopupClasses();
    constexpr std::string_view kLayout =
        "object Holder: TComponent\n"
        "  object Images16: TImageList\n"
        "  end\n"
        "  object Menu: TBarXPopupMenu\n"
        "    Images = Images16\n"
        "    object CopyItem: TBarCustomItem\n"
        "      Caption = 'Copy to Clipboard'\n"
        "    end\n"
        "    object Sep: TBarSeparatorItem\n"
        "    end\n"
        "  end\n"
        "end\n";
    runtime::TComponent holder(nullptr);
    runtime::ReadComponentFromText(kLayout, holder);
    auto* menu = dynamic_cast<TBarXPopupMenu*>(holder.FindComponent("Menu"));
    ASSERT_NE(menu, nullptr);
    // The menu's root item is the themed root, which opens the menu in a themed popup.
    EXPECT_NE(dynamic_cast<TBarXRootItem*>(menu->Items()), nullptr);
    // The separator counts as an item, so the two objects give two items.
    ASSERT_EQ(menu->Items()->Count(), 2);
    EXPECT_EQ(menu->Items()->Items(0)->Caption(), u"Copy to Clipboard");
    EXPECT_EQ(menu->Images(), holder.FindComponent("Images16"));
    // Written back, the items stay inside the menu.
    const std::string written = runtime::WriteComponentToText(holder);
    // Searching from the menu's own header makes the image list and the item below count only when
    // written inside the menu.
    const size_t menuAt = written.find("object Menu: TBarXPopupMenu");
    ASSERT_NE(menuAt, std::string::npos) << written;
    EXPECT_NE(written.find("Images = Images16", menuAt), std::string::npos) << written;
    EXPECT_NE(written.find("object CopyItem: TBarCustomItem", menuAt), std::string::npos)
        << written;
}

}  // namespace
}  // namespace toolbar
