// Themed items on a themed tool bar under Wine: their layout properties,
// popups that join the item they drop from while the theme says so, and
// what the themed viewers measure and paint, driven with real input where
// input matters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/common/drawing.h"
#include "controls/toolbar/popups/barpopupwindow_win.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "controls/toolbar/themed/init_win.h"
#include "controls/toolbar/themed/themeddock_win.h"
#include "controls/toolbar/themed/themeditem_win.h"
#include "controls/toolbar/themed/themedtoolbar_win.h"
#include "controls/toolbar/themed/themedview_win.h"
#include "controls/toolbar/themed/themenexus.h"
#include "controls/toolbar/themes/themeofficexp.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/imagelist.h"
#include "gui/testing.h"
#include "runtime/objecttext.h"

namespace toolbar {
namespace {

using gui::testing::PixelAt;
using gui::testing::PumpUntil;
using gui::testing::SendButton;
using gui::testing::SendClick;
using gui::testing::SendMouseMove;
using Steps = std::vector<gui::testing::TModalScript::TStep>;

// Colours the tests look for in screenshots: kProbeGlyph marks the probe theme's chevron glyph,
// kProbeImage the test image.
constexpr TColor kProbeGlyph = gui::RGBColor(250, 0, 250);
constexpr TColor kProbeImage = gui::RGBColor(0, 120, 240);

// "OfficeXP" whose chevron glyph is one probe-coloured block.
class TChevronProbeTheme : public TBarXOfficeXPTheme {
  public:
    using TBarXOfficeXPTheme::TBarXOfficeXPTheme;
    void DrawChevronGlyph(HDC dc, const gui::TRect& r, const TItemPaintState&) override {
        // Fills the whole glyph rectangle, so the centre pixel of that rectangle is kProbeGlyph;
        // FillSolid takes the height before the width.
        controls::common::FillSolid(dc, r.Left, r.Top, kProbeGlyph, r.Height(), r.Width());
    }
};

uint32_t Rgb(TColor colour) {
    // Repacks the colour as 0xRRGGBB, the form PixelAt results are compared in; kProbeImage
    // (0,120,240) becomes 0x0078F0, while the COLORREF keeps red in its low byte.
    const COLORREF c = gui::ColorToRGB(colour);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The rightmost column of `r` holding a pixel other than `background`, or -1.
int RightmostInk(const gui::TBitmap& shot, const gui::TRect& r, uint32_t background) {
    // Columns are scanned from right to left, each from top to bottom, so the first mismatching
    // pixel lies in the rightmost inked column; an empty rectangle gives -1.
    for (int x = r.Right - 1; x >= r.Left; --x)
        for (int y = r.Top; y < r.Bottom; ++y)
            if (PixelAt(shot, x, y) != background) return x;
    return -1;
}

// Whether every pixel of `r` is `colour`.
bool AllOf(const gui::TBitmap& shot, const gui::TRect& r, uint32_t colour) {
    // An empty rectangle gives true.
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (PixelAt(shot, x, y) != colour) return false;
    return true;
}

// Themed separators measure by the theme alone.
class TBarMeasureCanvasStub : public IBarMeasureCanvas {
  public:
    // Every text metric is zero, so any size the separator reports comes from its own Size or from
    // the theme.
    int TextWidth(std::u16string_view) override { return 0; }
    int TextHeight() override { return 0; }
    int ExternalLeading() override { return 0; }
    int RotatedTextHeight() override { return 0; }
    void SetBold(bool) override {}
};

// What a paint of the image told its OnDrawImage handler.
struct TDrawnImage {
    gui::TRect Rect;
    gui::TPoint Offset;
    int Flags = 0;
};

// Sound aliases the popup system played, in order; SetUp clears it and RecordSound appends to it.
std::vector<std::wstring> sounds;
void RecordSound(const wchar_t* alias) {
    sounds.emplace_back(alias);
}

class ThemedItems : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The GUI, the bar item classes and the theme system come up once for the suite;
        // TearDownTestSuite undoes them in reverse order.
        gui::testing::EnsureGui();
        RegisterBarItemClasses();
        init();
        ThemeOptionSet(toVisualStyles, 2);
        // After registration, SetCurrentTheme can select "ChevronProbe" by name, as it does the
        // built-in themes.
        ThemeRegistryAdd("ChevronProbe",
                         [](const std::string& name) -> std::unique_ptr<TBarXTheme> {
                             return std::make_unique<TChevronProbeTheme>(name);
                         });
    }
    static void TearDownTestSuite() {
        ThemeRegistryRemove("ChevronProbe");
        ThemeOptionSet(toVisualStyles, 0);
        shutdown();
    }
    void SetUp() override {
        // The whole popup system is saved before its sound hooks are replaced and restored in
        // TearDown, so the recorder does not leak into other tests.
        saved_ = PopupSystem();
        PopupSystem().PlayMenuSound = RecordSound;
        PopupSystem().SoundEventEnabled = [](const char*) { return true; };
        MenuPopupSoundPlayed() = true;
        sounds.clear();
        // The dock and the bar are owned by the form, so TearDown deletes only the form.
        form_ = new gui::TForm(nullptr);
        form_->SetBounds(80, 80, 520, 240);
        dock_ = new TBarXDock(form_);
        dock_->SetParent(form_);
        bar_ = new TBarXToolbar(form_);
        bar_->SetParent(dock_);
        form_->Show();
        // Layout and painting need a shown window, so SetUp waits until the form's handle is
        // visible.
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(form_->Handle()) != FALSE; }));
    }
    void TearDown() override {
        delete form_;
        // Tests switch themes, so each one ends with "Default" current again.
        SetCurrentTheme("Default");
        PopupSystem() = saved_;
    }
    template <typename T>
    T& Add(const char16_t* caption) {
        // The form owns the item and the bar's root item lists it; the item gets a viewer at the
        // view's next layout.
        auto& item = runtime::NewComponent<T>(*form_);
        item.SetCaption(caption);
        bar_->Items()->Add(&item);
        return item;
    }
    TBarItemViewer& ViewerOf(TBarCustomItem& item) {
        TBarView& view = bar_->View();
        // Laying out first lets Find see items added since the last layout.
        view.EnsureLayout();
        TBarItemViewer* v = view.Find(&item);
        // EXPECT_NE is used because gtest's ASSERT macros cannot appear in a function that returns
        // a value.
        EXPECT_NE(v, nullptr);
        return *v;
    }
    // The item's popup opened from the tool bar, with its screen rectangle.
    std::unique_ptr<TBarPopupWindow> Open(TBarCustomItem& item) {
        TBarPopupRequest request;
        // The request names the bar's view and the item's viewer as the popup's parent, the pair
        // the placement measures against.
        request.ParentView = &bar_->View();
        request.ParentViewer = &ViewerOf(item);
        return ShowPopup(item, request);
    }
    // A 16-pixel image list whose one image is a block of kProbeImage.
    gui::TImageList& Images() {
        // The form owns the image list, so it lives until TearDown; its single image is at index
        // 0.
        auto& images = runtime::NewComponent<gui::TImageList>(*form_);
        images.SetWidth(16);
        images.SetHeight(16);
        gui::TBitmap glyph(16, 16);
        glyph.Canvas().Brush().SetColor(kProbeImage);
        glyph.Canvas().FillRect({0, 0, 16, 16});
        images.Add(glyph);
        return images;
    }
    template <typename T>
    T& AddTo(TBarCustomItem& parent, const char16_t* caption) {
        auto& item = runtime::NewComponent<T>(*form_);
        item.SetCaption(caption);
        parent.Add(&item);
        return item;
    }
    // The fill the theme gives a tool bar button in the state.
    uint32_t ButtonFill(bool pushed, bool checked, uint8_t hover) {
        // Builds the paint state of an enabled tool bar button, so the theme's fill colour can be
        // compared with a painted pixel; the tests pass HoverKind 0 or 2.
        TItemPaintState state;
        state.ViewType = bar_->ViewType();
        state.ItemOptions = ioToolbarStyle;
        state.Enabled = true;
        state.Pushed = pushed;
        state.Checked = checked;
        state.HoverKind = hover;
        return Rgb(CurrentTheme()->GetItemFillColor(state));
    }
    // The screen point `dx` pixels into the viewer of `item` in `view`,
    // half way down; from the right edge when `dx` is negative.
    static gui::TPoint ScreenPointIn(TBarView& view, TBarCustomItem& item, int dx) {
        view.EnsureLayout();
        const gui::TRect r = view.Find(&item)->BoundsRect;
        auto& window = dynamic_cast<TBarViewWindow&>(*view.Window());
        // For a viewer at {10,0,60,22}, dx 3 gives client point (13,11) and dx -3 gives (57,11),
        // converted to the screen through the view window's control.
        return window.Control().ClientToScreen(
            {dx >= 0 ? r.Left + dx : r.Right + dx, (r.Top + r.Bottom) / 2});
    }
    // Presses the left button at `at` and runs the steps while the tool
    // bar's loop runs; the script's deadline releases the button so a loop
    // that misses the release fails the test instead of hanging it.
    void Press(gui::TPoint at, Steps steps) {
        gui::testing::TModalScript script(std::move(steps),
                                          [] { SendButton(runtime::mbLeft, false); });
        SendMouseMove(at);
        SendButton(runtime::mbLeft, true);
        // Waits until every step has run or one has failed, then until capture is released and
        // tracking has ended, so the next check starts after the loop.
        ASSERT_TRUE(PumpUntil([&] { return script.Finished() || script.Failed(); }));
        EXPECT_FALSE(script.Failed()) << "step " << script.FailedStep();
        EXPECT_TRUE(PumpUntil(
            [&] { return GetCapture() == nullptr && !bar_->View().HasTrackingFlag(tsTracking); }));
    }
    // True while the press loop runs: the view is tracking and holds the capture.
    bool Held() { return bar_->View().HasTrackingFlag(tsTracking) && bar_->View().Capture(); }
    TBarView* OpenPopupView() {
        TBarView* view = bar_->View().OpenViewerView();
        // Only a visible popup window counts; a view that has no window, or a hidden one, gives
        // nullptr.
        return view != nullptr && view->Window() != nullptr && view->Window()->IsVisible()
                   ? view
                   : nullptr;
    }
    gui::TRect ScreenRectOf(TBarCustomItem& item) {
        // Viewer bounds are in the bar's client coordinates; with the bar's client origin at
        // screen (100,120), bounds {4,2,60,24} become {104,122,160,144}.
        const gui::TRect r = ViewerOf(item).BoundsRect;
        const gui::TPoint at = bar_->ClientToScreen({r.Left, r.Top});
        return {at.X, at.Y, at.X + r.Width(), at.Y + r.Height()};
    }

    // The popup system as it was before SetUp installed its sound hooks.
    TBarPopupSystem saved_;
    gui::TForm* form_ = nullptr;
    TBarXDock* dock_ = nullptr;
    TBarXToolbar* bar_ = nullptr;
};

TEST_F(ThemedItems, ALayoutOfThemedItemsLoadsAndRoundTrips) {
    // Nested items, a set property, a FontSettings sub-property and a separator Size; the text
    // written from the result must survive another read and write unchanged.
    const std::string text =
        "object Bar: TBarXToolbar\n"
        "  object Project: TBarXSubmenuItem\n"
        "    Caption = '&Project'\n"
        "    AlwaysSelectFirst = True\n"
        "    DropdownCombo = True\n"
        "    object Tutorial: TBarXItem\n"
        "      Caption = 'SEO Tutorial'\n"
        "      FontSettings.Bold = tsTrue\n"
        "    end\n"
        "    object Help: TBarXItem\n"
        "      Caption = 'Online Help'\n"
        "      Layout = barxlGlyphTop\n"
        "      MinWidth = 40\n"
        "      Options = [tboShowHint]\n"
        "      ShortCut = 112\n"
        "    end\n"
        "  end\n"
        "  object Gap: TBarXSeparatorItem\n"
        "    Blank = True\n"
        "    Size = 30\n"
        "  end\n"
        "end\n";
    // Neither bar has an owner; both live on the stack for the test.
    TBarXToolbar loaded(nullptr);
    runtime::ReadComponentFromText(text, loaded);
    TBarRootItem& root = *loaded.Items();
    ASSERT_EQ(root.Count(), 2);
    auto* project = dynamic_cast<TBarXSubmenuItem*>(root.Items(0));
    auto* gap = dynamic_cast<TBarXSeparatorItem*>(root.Items(1));
    ASSERT_NE(project, nullptr);
    ASSERT_NE(gap, nullptr);
    // styleSubmenu comes from the constructor, not from the text; styleSplitButton comes from
    // DropdownCombo.
    EXPECT_TRUE(project->HasItemStyle(styleSubmenu));
    EXPECT_TRUE(project->HasItemStyle(styleSplitButton));
    EXPECT_TRUE(project->AlwaysSelectFirst());
    ASSERT_EQ(project->Count(), 2);
    auto* tutorial = dynamic_cast<TBarXItem*>(project->Items(0));
    auto* help = dynamic_cast<TBarXItem*>(project->Items(1));
    ASSERT_NE(tutorial, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(tutorial->FontSettings()->Bold(), tsTrue);
    // An item without FontSettings lines keeps tsDefault.
    EXPECT_EQ(help->FontSettings()->Bold(), tsDefault);
    EXPECT_EQ(help->ShortCut(), 112);
    EXPECT_TRUE(help->Options().Contains(tboShowHint));
    EXPECT_EQ(help->Layout(), barxlGlyphTop);
    EXPECT_EQ(help->MinWidth(), 40);
    EXPECT_EQ(gap->Size(), 30);
    EXPECT_TRUE(gap->Blank());

    const std::string written = runtime::WriteComponentToText(loaded);
    EXPECT_NE(written.find("FontSettings.Bold = tsTrue"), std::string::npos) << written;
    EXPECT_NE(written.find("Size = 30"), std::string::npos) << written;
    // Size was read as 30, and a separator left at -1 would write no Size line.
    EXPECT_EQ(written.find("Size = -1"), std::string::npos) << written;
    TBarXToolbar again(nullptr);
    runtime::ReadComponentFromText(written, again);
    // Writing the reloaded layout gives the same text, so a read and write lose nothing.
    EXPECT_EQ(runtime::WriteComponentToText(again), written);
}

TEST_F(ThemedItems, SettingsThatChangeTheSizeAskForARelayout) {
    auto& item = Add<TBarXItem>(u"Search");
    auto& gap = Add<TBarXSeparatorItem>(u"");
    std::vector<TBarItemChangedKind> kinds;
    // The listener's key (this, 1) is the one passed to UnregisterListener.
    bar_->Items()->RegisterListener(
        {this, 1, [&](const TBarItemChange& c) { kinds.push_back(c.Kind); }});
    // True only if exactly one change of kind ickRepaintAndResize was sent; a setter that sends
    // nothing gives false.
    const auto resized = [&](auto change) {
        kinds.clear();
        change();
        return kinds == std::vector<TBarItemChangedKind>{ickRepaintAndResize};
    };
    EXPECT_TRUE(resized([&] { item.SetLayout(barxlGlyphTop); }));
    EXPECT_TRUE(resized([&] { item.SetMinWidth(50); }));
    EXPECT_TRUE(resized([&] { item.SetMinHeight(30); }));
    EXPECT_TRUE(resized([&] { item.SetStretch(true); }));
    EXPECT_TRUE(item.HasItemStyle(styleStretch));
    // The font size change reaches the item through the OnChange callback set in its constructor.
    EXPECT_TRUE(resized([&] { item.FontSettings()->SetSize(150); }));
    EXPECT_TRUE(resized([&] { gap.SetSize(30); }));
    // Values below -1 mean the theme's size.
    EXPECT_TRUE(resized([&] { gap.SetSize(-7); }));
    EXPECT_EQ(gap.Size(), -1);
    // The size is already -1, so no change is sent.
    EXPECT_FALSE(resized([&] { gap.SetSize(-1); }));
    bar_->Items()->UnregisterListener(this, 1);
}

TEST_F(ThemedItems, PopupsJoinTheirItemWhileTheThemeSaysSo) {
    auto& project = Add<TBarXSubmenuItem>(u"&Project");
    for (const char16_t* caption : {u"Add URL", u"Search"}) {
        auto& sub = runtime::NewComponent<TBarXItem>(*form_);
        sub.SetCaption(caption);
        project.Add(&sub);
    }
    struct Row {
        const char* theme;
        // Under "Default" the popup's top is the item's bottom; under "OfficeXP" it is one pixel
        // higher, sharing that row with the item.
        int overlap;  // rows of the item the popup covers
    } rows[] = {{"Default", 0}, {"OfficeXP", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.theme);
        SetCurrentTheme(row.theme);
        // Taken before opening, since the popup's position is checked against the item's.
        const gui::TRect item = ScreenRectOf(project);
        sounds.clear();
        auto popup = Open(project);
        RECT r;
        GetWindowRect(popup->Handle(), &r);
        EXPECT_EQ(r.top, item.Bottom - row.overlap);
        EXPECT_EQ(r.left, item.Left);
        // Each opening, under either theme, plays "MenuPopup" exactly once.
        EXPECT_EQ(sounds, std::vector<std::wstring>{L"MenuPopup"});
        // The popup is closed before the next theme is made current.
        popup.reset();
    }
}

TEST_F(ThemedItems, AlwaysSelectFirstSelectsTheFirstItemOfThePopup) {
    auto& project = Add<TBarXSubmenuItem>(u"&Project");
    auto& first = runtime::NewComponent<TBarXItem>(*form_);
    first.SetCaption(u"Add URL");
    project.Add(&first);
    auto popup = Open(project);
    // Without AlwaysSelectFirst the opened popup has no selection.
    EXPECT_EQ(popup->View().Selected(), nullptr);
    popup.reset();
    // The setting is read at opening, so the popup is opened again to see it.
    project.SetAlwaysSelectFirst(true);
    popup = Open(project);
    ASSERT_NE(popup->View().Selected(), nullptr);
    EXPECT_EQ(popup->View().Selected()->Item(), &first);
}

// The widths and heights checked are what "OfficeXP" gives a 32-pixel image with no caption; the
// blank gap takes its Size and the wide item its MinWidth.
TEST_F(ThemedItems, ButtonsAndSeparatorsMeasureByTheTheme) {
    SetCurrentTheme("OfficeXP");
    auto& images = runtime::NewComponent<gui::TImageList>(*form_);
    images.SetWidth(32);
    images.SetHeight(32);
    gui::TBitmap glyph(32, 32);
    images.Add(glyph);
    auto& button = Add<TBarXItem>(u"");
    button.SetImagesComponent(&images);
    button.SetImageIndex(0);
    button.SetLayout(barxlGlyphLeft);
    auto& gap = Add<TBarXSeparatorItem>(u"");
    gap.SetBlank(true);
    gap.SetSize(30);
    auto& wide = Add<TBarXItem>(u"Go");
    wide.SetMinWidth(120);
    // One relayout after every setting, so the bounds reflect them all.
    bar_->View().Relayout();
    EXPECT_EQ(ViewerOf(button).BoundsRect.Width(), 39);
    EXPECT_EQ(ViewerOf(button).BoundsRect.Height(), 38);
    EXPECT_EQ(ViewerOf(gap).BoundsRect.Width(), 30);
    EXPECT_EQ(ViewerOf(wide).BoundsRect.Width(), 120);
}

TEST_F(ThemedItems, FontAdjustmentsWidenTheTextAndTellTheState) {
    SetCurrentTheme("OfficeXP");
    auto& plain = Add<TBarXItem>(u"Search keywords");
    auto& bold = Add<TBarXItem>(u"Search keywords");
    // Bold is set on the item, and the handler checks that the font it receives already has
    // fsBold.
    bold.FontSettings()->SetBold(tsTrue);
    std::vector<int> flags;
    bold.OnAdjustFont = [&](runtime::TObject* item, runtime::TObject* viewer, gui::TFont* font,
                            int state) {
        EXPECT_EQ(item, &bold);
        EXPECT_NE(dynamic_cast<TBarXItemViewer*>(viewer), nullptr);
        EXPECT_TRUE(font->Style().Contains(gui::fsBold));
        flags.push_back(state);
    };
    // Measuring calls OnAdjustFont, so the handler records flags during layout as well as during
    // painting.
    bar_->View().Relayout();
    // Both items have the same caption, so the greater width comes from the bold font.
    EXPECT_GT(ViewerOf(bold).BoundsRect.Width(), ViewerOf(plain).BoundsRect.Width());
    EXPECT_FALSE(flags.empty());
    // Painted disabled and checked, the handler hears 1 and 8.
    bold.SetEnabled(false);
    bold.SetChecked(true);
    flags.clear();
    auto shot = gui::testing::PaintControl(*bar_);
    ASSERT_FALSE(flags.empty());
    // The last call is checked because one paint can call the handler more than once; sfDisabled |
    // sfChecked is 1 | 8, or 9.
    EXPECT_EQ(flags.back(), sfDisabled | sfChecked);
}

TEST_F(ThemedItems, AHotButtonIsFilledInTheThemesColour) {
    SetCurrentTheme("OfficeXP");
    auto& button = Add<TBarXItem>(u"Search");
    TBarItemViewer& viewer = ViewerOf(button);
    const gui::TRect r = viewer.BoundsRect;
    // Three pixels in from the left edge and half way down: inside the fill, left of the caption.
    const gui::TPoint probe{r.Left + 3, r.Top + r.Height() / 2};
    auto cold = gui::testing::PaintControl(*bar_);
    // Selecting the viewer makes it hot without moving the mouse.
    bar_->View().Select(&viewer, true);
    auto hot = gui::testing::PaintControl(*bar_);
    TItemPaintState state;
    state.ViewType = bar_->ViewType();
    state.ItemOptions = ioToolbarStyle;
    state.Enabled = true;
    state.HoverKind = 2;
    const COLORREF fill = gui::ColorToRGB(CurrentTheme()->GetItemFillColor(state));
    const uint32_t expected = (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
    EXPECT_EQ(gui::testing::PixelAt(*hot, probe.X, probe.Y), expected);
    // The cold pixel differs, so the match comes from the hot state and not from the bar's own
    // fill.
    EXPECT_NE(gui::testing::PixelAt(*cold, probe.X, probe.Y), expected);
}

TEST_F(ThemedItems, MenuLinesAreAnImageHighAndEndTheirShortCutALineBeforeTheEdge) {
    SetCurrentTheme("OfficeXP");
    auto& project = Add<TBarXSubmenuItem>(u"&Project");
    auto& search = AddTo<TBarXItem>(project, u"Search");
    auto& help = AddTo<TBarXItem>(project, u"Online Help");
    help.SetShortCut(112);
    auto popup = Open(project);
    TBarView& view = popup->View();
    view.EnsureLayout();
    const TEdgeMargins m = CurrentTheme()->GetMarginSet(mkMenuItem);
    const gui::TRect plain = view.Find(&search)->BoundsRect;
    const gui::TRect line = view.Find(&help)->BoundsRect;
    // Even without an image, a menu line is at least as tall as a 16-pixel image plus the item
    // margins.
    EXPECT_GE(plain.Height(), 16 + m.TopHeight + m.BottomHeight);
    // The line with a shortcut is no taller than the plain one.
    EXPECT_EQ(line.Height(), plain.Height());

    auto shot = gui::testing::PaintControl(*popup);
    // Sampled two pixels inside the right edge at mid-height, where only the line's fill is drawn.
    const uint32_t fill = PixelAt(*shot, line.Right - 2, (line.Top + line.Bottom) / 2);
    // "F1" ends the text line's height (inside the margins) before the
    // right margin.
    const int right = line.Right - m.RightWidth - (line.Height() - m.TopHeight - m.BottomHeight);
    const int ink = RightmostInk(*shot, line, fill);
    EXPECT_LT(ink, right);
    EXPECT_GE(ink, right - 3);
    // The shortcut is drawn right-aligned: its ink starts about "F1"'s
    // width before that end, and the line without one has none there.
    const gui::TRect shortCut{right - 30, line.Top, right, line.Bottom};
    // Nothing is drawn between the shortcut's end and the line's right edge.
    EXPECT_EQ(RightmostInk(*shot, {right, line.Top, line.Right, line.Bottom}, fill), -1);
    // On the plain line, the 30 columns where the other line's shortcut sits hold no ink.
    EXPECT_EQ(RightmostInk(*shot, {shortCut.Left, plain.Top, shortCut.Right, plain.Bottom}, fill),
              -1);
}

TEST_F(ThemedItems, OnDrawImageTellsTheImagesRectangleShiftAndState) {
    auto& images = Images();
    auto& button = Add<TBarXItem>(u"");
    button.SetImagesComponent(&images);
    button.SetImageIndex(0);
    std::vector<TDrawnImage> drawn;
    button.OnDrawImage = [&](runtime::TObject* item, runtime::TObject* viewer, gui::TCanvas* canvas,
                             const TBarEventRect& r, const TBarEventPoint& offset, int flags) {
        EXPECT_EQ(item, &button);
        EXPECT_NE(dynamic_cast<TBarXItemViewer*>(viewer), nullptr);
        EXPECT_NE(canvas, nullptr);
        drawn.push_back({r, offset, flags});
    };
    // Taken before painting so the image rectangle can be compared with the viewer's bounds.
    const gui::TRect bounds = ViewerOf(button).BoundsRect;
    auto shot = gui::testing::PaintControl(*bar_);
    ASSERT_FALSE(drawn.empty());
    const TDrawnImage cold = drawn.back();
    EXPECT_EQ(cold.Flags, 0);
    // An enabled, unchecked, cold button reports flags 0 and no shift.
    EXPECT_EQ(cold.Offset, (gui::TPoint{0, 0}));
    EXPECT_EQ(cold.Rect.Width(), 16);
    EXPECT_EQ(cold.Rect.Height(), 16);
    // The image is centred on the button and drawn where the rectangle says.
    const int dx = bounds.Left - std::min(cold.Rect.Left, bounds.Left);
    EXPECT_LE(std::abs(cold.Rect.Left + cold.Rect.Right - bounds.Left - bounds.Right + 2 * dx), 1);
    // The button's centre pixel has the image's colour, so the image was drawn there.
    EXPECT_EQ(PixelAt(*shot, bounds.Left + (bounds.Width() / 2), bounds.Top + bounds.Height() / 2),
              Rgb(kProbeImage));

    // "Default" shifts a checked image by a pixel both ways.
    button.SetChecked(true);
    drawn.clear();
    shot = gui::testing::PaintControl(*bar_);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().Flags, sfChecked);
    EXPECT_EQ(drawn.back().Offset, (gui::TPoint{1, 1}));
    button.SetChecked(false);

    // Hot, and disabled.
    bar_->View().Select(&ViewerOf(button), true);
    drawn.clear();
    shot = gui::testing::PaintControl(*bar_);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().Flags, sfHot);
    EXPECT_EQ(drawn.back().Offset, (gui::TPoint{0, 0}));
    // Deselected before disabling, so the last paint reports sfDisabled alone.
    bar_->View().Select(nullptr, false);
    button.SetEnabled(false);
    drawn.clear();
    shot = gui::testing::PaintControl(*bar_);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().Flags, sfDisabled);
}

TEST_F(ThemedItems, ACheckedButtonIsFilledInTheThemesCheckedColour) {
    SetCurrentTheme("OfficeXP");
    auto& button = Add<TBarXItem>(u"Search");
    Add<TBarXItem>(u"Notes");
    const gui::TRect r = ViewerOf(button).BoundsRect;
    const gui::TPoint probe{r.Left + 3, r.Top + r.Height() / 2};
    // The colour the theme gives a checked, cold button, read before any painting.
    const uint32_t checked = ButtonFill(false, true, 0);
    auto cold = gui::testing::PaintControl(*bar_);
    EXPECT_NE(PixelAt(*cold, probe.X, probe.Y), checked);
    button.SetChecked(true);
    auto shot = gui::testing::PaintControl(*bar_);
    EXPECT_EQ(PixelAt(*shot, probe.X, probe.Y), checked);
    // Checked and hot takes the theme's colour for both.
    bar_->View().Select(&ViewerOf(button), true);
    shot = gui::testing::PaintControl(*bar_);
    EXPECT_EQ(PixelAt(*shot, probe.X, probe.Y), ButtonFill(false, true, 2));
}

TEST_F(ThemedItems, ASplitSubmenuTellsItsButtonPartFromItsArrow) {
    SetCurrentTheme("OfficeXP");
    auto& split = Add<TBarXSubmenuItem>(u"Search");
    split.SetDropdownCombo(true);
    AddTo<TBarXItem>(split, u"Search all");
    auto& plain = Add<TBarXSubmenuItem>(u"Options");
    AddTo<TBarXItem>(plain, u"Settings");
    TBarItemViewer& viewer = ViewerOf(split);
    const int width = viewer.BoundsRect.Width();
    // The arrow is taken to be the theme's integer metric 10 wide; with width 60 and arrow 12,
    // column 47 is in the button part and column 48 is not.
    const int arrow = CurrentTheme()->GetMetricInt(10);
    ASSERT_GT(width, arrow);
    EXPECT_TRUE(viewer.InButtonPart(0, 2));
    EXPECT_TRUE(viewer.InButtonPart(width - arrow - 1, 2));
    EXPECT_FALSE(viewer.InButtonPart(width - arrow, 2));
    // Without DropdownCombo no column counts as the button part.
    EXPECT_FALSE(ViewerOf(plain).InButtonPart(0, 2)) << "a plain submenu is all arrow";
}

TEST_F(ThemedItems, TheChevronGlyphIsTheThemes) {
    SetCurrentTheme("ChevronProbe");
    for (const char16_t* caption : {u"Add URL", u"Keywords", u"Notes", u"Search", u"Tweet"})
        Add<TBarXItem>(caption);
    // The narrow form leaves too little room for all five items, so the bar shows its chevron.
    form_->SetClientWidth(120);
    TBarItemViewer* chevron = nullptr;
    // The resize reaches the bar through messages, so the test pumps until the chevron has a shown
    // viewer with non-empty bounds.
    ASSERT_TRUE(PumpUntil([&] {
        bar_->View().EnsureLayout();
        chevron = bar_->View().Find(bar_->Chevron());
        return chevron != nullptr && chevron->Shown && !chevron->BoundsRect.IsEmpty();
    }));
    const gui::TRect r = chevron->BoundsRect;
    auto shot = gui::testing::PaintControl(*bar_);
    EXPECT_EQ(PixelAt(*shot, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), Rgb(kProbeGlyph));
}

TEST_F(ThemedItems, ABlankSeparatorOfSize30IsAGapWithoutALine) {
    SetCurrentTheme("OfficeXP");
    Add<TBarXItem>(u"Search");
    auto& gap = Add<TBarXSeparatorItem>(u"");
    gap.SetSize(30);
    gap.SetBlank(true);
    Add<TBarXItem>(u"Tweet");
    TBarItemViewer& viewer = ViewerOf(gap);
    TBarMeasureCanvasStub measure;
    int width = 0, height = 0;
    // With every text metric at zero, the blank separator measures 30 both ways, its Size.
    viewer.MeasureSize(measure, width, height);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 30);
    const gui::TRect r = viewer.BoundsRect;
    EXPECT_EQ(r.Width(), 30);
    // A blank gap shows only the view's own fill.
    const uint32_t fill = Rgb(CurrentTheme()->GetViewFillColor(bar_->ViewType()));
    auto blank = gui::testing::PaintControl(*bar_);
    EXPECT_TRUE(AllOf(*blank, r, fill));
    // A separator that is not blank draws its line there.
    gap.SetBlank(false);
    auto lined = gui::testing::PaintControl(*bar_);
    // The bounds are fetched again after the change before the line is looked for.
    EXPECT_FALSE(AllOf(*lined, ViewerOf(gap).BoundsRect, fill));
}

TEST_F(ThemedItems, TheChevronAndViewAreThemed) {
    // The bar supplies a themed chevron and view without the test adding them.
    EXPECT_NE(dynamic_cast<TBarXChevronItem*>(bar_->Chevron()), nullptr);
    EXPECT_NE(dynamic_cast<TBarXToolbarView*>(&bar_->View()), nullptr);
}

// A press and release on a button runs its OnClick once, after the loop
// has ended; while held the button is painted pushed and hot.
TEST_F(ThemedItems, APressAndReleaseOnAButtonRunsOnClickOnceAfterTheLoop) {
    SetCurrentTheme("OfficeXP");
    auto& images = Images();
    auto& button = Add<TBarXItem>(u"Search");
    button.SetImagesComponent(&images);
    button.SetImageIndex(0);
    Add<TBarXItem>(u"Notes");
    int clicks = 0;
    button.OnClick = [&](runtime::TObject*) {
        ++clicks;
        EXPECT_FALSE(bar_->View().HasTrackingFlag(tsTracking));
        EXPECT_EQ(GetCapture(), nullptr);
    };
    std::vector<int> flags;
    button.OnDrawImage = [&](runtime::TObject*, runtime::TObject*, gui::TCanvas*,
                             const TBarEventRect&, const TBarEventPoint&,
                             int state) { flags.push_back(state); };
    const gui::TRect r = ViewerOf(button).BoundsRect;
    // Right of the caption, where only the fill shows.
    const gui::TPoint probe{r.Right - 3, (r.Top + r.Bottom) / 2};
    // Pushed-and-hot must differ from hot alone, or the held pixel could not tell pushed from hot.
    const uint32_t pushed = ButtonFill(true, false, 2);
    ASSERT_NE(pushed, ButtonFill(false, false, 2));
    uint32_t held = 0;
    int heldFlags = -1;
    // The press lands three pixels in from the right edge; the first step waits until the loop
    // holds the button, then paints and records the pixel and flags, and the second step releases.
    Press(ScreenPointIn(bar_->View(), button, -3), {[&] {
                                                        if (!Held()) return false;
                                                        flags.clear();
                                                        auto shot =
                                                            gui::testing::PaintControl(*bar_);
                                                        held = PixelAt(*shot, probe.X, probe.Y);
                                                        if (!flags.empty())
                                                            heldFlags = flags.back();
                                                        EXPECT_EQ(clicks, 0);
                                                        return true;
                                                    },
                                                    [] {
                                                        SendButton(runtime::mbLeft, false);
                                                        return true;
                                                    }});
    EXPECT_EQ(held, pushed);
    EXPECT_EQ(heldFlags, sfHot | sfPushed);
    // The click arrives only after the loop ends, so the test pumps until it has run.
    ASSERT_TRUE(PumpUntil([&] { return clicks > 0; }));
    // One more pump, so a second click would be counted before the check.
    gui::testing::Pump();
    EXPECT_EQ(clicks, 1);
}

// A split submenu runs its OnClick from its button part and opens its
// popup from its arrow.
TEST_F(ThemedItems, ASplitSubmenuClicksFromItsButtonPartAndOpensFromItsArrow) {
    SetCurrentTheme("OfficeXP");
    auto& split = Add<TBarXSubmenuItem>(u"Search");
    split.SetDropdownCombo(true);
    auto& all = AddTo<TBarXItem>(split, u"Search all");
    int clicks = 0, allClicks = 0;
    split.OnClick = [&](runtime::TObject*) { ++clicks; };
    all.OnClick = [&](runtime::TObject*) { ++allClicks; };
    const auto release = [] {
        SendButton(runtime::mbLeft, false);
        return true;
    };
    // Three pixels from the left is in the button part: while held no popup opens, and the release
    // runs OnClick.
    Press(ScreenPointIn(bar_->View(), split, 3),
          {[&] { return Held() && OpenPopupView() == nullptr; }, release});
    ASSERT_TRUE(PumpUntil([&] { return clicks > 0; }));
    gui::testing::Pump();
    EXPECT_EQ(clicks, 1);

    bool opened = false;
    const gui::TPoint outside = form_->ClientToScreen({10, 200});
    // Two pixels from the right is on the arrow: the press opens the popup, the release leaves it
    // open, and a click outside closes it without a click on either item.
    Press(ScreenPointIn(bar_->View(), split, -2),
          {[&] { return opened = OpenPopupView() != nullptr; }, release,
           [&] {
               // A press outside the menu ends it.
               SendClick(outside);
               return true;
           }});
    EXPECT_TRUE(opened);
    gui::testing::Pump();
    // The split item's count is still the one click from its button part.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(allClicks, 0);
}

// On a menu bar a press on a submenu opens its popup joined to the entry,
// the release leaves it open, and a click on one of its items runs that
// item's OnClick once, after the menu has gone.
TEST_F(ThemedItems, AMenuBarSubmenuOpensOnAClickAndItsItemRunsOnClickOnce) {
    SetCurrentTheme("OfficeXP");
    // As a menu bar, the press opens the submenu, and the release does not close it.
    bar_->SetMenuBar(true);
    auto& project = Add<TBarXSubmenuItem>(u"&Project");
    AddTo<TBarXItem>(project, u"Add URL");
    auto& search = AddTo<TBarXItem>(project, u"Search");
    int clicks = 0;
    bool menuGone = false;
    search.OnClick = [&](runtime::TObject*) {
        ++clicks;
        menuGone = OpenPopupView() == nullptr && !bar_->View().HasTrackingFlag(tsTracking);
    };
    const gui::TRect entry = ScreenRectOf(project);
    gui::TRect popup;
    Press(ScreenPointIn(bar_->View(), project, 5),
          {[&] {
               TBarView* view = OpenPopupView();
               if (view == nullptr) return false;
               RECT r;
               GetWindowRect(dynamic_cast<TBarViewWindow&>(*view->Window()).Control().Handle(), &r);
               popup = gui::ToTRect(r);
               return true;
           },
           [] {
               SendButton(runtime::mbLeft, false);
               return true;
           },
           [&] {
               // Still open once the loop has taken the release (the loop
               // reads where the pointer is now, so the click must wait).
               TBarView* view = OpenPopupView();
               // The high word of GetQueueStatus(QS_MOUSEBUTTON) is nonzero while a mouse button
               // message is still waiting in the queue.
               if (view == nullptr || HIWORD(GetQueueStatus(QS_MOUSEBUTTON)) != 0) return false;
               SendClick(ScreenPointIn(*view, search, 10));
               return true;
           }});
    EXPECT_EQ(popup.Left, entry.Left);
    // Joined to the entry: the same left edge, one pixel above the entry's bottom.
    EXPECT_EQ(popup.Top, entry.Bottom - 1);
    ASSERT_TRUE(PumpUntil([&] { return clicks > 0; }));
    gui::testing::Pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(menuGone) << "OnClick ran while the menu was still open";
}

// A handler of the press that takes the release itself (its own message
// loop) leaves the button up before tracking starts: the press is then a
// click, not a button held until the next one.
TEST_F(ThemedItems, APressWhoseReleaseWasTakenBeforeTrackingIsAClick) {
    SetCurrentTheme("OfficeXP");
    auto& button = Add<TBarXItem>(u"Search");
    int clicks = 0;
    button.OnClick = [&](runtime::TObject*) { ++clicks; };
    // The handler sends the release and removes it from the queue itself, so the tool bar's loop
    // never receives a WM_LBUTTONUP.
    bar_->OnMouseDown = [](runtime::TObject*, runtime::TMouseButton, runtime::TShiftState, int,
                           int) {
        SendButton(runtime::mbLeft, false);
        MSG msg;
        while (!PeekMessageW(&msg, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE)) WaitMessage();
    };
    // Should the loop wait for a release all the same, the watchdog sends one.
    gui::testing::TModalScript watchdog(
        {[] { return false; }}, [] { SendButton(runtime::mbLeft, false); }, 3000);
    SendMouseMove(ScreenPointIn(bar_->View(), button, 5));
    SendButton(runtime::mbLeft, true);
    ASSERT_TRUE(PumpUntil([&] { return clicks > 0 || watchdog.Failed(); }));
    EXPECT_FALSE(watchdog.Failed()) << "the loop waited for a release";
    EXPECT_TRUE(PumpUntil([&] { return !bar_->View().HasTrackingFlag(tsTracking); }));
    gui::testing::Pump();
    EXPECT_EQ(clicks, 1);
    // The click leaves no window holding the mouse capture.
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
}  // namespace toolbar
