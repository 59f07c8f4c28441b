// The themes under Wine: every painter of both themes drawn from synthetic
// paint states into 32-bit bitmaps and checked by pixels away from text,
// item images in their looks from ordinary and 32-bit lists, rotated
// captions, and the manager's window turning system changes into notices.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/common/errors_testing_win.h"
#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/barpaint_win.h"
#include "controls/toolbar/themed/init_win.h"
#include "controls/toolbar/themes/themedefault.h"
#include "controls/toolbar/themes/themedraw_win.h"
#include "controls/toolbar/themes/thememanager_win.h"
#include "controls/toolbar/themes/themeofficexp.h"
#include "gui/graphic.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"
#include "runtime/strings.h"

namespace toolbar {
namespace {

using gui::testing::PixelAt;

// A colour as PixelAt reports it (0xRRGGBB).
uint32_t Px(TColor c) {
    // PixelAt reports 0xRRGGBB while a resolved colour keeps red in the low byte, so the red and
    // blue bytes are swapped before comparing.
    return SwapRedBlue(ResolveColor(c));
}

// rgb is in the colour's own byte order, as MakeColor takes it, not 0xRRGGBB; a caller wanting a
// given PixelAt value swaps it first, as the sheet test does.
std::unique_ptr<gui::TBitmap> Blank(int w, int h, uint32_t rgb = 0xFFFFFF) {
    auto b = std::make_unique<gui::TBitmap>(w, h);
    FillSolid(b->Canvas().Handle(), {0, 0, w, h}, gui::MakeColor(rgb));
    return b;
}

void SaveShot(const gui::TBitmap& bitmap, const char* name) {
    // Written into the build directory so the drawn bitmap can be inspected after the run.
    gui::testing::SavePng(bitmap, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR "/") + name));
}

// ---- image lists standing for the two kinds ---------------------------------------------

// A 16 x 16 image: a red square from 4 to 12, the rest transparent.
constexpr int kImageSize = 16;
// The square covers pixels 4 to 11 on both axes; 12 is just outside it.
constexpr int kSquareFrom = 4, kSquareTo = 12;

// An ordinary system image list.
class TSystemList : public IBarImageList, public IThemeImageSource {
  public:
    // Paints a fuchsia field with a red square and adds it with fuchsia as the mask colour, so
    // everything but the square becomes transparent.
    TSystemList() {
        list_ = ImageList_Create(kImageSize, kImageSize, ILC_COLOR24 | ILC_MASK, 1, 1);
        // A bitmap of its own, not selected anywhere when it is added.
        const gui::TWindowDC screen(nullptr);
        gui::TBitmapHandle image(CreateCompatibleBitmap(screen.Get(), kImageSize, kImageSize));
        gui::TDCHandle dc(CreateCompatibleDC(screen.Get()));
        HGDIOBJ old = SelectObject(dc.Get(), image.Get());
        FillSolid(dc.Get(), {0, 0, kImageSize, kImageSize}, gui::clFuchsia);
        FillSolid(dc.Get(), {kSquareFrom, kSquareFrom, kSquareTo, kSquareTo}, gui::clRed);
        // Restoring the old object deselects the image before ImageList_AddMasked uses it.
        SelectObject(dc.Get(), old);
        ImageList_AddMasked(list_, image.Get(), RGB(255, 0, 255));
    }
    ~TSystemList() override { ImageList_Destroy(list_); }
    runtime::TComponent* Component() override { return nullptr; }
    int Width() const override { return kImageSize; }
    int Height() const override { return kImageSize; }
    void RegisterChanges(TBarImageChangeLink*) override {}
    void UnRegisterChanges(TBarImageChangeLink*) override {}
    // Counts plain draws, so a test can tell whether a theme used this path or drew straight from
    // SystemImageList.
    void Draw(TBarPaintContext& context, int x, int y, int index, bool) override {
        ++plainDraws;
        ImageList_Draw(list_, index, context.Dc(), x, y, ILD_NORMAL);
    }
    HIMAGELIST SystemImageList() override { return list_; }
    int plainDraws = 0;

  private:
    HIMAGELIST list_ = nullptr;
};

// A 32-bit list with alpha, as the PNG image lists give.
class TAlphaList : public IBarImageList, public IThemeImageSource {
  public:
    // Fully transparent pixels (0) with an opaque red square in 0xAARRGGBB form.
    TAlphaList() : strip_(kImageSize, kImageSize) {
        strip_.Fill(0);
        strip_.FillRect({kSquareFrom, kSquareFrom, kSquareTo, kSquareTo}, 0xFFFF0000u);
    }
    runtime::TComponent* Component() override { return nullptr; }
    int Width() const override { return kImageSize; }
    int Height() const override { return kImageSize; }
    void RegisterChanges(TBarImageChangeLink*) override {}
    void UnRegisterChanges(TBarImageChangeLink*) override {}
    // Draws nothing, so any image seen from this list must have come through Image32.
    void Draw(TBarPaintContext&, int, int, int, bool) override {}
    const TDIB32* Image32(int index, TRect& source) override {
        // Only index 0 exists; any other index yields null and leaves source unchanged.
        if (index != 0) return nullptr;
        source = {0, 0, kImageSize, kImageSize};
        return &strip_;
    }

  private:
    TDIB32 strip_;
};

// ---- fixture ----------------------------------------------------------------------------

struct TRecorder : IThemeListener {
    std::vector<intptr_t> Notices;
    void ThemeNotice(TThemeNotice& n) override {
        if (n.Msg == kMsgThemeChange) Notices.push_back(n.WParam);
    }
};

class ThemeWindowTest : public ::testing::Test {
  protected:
    // The GUI layer is set up once for the whole suite; init starts the manager and the registry
    // used by every test here.
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        init();
    }
    static void TearDownTestSuite() { shutdown(); }
    void SetUp() override {
        // Visual styles pinned off and flat menus automatic, so each test begins in the same mode
        // whatever the previous one set.
        ThemeOptionSet(toVisualStyles, 2);  // classic unless a test says otherwise
        ThemeOptionSet(toFlatMenuStyle, fmsAutomatic);
        def = static_cast<TBarXDefaultTheme*>(ThemeRegistryAcquire("Default"));
        xp = static_cast<TBarXOfficeXPTheme*>(ThemeRegistryAcquire("OfficeXP"));
    }
    void TearDown() override {
        // Release takes a pointer to the base type by reference, which a derived-type member
        // cannot bind to, so local base-type copies are released instead.
        TBarXTheme* d = def;
        TBarXTheme* x = xp;
        ThemeRegistryRelease(d);
        ThemeRegistryRelease(x);
    }
    TBarXDefaultTheme* def = nullptr;
    TBarXOfficeXPTheme* xp = nullptr;
};

// An enabled, toolbar-style item of an active application; only the hover, checked and pushed
// flags vary.
TItemPaintState Button(uint8_t hover = 0, bool checked = false, bool pushed = false) {
    return {.ViewType = vtToolbar,
            .ItemOptions = ioToolbarStyle | ioAppActive,
            .Enabled = true,
            .Pushed = pushed,
            .HoverKind = hover,
            .Checked = checked};
}

// ---- the environment under Wine ------------------------------------------------------------

TEST_F(ThemeWindowTest, ManagerReadsTheSystem) {
    const TThemeEnvironment& env = ThemeEnv();
    EXPECT_FALSE(env.UsingVisualStyles) << "pinned off";
    EXPECT_FALSE(env.LowColorDisplay);
    EXPECT_TRUE(env.FlatMenusActive) << "Wine reports flat menus";
    EXPECT_EQ(env.SysColors[sciBtnFace], GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
    EXPECT_EQ(env.ToolbarColor, SysColor(sciBtnFace));
    EXPECT_EQ(ThemeHandle(thToolbar), nullptr) << "closed while styles are off";

    // Turning styles on redetects and opens handles for the classes the system knows; a class it
    // lacks stays null.
    ThemeOptionSet(toVisualStyles, 0);
    EXPECT_TRUE(env.UsingVisualStyles);
    for (TThemeClass cls :
         {thButton, thScrollBar, thRebar, thToolbar, thWindow, thComboBox, thStatus, thSpin}) {
        EXPECT_NE(ThemeHandle(cls), nullptr) << cls;
    }
    EXPECT_EQ(ThemeHandle(thExplorerBar), nullptr) << "Wine has no EXPLORERBAR";
    EXPECT_TRUE(def->GetMetricBool(5));
}

TEST_F(ThemeWindowTest, SystemNotificationsRedetectAndBroadcast) {
    TRecorder recorder;
    ThemeListenerAdd(&recorder);
    HWND window = ThemeManagerWindow();
    ASSERT_NE(window, nullptr);

    const int element = COLOR_BTNFACE;
    const COLORREF old = GetSysColor(element);
    const COLORREF changed = RGB(0x80, 0x90, 0xA0);
    // Changes the real system scheme; Pump lets its broadcast be handled, and the notices are then
    // cleared so only the message sent below counts.
    ASSERT_TRUE(SetSysColors(1, &element, &changed));
    gui::testing::Pump();
    recorder.Notices.clear();
    const int before = ThemeManager()->RedetectCount();
    SendMessageW(window, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(recorder.Notices, (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(ThemeManager()->RedetectCount(), before + 1);
    // RGB(0x80, 0x90, 0xA0) stored with red in the low byte reads back as 0xA09080.
    EXPECT_EQ(ThemeEnv().SysColors[sciBtnFace], 0xA09080u);
    EXPECT_EQ(gui::ColorValue(xp->Colors().ToolbarBack),
              MixColorsPercent(SysColor(sciWindow), gui::MakeColor(0xA09080), 165))
        << "the theme recomputed on notice 2";

    // A display change and a theme change give the same three notices as a colour change.
    for (UINT msg : {WM_DISPLAYCHANGE, WM_THEMECHANGED}) {
        recorder.Notices.clear();
        SendMessageW(window, msg, 0, 0);
        EXPECT_EQ(recorder.Notices, (std::vector<intptr_t>{1, 2, 3})) << msg;
    }
    recorder.Notices.clear();
    // Activation sends notice 4 and deactivation notice 5, one each.
    SendMessageW(window, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageW(window, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(recorder.Notices, (std::vector<intptr_t>{4, 5}));

    // Restores the user's scheme and has the manager read it again, so later tests see the
    // original face.
    ASSERT_TRUE(SetSysColors(1, &element, &old));
    gui::testing::Pump();
    SendMessageW(window, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(ThemeEnv().SysColors[sciBtnFace], old & 0xFFFFFF);
    ThemeListenerRemove(&recorder);
}

// A listener that fails on a system notice is reported through the
// application's handler: the manager's window never lets it into the
// system's frames.
TEST_F(ThemeWindowTest, AListenersFailureIsReported) {
    struct TFailing : IThemeListener {
        void ThemeNotice(TThemeNotice& n) override {
            // Throws only on activation, so the other notices never reach the error handler.
            if (n.Msg == kMsgThemeChange && n.WParam == tcnAppActivated)
                throw runtime::Exception("the listener failed");
        }
    } failing;
    ThemeListenerAdd(&failing);
    std::vector<std::string> reported;
    {
        // The recorder collects what the error handler reports while it is in scope; the messages
        // are copied out before it ends.
        controls::common::TErrorRecorder errors;
        SendMessageW(ThemeManagerWindow(), WM_ACTIVATEAPP, TRUE, 0);
        reported = errors.Messages();
    }
    ThemeListenerRemove(&failing);
    EXPECT_EQ(reported, std::vector<std::string>{"the listener failed"});
}

TEST_F(ThemeWindowTest, SchemeChangeDuringAPaintWaitsForItsEnd) {
    // ScratchGeneration counts rebuilds of the shared drawing scratch.
    const int before = ScratchGeneration();
    {
        // Marks a paint in progress; while it lives, a scheme change is held back and even a
        // drawing call that uses the scratch does not rebuild it.
        TScratchUse painting;
        SendMessageW(ThemeManagerWindow(), WM_SYSCOLORCHANGE, 0, 0);
        EXPECT_EQ(ScratchGeneration(), before) << "nothing remade under a running paint";
        TSystemList list;
        auto b = Blank(40, 40);
        DrawImageDimmed(b->Canvas().Handle(), {10, 10, 26, 26}, &list, 0, 0);
        EXPECT_EQ(ScratchGeneration(), before);
    }
    // Ending the paint applies the held-back change once: one rebuild.
    EXPECT_EQ(ScratchGeneration(), before + 1) << "remade once the paint ended";
    SendMessageW(ThemeManagerWindow(), WM_DISPLAYCHANGE, 0, 0);
    // With no paint running, the change rebuilds at once.
    EXPECT_EQ(ScratchGeneration(), before + 2) << "between paints at once";
}

// ---- "OfficeXP" -------------------------------------------------------------------------

TEST_F(ThemeWindowTest, OfficeXPFramesAndFillsOfItemStates) {
    // Each row is a state and the index of its colours in Items. Pixels 2 and 23 are the
    // rectangle's left and right-most columns and 21 its bottom row, where the frame lies; 10,10
    // is inside, and column 1 lies outside and stays white.
    const gui::TRect r{2, 2, 24, 22};
    struct Row {
        TItemPaintState state;
        int index;
    };
    const Row rows[] = {
        {Button(2), 4}, {Button(0, true), 2}, {Button(2, false, true), 3}, {Button(2, true), 6}};
    for (const Row& row : rows) {
        auto b = Blank(30, 30);
        xp->DrawItemButton(b->Canvas().Handle(), r, row.state);
        const TItemColors& c = xp->Colors().Items[static_cast<size_t>(row.index)];
        EXPECT_EQ(PixelAt(*b, 2, 10), Px(c.Frame)) << row.index;
        EXPECT_EQ(PixelAt(*b, 23, 21), Px(c.Frame)) << row.index;
        EXPECT_EQ(PixelAt(*b, 10, 10), Px(c.Fill)) << row.index;
        EXPECT_EQ(PixelAt(*b, 1, 10), 0xFFFFFFu) << row.index;
    }
    // A resting button draws nothing at all.
    auto b = Blank(30, 30);
    xp->DrawItemButton(b->Canvas().Handle(), r, Button());
    EXPECT_EQ(PixelAt(*b, 2, 10), 0xFFFFFFu);
}

TEST_F(ThemeWindowTest, OfficeXPMenuLinesAndSeparators) {
    // Width of the image column at the left of a popup line.
    const int margin = 22;
    TItemPaintState line{
        .ViewType = vtPopupMenu, .Enabled = true, .HoverKind = 2, .PopupMargin = margin};
    auto b = Blank(120, 20);
    HDC dc = b->Canvas().Handle();
    // A hot line keeps the toolbar back in column 0 and draws its frame one pixel in, at x = 1 and
    // x = 118, with the hot fill between.
    xp->DrawMenuItemBack(dc, {0, 0, 120, 20}, line);
    const TItemColors& hot = xp->Colors().MenuItems[2];
    EXPECT_EQ(PixelAt(*b, 0, 10), Px(xp->Colors().ToolbarBack)) << "image column";
    EXPECT_EQ(PixelAt(*b, 1, 10), Px(hot.Frame)) << "hot frame one pixel in";
    EXPECT_EQ(PixelAt(*b, 60, 10), Px(hot.Fill));
    EXPECT_EQ(PixelAt(*b, 118, 10), Px(hot.Frame));

    line.HoverKind = 0;
    line.Checked = true;
    b = Blank(120, 20);
    dc = b->Canvas().Handle();
    xp->DrawMenuItemBack(dc, {0, 0, 120, 20}, line);
    EXPECT_EQ(PixelAt(*b, 60, 10), 0xFFFFFFu) << "a resting line leaves the popup's face";
    // A resting checked line leaves the text area alone but boxes the image column, starting at x
    // = 2.
    EXPECT_EQ(PixelAt(*b, 2, 10), Px(xp->ItemColors(line, true).Frame)) << "checked image box";

    b = Blank(120, 10);
    dc = b->Canvas().Handle();
    TItemPaintState sep{.ViewType = vtPopupMenu, .Enabled = true, .PopupMargin = margin};
    // The separator paints the image column in the toolbar back; its line starts at margin + 9 =
    // 31, leaving 30 white.
    xp->DrawSeparatorLine(dc, {0, 0, 120, 10}, sep, true, false);
    EXPECT_EQ(PixelAt(*b, 5, 2), Px(xp->Colors().ToolbarBack));
    EXPECT_EQ(PixelAt(*b, margin + 8, 5), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(*b, margin + 9, 5), Px(xp->Colors().MenuSeparator));
}

TEST_F(ThemeWindowTest, OfficeXPPopupFrameJoinsItsParentItem) {
    // A black background, so any pixel the painter leaves alone can be told from white fills.
    auto b = Blank(100, 80, 0x000000);
    TPopupFrameState f{
        .ViewType = vtPopupMenu, .ParentItemRect = {10, -20, 50, 1}, .BorderSize = {1, 2}};
    xp->DrawPopupNonClient(b->Canvas().Handle(), {0, 0, 100, 80}, f);
    const uint32_t frame = Px(xp->Colors().PopupFrame), t = Px(xp->Colors().ToolbarBack);
    EXPECT_EQ(PixelAt(*b, 10, 0), frame) << "one pixel kept at each end";
    EXPECT_EQ(PixelAt(*b, 11, 0), t);
    EXPECT_EQ(PixelAt(*b, 48, 0), t);
    EXPECT_EQ(PixelAt(*b, 49, 0), frame);
    EXPECT_EQ(PixelAt(*b, 70, 0), frame);
    EXPECT_EQ(PixelAt(*b, 0, 40), frame);
    // Row 1 lies within the 2-pixel vertical border, which is filled with the popup back; the
    // client area at 50,40 stays black.
    EXPECT_EQ(PixelAt(*b, 50, 1), Px(xp->Colors().PopupBack)) << "border filled";
    EXPECT_EQ(PixelAt(*b, 50, 40), 0x000000u) << "client untouched";

    // Without a parent item the whole frame stays.
    b = Blank(100, 80, 0x000000);
    f.ParentItemRect = {};
    xp->DrawPopupNonClient(b->Canvas().Handle(), {0, 0, 100, 80}, f);
    EXPECT_EQ(PixelAt(*b, 20, 0), frame);
}

TEST_F(ThemeWindowTest, OfficeXPDockedToolbarFrame) {
    auto b = Blank(100, 30);
    TToolbarFrameState f{.ViewType = vtToolbar,
                         .AllowDrag = true,
                         .BorderStyle = 1,
                         .BorderSize = {2, 2},
                         .ClientWidth = 96,
                         .ClientHeight = 26,
                         .DragHandleStyle = dhsDouble};
    // The outermost ring and the cut corners keep the white background; the toolbar back starts
    // one pixel in, at 2,1 and 1,2.
    xp->DrawToolbarNonClient(b->Canvas().Handle(), {0, 0, 100, 30}, f);
    const uint32_t t = Px(xp->Colors().ToolbarBack), dash = Px(xp->Colors().DragHandle);
    EXPECT_EQ(PixelAt(*b, 0, 0), 0xFFFFFFu) << "outer ring keeps the background";
    EXPECT_EQ(PixelAt(*b, 1, 1), 0xFFFFFFu) << "cut corner";
    EXPECT_EQ(PixelAt(*b, 98, 28), 0xFFFFFFu) << "cut corner";
    EXPECT_EQ(PixelAt(*b, 2, 1), t);
    EXPECT_EQ(PixelAt(*b, 1, 2), t);
    // Dashes 3 wide from x = 4, every second row from y = 5.
    for (int y = 5; y < 25; y += 2) {
        EXPECT_EQ(PixelAt(*b, 4, y), dash) << y;
        EXPECT_EQ(PixelAt(*b, 6, y), dash) << y;
        EXPECT_EQ(PixelAt(*b, 4, y + 1), t) << y;
    }
    EXPECT_EQ(PixelAt(*b, 7, 5), t);

    // With a close button: its square, framed when hot, and the glyph.
    b = Blank(100, 30);
    // Shown and hot, so the close button gets the hot item colours with a frame.
    f.CloseButtonState = cbsShown | cbsHot;
    xp->DrawToolbarNonClient(b->Canvas().Handle(), {0, 0, 100, 30}, f);
    const gui::TRect button = DockedCloseButtonRect(f);
    const TItemColors& hot = xp->Colors().Items[4];
    EXPECT_EQ(PixelAt(*b, button.Left, button.Top + 5), Px(hot.Frame));
    // The glyph's first row C3 sits centred: 8 x 7 in a 13 x 13 square.
    const int gx = (button.Left + button.Right - 8) / 2, gy = (button.Top + button.Bottom - 7) / 2;
    EXPECT_EQ(PixelAt(*b, gx, gy), Px(hot.Text));
    EXPECT_EQ(PixelAt(*b, gx + 2, gy), Px(hot.Fill));
    EXPECT_EQ(PixelAt(*b, gx + 3, gy + 3), Px(hot.Text)) << "row 18: the crossing";
}

// ---- "Default", classic ---------------------------------------------------------------------

TEST_F(ThemeWindowTest, DefaultClassicEdgesAndDither) {
    // Flat menus off keeps a flat fill from covering the edge and the dither tested below.
    ThemeOptionSet(toFlatMenuStyle, fmsNever);  // no flat fill under the edges
    const gui::TRect r{2, 2, 24, 22};
    auto b = Blank(30, 30, 0x123456);
    // Checked: a thin sunken edge, shadow at the top left and highlight at the bottom right,
    // around a checker of toolbar colour and highlight.
    def->DrawItemButton(b->Canvas().Handle(), r, Button(0, true));
    EXPECT_EQ(PixelAt(*b, 2, 10), Px(SysColor(sciBtnShadow))) << "thin sunken edge";
    EXPECT_EQ(PixelAt(*b, 23, 10), Px(SysColor(sciBtnHighlight)));
    const uint32_t a = PixelAt(*b, 10, 10), c = PixelAt(*b, 11, 10);
    EXPECT_NE(a, c) << "dithered";
    for (uint32_t px : {a, c}) {
        EXPECT_TRUE(px == Px(def->ThemeToolbarColor) || px == Px(SysColor(sciBtnHighlight)))
            << std::hex << px;
    }
    // In a checker the pixel below equals the one to the right.
    EXPECT_EQ(PixelAt(*b, 10, 11), c) << "a checker";

    b = Blank(30, 30, 0x123456);
    // A hot unchecked button gets only a raised edge; its interior keeps the background.
    def->DrawItemButton(b->Canvas().Handle(), r, Button(2));
    EXPECT_EQ(PixelAt(*b, 2, 10), Px(SysColor(sciBtnHighlight))) << "thin raised edge";
    EXPECT_EQ(PixelAt(*b, 23, 10), Px(SysColor(sciBtnShadow)));
    EXPECT_EQ(PixelAt(*b, 10, 10), Px(gui::MakeColor(0x123456)));

    // A menu separator, shortened by 12 at both ends.
    b = Blank(100, 8);
    TItemPaintState sep{.ViewType = vtPopupMenu, .Enabled = true};
    // The menu separator runs from x = 12 to 87, a shadow row at y = 3 over a highlight row at y =
    // 4.
    def->DrawSeparatorLine(b->Canvas().Handle(), {0, 0, 100, 8}, sep, true, false);
    EXPECT_EQ(PixelAt(*b, 11, 3), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(*b, 12, 3), Px(SysColor(sciBtnShadow)));
    EXPECT_EQ(PixelAt(*b, 12, 4), Px(SysColor(sciBtnHighlight)));
    EXPECT_EQ(PixelAt(*b, 87, 3), Px(SysColor(sciBtnShadow)));
    EXPECT_EQ(PixelAt(*b, 88, 3), 0xFFFFFFu);
}

TEST_F(ThemeWindowTest, GlyphsArrowsChecksAndRadios) {
    // The horizontal chevron: 8 x 5 at 4..9 from the top, row 0 = CC.
    auto b = Blank(20, 20);
    TItemPaintState s = Button();
    def->DrawChevronGlyph(b->Canvas().Handle(), {0, 0, 20, 20}, s);
    const uint32_t text = Px(SysColor(sciBtnText));
    const bool row0[8] = {true, true, false, false, true, true, false, false};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(*b, 6 + x, 4) == text, row0[x]) << x;
    EXPECT_EQ(PixelAt(*b, 8, 6), text) << "row 2 = 33";
    EXPECT_EQ(PixelAt(*b, 6, 6), 0xFFFFFFu);

    // Drop arrows pointing down: tip below the centre.
    b = Blank(20, 20);
    // Default draws the arrow in the menu text colour through 10,10 and stops before row 13;
    // OfficeXP's arrow does not reach up to row 8.
    def->DrawDropArrow(b->Canvas().Handle(), {0, 0, 20, 20}, s);
    EXPECT_EQ(PixelAt(*b, 10, 10), Px(ThemeEnv().MenuTextColor));
    EXPECT_EQ(PixelAt(*b, 10, 13), 0xFFFFFFu);
    b = Blank(20, 20);
    xp->DrawDropArrow(b->Canvas().Handle(), {0, 0, 20, 20}, s);
    EXPECT_EQ(PixelAt(*b, 10, 10), Px(xp->Colors().Items[0].Text));
    EXPECT_EQ(PixelAt(*b, 10, 8), 0xFFFFFFu);

    // Check mark and radio dot of both themes.
    for (TBarXTheme* theme : {static_cast<TBarXTheme*>(def), static_cast<TBarXTheme*>(xp)}) {
        // A checked popup line: a mark leaves 9,8 empty; the radio variant below fills it with its
        // dot.
        TItemPaintState checked{.ViewType = vtPopupMenu, .Enabled = true, .Checked = true};
        b = Blank(20, 20);
        theme->DrawCheckGlyph(b->Canvas().Handle(), {0, 0, 20, 20}, checked);
        const uint32_t mark = PixelAt(*b, 8, 11);  // on both marks' lower stroke
        EXPECT_NE(mark, 0xFFFFFFu) << theme->Name();
        EXPECT_EQ(PixelAt(*b, 9, 8), 0xFFFFFFu) << theme->Name() << ": a mark, not a dot";
        checked.ItemOptions |= ioRadioItem;
        b = Blank(20, 20);
        theme->DrawCheckGlyph(b->Canvas().Handle(), {0, 0, 20, 20}, checked);
        // Default's dot is button text; OfficeXP's takes the text colour of the checked item
        // state.
        EXPECT_EQ(PixelAt(*b, 10, 10), theme == def ? text : Px(xp->Colors().Items[2].Text))
            << theme->Name() << ": the dot's middle";
        EXPECT_NE(PixelAt(*b, 9, 8), 0xFFFFFFu) << theme->Name();
        EXPECT_EQ(PixelAt(*b, 4, 4), 0xFFFFFFu);
    }
}

// ---- item images ------------------------------------------------------------------------------

bool IsGray(uint32_t px) {
    // True when the three channels are equal, as in any shade of gray.
    return (px >> 16 & 0xFF) == (px >> 8 & 0xFF) && (px >> 8 & 0xFF) == (px & 0xFF);
}

TEST_F(ThemeWindowTest, ItemImageLooksFromBothKindsOfList) {
    TSystemList system;
    TAlphaList alpha;
    const int at = 10;
    const gui::TRect r{at, at, at + kImageSize, at + kImageSize};
    for (IBarImageList* list :
         {static_cast<IBarImageList*>(&system), static_cast<IBarImageList*>(&alpha)}) {
        // Both lists must give the same looks; SCOPED_TRACE names the list in any failure message.
        const bool ordinary = list == &system;
        SCOPED_TRACE(ordinary ? "ordinary list" : "32-bit list");
        // Hot: a soft shadow, the image one pixel up and left.
        auto b = Blank(40, 40);
        xp->DrawItemImage(b->Canvas().Handle(), r, Button(2), list, 0);
        // Hot: the image is moved one pixel up and left, so red now covers 3 to 10. Pixel 12,12
        // was never red and now holds the shadow, a gray between 0x80 and 0xFF.
        EXPECT_EQ(PixelAt(*b, at + kSquareFrom - 1, at + kSquareFrom - 1), 0xFF0000u);
        EXPECT_EQ(PixelAt(*b, at + kSquareTo - 2, at + kSquareTo - 2), 0xFF0000u);
        const uint32_t shadow = PixelAt(*b, at + kSquareTo, at + kSquareTo);
        EXPECT_TRUE(IsGray(shadow)) << std::hex << shadow;
        EXPECT_LT(shadow & 0xFF, 0xFFu) << "darker than the face";
        EXPECT_GT(shadow & 0xFF, 0x80u) << "but soft";
        EXPECT_EQ(PixelAt(*b, at + 1, at + 1), 0xFFFFFFu) << "transparent stays";

        // Checked: no shadow, not moved.
        b = Blank(40, 40);
        xp->DrawItemImage(b->Canvas().Handle(), r, Button(2, true), list, 0);
        // Checked: red starts at 4 again and 3,3 stays white.
        EXPECT_EQ(PixelAt(*b, at + kSquareFrom, at + kSquareFrom), 0xFF0000u);
        EXPECT_EQ(PixelAt(*b, at + kSquareFrom - 1, at + kSquareFrom - 1), 0xFFFFFFu);

        // Resting: faded towards the window colour.
        b = Blank(40, 40);
        xp->DrawItemImage(b->Canvas().Handle(), r, Button(), list, 0);
        // Resting: red stays at 0xFF while blue rises into 0x20..0x60, a mix of the red towards
        // the white window.
        const uint32_t faded = PixelAt(*b, at + 8, at + 8);
        EXPECT_EQ(faded >> 16, 0xFFu) << std::hex << faded;
        EXPECT_GT(faded & 0xFF, 0x20u) << std::hex << faded;
        EXPECT_LT(faded & 0xFF, 0x60u) << std::hex << faded;

        // Disabled: dimmed to a light gray.
        b = Blank(40, 40);
        TItemPaintState disabled = Button();
        disabled.Enabled = false;
        xp->DrawItemImage(b->Canvas().Handle(), r, disabled, list, 0);
        // Disabled: a gray between 0x60 and 0xF0.
        const uint32_t dimmed = PixelAt(*b, at + 8, at + 8);
        EXPECT_TRUE(IsGray(dimmed)) << std::hex << dimmed;
        EXPECT_LT(dimmed & 0xFF, 0xF0u) << std::hex << dimmed;
        EXPECT_GT(dimmed & 0xFF, 0x60u) << std::hex << dimmed;

        // Silhouette in the shadow colour.
        b = Blank(40, 40);
        // The silhouette paints every opaque pixel in the given colour and leaves transparent ones
        // alone.
        DrawImageSilhouette(b->Canvas().Handle(), r, list, SysColor(sciBtnShadow), 0);
        EXPECT_EQ(PixelAt(*b, at + 8, at + 8), Px(SysColor(sciBtnShadow)));
        EXPECT_EQ(PixelAt(*b, at + 1, at + 1), 0xFFFFFFu);
    }
    // No hot, checked, resting, disabled or silhouette drawing called the list's own Draw.
    EXPECT_EQ(system.plainDraws, 0) << "the themes drew through the system list";
    // "Default" without flat menus or styles leaves the image to the list.
    auto b = Blank(40, 40);
    // In this mode Default calls the list's Draw once and the image appears unmoved.
    def->DrawItemImage(b->Canvas().Handle(), r, Button(2), &system, 0);
    EXPECT_EQ(system.plainDraws, 1);
    EXPECT_EQ(PixelAt(*b, at + kSquareFrom, at + kSquareFrom), 0xFF0000u);
}

// ---- text ------------------------------------------------------------------------------------

TEST_F(ThemeWindowTest, RotatedCaptionUnderlinesItsAccelerator) {
    // Non-antialiased, so text pixels are pure black and the underline can be counted as black
    // pixels.
    gui::TFontHandle font(CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                      NONANTIALIASED_QUALITY, 0, L"Arial"));
    const gui::TRect r{0, 0, 40, 120};
    const uint32_t flags = WithRotation(0, trUp);
    // Draws "&File" turned upwards, then lays out the same text with the rotated font's metrics to
    // find where the underline belongs, and counts black pixels along that column strictly between
    // UnderlineTo and UnderlineFrom.
    auto column = [&](uint32_t extra, TRotatedTextLayout& layout) {
        auto b = Blank(40, 120);
        HDC dc = b->Canvas().Handle();
        HGDIOBJ old = SelectObject(dc, font.Get());
        ThemeDrawText(dc, u"&File", r, gui::clBlack, flags | extra);
        {
            // Metrics come from the rotated font, the one the text was drawn with; it is
            // deselected before the handle is freed at the end of the block.
            gui::TFontHandle rotated = CreateRotatedFont(dc, flags);
            HGDIOBJ prev = SelectObject(dc, rotated.Get());
            TEXTMETRICW tm{};
            GetTextMetricsW(dc, &tm);
            layout = LayoutRotatedText(u"&File", r, flags, tm.tmHeight, tm.tmDescent,
                                       [dc](std::u16string_view t) { return TextWidthW(dc, t); });
            SelectObject(dc, prev);
        }
        SelectObject(dc, old);
        int dark = 0;
        for (int y = layout.UnderlineTo + 1; y <= layout.UnderlineFrom - 1; ++y) {
            if (PixelAt(*b, layout.UnderlineX, y) == 0) ++dark;
        }
        return dark;
    };
    TRotatedTextLayout layout;
    const int underlined = column(0, layout);
    // Pixels strictly between the two ends; more than 3 is required, so the count cannot pass by
    // chance.
    const int length = layout.UnderlineFrom - layout.UnderlineTo - 1;
    ASSERT_GT(length, 3);
    EXPECT_EQ(underlined, length) << "the whole underline";
    // With tfHidePrefix the line is not drawn, so fewer black pixels lie along it.
    EXPECT_LT(column(tfHidePrefix, layout), length) << "no underline with hidden prefixes";
}

TEST_F(ThemeWindowTest, NarrowGradientWithoutTheSystemIsTheMidpoint) {
    const FARPROC saved = DrawBindings().GradientFill;
    // Clearing the binding forces the fallback gradient; the saved pointer is put back afterwards.
    DrawBindings().GradientFill = nullptr;
    auto b = Blank(10, 10);
    // A gradient one pixel wide takes the midpoint of black and white: (0 + 255) / 2 = 127, or
    // 0x7F7F7F.
    GradFill(b->Canvas().Handle(), {3, 0, 4, 10}, gui::clBlack, false, gui::clWhite);
    EXPECT_EQ(PixelAt(*b, 3, 5), 0x7F7F7Fu);
    b = Blank(10, 10);
    // Ten pixels wide: the first column is the start colour and the last the end colour.
    GradFill(b->Canvas().Handle(), {0, 0, 10, 2}, gui::clBlack, false, gui::clWhite);
    EXPECT_EQ(PixelAt(*b, 0, 1), 0u);
    EXPECT_EQ(PixelAt(*b, 9, 1), 0xFFFFFFu);
    DrawBindings().GradientFill = saved;
    // The vertical case runs only when the system supplies GradientFill.
    if (saved != nullptr) {
        b = Blank(10, 10);
        GradFill(b->Canvas().Handle(), {0, 0, 10, 10}, gui::clBlack, true, gui::clWhite);
        EXPECT_LT(PixelAt(*b, 5, 0) & 0xFF, PixelAt(*b, 5, 9) & 0xFF) << "top to bottom";
    }
}

// ---- every painter on one sheet -----------------------------------------------------------

// The sheet's background, a colour no painter uses (0xRRGGBB).
constexpr uint32_t kSheetPixel = 0x2468AC;

// Paints every painter of the theme into its own cell; returns the names
// of the painters whose cells stayed blank.
// Long: it lists every painter of the theme, one cell each.
std::vector<std::string> PaintSheet(TBarXTheme& theme, gui::TBitmap& sheet, IBarImageList* list) {
    // 48-pixel cells, 8 to a row; each painter draws into its cell inset by 4. Cell 9 starts at x
    // = 48, y = 48.
    HDC dc = sheet.Canvas().Handle();
    constexpr int kCell = 48;
    std::vector<std::string> blank;
    int cell = 0;
    const auto paint = [&](const char* name, const std::function<void(const gui::TRect&)>& draw,
                           bool mayBeBlank = false) {
        const int x = (cell % 8) * kCell, y = (cell / 8) * kCell;
        ++cell;
        const gui::TRect r{x + 4, y + 4, x + kCell - 4, y + kCell - 4};
        draw(r);
        // Cells allowed to stay blank are drawn but never checked.
        if (mayBeBlank) return;
        // A cell counts as drawn as soon as any pixel in it differs from white.
        bool changed = false;
        for (int py = y; py < y + kCell && !changed; ++py) {
            for (int px = x; px < x + kCell && !changed; ++px)
                changed = PixelAt(sheet, px, py) != 0xFFFFFFu;
        }
        if (!changed) blank.push_back(name);
    };
    // One hot, one checked and one hot, checked popup line with a submenu and a combo, which gives
    // the menu painters every part to draw.
    TItemPaintState hot = Button(2), checked = Button(0, true),
                    menu{.ViewType = vtPopupMenu,
                         .ItemOptions = ioSubmenu | ioCombo,
                         .Enabled = true,
                         .HoverKind = 2,
                         .Checked = true,
                         .ImageWidth = 16,
                         .PopupMargin = 20};
    TItemPaintState split = Button(2);
    split.ComboPart = 3;
    paint("DrawViewBackground",
          [&](auto r) { theme.DrawViewBackground(dc, r, r, r, gui::clDefault, vtPopupMenu); });
    paint("DrawItemButton hot", [&](auto r) { theme.DrawItemButton(dc, r, hot); });
    paint("DrawItemButton checked", [&](auto r) { theme.DrawItemButton(dc, r, checked); });
    paint("DrawItemButton split arrow", [&](auto r) { theme.DrawItemButton(dc, r, split); });
    paint("DrawItemText",
          [&](auto r) { theme.DrawItemText(dc, r, hot, u"Ab", DT_SINGLELINE, gui::clDefault); });
    paint("DrawCheckGlyph", [&](auto r) { theme.DrawCheckGlyph(dc, r, checked); });
    paint("DrawChevronGlyph", [&](auto r) { theme.DrawChevronGlyph(dc, r, hot); });
    paint("DrawEditBox", [&](auto r) {
        TEditBoxState box{.RightButtonWidth = 12, .RightButton = {1, 2}, .FillField = true};
        theme.DrawEditBox(dc, r, hot, box);
    });
    paint("DrawEditBoxButton spin", [&](auto r) { theme.DrawEditBoxButton(dc, r, hot, {2, 2}); });
    paint(
        "DrawDockArea", [&](auto r) { theme.DrawDockArea(dc, r, r, 1); }, true);
    paint("DrawPanelNonClient", [&](auto r) {
        TPanelFrameState f{.ShowCaption = true,
                           .BorderSize = {2, 2},
                           .CloseButtonState = cbsShown,
                           .Caption = u"Panel"};
        theme.DrawPanelNonClient(dc, r, f);
    });
    paint("DrawDropArrow", [&](auto r) { theme.DrawDropArrow(dc, r, hot); });
    paint("DrawFloatingFrame", [&](auto r) {
        TFloatingFrameState f{.ViewType = vtToolbar | vtFloating,
                              .ClientWidth = r.Width() - 6,
                              .ClientHeight = 10,
                              .ShowCaption = true,
                              .BorderSize = {3, 3},
                              .CloseButtonState = cbsShown,
                              .RedrawParts = 7,
                              .Caption = u"Tools",
                              .Color = gui::clBtnFace,
                              .Active = true};
        theme.DrawFloatingFrame(dc, r, f);
    });
    paint("DrawEditItemFrame", [&](auto r) { theme.DrawEditItemFrame(dc, r, hot); });
    paint("DrawItemImage", [&](auto r) { theme.DrawItemImage(dc, r, hot, list, 0); });
    for (int kind = 0; kind < 4; ++kind) {
        paint(
            "DrawMdiButton", [&](auto r) { theme.DrawMdiButton(dc, r, hot, kind); },
            kind == 2);  // maximise may draw nothing
    }
    paint("DrawMenuItemBack", [&](auto r) { theme.DrawMenuItemBack(dc, r, menu); });
    paint("DrawMenuItemHot", [&](auto r) { theme.DrawMenuItemHot(dc, r, menu); });
    // Four arrows; arrow % 2 alternates the last argument between 1 and 0.
    for (int arrow = 1; arrow <= 4; ++arrow) {
        paint("DrawScrollArrowButton",
              [&](auto r) { theme.DrawScrollArrowButton(dc, r, arrow, arrow % 2); });
    }
    paint("DrawPopupNonClient", [&](auto r) {
        TPopupFrameState f;
        f.ViewType = vtPopupMenu;
        f.BorderSize = {2, 2};
        theme.DrawPopupNonClient(dc, r, f);
    });
    paint("DrawSeparatorLine", [&](auto r) { theme.DrawSeparatorLine(dc, r, hot, false, true); });
    paint("DrawToolbarNonClient", [&](auto r) {
        TToolbarFrameState f{.ViewType = vtToolbar,
                             .AllowDrag = true,
                             .BorderStyle = 1,
                             .BorderSize = {2, 2},
                             .ClientWidth = r.Width() - 4,
                             .ClientHeight = r.Height() - 4,
                             .CloseButtonState = cbsShown};
        theme.DrawToolbarNonClient(dc, r, f);
    });
    // Both kinds of control in five states: unchecked, checked, checked and hot, mixed, and
    // checked but disabled.
    for (int kind = 1; kind <= 2; ++kind) {
        for (int state :
             {0, int{cfChecked}, cfChecked | cfHot, int{cfMixed}, cfDisabled | cfChecked}) {
            paint("DrawCheckOrRadio", [&](auto r) {
                // A fixed 13 x 13 box at the cell's inset corner, independent of the cell's size.
                theme.DrawCheckOrRadio(dc, {r.Left, r.Top, r.Left + 13, r.Top + 13}, kind, state,
                                       0);
            });
        }
    }
    for (int part = 0; part < 4; ++part) {
        paint("DrawStatusBarPart", [&](auto r) { theme.DrawStatusBarPart(dc, r, part); });
    }
    return blank;
}

TEST_F(ThemeWindowTest, EveryPainterDrawsInBothModes) {
    TSystemList list;
    for (bool styled : {false, true}) {
        ThemeOptionSet(toVisualStyles, styled ? 0 : 2);
        for (TBarXTheme* theme : {static_cast<TBarXTheme*>(def), static_cast<TBarXTheme*>(xp)}) {
            // The colour is swapped so the sheet reads back as kSheetPixel through PixelAt.
            auto sheet = Blank(8 * 48, 8 * 48, SwapRedBlue(kSheetPixel));
            const auto blank = PaintSheet(*theme, *sheet, &list);
            for (const std::string& name : blank) {
                ADD_FAILURE() << theme->Name() << (styled ? " styled: " : " classic: ") << name
                              << " drew nothing";
            }
            const std::string file =
                "theme_sheet_" + theme->Name() + (styled ? "_styled" : "_classic") + ".png";
            // Each theme and mode gets its own file, so all four sheets can be inspected side by
            // side.
            SaveShot(*sheet, file.c_str());
        }
    }
}

TEST_F(ThemeWindowTest, DefaultWithVisualStylesDrawsThemedParts) {
    ThemeOptionSet(toFlatMenuStyle, fmsNever);  // no flat fill under the classic edge
    ThemeOptionSet(toVisualStyles, 0);
    ASSERT_TRUE(ThemeEnv().UsingVisualStyles);
    auto classic = Blank(40, 30, 0x123456);
    auto styled = Blank(40, 30, 0x123456);
    // Drawn while styles are on; styles are switched off only before the classic drawing below.
    def->DrawItemButton(styled->Canvas().Handle(), {2, 2, 38, 28}, Button(2));
    ThemeOptionSet(toVisualStyles, 2);
    def->DrawItemButton(classic->Canvas().Handle(), {2, 2, 38, 28}, Button(2));
    // The styled hot button covers its interior; the classic hot button leaves it at the
    // background colour.
    EXPECT_NE(PixelAt(*styled, 20, 15), Px(gui::MakeColor(0x123456)))
        << "the themed hot button has a face";
    EXPECT_EQ(PixelAt(*classic, 20, 15), Px(gui::MakeColor(0x123456)))
        << "the classic one only an edge";
}

}  // namespace
}  // namespace toolbar
