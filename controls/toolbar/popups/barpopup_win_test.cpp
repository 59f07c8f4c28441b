// Popup windows under Wine: where they open, how they are framed, the
// menu sound's order, and the fade and slide with menu animation pinned on
// for the session (nothing saved).

#include <gtest/gtest.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/popups/baraccessible_win.h"
#include "controls/toolbar/popups/barchevron_testing.h"
#include "controls/toolbar/popups/barhint_win.h"
#include "controls/toolbar/popups/barpopupanim_win.h"
#include "controls/toolbar/popups/barpopupwindow_win.h"
#include "gui/forms.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "runtime/strings.h"

namespace toolbar {
namespace {

bool SystemFlag(UINT action) {
    BOOL on = FALSE;
    SystemParametersInfoW(action, 0, &on, 0);
    return on != FALSE;
}

void PinFlag(UINT action, bool on) {
    SystemParametersInfoW(action, 0, reinterpret_cast<void*>(static_cast<intptr_t>(on)), 0);
}

// What the sound seam heard, with the popups' state at that moment.
struct SoundCall {
    std::wstring alias;
    int visiblePopups;
    bool pendingPaint;
};
std::vector<SoundCall> sounds;

BOOL CALLBACK CountPopup(HWND window, LPARAM data) {
    auto* call = reinterpret_cast<SoundCall*>(data);
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (IsWindowVisible(window) && (ex & WS_EX_TOOLWINDOW) && (ex & WS_EX_TOPMOST)) {
        ++call->visiblePopups;
        RECT update;
        if (GetUpdateRect(window, &update, FALSE)) call->pendingPaint = true;
    }
    return TRUE;
}

void RecordSound(const wchar_t* alias) {
    SoundCall call{alias, 0, false};
    EnumThreadWindows(GetCurrentThreadId(), CountPopup, reinterpret_cast<LPARAM>(&call));
    sounds.push_back(call);
}

class BarPopupTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        RegisterBarItemClasses();
    }
    void SetUp() override {
        animation_ = SystemFlag(SPI_GETMENUANIMATION);
        fade_ = SystemFlag(SPI_GETMENUFADE);
        PinFlag(SPI_SETMENUANIMATION, false);
        saved_ = PopupSystem();
        PopupSystem().PlayMenuSound = RecordSound;
        PopupSystem().SoundEventEnabled = [](const char*) { return false; };
        sounds.clear();
        for (const char16_t* caption : {u"Open", u"Save", u"Close"}) Add(caption, root_);
        more_ = &Add(u"More", root_);
        more_->SetItemStyle(more_->ItemStyle() | styleSubmenu);
        for (const char16_t* caption : {u"One", u"Two", u"Three"}) Add(caption, more_);
    }
    void TearDown() override {
        FinishPopupAnimation(nullptr);
        RestoreUpdateLayeredWindow();
        PopupSystem() = saved_;
        PinFlag(SPI_SETMENUANIMATION, animation_);
        PinFlag(SPI_SETMENUFADE, fade_);
    }
    TBarCustomItem& Add(const char16_t* caption, TBarCustomItem* parent) {
        auto& item = runtime::NewComponent<TBarCustomItem>(owner_);
        item.SetCaption(caption);
        parent->Add(&item);
        return item;
    }
    std::unique_ptr<TBarPopupWindow> At(gui::TPoint p, int alignment = paLeft,
                                        bool selectFirst = false) {
        TBarPopupRequest request;
        request.Point = p;
        request.Alignment = alignment;
        request.SelectFirst = selectFirst;
        return ShowPopup(*root_, request);
    }
    static gui::TRect WindowRect(TBarPopupWindow& w) {
        RECT r;
        GetWindowRect(w.WindowHandle(), &r);
        return {r.left, r.top, r.right, r.bottom};
    }

    runtime::TComponent owner_{nullptr};
    TBarCustomItem* root_ = &runtime::NewComponent<TBarRootItem>(owner_);
    TBarCustomItem* more_ = nullptr;
    TBarPopupSystem saved_;
    bool animation_ = false, fade_ = false;
};

TEST_F(BarPopupTest, ContextMenuIsAFramedTopMostToolWindowOnTheMonitor) {
    const gui::TRect monitor = MonitorRectOfPoint({10, 10}, false);
    auto popup = At({100, 120});
    HWND window = popup->WindowHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CHILD);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);

    const gui::TRect r = WindowRect(*popup);
    EXPECT_EQ(r.TopLeft(), (gui::TPoint{100, 120}));
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, r.Width() - 6);
    EXPECT_EQ(client.bottom, r.Height() - 6);
    // Four items of one height fill the client area.
    TBarPopupView& view = popup->View();
    ASSERT_EQ(view.ViewerCount(), 4);
    EXPECT_EQ(view.Viewers(3)->BoundsRect.Bottom, client.bottom);
    EXPECT_EQ(view.MonitorRect, monitor);

    // Right-aligned at the monitor's right edge: ends at the point; left
    // alignment there flips to the left of the point.
    for (int alignment : {paLeft, paRight}) {
        SCOPED_TRACE(alignment);
        auto right = At({monitor.Right - 5, 200}, alignment);
        const gui::TRect placed = WindowRect(*right);
        EXPECT_EQ(placed.Right, monitor.Right - 5);
        EXPECT_EQ(right->AnimationDirection, adDownward | adLeftward);
    }
}

// A popup's hint is its selected line's, in any language: UTF-8 for the
// library's hint window; nothing without a selection.
TEST_F(BarPopupTest, TheSelectedLinesHintGoesToTheBarHintWindowAsUtf8) {
    TBarCustomItem* save = root_->Items(1);
    save->SetHint(u"\u0421\u043e\u0445\u0440\u0430\u043d\u0438\u0442\u044c|Saves");
    auto popup = At({100, 120});
    gui::THintInfo info;
    info.HintStr = "stale";
    SendMessageW(popup->WindowHandle(), gui::CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, "");
    popup->View().Select(popup->View().Find(save), false);
    SendMessageW(popup->WindowHandle(), gui::CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr,
              runtime::WideToUtf8(u"\u0421\u043e\u0445\u0440\u0430\u043d\u0438\u0442\u044c"));
    EXPECT_EQ(info.CursorRect, popup->View().Find(save)->BoundsRect);
    ASSERT_TRUE(info.HintWindowClass);
    std::unique_ptr<gui::THintWindow> hint = info.HintWindowClass(nullptr);
    EXPECT_NE(dynamic_cast<TBarHintWindow*>(hint.get()), nullptr);
}

TEST_F(BarPopupTest, SubmenuOpensBesideItsItemAndFlipsAtTheEdge) {
    auto menu = At({100, 100});
    TBarPopupView& view = menu->View();
    TBarItemViewer* moreViewer = view.Find(more_);
    TBarPopupRequest request;
    request.ParentView = &view;
    request.ParentViewer = moreViewer;
    request.AsSubmenu = true;
    auto sub = ShowPopup(*more_, request);
    const gui::TPoint origin = menu->ClientToScreen({0, 0});
    const gui::TRect item = moreViewer->BoundsRect.Offset(origin.X, origin.Y);
    gui::TRect r = WindowRect(*sub);
    EXPECT_EQ(r.Left, item.Right - 3);
    EXPECT_EQ(r.Top, item.Top - 3);
    EXPECT_EQ(sub->AnimationDirection, adRightward);
    EXPECT_FALSE(sub->View().HasTrackingFlag(tsOpenedLeftward));

    {
        auto menuShot = gui::testing::CaptureWindow(menu->WindowHandle());
        auto subShot = gui::testing::CaptureWindow(sub->WindowHandle());
        gui::testing::SavePng(*menuShot, runtime::AnsiToWide(SERPLOW_BINARY_DIR "/popup_menu.png"));
        gui::testing::SavePng(*subShot,
                              runtime::AnsiToWide(SERPLOW_BINARY_DIR "/popup_submenu.png"));
    }
    sub.reset();

    const gui::TRect monitor = view.MonitorRect;
    menu = At({monitor.Right - r.Width() / 2 - WindowRect(*menu).Width(), 100});
    TBarPopupView& edgeView = menu->View();
    request.ParentView = &edgeView;
    request.ParentViewer = edgeView.Find(more_);
    sub = ShowPopup(*more_, request);
    const gui::TRect edgeItem =
        request.ParentViewer->BoundsRect.Offset(menu->ClientToScreen({0, 0}).X, 0);
    EXPECT_EQ(WindowRect(*sub).Right, edgeItem.Left + 3);
    EXPECT_EQ(sub->AnimationDirection, adLeftward);
    EXPECT_TRUE(sub->View().HasTrackingFlag(tsOpenedLeftward));
}

// A view opens the selected item's submenu in a window of its own and
// frees it when it closes the submenu.
TEST_F(BarPopupTest, ViewsOpenAndCloseSubmenuWindows) {
    auto menu = At({100, 100});
    TBarPopupView& view = menu->View();
    view.Select(view.Viewers(0), false);
    EXPECT_FALSE(view.OpenSubmenu(true));  // not a submenu
    view.Select(view.Find(more_), false);
    ASSERT_TRUE(view.OpenSubmenu(true));
    ASSERT_NE(view.OpenViewerView(), nullptr);
    TBarView& sub = *view.OpenViewerView();
    EXPECT_EQ(sub.ParentView(), &view);
    ASSERT_NE(sub.Selected(), nullptr);
    EXPECT_EQ(sub.Selected()->Item()->Caption(), u"One");
    auto* subWindow = dynamic_cast<TBarViewWindow*>(sub.Window());
    ASSERT_NE(subWindow, nullptr);
    HWND handle = static_cast<gui::TWinControl&>(subWindow->Control()).WindowHandle();
    EXPECT_TRUE(IsWindowVisible(handle));
    view.CloseSubmenu();
    EXPECT_EQ(view.OpenViewerView(), nullptr);
    EXPECT_FALSE(IsWindow(handle));
}

// A popup opened straight from an item of a parent view is that view's
// open popup until it goes; the parent closing its submenu hides it.
TEST_F(BarPopupTest, ADirectlyOpenedSubmenuIsItsParentsOpenPopup) {
    auto menu = At({100, 100});
    TBarPopupView& view = menu->View();
    TBarPopupRequest request;
    request.ParentView = &view;
    request.ParentViewer = view.Find(more_);
    request.AsSubmenu = true;
    auto sub = ShowPopup(*more_, request);
    EXPECT_EQ(view.OpenViewerView(), &sub->View());
    EXPECT_EQ(view.OpenViewer(), request.ParentViewer);
    view.CloseSubmenu();
    EXPECT_EQ(view.OpenViewerView(), nullptr);
    EXPECT_FALSE(IsWindowVisible(sub->WindowHandle()));

    sub = ShowPopup(*more_, request);
    EXPECT_EQ(view.OpenViewerView(), &sub->View());
    sub.reset();
    EXPECT_EQ(view.OpenViewerView(), nullptr);
    EXPECT_EQ(view.OpenViewer(), nullptr);
}

// A tool bar view in a window of the test form, its last entry a chevron.
class TToolbarHost : public gui::TCustomControl {
  public:
    explicit TToolbarHost(runtime::TComponent* owner) : gui::TCustomControl(owner) {}
    TBarViewWindow Window{*this};
};

// The chevron's popup shows the tool bar's own items as tool bar buttons,
// right-aligned under the chevron of a horizontal tool bar and to its left
// on a vertical one, and is the tool bar's open popup.
TEST_F(BarPopupTest, AChevronListMirrorsItsToolbarBesideTheChevron) {
    gui::TForm form(nullptr);
    form.SetBounds(200, 200, 400, 300);
    auto* host = new TToolbarHost(&form);
    host->SetParent(&form);
    host->SetBounds(0, 0, 200, 100);
    form.Show();
    runtime::TComponent items(nullptr);
    auto& bar = runtime::NewComponent<TBarRootItem>(items);
    for (const char16_t* caption : {u"Cut", u"Copy", u"Paste"}) Add(caption, &bar);
    auto& chevron = runtime::NewComponent<testing::TChevronItem>(items);
    chevron.SetItemStyle(chevron.ItemStyle() | styleSubmenu);
    for (TBarOrientation orientation : {boHorizontal, boVertical}) {
        SCOPED_TRACE(int(orientation));
        testing::TChevronView toolbar(&items, &bar, &host->Window, &chevron);
        toolbar.SetOrientation(orientation);
        toolbar.SetViewStyle(toolbar.ViewStyle() | vsShowHints);
        chevron.Toolbar = &toolbar;
        toolbar.EnsureLayout();
        TBarItemViewer* chevronViewer = toolbar.Find(&chevron);
        TBarPopupRequest request;
        request.ParentView = &toolbar;
        request.ParentViewer = chevronViewer;
        auto popup = ShowPopup(chevron, request);
        TBarPopupView& view = popup->View();
        EXPECT_EQ(view.ParentItem(), &bar);
        EXPECT_EQ(view.ChevronParentView(), &toolbar);
        EXPECT_TRUE(view.IsToolbar());
        EXPECT_TRUE(view.IsPopup());
        EXPECT_NE(view.ViewStyle() & vsShowHints, 0);
        EXPECT_EQ(popup->Color(), gui::clBtnFace);
        EXPECT_EQ(toolbar.OpenViewerView(), &view);
        EXPECT_TRUE(toolbar.HasTrackingFlag(tsMenuMode));

        const gui::TPoint origin = host->ClientToScreen({0, 0});
        const gui::TRect c = chevronViewer->BoundsRect.Offset(origin.X, origin.Y);
        const gui::TRect r = WindowRect(*popup);
        if (orientation == boHorizontal) {
            EXPECT_EQ(r.Right, c.Right);
            EXPECT_EQ(r.Top, c.Bottom);
        } else {
            EXPECT_EQ(r.Right, c.Left);
            EXPECT_EQ(r.Top, c.Top);
        }
        popup.reset();
        EXPECT_EQ(toolbar.OpenViewerView(), nullptr);
        chevron.Toolbar = nullptr;
    }
}

// The first popup of the process is painted before its sound; later ones
// sound first, then show.
TEST_F(BarPopupTest, FirstPopupIsPaintedBeforeItsSound) {
    PopupSystem().SoundEventEnabled = [](const char* name) {
        return std::string(name) == "MenuPopup";
    };
    MenuPopupSoundPlayed() = false;
    auto first = At({100, 100});
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].alias, L"MenuPopup");
    EXPECT_EQ(sounds[0].visiblePopups, 1);
    EXPECT_FALSE(sounds[0].pendingPaint);
    first.reset();
    auto second = At({100, 100});
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[1].visiblePopups, 0);

    PopupSystem().SoundEventEnabled = [](const char*) { return false; };
    auto quiet = At({100, 100});
    EXPECT_EQ(sounds.size(), 2u);
}

// A context menu starts with the keyboard cues a new window gets: with the
// cues on, its underlines show before any key is used. (Wine answers the
// cues' initialisation with the underlines shown whatever the setting, so
// only this side is checked.)
TEST_F(BarPopupTest, ContextMenusStartWithTheSystemsKeyboardCues) {
    const bool saved = SystemFlag(SPI_GETKEYBOARDCUES);
    PinFlag(SPI_SETKEYBOARDCUES, true);
    auto popup = At({100, 100});
    EXPECT_NE(popup->View().ViewStyle() & vsHiddenAccels, 0);
    EXPECT_TRUE(popup->View().HasTrackingFlag(tsAccelsVisible));
    PinFlag(SPI_SETKEYBOARDCUES, saved);
}

// Accessibility clients asking a popup window get its view's object, with
// one child per item.
TEST_F(BarPopupTest, PopupWindowsAnswerAccessibilityClients) {
    ASSERT_TRUE(InitAccessibility());
    CoInitialize(nullptr);
    auto popup = At({100, 100});
    constexpr IID kIIDAccessible = {
        0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    IAccessible* acc = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(popup->WindowHandle(), static_cast<DWORD>(OBJID_CLIENT),
                                         kIIDAccessible, reinterpret_cast<void**>(&acc)),
              S_OK);
    LONG count = 0;
    EXPECT_EQ(acc->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    acc->Release();
    popup.reset();
    CoUninitialize();
}

// ---- animation ---------------------------------------------------------------------------

bool Layered(HWND window) {
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}
bool HasRegion(HWND window) {
    const gui::TRegionHandle region(CreateRectRgn(0, 0, 0, 0));
    return GetWindowRgn(window, region.Get()) != ERROR;
}
uint32_t ScreenPixel(int x, int y) {
    const gui::TWindowDC screen(nullptr);
    return GetPixel(screen.Get(), x, y);
}

TEST_F(BarPopupTest, FadeEndsOpaqueWithoutTheLayeredStyle) {
    PinFlag(SPI_SETMENUANIMATION, true);
    PinFlag(SPI_SETMENUFADE, true);
    auto popup = At({200, 200});
    HWND window = popup->WindowHandle();
    ASSERT_TRUE(PopupAnimationRunning(window));
    EXPECT_TRUE(Layered(window));
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return !PopupAnimationRunning(nullptr); }));
    EXPECT_FALSE(Layered(window));
    EXPECT_FALSE(HasRegion(window));
    EXPECT_TRUE(IsWindowVisible(window));
    // The captured frame is on the screen: flat menus draw it in the
    // button shadow colour.
    const gui::TRect r = WindowRect(*popup);
    if (FlatMenusEnabled()) {
        EXPECT_EQ(ScreenPixel(r.Left, r.Top), GetSysColor(COLOR_BTNSHADOW));
    }
}

TEST_F(BarPopupTest, SlideStartsClippedAndEndsWhole) {
    PinFlag(SPI_SETMENUANIMATION, true);
    PinFlag(SPI_SETMENUFADE, false);
    auto popup = At({200, 200});
    HWND window = popup->WindowHandle();
    ASSERT_TRUE(PopupAnimationRunning(window));
    EXPECT_FALSE(Layered(window));
    EXPECT_TRUE(HasRegion(window));
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return !PopupAnimationRunning(nullptr); }));
    EXPECT_FALSE(HasRegion(window));
    EXPECT_TRUE(IsWindowVisible(window));
}

// Without UpdateLayeredWindow a fade becomes a slide.
TEST_F(BarPopupTest, FadeWithoutLayeredWindowsSlides) {
    PinFlag(SPI_SETMENUANIMATION, true);
    PinFlag(SPI_SETMENUFADE, true);
    SetUpdateLayeredWindowProc(nullptr);
    auto popup = At({200, 200});
    HWND window = popup->WindowHandle();
    ASSERT_TRUE(PopupAnimationRunning(window));
    EXPECT_FALSE(Layered(window));
    EXPECT_TRUE(HasRegion(window));
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return !PopupAnimationRunning(nullptr); }));
    EXPECT_FALSE(HasRegion(window));
}

TEST_F(BarPopupTest, KeyboardOpenedPopupsAndAnotherPopupEndAnimations) {
    PinFlag(SPI_SETMENUANIMATION, true);
    PinFlag(SPI_SETMENUFADE, true);
    auto keyed = At({200, 200}, paLeft, true);
    EXPECT_NE(keyed->View().Selected(), nullptr);
    EXPECT_FALSE(PopupAnimationRunning(nullptr));
    EXPECT_FALSE(Layered(keyed->WindowHandle()));

    // A second popup finishes the first one's animation before its own.
    auto first = At({300, 200});
    ASSERT_TRUE(PopupAnimationRunning(first->WindowHandle()));
    auto second = At({500, 200});
    EXPECT_FALSE(Layered(first->WindowHandle()));
    EXPECT_TRUE(PopupAnimationRunning(second->WindowHandle()));

    // Destroyed in the middle of its animation: the worker is waited for.
    second.reset();
    EXPECT_FALSE(PopupAnimationRunning(nullptr));
    gui::testing::Pump();
}

}  // namespace
}  // namespace toolbar
