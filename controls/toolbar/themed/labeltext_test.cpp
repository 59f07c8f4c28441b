/*
 * Table tests of the label flag builders. Each case changes a few fields from the struct's
 * defaults and names the exact flag word expected. SystemShowsCues is set wherever the prefix
 * flags would otherwise join the result.
 */
#include "controls/toolbar/themed/labeltext.h"

#include <gtest/gtest.h>

#include "controls/common/textlayout.h"

namespace toolbar {
namespace {

using namespace controls::common;

// The defaults case carries kDtHidePrefix because both cue fields start false. The "accelerators
// shown" case drops it through AccelsShown alone. With ShowAccelChar false, kDtNoPrefix replaces
// the hiding whatever the cues are.
TEST(LabelTextFlags, FromAlignmentWrappingAndAccelerators) {
    struct Case {
        const char* name;
        TLabelTextSettings settings;
        unsigned expected;
    } cases[] = {
        {"defaults: wrapped, cues hidden", {}, kDtWordBreak | kDtExpandTabs | kDtHidePrefix},
        {"right",
         {.Alignment = laRight, .SystemShowsCues = true},
         kDtRight | kDtWordBreak | kDtExpandTabs},
        {"right, read right to left",
         {.Alignment = laRight, .RightToLeft = true, .SystemShowsCues = true},
         kDtWordBreak | kDtExpandTabs},
        {"left, read right to left",
         {.RightToLeft = true, .SystemShowsCues = true},
         kDtRight | kDtWordBreak | kDtExpandTabs},
        {"centre stays",
         {.Alignment = laCenter, .RightToLeft = true, .SystemShowsCues = true},
         kDtCenter | kDtWordBreak | kDtExpandTabs},
        {"one line", {.Wrapping = twNone, .SystemShowsCues = true}, kDtSingleLine | kDtExpandTabs},
        {"end ellipsis",
         {.Wrapping = twEndEllipsis, .SystemShowsCues = true},
         kDtEndEllipsis | kDtSingleLine | kDtExpandTabs},
        {"path ellipsis",
         {.Wrapping = twPathEllipsis, .SystemShowsCues = true},
         kDtPathEllipsis | kDtSingleLine | kDtExpandTabs},
        {"no accelerators", {.ShowAccelChar = false}, kDtWordBreak | kDtExpandTabs | kDtNoPrefix},
        {"accelerators shown", {.AccelsShown = true}, kDtWordBreak | kDtExpandTabs},
    };
    // The case name is streamed into each failure, so a mismatched row can be told from the
    // others.
    for (const Case& c : cases) EXPECT_EQ(LabelTextFlags(c.settings), c.expected) << c.name;
}

// Measuring never carries kDtSingleLine, even for twNone and the ellipsis modes, unlike the
// drawing flags checked above.
TEST(LabelTextFlags, MeasuringKeepsLinesOpen) {
    EXPECT_EQ(LabelMeasureFlags(twNone), kDtCalcRect | kDtExpandTabs);
    EXPECT_EQ(LabelMeasureFlags(twEndEllipsis), kDtEndEllipsis | kDtCalcRect | kDtExpandTabs);
    EXPECT_EQ(LabelMeasureFlags(twPathEllipsis), kDtPathEllipsis | kDtCalcRect | kDtExpandTabs);
    EXPECT_EQ(LabelMeasureFlags(twWrap), kDtWordBreak | kDtCalcRect | kDtExpandTabs);
}

}  // namespace
}  // namespace toolbar
