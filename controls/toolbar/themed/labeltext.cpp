/*
 * Maps a label's text settings to the DT_ flag word it draws with and the one it measures with.
 * Both share WrappingFlags, which converts the wrapping mode and lets each caller decide whether
 * the one-line flag comes along.
 */
#include "controls/toolbar/themed/labeltext.h"

#include "controls/common/textlayout.h"

namespace toolbar {

namespace {

namespace cc = controls::common;

unsigned WrappingFlags(TTextWrapping wrapping, unsigned singleLine) {
    switch (wrapping) {
        case twNone:
            return singleLine;
        case twEndEllipsis:
            return cc::kDtEndEllipsis | singleLine;
        case twPathEllipsis:
            return cc::kDtPathEllipsis | singleLine;
        case twWrap:
            return cc::kDtWordBreak;
    }
    return singleLine;
}

}  // namespace

unsigned LabelTextFlags(const TLabelTextSettings& s) {
    TLabelAlignment alignment = s.Alignment;
    // Under right-to-left reading, left and right swap, so laLeft becomes kDtRight; centred text
    // stays centred.
    if (s.RightToLeft && alignment != laCenter) alignment = alignment == laLeft ? laRight : laLeft;
    unsigned flags = alignment == laRight    ? cc::kDtRight
                     : alignment == laCenter ? cc::kDtCenter
                                             : 0;
    flags |= WrappingFlags(s.Wrapping, cc::kDtSingleLine) | cc::kDtExpandTabs;
    if (!s.ShowAccelChar)
        flags |= cc::kDtNoPrefix;
    else if (!s.SystemShowsCues && !s.AccelsShown)
        flags |= cc::kDtHidePrefix;
    return flags;
}

// Passes 0 as the one-line flag, so twNone and the ellipsis modes are measured without
// kDtSingleLine.
unsigned LabelMeasureFlags(TTextWrapping wrapping) {
    return WrappingFlags(wrapping, 0) | cc::kDtCalcRect | cc::kDtExpandTabs;
}

}  // namespace toolbar
