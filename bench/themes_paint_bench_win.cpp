// Painting through the themes: a 20-line popup menu and a 10-button tool
// bar (backgrounds, frames, images and separators; no text) drawn by
// "Default" (classic) and "OfficeXP" into a 32-bit bitmap, beside the
// platform's own drawing of the same parts: visual-style TOOLBAR buttons,
// and classic edges and fills. Prints microseconds per frame and the ratio.
//
// DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/themes_paint_bench.exe

#include <cstdio>

#include "bench/median.h"
#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/barpaint_win.h"
#include "controls/toolbar/themes/themedefault.h"
#include "controls/toolbar/themes/themedraw_win.h"
#include "controls/toolbar/themes/thememanager_win.h"
#include "controls/toolbar/themes/themeofficexp.h"
#include "gui/graphic.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/init.h"
#include "gui/themes.h"

namespace {

using namespace toolbar;

constexpr int kLines = 20, kLineHeight = 22, kPopupWidth = 200;
constexpr int kButtons = 10, kButtonSize = 23;

class TBenchList : public IBarImageList, public IThemeImageSource {
  public:
    TBenchList() {
        list_ = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
        // The inner scope releases the selection and the memory DC before the bitmap goes to
        // ImageList_AddMasked, since a bitmap still selected into a DC cannot be added to an image
        // list.
        gui::TBitmapHandle image;
        {
            const gui::TWindowDC screen(nullptr);
            image.Reset(CreateCompatibleBitmap(screen.Get(), 16, 16));
            const gui::TDCHandle dc(CreateCompatibleDC(screen.Get()));
            const gui::TSelectObject selected(dc.Get(), image.Get());
            FillSolid(dc.Get(), {0, 0, 16, 16}, gui::clFuchsia);
            // A 10 by 10 navy square on a fuchsia field; masking on RGB(255, 0, 255) below leaves
            // only the square opaque.
            FillSolid(dc.Get(), {3, 3, 13, 13}, gui::clNavy);
        }
        ImageList_AddMasked(list_, image.Get(), RGB(255, 0, 255));
    }
    ~TBenchList() override { ImageList_Destroy(list_); }
    runtime::TComponent* Component() override { return nullptr; }
    int Width() const override { return 16; }
    int Height() const override { return 16; }
    // The one image never changes, so change links are accepted and ignored.
    void RegisterChanges(TBarImageChangeLink*) override {}
    void UnRegisterChanges(TBarImageChangeLink*) override {}
    // The last flag is ignored: every image is drawn with ILD_NORMAL, whatever its state.
    void Draw(TBarPaintContext& c, int x, int y, int index, bool) override {
        ImageList_Draw(list_, index, c.Dc(), x, y, ILD_NORMAL);
    }
    HIMAGELIST SystemImageList() override { return list_; }
    // Public so that main can hand the raw list to PaintPlatform.
    HIMAGELIST list_;
};

// Fills the whole 200 by 440 popup once, then draws each of the 20 rows of 22 pixels over it; the
// rows overlap nothing, so the frame's cost is one background plus the rows.
void PaintPopup(TBarXTheme& theme, HDC dc, IBarImageList* images) {
    theme.DrawViewBackground(dc, {}, {0, 0, kPopupWidth, kLines * kLineHeight},
                             {0, 0, kPopupWidth, kLines * kLineHeight}, gui::clDefault,
                             vtPopupMenu);
    // Rows with i % 7 == 3 (3, 10 and 17) are built disabled, and rows with i % 6 == 5 (5, 11 and
    // 17) become separators and skip the back and image.
    for (int i = 0; i < kLines; ++i) {
        const gui::TRect r{0, i * kLineHeight, kPopupWidth, (i + 1) * kLineHeight};
        TItemPaintState s{.ViewType = vtPopupMenu,
                          .Enabled = i % 7 != 3,
                          .HoverKind = static_cast<uint8_t>(i == 5 ? 2 : 0),
                          .ImageShown = true,
                          .ImageWidth = 16,
                          .ImageHeight = 16,
                          .PopupMargin = 22};
        if (i % 6 == 5) {
            theme.DrawSeparatorLine(dc, r, s, true, false);
            continue;
        }
        theme.DrawMenuItemBack(dc, r, s);
        // A 16 by 16 box inset 3 pixels from the row's corner, which centres the image inside the
        // 22-pixel margin column.
        theme.DrawItemImage(dc, {r.Left + 3, r.Top + 3, r.Left + 19, r.Top + 19}, s, images, 0);
    }
}

void PaintToolbar(TBarXTheme& theme, HDC dc, IBarImageList* images) {
    // Ten 23-pixel buttons plus 8 gives a 238-pixel background; the loop below fills 236 of it,
    // ten buttons and one 6-pixel separator.
    const int width = kButtons * kButtonSize + 8;
    theme.DrawViewBackground(dc, {}, {0, 0, width, kButtonSize}, {0, 0, width, kButtonSize},
                             gui::clDefault, vtToolbar);
    int x = 0;
    for (int i = 0; i < kButtons; ++i) {
        TItemPaintState s{.ViewType = vtToolbar,
                          .ItemOptions = ioToolbarStyle,
                          .Enabled = true,
                          .HoverKind = static_cast<uint8_t>(i == 2 ? 2 : 0),
                          .Checked = i == 4,
                          .ImageShown = true,
                          .ImageWidth = 16,
                          .ImageHeight = 16};
        const gui::TRect r{x, 0, x + kButtonSize, kButtonSize};
        theme.DrawItemButton(dc, r, s);
        theme.DrawItemImage(dc, {x + 3, 3, x + 19, 19}, s, images, 0);
        // After button 4, x is 115, so the separator spans 115 to 121 and button 5 starts at 121.
        x += kButtonSize;
        if (i == 4) {
            theme.DrawSeparatorLine(dc, {x, 0, x + 6, kButtonSize}, s, false, false);
            x += 6;
        }
    }
}

// The platform's drawing of the same parts.
void PaintPlatform(HDC dc, HIMAGELIST list, gui::HTHEME_ toolbarTheme) {
    // The platform side draws one frame of the same geometry: a menu-coloured fill, etched
    // separator lines, a raised 22-pixel margin column per row and the toolbar buttons, all with
    // the same 16 by 16 image.
    const RECT popup{0, 0, kPopupWidth, kLines * kLineHeight};
    FillRect(dc, &popup, GetSysColorBrush(COLOR_MENU));
    for (int i = 0; i < kLines; ++i) {
        RECT r{0, i * kLineHeight, kPopupWidth, (i + 1) * kLineHeight};
        if (i % 6 == 5) {
            // A 2-pixel band in the middle of the 22-pixel row, inset 12 pixels from each side;
            // only its top edge is etched.
            RECT line{r.left + 12, r.top + 10, r.right - 12, r.top + 12};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
            continue;
        }
        if (i == 5) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        RECT column{r.left, r.top, r.left + 22, r.bottom};
        DrawEdge(dc, &column, BDR_RAISEDINNER, BF_RECT);
        ImageList_Draw(list, 0, dc, r.left + 3, r.top + 3, ILD_NORMAL);
    }
    const auto& services = gui::TThemeServices::Instance();
    int x = 0;
    for (int i = 0; i < kButtons; ++i) {
        const gui::TRect r{x, 0, x + kButtonSize, kButtonSize};
        // Buttons 2 and 4 are drawn in states other than the rest, as PaintToolbar singles out the
        // same two buttons; no separator is drawn on this side.
        services.DrawBackground(toolbarTheme, dc, 1, i == 2 ? 2 : i == 4 ? 5 : 1, r, nullptr);
        ImageList_Draw(list, 0, dc, x + 3, 3, ILD_NORMAL);
        x += kButtonSize;
    }
}

}  // namespace

int main() {
    gui::init();
    ThemesInit();
    ThemeRegistryAdd(kDefaultThemeName, CreateDefaultTheme);
    ThemeOptionSet(toVisualStyles, 2);
    TBenchList images;
    // A 500 by 480 bitmap holds both the 200 by 440 popup and the 238-pixel toolbar, which are
    // drawn over each other from the origin.
    gui::TBitmap bitmap(kPopupWidth + 300, kLines * kLineHeight + 40);
    HDC dc = bitmap.Canvas().Handle();
    constexpr int kFrames = 50, kRuns = 9;

    std::printf("themes: a %d-line popup and a %d-button tool bar per frame\n", kLines, kButtons);
    double figures[2] = {};
    const char* names[2] = {kDefaultThemeName, kOfficeXPThemeName};
    // Each theme is acquired, timed over nine runs of 50 frames, and released before the next; the
    // median run divided by 50 gives seconds per frame.
    for (int t = 0; t < 2; ++t) {
        TBarXTheme* theme = ThemeRegistryAcquire(names[t]);
        figures[t] = bench::MedianSeconds(kRuns,
                                          [&] {
                                              for (int i = 0; i < kFrames; ++i) {
                                                  PaintPopup(*theme, dc, &images);
                                                  PaintToolbar(*theme, dc, &images);
                                              }
                                          }) /
                     kFrames;
        ThemeRegistryRelease(theme);
    }
    ThemeOptionSet(toVisualStyles, 0);
    // The theme handle is taken once, outside the timed lambda, so that only drawing is measured.
    gui::HTHEME_ toolbarTheme = ThemeHandle(thToolbar);
    const double peer = bench::MedianSeconds(kRuns,
                                             [&] {
                                                 for (int i = 0; i < kFrames; ++i)
                                                     PaintPlatform(dc, images.list_, toolbarTheme);
                                             }) /
                        kFrames;
    std::printf("platform (styled TOOLBAR buttons, edges, fills): %8.1f us/frame\n", peer * 1e6);
    for (int t = 0; t < 2; ++t) {
        // Seconds are printed as microseconds per frame, and the ratio is the theme's time over
        // the platform's, so 2.00 means twice as slow.
        std::printf("%-9s (classic)                         : %8.1f us/frame  ratio %.2f\n",
                    names[t], figures[t] * 1e6, figures[t] / peer);
    }
    // Shutdown runs in the reverse order of the two inits at the top of main.
    ThemesShutdown();
    gui::shutdown();
    return 0;
}
