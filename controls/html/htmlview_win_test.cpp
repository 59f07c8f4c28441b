// The viewer control under Wine: a form read from a layout, pages loaded
// from strings and files, pixels painted through WM_PRINTCLIENT, and the
// scrolling and the mouse driven by messages. Timers are the test's own.
#include "controls/html/htmlview_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/common/timers_testing.h"
#include "controls/html/dither.h"
#include "controls/html/document_test_support.h"
#include "controls/html/htmlview_testing_win.h"
#include "controls/html/limits.h"
#include "gui/dibsection.h"
#include "gui/drag.h"
#include "gui/forms.h"
#include "gui/layout.h"
#include "gui/messages.h"
#include "gui/screen.h"
#include "gui/testing.h"
#include "runtime/component.h"
#include "runtime/exceptions.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/os/paths.h"
#include "runtime/strings.h"

namespace html {
namespace {

namespace gt = gui::testing;
using controls::common::TFakeTimers;
using controls::common::TTimersOverride;
using testing::TempFile;

constexpr char kLayout[] = R"(object ViewerForm: TForm
  Left = 40
  Top = 40
  Width = 420
  Height = 360
  Caption = 'Viewer'
  object View: ThtmlView
    Left = 0
    Top = 0
    Width = 400
    Height = 300
    DefBackground = clWhite
    BorderStyle = htSingle
    ScrollBars = ssVertical
    HistoryMaxCount = 5
  end
end
)";

// A page of n paragraphs, each with a name to find it by.
std::string LongPage(int paragraphs) {
    std::string page = "<html><body>";
    for (int i = 0; i < paragraphs; ++i)
        page += "<p><a name=\"p" + std::to_string(i) + "\">Paragraph " + std::to_string(i) +
                "</a> of the long page, with words enough to fill a line.</p>";
    return page + "</body></html>";
}

class HtmlView : public testing::ViewerFormTest {
  protected:
    HtmlView() : ViewerFormTest(kLayout) {}

    TPaintPanel& Panel() { return *view_->PaintPanel(); }
    int32_t YOff() { return view_->Document().YOff; }

    // What the panel paints, as a display list at its scroll position.
    TDisplayList Display() {
        TDisplayList list;
        view_->PaintDocument(list, Panel().ClientRect());
        return list;
    }
    std::unique_ptr<gui::TBitmap> Paint() { return gt::PaintControl(Panel()); }

    LRESULT SendMouse(UINT msg, int x, int y, WPARAM keys = 0) {
        return SendMessageW(Panel().Handle(), msg, keys,
                            MAKELPARAM(static_cast<short>(x), static_cast<short>(y)));
    }
    void SendKey(uint16_t key) {
        SendMessageW(view_->Handle(), WM_KEYDOWN, key, 0);
        SendMessageW(view_->Handle(), WM_KEYUP, key, 0xC0000000);
    }
    // The first text piece of the link to `url`.
    TDisplayItem LinkText(const std::string& text) {
        for (const TDisplayItem& item : Display().Items)
            if (item.What == TDisplayItem::Kind::Text && item.Text.find(text) != std::string::npos)
                return item;
        ADD_FAILURE() << "no text " << text;
        return {};
    }

    TFakeTimers timers_;
    TTimersOverride timersOverride_{timers_};
};

// ---- loading ------------------------------------------------------------------------

TEST_F(HtmlView, LoadingStringsAndFilesKeepsOrMovesThePosition) {
    const std::string first = TempFile("viewer_first.htm", LongPage(60));
    const std::string second = TempFile("viewer_second.htm", LongPage(50));
    view_->LoadFromFile(first);
    ASSERT_GT(view_->DocHeight(), Panel().Height());
    const int blocks = view_->Document().Count();

    // An empty text leaves the page.
    view_->LoadFromString("");
    EXPECT_EQ(view_->Document().Count(), blocks);

    view_->ScrollTo(400);
    EXPECT_EQ(YOff(), 400);
    // A missing file raises and keeps the page where it was.
    const std::string missing = first + ".gone.htm";
    try {
        view_->LoadFromFile(missing);
        ADD_FAILURE() << "no exception";
    } catch (const runtime::EInOutError& e) {
        EXPECT_EQ(std::string(e.Message()), "Can't locate file: " + missing);
    }
    EXPECT_EQ(view_->Document().Count(), blocks);
    EXPECT_EQ(YOff(), 400);

    // The same file keeps the position; another goes to the top, or to its
    // anchor.
    view_->LoadFromFile(first);
    EXPECT_EQ(YOff(), 400);
    view_->LoadFromFile(second);
    EXPECT_EQ(YOff(), 0);
    view_->LoadFromFile(first + "#p30");
    const int32_t atAnchor = YOff();
    EXPECT_GT(atAnchor, 0);
    view_->ScrollTo(0);
    EXPECT_TRUE(view_->PositionTo("#P30"));
    EXPECT_EQ(YOff(), atAnchor);
    // Every change of file went into the history, newest first.
    ASSERT_GE(view_->HistoryFiles().size(), 2u);
    EXPECT_TRUE(runtime::SameText(view_->HistoryFiles()[0], first));
}

// Plain text shows as written, a block a line, in the fixed-pitch face:
// markup, entities and comments stay text.
TEST_F(HtmlView, PlainTextLoadsALineABlockAsWritten) {
    const std::string text = "<b>not bold</b> &amp; <!-- kept -->\r\n  two  blanks\r\nlast";
    const std::string file = TempFile("viewer_plain.txt", text);
    for (int from = 0; from < 2; ++from) {
        SCOPED_TRACE(from == 0 ? "file" : "string");
        if (from == 0)
            view_->LoadFile(file, 1);
        else
            view_->LoadStringDoc(text, "", 1);
        EXPECT_EQ(view_->FileType(), 1);
        TSectionList native;
        ThlParser().ParseText(text, native);
        EXPECT_EQ(view_->Document().Count(), native.Count());
        std::string shown;
        for (const TDisplayItem& item : Display().Items)
            if (item.What == TDisplayItem::Kind::Text) {
                shown += item.Text + "|";
                EXPECT_TRUE(item.Font.Fixed) << item.Text;
                EXPECT_EQ(item.Font.Name, "Courier New") << item.Text;
            }
        EXPECT_EQ(shown, "<b>not bold</b> &amp; <!-- kept -->|  two  blanks|last|");
    }
}

TEST_F(HtmlView, MetaRefreshFiresAfterTheLoad) {
    int delay = -2;
    std::string url;
    int blocksWhenFired = -1;
    view_->OnMetaRefresh = [&](runtime::TObject*, int32_t d, const std::string& u) {
        delay = d;
        url = u;
        blocksWhenFired = view_->Document().Count();
    };
    view_->LoadFromString(
        "<html><head><meta http-equiv=\"Refresh\" content=\"0;url=next.htm\"></head>"
        "<body><p>Moving on</p></body></html>");
    EXPECT_EQ(delay, 1);
    EXPECT_EQ(url, "next.htm");
    EXPECT_GT(blocksWhenFired, 0);
}

TEST_F(HtmlView, ThePageLaysOutInsideThePanelWithTheNativeBlocks) {
    const std::string page =
        "<h1>News</h1><p>First paragraph with a <a href=\"http://example.com/\">link</a>.</p>"
        "<ul><li>one<li>two</ul><ol><li>first<li>second</ol><hr><center>Centred</center>" +
        LongPage(5);
    view_->LoadFromString(page);
    auto native = testing::BuildPage(page, 300);
    EXPECT_EQ(view_->Document().Count(), native->List.Count());
    int32_t lastY = INT_MIN;
    for (const auto& s : view_->Document().Sections) {
        EXPECT_GE(s->YValue, lastY);
        lastY = s->YValue;
    }
    for (const TDisplayItem& item : Display().Items) {
        if (item.What != TDisplayItem::Kind::Text) continue;
        EXPECT_GE(item.X, 0) << item.Text;
        EXPECT_LE(item.X + view_->Measure().Extent(item.Font, item.Text), Panel().Width())
            << item.Text;
    }
    // One font per descriptor, however often it is used.
    const size_t fonts = view_->Measure().FontCount();
    (void)Paint();
    EXPECT_EQ(view_->Measure().FontCount(), fonts);
}

// The GDI objects the process can still make: the platform's own count
// where it keeps one (Wine answers 0), else what is left before making
// another fails, found by making brushes until one fails.
int64_t GdiHeadroom() {
    if (const DWORD used = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); used != 0)
        return -int64_t{used};
    std::vector<gui::TBrushHandle> brushes;
    for (;;) {
        gui::TBrushHandle brush(CreateSolidBrush(RGB(1, 2, 3)));
        if (!brush) break;
        brushes.push_back(std::move(brush));
    }
    return static_cast<int64_t>(brushes.size());
}

TEST_F(HtmlView, ThousandsOfFacesKeepTheFontsBounded) {
    // Every FONT face is a font of its own; the viewer keeps the most
    // recently used few, so a page of thousands of them leaves the
    // process as many GDI objects as before, give or take those few.
    const int64_t before = GdiHeadroom();
    std::string page = "<p>";
    for (int i = 0; i < 2000; ++i)
        page += "<font face=\"Face " + std::to_string(i) + "\">w" + std::to_string(i) + "</font> ";
    view_->LoadFromString(page);
    (void)Paint();
    view_->ScrollTo(view_->DocHeight());
    (void)Paint();
    const int64_t after = GdiHeadroom();
    static_assert(TGdiMeasure::kMaxFonts <= 100);
    EXPECT_LE(before - after, 100 + 32);
    // The text the fonts were dropped from still measures and paints.
    view_->ScrollTo(0);
    EXPECT_GT(view_->Measure().Extent(LinkText("w0").Font, "w0"), 0);
    const auto shown = Paint();
    int ink = 0;
    for (int y = 0; y < shown->Height(); ++y)
        for (int x = 0; x < shown->Width(); ++x) ink += gt::PixelAt(*shown, x, y) == 0x000000;
    EXPECT_GT(ink, 100);
}

// ---- events -------------------------------------------------------------------------

// Scripts reach OnScript, include comments OnInclude (whose text is read in
// the comment's place, at most 16 MB of it); without handlers both are read
// past.
TEST_F(HtmlView, ScriptsAndIncludesReachTheirHandlers) {
    const std::string page =
        "<p>before</p><!--#insert file=\"part.htm\" mode=\"x\" -->"
        "<script name=\"s1\" language=\"JavaScript\">var a = 1 < 2;</script><p>after</p>";
    const auto shown = [&] {
        std::string text;
        for (const TDisplayItem& item : Display().Items)
            if (item.What == TDisplayItem::Kind::Text) text += item.Text + "|";
        return text;
    };
    view_->LoadFromString(page);
    EXPECT_EQ(shown(), "before|after|");

    std::vector<std::string> scripts, includes;
    view_->OnScript = [&](runtime::TObject* sender, const std::string& name,
                          const std::string& language, const std::string& script) {
        EXPECT_EQ(sender, view_);
        scripts.push_back(name + "/" + language + "/" + script);
    };
    std::string included = "<p>included</p>";
    view_->OnInclude = [&](runtime::TObject* sender, const std::string& command,
                           runtime::TStrings* params, std::string& text) {
        EXPECT_EQ(sender, view_);
        includes.push_back(command + ":" + runtime::Trim(params->Text()));
        text = included;
    };
    view_->LoadFromString(page);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], "s1/JavaScript/var a = 1 < 2;");
    ASSERT_EQ(includes.size(), 1u);
    EXPECT_EQ(includes[0], "insert:FILE=\"part.htm\"\r\nMODE=\"x\"");
    EXPECT_EQ(shown(), "before|included|after|");

    // Blanks fold to one, so only what lies past the cap could show.
    included = "<p>head" + std::string(kMaxIncludeText, ' ') + "tail</p>";
    view_->LoadFromString(page);
    const std::string text = shown();
    EXPECT_NE(text.find("head"), std::string::npos);
    EXPECT_EQ(text.find("tail"), std::string::npos);
}

// A right click reports the link, the image and the point inside it, and
// the word under the mouse; an image button reports its ONCLICK text and
// submits its form with the click point.
TEST_F(HtmlView, RightClicksAndObjectClicksReportWhatIsUnderTheMouse) {
    view_->LoadFromString(
        "<p><a href=\"x.htm\" target=\"side\">linked words</a> plain text "
        "<img src=\"none.gif\" width=\"40\" height=\"30\"></p>"
        "<form action=\"go.cgi\" method=\"post\"><input type=\"hidden\" name=\"h\" value=\"v\">"
        "<input type=\"image\" name=\"btn\" src=\"b.gif\" width=\"40\" height=\"30\" "
        "onclick=\"doIt()\"></form>");
    std::vector<std::string> clicks;
    view_->OnRightClick = [&](runtime::TObject* sender, TRightClickParameters* p) {
        EXPECT_EQ(sender, view_);
        clicks.push_back(p->URL + "|" + p->Target + "|" + p->ClickWord + "|" +
                         (p->Image ? std::to_string(p->ImageX) + "," + std::to_string(p->ImageY)
                                   : std::string("-")));
    };
    const TDisplayItem link = LinkText("linked");
    SendMouse(WM_RBUTTONDOWN, link.X + 3, link.Y - 3, MK_RBUTTON);
    SendMouse(WM_RBUTTONUP, link.X + 3, link.Y - 3);
    const TDisplayItem plain = LinkText("plain");
    SendMouse(WM_RBUTTONDOWN, plain.X + 3, plain.Y - 3, MK_RBUTTON);
    SendMouse(WM_RBUTTONUP, plain.X + 3, plain.Y - 3);
    // Pictures that cannot be had show a stock picture 4 pixels inside
    // their box.
    constexpr int kInset = 4;
    std::vector<TDisplayItem> images;
    for (const TDisplayItem& item : Display().Items)
        if (item.What == TDisplayItem::Kind::Image) images.push_back(item);
    ASSERT_EQ(images.size(), 2u);
    SendMouse(WM_RBUTTONDOWN, images[0].X + 7 - kInset, images[0].Y + 5 - kInset, MK_RBUTTON);
    SendMouse(WM_RBUTTONUP, images[0].X + 7 - kInset, images[0].Y + 5 - kInset);
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0], "x.htm|side|linked|-");
    EXPECT_EQ(clicks[1], "||plain|-");
    EXPECT_EQ(clicks[2], "|||7,5");

    std::vector<std::string> objects;
    view_->OnObjectClick = [&](runtime::TObject* sender, TFloatingObj* object,
                               const std::string& onClick) {
        EXPECT_EQ(sender, view_);
        EXPECT_NE(object, nullptr);
        objects.push_back(onClick);
    };
    std::vector<std::string> submitted;
    view_->OnFormSubmit = [&](runtime::TObject*, const std::string& action, const std::string&,
                              const std::string&, const std::string& method,
                              runtime::TStringList* results) {
        submitted.push_back(action + " " + method + " " + runtime::Trim(results->Text()));
        delete results;
    };
    const int bx = images[1].X + 9 - kInset, by = images[1].Y + 4 - kInset;
    SendMouse(WM_MOUSEMOVE, bx, by);
    EXPECT_EQ(Panel().Cursor(), crHtmlHand);
    SendMouse(WM_LBUTTONDOWN, bx, by, MK_LBUTTON);
    SendMouse(WM_LBUTTONUP, bx, by);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0], "doIt()");
    EXPECT_TRUE(submitted.empty());  // posted, delivered from the message loop
    gt::Pump();
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0], "go.cgi post h=v\r\nbtn.x=9\r\nbtn.y=4");
}

// Drags over the paint panel ask the viewer's handlers, with the viewer as
// sender and panel coordinates.
TEST_F(HtmlView, DragsOverThePanelAreTheViewers) {
    view_->LoadFromString(LongPage(5));
    gui::TDragObject source;
    POINT at{30, 40};
    ClientToScreen(Panel().Handle(), &at);
    gui::TDragRec drag;
    drag.Source = &source;
    drag.Pos = {at.x, at.y};
    const auto send = [&](gui::TDragMessage message) {
        return SendMessageW(Panel().Handle(), gui::CM_DRAG, message,
                            reinterpret_cast<LPARAM>(&drag));
    };
    EXPECT_EQ(send(gui::dmDragEnter), 0);  // no handler: refused

    std::vector<std::string> log;
    view_->OnDragOver = [&](runtime::TObject* sender, runtime::TObject* from, int x, int y,
                            gui::TDragState state, bool& accept) {
        EXPECT_EQ(sender, view_);
        EXPECT_EQ(from, &source);
        EXPECT_TRUE(accept);
        log.push_back("over " + std::to_string(state) + " " + std::to_string(x) + "," +
                      std::to_string(y));
        accept = state == gui::dsDragMove;
    };
    view_->OnDragDrop = [&](runtime::TObject* sender, runtime::TObject* from, int x, int y) {
        EXPECT_EQ(sender, view_);
        EXPECT_EQ(from, &source);
        log.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
    };
    EXPECT_EQ(send(gui::dmDragEnter), 0);
    EXPECT_EQ(send(gui::dmDragMove), 1);
    send(gui::dmDragDrop);
    EXPECT_EQ(log, (std::vector<std::string>{"over 0 30,40", "over 2 30,40", "drop 30,40"}));
}

// Margins and images changed on a page lay it out again under the
// hourglass (margins with OnProcessing around it); a font change does not.
TEST_F(HtmlView, LayoutsAUserWaitsForShowTheHourglass) {
    const gui::TCursor idle = gui::Screen->Cursor();
    const auto state = [&] { return gui::Screen->Cursor() == gui::crHourGlass ? "busy" : "idle"; };
    view_->SetViewImages(false);
    view_->LoadFromString("<body background=\"bg.gif\">" + LongPage(20));
    std::vector<std::string> log;
    view_->OnProcessing = [&](runtime::TObject*, bool on) {
        log.push_back(std::string(on ? "on " : "off ") + state());
    };
    view_->SetMarginWidth(30);
    view_->SetMarginHeight(12);
    EXPECT_EQ(log, (std::vector<std::string>{"on busy", "off busy", "on busy", "off busy"}));
    EXPECT_EQ(gui::Screen->Cursor(), idle);
    log.clear();
    view_->SetDefFontSize(14);
    EXPECT_TRUE(log.empty());

    std::vector<std::string> requests;
    view_->Document().OnImageRequest = [&](std::string_view name, std::string&) {
        requests.push_back(std::string(name) + " " + state());
        return TSectionList::TImageRequest::None;
    };
    view_->SetViewImages(true);
    EXPECT_EQ(requests, std::vector<std::string>{"bg.gif busy"});
    EXPECT_EQ(gui::Screen->Cursor(), idle);
}

// A panel too large for its off-screen bitmap paints straight into the
// device context it is given.
TEST_F(HtmlView, APanelTooLargeForItsBitmapPaintsDirectly) {
    view_->LoadFromString(LongPage(10));
    constexpr int kHuge = 40000;
    ASSERT_FALSE(gui::TDibSection(kHuge, kHuge)) << "the bitmap must fail for this test";
    Panel().SetBounds(1, 1, kHuge, kHuge);
    gui::TDibSection target(300, 200);
    ASSERT_TRUE(target);
    std::fill(target.Pixels(), target.Pixels() + 300 * 200, 0x00FF00u);
    SendMessageW(Panel().Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target.DC()),
                 PRF_CLIENT);
    GdiFlush();
    int white = 0, ink = 0;
    for (int i = 0; i < 300 * 200; ++i) {
        const uint32_t pixel = target.Pixels()[i] & 0xFFFFFF;
        white += pixel == 0xFFFFFF;
        ink += pixel == 0x000000;
    }
    EXPECT_GT(white, 300 * 200 / 2);
    EXPECT_GT(ink, 100);
}

// ---- pixels -------------------------------------------------------------------------

TEST_F(HtmlView, BulletsRulesLinksAndSelectionPaintInTheirColours) {
    view_->LoadFromString(
        "<ul><li>first<ul><li>second<ul><li>third</ul></ul></ul>"
        "<hr><p><a href=\"x.htm\">underlined link</a> and plain words here</p>");
    const TDisplayList display = Display();
    auto bitmap = Paint();
    // Discs by level: navy, maroon, red.
    const uint32_t discColours[] = {0x000080, 0x800000, 0xFF0000};
    int disc = 0;
    for (const TDisplayItem& item : display.Items) {
        if (item.What != TDisplayItem::Kind::Disc) continue;
        ASSERT_LT(disc, 3);
        EXPECT_EQ(gt::PixelAt(*bitmap, (item.X + item.X2) / 2, (item.Y + item.Y2) / 2),
                  discColours[disc])
            << "level " << disc + 1;
        ++disc;
    }
    EXPECT_EQ(disc, 3);
    // The rule's groove: shadow above, silver below, on white.
    int lines = 0;
    for (const TDisplayItem& item : display.Items) {
        if (item.What != TDisplayItem::Kind::Line || item.Y != item.Y2) continue;
        const COLORREF c = lines == 0 ? GetSysColor(COLOR_BTNSHADOW) : RGB(192, 192, 192);
        const uint32_t rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        EXPECT_EQ(gt::PixelAt(*bitmap, (item.X + item.X2) / 2, item.Y), rgb) << "edge " << lines;
        ++lines;
    }
    EXPECT_EQ(lines, 2);
    // The link's underline in the hot-spot colour, below its baseline.
    const TDisplayItem link = LinkText("underlined");
    bool underline = false;
    for (int y = link.Y; y < link.Y + 5 && !underline; ++y)
        underline = gt::PixelAt(*bitmap, link.X + 3, y) == 0x0000FF;
    EXPECT_TRUE(underline);

    // A selection paints the text's colour as its background.
    const TFontMetrics m = view_->Measure().Metrics(link.Font);
    view_->Document().SelB = 0;
    view_->Document().SelE = 200;
    bitmap = Paint();
    const TDisplayItem plain = LinkText("plain");
    const int top = plain.Y - (m.Height - m.Descent);
    EXPECT_EQ(gt::PixelAt(*bitmap, plain.X + 1, top), 0x000000);
}

// On a screen of 256 colours the viewer paints through the display
// palette; on others it has none. Under Wine the screen has more, so the
// depth is given.
TEST_F(HtmlView, OnAScreenOf256ColoursTheViewerUsesTheDisplayPalette) {
    struct TRestore {
        ~TRestore() { InitDisplayPalette(); }
    } restore;
    view_->LoadFromString("<ul><li>first<ul><li>second</ul></ul><hr><p>text</p>");
    const auto painted = [&] {
        auto bitmap = Paint();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x) pixels.push_back(gt::PixelAt(*bitmap, x, y));
        return pixels;
    };
    const std::vector<uint32_t> truecolour = painted();
    // Asking invalidates the control either way.
    const auto asked = [&] {
        ValidateRect(Panel().Handle(), nullptr);
        const HPALETTE palette = view_->PaletteQuery();
        RECT r{};
        EXPECT_TRUE(GetUpdateRect(Panel().Handle(), &r, FALSE));
        return palette;
    };
    for (const int bits : {32, 24, 16, 4}) {
        InitDisplayPalette(bits);
        EXPECT_EQ(asked(), nullptr) << bits;
    }

    InitDisplayPalette(8);
    const HPALETTE palette = asked();
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(DisplayPalette(), nullptr);
    PALETTEENTRY entries[256]{};
    ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 256u);
    for (int i = 0; i < 256; ++i) {
        const TPaletteEntry& e = (*DisplayPalette())[static_cast<size_t>(i)];
        EXPECT_EQ((TPaletteEntry{entries[i].peRed, entries[i].peGreen, entries[i].peBlue, 0}), e)
            << i;
    }
    EXPECT_EQ(view_->PaletteQuery(), palette);  // made once
    // The page paints the same through it, and the device context handed
    // in gets its own palette back.
    EXPECT_EQ(painted(), truecolour);
    gui::TDibSection target(50, 50);
    const HGDIOBJ before = GetCurrentObject(target.DC(), OBJ_PAL);
    SendMessageW(Panel().Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target.DC()),
                 PRF_CLIENT);
    EXPECT_EQ(GetCurrentObject(target.DC(), OBJ_PAL), before);
}

// ---- scrolling ----------------------------------------------------------------------

TEST_F(HtmlView, ScrollBarsFollowTheStyleAndTheDocument) {
    const int b = GetSystemMetrics(SM_CXVSCROLL);
    struct Case {
        gui::TScrollStyle style;
        bool showV;
        bool longPage;
        bool vShown, vEnabled;
        int panelWidth;
    } cases[] = {
        {gui::ssVertical, false, false, false, false, 398},
        {gui::ssVertical, true, false, true, false, 398 - b},
        {gui::ssVertical, false, true, true, true, 398 - b},
        {gui::ssBoth, false, true, true, true, 398 - b},
        {gui::ssNone, false, true, false, false, 398},
    };
    for (const Case& c : cases) {
        view_->SetScrollBars(c.style);
        view_->SethtOptions(c.showV ? ThtOptions{htShowVScroll} : ThtOptions{});
        view_->LoadFromString(c.longPage ? LongPage(40) : "<p>Short</p>");
        gt::Pump();
        SCOPED_TRACE(std::to_string(c.style) + (c.showV ? " showV" : "") +
                     (c.longPage ? " long" : " short"));
        EXPECT_EQ(view_->VScrollBar()->Visible(), c.vShown);
        EXPECT_EQ(view_->VScrollBar()->Enabled(), c.vEnabled);
        EXPECT_FALSE(view_->HScrollBar()->Visible());
        EXPECT_EQ(Panel().Width(), c.panelWidth);
        EXPECT_EQ(Panel().Height(), 298);
    }
}

// Under Wine the themed bar's paint costs more than the page's whole first
// paint: the bars draw plain.
TEST_F(HtmlView, TheBarsDrawWithoutVisualStyles) {
    view_->LoadFromString(LongPage(40));
    gt::Pump();
    ASSERT_TRUE(view_->VScrollBar()->Visible());
    const runtime::os::TModuleHandle uxtheme(LoadLibraryW(L"uxtheme.dll"));
    ASSERT_TRUE(uxtheme);
    using GetWindowThemeFn = HANDLE(WINAPI*)(HWND);
    const auto windowTheme = reinterpret_cast<GetWindowThemeFn>(
        reinterpret_cast<void*>(GetProcAddress(uxtheme.Get(), "GetWindowTheme")));
    ASSERT_NE(windowTheme, nullptr);
    EXPECT_EQ(windowTheme(view_->VScrollBar()->Handle()), nullptr);
    EXPECT_EQ(windowTheme(view_->HScrollBar()->Handle()), nullptr);
    // A scroll bar of the class library keeps its styles (the check sees
    // them).
    auto* themed = new gui::TScrollBar(view_);
    themed->SetParent(view_);
    EXPECT_NE(windowTheme(themed->Handle()), nullptr);
    delete themed;
}

TEST_F(HtmlView, KeysWheelAndBarClampToTheEnd) {
    view_->LoadFromString(LongPage(40));
    const int32_t end = view_->DocHeight() - Panel().Height();
    ASSERT_GT(end, 600);
    view_->SetFocus();
    SendKey(VK_NEXT);
    EXPECT_EQ(YOff(), Panel().Height() - 16);
    SendKey(VK_DOWN);
    EXPECT_EQ(YOff(), Panel().Height());
    SendKey(VK_UP);
    EXPECT_EQ(YOff(), Panel().Height() - 16);
    SendKey(VK_END);
    EXPECT_EQ(YOff(), end);
    SendKey(VK_NEXT);
    EXPECT_EQ(YOff(), end);
    SendKey(VK_HOME);
    EXPECT_EQ(YOff(), 0);

    // A wheel notch scrolls 60 and stops at the same end.
    gt::Wheel(*view_, -120);
    EXPECT_EQ(YOff(), 60);
    view_->ScrollTo(end - 10);
    gt::Wheel(*view_, -120);
    EXPECT_EQ(YOff(), end);
    gt::Wheel(*view_, 120 * 100);
    EXPECT_EQ(YOff(), 0);

    // The bar's own requests.
    const HWND bar = view_->VScrollBar()->Handle();
    SendMessageW(view_->Handle(), WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(YOff(), 16);
    SendMessageW(view_->Handle(), WM_VSCROLL, SB_PAGEDOWN, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(YOff(), 16 + Panel().Height() - 16);
    SendMessageW(view_->Handle(), WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(YOff(), end);
    EXPECT_EQ(view_->VScrollBar()->Position32(), end);
    // The platform's bar has the position and paints it with the next
    // update, not at once.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), end);
    ValidateRect(bar, nullptr);
    SendKey(VK_PRIOR);
    RECT dirty{};
    EXPECT_TRUE(GetUpdateRect(bar, &dirty, FALSE));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), end - (Panel().Height() - 16));
    SendKey(VK_END);
    view_->ScrollTo(end + 500);
    EXPECT_EQ(YOff(), end);
}

TEST_F(HtmlView, MiddleButtonModeScrollsByTheDistanceFromItsStart) {
    view_->LoadFromString(LongPage(40));
    SendMouse(WM_MBUTTONDOWN, 100, 100, MK_MBUTTON);
    SendMouse(WM_MBUTTONUP, 100, 100);
    ASSERT_TRUE(view_->MiddleScrollMode());
    EXPECT_EQ(Panel().Cursor(), crHtmlUpDown);
    SendMouse(WM_MOUSEMOVE, 100, 115);
    EXPECT_FALSE(timers_.Running(view_->AutoScrollTimerId()));

    SendMouse(WM_MOUSEMOVE, 100, 130);
    ASSERT_TRUE(timers_.Running(view_->AutoScrollTimerId()));
    EXPECT_EQ(timers_.Interval(view_->AutoScrollTimerId()), 100);
    timers_.Fire(view_->AutoScrollTimerId());
    EXPECT_EQ(YOff(), 8);
    EXPECT_EQ(Panel().Cursor(), crHtmlDownOnly);
    SendMouse(WM_MOUSEMOVE, 100, 170);
    timers_.Fire(view_->AutoScrollTimerId());
    EXPECT_EQ(YOff(), 40);
    SendMouse(WM_MOUSEMOVE, 100, 70);
    timers_.Fire(view_->AutoScrollTimerId());
    EXPECT_EQ(YOff(), 32);
    EXPECT_EQ(Panel().Cursor(), crHtmlUpOnly);
    // Back near the start the scrolling stops; the mode goes on.
    SendMouse(WM_MOUSEMOVE, 100, 95);
    timers_.Fire(view_->AutoScrollTimerId());
    EXPECT_FALSE(timers_.Running(view_->AutoScrollTimerId()));
    EXPECT_EQ(Panel().Cursor(), crHtmlUpDown);

    // A key ends it.
    SendKey(VK_SHIFT);
    EXPECT_FALSE(view_->MiddleScrollMode());
    // So does the next click.
    SendMouse(WM_MBUTTONDOWN, 100, 100, MK_MBUTTON);
    SendMouse(WM_MBUTTONUP, 100, 100);
    ASSERT_TRUE(view_->MiddleScrollMode());
    SendMouse(WM_LBUTTONDOWN, 100, 100, MK_LBUTTON);
    SendMouse(WM_LBUTTONUP, 100, 100);
    EXPECT_FALSE(view_->MiddleScrollMode());
}

TEST_F(HtmlView, ASelectionDraggedBelowThePanelScrollsDown) {
    view_->LoadFromString(LongPage(40));
    SendMouse(WM_LBUTTONDOWN, 30, 20, MK_LBUTTON);
    SendMouse(WM_MOUSEMOVE, 60, Panel().Height() + 5, MK_LBUTTON);
    ASSERT_TRUE(timers_.Running(view_->AutoScrollTimerId()));
    timers_.Fire(view_->AutoScrollTimerId());
    EXPECT_EQ(YOff(), 16);
    SendMouse(WM_MOUSEMOVE, 60, Panel().Height() + 30, MK_LBUTTON);
    timers_.Fire(view_->AutoScrollTimerId());
    EXPECT_EQ(YOff(), 16 + 128);
    EXPECT_GT(view_->SelLength(), 0);
    SendMouse(WM_LBUTTONUP, 60, Panel().Height() + 30);
    EXPECT_FALSE(timers_.Running(view_->AutoScrollTimerId()));
    // A load while nothing runs any more frees nothing a timer holds.
    view_->LoadFromString("<p>Other</p>");
    EXPECT_EQ(YOff(), 0);
}

TEST_F(HtmlView, AResizeKeepsThePosition) {
    view_->LoadFromString(LongPage(60));
    view_->LoadFromString(LongPage(60));
    view_->ScrollTo(700);
    const ThtmlView::TPosition before = view_->PositionNow();
    view_->SetWidth(320);
    gt::Pump();
    EXPECT_EQ(view_->PositionNow(), before);
    view_->SetWidth(400);
    gt::Pump();
    EXPECT_EQ(view_->PositionNow(), before);
}

// ---- links --------------------------------------------------------------------------

TEST_F(HtmlView, LinksReportHoverAndClicksAndAnchorsScroll) {
    view_->LoadFromString(
        "<p><a href=\"http://www.example.com/news?id=5\">news link</a></p>"
        "<p><a href=\"#end\">to the end</a></p>" +
        LongPage(40) + "<p><a name=\"end\">The end</a></p>");
    std::vector<std::string> covered, clicked;
    view_->OnHotSpotCovered = [&](runtime::TObject*, const std::string& src) {
        covered.push_back(src);
    };
    view_->OnHotSpotClick = [&](runtime::TObject*, const std::string& src, bool& handled) {
        clicked.push_back(src);
        handled = src.starts_with("http:");
    };
    const TDisplayItem link = LinkText("news");
    const int x = link.X + 5, y = link.Y - 3;
    SendMouse(WM_MOUSEMOVE, x, y);
    ASSERT_EQ(covered.size(), 1u);
    EXPECT_EQ(covered[0], "http://www.example.com/news?id=5");
    EXPECT_EQ(Panel().Cursor(), crHtmlHand);
    ASSERT_TRUE(timers_.Running(view_->OverTimerId()));
    EXPECT_EQ(timers_.Interval(view_->OverTimerId()), 200);
    // Still over the panel: the timer keeps the link.
    timers_.Fire(view_->OverTimerId());
    EXPECT_EQ(view_->URL(), "http://www.example.com/news?id=5");
    SendMouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SendMouse(WM_LBUTTONUP, x, y);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], "http://www.example.com/news?id=5");
    EXPECT_GT(view_->Document().Count(), 40);

    // Leaving: the next tick clears it.
    SendMessageW(Panel().Handle(), WM_MOUSELEAVE, 0, 0);
    gt::Pump();
    timers_.Fire(view_->OverTimerId());
    EXPECT_EQ(view_->URL(), "");
    ASSERT_EQ(covered.size(), 2u);
    EXPECT_EQ(covered[1], "");
    EXPECT_FALSE(timers_.Running(view_->OverTimerId()));

    // An anchor of the page scrolls to it and goes into the visited list.
    const TDisplayItem anchor = LinkText("to the end");
    SendMouse(WM_LBUTTONDOWN, anchor.X + 5, anchor.Y - 3, MK_LBUTTON);
    SendMouse(WM_LBUTTONUP, anchor.X + 5, anchor.Y - 3);
    EXPECT_EQ(clicked.back(), "#end");
    EXPECT_GT(YOff(), 0);
    ASSERT_FALSE(view_->Visited().empty());
    EXPECT_EQ(view_->Visited()[0], "#end");
}

TEST_F(HtmlView, AUtf8PageWithAPictureAtTheRight) {
    // The news page as a maker writes it now: UTF-8 with no declaration and
    // a picture floated right. The text shows as written, and at every
    // width the window takes the lines beside the picture end left of it.
    std::string page =
        "<h2>\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8</h2>"
        "<p><img src=\"none.gif\" width=\"80\" height=\"90\" align=\"right\">";
    for (int i = 0; i < 30; ++i)
        page += "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE " + std::to_string(i) + " ";
    view_->LoadFromString(page);
    // The picture fails to load: the error picture stands 4 pixels inside
    // the picture's box.
    constexpr int kInset = 4;
    std::vector<int> rights;
    for (const int width : {400, 260, 400}) {
        view_->SetWidth(width);
        gt::Pump();
        const TDisplayList display = Display();
        const TDisplayItem* picture = nullptr;
        for (const TDisplayItem& item : display.Items)
            if (item.What == TDisplayItem::Kind::Image) picture = &item;
        ASSERT_NE(picture, nullptr) << width;
        const int left = picture->X - kInset, top = picture->Y - kInset;
        rights.push_back(left + 80);
        EXPECT_EQ(RunText(LinkText("\xD0\x9D").Font, LinkText("\xD0\x9D").Text),
                  u"\u041D\u043E\u0432\u043E\u0441\u0442\u0438");
        int beside = 0;
        for (const TDisplayItem& item : display.Items) {
            if (item.What != TDisplayItem::Kind::Text || item.Y < top || item.Y > top + 90)
                continue;
            ++beside;
            EXPECT_LE(item.X + view_->Measure().Extent(item.Font, item.Text), left)
                << width << ": " << item.Text;
        }
        EXPECT_GE(beside, 4) << width;
    }
    // The picture keeps to the right margin as the window narrows and widens.
    EXPECT_EQ(rights[0] - rights[1], 140);
    EXPECT_EQ(rights[2], rights[0]);
    gt::SavePng(*Paint(),
                runtime::AnsiToWide(std::string(HTML_VIEW_TEST_DIR) + "/viewer_utf8_float.png"));
}

// References show their characters: the special set's in the runs of the
// page's own set, characters the set lacks (Greek, arrows, symbols) in
// runs of their own, measured and drawn by the platform's fonts.
TEST_F(HtmlView, ReferencesShowTheirCharacters) {
    view_->LoadFromString(
        "<p>Prices &ndash; now &euro;9 &hellip; &ldquo;quoted&rdquo; &bull; 5&permil;</p>"
        "<p>Greek &alpha;&beta;&gamma; &rarr; &hearts; &#946;</p>");
    gt::Pump();
    std::u16string shown;
    for (const TDisplayItem& item : Display().Items) {
        if (item.What != TDisplayItem::Kind::Text) continue;
        shown += RunText(item.Font, item.Text);
        EXPECT_GT(view_->Measure().Extent(item.Font, item.Text), 0) << item.Text;
    }
    for (const std::u16string_view text :
         {u"Prices \u2013 now \u20AC9 \u2026 \u201Cquoted\u201D \u2022 5\u2030",
          u"Greek \u03B1\u03B2\u03B3 \u2192 \u2665 \u03B2"})
        EXPECT_NE(shown.find(text), std::u16string::npos) << runtime::WideToUtf8(shown);
    gt::SavePng(*Paint(),
                runtime::AnsiToWide(std::string(HTML_VIEW_TEST_DIR) + "/viewer_references.png"));
}

TEST_F(HtmlView, APageNeverReachesANetworkPath) {
    struct Case {
        const char* path;
        bool local;
    } cases[] = {
        {"\\\\host\\share\\x.htm", false}, {"//host/x.gif", false},
        {"\\/host/x.htm", false},          {"file://host/share/x.htm", false},
        {"FILE://host/x.htm", false},      {"file:///c|/pages/x.htm", true},
        {"c:\\pages\\x.htm", true},        {"pages\\x.htm", true},
        {"  \\\\host\\x.htm", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ThtmlView::IsLocalPath(c.path), c.local) << c.path;

    // Clicked without a handler, such links open nothing and raise nothing.
    view_->LoadFromString(
        "<p><a href=\"\\\\host\\share\\x.htm\">share</a></p>"
        "<p><a href=\"//host/x.htm\">slashes</a></p><img src=\"//host/x.gif\">");
    const int blocks = view_->Document().Count();
    for (const char* text : {"share", "slashes"}) {
        const TDisplayItem link = LinkText(text);
        SendMouse(WM_LBUTTONDOWN, link.X + 5, link.Y - 3, MK_LBUTTON);
        SendMouse(WM_LBUTTONUP, link.X + 5, link.Y - 3);
        EXPECT_EQ(view_->Document().Count(), blocks);
        EXPECT_EQ(view_->CurrentFile(), "");
    }
    EXPECT_THROW(view_->LoadFromFile("\\\\host\\share\\x.htm"), runtime::EInOutError);
    // Pictures (the background too) are named to the loader as nothing.
    for (const char* name : {"\\\\host\\share\\bg.gif", "//host/bg.gif", "file://host/bg.gif"})
        EXPECT_EQ(view_->Document().ExpandImageName(name), "") << name;
    EXPECT_NE(view_->Document().ExpandImageName("bg.gif"), "");
}

}  // namespace
}  // namespace html

namespace html {
namespace {

// What the screen shows of the viewer: the page's ink inside the panel.
TEST_F(HtmlView, TheScreenShowsThePageScrolled) {
    view_->LoadFromString(LongPage(60));
    view_->ScrollTo(900);
    gt::Pump();
    const std::unique_ptr<gui::TBitmap> shown = gt::CaptureWindow(form_->Handle());
    gt::SavePng(*shown, runtime::AnsiToWide(std::string(HTML_VIEW_TEST_DIR) +
                                            "/html_view_long_page_scrolled.png"));
    POINT origin{0, 0};
    MapWindowPoints(Panel().Handle(), form_->Handle(), &origin, 1);
    RECT frame{};
    GetWindowRect(form_->Handle(), &frame);
    POINT clientOrigin{0, 0};
    ClientToScreen(form_->Handle(), &clientOrigin);
    const int dx = clientOrigin.x - frame.left + origin.x,
              dy = clientOrigin.y - frame.top + origin.y;
    int ink = 0;
    for (int y = 0; y < Panel().Height(); ++y)
        for (int x = 0; x < Panel().Width(); ++x)
            if (gt::PixelAt(*shown, dx + x, dy + y) == 0x000000) ++ink;
    EXPECT_GT(ink, 100);
}

}  // namespace
}  // namespace html

namespace html {
namespace {

// A handler that raises, and a link to a missing file, each reach the
// application's error handling once; the viewer goes on working.
TEST_F(HtmlView, ErrorsOfAClickGoToTheApplicationOnce) {
    int reported = 0;
    std::string message;
    gui::Application->OnException = [&](runtime::TObject*, std::exception_ptr error) {
        ++reported;
        try {
            std::rethrow_exception(error);
        } catch (const runtime::Exception& e) {
            message = e.Message();
        } catch (...) {
            // Not one of the runtime's errors: the count is what the test reads.
        }
    };
    struct TRestore {
        ~TRestore() { gui::Application->OnException = nullptr; }
    } restore;
    view_->LoadFromString(
        "<p><a href=\"throw.htm\">raising link</a></p>"
        "<p><a href=\"missing_page.htm\">missing page</a></p>" +
        LongPage(30));
    const int blocks = view_->Document().Count();
    view_->OnHotSpotClick = [](runtime::TObject*, const std::string& src, bool& handled) {
        if (src == "throw.htm") throw runtime::Exception("handler failed");
        handled = false;
    };
    const TDisplayItem raising = LinkText("raising");
    SendMouse(WM_LBUTTONDOWN, raising.X + 5, raising.Y - 3, MK_LBUTTON);
    SendMouse(WM_LBUTTONUP, raising.X + 5, raising.Y - 3);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(message, "handler failed");

    const TDisplayItem missing = LinkText("missing");
    SendMouse(WM_LBUTTONDOWN, missing.X + 5, missing.Y - 3, MK_LBUTTON);
    SendMouse(WM_LBUTTONUP, missing.X + 5, missing.Y - 3);
    EXPECT_EQ(reported, 2);
    EXPECT_TRUE(message.starts_with("Can't locate file: ")) << message;
    EXPECT_EQ(view_->Document().Count(), blocks);

    // Still usable: keys scroll, a new selection starts.
    SendKey(VK_NEXT);
    EXPECT_EQ(YOff(), Panel().Height() - 16);
    EXPECT_FALSE(timers_.Running(view_->AutoScrollTimerId()));
}

// A block far taller than 65,535 pixels comes back to the same place after
// a resize.
TEST_F(HtmlView, APositionInsideAVeryTallBlockSurvivesAResize) {
    // One paragraph of many wrapped lines in a narrow view.
    view_->SetWidth(160);
    std::string page = "<p>";
    for (int i = 0; i < 30000; ++i) page += "wordy ";
    view_->LoadFromString(page + "</p><p>after</p>");
    ASSERT_GT(view_->DocHeight(), 80000);
    view_->ScrollTo(70000);
    const ThtmlView::TPosition before = view_->PositionNow();
    ASSERT_GT(before.Offset, 65535);
    view_->SetHeight(250);
    gt::Pump();
    ASSERT_EQ(view_->Width(), 160);
    EXPECT_EQ(view_->PositionNow(), before);
    EXPECT_EQ(YOff(), 70000);
    // A line's step moves the thumb of so long a page by no pixel: the bar
    // is not painted again for it.
    const HWND bar = view_->VScrollBar()->Handle();
    ValidateRect(bar, nullptr);
    view_->SetFocus();
    SendKey(VK_DOWN);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 70016);
    RECT dirty{};
    EXPECT_FALSE(GetUpdateRect(bar, &dirty, FALSE));
}

TEST(GdiMeasure, WidthsAfterAFitMatchAFreshMeasurer) {
    gt::EnsureGui();
    TMyFont normal;
    normal.Name = "Times New Roman";
    TMyFont bold = normal;
    bold.Style = fsBold;
    const std::string run = "Wide words wrap where the width ends, well within the run.";
    TGdiMeasure fitted;
    const int32_t count = fitted.FitCount(normal, run, 150);
    ASSERT_GT(count, 5);
    ASSERT_LT(count, static_cast<int32_t>(run.size()));
    // The prefixes that line breaking asks for next, in this font and in
    // another one of the same face: each as a measurer that fitted nothing.
    for (const TMyFont* font : {&normal, &bold}) {
        for (const size_t n : {size_t{1}, size_t{4}, static_cast<size_t>(count)}) {
            TGdiMeasure fresh;
            const std::string_view prefix = std::string_view(run).substr(0, n);
            EXPECT_EQ(fitted.Extent(*font, prefix), fresh.Extent(*font, prefix))
                << n << (font == &bold ? " bold" : "");
        }
    }
    TGdiMeasure fresh;
    EXPECT_EQ(fitted.Extent(normal, "Wide wards"), fresh.Extent(normal, "Wide wards"));
    EXPECT_GT(fresh.Extent(bold, run.substr(0, count)), 0);
}

// The platform's own extent of a run and how much of it fits a width, in a
// font made the measurer's way.
struct TPlatformRun {
    int32_t Extent = 0;
    int32_t Fit = 0;
};

TPlatformRun MeasureOnPlatform(TGdiMeasure& measure, const TMyFont& font, const std::string& run,
                               int32_t width) {
    gui::TDCHandle dc(CreateCompatibleDC(nullptr));
    const gui::TSelectObject selected(dc.Get(), measure.Font(font));
    const std::u16string wide = TGdiMeasure::Wide(font, run);
    TPlatformRun result;
    SIZE size{};
    int fit = 0;
    GetTextExtentExPointW(dc.Get(), reinterpret_cast<const wchar_t*>(wide.data()),
                          static_cast<int>(wide.size()), width, &fit, nullptr, &size);
    result.Extent = size.cx;
    result.Fit = fit;
    return result;
}

TEST(GdiMeasure, Utf8RunsFitByWholeCharacters) {
    // A UTF-8 run measures as its characters do and fits as many whole
    // characters as the platform fits, counted back in bytes.
    gt::EnsureGui();
    TMyFont utf8;
    utf8.Name = "Times New Roman";
    utf8.Size = 12;
    utf8.CharSet = kUtf8CharSet;
    std::string run;
    for (int i = 0; i < 8; ++i)
        run +=
            "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 "  // Cyrillic
            "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "          // Greek
            "\xE2\x82\xAC\xC2\xA0\xF0\x9F\x98\x80 ";                     // € nbsp emoji
    TGdiMeasure measure;
    std::vector<int32_t> starts;
    const std::u16string wide = RunText(utf8, run, &starts);
    for (const int32_t width : {1, 37, 150, 400, 100000}) {
        const TPlatformRun platform = MeasureOnPlatform(measure, utf8, run, width);
        EXPECT_EQ(measure.Extent(utf8, run), platform.Extent);
        const auto units = static_cast<size_t>(platform.Fit);
        const int32_t bytes =
            units < starts.size() ? starts[units] : static_cast<int32_t>(run.size());
        EXPECT_EQ(measure.FitCount(utf8, run, width), bytes) << width;
    }
}

TEST(GdiMeasure, ExtentsAndFitsAreThePlatformsInEveryFontAndCodePage) {
    gt::EnsureGui();
    TMyFont serif;
    serif.Name = "Times New Roman";
    serif.Size = 12;
    TMyFont bold = serif, italic = serif, big = serif, fixed = serif, cyrillic = serif;
    bold.Style = fsBold;
    italic.Style = fsItalic | fsUnderline;
    big.Size = 24;
    fixed.Name = "Courier New";
    fixed.Fixed = true;
    cyrillic.CharSet = RUSSIAN_CHARSET;
    std::string high;
    for (int c = 0xA0; c <= 0xFF; ++c) high += static_cast<char>(c);
    const std::string runs[] = {
        "Wide words wrap where the width ends, well within the run.",
        "AVAVAV To Ty Yo WAVE ff fi fl ...,,;;!!",
        high,
        std::string("tab\tand\x01"
                    "control\x7F bytes"),
    };
    TGdiMeasure measure;
    for (const TMyFont* font : {&serif, &bold, &italic, &big, &fixed, &cyrillic}) {
        for (const std::string& run : runs) {
            for (const int32_t width : {1, 37, 150, 100000}) {
                const TPlatformRun platform = MeasureOnPlatform(measure, *font, run, width);
                const std::string what = font->Name + " " + std::to_string(font->Size) + " style " +
                                         std::to_string(font->Style) + " set " +
                                         std::to_string(font->CharSet) + " width " +
                                         std::to_string(width) + ": " + run;
                EXPECT_EQ(measure.Extent(*font, run), platform.Extent) << what;
                EXPECT_EQ(measure.FitCount(*font, run, width), platform.Fit) << what;
                const std::string_view prefix = std::string_view(run).substr(0, 7);
                EXPECT_EQ(measure.Extent(*font, prefix),
                          MeasureOnPlatform(measure, *font, std::string(prefix), width).Extent)
                    << what;
            }
        }
    }
}

}  // namespace
}  // namespace html
