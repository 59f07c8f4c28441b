#include "controls/toolbar/themed/shadows_win.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "controls/toolbar/themed/init_win.h"
#include "controls/toolbar/themed/shadows_testing.h"
#include "controls/toolbar/themes/themedraw_win.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/testing.h"

namespace toolbar {
namespace {

using testing::ScreenPixel;

gui::TRect WindowRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// A borderless top-most window standing for a popup menu.
class TFakePopup {
  public:
    explicit TFakePopup(const gui::TRect& r) {
        window_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP,
                                      r.Left, r.Top, r.Width(), r.Height(), nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr));
        ShowWindow(window_.Get(), SW_SHOWNOACTIVATE);
    }
    HWND Handle() const { return window_.Get(); }

  private:
    gui::TWindowHandle window_;
};

class ShadowWindows : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        init();
    }
    static void TearDownTestSuite() { shutdown(); }
    void SetUp() override { saved_ = DrawBindings(); }
    void TearDown() override { DrawBindings() = saved_; }

  private:
    TDrawBindings saved_;
};

TEST_F(ShadowWindows, StandAtTheirPiecesInEachStyle) {
    const gui::TRect popup{210, 110, 310, 160};
    struct Case {
        const char* name;
        bool lowColor, layered, blend, composed;
        TShadowStyle style;
        int size;
    } cases[] = {
        {"layered", false, true, true, true, ssLayered, 4},
        {"blended where layered windows are not composed", false, true, true, false, ssBlended, 4},
        {"blended without layered windows", false, false, true, true, ssBlended, 4},
        {"solid without either service", false, false, false, true, ssSolid, 2},
        {"solid on a low-colour display", true, true, true, true, ssSolid, 2},
    };
    const TDrawBindings bound = DrawBindings();
    ASSERT_NE(bound.UpdateLayeredWindow, nullptr);
    ASSERT_NE(bound.AlphaBlend, nullptr);
    for (const Case& c : cases) {
        DrawBindings().UpdateLayeredWindow = c.layered ? bound.UpdateLayeredWindow : nullptr;
        DrawBindings().AlphaBlend = c.blend ? bound.AlphaBlend : nullptr;
        DrawBindings().LayeredWindowsComposed = c.composed;
        TFakePopup fake(popup);
        TShadows shadows({}, c.lowColor, kPopupShadowOpacity, kPopupShadowSize, popup);
        shadows.Show(fake.Handle());
        std::vector<gui::TRect> expected;
        for (const TShadowPiece& piece : ShadowPieces({}, popup, c.size))
            expected.push_back(piece.Bounds);
        HWND window = shadows.Handle();
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_EQ(shadows.Style(), c.style) << c.name;
        EXPECT_TRUE(testing::SameArea(ShownShadowRects(window), expected)) << c.name;
        EXPECT_TRUE(IsWindowVisible(window)) << c.name;
        const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
        EXPECT_EQ((ex & WS_EX_LAYERED) != 0, c.style == ssLayered) << c.name;
        EXPECT_NE(ex & WS_EX_TOOLWINDOW, 0) << c.name;
        EXPECT_NE(GetClassLongPtrW(window, GCL_STYLE) & CS_SAVEBITS, 0u) << c.name;
        // 100 x 50 at (210, 110): the right piece and the one below, in one
        // window over both.
        if (c.size == 4) {
            EXPECT_EQ(ShownShadowRects(window),
                      (std::vector<gui::TRect>{{310, 114, 314, 160}, {214, 160, 314, 164}}));
            EXPECT_EQ(WindowRectOf(window), (gui::TRect{214, 114, 314, 164}));
        }
    }
}

// The calls that make a shadow window, in order, as "shape" (its region),
// "image" (a layered window's image), "screen" (the screen read for a
// blended image), "dc" (the device context it is painted on) and "show";
// a call made to fail is noted with a "!". At the show it notes whether the
// window had its shape.
class TShadowCalls {
  public:
    explicit TShadowCalls(std::string failing) : failing_(std::move(failing)) {
        current = this;
        update_ = DrawBindings().UpdateLayeredWindow;
        if (update_ != nullptr)
            DrawBindings().UpdateLayeredWindow =
                reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&Update));
        ShadowSystem().SetWindowRgn = &SetRegion;
        ShadowSystem().GetDC = &GetDc;
        hook_.Reset(SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId()));
    }
    ~TShadowCalls() {
        ShadowSystem() = TShadowSystem{};
        current = nullptr;
    }
    TShadowCalls(const TShadowCalls&) = delete;
    TShadowCalls& operator=(const TShadowCalls&) = delete;

    std::vector<gui::TRect> Shape;  // the pieces a shown window must have
    std::vector<std::string> Calls;

  private:
    bool Call(const std::string& name) {
        const bool fails = name == failing_;
        Calls.push_back(fails ? name + "!" : name);
        return !fails;
    }
    static int WINAPI SetRegion(HWND window, HRGN region, BOOL redraw) {
        if (current->Call("shape")) return ::SetWindowRgn(window, region, redraw);
        return 0;
    }
    static HDC WINAPI GetDc(HWND window) {
        if (current->Call(window == nullptr ? "screen" : "dc")) return ::GetDC(window);
        return nullptr;
    }
    static BOOL WINAPI Update(HWND window, HDC screen, POINT* at, SIZE* size, HDC source,
                              POINT* origin, COLORREF key, BLENDFUNCTION* blend, DWORD flags) {
        using TFn =
            BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
        if (!current->Call("image")) return FALSE;
        return reinterpret_cast<TFn>(reinterpret_cast<void*>(current->update_))(
            window, screen, at, size, source, origin, key, blend, flags);
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        wchar_t name[16] = {};
        if (code == HC_ACTION && msg->message == WM_WINDOWPOSCHANGED &&
            (reinterpret_cast<const WINDOWPOS*>(msg->lParam)->flags & SWP_SHOWWINDOW) != 0 &&
            GetClassNameW(msg->hwnd, name, 16) > 0 && std::wcscmp(name, L"TShadow") == 0)
            current->Calls.push_back(testing::SameArea(ShownShadowRects(msg->hwnd), current->Shape)
                                         ? "show"
                                         : "show unshaped");
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline TShadowCalls* current = nullptr;
    std::string failing_;
    FARPROC update_;
    gui::THookHandle hook_;
};

// A shadow window shows only once it has its shape and its image, whatever
// its style; one that cannot be shaped, or given its image, or painted, is
// not shown at all.
TEST_F(ShadowWindows, AWindowShowsOnlyShapedAndWithItsImage) {
    const gui::TRect popup{210, 110, 310, 160};
    const TDrawBindings bound = DrawBindings();
    struct Case {
        const char* name;
        TShadowStyle style;
        const char* failing;
        std::vector<std::string> calls;
        bool pooled;  // the window of the case before, with its shape and image
    } cases[] = {
        {"layered", ssLayered, "", {"shape", "image", "show"}, false},
        {"layered, the hidden window again", ssLayered, "", {"show"}, true},
        {"blended", ssBlended, "", {"shape", "screen", "dc", "show"}, false},
        {"solid", ssSolid, "", {"shape", "dc", "show"}, false},
        {"layered, not shaped", ssLayered, "shape", {"shape!"}, false},
        {"blended, not shaped", ssBlended, "shape", {"shape!"}, false},
        {"layered, without its image", ssLayered, "image", {"shape", "image!"}, false},
        {"blended, without the screen", ssBlended, "screen", {"shape", "screen!"}, false},
        {"blended, without a device context", ssBlended, "dc", {"shape", "screen", "dc!"}, false},
        {"solid, without a device context", ssSolid, "dc", {"shape", "dc!"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawBindings().UpdateLayeredWindow =
            c.style == ssSolid ? nullptr : bound.UpdateLayeredWindow;
        DrawBindings().AlphaBlend = c.style == ssSolid ? nullptr : bound.AlphaBlend;
        DrawBindings().LayeredWindowsComposed = c.style == ssLayered;
        if (!c.pooled) DestroyShadowPool();
        TFakePopup fake(popup);
        TShadowCalls calls(c.failing);
        for (const TShadowPiece& piece : ShadowPieces(
                 {}, popup,
                 ShadowSize(kPopupShadowSize, false, c.style == ssLayered, c.style != ssSolid)))
            calls.Shape.push_back(piece.Bounds);
        TShadows shadows({}, false, kPopupShadowOpacity, kPopupShadowSize, popup);
        ASSERT_EQ(shadows.Style(), c.style);
        shadows.Show(fake.Handle());
        EXPECT_EQ(calls.Calls, c.calls);
        const bool shown = c.calls.back() == "show";
        EXPECT_EQ(shadows.Handle() != nullptr && IsWindowVisible(shadows.Handle()), shown);
    }
    DestroyShadowPool();
}

// A popup joined to its item overlaps it by a pixel, so the piece along the
// item reaches a pixel into the popup. The window's shape leaves the popup
// out: the screen need not stack a shadow below its popup (under Wine a
// window made after the popup shows above it, whatever place it was
// given), and the popup's edge must show as the popup paints it.
TEST_F(ShadowWindows, AShadowLeavesItsPopupUncovered) {
    struct Case {
        const char* name;
        gui::TRect item, popup;
        gui::TPoint reached;  // a pixel of the popup's edge a piece reaches
        gui::TPoint clear;    // one of the same edge no piece reaches
    } cases[] = {
        {"below a menu-bar entry",
         {210, 90, 256, 111},
         {210, 110, 350, 200},
         {256, 110},
         {300, 110}},
        {"beside a vertical bar's button",
         {180, 110, 211, 133},
         {210, 100, 350, 200},
         {210, 133},
         {210, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The thread's first shadow window, made after its popup.
        DestroyShadowPool();
        TFakePopup fake(c.popup);
        TShadows shadows(c.item, false, kPopupShadowOpacity, kPopupShadowSize, c.popup);
        shadows.Show(fake.Handle());
        std::vector<gui::TRect> pieces;
        for (const TShadowPiece& piece : shadows.Pieces()) pieces.push_back(piece.Bounds);
        ASSERT_TRUE(testing::AnyIntersects(pieces, c.popup));
        const std::vector<gui::TRect> shown = ShownShadowRects(shadows.Handle());
        EXPECT_FALSE(testing::AnyIntersects(shown, c.popup));
        EXPECT_TRUE(testing::SameArea(shown, testing::Less(pieces, c.popup)));
        EXPECT_EQ(ScreenPixel(c.reached), ScreenPixel(c.clear));
    }
    DestroyShadowPool();
}

TEST_F(ShadowWindows, AClickOnAShadowReachesTheWindowBelow) {
    gui::TForm form(nullptr);
    form.SetBorderStyle(gui::bsNone);
    form.SetBounds(100, 100, 400, 300);
    std::vector<gui::TPoint> downs;
    form.OnMouseDown = [&](runtime::TObject*, runtime::TMouseButton, runtime::TShiftState, int x,
                           int y) {
        downs.push_back({x, y});
    };
    form.Show();
    gui::testing::Pump();

    const gui::TRect popup{200, 150, 300, 200};
    TFakePopup fake(popup);
    TShadows shadows({}, false, kPopupShadowOpacity, kPopupShadowSize, popup);
    shadows.Show(fake.Handle());
    gui::testing::Pump();
    const gui::TPoint onShadow{302, 180};  // inside the right piece (300, 154)-(304, 200)
    ASSERT_FALSE(ShownShadowRects(shadows.Handle()).empty());
    ASSERT_TRUE(ShownShadowRects(shadows.Handle())[0].Contains(onShadow));

    // The system's hit test passes the shadow by, so a click there goes to
    // the form. (Real X input under Wine reaches the shadow's own X window,
    // and Wine passes a transparent hit on only to the window's owner; on
    // Windows the click is routed by this hit test.)
    const LPARAM screen = MAKELPARAM(onShadow.X, onShadow.Y);
    EXPECT_EQ(SendMessageW(shadows.Handle(), WM_NCHITTEST, 0, screen), HTTRANSPARENT);
    HWND under = WindowFromPoint({onShadow.X, onShadow.Y});
    ASSERT_EQ(under, form.Handle());
    POINT client{onShadow.X, onShadow.Y};
    ScreenToClient(under, &client);
    PostMessageW(under, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    PostMessageW(under, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return !downs.empty(); }));
    EXPECT_EQ(downs[0], (gui::TPoint{202, 80}));
}

TEST_F(ShadowWindows, ALaterPopupsShadowReusesTheHiddenWindowOfAnEarlierOne) {
    const TDrawBindings bound = DrawBindings();
    struct Case {
        const char* name;
        gui::TRect popup;
        bool services;
        TShadowStyle style;
        int size;
    } cases[] = {
        {"layered, moved and wider", {400, 300, 560, 380}, true, ssLayered, 4},
        {"solid", {250, 200, 330, 260}, false, ssSolid, 2},
        {"layered again", {210, 110, 310, 160}, true, ssLayered, 4},
    };
    {
        // The first popup makes the window the later ones take.
        DrawBindings().LayeredWindowsComposed = true;
        TFakePopup fake({210, 110, 310, 160});
        TShadows first({}, false, kPopupShadowOpacity, kPopupShadowSize, {210, 110, 310, 160});
        first.Show(fake.Handle());
    }
    for (const Case& c : cases) {
        DrawBindings().UpdateLayeredWindow = c.services ? bound.UpdateLayeredWindow : nullptr;
        DrawBindings().AlphaBlend = c.services ? bound.AlphaBlend : nullptr;
        DrawBindings().LayeredWindowsComposed = true;
        HWND window = nullptr;
        {
            testing::TShadowWindowsMade made;
            ASSERT_TRUE(made.Hooked());
            TFakePopup fake(c.popup);
            TShadows shadows({}, false, kPopupShadowOpacity, kPopupShadowSize, c.popup);
            shadows.Show(fake.Handle());
            EXPECT_EQ(made.Count(), 0) << c.name;
            window = shadows.Handle();
            ASSERT_NE(window, nullptr) << c.name;
            std::vector<gui::TRect> expected;
            for (const TShadowPiece& piece : ShadowPieces({}, c.popup, c.size))
                expected.push_back(piece.Bounds);
            EXPECT_EQ(shadows.Style(), c.style) << c.name;
            EXPECT_TRUE(testing::SameArea(ShownShadowRects(window), expected)) << c.name;
            EXPECT_TRUE(IsWindowVisible(window)) << c.name;
            EXPECT_EQ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0,
                      c.style == ssLayered)
                << c.name;
        }
        // Gone with its popup: hidden until the next one.
        EXPECT_TRUE(IsWindow(window)) << c.name;
        EXPECT_FALSE(IsWindowVisible(window)) << c.name;
        // The library's end takes it.
        if (&c == &cases[std::size(cases) - 1]) {
            DestroyShadowPool();
            EXPECT_FALSE(IsWindow(window)) << c.name;
        }
    }
}

TEST_F(ShadowWindows, AReusedLayeredPieceShowsItsImageAtItsNewPlace) {
    DrawBindings().LayeredWindowsComposed = true;
    gui::TForm form(nullptr);
    form.SetBorderStyle(gui::bsNone);
    form.SetColor(gui::clWhite);
    form.SetBounds(100, 100, 600, 400);
    form.Show();
    gui::testing::Pump();
    // Two popups of one size: the second's pieces take the first's windows
    // with the images they hold.
    const gui::TRect popups[] = {{200, 150, 300, 200}, {420, 300, 520, 350}};
    for (const gui::TRect& popup : popups) {
        TFakePopup fake(popup);
        TShadows shadows({}, false, kPopupShadowOpacity, kPopupShadowSize, popup);
        shadows.Show(fake.Handle());
        // Next to the popup in the right piece, where the shadow is darkest.
        const gui::TPoint inner{popup.Right, (popup.Top + popup.Bottom) / 2};
        const uint32_t shaded = ScreenPixel(inner);
        EXPECT_NE(shaded, 0xFFFFFFu) << popup.Left;
        EXPECT_LT(shaded & 0xFF, 0xF0u) << popup.Left;
    }
    // Gone with their popup, they leave the form as it was.
    EXPECT_EQ(ScreenPixel({popups[1].Right, 325}), 0xFFFFFFu);
}

// As the system shows them (under Wine: blended over the screen below), the
// pieces darken what lies below, most at the popup's edge and fading
// outwards: a soft edge, never a solid strip.
TEST_F(ShadowWindows, APieceIsASoftDarkeningOfWhatLiesBelow) {
    gui::TForm form(nullptr);
    form.SetBorderStyle(gui::bsNone);
    form.SetColor(gui::clWhite);
    form.SetBounds(100, 100, 600, 400);
    form.Show();
    gui::testing::Pump();
    const gui::TRect popup{200, 150, 300, 200};
    TFakePopup fake(popup);
    TShadows shadows({}, false, kPopupShadowOpacity, kPopupShadowSize, popup);
    shadows.Show(fake.Handle());
    gui::testing::Pump();
    // Across the right piece, from the popup's edge outwards; white below
    // it, darkened by at most the opacity (61 of 255) at the edge.
    const int y = (popup.Top + popup.Bottom) / 2;
    const int deepest = 255 - 255 * kPopupShadowOpacity / 255;
    int previous = 0;
    for (int x = popup.Right; x < popup.Right + kPopupShadowSize; ++x) {
        const uint32_t pixel = ScreenPixel({x, y});
        const int blue = static_cast<int>(pixel & 0xFF);
        SCOPED_TRACE(x - popup.Right);
        EXPECT_GE(blue, deepest - 4);
        EXPECT_LT(blue, 0xFF);
        EXPECT_GE(blue, previous) << "lighter outwards";
        EXPECT_EQ(pixel, (blue << 16) | (blue << 8) | blue) << "a grey, not a colour";
        previous = blue;
    }
}

}  // namespace
}  // namespace toolbar
