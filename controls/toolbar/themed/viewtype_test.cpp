/*
 * Table tests for the window-free view-type and snapping rules. Each case carries a name that is
 * printed when it fails.
 */
#include "controls/toolbar/themed/viewtype.h"

#include <gtest/gtest.h>

#include "controls/toolbar/themes/theme.h"

namespace toolbar {
namespace {

// Expected toolbar types are written as literals, so a change to the view-type constants shows up
// as a failure here.
TEST(ViewType, ToolbarsAnswerByClassAndState) {
    struct Case {
        const char* name;
        TToolbarViewState state;
        int32_t expected;
    } cases[] = {
        {"menu bar on a dock", {.MenuBar = true, .Docked = true}, 0x0102},
        {"tool bar on a dock", {.Docked = true}, 0x0101},
        {"floating", {.Floating = true}, 0x10101},
        {"floating menu bar", {.MenuBar = true, .Floating = true}, 0x10102},
        {"floating and resizable", {.Floating = true, .Resizable = true}, 0x30101},
        {"automatic off a dock and host", {}, 0x0101 | vtItemsOpaque},
        {"transparency off on a dock",
         {.Docked = true, .ItemTransparency = itDisable},
         0x0101 | vtItemsOpaque},
        {"transparency on off a dock", {.ItemTransparency = itEnable}, 0x0101},
    };
    for (const Case& c : cases) EXPECT_EQ(ToolbarViewType(c.state), c.expected) << c.name;
}

// With neither flag set, a popup answers as a plain popup menu.
TEST(ViewType, PopupsAnswerByClassAndParent) {
    EXPECT_EQ(PopupViewType({}), vtPopupMenu);
    EXPECT_EQ(PopupViewType({.ToolBoxParent = true}), vtToolboxPopup);
    EXPECT_EQ(PopupViewType({.ChevronPopup = true, .ToolBoxParent = true}), vtChevronPopup);
}

// The work area is 1000 by 700 and most hosts are 200 by 100, so a right snap puts X at 800 and a
// bottom snap puts Y at 600.
TEST(FloatingSnap, LandsOnNearEdgesUnlessSizing) {
    const gui::TRect work{0, 0, 1000, 700};
    struct Case {
        const char* name;
        gui::TBounds proposed;
        int snap;
        bool sizing;
        gui::TPoint expected;
    } cases[] = {
        {"6 from the left", {6, 300, 200, 100}, 10, false, {0, 300}},
        {"hanging 4 over the left", {-4, 300, 200, 100}, 10, false, {0, 300}},
        {"6 from the right", {794, 300, 200, 100}, 10, false, {800, 300}},
        {"6 from the top and bottom", {300, 6, 200, 100}, 10, false, {300, 0}},
        {"near the bottom", {300, 597, 200, 100}, 10, false, {300, 600}},
        {"exactly the distance away", {10, 300, 200, 100}, 10, false, {10, 300}},
        {"resizing does not snap", {6, 6, 200, 100}, 10, true, {6, 6}},
        {"no snap distance", {6, 6, 200, 100}, 0, false, {6, 6}},
        {"negative distance", {6, 6, 200, 100}, -5, false, {6, 6}},
        // Near both edges of a narrow area: right first, then left wins.
        {"a later rule wins", {3, 3, 995, 695}, 10, false, {0, 0}},
    };
    // The last case traced: 3+995 is 2 from 1000, so X first moves to 5. Then 5 is within 10 of
    // the left edge, so X ends at 0. Y likewise goes from 3 to 5 to 0.
    for (const Case& c : cases)
        EXPECT_EQ(SnapToWorkArea(c.proposed, work, c.snap, c.sizing), c.expected) << c.name;
}

}  // namespace
}  // namespace toolbar
