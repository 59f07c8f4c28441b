/*
 * Table-driven tests of popup placement. Each Case names a kind of popup, its monitor, the parent
 * viewer's rectangle (or a point), the window size and options, plus the expected position,
 * directions and leftward result; Place builds the origin and placement as a caller would and runs
 * ProposePopupPosition then PopupPosition. A second test chains three submenus near the right edge
 * to show OpenLeftward carrying from one level to the next.
 */
#include "controls/toolbar/items/barpopupplace.h"

#include <gtest/gtest.h>

#include <vector>

namespace toolbar {
namespace {

// A 1024 x 768 primary monitor, one to its left with negative X and one to its right starting at X
// 1024.
constexpr gui::TRect kMonitor{0, 0, 1024, 768};
constexpr gui::TRect kLeftMonitor{-1280, 0, 0, 1024};
constexpr gui::TRect kRightMonitor{1024, 0, 2304, 1024};

// Each kind maps onto TBarPopupOrigin flags in Place; the vertical kinds also set ParentVertical.
enum Kind { AtPoint, Submenu, Chevron, VerticalChevron, DropDown, VerticalDropDown };

struct Case {
    const char* name;
    Kind kind;
    gui::TRect monitor;
    gui::TRect parent;  // the parent viewer, or the point as an empty rectangle
    gui::TSize size;
    int alignment = paLeft;
    bool openLeftward = false;
    // Empty means Place treats the parent viewer as the view's only viewer.
    std::vector<gui::TRect> viewers = {};
    bool dropRightAligned = false;
    // expected
    gui::TPoint at;
    uint8_t directions;
    bool leftward = false;
};

// Fills only what the cases vary; FrameX and FrameY are fixed at 3, which explains the 3-pixel
// offsets in submenu expectations.
TBarPopupPlacement Place(const Case& c, bool& leftward) {
    TBarPopupPlacement p;
    p.AsSubmenu = c.kind == Submenu;
    p.Alignment = c.alignment;
    p.OpenLeftward = c.openLeftward;
    p.MonitorRect = c.monitor;
    p.ParentRect = c.parent;
    p.FrameX = p.FrameY = 3;
    p.Width = c.size.Width;
    p.Height = c.size.Height;
    TBarPopupOrigin origin;
    origin.HasParentView = c.kind != AtPoint;
    origin.AsSubmenu = c.kind == Submenu;
    origin.Chevron = c.kind == Chevron || c.kind == VerticalChevron;
    origin.ChevronVertical = c.kind == VerticalChevron;
    origin.ParentVertical = c.kind == VerticalChevron || c.kind == VerticalDropDown;
    origin.DropRightAligned = c.dropRightAligned;
    // Point cases pass the point as an empty rectangle, so its top left is the point; kinds with a
    // parent view ignore Point.
    origin.Point = c.parent.TopLeft();
    ProposePopupPosition(origin, p);
    TBarPopupParent parent;
    parent.Present = origin.HasParentView;
    parent.Vertical = origin.ParentVertical;
    std::vector<gui::TRect> viewers = c.viewers;
    // A view with a parent always has at least its parent item as a viewer, so the cover counts in
    // AvoidHorizontalParent and AvoidVerticalParent see it.
    if (parent.Present && viewers.empty()) viewers.push_back(c.parent);
    parent.ViewerRects = viewers;
    leftward = PopupPosition(parent, p);
    return p;
}

// One row per kind of popup and the place it should get.
const Case kPlacementCases[] = {
    // Menu-bar popups.
    {"drops below its entry",
     DropDown,
     kMonitor,
     {10, 0, 60, 20},
     {150, 200},
     paLeft,
     false,
     {},
     false,
     {10, 20},
     adDownward},
    {"drops right-aligned when the system says so",
     DropDown,
     kMonitor,
     {200, 0, 260, 20},
     {150, 200},
     paLeft,
     false,
     {},
     true,
     {110, 20},
     adDownward},
    {"too tall below opens above",
     DropDown,
     kMonitor,
     {10, 740, 60, 760},
     {150, 300},
     paLeft,
     false,
     {},
     false,
     {10, 440},
     adUpward},
    {"too tall both ways is pulled up to the bottom",
     DropDown,
     kMonitor,
     {10, 300, 60, 320},
     {150, 600},
     paLeft,
     false,
     {},
     false,
     {10, 168},
     0},
    {"moves above when below covers more of the bar",
     DropDown,
     kMonitor,
     {10, 400, 60, 420},
     {150, 100},
     paLeft,
     false,
     {{10, 400, 60, 420}, {10, 420, 60, 440}},
     false,
     {10, 300},
     adUpward},
    {"right edge moves left to the monitor",
     DropDown,
     kMonitor,
     {1000, 0, 1020, 20},
     {150, 100},
     paLeft,
     false,
     {},
     false,
     {874, 20},
     adDownward},
    // Submenus.
    {"submenu opens to the right",
     Submenu,
     kMonitor,
     {100, 100, 250, 120},
     {150, 100},
     paLeft,
     false,
     {},
     false,
     {247, 97},
     adRightward},
    {"submenu at the right edge flips left",
     Submenu,
     kMonitor,
     {900, 100, 1000, 120},
     {150, 100},
     paLeft,
     false,
     {},
     false,
     {753, 97},
     adLeftward,
     true},
    {"child of a leftward submenu keeps left",
     Submenu,
     kMonitor,
     {756, 130, 903, 150},
     {150, 100},
     paLeft,
     true,
     {},
     false,
     {609, 127},
     adLeftward,
     true},
    {"leftward without room goes right again",
     Submenu,
     kMonitor,
     {50, 100, 200, 120},
     {150, 100},
     paLeft,
     true,
     {},
     false,
     {197, 97},
     adRightward},
    {"submenu too tall below moves up",
     Submenu,
     kMonitor,
     {100, 700, 250, 720},
     {150, 200},
     paLeft,
     false,
     {},
     false,
     {247, 523},
     adRightward},
    // Context menus at a point.
    {"context menu at the right edge, left alignment",
     AtPoint,
     kMonitor,
     {1000, 300, 1000, 300},
     {150, 100},
     paLeft,
     false,
     {},
     false,
     {850, 300},
     adDownward | adLeftward},
    {"context menu at the right edge, right alignment",
     AtPoint,
     kMonitor,
     {1000, 300, 1000, 300},
     {150, 100},
     paRight,
     false,
     {},
     false,
     {850, 300},
     adDownward | adLeftward},
    {"context menu at the right edge, centred",
     AtPoint,
     kMonitor,
     {1000, 300, 1000, 300},
     {150, 100},
     paCenter,
     false,
     {},
     false,
     {874, 300},
     adDownward},
    {"right alignment at the left edge flips right",
     AtPoint,
     kMonitor,
     {100, 300, 100, 300},
     {150, 100},
     paRight,
     false,
     {},
     false,
     {100, 300},
     adDownward | adRightward},
    {"centred at the left edge is pushed in",
     AtPoint,
     kMonitor,
     {20, 300, 20, 300},
     {150, 100},
     paCenter,
     false,
     {},
     false,
     {0, 300},
     adDownward},
    {"context menu at the bottom opens above",
     AtPoint,
     kMonitor,
     {300, 700, 300, 700},
     {100, 100},
     paLeft,
     false,
     {},
     false,
     {300, 600},
     adUpward | adRightward},
    // Chevron lists and vertical bars.
    {"chevron list under a horizontal toolbar",
     Chevron,
     kMonitor,
     {500, 0, 512, 22},
     {100, 80},
     paLeft,
     false,
     {},
     false,
     {412, 22},
     adDownward},
    {"chevron list left of a vertical toolbar",
     VerticalChevron,
     kMonitor,
     {1000, 500, 1022, 512},
     {100, 80},
     paLeft,
     false,
     {},
     false,
     {900, 500},
     adLeftward},
    {"vertical bar at the left edge opens right",
     VerticalDropDown,
     kMonitor,
     {0, 100, 24, 124},
     {150, 100},
     paLeft,
     false,
     {{0, 100, 24, 124}, {0, 124, 24, 148}},
     false,
     {24, 100},
     adRightward},
    // Other monitors.
    {"second monitor right of the first",
     DropDown,
     kRightMonitor,
     {2200, 0, 2250, 20},
     {150, 200},
     paLeft,
     false,
     {},
     false,
     {2154, 20},
     adDownward},
    {"submenu flips at the right monitor's edge",
     Submenu,
     kRightMonitor,
     {2150, 100, 2300, 120},
     {150, 100},
     paLeft,
     false,
     {},
     false,
     {2003, 97},
     adLeftward,
     true},
    {"monitor left of the primary",
     AtPoint,
     kLeftMonitor,
     {-10, 500, -10, 500},
     {150, 100},
     paLeft,
     false,
     {},
     false,
     {-160, 500},
     adDownward | adLeftward},
    {"pushed onto the left monitor's left edge",
     AtPoint,
     kLeftMonitor,
     {-1300, 500, -1300, 500},
     {150, 100},
     paLeft,
     false,
     {},
     false,
     {-1280, 500},
     adDownward | adRightward},
};

TEST(PopupPlacementTest, PlacesEveryKindOfPopup) {
    for (const Case& c : kPlacementCases) {
        SCOPED_TRACE(c.name);
        bool leftward = false;
        TBarPopupPlacement p = Place(c, leftward);
        EXPECT_EQ(p.X, c.at.X);
        EXPECT_EQ(p.Y, c.at.Y);
        // Placement moves the window but must never resize it.
        EXPECT_EQ(p.Width, c.size.Width);
        EXPECT_EQ(p.Height, c.size.Height);
        // Compared as int so a failure prints the bits as numbers rather than as characters.
        EXPECT_EQ(int(p.AnimationDirection), int(c.directions));
        EXPECT_EQ(leftward, c.leftward);
    }
}

// A chain of submenus along the right edge: once one opens to the left, the
// next ones keep to the left while they fit there.
TEST(PopupPlacementTest, SubmenuChainKeepsToTheLeft) {
    // 1000 + 200 passes the 1024 right edge, so the first level must open leftward.
    gui::TRect parent{700, 100, 1000, 120};
    bool openLeftward = false;
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        TBarPopupPlacement p;
        p.AsSubmenu = true;
        p.OpenLeftward = openLeftward;
        p.MonitorRect = kMonitor;
        p.ParentRect = parent;
        p.FrameX = p.FrameY = 3;
        p.Width = 200;
        p.Height = 100;
        TBarPopupOrigin origin;
        origin.HasParentView = origin.AsSubmenu = true;
        ProposePopupPosition(origin, p);
        TBarPopupParent view;
        view.Present = true;
        view.ViewerRects = std::span(&parent, 1);
        // The result feeds OpenLeftward of the next level, as a parent view marked opened-leftward
        // would.
        openLeftward = PopupPosition(view, p);
        EXPECT_TRUE(openLeftward);
        // Each level's right edge overlaps its item by FrameX: parent left 700 gives X 503.
        EXPECT_EQ(p.X + p.Width, parent.Left + 3);
        EXPECT_EQ(p.AnimationDirection, adLeftward);
        // The next item is one 20-pixel line into the new submenu, inside its 3-pixel frame: X
        // 503, Y 97 give {506, 120, 700, 140}, then X 309 and X 115, both still on the monitor.
        parent = gui::BoundsRect(p.X + 3, p.Y + 3 + 20, p.Width - 6, 20);
    }
}

}  // namespace
}  // namespace toolbar
