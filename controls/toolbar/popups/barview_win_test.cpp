// The toolbar library under Wine: shared hooks, deferred clicks, shortcut
// texts, actions, and views of item trees in a host window, painted in the
// classic look into 32-bit bitmaps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/toolbar/items/baractions_win.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/barview.h"
#include "controls/toolbar/popups/barchevron_testing.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "gui/actions.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/imagelist.h"
#include "gui/testing.h"
#include "runtime/objectstream.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace toolbar {
namespace {

// Repacks a COLORREF (0x00BBGGRR) as 0x00RRGGBB, the form PixelAt results are compared in: red
// 0x12, green 0x34, blue 0x56 give 0x123456.
uint32_t SysPx(int index) {
    const COLORREF v = GetSysColor(index);
    return uint32_t{GetRValue(v)} << 16 | uint32_t{GetGValue(v)} << 8 | GetBValue(v);
}

// Writes the bitmap as a PNG file in the build's binary directory under the given name; nothing in
// these tests reads the file back.
void SaveShot(const gui::TBitmap& bitmap, const char* name) {
    gui::testing::SavePng(bitmap, runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR "/") + name));
}

class BarWindowTest : public ::testing::Test {
  protected:
    // Layouts below name their classes as strings such as "TBarRootItem", so the item classes are
    // registered once before any test of the suite runs.
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        RegisterBarItemClasses();
    }
};

// ---- deferred clicks and shortcut texts -----------------------------------------------

TEST_F(BarWindowTest, DeferredClicksRunOnceAfterTheCurrentMessage) {
    runtime::TComponent owner(nullptr);
    auto& kept = runtime::NewComponent<TBarCustomItem>(owner);
    auto& freed = runtime::NewComponent<TBarCustomItem>(owner);
    int keptClicks = 0, freedClicks = 0;
    kept.OnClick = [&](runtime::TObject*) { ++keptClicks; };
    freed.OnClick = [&](runtime::TObject*) { ++freedClicks; };
    // Both clicks are only queued here; neither handler runs inside this call.
    PostDeferredClick(&kept, 1);
    PostDeferredClick(&freed, 1);
    EXPECT_NE(DeferredClickWindowHandle(), nullptr);
    EXPECT_EQ(keptClicks, 0);  // not while this message runs
    // Deleting an item after its click is queued must drop that click, so freedClicks stays 0
    // after the pump.
    delete &freed;
    gui::testing::Pump();
    EXPECT_EQ(keptClicks, 1);
    EXPECT_EQ(freedClicks, 0);
    // A second pump runs nothing new: each queued click runs once, and every slot is gone
    // afterwards.
    gui::testing::Pump();
    EXPECT_EQ(keptClicks, 1);
    EXPECT_EQ(DeferredClickSlotCount(), 0);
}

TEST_F(BarWindowTest, ShortCutTexts) {
    runtime::TComponent owner(nullptr);
    auto& item = runtime::NewComponent<TBarCustomItem>(owner);
    item.SetShortCut(VK_F1);
    EXPECT_EQ(item.ShortCutDisplayText(), u"F1");
    // Modifiers always show in the order Shift, Ctrl, Alt, whatever order they were combined in;
    // VK_DELETE shows as "Del".
    item.SetShortCut(gui::scCtrl | gui::scShift | gui::scAlt | 'X');
    EXPECT_EQ(item.ShortCutDisplayText(), u"Shift+Ctrl+Alt+X");
    item.SetShortCut(gui::scCtrl | VK_DELETE);
    EXPECT_EQ(item.ShortCutDisplayText(), u"Ctrl+Del");
}

TEST_F(BarWindowTest, TextWidthsAndTheirFailures) {
    gui::TBitmap bitmap;
    bitmap.SetSize(4, 4);
    HDC dc = bitmap.Canvas().Handle();
    const int file = WideTextWidth(dc, u"File", false);
    EXPECT_GT(file, 0);
    // With the flag true the accelerator "&" is not measured, so "&File" is as wide as "File". The
    // same flag turns a missing DC into an exception instead of 0.
    EXPECT_EQ(WideTextWidth(dc, u"&File", true), file);
    EXPECT_EQ(WideTextWidthOrRaise(dc, u"&File", true), file);
    EXPECT_EQ(AnsiTextWidth(dc, "&File", true), file);
    EXPECT_EQ(AnsiTextWidth(dc, "&File", false), WideTextWidth(dc, u"&File", false));
    // No DC to measure with: plain widths answer 0, the others raise.
    EXPECT_EQ(WideTextWidth(nullptr, u"File", false), 0);
    EXPECT_EQ(AnsiTextWidth(nullptr, "File", false), 0);
    EXPECT_THROW(WideTextWidth(nullptr, u"File", true), runtime::Exception);
    EXPECT_THROW(WideTextWidthOrRaise(nullptr, u"File", false), runtime::Exception);
    EXPECT_THROW(AnsiTextWidth(nullptr, "File", true), runtime::Exception);
}

// A control that paints only through WM_PAINT and prints through it.
class TPaintOnly : public gui::TWinControl {
  public:
    using gui::TWinControl::TWinControl;

  protected:
    // Moves the viewport origin by 3 and changes the text colour so the test can check that
    // printing restores both. The fill rectangle is shifted back by 3: on a 20x10 control it runs
    // from (-3,-3) to (17,7), covering device pixels 0..19 by 0..9.
    void PaintWindow(HDC dc) override {
        SetViewportOrgEx(dc, 3, 3, nullptr);
        SetTextColor(dc, RGB(1, 2, 3));
        RECT all{-3, -3, ClientWidth() - 3, ClientHeight() - 3};
        FillRect(dc, &all, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    void WndProc(gui::TMessage& msg) override {
        // WM_PRINTCLIENT is served through PrintClientByPaint, which the test checks paints
        // through PaintWindow into the given DC.
        if (msg.Msg == WM_PRINTCLIENT)
            PrintClientByPaint(*this, msg);
        else
            gui::TWinControl::WndProc(msg);
    }
};

TEST_F(BarWindowTest, PrintClientPaintsThroughWmPaintAndKeepsTheDcState) {
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 100, 100);
    auto* control = new TPaintOnly(&form);
    control->SetParent(&form);
    control->SetBounds(0, 0, 20, 10);
    control->HandleNeeded();
    gui::TBitmap bitmap;
    bitmap.SetSize(20, 10);
    HDC dc = bitmap.Canvas().Handle();
    // A known colour set before printing, to be found unchanged after it.
    SetTextColor(dc, RGB(9, 9, 9));
    SendMessageW(control->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // The bottom-right pixel is filled only if the shifted fill reached the whole client area.
    EXPECT_EQ(gui::testing::PixelAt(bitmap, 19, 9), SysPx(COLOR_HIGHLIGHT));
    POINT origin{};
    GetViewportOrgEx(dc, &origin);
    // The control's origin of 3 and its colour RGB(1,2,3) must not leak into the caller's DC.
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9));
}

// ---- actions ---------------------------------------------------------------------------

TEST_F(BarWindowTest, ItemsFollowTheirActions) {
    runtime::TComponent owner(nullptr);
    auto& action = runtime::NewComponent<gui::TAction>(owner);
    action.SetCaption("&Open");
    action.SetHint("Open|Opens a project");
    int executed = 0;
    action.OnExecute = [&](runtime::TObject*) { ++executed; };
    auto& item = runtime::NewComponent<TBarCustomItem>(owner);
    // Linking takes the action's caption and hint at once.
    item.SetAction(&action);
    EXPECT_EQ(item.Caption(), u"&Open");
    EXPECT_EQ(item.Hint(), u"Open|Opens a project");
    // Clicking the item runs the action's OnExecute.
    item.Click();
    EXPECT_EQ(executed, 1);

    // A caption set on the item is no longer linked: the action's next
    // caption is not written through the link, but the notice of the
    // action's change that follows every change gives the item all the
    // action's values again.
    item.SetCaption(u"&Mine");
    EXPECT_FALSE(item.IsActionLinked(lpCaption));
    action.SetCaption("&Other");
    EXPECT_EQ(item.Caption(), u"&Other");
    action.SetHint("Changed");
    EXPECT_EQ(item.Hint(), u"Changed");

    // The action's OnUpdate disables the item.
    action.OnUpdate = [&](runtime::TObject*) { action.SetEnabled(false); };
    // Runs the action's OnUpdate; the item's enabled state follows the action it sets.
    item.InitiateActionUpdate();
    EXPECT_FALSE(item.Enabled());

    // The hint hook may change the hint or hide it.
    runtime::TComponent viewOwner(nullptr);
    TBarCustomItem& root = runtime::NewComponent<TBarCustomItem>(owner);
    root.Add(&item);
    // No view window is given; the view is only needed for its viewers' hint texts.
    TBarView view(&viewOwner, nullptr, &root, nullptr, true, false, false);
    action.OnHint = [](std::string& hint, bool&) { hint += "!"; };
    // HintText(false) goes through the action's OnHint, which appends to the hint here.
    EXPECT_EQ(view.Viewers(0)->HintText(false), u"Changed!");
    action.OnHint = [](std::string&, bool& show) { show = false; };
    // An OnHint that clears show makes the hint text empty.
    EXPECT_EQ(view.Viewers(0)->HintText(false), u"");

    delete &action;
    // Deleting the action unlinks every item that used it.
    EXPECT_EQ(item.Action(), nullptr);
}

// The start of a layout of a root item named "Bar".
void WriteRootHeader(runtime::TWriter& w) {
    w.WriteSignature();
    w.WritePrefix(0, -1);
    w.WriteStr("TBarRootItem");
    w.WriteStr("Bar");
    // Ends the root's property list empty, so what the caller writes next are the root's children,
    // which the caller must close with one more list end.
    w.WriteListEnd();
}

TEST_F(BarWindowTest, ALayoutNamesTheActionAndImageListsOfItems) {
    runtime::TMemoryStream stream;
    {
        runtime::TWriter w(stream);
        WriteRootHeader(w);
        w.WritePrefix(0, -1);
        w.WriteStr("TBarCustomItem");
        w.WriteStr("Open");
        // Properties that refer to components are written as identifiers and resolved by name,
        // when read, among the components of the root being loaded.
        w.WriteStr("Action");
        w.WriteIdent("OpenAction");
        w.WriteStr("Images");
        w.WriteIdent("Images16");
        w.WriteStr("SubMenuImages");
        w.WriteIdent("Images16");
        // Closes Open's properties, then Open's empty child list, then the root's child list.
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
    }
    stream.SetPosition(0);
    // The action and image list are made and named inside loaded before reading, so "OpenAction"
    // and "Images16" can be found.
    TBarRootItem loaded(nullptr);
    auto& action = runtime::NewComponent<gui::TAction>(loaded);
    action.SetName("OpenAction");
    action.SetCaption("&Open");
    auto& images = runtime::NewComponent<gui::TImageList>(loaded);
    images.SetName("Images16");
    runtime::ReadComponentFromStream(stream, loaded);
    ASSERT_EQ(loaded.Count(), 1);
    TBarCustomItem* item = loaded.Items(0);
    EXPECT_EQ(item->Action(), &action);
    // The layout writes no caption; the item's caption comes from the linked action.
    EXPECT_EQ(item->Caption(), u"&Open");
    ASSERT_NE(item->Images(), nullptr);
    EXPECT_EQ(item->ImagesComponent(), &images);
    EXPECT_EQ(item->Images()->Width(), images.Width());
    EXPECT_EQ(item->SubMenuImagesComponent(), &images);

    // A list being destroyed is let go of by every item using it.
    delete &images;
    EXPECT_EQ(item->Images(), nullptr);
    EXPECT_EQ(item->SubMenuImages(), nullptr);
}

// ---- views in a host window -----------------------------------------------------------

// A window that shows a view, as toolbars and popups will.
class THost : public gui::TCustomControl {
  public:
    explicit THost(runtime::TComponent* owner) : gui::TCustomControl(owner) {}
    // The view window that the tests' views are given; it wraps this control, so timers,
    // invalidation and fonts go through it.
    TBarViewWindow Window{*this};
    TBarView* View = nullptr;

  protected:
    void Paint() override {
        HDC dc = Canvas().Handle();
        RECT all{0, 0, ClientWidth(), ClientHeight()};
        // Toolbar views get the button face as their background, and menus or a missing view get
        // the menu colour, the same colours the pixel checks expect around the items.
        FillRect(
            dc, &all,
            GetSysColorBrush(View != nullptr && View->IsToolbar() ? COLOR_BTNFACE : COLOR_MENU));
        if (View != nullptr) DrawViewers(*View, Canvas());
    }
};

using testing::TChevronItem;
using testing::TChevronView;

class BarViewWindowTest : public BarWindowTest {
  protected:
    void SetUp() override {
        // A fixed 11-pixel Tahoma font keeps layouts independent of the form's default font. The
        // handle is made before any view exists, since the view window ignores timers and
        // invalidation without one.
        form_.SetBounds(0, 0, 400, 300);
        host_ = new THost(&form_);
        host_->SetParent(&form_);
        host_->SetBounds(0, 0, 360, 240);
        gui::TFont font;
        font.SetName("Tahoma");
        font.SetHeight(-11);
        host_->Font()->Assign(&font);
        host_->HandleNeeded();
    }
    // The item is owned by owner_ and added under parent, or under the root when parent is null.
    TBarCustomItem& Add(const char16_t* caption, TBarCustomItem* parent = nullptr) {
        auto& item = runtime::NewComponent<TBarCustomItem>(owner_);
        item.SetCaption(caption);
        (parent != nullptr ? parent : root_)->Add(&item);
        return item;
    }
    TBarSeparatorItem& AddSeparator() {
        auto& item = runtime::NewComponent<TBarSeparatorItem>(owner_);
        root_->Add(&item);
        return item;
    }
    // The layout is made before painting so that the viewers' BoundsRect values read after this
    // call are final.
    std::unique_ptr<gui::TBitmap> Paint(TBarView& view) {
        host_->View = &view;
        view.EnsureLayout();
        return gui::testing::PaintControl(*host_);
    }

    gui::TForm form_{nullptr};
    THost* host_ = nullptr;
    runtime::TComponent owner_{nullptr};
    // Declared after owner_, which must already exist here because it owns the root.
    TBarCustomItem* root_ = &runtime::NewComponent<TBarRootItem>(owner_);
};

TEST_F(BarViewWindowTest, FollowsTheTreeAndPaintsToolbarButtons) {
    Add(u"&Open");
    TBarCustomItem& checked = Add(u"Check");
    checked.SetChecked(true);
    AddSeparator();
    TBarCustomItem& group = runtime::NewComponent<TBarCustomItem>(owner_);
    TBarCustomItem& link1 = Add(u"");
    link1.SetItemStyle(link1.ItemStyle() | styleInlineGroup);
    link1.SetLinkSubitems(&group);
    TBarCustomItem& link2 = Add(u"");
    link2.SetItemStyle(link2.ItemStyle() | styleInlineGroup);
    link2.SetLinkSubitems(&group);
    TBarCustomItem& arrow = Add(u"Arrow");
    arrow.SetItemStyle(arrow.ItemStyle() | styleSubmenu);
    arrow.SetOptions({tboDropdownArrow});
    arrow.SetEnabled(false);
    TBarView view(&owner_, nullptr, root_, &host_->Window, true, false, false);
    // Six viewers: Open, Check, the separator, each inline group link (still empty) and Arrow.
    EXPECT_EQ(view.ViewerCount(), 6);

    // An item put into the group shows at both places, at once.
    Add(u"Grouped", &group);
    // Each inline link shows the group's contents in its own place: Open 0, Check 1, separator 2,
    // link1 3, Grouped 4, link2 5, Grouped 6, Arrow 7.
    EXPECT_EQ(view.ViewerCount(), 8);
    EXPECT_TRUE(view.Validated());
    EXPECT_EQ(view.Viewers(4)->Item(), group.Items(0));
    EXPECT_EQ(view.Viewers(6)->Item(), group.Items(0));
    delete &link1;
    // link1 takes its own viewer and its copy of Grouped with it, leaving Open, Check, separator,
    // link2, Grouped, Arrow, so Arrow is now viewer 5.
    EXPECT_EQ(view.ViewerCount(), 6);

    auto shot = Paint(view);
    SaveShot(*shot, "toolbar_horizontal.png");
    // The separator's etched line: shadow then highlight, down its middle.
    const gui::TRect sep = view.Viewers(2)->BoundsRect;
    // The line is one pixel left of the middle. For example, a separator at Left 50 with Width 6
    // gives shadow at x 52 and highlight at x 53.
    const int sx = sep.Left + sep.Width() / 2 - 1;
    const int sy = (sep.Top + sep.Bottom) / 2;
    EXPECT_EQ(gui::testing::PixelAt(*shot, sx, sy), SysPx(COLOR_BTNSHADOW));
    EXPECT_EQ(gui::testing::PixelAt(*shot, sx + 1, sy), SysPx(COLOR_BTNHIGHLIGHT));
    // The checked button: a sunken frame and the dither inside it.
    const gui::TRect c = view.Viewers(1)->BoundsRect;
    EXPECT_EQ(gui::testing::PixelAt(*shot, c.Left, c.Top + 5), SysPx(COLOR_BTNSHADOW));
    // Neighbouring pixels of the dither alternate between face and highlight; which one comes
    // first depends on the brush origin, so either order passes.
    const uint32_t d1 = gui::testing::PixelAt(*shot, c.Left + 2, c.Top + 2);
    const uint32_t d2 = gui::testing::PixelAt(*shot, c.Left + 3, c.Top + 2);
    EXPECT_NE(d1, d2);
    EXPECT_TRUE((d1 == SysPx(COLOR_BTNFACE) && d2 == SysPx(COLOR_BTNHIGHLIGHT)) ||
                (d2 == SysPx(COLOR_BTNFACE) && d1 == SysPx(COLOR_BTNHIGHLIGHT)));
    // The disabled dropdown arrow is embossed: shadow, and highlight one
    // pixel lower and to the right.
    const gui::TRect a = view.Viewers(5)->BoundsRect;
    // A 5-pixel arrow centred in an 8-pixel column that starts 11 pixels from the right edge, on
    // the arrow's 3-row height. For example, Right 200 and Height 22 give ax 190 and ay Top+9.
    const int ax = a.Right - 11 + (8 - 5) / 2;
    const int ay = a.Top + (a.Height() - 3) / 2;
    EXPECT_EQ(gui::testing::PixelAt(*shot, ax, ay), SysPx(COLOR_BTNSHADOW));
    EXPECT_EQ(gui::testing::PixelAt(*shot, ax + 5, ay + 1), SysPx(COLOR_BTNHIGHLIGHT));

    // Deleting the group removes its viewer and its contents'.
    delete &link2;
    // Four viewers remain: Open, Check, the separator and Arrow.
    EXPECT_EQ(view.ViewerCount(), 4);
}

TEST_F(BarViewWindowTest, MenuLinesCheckMarksAndBullets) {
    // The text after the Tab is taken as the line's shortcut, not as part of its caption.
    Add(u"&New\tCtrl+N");
    TBarCustomItem& check = Add(u"&Check");
    check.SetChecked(true);
    TBarCustomItem& radio = Add(u"&Radio");
    radio.SetRadioItem(true);
    radio.SetChecked(true);
    AddSeparator();
    // Replaces the item's style entirely with a selectable submenu.
    Add(u"&Submenu").SetItemStyle(styleSelectable | styleSubmenu);
    TBarView view(&owner_, nullptr, root_, &host_->Window, false, false, false);
    auto shot = Paint(view);
    SaveShot(*shot, "toolbar_menu.png");

    // The check mark's stroke through the middle of the image column, and
    // the bullet's centre.
    const gui::TRect cr = view.Viewers(1)->BoundsRect;
    // The image column is as wide as a line is high. For example, with Height 17 and Top 17: cx 6
    // and cy 26, and the second check is 3 pixels up and to the right on the same stroke.
    const int cx = cr.Height() / 2 - 2, cy = cr.Top + cr.Height() / 2 + 1;
    EXPECT_EQ(gui::testing::PixelAt(*shot, cx, cy), SysPx(COLOR_BTNTEXT));
    EXPECT_EQ(gui::testing::PixelAt(*shot, cx + 3, cy - 3), SysPx(COLOR_BTNTEXT));
    const gui::TRect rr = view.Viewers(2)->BoundsRect;
    EXPECT_EQ(gui::testing::PixelAt(*shot, rr.Height() / 2, rr.Top + rr.Height() / 2),
              SysPx(COLOR_BTNTEXT));
    // Five pixels right of the bullet's centre is already the menu background.
    EXPECT_EQ(gui::testing::PixelAt(*shot, rr.Height() / 2 + 5, rr.Top + rr.Height() / 2),
              SysPx(COLOR_MENU));
    // The separator line, inset by 12.
    const gui::TRect sr = view.Viewers(3)->BoundsRect;
    const int sy = sr.Top + sr.Height() / 2 - 1;
    // x 20 lies inside the 12-pixel inset, while x 5 lies in the inset and keeps the menu colour.
    EXPECT_EQ(gui::testing::PixelAt(*shot, 20, sy), SysPx(COLOR_BTNSHADOW));
    EXPECT_EQ(gui::testing::PixelAt(*shot, 20, sy + 1), SysPx(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(gui::testing::PixelAt(*shot, 5, sy), SysPx(COLOR_MENU));
    // The shortcut text after the Tab is the line's shortcut.
    EXPECT_EQ(view.Viewers(0)->CaptionText(), u"&New");
    EXPECT_EQ(view.Viewers(0)->Item()->ShortCutDisplayText(), u"Ctrl+N");
    // "Ctrl+N" ends one line height before the right edge, and its last
    // column is the N's whole right stroke, not the foot of its diagonal
    // with the stroke cut off.
    const gui::TRect nr = view.Viewers(0)->BoundsRect;
    // For example, Right 360 and Height 17 give keysRight 343, so the scan runs over columns 331
    // to 359.
    const int keysRight = nr.Right - nr.Height();
    // Counts the rows of the line whose pixel at column x differs from the menu background.
    const auto inkRows = [&](int x) {
        int rows = 0;
        for (int y = nr.Top; y < nr.Bottom; ++y)
            if (gui::testing::PixelAt(*shot, x, y) != SysPx(COLOR_MENU)) ++rows;
        return rows;
    };
    int lastInk = -1;
    for (int x = keysRight - 12; x < nr.Right; ++x)
        if (inkRows(x) > 0) lastInk = x;
    EXPECT_GT(lastInk, keysRight - 12);
    EXPECT_LT(lastInk, keysRight);
    // Six or more inked rows in the last column means a full vertical stroke was drawn, not just a
    // clipped diagonal.
    EXPECT_GE(inkRows(lastInk), 6);
}

TEST_F(BarViewWindowTest, ChevronGlyphAndVerticalToolbar) {
    for (const char16_t* caption : {u"One", u"Two", u"Three", u"Four"}) Add(caption);
    TChevronItem chevron(nullptr);
    TChevronView view(&owner_, root_, &host_->Window, &chevron);
    view.SetChevron(90, 12);
    auto shot = Paint(view);
    // The last viewer is the chevron itself; the fourth item, "Four", must have moved into the
    // overflow.
    const TBarItemViewer* glyph = view.Viewers(view.ViewerCount() - 1);
    ASSERT_TRUE(glyph->Shown);
    EXPECT_TRUE(chevron.Enabled());
    EXPECT_TRUE(view.Viewers(3)->Overflowed);
    // Row CC of the double chevron: two set, two clear, two set.
    const int gx = glyph->BoundsRect.Left + 2, gy = glyph->BoundsRect.Top + 4;
    const uint32_t text = SysPx(COLOR_BTNTEXT), face = SysPx(COLOR_BTNFACE);
    EXPECT_EQ(gui::testing::PixelAt(*shot, gx, gy), text);
    EXPECT_EQ(gui::testing::PixelAt(*shot, gx + 1, gy), text);
    EXPECT_EQ(gui::testing::PixelAt(*shot, gx + 2, gy), face);
    EXPECT_EQ(gui::testing::PixelAt(*shot, gx + 4, gy), text);
    // Row 33 two rows down: its set bits moved two to the right.
    EXPECT_EQ(gui::testing::PixelAt(*shot, gx, gy + 2), face);
    EXPECT_EQ(gui::testing::PixelAt(*shot, gx + 2, gy + 2), text);

    // The same tree laid out as a vertical toolbar stacks its buttons and makes each taller than
    // it is wide.
    TBarView vertical(&owner_, nullptr, root_, &host_->Window, true, false, false);
    vertical.SetOrientation(boVertical);
    auto tall = Paint(vertical);
    SaveShot(*tall, "toolbar_vertical.png");
    EXPECT_GT(vertical.Viewers(1)->BoundsRect.Top, vertical.Viewers(0)->BoundsRect.Top);
    EXPECT_GT(vertical.Viewers(0)->BoundsRect.Height(), vertical.Viewers(0)->BoundsRect.Width());
}

TEST_F(BarViewWindowTest, ViewsShowTheirItemsInTheMenuFont) {
    gui::TFont large;
    large.SetName("Tahoma");
    large.SetHeight(-30);
    // A 30-pixel font on the host, so a line measured with it is taller than a menu-font line.
    host_->Font()->Assign(&large);
    Add(u"&Open");
    TBarView view(&owner_, nullptr, root_, &host_->Window, false, false, false);
    Paint(view);
    // Measured before InitMenuFont, with the font the view window gave at that point; the later
    // EXPECT_LT compares against it.
    const int windowFontLine = view.Viewers(0)->BoundsRect.Height();

    InitMenuFont();
    ASSERT_NE(MenuFont(), nullptr);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    // The menu font copies the face of the system's non-client menu font.
    EXPECT_EQ(std::wstring(MenuFont()->LogFont().lfFaceName),
              std::wstring(metrics.lfMenuFont.lfFaceName));
    EXPECT_EQ(&host_->Window.ViewFont(), MenuFont());
    // The old layout was measured with the old font; invalidating it makes Paint's EnsureLayout
    // measure again.
    view.InvalidateLayout();
    auto shot = Paint(view);
    // A menu line is the font's height, its external leading and 4.
    gui::TBitmap measure;
    measure.SetSize(1, 1);
    HDC dc = measure.Canvas().Handle();
    gui::TSelectObject useFont(dc, MenuFont()->Handle());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // For example, tmHeight 13 and tmExternalLeading 0 give a 17-pixel line.
    EXPECT_EQ(view.Viewers(0)->BoundsRect.Height(), tm.tmHeight + tm.tmExternalLeading + 4);
    EXPECT_LT(view.Viewers(0)->BoundsRect.Height(), windowFontLine);

    FreeMenuFont();
    EXPECT_EQ(MenuFont(), nullptr);
    // With the menu font freed, the view font falls back to the host's own font.
    EXPECT_EQ(&host_->Window.ViewFont(), host_->Font());
}

TEST_F(BarViewWindowTest, ItemsFromALayoutInEitherStringType) {
    runtime::TMemoryStream stream;
    {
        runtime::TWriter w(stream);
        WriteRootHeader(w);
        // Writes one item whose Caption and Hint are stored either as wide strings or as Ansi
        // strings, then closes its properties and its empty child list.
        auto item = [&](const char* name, bool wide, const std::u16string& caption,
                        const std::u16string& hint) {
            w.WritePrefix(0, -1);
            w.WriteStr("TBarCustomItem");
            w.WriteStr(name);
            w.WriteStr("Caption");
            if (wide)
                w.WriteWideString(caption);
            else
                w.WriteString(runtime::WideToAnsi(caption));
            w.WriteStr("Hint");
            if (wide)
                w.WriteWideString(hint);
            else
                w.WriteString(runtime::WideToAnsi(hint));
            w.WriteListEnd();
            w.WriteListEnd();
        };
        item("Wide", true, u"&\u0424\u0430\u0439\u043B", u"\u0424|long");
        // The Ansi form goes through WideToAnsi, so reading it back depends on the code page
        // holding these characters.
        item("Narrow", false, u"&Caf\u00E9", u"Caf\u00E9 hint");
        // Closes the root's child list.
        w.WriteListEnd();
    }
    stream.SetPosition(0);
    TBarRootItem loaded(nullptr);
    runtime::ReadComponentFromStream(stream, loaded);
    TBarView view(&owner_, nullptr, &loaded, &host_->Window, true, false, false);
    ASSERT_EQ(view.ViewerCount(), 2);
    EXPECT_EQ(view.Viewers(0)->CaptionText(), u"&\u0424\u0430\u0439\u043B");
    // HintText(false) keeps only the part of the hint before the '|'.
    EXPECT_EQ(view.Viewers(0)->HintText(false), u"\u0424");
    EXPECT_EQ(view.Viewers(1)->HintText(false), u"Caf\u00E9 hint");
    bool unique = false;
    EXPECT_EQ(view.FindAccelerator(nullptr, u'\u0444', unique, true), view.Viewers(0));
    EXPECT_TRUE(unique);
    auto shot = Paint(view);
    // Painting measured the non-ASCII caption to a real width, not to an empty one.
    EXPECT_GT(view.Viewers(0)->BoundsRect.Width(), 20);
}

}  // namespace
}  // namespace toolbar
